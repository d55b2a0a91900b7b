#include "base/kelm_utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using kelm::Utf8Status;

TEST(Utf8Sequence, ReadsOneSequenceByTheStrictRule)
{
    struct Case
    {
        std::string bytes;
        char32_t codePoint;
        std::size_t length;
        Utf8Status status;
    } cases[] = {
        {"A", 'A', 1, Utf8Status::Valid},
        {"\xC3\xA9", 0xE9, 2, Utf8Status::Valid},
        {"\xE2\x82\xAC", 0x20AC, 3, Utf8Status::Valid},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, Utf8Status::Valid},
        {"\xC3(", 0xFFFD, 1, Utf8Status::Invalid},           // the "(" starts the next sequence
        {"\xC0\x80", 0xFFFD, 1, Utf8Status::Invalid},        // overlong lead
        {"\xE0\x80\x80", 0xFFFD, 1, Utf8Status::Invalid},    // overlong three-byte form
        {"\xED\xA0\x80", 0xFFFD, 1, Utf8Status::Invalid},    // an encoded surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1, Utf8Status::Invalid},// beyond U+10FFFF
        {"\x80", 0xFFFD, 1, Utf8Status::Invalid},            // a lone continuation byte
        {"\xE2\x82", 0xFFFD, 2, Utf8Status::Truncated},
        {"\xF0\x9F\x98", 0xFFFD, 3, Utf8Status::Truncated},
    };
    for (const Case& c : cases) {
        const kelm::Utf8Sequence sequence =
            kelm::readUtf8Sequence(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(sequence.codePoint, c.codePoint) << testing::PrintToString(c.bytes);
        EXPECT_EQ(sequence.length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(sequence.status, c.status) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8Sequence, WritesEveryValueAndReplacesThoseWithoutAForm)
{
    struct Case
    {
        char32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7FF, "\xDF\xBF"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        char out[4];
        const std::size_t length = kelm::writeUtf8Sequence(c.codePoint, out);
        EXPECT_EQ(std::string(out, length), c.bytes) << std::hex << static_cast<std::uint32_t>(c.codePoint);
        EXPECT_EQ(kelm::utf8SequenceLength(c.codePoint), length) << std::hex << static_cast<std::uint32_t>(c.codePoint);
    }
}
