#include "gui/theme/kelm_gui_wx_colourtext.h"

#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <gtest/gtest.h>

using kelm::String;
using kelm::gui::wx::IColourSource;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;
using kelm::gui::wx::setSmartColourFromSystemName;
using kelm::gui::wx::setSmartColourFromText;
using kelm::gui::wx::staticColourGroup;
using kelm::gui::wx::systemColourGroup;

namespace {

IColourSource& named(const wchar_t* name)
{
    IColourSource* source = staticColourGroup().findSource(name);
    EXPECT_NE(source, nullptr) << String(name).toUtf8();
    return *source;
}

IColourSource& system(const wchar_t* name)
{
    IColourSource* source = systemColourGroup().findSource(name);
    EXPECT_NE(source, nullptr) << String(name).toUtf8();
    return *source;
}

// A colour that follows Teal while its default is still Red: a resync shows as the default
// moving to Teal.
struct Drifted
{
    SmartColour colour{named(L"Red")};

    Drifted() { colour.setSource(&named(L"Teal")); }
};

} // namespace

TEST(ColourFromTextRules, HashTextsFixTheColourReadIntoOpaqueBlack)
{
    struct Case
    {
        const wchar_t* text;
        Rgba want;
    } cases[] = {
        {L"#FF8000", {255, 128, 0, 255}},
        {L"#ff8000", {255, 128, 0, 255}},
        {L"#80FF8000", {255, 128, 0, 128}},   // alpha first
        {L"#FF8000zz", {255, 128, 0, 255}},   // what follows the pairs is ignored
        // Unreadable: what the parse leaves of opaque black, never the colour from before.
        {L"#GG", {0, 0, 0, 255}},
        {L"#", {0, 0, 0, 255}},
        {L"#FF80", {0, 0, 0, 255}},
        {L"#FF800", {0, 0, 0, 255}},
        {L"#FF80G0", {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Drifted d;
        setSmartColourFromText(d.colour, c.text);
        const std::string row = String(c.text).toUtf8();
        EXPECT_EQ(d.colour.value(), c.want) << row;
        EXPECT_EQ(d.colour.source(), nullptr) << row;   // fixed: follows nothing any more
        EXPECT_EQ(d.colour.defaultValue(), c.want) << row;
        EXPECT_EQ(d.colour.defaultSource(), nullptr) << row;
    }
}

TEST(ColourFromTextRules, NamesAreLookedUpInTheNamedGroup)
{
    struct Case
    {
        const wchar_t* text;
        Rgba want;
    } cases[] = {
        {L"Orange", {255, 165, 0, 255}},
        {L"Black", {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Drifted d;
        EXPECT_TRUE(setSmartColourFromText(d.colour, c.text));
        const std::string row = String(c.text).toUtf8();
        EXPECT_EQ(d.colour.source(), &named(c.text)) << row;
        EXPECT_EQ(d.colour.value(), c.want) << row;
        EXPECT_EQ(d.colour.defaultSource(), &named(c.text)) << row;
        EXPECT_EQ(d.colour.defaultValue(), c.want) << row;
    }
    // A system colour's name is not a named colour.
    Drifted d;
    EXPECT_FALSE(setSmartColourFromText(d.colour, L"ButtonFace"));
    EXPECT_EQ(d.colour.source(), &named(L"Teal"));
    EXPECT_EQ(d.colour.defaultSource(), &named(L"Teal"));
}

TEST(ColourFromTextRules, AnUnknownNameLeavesTheColourAndStillResyncsIt)
{
    const Rgba teal{0, 128, 128, 255};
    for (const wchar_t* text : {L"NoSuchColour", L"", L"Named/NoSuchColour"}) {
        Drifted d;
        EXPECT_FALSE(setSmartColourFromText(d.colour, text));
        const std::string row = String(text).toUtf8();
        EXPECT_EQ(d.colour.source(), &named(L"Teal")) << row;
        EXPECT_EQ(d.colour.value(), teal) << row;
        EXPECT_EQ(d.colour.defaultSource(), &named(L"Teal")) << row;
        EXPECT_EQ(d.colour.defaultValue(), teal) << row;
        // Reset now returns to Teal, no longer to the Red of before.
        d.colour.reset();
        EXPECT_EQ(d.colour.value(), teal) << row;
    }

    // A fixed colour that drifted from its default: the drifted value becomes the default.
    SmartColour fixed(Rgba{1, 2, 3, 255});
    fixed.setFixedColour(Rgba{4, 5, 6, 255});
    setSmartColourFromText(fixed, L"NoSuchColour");
    EXPECT_EQ(fixed.source(), nullptr);
    EXPECT_EQ(fixed.value(), (Rgba{4, 5, 6, 255}));
    EXPECT_EQ(fixed.defaultValue(), (Rgba{4, 5, 6, 255}));
}

TEST(ColourFromTextRules, TheSystemRoutineLooksNamesUpInTheSystemGroup)
{
    {
        Drifted d;
        EXPECT_TRUE(setSmartColourFromSystemName(d.colour, L"ButtonFace"));
        EXPECT_EQ(d.colour.source(), &system(L"ButtonFace"));
        EXPECT_EQ(d.colour.value(), system(L"ButtonFace").colour());
        EXPECT_EQ(d.colour.defaultSource(), &system(L"ButtonFace"));
    }
    // Named colours are unknown to it: left as they were, and resynced.
    for (const wchar_t* text : {L"Orange", L"NoSuchColour", L""}) {
        Drifted d;
        EXPECT_FALSE(setSmartColourFromSystemName(d.colour, text));
        const std::string row = String(text).toUtf8();
        EXPECT_EQ(d.colour.source(), &named(L"Teal")) << row;
        EXPECT_EQ(d.colour.defaultSource(), &named(L"Teal")) << row;
    }
}
