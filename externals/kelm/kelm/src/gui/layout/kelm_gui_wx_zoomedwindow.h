// A scrolled window showing a content of a fixed logical size at a zoom: one the user chose,
// or in fit mode the one that shows the whole content. A content smaller than the window is
// centred. The window draws nothing of the content: the classes built on it draw with its
// zoom, offsets and scroll origin. The arithmetic is in kelm_gui_wx_zoomedwindowgeometry.h.
#pragma once

#include "core/kelm_signal.h"
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"
#include "gui/layout/kelm_gui_wx_zoomedwindowgeometry.h"

#include <wx/weakref.h>

namespace kelm::gui::wx {

class ZoomedWindow : public ScrolledWindow
{
public:
    // Both scroll bars are always added to style.
    explicit ZoomedWindow(wxWindow* parent, long style = 0);
    ~ZoomedWindow() override;
    ZoomedWindow(const ZoomedWindow&) = delete;
    ZoomedWindow& operator=(const ZoomedWindow&) = delete;

    // The window whose contents scroll and whose size is followed; null gives this window.
    void setTarget(wxWindow* target);
    void setContentSize(const wxSize& size);
    const wxSize& contentSize() const noexcept { return m_contentSize; }
    // Leaves fit mode (fitModeChanged when it was on). A zoom that is not positive and finite
    // is taken as 1.
    virtual void setZoom(double zoom);
    // Nothing when unchanged; else viewChanged, then fitModeChanged.
    void setFitMode(bool fit);
    bool fitMode() const noexcept { return m_fitMode; }
    void setView(double zoom, double offsetX, double offsetY);
    void setViewAt(const wxPoint& point);

    double zoom() const noexcept { return m_effective.zoom; }
    const ZoomedView& requestedView() const noexcept { return m_requested; }
    const ZoomedView& effectiveView() const noexcept { return m_effective; }
    const wxPoint& scrollOrigin() const noexcept { return m_scrollOrigin; }
    wxSize scaledContentSize() const { return wx::scaledContentSize(m_contentSize, m_effective.zoom); }
    wxRect contentToView(const wxRect& rect) const { return wx::contentToView(rect, m_effective); }
    wxPoint viewToContent(const wxPoint& point) const { return wx::viewToContent(point, m_scrollOrigin, m_effective); }

    // --- Event handlers; tests call them directly.
    virtual void onTargetSize(wxSizeEvent& event);
    virtual void onSize(wxSizeEvent& event);
    virtual void onScroll(wxScrollWinEvent& event);

    Signal<> fitModeChanged;
    Signal<> viewChanged;

protected:
    virtual void updateVirtualSize();
    virtual void updateOffsets();
    void updateZoom();

private:
    // The size the zoom works over: the target's client area.
    wxSize clientArea() const;
    void bindTarget(wxWindow* target);

    wxSize m_contentSize{0, 0};
    bool m_fitMode = false;
    ZoomedView m_requested;
    ZoomedView m_effective;
    wxPoint m_scrollOrigin{0, 0};
    wxWeakRef<wxWindow> m_sizeTarget;
};

} // namespace kelm::gui::wx
