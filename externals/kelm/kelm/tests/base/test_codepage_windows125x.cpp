// The Central European (1250) and Cyrillic (1251) code pages, which bitmap fonts may be based
// on: their characters both ways, and the bytes they leave undefined.
#include "base/kelm_codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::wstring decode(unsigned codePage, const std::string& bytes)
{
    return kelm::codePageToWide(bytes.data(), bytes.size(), codePage);
}

std::string encode(unsigned codePage, const std::wstring& text)
{
    return kelm::wideToCodePage(text.data(), text.size(), codePage);
}

struct UndefinedBytes
{
    unsigned codePage;
    std::vector<std::uint8_t> bytes;
};

const UndefinedBytes Undefined[] = {
    {1250, {0x81, 0x83, 0x88, 0x90, 0x98}},
    {1251, {0x98}},
};

} // namespace

TEST(CodePages125x, CharactersBothWays)
{
    struct Case { unsigned codePage; std::uint8_t byte; wchar_t character; } cases[] = {
        {1250, 0x80, L'\u20AC'}, {1250, 0x8A, L'\u0160'}, {1250, 0xA5, L'\u0104'}, {1250, 0xA9, L'\u00A9'},
        {1250, 0xC8, L'\u010C'}, {1250, 0xE8, L'\u010D'}, {1250, 0xF5, L'\u0151'}, {1250, 0xFF, L'\u02D9'},
        {1251, 0x80, L'\u0402'}, {1251, 0x88, L'\u20AC'}, {1251, 0xA8, L'\u0401'}, {1251, 0xB8, L'\u0451'},
        {1251, 0xC0, L'\u0410'}, {1251, 0xC6, L'\u0416'}, {1251, 0xFF, L'\u044F'},
    };
    for (const Case& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(decode(c.codePage, byte), std::wstring(1, c.character)) << c.codePage << " " << int(c.byte);
        EXPECT_EQ(encode(c.codePage, std::wstring(1, c.character)), byte) << c.codePage << " " << int(c.byte);
    }
}

TEST(CodePages125x, EveryDefinedByteRoundTrips)
{
    for (const UndefinedBytes& page : Undefined) {
        for (unsigned value = 0; value <= 0xFF; ++value) {
            const auto byte = static_cast<std::uint8_t>(value);
            if (std::find(page.bytes.begin(), page.bytes.end(), byte) != page.bytes.end())
                continue;
            const std::string narrow(1, static_cast<char>(byte));
            const std::wstring wide = decode(page.codePage, narrow);
            ASSERT_EQ(wide.size(), 1U) << page.codePage << " " << value;
            EXPECT_NE(wide.front(), L'\uFFFD') << page.codePage << " " << value;
            EXPECT_EQ(encode(page.codePage, wide), narrow) << page.codePage << " " << value;
        }
    }
}

TEST(CodePages125x, UndefinedBytesDecodeToTheReplacementCharacter)
{
    // Unlike 1252, whose undefined bytes stand for the C1 controls of the same value as on
    // Windows, these pages give U+FFFD, and the C1 controls have no byte.
    for (const UndefinedBytes& page : Undefined) {
        for (const std::uint8_t byte : page.bytes) {
            const std::string narrow{static_cast<char>(byte), 'a'};
            EXPECT_EQ(decode(page.codePage, narrow), L"\uFFFDa") << page.codePage << " " << int(byte);
            EXPECT_EQ(encode(page.codePage, std::wstring(1, static_cast<wchar_t>(byte))), "?")
                << page.codePage << " " << int(byte);
        }
    }
}

TEST(CodePages125x, CharactersOutsideThePageBecomeTheDefaultCharacter)
{
    EXPECT_EQ(encode(1250, L"\u0416a"), "?a");   // Cyrillic in Central European
    EXPECT_EQ(encode(1251, L"\u010Ca"), "?a");   // C with caron in Cyrillic
    EXPECT_EQ(encode(1250, L"\u03A9"), "?");
    EXPECT_EQ(encode(1251, L"\U0001F600"), "?");
}
