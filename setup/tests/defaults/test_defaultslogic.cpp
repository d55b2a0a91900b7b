#include "defaults/test_defaultsfixture.h"

#include <gmock/gmock.h>

#include <memory>

using namespace defaultstest;
using testing::ElementsAre;

namespace {

LogicOutput& addLogic(DisplayDefinition& display, const std::string& name, std::vector<std::string> inputs)
{
    auto logic = std::make_unique<LogicOutput>();
    logic->name = name;
    logic->timeDelayMs = 250.7;
    logic->longValue = -3.9;
    for (std::string& input : inputs) {
        LogicCondition condition;
        condition.channel = std::move(input);
        condition.value = 1.5;
        logic->conditions.push_back(condition);
    }
    return display.logicOutputs.add(std::move(logic));
}

// The reference ids of the item's records, in order.
std::vector<std::uint16_t> referenceIds(OB5_Item item)
{
    std::vector<std::uint16_t> ids;
    for (std::int32_t i = 0; i < OB5_getItemCount(item, TID_REFERENCE); ++i)
        ids.push_back(Obsidia5::getU16Or(OB5_getItem(item, TID_REFERENCE, i), VID_RID, 0));
    return ids;
}

OB5_Item gaugeOfKind(OB5_Item page, std::uint16_t kind)
{
    return OB5_findShallow(page, TID_GAUGE, VID_GAUGE, &kind);
}

} // namespace

TEST_F(DefaultsTest, PredefinedLogicChannelsInANewSetup)
{
    display.hasLatchableAlarms = true;
    for (int i = 1; i <= 6; ++i)
        addLogic(display, "Logic " + std::to_string(i), {"Input " + std::to_string(i)}).latch = i % 2 == 0;
    createSetup();

    EXPECT_EQ(OB5_getItemCount(setup(), TID_ALARM), 6);
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "Logic " + std::to_string(i);
        const OB5_Item channel = output(name);
        const OB5_Item alarm = named(TID_ALARM, name);
        ASSERT_NE(channel, nullptr) << name;
        EXPECT_EQ(number<std::uint8_t>(alarm, VID_PREDEFINED), 1);
        EXPECT_EQ(OB5_getReference(channel, 65), alarm) << name;
        EXPECT_EQ(number<std::uint16_t>(channel, VID_TIME_DELAY_MS), 250);
        EXPECT_EQ(number<std::int32_t>(channel, VID_LONG), -3);
        EXPECT_EQ(number<std::uint8_t>(channel, VID_LATCH), i % 2 == 0 ? 1 : 0);

        ASSERT_EQ(OB5_getItemCount(alarm, TID_GROUP), 1) << name;
        const OB5_Item group = OB5_getItem(alarm, TID_GROUP, 0);
        EXPECT_EQ(number<std::uint8_t>(group, VID_COMPARATOR), LogicCondition::NotEqual);
        EXPECT_EQ(number<std::uint8_t>(group, VID_LOGIC), 0);
        EXPECT_EQ(number<double>(group, VID_DOUBLE), 1.5);

        const OB5_Item input = referenceRecord(channel, 1);
        ASSERT_NE(input, nullptr) << name;
        EXPECT_EQ(number<std::uint16_t>(input, VID_REF), TID_OUTPUT);
        EXPECT_EQ(nameOf(input), "Input " + std::to_string(i));
    }
    EXPECT_TRUE(checks.infos().empty());
}

TEST_F(DefaultsTest, EditedLogicChannelIsRestoredAndReportedOnce)
{
    addLogic(display, "Shift", {"RPM", "Gear"});
    addLogic(display, "Other", {"RPM"});
    createSetup();
    const OB5_Item alarm = named(TID_ALARM, "Shift");
    setNumber(OB5_getItem(alarm, TID_GROUP, 1), VID_DOUBLE, 9.0);
    OB5_setUtf8(referenceRecord(output("Shift"), 2), VID_NAME, "Speed");

    ensureSetup();
    ensureSetup();
    EXPECT_THAT(infoTexts(checks), ElementsAre("Updated predefined logic channel 'Shift'."));
    EXPECT_EQ(number<double>(OB5_getItem(alarm, TID_GROUP, 1), VID_DOUBLE), 1.5);
    EXPECT_EQ(nameOf(referenceRecord(output("Shift"), 2)), "Gear");
}

TEST_F(DefaultsTest, LogicChannelWithFewerConditions)
{
    addLogic(display, "Shift", {"A", "B", "C"});
    createSetup();
    const OB5_Item channel = output("Shift");
    // Surplus input references up to 64, one beyond, and a record without target type.
    for (const std::uint16_t id : {4, 64, 66}) {
        const OB5_Item record = addNamed(channel, TID_REFERENCE, "X");
        setNumber(record, VID_RID, id);
        setNumber(record, VID_REF, std::uint16_t{TID_OUTPUT});
    }
    setNumber(addNamed(channel, TID_REFERENCE, "Y"), VID_RID, std::uint16_t{70});

    display.logicOutputs = LogicOutputList();
    addLogic(display, "Shift", {"A"});
    ensureSetup();

    EXPECT_EQ(OB5_getItemCount(named(TID_ALARM, "Shift"), TID_GROUP), 1);
    EXPECT_THAT(referenceIds(channel), ElementsAre(65, 1, 2, 66));
    EXPECT_THAT(infoTexts(checks), ElementsAre("Updated predefined logic channel 'Shift'."));
}

TEST_F(DefaultsTest, LogicHelpers)
{
    const OB5_Item item = addChild(root(), TID_OUTPUT);
    SetupDefaultsBuilder builder(session, SetupTypeId, display);

    EXPECT_TRUE(builder.setNamedReference(item, 3, "A"));
    EXPECT_FALSE(builder.setNamedReference(item, 3, "A"));
    setNumber(referenceRecord(item, 3), VID_REF, std::uint16_t{TID_SCALAR});
    EXPECT_TRUE(builder.setNamedReference(item, 3, "A"));
    EXPECT_EQ(number<std::uint16_t>(referenceRecord(item, 3), VID_REF), TID_OUTPUT);
    EXPECT_TRUE(builder.setNamedReference(item, 3, "B"));
    EXPECT_EQ(referenceName(item, 3), "B");
    EXPECT_EQ(OB5_getItemCount(item, TID_REFERENCE), 1);

    for (const std::uint16_t id : {1, 2, 64, 65})
        builder.setNamedReference(item, id, "A");
    EXPECT_FALSE(builder.pruneInputReferences(item, 64));
    EXPECT_TRUE(builder.pruneInputReferences(item, 1));
    EXPECT_THAT(referenceIds(item), ElementsAre(1, 65));

    const std::pair<std::size_t, std::size_t> sizes[] = {{0, 3}, {3, 5}, {5, 2}, {2, 0}, {0, 0}};
    for (const auto& [from, to] : sizes) {
        ASSERT_EQ(OB5_getItemCount(item, TID_GROUP), static_cast<std::int32_t>(from));
        if (from > 0)
            setNumber(OB5_getItem(item, TID_GROUP, 0), VID_DOUBLE, 7.0);
        builder.resizeGroups(item, to);
        EXPECT_EQ(OB5_getItemCount(item, TID_GROUP), static_cast<std::int32_t>(to));
        // Groups that stay keep their values.
        if (from > 0 && to > 0) {
            EXPECT_EQ(number<double>(OB5_getItem(item, TID_GROUP, 0), VID_DOUBLE), 7.0);
        }
    }
}

class LedDefaultsTest : public DefaultsTest
{
protected:
    LedDefaultsTest()
    {
        auto set = std::make_shared<DisplayLEDs>();
        set->gauge_name = "LEDGAUGE";
        set->gauge_type = DisplayLEDs::LedGaugeType;
        set->rule_gauge_type = DisplayLEDs::RuleGaugeType;
        set->has_level_range = true;
        set->level_min = 2.0;
        set->level_max = 6.0;
        for (std::uint16_t i = 0; i < 4; ++i) {
            DisplayLED led;
            led.index = i;
            led.name = kelm::String::FromUTF8(("L" + std::to_string(i + 1)).c_str());
            set->items.push_back(led);
        }
        leds = set;
        display.leds = set;
    }

    std::shared_ptr<DisplayLEDs> leds;
};

TEST_F(LedDefaultsTest, NewSetupStartsWithRuleBasedLeds)
{
    createSetup();
    ensureSetup();
    const OB5_Item ledGauge = gaugeOfKind(page(0), 32);
    const OB5_Item ruleGauge = gaugeOfKind(page(0), 41);
    ASSERT_NE(ledGauge, nullptr);
    ASSERT_NE(ruleGauge, nullptr);
    EXPECT_EQ(nameOf(ledGauge), "LEDGAUGE");
    EXPECT_EQ(nameOf(ruleGauge), "LEDs");
    EXPECT_EQ(number<std::uint8_t>(ledGauge, VID_ENABLED), 0);
    EXPECT_EQ(number<std::uint8_t>(ruleGauge, VID_ENABLED), 1);
    for (const OB5_Item gauge : {ledGauge, ruleGauge}) {
        EXPECT_EQ(number<double>(gauge, VID_MIN), 2.0);
        EXPECT_EQ(number<double>(gauge, VID_MAX), 6.0);
    }
    EXPECT_EQ(OB5_getItemCount(ledGauge, TID_GROUP), 4);
    EXPECT_EQ(number<std::uint16_t>(OB5_getItem(ledGauge, TID_GROUP, 3), VID_FILL_COLOUR), 0);

    ASSERT_EQ(OB5_getItemCount(setup(), TID_LED_GROUP), 1);
    const OB5_Item group = OB5_getItem(setup(), TID_LED_GROUP, 0);
    EXPECT_EQ(nameOf(group), "All Screens");
    EXPECT_EQ(number<std::uint8_t>(group, VID_PREDEFINED), 1);
    EXPECT_EQ(Obsidia5::getUtf8(group, VID_CONNECTOR_JSON), "{pages:[0]}");
}

TEST_F(LedDefaultsTest, StoredNonRuleLedsStayEnabled)
{
    const OB5_Item stored = storedSetup();
    const OB5_Item zero = addChild(stored, TID_SCREEN_PAGES);
    setNumber(zero, VID_IDNUM, std::uint16_t{0});
    const OB5_Item ledGauge = addNamed(zero, TID_GAUGE, "Mine");
    setNumber(ledGauge, VID_GAUGE, std::uint16_t{32});
    setNumber(ledGauge, VID_MIN, 3.0);
    // A group under another name counts.
    addNamed(stored, TID_LED_GROUP, "Pit Lane");
    ensureSetup();

    const OB5_Item ruleGauge = gaugeOfKind(page(0), 41);
    EXPECT_EQ(nameOf(ledGauge), "Mine");
    EXPECT_EQ(number<std::uint8_t>(ledGauge, VID_ENABLED), 1);
    EXPECT_EQ(number<std::uint8_t>(ruleGauge, VID_ENABLED), 0);
    EXPECT_EQ(number<double>(ruleGauge, VID_MIN), 3.0);
    EXPECT_EQ(number<double>(ruleGauge, VID_MAX), 6.0);
    EXPECT_THAT(childNames(setup(), TID_LED_GROUP), ElementsAre("Pit Lane"));

    // The user's switch stays on later passes.
    setNumber(ruleGauge, VID_ENABLED, std::uint8_t{1});
    setNumber(ledGauge, VID_ENABLED, std::uint8_t{0});
    ensureSetup();
    EXPECT_EQ(number<std::uint8_t>(ruleGauge, VID_ENABLED), 1);
    EXPECT_EQ(number<std::uint8_t>(ledGauge, VID_ENABLED), 0);
    EXPECT_EQ(OB5_getItemCount(page(0), TID_GAUGE), 3);   // with "EVENT MGR"
}

TEST_F(LedDefaultsTest, PerLedColours)
{
    leds->forced_colour = 10;
    leds->items[1].fixed_colour = true;
    leds->items[1].colour_index = 6;
    leds->items[2].kind = DisplayLED::KindAll;
    leds->flash_rate_vid = VID_MILLISECS;
    leds->default_flash_rate = 300;
    createSetup();

    const OB5_Item ledGauge = gaugeOfKind(page(0), 32);
    const auto colour = [&](std::int32_t i) {
        return number<std::uint16_t>(OB5_getItem(ledGauge, TID_GROUP, i), VID_FILL_COLOUR);
    };
    EXPECT_EQ(colour(0), 10);
    EXPECT_EQ(colour(1), 6);
    EXPECT_EQ(colour(2), 0);
    EXPECT_EQ(colour(3), 10);
    EXPECT_EQ(number<std::uint16_t>(ledGauge, VID_MILLISECS), 300);

    // User colours go back to the forced and fixed ones; a flash rate the user set stays.
    for (std::int32_t i = 0; i < 4; ++i)
        setNumber(OB5_getItem(ledGauge, TID_GROUP, i), VID_FILL_COLOUR, std::uint16_t{3});
    setNumber(ledGauge, VID_MILLISECS, std::uint16_t{100});
    ensureSetup();
    EXPECT_EQ(colour(0), 10);
    EXPECT_EQ(colour(1), 6);
    EXPECT_EQ(colour(2), 3);
    EXPECT_EQ(number<std::uint16_t>(ledGauge, VID_MILLISECS), 100);

    // Without a forced colour the user's colour stays.
    leds->forced_colour = 0;
    setNumber(OB5_getItem(ledGauge, TID_GROUP, 0), VID_FILL_COLOUR, std::uint16_t{4});
    ensureSetup();
    EXPECT_EQ(colour(0), 4);
}

TEST_F(LedDefaultsTest, SurplusGroupsAndRemovedGaugeKinds)
{
    leds->rule_gauge_type = 0;
    leds->removed_gauge_types = {41, 44};
    createSetup();
    const OB5_Item ledGauge = gaugeOfKind(page(0), 32);
    for (int i = 0; i < 3; ++i)
        addChild(ledGauge, TID_GROUP);
    for (const std::uint16_t kind : {41, 44, 41})
        setNumber(addNamed(page(0), TID_GAUGE, "Old"), VID_GAUGE, kind);
    ensureSetup();

    EXPECT_EQ(OB5_getItemCount(ledGauge, TID_GROUP), 4);
    EXPECT_EQ(countNamed(page(0), TID_GAUGE, "Old"), 0);
    EXPECT_EQ(OB5_getItemCount(setup(), TID_LED_GROUP), 0);
}

TEST_F(LedDefaultsTest, CanDrivenLeds)
{
    leds->can_driven = true;
    leds->flash_slot_base = 1000;
    leds->colour_signals[0] = {0x410, 4, 3};
    leds->colour_signals[1] = {0x20000123, 60, 1};
    leds->flash_signals[0] = {0x410, 7, 1};
    leds->brightness_signal = LedCanSignal{0x409, 48, 8};
    display.variableLEDBrightnessRID = 70;
    createSetup();

    const OB5_Item bus = OB5_getItem(root(), SetupDefaultsBuilder::CanBusTypeId, 0);
    ASSERT_NE(bus, nullptr);
    struct Signal
    {
        const char* name;
        std::optional<std::uint16_t> standard;
        std::optional<std::uint32_t> extended;
        std::uint8_t startBit;
        std::uint8_t length;
        std::uint16_t referenceId;
    } signalCases[] = {
        {"LED_drive_L1", 0x8200, std::nullopt, 4, 3, 1},
        {"LED_flash_L1", 0x8200, std::nullopt, 7, 1, 1000},
        {"LED_drive_L2", std::nullopt, 0x918, 60, 1, 2},
    };
    const OB5_Item ledGauge = gaugeOfKind(page(0), 32);
    const OB5_Item x1 = named(TID_SCALAR, "x1 scalar");
    for (const Signal& s : signalCases) {
        const OB5_Item signal = OB5_findShallowUtf8(bus, TID_SOURCE, VID_NAME, s.name);
        ASSERT_NE(signal, nullptr) << s.name;
        for (const std::uint16_t vid : {VID_PREDEFINED, VID_READONLY, VID_CAN_DBC_DATA_TYPE, VID_BOOL})
            EXPECT_EQ(number<std::uint8_t>(signal, vid), 1) << s.name << " " << vid;
        EXPECT_EQ(number<std::uint8_t>(signal, VID_CAN_DBC_START_BIT), s.startBit) << s.name;
        EXPECT_EQ(number<std::uint8_t>(signal, VID_CAN_DBC_LENGTH), s.length) << s.name;
        if (s.standard) {
            EXPECT_EQ(number<std::uint16_t>(signal, VID_CAN_OUTPUT), *s.standard) << s.name;
        }
        if (s.extended) {
            EXPECT_EQ(number<std::uint32_t>(signal, VID_EXT_CAN_OUTPUT), *s.extended) << s.name;
        }
        const OB5_Item channel = output(s.name);
        EXPECT_EQ(number<std::uint8_t>(channel, VID_PREDEFINED), 1) << s.name;
        EXPECT_EQ(OB5_getReference(channel, 1), signal) << s.name;
        EXPECT_EQ(OB5_getReference(channel, 65), x1) << s.name;
        EXPECT_EQ(OB5_getReference(ledGauge, s.referenceId), channel) << s.name;
    }
    EXPECT_EQ(OB5_getItemCount(bus, TID_SOURCE), 4);

    const OB5_Item brightness = OB5_findShallowUtf8(bus, TID_SOURCE, VID_NAME, "LED_brightness");
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(number<std::uint16_t>(brightness, VID_CAN_OUTPUT), 0x409 * 32);
    EXPECT_EQ(OB5_getReference(output("LED_brightness"), 1), brightness);
    EXPECT_EQ(OB5_getReference(output("EVENT MGR"), 70), output("LED_brightness"));

    // An edited signal is put back.
    const OB5_Item drive = OB5_findShallowUtf8(bus, TID_SOURCE, VID_NAME, "LED_drive_L1");
    setNumber(drive, VID_CAN_DBC_START_BIT, std::uint8_t{9});
    setNumber(drive, VID_EXT_CAN_OUTPUT, std::uint32_t{5});
    ensureSetup();
    EXPECT_EQ(number<std::uint8_t>(drive, VID_CAN_DBC_START_BIT), 4);
    EXPECT_EQ(OB5_valueHandle(drive, VID_EXT_CAN_OUTPUT), nullptr);
    EXPECT_EQ(OB5_getItemCount(bus, TID_SOURCE), 4);
}

TEST_F(LedDefaultsTest, NoCanBusNoSignals)
{
    leds->can_driven = true;
    leds->colour_signals[0] = {0x410, 4, 3};
    display.nCAN = 0;
    createSetup();
    EXPECT_EQ(OB5_getItemCount(root(), SetupDefaultsBuilder::CanBusTypeId), 0);
    EXPECT_EQ(output("LED_drive_L1"), nullptr);
    EXPECT_EQ(OB5_getItemCount(gaugeOfKind(page(0), 32), TID_GROUP), 4);
}

TEST_F(DefaultsTest, LogicChannelWithoutConditions)
{
    addLogic(display, "Shift", {"A", "B"});
    createSetup();
    const OB5_Item channel = output("Shift");
    ASSERT_THAT(referenceIds(channel), ElementsAre(65, 1, 2));

    // The definition lost its conditions: no group stays, and only input reference 1.
    display.logicOutputs = LogicOutputList();
    addLogic(display, "Shift", {});
    ensureSetup();
    EXPECT_EQ(OB5_getItemCount(named(TID_ALARM, "Shift"), TID_GROUP), 0);
    EXPECT_THAT(referenceIds(channel), ElementsAre(65, 1));
    EXPECT_THAT(infoTexts(checks), ElementsAre("Updated predefined logic channel 'Shift'."));

    // A definition with no logic channels touches none of the stored ones.
    display.logicOutputs = LogicOutputList();
    ensureSetup();
    EXPECT_NE(named(TID_ALARM, "Shift"), nullptr);
    EXPECT_THAT(referenceIds(channel), ElementsAre(65, 1));
    EXPECT_EQ(checks.infos().size(), 1u);
}

TEST_F(DefaultsTest, LogicChannelWithoutItsAlarmItemIsRelinked)
{
    addLogic(display, "Shift", {"RPM"});
    createSetup();
    OB5_deleteItem(named(TID_ALARM, "Shift"));
    ensureSetup();

    const OB5_Item alarm = named(TID_ALARM, "Shift");
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(OB5_getItemCount(setup(), TID_ALARM), 1);
    EXPECT_EQ(number<std::uint8_t>(alarm, VID_PREDEFINED), 1);
    EXPECT_EQ(OB5_getReference(output("Shift"), 65), alarm);
    EXPECT_EQ(OB5_getItemCount(alarm, TID_GROUP), 1);
    EXPECT_THAT(infoTexts(checks), ElementsAre("Updated predefined logic channel 'Shift'."));
}

TEST_F(LedDefaultsTest, RuleBasedLedsWithoutNonRuleGauge)
{
    leds->gauge_type = 0;
    // The rule-based gauge takes the range whatever the range flag.
    leds->has_level_range = false;
    createSetup();
    ensureSetup();
    ensureSetup();

    EXPECT_EQ(gaugeOfKind(page(0), 32), nullptr);
    const OB5_Item ruleGauge = gaugeOfKind(page(0), 41);
    ASSERT_NE(ruleGauge, nullptr);
    EXPECT_EQ(nameOf(ruleGauge), "LEDs");
    EXPECT_EQ(number<std::uint8_t>(ruleGauge, VID_ENABLED), 1);
    EXPECT_EQ(number<double>(ruleGauge, VID_MIN), 2.0);
    EXPECT_EQ(number<double>(ruleGauge, VID_MAX), 6.0);
    EXPECT_EQ(OB5_getItemCount(ruleGauge, TID_GROUP), 0);
    EXPECT_THAT(childNames(setup(), TID_LED_GROUP), ElementsAre("All Screens"));
    EXPECT_EQ(OB5_getItemCount(page(0), TID_GAUGE), 2);   // with "EVENT MGR"
}

TEST_F(LedDefaultsTest, NonRuleGaugeWithoutRangeFlagKeepsNoRange)
{
    leds->has_level_range = false;
    createSetup();
    const OB5_Item ledGauge = gaugeOfKind(page(0), 32);
    const OB5_Item ruleGauge = gaugeOfKind(page(0), 41);
    ASSERT_NE(ruleGauge, nullptr);
    // The rule-based gauge copies what the non-rule one has: nothing.
    for (const OB5_Item gauge : {ledGauge, ruleGauge}) {
        EXPECT_EQ(OB5_valueHandle(gauge, VID_MIN), nullptr);
        EXPECT_EQ(OB5_valueHandle(gauge, VID_MAX), nullptr);
    }
}

TEST_F(DefaultsTest, DisplayWithoutLedsOrWithAnEmptySetGetsNoLedContent)
{
    createSetup();
    EXPECT_EQ(OB5_getItemCount(page(0), TID_GAUGE), 1);   // "EVENT MGR"
    EXPECT_EQ(OB5_getItemCount(setup(), TID_LED_GROUP), 0);

    // A set with no gauge types and no LEDs adds nothing either.
    auto set = std::make_shared<DisplayLEDs>();
    set->gauge_type = 0;
    set->rule_gauge_type = 0;
    set->can_driven = true;
    set->brightness_signal = LedCanSignal{0x409, 48, 8};
    display.leds = set;
    display.variableLEDBrightnessRID = 70;
    ensureSetup();
    EXPECT_EQ(OB5_getItemCount(page(0), TID_GAUGE), 1);
    EXPECT_EQ(OB5_getItemCount(setup(), TID_LED_GROUP), 0);
    EXPECT_EQ(output("LED_brightness"), nullptr);
}
