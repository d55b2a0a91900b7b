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
        {R"({"a" 1})", 5},
        {"{1:2}", 1},
        {R"({"a":})", 5},
        {"/x", 0 + 1},
        {"0x1G", 3},
        {"01", 1},
        {"", 0},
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
