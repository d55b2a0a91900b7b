// Typed texts of any code points through the completion list's rules: a query and rows from
// the input (as UTF-8, or as raw 32-bit units that need not be code points at all). Lower-casing
// touches ASCII letters only, the filter keeps exactly the non-empty rows holding the query,
// both best matches answer a row of the list, and a row equal to the query always wins.
// No App and no display.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "gui/choosers/kelm_gui_completionmatch.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace kelm::gui::wx;

// The first byte is a selector: its top bit chooses raw 32-bit units over UTF-8, and its low six
// bits give the selected row plus one. The text after it is split at newlines into the query and
// then the rows.
std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("\x00st\nStart\nstop\nlist"), bytesOf("\x01sped\nspeedo\nspeed"), bytesOf("\x02\n\n\n"),
            bytesOf("\x00\xc3\x84\nA\xcc\x88\n\xc3\xa4"), bytesOf("\x80\x00\x00\x00\x61\x00\x00\xd8\x0a\x00\x00\x00")};
}

namespace {

std::vector<std::wstring> split(const std::wstring& text)
{
    // Starting with one empty part means the result is never empty, so the caller can take the
    // front as the query. "a\n" gives "a" and an empty row.
    std::vector<std::wstring> parts(1);
    for (const wchar_t c : text) {
        if (c == L'\n')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// Gives the first of several equal rows, or -1 for none, so it can be compared directly with the
// matchers' answers.
int firstEqual(const std::vector<std::wstring>& rows, const std::wstring& query)
{
    const auto it = std::find(rows.begin(), rows.end(), query);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    ++data;
    --size;
    std::wstring text;
    if ((selector & 0x80) != 0) {
        // Up to three tail bytes that do not fill a unit are ignored.
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            std::uint32_t unit = 0;
            std::memcpy(&unit, data + i, 4);
            text.push_back(static_cast<wchar_t>(unit));
        }
    } else {
        text = kelm::String::fromUtf8(std::string(reinterpret_cast<const char*>(data), size)).toStdWString();
    }
    std::vector<std::wstring> parts = split(text);
    const std::wstring query = asciiLower(parts.front());
    // What remains are the rows; a text without a newline leaves none, which tests the empty list.
    parts.erase(parts.begin());
    std::vector<std::wstring> rows;
    for (const std::wstring& part : parts) {
        const std::wstring lower = asciiLower(part);
        FUZZ_CHECK(lower.size() == part.size(), "lower-casing changed the length");
        for (std::size_t i = 0; i < part.size(); ++i) {
            const wchar_t c = part[i];
            // Worked out without any locale, so a letter such as Ä must stay as it is.
            const wchar_t want = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
            FUZZ_CHECK(lower[i] == want, "lower-casing touched more than ASCII letters");
        }
        FUZZ_CHECK(asciiLower(lower) == lower, "lower-casing is not idempotent");
        rows.push_back(lower);
    }

    for (const std::wstring& row : rows) {
        const bool kept = completionKeeps(row, query);
        // An empty query is found at position 0 of any text, so it keeps every row but the empty
        // ones.
        FUZZ_CHECK(kept == (!row.empty() && row.find(query) != std::wstring::npos), "filter disagrees with find");
        const std::size_t shared = commonPrefixLength(row, query);
        FUZZ_CHECK(shared <= std::min(row.size(), query.size()), "shared start longer than a text");
        FUZZ_CHECK(row.compare(0, shared, query, 0, shared) == 0, "shared start differs");
        // Together with the check above this fixes the exact length: "start" and "stop" share 2,
        // where "a" meets "o". The length test comes first so that neither text is indexed past
        // its end.
        FUZZ_CHECK(shared == std::min(row.size(), query.size()) || row[shared] != query[shared],
                   "shared start stops too early");
    }

    const int count = static_cast<int>(rows.size());
    // Ranges from -1 to 62 whatever the row count, so the selection may lie past the end of the
    // list.
    const int selected = static_cast<int>(selector & 0x3f) - 1;
    const int exact = firstEqual(rows, query);
    const int prefix = bestPrefixMatch(rows, selected, query);
    FUZZ_CHECK(prefix >= -1 && prefix < count, "prefix match outside the list");
    // The selection must not sway this: with two equal rows and the second selected, the first
    // still has to be the answer.
    FUZZ_CHECK(exact < 0 || prefix == exact, "prefix mode passed over the exact row");
    const int nearest = nearestMatch(rows, query);
    // Unlike the prefix match, which may answer -1 for a filled list, this one must name a row
    // whenever there is one.
    FUZZ_CHECK((nearest == -1) == rows.empty(), "nearest mode found nothing in a list");
    FUZZ_CHECK(nearest < count, "nearest match outside the list");
    FUZZ_CHECK(exact < 0 || nearest == exact, "nearest mode passed over the exact row");

    for (const int delta : {-10, -1, 1, 10}) {
        const int moved = completionListMove(count, selected, delta);
        // Even from a selection past the end, a move must land on an existing row; an empty list
        // gives -1.
        FUZZ_CHECK(count == 0 ? moved == -1 : (moved >= 0 && moved < count), "list move outside the list");
    }
    // At most 12 rows count, each 20 + 1 high, plus 2 in all: 3 rows give 65, and 12 or more give
    // 254.
    FUZZ_CHECK(completionListHeight(count, 12, 20, 1) == std::min(count, 12) * 21 + 2, "list height");
    return 0;
}
