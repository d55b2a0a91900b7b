// The look of a theme for the docking screenshots, shared by every test program that writes
// one: the program's dock icons and the Preferences colours the user settings would give.
#pragma once

#include "app_icons.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_gradientgroup.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "testsupport_gui.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace docking_test {

// The look of a theme for the screenshots: the program's dock icons, and plausible frame and
// caption colours in the Preferences groups, which the user settings fill in the program.
// Everything goes back as it was afterwards.
class ThemeScope
{
public:
    // Switches the theme, files the icons and then overwrites the colours and gradients, saving
    // each old value on the way for the destructor. The scope must therefore outlive the drawing
    // of the screenshot.
    explicit ThemeScope(bool dark)
    {
        using namespace kelm::gui::wx;
        testsupport::testApp().setTheme(dark ? 1 : 0);
        ImageResourceCollection& images = testsupport::testApp().imageResources();
        // Has to be read before the loop below, which leaves the collection filled. The destructor
        // clears the collection only if it was empty here, so images filed by someone else are not
        // thrown away.
        m_imagesWereEmpty = images.empty();
        for (const char* name : {"dock_close", "dock_pinned", "dock_autohide"}) {
            const std::string svg = std::string(name) + ".svg";
            const std::string png = std::string(name) + ".png";
            // SVG data is filed under a .png name: dock_close.svg becomes dock_close.png, and
            // dark-dock_close.svg becomes dark-dock_close.png. Both variants are filed whatever
            // dark says.
            images.add({"svg", png, 100, app_icons::find(svg)});
            images.add({"svg", "dark-" + png, 100, app_icons::find("dark-" + svg)});
        }
        const struct
        {
            const wchar_t* name;
            Rgba light;
            Rgba dark;
        } colours[] = {
            {L"FrameCaptionText", {255, 255, 255, 255}, {240, 240, 240, 255}},
            {L"FrameCaptionTextInactive", {40, 40, 40, 255}, {200, 200, 200, 255}},
            {L"FrameBorder", {51, 102, 170, 255}, {86, 140, 210, 255}},
            {L"FrameBorderInactive", {160, 160, 160, 255}, {80, 80, 80, 255}},
            {L"FrameMdiBorderOuter", {128, 128, 128, 255}, {60, 60, 60, 255}},
            {L"FrameMdiBorderInner", {200, 200, 200, 255}, {90, 90, 90, 255}},
            {L"FrameMdiBackground", {171, 171, 171, 255}, {45, 45, 45, 255}},
            {L"DockSash", {214, 214, 214, 255}, {58, 58, 58, 255}},
        };
        // One column of the table is applied per scope: FrameBorder becomes {86, 140, 210, 255}
        // when dark is true and {51, 102, 170, 255} when it is false.
        for (const auto& c : colours)
            setColour(c.name, dark ? c.dark : c.light);
        const struct
        {
            const wchar_t* name;
            Rgba light0, light1, dark0, dark1;
        } gradients[] = {
            {L"FrameCaption", {64, 112, 184, 255}, {40, 84, 150, 255}, {52, 88, 140, 255}, {36, 62, 104, 255}},
            {L"FrameCaptionInactive", {222, 222, 222, 255}, {200, 200, 200, 255}, {66, 66, 66, 255}, {50, 50, 50, 255}},
        };
        // light0 and dark0 are the first colour of the gradient, light1 and dark1 the last.
        for (const auto& g : gradients)
            setGradient(g.name, dark ? g.dark0 : g.light0, dark ? g.dark1 : g.light1);
    }

    ~ThemeScope()
    {
        // Writes the saved values back through the stored pointers, so the sources must still be
        // in their groups. The order does not matter because each name occurs once in the tables;
        // a repeated name would have saved the test colour as its old value.
        for (auto& [source, before] : m_colours)
            source->smartColour().assign(before);
        for (auto& [source, before] : m_gradients)
            source->smartGradient().assign(before);
        if (m_imagesWereEmpty)
            testsupport::testApp().imageResources().clear();
        testsupport::testApp().setTheme(0);
    }
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;

private:
    void setColour(const wchar_t* name, const kelm::gui::wx::Rgba& colour)
    {
        using namespace kelm::gui::wx;
        ColourGroupPreferences& group = preferencesColourGroup();
        auto* source = dynamic_cast<ColourSourceCustomBase*>(group.findSource(kelm::String(name)));
        if (source == nullptr) {
            // A preference missing from the group is created on the spot and stays there after the
            // scope. The group takes over the unique_ptr, so the source is looked up again to get
            // a pointer to it.
            group.add(std::make_unique<ColourSourcePreference>(nullptr, kelm::String(name)));
            source = dynamic_cast<ColourSourceCustomBase*>(group.findSource(kelm::String(name)));
        }
        // The copy must be taken before setFixedColour, or the destructor would restore the test
        // colour.
        m_colours.emplace_back(source, source->smartColour());
        source->smartColour().setFixedColour(colour);
    }

    // Works like setColour, but this group is searched by index.
    void setGradient(const wchar_t* name, const kelm::gui::wx::Rgba& first, const kelm::gui::wx::Rgba& last)
    {
        using namespace kelm::gui::wx;
        GradientGroupPreferences& group = gradientGroupDefault();
        const int index = group.indexOfName(kelm::String(name));
        auto* source = dynamic_cast<GradientSourceCustomBase*>(group.at(index));
        if (source == nullptr) {
            group.add(std::make_unique<GradientSourcePreference>(SmartGradient(), kelm::String(name)));
            // The index has to be asked for again, since the first one was taken before the source
            // existed.
            source = dynamic_cast<GradientSourceCustomBase*>(group.at(group.indexOfName(kelm::String(name))));
        }
        // Saves the old gradient before setValue replaces it, for the same reason as in setColour.
        m_gradients.emplace_back(source, source->smartGradient());
        Gradient gradient;
        gradient.setTwoColours(SmartColour(first), SmartColour(last));
        source->smartGradient().setValue(gradient);
    }

    bool m_imagesWereEmpty = false;
    // The pointers do not own the sources, which belong to the preference groups; the second half
    // of each pair is a copy of the value from before the scope.
    std::vector<std::pair<kelm::gui::wx::ColourSourceCustomBase*, kelm::gui::wx::SmartColour>> m_colours;
    std::vector<std::pair<kelm::gui::wx::GradientSourceCustomBase*, kelm::gui::wx::SmartGradient>> m_gradients;
};

} // namespace docking_test
