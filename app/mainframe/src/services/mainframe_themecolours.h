// The preference colours the frame's own parts draw with. The theme registers the whole
// table at start-up; a part built before it (or without it, as in a test) finds its colour
// registered here with the value of the theme in use, so it never draws with the invalid
// source's black.
#pragma once

#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <string_view>

namespace mainframe {

// Follows "Preferences/<name>", registering the name first when the group lacks it. A name
// outside the frame's table gets the window colour.
kelm::gui::wx::SmartColour preferenceColour(const wchar_t* name);

// What a name of the frame's table stands for in the light or the dark theme (the dark
// theme's system colours are its own already).
kelm::gui::wx::SmartColour preferenceDefault(std::wstring_view name, bool dark);

} // namespace mainframe
