/*
 * Checks which channel names a display type reserves, going through
 * DisplayDefinition::isPredefinedChannelName and the group list behind it. Setting the display
 * type gives the definition its groups, and a name is reserved when one of them contains it under
 * that group's own case rule. The tables spell out names, types and group sizes, so adding a
 * reserved name or a group can mean updating the counts here as well.
 */
#include "catalogue/setup_displaydefinition.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

DisplayDefinition definitionOf(std::uint16_t type)
{
    DisplayDefinition definition;
    // Needed before a lookup or a read of predefinedChannels: a definition without a type set
    // reserves nothing, as EmptyDefinitionHasNone shows with CalibFactor.
    definition.setDisplayType(type);
    return definition;
}

} // namespace

TEST(PredefinedChannels, NamesAndCase)
{
    const DisplayDefinition d = definitionOf(9);
    struct Case
    {
        const char* name;
        bool predefined;
    };
    // Near misses sit beside the real names. "Analogue 01" needs its two digits, a trailing blank
    // spoils "On-board temp ", and "Co-driver" is the name of a group and not of a channel.
    // "ON-BOARD TEMP" passes because its group ignores case, whereas "calibfactor" fails in a
    // case-sensitive one.
    const Case cases[] = {
        {"CalibFactor", true},
        {"calibfactor", false},
        {"auto_shift_light_3", true},
        {"AUTO_SHIFT_LIGHT_FLASH", true},
        {"ON-BOARD TEMP", true},
        {"On-board temp", true},
        {"On-board temp ", false},
        {"Co-driver", false},
        {"", false},
        {"Analogue 01", true},
        {"Analogue 1", false},
        {"A00 Raw", true},
        {"A15 Raw", true},
        {"A4 Min Raw", true},
        {"A5 Min Raw", false},
        {"Speed raw 4", true},
        {"Speed 4 Raw", true},
        {"Reset Button Status", true},
        {"_LTM_DATA_COLLATOR_", true},
        {"PulseCount4", true},
        {"Internal status", true},
        {"Light Lo Input", true},          // vehicle inputs of type 9
        {"GPSi_Speed", false},
        {"Spare 1 Status", false},
        {"Battery Volts (PX80)", false},
        {"Alarm LED Left", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.isPredefinedChannelName(c.name), c.predefined) << c.name;
}

TEST(PredefinedChannels, TypeDependentNames)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::uint16_t> types;
    };
    const Case cases[] = {
        {"GPSi_Speed", {8}},
        {"Spare 1 Status", {8}},
        {"Alarm LED Left", {8}},
        {"Battery Volts (PX80)", {5}},
        {"Thermocouple Raw (PX86)", {4, 15}},
        {"DIG1 Input", {9, 14}},
    };
    for (const Case& c : cases) {
        // Walking through types 0 to 28 checks the absence of a name as well as its presence:
        // "DIG1 Input" must be found for 9 and 14 and be missing for the other 27.
        for (std::uint16_t type = 0; type <= 28; ++type) {
            const bool expected = std::find(c.types.begin(), c.types.end(), type) != c.types.end();
            EXPECT_EQ(definitionOf(type).isPredefinedChannelName(c.name), expected) << c.name << " " << type;
        }
    }
}

TEST(PredefinedChannels, GroupsInOrder)
{
    const DisplayDefinition jqv = definitionOf(8);
    std::vector<kelm::String> groups;
    for (const auto& group : jqv.predefinedChannels->groups())
        groups.push_back(group->name());
    EXPECT_EQ(groups, (std::vector<kelm::String>{L"Co-driver", L"Analogue/speed", L"Other", L"Logging",
                                                 L"Lap Timing", L"Built-in", L"UBLOX", L"Internal status",
                                                 L"Pulse Counters", L"On-board temp", L"Shift Lights"}));
    const auto& list = jqv.predefinedChannels->groups();
    // The indices rely on the order checked above, with 9 as On-board temp and 10 as Shift Lights.
    // The number of groups depends on the type: type 8 has eleven, type 3 has nine.
    EXPECT_EQ(list[0]->names().size(), 22u);
    EXPECT_EQ(list[1]->names().size(), 69u);
    EXPECT_EQ(list[2]->names().size(), 24u);
    EXPECT_EQ(list[6]->names().size(), 20u);
    EXPECT_EQ(list[9]->caseSensitive(), false);
    EXPECT_EQ(list[10]->caseSensitive(), false);
    EXPECT_TRUE(list[10]->message().empty());
    EXPECT_EQ(list[2]->message(), kelm::String(L"This output cannot be changed."));

    EXPECT_EQ(definitionOf(3).predefinedChannels->groups().size(), 9u);
}

TEST(PredefinedChannels, AddGroupCollapsesDuplicates)
{
    // The braces matter: with DisplayDefinition() in their place the line would declare a
    // function.
    PredefinedChannels channels(DisplayDefinition{});
    // The reference points at the group held by channels, so the later setCaseInsensitive()
    // changes what contains() answers, even for names added before it. The repeated "One" is
    // stored once, giving two names from three.
    PredefinedChannelGroup& group = channels.addGroup(L"Extra", L"No.", {"One", "One", "Two"});
    EXPECT_EQ(group.names().size(), 2u);
    EXPECT_TRUE(group.caseSensitive());
    EXPECT_TRUE(channels.contains("Two"));
    EXPECT_FALSE(channels.contains("TWO"));
    group.setCaseInsensitive();
    EXPECT_TRUE(channels.contains("tWo"));
}

TEST(PredefinedChannels, EmptyDefinitionHasNone)
{
    const DisplayDefinition d;
    EXPECT_FALSE(d.isPredefinedChannelName("CalibFactor"));
}

// Names across every group, with the types that reserve them; "all" marks the names every
// display type reserves.
TEST(PredefinedChannels, NamesAcrossGroups)
{
    struct Case
    {
        const char* name;
        std::vector<int> types;   // empty: every type
        // False marks a name that must be missing for the tested types, whatever the types list
        // says.
        bool reserved = true;
    };
    const std::vector<int> all;
    const Case cases[] = {
        {"CDTimer", all},
        {"FuelIntvlLap", all},
        {"Analogue 01", all},
        {"Analogue 16", all},
        {"Analogue 1", all, false},
        {"Analogue 17", all, false},
        {"Speed 4", all},
        {"Speed raw 4", all},
        {"Speed 4 Raw", all},
        {"Speed 5", all, false},
        {"A0 Raw", all},
        {"A7 Raw", all},
        {"A8 Raw", all, false},
        {"A00 Raw", all},
        {"A15 Raw", all},
        {"A4 Calibrated Raw", all},
        {"A4 Min Raw", all},
        {"A5 Max Raw", all, false},
        {"Thermocouple Raw", all},
        {"Analogue Tx Cal Mode Raw", all},
        {"EVENT MGR", all},
        {"Screen selector", all},
        {"CAN 2 status", all},
        {"NEW SMS ALERT", all},
        {"Down Button Status", all},
        {"MENU CONTROL", all},
        {"Usage Time (hours)", all},
        {"Log Mem Percent Free", all},
        {"Ethernet Status", all},
        {"_LTM_DATA_COLLATOR_", all},
        {"Fastest Lap Average Speed", all},
        {"Internal status", all},
        {"PulseCount4", all},
        {"PulseCount5", all, false},
        {"On-board temp", all},
        {"ON-BOARD TEMP", all},
        {"on-board Temp", all},
        {"auto_shift_light_flash", all},
        {"AUTO_SHIFT_LIGHT_7", all},
        {"Auto_Shift_Light_8", all, false},
        {"Internal Temp. (PX86)", {4, 15}},
        {"Thermocouple Raw (PX86)", {4, 15}},
        {"Thermocouple (PX80)", {5}},
        {"DIG1 Input", {9, 14}},
        {"Indicator R Input", {9, 14}},
        {"Alarm LED Left", {8}},
        {"Alarm LED Right", {8}},
        {"Reset Button Hold", {8}},
        {"Odometer", {8}},
        {"ODOMETER km", {8}},
        {"GPSi_SatellitesInUse", {8}},
        {"GPSi_hAcc", {8}},
        // Group names and case variants of case-sensitive names are not reserved.
        {"Lap Timing", all, false},
        {"Built-in", all, false},
        {"UBLOX", all, false},
        {"Shift Lights", all, false},
        {"CDTIMER", all, false},
        {"analogue 01", all, false},
        {"gpsi_hacc", all, false},
        {"odometer", all, false},
    };
    // Covers the types named in the table (4, 5, 8, 9, 14 and 15) and adds 0, 22 and 25, for which
    // the table lists no names of their own.
    for (const int type : {0, 4, 5, 8, 9, 14, 15, 22, 25}) {
        const DisplayDefinition d = definitionOf(static_cast<std::uint16_t>(type));
        for (const Case& c : cases) {
            const bool forType =
                c.types.empty() || std::find(c.types.begin(), c.types.end(), type) != c.types.end();
            EXPECT_EQ(d.isPredefinedChannelName(c.name), c.reserved && forType) << type << " '" << c.name << "'";
        }
    }
}

TEST(PredefinedChannels, GroupSizesAndCaseRules)
{
    const DisplayDefinition d = definitionOf(3);
    const auto& groups = d.predefinedChannels->groups();
    // Stops the test when groups are missing, since the fixed indices and back() below would
    // otherwise read outside the vector.
    ASSERT_GE(groups.size(), 8u);
    EXPECT_EQ(groups[0]->names().size(), 22u);
    EXPECT_EQ(groups[1]->names().size(), 69u);
    EXPECT_EQ(groups[2]->names().size(), 22u);
    EXPECT_EQ(groups[1]->message(), kelm::String(L"Analogue / speed outputs cannot be changed."));
    for (const auto& group : groups) {
        // Just these two groups fold case; a new group counts as case-sensitive here until it is
        // added to this condition.
        const bool insensitive = group->name() == kelm::String(L"On-board temp") ||
                                 group->name() == kelm::String(L"Shift Lights");
        EXPECT_EQ(group->caseSensitive(), !insensitive);
    }
    EXPECT_EQ(groups.back()->name(), kelm::String(L"Shift Lights"));
    EXPECT_EQ(groups.back()->message(), kelm::String());
    EXPECT_EQ(groups.back()->names().size(), 8u);

    // Upper-casing touches ASCII letters only: bytes above 0x7F stay as they are, so a name
    // with a Latin-1 or UTF-8 letter never matches a reserved one by case folding.
    EXPECT_FALSE(d.isPredefinedChannelName("On-board t\xE9mp"));
    EXPECT_FALSE(d.isPredefinedChannelName("On-board temp\xC3\xA9"));
    // The explicit length of 14 takes in the zero byte after the 13 characters of the name.
    // Without it the string would end before that byte and match the reserved name, so the
    // comparison must use the full length.
    EXPECT_FALSE(d.isPredefinedChannelName(std::string("On-board temp\0", 14)));
}
