/*
 * Checks which channel names a display type reserves. A display definition is given a type, which
 * fills its list of name groups, and a name counts as predefined when one of those groups holds it
 * under that group's own case rule. The tests cover single names, names that depend on the type,
 * the order and size of the groups, and groups added by hand.
 */
#include "setup_displaydefinition.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The names depend on the type, so setDisplayType has to run before a lookup can succeed.
DisplayDefinition definitionOf(std::uint16_t type)
{
    DisplayDefinition definition;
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
    // Near misses matter most here: a trailing space, a single digit in "Analogue 1", or
    // "Co-driver", which is the title of a group and not a channel name. Only some groups ignore
    // case, so "calibfactor" fails while "ON-BOARD TEMP" passes.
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
    // A failed row prints its name and the loop goes on.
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
        // Each name is tried against 29 types, so one that appears under an unlisted type fails
        // too: "DIG1 Input" must be true for 9 and 14 and false for the other 27.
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
    // The indexes below rely on the order checked above: 6 is "UBLOX", 9 "On-board temp" and 10
    // "Shift Lights".
    const auto& list = jqv.predefinedChannels->groups();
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
    PredefinedChannels channels(DisplayDefinition{});
    // Three names go in and two stay. The returned reference is the stored group itself, so
    // changing it later affects lookups through channels.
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
    // No type is set, so even a name that type 9 reserves must give false.
    const DisplayDefinition d;
    EXPECT_FALSE(d.isPredefinedChannelName("CalibFactor"));
}
