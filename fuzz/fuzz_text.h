// A reference UTF-8 decoder for the harnesses of the foundation library: the C library's
// converter, which refuses overlong forms; surrogates and values past U+10FFFF are refused
// here as well.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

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
