#include "services/mainframe_themecolours.h"

#include "gui/app/kelm_gui_wx_preferencefallback.h"

#include <string_view>

#include <wx/settings.h>

namespace mainframe {

namespace gui = kelm::gui::wx;

gui::SmartColour preferenceDefault(std::wstring_view name, bool dark)
{
    if (name == L"MainTabBackground")
        return dark ? gui::SmartColour(wxSYS_COLOUR_APPWORKSPACE) : gui::SmartColour(gui::Rgba{0xF4, 0xF4, 0xF4, 255});
    if (name == L"StatusBar")
        return gui::SmartColour(wxSYS_COLOUR_BTNFACE);
    if (name == L"StatusText")
        return gui::SmartColour(wxSYS_COLOUR_BTNTEXT);
    return gui::SmartColour(wxSYS_COLOUR_WINDOW);
}

gui::SmartColour preferenceColour(const wchar_t* name)
{
    return gui::followPreferenceColour(name, &preferenceDefault);
}

} // namespace mainframe
