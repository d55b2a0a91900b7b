// Look-ups over every live dock panel through which the main window reaches its docked
// windows: the docked window or node around a window, and bringing a panel's tab forward.
#pragma once

class wxWindow;

namespace docking {

class DockComponent;
class DockedWindow;

// The docked window that holds window, asking each live dock panel in turn; null when none.
DockedWindow* findDockedWindow(wxWindow* window);
// The node that holds panel, or one of its parents, inside a dock panel's tree; null when none.
DockComponent* dockComponentOf(wxWindow* panel);
// In the docked window holding panel, panel's tab becomes the current one; a panel that is
// not one of its tabs (a window inside a tab) brings the current tab forward instead. False
// when no docked window holds it.
bool activatePanelTab(wxWindow* panel);

} // namespace docking
