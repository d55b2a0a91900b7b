#include "text/kelm_percentencode.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using kelm::percentEncode;
using kelm::String;

namespace {

constexpr char Unreserved[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

String charText(char32_t ch) { return String(std::wstring(1, static_cast<wchar_t>(ch))); }

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;   // lower-case digits are a fault too
}

// The bytes of an encoding made only of "%XX" triplets with upper-case digits; empty with a
// failure recorded otherwise.
std::string escapedBytes(const std::string& encoded)
{
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); i += 3) {
        if (encoded[i] != '%' || i + 2 >= encoded.size() || hexValue(encoded[i + 1]) < 0 || hexValue(encoded[i + 2]) < 0) {
            ADD_FAILURE() << "not an upper-case escape at " << i << " of " << encoded;
            return {};
        }
        bytes.push_back(static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2])));
    }
    return bytes;
}

} // namespace

TEST(PercentEncodeRules, KnownTexts)
{
    struct Case
    {
        const wchar_t* text;
        const char* want;
    } cases[] = {
        {L"a b/é", "a%20b%2F%C3%A9"},
        {L"", ""},
        {L"AZaz09-._~", "AZaz09-._~"},
        {L"+&=%", "%2B%26%3D%25"},
        {L"\n\t\x7F", "%0A%09%7F"},
        {L"\x80", "%C2%80"},
        {L"\xFF", "%C3%BF"},
        {L"\x7FF", "%DF%BF"},
        {L"\x800", "%E0%A0%80"},
        {L"€", "%E2%82%AC"},
        {L"\xFFFF", "%EF%BF%BF"},
        {L"\x10000", "%F0%90%80%80"},
        {L"\x1F600", "%F0%9F%98%80"},
        {L"\x10FFFF", "%F4%8F%BF%BF"},
        // Characters without a UTF-8 form take U+FFFD's bytes, each on its own.
        {L"\xD800", "%EF%BF%BD"},
        {L"\xDFFF", "%EF%BF%BD"},
        {L"a\xDC00z", "a%EF%BF%BDz"},
        {L"\xDC00\xD800", "%EF%BF%BD%EF%BF%BD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentEncode(c.text), c.want) << c.want;

    // A NUL inside the text is a byte like any other, not its end.
    EXPECT_EQ(percentEncode(String(L"a\0b", 3)), "a%00b");
}

TEST(PercentEncodeRules, EveryAsciiCharacterIsKeptOrEscapedByItsClass)
{
    const std::string unreserved = Unreserved;
    int kept = 0;
    for (char32_t ch = 0; ch < 0x80; ++ch) {
        const std::string encoded = percentEncode(ch == 0 ? String(L"\0", 1) : charText(ch));
        if (unreserved.find(static_cast<char>(ch)) != std::string::npos && ch != 0) {
            EXPECT_EQ(encoded, std::string(1, static_cast<char>(ch)));
            ++kept;
            continue;
        }
        ASSERT_EQ(encoded.size(), 3u) << static_cast<int>(ch);
        EXPECT_EQ(escapedBytes(encoded), std::string(1, static_cast<char>(ch))) << encoded;
    }
    EXPECT_EQ(kept, 66);
}

TEST(PercentEncodeRules, EveryByteOfALongerFormIsEscapedAndDecodesBack)
{
    // Every character of the two- and three-byte forms, and a stride through the four-byte
    // ones; the first and last of each form are the table's above.
    for (char32_t ch = 0x80; ch <= 0x10FFFF; ch += ch < 0x10000 ? 1 : 97) {
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        const String text = charText(ch);
        const std::string encoded = percentEncode(text);
        const std::size_t length = ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        ASSERT_EQ(encoded.size(), 3 * length) << std::hex << static_cast<unsigned>(ch);
        const std::string bytes = escapedBytes(encoded);
        ASSERT_EQ(bytes, text.toUtf8()) << std::hex << static_cast<unsigned>(ch);
        ASSERT_EQ(String::fromUtf8(bytes), text) << std::hex << static_cast<unsigned>(ch);
    }
}
