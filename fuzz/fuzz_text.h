// A reference UTF-8 decoder for the harnesses of the foundation library: the C library's
// converter, which refuses overlong forms; surrogates and values past U+10FFFF are refused
// here as well. And the text an escaped text reads back as.
#pragma once

#include "base/kelm_string.h"
#include "xml/kelm_xmlescape.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

// What xmlUnescape gives for xmlEscape(text): the text, but every character no reference may
// name as the reference the escape wrote for it ("&#x" upper-case hexadecimal ";").
inline kelm::String readBackOfEscaped(const kelm::String& text)
{
    static constexpr wchar_t HexDigits[] = L"0123456789ABCDEF";
    std::wstring out;
    for (const wchar_t unit : text.ToStdWstring()) {
        const auto code = static_cast<std::uint32_t>(unit);
        if (kelm::isReferableCharacter(static_cast<char32_t>(code)) || code == L'\t' || code == L'\n' ||
            code == L'\r') {
            out += unit;
            continue;
        }
        std::wstring digits;
        for (std::uint32_t value = code; value != 0 || digits.empty(); value >>= 4)
            digits.insert(digits.begin(), HexDigits[value & 0xF]);
        out += L"&#x" + digits + L";";
    }
    return kelm::String(out);
}

// The text of valid UTF-8; nothing for anything else.
inline std::optional<std::wstring> strictUtf8(std::string_view bytes)
{
    static const iconv_t converter = iconv_open("WCHAR_T", "UTF-8");
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::wstring text(bytes.size(), L'\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = reinterpret_cast<char*>(text.data());
    std::size_t outLeft = text.size() * sizeof(wchar_t);
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    text.resize(text.size() - outLeft / sizeof(wchar_t));
    for (const wchar_t ch : text) {
        const auto code = static_cast<std::uint32_t>(ch);
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return std::nullopt;
    }
    return text;
}

} // namespace fuzz
