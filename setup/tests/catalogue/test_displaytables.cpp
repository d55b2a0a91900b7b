/*
 * Pins the channel, button and logic output tables that a DisplayDefinition holds once its display
 * type has been set. The tests go in through setDisplayType and read the filled containers back,
 * or call single builder methods on a fresh definition to see which containers they replace and
 * which they add to. Some walk a whole table and check rules that hold across its rows, others
 * compare chosen rows with literal values. A logic output is tied to its channel by name alone, so
 * that link is followed as well.
 */
#include "catalogue/setup_displaydefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Linear search that returns the first row with the name, or nullptr when there is none. The
// pointer leads into d.scaledAnalogues, so d has to outlive it and must not have its channels
// rebuilt meanwhile; passing a temporary definition would leave the pointer dangling.
const ScaledAnalogue* channelNamed(const DisplayDefinition& d, const std::string& name)
{
    for (const ScaledAnalogue& channel : d.scaledAnalogues)
        if (channel.name == name)
            return &channel;
    return nullptr;
}

// Setting the type is what fills the tables. The definition comes back by value, so a test owns
// its copy and can keep pointers into it for as long as the local lives.
DisplayDefinition definitionOf(std::uint16_t type)
{
    DisplayDefinition definition;
    definition.setDisplayType(type);
    return definition;
}

} // namespace

// Type 24 packs its LED bits into one input, so many rows share input 17 and differ only by name
// and bitMask.
TEST(InternalChannels, QMB095)
{
    const DisplayDefinition d = definitionOf(24);
    // The total adds up as one row for each of the 35 inputs 0 to 9 and 16 to 40, plus 18 further
    // rows that share input 17.
    ASSERT_EQ(d.scaledAnalogues.size(), 53u);
    const auto onInput17 = std::count_if(d.scaledAnalogues.begin(), d.scaledAnalogues.end(),
                                         [](const ScaledAnalogue& c) { return c.analogue_channel == 17; });
    // One row for the input as a whole and 18 rows for bits 0 to 17 make 19.
    EXPECT_EQ(onInput17, 19);
    for (const ScaledAnalogue& channel : d.scaledAnalogues) {
        // Inputs 10 to 15 must stay free of internal channels on this type. The streamed name
        // tells which row broke the rule, as the loop itself gives no position.
        EXPECT_TRUE(channel.analogue_channel < 10 || channel.analogue_channel > 15) << channel.name;
        EXPECT_TRUE(channel.availability.always()) << channel.name;
    }

    const ScaledAnalogue* bit0 = channelNamed(d, "Marshall LED L1 R");
    const ScaledAnalogue* bit17 = channelNamed(d, "Marshall LED R3 B");
    // ASSERT leaves the test when either row is missing; an EXPECT would carry on into a null
    // dereference on the next line.
    ASSERT_TRUE(bit0 && bit17);
    EXPECT_EQ(bit0->bitMask, 1u);
    // Bits run three to an LED, in the order R, G, B, from L1 to R3. R3 is the sixth LED, index 5,
    // so its B is bit 5 * 3 + 2 = 17.
    EXPECT_EQ(bit17->bitMask, 1u << 17);
    EXPECT_EQ(bit17->scale.m, 1.0);
    EXPECT_TRUE(bit17->units.empty());
    // Mask 0 belongs to the row that covers the whole input, while the single LED rows carry
    // exactly one bit.
    EXPECT_EQ(channelNamed(d, "Marshall LEDs")->bitMask, 0u);

    const ScaledAnalogue* som = channelNamed(d, "Internal 3V3 (SOM)");
    ASSERT_NE(som, nullptr);
    EXPECT_EQ(som->aliases, (std::vector<std::string>{"Internal SD 3V3", "Internal PX 3V3"}));
    EXPECT_EQ(channelNamed(d, "CPU Temperature")->scale.c, -30);
    EXPECT_EQ(channelNamed(d, "CPU Temperature")->analogue_channel, 16);
    // The S rows sit at input 19 plus their number, so S1 is 20 and S15 is 34; the six M rows
    // follow at 35 to 40.
    EXPECT_EQ(channelNamed(d, "LED Colour S1")->analogue_channel, 20);
    EXPECT_EQ(channelNamed(d, "LED Colour S15")->analogue_channel, 34);
    EXPECT_EQ(channelNamed(d, "LED Colour M3R")->analogue_channel, 40);
    EXPECT_EQ(channelNamed(d, "Millisecond Counter")->units, "time:ms");

    ASSERT_EQ(d.logicOutputs.size(), 18u);
    EXPECT_EQ(d.logicOutputs[0].name, "Marshall LED Logic L1 R");
    for (const auto& output : d.logicOutputs.items()) {
        // The size is asserted first because conditions[0] is read straight after.
        ASSERT_EQ(output->conditions.size(), 1u);
        const LogicCondition& condition = output->conditions[0];
        std::string expected = output->name;
        // Derives the channel name from the output name by cutting out six characters: "Marshall
        // LED Logic L1 R" becomes "Marshall LED L1 R". Were "Logic " absent, find would return
        // npos and erase would throw std::out_of_range, which also fails the test.
        expected.erase(expected.find("Logic "), 6);
        EXPECT_EQ(condition.channel, expected);
        EXPECT_EQ(condition.comparator, 4);
        EXPECT_EQ(condition.value, 0.0);
        EXPECT_EQ(condition.logic, 0);
        // The condition holds a name, not a pointer, so renaming a channel in one table alone
        // would leave the output referring to nothing.
        EXPECT_NE(channelNamed(d, condition.channel), nullptr) << condition.channel;
    }
}

TEST(InternalChannels, QMB255)
{
    // Both types must give the same tables, so one body serves for the two.
    for (const std::uint16_t type : {22, 23}) {
        const DisplayDefinition d = definitionOf(type);
        // Inputs 0 to 6 give 7 rows and inputs 13 to 42 give 30, which makes 37.
        ASSERT_EQ(d.scaledAnalogues.size(), 37u);
        for (const ScaledAnalogue& channel : d.scaledAnalogues) {
            // Inputs 25 and up exist only from some firmware version on: four RAM rows at 25 to 28
            // and fourteen lifetime rows at 29 to 42. Those carry one version rule each, and the
            // rows below 25 carry none.
            const bool versioned = channel.analogue_channel >= 25;
            EXPECT_EQ(channel.availability.always(), !versioned) << channel.name;
            EXPECT_TRUE(channel.availability.possible()) << channel.name;
            EXPECT_EQ(channel.availability.rules().size(), versioned ? 1u : 0u) << channel.name;
            EXPECT_TRUE(channel.analogue_channel < 7 || channel.analogue_channel > 12) << channel.name;
        }
        const ScaledAnalogue* ram = channelNamed(d, "RAM Size");
        ASSERT_NE(ram, nullptr);
        EXPECT_EQ(ram->availability.rules()[0].range.text(), ">= 01?23");   // stored with its blank
        // The ? in the range accepts the x in that position, and the last digits decide: 23 meets
        // the lower bound, 22 falls short of it.
        EXPECT_TRUE(ram->availability.rules()[0].range.matches("01x23"));
        EXPECT_FALSE(ram->availability.rules()[0].range.matches("01x22"));
        EXPECT_EQ(channelNamed(d, "RAM Percent")->units, "fraction:%");

        const ScaledAnalogue* first = channelNamed(d, "Internal 1V8 Lifetime Min");
        const ScaledAnalogue* last = channelNamed(d, "CPU Temperature Lifetime Max");
        ASSERT_TRUE(first && last);
        EXPECT_EQ(first->analogue_channel, 29);
        // A lifetime row reuses the scale of the channel it records, here that of "Internal 1V8".
        // If the base scale changes, its Min and Max rows have to change with it.
        EXPECT_EQ(first->scale.m, 0.0017476);
        EXPECT_EQ(last->analogue_channel, 42);
        EXPECT_EQ(last->scale.c, 0.0);   // unlike the -30 of the internal temperature
        EXPECT_EQ(last->units, "temperature:C");
        EXPECT_EQ(last->availability.rules()[0].range.text(), ">= 01?24");
        EXPECT_EQ(channelNamed(d, "Internal Temperature")->scale.c, -30);

        ASSERT_EQ(d.logicOutputs.size(), 6u);
        EXPECT_EQ(d.logicOutputs[0].name, "Marshall LED Logic Amber L");
        // The channel name drops "LED Logic " here, whereas on type 24 only "Logic " goes, so the
        // renaming rule of the other test can't be reused.
        EXPECT_EQ(d.logicOutputs[0].conditions[0].channel, "Marshall Amber L");
        EXPECT_EQ(d.logicOutputs[5].conditions[0].channel, "Marshall Blue R");
    }
}

// Wheel channels may be scaled through a table of points: function_raws and function_reals are
// parallel lists, so their lengths must agree.
TEST(InternalChannels, WheelTables)
{
    const DisplayDefinition d = definitionOf(20);
    const ScaledAnalogue& rotary = d.scaledAnalogues[0];
    EXPECT_EQ(rotary.name, "Rotary 1");
    // Twelve positions with a lower and an upper edge each give 24 points.
    ASSERT_EQ(rotary.function_raws.size(), 24u);
    ASSERT_EQ(rotary.function_reals.size(), 24u);
    EXPECT_EQ(rotary.function_raws.back(), 4096);
    // The order is reversed: the lowest raw values stand for position 12 and the highest for
    // position 1.
    EXPECT_EQ(rotary.function_reals.front(), 12);
    EXPECT_EQ(rotary.function_reals.back(), 1);
    EXPECT_EQ(rotary.scale.m, 1.0);
    EXPECT_EQ(d.scaledAnalogues[2].name, "Rotary 3");
    const ScaledAnalogue* temperature = channelNamed(d, "Temperature (Internal)");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->function_raws.size(), 20u);
    EXPECT_EQ(temperature->function_reals.size(), 20u);
    EXPECT_EQ(temperature->units, "temperature:C");
    EXPECT_EQ(channelNamed(d, "12V_Power")->scale.m, 0.0071);
}

// Builder methods treat the two containers differently, which matters as soon as more than one of
// them runs on the same definition.
TEST(InternalChannels, BuildersReplaceChannelsButAppendLogicOutputs)
{
    DisplayDefinition d;
    d.setInternalChannelsQMB255();
    d.setWheelInternalChannels();
    // Eight rows are the wheel's own; had the builder appended, the 37 earlier rows would still be
    // there too. The six logic outputs are left over from the first builder, since the wheel
    // builder neither clears them nor adds any.
    EXPECT_EQ(d.scaledAnalogues.size(), 8u);
    EXPECT_EQ(d.logicOutputs.size(), 6u);
    LogicOutput& added = d.addLogicOutput("Out", "In");
    // The returned reference is the stored element itself, at index 6 behind the six existing
    // ones, so a caller can go on editing it in place.
    EXPECT_EQ(&added, &d.logicOutputs[6]);
    EXPECT_EQ(added.conditions.size(), 1u);
}

// Calls the button builders directly, without a display type, and then checks which table some
// types pick.
TEST(DisplayButtons, Tables)
{
    struct Case
    {
        // A pointer to member function lets one loop run several builders; it is called as
        // (d.*c.build)(), where the outer parentheses are needed because .* binds more loosely
        // than the call.
        void (DisplayDefinition::*build)();
        std::vector<std::pair<std::string, std::string>> rows;
    };
    const Case cases[] = {
        {&DisplayDefinition::setResetSelectButtons,
         {{"Reset Button", "Reset Button Status"}, {"Select Button", "Select Button Status"}}},
        {&DisplayDefinition::setResetSelectUpDownButtons,
         {{"Reset Button", "Reset Button Status"},
          {"Select Button", "Select Button Status"},
          {"Up Button", "Up Button Status"},
          {"Down Button", "Down Button Status"}}},
        {&DisplayDefinition::setSpareInputButtons,
         {{"Reset Button", "Reset Button Status"},
          {"Night Mode Input", "Night Mode Input Status"},
          {"Page Up", "Page Up Status"},
          {"Spare 1", "Spare 1 Status"},
          {"Spare 2", "Spare 2 Status"}}},
    };
    for (const Case& c : cases) {
        DisplayDefinition d;
        // The ten wheel buttons are put in first so that a builder which appended would show up in
        // the size, for example as 12 instead of 2.
        d.setWheelButtons();   // replaced, not appended to
        (d.*c.build)();
        ASSERT_EQ(d.buttons.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            // Ids follow from the position, starting at 1000, so inserting a row in the middle
            // renumbers the ones after it.
            EXPECT_EQ(d.buttons[i].id, 1000 + i);
            EXPECT_EQ(d.buttons[i].name, c.rows[i].first);
            EXPECT_EQ(d.buttons[i].output_name, c.rows[i].second);
        }
    }
    EXPECT_EQ(definitionOf(1).buttons.size(), 2u);
    EXPECT_EQ(definitionOf(10).buttons.size(), 4u);
    // Type 28 has no buttons at all, so code that reads the list has to cope with an empty one.
    EXPECT_TRUE(definitionOf(28).buttons.empty());
    EXPECT_EQ(definitionOf(20).buttons.back().name, "Paddle R");
}

// A button's output_name must be known to isPredefinedChannelName of the same definition. The
// texts live in two places, so a new or renamed status name has to be entered in both.
TEST(DisplayButtons, StatusNamesArePredefined)
{
    for (const std::uint16_t type : {1, 2, 4, 5, 8, 9, 10}) {
        const DisplayDefinition d = definitionOf(type);
        for (const DisplayButton& button : d.buttons)
            EXPECT_TRUE(d.isPredefinedChannelName(button.output_name)) << type << " " << button.output_name;
    }
}

// Cells across the internal channel tables: inputs, scales, units, aliases, bit masks and
// version rules, including the rows easiest to mistype.
TEST(InternalChannels, TableCells)
{
    // One expected row. The name is the key for the search, and the other fields are compared with
    // the channel found.
    struct Cell
    {
        std::uint16_t type;
        const char* name;
        int input;
        double m, c;
        const char* units;
        std::uint64_t bitMask;
        const char* range;   // nullptr: open for every version
    };
    // Only channels scaled by m and c are listed, because the loop also demands an empty function
    // table; rotaries and the wheel temperature have tests of their own. "R1 R" shows the bit
    // order: R1 is the fourth LED, index 3, so its R is bit 3 * 3 = 9.
    const Cell cells[] = {
        {24, "Internal 1V8", 0, 0.001221, 0, "voltage:V", 0, nullptr},
        {24, "Internal 3V8", 4, 0.00185638, 0, "voltage:V", 0, nullptr},
        {24, "Internal 12V0", 6, 0.0058608, 0, "voltage:V", 0, nullptr},
        {24, "Display Temperature", 8, 0.1, -30, "temperature:C", 0, nullptr},
        {24, "Backlight Supply", 9, 0.01433, 0, "voltage:V", 0, nullptr},
        {24, "CPU Temperature", 16, 0.1, -30, "temperature:C", 0, nullptr},
        {24, "Marshall LEDs", 17, 1, 0, "", 0, nullptr},
        {24, "Marshall LED L1 R", 17, 1, 0, "", 1u << 0, nullptr},
        {24, "Marshall LED R1 R", 17, 1, 0, "", 1u << 9, nullptr},
        {24, "Marshall LED R3 B", 17, 1, 0, "", 1u << 17, nullptr},
        {24, "Millisecond Counter", 18, 1, 0, "time:ms", 0, nullptr},
        {24, "LED State Revision", 19, 1, 0, "", 0, nullptr},
        {24, "LED Colour S1", 20, 1, 0, "", 0, nullptr},
        {24, "LED Colour S15", 34, 1, 0, "", 0, nullptr},
        {24, "LED Colour M1L", 35, 1, 0, "", 0, nullptr},
        {24, "LED Colour M3R", 40, 1, 0, "", 0, nullptr},
        {22, "Internal 1V8", 0, 0.0017476, 0, "voltage:V", 0, nullptr},
        {22, "Internal 3V3 SNVS", 1, 0.00343, 0, "voltage:V", 0, nullptr},
        {22, "Internal Temperature", 4, 0.1, -30, "temperature:C", 0, nullptr},
        {22, "Supply Volts", 5, 0.0083, 0, "voltage:V", 0, nullptr},
        {22, "CPU Temperature", 6, 0.1, 0, "temperature:C", 0, nullptr},
        {22, "Accel X", 13, 0.000091555, 0, "", 0, nullptr},
        {22, "Accel Z", 15, 0.000091555, 0, "", 0, nullptr},
        {22, "Gyro X", 16, 0.06104, 0, "", 0, nullptr},
        {22, "Gyro Z", 18, 0.06104, 0, "", 0, nullptr},
        {22, "Marshall Amber L", 19, 1, 0, "", 0, nullptr},
        {22, "Marshall Blue R", 24, 1, 0, "", 0, nullptr},
        {22, "RAM Size", 25, 1, 0, "data_size:B", 0, ">= 01?23"},
        {22, "RAM Percent", 27, 1, 0, "fraction:%", 0, ">= 01?23"},
        {22, "RAM Reserved", 28, 1, 0, "data_size:B", 0, ">= 01?23"},
        {22, "Internal 1V8 Lifetime Min", 29, 0.0017476, 0, "voltage:V", 0, ">= 01?24"},
        {22, "Internal 3V3 SNVS Lifetime Max", 32, 0.00343, 0, "voltage:V", 0, ">= 01?24"},
        {22, "Internal Temperature Lifetime Min", 37, 0.1, -30, "temperature:C", 0, ">= 01?24"},
        {22, "CPU Temperature Lifetime Max", 42, 0.1, 0, "temperature:C", 0, ">= 01?24"},
        {23, "Supply Volts Lifetime Max", 40, 0.0083, 0, "voltage:V", 0, ">= 01?24"},
        {20, "5V_Switch_Supply", 3, 0.0020305, 0, "voltage:V", 0, nullptr},
        {20, "12V_Power", 4, 0.0071, 0, "voltage:V", 0, nullptr},
        {26, "Analogue_2", 7, 0.001225, 0, "voltage:V", 0, nullptr},
    };
    for (const Cell& cell : cells) {
        // Adds type and name to any failure inside the loop body, so the checks below need no
        // message of their own.
        SCOPED_TRACE(testing::Message() << cell.type << ' ' << cell.name);
        const DisplayDefinition d = definitionOf(cell.type);
        const ScaledAnalogue* channel = channelNamed(d, cell.name);
        // A missing name ends the whole test, not just this cell, so later cells go unchecked
        // until it is found.
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->analogue_channel, cell.input);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a table may compute a factor
        // instead of writing out the same literal.
        EXPECT_DOUBLE_EQ(channel->scale.m, cell.m);
        EXPECT_DOUBLE_EQ(channel->scale.c, cell.c);
        EXPECT_EQ(channel->units, cell.units);
        EXPECT_EQ(channel->bitMask, cell.bitMask);
        EXPECT_TRUE(channel->function_raws.empty());
        if (cell.range == nullptr) {
            EXPECT_TRUE(channel->availability.always());
            EXPECT_TRUE(channel->availability.rules().empty());
        } else {
            // A version rule makes a channel conditional without ruling it out: always() turns
            // false while possible() stays true.
            EXPECT_FALSE(channel->availability.always());
            EXPECT_TRUE(channel->availability.possible());
            ASSERT_EQ(channel->availability.rules().size(), 1u);
            EXPECT_EQ(channel->availability.rules()[0].range.text(), cell.range);
        }
    }

    const DisplayDefinition qmb095 = definitionOf(24);
    EXPECT_EQ(channelNamed(qmb095, "Internal 3V3 (SD)")->aliases, std::vector<std::string>{"Internal SOM 3V3"});
    // Aliases are compared as a whole list, so their order is pinned along with the texts.
    EXPECT_EQ(channelNamed(qmb095, "Internal 3V3 (SOM)")->aliases,
              (std::vector<std::string>{"Internal SD 3V3", "Internal PX 3V3"}));
    EXPECT_TRUE(channelNamed(qmb095, "Internal 1V8")->aliases.empty());
    // The QMB-255 lifetime channels follow inputs 0 to 6, Min before Max.
    const DisplayDefinition qmb255 = definitionOf(22);
    const char* const bases[] = {"Internal 1V8", "Internal 3V3 SNVS", "Internal 3V3",   "Internal 5V0",
                                 "Internal Temperature", "Supply Volts", "CPU Temperature"};
    for (int i = 0; i < 7; ++i) {
        // Two inputs go to each base channel. Supply Volts is at i = 5, so its Min is 29 + 10 = 39
        // and its Max is 40, as the row for type 23 above also says.
        EXPECT_EQ(channelNamed(qmb255, std::string(bases[i]) + " Lifetime Min")->analogue_channel, 29 + 2 * i);
        EXPECT_EQ(channelNamed(qmb255, std::string(bases[i]) + " Lifetime Max")->analogue_channel, 30 + 2 * i);
    }
}

// Spells out the point tables in full, using type 26, which shares them with the other wheel type
// in their lengths and end values.
TEST(InternalChannels, WheelFunctionTables)
{
    const DisplayDefinition wheel = definitionOf(26);
    const ScaledAnalogue* rotary = channelNamed(wheel, "Rotary 3");
    ASSERT_NE(rotary, nullptr);
    EXPECT_EQ(rotary->analogue_channel, 2);
    // Points come in pairs with the same real value: 0 and 477 both give 12, 478 and 790 both give
    // 11. Neighbouring pairs lie one raw count apart, so each position is a flat step with no gap
    // between steps.
    EXPECT_EQ(rotary->function_raws,
              (std::vector<double>{0,    477,  478,  790,  791,  1107, 1108, 1420, 1421, 1738, 1739, 2048,
                                   2049, 2366, 2367, 2678, 2679, 2988, 2989, 3308, 3309, 3623, 3624, 4096}));
    EXPECT_EQ(rotary->function_reals,
              (std::vector<double>{12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1}));
    EXPECT_TRUE(rotary->units.empty());
    EXPECT_DOUBLE_EQ(rotary->scale.m, 1.0);
    const ScaledAnalogue* temperature = channelNamed(wheel, "Temperature (Internal)");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->analogue_channel, 5);
    EXPECT_EQ(temperature->units, "temperature:C");
    // Raw values rise while the temperature falls. The last two points both give 0, which keeps
    // the result level from 902 up to 4095.
    EXPECT_EQ(temperature->function_raws,
              (std::vector<double>{0, 38, 49, 65, 86, 100, 117, 136, 160, 188, 222, 263, 313, 372, 444, 530, 633,
                                   756, 902, 4095}));
    EXPECT_EQ(temperature->function_reals,
              (std::vector<double>{130, 100, 90, 80, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0, 0}));
    for (std::size_t i = 0; i < wheel.lowSideDrivers.size(); ++i) {
        // Ids count from 0 but the names count from 1, so the driver with id 0 is "LSD 1". The
        // gaugeType repeats the display type the definition was built for.
        EXPECT_EQ(wheel.lowSideDrivers[i].id, i);
        EXPECT_EQ(wheel.lowSideDrivers[i].name, "LSD " + std::to_string(i + 1));
        EXPECT_EQ(wheel.lowSideDrivers[i].gaugeType, 26);
    }
}

// Looks at the order of the logic outputs and the fields of their conditions, beyond the name link
// tested earlier.
TEST(InternalChannels, LogicOutputsFollowTheirChannels)
{
    const DisplayDefinition qmb095 = definitionOf(24);
    ASSERT_EQ(qmb095.logicOutputs.size(), 18u);
    EXPECT_EQ(qmb095.logicOutputs[0].name, "Marshall LED Logic L1 R");
    EXPECT_EQ(qmb095.logicOutputs[10].name, "Marshall LED Logic R1 G");
    // Index 10 is LED index 3, colour index 1, hence R1 G: outputs follow the same order as the
    // bits. Going through at(0) turns an empty condition list into an exception instead of
    // undefined behaviour.
    EXPECT_EQ(qmb095.logicOutputs[10].conditions.at(0).channel, "Marshall LED R1 G");
    EXPECT_EQ(qmb095.logicOutputs[17].name, "Marshall LED Logic R3 B");
    const DisplayDefinition qmb255 = definitionOf(23);
    const char* const colours[] = {"Amber L", "Amber R", "Red L", "Red R", "Blue L", "Blue R"};
    ASSERT_EQ(qmb255.logicOutputs.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const LogicOutput& output = qmb255.logicOutputs[i];
        EXPECT_EQ(output.name, std::string("Marshall LED Logic ") + colours[i]);
        ASSERT_EQ(output.conditions.size(), 1u);
        EXPECT_EQ(output.conditions[0].channel, std::string("Marshall ") + colours[i]);
        EXPECT_EQ(output.conditions[0].comparator, 4);
        EXPECT_EQ(output.conditions[0].value, 0.0);
        EXPECT_EQ(output.conditions[0].logic, 0);
        EXPECT_FALSE(output.latch);
    }
    // Types without internal channels have no logic outputs either.
    for (const std::uint16_t type : {8, 17, 21, 25})
        EXPECT_TRUE(definitionOf(type).logicOutputs.empty()) << type;
}

// Goes through setDisplayType, so it covers the choice of table by type as well as the rows
// themselves.
TEST(DisplayButtons, EveryTable)
{
    struct Row
    {
        std::uint16_t type;
        std::vector<std::pair<std::string, std::string>> buttons;
    };
    // Wheel buttons use the same text for name and output_name; the other tables append " Status"
    // to the name.
    const Row rows[] = {
        {1, {{"Reset Button", "Reset Button Status"}, {"Select Button", "Select Button Status"}}},
        {10,
         {{"Reset Button", "Reset Button Status"},
          {"Select Button", "Select Button Status"},
          {"Up Button", "Up Button Status"},
          {"Down Button", "Down Button Status"}}},
        {8,
         {{"Reset Button", "Reset Button Status"},
          {"Night Mode Input", "Night Mode Input Status"},
          {"Page Up", "Page Up Status"},
          {"Spare 1", "Spare 1 Status"},
          {"Spare 2", "Spare 2 Status"}}},
        {20,
         {{"Button L1", "Button L1"},
          {"Button L2", "Button L2"},
          {"Button L3", "Button L3"},
          {"Button L4", "Button L4"},
          {"Button R1", "Button R1"},
          {"Button R2", "Button R2"},
          {"Button R3", "Button R3"},
          {"Button R4", "Button R4"},
          {"Paddle L", "Paddle L"},
          {"Paddle R", "Paddle R"}}},
    };
    for (const Row& row : rows) {
        const DisplayDefinition d = definitionOf(row.type);
        // Equal sizes are asserted first because the loop indexes both lists with the same i.
        ASSERT_EQ(d.buttons.size(), row.buttons.size()) << row.type;
        for (std::size_t i = 0; i < d.buttons.size(); ++i) {
            EXPECT_EQ(d.buttons[i].id, 1000 + i) << row.type;
            EXPECT_EQ(d.buttons[i].name, row.buttons[i].first) << row.type;
            EXPECT_EQ(d.buttons[i].output_name, row.buttons[i].second) << row.type;
        }
    }
}
