#include "xml/kelm_parserexception.h"
#include "xml/kelm_parserutf8.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::parsers::ByteRange;

namespace {

struct Step
{
    char32_t codePoint;
    bool ok;
    std::size_t consumed;

    bool operator==(const Step&) const = default;
};

std::vector<Step> decodeAll(const std::string& bytes,
                            kelm::parsers::Utf8Malformed malformed = kelm::parsers::Utf8Malformed::Replace)
{
    std::vector<Step> steps;
    ByteRange range{bytes.data(), bytes.data() + bytes.size()};
    while (range.current < range.end) {
        const char* before = range.current;
        char32_t codePoint = U'?';
        const bool ok = kelm::parsers::decodeUtf8(codePoint, range, malformed);
        steps.push_back({codePoint, ok, static_cast<std::size_t>(range.current - before)});
    }
    return steps;
}

} // namespace

TEST(ParserUtf8, DecodesOneCharacterPerStep)
{
    EXPECT_EQ(decodeAll("\xC3\x28"), (std::vector<Step>{{0xFFFD, false, 1}, {'(', true, 1}}));
    EXPECT_EQ(decodeAll("a\xE2\x82\xAC"), (std::vector<Step>{{'a', true, 1}, {0x20AC, true, 3}}));
    // Cut short by the end: false with the code point unchanged.
    EXPECT_EQ(decodeAll("\xF0\x9F\x98"), (std::vector<Step>{{U'?', false, 3}}));
    EXPECT_EQ(decodeAll("\xED\xA0\x80"), (std::vector<Step>{{0xFFFD, false, 1}, {0xFFFD, false, 1}, {0xFFFD, false, 1}}));

    const std::string empty;
    ByteRange range{empty.data(), empty.data()};
    char32_t codePoint = U'?';
    EXPECT_TRUE(kelm::parsers::decodeUtf8(codePoint, range));
    EXPECT_EQ(codePoint, 0u);
}

// Text measuring and drawing stop at the first bad byte: the malformed piece reads as 0 and
// nothing after it is read, whatever it holds.
TEST(ParserUtf8, EndTextStopsAtTheFirstMalformedSequence)
{
    using kelm::parsers::Utf8Malformed;
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<Step> steps;
    } cases[] = {
        {"bad lead byte", "AB\xFF" "C", {{'A', true, 1}, {'B', true, 1}, {0, false, 2}}},
        {"bad continuation", "a\xC3\x28z", {{'a', true, 1}, {0, false, 3}}},
        {"cut short by the end", "a\xF0\x9F\x98", {{'a', true, 1}, {0, false, 3}}},
        {"overlong", "\xC0\xAF" "A", {{0, false, 3}}},
        {"surrogate", "\xED\xA0\x80", {{0, false, 3}}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {{0, false, 4}}},
        {"lone continuation", "\x80", {{0, false, 1}}},
        {"valid text", "a\xE2\x82\xAC", {{'a', true, 1}, {0x20AC, true, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeAll(c.bytes, Utf8Malformed::EndText), c.steps) << c.what;

    // A step after the end keeps reading the end.
    const std::string bytes = "\xFF" "A";
    ByteRange range{bytes.data(), bytes.data() + bytes.size()};
    char32_t codePoint = U'?';
    EXPECT_FALSE(kelm::parsers::decodeUtf8(codePoint, range, Utf8Malformed::EndText));
    EXPECT_TRUE(kelm::parsers::decodeUtf8(codePoint, range, Utf8Malformed::EndText));
    EXPECT_EQ(codePoint, 0u);
    EXPECT_EQ(range.current, range.end);
}

TEST(ParserUtf8, AppendsOnlyValuesWithAUtf8Form)
{
    std::string out;
    kelm::parsers::appendUtf8(0x10FFFF, out);
    kelm::parsers::appendUtf8(0x41, out);
    EXPECT_EQ(out, "\xF4\x8F\xBF\xBF" "A");

    struct Case
    {
        char32_t codePoint;
        const wchar_t* message;
    } cases[] = {
        {0xD800, L"EncodingError: Can't UTF8 encode a UTF16 surrogate character"},
        {0xDFFF, L"EncodingError: Can't UTF8 encode a UTF16 surrogate character"},
        {0x110000, L"EncodingError: Can't UTF8 encode codepoints larger than 0x10FFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testsupport::thrownMessage([&] { kelm::parsers::appendUtf8(c.codePoint, out); }), c.message);
        EXPECT_THROW(kelm::parsers::appendUtf8(c.codePoint, out), kelm::parsers::EncodingException);
    }
    EXPECT_EQ(out, "\xF4\x8F\xBF\xBF" "A");
}

// A NUL byte is a valid character of its own: it reads as 0 and moves one byte, so callers
// that stop at 0 end the text there and those that do not go on after it.
TEST(ParserUtf8, ANulByteIsZeroAndOneByteLong)
{
    using kelm::parsers::Utf8Malformed;
    const std::string bytes("A\0\xC3\xA9", 4);
    const std::vector<Step> steps{{'A', true, 1}, {0, true, 1}, {0xE9, true, 2}};
    EXPECT_EQ(decodeAll(bytes, Utf8Malformed::EndText), steps);
    EXPECT_EQ(decodeAll(bytes, Utf8Malformed::Replace), steps);
}
