/*
 * Builds, converts, compares and hashes the designer's text on top of the wxString storage.
 * Reading methods look at the stored std::wstring in place through units() and view(), without
 * copying it. Changing methods hand the result to the wxString base call, so a view taken earlier
 * must not be used after that step. Narrow text is decoded to wide units by the code page
 * functions before it is stored or compared, and null pointers are mostly treated as empty text.
 * Equality, ordering, splitting and hashing work on sized views and therefore see NUL units inside
 * a text.
 */
#include "base/kelm_string.h"

#include "base/kelm_codepage.h"
#include "base/kelm_hash.h"

#define XXH_STATIC_LINKING_ONLY   // XXH64_state_t on the stack
#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <ostream>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kelm {

namespace {

// wxString keeps a std::wstring here; reading it directly avoids the toolkit's conversions.
static_assert(std::is_reference_v<decltype(std::declval<const wxString&>().ToStdWstring())>,
              "the toolkit must store its text as a std::wstring");
// Gives a reference into the text's own storage. It is good only while that object lives and stays
// unchanged; the assertion above matters because a value returned by the toolkit would leave this
// reference dangling.
const std::wstring& units(const wxString& text)
{
    return text.ToStdWstring();
}

// The view covers the full stored size, so embedded NUL units count. It owns nothing and must not
// outlive the text or a change to it.
std::wstring_view view(const wxString& text)
{
    const std::wstring& u = units(text);
    return {u.data(), u.size()};
}

// Code units compared as unsigned values, the shorter text first on a common prefix.
int compareUnits(std::wstring_view left, std::wstring_view right)
{
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        // wchar_t is signed on some platforms; the unsigned casts keep the order the same whatever
        // its sign.
        const auto l = static_cast<std::uint32_t>(left[i]);
        const auto r = static_cast<std::uint32_t>(right[i]);
        if (l != r)
            return l < r ? -1 : 1;
    }
    // The common prefix is equal here, so length decides: "ab" against "abc" compares two units
    // and gives -1.
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

std::wstring_view view(const wchar_t* text)
{
    // A null pointer views as empty text, which makes it equal to an empty String. A non-null one
    // ends at its first NUL, so a String holding 'a', NUL, 'b' does not equal L"a".
    return text == nullptr ? std::wstring_view() : std::wstring_view(text);
}

std::wstring decodeAnsi(const char* ansi)
{
    return ansi == nullptr ? std::wstring() : codePageToWide(ansi, std::strlen(ansi), CodePage::Ansi);
}

// Folds one unit to one unit by the C library's current locale, so pattern and match always have
// equal length.
wchar_t foldCase(wchar_t unit)
{
    return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(unit)));
}

bool matchesNoCase(std::wstring_view text, std::size_t pos, std::wstring_view pattern)
{
    // The caller must keep pos within the text, otherwise this unsigned subtraction would wrap and
    // the loop would read past the end.
    if (text.size() - pos < pattern.size())
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (foldCase(text[pos + i]) != foldCase(pattern[i]))
            return false;
    return true;
}

} // namespace

String::String(const char* ansi) : wxString(decodeAnsi(ansi)) {}

String::String(const wchar_t* text)
{
    if (text != nullptr)
        wxString::assign(text);
}

String::String(const wchar_t* text, std::size_t count)
{
    if (text != nullptr && count > 0)
        wxString::assign(text, count);
}

String::String(const wxString& text) : wxString(text) {}

String::String(const std::wstring& text) : wxString(text) {}

// The toolkit's constructor takes the character first and the count second, the reverse of this
// one.
String::String(std::size_t count, wchar_t fill) : wxString(fill, count) {}

String& String::operator=(const char* ansi)
{
    wxString::operator=(decodeAnsi(ansi));
    return *this;
}

String& String::operator=(const wchar_t* text)
{
    return assign(text);
}

String& String::operator=(const wxString& text)
{
    wxString::operator=(text);
    return *this;
}

String& String::operator=(const std::wstring& text)
{
    wxString::operator=(text);
    return *this;
}

String& String::assign(const wchar_t* text)
{
    // wxString is never handed the null pointer; null empties the text here, whereas append leaves
    // the text as it was.
    if (text == nullptr)
        clear();
    else
        wxString::assign(text);
    return *this;
}

String& String::append(const wchar_t* text)
{
    if (text != nullptr)
        wxString::append(text);
    return *this;
}

String& String::append(const wchar_t* text, std::size_t count)
{
    if (text != nullptr && count > 0)
        wxString::append(text, count);
    return *this;
}

String& String::append(wchar_t ch)
{
    wxString::append(1, ch);
    return *this;
}

String& String::append(const String& text)
{
    wxString::append(text);
    return *this;
}

String& String::prepend(const String& text)
{
    wxString::insert(0, text);
    return *this;
}

String& String::operator+=(const char* ansi)
{
    if (ansi != nullptr)
        wxString::append(decodeAnsi(ansi));
    return *this;
}

String& String::operator+=(const wchar_t* text)
{
    return append(text);
}

String& String::operator+=(const String& text)
{
    return append(text);
}

String& String::operator+=(const wxString& text)
{
    wxString::append(text);
    return *this;
}

String& String::operator+=(wchar_t ch)
{
    return append(ch);
}

String String::fromUtf8(const char* text)
{
    return text == nullptr ? String() : fromUtf8(text, std::strlen(text));
}

String String::fromUtf8(const char* text, std::size_t length)
{
    // Returning before the pointer is used also covers an empty vector, whose data() may be null.
    if (text == nullptr || length == 0)
        return String();
    // Most texts are short: decoded on the stack they cost one allocation, the string's own,
    // instead of a wide string's as well.
    constexpr std::size_t StackUnits = 256;
    if (length <= StackUnits) {
        // This array hides the units() helper within the block. Its size relies on utf8ToWide
        // writing at most one unit per input byte, as when a three-byte character becomes one
        // unit; raising the limit without the array would overrun it.
        wchar_t units[StackUnits];
        return String(units, utf8ToWide(text, length, units));
    }
    return String(codePageToWide(text, length, CodePage::Utf8));
}

String String::fromUtf8(const std::string& text)
{
    return fromUtf8(text.data(), text.size());
}

String String::fromUtf8(const std::vector<std::uint8_t>& bytes)
{
    return fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

String String::fromCodePage(unsigned codePage, const char* text)
{
    // The pointer form stops at the first NUL, while the std::string form below passes its full
    // size and can carry NULs to the decoder.
    return text == nullptr ? String() : String(codePageToWide(text, std::strlen(text), codePage));
}

String String::fromCodePage(unsigned codePage, const std::string& text)
{
    return String(codePageToWide(text.data(), text.size(), codePage));
}

String String::fromOem(const char* text)
{
    return text == nullptr ? String() : fromOem(std::string(text));
}

String String::fromOem(const std::string& text)
{
    std::wstring wide = codePageToWide(text.data(), text.size(), CodePage::Oem);
    // Cuts the decoded text at its first NUL, so a zero-padded field loses its padding: 'A', 'B',
    // NUL, NUL becomes two units. fromCodePage makes no such cut.
    wide.resize(std::wcslen(wide.c_str()));
    return String(wide);
}

std::string String::toUtf8() const
{
    const std::wstring& u = units(*this);
    // The stored size is passed rather than a terminated pointer, so units behind an embedded NUL
    // are encoded too.
    return wideToCodePage(u.data(), u.size(), CodePage::Utf8);
}

std::string String::toLatin1() const
{
    const std::wstring& u = units(*this);
    return wideToCodePage(u.data(), u.size(), CodePage::Latin1);
}

std::string String::toAnsi() const
{
    const std::wstring& u = units(*this);
    // ToAnsi with a capital T is a free function, not a call back into this member.
    return ToAnsi(u.data(), u.size());
}

std::wstring String::toStdWString() const
{
    const std::wstring& u = units(*this);
    // Building from c_str() is what ends the copy at the first NUL; copying u itself would keep
    // the rest.
    return std::wstring(u.c_str());
}

String String::mid(std::size_t pos, std::size_t count) const
{
    const std::wstring_view text = view(*this);
    // The view's substr would throw for a start beyond the end, so this test turns it into an
    // empty result. The count is clamped: "abc" with pos 1 and count 10 gives "bc".
    if (pos >= text.size())
        return String();
    const std::wstring_view part = text.substr(pos, count);
    return String(part.data(), part.size());
}

String String::substr(std::size_t pos, std::size_t count) const
{
    const std::wstring_view text = view(*this);
    // A start equal to the length is allowed and gives the empty text; only a start beyond it
    // throws, unlike mid.
    if (pos > text.size())
        throw std::out_of_range("invalid string position");
    const std::wstring_view part = text.substr(pos, count);
    return String(part.data(), part.size());
}

bool String::startsWith(const String& probe) const
{
    return view(*this).starts_with(view(probe));
}

bool String::endsWith(const String& probe) const
{
    return view(*this).ends_with(view(probe));
}

String String::toLower() const
{
    std::wstring lowered = units(*this);
    for (wchar_t& unit : lowered) {
        const auto code = static_cast<std::uint32_t>(unit);
        // std::tolower is defined only for unsigned char values and EOF, so larger codes must be
        // kept away from it and stay unchanged. What happens to codes 128 to 255 depends on the C
        // locale.
        if (code < 256)
            unit = static_cast<wchar_t>(std::tolower(static_cast<int>(code)));
    }
    return String(lowered);
}

// Makes the text exactly |width| units long, cutting its end if it is longer. The sign picks the
// side for the fill: "abc" becomes "  abc" for 5, "abc  " for -5 and "ab" for 2 or -2; 0 empties
// it.
String& String::padTo(int width, wchar_t fill)
{
    // Widening before taking the absolute value keeps the most negative int from overflowing.
    const auto wanted = static_cast<std::size_t>(std::llabs(static_cast<long long>(width)));
    const std::size_t length = size();
    if (length == wanted)
        return *this;
    if (length > wanted) {
        wxString::erase(wanted);
        return *this;
    }
    if (width > 0)
        wxString::insert(0, wanted - length, fill);
    else
        wxString::append(wanted - length, fill);
    return *this;
}

String String::fitted(int width, wchar_t fill) const
{
    String copy(*this);
    copy.padTo(width, fill);
    return copy;
}

String& String::trimStart()
{
    const std::wstring_view text = view(*this);
    std::size_t first = 0;
    while (first < text.size() && std::iswspace(static_cast<std::wint_t>(text[first])))
        ++first;
    // One erase after the scan; the view is not read again once the storage changes.
    if (first > 0)
        wxString::erase(0, first);
    return *this;
}

String& String::trimEnd()
{
    const std::wstring_view text = view(*this);
    std::size_t end = text.size();
    // NUL units count as blank at this end only; trimStart stops at one.
    while (end > 0 && (text[end - 1] == L'\0' || std::iswspace(static_cast<std::wint_t>(text[end - 1]))))
        --end;
    if (end < text.size())
        wxString::erase(end);
    return *this;
}

String& String::trimBoth()
{
    // Trimming the end first leaves fewer units to move when the front is erased.
    trimEnd();
    return trimStart();
}

// Scans once from left to right and does not look again at text joined by a removal: taking "ab"
// out of "aabb" leaves "ab".
String& String::replaceAllNoCase(const String& pattern)
{
    const std::wstring_view text = view(*this);
    const std::wstring_view probe = view(pattern);
    if (probe.empty() || probe.size() > text.size())
        return *this;
    // The result is collected apart, so both views stay valid during the scan, even when the
    // pattern is this same object.
    std::wstring kept;
    kept.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (matchesNoCase(text, pos, probe)) {
            pos += probe.size();
            continue;
        }
        kept.push_back(text[pos++]);
    }
    // Each match shortens the result, so equal sizes mean nothing matched and the storage can stay
    // untouched.
    if (kept.size() != text.size())
        wxString::operator=(kept);
    return *this;
}

std::uint64_t String::hash() const
{
    // The stored hash is over UTF-16LE bytes, so characters beyond the BMP hash as their
    // surrogate pairs. Short texts go through one call; longer ones stream in blocks.
    static_assert(std::endian::native == std::endian::little, "units are hashed as they lie in memory");
    constexpr std::size_t BlockUnits = 256;
    // Twice the block size, because each of the 256 units may turn into a surrogate pair.
    char16_t block[2 * BlockUnits];
    const std::wstring_view text = view(*this);
    if (text.empty())
        return HashBytes("", 0);
    XXH64_state_t state;
    bool streaming = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t take = std::min(BlockUnits, text.size() - pos);
        // The bits of all units are or-ed together, so the sum stays below 0x10000 only if every
        // single unit does. One larger unit sends the whole block through the pair conversion.
        std::uint32_t anyBits = 0;
        for (std::size_t i = 0; i < take; ++i)
            anyBits |= static_cast<std::uint32_t>(text[pos + i]);
        std::size_t used = 0;
        if (anyBits < 0x10000) {   // the whole block is in the BMP: one unit each
            for (; used < take; ++used)
                block[used] = static_cast<char16_t>(text[pos + used]);
        } else {
            for (std::size_t i = 0; i < take; ++i) {
                const Utf16Units utf16 = utf16Units(text[pos + i]);
                for (int u = 0; u < utf16.count; ++u)
                    block[used++] = utf16.units[u];
            }
        }
        pos += take;
        // A text of up to 256 units ends within its first block and never touches the streaming
        // state. One of 300 units is streamed as 256 and then 44.
        if (!streaming && pos == text.size())
            return HashBytes(block, used * sizeof(char16_t));
        if (!streaming) {
            // The seed must stay equal to that of the one-call path. Changing it here would alter
            // only the hashes of texts longer than one block.
            XXH64_reset(&state, 0);
            streaming = true;
        }
        XXH64_update(&state, block, used * sizeof(char16_t));
    }
    // Reached only with an initialised state, since empty and single-block texts have already
    // returned.
    return XXH64_digest(&state);
}

String operator+(const String& left, const String& right)
{
    String result(left);
    result.append(right);
    return result;
}

String operator+(const String& left, const wchar_t* right)
{
    String result(left);
    result.append(right);
    return result;
}

String operator+(const wchar_t* left, const String& right)
{
    // The constructor takes a null left side as empty text, so the result is then just the right
    // side.
    String result(left);
    result.append(right);
    return result;
}

String operator+(const String& left, const char* ansi)
{
    String result(left);
    result += ansi;
    return result;
}

String operator+(const char* ansi, const String& right)
{
    String result(ansi);
    result.append(right);
    return result;
}

String operator+(const String& left, wchar_t right)
{
    String result(left);
    result.append(right);
    return result;
}

String operator+(const String& left, char ansi)
{
    // The character becomes a terminated text so that it is decoded from the ANSI code page rather
    // than widened by value. A NUL character therefore appends nothing.
    const char text[2] = {ansi, '\0'};
    return left + text;
}

String operator+(const String& left, const wxString& right)
{
    String result(left);
    result += right;
    return result;
}

String operator+(const wxString& left, const String& right)
{
    String result(left);
    result.append(right);
    return result;
}

String operator+(const String& left, const std::wstring& right)
{
    String result(left);
    // Passing data and size keeps NUL units that a plain pointer would end at.
    result.append(right.data(), right.size());
    return result;
}

String operator+(const std::wstring& left, const String& right)
{
    String result(left);
    result.append(right);
    return result;
}

bool operator==(const String& left, const String& right) { return view(left) == view(right); }
bool operator!=(const String& left, const String& right) { return !(left == right); }
bool operator<(const String& left, const String& right) { return compareUnits(view(left), view(right)) < 0; }

bool operator==(const String& left, const wchar_t* right) { return view(left) == view(right); }
bool operator!=(const String& left, const wchar_t* right) { return !(left == right); }
bool operator==(const wchar_t* left, const String& right) { return right == left; }
bool operator!=(const wchar_t* left, const String& right) { return !(right == left); }

// Decodes the narrow text into a temporary String on every call; null compares equal to the empty
// text.
bool operator==(const String& left, const char* ansi) { return left == String(ansi); }
bool operator!=(const String& left, const char* ansi) { return !(left == ansi); }
bool operator==(const char* ansi, const String& right) { return right == ansi; }
bool operator!=(const char* ansi, const String& right) { return !(right == ansi); }

bool operator==(const String& left, const wxString& right) { return view(left) == view(right); }
bool operator!=(const String& left, const wxString& right) { return !(left == right); }
bool operator==(const wxString& left, const String& right) { return right == left; }
bool operator!=(const wxString& left, const String& right) { return !(right == left); }

bool operator==(const String& left, const std::wstring& right) { return view(left) == right; }
bool operator!=(const String& left, const std::wstring& right) { return !(left == right); }
bool operator==(const std::wstring& left, const String& right) { return right == left; }
bool operator!=(const std::wstring& left, const String& right) { return !(right == left); }

// The mixed forms use compareUnits as well, so they order texts exactly as two Strings are
// ordered.
bool operator<(const String& left, const wxString& right) { return compareUnits(view(left), view(right)) < 0; }
bool operator<(const wxString& left, const String& right) { return compareUnits(view(left), view(right)) < 0; }

String joinStrings(const std::vector<String>& items, const String& separator)
{
    String joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Testing the index rather than whether joined is empty keeps the separator after an empty
        // first item: "" and "a" with "," give ",a".
        if (i > 0)
            joined.append(separator);
        joined.append(items[i]);
    }
    return joined;
}

// With a comma, "a,,b" gives "a", "" and "b" when empty parts are kept, otherwise "a" and "b". A
// trailing separator yields a last empty part under the same rule.
std::vector<String> splitString(const String& text, wchar_t separator, bool keepEmpty)
{
    const std::wstring_view whole = view(text);
    std::vector<String> parts;
    if (whole.empty())
        return parts;   // an empty text has no parts, not one empty part
    std::size_t start = 0;
    while (true) {
        const std::size_t end = whole.find(separator, start);
        // Without a further separator, end is npos, and npos as the count takes all that remains.
        const std::wstring_view part = whole.substr(start, end == std::wstring_view::npos ? end : end - start);
        if (keepEmpty || !part.empty())
            parts.emplace_back(part.data(), part.size());
        if (end == std::wstring_view::npos)
            return parts;
        // After a trailing separator start equals the length. That is still valid for find and
        // substr, which then give npos and an empty part, ending the loop.
        start = end + 1;
    }
}

String upperCaseCopy(const String& text)
{
    std::wstring upper = units(text);
    for (wchar_t& unit : upper) {
        // A plain range test keeps the result independent of the locale, which toLower's is not.
        if (unit >= L'a' && unit <= L'z')
            unit = static_cast<wchar_t>(unit - L'a' + L'A');
    }
    return String(upper);
}

void PrintTo(const String& text, std::ostream* out)
{
    *out << '"' << text.toUtf8() << '"';
}

} // namespace kelm
