// The channel filter rule case by case and the part-name suffixes at their edges.
#include "setup_channel.h"
#include "setup_channelnames.h"
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using enum ChannelFilterFlag;

// An empty list gives the same value as a default ChannelFilterFlags, the filter the table calls
// 0.
ChannelFilterFlags flags(std::initializer_list<ChannelFilterFlag> bits)
{
    ChannelFilterFlags result;
    for (const ChannelFilterFlag bit : bits)
        result.set(bit);
    return result;
}

} // namespace

// A filter mixes two sorts of bits: the low eight switch rules, those above form a mask of which a
// channel must hold at least one. A channel is taken only if no rule turns it away.
TEST(ChannelFilterRules, EachRuleDecidesItsCase)
{
    struct Case
    {
        const char* what;
        ChannelFilterFlags filter;
        ChannelFilterFlags kind;
        bool rejected;
    };
    // Cases come in pairs that differ in one flag, so a failure points at one rule. Without Raw an
    // output is required, even when neither kind bit is set; so CanSource alone turns away a raw
    // CAN source although its mask bit matches.
    const Case cases[] = {
        {"0 takes a visible output", {}, flags({Output}), false},
        {"0 turns a raw channel away", {}, flags({Raw, Predefined}), true},
        {"Output alone turns a raw channel away", flags({Output}), flags({Raw, CanSource}), true},
        {"Raw alone turns an output away", flags({Raw}), flags({Output, General}), true},
        {"Raw alone takes a raw channel", flags({Raw}), flags({Raw, Predefined}), false},
        {"Raw|Output takes a raw channel", flags({Raw, Output}), flags({Raw, CanSource}), false},
        {"Raw|Output takes an output", flags({Raw, Output}), flags({Output}), false},
        {"a hidden output without Hidden", flags({Raw, Output}), flags({Output, Hidden}), true},
        {"a hidden output with Hidden", flags({Output, Hidden}), flags({Output, Hidden}), false},
        {"Hidden alone still asks for an output", flags({Hidden}), flags({Raw, Hidden}), true},
        {"NoPredefined turns a predefined raw away", flags({Raw, NoPredefined}), flags({Raw, Predefined}), true},
        {"NoPredefined keeps a CAN source", flags({Raw, NoPredefined}), flags({Raw, CanSource}), false},
        {"GeneralOnly without General", flags({GeneralOnly}), flags({Output, NumericOutput}), true},
        {"GeneralOnly with General", flags({GeneralOnly}), flags({Output, General}), false},
        {"a mask bit missing", flags({CanSource}), flags({Output, General}), true},
        {"a mask bit held", flags({CanSource}), flags({Output, CanSource}), false},
        {"one of two mask bits is enough", flags({Alarm, Timer}), flags({Output, Timer}), false},
        {"the kind rule comes before the mask", flags({CanSource}), flags({Raw, CanSource}), true},
        {"reserved stays hidden", flags({Reserved}), flags({Output, Hidden, Reserved}), true},
        {"reserved with Hidden", flags({Reserved, Hidden}), flags({Output, Hidden, Reserved}), false},
        // Bits above the low eight are a mask, named or not.
        {"unnamed high bits are a mask", ChannelFilterFlags::fromWord(0x1000000), flags({Output, General}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channelFilterRejects(c.filter, c.kind), c.rejected) << c.what;
}

// Suffixes come off repeatedly and from the end: "Oil:Value:Sensor" loses ":Sensor", then
// ":Value". A tail of punctuation followed by digits goes with the suffix, as "_-12" does.
TEST(ChannelNameRules, BaseAndDisplayNames)
{
    const ChannelFilterFlags rawCan = flags({Raw, CanSource});
    const ChannelFilterFlags output = flags({Output});
    struct Case
    {
        const char* name;
        ChannelFilterFlags kind;
        // Base and display names differ in one case here: "Speed - CAN:Source" as a raw CAN source
        // loses ":Source" in both, but " - CAN" only in the base name.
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
        // The names pass through UTF-8 both ways, so the table can hold plain literals and
        // failures print readable text.
        const kelm::String name = kelm::String::fromUtf8(c.name);
        EXPECT_EQ(channelBaseName(name, c.kind).toUtf8(), c.base) << c.name;
        EXPECT_EQ(channelDisplayName(name, c.kind).toUtf8(), c.display) << c.name;
    }
}

// In "A:Source:Source.7" the suffix occurs at 1 and at 8. Letters follow the first occurrence,
// only ".7" follows the second, so 8 is the answer.
TEST(ChannelNameRules, SuffixPositionAndStrip)
{
    EXPECT_EQ(suffixPosition(L"Oil", L":Sensor"), -1);
    // The suffix itself may end in punctuation; the last occurrence with only punctuation
    // and digits after it counts.
    EXPECT_EQ(suffixPosition(L"A:Source:Source.7", L":Source"), 8);
    // An empty suffix must leave the name whole.
    EXPECT_EQ(stripSuffix(L"Oil", L"").toUtf8(), "Oil");
    EXPECT_EQ(stripSuffix(L"Oil:Value..15", L":Value").toUtf8(), "Oil");
    // The x after the digits makes ":Value" part of the name, so nothing is cut.
    EXPECT_EQ(stripSuffix(L"Oil:Value15x", L":Value").toUtf8(), "Oil:Value15x");
}
