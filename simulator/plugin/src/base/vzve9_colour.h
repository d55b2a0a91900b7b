// Colours in the firmware are 0x00RRGGBB; a layer pixel is its three low bytes, blue first.
#pragma once

#include <cstdint>

namespace vzve9 {

// A 16-bit 5-6-5 colour widened by repeating each field's top bits into its low bits, so that
// full fields give full bytes (0xFFFF is white).
constexpr std::uint32_t rgb565_to_rgb(std::uint16_t value) noexcept
{
    const std::uint32_t r5 = (value >> 11) & 0x1Fu;
    const std::uint32_t g6 = (value >> 5) & 0x3Fu;
    const std::uint32_t b5 = value & 0x1Fu;
    const std::uint32_t red = r5 * 8 + r5 / 4;
    const std::uint32_t green = g6 * 4 + g6 / 16;
    const std::uint32_t blue = b5 * 8 + b5 / 4;
    return (red << 16) | (green << 8) | blue;
}

// Red and blue exchanged, green kept, the top byte cleared.
constexpr std::uint32_t rgb_swap_rb(std::uint32_t colour) noexcept
{
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

}   // namespace vzve9
