// Look-ups the main frame's commands share: the docked window around a window, and the
// channel name of a setup item.
#pragma once

#include "document/setup_itemadaptor.h"

#include "base/kelm_string.h"

class wxWindow;

namespace docking {
class DockedWindow;
}

// Starting at the window and going up through its parents, the first docked window that a
// dock panel reports as holding it; null when none does (or for a null window).
docking::DockedWindow* dockedWindowOf(wxWindow* window);

// The item's VID_NAME as text; empty when the item has none.
kelm::String channelNameOf(const SetupItemAdaptor& item);
