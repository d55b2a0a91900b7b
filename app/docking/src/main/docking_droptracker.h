// What the main dock panel follows during one dock drag: the node under the pointer, the drop
// sites shown around it and at the dock area's edges, the hint of the drop that a release would
// make, and that drop itself.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "layout/docking_types.h"

#include <wx/gdicmn.h>

#include <vector>

class wxWindow;

namespace docking {

class DockComponent;
class DockHintFrame;
class DockSite;
class DragFrame;
class MainDockPanel;

// The frame that follows the pointer during a dock drag; null outside one (and once the
// window it floats on has gone).
DragFrame* currentDragFrame();
void setCurrentDragFrame(DragFrame* frame);

class DockDropTracker
{
public:
    using SitePtr = kelm::RCPtr<DockSite>;

    // The hint frame is made now, hidden, floating on panel.
    explicit DockDropTracker(MainDockPanel& panel);
    // Destroys the hint and releases every site: the sites float over the panel's host
    // window, which would destroy them too, so the tracker must go before the panel's windows.
    ~DockDropTracker();
    DockDropTracker(const DockDropTracker&) = delete;
    DockDropTracker& operator=(const DockDropTracker&) = delete;

    // Follows the pointer of info.
    void update(const kelm::gui::wx::DragInfo& info);

    // The drop a release would make now: null when none is possible.
    DockComponent* hintTarget() const { return m_hintTarget.get(); }
    DockPosition hintPosition() const noexcept { return m_hintPosition; }
    const std::vector<SitePtr>& sites() const noexcept { return m_sites; }
    DockSite* hovered() const noexcept { return m_hovered; }
    // The node the target sites were made for.
    DockComponent* target() const { return m_target.get(); }
    DockHintFrame* hint() const noexcept { return m_hint; }

private:
    void rebuildSites(DockComponent* target, const kelm::gui::wx::DragInfo& info);
    void releaseSites();
    DockComponent* componentUnder(const wxPoint& screenPoint, DockComponent* dragged);
    // The windows of this drag that float over the panels and hide them from a hit test.
    std::vector<const wxWindow*> floatingWindows() const;

    MainDockPanel* m_panel;
    std::vector<SitePtr> m_sites;
    DockSite* m_hovered = nullptr;   // one of m_sites
    kelm::GuardedPtr<DockComponent> m_target;
    DockHintFrame* m_hint;   // top-level: destroyed by the tracker
    kelm::GuardedPtr<DockComponent> m_hintTarget;
    DockPosition m_hintPosition = DockNone;
};

} // namespace docking
