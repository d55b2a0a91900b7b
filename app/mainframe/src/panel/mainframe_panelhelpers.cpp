#include "panel/mainframe_panelhelpers.h"

#include "docked/docking_dockedwindow.h"
#include "tree/docking_panel.h"

#include "storage_ids.h"

#include <wx/window.h>

namespace {

// The docked window of any dock panel that holds the window itself, oldest panel first.
docking::DockedWindow* dockedWindowHolding(wxWindow* window)
{
    for (docking::DockPanel* panel : docking::DockPanel::panels()) {
        if (docking::DockedWindow* found = panel->dockedWindowOf(window))
            return found;
    }
    return nullptr;
}

} // namespace

docking::DockedWindow* dockedWindowOf(wxWindow* window)
{
    for (wxWindow* at = window; at != nullptr; at = at->GetParent()) {
        if (docking::DockedWindow* found = dockedWindowHolding(at))
            return found;
    }
    return nullptr;
}

kelm::String channelNameOf(const SetupItemAdaptor& item)
{
    // The adaptor's reads are not const; a copy reaches the same item.
    SetupItemAdaptor reader(item);
    return reader.getString(VID_NAME);
}
