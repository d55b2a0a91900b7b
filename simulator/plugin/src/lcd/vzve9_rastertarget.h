// The solid line drawer: a copy of the current layer's geometry, taken before every solid
// line and every filled rectangle, and the integer line with 8 fraction bits.
#pragma once

#include "lcd/vzve9_lcdlayers.h"

#include <cstdint>

namespace vzve9 {

struct RasterTarget
{
    std::uint8_t* buffer = nullptr;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t stride = 0;        // bytes
    std::uint16_t pixelsPerRow = 0;  // stride / 3

    void setTarget(const LcdLayer& layer) noexcept;

    // Pixels x0 to x1 of row y, in either order; everything off the layer is cut.
    void span(std::int64_t y, std::int64_t x0, std::int64_t x1, std::uint32_t colour) const noexcept;

    // A line of width 1: a span, a vertical run, or one run of pixels per row stepped in 1/256
    // of a pixel from the upper end, each run kept inside the line's columns.
    void drawLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                  std::uint32_t colour) const noexcept;
};

RasterTarget& rasterTarget() noexcept;

}   // namespace vzve9
