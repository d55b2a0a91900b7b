#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text values are stored as UTF-8 followed by one NUL, because the display binary copies
// the stored bytes unchanged and reads them as UTF-8. These conversions never fail:
// whatever cannot be decoded becomes U+FFFD.
namespace ob5::text {

// UTF-8 input made valid: every maximal invalid piece (overlong forms, encoded surrogates,
// values above U+10FFFF, truncated sequences) becomes one U+FFFD. No NUL is appended.
std::string sanitizeUtf8(std::string_view utf8);

// Wide (32-bit wchar_t) text to UTF-8. A high surrogate followed by a low one is joined,
// a lone surrogate or a value above U+10FFFF becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide);

// Stored bytes read as text: they end at the first NUL; valid UTF-8 is taken as it is, any
// other byte sequence (narrow text written by setValue) is decoded as code page 1252.
std::string utf8FromStored(std::string_view stored);
std::wstring wideFromStored(std::string_view stored);
// The stored bytes up to the first NUL when every one of them is ASCII: then each byte is one
// character of wideFromStored's text, with no decoded copy needed. Nullopt otherwise.
std::optional<std::string_view> asciiFromStored(std::string_view stored);

bool isValidUtf8(std::string_view bytes);

}
