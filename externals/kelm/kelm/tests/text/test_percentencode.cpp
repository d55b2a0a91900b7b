// Percent-encoding of form text: which bytes pass, how the others are written, and what
// becomes of characters that have no UTF-8 form.
#include "text/kelm_percentencode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using kelm::String;
using kelm::percentEncode;

namespace {

String units(std::initializer_list<wchar_t> list) { return String(std::wstring(list)); }

int hexValue(char ch) { return ch <= '9' ? ch - '0' : ch - 'A' + 10; }

// The bytes an encoding stands for; "" when it holds anything but kept bytes and "%XX" in
// upper case, so a wrong digit case or a stray byte fails the comparison.
std::string decoded(const std::string& encoded)
{
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char ch = encoded[i];
        if (ch != '%') {
            if (!std::isalnum(static_cast<unsigned char>(ch)) && std::string("-._~").find(ch) == std::string::npos)
                return "";
            bytes.push_back(ch);
            continue;
        }
        const auto upperHex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); };
        if (i + 2 >= encoded.size() || !upperHex(encoded[i + 1]) || !upperHex(encoded[i + 2]))
            return "";
        bytes.push_back(static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2])));
        i += 2;
    }
    return bytes;
}

} // namespace

TEST(PercentEncode, KnownTexts)
{
    struct Case { String text; const char* want; } cases[] = {
        {L"a b/\u00e9", "a%20b%2F%C3%A9"},
        {L"", ""},
        {L"ABCXYZabcxyz0189-._~", "ABCXYZabcxyz0189-._~"},
        {L"!*'();:@&=+$,?#[]%", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%3F%23%5B%5D%25"},
        {L"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {L"\t\r\n\x7f", "%09%0D%0A%7F"},
        {units({L'a', L'\0', L'b'}), "a%00b"},
        {L"\u00ff\u20ac", "%C3%BF%E2%82%AC"},
        {L"\U0001F600", "%F0%9F%98%80"},
        // Lone surrogates have no UTF-8 form: the replacement character's bytes stand for each.
        {units({0xD800}), "%EF%BF%BD"},
        {units({L'a', 0xDC00, L'b', 0xDBFF}), "a%EF%BF%BDb%EF%BF%BD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentEncode(c.text), c.want) << c.want;
}

TEST(PercentEncode, EveryCharacterDecodesBackToItsUtf8)
{
    for (wchar_t ch = 1; ch < 0x3000; ++ch) {
        const String text = units({L'x', ch, L'y'});
        EXPECT_EQ(decoded(percentEncode(text)), text.toUtf8()) << static_cast<int>(ch);
    }
}
