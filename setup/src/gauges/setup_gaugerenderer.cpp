/*
 * Draws gauge shapes, images and text into one borrowed pixel buffer by two routes: an aliased
 * surface, or an AGG canvas writing the same pixels. A draw call adds the origin in 64-bit or
 * floating arithmetic, picks a route from the anti-alias switch or the font's kind, and takes
 * colours and widths from state that earlier setter calls left behind. The two routes never hold
 * the buffer together: the outermost AGG scope takes it from the surface, and closing that scope
 * gives it back. Scope guards do this in their destructors, so early returns and exceptions
 * restore the surface too. A target must be selected before anything can reach pixels.
 */
#include "gauges/setup_gaugerenderer.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"

#include "setup_displayraster.h"

#include <agg_arc.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_rounded_rect.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

// The int limits are held as 64-bit values so that std::clamp sees a single type and compares
// before any narrowing.
constexpr std::int64_t IntMin = std::numeric_limits<int>::min();
constexpr std::int64_t IntMax = std::numeric_limits<int>::max();

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so a far-off coordinate stays on
// its own side of the page.
int toInt(std::int64_t value)
{
    return static_cast<int>(std::clamp(value, IntMin, IntMax));
}

// A float truncated toward zero as a wide integer: NaN gives 0, far values their nearest
// representable end, where every row and column of a page is still on the same side.
std::int64_t truncated(float value)
{
    // NaN has to be caught here, because std::clamp would hand it through and converting NaN to an
    // integer is undefined.
    if (std::isnan(value))
        return 0;
    // 1.0e15 lies well inside the 64-bit range, which leaves room for later sums and differences
    // with page coordinates.
    constexpr float Limit = 1.0e15f;
    return static_cast<std::int64_t>(std::clamp(value, -Limit, Limit));
}

bool visible(const kelm::ColourRgba<unsigned char>& colour)
{
    return colour.alpha != 0;
}

// The renderer's scope guard around the engine's lent buffer and transform.
class EngineLoan
{
public:
    // The buffer must stay attached to its pixels while the loan lives, so a loan is made inside
    // an open AGG scope and ends before it.
    EngineLoan(FreeTypeTextEngine& engine, agg::rendering_buffer& buffer) : m_engine(engine)
    {
        m_engine.attachBuffer(buffer);
    }
    ~EngineLoan()
    {
        m_engine.detachBuffer();
        // Resetting the transform may allocate, and an exception leaving a destructor would end
        // the program, so a failed allocation is swallowed.
        try {
            m_engine.setTransform(agg::trans_affine());
        } catch (const std::bad_alloc&) {
            // The next text sets its own transform again.
        }
    }
    EngineLoan(const EngineLoan&) = delete;
    EngineLoan& operator=(const EngineLoan&) = delete;

private:
    FreeTypeTextEngine& m_engine;
};

} // namespace

AggScope::~AggScope()
{
    // Destructors are noexcept by default, so the underflow exception of endAggRendering must not
    // pass this point.
    try {
        m_renderer.endAggRendering();
    } catch (const std::runtime_error&) {
        // Only a caller that closed this scope itself gets here; the count says so.
    }
}

namespace {

// Read once: the display type of the setup the fonts come from; none without a setup.
bool antiAliasSupported(const FontManagerWx& fonts)
{
    return fonts.resources() != nullptr && fonts.resources()->displayDefinition().supportsAntiAlias;
}

} // namespace

// Members are initialised in declaration order, and m_antiAlias is declared before m_aaSupported,
// so the copy reads a set value. Swapping the two declarations would make it read an uninitialised
// one. Later, setAntiAlias changes only m_antiAlias; m_aaSupported keeps what the display type
// said.
GaugeRenderer::GaugeRenderer(FontManagerWx& fonts)
    : m_fonts(fonts), m_antiAlias(antiAliasSupported(fonts)), m_aaSupported(m_antiAlias)
{
}

GaugeRenderer::~GaugeRenderer()
{
    // A scope left open by a gauge: the canvas must not keep the target's pixels.
    m_canvas.detach();
    m_engine.detachBuffer();
}

// Only the surface gets this clip. AGG scopes and vector text go by m_clip, so a caller that wants
// them held to the same rectangle calls setClip as well.
void GaugeRenderer::selectTarget(PixelBuffer& target, const wxRect& clip)
{
    m_target = &target;
    m_surface.select(target);
    m_surface.removeClip();
    m_surface.setClip(clip.x, clip.y, clip.width, clip.height);
}

void GaugeRenderer::selectTargetBitmap(PixelBuffer& target)
{
    m_target = &target;
    m_surface.select(target);
    m_surface.removeClip();
}

// With m_target null, beginAggRendering attaches nothing and endAggRendering selects nothing,
// while drawBitmapText and drawArcBand draw no pixels.
void GaugeRenderer::releaseTarget()
{
    m_target = nullptr;
    m_surface.release();
}

// The rectangle is in page coordinates, so the origin is not added. A width or height of 0 or less
// counts as no clip for AGG scopes and vector text. A canvas scope that is already open keeps its
// old clip box until beginAggRendering is called again.
void GaugeRenderer::setClip(const wxRect& clip)
{
    m_surface.removeClip();
    m_surface.setClip(clip.x, clip.y, clip.width, clip.height);
    m_clip = clip;
}

void GaugeRenderer::clear()
{
    if (!m_fillBrush.transparent)
        m_surface.clear(m_fillBrush.colour);
}

// Keeps two forms of the width: the surface pen gets whole pixels, AGG strokes get the value as
// given. A width of 2.7 gives a pen of 2 and an AGG stroke of 2.7.
void GaugeRenderer::setLineColour(Colour colour, double width)
{
    m_lineWidth = width;
    m_lineColour = colour;
    if (width == 0.0) {
        m_linePen = m_transparentPen;
        return;
    }
    // Converting a non-finite or out-of-range double to int is undefined, so infinities and NaN
    // become 0 and the rest is clamped first. A width of 0.4 becomes a pen of width 0 that is
    // still solid, unlike the transparent pen for exactly 0.0.
    const double whole = std::isfinite(width) ? std::trunc(width) : 0.0;
    m_linePen = {colour, static_cast<int>(std::clamp(whole, 0.0, double(IntMax))), false};
}

// m_fillColour keeps the colour with its alpha for the canvas, while the brush is what the surface
// and both arc bands read.
void GaugeRenderer::setFillColour(Colour colour)
{
    m_fillColour = colour;
    m_fillBrush = colour.alpha == 0 ? m_transparentBrush : RasterBrush{colour, false};
}

// The native font draws bitmap text and the metrics measure; both come from the same description,
// so measuring and drawing follow one font.
void GaugeRenderer::setFont(const kelm::GaugeFont& font, Colour colour)
{
    m_textColour = colour;
    m_font = font;
    m_surfaceFont = m_fonts.createFont(font);
    m_metrics = m_fonts.metrics(font);
}

// Creates the fallback font on first need and keeps it until setFont replaces it. A font that
// reports itself unusable comes back as null, so callers must test the result.
NativeFont* GaugeRenderer::surfaceFont()
{
    if (!m_surfaceFont)
        m_surfaceFont = m_fonts.createFont(kelm::GaugeFont(SurfaceFontFace, SurfaceFontSize));
    return m_surfaceFont && m_surfaceFont->isOk() ? m_surfaceFont.get() : nullptr;
}

wxSize GaugeRenderer::textExtent(const kelm::String& text)
{
    if (m_metrics) {
        const TextExtent extent = m_metrics->textExtent(text);
        return {extent.width, extent.height};
    }
    NativeFont* font = surfaceFont();
    if (font == nullptr)
        return {0, 0};
    const std::optional<TextExtent> extent = font->textExtent(text.toStdWString());
    // A failed measurement gives no width but keeps the font's character height, so a layout still
    // reserves a line.
    return extent ? wxSize(extent->width, extent->height) : wxSize(0, font->characterHeight());
}

int GaugeRenderer::textHeight()
{
    if (m_metrics)
        return m_metrics->lineHeight();
    // Without metrics the height is measured on a sample holding a digit and a letter with a
    // descender, through the surface font.
    return textExtent(L"8y").GetHeight();
}

// Adding in 64 bits cannot overflow: x 2147483600 with origin 100 gives 2147483700, which an int
// could not hold. The surface calls narrow it with toInt afterwards, while the AGG shapes turn it
// into a double.
GaugeRenderer::Moved GaugeRenderer::moved(const wxRect& rect) const
{
    return {std::int64_t{rect.x} + m_origin.x, std::int64_t{rect.y} + m_origin.y, rect.width, rect.height};
}

wxPoint GaugeRenderer::movedPoint(const wxPoint& point) const
{
    // Sums beyond the int range stop at its ends, so an extreme point is moved to the limit and
    // does not wrap to the opposite side.
    return {toInt(std::int64_t{point.x} + m_origin.x), toInt(std::int64_t{point.y} + m_origin.y)};
}

// Shapes on the surface.

void GaugeRenderer::surfaceRectangle(const wxRect& rect, const RasterPen& pen, const RasterBrush& brush)
{
    const Moved m = moved(rect);
    m_surface.setPen(pen);
    m_surface.setBrush(brush);
    m_surface.drawRectangle(toInt(m.x), toInt(m.y), toInt(m.width), toInt(m.height));
}

void GaugeRenderer::surfaceRoundedRectangle(const wxRect& rect, std::uint16_t radius, const RasterPen& pen,
                                            const RasterBrush& brush)
{
    const Moved m = moved(rect);
    m_surface.setPen(pen);
    m_surface.setBrush(brush);
    m_surface.drawRoundedRectangle(toInt(m.x), toInt(m.y), toInt(m.width), toInt(m.height), radius);
}

void GaugeRenderer::surfaceEllipse(const wxRect& rect, const RasterPen& pen, const RasterBrush& brush)
{
    const Moved m = moved(rect);
    m_surface.setPen(pen);
    m_surface.setBrush(brush);
    m_surface.drawEllipse(toInt(m.x), toInt(m.y), toInt(m.width), toInt(m.height));
}

void GaugeRenderer::surfacePolygon(const wxPoint* points, std::size_t count, const RasterPen& pen,
                                   const RasterBrush& brush)
{
    if (points == nullptr || count == 0)
        return;
    m_surface.setPen(pen);
    m_surface.setBrush(brush);
    // The surface is given the origin along with the points, so the caller's array is neither
    // copied nor changed here.
    m_surface.drawPolygon({points, count}, m_origin.x, m_origin.y);
}

void GaugeRenderer::drawRectangle(const wxRect& rect)
{
    surfaceRectangle(rect, m_transparentPen, m_fillBrush);
}

void GaugeRenderer::strokeRectangle(const wxRect& rect)
{
    surfaceRectangle(rect, m_linePen, m_transparentBrush);
}

void GaugeRenderer::drawFramedRectangle(const wxRect& rect)
{
    surfaceRectangle(rect, m_linePen, m_fillBrush);
}

// The display's shapes on the surface.

void GaugeRenderer::surfaceBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Colour colour)
{
    // Corners are inclusive and may come in either order: x0 = 5 and x1 = 2 give left 2 and width
    // 4, the pixels 2 to 5. The pen is transparent so that no outline adds to that size.
    const std::int64_t left = std::min(x0, x1);
    const std::int64_t top = std::min(y0, y1);
    const std::int64_t width = std::max(x0, x1) - left + 1;
    const std::int64_t height = std::max(y0, y1) - top + 1;
    m_surface.setPen(m_transparentPen);
    m_surface.setBrush(RasterBrush{colour, false});
    m_surface.drawRectangle(toInt(left), toInt(top), toInt(width), toInt(height));
}

void GaugeRenderer::displayRectangle(const wxPoint& from, const wxPoint& to, Colour outline,
                                     std::optional<Colour> fill)
{
    const wxPoint a = movedPoint(from);
    const wxPoint b = movedPoint(to);
    // The first callback paints the inside and the second the outline. The first dereferences
    // fill, so it relies on being called only when the flag passed before it is true.
    displayraster::rectangle(
        a.x, a.y, b.x, b.y, fill.has_value(),
        [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
            // An empty inside arrives as an inverted range. surfaceBox sorts its corners, so
            // without this test ya = 5 and yb = 4 would paint two rows.
            if (ya <= yb)
                surfaceBox(xa, ya, xb, yb, *fill);
        },
        [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) { surfaceBox(xa, ya, xb, yb, outline); });
}

void GaugeRenderer::displayRoundedRectangle(const wxPoint& from, const wxPoint& to, int radius, Colour outline,
                                            std::optional<Colour> fill)
{
    const wxPoint a = movedPoint(from);
    const wxPoint b = movedPoint(to);
    // The two 64-bit extremes set no limit on the rows, so cutting the shape to the page is left
    // to the surface.
    displayraster::roundedRectangle(
        // Gauge sizes are 16-bit: every row of the shape is few enough to walk.
        a.x, a.y, b.x, b.y, radius, fill.has_value(), std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(), [&](std::int64_t x, std::int64_t y) { surfaceBox(x, y, x, y, outline); },
        [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
            // An inverted span means nothing to fill in this row; surfaceBox would sort x0 = 8 and
            // x1 = 7 and paint two pixels.
            if (x0 <= x1)
                surfaceBox(x0, y, x1, y, *fill);
        },
        [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) { surfaceBox(xa, ya, xb, yb, outline); });
}

void GaugeRenderer::displayEllipse(const wxPoint& centre, int rx, int ry, Colour outline)
{
    // Widened before std::abs, since the absolute value of the smallest int does not fit in an
    // int. Larger radii draw nothing at all.
    if (std::abs(std::int64_t{rx}) > displayraster::MaxRadius || std::abs(std::int64_t{ry}) > displayraster::MaxRadius)
        return;
    const wxPoint c = movedPoint(centre);
    // Each step gives one offset from the centre, which is mirrored into the four quadrants as
    // single-pixel boxes. Where x or y is 0, mirrored pixels coincide and are written more than
    // once.
    displayraster::ellipseSteps(rx, ry, [&](std::int64_t x, std::int64_t y) {
        surfaceBox(c.x + x, c.y + y, c.x + x, c.y + y, outline);
        surfaceBox(c.x - x, c.y + y, c.x - x, c.y + y, outline);
        surfaceBox(c.x - x, c.y - y, c.x - x, c.y - y, outline);
        surfaceBox(c.x + x, c.y - y, c.x + x, c.y - y, outline);
    });
}

// Shapes on the canvas.

namespace {

// The renderer's fills and strokes are anti-aliased whatever a gauge left the canvas's switch
// at; that switch decides for drawPath and for the gauges' own drawing alone.
class AntiAliasedCanvas
{
public:
    // The old switch is saved in the initialiser list, before the body turns it on, so the
    // destructor restores what the gauge had set.
    explicit AntiAliasedCanvas(GaugeRenderer::Canvas& canvas) : m_canvas(canvas), m_was(canvas.antiAlias())
    {
        canvas.setAntiAlias(true);
    }
    ~AntiAliasedCanvas() { m_canvas.setAntiAlias(m_was); }
    AntiAliasedCanvas(const AntiAliasedCanvas&) = delete;
    AntiAliasedCanvas& operator=(const AntiAliasedCanvas&) = delete;

private:
    GaugeRenderer::Canvas& m_canvas;
    bool m_was;
};

} // namespace

template <class Shape>
void GaugeRenderer::aggFill(Shape& shape)
{
    AggScope scope(*this);
    // Declared after the scope and so destroyed before it: the switch is back in place before the
    // canvas lets go of the buffer.
    const AntiAliasedCanvas antiAliased(scope.canvas());
    scope.canvas().setColour(m_fillColour);
    scope.canvas().fill(shape);
}

template <class Shape>
void GaugeRenderer::aggStroke(Shape& shape)
{
    // A stroke of no finite width has no outline to rasterise.
    if (!std::isfinite(m_lineWidth))
        return;
    AggScope scope(*this);
    const AntiAliasedCanvas antiAliased(scope.canvas());
    scope.canvas().setColour(m_lineColour);
    // A width of 1.0e9 is stroked as 1.0e7. NaN would pass through std::clamp, which is why the
    // finite test stands ahead of it.
    scope.canvas().setStrokeWidth(std::clamp(m_lineWidth, -MaxStrokeWidth, MaxStrokeWidth));
    scope.canvas().stroke(shape);
}

void GaugeRenderer::fillRoundedRectangle(const wxRect& rect, std::uint16_t radius)
{
    if (!m_antiAlias) {
        surfaceRoundedRectangle(rect, radius, m_transparentPen, m_fillBrush);
        return;
    }
    const Moved m = moved(rect);
    // AGG puts pixel centres at half coordinates. With x = 10 and width 20 the shape runs from
    // 10.5 to 30.5.
    const double x = static_cast<double>(m.x) + 0.5;
    const double y = static_cast<double>(m.y) + 0.5;
    agg::rounded_rect shape(x, y, x + static_cast<double>(m.width), y + static_cast<double>(m.height), radius);
    aggFill(shape);
}

void GaugeRenderer::strokeRoundedRectangle(const wxRect& rect, std::uint16_t radius)
{
    if (!m_antiAlias) {
        surfaceRoundedRectangle(rect, radius, m_linePen, m_transparentBrush);
        return;
    }
    // Same geometry as the anti-aliased fill, so a fill followed by a stroke of the same rectangle
    // share their edge.
    const Moved m = moved(rect);
    const double x = static_cast<double>(m.x) + 0.5;
    const double y = static_cast<double>(m.y) + 0.5;
    agg::rounded_rect shape(x, y, x + static_cast<double>(m.width), y + static_cast<double>(m.height), radius);
    aggStroke(shape);
}

void GaugeRenderer::drawFramedRoundedRectangle(const wxRect& rect, std::uint16_t radius)
{
    if (!m_antiAlias) {
        surfaceRoundedRectangle(rect, radius, m_linePen, m_fillBrush);
        return;
    }
    const Moved m = moved(rect);
    // No half-pixel shift here, and the far edges are one less: x = 10 with width 20 runs from 10
    // to 29, not from 10.5 to 30.5 as in the separate fill and stroke.
    const double x = static_cast<double>(m.x);
    const double y = static_cast<double>(m.y);
    agg::rounded_rect shape(x, y, x + static_cast<double>(m.width) - 1, y + static_cast<double>(m.height) - 1, radius);
    // The fill goes first so that the outline lies over its edge. A part with alpha 0 is skipped
    // and opens no AGG scope.
    if (visible(m_fillColour))
        aggFill(shape);
    if (visible(m_lineColour))
        aggStroke(shape);
}

void GaugeRenderer::fillEllipse(const wxRect& rect)
{
    if (!m_antiAlias) {
        surfaceEllipse(rect, m_transparentPen, m_fillBrush);
        return;
    }
    const Moved m = moved(rect);
    // Dividing as doubles keeps the half of odd sizes. With x = 10 and width 5, rx is 2.5 and the
    // centre 13, so the ellipse spans 10.5 to 15.5.
    const double rx = static_cast<double>(m.width) / 2;
    const double ry = static_cast<double>(m.height) / 2;
    agg::ellipse shape(static_cast<double>(m.x) + rx + 0.5, static_cast<double>(m.y) + ry + 0.5, rx, ry);
    aggFill(shape);
}

void GaugeRenderer::drawFramedEllipse(const wxRect& rect)
{
    if (!m_antiAlias) {
        surfaceEllipse(rect, m_linePen, m_fillBrush);
        return;
    }
    const Moved m = moved(rect);
    const double rx = static_cast<double>(m.width) / 2;
    const double ry = static_cast<double>(m.height) / 2;
    agg::ellipse shape(static_cast<double>(m.x) + rx + 0.5, static_cast<double>(m.y) + ry + 0.5, rx, ry);
    // Fill before stroke, as in the rounded rectangle, or the inside would cover the inner half of
    // the outline.
    if (visible(m_fillColour))
        aggFill(shape);
    if (visible(m_lineColour))
        aggStroke(shape);
}

void GaugeRenderer::drawLine(const wxPoint& from, const wxPoint& to)
{
    // Horizontal and vertical lines take the surface even with anti-aliasing on, which keeps them
    // sharp. They therefore use the pen's truncated width, where a slanted line uses the width as
    // set.
    const bool axisAligned = from.x == to.x || from.y == to.y;
    if (!m_antiAlias || axisAligned) {
        const wxPoint a = movedPoint(from);
        const wxPoint b = movedPoint(to);
        m_surface.setPen(m_linePen);
        m_surface.setBrush(m_transparentBrush);
        m_surface.drawLine(a.x, a.y, b.x, b.y);
        // Sets the end pixel on its own, so the line includes its end point whether or not
        // drawLine reaches it.
        m_surface.drawPoint(b.x, b.y);
        return;
    }
    agg::path_storage path;
    // Converted to double before adding, so large coordinates cannot overflow int. A line from (0,
    // 0) to (3, 2) runs between the pixel centres (0.5, 0.5) and (3.5, 2.5).
    path.move_to(double(from.x) + m_origin.x + 0.5, double(from.y) + m_origin.y + 0.5);
    path.line_to(double(to.x) + m_origin.x + 0.5, double(to.y) + m_origin.y + 0.5);
    aggStroke(path);
}

namespace {

// The path through the points moved and shifted to pixel centres, closed after its last vertex.
agg::path_storage closedPath(const wxPoint* points, std::size_t count, const wxPoint& origin)
{
    agg::path_storage path;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = double(points[i].x) + origin.x + 0.5;
        const double y = double(points[i].y) + origin.y + 0.5;
        if (i == 0)
            path.move_to(x, y);
        else
            path.line_to(x, y);
    }
    // With a count of 0 the path has no last vertex and is left unclosed; the two coordinates
    // serve only as outputs of the call.
    double lastX = 0.0;
    double lastY = 0.0;
    if (agg::is_vertex(path.last_vertex(&lastX, &lastY)))
        path.close_polygon();
    return path;
}

} // namespace

void GaugeRenderer::strokePath(const wxPoint* points, std::size_t count)
{
    if (!m_antiAlias) {
        surfacePolygon(points, count, m_linePen, m_transparentBrush);
        return;
    }
    // The surface branch needs no such test, since surfacePolygon checks the pointer and the count
    // itself.
    if (points == nullptr)
        return;
    agg::path_storage path = closedPath(points, count, m_origin);
    aggStroke(path);
}

void GaugeRenderer::drawPath(const wxPoint* points, std::size_t count)
{
    if (!m_antiAlias) {
        surfacePolygon(points, count, m_transparentPen, m_fillBrush);
        return;
    }
    if (points == nullptr)
        return;
    agg::path_storage path = closedPath(points, count, m_origin);
    // The canvas's own switch decides (a gauge may have turned it off); fill resets first.
    AggScope scope(*this);
    scope.canvas().setColour(m_fillColour);
    scope.canvas().fill(path);
}

void GaugeRenderer::drawArcBandAntiAliased(const wxPoint& centre, int inner, int outer, double start, double end)
{
    // An infinite or undefined angle has no sector, and AGG's arc would never end on one.
    if (!std::isfinite(start) || !std::isfinite(end))
        return;
    if (end < start)
        std::swap(start, end);
    // More than one turn covers the ring once; a huge angle steps by its own residue.
    constexpr double Turn = 2 * std::numbers::pi;
    // The sweep has to be taken before start is reduced. With start 7 and end 20 the sweep of 13
    // is cut to about 6.283, start becomes about 0.717 and end about 7.0: one full ring from the
    // same direction.
    const double sweep = std::min(end - start, Turn);
    start = std::fmod(start, Turn);
    end = start + sweep;

    AggScope scope(*this);
    Canvas& canvas = scope.canvas();
    // The band is one thick stroke along its middle radius: inner 40 and outer 50 give radius 45
    // and width 10. The radius is a whole number, so 40 and 51 give 45 and 11, a band from 39.5 to
    // 50.5.
    const std::int64_t radius = (std::int64_t{inner} + outer) / 2;
    const double width = static_cast<double>(std::int64_t{outer} - inner);
    // AGG measures angles from the positive x axis, and y grows downwards here, so a quarter turn
    // more puts angle 0 straight down. The centre gets no half-pixel shift.
    agg::arc arc(double(centre.x) + m_origin.x, double(centre.y) + m_origin.y, double(radius), double(radius),
                 start + std::numbers::pi / 2, end + std::numbers::pi / 2, true);
    // The band is drawn opaque in the brush's colour, whatever the alpha of the fill colour.
    canvas.setColour({m_fillBrush.colour.red, m_fillBrush.colour.green, m_fillBrush.colour.blue, 255});
    canvas.setStrokeWidth(width);
    const AntiAliasedCanvas antiAliased(canvas);
    canvas.stroke(arc);
}

void GaugeRenderer::drawArcBand(const wxPoint& centre, int inner, int outer, float start, float end)
{
    float a1 = start;
    float a2 = end;
    if (a1 > a2)
        std::swap(a1, a2);
    const RasterColour colour = m_fillBrush.colour;
    m_surface.setPen(m_transparentPen);
    m_surface.setBrush(m_fillBrush);
    // Replaces the pen set two lines above: the band is built from one-pixel lines, so the pen
    // gives it its colour.
    m_surface.setPen({colour, 1, false});
    const wxPoint c = movedPoint(centre);
    const std::int64_t cx = c.x;
    const std::int64_t cy = c.y;
    // Inside an AGG scope the surface has no buffer selected, so the height is 0 and span rejects
    // every row.
    const std::int64_t height = m_target != nullptr && m_surface.selected() != nullptr ? m_target->height() : 0;
    const std::int64_t outerR = outer;
    const std::int64_t innerR = inner;

    // Rays to the outer circle, single precision as the display computes them.
    const float outerF = static_cast<float>(outer);
    // Angle 0 gives the ray (0, outer), straight down, and a quarter turn gives (-outer, 0), to
    // the left. Truncation puts a ray that is nearly on an axis exactly on it, and it then counts
    // for no quadrant.
    const std::int64_t sx = truncated(-std::sin(a1) * outerF);
    const std::int64_t sy = truncated(std::cos(a1) * outerF);
    const std::int64_t ex = truncated(-std::sin(a2) * outerF);
    const std::int64_t ey = truncated(std::cos(a2) * outerF);

    constexpr float HalfPi = std::numbers::pi_v<float> / 2;
    constexpr float TwoPi = 2 * std::numbers::pi_v<float>;
    enum Quadrant
    {
        // The values run clockwise from straight down, so quadrant k covers the angles from k to k
        // + 1 quarter turns. The loop that fills the three arrays depends on this numbering.
        LowerLeft = 0,
        UpperLeft = 1,
        UpperRight = 2,
        LowerRight = 3,
    };
    std::array<bool, 4> full{};
    std::array<bool, 4> holdsStart{};
    std::array<bool, 4> holdsEnd{};
    // The comparisons are strict, which keeps axis rays out: a ray with x or y of 0 would make
    // crossing divide by zero.
    const auto inside = [&](int quadrant, std::int64_t dx, std::int64_t dy) {
        switch (quadrant) {
        case LowerLeft:
            return dx < 0 && dy > 0;
        case UpperLeft:
            return dx < 0 && dy < 0;
        case UpperRight:
            return dx > 0 && dy < 0;
        default:
            return dx > 0 && dy > 0;
        }
    };
    for (int k = 0; k < 4; ++k) {
        const float low = static_cast<float>(k) * HalfPi;
        const float high = static_cast<float>(k + 1) * HalfPi;
        // The second test serves sectors that run on past a full turn. From 5 to 9, quadrant 0
        // ends at about 1.571; 5 is above that and 9 is above 7.854, so it is full. The end ray
        // then falls in quadrant 1 and the start ray in quadrant 3.
        full[k] = (a1 <= low && a2 >= high) || (a1 > high && a2 > high + TwoPi);
        // A full quadrant ignores the rays even if one lies in it, or its spans would be cut
        // short.
        if (!full[k]) {
            holdsStart[k] = inside(k, sx, sy);
            holdsEnd[k] = inside(k, ex, ey);
        }
    }
    const auto drawn = [&](int k) { return full[k] || holdsStart[k] || holdsEnd[k]; };

    // Where the ray's line crosses a row (the ray never lies on an axis here: it is strictly
    // inside its quadrant).
    const auto crossing = [&](std::int64_t rayX, std::int64_t rayY, std::int64_t row) {
        // Solves the line through the centre for x, which comes to cx + (row - cy) / m. With the
        // centre at (100, 100) and the ray (-50, -50), m is 1 and row 80 is crossed at x = 80.
        const float m = static_cast<float>(rayY) / static_cast<float>(rayX);
        const float x = (static_cast<float>(row) - (static_cast<float>(cy) - static_cast<float>(cx) * m)) / m;
        return truncated(x);
    };
    const auto span = [&](std::int64_t left, std::int64_t right, std::int64_t row) {
        // A ray that crosses outside the ring in this row leaves right below left, which means no
        // pixels and not a reversed line.
        if (row < 0 || row >= height || right < left)
            return;
        m_surface.drawLine(toInt(left), toInt(row), toInt(right), toInt(row));
    };

    // Only rows whose upper or mirrored lower row lies on the page are visited.
    const std::int64_t first = cy - outerR;
    // The loop walks the upper half, and each y also stands for the row 2 * cy - y below. The
    // first range holds the y on the page, the second those whose mirror is. With cy = 50, outer
    // 40 and height 60 they are 10 to 50 and 41 to 50.
    std::array<std::pair<std::int64_t, std::int64_t>, 2> ranges = {
        std::pair{std::max(first, std::int64_t{0}), std::min(cy, height - 1)},
        std::pair{std::max(first, 2 * cy - height + 1), std::min(cy, 2 * cy)}};
    // Sorted by their start, since skipping rows already done works only if the ranges come in
    // rising order.
    std::sort(ranges.begin(), ranges.end());
    std::int64_t done = std::numeric_limits<std::int64_t>::min();
    for (const auto& [from, to] : ranges) {
        // Starting after the last finished row keeps overlapping ranges from drawing twice: once
        // 10 to 50 is done, the range 41 to 50 would start at 51 and adds nothing.
        for (std::int64_t y = std::max(from, done + 1); y <= to; ++y) {
            done = y;
            const std::int64_t dy = y - cy;
            const std::int64_t outerSquare = outerR * outerR - dy * dy;
            // Also skips the row that only touches the outer circle, where dy equals the radius
            // and the square is 0.
            if (outerSquare <= 0)
                continue;
            const std::int64_t innerSquare = innerR * innerR - dy * dy;
            const auto xo = static_cast<std::int64_t>(std::sqrt(static_cast<double>(outerSquare)));
            // Above or below the inner circle xi is 0, so the left and right spans meet at the
            // centre column. With inner 30, outer 50 and dy = -40, xo is 30 and the row runs from
            // cx - 30 to cx + 30.
            const auto xi = innerSquare > 0 ? static_cast<std::int64_t>(std::sqrt(static_cast<double>(innerSquare))) : 0;
            const std::int64_t outerLeft = cx - xo;
            const std::int64_t outerRight = cx + xo;
            const std::int64_t innerLeft = cx - xi;
            const std::int64_t innerRight = cx + xi;
            const std::int64_t mirrored = 2 * cy - y;

            // In the upper half growing angles move from left to right, so the start ray bounds a
            // span on the left and the end ray on the right.
            if (drawn(UpperLeft)) {
                std::int64_t left = outerLeft;
                std::int64_t right = innerLeft;
                if (holdsStart[UpperLeft])
                    left = std::max(left, crossing(sx, sy, y));
                if (holdsEnd[UpperLeft])
                    right = std::min(right, crossing(ex, ey, y));
                span(left, right, y);
            }
            if (drawn(UpperRight)) {
                std::int64_t left = innerRight;
                std::int64_t right = outerRight;
                if (holdsStart[UpperRight])
                    left = std::max(left, crossing(sx, sy, y));
                if (holdsEnd[UpperRight])
                    right = std::min(right, crossing(ex, ey, y));
                span(left, right, y);
            }
            // In the lower half growing angles move from right to left, so the rays change roles:
            // start bounds the right side and end the left. Crossings are taken at the mirrored
            // row, where the span is drawn.
            if (drawn(LowerLeft)) {
                std::int64_t left = outerLeft;
                std::int64_t right = innerLeft;
                if (holdsStart[LowerLeft])
                    right = std::min(right, crossing(sx, sy, mirrored));
                if (holdsEnd[LowerLeft])
                    left = std::max(left, crossing(ex, ey, mirrored));
                span(left, right, mirrored);
            }
            if (drawn(LowerRight)) {
                std::int64_t left = innerRight;
                std::int64_t right = outerRight;
                if (holdsStart[LowerRight])
                    right = std::min(right, crossing(sx, sy, mirrored));
                if (holdsEnd[LowerRight])
                    left = std::max(left, crossing(ex, ey, mirrored));
                span(left, right, mirrored);
            }
        }
    }
}

void GaugeRenderer::fillGradientRectangle(const wxRect& rect, Colour from, Colour to, std::uint8_t direction)
{
    const Moved m = moved(rect);
    m_surface.gradientFill(toInt(m.x), toInt(m.y), toInt(m.width), toInt(m.height), from, to, direction);
}

void GaugeRenderer::drawBitmap(const wxBitmap& bitmap, const wxPoint& point)
{
    if (!bitmap.IsOk())
        return;
    drawImage(bitmap.ConvertToImage(), point);
}

void GaugeRenderer::drawImage(const wxImage& image, const wxPoint& point)
{
    const wxPoint at = movedPoint(point);
    m_surface.drawImage(image, at.x, at.y);
}

// Text.

void GaugeRenderer::drawText(const kelm::String& text, const wxPoint& point)
{
    // An identity matrix in the order sx, shy, shx, sy, tx, ty: scales of 1, no shear and no
    // shift.
    static constexpr double Identity[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    drawTransformedText(text, point, Identity);
}

void GaugeRenderer::drawTransformedText(const kelm::String& text, const wxPoint& point, const double transform[6])
{
    const std::int64_t x = std::int64_t{point.x} + m_origin.x + m_font.offsetX;
    const std::int64_t y = std::int64_t{point.y} + m_origin.y + m_font.offsetY;
    // Only embedded fonts honour the matrix; for the others the text is drawn upright at the same
    // point and transform is not read.
    if (!m_font.embedded)
        drawBitmapText(text, x, y);
    else
        drawVectorText(text, x, y, transform);
}

void GaugeRenderer::drawBitmapText(const kelm::String& text, std::int64_t x, std::int64_t y)
{
    NativeFont* font = surfaceFont();
    if (font == nullptr || m_target == nullptr || m_surface.selected() == nullptr)
        return;
    const std::wstring wide = text.toStdWString();
    const std::optional<TextExtent> extent = font->textExtent(wide);
    if (!extent || extent->width <= 0 || extent->height <= 0)
        return;
    // Ink may reach a little before the pen and past the advance (italics, overhangs).
    const std::int64_t margin = extent->height;
    // Only the part of the text over the page gets an ink picture.
    const std::int64_t left = std::max<std::int64_t>(x - margin, 0);
    // With x = -10, a text of 100 by 20 and a wide page, left is 0 and right is 110. The picture
    // is 110 pixels wide, and the text starts at -10 inside it.
    const std::int64_t right = std::min<std::int64_t>(x + extent->width + margin, m_target->width());
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t bottom = std::min<std::int64_t>(y + extent->height, m_target->height());
    if (left >= right || top >= bottom)
        return;
    // The four edges have been cut to the page, so these narrowing casts lose nothing, and a very
    // long text needs no picture larger than the page.
    GlyphCanvas ink(static_cast<int>(right - left), static_cast<int>(bottom - top));
    if (!font->drawText(ink, toInt(x - left), toInt(y - top), wide))
        return;
    // The ink picture holds only coverage from the font; the text colour is applied here, at the
    // picture's place on the page.
    m_surface.drawInk(ink.pixels(), ink.width(), ink.height(), static_cast<int>(left), static_cast<int>(top),
                      m_textColour, font->monochrome());
}

void GaugeRenderer::drawVectorText(const kelm::String& text, std::int64_t x, std::int64_t y, const double transform[6])
{
    const agg::trans_affine matrix(transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]);
    for (int i = 0; i < 4; ++i) {
        // Written as a negated comparison so that NaN is refused too, since every comparison with
        // NaN is false.
        if (!(std::abs(transform[i]) <= MaxTextScale))
            return;
    }
    if (!(std::abs(transform[4]) <= FreeTypeTextEngine::MaxDrawPen)
        || !(std::abs(transform[5]) <= FreeTypeTextEngine::MaxDrawPen))
        return;
    // Packed as red, green, blue from the high byte down: (255, 128, 0) becomes 0xFF8000. The
    // alpha of the text colour is not passed on.
    const std::uint32_t colour = std::uint32_t{m_textColour.red} << 16 | std::uint32_t{m_textColour.green} << 8
                                 | m_textColour.blue;
    AggScope scope(*this);
    // Needs the scope opened just before, which attaches the canvas buffer to the target. Being
    // destroyed in reverse order, the loan takes the buffer from the engine before the scope
    // detaches it.
    EngineLoan loan(m_engine, scope.canvas().buffer());
    const std::string name = m_font.name.toUtf8();
    // Fonts are looked up in the engine by name, so the font data is fetched only when the name is
    // not found there.
    int index = m_engine.findFont(name);
    if (index < 0) {
        const FontData file = m_fonts.fontData(m_font);
        // The engine counts sizes in 32 bits; a larger file is no font it could load.
        if (file.data == nullptr || file.size == 0 || file.size > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
            return;
        index = m_engine.addFont(name, file.data, static_cast<std::int32_t>(file.size));
    }
    // Set for each text, because the loan puts the identity back when it ends.
    m_engine.setTransform(matrix);
    switch (m_font.antiAliasing) {
    case kelm::GaugeFont::AntiAliasingOn:
        m_engine.setAntiAlias(true);
        break;
    case kelm::GaugeFont::AntiAliasingOff:
        m_engine.setAntiAlias(false);
        break;
    default:
        m_engine.setAntiAlias(m_textAntiAliasDefault);
        break;
    }
    // The glyphs blend into the buffer directly: the clip of a partial redraw holds them too.
    m_engine.setClip(m_clip.width > 0 && m_clip.height > 0
                         ? std::optional<agg::rect_i>(agg::rect_i(m_clip.x, m_clip.y, m_clip.x + m_clip.width,
                                                                  m_clip.y + m_clip.height))
                         : std::nullopt);
    m_engine.drawText(index, text.toUtf8(), m_font.size, toInt(x), toInt(y), colour, m_font.freetypeFaceIndex);
}

// AGG scopes.

GaugeRenderer::Canvas& GaugeRenderer::beginAggRendering()
{
    // Only the outermost scope moves the pixels from the surface to the canvas; nested scopes draw
    // on the canvas already attached.
    if (m_aggNesting == 0 && m_target != nullptr) {
        // The surface must not draw while AGG writes its pixels.
        m_surface.release();
        if (!m_target->empty())
            m_canvas.attach(m_target->data(), static_cast<unsigned>(m_target->width()),
                            static_cast<unsigned>(m_target->height()), m_target->stride());
    }
    // Done for nested scopes too, so a clip changed since the outer scope opened takes effect when
    // the next one begins.
    if (m_clip.width > 0 && m_clip.height > 0) {
        // The far edges are added as doubles, so a large clip position cannot overflow int.
        m_canvas.setClipBox(m_clip.x, m_clip.y, double(m_clip.x) + m_clip.width, double(m_clip.y) + m_clip.height);
    } else {
        // No clip box means the whole buffer; it is set all the same, so that no coordinate
        // reaches the rasterizer's integers unclipped.
        m_canvas.resetClipping();
        m_canvas.setClipBox(0.0, 0.0, double(m_canvas.buffer().width()), double(m_canvas.buffer().height()));
    }
    ++m_aggNesting;
    return m_canvas;
}

int GaugeRenderer::endAggRendering()
{
    --m_aggNesting;
    if (m_aggNesting < 0)
        throw std::runtime_error("Agg rendering count underflow");
    if (m_aggNesting == 0) {
        // Detached before the surface selects the buffer again, so the two never write it at once.
        // The surface gets the current m_target, even if it was changed while the scope was open.
        m_canvas.detach();
        if (m_target != nullptr)
            m_surface.select(*m_target);
    }
    return m_aggNesting;
}
