#include "ob5_compare.h"
#include "ob5_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text = ob5::text;

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

std::string bytes(std::initializer_list<unsigned char> list)
{
    return std::string(list.begin(), list.end());
}

// Bytes as hex, so a failing case shows what came out.
std::string hex(const std::string& s)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
        out += ' ';
    }
    return out;
}

} // namespace

TEST(Ob5Text, SanitizeReplacesEachMaximalInvalidSubpart)
{
    struct Case
    {
        std::string in;
        std::string want;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        // overlong forms: the lead cannot start a sequence with that second byte
        {"\xC0\xAF", kFffd + kFffd},
        {"\xC1\xBF", kFffd + kFffd},
        {"\xE0\x80\xAF", kFffd + kFffd + kFffd},
        {"\xF0\x8F\xBF\xBF", kFffd + kFffd + kFffd + kFffd},
        // encoded surrogates
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"\xED\xBF\xBF" "x", kFffd + kFffd + kFffd + "x"},
        // above U+10FFFF
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"\xF5\x80", kFffd + kFffd},
        {"\xFF", kFffd},
        // truncated: the valid start of a sequence is one subpart
        {"\xE2\x82" "A", kFffd + "A"},
        {"A\xF0\x9F\x98", "A" + kFffd},
        {"\xE2\x82\xE2\x82\xAC", kFffd + "\xE2\x82\xAC"},
        {"\x80", kFffd},
        {"\x80\xBF", kFffd + kFffd},
        {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
        // past runs of plain ASCII, and sequences across eight-byte boundaries
        {"abcdefgh\xFF", "abcdefgh" + kFffd},
        {"abcdefg\xC3\xA9ijklmnop", "abcdefg\xC3\xA9ijklmnop"},
        {"abcdefghijklmn\xE2\x82", "abcdefghijklmn" + kFffd},
        {"abcdefghijklmnop\x80qrstuvwx", "abcdefghijklmnop" + kFffd + "qrstuvwx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.in));
        const std::string out = text::sanitizeUtf8(c.in);
        EXPECT_EQ(hex(out), hex(c.want));
        EXPECT_TRUE(text::isValidUtf8(out));
        EXPECT_EQ(text::isValidUtf8(c.in), out == c.in);
    }
}

TEST(Ob5Text, WideToUtf8JoinsPairsAndReplacesLoneSurrogates)
{
    struct Case
    {
        std::wstring in;
        std::string want;
    } cases[] = {
        {L"", ""},
        {L"Gr\u00FC\u00DFe", "Gr\xC3\xBC\xC3\x9F" "e"},
        {{L'\x7F', L'\x80', L'\x7FF', L'\x800', L'\xFFFF'}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {{static_cast<wchar_t>(0x1F600)}, "\xF0\x9F\x98\x80"},
        {{static_cast<wchar_t>(0x10FFFF)}, "\xF4\x8F\xBF\xBF"},
        {{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}, "\xF0\x9F\x98\x80"},
        {{static_cast<wchar_t>(0xDBFF), static_cast<wchar_t>(0xDFFF)}, "\xF4\x8F\xBF\xBF"},
        {{static_cast<wchar_t>(0xDC00), static_cast<wchar_t>(0xDC00)}, kFffd + kFffd},
        {{static_cast<wchar_t>(0xD83D), L'A'}, kFffd + "A"},
        {{static_cast<wchar_t>(0xDE00), static_cast<wchar_t>(0xD83D)}, kFffd + kFffd},
        {{L'a', static_cast<wchar_t>(0xD800)}, "a" + kFffd},
        {{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
         kFffd + "\xF0\x9F\x98\x80"},
        {{static_cast<wchar_t>(0x110000)}, kFffd},
        {{static_cast<wchar_t>(-1)}, kFffd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.want));
        EXPECT_EQ(hex(text::utf8FromWide(c.in)), hex(c.want));
    }
}

TEST(Ob5Text, StoredBytesReadAsUtf8OrElseCodePage1252)
{
    struct Case
    {
        std::string stored;
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", "", L""},
        {bytes({0xB0, 0x43}), "\xC2\xB0" "C", L"\u00B0C"},
        {bytes({0xB0, 0x43, 0x00, 0xFF}), "\xC2\xB0" "C", L"\u00B0C"},
        {std::string("\0abc", 4), "", L""},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", L"Gr\u00FC\u00DFe"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
        // one invalid byte turns the whole value into 1252, valid-looking pairs included
        {bytes({0xC3, 0xBC, 0xFC}), "\xC3\x83\xC2\xBC\xC3\xBC", L"\u00C3\u00BC\u00FC"},
        {bytes({0x80, 0x8A, 0x99, 0x9F}), "\xE2\x82\xAC\xC5\xA0\xE2\x84\xA2\xC5\xB8", L"\u20AC\u0160\u2122\u0178"},
        // the five bytes 1252 leaves undefined keep their value
        {bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D}), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
         L"\u0081\u008D\u008F\u0090\u009D"},
        {bytes({0xA0, 0xFF}), "\xC2\xA0\xC3\xBF", L"\u00A0\u00FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.stored));
        EXPECT_EQ(hex(text::utf8FromStored(c.stored)), hex(c.utf8));
        EXPECT_EQ(text::wideFromStored(c.stored), c.wide);
    }
}

TEST(Ob5Text, NarrowAndWideReadingsOfEveryByteAgree)
{
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string stored(1, static_cast<char>(b));
        const std::wstring wide = text::wideFromStored(stored);
        ASSERT_EQ(wide.size(), 1u);
        EXPECT_EQ(text::utf8FromStored(stored), text::utf8FromWide(wide));
    }
}

namespace {

// Stored texts that a reader taking eight bytes at a time can get wrong: every length up to 24,
// with a mark (a NUL, a byte above ASCII, ...) at every place, followed by ASCII fill or by
// bytes above ASCII.
std::vector<std::string> markedTexts(std::initializer_list<std::string> marks)
{
    const std::string fill = "abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> texts;
    for (size_t length = 0; length <= 24; ++length)
        for (size_t at = 0; at <= length; ++at)
            for (const std::string& mark : marks)
                for (const bool highAfter : {false, true}) {
                    std::string stored = fill.substr(0, at) + mark;
                    if (stored.size() < length)
                        stored += (highAfter ? std::string(length - stored.size(), '\xF0')
                                             : fill.substr(0, length - stored.size()));
                    texts.push_back(std::move(stored));
                }
    return texts;
}

} // namespace

// A text key is read eight bytes at a time: a NUL or a byte above ASCII in any lane of any
// word, or in the bytes after the last whole word, must give the same key as the decoded
// text, and bytes after the NUL never count. 1002 is a text VID, 1029 is not.
TEST(Ob5Text, KeysViewedInPlaceEqualTheDecodedText)
{
    for (const std::string& stored :
         markedTexts({std::string(1, '\0'), "\x80", "\xC3\xA9", "\xE9", std::string("\xE9\0", 2)})) {
        std::string scratch;
        const std::string want = text::utf8FromStored(stored);
        EXPECT_EQ(std::string(ob5::comparableKeyView(1002, stored, scratch)), want) << hex(stored);
        EXPECT_EQ(ob5::comparableKeyView(1029, stored, scratch), stored) << hex(stored);
    }
}

// The ASCII view is found eight bytes at a time too: a byte above ASCII in any lane before
// the first NUL refuses it, one after the NUL does not count, and an accepted view is, byte
// for byte, the wide reading.
TEST(Ob5Text, AsciiViewIsTheWideReadingOrNone)
{
    for (const std::string& stored :
         markedTexts({std::string(1, '\0'), "\x80", "\xC3\xA9", "\xE9", "\x7F", std::string("\xE9\0", 2),
                      std::string("\0\x01", 2), std::string("\x01\0\x80", 3)})) {
        SCOPED_TRACE(hex(stored));
        const std::string beforeNul = stored.substr(0, stored.find('\0'));
        const bool ascii = std::all_of(beforeNul.begin(), beforeNul.end(),
                                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        const std::optional<std::string_view> view = text::asciiFromStored(stored);
        ASSERT_EQ(view.has_value(), ascii);
        if (view) {
            EXPECT_EQ(std::wstring(view->begin(), view->end()), text::wideFromStored(stored));
        }
    }
}
