#include "gui/paint/kelm_gui_wx_pixelimage.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kelm::gui::wx {

namespace {

// One line of count pixels, stride apart, blurred in place through scratch.
void blurLine(std::uint32_t* line, int count, std::ptrdiff_t stride, int radius, std::vector<std::uint32_t>& scratch)
{
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[i * stride];
    auto at = [&](std::int64_t i) { return scratch[std::size_t(std::clamp<std::int64_t>(i, 0, count - 1))]; };
    const std::int64_t window = 2 * std::int64_t(radius) + 1;
    std::array<std::int64_t, 4> sums{};
    // The first window: radius copies of the first pixel, the pixels up to the radius, and
    // copies of the last one for a radius past the end (counted, not walked, for any radius).
    auto add = [&](std::uint32_t p, std::int64_t times) {
        for (int c = 0; c < 4; ++c)
            sums[std::size_t(c)] += std::int64_t((p >> (8 * c)) & 0xFF) * times;
    };
    add(scratch.front(), radius);
    const int inside = std::min(radius, count - 1);
    for (int i = 0; i <= inside; ++i)
        add(scratch[std::size_t(i)], 1);
    add(scratch.back(), std::int64_t(radius) - inside);
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t out = 0;
        for (int c = 0; c < 4; ++c)
            out |= std::uint32_t(sums[std::size_t(c)] / window) << (8 * c);
        line[i * stride] = out;
        const std::uint32_t leaving = at(std::int64_t(i) - radius);
        const std::uint32_t entering = at(std::int64_t(i) + radius + 1);
        for (int c = 0; c < 4; ++c)
            sums[std::size_t(c)] += std::int64_t((entering >> (8 * c)) & 0xFF) - std::int64_t((leaving >> (8 * c)) & 0xFF);
    }
}

} // namespace

PixelImage::PixelImage(int width, int height) : m_width(width), m_height(height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("PixelImage: negative size");
    m_pixels.assign(std::size_t(width) * std::size_t(height), 0);
}

std::size_t PixelImage::index(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw std::out_of_range("PixelImage: pixel outside the image");
    return std::size_t(y) * std::size_t(m_width) + std::size_t(x);
}

void PixelImage::clear(std::uint32_t argb)
{
    std::fill(m_pixels.begin(), m_pixels.end(), argb);
}

void PixelImage::fillRect(int x1, int y1, int x2, int y2, std::uint32_t argb)
{
    const int left = std::clamp(std::min(x1, x2), 0, m_width);
    const int right = std::clamp(std::max(x1, x2), 0, m_width);
    const int top = std::clamp(std::min(y1, y2), 0, m_height);
    const int bottom = std::clamp(std::max(y1, y2), 0, m_height);
    for (int y = top; y < bottom; ++y)
        std::fill_n(m_pixels.begin() + std::ptrdiff_t(y) * m_width + left, right - left, argb);
}

void PixelImage::blur(int radiusX, int radiusY)
{
    if (m_pixels.empty())
        return;
    std::vector<std::uint32_t> scratch;
    if (radiusX > 0)
        for (int y = 0; y < m_height; ++y)
            blurLine(m_pixels.data() + std::ptrdiff_t(y) * m_width, m_width, 1, radiusX, scratch);
    if (radiusY > 0)
        for (int x = 0; x < m_width; ++x)
            blurLine(m_pixels.data() + x, m_height, m_width, radiusY, scratch);
}

} // namespace kelm::gui::wx
