#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// Inline and eight bytes a step: names are read and filed by the thousand.
inline std::optional<std::string_view> asciiFromStored(std::string_view stored) noexcept
{
    static_assert(std::endian::native == std::endian::little, "the first zero byte is the lowest one marked");
    constexpr std::uint64_t kLow = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::size_t size = stored.size();
    if (size < 8) {
        for (std::size_t at = 0; at < size; ++at) {
            const auto byte = static_cast<unsigned char>(stored[at]);
            if (byte == 0)
                return stored.substr(0, at);
            if (byte >= 0x80)
                return std::nullopt;
        }
        return stored;
    }
    for (std::size_t at = 0;; at += 8) {
        // The last word may overlap the one before: its bytes judged again passed already.
        if (at + 8 > size)
            at = size - 8;
        std::uint64_t word;
        std::memcpy(&word, stored.data() + at, sizeof word);
        // The lowest marked byte is the first zero one (marks above it may be false, as a
        // zero borrows from the byte after it).
        const std::uint64_t zeros = (word - kLow) & ~word & kHigh;
        const std::uint64_t high = word & kHigh;
        if ((zeros | high) != 0) {
            if (zeros == 0)
                return std::nullopt;
            const auto nul = static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
            const std::uint64_t before = nul == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * nul);
            if ((high & before) != 0)
                return std::nullopt;
            return stored.substr(0, at + nul);
        }
        if (at + 8 == size)
            return stored;
    }
}

bool isValidUtf8(std::string_view bytes);

}
