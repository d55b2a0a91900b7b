// One UTF-8 sequence at a time, by the one strict rule every conversion of the designer
// shares: no overlong forms, no encoded surrogates, nothing beyond U+10FFFF. An invalid
// sequence counts as its maximal valid prefix (at least one byte), so each invalid piece
// stands for one replacement character and the byte that broke it starts the next sequence.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelm {

inline constexpr char32_t Utf8Replacement = 0xFFFD;
inline constexpr char32_t MaxCodePoint = 0x10FFFF;

enum class Utf8Status : std::uint8_t
{
    Valid,
    Invalid,     // a lead byte of no form, or a byte where a continuation was expected
    Truncated,   // a valid prefix cut short by the end of the bytes
};

struct Utf8Sequence
{
    char32_t codePoint;   // Utf8Replacement unless Valid
    std::size_t length;   // the whole sequence, or its maximal valid prefix
    Utf8Status status;
};

// The sequence starting at bytes; available is at least 1.
constexpr Utf8Sequence readUtf8Sequence(const unsigned char* bytes, std::size_t available) noexcept
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return {lead, 1, Utf8Status::Valid};
    std::size_t trail = 0;
    char32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;    // overlong
        else if (lead == 0xED)
            high = 0x9F;   // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;    // overlong
        else if (lead == 0xF4)
            high = 0x8F;   // beyond U+10FFFF
    } else {
        return {Utf8Replacement, 1, Utf8Status::Invalid};
    }
    for (std::size_t length = 1; length <= trail; ++length) {
        if (length >= available)
            return {Utf8Replacement, length, Utf8Status::Truncated};
        if (bytes[length] < low || bytes[length] > high)
            return {Utf8Replacement, length, Utf8Status::Invalid};
        value = (value << 6) | (bytes[length] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {value, trail + 1, Utf8Status::Valid};
}

// Whether the value has a UTF-8 form: not a surrogate, not beyond U+10FFFF.
constexpr bool isUtf8Encodable(char32_t codePoint) noexcept
{
    return codePoint <= MaxCodePoint && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// Bytes writeUtf8Sequence writes for the value.
constexpr std::size_t utf8SequenceLength(char32_t codePoint) noexcept
{
    if (!isUtf8Encodable(codePoint))
        return 3;   // written as U+FFFD
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Writes the value's bytes into out (room for 4) and returns their count; a value without a
// UTF-8 form is written as U+FFFD.
constexpr std::size_t writeUtf8Sequence(char32_t codePoint, char* out) noexcept
{
    if (!isUtf8Encodable(codePoint))
        codePoint = Utf8Replacement;
    auto put = [out](std::size_t at, char32_t byte) { out[at] = static_cast<char>(byte); };
    if (codePoint < 0x80) {
        put(0, codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        put(0, 0xC0 | (codePoint >> 6));
        put(1, 0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        put(0, 0xE0 | (codePoint >> 12));
        put(1, 0x80 | ((codePoint >> 6) & 0x3F));
        put(2, 0x80 | (codePoint & 0x3F));
        return 3;
    }
    put(0, 0xF0 | (codePoint >> 18));
    put(1, 0x80 | ((codePoint >> 12) & 0x3F));
    put(2, 0x80 | ((codePoint >> 6) & 0x3F));
    put(3, 0x80 | (codePoint & 0x3F));
    return 4;
}

} // namespace kelm
