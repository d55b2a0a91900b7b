#include "data/kelm_jsonscanner.h"
#include "data/kelm_jsontokenreader.h"
#include "text/kelm_valuetext.h"
#include "data/kelm_versionnumber.h"
#include "data/test_jsonrecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using kelm::JsonScanEvent;
using kelm::JsonScanner;
using kelm::JsonTextBuffer;
using kelm::JsonTokenReader;

namespace {

using Events = std::vector<std::string>;
using EventLog = jsontest::Recorder;

} // namespace

// Comments wherever blanks may stand, and where they may not.
TEST(JsonReviewScanner, CommentsInEveryPosition)
{
    const struct Case { const char* text; int failAt; Events want; } cases[] = {
        {"/*a*/{/*b*/k/*c*/:/*d*/1/*e*/}/*f*/", -1, {"{", "k:k", "s2:1", "}"}},
        {"{\"k\"// c\n:// c\rtrue// c\n}", -1, {"{", "k:k", "s3:", "}"}},
        {"[null/**/]", -1, {"[", "s5:", "]"}},
        {"[-0.5/* x */,0x1f// y\n]", -1, {"[", "s2:-0.5", "s2:0x1f", "]"}},
        {"/* a // b \n * c **/[1]", -1, {"[", "s2:1", "]"}},   // "//" and '*' inside a block
        {"[1]/", 4, {"[", "s2:1", "]"}},                      // a held '/' and the end
        {"[1/ 2]", 3, {"["}},                                  // a lone '/' is no blank
        {"[tr/**/ue]", 4, {"["}},                              // a comment cannot split a word
        {"[-/**/1]", 3, {"["}},
        {"{\"a\"/**/ /**/:1}", -1, {"{", "k:a", "s2:1", "}"}},
    };
    for (const auto& c : cases) {
        EventLog log;
        EXPECT_EQ(log.feed(c.text, true), c.failAt) << c.text;
        EXPECT_EQ(log.events, c.want) << c.text;
    }
}

// Both variants share their states: on texts whose values stay below the fixed capacity
// they report the same events and fail at the same byte.
TEST(JsonReviewScanner, FixedAndGrowingVariantsAgreeOnShortValues)
{
    const char* texts[] = {
        R"({a: 1, "b": [true, null], c_2 : "x",})",
        R"([-0.25, 2.5E10, 1.5e+3, 0x1F, "\u00e9\t\"", false])",
        R"({"k": {"l": [[], {}]}, "m": "\uD83D\uDE00"})",
        "[1,]",
        "{\"a\" 1}",
        "// c\n[1 /* c */, 2]",
    };
    for (const char* text : texts) {
        EventLog growing(JsonTextBuffer::Growing);
        EventLog fixed(JsonTextBuffer::Fixed);
        EXPECT_EQ(growing.feed(text, true), fixed.feed(text, true)) << text;
        EXPECT_EQ(growing.events, fixed.events) << text;
        EXPECT_EQ(growing.scanner.bareKeySeen(), fixed.scanner.bareKeySeen()) << text;
    }
}

// After a value that filled the fixed buffer, the next key or value starts empty.
TEST(JsonReviewScanner, FixedBufferRestartsForEachText)
{
    const std::string longText(200, 'z');
    EventLog log(JsonTextBuffer::Fixed);
    EXPECT_EQ(log.feed("{\"" + longText + "\": [\"" + longText + "\", \"ab\", 12], \"c\": -7}", true), -1);
    const std::string cut(127, 'z');
    EXPECT_EQ(log.events, (Events{"{", "k:" + cut, "[", "s1:" + cut, "s1:ab", "s2:12", "]", "k:c", "s2:-7", "}"}));
}

// The fixed buffer drops whole characters: an escape that does not fit is left out, never
// split into a partial UTF-8 sequence that decodes to garbage.
TEST(JsonReviewScanner, FixedBufferNeverSplitsAnEscapedCharacter)
{
    const struct Case { std::string escape; std::size_t size; } cases[] = {
        {"\\u00E9", 2},         // two bytes
        {"\\u20AC", 3},         // three
        {"\\uD83D\\uDE00", 4},  // four, from a surrogate pair
    };
    for (const auto& c : cases) {
        for (std::size_t fill = 127 - c.size + 1; fill < 127; ++fill) {
            EventLog log(JsonTextBuffer::Fixed);
            ASSERT_EQ(log.feed("\"" + std::string(fill, 'a') + c.escape + "\"", true), -1);
            ASSERT_EQ(log.events.size(), 1u);
            const std::string text = log.events[0].substr(3);
            EXPECT_EQ(text, std::string(fill, 'a')) << c.escape << " after " << fill << " bytes";
        }
    }
}

// Surrogate escapes join only when adjacent within one text.
TEST(JsonReviewScanner, SurrogatesJoinOnlyWithinOneText)
{
    const std::string bad = "\xEF\xBF\xBD";
    const struct Case { const char* text; Events want; } cases[] = {
        {R"(["\uD83D", "\uDE00"])", {"[", "s1:" + bad, "s1:" + bad, "]"}},
        {R"({"\uD83D": "\uDE00"})", {"{", "k:" + bad, "s1:" + bad, "}"}},
        {R"(["\uD83Da\uDE00"])", {"[", "s1:" + bad + "a" + bad, "]"}},
        {R"(["\uDE00\uD83D"])", {"[", "s1:" + bad + bad, "]"}},              // low before high
        {R"(["\ud83d\ude00"])", {"[", "s1:\xF0\x9F\x98\x80", "]"}},          // lower-case digits
        {R"(["\uDBFF\uDFFF"])", {"[", "s1:\xF4\x8F\xBF\xBF", "]"}},          // the last code point
        {R"(["\uFFFF\u0800\u07FF\u0080\u007F"])", {"[", "s1:\xEF\xBF\xBF\xE0\xA0\x80\xDF\xBF\xC2\x80\x7F", "]"}},
    };
    for (const auto& c : cases) {
        EventLog log;
        EXPECT_EQ(log.feed(c.text, true), -1) << c.text;
        EXPECT_EQ(log.events, c.want) << c.text;
    }
}

// Keys: which first and later characters a bare key takes, and how it ends.
TEST(JsonReviewScanner, BareKeyCharacters)
{
    const struct Case { const char* text; int failAt; const char* key; } cases[] = {
        {"{_a9: 1}", -1, "_a9"},
        {"{Z\t:1}", -1, "Z"},
        {"{a\n:\n1}", -1, "a"},
        {"{9a: 1}", 1, nullptr},
        {"{a-b: 1}", 2, nullptr},
        {"{a b: 1}", 3, nullptr},        // a blank ends the key; only ':' may follow
        {"{a}", 2, nullptr},
        {"{\xC3\xA9: 1}", 1, nullptr},   // letters are ASCII only
    };
    for (const auto& c : cases) {
        EventLog log;
        EXPECT_EQ(log.feed(c.text, true), c.failAt) << c.text;
        if (c.key != nullptr) {
            EXPECT_TRUE(log.scanner.bareKeySeen()) << c.text;
            EXPECT_EQ(log.events, (Events{"{", std::string("k:") + c.key, "s2:1", "}"})) << c.text;
        }
    }
}

// Closing brackets must match the innermost container also behind a pending value.
TEST(JsonReviewScanner, ClosingBracketMustMatch)
{
    const struct Case { const char* text; int failAt; } cases[] = {
        {"[{\"a\":1]", 7},
        {"{\"a\":[1}", 7},
        {"{\"a\":true]", 9},
        {"[\"x\"}", 4},
        {"[[]}", 3},
        {"{\"a\":]", 5},       // ']' after ':' closes nothing
        {"[{}]]", 4},          // nothing left to close
    };
    for (const auto& c : cases) {
        EventLog log;
        EXPECT_EQ(log.feed(c.text, true), c.failAt) << c.text;
        EXPECT_TRUE(log.scanner.failed()) << c.text;
    }
}

namespace {

std::vector<std::string> readAll(JsonTokenReader& reader)
{
    std::vector<std::string> tokens;
    while (reader.next())
        tokens.push_back(std::to_string(reader.currentKind()) + ":" + reader.currentText());
    return tokens;
}

} // namespace

// Reused token nodes carry no text over from their earlier use.
TEST(JsonReviewTokenReader, ReusedTokensHoldOnlyTheirOwnText)
{
    const std::string longText(300, 'L');
    const std::string text = "[\"" + longText + "\", \"s\", {\"" + longText + "\": \"\"}, 7, [\"\"]] ";
    JsonTokenReader reader(text);
    // Scalars and keys carry their text; containers carry whatever the scanner held last.
    const std::vector<std::string> got = readAll(reader);
    const std::vector<std::pair<int, std::string>> want = {
        {2, ""}, {5, longText}, {5, "s"}, {0, ""}, {4, longText}, {5, ""}, {1, ""}, {5, "7"}, {2, ""}, {5, ""}, {3, ""}, {3, ""},
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const int kind = want[i].first;
        if (kind == JsonTokenReader::Scalar || kind == JsonTokenReader::Key)
            EXPECT_EQ(got[i], std::to_string(kind) + ":" + want[i].second) << i;
        else
            EXPECT_EQ(got[i].substr(0, 2), std::to_string(kind) + ":") << i;
    }
    EXPECT_EQ(reader.scanResult(), 0);
}

// Where a syntax error is reported: the line and column of the byte that failed.
TEST(JsonReviewTokenReader, ErrorPositions)
{
    const struct Case { const char* text; int line; int column; } cases[] = {
        {"[1,\n 2,\n]", 2, 1},
        {"{\n  \"a\": x}", 1, 8},
        {"[\r\n\r\n  tru3]", 2, 6},
        {"/* one\ntwo */ [1 2]", 1, 11},
        {"[\"multi\nline\", }", 1, 8},   // a line feed inside a string still counts
    };
    for (const auto& c : cases) {
        JsonTokenReader reader(c.text);
        reader.setThrowOnError(false);
        readAll(reader);
        EXPECT_NE(reader.scanResult(), 0) << c.text;
        EXPECT_EQ(reader.line(), c.line) << c.text;
        EXPECT_EQ(reader.column(), c.column) << c.text;
        EXPECT_EQ(reader.currentKind(), JsonTokenReader::NoToken) << c.text;
    }
}

// A failed expect after a syntax error throws with the scan result and the position.
TEST(JsonReviewTokenReader, ExpectAfterSyntaxErrorCarriesTheScanResult)
{
    JsonTokenReader reader("{\"a\": [1,\n2,]}");
    ASSERT_TRUE(reader.next());
    try {
        reader.skipValue();
        FAIL() << "no exception";
    } catch (const kelm::JsonParserException& e) {
        EXPECT_STREQ(e.what(), "expect: unexpected symbol");
        EXPECT_NE(e.scanResult(), 0);
        EXPECT_EQ(e.line(), 1);
        EXPECT_EQ(e.column(), 3);
    }
    EXPECT_EQ(reader.errorMessage(), "expect: unexpected symbol");
}

// skipValue on something that is no value start fails and consumes nothing.
TEST(JsonReviewTokenReader, SkipValueOnANonValueToken)
{
    const struct Case { const char* text; int before; int current; } cases[] = {
        {"{\"k\": 1} ", 2, JsonTokenReader::Key},
        {"[1] ", 3, JsonTokenReader::EndArray},
        {"{} ", 2, JsonTokenReader::EndObject},
    };
    for (const auto& c : cases) {
        JsonTokenReader reader(c.text);
        reader.setThrowOnError(false);
        for (int i = 0; i < c.before; ++i)
            ASSERT_TRUE(reader.next()) << c.text;
        ASSERT_EQ(reader.currentKind(), c.current) << c.text;
        reader.skipValue();
        EXPECT_EQ(reader.currentKind(), c.current) << c.text;
        EXPECT_EQ(reader.errorMessage(), "expect: unexpected symbol") << c.text;
    }
}

// Decimal texts whose double lies just below the decimal value still need only their
// written places: 1.2 is stored as 1.19999999999999995559.
TEST(ValueTextReview, DecimalPlacesOfValuesStoredBelowTheirDecimal)
{
    const struct Case { double x; int want; } cases[] = {
        {1.2, 1},
        {2.3, 1},
        {5.1, 1},
        {8.2, 1},
        {12.34, 2},
        {-12.34, 2},
        {4.35, 2},
        {1.005, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::decimalPlaces(c.x), c.want) << c.x;
}

// Values stored just above their decimal, for contrast, and the limits of the tolerance.
TEST(ValueTextReview, DecimalPlacesAboveAndAtTheTolerance)
{
    const struct Case { double x; int want; } cases[] = {
        {1.3, 1},
        {12.5, 1},
        {2147483648.5, 1},     // a large integer part does not matter: only the fraction is scaled
        {-1e15 - 0.5, 1},
        {1e-7, 0},
        {2e-7, 7},
        {0.000123, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::decimalPlaces(c.x), c.want) << c.x;
}

// Invalid UTF-8 in a template never loses the number or the valid parts.
TEST(ValueTextReview, NameTemplateWithInvalidUtf8KeepsTheNumber)
{
    const kelm::NameTemplate nameTemplate{"Gauge\xFF ", "\xC3"};
    const kelm::String name = nameTemplate.make(42);
    EXPECT_NE(name.Find(L"Gauge"), wxNOT_FOUND);
    EXPECT_NE(name.Find(L" 42"), wxNOT_FOUND);
}

// A sorted list of versions: invalid ones first, then by numbers and separator.
TEST(JsonReviewVersionNumber, SortsMixedVersions)
{
    std::vector<kelm::VersionNumber> versions;
    for (const char* text : {"2.0", "1_2", "1.10", "x", "0001.0002", "1.9", "01V00", "1.2.3", "10.0", "1-2"})
        versions.emplace_back(text);
    std::sort(versions.begin(), versions.end());
    std::vector<std::string> order;
    for (const auto& v : versions)
        order.push_back(v.text());
    EXPECT_EQ(order, (std::vector<std::string>{"", "", "01V00", "1-2", "0001.0002", "1_2", "1.9", "1.10", "2.0", "10.0"}));
}

// Reparsing replaces every part of the earlier version, the separator included.
TEST(JsonReviewVersionNumber, ReparseReplacesEveryPart)
{
    const struct Case { const char* first; const char* second; int major; char separator; int minor; } cases[] = {
        {"1.2", "3_4", 3, '_', 4},
        {"01V00", "ver 7-8", 7, '-', 8},
        {"bad", "5.6", 5, '.', 6},
    };
    for (const auto& c : cases) {
        kelm::VersionNumber v(c.first);
        EXPECT_TRUE(v.parse(c.second)) << c.second;
        EXPECT_EQ(v.majorNumber(), c.major) << c.second;
        EXPECT_EQ(v.separator(), c.separator) << c.second;
        EXPECT_EQ(v.minorNumber(), c.minor) << c.second;
        EXPECT_EQ(v.text(), c.second);
    }
}
