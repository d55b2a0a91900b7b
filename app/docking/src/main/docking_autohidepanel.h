// The panel that slides an auto-hidden docked window out over the main dock panel's layout at
// one edge, with a sash on its inner side that sets the extent the docked window remembers.
#pragma once

#include "core/kelm_guardedobject.h"
#include "tree/docking_sash.h"

#include <wx/panel.h>
#include <wx/timer.h>

class wxSizeEvent;

namespace docking {

class DockedWindow;
class MainDockPanelDocking;

class DockAutoHidePanel : public wxPanel, public IDockSashHandler
{
public:
    enum Animation
    {
        NotAnimating = 0,
        Opening = 1,
        Closing = 2,
    };

    static constexpr int SashThickness = 4;
    static constexpr int TickMs = 10;

    // Takes the docked window's frame panel into its content and places itself at edge.
    DockAutoHidePanel(wxWindow* parent, MainDockPanelDocking* mainPanel, kelm::GuardedPtr<DockedWindow> window, int edge);
    ~DockAutoHidePanel() override;

    void startOpening();
    void startClosing();
    // Moves and sizes the panel at its edge of the dock area.
    void place();
    // The sash and content inside the client; stores the docked window's new auto-hide extents.
    void layoutChildren();
    // Hands the frame panel back to the dock panel's window first.
    bool Destroy() override;

    int edge() const noexcept { return m_edge; }
    DockedWindow* component() const { return m_component.get(); }
    DockSash* sash() const noexcept { return m_sash; }
    wxWindow* content() const noexcept { return m_content; }
    int animation() const noexcept { return m_animation; }
    int step() const noexcept { return m_step; }
    wxTimer& timer() noexcept { return m_timer; }

    // IDockSashHandler
    wxPoint limitSashPosition(wxPoint screenPoint) override;
    void sashMoved(wxPoint screenPoint) override;

private:
    void onSize(wxSizeEvent& event);
    void onTick(wxTimerEvent& event);
    // The docked window's frame panel leaves the sizer it sits in and goes under parent.
    void moveFramePanel(wxWindow* parent);

    MainDockPanelDocking* m_mainPanel;
    int m_edge;
    kelm::GuardedPtr<DockedWindow> m_component;
    DockSash* m_sash = nullptr;      // a child
    wxWindow* m_content = nullptr;   // a child
    int m_animation = Opening;
    int m_step = 0;
    wxTimer m_timer;
};

} // namespace docking
