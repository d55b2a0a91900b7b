/*
 * Pins down how colour texts become colours, how groups hold and find their sources, and how a
 * change in a source reaches the colours that follow it. Most tests read the process-wide System,
 * Named and Preferences groups by fixed positions, such as 119 for Red and 15 for ButtonFace, so
 * reordering a palette breaks them in several places. A parsed colour follows a source or holds
 * fixed bytes, and keeps its default apart from both. One preference colour is shared for the
 * whole run, so the test that changes it has to put it back. Contrast, blending and byte
 * conversion are checked at the end.
 */
#include "gui/theme/kelm_gui_wx_colourgroup.h"

#include "base/kelm_miscexceptions.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "test_gui_colours.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <memory>

using kelm::String;
using kelm::gui::wx::ColourSourcePreference;
using kelm::gui::wx::invalidColourSource;
using kelm::gui::wx::OpaqueBlack;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;
using kelm::gui::wx::staticColourGroup;
using kelm::gui::wx::systemColourSource;
using testgui::themeColour;

namespace {

// Adds nothing to its base: the suite gets a name of its own, while setup and teardown stay those
// of SystemColourTest.
class ColourGroupTest : public testgui::SystemColourTest
{
};

// A custom group of the test's own, not in the registry.
class LocalGroup : public kelm::gui::wx::ColourGroupCustomBase
{
public:
    // An instance lives on a test's stack, so the test decides when the group and the sources it
    // owns are destroyed.
    LocalGroup() : ColourGroupCustomBase(L"Local") {}
};

// The preference colour the tests share: added once for the whole run, as the user settings
// add theirs at start-up.
kelm::gui::wx::IColourSource* altRowColour()
{
    // The static runs the lambda at the first call and keeps the pointer, so further calls, or a
    // repeated test, do not add a second entry.
    static kelm::gui::wx::IColourSource* source = [] {
        auto& group = kelm::gui::wx::preferencesColourGroup();
        // This local colour just turns the text into the palette's source. The preference is given
        // that source and not the local, which is gone when the lambda returns.
        SmartColour colour(kelm::String(L"Named/Red"));
        group.add(std::make_unique<ColourSourcePreference>(colour.source(), L"AltRowColour"));
        // The group took ownership of the new source, so its address is fetched back from the
        // group, where it is the last entry.
        return group.at(group.count() - 1);
    }();
    return source;
}

TEST_F(ColourGroupTest, RegistryListsSystemNamedAndPreferences)
{
    // Asserted, because the lines below dereference what colourGroupAt() returns. A group
    // registered earlier in the same process would break the count, as the registry keeps its
    // groups until exit.
    ASSERT_EQ(kelm::gui::wx::colourGroupCount(), 3);
    EXPECT_EQ(kelm::gui::wx::colourGroupAt(0)->name(), L"System");
    EXPECT_EQ(kelm::gui::wx::colourGroupAt(1)->name(), L"Named");
    EXPECT_EQ(kelm::gui::wx::colourGroupAt(2)->name(), L"Preferences");
    EXPECT_EQ(kelm::gui::wx::colourGroupAt(3), nullptr);
    // Case is ignored but the whole name must match: "nAmEd" gives position 1, the mere beginning
    // "Name" gives -1.
    EXPECT_EQ(kelm::gui::wx::findColourGroup(L"nAmEd"), 1);
    EXPECT_EQ(kelm::gui::wx::findColourGroup(L"Name"), -1);
}

TEST_F(ColourGroupTest, NamedPaletteHoldsItsOwnColoursAndFindsTheFirstOfEachPair)
{
    const auto& named = staticColourGroup();
    ASSERT_EQ(named.count(), 146);
    struct Case
    {
        int index;
        const wchar_t* name;
        // Packed as red, green, blue from the high byte down, without alpha: the palette's colours
        // are expected to be opaque.
        std::uint32_t rgb;
    } cases[] = {
        {0, L"AliceBlue", 0xF0F8FF}, {2, L"Aqua", 0x00FFFF},       {20, L"Cyan", 0x00FFFF},
        {33, L"DarkSeaGreen", 0x8FBC8B}, {47, L"Charcoal", 0x2C3B3E}, {48, L"CharcoalDark", 0x161D1F},
        {49, L"CharcoalMediumLight", 0x4A6368}, {50, L"CharcoalLight", 0x618289}, {51, L"GoldenYellow", 0xFDB813},
        {101, L"Navyblue", 0x9FAFDF}, {100, L"Navy", 0x000080}, {119, L"Red", 0xFF0000},
        {145, L"YellowGreen", 0x9ACD32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(named.at(c.index)->name(), c.name);
        // Each cast keeps the low byte of the shifted value: 0xFDB813 gives 0xFD after 16 bits,
        // 0xB8 out of 0xFDB8 after 8 bits, and 0x13 unshifted.
        const Rgba expected{static_cast<unsigned char>(c.rgb >> 16), static_cast<unsigned char>(c.rgb >> 8),
                            static_cast<unsigned char>(c.rgb), 255};
        EXPECT_EQ(named.at(c.index)->colour(), expected) << c.name;
    }
    // Aqua at 2 and Cyan at 20 have the same bytes, and the search answers with the lower
    // position. Alpha takes part in the comparison, so the same colour with alpha 254 is not
    // found.
    EXPECT_EQ(named.indexOfColour(Rgba{0, 255, 255, 255}), 2);
    EXPECT_EQ(named.indexOfColour(Rgba{255, 0, 255, 255}), 45);
    EXPECT_EQ(named.indexOfColour(Rgba{0, 255, 255, 254}), -1);
    EXPECT_EQ(named.at(146), nullptr);
    EXPECT_EQ(named.at(-1), nullptr);
    EXPECT_EQ(named.at(119)->qualifiedName(), L"Named/Red");
    // The answer is the palette's own object, hence the comparison by address. Bytes that no entry
    // has give the shared invalid source, not null.
    EXPECT_EQ(kelm::gui::wx::namedSourceFor(Rgba{255, 0, 0, 255}), named.at(119));
    EXPECT_EQ(kelm::gui::wx::namedSourceFor(Rgba{1, 2, 3, 255}), invalidColourSource());
}

TEST_F(ColourGroupTest, NamesMatchIgnoringCaseAndOldPaletteNamesExactly)
{
    const auto& named = staticColourGroup();
    EXPECT_EQ(named.indexOfName(L"rED"), 119);
    // KelmYellow leads to entry 51, whose own name is GoldenYellow. Such an old name needs its
    // exact case, whereas an entry's own name is found in any case, as "rED" shows.
    EXPECT_EQ(named.indexOfName(L"KelmYellow"), 51);
    EXPECT_EQ(named.indexOfName(L"KelmCharcoalMediumLight"), 49);
    EXPECT_EQ(named.indexOfName(L"kelmyellow"), -1);
    EXPECT_EQ(named.indexOfName(L"KelmYELLOW"), -1);
    EXPECT_EQ(named.indexOfName(L""), -1);
    // A system colour's position in its group is also the number that systemColourSource() and
    // themeColour() take: 15 is ButtonFace, and 30 is the last of the 31.
    EXPECT_EQ(kelm::gui::wx::systemColourGroup().indexOfName(L"buttonface"), 15);
    EXPECT_EQ(kelm::gui::wx::systemColourGroup().at(15)->qualifiedName(), L"System/ButtonFace");
    EXPECT_EQ(kelm::gui::wx::systemColourGroup().count(), 31);
    EXPECT_EQ(kelm::gui::wx::systemColourGroup().at(30)->name(), L"MenuBar");
}

TEST_F(ColourGroupTest, ParseFollowsNamedSourcesOrFixesPlainColours)
{
    const auto& named = staticColourGroup();
    // A name may come with its group or without, and a doubled separator counts as one. Alpha
    // stands first in hex but last in decimal: "#80FF8000" has alpha 128 from its leading 80, "255
    // ,128,0 , 64" has alpha 64 from its end.
    struct Case
    {
        const wchar_t* text;
        const kelm::gui::wx::IColourSource* source;   // null: a fixed colour
        Rgba value;
    } cases[] = {
        {L"named/red", named.at(119), {255, 0, 0, 255}},
        {L"NAMED/RED", named.at(119), {255, 0, 0, 255}},
        {L"Red", named.at(119), {255, 0, 0, 255}},
        {L"Named//Red", named.at(119), {255, 0, 0, 255}},
        {L"System/ButtonFace", systemColourSource(15), themeColour(15)},
        {L"ButtonFace", systemColourSource(15), themeColour(15)},
        {L"KelmYellow", named.at(51), {0xFD, 0xB8, 0x13, 255}},
        {L"Named/KelmCharcoal", named.at(47), {0x2C, 0x3B, 0x3E, 255}},
        {L"#ff8000", nullptr, {255, 128, 0, 255}},
        {L"#80FF8000", nullptr, {255, 128, 0, 128}},
        {L"#FF8000zz", nullptr, {255, 128, 0, 255}},
        {L"255, 128, 0", nullptr, {255, 128, 0, 255}},
        {L"255 ,128,0 , 64", nullptr, {255, 128, 0, 64}},
        {L"255,,128,0", nullptr, {255, 128, 0, 255}},
    };
    for (const Case& c : cases) {
        // None of the rows yields these bytes, so a parse that reports success but leaves the
        // colour alone is caught by the value check.
        SmartColour colour(Rgba{1, 2, 3, 4});
        EXPECT_TRUE(colour.parse(c.text)) << String(c.text);
        EXPECT_EQ(colour.source(), c.source) << String(c.text);
        EXPECT_EQ(colour.value(), c.value) << String(c.text);
        EXPECT_EQ(colour.defaultValue(), (Rgba{1, 2, 3, 4})) << String(c.text);
        // The free function knows nothing of the default 1, 2, 3, 4 used here, so the two can be
        // equal only because comparison leaves the default out.
        EXPECT_EQ(kelm::gui::wx::parseSmartColour(c.text), colour) << String(c.text);
    }
}

TEST_F(ColourGroupTest, ParseFailureLeavesTheInvalidSourceAndTheDefaultPair)
{
    // Among these are swapped group and name, an old name in the wrong case, hex with fewer than
    // six digits, decimals with a part missing or not a number, and paths of more than two parts.
    for (const wchar_t* text : {L"Red/Named", L"kelmyellow", L"#FFF", L"#FF80", L"#FF800", L"255, 128", L"255,x,0",
                                L"", L"/", L"a/b/c", L"Named/Red/x", L"Nowhere/Red", L"tint(Window, Highlight, 0.10)",
                                L"#", L",,,", L"\u00FF\uFFFF/\U0001F600"}) {
        // Starting from a followed system colour makes both effects visible: the source is
        // replaced, while the default still names colour 8.
        SmartColour colour(systemColourSource(8));
        EXPECT_FALSE(colour.parse(text)) << String(text);
        // A failed parse is not a no-op: the colour now follows the invalid source and reads as
        // opaque black. A caller that wants to keep the previous colour on failure has to parse
        // into a copy or use the setSmartColour helpers.
        EXPECT_EQ(colour.source(), invalidColourSource()) << String(text);
        EXPECT_EQ(colour.value(), OpaqueBlack) << String(text);
        EXPECT_EQ(colour.defaultSource(), systemColourSource(8)) << String(text);
        const SmartColour parsed = kelm::gui::wx::parseSmartColour(text);
        EXPECT_EQ(parsed.source(), invalidColourSource());
        EXPECT_EQ(parsed.defaultSource(), invalidColourSource());
    }
    // The empty name of the invalid source parses back to the same state.
    SmartColour empty;
    EXPECT_FALSE(empty.parse(SmartColour().qualifiedName()));
    EXPECT_EQ(empty.source(), invalidColourSource());
}

TEST_F(ColourGroupTest, ParseRefusesALoopThroughAPreference)
{
    auto& preferences = kelm::gui::wx::preferencesColourGroup();
    ASSERT_NE(altRowColour(), nullptr);
    // The group hands out the source interface, but smartColour(), needed below to change what the
    // preference follows, is reached through the concrete class.
    auto* preference = dynamic_cast<ColourSourcePreference*>(altRowColour());
    ASSERT_NE(preference, nullptr);
    SmartColour follower;
    // This builds a chain of two steps: the follower follows the preference, which follows Red, so
    // the follower reads 255, 0, 0.
    ASSERT_TRUE(follower.parse(L"Preferences/AltRowColour"));
    EXPECT_EQ(follower.qualifiedName(), L"Preferences/AltRowColour");
    EXPECT_EQ(follower.name(), L"AltRowColour");
    EXPECT_EQ(follower.value(), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(preferences.findSource(L"altrowcolour"), preference);

    // The preference following its own follower would loop.
    SmartColour& held = preference->smartColour();
    // Accepting this would make the held colour follow the follower, which follows the preference,
    // which gets its colour from the held one. The throw must come before anything changes, so the
    // held colour still follows Red afterwards.
    EXPECT_THROW(held.setSource(&follower), kelm::gui::wx::CircularReferenceError);
    EXPECT_EQ(held.source(), staticColourGroup().at(119));

    // A change of what the preference follows reaches its followers.
    held.setSource(staticColourGroup().at(9));
    EXPECT_EQ(follower.value(), (Rgba{0, 0, 255, 255}));
    // The preference is shared by the whole run, so Red is put back. Without this, a repetition of
    // the test in the same process would start from blue.
    held.setSource(staticColourGroup().at(119));
}

TEST_F(ColourGroupTest, CustomGroupsOwnTheirSourcesAndRefuseNull)
{
    // Declared outside the block so that it outlives the group and is still following when the
    // source is destroyed.
    SmartColour follower;
    {
        LocalGroup group;
        // Null is refused with an exception and nothing is stored, so the count stays 0.
        EXPECT_EQ(testsupport::thrownMessage([&] { group.add(nullptr); }), L"Null pointer in 'push_back()'");
        EXPECT_EQ(group.count(), 0);
        group.add(std::make_unique<ColourSourcePreference>(systemColourSource(8), L"Text"));
        EXPECT_EQ(group.count(), 1);
        follower.setSource(group.at(0));
        EXPECT_EQ(follower.value(), themeColour(8));
        EXPECT_EQ(group.at(0)->followedSource(), systemColourSource(8));
        EXPECT_TRUE(group.at(0)->dependsOn(systemColourSource(8)));
    }
    // The source went with its group: its followers were told that nothing replaces it.
    EXPECT_EQ(follower.source(), nullptr);
    // The follower turns into a fixed colour holding the bytes it last had, so it does not fall
    // back to black or to its default.
    EXPECT_EQ(follower.value(), themeColour(8));
}

TEST_F(ColourGroupTest, ColourChangeSignalReachesEverySystemColour)
{
    kelm::Signal<> coloursChanged;
    kelm::gui::wx::systemColourGroup().connectColourChangeSignal(coloursChanged);
    // A colour built from a number follows the system colour of that number.
    SmartColour text(8), face(15);
    kelm::gui::wx::setSystemColourOverride(8, Rgba{1, 1, 1, 255});
    kelm::gui::wx::setSystemColourOverride(15, Rgba{2, 2, 2, 255});
    // Overrides notify nobody.
    EXPECT_EQ(text.value(), themeColour(8));
    // The colours above kept the value they had taken over earlier. This one signal makes both
    // system sources read their colour again and pass it on to their followers.
    coloursChanged.emit();
    EXPECT_EQ(text.value(), (Rgba{1, 1, 1, 255}));
    EXPECT_EQ(face.value(), (Rgba{2, 2, 2, 255}));
    EXPECT_EQ(kelm::gui::wx::systemColour(15), wxColour(2, 2, 2, 255));
    // A number beyond the last system colour is not an error: it gives opaque black.
    EXPECT_EQ(kelm::gui::wx::systemColour(99), wxColour(0, 0, 0, 255));
    // The signal is a local and the system group outlives it, so the connection is cut while both
    // still exist.
    coloursChanged.disconnectAll();
}

TEST_F(ColourGroupTest, ColourTextsWriteWhatParsingReadsBack)
{
    // Alpha is left out when it is 255. Otherwise hex puts it first and decimal last: 10, 20, 30
    // with alpha 40 becomes "#280A141E", where 28 is 40 in hex.
    struct Case
    {
        Rgba colour;
        const wchar_t* hex;
        const wchar_t* decimal;
    } cases[] = {
        {{255, 128, 0, 255}, L"#FF8000", L"255, 128, 0"},
        {{10, 20, 30, 40}, L"#280A141E", L"10, 20, 30, 40"},
        {{255, 128, 0, 128}, L"#80FF8000", L"255, 128, 0, 128"},
        {{0, 0, 0, 0}, L"#00000000", L"0, 0, 0, 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kelm::gui::wx::colourToText(c.colour), c.hex);
        EXPECT_EQ(kelm::gui::wx::colourToDecimalText(c.colour), c.decimal);
        EXPECT_EQ(kelm::gui::wx::parseSmartColour(c.hex).value(), c.colour) << String(c.hex);
        EXPECT_EQ(kelm::gui::wx::parseSmartColour(c.decimal).value(), c.colour) << String(c.decimal);
    }
}

TEST_F(ColourGroupTest, SettingHelpersChangeOnlyWhatTheyKnow)
{
    SmartColour colour(Rgba{1, 2, 3, 255});
    // Red belongs to the Named group, which this routine does not ask, so the colour stays fixed
    // as it was.
    EXPECT_FALSE(kelm::gui::wx::setSmartColourFromSystemName(colour, L"Red"));
    EXPECT_EQ(colour.source(), nullptr);
    EXPECT_TRUE(kelm::gui::wx::setSmartColourFromSystemName(colour, L"WindowText"));
    EXPECT_EQ(colour.source(), systemColourSource(8));

    // A hex text ends the following of WindowText: the colour becomes fixed, so its source is
    // null.
    EXPECT_TRUE(kelm::gui::wx::setSmartColourFromText(colour, L"#80FF8000"));
    EXPECT_EQ(colour.source(), nullptr);
    EXPECT_EQ(colour.value(), (Rgba{255, 128, 0, 128}));
    EXPECT_TRUE(kelm::gui::wx::setSmartColourFromText(colour, L"dodgerblue"));
    EXPECT_EQ(colour.source()->name(), L"DodgerBlue");
    for (const wchar_t* text : {L"Window", L"nothing"}) {
        EXPECT_FALSE(kelm::gui::wx::setSmartColourFromText(colour, text)) << String(text);
        // Unlike a failed parse(), a failed set keeps the source, so DodgerBlue is still followed
        // after each refusal.
        EXPECT_EQ(colour.source()->name(), L"DodgerBlue");
    }
}

// An accent colour used as text on a dark background is moved toward white, by the least
// tenth, where it does not stand out; where it does, and on light backgrounds, it stays.
TEST(ReadableAccent, LiftedOnDarkBackgroundsWhereItDoesNotStandOut)
{
    using kelm::gui::wx::contrastRatio;
    using kelm::gui::wx::MinimumAccentContrast;
    using kelm::gui::wx::readableOn;
    // These are the two ends of the scale: white against black gives (1 + 0.05) / (0 + 0.05) = 21,
    // and a colour against itself gives 1.
    EXPECT_DOUBLE_EQ(contrastRatio(*wxBLACK, *wxWHITE), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(wxColour(90, 90, 90), wxColour(90, 90, 90)), 1.0);
    struct Case
    {
        wxColour ink;
        wxColour background;
        // True where the ink must come back unchanged, false where it has to be lifted.
        bool kept;
    };
    const Case cases[] = {
        {wxColour(53, 132, 228), wxColour(255, 255, 255), true},   // a light desktop's selection on its window
        {wxColour(51, 153, 255), wxColour(255, 255, 225), true},   // a light tip's link, below the contrast
        {wxColour(230, 230, 120), wxColour(255, 255, 255), true},  // pale on white: the desktop's choice
        {wxColour(0, 120, 215), wxColour(30, 30, 30), true},       // a bright blue on near-black
        {wxColour(21, 83, 158), wxColour(36, 36, 36), false},      // a dark desktop's selection on its window
        {wxColour(40, 40, 40), wxColour(30, 30, 30), false},       // grey on grey
        {wxColour(0, 0, 0), wxColour(60, 60, 60), false},          // black on a dark grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ink.GetAsString(wxC2S_HTML_SYNTAX).utf8_string() + " on "
                     + c.background.GetAsString(wxC2S_HTML_SYNTAX).utf8_string());
        const wxColour shown = readableOn(c.ink, c.background);
        if (c.kept) {
            EXPECT_EQ(shown, c.ink);
            continue;
        }
        EXPECT_GE(contrastRatio(shown, c.background), MinimumAccentContrast);
        // The least step: every smaller tenth falls short.
        int tenths = 1;
        // Starts at one tenth, since zero tenths is the ink itself. The loop ends only if some
        // blend reaches the minimum; at ten tenths the blend is plain white.
        while (contrastRatio(kelm::gui::wx::BlendColour(c.ink, *wxWHITE, tenths / 10.0), c.background)
               < MinimumAccentContrast)
            ++tenths;
        EXPECT_EQ(shown, kelm::gui::wx::BlendColour(c.ink, *wxWHITE, tenths / 10.0));
    }
}

TEST_F(ColourGroupTest, BlendsTruncateAndStayWithinBytes)
{
    using kelm::gui::wx::BlendColour;
    // Halves are cut off, not rounded: 127.5 becomes 127 and 25.5 becomes 25. The first colour's
    // alpha of 10 is not carried over, the result is opaque.
    EXPECT_EQ(BlendColour(wxColour(0, 0, 0, 10), wxColour(255, 100, 51), 0.5), wxColour(127, 50, 25, 255));
    EXPECT_EQ(BlendColour(wxColour(10, 20, 30), wxColour(200, 100, 0), 0.0), wxColour(10, 20, 30));
    // A fraction outside 0 to 1 extrapolates and is then clamped: at 2.0, red is 10 + 2 * 190 =
    // 390, cut to 255, green is 20 + 2 * 80 = 180, and blue is 30 - 60 = -30, raised to 0.
    EXPECT_EQ(BlendColour(wxColour(10, 20, 30), wxColour(200, 100, 0), 2.0), wxColour(255, 180, 0));
    EXPECT_EQ(BlendColour(wxColour(10, 20, 30), wxColour(200, 100, 0), -1.0), wxColour(0, 0, 60));
    // Not a number counts as no blend at all: the first colour comes back.
    EXPECT_EQ(BlendColour(wxColour(10, 20, 30), wxColour(200, 100, 0), std::nan("")), wxColour(10, 20, 30));
    // With colour 15 made black, a half blend of colour 13 shows as plain halves: 200, 100, 50
    // becomes 100, 50, 25.
    changeSystemColour(15, Rgba{0, 0, 0, 255});
    changeSystemColour(13, Rgba{200, 100, 50, 255});
    EXPECT_EQ(kelm::gui::wx::systemColourBlend(13, 0.5), wxColour(100, 50, 25));
}

TEST_F(ColourGroupTest, ConversionsKeepAllFourBytes)
{
    const Rgba colour{1, 2, 3, 4};
    EXPECT_EQ(kelm::gui::wx::colourToRgba(wxColour(1, 2, 3, 4)), colour);
    // A wxColour that was never given a value converts to opaque black, not to transparent zeros.
    EXPECT_EQ(kelm::gui::wx::colourToRgba(wxColour()), OpaqueBlack);
    EXPECT_EQ(kelm::gui::wx::rgbaToColour(colour), wxColour(1, 2, 3, 4));
    EXPECT_EQ(kelm::gui::wx::rgbaToModelColour(colour), (kelm::ModelColour{1, 2, 3, 4}));
    EXPECT_EQ(kelm::gui::wx::modelColourToRgba(kelm::ModelColour{5, 6, 7}), (Rgba{5, 6, 7, 255}));
}

} // namespace
