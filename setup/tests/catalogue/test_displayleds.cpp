/*
 * Pins the built-in LED sets that a DisplayDefinition carries once its display type has been set:
 * header fields, colours, LED cells, index lists and CAN signals. Most tests get a definition or
 * its leds pointer from definitionOf and compare the set with literal tables, so a change to a
 * built-in set needs the same change in the rows here. Colour lists, LED items and index lists
 * refer to each other by position, which is why order and index values are compared as well as
 * contents. The remaining tests cover makeNumberedLeds, which builds a set from a count, and
 * checkLeds, which throws when an index doesn't fit its set.
 */
#include "catalogue/setup_displaydefinition.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

DisplayDefinition definitionOf(std::uint16_t type)
{
    DisplayDefinition definition;
    // This call attaches the LED set; until then leds is null, and for some types it stays null
    // afterwards.
    definition.setDisplayType(type);
    return definition;
}

// Both ends are included, so range(0, 2) gives 0, 1, 2. A last below first gives an empty list.
std::vector<std::uint8_t> range(int first, int last)
{
    std::vector<std::uint8_t> list;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never get past a
    // last of 255.
    for (int i = first; i <= last; ++i)
        list.push_back(static_cast<std::uint8_t>(i));
    return list;
}

// Keeps the order of the colour table, so comparing the result checks order and count as well as
// spelling.
std::vector<kelm::String> colourNames(const DisplayLEDs& set)
{
    std::vector<kelm::String> names;
    for (const LEDColour& colour : set.colours)
        names.push_back(colour.name);
    return names;
}

// The message of the exception that checkLeds throws, or empty.
kelm::String checkMessage(const DisplayDefinition& d)
{
    try {
        d.checkLeds();
    } catch (const kelm::Exception& e) {
        // Other exception types are not caught here and fail the calling test, so they can't be
        // mistaken for a passed check.
        return e.message();
    }
    return {};
}

} // namespace

TEST(DisplayLeds, ModelsWithoutLedsHaveNoSet)
{
    for (const std::uint16_t type : {1, 3, 9, 14, 17, 25})
        EXPECT_EQ(definitionOf(type).leds, nullptr) << type;
}

TEST(DisplayLeds, Headers)
{
    // Rows are filled by position, and the six adjacent flags would still compile if two were
    // swapped. The last two columns are list sizes, not indices.
    struct Case
    {
        std::uint16_t type;
        const char* gaugeName;
        std::uint16_t gaugeType, ruleGaugeType;
        bool rules, alarmLeds, levelRange, directDrive, rgb, canDriven;
        std::uint16_t forced, flashVid, flashBase;
        std::size_t leds, colours;
    };
    // The colour count follows from two flags: 9 colours with neither direct drive flag (type 8),
    // 10 with directDrive alone (type 20), 11 when rgb is set too (type 21).
    const Case cases[] = {
        {24, "", 0, 41, true, false, true, true, false, false, 0, 0, 0, 21, 10},
        {21, "PX80_LED_GAUGE", 32, 41, true, false, true, true, true, false, 0, 1067, 1000, 12, 11},
        {23, "PX80_LED_GAUGE", 32, 41, true, false, true, true, true, false, 0, 1067, 1000, 23, 11},
        {22, "PX80_LED_GAUGE", 32, 0, false, false, true, true, true, true, 10, 1067, 1000, 18, 11},
        {20, "WHEELLED", 32, 41, true, false, true, true, false, false, 0, 0, 0, 13, 10},
        {26, "WHEELLED", 32, 41, true, false, true, true, false, false, 0, 0, 0, 24, 10},
        {27, "JFTLED", 32, 41, true, false, true, true, false, false, 0, 0, 0, 7, 10},
        {12, "VQT9LED", 32, 0, false, false, true, true, false, false, 0, 0, 0, 8, 10},
        {8, "MONOCHROMELED", 33, 0, false, true, false, false, false, false, 0, 0, 0, 10, 9},
    };
    for (const Case& c : cases) {
        const DisplayDefinition d = definitionOf(c.type);
        // Has to be fatal because the next line dereferences the pointer. A null set ends the
        // whole test, so later rows are not compared.
        ASSERT_NE(d.leds, nullptr) << c.type;
        const DisplayLEDs& s = *d.leds;
        EXPECT_EQ(s.gauge_name, c.gaugeName) << c.type;
        EXPECT_EQ(s.gauge_type, c.gaugeType) << c.type;
        EXPECT_EQ(s.rule_gauge_type, c.ruleGaugeType) << c.type;
        EXPECT_EQ(s.supports_led_rules, c.rules) << c.type;
        EXPECT_EQ(s.has_alarm_leds, c.alarmLeds) << c.type;
        EXPECT_EQ(s.has_level_range, c.levelRange) << c.type;
        EXPECT_EQ(s.has_direct_drive_colour, c.directDrive) << c.type;
        // The expected index is derived from the flag. Nine plain colours fill 0 to 8, so the
        // direct drive entry sits at 9 and the RGB one at 10. Without the flag the field is 0,
        // which is also the index of the off colour, so the flag must be read before the index.
        EXPECT_EQ(s.direct_drive_colour, c.directDrive ? 9u : 0u) << c.type;
        EXPECT_EQ(s.has_direct_drive_rgb_colour, c.rgb) << c.type;
        EXPECT_EQ(s.direct_drive_rgb_colour, c.rgb ? 10u : 0u) << c.type;
        EXPECT_EQ(s.can_driven, c.canDriven) << c.type;
        EXPECT_EQ(s.forced_colour, c.forced) << c.type;
        EXPECT_EQ(s.flash_rate_vid, c.flashVid) << c.type;
        EXPECT_EQ(s.flash_slot_base, c.flashBase) << c.type;
        EXPECT_EQ(s.items.size(), c.leds) << c.type;
        EXPECT_EQ(s.colours.size(), c.colours) << c.type;
        // Type 22 removes gauge type 41, the value that every row with rule support has as its
        // rule gauge type. Its own rule gauge type is 0.
        EXPECT_EQ(s.removed_gauge_types, c.type == 22 ? std::set<std::uint16_t>{41} : std::set<std::uint16_t>{})
            << c.type;
        // These values are the same for every set in the table, so they have no column.
        EXPECT_EQ(s.off_colour, 0u);
        EXPECT_EQ(s.colour_vid, 1034);
        EXPECT_EQ(s.default_flash_rate, 500);
        EXPECT_EQ(s.level_min, 1.0);
        EXPECT_EQ(s.level_max, 7.0);
    }
}

TEST(DisplayLeds, ColourLists)
{
    // definitionOf returns a temporary, so the pointer is copied to keep the set alive. A
    // reference taken straight from the temporary's leds could dangle after this statement.
    const auto standardSet = definitionOf(20).leds;
    const DisplayLEDs& standard = *standardSet;
    EXPECT_EQ(colourNames(standard), (std::vector<kelm::String>{L"OFF", L"Red", L"Green", L"Blue", L"Orange",
                                                                 L"Magenta", L"Yellow", L"Cyan", L"White",
                                                                 L"Channel"}));
    // An opaque colour is written as red, green, blue without alpha: 255, 127, 0 becomes FF7F00.
    EXPECT_EQ(standard.colours[4].colourText(), kelm::String(L"#FF7F00"));
    // LEDs refer to colours by number, so each stored index must equal the position in the list.
    for (std::size_t i = 0; i < standard.colours.size(); ++i)
        EXPECT_EQ(standard.colours[i].index, static_cast<int>(i));

    const auto gaugeSet = definitionOf(21).leds;
    const DisplayLEDs& gauge = *gaugeSet;
    // The RGB entry is appended after "Channel", which leaves indices 0 to 9 as they are in the
    // standard list.
    EXPECT_EQ(gauge.colours.back().name, kelm::String(L"Channel RGB111"));
    EXPECT_EQ(gauge.colours.back().index, 10);

    const auto monoSet = definitionOf(8).leds;
    const DisplayLEDs& mono = *monoSet;
    // This list spells its first entry "Off" rather than "OFF" and ends at White, with no
    // "Channel" entry.
    EXPECT_EQ(colourNames(mono), (std::vector<kelm::String>{L"Off", L"Red", L"Green", L"Blue", L"Orange",
                                                             L"Magenta", L"Yellow", L"Cyan", L"White"}));

    // Alpha is the last component in the struct but comes first in the text, and it appears only
    // when the colour is not fully opaque. Here 0x78 moves to the front.
    LEDColour translucent{0, L"x", {0x12, 0x34, 0x56, 0x78}};
    EXPECT_EQ(translucent.colourText(), kelm::String(L"#78123456"));
}

TEST(DisplayLeds, LedLists)
{
    const auto px468Set = definitionOf(21).leds;
    const DisplayLEDs& px468 = *px468Set;
    // Positions count from 0 and the visible numbers from 1, so item 9 is LED 10.
    EXPECT_EQ(px468.items[9].description, kelm::String(L"Shift LED 10"));
    EXPECT_EQ(px468.items[11].name, kelm::String(L"All ON"));
    EXPECT_EQ(px468.items[11].description, kelm::String(L"All On"));
    EXPECT_EQ(px468.items[10].kind, 2u);
    // Items 10 and 11 are the collective entries "Flash All" and "All ON". The grid offers them,
    // but rules do not.
    EXPECT_EQ(px468.rule_editable, range(0, 9));
    EXPECT_EQ(px468.grid_editable, range(0, 11));

    const auto gtSet = definitionOf(23).leds;
    const DisplayLEDs& gt = *gtSet;
    EXPECT_EQ(gt.items[22].description, kelm::String(L"All ON"));
    EXPECT_EQ(gt.items[15].name, kelm::String(L"L1"));
    EXPECT_TRUE(gt.items[15].fixed_colour);
    EXPECT_EQ(gt.items[15].colour_index, 6);
    // A fixed colour is stored twice, as an index and as a value, and the two must agree: entry 6
    // is Yellow, 255, 255, 0.
    EXPECT_EQ(gt.items[15].colour, (LedRgba{255, 255, 0, 255}));
    EXPECT_EQ(gt.items[20].colour_index, 3);
    EXPECT_FALSE(gt.items[0].fixed_colour);
    // An LED without a fixed colour holds opaque black, so alpha is 255 and not 0.
    EXPECT_EQ(gt.items[0].colour, (LedRgba{0, 0, 0, 255}));
    // The order matters, as vectors compare element by element. The left LEDs (15 is L1, 19 is L3)
    // come first, then the shift LEDs 0 to 14, then the right LEDs (16 is R1, 18 is R2). A sorted
    // 0 to 20 would not match.
    std::vector<std::uint8_t> rule = {15, 17, 19};
    // Held in a variable because both iterators passed to insert must come from the same vector.
    const auto shift = range(0, 14);
    rule.insert(rule.end(), shift.begin(), shift.end());
    rule.insert(rule.end(), {16, 18, 20});
    EXPECT_EQ(gt.rule_editable, rule);
    // The grid list is the rule list with the two collective entries added, so the same vector is
    // extended after its first comparison.
    rule.insert(rule.end(), {21, 22});
    EXPECT_EQ(gt.grid_editable, rule);

    const auto qmb255Set = definitionOf(22).leds;
    const DisplayLEDs& qmb255 = *qmb255Set;
    EXPECT_EQ(qmb255.items[14].kind, 1u);
    EXPECT_EQ(qmb255.items[17].colour_index, 3);
    EXPECT_EQ(qmb255.rule_editable, range(0, 14));   // although rules are not offered
    EXPECT_EQ(qmb255.grid_editable, range(0, 17));

    const auto franceSet = definitionOf(26).leds;
    const DisplayLEDs& france = *franceSet;
    const auto wheelSet = definitionOf(20).leds;
    const DisplayLEDs& wheel = *wheelSet;
    // Type 26 starts with the 13 LEDs of type 20 in the same order and adds its button and rotary
    // LEDs from index 13 on. The bound is therefore the shorter list.
    for (std::size_t i = 0; i < wheel.items.size(); ++i) {
        EXPECT_EQ(france.items[i].name, wheel.items[i].name);
        EXPECT_EQ(france.items[i].output_name, wheel.items[i].output_name);
    }
    EXPECT_EQ(wheel.items[2].name, kelm::String(L"C1"));
    EXPECT_EQ(wheel.items[10].description, kelm::String(L"Central LED 9"));
    EXPECT_EQ(wheel.items[12].output_name, "LED.R2");
    EXPECT_EQ(france.items[23].output_name, "LED.RY3");
    EXPECT_EQ(france.items[13].description, kelm::String(L"Button L1"));
    // Where a set uses channel slots, the slot is the index plus one: LED 23 has slot 24.
    EXPECT_EQ(france.items[23].channel_slot, 24);
    // Positions 2 to 10 are the central LEDs C1 to C9. The left and right LEDs on either side are
    // not shift lights.
    EXPECT_EQ(wheel.shift_lights, range(2, 10));
    EXPECT_EQ(france.rule_editable, range(0, 23));

    const auto vqt9Set = definitionOf(12).leds;
    const DisplayLEDs& vqt9 = *vqt9Set;
    EXPECT_EQ(vqt9.items[4].name, kelm::String(L"5 - TopRight"));
    EXPECT_TRUE(vqt9.rule_editable.empty());
    EXPECT_EQ(vqt9.grid_editable, range(0, 7));

    const auto monoSet = definitionOf(8).leds;
    const DisplayLEDs& mono = *monoSet;
    EXPECT_EQ(mono.items[7].output_name, "Auto_Shift_Light_Flash");
    EXPECT_EQ(mono.items[9].output_name, "Alarm LED Right");
    // The two alarm LEDs are the trigger items and are kept out of the shift lights, which end at
    // 7.
    EXPECT_EQ(mono.trigger_items, (std::vector<std::uint8_t>{8, 9}));
    EXPECT_EQ(mono.shift_lights, range(0, 7));
}

TEST(DisplayLeds, QMB255CanSignals)
{
    const auto sSet = definitionOf(22).leds;
    const DisplayLEDs& s = *sSet;
    ASSERT_EQ(s.colour_signals.size(), 18u);
    // Three fewer than the colour signals: the marshalling LEDs 15 to 17 have a colour signal but
    // no flash signal.
    ASSERT_EQ(s.flash_signals.size(), 15u);
    EXPECT_EQ(s.colour_signals.at(0), (LedCanSignal{0x410, 0, 3}));
    // The position is four per shift LED, so LED 14 starts at 14 * 4 = 56. Its colour takes 3, its
    // flash signal follows at 59 with 1, and the first marshalling LED starts at 60.
    EXPECT_EQ(s.colour_signals.at(14), (LedCanSignal{0x410, 56, 3}));
    EXPECT_EQ(s.flash_signals.at(14), (LedCanSignal{0x410, 59, 1}));
    EXPECT_EQ(s.colour_signals.at(15), (LedCanSignal{0x410, 60, 1}));
    EXPECT_EQ(s.colour_signals.at(17), (LedCanSignal{0x410, 62, 1}));
    // Fatal, because the optional is dereferenced next.
    ASSERT_TRUE(s.brightness_signal.has_value());
    EXPECT_EQ(*s.brightness_signal, (LedCanSignal{0x409, 48, 8}));
    EXPECT_FALSE(definitionOf(23).leds->brightness_signal.has_value());
}

TEST(DisplayLeds, NumberedSets)
{
    const DisplayDefinition untouched;
    // The factory is static and hands ownership to the caller; no definition or display type is
    // involved.
    const std::unique_ptr<DisplayLEDs> three = DisplayDefinition::makeNumberedLeds(3);
    ASSERT_EQ(three->items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Names start at 1 while the index stays zero based, so item 0 is called "1".
        EXPECT_EQ(three->items[i].name, kelm::String::number(i + 1));
        EXPECT_EQ(three->items[i].description, kelm::String(L"LED ") + kelm::String::number(i + 1));
        EXPECT_EQ(three->items[i].index, i);
    }
    EXPECT_EQ(three->rule_editable, range(0, 2));
    EXPECT_TRUE(three->grid_editable.empty());
    EXPECT_EQ(three->gauge_type, 0);
    EXPECT_EQ(three->rule_gauge_type, 41);

    // A count of zero still gives a set, not a null pointer, and its lists are empty.
    EXPECT_TRUE(DisplayDefinition::makeNumberedLeds(0)->items.empty());
    EXPECT_TRUE(DisplayDefinition::makeNumberedLeds(0)->rule_editable.empty());
    // 255 LEDs end at index 254, which still fits the 8-bit entries of the index lists.
    EXPECT_EQ(DisplayDefinition::makeNumberedLeds(255)->rule_editable.back(), 254);
}

TEST(DisplayLeds, CheckFindsTheFirstInconsistency)
{
    DisplayDefinition d;
    EXPECT_NO_THROW(d.checkLeds());   // no set at all

    // Works on a copy, so the edits below can't reach the built-in set. The definition and this
    // variable then share the copy, so checkLeds sees each edit without a new assignment. Faults
    // are left in place as more are added, and the reported message therefore shows which check
    // runs first.
    auto set = std::make_shared<DisplayLEDs>(*definitionOf(20).leds);   // 13 LEDs
    d.leds = set;
    EXPECT_NO_THROW(d.checkLeds());

    // 12 is the last valid position among 13 LEDs. It is appended straight after 10, so gaps in a
    // list are accepted.
    set->shift_lights.push_back(12);
    EXPECT_NO_THROW(d.checkLeds());
    // 13 equals the number of LEDs and is the first value out of range.
    set->shift_lights.push_back(13);
    EXPECT_EQ(checkMessage(d), kelm::String(L"LED shift light index out of range 13"));

    set->grid_editable.push_back(200);   // the grid list is checked before the shift lights
    EXPECT_EQ(checkMessage(d), kelm::String(L"LED grid editable index out of range 200"));

    set->items[3].index = 4;   // and the indices before every list
    const kelm::String mismatch = checkMessage(d);
    EXPECT_TRUE(mismatch.StartsWith(L"LED index mismatch ")) << mismatch;
    EXPECT_NE(mismatch.find(L"3"), kelm::String::npos);
    EXPECT_NE(mismatch.find(L"4"), kelm::String::npos);
    // The position comes first and the index stored there second: item 3 claims to be 4.
    EXPECT_EQ(mismatch, kelm::String(L"LED index mismatch 3 4"));

    DisplayDefinition rules;
    // A default set has no LEDs, so even index 0 is out of range.
    auto ruleSet = std::make_shared<DisplayLEDs>();
    ruleSet->rule_editable = {0};
    rules.leds = ruleSet;
    EXPECT_EQ(checkMessage(rules), kelm::String(L"LED rule editable index out of range 0"));
    // Cleared so that the trigger index is the only fault left to report.
    ruleSet->rule_editable.clear();
    ruleSet->trigger_items = {1};
    EXPECT_EQ(checkMessage(rules), kelm::String(L"LED trigger index out of range 1"));
}

TEST(DisplayLeds, BuiltInSetsPassTheCheck)
{
    // Types without an LED set, such as 1 and 3, fall in this span too and must be accepted like
    // the others.
    for (std::uint32_t type = 0; type <= 30; ++type)
        EXPECT_NO_THROW(definitionOf(static_cast<std::uint16_t>(type))) << type;
    EXPECT_NO_THROW(definitionOf(65535));
}

// LED cells across the sets: names, descriptions, output names, channel slots, fixed
// colours and kinds, including the texts that differ only slightly between sets.
TEST(DisplayLeds, LedCells)
{
    struct Cell
    {
        std::uint16_t type;
        // Repeated in every row so that the size is confirmed before the row's index is used.
        std::size_t count;
        std::uint16_t index;
        const wchar_t* name;
        const wchar_t* description;
        const char* outputName;
        // In these rows the slot is either 0 or the index plus one.
        std::uint16_t channelSlot;
        int fixedColourIndex;   // -1: no fixed colour
        std::uint32_t kind;
    };
    const Cell cells[] = {
        {24, 21, 0, L"S1", L"Shift LED 1", "", 0, -1, 0},
        {24, 21, 14, L"S15", L"Shift LED 15", "", 0, -1, 0},
        {24, 21, 17, L"M3L", L"Marshalling LED 3 Left", "", 0, -1, 0},
        {24, 21, 18, L"M1R", L"Marshalling LED 1 Right", "", 0, -1, 0},
        {24, 21, 20, L"M3R", L"Marshalling LED 3 Right", "", 0, -1, 0},
        {21, 12, 9, L"S10", L"Shift LED 10", "", 0, -1, 0},
        {21, 12, 10, L"Flash All", L"Flash All", "", 0, -1, 2},
        {21, 12, 11, L"All ON", L"All On", "", 0, -1, 2},
        {23, 23, 15, L"L1", L"Left LED 1", "", 0, 6, 0},
        {23, 23, 16, L"R1", L"Right LED 1", "", 0, 6, 0},
        {23, 23, 18, L"R2", L"Right LED 2", "", 0, 1, 0},
        {23, 23, 19, L"L3", L"Left LED 3", "", 0, 3, 0},
        {23, 23, 22, L"All ON", L"All ON", "", 0, -1, 2},
        {22, 18, 0, L"S1", L"Shift LED 1", "", 0, -1, 1},
        {22, 18, 14, L"S15", L"Shift LED 15", "", 0, -1, 1},
        {22, 18, 15, L"M1", L"Marshalling LED 1", "", 0, 6, 0},
        {22, 18, 16, L"M2", L"Marshalling LED 2", "", 0, 1, 0},
        {22, 18, 17, L"M3", L"Marshalling LED 3", "", 0, 3, 0},
        {20, 13, 0, L"L1", L"Left LED 1", "LED.L1", 1, -1, 0},
        {20, 13, 2, L"C1", L"Central LED 1", "LED.C1", 3, -1, 0},
        {20, 13, 10, L"C9", L"Central LED 9", "LED.C9", 11, -1, 0},
        {20, 13, 12, L"R2", L"Right LED 2", "LED.R2", 13, -1, 0},
        {26, 24, 12, L"R2", L"Right LED 2", "LED.R2", 13, -1, 0},
        {26, 24, 13, L"BL1", L"Button L1", "LED.BL1", 14, -1, 0},
        {26, 24, 20, L"BR4", L"Button R4", "LED.BR4", 21, -1, 0},
        {26, 24, 23, L"RY3", L"Rotary 3", "LED.RY3", 24, -1, 0},
        {27, 7, 6, L"S7", L"", "", 7, -1, 0},
        {28, 7, 0, L"S1", L"", "", 1, -1, 0},
        {12, 8, 0, L"1 - Top Left", L"", "", 1, -1, 0},
        {12, 8, 4, L"5 - TopRight", L"", "", 5, -1, 0},
        {12, 8, 7, L"8 - Bottom Right", L"", "", 8, -1, 0},
        {8, 10, 0, L"1 - Green", L"", "Auto_Shift_Light_1", 1, -1, 0},
        {8, 10, 2, L"3 - Yellow", L"", "Auto_Shift_Light_3", 3, -1, 0},
        {8, 10, 7, L"All Flash", L"", "Auto_Shift_Light_Flash", 8, -1, 0},
        {8, 10, 8, L"Left: Yellow", L"", "Alarm LED Left", 9, -1, 0},
        {8, 10, 9, L"Right: Red", L"", "Alarm LED Right", 10, -1, 0},
    };
    for (const Cell& cell : cells) {
        // Adds the type and LED to every failure in this pass, so the checks below need no message
        // of their own.
        SCOPED_TRACE(testing::Message() << "type " << cell.type << " LED " << cell.index);
        const DisplayDefinition d = definitionOf(cell.type);
        ASSERT_NE(d.leds, nullptr);
        ASSERT_EQ(d.leds->items.size(), cell.count);
        const DisplayLED& led = d.leds->items[cell.index];
        EXPECT_EQ(led.index, cell.index);
        EXPECT_EQ(led.name, kelm::String(cell.name));
        EXPECT_EQ(led.description, kelm::String(cell.description));
        EXPECT_EQ(led.output_name, cell.outputName);
        EXPECT_EQ(led.channel_slot, cell.channelSlot);
        EXPECT_EQ(led.kind, cell.kind);
        EXPECT_EQ(led.fixed_colour, cell.fixedColourIndex >= 0);
        EXPECT_EQ(led.colour_index, cell.fixedColourIndex >= 0 ? cell.fixedColourIndex : 0);
        if (cell.fixedColourIndex >= 0) {
            // The expected value is looked up in the set's own colour list instead of being
            // written in the row. L1 of type 23 has index 6 and must equal entry 6 of that list.
            EXPECT_EQ(led.colour, d.leds->colours.at(static_cast<std::size_t>(cell.fixedColourIndex)).colour);
        } else {
            EXPECT_EQ(led.colour, (LedRgba{0, 0, 0, 255}));
        }
    }
}

TEST(DisplayLeds, IndexListsOfEverySet)
{
    // An empty list in a row is an expectation too: the set must have no entries there.
    struct Row
    {
        std::uint16_t type;
        std::vector<std::uint8_t> rule, grid, shift, trigger;
    };
    std::vector<std::uint8_t> gtRule = {15, 17, 19};
    for (int i = 0; i <= 14; ++i)
        gtRule.push_back(static_cast<std::uint8_t>(i));
    gtRule.insert(gtRule.end(), {16, 18, 20});
    // Copied before 21 and 22 are appended, so that gtRule keeps only the entries open to rules.
    std::vector<std::uint8_t> gtGrid = gtRule;
    gtGrid.insert(gtGrid.end(), {21, 22});
    const Row rows[] = {
        {24, range(0, 20), {}, {}, {}},
        {21, range(0, 9), range(0, 11), {}, {}},
        {23, gtRule, gtGrid, {}, {}},
        {22, range(0, 14), range(0, 17), {}, {}},
        {20, range(0, 12), range(0, 12), range(2, 10), {}},
        {26, range(0, 23), range(0, 23), range(2, 10), {}},
        {27, range(0, 6), range(0, 6), range(0, 6), {}},
        {12, {}, range(0, 7), {}, {}},
        {8, {}, range(0, 7), range(0, 7), {8, 9}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const DisplayDefinition d = definitionOf(row.type);
        ASSERT_NE(d.leds, nullptr);
        EXPECT_EQ(d.leds->rule_editable, row.rule);
        EXPECT_EQ(d.leds->grid_editable, row.grid);
        EXPECT_EQ(d.leds->shift_lights, row.shift);
        EXPECT_EQ(d.leds->trigger_items, row.trigger);
    }
}

TEST(DisplayLeds, ColourCells)
{
    const DisplayDefinition px468 = definitionOf(21);
    ASSERT_EQ(px468.leds->colours.size(), 11u);
    EXPECT_EQ(px468.leds->colours[4].colour, (LedRgba{255, 127, 0, 255}));
    EXPECT_EQ(px468.leds->colours[4].colourText(), kelm::String(L"#FF7F00"));
    EXPECT_EQ(px468.leds->colours[7].colour, (LedRgba{0, 255, 255, 255}));
    EXPECT_EQ(px468.leds->colours[10].name, kelm::String(L"Channel RGB111"));
    // The channel entry has opaque black as its stored colour, hence six zeros and no alpha
    // digits.
    EXPECT_EQ(px468.leds->colours[10].colourText(), kelm::String(L"#000000"));
    for (std::size_t i = 0; i < px468.leds->colours.size(); ++i)
        EXPECT_EQ(px468.leds->colours[i].index, static_cast<std::int32_t>(i));
    const DisplayDefinition mono = definitionOf(8);
    ASSERT_EQ(mono.leds->colours.size(), 9u);
    EXPECT_EQ(mono.leds->colours[0].name, kelm::String(L"Off"));
    EXPECT_EQ(mono.leds->colours[5].name, kelm::String(L"Magenta"));
    EXPECT_EQ(mono.leds->colours[5].colour, (LedRgba{255, 0, 255, 255}));
    EXPECT_EQ(mono.leds->colours[8].name, kelm::String(L"White"));
    EXPECT_EQ(mono.leds->colours[8].index, 8);
    LEDColour translucent;
    // Each component takes two digits, so 0x0C is written as 0C. Name and index keep their
    // defaults and do not affect the text.
    translucent.colour = {0x12, 0xAB, 0x0C, 0x80};
    EXPECT_EQ(translucent.colourText(), kelm::String(L"#8012AB0C"));
}
