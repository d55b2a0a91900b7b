// The channel filter rule case by case and the part-name suffixes at their edges.
#include "channels/setup_channel.h"
#include "channels/setup_channelnames.h"
#include <gtest/gtest.h>

#include <string>

using enum ChannelFilterFlag;

TEST(ChannelFilterRules, EachRuleDecidesItsCase)
{
    struct Case
    {
        const char* what;
        ChannelFilterFlags filter;
        ChannelFilterFlags kind;
        bool rejected;
    };
    const Case cases[] = {
        {"0 takes a visible output", {}, ChannelFilterFlags(Output), false},
        {"0 turns a raw channel away", {}, (Raw | Predefined), true},
        {"Output alone turns a raw channel away", ChannelFilterFlags(Output), (Raw | CanSource), true},
        {"Raw alone turns an output away", ChannelFilterFlags(Raw), (Output | General), true},
        {"Raw alone takes a raw channel", ChannelFilterFlags(Raw), (Raw | Predefined), false},
        {"Raw|Output takes a raw channel", (Raw | Output), (Raw | CanSource), false},
        {"Raw|Output takes an output", (Raw | Output), ChannelFilterFlags(Output), false},
        {"a hidden output without Hidden", (Raw | Output), (Output | Hidden), true},
        {"a hidden output with Hidden", (Output | Hidden), (Output | Hidden), false},
        {"Hidden alone still asks for an output", ChannelFilterFlags(Hidden), (Raw | Hidden), true},
        {"NoPredefined turns a predefined raw away", (Raw | NoPredefined), (Raw | Predefined), true},
        {"NoPredefined keeps a CAN source", (Raw | NoPredefined), (Raw | CanSource), false},
        {"GeneralOnly without General", ChannelFilterFlags(GeneralOnly), (Output | NumericOutput), true},
        {"GeneralOnly with General", ChannelFilterFlags(GeneralOnly), (Output | General), false},
        {"a mask bit missing", ChannelFilterFlags(CanSource), (Output | General), true},
        {"a mask bit held", ChannelFilterFlags(CanSource), (Output | CanSource), false},
        {"one of two mask bits is enough", (Alarm | Timer), (Output | Timer), false},
        {"the kind rule comes before the mask", ChannelFilterFlags(CanSource), (Raw | CanSource), true},
        {"reserved stays hidden", ChannelFilterFlags(Reserved), (Output | Hidden | Reserved), true},
        {"reserved with Hidden", (Reserved | Hidden), (Output | Hidden | Reserved), false},
        // Bits above the low eight are a mask, named or not.
        {"unnamed high bits are a mask", ChannelFilterFlags::fromWord(0x1000000), (Output | General), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channelFilterRejects(c.filter, c.kind), c.rejected) << c.what;
}

TEST(ChannelNameRules, BaseAndDisplayNames)
{
    const ChannelFilterFlags rawCan = (Raw | CanSource);
    const ChannelFilterFlags output = ChannelFilterFlags(Output);
    struct Case
    {
        const char* name;
        ChannelFilterFlags kind;
        const char* base;
        const char* display;
    };
    const Case cases[] = {
        // Only a raw CAN source loses "_raw" and " - CAN".
        {"Speed_raw - CAN", output, "Speed_raw - CAN", "Speed_raw - CAN"},
        {"Speed - CAN:Source", rawCan, "Speed", "Speed - CAN"},
        {"Gear_OnChangeRevert   .2", output, "Gear", "Gear"},
        // Only with all three blanks.
        {"Gear_OnChangeRevert ", output, "Gear_OnChangeRevert ", "Gear_OnChangeRevert "},
        {"Oil:Value:Sensor", output, "Oil", "Oil"},
        {"Oil:Sensor:Sensor", output, "Oil", "Oil"},
        {"Oil:Sensor_-12", output, "Oil", "Oil"},
        // Digits before the punctuation, a letter after the suffix or another case: no suffix.
        {"Oil:Sensor2.", output, "Oil:Sensor2.", "Oil:Sensor2."},
        {"Oil:Sensors", output, "Oil:Sensors", "Oil:Sensors"},
        {"Oil:sensor", output, "Oil:sensor", "Oil:sensor"},
        {"Oil:Sensor extra", output, "Oil:Sensor extra", "Oil:Sensor extra"},
        {"", output, "", ""},
    };
    for (const Case& c : cases) {
        const kelm::String name = kelm::String::fromUtf8(c.name);
        EXPECT_EQ(channelBaseName(name, c.kind).toUtf8(), c.base) << c.name;
        EXPECT_EQ(channelDisplayName(name, c.kind).toUtf8(), c.display) << c.name;
    }
}

TEST(ChannelNameRules, SuffixPositionAndStrip)
{
    EXPECT_EQ(suffixPosition(L"Oil", L":Sensor"), -1);
    // The suffix itself may end in punctuation; the last occurrence with only punctuation
    // and digits after it counts.
    EXPECT_EQ(suffixPosition(L"A:Source:Source.7", L":Source"), 8);
    EXPECT_EQ(stripSuffix(L"Oil", L"").toUtf8(), "Oil");
    EXPECT_EQ(stripSuffix(L"Oil:Value..15", L":Value").toUtf8(), "Oil");
    EXPECT_EQ(stripSuffix(L"Oil:Value15x", L":Value").toUtf8(), "Oil:Value15x");
}
