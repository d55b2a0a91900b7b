// The aliased drawing surface over a PixelBuffer: pens, brushes, a clip rectangle and the
// shapes a memory device context draws, with whole-pixel coverage (AGG's binary scanlines).
// Colours are drawn opaque, as a device context draws into a 24-bit bitmap; only images and
// ink pictures blend. Every call draws within the clip rectangle and the buffer, whatever
// the coordinates and sizes.
#pragma once

#include "data/kelm_colourrgba.h"

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>

#include <cstdint>
#include <span>

class PixelBuffer;

using RasterColour = kelm::ColourRgba<unsigned char>;

struct RasterPen
{
    RasterColour colour{0, 0, 0, 255};
    // Pixels across; a width below 1 draws one pixel wide.
    int width = 1;
    bool transparent = false;
};

struct RasterBrush
{
    RasterColour colour{0, 0, 0, 255};
    bool transparent = false;
};

// Directions of gradientFill: where the second colour lies.
enum class GradientDirection : std::uint8_t
{
    Right = 0,
    Left = 1,
    Up = 2,
    Down = 3,
};

class RasterDc
{
public:
    RasterDc();
    RasterDc(const RasterDc&) = delete;
    RasterDc& operator=(const RasterDc&) = delete;

    // Draws into the buffer until released; the buffer must outlive the selection. The clip
    // rectangle stays as it is across selections.
    void select(PixelBuffer& buffer);
    void release();
    PixelBuffer* selected() const { return m_buffer; }

    void setPen(const RasterPen& pen) { m_pen = pen; }
    void setBrush(const RasterBrush& brush) { m_brush = brush; }
    const RasterPen& pen() const { return m_pen; }
    const RasterBrush& brush() const { return m_brush; }

    // Drawing keeps inside the rectangle; an empty one lets nothing be drawn.
    void setClip(int x, int y, int width, int height);
    void removeClip();

    // Fills the clip rectangle (the whole buffer without one) with the colour.
    void clear(RasterColour background);

    // The shapes cover the pixels of [x, x + width) x [y, y + height); the pen's outline lies
    // inside them, the brush fills the rest. A side that is not positive draws nothing.
    void drawRectangle(int x, int y, int width, int height);
    void drawRoundedRectangle(int x, int y, int width, int height, double radius);
    void drawEllipse(int x, int y, int width, int height);
    // The pen's line, both end pixels included.
    void drawLine(int x1, int y1, int x2, int y2);
    // One pixel in the pen's colour, unless the pen is transparent.
    void drawPoint(int x, int y);
    // The polygon through the points moved by (dx, dy), filled by the odd-even rule, then
    // outlined by the pen.
    void drawPolygon(std::span<const wxPoint> points, int dx, int dy);
    // A linear gradient from the first colour to the second across the rectangle; a direction
    // beyond Down runs towards the right.
    void gradientFill(int x, int y, int width, int height, RasterColour from, RasterColour to, std::uint8_t direction);
    // The image with its top left at (x, y): blended by its alpha when it has one, else
    // without the pixels of its mask colour when it has one, else copied.
    void drawImage(const wxImage& image, int x, int y);
    // An 8-bit ink picture (rows of width bytes, top row first) laid on in the colour: full
    // colour wherever there is ink when monochrome, else blended by the ink. A picture with
    // fewer bytes than its size draws nothing.
    void drawInk(std::span<const std::uint8_t> ink, int width, int height, int x, int y, RasterColour colour,
                 bool monochrome);

private:
    using PixelFormat = agg::pixfmt_bgr24;
    using Base = agg::renderer_base<PixelFormat>;
    using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

    // The pixels drawing may touch, inclusive; false when there are none.
    struct Box
    {
        std::int64_t left;
        std::int64_t top;
        std::int64_t right;
        std::int64_t bottom;
    };
    bool drawBox(Box& box) const;
    // Sets the base renderer's and rasterizer's clip boxes; false when nothing can be drawn.
    bool prepare();
    int penWidth() const { return m_pen.width < 1 ? 1 : m_pen.width; }

    void fillBar(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, RasterColour colour);
    // Renders what the rasterizer holds in the colour, whole pixels.
    void renderRasterized(RasterColour colour);
    // One-pixel lines of the pen's colour.
    void thinLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    // A filled shape in [x, x + w) x [y, y + h) and its pen outline: the shape less the shape
    // inset by the pen width.
    template <class MakeShape>
    void drawShape(int x, int y, int width, int height, MakeShape makeShape);

    PixelBuffer* m_buffer = nullptr;
    agg::rendering_buffer m_rows;
    PixelFormat m_format;
    Base m_base;
    Rasterizer m_rasterizer;
    agg::scanline_bin m_scanline;
    RasterPen m_pen;
    RasterBrush m_brush;
    bool m_clipped = false;
    Box m_clip{0, 0, -1, -1};
};
