// The payloads of gauge records as the kinds read them: little-endian numbers at the start of
// the payload, texts ended by a zero. Payloads carry no alignment, so every read copies bytes.
#pragma once

#include "base/vzve9_numbers.h"
#include "base/vzve9_payload.h"
#include "base/vzve9_colour.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vzve9::payload {

inline std::uint8_t u8(const void* p) noexcept
{
    return loadByte(p);
}

inline std::uint16_t u16(const void* p) noexcept
{
    return loadU16(p);
}

inline std::int16_t i16(const void* p) noexcept
{
    return static_cast<std::int16_t>(loadU16(p));
}

inline std::uint32_t u32(const void* p) noexcept
{
    return loadU32(p);
}

inline double f64(const void* p) noexcept
{
    return loadReal(p);
}

// A colour record's RGB565 word widened to 24 bits.
inline std::uint32_t colour(const void* p) noexcept
{
    return rgb565_to_rgb(u16(p));
}

// The text copied into a field of capacity bytes, cut to capacity - 1 characters and always
// ended by a zero; a null text leaves the field empty.
inline void copyText(char* field, std::size_t capacity, const void* text) noexcept
{
    if (capacity == 0)
        return;
    std::size_t n = 0;
    if (text) {
        const auto* s = static_cast<const char*>(text);
        while (n + 1 < capacity && s[n] != 0)
            ++n;
        std::memcpy(field, s, n);
    }
    field[n] = 0;
}

}   // namespace vzve9::payload

namespace vzve9 {

// A colour input's value as the RGB565 word it carries (its low 16 bits after truncation).
inline std::uint16_t colourWord(double value) noexcept
{
    return static_cast<std::uint16_t>(truncateSaturating<std::int64_t>(value) & 0xFFFF);
}

}   // namespace vzve9
