/*
 * Shows a bitmap, scaled and offset by the zoomed window's view, on an inner panel that does all
 * the painting. The setters and viewChanged only store state and invalidate the panel; the paint
 * event then redraws everything through paintInner. Checkerboard and border are placed with
 * bitmapRect, while the bitmap is drawn under the matching view transform, so both must use the
 * same effective view.
 */
#include "gui/layout/kelm_gui_wx_zoomedbitmapview.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/layout/kelm_gui_wx_screenpaintcontext.h"
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/pen.h>

namespace kelm::gui::wx {

namespace {

constexpr int ScrollStep = 16;

// Clips at the right and bottom edges only, so x0 and y0 must not be negative.
void fillSquare(wxImage& image, int x0, int y0, int side, const wxColour& colour)
{
    for (int y = y0; y < y0 + side && y < image.GetHeight(); ++y) {
        for (int x = x0; x < x0 + side && x < image.GetWidth(); ++x)
            image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    }
}

} // namespace

const wxColour ZoomedBitmapView::CheckerboardGrey(191, 191, 191);

// Paints the tile grey, then two white squares on the diagonal: size 16 gives white at 0 to 7 and
// at 8 to 15 in both directions. A size of 0 or less gives an invalid image, which paintInner
// checks for.
wxImage checkerboardTile(int size)
{
    if (size <= 0)
        return {};
    wxImage tile(size, size);
    fillSquare(tile, 0, 0, size, ZoomedBitmapView::CheckerboardGrey);
    const int half = size / 2;
    fillSquare(tile, 0, 0, half, *wxWHITE);
    fillSquare(tile, half, half, half, *wxWHITE);
    return tile;
}

ZoomedBitmapView::ZoomedBitmapView(wxWindow* parent, long style) : ZoomedWindow(parent, style)
{
    m_innerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                               L"panel");
    // Tells the toolkit that the paint handler draws the whole background itself.
    m_innerPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    setTarget(m_innerPanel);
    SetScrollRate(ScrollStep, ScrollStep);
    viewChanged.connect(this, [this] { m_innerPanel->Refresh(false); });
    updateContentSize();
    m_innerPanel->Bind(wxEVT_PAINT, &ZoomedBitmapView::onInnerPaint, this);
    m_innerPanel->Bind(wxEVT_ERASE_BACKGROUND, &ZoomedBitmapView::onInnerErase, this);
}

ZoomedBitmapView::~ZoomedBitmapView()
{
    // The panel is a child: it may paint again while the zoomed window goes.
    m_innerPanel->Unbind(wxEVT_PAINT, &ZoomedBitmapView::onInnerPaint, this);
    m_innerPanel->Unbind(wxEVT_ERASE_BACKGROUND, &ZoomedBitmapView::onInnerErase, this);
    m_bitmap = wxBitmap();
}

void ZoomedBitmapView::setBitmap(const wxBitmap& bitmap)
{
    // Compares the shared bitmap data, not the pixels: a copy of the current bitmap is ignored, a
    // separately loaded equal one is not.
    if (m_bitmap.IsSameAs(bitmap))
        return;
    m_bitmap = bitmap;
    updateContentSize();
    Refresh(false);
    m_innerPanel->Refresh(false);
}

void ZoomedBitmapView::setShowBorder(bool show)
{
    m_showBorder = show;
    m_innerPanel->Refresh(false);
}

void ZoomedBitmapView::setShowCheckerboard(bool show)
{
    m_showCheckerboard = show;
    m_innerPanel->Refresh(false);
}

void ZoomedBitmapView::setZoom(double scale)
{
    ZoomedWindow::setZoom(scale);
}

void ZoomedBitmapView::updateContentSize()
{
    // Without a valid bitmap the content is 0x0, so no old extent lingers.
    setContentSize(m_bitmap.IsOk() ? m_bitmap.GetSize() : wxSize(0, 0));
}

// The bitmap's place in window pixels: 200x100 at zoom 1.5 and offset (10, 20) gives (10, 20, 300,
// 150).
wxRect ZoomedBitmapView::bitmapRect() const
{
    const ZoomedView& view = effectiveView();
    const wxSize size = m_bitmap.IsOk() ? m_bitmap.GetSize() : wxSize(0, 0);
    return {saturatingInt(view.offsetX), saturatingInt(view.offsetY), saturatingInt(size.x * view.zoom),
            saturatingInt(size.y * view.zoom)};
}

// Draws back to front, so the checkerboard shows only where the bitmap is transparent.
void ZoomedBitmapView::paintInner(wxDC& dc)
{
    ScreenPaintContext context(dc);
    context.clear(GetBackgroundColour());
    const wxRect area = bitmapRect();
    // Drawn in window pixels: on GTK the device context draws through the graphics context, so
    // the view's transform applies only while the bitmap is drawn.
    if (m_showCheckerboard) {
        // The zoom is not an input here, so the squares do not grow with the bitmap.
        const wxImage tile = checkerboardTile(checkerboardTileSize(scalePercentOf(dc)));
        if (tile.IsOk()) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxBitmap(tile)));
            dc.DrawRectangle(area);
        }
    }
    if (m_showBorder) {
        dc.SetPen(*wxGREY_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // One pixel larger on each side, so the bitmap drawn next does not cover the line.
        dc.DrawRectangle(wxRect(area).Inflate(1));
    }
    if (m_bitmap.IsOk()) {
        const ZoomedView& view = effectiveView();
        context.applyTransform(ViewTransform{view.zoom, view.offsetX, view.offsetY});
        context.drawBitmap(m_bitmap);
        context.resetTransform();
    }
}

void ZoomedBitmapView::onInnerPaint(wxPaintEvent& /*event*/)
{
    BufferedPaintDC dc(m_paintBuffer, m_innerPanel);
    PrepareDC(dc);
    paintInner(dc);
}

// Not skipping the event keeps the default erase from running.
void ZoomedBitmapView::onInnerErase(wxEraseEvent& /*event*/)
{
    // Painting covers everything: erasing first would only flicker.
}

} // namespace kelm::gui::wx
