/*
 * Paints solid runs of pixels into a layer's buffer. setTarget copies a layer's geometry into the
 * one shared target; drawLine then breaks a line into runs by row and hands each to span, which
 * writes the bytes. span cuts whatever lies outside the layer, so drawLine may pass it columns
 * beyond the edges. Because the geometry is a copy, a change to the layer shows here only after
 * another setTarget.
 */
#include "lcd/vzve9_rastertarget.h"

#include <algorithm>

namespace vzve9 {

namespace {

RasterTarget g_target;

// The x of the line after `rows` rows of steps from its upper end; 128 bits because hostile
// endpoints make both factors wide.
inline std::int64_t stepped(std::int64_t start, std::int64_t step, std::int64_t rows) noexcept
{
    const __int128 acc = static_cast<__int128>(start) * 256 + static_cast<__int128>(step) * rows;
    return static_cast<std::int64_t>(acc >> 8);
}

}   // namespace

RasterTarget& rasterTarget() noexcept
{
    return g_target;
}

void RasterTarget::setTarget(const LcdLayer& layer) noexcept
{
    buffer = layer.buffer;
    width = layer.width;
    height = layer.height;
    stride = layer.stride;
    // Padding can add a whole pixel: width 3 has a stride of 12 bytes and gives 4 here, so
    // clipping goes by width.
    pixelsPerRow = static_cast<std::uint16_t>(layer.stride / LcdBytesPerPixel);
}

void RasterTarget::span(std::int64_t y, std::int64_t x0, std::int64_t x1, std::uint32_t colour) const noexcept
{
    if (!buffer || y < 0 || y >= height)
        return;
    std::int64_t first = std::max<std::int64_t>(std::min(x0, x1), 0);
    const std::int64_t last = std::min<std::int64_t>(std::max(x0, x1), width - 1);
    if (first > last)
        return;
    std::uint8_t* pixel = buffer + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(first) * 3;
    const std::uint8_t blue = colour & 0xFF, green = (colour >> 8) & 0xFF, red = (colour >> 16) & 0xFF;
    for (; first <= last; ++first, pixel += 3) {
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
    }
}

void RasterTarget::drawLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                            std::uint32_t colour) const noexcept
{
    if (!buffer)
        return;
    if (y0 == y1) {
        span(y0, x0, x1, colour);
        return;
    }
    if (x0 == x1) {
        // Rows are clipped before the loop, so its length is bounded by the layer's height and not
        // by the endpoints.
        const std::int64_t first = std::max<std::int64_t>(std::min(y0, y1), 0);
        const std::int64_t last = std::min<std::int64_t>(std::max(y0, y1), height - 1);
        for (std::int64_t row = first; row <= last; ++row)
            span(row, x0, x0, colour);
        return;
    }
    // With y0 the upper end, the divisor of step is positive and row - y0 never negative.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t low = std::min(x0, x1);
    const std::int64_t high = std::max(x0, x1);
    const std::int64_t step = static_cast<std::int64_t>(static_cast<__int128>(x1 - x0) * 256 / (y1 - y0));
    const std::int64_t first = std::max<std::int64_t>(y0, 0);
    const std::int64_t last = std::min<std::int64_t>(y1, height - 1);
    for (std::int64_t row = first; row <= last; ++row) {
        // From (0,0) to (10,4) step is 640, or 2.5 pixels: row 0 paints columns 0 to 1, row 1
        // columns 2 to 4, and row 4, which would paint 10 to 11, is clamped to column 10.
        const std::int64_t from = stepped(x0, step, row - y0);
        const std::int64_t to = stepped(x0, step, row - y0 + 1);
        if (from == to) {
            span(row, from, from, colour);
            continue;
        }
        const std::int64_t start = std::clamp(std::min(from, to), low, high + 1);
        const std::int64_t end = std::clamp(std::max(from, to), low, high + 1);
        if (start < end)
            span(row, start, end - 1, colour);
    }
}

}   // namespace vzve9
