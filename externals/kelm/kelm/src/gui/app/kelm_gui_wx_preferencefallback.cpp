#include "gui/app/kelm_gui_wx_preferencefallback.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_gradientgroup.h"

#include <memory>
#include <vector>

namespace kelm::gui::wx {

namespace {

constexpr std::wstring_view Group = L"Preferences/";

// The sources registered here, not by the theme: only these follow the theme in use. The
// groups own them to the end of the process.
std::vector<ColourSourcePreference*>& ourColours()
{
    static std::vector<ColourSourcePreference*> sources;
    return sources;
}

std::vector<GradientSourcePreference*>& ourGradients()
{
    static std::vector<GradientSourcePreference*> sources;
    return sources;
}

} // namespace

SmartColour followPreferenceColour(std::wstring_view name, PreferenceColourDefault defaults)
{
    ColourGroupPreferences& group = preferencesColourGroup();
    const String key(name.data(), name.size());
    if (group.findSource(key) == nullptr) {
        auto made = std::make_unique<ColourSourcePreference>(nullptr, key);
        ourColours().push_back(made.get());
        group.add(std::move(made));
    }
    for (ColourSourcePreference* const source : ourColours()) {
        if (source->name() == key)
            source->smartColour().assign(defaults(name, isDarkTheme()));
    }
    return SmartColour(String(Group.data(), Group.size()) + key);
}

void followPreferenceGradient(SmartGradient& target, std::wstring_view name, PreferenceGradientDefault defaults)
{
    GradientGroupPreferences& group = gradientGroupDefault();
    const String key(name.data(), name.size());
    if (group.indexOfName(key) < 0) {
        auto made = std::make_unique<GradientSourcePreference>(SmartGradient(defaults(name, isDarkTheme())), key);
        ourGradients().push_back(made.get());
        group.add(std::move(made));
    }
    for (GradientSourcePreference* const source : ourGradients()) {
        if (source->name() == key)
            source->smartGradient().updateValue(defaults(name, isDarkTheme()));
    }
    SmartGradient::parse(String(Group.data(), Group.size()) + key, target);
}

} // namespace kelm::gui::wx
