#include "channels/setup_editorsupport.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <limits>

#include <wctype.h>

namespace {

constexpr int KeyTab = 0x09;
constexpr int KeyReturn = 0x0D;
constexpr int KeyEnd = 0x23;
constexpr int KeyHome = 0x24;
constexpr int KeyLeft = 0x25;
constexpr int KeyDown = 0x28;
constexpr int KeyInsert = 0x2D;
constexpr int KeyDelete = 0x2E;

// Printable by the Unicode tables, not by the process locale: a process left in the "C"
// locale counts every letter beyond ASCII as unprintable, and the shortcuts would take them.
bool isPrintable(wchar_t c)
{
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const auto wc = static_cast<std::wint_t>(c);
    if (unicode != static_cast<locale_t>(nullptr))
        return iswprint_l(wc, unicode) != 0;
    // Without that locale: everything past the C1 controls except the surrogate halves.
    return std::iswprint(wc) != 0 || (wc >= 0xA0 && (wc < 0xD800 || wc > 0xDFFF));
}

} // namespace

bool isTextEntryKey(const EditKeyInfo& key, std::optional<wchar_t> translated)
{
    if ((key.modifiers & EditKeyInfo::Alt) != 0)
        return false;
    // The editing keys belong to the edit only when pressed alone: Shift+Home selects, which
    // the designer's own shortcuts may claim.
    if (key.modifiers == 0 &&
        (key.key == KeyEnd || key.key == KeyHome || key.key == KeyInsert || key.key == KeyDelete))
        return true;
    if (key.key == KeyTab || key.key == KeyReturn || (key.key >= KeyLeft && key.key <= KeyDown))
        return false;
    if ((key.modifiers & EditKeyInfo::Control) != 0)
        return false;
    return translated.has_value() && isPrintable(*translated);
}

bool modelFindRowByText(const kelm::Model& model, const kelm::String& text, int role, bool exact,
                        kelm::ModelIndex* found)
{
    const kelm::ModelIndex& root = kelm::ModelIndex::invalid();
    const int rows = model.rowCount(root);
    for (int row = 0; row < rows; ++row) {
        const kelm::ModelIndex index = model.index(row, 0, root);
        const kelm::String shown = model.displayText(index, role);
        const bool same = exact ? shown == text : kelm::compareTextNoCase(shown, text) == 0;
        if (same) {
            if (found != nullptr)
                *found = index;
            return true;
        }
    }
    return false;
}

kelm::String variantNumberText(const FunctionTable::Entry& entry, int column)
{
    if (column != 0 && column != 1)
        return kelm::String();
    const kelm::NumberValue& number = column == 0 ? entry.raw : entry.real;
    if (kelm::NumberValue::isFloatingType(number.type()))
        return kelm::String::number(number.toDouble(), 'f', -1);
    kelm::String text;
    number.toText(text, 10);
    return text;
}

bool isVirtualCell(const kelm::ModelIndex& index)
{
    return (static_cast<std::uint32_t>(index.column()) & VirtualCellBit) != 0;
}

void throwVirtualItemNotSupported()
{
    throw kelm::InternalException(kelm::translate(kelm::String(L"Virtual item not supported")));
}

bool moveSelectedRows(std::vector<int> rows, int rowCount, int direction,
                      const std::function<void(int, int)>& swapRows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return false;
    if (direction < 0) {
        if (rows.front() <= 0)
            return false;
        for (const int row : rows)
            swapRows(row, row - 1);
    } else {
        if (rows.back() >= rowCount - 1)
            return false;
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            swapRows(*row, *row + 1);
    }
    return true;
}

int lastRowOfCount(std::uint64_t count)
{
    // Checked by range, not by round trip: a count near 2^64 would come back as a negative row.
    if (count == 0 || count - 1 > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        throw kelm::narrow_cast_error(kelm::detail::narrowCastFailure<int, std::uint64_t>());
    return static_cast<int>(count - 1);
}

kelm::String stringMapText(const std::vector<std::pair<kelm::String, kelm::String>>& pairs,
                           const kelm::String& shown)
{
    const auto found = std::find_if(pairs.begin(), pairs.end(), [&shown](const auto& pair) { return pair.second == shown; });
    return found != pairs.end() ? found->first : kelm::String();
}
