// PNG files made in memory with libpng, for the pictures the tests, benchmarks and fuzz seeds
// put into setup images: any colour type, bit depth and interlacing, a palette with optional
// transparency.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pngmake {

using Bytes = std::vector<std::uint8_t>;

// The colour types of the format.
enum class Colour : int
{
    Grey = 0,
    Rgb = 2,
    Palette = 3,
    GreyAlpha = 4,
    Rgba = 6,
};

struct Options
{
    Colour colour = Colour::Rgb;
    int bitDepth = 8;
    bool interlaced = false;
    // 0x00RRGGBB entries, for the palette type.
    std::vector<std::uint32_t> palette;
    // The alpha of the first palette entries (a tRNS chunk); none when empty.
    std::vector<std::uint8_t> paletteAlpha;
};

// The samples row by row, as many per pixel as the colour type has channels, each within the
// bit depth (a palette index for the palette type). Empty when libpng refuses.
Bytes encode(int width, int height, const Options& options, const std::vector<std::uint16_t>& samples);

// An 8-bit RGB picture of colours 0x00RRGGBB given by position.
Bytes rgb(int width, int height, const std::function<std::uint32_t(int x, int y)>& colourAt, bool interlaced = false);

}   // namespace pngmake
