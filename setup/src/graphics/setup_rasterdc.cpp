/*
 * Draws shapes, lines, gradients, images and text ink without anti-aliased edges into a selected
 * PixelBuffer. A drawing call first gets the drawable box, the buffer cut to the clip, and draws
 * nothing when that is empty. Axis-aligned bars and one-pixel lines are written straight into the
 * buffer; rounded shapes, filled polygons and wide strokes go through AGG, where prepare() must
 * run before a path is added. Coordinates are widened to 64 bits or double before sums, so
 * positions near the int limits don't overflow. A buffer has to be selected before drawing and
 * must stay alive until release() or the next select().
 */
#include "graphics/setup_rasterdc.h"

#include "graphics/setup_pixelbuffer.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

agg::rgba8 aggColour(RasterColour colour)
{
    return agg::rgba8(colour.red, colour.green, colour.blue, 255);
}

// Weight 0 gives from exactly and 255 gives to; the 127 rounds to nearest instead of down. From
// 100 to 200 at weight 128: (12700 + 25600 + 127) / 255 = 150.
std::uint8_t mix(std::uint8_t from, std::uint8_t to, unsigned weight)
{
    return static_cast<std::uint8_t>((from * (255 - weight) + to * weight + 127) / 255);
}

// Liang-Barsky: the part of the segment inside the box, false when none.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right, double bottom)
{
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    // Each pass tests one side of the box. A negative p means the segment enters across that side
    // and raises t0, a positive one means it leaves and lowers t1. For (0,0)-(10,0) and a box from
    // x 2 to 6, t0 becomes 0.2 and t1 0.6, leaving x 2 to 6.
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: dividing would fail, and the segment is either wholly outside it
        // (q negative) or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The start is saved because x1 and y1 are overwritten before the end point is worked out from
    // them.
    const double sx = x1;
    const double sy = y1;
    x1 = sx + t0 * dx;
    y1 = sy + t0 * dy;
    x2 = sx + t1 * dx;
    y2 = sy + t1 * dy;
    return true;
}

} // namespace

// The three are chained: m_base draws through m_format into m_rows, so attaching other memory to
// m_rows redirects the AGG drawing.
RasterDc::RasterDc() : m_format(m_rows), m_base(m_format) {}

// Keeps a pointer to the buffer and to its bytes, so assigning a new size to the buffer afterwards
// needs another select(). A clip set earlier stays in force.
void RasterDc::select(PixelBuffer& buffer)
{
    m_buffer = &buffer;
    m_rows.attach(buffer.data(), static_cast<unsigned>(buffer.width()), static_cast<unsigned>(buffer.height()),
                  buffer.stride());
    m_format.attach(m_rows);
}

void RasterDc::release()
{
    m_buffer = nullptr;
    m_rows.attach(nullptr, 0, 0, 0);
    m_format.attach(m_rows);
}

void RasterDc::setClip(int x, int y, int width, int height)
{
    m_clipped = true;
    // The clip is stored with inclusive corners: x 10 and width 5 give 10 to 14. A width of 0
    // gives a right side left of the left one, which drawBox() reports as nothing to draw.
    m_clip = {x, y, std::int64_t{x} + width - 1, std::int64_t{y} + height - 1};
}

void RasterDc::removeClip()
{
    m_clipped = false;
    m_clip = {0, 0, -1, -1};
}

// Gives the inclusive pixel range that may be written. The direct pixel writers rely on it, as
// PixelBuffer::set checks no bounds; they must stop when it returns false, which also covers the
// case of no selected buffer.
bool RasterDc::drawBox(Box& box) const
{
    if (m_buffer == nullptr || m_buffer->empty())
        return false;
    box = {0, 0, m_buffer->width() - 1, m_buffer->height() - 1};
    if (m_clipped) {
        box.left = std::max(box.left, m_clip.left);
        box.top = std::max(box.top, m_clip.top);
        box.right = std::min(box.right, m_clip.right);
        box.bottom = std::min(box.bottom, m_clip.bottom);
    }
    return box.left <= box.right && box.top <= box.bottom;
}

// Readies the AGG objects for one shape: drops the previous outline, sets the non-zero rule and
// renews both clips, so a changed buffer or clip takes effect with the next shape.
bool RasterDc::prepare()
{
    Box box{};
    if (!drawBox(box))
        return false;
    m_base.clip_box(static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.right),
                    static_cast<int>(box.bottom));
    m_rasterizer.reset();
    m_rasterizer.filling_rule(agg::fill_non_zero);
    // The rasterizer clips at geometric edges and m_base at whole pixels, hence the + 1: pixels 0
    // to 9 span the edges 0 to 10.
    m_rasterizer.clip_box(static_cast<double>(box.left), static_cast<double>(box.top),
                          static_cast<double>(box.right + 1), static_cast<double>(box.bottom + 1));
    return true;
}

// Fills the bar with both corners included. Corners may lie far outside, as they are cut to the
// drawable box first; a bar with x1 > x2 or y1 > y2 draws nothing, so callers needn't test for an
// empty inside.
void RasterDc::fillBar(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, RasterColour colour)
{
    Box box{};
    if (!drawBox(box))
        return;
    x1 = std::max(x1, box.left);
    y1 = std::max(y1, box.top);
    x2 = std::min(x2, box.right);
    y2 = std::min(y2, box.bottom);
    if (x1 > x2 || y1 > y2)
        return;
    const PixelBgr pixel{colour.blue, colour.green, colour.red};
    // One row's span set pixel by pixel, then copied: a page's clear costs a few copies.
    for (std::int64_t x = x1; x <= x2; ++x)
        m_buffer->set(static_cast<int>(x), static_cast<int>(y1), pixel);
    const std::uint8_t* first = m_buffer->row(static_cast<int>(y1)) + x1 * PixelBuffer::BytesPerPixel;
    const auto bytes = static_cast<std::size_t>(x2 - x1 + 1) * PixelBuffer::BytesPerPixel;
    for (std::int64_t y = y1 + 1; y <= y2; ++y)
        std::memcpy(m_buffer->row(static_cast<int>(y)) + x1 * PixelBuffer::BytesPerPixel, first, bytes);
}

// Paints the spans of the rasterized outline in full colour, ignoring their coverage, so edges are
// hard and don't blend with what lies below. The outline stays in the rasterizer; a second one
// needs a reset() first.
void RasterDc::renderRasterized(RasterColour colour)
{
    agg::render_scanlines_bin_solid(m_rasterizer, m_scanline, m_base, aggColour(colour));
}

void RasterDc::clear(RasterColour background)
{
    // The far corner only has to lie beyond any int-sized buffer. fillBar() cuts it to the
    // drawable box, so a set clip limits the clearing too.
    fillBar(0, 0, std::int64_t{1} << 40, std::int64_t{1} << 40, background);
}

void RasterDc::drawRectangle(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const std::int64_t right = std::int64_t{x} + width - 1;
    const std::int64_t bottom = std::int64_t{y} + height - 1;
    std::int64_t inset = 0;
    if (!m_pen.transparent) {
        // The border lies inside the rectangle's sides and the brush fills what it leaves. With x
        // 0, width 10 and pen 2, the side bars cover 0 to 1 and 8 to 9 and the brush 2 to 7. With
        // a transparent pen the inset stays 0 and the brush takes the whole area.
        inset = penWidth();
        fillBar(x, y, right, std::int64_t{y} + inset - 1, m_pen.colour);
        fillBar(x, bottom - inset + 1, right, bottom, m_pen.colour);
        fillBar(x, y, std::int64_t{x} + inset - 1, bottom, m_pen.colour);
        fillBar(right - inset + 1, y, right, bottom, m_pen.colour);
    }
    if (!m_brush.transparent)
        fillBar(x + inset, y + inset, right - inset, bottom - inset, m_brush.colour);
}

// Shared by the rounded rectangle and the ellipse. makeShape builds the outline for a box given by
// its edges, and also gets the inset so that corner radii can shrink with it.
template <class MakeShape>
void RasterDc::drawShape(int x, int y, int width, int height, MakeShape makeShape)
{
    if (width <= 0 || height <= 0 || !prepare())
        return;
    const double left = x;
    const double top = y;
    const double right = left + width;
    const double bottom = top + height;
    const double inset = m_pen.transparent ? 0.0 : penWidth();
    // Whether the border leaves any inside. A 10 x 10 shape with pen 3 keeps a 4 x 4 inside; with
    // pen 5 nothing is left, the brush is skipped and the pen colour fills the whole shape.
    const bool hollow = right - left > 2 * inset && bottom - top > 2 * inset;
    if (!m_brush.transparent && hollow) {
        auto inner = makeShape(left + inset, top + inset, right - inset, bottom - inset, inset);
        m_rasterizer.add_path(inner);
        renderRasterized(m_brush.colour);
    }
    if (!m_pen.transparent) {
        m_rasterizer.reset();
        // With outer and inner outline in one path set, even-odd leaves the inner area unpainted,
        // so the border doesn't cover the brush. The non-zero rule from prepare() would fill it,
        // as both outlines run the same way round.
        m_rasterizer.filling_rule(agg::fill_even_odd);
        auto outer = makeShape(left, top, right, bottom, 0.0);
        m_rasterizer.add_path(outer);
        if (hollow) {
            auto inner = makeShape(left + inset, top + inset, right - inset, bottom - inset, inset);
            m_rasterizer.add_path(inner);
        }
        renderRasterized(m_pen.colour);
    }
}

void RasterDc::drawRoundedRectangle(int x, int y, int width, int height, double radius)
{
    // A NaN, infinite or negative radius counts as 0, which gives square corners.
    const double r = std::isfinite(radius) ? std::max(radius, 0.0) : 0.0;
    drawShape(x, y, width, height, [r](double x1, double y1, double x2, double y2, double inset) {
        // Shrinking the radius by the inset keeps the border evenly thick round the corners:
        // radius 8 with pen 3 has an inner radius of 5.
        return agg::rounded_rect(x1, y1, x2, y2, std::max(r - inset, 0.0));
    });
}

void RasterDc::drawEllipse(int x, int y, int width, int height)
{
    drawShape(x, y, width, height, [](double x1, double y1, double x2, double y2, double) {
        return agg::ellipse((x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2);
    });
}

// Draws a one-pixel line in the pen colour with both ends included. A line of no length takes the
// horizontal branch and sets one pixel. The caller checks for a transparent pen.
void RasterDc::thinLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    Box box{};
    if (!drawBox(box))
        return;
    if (y1 == y2) {
        fillBar(std::min(x1, x2), y1, std::max(x1, x2), y1, m_pen.colour);
        return;
    }
    if (x1 == x2) {
        fillBar(x1, std::min(y1, y2), x1, std::max(y1, y2), m_pen.colour);
        return;
    }
    // Only the part near the drawable box is stepped through, so a line of any length costs
    // at most the box's size.
    double fx1 = static_cast<double>(x1);
    double fy1 = static_cast<double>(y1);
    double fx2 = static_cast<double>(x2);
    double fy2 = static_cast<double>(y2);
    // The box is widened by 2 pixels so that a cut end, once rounded, still lies outside the
    // drawable area and the line doesn't stop short of its edge. The loop therefore tests each
    // pixel against the real box.
    if (!clipSegment(fx1, fy1, fx2, fy2, static_cast<double>(box.left) - 2, static_cast<double>(box.top) - 2,
                     static_cast<double>(box.right) + 2, static_cast<double>(box.bottom) + 2))
        return;
    std::int64_t ax = std::llround(fx1);
    std::int64_t ay = std::llround(fy1);
    const std::int64_t bx = std::llround(fx2);
    const std::int64_t by = std::llround(fy2);
    const std::int64_t dx = std::llabs(bx - ax);
    const std::int64_t dy = -std::llabs(by - ay);
    const std::int64_t stepX = ax < bx ? 1 : -1;
    const std::int64_t stepY = ay < by ? 1 : -1;
    // Bresenham's algorithm in integers, with dy held negative so one error term serves every
    // direction. From (0,0) to (3,1) the error starts at 2 and the pixels are (0,0), (1,0), (2,1)
    // and (3,1).
    std::int64_t error = dx + dy;
    const PixelBgr pixel{m_pen.colour.blue, m_pen.colour.green, m_pen.colour.red};
    for (;;) {
        if (ax >= box.left && ax <= box.right && ay >= box.top && ay <= box.bottom)
            m_buffer->set(static_cast<int>(ax), static_cast<int>(ay), pixel);
        if (ax == bx && ay == by)
            break;
        // Both tests must use the value from before either step, as a diagonal step changes error
        // in the first branch.
        const std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            ax += stepX;
        }
        if (twice <= dx) {
            error += dx;
            ay += stepY;
        }
    }
}

void RasterDc::drawLine(int x1, int y1, int x2, int y2)
{
    if (m_pen.transparent)
        return;
    if (penWidth() == 1) {
        thinLine(x1, y1, x2, y2);
        return;
    }
    if (!prepare())
        return;
    agg::path_storage path;
    // Integer coordinates name pixels, whose centres lie half a pixel further on; without the 0.5
    // the stroke would sit half a pixel too far up and left.
    path.move_to(x1 + 0.5, y1 + 0.5);
    path.line_to(x2 + 0.5, y2 + 0.5);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(penWidth());
    stroke.line_cap(agg::butt_cap);
    m_rasterizer.add_path(stroke);
    renderRasterized(m_pen.colour);
}

void RasterDc::drawPoint(int x, int y)
{
    // One pixel, whatever the pen width.
    if (!m_pen.transparent)
        fillBar(x, y, x, y, m_pen.colour);
}

// Draws the points shifted by (dx, dy), brush first and pen over it. The outline is closed back to
// the first point. Two points have no area, so they skip the brush.
void RasterDc::drawPolygon(std::span<const wxPoint> points, int dx, int dy)
{
    if (points.size() < 2 || !prepare())
        return;
    const auto at = [&](std::size_t i) {
        return std::pair<std::int64_t, std::int64_t>{std::int64_t{points[i].x} + dx, std::int64_t{points[i].y} + dy};
    };
    if (!m_brush.transparent && points.size() >= 3) {
        // Areas that the outline encloses twice, such as the middle of a five-pointed star drawn
        // in one go, stay unfilled.
        m_rasterizer.filling_rule(agg::fill_even_odd);
        agg::path_storage path;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [x, y] = at(i);
            if (i == 0)
                path.move_to(static_cast<double>(x), static_cast<double>(y));
            else
                path.line_to(static_cast<double>(x), static_cast<double>(y));
        }
        path.close_polygon();
        m_rasterizer.add_path(path);
        renderRasterized(m_brush.colour);
    }
    if (m_pen.transparent)
        return;
    if (penWidth() == 1) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [x1, y1] = at(i);
            // The modulo leads from the last point back to the first, which closes the outline.
            const auto [x2, y2] = at((i + 1) % points.size());
            thinLine(x1, y1, x2, y2);
        }
        return;
    }
    // The filled outline and its even-odd rule may still be set. The stroke needs non-zero, as
    // even-odd would leave holes where it overlaps itself.
    m_rasterizer.reset();
    m_rasterizer.filling_rule(agg::fill_non_zero);
    agg::path_storage path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = at(i);
        if (i == 0)
            path.move_to(static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5);
        else
            path.line_to(static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5);
    }
    path.close_polygon();
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(penWidth());
    stroke.line_cap(agg::butt_cap);
    stroke.line_join(agg::miter_join);
    m_rasterizer.add_path(stroke);
    renderRasterized(m_pen.colour);
}

void RasterDc::gradientFill(int x, int y, int width, int height, RasterColour from, RasterColour to,
                            std::uint8_t direction)
{
    Box box{};
    if (width <= 0 || height <= 0 || !drawBox(box))
        return;
    const std::int64_t right = std::int64_t{x} + width - 1;
    const std::int64_t bottom = std::int64_t{y} + height - 1;
    const std::int64_t x1 = std::max<std::int64_t>(x, box.left);
    const std::int64_t y1 = std::max<std::int64_t>(y, box.top);
    const std::int64_t x2 = std::min(right, box.right);
    const std::int64_t y2 = std::min(bottom, box.bottom);
    if (x1 > x2 || y1 > y2)
        return;
    // A direction that is none of the named values is neither vertical nor reversed, so it runs
    // from left to right.
    const auto vertical = static_cast<GradientDirection>(direction) == GradientDirection::Up
                          || static_cast<GradientDirection>(direction) == GradientDirection::Down;
    const auto reversed = static_cast<GradientDirection>(direction) == GradientDirection::Left
                          || static_cast<GradientDirection>(direction) == GradientDirection::Up;
    // Counted over the whole rectangle, not the visible part, so clipping doesn't shift the
    // colours. Width 5 has 4 steps: from 0 to 100, position 1 gives 25, or 75 when reversed.
    const std::int64_t steps = (vertical ? height : width) - 1;
    const auto colourAt = [&](std::int64_t position) {
        // Position 0 has the first colour, the last position the second.
        const std::int64_t along = reversed ? steps - position : position;
        // A gradient one pixel long has no steps; it takes the first colour instead of dividing by
        // zero.
        const double t = steps > 0 ? static_cast<double>(along) / static_cast<double>(steps) : 0.0;
        const auto channel = [t](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
        };
        return PixelBgr{channel(from.blue, to.blue), channel(from.green, to.green), channel(from.red, to.red)};
    };
    // The colour changes only along the gradient: work it out once per row or column.
    if (vertical) {
        for (std::int64_t row = y1; row <= y2; ++row) {
            // The position is taken from the rectangle's own top, which may lie above the first
            // visible row.
            const PixelBgr pixel = colourAt(row - y);
            for (std::int64_t column = x1; column <= x2; ++column)
                m_buffer->set(static_cast<int>(column), static_cast<int>(row), pixel);
        }
        return;
    }
    std::vector<PixelBgr> columns;
    columns.reserve(static_cast<std::size_t>(x2 - x1 + 1));
    for (std::int64_t column = x1; column <= x2; ++column)
        columns.push_back(colourAt(column - x));
    for (std::int64_t row = y1; row <= y2; ++row) {
        for (std::int64_t column = x1; column <= x2; ++column)
            m_buffer->set(static_cast<int>(column), static_cast<int>(row), columns[static_cast<std::size_t>(column - x1)]);
    }
}

void RasterDc::drawImage(const wxImage& image, int x, int y)
{
    Box box{};
    if (!image.IsOk() || !drawBox(box))
        return;
    const std::int64_t x1 = std::max<std::int64_t>(x, box.left);
    const std::int64_t y1 = std::max<std::int64_t>(y, box.top);
    const std::int64_t x2 = std::min<std::int64_t>(std::int64_t{x} + image.GetWidth() - 1, box.right);
    const std::int64_t y2 = std::min<std::int64_t>(std::int64_t{y} + image.GetHeight() - 1, box.bottom);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    // Alpha takes precedence: the mask colour is only looked at in an image without alpha.
    const bool masked = alpha == nullptr && image.HasMask();
    const unsigned char maskRed = masked ? image.GetMaskRed() : 0;
    const unsigned char maskGreen = masked ? image.GetMaskGreen() : 0;
    const unsigned char maskBlue = masked ? image.GetMaskBlue() : 0;
    for (std::int64_t row = y1; row <= y2; ++row) {
        for (std::int64_t column = x1; column <= x2; ++column) {
            // Indexes the image from its own corner, so a part cut off at the left or top is
            // skipped rather than moved into view.
            const std::size_t index = static_cast<std::size_t>(row - y) * static_cast<std::size_t>(image.GetWidth())
                                      + static_cast<std::size_t>(column - x);
            const unsigned char* source = rgb + index * 3;
            if (masked && source[0] == maskRed && source[1] == maskGreen && source[2] == maskBlue)
                continue;
            const int px = static_cast<int>(column);
            const int py = static_cast<int>(row);
            if (alpha == nullptr) {
                // wxImage stores red first and PixelBgr blue first, hence the reversed indices.
                m_buffer->set(px, py, {source[2], source[1], source[0]});
                continue;
            }
            const PixelBgr under = m_buffer->at(px, py);
            const unsigned weight = alpha[index];
            m_buffer->set(px, py, {mix(under.blue, source[2], weight), mix(under.green, source[1], weight),
                                   mix(under.red, source[0], weight)});
        }
    }
}

// Draws a map of one weight byte a pixel, in rows of width bytes without padding, in the given
// colour; pen and brush play no part. With monochrome, each non-zero byte paints the full colour,
// otherwise the byte is the blending weight.
void RasterDc::drawInk(std::span<const std::uint8_t> ink, int width, int height, int x, int y, RasterColour colour,
                       bool monochrome)
{
    Box box{};
    // Dividing instead of multiplying the sides avoids an overflow, and the width test before it
    // rules out a division by zero. 10 bytes at width 4 hold 2 full rows, so height 3 is refused;
    // surplus bytes are ignored.
    if (width <= 0 || height <= 0 || ink.size() / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)
        || !drawBox(box))
        return;
    const std::int64_t x1 = std::max<std::int64_t>(x, box.left);
    const std::int64_t y1 = std::max<std::int64_t>(y, box.top);
    const std::int64_t x2 = std::min<std::int64_t>(std::int64_t{x} + width - 1, box.right);
    const std::int64_t y2 = std::min<std::int64_t>(std::int64_t{y} + height - 1, box.bottom);
    for (std::int64_t row = y1; row <= y2; ++row) {
        for (std::int64_t column = x1; column <= x2; ++column) {
            const std::uint8_t value = ink[static_cast<std::size_t>(row - y) * static_cast<std::size_t>(width)
                                           + static_cast<std::size_t>(column - x)];
            if (value == 0)
                continue;
            const int px = static_cast<int>(column);
            const int py = static_cast<int>(row);
            const unsigned weight = monochrome ? 255 : value;
            const PixelBgr under = m_buffer->at(px, py);
            m_buffer->set(px, py, {mix(under.blue, colour.blue, weight), mix(under.green, colour.green, weight),
                                   mix(under.red, colour.red, weight)});
        }
    }
}
