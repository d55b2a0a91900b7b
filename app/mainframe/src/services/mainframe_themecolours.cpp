#include "services/mainframe_themecolours.h"

#include "gui/kelm_gui_wx_colourgroup.h"
#include "gui/kelm_gui_wx_coloursourcekinds.h"

#include <memory>
#include <string_view>

#include <wx/settings.h>

namespace mainframe {

namespace {

namespace gui = kelm::gui::wx;

// The light theme's values; the dark ones come with the theme's own table.
gui::SmartColour lightValue(std::wstring_view name)
{
    if (name == L"MainTabBackground")
        return gui::SmartColour(gui::Rgba{0xF4, 0xF4, 0xF4, 255});
    if (name == L"StatusBar")
        return gui::SmartColour(wxSYS_COLOUR_BTNFACE);
    if (name == L"StatusText")
        return gui::SmartColour(wxSYS_COLOUR_BTNTEXT);
    return gui::SmartColour(wxSYS_COLOUR_WINDOW);
}

} // namespace

gui::SmartColour preferenceColour(const wchar_t* name)
{
    gui::ColourGroupPreferences& group = gui::preferencesColourGroup();
    const kelm::String key(name);
    if (group.findSource(key) == nullptr) {
        auto source = std::make_unique<gui::ColourSourcePreference>(nullptr, key);
        source->smartColour().assign(lightValue(name));
        group.add(std::move(source));
    }
    return gui::SmartColour(kelm::String(L"Preferences/") + key);
}

} // namespace mainframe
