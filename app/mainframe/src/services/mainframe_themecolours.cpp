#include "services/mainframe_themecolours.h"

#include "gui/kelm_gui_wx_colourgroup.h"
#include "gui/kelm_gui_wx_coloursourcekinds.h"
#include "gui/kelm_gui_wx_app.h"

#include <memory>
#include <set>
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
    gui::ColourGroupPreferences& group = gui::preferencesColourGroup();
    const kelm::String key(name);
    // The sources registered here, not by the theme: they follow the theme in use, which a
    // test process may switch between windows. The group keeps them to the end.
    static std::set<gui::ColourSourcePreference*> ours;
    if (group.findSource(key) == nullptr) {
        auto made = std::make_unique<gui::ColourSourcePreference>(nullptr, key);
        ours.insert(made.get());
        group.add(std::move(made));
    }
    for (gui::ColourSourcePreference* const source : ours) {
        if (source->name() == key)
            source->smartColour().assign(preferenceDefault(name, gui::isDarkTheme()));
    }
    return gui::SmartColour(kelm::String(L"Preferences/") + key);
}

} // namespace mainframe
