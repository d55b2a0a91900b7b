/*
 * Finds the node behind a wx window and brings that window forward, for callers that hold nothing
 * but the window. The free functions search the live dock panels, while showWindow looks inside
 * its own panel and then lays it out. Docked windows answer through their tabs; a document is
 * handled apart, since asDockedWindow gives null for it.
 */
#include "main/docking_windowglue.h"

#include "docked/docking_dockedwindow.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_document.h"
#include "tree/docking_panel.h"

namespace docking {

// window is passed on as it is: unlike dockComponentOf, this does not climb to its parents.
DockedWindow* findDockedWindow(wxWindow* window)
{
    if (window == nullptr)
        return nullptr;
    for (DockPanel* const panel : DockPanel::panels()) {
        if (DockedWindow* const found = panel->dockedWindowOf(window))
            return found;
    }
    return nullptr;
}

DockComponent* dockComponentOf(wxWindow* panel)
{
    for (wxWindow* at = panel; at != nullptr; at = at->GetParent()) {
        if (DockComponent* const found = DockPanel::findDockComponent(at))
            return found;
    }
    return nullptr;
}

bool activatePanelTab(wxWindow* panel)
{
    DockComponent* const node = dockComponentOf(panel);
    DockedWindow* const docked = node != nullptr ? node->asDockedWindow() : nullptr;
    if (docked == nullptr)
        return false;
    // The result of the fallback is not looked at: true means that a docked window was found, not
    // that panel is now in front.
    if (!docked->activateWindow(panel))
        docked->activateWindowInfo(docked->activeWindowInfo());
    return true;
}

bool MainDockPanelDocking::showWindow(wxWindow* window)
{
    // A null or unknown window leaves this false, yet the layout below still runs.
    bool shown = false;
    if (DockedWindow* const docked = window != nullptr ? dockedWindowOf(window) : nullptr) {
        if (docked->state() == AutoHide)
            openAutoHidePanel(docked, docked->dockEdge(), false);
        shown = docked->activateWindow(window);
        docked->raise();
    } else if (DockComponent* const node = window != nullptr ? componentOfWindow(window) : nullptr) {
        // A document has no tabs: showing its node shows the window.
        if (auto* const document = dynamic_cast<DockDocument*>(node); document != nullptr) {
            document->show(true);
            shown = document->documentWindow() == window;
        }
    }
    layout();
    return shown;
}

} // namespace docking
