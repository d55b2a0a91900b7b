// One of the four thin strips along the main dock panel's edges: each auto-hidden docked window
// shows there as a group of tabs, one per shown window of its list. Resting the pointer on a tab
// for 400 ms, or pressing it, slides that docked window out in an auto-hide panel.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "windows/docking_windowinfo.h"

#include <wx/bitmap.h>
#include <wx/timer.h>

#include <vector>

class wxMouseEvent;
class wxSizeEvent;

namespace docking {

class DockComponent;
class DockedWindow;
class MainDockPanelDocking;

class DockAutoHideStrip : public kelm::gui::wx::Panel
{
public:
    using InfoPtr = kelm::RCPtr<DockedWindowInfo>;

    static constexpr int HoverDelayMs = 400;

    // A child of mainPanel, as thick as a grid header across its edge (1 top ... 4 bottom).
    DockAutoHideStrip(MainDockPanelDocking* mainPanel, int edge);
    ~DockAutoHideStrip() override;

    // Appends a group unless one for that docked window exists.
    void add(kelm::GuardedPtr<DockedWindow> window);
    void remove(DockComponent* node);
    void clear();
    bool contains(DockComponent* node) const;
    // The shown windows of every group's docked window.
    int shownWindowCount() const;
    // The docked window whose tab lies at that point, or null.
    DockedWindow* componentAtScreenPoint(const wxPoint& screenPoint);
    // The group whose docked window lists a window whose target window is window.
    kelm::GuardedPtr<DockedWindow> dockedWindowHolding(const wxWindow* window) const;
    // Drops the groups of docked windows that have gone; true when one went.
    bool dropExpiredGroups();

    int edge() const noexcept { return m_edge; }
    const InfoPtr& hovered() const noexcept { return m_hovered; }
    wxTimer& hoverTimer() noexcept { return m_hoverTimer; }
    // The tab rectangles of group i as last drawn (client coordinates); the strip is drawn first
    // when it must be.
    const std::vector<wxRect>& tabRects(std::size_t group);
    std::size_t groupCount() const noexcept { return m_groups.size(); }

    // The hovered entry slides out on this edge: without sliding when this edge already shows
    // a panel.
    void showHovered();

protected:
    void onPaint(wxPaintEvent& event) override;
    void onEraseBackground(wxEraseEvent& event) override;

private:
    struct StripGroup
    {
        kelm::GuardedPtr<DockedWindow> window;
        std::vector<wxRect> rects;
    };

    struct Hit
    {
        DockedWindow* window = nullptr;
        InfoPtr entry;
    };

    void markDirty();
    void redraw();
    void ensureDrawn();
    Hit hitAt(const wxPoint& clientPoint);

    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onHoverTimer(wxTimerEvent& event);

    MainDockPanelDocking* m_mainPanel;
    std::vector<StripGroup> m_groups;
    kelm::GuardedPtr<DockedWindow> m_hoveredGroup;
    InfoPtr m_hovered;
    int m_edge;
    bool m_dirty = true;
    bool m_animate = true;
    wxBitmap m_buffer;
    wxTimer m_hoverTimer;
};

} // namespace docking
