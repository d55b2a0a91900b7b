// The toolkit's scrollable window. The panel replaces native scroll bars by owner-drawn bar
// children that follow the light or dark theme, and draws its own one-pixel border because
// the native border styles are taken away from the window.
//
// wxGTK's wxScrolled drives GTK's adjustments of the native bars and never asks the window's
// SetScrollbar, so ScrolledWindow carries its own scroll helper with the wxScrolled
// operations over the panel's bars: scroll rate, virtual size, view start, scrolling by
// position, line, page and wheel, the conversions between scrolled and unscrolled positions, and
// the preparation of a device context.
#pragma once

#include "core/kelm_guardedobject.h"

#include <wx/event.h>
#include <wx/panel.h>
#include <wx/weakref.h>

namespace kelm::gui::wx {

class WindowScrollBar;

class ScrolledWindowPanel : public wxPanel, public GuardedObject
{
public:
    // What create keeps of the style: everything but the scroll-bar bits, the border bits
    // and wxALWAYS_SHOW_SB, so that GTK adds no native bars or borders of its own.
    static constexpr long KeptStyleMask = 0x201fffff;
    static constexpr int BorderWidth = 1;

    ScrolledWindowPanel() = default;
    ~ScrolledWindowPanel() override;
    ScrolledWindowPanel(const ScrolledWindowPanel&) = delete;
    ScrolledWindowPanel& operator=(const ScrolledWindowPanel&) = delete;

    // The window is made with any id, the default position and size (id, pos and size are
    // not applied); a vertical bar for wxVSCROLL or wxALWAYS_SHOW_SB, a horizontal one for
    // wxHSCROLL, while own bars are on.
    bool create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxPanelNameStr);

    // Off destroys both bars and the corner; the scrolling logic then re-adjusts through a
    // size event.
    void setOwnScrollBars(bool own);
    bool ownScrollBars() const noexcept { return m_ownScrollBars; }
    bool alwaysShowVertical() const noexcept { return m_alwaysShowVertical; }
    bool bordered() const noexcept { return m_bordered; }

    // The vertical bar for wxVERTICAL, else the horizontal one; null when not shown.
    WindowScrollBar* scrollBar(int orientation) const noexcept;
    wxPanel* cornerPanel() const noexcept { return m_cornerPanel; }

    // The vertical bar at the right edge, the horizontal one at the bottom, the corner
    // between them, all outside the bordered client area.
    void layoutScrollBars();

    // --- wxWindow, answered by the own bars.
    wxPoint GetClientAreaOrigin() const override;
    wxSize GetWindowBorderSize() const override;
    void SetScrollbar(int orientation, int position, int pageSize, int range, bool refresh = true) override;
    void SetScrollPos(int orientation, int position, bool refresh = true) override;
    int GetScrollPos(int orientation) const override;
    int GetScrollThumb(int orientation) const override;
    int GetScrollRange(int orientation) const override;
    // Moves the contents (the children but the bars) and redraws; the rect is not used.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

    // --- Event handlers; tests call them directly.
    void onSize(wxSizeEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    // The own bars' events re-sent as the window's wxEVT_SCROLLWIN_* events; any other
    // control's scroll events are passed on.
    void onScrollBarEvent(wxScrollEvent& event);
    // The erase handler's drawing, on any DC.
    void paintBackground(wxDC& dc);

protected:
    wxHitTest DoHitTest(wxCoord x, wxCoord y) const override;
    void DoGetClientSize(int* width, int* height) const override;
    void DoSetClientSize(int width, int height) override;

private:
    int verticalBarWidth() const;
    int horizontalBarHeight() const;
    void destroyBar(WindowScrollBar*& bar);
    void destroyCorner();
    // The window's size to its event handler, so that the client area and the scrolling
    // logic are recomputed.
    void sendSizeEvent();

    WindowScrollBar* m_horizontalBar = nullptr;
    WindowScrollBar* m_verticalBar = nullptr;
    wxPanel* m_cornerPanel = nullptr;
    bool m_ownScrollBars = true;
    bool m_alwaysShowVertical = false;
    bool m_bordered = false;

    wxDECLARE_EVENT_TABLE();
};

class ScrolledWindow : public ScrolledWindowPanel
{
public:
    static constexpr long DefaultStyle = wxHSCROLL | wxVSCROLL;

    ScrolledWindow();
    ScrolledWindow(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = DefaultStyle,
                   const wxString& name = wxPanelNameStr);

    // The style passes the dark-theme border rule; without either scroll bit both are added.
    bool create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = DefaultStyle,
                const wxString& name = wxPanelNameStr);

    // --- The wxScrolled operations. Positions of the view are in scroll units, the rest in
    // pixels. A scroll rate of 0 on an axis means no scrolling along it.
    void SetScrollRate(int xStep, int yStep);
    void SetScrollbars(int pixelsPerUnitX, int pixelsPerUnitY, int unitsX, int unitsY, int xPos = 0, int yPos = 0,
                       bool noRefresh = false);
    void GetScrollPixelsPerUnit(int* x, int* y) const;
    void GetViewStart(int* x, int* y) const;
    wxPoint GetViewStart() const { return m_position; }
    // -1 keeps that axis; positions are limited to what the content allows. Every scroll of
    // the view by position, line, page or bar goes through DoScroll.
    void Scroll(int x, int y) { DoScroll(x, y); }
    void Scroll(const wxPoint& pt) { DoScroll(pt.x, pt.y); }
    virtual void DoScroll(int x, int y);
    void CalcScrolledPosition(int x, int y, int* xx, int* yy) const;
    wxPoint CalcScrolledPosition(const wxPoint& pt) const;
    void CalcUnscrolledPosition(int x, int y, int* xx, int* yy) const;
    wxPoint CalcUnscrolledPosition(const wxPoint& pt) const;
    virtual void DoPrepareDC(wxDC& dc);
    void PrepareDC(wxDC& dc) override { DoPrepareDC(dc); }
    // The window whose contents scroll; null or this window gives the window itself.
    void SetTargetWindow(wxWindow* target);
    wxWindow* GetTargetWindow() const;
    // Scroll units per axis and per page from the virtual size and the target's client size.
    virtual void AdjustScrollbars();
    // Off: the axis is redrawn instead of moved when it scrolls.
    void EnableScrolling(bool xScrolling, bool yScrolling);
    int GetScrollPageSize(int orientation) const;
    void SetScrollPageSize(int orientation, int pageSize);
    int GetScrollLines(int orientation) const;
    bool ScrollLines(int lines) override;
    bool ScrollPages(int pages) override;

    // The view start in pixels.
    wxPoint viewOriginPixels() const;

    // --- Event handlers; tests call them directly.
    void onScrollWin(wxScrollWinEvent& event);
    void onScrolledSize(wxSizeEvent& event);
    void onTargetSize(wxSizeEvent& event);
    // The wheel over the target window scrolls by lines or pages.
    void onMouseWheel(wxMouseEvent& event);

protected:
    void DoSetVirtualSize(int x, int y) override;
    // Both paths of SetToolTip: a new tip object, or new text for the one there is.
    void DoSetToolTip(wxToolTip* tip) override;
    void DoSetToolTipText(const wxString& tip) override;

private:
    static int axisIndex(int orientation) noexcept { return orientation == wxVERTICAL ? 1 : 0; }
    // The view position along the event's axis that the event asks for, within the content.
    int scrollTarget(const wxScrollWinEvent& event) const;
    // Moves the target's contents from the view position from to the current one.
    void moveView(const wxPoint& from);
    void movePixels(int dx, int dy);
    int maxPosition(int axis) const;
    int pixelsPerUnit(int axis) const noexcept { return axis == 0 ? m_pixelsPerUnit.x : m_pixelsPerUnit.y; }
    int position(int axis) const noexcept { return axis == 0 ? m_position.x : m_position.y; }

    wxPoint m_pixelsPerUnit{0, 0};
    wxPoint m_position{0, 0};
    int m_lines[2] = {0, 0};
    int m_pageSize[2] = {0, 0};
    bool m_scrollingEnabled[2] = {true, true};
    wxWeakRef<wxWindow> m_target;
    // AdjustScrollbars re-entered through the size event of a bar that came or went.
    // Wheel rotation not yet turned into steps.
    int m_wheelRotation = 0;
    bool m_adjusting = false;
    bool m_adjustAgain = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace kelm::gui::wx
