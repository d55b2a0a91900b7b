// One bitmap in a zoomable, scrollable view, optionally on a checkerboard (so that transparent
// parts show) and with a one-pixel border: the graphics library's bitmap panel, the resize
// dialog, the font dialog and the simulator's screen show their pictures in it. The view is a
// zoom control's target.
#pragma once

#include "gui/layout/kelm_gui_viewtransform.h"
#include "gui/layout/kelm_gui_wx_zoomedwindow.h"

#include <wx/bitmap.h>
#include <wx/image.h>

class wxDC;
class wxPaintEvent;
class wxEraseEvent;
class wxPanel;

namespace kelm::gui::wx {

// A t × t tile of (191, 191, 191) with white t / 2 squares at (0, 0) and (t / 2, t / 2).
wxImage checkerboardTile(int size);

class ZoomedBitmapView : public ZoomedWindow, public ZoomControlsTarget
{
public:
    static const wxColour CheckerboardGrey;   // (191, 191, 191)

    explicit ZoomedBitmapView(wxWindow* parent, long style = 0);
    ~ZoomedBitmapView() override;
    ZoomedBitmapView(const ZoomedBitmapView&) = delete;
    ZoomedBitmapView& operator=(const ZoomedBitmapView&) = delete;

    // Stores a bitmap that differs from the one shown, sets the content size from it ((0, 0)
    // for an invalid one) and repaints.
    void setBitmap(const wxBitmap& bitmap);
    const wxBitmap& bitmap() const noexcept { return m_bitmap; }
    void setShowBorder(bool show);
    bool showBorder() const noexcept { return m_showBorder; }
    void setShowCheckerboard(bool show);
    bool showCheckerboard() const noexcept { return m_showCheckerboard; }

    // The window the view scrolls and scales, named "panel"; the bitmap is painted on it.
    wxPanel* innerPanel() const noexcept { return m_innerPanel; }
    // The bitmap's rectangle in the paint context of the inner panel.
    wxRect bitmapRect() const;

    // ZoomControlsTarget: the zoomed window's scale and fit mode.
    double zoom() const override { return ZoomedWindow::zoom(); }
    void setZoom(double scale) override;
    bool isFitMode() const override { return fitMode(); }
    void setFitMode(bool on) override { ZoomedWindow::setFitMode(on); }

    // The inner panel's picture on dc, which the caller prepared for the scroll position: the
    // background, the checkerboard under the bitmap's rectangle, the border around it, then the
    // bitmap through the view's transform.
    void paintInner(wxDC& dc);

    // --- Event handlers; tests call them directly.
    void onInnerPaint(wxPaintEvent& event);
    void onInnerErase(wxEraseEvent& event);

private:
    void updateContentSize();

    wxPanel* m_innerPanel = nullptr;
    wxBitmap m_bitmap;
    bool m_showBorder = false;
    bool m_showCheckerboard = false;
    // The inner panel's paint buffer.
    wxBitmap m_paintBuffer;
};

} // namespace kelm::gui::wx
