/*
 * Checks what a DisplayDefinition holds once setDisplayType has loaded a display type by its
 * number: sizes, inputs, gauge menu, type id sets, firmware gates and flags. The first tests look
 * at chosen types and at rules such as defaults, reset, copying and reserved identifiers; the
 * later ones run tables with a row or list entry per type. definitionOf loads a new definition on
 * each call and there is no fixture, so the tests pass no state to each other and can run in any
 * order. The facts about one type are spread over several tables, so a changed catalogue entry can
 * need edits in the flag, value, gate and type name tables together.
 */
#include "catalogue/setup_displaydefinition.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace {

// Starts from a new object on each call, so nothing of an earlier type can show in the result.
// Tests about leftovers, such as those of reset, keep one object and call setDisplayType on it
// themselves.
DisplayDefinition definitionOf(std::uint16_t type)
{
    DisplayDefinition definition;
    definition.setDisplayType(type);
    return definition;
}

std::vector<kelm::String> names(std::initializer_list<const wchar_t*> list)
{
    // The two iterators select the vector's range constructor, which makes a kelm::String from
    // each wide literal and keeps the order. Order counts, since the results are compared as
    // vectors.
    return {list.begin(), list.end()};
}

// Position of a code in the gauge menu, or -1.
long gaugePosition(const DisplayDefinition& d, std::uint16_t code)
{
    // The position counts from 0. Checks of the form "gauge is at anchor + 1" fail when the gauge
    // is missing, because -1 can't equal a sum that is at least 0.
    const auto it = std::find(d.supportedGaugeTypes.begin(), d.supportedGaugeTypes.end(), code);
    return it == d.supportedGaugeTypes.end() ? -1 : it - d.supportedGaugeTypes.begin();
}

} // namespace

TEST(DisplayDefinition, DefaultsAndUnknownTypes)
{
    // Types without an entry keep every default; 25 is counted among them on purpose.
    for (const std::uint16_t type : {0, 25, 29, 1000, 65534}) {
        // Numbers far outside the table, such as 1000, are accepted without an exception and give
        // the defaults.
        const DisplayDefinition d = definitionOf(type);
        EXPECT_EQ(d.name, "UNKNOWN") << type;
        EXPECT_EQ(d.width, 320u) << type;
        EXPECT_EQ(d.height, 240u) << type;
        EXPECT_EQ(d.typeNames, names({L"UNKNOWN"})) << type;
        // The number asked for is kept even though the name is "UNKNOWN", so the id alone does not
        // show that a type has an entry.
        EXPECT_EQ(d.displayTypeId, type);
        // Two frames of 320 x 240 pixels at 2 bytes each: 307200 bytes.
        EXPECT_EQ(d.frameBufferBytes, 2 * 320 * 240 * 2) << type;
        EXPECT_EQ(d.defaultFilterTypeId, 116) << type;
        EXPECT_TRUE(d.hasTypeId(260)) << type;
        EXPECT_FALSE(d.hasTypeId(204)) << type;   // no text messages by default
        EXPECT_EQ(d.leds, nullptr) << type;
        // One check covers three lists, so a failure here does not tell which of them was filled.
        EXPECT_TRUE(d.scaledAnalogues.empty() && d.logicOutputs.empty() && d.lowSideDrivers.empty()) << type;
        EXPECT_TRUE(d.buttons.empty()) << type;
        // The step-1 menu plus GRAPH (on by default) after XHAIR.
        EXPECT_EQ(d.supportedGaugeTypes,
                  (std::vector<std::uint16_t>{5, 6, 7, 28, 9, 12, 13, 4, 3, 2, 1, 14, 8, 15, 23, 11, 16, 10, 38}))
            << type;
        // Without an entry the two sets are equal. Types with an entry can support an id that is
        // not in the restricted set, such as 295 on type 22 or 268 on type 8.
        EXPECT_EQ(d.restrictedTypeIds, d.supportedTypeIds) << type;
    }
}

// Before any type is chosen: the size and name of the unknown display, no frame buffer yet,
// configurable events on and no analogue input for the thermocouple, battery or internal
// temperature. Choosing a 320 x 240 type of 2-byte pixels then sizes two frames of it.
TEST(DisplayDefinition, AFreshDefinitionAndTheFrameBufferOfA320By240Type)
{
    // Left without a type on purpose: definitionOf would call setDisplayType and so hide the state
    // the constructor leaves.
    const DisplayDefinition fresh;
    EXPECT_EQ(fresh.width, 320u);
    EXPECT_EQ(fresh.height, 240u);
    EXPECT_EQ(fresh.name, "UNKNOWN");
    // The frame count is already 2, but the byte size is worked out only when a type is chosen, so
    // it is still 0 here.
    EXPECT_EQ(fresh.frameBufferBytes, 0);
    EXPECT_EQ(fresh.frameBufferCount, 2);
    EXPECT_EQ(fresh.displayTypeId, 0);
    EXPECT_TRUE(fresh.hasConfigurableEvents);
    EXPECT_FALSE(fresh.hasLogging);
    // -1 means that no input is assigned. 0 could not serve for this, as it is the number of the
    // first analogue input.
    EXPECT_EQ(fresh.thermocoupleAnalogue, -1);
    EXPECT_EQ(fresh.batteryAnalogue, -1);
    EXPECT_EQ(fresh.internalTempAnalogue, -1);

    // Type 25 has no entry and so keeps the default size. The two ASSERTs stop the test if that
    // changes, because 307200 = 2 * 320 * 240 * 2 is right for this size only.
    const DisplayDefinition sized = definitionOf(25);
    ASSERT_EQ(sized.width, 320u);
    ASSERT_EQ(sized.height, 240u);
    EXPECT_EQ(sized.frameBufferBytes, 307200);
}

TEST(DisplayDefinition, ShortDescriptionOfTestTypeIsEmpty)
{
    // 65535 is the largest 16-bit number and has an entry of its own, unlike 65534 just below it,
    // which counts as unknown.
    const DisplayDefinition d = definitionOf(65535);
    EXPECT_EQ(d.name, "TEST");
    EXPECT_TRUE(d.shortDescription.empty());
    EXPECT_EQ(d.nScreens, 2u);
}

TEST(DisplayDefinition, DerivedTypes)
{
    // Type 14 is built on type 9, from which it takes the camera and the four buttons, and then
    // sets its own name and logging.
    const DisplayDefinition px9 = definitionOf(14);
    EXPECT_EQ(px9.name, "Calbry PX9");
    EXPECT_EQ(px9.width, 800u);
    EXPECT_EQ(px9.height, 480u);
    EXPECT_EQ(px9.nCAN, 2);
    EXPECT_TRUE(px9.hasCamera);
    EXPECT_EQ(px9.cameraWidth, 720);
    EXPECT_EQ(px9.cameraHeight, 576);
    EXPECT_TRUE(px9.hasLogging);
    ASSERT_EQ(px9.buttons.size(), 4u);
    for (std::size_t i = 0; i < px9.buttons.size(); ++i)
        EXPECT_EQ(px9.buttons[i].id, 1000 + i);
    // The base's type name is replaced and not added to: "PX87" must not appear beside "PX9".
    EXPECT_EQ(px9.typeNames, names({L"PX9"}));

    // Also built on type 9, but with other changes than type 14: it gains the brightness input and
    // the raw setup export and stays without logging.
    const DisplayDefinition vzve9 = definitionOf(15);
    EXPECT_EQ(vzve9.buttons.size(), 4u);
    EXPECT_TRUE(vzve9.hasBrightnessInput);
    EXPECT_TRUE(vzve9.hasExportRawSetup);
    EXPECT_EQ(vzve9.rawSetupTypeIndex, 1u);
    EXPECT_FALSE(vzve9.hasLogging);
    EXPECT_EQ(vzve9.typeNames, names({L"VZVE9"}));

    const DisplayDefinition jftL = definitionOf(27);
    const DisplayDefinition jftP = definitionOf(28);
    // Type 28 is type 27 turned upright: 480 x 320 becomes 320 x 480. The flags and the type id
    // set below are compared with type 27 itself, so a change to the base does not need an edit
    // here.
    EXPECT_EQ(jftP.width, 320u);
    EXPECT_EQ(jftP.height, 480u);
    EXPECT_EQ(jftP.name, "JFT-P");
    EXPECT_EQ(jftP.typeNames, names({L"JFT_P"}));
    // ASSERT and not EXPECT, because the next lines read through the pointer.
    ASSERT_NE(jftP.leds, nullptr);
    EXPECT_EQ(jftP.leds->gauge_name, "JFTLED");
    EXPECT_EQ(jftP.leds->items.size(), 7u);
    EXPECT_EQ(jftP.hasGraphGauge, jftL.hasGraphGauge);
    EXPECT_EQ(jftP.hasLatchableAlarms, jftL.hasLatchableAlarms);
    EXPECT_EQ(jftP.supportedTypeIds, jftL.supportedTypeIds);
    EXPECT_TRUE(jftP.gate12.always());
}

TEST(DisplayDefinition, DisplayModules)
{
    const DisplayDefinition qmb095 = definitionOf(24);
    EXPECT_EQ(qmb095.scaledAnalogues.size(), 53u);
    EXPECT_EQ(qmb095.frameBufferCount, 388);
    // 1u << 31 is 2 GiB. It fits in 32 bits only as an unsigned value, hence the u suffix.
    EXPECT_EQ(qmb095.memorySize, 1u << 31);
    EXPECT_EQ(qmb095.graphicsMemorySize, 1u << 31);
    // A single reserved identifier is written as a range whose first and last are the same.
    EXPECT_EQ(qmb095.reservedCanIdRanges,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2047, 2047}}));
    EXPECT_EQ(qmb095.analogues.size(), 41u);
    EXPECT_EQ(qmb095.cameraWidth, 1280);

    for (const std::uint16_t type : {21, 22, 23}) {
        const DisplayDefinition d = definitionOf(type);
        EXPECT_EQ(d.frameBufferCount, 349) << type;
        // 512u << 20 is 512 MiB, a quarter of what type 24 has.
        EXPECT_EQ(d.memorySize, 512u << 20) << type;
    }

    const DisplayDefinition qmb255 = definitionOf(22);
    EXPECT_EQ(qmb255.scaledAnalogues.size(), 37u);
    // This type lacks id 130 and has 117 as its default filter, where a type without an entry gets
    // 116.
    EXPECT_FALSE(qmb255.hasTypeId(130));
    EXPECT_EQ(qmb255.defaultFilterTypeId, 117);
    // An id can be supported and still be absent from the restricted set; the two must be kept as
    // separate sets.
    EXPECT_TRUE(qmb255.hasTypeId(295));
    EXPECT_FALSE(qmb255.restrictedTypeIds.count(295));
    EXPECT_FALSE(qmb255.hasCanTransmit);
    EXPECT_EQ(qmb255.analogues.size(), 43u);

    const DisplayDefinition qmb3d = definitionOf(7);
    EXPECT_FALSE(qmb3d.hasTypeId(252));
    EXPECT_EQ(qmb3d.defaultFilterTypeId, 117);
}

TEST(DisplayDefinition, WheelsAndLowSideDrivers)
{
    // Types 20 and 26 are both wheels and must agree on inputs, drivers and buttons; their names
    // and LED brightness ids differ and are checked in other tests.
    for (const std::uint16_t type : {20, 26}) {
        const DisplayDefinition wheel = definitionOf(type);
        ASSERT_EQ(wheel.scaledAnalogues.size(), 8u) << type;
        // Scaled analogue i reads analogue channel i, so the order of the list is part of what is
        // checked.
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(wheel.scaledAnalogues[i].analogue_channel, static_cast<int>(i)) << type;
        ASSERT_EQ(wheel.lowSideDrivers.size(), 4u) << type;
        // The names count from 1 and the index from 0: entry 3 is "LSD 4".
        EXPECT_EQ(wheel.lowSideDrivers[3].name, "LSD 4");
        ASSERT_EQ(wheel.buttons.size(), 10u) << type;
        for (const DisplayButton& button : wheel.buttons)
            EXPECT_EQ(button.output_name, button.name) << type;
        EXPECT_EQ(wheel.typeNames, names({L"WHEEL", L"KTR-68"})) << type;
    }
    // Type 21 shows that low side drivers do not imply scaled analogues: it has five of the first
    // and none of the second.
    const DisplayDefinition px468 = definitionOf(21);
    EXPECT_TRUE(px468.scaledAnalogues.empty());
    ASSERT_EQ(px468.lowSideDrivers.size(), 5u);
    for (std::uint16_t i = 0; i < 5; ++i) {
        // The ids count from 0 like the index, unlike the numbers in the wheel drivers' names.
        EXPECT_EQ(px468.lowSideDrivers[i].id, i);
        EXPECT_EQ(px468.lowSideDrivers[i].gaugeType, 26);
    }
}

TEST(DisplayDefinition, TypeIdSets)
{
    // Type 8 is the exception for triggers and events: it has fewer trigger buttons, one more
    // press kind and no timer triggers per screen. Type 9 below stands for the usual case.
    const DisplayDefinition jqv = definitionOf(8);
    EXPECT_TRUE(jqv.hasTypeId(260));
    EXPECT_TRUE(jqv.hasTypeId(268));
    EXPECT_FALSE(jqv.restrictedTypeIds.count(268));
    EXPECT_TRUE(jqv.restrictedTypeIds.count(130));
    EXPECT_FALSE(jqv.hasPerScreenTimerTriggers);
    EXPECT_EQ(jqv.triggerSetB, (std::set<std::uint16_t>{0, 1, 2, 17}));
    EXPECT_EQ(jqv.eventPressKinds, (std::set<std::uint8_t>{0, 1, 2, 4}));
    EXPECT_EQ(jqv.triggerButtons, (std::set<std::uint8_t>{1}));
    // The two trigger indices depend on the type. Type 9 has no on-change trigger and gives
    // NoTriggerIndex, so a caller has to test for that value before using the result as an index.
    EXPECT_EQ(jqv.onChangeTriggerIndex(), 6);
    EXPECT_EQ(jqv.alarmTriggerIndex(), 5);

    const DisplayDefinition px87 = definitionOf(9);
    EXPECT_TRUE(px87.hasPerScreenTimerTriggers);
    // Compared with type 8 the set gains 3 and 4, and this type has the timer triggers per screen.
    EXPECT_EQ(px87.triggerSetB, (std::set<std::uint16_t>{0, 1, 2, 3, 4, 17}));
    EXPECT_EQ(px87.onChangeTriggerIndex(), DisplayDefinition::NoTriggerIndex);
    EXPECT_TRUE(px87.hasTypeId(204));   // text messages
    EXPECT_TRUE(px87.hasTypeId(218));   // menu
    EXPECT_TRUE(px87.hasTypeId(153));   // co-driver
    EXPECT_FALSE(px87.hasTypeId(262));
    EXPECT_TRUE(definitionOf(17).hasTypeId(262));   // audio control
    EXPECT_FALSE(definitionOf(7).hasTypeId(252));
    EXPECT_TRUE(px87.hasTimers());

    // hasTimers is answered from supportedTypeIds and not from a stored flag: with the empty set
    // of a new definition it is false, and putting in id 156 alone turns it true.
    DisplayDefinition noTimers;
    EXPECT_FALSE(noTimers.hasTimers());
    noTimers.supportedTypeIds = {156};
    EXPECT_TRUE(noTimers.hasTimers());
}

TEST(DisplayDefinition, GaugeKinds)
{
    // Type 9: GIF and the camera both go after BITMAP, GIF first.
    const DisplayDefinition px87 = definitionOf(9);
    // The anchor for the three checks below. In the default menu 12 comes directly after 9, so the
    // two insertions must push it to bitmap + 3.
    const long bitmap = gaugePosition(px87, 9);
    EXPECT_EQ(gaugePosition(px87, 35), bitmap + 1);
    EXPECT_EQ(gaugePosition(px87, 34), bitmap + 2);
    EXPECT_EQ(gaugePosition(px87, 12), bitmap + 3);
    EXPECT_EQ(gaugePosition(px87, 31) + 1, gaugePosition(px87, 25));   // MENU then TXT_MSG

    // Confirms that the gauge is in the menu at all before the next line compares its place with
    // that of gauge 8.
    EXPECT_NE(gaugePosition(definitionOf(24), 45), -1);
    EXPECT_EQ(gaugePosition(definitionOf(24), 45), gaugePosition(definitionOf(24), 8) + 1);
    EXPECT_EQ(gaugePosition(definitionOf(22), 45), -1);

    // VZVE6: file explorer right after MENU; logging last for loggers; LED gauges appended.
    const DisplayDefinition vzve6 = definitionOf(17);
    EXPECT_EQ(gaugePosition(vzve6, 40), gaugePosition(vzve6, 31) + 1);
    EXPECT_EQ(gaugePosition(vzve6, 42), gaugePosition(vzve6, 28) + 1);
    const DisplayDefinition wheel = definitionOf(20);
    // Nothing may be added to this menu after gauge 21; a later insertion at the end would break
    // this check.
    EXPECT_EQ(wheel.supportedGaugeTypes.back(), 21);
    EXPECT_NE(gaugePosition(wheel, 32), -1);
    EXPECT_NE(gaugePosition(wheel, 41), -1);
    const DisplayDefinition jqv = definitionOf(8);
    EXPECT_NE(gaugePosition(jqv, 33), -1);
    EXPECT_EQ(gaugePosition(jqv, 39), -1);   // no BIT gauge on type 8
    EXPECT_EQ(gaugePosition(definitionOf(12), 23), -1);   // no GRAPH on VQT9
    // The set can hold a code only once, so equal sizes mean that the insertions put no code into
    // the menu twice.
    for (const std::uint16_t type : {9, 17, 22, 24})
        EXPECT_EQ(definitionOf(type).supportedGaugeTypeSet.size(), definitionOf(type).supportedGaugeTypes.size());
}

TEST(DisplayDefinition, ResetKeepsHandValuesOnlyWithoutType)
{
    // With no type chosen, reset leaves a width set by hand alone. Once a type has been chosen,
    // the same call goes back to the defaults, as the second half shows.
    DisplayDefinition d;
    d.width = 1234;
    d.reset();
    EXPECT_EQ(d.width, 1234u);

    // Type 20 is used because it fills the LED set and the buttons, so that the reset has
    // something to clear.
    d.setDisplayType(20);
    ASSERT_NE(d.leds, nullptr);
    d.reset();
    EXPECT_EQ(d.width, 320u);
    EXPECT_EQ(d.leds, nullptr);
    EXPECT_TRUE(d.buttons.empty());
    // The type number goes back to 0 too, the value of a definition that never had a type.
    EXPECT_EQ(d.displayTypeId, 0);

    // Loading a model without buttons after one with buttons leaves none.
    d.setDisplayType(9);
    // Type 9 brings four buttons and type 3 none. The second call must clear the list first, or
    // the four would stay.
    d.setDisplayType(3);
    EXPECT_TRUE(d.buttons.empty());
}

TEST(DisplayDefinition, PageSelectTables)
{
    const DisplayDefinition vrq6 = definitionOf(3);
    // Compares addresses and not contents: type 3 has a raw table of its own, while type 4 points
    // at the shared standard one.
    ASSERT_NE(vrq6.pageSelectRaw, &DisplayDefinition::standardPageSelectRaw());
    EXPECT_EQ((*vrq6.pageSelectRaw)[22], 4096);
    EXPECT_EQ((*vrq6.pageSelectRaw)[23], 4096);
    EXPECT_EQ((*vrq6.pageSelectRaw)[21], 2200);
    // Only the raw table is replaced for type 3; the page table is still the shared one.
    EXPECT_EQ(vrq6.pageSelectPage, &DisplayDefinition::standardPageSelectPage());
    EXPECT_EQ(definitionOf(4).pageSelectRaw, &DisplayDefinition::standardPageSelectRaw());
    // The last page number is 15 at entry 31; entry 32 already holds -1.
    EXPECT_EQ(DisplayDefinition::standardPageSelectPage()[31], 15);
    EXPECT_EQ(DisplayDefinition::standardPageSelectPage()[32], -1);
}

TEST(DisplayDefinition, CopiesShareSetsAndCopyLogicOutputs)
{
    // A copy points at the same LED set as its original but owns its logic outputs, so changing an
    // output in one definition does not reach the other.
    const DisplayDefinition original = definitionOf(24);
    const DisplayDefinition copy = original;
    EXPECT_EQ(copy.leds, original.leds);
    EXPECT_EQ(copy.predefinedChannels, original.predefinedChannels);
    ASSERT_EQ(copy.logicOutputs.size(), 18u);
    EXPECT_NE(&copy.logicOutputs[0], &original.logicOutputs[0]);
    EXPECT_EQ(copy.logicOutputs[0].name, original.logicOutputs[0].name);

    // Assignment to an existing object is another operation than the copy construction above, so
    // it is checked on its own, here with the last of the 18 outputs.
    DisplayDefinition assigned;
    assigned = original;
    EXPECT_NE(&assigned.logicOutputs[17], &original.logicOutputs[17]);
    EXPECT_EQ(assigned.logicOutputs[17].conditions[0].channel, "Marshall LED R3 B");
}

TEST(DisplayDefinition, FirmwareGates)
{
    // A gate has three states: always open, possible under at least one rule, or closed. gate1,
    // gate8 and gate3 of this type show one each.
    const DisplayDefinition qmb095 = definitionOf(24);
    EXPECT_TRUE(qmb095.gate1.always());
    EXPECT_TRUE(qmb095.gate8.possible());
    EXPECT_FALSE(qmb095.gate8.always());
    ASSERT_EQ(qmb095.gate8.rules().size(), 1u);
    // The limit itself is included: with the range ">=03?33", "03x33" matches and "03x32" does
    // not.
    EXPECT_TRUE(qmb095.gate8.rules()[0].range.matches("03x33"));
    EXPECT_FALSE(qmb095.gate8.rules()[0].range.matches("03x32"));
    EXPECT_FALSE(qmb095.gate3.possible());

    const DisplayDefinition qmb255 = definitionOf(22);
    EXPECT_TRUE(qmb255.gate9.possible());
    EXPECT_EQ(qmb255.gate9.rules()[0].range.text(), ">=01?22");
    EXPECT_FALSE(qmb255.gate1.possible());
    EXPECT_TRUE(definitionOf(23).gate14.always());
    EXPECT_EQ(definitionOf(16).gate12.rules().size(), 1u);

    // An empty range adds no rule.
    const FirmwareFeatureGate empty = FirmwareFeatureGate::fromRange("");
    EXPECT_TRUE(empty.rules().empty());
    EXPECT_FALSE(empty.possible());
    FirmwareFeatureGate falseRule;
    // Having a rule is not enough: its result here is false, so no firmware can open the gate and
    // possible() must say no.
    falseRule.setRules({{kelm::VersionRangeExpr(">=01x00"), false}});
    EXPECT_FALSE(falseRule.possible());
}

TEST(DisplayDefinition, ReservedCanIds)
{
    DisplayDefinition d;
    // CAN identifiers have at most 29 bits, 0 to 28, so bit 29 is free to mark the extended kind.
    // The same number can then stand for a standard and an extended identifier without the two
    // being mixed up.
    constexpr std::uint32_t Extended = 1u << 29;
    // One range for each rule: a single identifier, an extended range with both ends included, and
    // a pair whose first value is larger than its last.
    d.reservedCanIdRanges = {{2047, 2047}, {Extended | 0x100, Extended | 0x1FF}, {0x300, 0x200}};
    struct Case
    {
        std::uint32_t id;
        bool reserved;
    };
    // The pairs sit on the borders of the rules. The reversed range 0x300 to 0x200 reserves 0x300
    // alone, so 0x250 stays free although it lies between the two numbers.
    const Case cases[] = {
        {2047, true},
        {2046, false},
        {Extended | 2047, false},              // same number, other kind
        {Extended | 0x100, true},
        {Extended | 0x1FF, true},
        {Extended | 0x180, true},
        {Extended | 0x200, false},
        {0x180, false},                        // standard identifier in an extended range
        {0x300, true},                         // first >= last: equality only
        {0x250, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.isReservedCanId(c.id), c.reserved) << std::hex << c.id;
}

TEST(DisplayDefinition, DeviceInfoChannelNames)
{
    EXPECT_EQ(DisplayDefinition::deviceInfoChannelName(0), "Current Page");
    EXPECT_EQ(DisplayDefinition::deviceInfoChannelName(3), "USB State");
    // Index 10 is the last with a name. Any higher index gives an empty name and no exception, up
    // to the largest unsigned value, ~0u.
    EXPECT_EQ(DisplayDefinition::deviceInfoChannelName(10), "Video Playback Playing");
    EXPECT_EQ(DisplayDefinition::deviceInfoChannelName(11), "");
    EXPECT_EQ(DisplayDefinition::deviceInfoChannelName(~0u), "");
}

TEST(DisplayDefinition, TypePredicates)
{
    EXPECT_TRUE(definitionOf(4).hasPx86Inputs());
    EXPECT_TRUE(definitionOf(15).hasPx86Inputs());
    EXPECT_FALSE(definitionOf(5).hasPx86Inputs());
    EXPECT_TRUE(definitionOf(14).hasVehicleInputs());
    EXPECT_TRUE(definitionOf(5).isType5());
    EXPECT_TRUE(definitionOf(3).isType3Family());
    EXPECT_EQ(definitionOf(4).thermocoupleAnalogue, 12);
    EXPECT_EQ(definitionOf(5).batteryAnalogue, 14);
    // The single input of type 17 has number 1, not 0. internalTempAnalogue holds this input
    // number and not a position in the list, where it would be 0.
    EXPECT_EQ(definitionOf(17).analogues, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(definitionOf(17).internalTempAnalogue, 1);
    EXPECT_EQ(definitionOf(17).listA.size(), 11u);
    EXPECT_EQ(definitionOf(26).variableLEDBrightnessRID, 14);
}

TEST(DisplayDefinition, AnalogueCountWraps)
{
    DisplayDefinition d;
    d.setAnalogueCount(3);
    EXPECT_EQ(d.analogues, (std::vector<std::uint16_t>{0, 1, 2}));
    // 258 modulo 256 is 2. The call also replaces the list and does not extend it, so the three
    // entries of the first call are gone.
    d.setAnalogueCount(258);   // taken modulo 256
    EXPECT_EQ(d.analogues, (std::vector<std::uint16_t>{0, 1}));
}

// Every flag of every display type, from the lists of types for which it differs from its
// default. Types 0 and 25 have no entry and keep every default.
TEST(DisplayDefinition, FlagsOfEveryType)
{
    using D = DisplayDefinition;
    // A row names one flag through a pointer to member, which lets a single loop read any flag of
    // any definition.
    struct Flag
    {
        const char* name;
        bool D::*member;
        bool byDefault;
        std::vector<int> types;   // the types that differ from the default
    };
    // The types with a catalogue entry; 25 is missing because it has none. A new type must be
    // added here, or the loop below does not visit it.
    const std::vector<int> withEntry = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                        15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 65535};
    // For flags that nearly every type sets it is shorter to list the exceptions. The result is
    // taken from withEntry, so types 0 and 25 are never in it.
    const auto allBut = [&](std::initializer_list<int> except) {
        std::vector<int> types;
        for (const int t : withEntry)
            if (std::find(except.begin(), except.end(), t) == except.end())
                types.push_back(t);
        return types;
    };
    // For a flag that is on by default the list holds the types that turn it off. An empty list
    // means that no type departs from the default.
    const Flag flags[] = {
        {"flagA", &D::flagA, false, {3, 6, 7, 8, 12, 13, 16, 18, 19, 20, 26, 27, 28}},
        {"hasLogging", &D::hasLogging, false, {3, 4, 5, 8, 14, 20, 21, 26}},
        {"hasNoCANScreen", &D::hasNoCANScreen, false, {6, 7, 13, 22, 23, 24}},
        {"hasBrightnessInput", &D::hasBrightnessInput, false,
         {3, 6, 7, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28}},
        {"hasLapTime", &D::hasLapTime, false, {1, 2, 3, 5, 8, 9, 10, 14, 15, 17, 20, 21, 24, 26, 27, 28}},
        {"hasCoDriver", &D::hasCoDriver, false, {1, 2, 3, 4, 5, 9, 13, 14, 15, 17, 20, 21, 23, 24, 26, 27, 28}},
        {"hasEthernetStatusFlag", &D::hasEthernetStatusFlag, false, {4}},
        {"hasEthernet", &D::hasEthernet, false, {21, 23, 24}},
        {"hasTextMessage", &D::hasTextMessage, false, {1, 2, 3, 4, 5, 9, 10, 11, 14, 15, 17, 20, 21, 26}},
        {"hasPageSelectA2D", &D::hasPageSelectA2D, false, {2, 4, 9, 14, 15}},
        {"hasPageSelectLegacyCAN", &D::hasPageSelectLegacyCAN, false, {2, 4, 5, 9, 14, 15}},
        {"hasButtonSourceCAN", &D::hasButtonSourceCAN, false, {2, 4, 5, 9, 14, 15, 17, 24}},
        {"hasUbloxGPS", &D::hasUbloxGPS, false, {8}},
        {"hasNightMode", &D::hasNightMode, false, {8}},
        {"hasObdiiMode", &D::hasObdiiMode, false, {8}},
        {"hasVivurCAN", &D::hasVivurCAN, false, {8}},
        {"hasCANAddressMask", &D::hasCANAddressMask, false, {8}},
        {"usesLegacySimulatorButtonMessages", &D::usesLegacySimulatorButtonMessages, false, {8}},
        {"may_support_vector_fonts", &D::may_support_vector_fonts, false, {4, 9, 14, 15, 17, 22, 23, 24}},
        {"hasOdometer", &D::hasOdometer, false,
         {1, 2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 17, 20, 21, 23, 24, 26, 27, 28}},
        {"hasConfigurableEvents", &D::hasConfigurableEvents, true, {6, 7, 8, 22}},
        {"hasGifSupport", &D::hasGifSupport, false, {4, 9, 14, 15, 17, 21, 23, 24}},
        {"hasGifRepeatCount", &D::hasGifRepeatCount, false, {17, 21, 23, 24}},
        {"hasFileExplorerGauge", &D::hasFileExplorerGauge, false, {17}},
        {"hasUsbState", &D::hasUsbState, false, {17}},
        {"hasAudioControl", &D::hasAudioControl, false, {17}},
        {"requiresBackgroundColour", &D::requiresBackgroundColour, false, {}},
        {"hasDirectColourDriveOnTextGauges", &D::hasDirectColourDriveOnTextGauges, false,
         {4, 9, 14, 15, 16, 17, 21, 22, 23, 24, 27, 28}},
        {"hasSDCardState", &D::hasSDCardState, false, {17, 24}},
        {"hasExportRawSetup", &D::hasExportRawSetup, false, {12, 15, 16, 27, 28}},
        {"hasCanTerminationResistor", &D::hasCanTerminationResistor, true, {6, 7, 13, 22, 23, 24}},
        {"hasCanRequest", &D::hasCanRequest, true, {6, 7, 13, 22, 23, 24}},
        {"hasCanTransmit", &D::hasCanTransmit, true, {22}},
        {"hasLatchableAlarms", &D::hasLatchableAlarms, false,
         {3, 5, 8, 16, 17, 18, 19, 20, 21, 23, 24, 26, 27, 28}},
        {"hasCANFD", &D::hasCANFD, false, {21, 22, 23, 24}},
        {"hasRestrictSetupToSerialNumber", &D::hasRestrictSetupToSerialNumber, false, {16, 17, 24, 27, 28}},
        {"hasEditableScreenSelector", &D::hasEditableScreenSelector, true, {8}},
        {"flagC", &D::flagC, false, {21, 22, 23, 24}},
        {"hasCamera", &D::hasCamera, false, {9, 14, 15, 24}},
        {"hasArcGauge", &D::hasArcGauge, false, {3, 8, 17, 20, 21, 22, 23, 24, 26}},
        {"flagD", &D::flagD, false, {17, 22, 23, 24}},
        {"flagE", &D::flagE, false, {17, 22, 23, 24}},
        {"hasMenu", &D::hasMenu, false, allBut({7, 8, 13, 22})},
        {"hasBitGauge", &D::hasBitGauge, false, allBut({7, 8, 13})},
        {"hasTextHistoryGauge", &D::hasTextHistoryGauge, false, {}},
        {"flagF", &D::flagF, false, {7, 22}},
        {"hasGraphGauge", &D::hasGraphGauge, true, {12, 16, 18, 19, 22, 27, 28}},
        {"flagG", &D::flagG, true, {22}},
        {"flagH", &D::flagH, true, {}},
        {"hasIndexedColourLut", &D::hasIndexedColourLut, false, {22, 23}},
        {"hasCanStatusTxId", &D::hasCanStatusTxId, false, {22}},
        {"hasCanDebugTxId", &D::hasCanDebugTxId, false, {22}},
        {"flagK", &D::flagK, false, {17, 24}},
        {"flagL", &D::flagL, false,
         {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20, 21, 26, 27, 28}},
        {"flagM", &D::flagM, false, {22, 23}},
        {"flagN", &D::flagN, false, {}},
        {"flagO", &D::flagO, true, {}},
        {"flagP", &D::flagP, false, {6, 7}},
    };
    // Types 0 and 25 join only here, so no list contains them and each flag must show its default
    // for them.
    std::vector<int> types = withEntry;
    types.insert(types.end(), {0, 25});
    for (const int type : types) {
        const DisplayDefinition d = definitionOf(static_cast<std::uint16_t>(type));
        for (const Flag& flag : flags) {
            const bool listed = std::find(flag.types.begin(), flag.types.end(), type) != flag.types.end();
            // The expected value is the default, turned over for a listed type. hasCanTransmit is
            // on by default: type 22 is listed, so true != true gives false; type 21 is not, so
            // false != true gives true.
            EXPECT_EQ(d.*flag.member, listed != flag.byDefault) << "type " << type << ' ' << flag.name;
        }
    }
}

// The main table of every entry, with the values each type sets beside its flags.
TEST(DisplayDefinition, ValuesOfEveryType)
{
    constexpr std::uint32_t MiB = 1u << 20;
    // The rows fill these fields by position, so a field that is moved or inserted here shifts the
    // meaning of each number after it. Neighbours of the same kind, such as width and height,
    // would be swapped without a compile error.
    struct Row
    {
        int type;
        const char* name;
        const wchar_t* description;
        std::uint32_t width, height, speeds;
        std::uint16_t can;
        std::uint32_t screens;
        std::size_t analogues, buttons, internalChannels, lowSideDrivers;
        const char* ledGauge;   // nullptr: no LED set
        std::uint32_t memory, graphics;
        std::int32_t frameBuffers;
        std::uint32_t rawSetupTypeIndex;
        std::uint16_t camW, camH, brightnessRid;
        std::uint32_t category;
    };
    // Short names for the two sizes that many rows share: 2097152 and 25165824 bytes.
    constexpr std::uint32_t M2 = 2 * MiB, G24 = 24 * MiB;
    const char* const Mono = "MONOCHROMELED";
    const char* const Gauge = "PX80_LED_GAUGE";
    // clang-format off
    const Row rows[] = {
        { 1, "PX76", L"Driver / Co-Driver Display", 640, 480, 4, 1, 16, 8, 2, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
        { 2, "PX70", L"Driver / Co-Driver Display", 320, 240, 4, 1, 16, 8, 4, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
        { 3, "VRQ6", L"Driver Dash Display", 480, 272, 2, 1, 100, 8, 0, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
        { 4, "PX86", L"Driver / Co-Driver Display", 800, 480, 4, 2, 100, 16, 4, 0, 0, nullptr, M2, 64 * MiB, 4, 0, 0, 0, 0, 7},
        { 5, "PX80", L"Driver / Co-Driver Display", 640, 480, 4, 1, 24, 16, 4, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
        { 6, "QMB3", L"Display Module", 480, 272, 2, 1, 100, 0, 0, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
        { 7, "QMB3D", L"Display Module", 480, 272, 0, 1, 100, 0, 0, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 6},
        { 8, "JQV PX2", L"Dash Display", 800, 480, 0, 2, 6, 0, 5, 0, 0, Mono, M2, G24, 2, 0, 0, 0, 0, 7},
        { 9, "PX87", L"Driver / Co-Driver Display", 800, 480, 0, 2, 100, 0, 4, 0, 0, nullptr, M2, 64 * MiB, 4, 0, 720, 576, 0, 7},
        {10, "WN95", L"Driver Display Logger", 640, 480, 0, 1, 16, 0, 4, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
        {11, "PX78", L"Dash Display", 640, 480, 0, 1, 16, 0, 0, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
        {12, "VQT9", L"Driver Display", 480, 320, 0, 1, 100, 0, 0, 0, 0, "VQT9LED", MiB, G24, 2, 1, 0, 0, 0, 7},
        {13, "QMB3E", L"Display Module", 480, 272, 0, 1, 100, 0, 0, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 6},
        {14, "Calbry PX9", L"Dash Display", 800, 480, 0, 2, 100, 0, 4, 0, 0, nullptr, M2, 64 * MiB, 4, 0, 720, 576, 0, 7},
        {15, "VZVE9", L"Driver / Co-Driver Display", 800, 480, 0, 2, 100, 0, 4, 0, 0, nullptr, M2, 64 * MiB, 4, 1, 720, 576, 0, 7},
        {16, "VQT7", L"Driver Display", 480, 320, 0, 1, 100, 0, 0, 0, 0, nullptr, MiB, G24, 2, 1, 0, 0, 0, 7},
        {17, "VZVE6", L"Driver / Co-Driver Display", 1280, 720, 0, 2, 100, 1, 0, 0, 0, nullptr, 32 * MiB, 128 * MiB, 16, 0, 0, 0, 0, 7},
        {18, "VRQ80", L"Compact Display", 320, 480, 0, 1, 100, 0, 0, 0, 0, nullptr, MiB, G24, 2, 0, 0, 0, 0, 7},
        {19, "VRQ80_L", L"Compact Display (Landscape)", 480, 320, 0, 1, 100, 0, 0, 0, 0, nullptr, MiB, G24, 2, 0, 0, 0, 0, 7},
        {20, "KTR-68", L"KELM/Torvel Wheel", 800, 480, 0, 1, 100, 8, 10, 8, 4, "WHEELLED", M2, G24, 2, 0, 0, 0, 2, 7},
        {21, "PX4-68", L"Dash Display", 800, 480, 4, 2, 100, 28, 0, 0, 5, Gauge, 512 * MiB, 512 * MiB, 349, 0, 0, 0, 2, 7},
        {22, "QMB-255", L"Display Module", 800, 480, 0, 1, 100, 43, 0, 37, 0, Gauge, 512 * MiB, 512 * MiB, 349, 0, 0, 0, 2, 6},
        {23, "QMB-255GT", L"Display Module", 800, 480, 0, 2, 100, 43, 0, 37, 0, Gauge, 512 * MiB, 512 * MiB, 349, 0, 0, 0, 2, 6},
        {24, "QMB-095", L"Display Module", 1920, 720, 0, 2, 100, 41, 0, 53, 0, "", 2048 * MiB, 2048 * MiB, 388, 0, 1280, 720, 2, 6},
        {26, "TQNK-68", L"Torvel France Wheel", 800, 480, 0, 1, 100, 8, 10, 8, 4, "WHEELLED", M2, G24, 2, 0, 0, 0, 14, 7},
        {27, "JFT-L", L"Jovra Display Unit (Landscape)", 480, 320, 0, 1, 100, 0, 0, 0, 0, "JFTLED", MiB, G24, 2, 1, 0, 0, 0, 7},
        {28, "JFT-P", L"Jovra Display Unit (Portrait)", 320, 480, 0, 1, 100, 0, 0, 0, 0, "JFTLED", MiB, G24, 2, 1, 0, 0, 0, 7},
        {65535, "TEST", L"", 800, 480, 0, 2, 2, 0, 0, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
        {25, "UNKNOWN", L"", 320, 240, 0, 1, 16, 0, 0, 0, 0, nullptr, M2, G24, 2, 0, 0, 0, 0, 7},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Adds the type number to the failure messages of this pass, which otherwise would not
        // tell the row.
        SCOPED_TRACE(testing::Message() << "type " << row.type);
        const DisplayDefinition d = definitionOf(static_cast<std::uint16_t>(row.type));
        EXPECT_EQ(d.name, row.name);
        EXPECT_EQ(d.shortDescription, kelm::String(row.description));
        EXPECT_EQ(d.width, row.width);
        EXPECT_EQ(d.height, row.height);
        EXPECT_EQ(d.nSpeeds, row.speeds);
        EXPECT_EQ(d.nCAN, row.can);
        EXPECT_EQ(d.nScreens, row.screens);
        EXPECT_EQ(d.analogues.size(), row.analogues);
        EXPECT_EQ(d.buttons.size(), row.buttons);
        EXPECT_EQ(d.scaledAnalogues.size(), row.internalChannels);
        EXPECT_EQ(d.lowSideDrivers.size(), row.lowSideDrivers);
        // The two cases are kept apart because the gauge name can be read only when there is an
        // LED set.
        if (row.ledGauge == nullptr) {
            EXPECT_EQ(d.leds, nullptr);
        } else {
            // A failed ASSERT leaves the whole test function, so the rows after this one are not
            // checked either.
            ASSERT_NE(d.leds, nullptr);
            EXPECT_EQ(d.leds->gauge_name, row.ledGauge);
        }
        EXPECT_EQ(d.memorySize, row.memory);
        EXPECT_EQ(d.graphicsMemorySize, row.graphics);
        EXPECT_EQ(d.frameBufferCount, row.frameBuffers);
        // The byte size follows from frame count, width, height and 2 bytes per pixel: for type
        // 24, 388 * 1920 * 720 * 2 = 1072742400. Starting from a 64-bit factor keeps the expected
        // product from wrapping if a row grows.
        EXPECT_EQ(static_cast<std::int64_t>(d.frameBufferBytes),
                  std::int64_t{row.frameBuffers} * row.width * row.height * 2);
        EXPECT_EQ(d.rawSetupTypeIndex, row.rawSetupTypeIndex);
        EXPECT_EQ(d.cameraWidth, row.camW);
        EXPECT_EQ(d.cameraHeight, row.camH);
        EXPECT_EQ(d.variableLEDBrightnessRID, row.brightnessRid);
        EXPECT_EQ(d.newChannelCategory, row.category);
        EXPECT_EQ(d.displayTypeId, row.type);

        // Analogue inputs are numbered from 0, except type 17's single input 1.
        if (row.type == 17) {
            EXPECT_EQ(d.analogues, std::vector<std::uint16_t>{1});
        } else {
            for (std::size_t i = 0; i < d.analogues.size(); ++i)
                EXPECT_EQ(d.analogues[i], i);
        }
        // Types 4 and 5 are the only ones with thermocouple and battery inputs; 12, 13 and 14 lie
        // within their 16 analogue inputs.
        const bool px8x = row.type == 4 || row.type == 5;
        EXPECT_EQ(d.thermocoupleAnalogue, px8x ? 12 : -1);
        // Read from left to right: 13 for types 4 and 5, else 1 for type 17, else -1 for no input.
        EXPECT_EQ(d.internalTempAnalogue, px8x ? 13 : row.type == 17 ? 1 : -1);
        EXPECT_EQ(d.batteryAnalogue, px8x ? 14 : -1);
        // A scale of 1 and an offset of 0 leave a reading as it is; the other types share one pair
        // of constants, including those with no internal temperature input.
        const bool unscaled = row.type == 17 || row.type == 24;
        EXPECT_DOUBLE_EQ(d.internalTempScale, unscaled ? 1.0 : 0.06262);
        EXPECT_DOUBLE_EQ(d.internalTempOffset, unscaled ? 0.0 : -20.51);
        const std::vector<std::uint16_t> listA =
            row.type == 17 ? std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} : std::vector<std::uint16_t>{0, 1, 2};
        EXPECT_EQ(d.listA, listA);
        const std::set<std::uint8_t> pressKinds =
            row.type == 8 ? std::set<std::uint8_t>{0, 1, 2, 4} : std::set<std::uint8_t>{0, 1, 2};
        EXPECT_EQ(d.eventPressKinds, pressKinds);
        // Type 8 narrows the trigger buttons to button 1, yet its event buttons below stay the
        // same four as on the other types. The two sets must not be merged.
        const std::set<std::uint8_t> triggerButtons =
            row.type == 8 ? std::set<std::uint8_t>{1} : std::set<std::uint8_t>{1, 2, 4, 5};
        EXPECT_EQ(d.triggerButtons, triggerButtons);
        EXPECT_EQ(d.eventButtons, (std::set<std::uint8_t>{1, 2, 4, 5}));
        EXPECT_EQ(d.setupNameLength, 8u);
        EXPECT_EQ(d.valueA, 0);
        // Type 24 is the only one in the table with reserved identifiers.
        EXPECT_EQ(d.reservedCanIdRanges.empty(), row.type != 24);
    }
}

// Which gate each type opens, and how: 'a' always, a range text for one rule, "" closed.
TEST(DisplayDefinition, GatesOfEveryType)
{
    using D = DisplayDefinition;
    // The position in this array ties a table column to its gate: column 0 is gate1, column 13 is
    // gate14. Both must stay in the same order.
    const FirmwareFeatureGate D::*gates[] = {&D::gate1, &D::gate2,  &D::gate3,  &D::gate4,  &D::gate5,
                                             &D::gate6, &D::gate7,  &D::gate8,  &D::gate9,  &D::gate10,
                                             &D::gate11, &D::gate12, &D::gate13, &D::gate14};
    // A type is compared here only if it has a row. Types such as 9 and 25 are listed with closed
    // gates so that an opened one would be noticed.
    struct Row
    {
        int type;
        std::array<const char*, 14> gates;
    };
    const char* const A = "a";
    const char* const N = "";
    // clang-format off
    const Row rows[] = {
        {16, {N, N, N, N, N, N, N, N, N, N, N, ">=25?30", N, N}},
        {20, {N, N, N, N, N, N, N, N, N, N, N, ">=25?30", N, N}},
        {26, {N, N, N, N, N, N, N, N, N, N, N, ">=25?30", N, N}},
        {17, {A, A, N, N, N, N, N, N, N, N, N, N, N, N}},
        {22, {N, ">=01?30", ">=01?30", N, N, N, N, N, ">=01?22", ">=01?22", ">=01?30", N, ">=01?30", ">=01?30"}},
        {23, {N, A, ">=01?30", N, N, N, N, N, A, A, A, N, A, A}},
        {24, {A, A, N, ">=03?32", ">=03?32", ">=03?32", ">=03?32", ">=03?33", N, N, N, N, N, N}},
        {27, {N, N, N, N, N, N, N, N, N, N, N, A, N, N}},
        {28, {N, N, N, N, N, N, N, N, N, N, N, A, N, N}},
        {9,  {N, N, N, N, N, N, N, N, N, N, N, N, N, N}},
        {14, {N, N, N, N, N, N, N, N, N, N, N, N, N, N}},
        {21, {N, N, N, N, N, N, N, N, N, N, N, N, N, N}},
        {25, {N, N, N, N, N, N, N, N, N, N, N, N, N, N}},
    };
    // clang-format on
    for (const Row& row : rows) {
        const DisplayDefinition d = definitionOf(static_cast<std::uint16_t>(row.type));
        for (std::size_t g = 0; g < 14; ++g) {
            SCOPED_TRACE(testing::Message() << "type " << row.type << " gate" << g + 1);
            const FirmwareFeatureGate& gate = d.*gates[g];
            // Turned into a std::string so that the comparison with "a" looks at the text and not
            // at the pointer.
            const std::string expected = row.gates[g];
            EXPECT_EQ(gate.always(), expected == "a");
            // An always open gate counts as possible too, so only the closed ones expect false.
            EXPECT_EQ(gate.possible(), !expected.empty());
            if (expected.empty() || expected == "a") {
                // An always open gate carries no rule. Code that looks at rules() alone could not
                // tell it from a closed one.
                EXPECT_TRUE(gate.rules().empty());
            } else {
                ASSERT_EQ(gate.rules().size(), 1u);
                // The range text alone is not enough: the same range with a false result would
                // keep the gate shut.
                EXPECT_TRUE(gate.rules()[0].result);
                EXPECT_EQ(gate.rules()[0].range.text(), expected);
            }
        }
    }
}

// Derived types start from their base: everything the base sets and the derived row does
// not change is the base's, down to the installed tables.
TEST(DisplayDefinition, DerivedTypesKeepTheirBase)
{
    // The base is loaded from the catalogue, so the values below follow any change to type 9 and
    // only a difference between base and derived type fails.
    const DisplayDefinition px87 = definitionOf(9);
    for (const std::uint16_t type : {14, 15}) {
        const DisplayDefinition d = definitionOf(type);
        SCOPED_TRACE(type);
        EXPECT_EQ(d.nScreens, px87.nScreens);
        EXPECT_EQ(d.nCAN, px87.nCAN);
        // Makes sure that four buttons exist before the loop indexes them.
        ASSERT_EQ(d.buttons.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(d.buttons[i].id, px87.buttons[i].id);
            EXPECT_EQ(d.buttons[i].output_name, px87.buttons[i].output_name);
        }
        EXPECT_TRUE(d.hasCamera);
        EXPECT_TRUE(d.hasGifSupport);
    }
    // The type names are the exception to the inheritance: a derived type's own name takes the
    // place of the base's.
    EXPECT_EQ(definitionOf(15).typeNames, names({L"VZVE9"}));
    const DisplayDefinition jftL = definitionOf(27);
    const DisplayDefinition jftP = definitionOf(28);
    ASSERT_NE(jftP.leds, nullptr);
    // Compares the number of items in both LED sets, whether or not the two types share one set
    // object.
    EXPECT_EQ(jftP.leds->items.size(), jftL.leds->items.size());
    EXPECT_EQ(jftP.supportedTypeIds, jftL.supportedTypeIds);
    EXPECT_EQ(jftP.typeNames, names({L"JFT_P"}));
    EXPECT_EQ(jftL.typeNames, names({L"JFT_L"}));
}

// The type names each type adds; a type without any falls back to its own name.
TEST(DisplayDefinition, TypeNamesOfEveryType)
{
    // These names are not the display name: type 22 is called "QMB-255" but has the type name
    // "QMB255". Types 20 and 26 have the same two names, so a type name does not always lead back
    // to a single type.
    struct Row
    {
        int type;
        std::vector<kelm::String> names;
    };
    const Row rows[] = {
        {1, names({L"PX76"})},     {2, names({L"PX70"})},      {3, names({L"VRQ6", L"VRQ6v3"})},
        {4, names({L"PX86"})},     {5, names({L"PX80"})},      {6, names({L"QMB3"})},
        {7, names({L"QMB3D"})},    {8, names({L"JQV_PX"})},    {9, names({L"PX87"})},
        {10, names({L"WN95"})},    {11, names({L"PX78"})},     {12, names({L"VQT9"})},
        {13, names({L"QMB3E"})},   {14, names({L"PX9"})},      {15, names({L"VZVE9"})},
        {16, names({L"VQT7"})},    {17, names({L"VZVE6"})},    {18, names({L"VRQ80"})},
        {19, names({L"VRQ80_L"})}, {20, names({L"WHEEL", L"KTR-68"})}, {21, names({L"PX4-68"})},
        {22, names({L"QMB255"})},  {23, names({L"QMB255GT"})}, {24, names({L"QMB095"})},
        {25, names({L"UNKNOWN"})}, {26, names({L"WHEEL", L"KTR-68"})}, {27, names({L"JFT_L"})},
        {28, names({L"JFT_P"})},   {65535, names({L"TEST"})},
    };
    for (const Row& row : rows)
        EXPECT_EQ(definitionOf(static_cast<std::uint16_t>(row.type)).typeNames, row.names) << row.type;
}

// The gauge capability flags: two follow their firmware gates, the rest have no value in the
// catalogue and stay off on every type.
TEST(DisplayDefinition, GaugeCapabilitiesOfEveryType)
{
    using D = DisplayDefinition;
    // Includes type 25, so a type without an entry is held to the same rules.
    const std::vector<int> types = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 65535};
    // Each flag is paired with its name, so that a failure in the loop can say which one was on. A
    // flag that gets a value in the catalogue has to leave this list.
    const std::pair<const char*, bool D::*> unmapped[] = {
        {"defaultAntiAlias", &D::defaultAntiAlias},
        {"hasGaugeVisibilityInputs", &D::hasGaugeVisibilityInputs},
        {"hasPcbSerial", &D::hasPcbSerial},
        {"hasSmoothPosition", &D::hasSmoothPosition},
        {"hasAntiAliasedNeedle", &D::hasAntiAliasedNeedle},
        {"hasSmoothBarPosition", &D::hasSmoothBarPosition},
        {"hasBarFlip", &D::hasBarFlip},
        {"hasMirrorHwLeds", &D::hasMirrorHwLeds},
        {"hasLimiterHideValues", &D::hasLimiterHideValues},
        {"hasShapeMarkers", &D::hasShapeMarkers},
        {"hasRotatedShapes", &D::hasRotatedShapes},
    };
    for (const int type : types) {
        const D d = definitionOf(static_cast<std::uint16_t>(type));
        SCOPED_TRACE(testing::Message() << "type " << type);
        // possible() is enough, always() is not needed: type 22 opens gate14 only from ">=01?30"
        // on and still counts as supporting it.
        EXPECT_EQ(d.supportsAntiAlias, d.gate14.possible());
        EXPECT_EQ(d.hasOnScreenLedGauge, d.gate8.possible());
        // The flag and the menu must agree: gauge 45 is offered exactly on the types where the
        // flag is set.
        EXPECT_EQ(d.hasOnScreenLedGauge, gaugePosition(d, 45) >= 0);
        for (const auto& [name, member] : unmapped)
            EXPECT_FALSE(d.*member) << name;
    }
    // Fixed examples beside the loop. The loop compares values of the same definition with each
    // other, so it would also pass if both sides were wrong in the same way.
    EXPECT_TRUE(definitionOf(23).supportsAntiAlias);
    EXPECT_FALSE(definitionOf(1).supportsAntiAlias);
    EXPECT_TRUE(definitionOf(24).hasOnScreenLedGauge);
    EXPECT_EQ(gaugePosition(definitionOf(24), 45), gaugePosition(definitionOf(24), 8) + 1);
    EXPECT_FALSE(definitionOf(22).hasOnScreenLedGauge);

    // With no type chosen both flags are off, as on a type whose gates are closed.
    D untyped;
    EXPECT_FALSE(untyped.supportsAntiAlias);
    EXPECT_FALSE(untyped.hasOnScreenLedGauge);
}
