// The docking windows' process-wide colours follow theme colours by name ("Preferences/…").
// Nothing fills the theme before the user settings do, so a colour is bound the first time the
// theme holds its name, and keeps that source afterwards.
#pragma once

#include "gui/kelm_gui_wx_smartcolour.h"
#include "gui/kelm_gui_wx_smartgradient.h"

namespace docking {

// Makes the theme's colour and gradient groups. A process-wide colour made after this call is
// destroyed before the sources it follows.
void makeThemeGroups();

// Follows the theme colour name unless the colour follows a source already.
void followThemeColour(kelm::gui::wx::SmartColour& colour, const wchar_t* name);
void followThemeGradient(kelm::gui::wx::SmartGradient& gradient, const wchar_t* name);

} // namespace docking
