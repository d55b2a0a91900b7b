// The docking windows' colours follow theme colours by name ("Preferences/…"). Until the theme
// registers its table, the docking library registers its own names with the values of the
// theme in use, so captions, borders and sashes never draw black.
#pragma once

#include "gui/theme/kelm_gui_wx_gradient.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_smartgradient.h"

#include <string_view>

namespace docking {

// Makes the theme's colour and gradient groups. A process-wide colour made after this call is
// destroyed before the sources it follows.
void makeThemeGroups();

// What a docking colour or gradient name stands for in the light or the dark theme; the
// window colour or a window-coloured gradient for a name outside the table.
kelm::gui::wx::SmartColour themeColourDefault(std::wstring_view name, bool dark);
kelm::gui::wx::Gradient themeGradientDefault(std::wstring_view name, bool dark);

// A colour following the theme colour name (without the group).
kelm::gui::wx::SmartColour themeColour(std::wstring_view name);
// Follows the theme colour name unless the colour follows a source already.
void followThemeColour(kelm::gui::wx::SmartColour& colour, std::wstring_view name);
void followThemeGradient(kelm::gui::wx::SmartGradient& gradient, std::wstring_view name);

} // namespace docking
