#include "text/kelm_hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>

using kelm::String;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string grouped(const Bytes& bytes)
{
    std::string out;
    kelm::bytesToGroupedText(bytes.data(), bytes.size(), out);
    return out;
}

} // namespace

TEST(HexText, DigestTexts)
{
    const Bytes zeros(16, 0);
    EXPECT_EQ(kelm::HexString16(zeros.data()), String(32, L'0'));

    Bytes counting(20);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i * 17);   // 00 11 22 ... FF 10 21 ...
    EXPECT_EQ(kelm::HexString16(counting.data()), L"00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(kelm::HexString20(counting.data()), L"00112233445566778899AABBCCDDEEFF10213243");
}

TEST(HexText, ByteTexts)
{
    EXPECT_EQ(kelm::BytesToHexString("\xAB", 1), "ab");
    EXPECT_EQ(kelm::BytesToHexString("\x00\xFF\x10", 3), "00ff10");
    EXPECT_EQ(kelm::BytesToHexString(nullptr, 0), "");
    EXPECT_EQ(kelm::HexByteText(0xAB), "AB");
    EXPECT_EQ(kelm::HexByteText(0x05), "05");
}

TEST(HexText, WritersFillExactlyTwicePlusOne)
{
    const std::uint8_t bytes[] = {0x0F, 0xA0, 0x5C};
    char narrow[9];
    std::memset(narrow, 'X', sizeof narrow);
    kelm::HexUpperInto(bytes, 3, narrow);
    EXPECT_EQ(std::string(narrow, 7), std::string("0FA05C\0", 7));
    EXPECT_EQ(narrow[7], 'X');   // nothing written past the NUL
    kelm::HexLowerInto(bytes, 3, narrow);
    EXPECT_STREQ(narrow, "0fa05c");

    wchar_t wide[8];
    kelm::HexUpperInto(bytes, 3, wide);
    EXPECT_EQ(std::wstring(wide), L"0FA05C");
    kelm::HexLowerInto(bytes, 0, wide);
    EXPECT_EQ(wide[0], L'\0');
}

TEST(HexDigits, Values)
{
    struct Case { wchar_t ch; bool digit; int value; } cases[] = {
        {L'0', true, 0}, {L'9', true, 9}, {L'A', true, 10}, {L'F', true, 15}, {L'a', true, 10},
        {L'f', true, 15}, {L'G', false, 0}, {L'g', false, 0}, {L'/', false, 0}, {L':', false, 0},
        {L'@', false, 0}, {L'`', false, 0}, {L' ', false, 0}, {L'\uFF10', false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kelm::IsHexDigit(c.ch), c.digit) << int(c.ch);
        EXPECT_EQ(kelm::HexDigitValue(c.ch), c.value) << int(c.ch);
        std::uint8_t value = 99;
        EXPECT_EQ(kelm::TryHexDigit(c.ch, value), c.digit) << int(c.ch);
        EXPECT_EQ(value, c.digit ? c.value : 99) << int(c.ch);
    }
}

TEST(HexDigits, Pairs)
{
    EXPECT_EQ(kelm::HexPairValue(L'a', L'F'), 0xAF);
    EXPECT_EQ(kelm::HexPairValue(L'0', L'7'), 0x07);
    EXPECT_EQ(kelm::HexPairValue(L'g', L'1'), 0x01);   // non-digits count as 0
    EXPECT_EQ(kelm::HexPairValue('F', 'z'), 0xF0);

    std::uint8_t value = 42;
    EXPECT_TRUE(kelm::TryHexPair(L'7', L'e', value));
    EXPECT_EQ(value, 0x7E);
    EXPECT_FALSE(kelm::TryHexPair(L'7', L'x', value));
    EXPECT_FALSE(kelm::TryHexPair(L'x', L'7', value));
    EXPECT_EQ(value, 0x7E);
}

TEST(GroupedText, Shape)
{
    const std::string three = grouped({1, 2, 3});
    EXPECT_EQ(three.size(), 5u);
    EXPECT_EQ(three.find('-'), std::string::npos);

    const std::string six = grouped({1, 2, 3, 4, 5, 6});
    ASSERT_EQ(six.size(), 11u);
    EXPECT_EQ(six[5], '-');
    EXPECT_EQ(six.find('-', 6), std::string::npos);
    EXPECT_EQ(six.substr(0, 5), three);

    EXPECT_EQ(grouped({}), "");
}

TEST(GroupedText, LengthNotAMultipleOfThreeFailsAndLeavesTheOutputEmpty)
{
    for (const std::size_t count : {1u, 2u, 4u, 5u, 7u}) {
        const Bytes bytes(count, 0x41);
        std::string out = "stale";
        EXPECT_THROW(kelm::bytesToGroupedText(bytes.data(), count, out), std::runtime_error) << count;
        EXPECT_TRUE(out.empty()) << count;
    }
    EXPECT_THROW(kelm::bytesToGroupedString("abcd", 4), std::runtime_error);
}

// Stored setups name their embedded fonts with these texts: a change here breaks them.
TEST(GroupedText, GoldenTexts)
{
    struct Case { Bytes bytes; const char* want; } cases[] = {
        {{0x00, 0x00, 0x00}, "AAAAA"},
        {{0xFF, 0xFF, 0xFF}, "HQHJ9"},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, "9GADA-GAANA-PY9XA"},
        {{0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x42}, "LD3X4-8QQP7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grouped(c.bytes), c.want);
        EXPECT_EQ(kelm::bytesToGroupedString(c.bytes.data(), c.bytes.size()), String(c.want));
    }

    // The alphabet in digit order: the first character of the group 00 00 k is digit k.
    std::string alphabet;
    for (std::uint8_t k = 0; k < 28; ++k)
        alphabet += grouped({0, 0, k})[0];
    EXPECT_EQ(alphabet, "ABCDEFGHJKLMNPQRTUVWXY346789");
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 28u);
    EXPECT_EQ(alphabet.find_first_of("O0I1"), std::string::npos);
    EXPECT_EQ(grouped({0, 0, 28}), "AB" "AAA");   // 28 carries into the second digit
}
