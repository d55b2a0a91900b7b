// The panel of the host's start-up document: the controls with their defaults and the
// two-button rule, the analogue inputs and beacons with theirs, the lenient number reading,
// and what rotary switches and push buttons give when pressed.
#include "session/simulator_panellayout.h"

#include "data/kelm_jsonexception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses short JSON documents and checks the SimPanelLayout that readPanelLayout fills from them,
// then tries SimulatorButton on its own. layoutOf uses a fresh layout for each call, so nothing
// carries over from one case to the next. A document that does not parse is reported with its
// text, but the read still follows. The last test puts its document together from values instead
// of text, as it needs a number made from raw bits.
SimPanelLayout layoutOf(const std::string& json)
{
    kelm::JsonObject document;
    EXPECT_EQ(document.parse(json).code, 0) << json;
    SimPanelLayout layout;
    readPanelLayout(document, layout);
    return layout;
}

TEST(SimPanelLayout, DefaultsOfALayoutWithoutItsLists)
{
    // Defaults apply list by list: a missing list gets its default entries, while an empty one
    // stays empty. A list of the wrong kind, here the text "none", counts as empty and not as
    // missing. Without a layout object there are still the two buttons, but no analogue inputs or
    // beacons.
    struct Case
    {
        const char* json;
        std::size_t buttons;
        std::size_t analogs;
        std::size_t beacons;
    } cases[] = {
        {R"({"layout":{}})", 2, 16, 1},
        {R"({})", 2, 0, 0},
        {R"({"layout":{"buttons":[]}})", 0, 16, 1},
        {R"({"layout":{"buttons":[],"analogs":[],"beacons":[]}})", 0, 0, 0},
        {R"({"layout":{"buttons":"none"}})", 0, 16, 1},
    };
    for (const Case& c : cases) {
        const SimPanelLayout layout = layoutOf(c.json);
        EXPECT_EQ(layout.buttons.size(), c.buttons) << c.json;
        EXPECT_EQ(layout.analogs.size(), c.analogs) << c.json;
        EXPECT_EQ(layout.beacons.size(), c.beacons) << c.json;
    }

    const SimPanelLayout layout = layoutOf(R"({"layout":{}})");
    EXPECT_EQ(layout.buttons[0].name, "Change Page");
    EXPECT_EQ(layout.buttons[0].a2d, 1002);
    EXPECT_EQ(layout.buttons[1].name, "Reset Min/Max Values");
    EXPECT_EQ(layout.buttons[1].a2d, 1000);
    EXPECT_EQ(layout.buttons[0].states, 2);
    EXPECT_EQ(layout.analogs.front().name, "Analog 01");
    EXPECT_EQ(layout.analogs.front().id, 0);
    // Names count from 1 with two digits while ids count from 0, so name and id differ by one:
    // "Analog 16" has id 15.
    EXPECT_EQ(layout.analogs[9].name, "Analog 10");
    EXPECT_EQ(layout.analogs.back().name, "Analog 16");
    EXPECT_EQ(layout.analogs.back().id, 15);
    EXPECT_EQ(layout.beacons[0].name, "Beacon");
    EXPECT_EQ(layout.beacons[0].msgid, 1);
}

TEST(SimPanelLayout, TwoButtonsWithoutA2dBecomeTheTwoStandardOnes)
{
    // The rule needs exactly two buttons with no a2d on either. They get 1002 and 1000 in that
    // order and keep their own names; the next two layouts each miss one of the conditions.
    SimPanelLayout two = layoutOf(R"({"layout":{"buttons":[{"name":"L"},{"name":"R"}]}})");
    ASSERT_EQ(two.buttons.size(), 2u);
    EXPECT_EQ(two.buttons[0].a2d, 1002);
    EXPECT_EQ(two.buttons[1].a2d, 1000);
    EXPECT_EQ(two.buttons[0].name, "L");

    SimPanelLayout three = layoutOf(R"({"layout":{"buttons":[{},{},{}]}})");
    ASSERT_EQ(three.buttons.size(), 3u);
    for (const SimulatorButton& button : three.buttons)
        EXPECT_EQ(button.a2d, SimulatorButton::NoA2d);

    SimPanelLayout own = layoutOf(R"({"layout":{"buttons":[{"a2d":7},{}]}})");
    EXPECT_EQ(own.buttons[0].a2d, 7);
    EXPECT_EQ(own.buttons[1].a2d, SimulatorButton::NoA2d) << "a layout with a2d codes keeps its own";
}

TEST(SimPanelLayout, NumbersAreReadLeniently)
{
    // Fractions are cut toward zero (12.9 gives 12, -3.7 gives -3), true counts as 1 and numeric
    // text is converted. Null, an object and text that is no number give 0.
    const SimPanelLayout layout = layoutOf(
        R"({"layout":{"buttons":[{"x":12.9,"y":true,"w":"34","h":null,"a2d":"nan","states":[3]},)"
        R"({"x":-1,"y":"inf","w":"junk","h":{},"states":0}],)"
        R"("analogs":[{"name":"Oil","id":-3.7},{"id":"5"},7],"beacons":[{"msgid":2.5,"name":3}]}})");
    ASSERT_EQ(layout.buttons.size(), 2u);
    const SimulatorButton& first = layout.buttons[0];
    EXPECT_EQ(first.x, 12);
    EXPECT_EQ(first.y, 1);
    EXPECT_EQ(first.w, 34);
    EXPECT_EQ(first.h, 0);
    EXPECT_EQ(first.a2d, 0) << "NaN truncates to 0";
    EXPECT_EQ(first.states, 2) << "an array gives the default";
    const SimulatorButton& second = layout.buttons[1];
    EXPECT_EQ(second.x, 0xFFFF) << "taken as 16 bits";
    EXPECT_EQ(second.w, 0);
    EXPECT_EQ(second.h, 0);
    EXPECT_EQ(second.states, 1) << "a control has one position at least";
    ASSERT_EQ(layout.analogs.size(), 2u) << "elements that are no objects are passed over";
    EXPECT_EQ(layout.analogs[0].name, "Oil");
    EXPECT_EQ(layout.analogs[0].id, -3);
    EXPECT_EQ(layout.analogs[1].id, 5);
    EXPECT_EQ(layout.analogs[1].name, "");
    ASSERT_EQ(layout.beacons.size(), 1u);
    EXPECT_EQ(layout.beacons[0].msgid, 2);
    // The name given is the number 3. Unlike the numeric fields, a name is not converted from
    // another kind and stays empty.
    EXPECT_EQ(layout.beacons[0].name, "");
}

TEST(SimPanelLayout, BreakpointsAreWholeNumbersInTheBaseTheirTextGives)
{
    const SimPanelLayout layout = layoutOf(
        R"({"layout":{"buttons":[{"states":5,"rotary_breakpoints":[10.9,true,"0x20","0b11","010","12",null,[1]]}]}})");
    ASSERT_EQ(layout.buttons.size(), 1u);
    // The prefix of a text picks its base: "0x20" is 32, "0b11" is 3, "010" is octal 8 and "12" is
    // decimal. Null and the array become 0 but keep their places, so eight elements give eight
    // breakpoints.
    const std::vector<double> expected{10, 1, 32, 3, 8, 12, 0, 0};
    EXPECT_EQ(layout.buttons[0].breakpoints(), expected);
    // One falling step is enough for descending, here 10 to 1. The later rise to 32 means the list
    // runs both ways, so it is not monotonic.
    EXPECT_TRUE(layout.buttons[0].descending());
    EXPECT_FALSE(layout.buttons[0].monotonic());
}

TEST(SimPanelLayout, BreakpointOrderFlags)
{
    // Equal neighbours count as neither rise nor fall, so {1, 1, 2} is monotonic and not
    // descending. An empty list and a single value have no steps and give the same flags.
    struct Case
    {
        std::vector<double> values;
        bool descending;
        bool monotonic;
    } cases[] = {
        {{}, false, true}, {{5}, false, true}, {{0, 100, 200}, false, true}, {{1, 1, 2}, false, true},
        {{200, 100, 0}, true, true}, {{3, 1, 2}, true, false}, {{1, 3, 2}, true, false},
    };
    for (const Case& c : cases) {
        SimulatorButton button;
        button.setBreakpoints(c.values);
        EXPECT_EQ(button.descending(), c.descending) << c.values.size();
        EXPECT_EQ(button.monotonic(), c.monotonic) << c.values.size();
    }
}

TEST(SimPanelLayout, ARotarySwitchStepsThroughItsBreakpointsAndPushButtonsFollowThePress)
{
    SimulatorButton rotary;
    rotary.states = 4;
    rotary.setBreakpoints({0, 100, 200});
    // A press moves one state on, a release leaves it, and state 3 wraps to 0. The value is the
    // middle of two neighbouring breakpoints: state 1 gives (100 + 200) / 2 = 150 and state 0
    // gives 50. From the last breakpoint on it stays at 200, hence 200 twice.
    const std::uint16_t states[] = {1, 2, 3, 0};
    const std::uint16_t values[] = {150, 200, 200, 50};
    for (int press = 0; press < 4; ++press) {
        rotary.press(true);
        rotary.press(false);
        EXPECT_EQ(rotary.state, states[press]) << press;
        EXPECT_EQ(rotary.value(), values[press]) << press;
    }

    SimulatorButton plain;
    plain.states = 3;
    plain.press(true);
    EXPECT_EQ(plain.value(), 1) << "without breakpoints the state itself";

    // With its default states a button does not step: it is 1 while held and 0 once released.
    SimulatorButton push;
    push.press(true);
    EXPECT_EQ(push.value(), 1);
    push.press(false);
    EXPECT_EQ(push.value(), 0);
}

TEST(SimPanelLayout, ValuesOfAKindTheReaderDoesNotKnowRaiseItsError)
{
    kelm::JsonObject document;
    kelm::JsonObject button;
    // Leniency ends here: this number raises the reader's exception instead of being read as 0.
    button.member("x") = kelm::JsonValue(kelm::JsonNumber::fromBits(7, 0));
    kelm::JsonValue::Array buttons{kelm::JsonValue(button)};
    kelm::JsonObject layout;
    layout.member("buttons").setArray() = buttons;
    document.member("layout") = kelm::JsonValue(layout);
    SimPanelLayout read;
    EXPECT_THROW(readPanelLayout(document, read), kelm::JsonUnhandledType);
}

} // namespace
