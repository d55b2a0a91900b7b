// Painting a window from two off-screen layers: a base for content that is dear to draw and
// changes seldom, and an overlay for what changes often, drawn on a copy of the base. Each layer
// redraws only when dirty; the window is painted by copying the finished bitmap.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>

class wxDC;

namespace kelm::gui::wx {

// A bitmap whose allocation only grows: resizing a window back and forth reallocates nothing.
// Its logical size is the last request.
class LayerBitmap
{
public:
    // Requests above this many pixels cannot be made: the bitmap is left invalid.
    static constexpr long long MaxPixels = 64LL * 1024 * 1024;

    // Keeps the largest width and height requested so far; when the request exceeds them the
    // bitmap is made again at the new largest size with depth (32 has an alpha channel). The
    // logical size becomes the request. True when the logical size changed.
    bool resize(int width, int height, int depth = 24);
    // Replaces a valid bitmap by an invalid one; the largest size is forgotten with it.
    void release();

    bool isValid() const { return m_bitmap.IsOk(); }
    wxBitmap& bitmap() noexcept { return m_bitmap; }
    const wxBitmap& bitmap() const noexcept { return m_bitmap; }
    wxSize size() const noexcept { return {m_width, m_height}; }
    wxSize allocatedSize() const noexcept { return {m_maxWidth, m_maxHeight}; }

private:
    wxBitmap m_bitmap;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    int m_width = 0;
    int m_height = 0;
};

// Copies one rectangle to the same place, with wxCOPY and no mask.
void copyRectToDC(const wxBitmap& bitmap, wxDC& dc, const wxRect& rect);
void copyRectBetweenBitmaps(const wxBitmap& source, wxBitmap& target, const wxRect& rect);

// Draws a layer: the bitmap (its allocation may be larger) and the size to fill.
using CanvasDraw = std::function<void(wxBitmap& bitmap, const wxSize& size)>;

struct CanvasLayer
{
    bool dirty = true;
    CanvasDraw draw;
    wxWindow* window = nullptr;
    LayerBitmap bitmap;

    // Without a delegate the bitmap is dropped; otherwise it takes the size, and a changed
    // size makes the layer dirty.
    void resize(const wxSize& size);
    // Draws when dirty and there is a delegate; true when it drew.
    bool render();
};

class Canvas : public wxEvtHandler
{
public:
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Binds the window's size, paint and erase events to this canvas (unless eraseEnabled,
    // the window gets the paint background style), then invalidateAll. Either delegate may
    // be empty.
    void attach(wxWindow* window, CanvasDraw base, CanvasDraw overlay);

    // The overlay is drawn again over the unchanged base on the next paint.
    void invalidate();
    // Both layers.
    void invalidateAll();

    // Paints the window's picture onto dc (a paint DC or any other). Partial: only the bounding
    // box of the window's update region is copied, when a layer was drawn.
    void paint(wxDC& dc, bool partial);

    void setEraseEnabled(bool enabled) noexcept { m_eraseEnabled = enabled; }
    bool eraseEnabled() const noexcept { return m_eraseEnabled; }

    wxWindow* window() const { return m_window.get(); }
    const CanvasLayer& baseLayer() const noexcept { return m_baseLayer; }
    const CanvasLayer& overlayLayer() const noexcept { return m_overlayLayer; }
    const wxRect& dirtyRect() const noexcept { return m_dirtyRect; }

    void onSize(wxSizeEvent& event);
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);

private:
    void blit(wxDC& dc, const LayerBitmap& bitmap, bool partial);

    wxWeakRef<wxWindow> m_window;
    CanvasLayer m_baseLayer;
    CanvasLayer m_overlayLayer;
    wxRect m_dirtyRect{0, 0, 0, 0};
    bool m_eraseEnabled = false;
};

} // namespace kelm::gui::wx
