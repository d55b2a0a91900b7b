/*
 * Checks that the names the docking windows draw with resolve to usable colours and gradients
 * whether or not the theme has registered them. Once a "Preferences/" path has been followed, its
 * bare name is found in a colour group shared by the whole process, holding the theme's value or
 * else the light or dark default. That group outlives each test, so a name registered by one is
 * still there for those run after it. The last test checks the outcome on a real sash.
 */
#include "layout/docking_themecolours.h"
#include "tree/docking_sash.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_gradientgroup.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_smartgradient.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/settings.h>

#include <memory>
#include <string>

using namespace docking;
namespace wxk = kelm::gui::wx;

namespace {

// Goes through SmartColour so that the expected system colour comes as the same Rgba type that the
// defaults' colour() gives.
wxk::Rgba systemColour(wxSystemColour index)
{
    return wxk::SmartColour(index).colour();
}

} // namespace

// Without a theme table (a test, or a part built before the theme registers it) the docking
// windows' names are registered with the light or dark theme's value, never left to the invalid
// source's black.
TEST(DockThemeColours, NamesTheThemeLacksFollowTheThemeInUse)
{
    // Only DockSash differs between the themes, with button face in light and button shadow in
    // dark.
    const struct
    {
        const wchar_t* name;
        wxSystemColour light;
        wxSystemColour dark;
    } cases[] = {
        {L"FrameCaptionText", wxSYS_COLOUR_CAPTIONTEXT, wxSYS_COLOUR_CAPTIONTEXT},
        {L"FrameCaptionTextInactive", wxSYS_COLOUR_INACTIVECAPTIONTEXT, wxSYS_COLOUR_INACTIVECAPTIONTEXT},
        {L"FrameBorder", wxSYS_COLOUR_BTNSHADOW, wxSYS_COLOUR_BTNSHADOW},
        {L"FrameMdiBackground", wxSYS_COLOUR_BTNFACE, wxSYS_COLOUR_BTNFACE},
        {L"DockSash", wxSYS_COLOUR_BTNFACE, wxSYS_COLOUR_BTNSHADOW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << kelm::String(c.name).toUtf8());
        EXPECT_EQ(themeColourDefault(c.name, false).colour(), systemColour(c.light));
        EXPECT_EQ(themeColourDefault(c.name, true).colour(), systemColour(c.dark));
        wxk::SmartColour colour;
        // Following takes the full path, while the default and the group's look-up take the bare
        // name.
        followThemeColour(colour, std::wstring(L"Preferences/") + c.name);
        EXPECT_NE(colour.source(), wxk::invalidColourSource());
        EXPECT_NE(wxk::preferencesColourGroup().findSource(c.name), nullptr);
        // Asking for the theme in use lets the check hold on a light and on a dark desktop.
        EXPECT_EQ(colour.colour(), themeColourDefault(c.name, wxk::isDarkTheme()).colour());
    }
}

TEST(DockThemeColours, ACaptionGradientTheThemeLacksRunsBetweenTheCaptionColours)
{
    wxk::SmartGradient active;
    wxk::SmartGradient inactive;
    followThemeGradient(active, L"Preferences/FrameCaption");
    followThemeGradient(inactive, L"Preferences/FrameCaptionInactive");
    EXPECT_NE(active.source(), wxk::invalidGradientSource());
    EXPECT_EQ(active.gradient(), themeGradientDefault(L"FrameCaption", wxk::isDarkTheme()));
    EXPECT_EQ(inactive.gradient(), themeGradientDefault(L"FrameCaptionInactive", wxk::isDarkTheme()));

    // The gradient is sampled at its two ends, 0 and 1. The dark inactive caption has the button
    // face at both.
    EXPECT_EQ(themeGradientDefault(L"FrameCaption", false).colourAt(0), systemColour(wxSYS_COLOUR_ACTIVECAPTION));
    EXPECT_EQ(themeGradientDefault(L"FrameCaption", false).colourAt(1),
              systemColour(wxSYS_COLOUR_GRADIENTACTIVECAPTION));
    EXPECT_EQ(themeGradientDefault(L"FrameCaptionInactive", true).colourAt(0), systemColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(themeGradientDefault(L"FrameCaptionInactive", true).colourAt(1), systemColour(wxSYS_COLOUR_BTNFACE));
}

// A name the theme registered first is the theme's: the docking library neither replaces nor
// re-colours it.
TEST(DockThemeColours, ANameTheThemeRegisteredKeepsTheThemesValue)
{
    const wxk::Rgba themed{200, 10, 10, 255};
    // The name must not be in the group yet, and no other test in this file follows it. The source
    // is moved into the group, so the expected value stays behind in themed.
    auto made = std::make_unique<wxk::ColourSourcePreference>(nullptr, L"FrameBorderInactive");
    made->smartColour().assign(wxk::SmartColour(themed));
    wxk::preferencesColourGroup().add(std::move(made));

    wxk::SmartColour colour;
    followThemeColour(colour, L"Preferences/FrameBorderInactive");
    EXPECT_EQ(colour.colour(), themed);
    // Following again checks that the first time left the theme's source in place.
    followThemeColour(colour, L"Preferences/FrameBorderInactive");
    EXPECT_EQ(themeColour(L"FrameBorderInactive").colour(), themed);
}

TEST(DockThemeColours, ASashDrawsWithTheThemesSashColour)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"sash");
    auto* sash = new DockSash(frame, nullptr, 5, DockSash::Vertical);
    EXPECT_EQ(wxk::colourToRgba(sash->GetBackgroundColour()),
              themeColourDefault(L"DockSash", wxk::isDarkTheme()).colour());
    frame->Destroy();
}
