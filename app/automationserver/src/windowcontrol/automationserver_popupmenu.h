// The pop-up menu a script may want to photograph or end. The toolkit runs a pop-up menu in a
// loop of its own and tells no one which menu is open, so its open and close events are
// watched for the whole run, from the toolkit's start, through the application's event hook.
#pragma once

#include <wx/gdicmn.h>

#include <optional>

class wxMenu;

namespace automation {

// The pop-up menu shown now; null when none is.
wxMenu* openPopupMenu();

// Ends the open pop-up menu with its submenus, as a click outside it would; false when none
// is open.
bool dismissPopupMenu();

// The screen rectangle of the open pop-up menu's window; nothing when none is open or it has
// no window on the screen yet.
std::optional<wxRect> popupMenuScreenRect();

} // namespace automation
