// Fields of a setup record's payload, read at any alignment. The records are little-endian, as
// the display's processor is; reals are IEEE doubles stored in that order.
#pragma once

#include <cstdint>
#include <cstring>

namespace vzve9 {

inline std::uint8_t loadByte(const void* payload) noexcept
{
    return *static_cast<const std::uint8_t*>(payload);
}

inline std::uint16_t loadU16(const void* payload) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t loadU32(const void* payload) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16
           | std::uint32_t{bytes[3]} << 24;
}

inline double loadReal(const void* payload) noexcept
{
    double value = 0.0;
    std::memcpy(&value, payload, sizeof value);
    return value;
}

}   // namespace vzve9
