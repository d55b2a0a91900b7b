// AggBitmap: an AGG canvas over pixel rows that belong to someone else: the rendering buffer,
// a pixel format, a base renderer clipped to the buffer, a rasterizer with a clip box, the
// anti-aliased and aliased scanlines, a path storage, a stroke width and the current colour.
// Shapes are rendered in the current colour, anti-aliased or aliased as the switch says.
#pragma once

#include "data/kelm_colourrgba.h"

#include <agg_basics.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>

#include <cstddef>
#include <cstdint>

namespace kelm {

template <class PixelFormat>
class AggBitmap
{
public:
    using Colour = ColourRgba<unsigned char>;
    using BaseRenderer = agg::renderer_base<PixelFormat>;
    // Clipping in doubles before the conversion to subpixels, so that coordinates far outside
    // the clip box (huge or negative sizes) cannot overflow the rasterizer's integers.
    using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

    // AGG's stroke defaults, spelt out because callers rely on them.
    static constexpr agg::line_cap_e StrokeCap = agg::butt_cap;
    static constexpr agg::line_join_e StrokeJoin = agg::miter_join;
    static constexpr double StrokeMiterLimit = 4.0;

    AggBitmap() : m_format(m_buffer), m_base(m_format) {}
    // The members refer to each other.
    AggBitmap(const AggBitmap&) = delete;
    AggBitmap& operator=(const AggBitmap&) = delete;

    // The rows start at pixels and lie stride bytes apart; a negative stride walks rows that are
    // stored bottom-up, pixels then addressing the top row.
    void attach(std::uint8_t* pixels, unsigned width, unsigned height, int stride)
    {
        // AGG takes the lowest address of the rows and finds the top row from the stride.
        std::uint8_t* lowest = pixels;
        if (stride < 0 && pixels != nullptr && height > 0)
            lowest = pixels + static_cast<std::ptrdiff_t>(height - 1) * stride;
        m_buffer.attach(lowest, width, height, stride);
        m_format.attach(m_buffer);
        m_base.reset_clipping(true);
    }
    void detach() { attach(nullptr, 0, 0, 0); }
    bool attached() const { return m_buffer.buf() != nullptr && m_buffer.width() > 0 && m_buffer.height() > 0; }

    agg::rendering_buffer& buffer() { return m_buffer; }
    PixelFormat& pixelFormat() { return m_format; }
    BaseRenderer& base() { return m_base; }
    Rasterizer& rasterizer() { return m_rasterizer; }
    agg::scanline_u8& scanline() { return m_scanline; }
    agg::scanline_bin& binScanline() { return m_binScanline; }
    agg::path_storage& path() { return m_path; }

    // The rasterizer's clip box in pixels; shapes are clipped to it and to the buffer.
    void setClipBox(double x1, double y1, double x2, double y2) { m_rasterizer.clip_box(x1, y1, x2, y2); }
    void resetClipping() { m_rasterizer.reset_clipping(); }

    void setStrokeWidth(double width) { m_strokeWidth = width; }
    double strokeWidth() const { return m_strokeWidth; }

    void setColour(Colour colour) { m_colour = colour; }
    Colour colour() const { return m_colour; }

    void setAntiAlias(bool on) { m_antiAlias = on; }
    bool antiAlias() const { return m_antiAlias; }

    // Rasterises the shape (after a reset of the rasterizer) and renders it in the current
    // colour. Nothing is written while no buffer is attached.
    template <class VertexSource>
    void fill(VertexSource& shape)
    {
        m_rasterizer.reset();
        m_rasterizer.add_path(shape);
        render();
    }

    // Fills the outline of the shape stroked with the stroke width.
    template <class VertexSource>
    void stroke(VertexSource& shape)
    {
        agg::conv_stroke<VertexSource> outline(shape);
        outline.width(m_strokeWidth);
        outline.line_cap(StrokeCap);
        outline.line_join(StrokeJoin);
        outline.miter_limit(StrokeMiterLimit);
        fill(outline);
    }

    // Renders what the rasterizer holds in the current colour, blending by its alpha.
    void render()
    {
        if (!attached())
            return;
        const typename PixelFormat::color_type colour(m_colour.red, m_colour.green, m_colour.blue, m_colour.alpha);
        if (m_antiAlias)
            agg::render_scanlines_aa_solid(m_rasterizer, m_scanline, m_base, colour);
        else
            agg::render_scanlines_bin_solid(m_rasterizer, m_binScanline, m_base, colour);
    }

private:
    agg::rendering_buffer m_buffer;
    PixelFormat m_format;
    BaseRenderer m_base;
    Rasterizer m_rasterizer;
    agg::scanline_u8 m_scanline;
    agg::scanline_bin m_binScanline;
    agg::path_storage m_path;
    double m_strokeWidth = 1.0;
    Colour m_colour{0, 0, 0, 255};
    bool m_antiAlias = true;
};

} // namespace kelm
