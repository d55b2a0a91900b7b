// GTK tells a top-level window that it was mapped some time after the map was asked for. A
// window hidden in between is then counted shown again though nothing is on the screen, and
// its next Show does nothing: a list closed as soon as it opened never opened again.
#pragma once

class wxTopLevelWindow;

namespace kelm::gui::wx {

// Bound once per window: a late notice of a map that finds the window hidden leaves it counted
// hidden, and the handlers bound before this one do not hear of it.
void keepHiddenAfterLateMap(wxTopLevelWindow& window);

} // namespace kelm::gui::wx
