/*
 * Supplies system-colour defaults for the docking names and ties smart colours and gradients to
 * the preference of the same name. The follow functions strip the group prefix, then hand the bare
 * name and a default function to the preference lookup. A colour or gradient that already has a
 * valid source keeps it, yet the lookup is still made for its name.
 */
#include "layout/docking_themecolours.h"

#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_gradientgroup.h"
#include "gui/app/kelm_gui_wx_preferencefallback.h"

#include <wx/settings.h>

namespace docking {

namespace gui = kelm::gui::wx;

namespace {

struct ThemeRow
{
    std::wstring_view name;
    wxSystemColour light;
    wxSystemColour dark;
};

// Each name follows a system colour; the dark theme's system colours are its own already.
constexpr ThemeRow ColourRows[] = {
    {L"FrameCaptionText", wxSYS_COLOUR_CAPTIONTEXT, wxSYS_COLOUR_CAPTIONTEXT},
    {L"FrameCaptionTextInactive", wxSYS_COLOUR_INACTIVECAPTIONTEXT, wxSYS_COLOUR_INACTIVECAPTIONTEXT},
    {L"FrameBorder", wxSYS_COLOUR_BTNSHADOW, wxSYS_COLOUR_BTNSHADOW},
    {L"FrameBorderInactive", wxSYS_COLOUR_BTNSHADOW, wxSYS_COLOUR_BTNSHADOW},
    {L"FrameMdiBackground", wxSYS_COLOUR_BTNFACE, wxSYS_COLOUR_BTNFACE},
    {L"FrameMdiBorderOuter", wxSYS_COLOUR_BTNSHADOW, wxSYS_COLOUR_BTNSHADOW},
    {L"FrameMdiBorderInner", wxSYS_COLOUR_BTNSHADOW, wxSYS_COLOUR_BTNSHADOW},
    {L"DockSash", wxSYS_COLOUR_BTNFACE, wxSYS_COLOUR_BTNSHADOW},
};

constexpr std::wstring_view Group = L"Preferences/";

// Turns "Preferences/DockSash" into "DockSash" and leaves a bare name as it is, so both spellings
// find the same row. The result is a view into the caller's characters and must not outlive them.
std::wstring_view withoutGroup(std::wstring_view name)
{
    if (name.starts_with(Group))
        name.remove_prefix(Group.size());
    return name;
}

} // namespace

void makeThemeGroups()
{
    gui::preferencesColourGroup();
    gui::gradientGroupDefault();
}

gui::SmartColour themeColourDefault(std::wstring_view name, bool dark)
{
    // The comparison is exact and case-sensitive. "DockSash" gives the button face in the light
    // theme and the button shadow in the dark one; the other rows give the same system colour for
    // both.
    for (const ThemeRow& row : ColourRows) {
        if (row.name == name)
            return gui::SmartColour(dark ? row.dark : row.light);
    }
    return gui::SmartColour(wxSYS_COLOUR_WINDOW);
}

gui::Gradient themeGradientDefault(std::wstring_view name, bool dark)
{
    // The dark theme's captions are flat; the light theme's run between the system's two
    // caption colours.
    const bool active = name != L"FrameCaptionInactive";
    // Any name but "FrameCaptionInactive" counts as active here, so an unknown name also gets the
    // active caption's colours.
    gui::Gradient gradient;
    if (dark) {
        const gui::SmartColour flat(active ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNFACE);
        gradient.setTwoColours(flat, flat);
    } else {
        gradient.setTwoColours(gui::SmartColour(active ? wxSYS_COLOUR_ACTIVECAPTION : wxSYS_COLOUR_INACTIVECAPTION),
                               gui::SmartColour(active ? wxSYS_COLOUR_GRADIENTACTIVECAPTION
                                                       : wxSYS_COLOUR_GRADIENTINACTIVECAPTION));
    }
    return gradient;
}

gui::SmartColour themeColour(std::wstring_view name)
{
    return gui::followPreferenceColour(withoutGroup(name), &themeColourDefault);
}

void followThemeColour(gui::SmartColour& colour, std::wstring_view name)
{
    // Asked every time: a name of ours takes the theme in use again.
    const gui::SmartColour followed = themeColour(name);
    const gui::IColourSource* source = colour.source();
    // The invalid source counts as no source, so a colour bound to it is bound afresh.
    if (source == nullptr || source == gui::invalidColourSource())
        colour.assign(followed);
}

void followThemeGradient(gui::SmartGradient& gradient, std::wstring_view name)
{
    const gui::IGradientSource* source = gradient.source();
    const bool bound = source != nullptr && source != gui::invalidGradientSource();
    gui::SmartGradient scratch;
    // A bound gradient stays untouched: the lookup then fills the scratch gradient, which is
    // dropped on return.
    gui::followPreferenceGradient(bound ? scratch : gradient, withoutGroup(name), &themeGradientDefault);
}

} // namespace docking
