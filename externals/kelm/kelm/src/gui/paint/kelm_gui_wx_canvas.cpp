/*
 * Keeps a window's picture in two cached bitmaps and copies the finished one to the screen.
 * Invalidation only sets dirty flags and a dirty rectangle and asks for a refresh; the drawing
 * happens in the paint that follows. There the layers are sized to the client area, the base is
 * rendered, its pixels are copied under the overlay, the overlay is drawn on top and the result is
 * blitted. The order matters, since the overlay delegate draws over whatever its bitmap already
 * holds.
 */
#include "gui/paint/kelm_gui_wx_canvas.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>
#include <wx/region.h>

#include <algorithm>

namespace kelm::gui::wx {

bool LayerBitmap::resize(int width, int height, int depth)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool changed = width != m_width || height != m_height;
    const bool grows = width > m_maxWidth || height > m_maxHeight;
    // A bitmap that could not be made is tried again at the next request.
    const bool missing = !m_bitmap.IsOk() && width > 0 && height > 0;
    // The allocation grows per side: 800 by 600 followed by 600 by 900 makes an 800 by 900 bitmap,
    // while the logical size is 600 by 900.
    if (grows || missing) {
        m_maxWidth = std::max(m_maxWidth, width);
        m_maxHeight = std::max(m_maxHeight, height);
        m_bitmap = wxBitmap();
        const long long pixels = static_cast<long long>(m_maxWidth) * m_maxHeight;
        // The product is taken in 64 bits so that it cannot overflow int. Forgetting the largest
        // sides lets a later, smaller request count as growth and get a bitmap: 10000 by 7000 is
        // refused, and 800 by 600 after it is made.
        if (pixels > MaxPixels) {
            m_maxWidth = 0;
            m_maxHeight = 0;
        } else if (pixels > 0) {
            m_bitmap.Create(m_maxWidth, m_maxHeight, depth);
            if (depth == 32 && m_bitmap.IsOk())
                m_bitmap.UseAlpha();
        }
    }
    m_width = width;
    m_height = height;
    return changed;
}

void LayerBitmap::release()
{
    if (m_bitmap.IsOk())
        m_bitmap = wxBitmap();
    m_maxWidth = 0;
    m_maxHeight = 0;
    m_width = 0;
    m_height = 0;
}

void copyRectToDC(const wxBitmap& bitmap, wxDC& dc, const wxRect& rect)
{
    if (!bitmap.IsOk() || rect.IsEmpty())
        return;
    wxMemoryDC source;
    // Selecting as a source accepts a const bitmap, which is only read here.
    source.SelectObjectAsSource(bitmap);
    dc.Blit(rect.x, rect.y, rect.width, rect.height, &source, rect.x, rect.y, wxCOPY, false);
}

void copyRectBetweenBitmaps(const wxBitmap& source, wxBitmap& target, const wxRect& rect)
{
    if (!source.IsOk() || !target.IsOk() || rect.IsEmpty())
        return;
    // This DC lets go of target when the function returns, so a draw delegate can select the same
    // bitmap afterwards.
    wxMemoryDC to(target);
    copyRectToDC(source, to, rect);
}

void CanvasLayer::resize(const wxSize& size)
{
    if (!draw) {
        bitmap.release();
        return;
    }
    if (bitmap.resize(size.x, size.y, 24))
        dirty = true;
}

bool CanvasLayer::render()
{
    // A layer whose bitmap is invalid stays dirty, so it is drawn once a later paint manages to
    // allocate it.
    if (!dirty || !draw || !bitmap.isValid())
        return false;
    draw(bitmap.bitmap(), bitmap.size());
    dirty = false;
    return true;
}

void Canvas::attach(wxWindow* window, CanvasDraw base, CanvasDraw overlay)
{
    m_window = window;
    m_baseLayer.window = window;
    m_overlayLayer.window = window;
    m_baseLayer.draw = std::move(base);
    m_overlayLayer.draw = std::move(overlay);
    if (window != nullptr) {
        if (!m_eraseEnabled)
            window->SetBackgroundStyle(wxBG_STYLE_PAINT);
        window->Bind(wxEVT_SIZE, &Canvas::onSize, this);
        window->Bind(wxEVT_PAINT, &Canvas::onPaint, this);
        window->Bind(wxEVT_ERASE_BACKGROUND, &Canvas::onEraseBackground, this);
    }
    // Runs with a null window too: both layers become dirty and the dirty rectangle is emptied,
    // with nothing to refresh.
    invalidateAll();
}

void Canvas::invalidate()
{
    m_overlayLayer.dirty = true;
    wxWindow* const window = m_window.get();
    if (window == nullptr) {
        m_dirtyRect = wxRect(0, 0, 0, 0);
        return;
    }
    m_dirtyRect = wxRect(wxPoint(0, 0), window->GetClientSize());
    // False asks for no background erase, as the paint covers the area itself.
    window->Refresh(false);
}

void Canvas::invalidateAll()
{
    m_baseLayer.dirty = true;
    invalidate();
}

void Canvas::onSize(wxSizeEvent& event)
{
    // Skipping lets the window's other size handlers run as well.
    event.Skip();
    invalidateAll();
}

void Canvas::onPaint(wxPaintEvent&)
{
    wxWindow* const window = m_window.get();
    if (window == nullptr)
        return;
    wxPaintDC dc(window);
    paint(dc, true);
}

void Canvas::onEraseBackground(wxEraseEvent& event)
{
    wxWindow* const window = m_window.get();
    // Returning without Skip marks the event as handled, so the default erase does not run and
    // cause flicker.
    if (!m_eraseEnabled || window == nullptr)
        return;
    if (wxDC* const dc = event.GetDC()) {
        dc->SetBackground(wxBrush(window->GetBackgroundColour()));
        dc->Clear();
        window->SetBackgroundStyle(wxBG_STYLE_PAINT);
        paint(*dc, false);
    }
    // The erase path serves a single event; later ones return at the top unless setEraseEnabled
    // turns it on again.
    m_eraseEnabled = false;
}

void Canvas::paint(wxDC& dc, bool partial)
{
    wxWindow* const window = m_window.get();
    if (window == nullptr)
        return;
    const wxSize client = window->GetClientSize();
    // Taken before the layers are resized, to tell below whether this paint changed the overlay's
    // size.
    const wxSize overlaySize = m_overlayLayer.bitmap.size();
    m_baseLayer.resize(client);
    m_overlayLayer.resize(client);
    if (client.x <= 0 || client.y <= 0)
        return;
    // A resized overlay holds none of the base yet (a grown one is a new bitmap), whatever
    // the last invalidation covered: the size event may not have reached the canvas.
    if (m_overlayLayer.bitmap.size() != overlaySize)
        m_dirtyRect = wxRect(client);
    // The base's bitmap could not be made, so the window gets its plain background; the layers
    // stay dirty for the next paint.
    if (m_baseLayer.draw && !m_baseLayer.bitmap.isValid()) {
        dc.SetBackground(wxBrush(window->GetBackgroundColour()));
        dc.Clear();
        return;
    }

    bool drew = false;
    const LayerBitmap* shown = nullptr;
    if (m_overlayLayer.draw) {
        if (m_baseLayer.draw) {
            // The base comes first, as the copy below takes its pixels. A clean overlay skips that
            // copy and keeps its earlier picture.
            drew = m_baseLayer.render();
            if (m_overlayLayer.dirty && m_overlayLayer.bitmap.isValid()) {
                if (m_dirtyRect == wxRect(wxPoint(0, 0), client)) {
                    copyRectBetweenBitmaps(m_baseLayer.bitmap.bitmap(), m_overlayLayer.bitmap.bitmap(), wxRect(client));
                    // With the whole overlay renewed, clearing drew makes blit copy the full
                    // picture instead of the update region's box.
                    drew = false;
                } else if (m_dirtyRect.width > 0 && m_dirtyRect.height > 0) {
                    copyRectBetweenBitmaps(m_baseLayer.bitmap.bitmap(), m_overlayLayer.bitmap.bitmap(), m_dirtyRect);
                }
            }
            m_overlayLayer.render();
        } else {
            drew = m_overlayLayer.render();
        }
        shown = &m_overlayLayer.bitmap;
    } else {
        drew = m_baseLayer.render();
        // With neither delegate set, this bitmap has been released and blit fills the window with
        // its background colour.
        shown = &m_baseLayer.bitmap;
    }
    blit(dc, *shown, partial && drew);
    m_dirtyRect = wxRect(0, 0, 0, 0);
}

void Canvas::blit(wxDC& dc, const LayerBitmap& bitmap, bool partial)
{
    wxWindow* const window = m_window.get();
    const wxColour background = window != nullptr ? window->GetBackgroundColour() : *wxWHITE;
    if (!bitmap.isValid()) {
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        return;
    }
    // Uses the logical size, because the allocation may be larger and hold old pixels beyond it.
    const wxRect picture(wxPoint(0, 0), bitmap.size());
    if (partial && window != nullptr)
        copyRectToDC(bitmap.bitmap(), dc, window->GetUpdateRegion().GetBox().Intersect(picture));
    else
        copyRectToDC(bitmap.bitmap(), dc, picture);

    const wxSize client = window != nullptr ? window->GetClientSize() : bitmap.size();
    if (picture.width >= client.x && picture.height >= client.y)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    // Fills what the picture leaves uncovered, without overlap: for a 300 by 200 picture in a 400
    // by 250 client, a 300 by 50 strip below and a 100 by 250 strip at the right.
    if (picture.height < client.y)
        dc.DrawRectangle(0, picture.height, picture.width, client.y - picture.height);
    if (picture.width < client.x)
        dc.DrawRectangle(picture.width, 0, client.x - picture.width, client.y);
}

} // namespace kelm::gui::wx
