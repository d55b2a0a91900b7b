/*
 * Binds colours and gradients to named theme entries, leaving alone whatever already follows a
 * real source, so callers can repeat the calls cheaply.
 */
#include "docked/docking_themecolours.h"

#include "gui/kelm_gui_wx_colourgroup.h"
#include "gui/kelm_gui_wx_gradientgroup.h"

namespace docking {

void makeThemeGroups()
{
    kelm::gui::wx::preferencesColourGroup();
    kelm::gui::wx::gradientGroupDefault();
}

void followThemeColour(kelm::gui::wx::SmartColour& colour, const wchar_t* name)
{
    const kelm::gui::wx::IColourSource* source = colour.source();
    // Null and the invalid source both count as unbound, so a later call parses the name again.
    if (source == nullptr || source == kelm::gui::wx::invalidColourSource())
        colour.parse(kelm::String(name));
}

void followThemeGradient(kelm::gui::wx::SmartGradient& gradient, const wchar_t* name)
{
    const kelm::gui::wx::IGradientSource* source = gradient.source();
    if (source == nullptr || source == kelm::gui::wx::invalidGradientSource())
        kelm::gui::wx::SmartGradient::parse(kelm::String(name), gradient);
}

} // namespace docking
