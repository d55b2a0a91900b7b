/*
 * Collects polygons in AGG's rasteriser and paints them together on the current layer. The
 * constructor sets up the shared rasteriser, polygon adds outlines to it, and fill renders and
 * empties it; the object itself holds just the mask pointer. A second AaFill made while one is in
 * use therefore drops the first one's outlines and replaces its clip box.
 */
#include "lcd/vzve9_aafill.h"

#include "lcd/vzve9_lcdlayers.h"

#include <agg_alpha_mask_u8.h>
#include <agg_gamma_functions.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <cmath>
#include <new>

namespace vzve9 {

namespace {

using PixelFormat = agg::pixfmt_bgr24;
using BaseRenderer = agg::renderer_base<PixelFormat>;

struct Rasteriser
{
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
};

// AGG turns coordinates into 24.8 fixed point: a coordinate it cannot hold would overflow.
constexpr double MaxCoordinate = 1e6;

bool usable(double v) noexcept
{
    // At the limit, 1e6 x 256 is 256,000,000, which fits a signed 32-bit number.
    return std::isfinite(v) && v >= -MaxCoordinate && v <= MaxCoordinate;
}

Rasteriser& rasteriser() noexcept
{
    static Rasteriser shared;
    return shared;
}

}   // namespace

AaFill::AaFill(int clipLeft, int clipTop, int clipRight, int clipBottom, const AaCoverageMask* mask) noexcept
    : m_mask(mask)
{
    agg::rasterizer_scanline_aa<>& r = rasteriser().rasterizer;
    r.reset();
    r.gamma(agg::gamma_none());
    r.filling_rule(agg::fill_non_zero);
    r.clip_box(clipLeft, clipTop, clipRight, clipBottom);
}

AaFill::~AaFill()
{
    rasteriser().rasterizer.reset();
}

void AaFill::polygon(const AaPoint* points, std::size_t count) noexcept
{
    if (!points || count < 3)
        return;
    // All points are checked before the first reaches the rasteriser, so a refused polygon leaves
    // no partial outline.
    for (std::size_t i = 0; i < count; ++i) {
        if (!usable(points[i].x) || !usable(points[i].y))
            return;
    }
    agg::rasterizer_scanline_aa<>& r = rasteriser().rasterizer;
    try {
        r.move_to_d(points[0].x, points[0].y);
        for (std::size_t i = 1; i < count; ++i)
            r.line_to_d(points[i].x, points[i].y);
        r.close_polygon();
    } catch (const std::bad_alloc&) {
        // This drops the earlier polygons of the same fill too.
        r.reset();
    }
}

void AaFill::fill(std::uint32_t colour) noexcept
{
    Rasteriser& shared = rasteriser();
    const LcdLayer& layer = lcd_current_layer();
    if (layer.buffer) {
        agg::rendering_buffer rows(layer.buffer, layer.width, layer.height, layer.stride);
        PixelFormat pixels(rows);
        BaseRenderer base(pixels);
        const agg::rgba8 paint((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
        try {
            if (m_mask && m_mask->bytes) {
                // The mask lies over the layer from pixel (0, 0), not from the clip box, and its
                // rows are packed, so its width is also its stride. The cast is needed because
                // rendering_buffer takes a non-const pointer.
                agg::rendering_buffer maskRows(const_cast<std::uint8_t*>(m_mask->bytes), static_cast<unsigned>(m_mask->width),
                                               static_cast<unsigned>(m_mask->height), m_mask->width);
                agg::alpha_mask_gray8 alpha(maskRows);
                agg::scanline_u8_am<agg::alpha_mask_gray8> scanline(alpha);
                agg::render_scanlines_aa_solid(shared.rasterizer, scanline, base, paint);
            } else {
                agg::render_scanlines_aa_solid(shared.rasterizer, shared.scanline, base, paint);
            }
        } catch (const std::bad_alloc&) {
        }
    }
    // Empties the outlines but keeps the clip box, so the same object can take further polygons.
    shared.rasterizer.reset();
}

}   // namespace vzve9
