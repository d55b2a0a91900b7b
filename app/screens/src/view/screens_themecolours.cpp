/*
 * Supplies the canvas ground colour by preference name, passing screensThemeColourDefault along as
 * the source of the default.
 */
#include "view/screens_themecolours.h"

#include "gui/app/kelm_gui_wx_preferencefallback.h"

#include <wx/colour.h>
#include <wx/settings.h>

kelm::gui::wx::SmartColour screensThemeColourDefault(std::wstring_view name, bool dark)
{
    if (name == L"ScreenEditor")
        return kelm::gui::wx::SmartColour(dark ? wxColour(38, 38, 40) : wxColour(168, 168, 168));
    // Here dark plays no part: the system's window colour is used.
    return kelm::gui::wx::SmartColour(wxSYS_COLOUR_WINDOW);
}

kelm::gui::wx::SmartColour screenEditorColour()
{
    return kelm::gui::wx::followPreferenceColour(L"ScreenEditor", &screensThemeColourDefault);
}
