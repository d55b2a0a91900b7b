// Pixel buffers for the SVG model's tests: row-major RGBA, drawn into without a display.
#pragma once

#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/icons/kelm_gui_svgpathrenderer.h"

#include <agg_renderer_base.h>
#include <agg_scanline_u.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <ostream>

// AGG's colours compare and print in the tests.
namespace agg {
inline bool operator==(const rgba8& a, const rgba8& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
inline void PrintTo(const rgba8& c, std::ostream* os)
{
    *os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace agg

namespace testsvg {

using Pixel = std::array<std::uint8_t, 4>;

struct Pixels
{
    Pixels(unsigned w, unsigned h, Pixel background = {0, 0, 0, 0}) : width(w), height(h), data(w * h * 4)
    {
        for (unsigned i = 0; i < w * h; ++i)
            for (unsigned c = 0; c < 4; ++c)
                data[i * 4 + c] = background[c];
    }
    Pixel at(unsigned x, unsigned y) const
    {
        const std::uint8_t* p = &data[(y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    int stride() const { return static_cast<int>(width * 4); }

    unsigned width;
    unsigned height;
    std::vector<std::uint8_t> data;
};

// The model drawn through the matrix into the buffer, clipped to it.
inline void render(agg::svg::path_renderer& model, Pixels& pixels, const agg::trans_affine& mtx = {},
                   double opacity = 1.0)
{
    agg::rendering_buffer buffer(pixels.data.data(), pixels.width, pixels.height, pixels.stride());
    agg::pixfmt_rgba32_plain format(buffer);
    agg::renderer_base<agg::pixfmt_rgba32_plain> base(format);
    agg::svg::path_renderer::rasterizer ras;
    agg::scanline_u8 sl;
    model.render(ras, sl, base, mtx, agg::rect_d(0, 0, pixels.width, pixels.height), opacity);
}

// The document fitted into the whole buffer.
inline void draw(kelm::gui::wx::SvgDocument& document, Pixels& pixels, double opacity = 1.0)
{
    document.draw(pixels.data.data(), pixels.width, pixels.height, pixels.stride(),
                  kelm::gui::wx::SvgDocument::PixelLayout::Rgba32,
                  {0.0, 0.0, double(pixels.width), double(pixels.height)}, opacity);
}

} // namespace testsvg
