#include "gui/paint/kelm_gui_selfpaint.h"

#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <agg_arc.h>
#include <agg_array.h>
#include <agg_conv_stroke.h>
#include <agg_rounded_rect.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelm::gui::wx {

namespace {

agg::rgba8 aggColour(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue(), 255};
}

// Fills shape with a vertical gradient from top at y1 to bottom at y2, clamped beyond.
template <class VertexSource>
void fillVerticalGradient(PixelCanvas& canvas, VertexSource& shape, const wxColour& top, const wxColour& bottom,
                          double y1, double y2)
{
    AggBitmap<PixelCanvas::Format>& agg = canvas.agg();
    if (!agg.attached())
        return;
    using Lut = agg::pod_auto_array<agg::rgba8, 256>;
    Lut lut;
    const agg::rgba8 from = aggColour(top);
    const agg::rgba8 to = aggColour(bottom);
    for (unsigned i = 0; i < Lut::size(); ++i)
        lut[i] = from.gradient(to, i / double(Lut::size() - 1));
    // Gradient space runs 0 ... 255 along y; a span below a pixel would divide by nothing.
    const double span = std::max(y2 - y1, 1.0);
    agg::trans_affine mtx = agg::trans_affine_scaling(1.0, span / 255.0) * agg::trans_affine_translation(0.0, y1);
    mtx.invert();
    using Interpolator = agg::span_interpolator_linear<>;
    Interpolator interpolator(mtx);
    agg::gradient_y function;
    agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_y, Lut> spans(interpolator, function, lut, 0.0, 255.0);
    agg::span_allocator<agg::rgba8> allocator;
    agg.rasterizer().reset();
    agg.rasterizer().add_path(shape);
    agg::render_scanlines_aa(agg.rasterizer(), agg.scanline(), agg.base(), allocator, spans);
}

double fraction(double value) { return value - std::floor(value); }

} // namespace

// --- The pixel buffer. ---

PixelCanvas::PixelCanvas(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4, 0)
{
    if (!empty())
        m_agg.attach(m_pixels.data(), static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), m_width * 4);
}

void PixelCanvas::clear(const wxColour& colour) { fillRect(0, 0, m_width, m_height, colour); }

void PixelCanvas::fillRect(int x1, int y1, int x2, int y2, const wxColour& colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    x1 = std::clamp(x1, 0, m_width);
    x2 = std::clamp(x2, 0, m_width);
    y1 = std::clamp(y1, 0, m_height);
    y2 = std::clamp(y2, 0, m_height);
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            std::uint8_t* const p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
            p[0] = colour.Red();
            p[1] = colour.Green();
            p[2] = colour.Blue();
            p[3] = 255;
        }
}

void PixelCanvas::outlineRect(int x1, int y1, int x2, int y2, const wxColour& colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x1 == x2 || y1 == y2)
        return;
    fillRect(x1, y1, x2, y1 + 1, colour);
    fillRect(x1, y2 - 1, x2, y2, colour);
    fillRect(x1, y1, x1 + 1, y2, colour);
    fillRect(x2 - 1, y1, x2, y2, colour);
}

wxColour PixelCanvas::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {0, 0, 0};
    const std::uint8_t* const p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    return {p[0], p[1], p[2]};
}

wxImage PixelCanvas::toImage() const
{
    if (empty())
        return {};
    wxImage image(m_width, m_height, false);
    unsigned char* rgb = image.GetData();
    const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    for (std::size_t i = 0; i < count; ++i) {
        rgb[i * 3] = m_pixels[i * 4];
        rgb[i * 3 + 1] = m_pixels[i * 4 + 1];
        rgb[i * 3 + 2] = m_pixels[i * 4 + 2];
    }
    return image;
}

void PixelCanvas::copyInto(wxBitmap& bitmap) const
{
    if (empty() || !bitmap.IsOk())
        return;
    const wxBitmap pixels(toImage());
    wxMemoryDC dc(bitmap);
    dc.DrawBitmap(pixels, 0, 0, false);
}

// --- Task button. ---

wxSize taskButtonSize(const TaskButtonMeasures& measures)
{
    int width = 10;
    int height = 10;
    if (measures.icon.x > 0 && measures.icon.y > 0)
        width += measures.icon.x + 5;
    height += measures.title.y;
    int column = measures.title.x + 42;
    if (measures.hasNote) {
        height += 5 + measures.note.y;
        column = std::max(column, measures.note.x + 24);
    }
    if (measures.hasDetail) {
        height += 5 + measures.detail.y;
        column = std::max(column, measures.detail.x + 24);
    }
    width += column;
    height += measures.charHeight / 2;
    return {width, height};
}

std::vector<String> splitNoteLines(const String& note)
{
    std::vector<String> lines;
    if (note.empty())
        return lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = note.find(L'\n', start);
        if (end == String::npos) {
            lines.push_back(note.substr(start));
            return lines;
        }
        lines.push_back(note.substr(start, end - start));
        start = end + 1;
    }
}

TaskButtonLook taskButtonLook(bool hovered, bool focused, bool dark)
{
    TaskButtonLook look;
    look.dark = dark;
    if (dark) {
        look.background = systemColour(12);
        if (hovered) {
            look.darkFill = systemColour(16);
            look.darkOutline = systemColour(focused ? 13 : 16);
        } else if (focused) {
            look.darkFill = systemColour(15);
            look.darkOutline = systemColour(13);
        }
        return look;
    }
    look.background = *wxWHITE;
    if (hovered && focused)
        look.frame = TaskButtonFrame{wxColour(0x7D, 0xA2, 0xCE), wxColour(0xDD, 0xEC, 0xFD), wxColour(0xC2, 0xDC, 0xFD),
                                     wxColour(0xEB, 0xF4, 0xFD), wxColour(0xDB, 0xEA, 0xFD)};
    else if (hovered)
        look.frame = TaskButtonFrame{wxColour(0xB9, 0xD7, 0xFC), wxColour(0xFD, 0xFE, 0xFF), wxColour(0xF3, 0xF8, 0xFF),
                                     wxColour(0xFD, 0xFE, 0xFF), wxColour(0xF3, 0xF8, 0xFF)};
    else if (focused)
        look.frame = TaskButtonFrame{wxColour(0xDA, 0xDA, 0xDA), wxColour(0xF9, 0xF9, 0xF9), wxColour(0xF1, 0xF1, 0xF1),
                                     wxColour(0xFB, 0xFB, 0xFC), wxColour(0xF1, 0xF1, 0xF1)};
    return look;
}

void drawTaskButtonFrame(PixelCanvas& canvas, const TaskButtonLook& look)
{
    const int w = canvas.width();
    const int h = canvas.height();
    canvas.clear(look.background);
    if (look.dark) {
        if (look.darkFill) {
            canvas.clear(*look.darkFill);
            canvas.outlineRect(0, 0, w, h, look.darkOutline);
        }
        return;
    }
    if (!look.frame || canvas.empty())
        return;
    const TaskButtonFrame& frame = *look.frame;
    agg::path_storage fill;
    fill.move_to(2.0, 2.0);
    fill.line_to(w - 2.0, 2.0);
    fill.line_to(w - 2.0, h - 2.0);
    fill.line_to(2.0, h - 2.0);
    fill.close_polygon();
    fillVerticalGradient(canvas, fill, frame.fillTop, frame.fillBottom, 2.0, h - 2.0);

    agg::rounded_rect inner(1.5, 1.5, w - 1.5, h - 1.5, 1.0);
    inner.normalize_radius();
    agg::conv_stroke<agg::rounded_rect> innerLine(inner);
    innerLine.width(1.0);
    fillVerticalGradient(canvas, innerLine, frame.innerTop, frame.innerBottom, 1.5, h - 1.5);

    agg::rounded_rect outer(0.5, 0.5, w - 0.5, h - 0.5, 2.0);
    outer.normalize_radius();
    AggBitmap<PixelCanvas::Format>& agg = canvas.agg();
    agg.setStrokeWidth(1.0);
    agg.setColour({frame.outer.Red(), frame.outer.Green(), frame.outer.Blue(), 255});
    agg.stroke(outer);
}

// --- Tool-bar tools. ---

wxColour toolStateColour(int state, bool sticky, const wxColour& highlight, const wxColour& checked,
                         const wxColour& face)
{
    if ((state & (ToolStatePressed | ToolStateDisabled)) != 0)
        return highlight;
    const bool hot = (state & ToolStateHover) != 0 || sticky;
    const bool isChecked = (state & ToolStateChecked) != 0;
    if (hot && isChecked)
        return BlendColour(BlendColour(highlight, checked, 0.7), face, 0.2);
    if (hot)
        return highlight;
    if (isChecked)
        return checked;
    return highlight;
}

bool toolHasBackground(int state, bool sticky)
{
    return sticky || (state & (ToolStatePressed | ToolStateHover | ToolStateChecked)) != 0;
}

// --- Busy arc. ---

wxColour throbberColour(const wxColour& background)
{
    const double luma = 0.587 * background.Green() + 0.299 * background.Red() + 0.114 * background.Blue();
    const int base = static_cast<int>(255.0 - luma) >= 128 ? 255 : 0;
    const auto half = [base](int channel) {
        return static_cast<unsigned char>(static_cast<int>(base + (channel - base) * 0.5));
    };
    // Alpha of the base is opaque.
    return {half(background.Red()), half(background.Green()), half(background.Blue()),
            static_cast<unsigned char>(static_cast<int>(255 + (background.Alpha() - 255) * 0.5))};
}

ThrobberGeometry throbberGeometry(int width, int height)
{
    ThrobberGeometry g;
    const double d = std::max(std::min(width, height), 0);
    g.centreX = width / 2.0;
    g.centreY = height / 2.0;
    g.lineWidth = std::max(1.5, d * 0.1);
    g.radius = (d - g.lineWidth) / 2.0;
    return g;
}

ThrobberAngles throbberAngles(std::uint32_t milliseconds)
{
    constexpr double pi = std::numbers::pi;
    const double now = milliseconds;
    const double f = fraction(now / ThrobberFastPeriod);
    const double s = fraction(now / ThrobberSlowPeriod);
    ThrobberAngles a;
    a.start = (1.0 - std::cos(pi * f)) * pi + 2.0 * pi * s;
    a.end = (1.0 - std::cos(pi * fraction(f + 0.7))) * pi + 2.0 * pi * s;
    if (a.start < a.end)
        a.start += 2.0 * pi;
    return a;
}

void drawThrobber(PixelCanvas& canvas, const wxColour& background, bool running, const wxColour& colour,
                  std::uint32_t milliseconds)
{
    canvas.clear(background);
    if (!running || canvas.empty())
        return;
    const ThrobberGeometry g = throbberGeometry(canvas.width(), canvas.height());
    if (g.radius <= 0.0)
        return;
    const ThrobberAngles a = throbberAngles(milliseconds);
    agg::arc arc(g.centreX, g.centreY, g.radius, g.radius, a.start, a.end, false);
    AggBitmap<PixelCanvas::Format>& agg = canvas.agg();
    agg.setStrokeWidth(g.lineWidth);
    agg.setColour({colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()});
    agg.stroke(arc);
}

} // namespace kelm::gui::wx
