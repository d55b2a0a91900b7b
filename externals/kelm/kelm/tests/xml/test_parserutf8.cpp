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

std::vector<Step> decodeAll(const std::string& bytes)
{
    std::vector<Step> steps;
    ByteRange range{bytes.data(), bytes.data() + bytes.size()};
    while (range.current < range.end) {
        const char* before = range.current;
        char32_t codePoint = U'?';
        const bool ok = kelm::parsers::decodeUtf8(codePoint, range);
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
