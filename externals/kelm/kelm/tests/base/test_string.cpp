#include "base/kelm_codepage.h"
#include "base/kelm_hash.h"
#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <iterator>
#include <random>
#include <stdexcept>
#include <unordered_set>

using kelm::String;

namespace {

// The UTF-16LE bytes of BMP text, written out independently of the code under test.
std::vector<std::uint8_t> utf16le(const std::wstring& text)
{
    std::vector<std::uint8_t> bytes;
    for (const wchar_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    return bytes;
}

} // namespace

TEST(StringConstruction, NullPointersGiveEmptyText)
{
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(String(static_cast<const wchar_t*>(nullptr)).isEmpty());
    EXPECT_TRUE(String(static_cast<const wchar_t*>(nullptr), 4).isEmpty());

    String text(L"abc");
    text.append(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(text, L"abc");
    text += static_cast<const char*>(nullptr);
    EXPECT_EQ(text, L"abc");
    EXPECT_EQ(text + static_cast<const wchar_t*>(nullptr), L"abc");
    text.assign(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(text.isEmpty());
}

TEST(StringConstruction, NarrowTextIsTheAnsiCodePageNotTheLocale)
{
    EXPECT_EQ(String("\x80" "5 \xE9t\xE9"), L"\u20AC" L"5 \u00E9t\u00E9");
    String text;
    text = "\x9F";
    EXPECT_EQ(text, L"\u0178");
    text += "\xE9";
    EXPECT_EQ(text, L"\u0178\u00E9");
    EXPECT_EQ(String(L"x") + "\x80", L"x\u20AC");
    EXPECT_EQ("\x80" + String(L"x"), L"\u20ACx");
    EXPECT_EQ(String(L"x") + '\xE9', L"x\u00E9");
    EXPECT_TRUE(String(L"\u00E9") == "\xE9");
}

TEST(StringConstruction, CountedTextKeepsNulUnits)
{
    const String text(L"a\0b", 3);
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(text.toStdWString(), L"a");   // the standard copy stops at the NUL
    EXPECT_NE(text, String(L"a\0c", 3));
    EXPECT_NE(text, L"a");
    EXPECT_EQ(String(3, L'*'), L"***");
}

TEST(StringConstruction, AppendPrependAndOperators)
{
    String text(L"b");
    text.append(L'c').append(L"de").append(L"fgh", 1).prepend(String(L"a"));
    EXPECT_EQ(text, L"abcdef");
    EXPECT_EQ(String(L"x") + String(L"y"), L"xy");
    EXPECT_EQ(L"x" + String(L"y"), L"xy");
    EXPECT_EQ(String(L"x") + L'y', L"xy");
    EXPECT_EQ(String(L"x") + wxString(L"y"), L"xy");
    EXPECT_EQ(wxString(L"x") + String(L"y"), L"xy");
    EXPECT_EQ(String(L"x") + std::wstring(L"y"), L"xy");

    String copy(text);
    copy += L"!";
    EXPECT_EQ(text, L"abcdef");   // copies are independent
    EXPECT_EQ(copy, L"abcdef!");
}

TEST(StringConstruction, MovesTakeTheTextAndLeaveTheSourceEmpty)
{
    String source(L"moved text");
    String target(std::move(source));
    EXPECT_EQ(target, L"moved text");
    EXPECT_TRUE(source.isEmpty());

    String other(L"old");
    other = std::move(target);
    EXPECT_EQ(other, L"moved text");
    EXPECT_TRUE(target.isEmpty());

    other = std::move(other);
    EXPECT_EQ(other, L"moved text");

    other = std::wstring(L"wide");
    EXPECT_EQ(other, L"wide");
}

TEST(StringComparison, CodeUnitOrder)
{
    EXPECT_TRUE(String(L"a") < String(L"ab"));
    EXPECT_FALSE(String(L"ab") < String(L"a"));
    EXPECT_TRUE(String(L"B") < String(L"a"));               // case-sensitive, by code unit
    EXPECT_TRUE(String(L"\u00FF") < String(L"\u0100"));
    EXPECT_TRUE(String(L"\uFFFF") < String(L"\U00010000"));
    EXPECT_FALSE(String(L"abc") < String(L"abc"));
    EXPECT_TRUE(String(L"abc") != String(L"abC"));
    EXPECT_TRUE(String(L"abc") != String(L"ab"));
    EXPECT_FALSE(String(L"abc") != String(L"abc"));
    EXPECT_TRUE(String(L"abc") == wxString(L"abc"));
    EXPECT_TRUE(L"abc" == String(L"abc"));
    EXPECT_TRUE(std::wstring(L"abc") == String(L"abc"));
}

TEST(StringOperations, MidAndSubstr)
{
    struct Case { const wchar_t* text; std::size_t pos; std::size_t count; const wchar_t* want; } cases[] = {
        {L"wxyz", 2, 10, L"yz"},
        {L"wxyz", 4, 1, L""},
        {L"wxyz", 0, 2, L"wx"},
        {L"wxyz", 1, String::npos, L"xyz"},
        {L"wxyz", 1, 0, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).mid(c.pos, c.count), c.want) << c.pos << "," << c.count;
        EXPECT_EQ(String(c.text).substr(c.pos, c.count), c.want) << c.pos << "," << c.count;
    }
    EXPECT_EQ(String(L"wxyz").mid(9, 1), L"");
    try {
        (void)String(L"wxyz").substr(5, 1);
        ADD_FAILURE() << "substr beyond the length did not throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid string position");
    }
}

TEST(StringOperations, FittedAndPadTo)
{
    struct Case { const wchar_t* text; int width; wchar_t fill; const wchar_t* want; } cases[] = {
        {L"false", 3, L' ', L"fal"},
        {L"false", -3, L' ', L"fal"},
        {L"ab", 5, L'*', L"***ab"},
        {L"ab", -5, L'*', L"ab***"},
        {L"ab", 0, L'*', L""},
        {L"ab", 2, L'*', L"ab"},
        {L"", -2, L'.', L".."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).fitted(c.width, c.fill), c.want) << c.text << " " << c.width;

    String text(L"ab");
    String& same = text.padTo(4, L'0');
    EXPECT_EQ(&same, &text);
    EXPECT_EQ(text, L"00ab");
}

TEST(StringOperations, StartsWithAndEndsWith)
{
    struct Case { const wchar_t* text; const wchar_t* probe; bool starts; bool ends; } cases[] = {
        {L"abc", L"", true, true},
        {L"", L"", true, true},
        {L"abc", L"ab", true, false},
        {L"abc", L"bc", false, true},
        {L"abc", L"abc", true, true},
        {L"abc", L"abcd", false, false},
        {L"abc", L"xabc", false, false},
        {L"abc", L"AB", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).startsWith(c.probe), c.starts) << c.text << " / " << c.probe;
        EXPECT_EQ(String(c.text).endsWith(c.probe), c.ends) << c.text << " / " << c.probe;
    }
}

TEST(StringOperations, ToLowerChangesOnlyUnitsBelow256)
{
    EXPECT_EQ(String(L"ABC").toLower(), L"abc");
    EXPECT_EQ(String(L"aZ09_\u0100\u0391\u0410").toLower(), L"az09_\u0100\u0391\u0410");
    EXPECT_EQ(String(L"A\0B", 3).toLower(), String(L"a\0b", 3));
}

TEST(StringOperations, JoinStrings)
{
    EXPECT_EQ(kelm::joinStrings({}, L", "), L"");
    EXPECT_EQ(kelm::joinStrings({L"one"}, L", "), L"one");
    EXPECT_EQ(kelm::joinStrings({L"one", L"", L"three"}, L", "), L"one, , three");
    EXPECT_EQ(kelm::joinStrings({L"a", L"b"}, L""), L"ab");
}

TEST(StringOperations, SplitString)
{
    using Parts = std::vector<String>;
    struct Case { const wchar_t* text; bool keepEmpty; Parts want; } cases[] = {
        {L"a,b,c", false, {L"a", L"b", L"c"}},
        {L"a,b,c", true, {L"a", L"b", L"c"}},
        {L",a,,b,", false, {L"a", L"b"}},
        {L",a,,b,", true, {L"", L"a", L"", L"b", L""}},
        {L" a , b", false, {L" a ", L" b"}},          // parts are not trimmed
        {L"abc", false, {L"abc"}},
        {L"", false, {}},
        {L"", true, {}},
        {L",", false, {}},
        {L",", true, {L"", L""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::splitString(c.text, L',', c.keepEmpty), c.want) << c.text << " keep " << c.keepEmpty;
    EXPECT_EQ(kelm::splitString(String(L"a\0b;c", 5), L';', false), (Parts{String(L"a\0b", 3), L"c"}));
}

TEST(StringOperations, UpperCaseCopyChangesOnlyAsciiLetters)
{
    const String text(L"abc xyz AZ09_{}`\u00e9\u00ff\u0101\u03b1");
    EXPECT_EQ(kelm::upperCaseCopy(text), L"ABC XYZ AZ09_{}`\u00e9\u00ff\u0101\u03b1");
    EXPECT_EQ(text, L"abc xyz AZ09_{}`\u00e9\u00ff\u0101\u03b1");
    EXPECT_EQ(kelm::upperCaseCopy(String(L"a\0b", 3)), String(L"A\0B", 3));
    EXPECT_EQ(kelm::upperCaseCopy(L""), L"");
}

TEST(StringOperations, Trimming)
{
    struct Case { String text; String start; String end; String both; } cases[] = {
        {L"  a b \t\n", L"a b \t\n", L"  a b", L"a b"},
        {String(L"ab \0\0", 5), String(L"ab \0\0", 5), L"ab", L"ab"},
        {String(L"\0 a", 3), String(L"\0 a", 3), String(L"\0 a", 3), String(L"\0 a", 3)},
        {L" \r\n\t ", L"", L"", L""},
        {L"", L"", L"", L""},
        {L"x", L"x", L"x", L"x"},
    };
    for (const Case& c : cases) {
        String start = c.text;
        String end = c.text;
        String both = c.text;
        EXPECT_EQ(start.trimStart(), c.start) << c.text.toUtf8();
        EXPECT_EQ(end.trimEnd(), c.end) << c.text.toUtf8();
        EXPECT_EQ(both.trimBoth(), c.both) << c.text.toUtf8();
    }
}

TEST(StringOperations, ReplaceAllNoCase)
{
    struct Case { const wchar_t* text; const wchar_t* pattern; const wchar_t* want; } cases[] = {
        {L"Hello WORLD and world", L" world", L"Hello and"},
        {L"abAB", L"ab", L""},
        {L"aAbB", L"ab", L"aB"},        // the join of the remains is not searched again
        {L"abc", L"", L"abc"},
        {L"abc", L"abcd", L"abc"},
        {L"xxx", L"xx", L"x"},          // left to right: the first two go
        {L"No match", L"z", L"No match"},
    };
    for (const Case& c : cases) {
        String text(c.text);
        EXPECT_EQ(text.replaceAllNoCase(c.pattern), c.want) << c.text << " - " << c.pattern;
    }
}

TEST(StringConversion, NarrowEncodings)
{
    const String text(L"caf\u00E9 \u20AC");
    EXPECT_EQ(text.toUtf8(), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(text.toLatin1(), "caf\xE9 ?");
    EXPECT_EQ(text.toAnsi(), "caf\xE9 \x80");
    EXPECT_EQ(String::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), text);
    EXPECT_EQ(String::fromUtf8(std::string("a\0b", 3)), String(L"a\0b", 3));
    EXPECT_EQ(String::fromUtf8("a\xC3\xA9xyz", 3), L"a\u00E9");
    EXPECT_EQ(String::fromUtf8(std::vector<std::uint8_t>{}), L"");
    EXPECT_EQ(String::fromUtf8(std::vector<std::uint8_t>{0xE2, 0x82, 0xAC}), L"\u20AC");
    EXPECT_EQ(String::fromUtf8(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(String::fromCodePage(1252, "\x80"), L"\u20AC");
    EXPECT_EQ(String::fromCodePage(437, std::string("\xB0")), L"\u2591");
    EXPECT_EQ(String::fromCodePage(28591, "\x80"), L"\u0080");
    EXPECT_EQ(String(L"\U0001F600").toUtf8(), "\xF0\x9F\x98\x80");
}

// Short texts decode on the stack, long ones through a wide string: both must give what the
// code page conversion gives, at the edge between them too, for valid and broken UTF-8.
TEST(StringConversion, FromUtf8MatchesTheCodePageConversionAtEveryLength)
{
    std::mt19937 random(20261221);
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\x80",
                                  "\xED\xA0\x80", "\xF4\x90\x80\x80", std::string(1, '\0')};
    for (const std::size_t target : {1U, 2U, 100U, 254U, 255U, 256U, 257U, 258U, 300U, 1000U}) {
        for (int round = 0; round < 20; ++round) {
            std::string bytes;
            while (bytes.size() < target)
                bytes += pieces[random() % std::size(pieces)];
            bytes.resize(target);
            const String want(kelm::codePageToWide(bytes.data(), bytes.size(), kelm::CodePage::Utf8));
            EXPECT_EQ(String::fromUtf8(bytes), want) << target << " bytes, round " << round;
            EXPECT_EQ(String::fromUtf8(bytes.data(), bytes.size()).length(), want.length());
        }
    }
}

TEST(StringHash, IsXxh64OfTheUtf16LittleEndianBytes)
{
    const std::uint8_t ab[] = {0x61, 0x00, 0x62, 0x00};
    EXPECT_EQ(String(L"ab").hash(), XXH64(ab, sizeof ab, 0));
    const std::uint8_t euro[] = {0xAC, 0x20};
    EXPECT_EQ(String(L"\u20AC").hash(), XXH64(euro, sizeof euro, 0));
    const std::uint8_t grinning[] = {0x3D, 0xD8, 0x00, 0xDE};   // the surrogate pair
    EXPECT_EQ(String(L"\U0001F600").hash(), XXH64(grinning, sizeof grinning, 0));
    EXPECT_EQ(String().hash(), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(String(L"a\0", 2).hash(), XXH64("a\0\0\0", 4, 0));
}

TEST(StringHash, LongTextsAcrossBlockBoundaries)
{
    for (const std::size_t length : {255u, 256u, 257u, 511u, 512u, 1000u, 5000u}) {
        std::wstring text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<wchar_t>(L'a' + i % 26 + (i % 7 == 0 ? 0x100 : 0)));
        const std::vector<std::uint8_t> bytes = utf16le(text);
        EXPECT_EQ(String(text).hash(), XXH64(bytes.data(), bytes.size(), 0)) << length;
    }
    // A surrogate pair that straddles an internal block boundary.
    std::wstring text(255, L'x');
    text.push_back(L'\U0001F600');
    text.append(10, L'y');
    std::wstring units(255, L'x');
    units += L"\xD83D\xDE00";
    units.append(10, L'y');
    const std::vector<std::uint8_t> bytes = utf16le(units);
    EXPECT_EQ(String(text).hash(), XXH64(bytes.data(), bytes.size(), 0));
}

TEST(StringHash, WorksInHashedContainers)
{
    std::unordered_set<String> set = {L"alpha", L"beta"};
    EXPECT_EQ(set.count(String(L"alpha")), 1u);
    EXPECT_EQ(set.count(String(L"Alpha")), 0u);
    EXPECT_EQ(std::hash<String>()(String(L"beta")), static_cast<std::size_t>(String(L"beta").hash()));
}

TEST(HashBytes, PublishedValues)
{
    EXPECT_EQ(kelm::HashBytes("", 0), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(kelm::HashBytes("abc", 3), 0x44BC2CF5AD770999ull);
    EXPECT_EQ(kelm::HashBytes32("", 0, 0), 0x02CC5D05u);
    EXPECT_EQ(kelm::HashBytes32("abc", 3, 0), 0x32D153FFu);
    EXPECT_NE(kelm::HashBytes32("abc", 3, 1), kelm::HashBytes32("abc", 3, 0));
}
