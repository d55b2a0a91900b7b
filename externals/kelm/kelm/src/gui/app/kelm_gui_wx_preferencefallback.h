// Preference colours and gradients a part draws with before the theme registers its table (or
// without a theme, as in a test). The part registers the name itself, with the value its own
// table gives for the theme in use, so it never draws with the invalid source's black. A name
// the theme registered is left to the theme.
#pragma once

#include "gui/theme/kelm_gui_wx_gradient.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_smartgradient.h"

#include <string_view>

namespace kelm::gui::wx {

// What a name of the caller's table stands for in the light or the dark theme.
using PreferenceColourDefault = SmartColour (*)(std::wstring_view name, bool dark);
using PreferenceGradientDefault = Gradient (*)(std::wstring_view name, bool dark);

// A colour following "Preferences/<name>", the name registered first when the group lacks
// it. A name registered here takes the value of the theme in use again at every call, since a
// process (a test) may switch themes between windows.
SmartColour followPreferenceColour(std::wstring_view name, PreferenceColourDefault defaults);
// Makes target follow the gradient preference name, registered first in the same way.
void followPreferenceGradient(SmartGradient& target, std::wstring_view name, PreferenceGradientDefault defaults);

} // namespace kelm::gui::wx
