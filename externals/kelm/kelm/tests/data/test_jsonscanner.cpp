#include "data/kelm_jsonscanner.h"
#include "test_jsonrecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using kelm::JsonScanEvent;
using kelm::JsonScanner;
using kelm::JsonTextBuffer;
using kelm::JsonValueKind;

using jsontest::Recorder;

namespace {

using Events = std::vector<std::string>;

} // namespace

TEST(JsonScanner, RelaxedObjectWithBareKeysAndTrailingComma)
{
    Recorder r;
    EXPECT_EQ(r.feed(R"({a: 1, "b": [true, null], c_2 : "x",})"), -1);
    EXPECT_TRUE(r.scanner.bareKeySeen());
    EXPECT_EQ(r.events, (Events{"{", "k:a", "s2:1", "k:b", "[", "s3:", "s5:", "]", "k:c_2", "s1:x", "}"}));
    EXPECT_EQ(r.scanner.depth(), 0u);
}

TEST(JsonScanner, QuotedKeysLeaveBareKeyFlagClear)
{
    Recorder r;
    EXPECT_EQ(r.feed(R"({"a": false})"), -1);
    EXPECT_FALSE(r.scanner.bareKeySeen());
    EXPECT_EQ(r.events, (Events{"{", "k:a", "s4:", "}"}));
}

TEST(JsonScanner, CommentsActAsBlanks)
{
    Recorder r;
    EXPECT_EQ(r.feed("// note\n[1 /* two */, 2]"), -1);
    EXPECT_EQ(r.events, (Events{"[", "s2:1", "s2:2", "]"}));

    // A comment straight after a number ends it rather than gluing the digits around it.
    Recorder glued;
    EXPECT_EQ(glued.feed("[1// c\n2]"), 1 + 5 + 1);
    Recorder block;
    EXPECT_EQ(block.feed("[1/**/,2/***/]"), -1);
    EXPECT_EQ(block.events, (Events{"[", "s2:1", "s2:2", "]"}));
}

// Comments wherever blanks may stand, and where they may not.
TEST(JsonScanner, CommentsStandWhereBlanksMayAndNowhereElse)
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
        Recorder log;
        EXPECT_EQ(log.feed(c.text, true), c.failAt) << c.text;
        EXPECT_EQ(log.events, c.want) << c.text;
    }
}

TEST(JsonScanner, NumbersWithNul)
{
    const struct Case { const char* text; const char* want; } cases[] = {
        {"2.5E10", "2.5E10"}, {"1.5e+3", "1.5e+3"}, {"-0.25", "-0.25"}, {"0x1F", "0x1F"}, {"0", "0"},
        {"-7", "-7"}, {"123", "123"},
    };
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_EQ(r.feed(c.text, true), -1) << c.text;
        EXPECT_EQ(r.events, (Events{std::string("s2:") + c.want})) << c.text;
    }
}

// Index of the failing byte for each malformed text; NUL is appended.
TEST(JsonScanner, FailsAtTheOffendingByte)
{
    const struct Case { const char* text; int at; } cases[] = {
        {"[1,]", 3},          // no trailing comma in arrays
        {"1e5", 1},           // an exponent needs a fraction
        {R"("a\q")", 3},      // unknown escape
        {"-x", 1},
        {"[1}", 2},
        {"{]", 1},
        {"]", 0},
        {"}", 0},
        {"tru", 3},           // NUL instead of 'e'
        {"trux", 3},
        {"nullx", 4},
        {"1 2", 2},           // only one top-level value
        {"1, 2", 3},
        {"1, a: 2", 3},       // nor a key after it, outside any object
        {"[0], \"a\": 2", 5},
        {R"({"a" 1})", 5},
        {"{1:2}", 1},
        {R"({"a":})", 5},
        {"/x", 0 + 1},
        {"0x1G", 3},
        {"01", 1},
        {"", 0},
        // A closing bracket must match the innermost container, also behind a pending value.
        {"[{\"a\":1]", 7},
        {"{\"a\":[1}", 7},
        {"{\"a\":true]", 9},
        {"[\"x\"}", 4},
        {"[[]}", 3},
        {"{\"a\":]", 5},   // ']' after ':' closes nothing
        {"[{}]]", 4},      // nothing left to close
    };
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_EQ(r.feed(c.text, true), c.at) << c.text;
        EXPECT_TRUE(r.scanner.failed()) << c.text;
        // Sticky: a byte that would otherwise be fine fails too.
        EXPECT_EQ(r.scanner.step(' '), JsonScanner::StepFailed) << c.text;
    }
}

TEST(JsonScanner, NestingStopsAt64)
{
    Recorder r;
    EXPECT_EQ(r.feed(std::string(64, '[')), -1);
    EXPECT_EQ(r.scanner.depth(), 64u);
    EXPECT_EQ(r.scanner.step('['), JsonScanner::StepFailed);

    // Mixed kinds at every depth are told apart when closing.
    std::string open;
    std::string close;
    for (int i = 0; i < 64; ++i) {
        open += i % 3 == 0 ? "[" : "{\"k\":";
        close.insert(close.begin(), i % 3 == 0 ? ']' : '}');
    }
    Recorder mixed;
    EXPECT_EQ(mixed.feed(open + "1" + close), -1);
    EXPECT_EQ(mixed.scanner.depth(), 0u);
}

TEST(JsonScanner, StringEscapes)
{
    const struct Case { const char* text; std::string want; } cases[] = {
        {R"("a\tb")", "a\tb"},
        {R"("\"\\\/\b\f\n\r")", "\"\\/\b\f\n\r"},
        {R"("\u00E9")", "\xC3\xA9"},
        {R"("\u0041\u20ac")", "A\xE2\x82\xAC"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},          // a surrogate pair joins
        {R"("\uD83Dx")", "\xEF\xBF\xBDx"},                   // lone high
        {R"("\uD83D")", "\xEF\xBF\xBD"},                     // lone high at the end
        {R"("\uDE00")", "\xEF\xBF\xBD"},                     // lone low
        {R"("\uD83D\n")", "\xEF\xBF\xBD\n"},
        {R"("\uD83D\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"("\u00zz")", std::string(1, '\0')},               // non-hex digits count as 0
        {R"("/* kept */")", "/* kept */"},
    };
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_EQ(r.feed(c.text), -1) << c.text;
        ASSERT_EQ(r.events.size(), 1u) << c.text;
        EXPECT_EQ(r.events[0], "s1:" + c.want) << c.text;
    }

    Recorder key;
    EXPECT_EQ(key.feed(R"({"\u00e9\t": 1})"), -1);
    EXPECT_EQ(key.events[1], "k:\xC3\xA9\t");
}

TEST(JsonScanner, FixedBufferKeepsFirst127Bytes)
{
    const std::string long200(200, 'z');
    Recorder fixed(JsonTextBuffer::Fixed);
    EXPECT_EQ(fixed.feed("\"" + long200 + "\""), -1);
    EXPECT_EQ(fixed.events, (Events{"s1:" + std::string(127, 'z')}));

    Recorder growing;
    EXPECT_EQ(growing.feed("\"" + long200 + "\""), -1);
    EXPECT_EQ(growing.events, (Events{"s1:" + long200}));
}

// After a value that filled the fixed buffer, the next key or value starts empty.
TEST(JsonScanner, FixedBufferRestartsForEachText)
{
    const std::string longText(200, 'z');
    Recorder log(JsonTextBuffer::Fixed);
    EXPECT_EQ(log.feed("{\"" + longText + "\": [\"" + longText + "\", \"ab\", 12], \"c\": -7}", true), -1);
    const std::string cut(127, 'z');
    EXPECT_EQ(log.events, (Events{"{", "k:" + cut, "[", "s1:" + cut, "s1:ab", "s2:12", "]", "k:c", "s2:-7", "}"}));
}

// The fixed buffer drops whole characters: an escape that does not fit is left out, never
// split into a partial UTF-8 sequence that decodes to garbage.
TEST(JsonScanner, FixedBufferNeverSplitsAnEscapedCharacter)
{
    const struct Case { std::string escape; std::size_t size; } cases[] = {
        {"\\u00E9", 2},         // two bytes
        {"\\u20AC", 3},         // three
        {"\\uD83D\\uDE00", 4},  // four, from a surrogate pair
    };
    for (const auto& c : cases) {
        for (std::size_t fill = 127 - c.size + 1; fill < 127; ++fill) {
            Recorder log(JsonTextBuffer::Fixed);
            ASSERT_EQ(log.feed("\"" + std::string(fill, 'a') + c.escape + "\"", true), -1);
            ASSERT_EQ(log.events.size(), 1u);
            const std::string text = log.events[0].substr(3);
            EXPECT_EQ(text, std::string(fill, 'a')) << c.escape << " after " << fill << " bytes";
        }
    }
}

// Both variants share their states: on texts whose values stay below the fixed capacity
// they report the same events and fail at the same byte.
TEST(JsonScanner, FixedAndGrowingVariantsAgreeOnShortValues)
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
        Recorder growing(JsonTextBuffer::Growing);
        Recorder fixed(JsonTextBuffer::Fixed);
        EXPECT_EQ(growing.feed(text, true), fixed.feed(text, true)) << text;
        EXPECT_EQ(growing.events, fixed.events) << text;
        EXPECT_EQ(growing.scanner.bareKeySeen(), fixed.scanner.bareKeySeen()) << text;
    }
}

// Surrogate escapes join only when adjacent within one text.
TEST(JsonScanner, SurrogatesJoinOnlyWithinOneText)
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
        Recorder log;
        EXPECT_EQ(log.feed(c.text, true), -1) << c.text;
        EXPECT_EQ(log.events, c.want) << c.text;
    }
}

// Keys: which first and later characters a bare key takes, and how it ends.
TEST(JsonScanner, BareKeyCharacters)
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
        Recorder log;
        EXPECT_EQ(log.feed(c.text, true), c.failAt) << c.text;
        if (c.key != nullptr) {
            EXPECT_TRUE(log.scanner.bareKeySeen()) << c.text;
            EXPECT_EQ(log.events, (Events{"{", std::string("k:") + c.key, "s2:1", "}"})) << c.text;
        }
    }
}

// Malformed or random bytes never crash (the sanitizer build checks memory).
TEST(JsonScanner, GarbageNeverCrashes)
{
    const char* texts[] = {
        "\xFF\xFE\x00", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "{{{{", "\"\\u",
        "/*", "//", "{a", "{a b}", "[-]", "[0x]", "[1.e]", "{\"a\":[}]", ",,,,", "\"\\uD800\\u",
    };
    for (const char* t : texts) {
        Recorder growing;
        growing.feed(t, true);
        Recorder fixed(JsonTextBuffer::Fixed);
        fixed.feed(t, true);
    }
    unsigned seed = 12345;
    for (int round = 0; round < 200; ++round) {
        Recorder r;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
            r.scanner.step(static_cast<unsigned char>(seed >> 16));
        }
        EXPECT_LE(r.scanner.depth(), JsonScanner::MaxDepth);
    }
}
