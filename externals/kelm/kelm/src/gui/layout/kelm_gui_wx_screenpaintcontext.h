// Painting a zoomed picture: a device context, the graphics context the platform offers over it
// (on GTK every device context draws through Cairo and offers one), and the view transform
// applied to both, with the marching-ants outline of selected rectangles and the resize handles
// around a selection. The picture is drawn through the transform; everything else (shadows,
// outlines, handles) is drawn in window pixels with the transform reset.
//
// The context remembers the device context's own transform when it is made (the scroll
// position a scrolled window prepared) and applies every view transform on top of it, so that
// a zoomed picture scrolls with the window; resetting goes back to that transform.
#pragma once

#include "gui/layout/kelm_gui_viewtransform.h"

#include <wx/affinematrix2d.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <cstdint>

namespace kelm::gui::wx {

// The marching-ants painter: the rectangle in a solid dark pen, then a closed polygon in a light
// dashed pen that starts offset pixels along the perimeter, so that the dashes travel.
class SelectionOutline
{
public:
    static constexpr int DashLength = 4;
    static constexpr int PeriodMs = 300;
    static constexpr std::int32_t Modulus = 0x10000;
    static const wxColour DarkColour;    // (102, 102, 102)
    static const wxColour LightColour;   // (204, 204, 204)

    SelectionOutline();
    SelectionOutline(const SelectionOutline& other);
    SelectionOutline& operator=(const SelectionOutline& other);

    std::int32_t offset() const noexcept { return m_offset; }
    void setOffset(std::int32_t offset) noexcept { m_offset = offset; }
    // The offset of a steady millisecond clock (selectionOutlineOffset).
    void setClock(std::int64_t milliseconds) noexcept { m_offset = selectionOutlineOffset(milliseconds); }

    // With a transparent brush; leaves the pen and brush of the context changed.
    void draw(wxDC& dc, const wxRect& rect) const;

private:
    void makePens();

    // The dash pattern the light pen points to: {DashLength, DashLength}.
    wxDash m_dashes[2];
    wxPen m_dark;
    wxPen m_light;
    std::int32_t m_offset = 0;
};

class ScreenPaintContext
{
public:
    enum class Graphics
    {
        // The graphics context the device context offers, if any.
        Offered,
        // The device context alone: its user scale and device origin carry the transform.
        None,
    };

    explicit ScreenPaintContext(wxDC& dc, Graphics graphics = Graphics::Offered);
    // Resets the transform.
    ~ScreenPaintContext();
    ScreenPaintContext(const ScreenPaintContext&) = delete;
    ScreenPaintContext& operator=(const ScreenPaintContext&) = delete;

    wxDC& dc() const noexcept { return m_dc; }
    // Null on the device context path.
    wxGraphicsContext* graphics() const noexcept { return m_graphics; }
    SelectionOutline& outline() noexcept { return m_outline; }

    // Graphics context: no interpolation at a scale of exactly 1 or from 2 up (whole pixels
    // stay sharp), else the good one; the transform becomes the remembered one translated by
    // the offsets and scaled.
    // Device context: user scale (scale, scale) and the remembered device origin moved by the
    // offsets, truncated.
    void applyTransform(const ViewTransform& view);
    // Applies {1, 0, 0}.
    void resetTransform();
    const ViewTransform& transform() const noexcept { return m_transform; }
    // The interpolation the last transform chose for the graphics context.
    wxInterpolationQuality interpolation() const noexcept { return m_interpolation; }
    // A picture rectangle through the applied transform (pageToPaint).
    wxRect mapRect(const wxRect& page) const { return pageToPaint(page, m_transform); }

    // At (0, 0) of the picture with its own size, without a mask.
    void drawBitmap(const wxBitmap& bitmap);
    // The whole context in the colour.
    void clear(const wxColour& colour);
    // The outline of a rectangle of the paint context, with the context's outline painter.
    void drawSelectionOutline(const wxRect& rect);

private:
    // Draws the bitmap at (0, 0) without smoothing where the graphics context cannot be told
    // to (Cairo in wxWidgets 3.2 ignores the interpolation quality); false where it can.
    static bool drawUnsmoothed(wxGraphicsContext& graphics, const wxBitmap& bitmap);

    wxDC& m_dc;
    wxGraphicsContext* m_graphics = nullptr;
    wxGraphicsMatrix m_baseMatrix;
    wxPoint m_baseOrigin;
    double m_baseScaleX = 1.0;
    double m_baseScaleY = 1.0;
    SelectionOutline m_outline;
    ViewTransform m_transform;
    wxInterpolationQuality m_interpolation = wxINTERPOLATION_NONE;
};

// The handles of a selection: the frame line in a 1-pixel pen of the highlight colour with no
// fill, then each handle filled in the highlight colour inside a 1-pixel white pen. Nothing for
// handles without a frame.
void drawResizeHandles(wxDC& dc, const ResizeHandles& handles, const wxColour& highlight);

} // namespace kelm::gui::wx
