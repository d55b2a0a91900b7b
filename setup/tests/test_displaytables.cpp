#include "setup_displaydefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const ScaledAnalogue* channelNamed(const DisplayDefinition& d, const std::string& name)
{
    for (const ScaledAnalogue& channel : d.scaledAnalogues)
        if (channel.name == name)
            return &channel;
    return nullptr;
}

DisplayDefinition definitionOf(std::uint16_t type)
{
    DisplayDefinition definition;
    definition.setDisplayType(type);
    return definition;
}

} // namespace

TEST(InternalChannels, QMB095)
{
    const DisplayDefinition d = definitionOf(24);
    ASSERT_EQ(d.scaledAnalogues.size(), 53u);
    const auto onInput17 = std::count_if(d.scaledAnalogues.begin(), d.scaledAnalogues.end(),
                                         [](const ScaledAnalogue& c) { return c.analogue_channel == 17; });
    EXPECT_EQ(onInput17, 19);
    for (const ScaledAnalogue& channel : d.scaledAnalogues) {
        EXPECT_TRUE(channel.analogue_channel < 10 || channel.analogue_channel > 15) << channel.name;
        EXPECT_TRUE(channel.availability.always()) << channel.name;
    }

    const ScaledAnalogue* bit0 = channelNamed(d, "Marshall LED L1 R");
    const ScaledAnalogue* bit17 = channelNamed(d, "Marshall LED R3 B");
    ASSERT_TRUE(bit0 && bit17);
    EXPECT_EQ(bit0->bitMask, 1u);
    EXPECT_EQ(bit17->bitMask, 1u << 17);
    EXPECT_EQ(bit17->scale.m, 1.0);
    EXPECT_TRUE(bit17->units.empty());
    EXPECT_EQ(channelNamed(d, "Marshall LEDs")->bitMask, 0u);

    const ScaledAnalogue* som = channelNamed(d, "Internal 3V3 (SOM)");
    ASSERT_NE(som, nullptr);
    EXPECT_EQ(som->aliases, (std::vector<std::string>{"Internal SD 3V3", "Internal PX 3V3"}));
    EXPECT_EQ(channelNamed(d, "CPU Temperature")->scale.c, -30);
    EXPECT_EQ(channelNamed(d, "CPU Temperature")->analogue_channel, 16);
    EXPECT_EQ(channelNamed(d, "LED Colour S1")->analogue_channel, 20);
    EXPECT_EQ(channelNamed(d, "LED Colour S15")->analogue_channel, 34);
    EXPECT_EQ(channelNamed(d, "LED Colour M3R")->analogue_channel, 40);
    EXPECT_EQ(channelNamed(d, "Millisecond Counter")->units, "time:ms");

    ASSERT_EQ(d.logicOutputs.size(), 18u);
    EXPECT_EQ(d.logicOutputs[0].name, "Marshall LED Logic L1 R");
    for (const auto& output : d.logicOutputs.items()) {
        ASSERT_EQ(output->conditions.size(), 1u);
        const LogicCondition& condition = output->conditions[0];
        std::string expected = output->name;
        expected.erase(expected.find("Logic "), 6);
        EXPECT_EQ(condition.channel, expected);
        EXPECT_EQ(condition.comparator, 4);
        EXPECT_EQ(condition.value, 0.0);
        EXPECT_EQ(condition.logic, 0);
        EXPECT_NE(channelNamed(d, condition.channel), nullptr) << condition.channel;
    }
}

TEST(InternalChannels, QMB255)
{
    for (const std::uint16_t type : {22, 23}) {
        const DisplayDefinition d = definitionOf(type);
        ASSERT_EQ(d.scaledAnalogues.size(), 37u);
        for (const ScaledAnalogue& channel : d.scaledAnalogues) {
            const bool versioned = channel.analogue_channel >= 25;
            EXPECT_EQ(channel.availability.always(), !versioned) << channel.name;
            EXPECT_TRUE(channel.availability.possible()) << channel.name;
            EXPECT_EQ(channel.availability.rules().size(), versioned ? 1u : 0u) << channel.name;
            EXPECT_TRUE(channel.analogue_channel < 7 || channel.analogue_channel > 12) << channel.name;
        }
        const ScaledAnalogue* ram = channelNamed(d, "RAM Size");
        ASSERT_NE(ram, nullptr);
        EXPECT_EQ(ram->availability.rules()[0].range.text(), ">= 01?23");   // stored with its blank
        EXPECT_TRUE(ram->availability.rules()[0].range.matches("01x23"));
        EXPECT_FALSE(ram->availability.rules()[0].range.matches("01x22"));
        EXPECT_EQ(channelNamed(d, "RAM Percent")->units, "fraction:%");

        const ScaledAnalogue* first = channelNamed(d, "Internal 1V8 Lifetime Min");
        const ScaledAnalogue* last = channelNamed(d, "CPU Temperature Lifetime Max");
        ASSERT_TRUE(first && last);
        EXPECT_EQ(first->analogue_channel, 29);
        EXPECT_EQ(first->scale.m, 0.0017476);
        EXPECT_EQ(last->analogue_channel, 42);
        EXPECT_EQ(last->scale.c, 0.0);   // unlike the -30 of the internal temperature
        EXPECT_EQ(last->units, "temperature:C");
        EXPECT_EQ(last->availability.rules()[0].range.text(), ">= 01?24");
        EXPECT_EQ(channelNamed(d, "Internal Temperature")->scale.c, -30);

        ASSERT_EQ(d.logicOutputs.size(), 6u);
        EXPECT_EQ(d.logicOutputs[0].name, "Marshall LED Logic Amber L");
        EXPECT_EQ(d.logicOutputs[0].conditions[0].channel, "Marshall Amber L");
        EXPECT_EQ(d.logicOutputs[5].conditions[0].channel, "Marshall Blue R");
    }
}

TEST(InternalChannels, WheelTables)
{
    const DisplayDefinition d = definitionOf(20);
    const ScaledAnalogue& rotary = d.scaledAnalogues[0];
    EXPECT_EQ(rotary.name, "Rotary 1");
    ASSERT_EQ(rotary.function_raws.size(), 24u);
    ASSERT_EQ(rotary.function_reals.size(), 24u);
    EXPECT_EQ(rotary.function_raws.back(), 4096);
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

TEST(InternalChannels, BuildersReplaceChannelsButAppendLogicOutputs)
{
    DisplayDefinition d;
    d.setInternalChannelsQMB255();
    d.setWheelInternalChannels();
    EXPECT_EQ(d.scaledAnalogues.size(), 8u);
    EXPECT_EQ(d.logicOutputs.size(), 6u);
    LogicOutput& added = d.addLogicOutput("Out", "In");
    EXPECT_EQ(&added, &d.logicOutputs[6]);
    EXPECT_EQ(added.conditions.size(), 1u);
}

TEST(DisplayButtons, Tables)
{
    struct Case
    {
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
        d.setWheelButtons();   // replaced, not appended to
        (d.*c.build)();
        ASSERT_EQ(d.buttons.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(d.buttons[i].id, 1000 + i);
            EXPECT_EQ(d.buttons[i].name, c.rows[i].first);
            EXPECT_EQ(d.buttons[i].output_name, c.rows[i].second);
        }
    }
    EXPECT_EQ(definitionOf(1).buttons.size(), 2u);
    EXPECT_EQ(definitionOf(10).buttons.size(), 4u);
    EXPECT_TRUE(definitionOf(28).buttons.empty());
    EXPECT_EQ(definitionOf(20).buttons.back().name, "Paddle R");
}

TEST(DisplayButtons, StatusNamesArePredefined)
{
    for (const std::uint16_t type : {1, 2, 4, 5, 8, 9, 10}) {
        const DisplayDefinition d = definitionOf(type);
        for (const DisplayButton& button : d.buttons)
            EXPECT_TRUE(d.isPredefinedChannelName(button.output_name)) << type << " " << button.output_name;
    }
}
