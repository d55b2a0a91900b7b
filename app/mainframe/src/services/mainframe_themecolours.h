// The preference colours the frame's own parts draw with. The theme registers the whole
// table at start-up; a part built before it (or without it, as in a test) finds its colour
// registered here with its light value, so it never draws with the invalid source's black.
#pragma once

#include "gui/kelm_gui_wx_smartcolour.h"

namespace mainframe {

// Follows "Preferences/<name>", registering the name first when the group lacks it. A name
// outside the frame's table gets the window colour.
kelm::gui::wx::SmartColour preferenceColour(const wchar_t* name);

} // namespace mainframe
