// Colours taken from the code editor's style texts: hash texts fix the colour, names follow a
// source of their group, and whatever happened the colour's default is then what it shows.
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "test_gui_colours.h"

#include <gtest/gtest.h>

using kelm::String;
using kelm::gui::wx::IColourSource;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;
using kelm::gui::wx::setSmartColourFromSystemName;
using kelm::gui::wx::setSmartColourFromText;
using kelm::gui::wx::staticColourGroup;
using kelm::gui::wx::systemColourSource;

namespace {

class ColourTextRulesTest : public testgui::SystemColourTest
{
protected:
    IColourSource& gold() { return *staticColourGroup().findSource(L"Gold"); }

    // Follows Named/Gold by default but shows a fixed colour of its own, so both a change of
    // the colour and a change of its default can be seen.
    SmartColour detached()
    {
        SmartColour colour(gold());
        colour.setFixedColour(Rgba{1, 2, 3, 255});
        return colour;
    }
};

// After reset a colour shows its default: the same as now when the default was resynced.
void expectDefaultIsCurrent(SmartColour& colour, const String& text)
{
    const Rgba shown = colour.value();
    IColourSource* const source = colour.source();
    colour.reset();
    EXPECT_EQ(colour.value(), shown) << text.toUtf8();
    EXPECT_EQ(colour.source(), source) << text.toUtf8();
}

} // namespace

TEST_F(ColourTextRulesTest, HashTextsFixTheColourParsedIntoOpaqueBlack)
{
    struct Case { const wchar_t* text; Rgba want; } cases[] = {
        {L"#FF8000", {255, 128, 0, 255}}, {L"#ff8000", {255, 128, 0, 255}},
        {L"#80FF8000", {255, 128, 0, 128}},   // alpha first
        {L"#FF8000zz", {255, 128, 0, 255}},   // what follows the pairs is ignored
        {L"#12", {0, 0, 0, 255}}, {L"#", {0, 0, 0, 255}}, {L"#GG0000", {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SmartColour colour = detached();
        EXPECT_TRUE(setSmartColourFromText(colour, c.text)) << String(c.text).toUtf8();
        EXPECT_EQ(colour.source(), nullptr) << String(c.text).toUtf8();
        EXPECT_EQ(colour.value(), c.want) << String(c.text).toUtf8();
        expectDefaultIsCurrent(colour, c.text);
    }
}

TEST_F(ColourTextRulesTest, NamesFollowTheirGroupAndUnknownOnesLeaveTheColourButResyncIt)
{
    struct Case
    {
        bool system;
        const wchar_t* name;
        IColourSource* want;   // null: unknown in that group
    } cases[] = {
        {false, L"DodgerBlue", staticColourGroup().findSource(L"DodgerBlue")},
        {false, L"dodgerblue", staticColourGroup().findSource(L"DodgerBlue")},
        {false, L"WindowText", nullptr},   // a system name is not a named colour
        {false, L"nothing", nullptr},
        {false, L"", nullptr},
        {true, L"WindowText", systemColourSource(8)},
        {true, L"Gold", nullptr},          // and a named colour is not a system one
        {true, L"#FF8000", nullptr},       // the system routine reads no hash texts
    };
    for (const auto& c : cases) {
        const String label = String(c.system ? L"system " : L"named ") + c.name;
        SmartColour colour = detached();
        const bool set = c.system ? setSmartColourFromSystemName(colour, c.name) : setSmartColourFromText(colour, c.name);
        EXPECT_EQ(set, c.want != nullptr) << label.toUtf8();
        if (c.want != nullptr) {
            EXPECT_EQ(colour.source(), c.want) << label.toUtf8();
            EXPECT_EQ(colour.value(), c.want->colour()) << label.toUtf8();
        } else {
            EXPECT_EQ(colour.source(), nullptr) << label.toUtf8();
            EXPECT_EQ(colour.value(), (Rgba{1, 2, 3, 255})) << label.toUtf8();
        }
        // Without the resync reset would go back to Gold.
        expectDefaultIsCurrent(colour, label);
    }
}

TEST_F(ColourTextRulesTest, AFollowedNameKeepsFollowingItsSource)
{
    SmartColour colour = detached();
    ASSERT_TRUE(setSmartColourFromSystemName(colour, L"WindowText"));
    const Rgba changed{10, 20, 30, 255};
    changeSystemColour(8, changed);
    EXPECT_EQ(colour.value(), changed);
    colour.reset();
    EXPECT_EQ(colour.source(), systemColourSource(8));
}
