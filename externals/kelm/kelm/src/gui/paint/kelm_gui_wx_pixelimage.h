// A 32-bit ARGB pixel buffer for drawing done outside a device context: clearing, filling
// rectangles and a separable box blur. Pixels are 0xAARRGGBB, row by row.
#pragma once

#include <cstdint>
#include <vector>

namespace kelm::gui::wx {

class PixelImage
{
public:
    // Throws std::invalid_argument for a negative width or height; an empty image is allowed.
    PixelImage(int width, int height);

    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }
    std::uint32_t pixel(int x, int y) const { return m_pixels[index(x, y)]; }
    void setPixel(int x, int y, std::uint32_t argb) { m_pixels[index(x, y)] = argb; }
    const std::vector<std::uint32_t>& pixels() const noexcept { return m_pixels; }

    void clear(std::uint32_t argb);
    // The corners may come in any order; the rectangle covers x from the smaller to the
    // larger x exclusive (y likewise) and is clipped to the image.
    void fillRect(int x1, int y1, int x2, int y2, std::uint32_t argb);
    // Averages each channel over 2r + 1 pixels, rounded down, horizontally then vertically;
    // pixels past the border repeat the border pixel, so a uniform image stays uniform, and
    // rounding down keeps a pixel that only the window's last pixel reaches transparent. A
    // radius of 0 (or below) leaves that direction unchanged.
    void blur(int radiusX, int radiusY);

    static constexpr std::uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) noexcept
    {
        return (std::uint32_t(a & 0xFF) << 24) | (std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) |
               std::uint32_t(b & 0xFF);
    }
    static constexpr unsigned alpha(std::uint32_t pixel) noexcept { return pixel >> 24; }

private:
    std::size_t index(int x, int y) const;

    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
};

} // namespace kelm::gui::wx
