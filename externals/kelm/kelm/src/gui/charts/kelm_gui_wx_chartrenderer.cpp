/*
 * Draws charts into a bitmap selected into a memory device context, mainly through a graphics
 * context created on it by begin() and dropped by end(). Pen, brush and font are kept as members,
 * so they can be set before begin() and outlast each target. Between calls the graphics context
 * holds the current pen: whatever replaces it puts it back, while the brush is set anew by each
 * fill. The dc methods draw on the device context directly, after flushing the graphics context,
 * with a pen tracked by its own flag.
 */
#include "gui/charts/kelm_gui_wx_chartrenderer.h"

#include <wx/brush.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelm::gui::wx {

namespace {

const wxString TextHeightSample = L"8y";

} // namespace

ChartRendererGC::ChartRendererGC() : m_pen(*wxBLACK, 1), m_brush(*wxBLACK, wxBRUSHSTYLE_TRANSPARENT) {}

// The context is reset by hand because members are destroyed only after this body, which would be
// after the bitmap has been deselected.
ChartRendererGC::~ChartRendererGC()
{
    m_gc.reset();
    if (m_dc.IsOk())
        m_dc.SelectObject(wxNullBitmap);
}

void ChartRendererGC::begin(wxBitmap& bitmap, const wxRect& clip)
{
    begin(bitmap);
    // Clipping comes second because it acts on the context that begin() has just created.
    this->clip(clip);
}

void ChartRendererGC::begin(wxBitmap& bitmap)
{
    // A context left from an earlier begin() must go before its bitmap is replaced.
    m_gc.reset();
    m_dc.SelectObject(bitmap);
    m_dcHasPen = false;
    m_gc.reset(wxGraphicsContext::Create(m_dc));
    if (m_gc) {
        m_gc->ResetClip();
        // A new context knows neither font nor pen, so the stored ones are handed over here;
        // without a font, text calls have nothing to draw with.
        if (m_font.IsOk())
            m_gc->SetFont(m_font, m_textColour);
        applyPen();
    }
}

void ChartRendererGC::end()
{
    // The context draws into the selected bitmap: it goes before the bitmap does.
    m_gc.reset();
    m_dc.SelectObject(wxNullBitmap);
    m_dcHasPen = false;
}

wxSize ChartRendererGC::targetSize() const
{
    return m_dc.IsOk() ? m_dc.GetSize() : wxSize(0, 0);
}

wxGraphicsContext& ChartRendererGC::context()
{
    if (m_gc)
        return *m_gc;
    // Created on first need and then kept, so text can be measured with no bitmap selected;
    // setFont() keeps its font current afterwards.
    if (!m_measuring) {
        m_measuring.reset(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
        if (m_font.IsOk())
            m_measuring->SetFont(m_font, m_textColour);
    }
    return *m_measuring;
}

void ChartRendererGC::applyPen()
{
    if (!m_gc)
        return;
    m_gc->SetPen(m_gc->CreatePen(
        wxGraphicsPenInfo(m_penColour, m_penWidth).Cap(wxCAP_PROJECTING).Join(wxJOIN_MITER)));
}

void ChartRendererGC::applyBrush()
{
    if (m_gc)
        m_gc->SetBrush(m_hasBrush ? m_brush : *wxTRANSPARENT_BRUSH);
}

// Keeps two pens, since the graphics context takes fractional widths and wxPen whole ones. Width
// 1.5 stays 1.5 for the context and becomes 2 for the device context; 0.3 stays 0.3 but becomes 1.
// NaN, infinity, zero and negative widths count as 1. The cap of 1000 keeps the rounded value
// within int and affects only the wxPen.
void ChartRendererGC::setPen(const wxColour& colour, double width)
{
    m_penColour = colour;
    m_penWidth = std::isfinite(width) && width > 0.0 ? width : 1.0;
    m_pen = wxPen(colour, std::max(1, static_cast<int>(std::lround(std::min(m_penWidth, 1000.0)))));
    m_pen.SetCap(wxCAP_PROJECTING);
    m_pen.SetJoin(wxJOIN_MITER);
    // The device context still holds the old pen; clearing the flag makes the next dc call select
    // the new one.
    m_dcHasPen = false;
    applyPen();
}

void ChartRendererGC::setBrush(const wxColour& colour)
{
    m_brush = wxBrush(colour, wxBRUSHSTYLE_SOLID);
    m_hasBrush = true;
}

void ChartRendererGC::setFont(const wxFont& font, const wxColour& colour)
{
    m_font = font;
    m_textColour = colour;
    if (m_gc)
        m_gc->SetFont(font, colour);
    if (m_measuring)
        m_measuring->SetFont(font, colour);
}

// Goes through the graphics context, so a translation or clip in force also moves or limits the
// filled area.
void ChartRendererGC::fillTarget()
{
    const wxSize size = targetSize();
    fillRectangle(0, 0, size.GetWidth(), size.GetHeight());
}

void ChartRendererGC::fillRectangle(double x, double y, double width, double height)
{
    if (!m_gc)
        return;
    // With a transparent pen the fill gets no outline; applyPen() below restores the pen that the
    // stroking methods rely on.
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    applyBrush();
    m_gc->DrawRectangle(x, y, width, height);
    applyPen();
}

void ChartRendererGC::strokeRectangle(double x, double y, double width, double height)
{
    if (!m_gc)
        return;
    // The brush is left transparent, which is harmless to later fills because they call
    // applyBrush() first.
    m_gc->SetBrush(*wxTRANSPARENT_BRUSH);
    m_gc->DrawRectangle(x, y, width, height);
}

void ChartRendererGC::fillPolygon(const wxPoint2DDouble* points, std::size_t count)
{
    if (!m_gc || count == 0)
        return;
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    applyBrush();
    m_gc->DrawLines(count, points, wxODDEVEN_RULE);
    applyPen();
}

void ChartRendererGC::strokePolygon(const wxPoint2DDouble* points, std::size_t count)
{
    if (!m_gc || count == 0)
        return;
    wxGraphicsPath path = m_gc->CreatePath();
    path.MoveToPoint(points[0]);
    for (std::size_t i = 1; i < count; ++i)
        path.AddLineToPoint(points[i]);
    // Adds the edge from the last point back to the first, so three points give three sides;
    // polyline() leaves that edge out.
    path.CloseSubpath();
    m_gc->StrokePath(path);
}

void ChartRendererGC::polyline(const wxPoint2DDouble* points, std::size_t count)
{
    if (!m_gc || count < 2)
        return;
    m_gc->StrokeLines(count, points);
}

void ChartRendererGC::polygon(const wxPoint2DDouble* points, std::size_t count)
{
    if (!m_gc || count == 0)
        return;
    // Unlike fillPolygon(), the current pen stays in place, so the shape is filled and outlined in
    // one call.
    applyBrush();
    m_gc->DrawLines(count, points, wxODDEVEN_RULE);
}

void ChartRendererGC::line(double x1, double y1, double x2, double y2)
{
    if (m_gc)
        m_gc->StrokeLine(x1, y1, x2, y2);
}

void ChartRendererGC::drawBitmap(const wxBitmap& bitmap, double x, double y)
{
    if (m_gc && bitmap.IsOk())
        m_gc->DrawBitmap(bitmap, x, y, bitmap.GetWidth(), bitmap.GetHeight());
}

void ChartRendererGC::drawText(const String& text, double x, double y)
{
    if (!m_gc)
        return;
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    m_gc->SetBrush(*wxTRANSPARENT_BRUSH);
    m_gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    m_gc->DrawText(text, x, y);
    applyPen();
}

void ChartRendererGC::drawRotatedText(const String& text, double x, double y, double angle)
{
    if (!m_gc)
        return;
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    m_gc->SetBrush(*wxTRANSPARENT_BRUSH);
    m_gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    m_gc->DrawText(text, x, y, angle);
    applyPen();
}

wxSize ChartRendererGC::textExtent(const String& text)
{
    double width = 0.0;
    double height = 0.0;
    context().GetTextExtent(text, &width, &height);
    // Fractions are cut off, so a measured width of 12.8 is returned as 12.
    return {static_cast<int>(width), static_cast<int>(height)};
}

int ChartRendererGC::textHeight()
{
    return textExtent(TextHeightSample).GetHeight();
}

void ChartRendererGC::dcLine(const wxPoint& from, const wxPoint& to)
{
    if (!m_dc.IsOk())
        return;
    // Drawing still pending in the graphics context must reach the bitmap first, or it could land
    // on top of this line.
    if (m_gc)
        m_gc->Flush();
    applyDcPen();
    m_dc.DrawLine(from, to);
}

void ChartRendererGC::applyDcPen()
{
    if (m_dcHasPen)
        return;
    m_dc.SetPen(m_pen);
    m_dcHasPen = true;
}

void ChartRendererGC::dcStrokeRectangle(int x, int y, int width, int height)
{
    if (!m_dc.IsOk())
        return;
    if (m_gc)
        m_gc->Flush();
    applyDcPen();
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_dc.DrawRectangle(x, y, width, height);
}

void ChartRendererGC::dcFillRectangle(int x, int y, int width, int height)
{
    if (!m_dc.IsOk())
        return;
    if (m_gc)
        m_gc->Flush();
    m_dc.SetPen(*wxTRANSPARENT_PEN);
    // The transparent pen has displaced the current one, so the next dc line or outline must
    // select it again.
    m_dcHasPen = false;
    m_dc.SetBrush(m_hasBrush ? m_brush : *wxTRANSPARENT_BRUSH);
    m_dc.DrawRectangle(x, y, width, height);
}

void ChartRendererGC::clip(const wxRect& rect)
{
    ChartRenderer::clip(rect);
    if (!m_gc)
        return;
    // Clip() intersects with the region in force, so without the reset successive clips could only
    // shrink it.
    m_gc->ResetClip();
    m_gc->Clip(rect.x, rect.y, rect.width, rect.height);
}

void ChartRendererGC::translate(double dx, double dy)
{
    // The matrix is replaced, not multiplied: translate(10, 0) followed by translate(5, 0) shifts
    // by 5, and translate(0, 0) removes the shift.
    if (m_gc)
        m_gc->SetTransform(m_gc->CreateMatrix(1.0, 0.0, 0.0, 1.0, dx, dy));
}

} // namespace kelm::gui::wx
