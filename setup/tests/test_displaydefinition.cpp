/*
 * Pins down what DisplayDefinition holds for selected display types: sizes, channels, gauge menus,
 * type id sets and firmware gates. Most tests build a definition through definitionOf, which calls
 * setDisplayType on a fresh object, and then read its fields, so no state passes from one test to
 * another. Others start from an empty definition and set fields by hand, to test reset, timers,
 * reserved CAN ids and analogue counts apart from any model. The expected numbers are those of the
 * model tables, so a deliberate change to a table needs the matching change here.
 */
#include "setup_displaydefinition.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Starting from a new object means that nothing from an earlier type can hide a value the
// requested type fails to set. An unknown type is accepted and keeps the defaults.
DisplayDefinition definitionOf(std::uint16_t type)
{
    DisplayDefinition definition;
    definition.setDisplayType(type);
    return definition;
}

// Builds the expected list from wide literals, each converted to a kelm::String.
std::vector<kelm::String> names(std::initializer_list<const wchar_t*> list)
{
    return {list.begin(), list.end()};
}

// Position of a code in the gauge menu, or -1.
long gaugePosition(const DisplayDefinition& d, std::uint16_t code)
{
    // Gives the zero-based place of the first match, so tests can state order as "one after"
    // instead of as fixed positions that would shift with every added gauge.
    const auto it = std::find(d.supportedGaugeTypes.begin(), d.supportedGaugeTypes.end(), code);
    return it == d.supportedGaugeTypes.end() ? -1 : it - d.supportedGaugeTypes.begin();
}

} // namespace

TEST(DisplayDefinition, DefaultsAndUnknownTypes)
{
    // Types without an entry keep every default; 25 is counted among them on purpose.
    for (const std::uint16_t type : {0, 25, 29, 1000, 65534}) {
        // 65534 lies just below 65535, the type that does have an entry.
        const DisplayDefinition d = definitionOf(type);
        EXPECT_EQ(d.name, "UNKNOWN") << type;
        EXPECT_EQ(d.width, 320u) << type;
        EXPECT_EQ(d.height, 240u) << type;
        EXPECT_EQ(d.typeNames, names({L"UNKNOWN"})) << type;
        EXPECT_EQ(d.displayTypeId, type);
        // Comes to 307200 and follows from the default width and height.
        EXPECT_EQ(d.frameBufferBytes, 2 * 320 * 240 * 2) << type;
        EXPECT_EQ(d.defaultFilterTypeId, 116) << type;
        EXPECT_TRUE(d.hasTypeId(260)) << type;
        EXPECT_FALSE(d.hasTypeId(204)) << type;   // no text messages by default
        // leds may be null, so tests that look inside it assert the pointer first.
        EXPECT_EQ(d.leds, nullptr) << type;
        EXPECT_TRUE(d.scaledAnalogues.empty() && d.logicOutputs.empty() && d.lowSideDrivers.empty()) << type;
        EXPECT_TRUE(d.buttons.empty()) << type;
        // The step-1 menu plus GRAPH (on by default) after XHAIR.
        EXPECT_EQ(d.supportedGaugeTypes,
                  (std::vector<std::uint16_t>{5, 6, 7, 28, 9, 12, 13, 4, 3, 2, 1, 14, 8, 15, 23, 11, 16, 10, 38}))
            << type;
        // By default both sets are equal; types 8 and 22 are tested below for ids missing from the
        // restricted one.
        EXPECT_EQ(d.restrictedTypeIds, d.supportedTypeIds) << type;
    }
}

// 65535 is the highest value a type can have. An empty description must not be confused with an
// unknown type: the name and the two screens show that the entry was found.
TEST(DisplayDefinition, ShortDescriptionOfTestTypeIsEmpty)
{
    const DisplayDefinition d = definitionOf(65535);
    EXPECT_EQ(d.name, "TEST");
    EXPECT_TRUE(d.shortDescription.empty());
    EXPECT_EQ(d.nScreens, 2u);
}

TEST(DisplayDefinition, DerivedTypes)
{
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
    // Button ids run on from 1000 without gaps, here up to 1003.
    for (std::size_t i = 0; i < px9.buttons.size(); ++i)
        EXPECT_EQ(px9.buttons[i].id, 1000 + i);
    EXPECT_EQ(px9.typeNames, names({L"PX9"}));

    // Type 15 has the four buttons of type 14 but not its logging, so the two must not be treated
    // as one model.
    const DisplayDefinition vzve9 = definitionOf(15);
    EXPECT_EQ(vzve9.buttons.size(), 4u);
    EXPECT_TRUE(vzve9.hasBrightnessInput);
    EXPECT_TRUE(vzve9.hasExportRawSetup);
    EXPECT_EQ(vzve9.rawSetupTypeIndex, 1u);
    EXPECT_FALSE(vzve9.hasLogging);
    EXPECT_EQ(vzve9.typeNames, names({L"VZVE9"}));

    // Type 28 is compared with type 27 field by field instead of with literals, so a change to
    // what they share passes only if it reaches both.
    const DisplayDefinition jftL = definitionOf(27);
    const DisplayDefinition jftP = definitionOf(28);
    EXPECT_EQ(jftP.width, 320u);
    EXPECT_EQ(jftP.height, 480u);
    EXPECT_EQ(jftP.name, "JFT-P");
    EXPECT_EQ(jftP.typeNames, names({L"JFT_P"}));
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
    // 1u << 31 is 2147483648, one more than a signed 32-bit integer holds, so these sizes need an
    // unsigned type.
    EXPECT_EQ(qmb095.memorySize, 1u << 31);
    EXPECT_EQ(qmb095.graphicsMemorySize, 1u << 31);
    // A range whose ends are equal reserves a single identifier.
    EXPECT_EQ(qmb095.reservedCanIdRanges,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2047, 2047}}));
    EXPECT_EQ(qmb095.analogues.size(), 41u);
    EXPECT_EQ(qmb095.cameraWidth, 1280);

    // These three types share their buffer count and memory size; type 24 above has its own. 512u
    // << 20 is 536870912 bytes.
    for (const std::uint16_t type : {21, 22, 23}) {
        const DisplayDefinition d = definitionOf(type);
        EXPECT_EQ(d.frameBufferCount, 349) << type;
        EXPECT_EQ(d.memorySize, 512u << 20) << type;
    }

    const DisplayDefinition qmb255 = definitionOf(22);
    EXPECT_EQ(qmb255.scaledAnalogues.size(), 37u);
    EXPECT_FALSE(qmb255.hasTypeId(130));
    // The default filter is 117 here and on type 7, not the usual 116. Each of the two also lacks
    // a type id, 130 here and 252 there.
    EXPECT_EQ(qmb255.defaultFilterTypeId, 117);
    EXPECT_TRUE(qmb255.hasTypeId(295));
    // Id 295 is supported yet not in the restricted set, so the two sets have to be kept
    // separately for this type.
    EXPECT_FALSE(qmb255.restrictedTypeIds.count(295));
    EXPECT_FALSE(qmb255.hasCanTransmit);
    EXPECT_EQ(qmb255.analogues.size(), 43u);

    const DisplayDefinition qmb3d = definitionOf(7);
    EXPECT_FALSE(qmb3d.hasTypeId(252));
    EXPECT_EQ(qmb3d.defaultFilterTypeId, 117);
}

TEST(DisplayDefinition, WheelsAndLowSideDrivers)
{
    for (const std::uint16_t type : {20, 26}) {
        const DisplayDefinition wheel = definitionOf(type);
        ASSERT_EQ(wheel.scaledAnalogues.size(), 8u) << type;
        // The eight scaled analogues map to channels 0 to 7 in order, so list position and channel
        // number can stand for each other.
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(wheel.scaledAnalogues[i].analogue_channel, static_cast<int>(i)) << type;
        ASSERT_EQ(wheel.lowSideDrivers.size(), 4u) << type;
        // Positions count from 0 but names from 1, so entry 3 is "LSD 4".
        EXPECT_EQ(wheel.lowSideDrivers[3].name, "LSD 4");
        ASSERT_EQ(wheel.buttons.size(), 10u) << type;
        for (const DisplayButton& button : wheel.buttons)
            EXPECT_EQ(button.output_name, button.name) << type;
        EXPECT_EQ(wheel.typeNames, names({L"WHEEL", L"KTR-68"})) << type;
    }
    const DisplayDefinition px468 = definitionOf(21);
    // Low-side drivers don't depend on scaled analogues: type 21 has five of the former and none
    // of the latter.
    EXPECT_TRUE(px468.scaledAnalogues.empty());
    ASSERT_EQ(px468.lowSideDrivers.size(), 5u);
    for (std::uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(px468.lowSideDrivers[i].id, i);
        EXPECT_EQ(px468.lowSideDrivers[i].gaugeType, 26);
    }
}

TEST(DisplayDefinition, TypeIdSets)
{
    const DisplayDefinition jqv = definitionOf(8);
    EXPECT_TRUE(jqv.hasTypeId(260));
    EXPECT_TRUE(jqv.hasTypeId(268));
    EXPECT_FALSE(jqv.restrictedTypeIds.count(268));
    EXPECT_TRUE(jqv.restrictedTypeIds.count(130));
    // Without per-screen timer triggers the set below lacks 3 and 4, which type 9 has.
    EXPECT_FALSE(jqv.hasPerScreenTimerTriggers);
    EXPECT_EQ(jqv.triggerSetB, (std::set<std::uint16_t>{0, 1, 2, 17}));
    EXPECT_EQ(jqv.eventPressKinds, (std::set<std::uint8_t>{0, 1, 2, 4}));
    EXPECT_EQ(jqv.triggerButtons, (std::set<std::uint8_t>{1}));
    // Types without such a trigger return NoTriggerIndex, as type 9 does below, so the result must
    // be compared with it before it is used as an index.
    EXPECT_EQ(jqv.onChangeTriggerIndex(), 6);
    EXPECT_EQ(jqv.alarmTriggerIndex(), 5);

    const DisplayDefinition px87 = definitionOf(9);
    EXPECT_TRUE(px87.hasPerScreenTimerTriggers);
    EXPECT_EQ(px87.triggerSetB, (std::set<std::uint16_t>{0, 1, 2, 3, 4, 17}));
    EXPECT_EQ(px87.onChangeTriggerIndex(), DisplayDefinition::NoTriggerIndex);
    EXPECT_TRUE(px87.hasTypeId(204));   // text messages
    EXPECT_TRUE(px87.hasTypeId(218));   // menu
    EXPECT_TRUE(px87.hasTypeId(153));   // co-driver
    EXPECT_FALSE(px87.hasTypeId(262));
    EXPECT_TRUE(definitionOf(17).hasTypeId(262));   // audio control
    EXPECT_FALSE(definitionOf(7).hasTypeId(252));
    EXPECT_TRUE(px87.hasTimers());

    DisplayDefinition noTimers;
    EXPECT_FALSE(noTimers.hasTimers());
    // Replacing the set with 156 alone is enough, so hasTimers follows the set as it stands at the
    // call, not a value fixed when the type was chosen.
    noTimers.supportedTypeIds = {156};
    EXPECT_TRUE(noTimers.hasTimers());
}

TEST(DisplayDefinition, GaugeKinds)
{
    // Type 9: GIF and the camera both go after BITMAP, GIF first.
    const DisplayDefinition px87 = definitionOf(9);
    // In the default menu 12 comes directly after 9. The two inserted gauges push it to the third
    // place after.
    const long bitmap = gaugePosition(px87, 9);
    EXPECT_EQ(gaugePosition(px87, 35), bitmap + 1);
    EXPECT_EQ(gaugePosition(px87, 34), bitmap + 2);
    EXPECT_EQ(gaugePosition(px87, 12), bitmap + 3);
    EXPECT_EQ(gaugePosition(px87, 31) + 1, gaugePosition(px87, 25));   // MENU then TXT_MSG

    // Presence is checked before order because -1 would otherwise enter the sum as if it were a
    // position.
    EXPECT_NE(gaugePosition(definitionOf(24), 45), -1);
    EXPECT_EQ(gaugePosition(definitionOf(24), 45), gaugePosition(definitionOf(24), 8) + 1);
    EXPECT_EQ(gaugePosition(definitionOf(22), 45), -1);

    // VZVE6: file explorer right after MENU; logging last for loggers; LED gauges appended.
    const DisplayDefinition vzve6 = definitionOf(17);
    EXPECT_EQ(gaugePosition(vzve6, 40), gaugePosition(vzve6, 31) + 1);
    EXPECT_EQ(gaugePosition(vzve6, 42), gaugePosition(vzve6, 28) + 1);
    const DisplayDefinition wheel = definitionOf(20);
    EXPECT_EQ(wheel.supportedGaugeTypes.back(), 21);
    EXPECT_NE(gaugePosition(wheel, 32), -1);
    EXPECT_NE(gaugePosition(wheel, 41), -1);
    const DisplayDefinition jqv = definitionOf(8);
    EXPECT_NE(gaugePosition(jqv, 33), -1);
    EXPECT_EQ(gaugePosition(jqv, 39), -1);   // no BIT gauge on type 8
    // 23 belongs to the default menu, so its absence shows that a type can also take gauges out.
    EXPECT_EQ(gaugePosition(definitionOf(12), 23), -1);   // no GRAPH on VQT9
    // The set drops repeats, so equal sizes mean that no gauge is listed twice: a list 5, 6, 6
    // would give 3 against 2.
    for (const std::uint16_t type : {9, 17, 22, 24})
        EXPECT_EQ(definitionOf(type).supportedGaugeTypeSet.size(), definitionOf(type).supportedGaugeTypes.size());
}

// While no type is set, reset has nothing to undo and the width of 1234 survives. Once a type is
// loaded, reset goes back to the defaults, type number 0 included.
TEST(DisplayDefinition, ResetKeepsHandValuesOnlyWithoutType)
{
    DisplayDefinition d;
    d.width = 1234;
    d.reset();
    EXPECT_EQ(d.width, 1234u);

    d.setDisplayType(20);
    ASSERT_NE(d.leds, nullptr);
    d.reset();
    EXPECT_EQ(d.width, 320u);
    EXPECT_EQ(d.leds, nullptr);
    EXPECT_TRUE(d.buttons.empty());
    EXPECT_EQ(d.displayTypeId, 0);

    // Loading a model without buttons after one with buttons leaves none.
    d.setDisplayType(9);
    // setDisplayType must clear before it fills, or the buttons of type 9 would remain on type 3.
    d.setDisplayType(3);
    EXPECT_TRUE(d.buttons.empty());
}

TEST(DisplayDefinition, PageSelectTables)
{
    const DisplayDefinition vrq6 = definitionOf(3);
    // Compares addresses: a type either points at the shared standard table or at one of its own.
    // Type 3 has its own raw table but shares the page table.
    ASSERT_NE(vrq6.pageSelectRaw, &DisplayDefinition::standardPageSelectRaw());
    // Entries 22 and 23 are 4096 while 21 is 2200, which fixes the place where the values jump.
    EXPECT_EQ((*vrq6.pageSelectRaw)[22], 4096);
    EXPECT_EQ((*vrq6.pageSelectRaw)[23], 4096);
    EXPECT_EQ((*vrq6.pageSelectRaw)[21], 2200);
    EXPECT_EQ(vrq6.pageSelectPage, &DisplayDefinition::standardPageSelectPage());
    EXPECT_EQ(definitionOf(4).pageSelectRaw, &DisplayDefinition::standardPageSelectRaw());
    EXPECT_EQ(DisplayDefinition::standardPageSelectPage()[31], 15);
    // Entry 31 is the last one checked with a page, 15; from 32 the table answers -1, which must
    // not be used as a page.
    EXPECT_EQ(DisplayDefinition::standardPageSelectPage()[32], -1);
}

TEST(DisplayDefinition, CopiesShareSetsAndCopyLogicOutputs)
{
    const DisplayDefinition original = definitionOf(24);
    const DisplayDefinition copy = original;
    // Equal pointers: copies refer to the same LED set, so a change made through one would show in
    // the other.
    EXPECT_EQ(copy.leds, original.leds);
    EXPECT_EQ(copy.predefinedChannels, original.predefinedChannels);
    ASSERT_EQ(copy.logicOutputs.size(), 18u);
    // Each copy has its own logic outputs, so the addresses differ while the contents agree.
    EXPECT_NE(&copy.logicOutputs[0], &original.logicOutputs[0]);
    EXPECT_EQ(copy.logicOutputs[0].name, original.logicOutputs[0].name);

    // Assignment into an existing object is tested apart from copy construction, on the last of
    // the 18 outputs and down to its conditions.
    DisplayDefinition assigned;
    assigned = original;
    EXPECT_NE(&assigned.logicOutputs[17], &original.logicOutputs[17]);
    EXPECT_EQ(assigned.logicOutputs[17].conditions[0].channel, "Marshall LED R3 B");
}

// A gate has three outcomes: open for any firmware, open for some versions, or closed. possible
// without always is the middle one, and there the rules decide by version.
TEST(DisplayDefinition, FirmwareGates)
{
    const DisplayDefinition qmb095 = definitionOf(24);
    EXPECT_TRUE(qmb095.gate1.always());
    EXPECT_TRUE(qmb095.gate8.possible());
    EXPECT_FALSE(qmb095.gate8.always());
    ASSERT_EQ(qmb095.gate8.rules().size(), 1u);
    // The two neighbouring versions fix the lower bound: 03x33 is in, 03x32 is out.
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
    // A rule can also deny. With nothing but a denying rule the gate stays closed, so counting
    // rules doesn't tell whether a feature is possible.
    FirmwareFeatureGate falseRule;
    falseRule.setRules({{kelm::VersionRangeExpr(">=01x00"), false}});
    EXPECT_FALSE(falseRule.possible());
}

TEST(DisplayDefinition, ReservedCanIds)
{
    DisplayDefinition d;
    // Extended CAN identifiers use 29 bits, 0 to 28, so bit 29 is free to mark the kind and keeps
    // equal numbers of the two kinds apart.
    constexpr std::uint32_t Extended = 1u << 29;
    // The last range is reversed on purpose: only its first value, 0x300, counts, and 0x250
    // between the ends stays free.
    d.reservedCanIdRanges = {{2047, 2047}, {Extended | 0x100, Extended | 0x1FF}, {0x300, 0x200}};
    struct Case
    {
        std::uint32_t id;
        bool reserved;
    };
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

// Valid numbers run from 0 to 10. 11 is the first past the end and ~0u the largest unsigned value;
// both give an empty name.
TEST(DisplayDefinition, DeviceInfoChannelNames)
{
    EXPECT_EQ(DisplayDefinition::deviceInfoChannelName(0), "Current Page");
    EXPECT_EQ(DisplayDefinition::deviceInfoChannelName(3), "USB State");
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
    EXPECT_EQ(definitionOf(17).analogues, (std::vector<std::uint16_t>{1}));
    // Type 17 has a single analogue, number 1, and the internal temperature is read from that one.
    EXPECT_EQ(definitionOf(17).internalTempAnalogue, 1);
    EXPECT_EQ(definitionOf(17).listA.size(), 11u);
    EXPECT_EQ(definitionOf(26).variableLEDBrightnessRID, 14);
}

// 258 % 256 is 2. The second call also shortens the list from three entries to two, so the count
// replaces the earlier list instead of adding to it.
TEST(DisplayDefinition, AnalogueCountWraps)
{
    DisplayDefinition d;
    d.setAnalogueCount(3);
    EXPECT_EQ(d.analogues, (std::vector<std::uint16_t>{0, 1, 2}));
    d.setAnalogueCount(258);   // taken modulo 256
    EXPECT_EQ(d.analogues, (std::vector<std::uint16_t>{0, 1}));
}
