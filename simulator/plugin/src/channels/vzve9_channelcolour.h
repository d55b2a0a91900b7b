// A colour travelling through the channel graph as a number. The colour-gradient channel
// publishes the number whose 64-bit pattern holds 0x00RRGGBB in its low 32 bits and 0 above:
// the bits are the message, the number itself is a tiny denormal that no gauge would read as
// a colour. The colour inputs of the gauges read such a number back as that colour, and any
// other number as before (an RGB565 word, a 24-bit colour, an on/off value): no real reading
// is ever that small, and 0 (black either way) keeps its old meaning.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

namespace vzve9 {

inline double colourAsChannelValue(std::uint32_t colour) noexcept
{
    const std::uint64_t bits = colour;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The colour a colour channel published; none for any other number.
inline std::optional<std::uint32_t> colourOfChannelValue(double value) noexcept
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0 || (bits >> 32) != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(bits & 0xFFFFFFu);
}

}   // namespace vzve9
