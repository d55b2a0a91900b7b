/*
 * Draws a zoomed picture and the marks over it along one of two paths: the graphics context when
 * there is one, else the user scale and origin of the device context. The constructor records the
 * transform it finds, each later view starts again from that record, and the destructor puts it
 * back. The last view applied also decides how the bitmap is drawn, so the transform has to be set
 * before the picture.
 */
#include "gui/layout/kelm_gui_wx_screenpaintcontext.h"

#include <wx/brush.h>

#include <cmath>
#include <vector>

namespace kelm::gui::wx {

const wxColour SelectionOutline::DarkColour(102, 102, 102);
const wxColour SelectionOutline::LightColour(204, 204, 204);

SelectionOutline::SelectionOutline()
{
    makePens();
}

// Builds new pens instead of copying them: a copied light pen would still point to the dash array
// of the other object and dangle once that is gone.
SelectionOutline::SelectionOutline(const SelectionOutline& other) : m_offset(other.m_offset)
{
    makePens();
}

SelectionOutline& SelectionOutline::operator=(const SelectionOutline& other)
{
    // Just the offset moves over; the pens here already point to this object's own dashes.
    m_offset = other.m_offset;
    return *this;
}

void SelectionOutline::makePens()
{
    // The pen keeps a pointer to the pattern, so the pattern lives in this object.
    m_dashes[0] = DashLength;
    m_dashes[1] = DashLength;
    m_dark = wxPen(DarkColour, 1, wxPENSTYLE_SOLID);
    // Round joins would leave the corner pixels half drawn.
    m_dark.SetJoin(wxJOIN_MITER);
    m_light = wxPen(LightColour, 1, wxPENSTYLE_USER_DASH);
    m_light.SetDashes(2, m_dashes);
    // Round caps would lengthen every dash by a pixel.
    m_light.SetCap(wxCAP_BUTT);
}

void SelectionOutline::draw(wxDC& dc, const wxRect& rect) const
{
    // An empty polygon skips the solid rectangle too.
    const std::vector<wxPoint> polygon = selectionOutlinePolygon(rect, m_offset);
    if (polygon.empty())
        return;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(m_dark);
    dc.DrawRectangle(rect);
    dc.SetPen(m_light);
    dc.DrawLines(static_cast<int>(polygon.size()), polygon.data());
}

ScreenPaintContext::ScreenPaintContext(wxDC& dc, Graphics graphics) : m_dc(dc)
{
    if (graphics == Graphics::Offered)
        m_graphics = dc.GetGraphicsContext();
    if (m_graphics != nullptr)
        m_baseMatrix = m_graphics->GetTransform();
    m_baseOrigin = dc.GetDeviceOrigin();
    dc.GetUserScale(&m_baseScaleX, &m_baseScaleY);
}

ScreenPaintContext::~ScreenPaintContext()
{
    resetTransform();
}

void ScreenPaintContext::applyTransform(const ViewTransform& view)
{
    m_transform = view;
    const bool exact = view.scale == 1.0 || view.scale >= 2.0;
    m_interpolation = exact ? wxINTERPOLATION_NONE : wxINTERPOLATION_GOOD;
    if (m_graphics != nullptr) {
        m_graphics->SetInterpolationQuality(m_interpolation);
        // Back to the recorded matrix first, since Translate and Scale add to the current one and
        // successive views would pile up. Translating before scaling keeps the offsets in window
        // pixels: with scale 2 and offset 10, picture x 5 lands at 10 + 2 × 5 = 20.
        m_graphics->SetTransform(m_baseMatrix);
        m_graphics->Translate(view.offsetX, view.offsetY);
        m_graphics->Scale(view.scale, view.scale);
        return;
    }
    m_dc.SetUserScale(m_baseScaleX * view.scale, m_baseScaleY * view.scale);
    m_dc.SetDeviceOrigin(saturatingInt(m_baseOrigin.x + std::trunc(view.offsetX)),
                         saturatingInt(m_baseOrigin.y + std::trunc(view.offsetY)));
}

void ScreenPaintContext::resetTransform()
{
    applyTransform(ViewTransform{});
}

void ScreenPaintContext::drawBitmap(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return;
    if (m_graphics == nullptr) {
        m_dc.DrawBitmap(bitmap, 0, 0, false);
        return;
    }
    // On false the call below has to draw the picture.
    if (m_interpolation == wxINTERPOLATION_NONE && drawUnsmoothed(*m_graphics, bitmap))
        return;
    m_graphics->DrawBitmap(bitmap, 0, 0, bitmap.GetWidth(), bitmap.GetHeight());
}

void ScreenPaintContext::clear(const wxColour& colour)
{
    m_dc.SetBackground(wxBrush(colour));
    m_dc.Clear();
}

void ScreenPaintContext::drawSelectionOutline(const wxRect& rect)
{
    m_outline.draw(m_dc, rect);
}

void drawResizeHandles(wxDC& dc, const ResizeHandles& handles, const wxColour& highlight)
{
    if (handles.isEmpty())
        return;
    // Mitred: round joins would leave the corner pixels half drawn.
    wxPen line(highlight, 1, wxPENSTYLE_SOLID);
    line.SetJoin(wxJOIN_MITER);
    wxPen border(*wxWHITE, 1, wxPENSTYLE_SOLID);
    border.SetJoin(wxJOIN_MITER);
    dc.SetPen(line);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(handles.frameLine());
    // The handles come after the frame, so that their filled rectangles cover its line.
    dc.SetPen(border);
    dc.SetBrush(wxBrush(highlight));
    for (const ResizeHandle& handle : handles.handles())
        dc.DrawRectangle(handle.rect);
}

} // namespace kelm::gui::wx
