// The theme colours the screens area draws with, by name ("Preferences/ScreenEditor"). Until the
// theme registers its table, the area registers its own names with the values of the theme in
// use, so the canvas never draws on black.
#pragma once

#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <string_view>

// What a name of the area stands for in the light or the dark theme: the ground around a page
// on the canvas for "ScreenEditor"; the window colour for a name outside the table.
kelm::gui::wx::SmartColour screensThemeColourDefault(std::wstring_view name, bool dark);

// A colour following "Preferences/ScreenEditor", registered first when the theme lacks it.
kelm::gui::wx::SmartColour screenEditorColour();
