// The display's predefined logic channels and its LED defaults: the LED gauge items of page 0
// with their per-LED groups, and for CAN-driven LED sets the signals that drive and flash
// single LEDs and the LED brightness.
#include "defaults/setup_defaultsbuilder.h"

#include "defaults/setup_defaultsstorage.h"
#include "sensors/setup_canidentifier.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_variantwrite.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

using defaults::isAlive;

namespace {

constexpr std::uint16_t OutputTypeChannel = 1;
// Logic channels refer to their inputs 1 to 64.
constexpr std::uint16_t LastInputReference = 64;
constexpr std::uint16_t OutputReferenceTarget = TID_OUTPUT;
constexpr const char* RuleGaugeName = "LEDs";
constexpr const char* AllScreensGroup = "All Screens";
constexpr const char* AllScreensPages = "{pages:[0]}";
constexpr const char* BrightnessSignalName = "LED_brightness";

// A definition's number as the integer the firmware keeps, cut towards zero and held to the
// range of the stored width.
template <class Int>
Int truncated(double value)
{
    if (std::isnan(value))
        return 0;
    const double cut = std::trunc(value);
    return static_cast<Int>(std::clamp(cut, static_cast<double>(std::numeric_limits<Int>::min()),
                                       static_cast<double>(std::numeric_limits<Int>::max())));
}

// The page-0 gauge of that kind; null when none is alive.
OB5_Item findGaugeOfKind(OB5_Item page, std::uint16_t kind)
{
    const OB5_Item gauge = OB5_findShallow(page, TID_GAUGE, VID_GAUGE, &kind);
    return isAlive(gauge) ? gauge : nullptr;
}

void setDoubleIfAbsent(OB5_Item item, std::uint16_t vid, double value)
{
    if (!OB5_valueHandle(item, vid))
        defaults::setDouble(item, vid, value);
}

} // namespace

bool SetupDefaultsBuilder::setNamedReference(OB5_Item item, std::uint16_t referenceId, const std::string& name)
{
    Obsidia5::ItemIterator records(item, TID_REFERENCE);
    while (const OB5_Item record = records.next()) {
        if (Obsidia5::getU16Or(record, VID_RID, 0) != referenceId)
            continue;
        bool changed = Obsidia5::setU16IfChanged(record, VID_REF, OutputReferenceTarget);
        if (defaults::nameOf(record) != name) {
            defaults::setName(record, name);
            changed = true;
        }
        return changed;
    }
    const OB5_Item record = Obsidia5::appendItem(item, TID_REFERENCE);
    if (!record)
        return false;
    defaults::setU16(record, VID_RID, referenceId);
    defaults::setU16(record, VID_REF, OutputReferenceTarget);
    defaults::setName(record, name);
    return true;
}

bool SetupDefaultsBuilder::pruneInputReferences(OB5_Item item, std::uint16_t limit)
{
    bool changed = false;
    for (std::int32_t index = OB5_getItemCount(item, TID_REFERENCE) - 1; index >= 0; --index) {
        const OB5_Item record = OB5_getItem(item, TID_REFERENCE, index);
        const std::uint16_t referenceId = Obsidia5::getU16Or(record, VID_RID, 0);
        if (referenceId > limit && referenceId <= LastInputReference && OB5_deleteItem(record) == OB5_OK)
            changed = true;
    }
    return changed;
}

void SetupDefaultsBuilder::resizeGroups(OB5_Item item, std::size_t count)
{
    const auto present = static_cast<std::size_t>(std::max(OB5_getItemCount(item, TID_GROUP), 0));
    if (present < count) {
        OB5_appendItems(item, TID_GROUP, static_cast<std::int32_t>(count - present));
    } else if (count == 0) {
        OB5_deleteItems(item, TID_GROUP);
    } else {
        for (std::size_t index = present; index-- > count;)
            OB5_deleteItem(OB5_getItem(item, TID_GROUP, static_cast<std::int32_t>(index)));
    }
}

void SetupDefaultsBuilder::ensurePredefinedLogicChannels()
{
    const OB5_Item setup = setupItem();
    for (const auto& definition : m_display.logicOutputs.items()) {
        const Ensured channel = ensureOutput(definition->name, OutputTypeChannel);
        Ensured alarm{defaults::findNamedChild(setup, TID_ALARM, definition->name), false};
        if (!alarm.item)
            alarm = {appendNamedItem(setup, TID_ALARM, definition->name), true};
        Obsidia5::setFlagIfChanged(alarm.item, VID_PREDEFINED, true);

        // Every write is made; any of them makes the channel one to report.
        bool changed = setReference(channel.item, ConversionReference, alarm.item);
        changed = Obsidia5::setU32IfChanged(channel.item, VID_LONG,
                                            static_cast<std::uint32_t>(truncated<std::int32_t>(definition->longValue))) ||
                  changed;
        changed =
            Obsidia5::setU16IfChanged(channel.item, VID_TIME_DELAY_MS, truncated<std::uint16_t>(definition->timeDelayMs)) ||
            changed;
        if (m_display.hasLatchableAlarms)
            changed = Obsidia5::setFlagIfChanged(channel.item, VID_LATCH, definition->latch) || changed;

        const std::size_t conditions = definition->conditions.size();
        if (static_cast<std::size_t>(std::max(OB5_getItemCount(alarm.item, TID_GROUP), 0)) != conditions) {
            OB5_deleteItems(alarm.item, TID_GROUP);
            if (conditions > 0)
                OB5_appendItems(alarm.item, TID_GROUP, static_cast<std::int32_t>(conditions));
            changed = true;
        }
        for (std::size_t k = 0; k < conditions; ++k) {
            const LogicCondition& condition = definition->conditions[k];
            const OB5_Item group = OB5_getItem(alarm.item, TID_GROUP, static_cast<std::int32_t>(k));
            changed = Obsidia5::setByteIfChanged(group, VID_COMPARATOR, static_cast<std::uint8_t>(condition.comparator)) ||
                      changed;
            changed = Obsidia5::setByteIfChanged(group, VID_LOGIC, static_cast<std::uint8_t>(condition.logic)) || changed;
            changed = Obsidia5::setDoubleIfChanged(group, VID_DOUBLE, condition.value) || changed;
            changed = setNamedReference(channel.item, static_cast<std::uint16_t>(k + 1), condition.channel) || changed;
        }
        // Inputs beyond the conditions go, all but the one right after the last condition.
        changed = pruneInputReferences(channel.item, static_cast<std::uint16_t>(conditions + 1)) || changed;

        // Records that name no target type resolve to nothing.
        for (std::int32_t index = OB5_getItemCount(channel.item, TID_REFERENCE) - 1; index >= 0; --index) {
            const OB5_Item record = OB5_getItem(channel.item, TID_REFERENCE, index);
            if (Obsidia5::getU16Or(record, VID_REF, 0) == 0 && OB5_deleteItem(record) == OB5_OK)
                changed = true;
        }

        if (changed && !channel.created) {
            postInfo(channel.item,
                     kelm::translate(L"Updated predefined logic channel '%1'.").argUtf8(definition->name));
        }
    }
}

void SetupDefaultsBuilder::ensureLedDefaults()
{
    if (!m_display.leds)
        return;
    const DisplayLEDs& leds = *m_display.leds;
    const OB5_Item page = pageZero();

    OB5_Item ledGauge = nullptr;
    bool ledGaugeCreated = false;
    if (leds.gauge_type != 0) {
        ledGauge = findGaugeOfKind(page, leds.gauge_type);
        if (!ledGauge) {
            ledGauge = appendGauge(page, leds.gauge_name, leds.gauge_type);
            ledGaugeCreated = ledGauge != nullptr;
        }
        ensureLedGauge(ledGauge);
    }

    if (leds.rule_gauge_type != 0) {
        if (!findGaugeOfKind(page, leds.rule_gauge_type)) {
            const OB5_Item ruleGauge = appendGauge(page, RuleGaugeName, leds.rule_gauge_type);
            if (!isAlive(ledGauge)) {
                setDoubleIfAbsent(ruleGauge, VID_MIN, leds.level_min);
                setDoubleIfAbsent(ruleGauge, VID_MAX, leds.level_max);
                Obsidia5::setFlagIfChanged(ruleGauge, VID_ENABLED, true);
            } else {
                OB5_copyValue(ledGauge, ruleGauge, VID_MIN);
                OB5_copyValue(ledGauge, ruleGauge, VID_MAX);
                // A new setup starts with rule-based LEDs; one that had LEDs keeps its own.
                Obsidia5::setFlagIfChanged(ruleGauge, VID_ENABLED, ledGaugeCreated);
                Obsidia5::setFlagIfChanged(ledGauge, VID_ENABLED, !ledGaugeCreated);
            }
        }
        const OB5_Item setup = setupItem();
        if (OB5_getItemCount(setup, TID_LED_GROUP) == 0) {
            const OB5_Item group = appendNamedItem(setup, TID_LED_GROUP, AllScreensGroup);
            defaults::markPredefined(group);
            OB5_setUtf8(group, VID_CONNECTOR_JSON, AllScreensPages);
        }
    }

    if (!leds.removed_gauge_types.empty()) {
        Obsidia5::ItemIterator gauges(page, TID_GAUGE);
        while (const OB5_Item gauge = gauges.next()) {
            if (leds.removed_gauge_types.count(Obsidia5::getU16Or(gauge, VID_GAUGE, 0)) != 0)
                gauges.erase();
        }
    }

    if (leds.gauge_type == DisplayLEDs::LedGaugeType && isAlive(ledGauge)) {
        for (std::size_t i = 0; i < leds.items.size(); ++i) {
            OB5_Item group = OB5_getItem(ledGauge, TID_GROUP, static_cast<std::int32_t>(i));
            if (!isAlive(group))
                group = Obsidia5::appendItem(ledGauge, TID_GROUP);
            // The store keeps no empty fixed-width value: an unset colour is stored as 0.
            if (!OB5_valueHandle(group, VID_FILL_COLOUR))
                defaults::setU16(group, VID_FILL_COLOUR, 0);
        }
    }

    ensureLedBrightness(ledGauge);
}

void SetupDefaultsBuilder::ensureLedGauge(OB5_Item ledGauge)
{
    const DisplayLEDs& leds = *m_display.leds;
    if (leds.has_level_range) {
        setDoubleIfAbsent(ledGauge, VID_MIN, leds.level_min);
        setDoubleIfAbsent(ledGauge, VID_MAX, leds.level_max);
    }
    if (leds.flash_rate_vid != 0 && !OB5_valueHandle(ledGauge, leds.flash_rate_vid))
        writeVariantValue(ledGauge, leds.flash_rate_vid, kelm::Variant(std::uint32_t{leds.default_flash_rate}));
    if (leds.can_driven) {
        for (const DisplayLED& led : leds.items)
            ensureLedSignals(ledGauge, led);
    }

    resizeGroups(ledGauge, leds.items.size());
    Obsidia5::ItemIterator groups(ledGauge, TID_GROUP);
    while (const OB5_Item group = groups.next()) {
        if (!OB5_valueHandle(group, leds.colour_vid))
            defaults::setU16(group, leds.colour_vid, 0);
    }

    const std::int32_t groupCount = OB5_getItemCount(ledGauge, TID_GROUP);
    for (const DisplayLED& led : leds.items) {
        // The pseudo-LEDs that stand for all LEDs have no colour of their own.
        if (led.index >= groupCount || (led.kind & DisplayLED::KindAll) != 0)
            continue;
        const OB5_Item group = OB5_getItem(ledGauge, TID_GROUP, led.index);
        if (!isAlive(group))
            continue;
        if (led.fixed_colour)
            Obsidia5::setU16IfChanged(group, VID_FILL_COLOUR, led.colour_index);
        else if (leds.forced_colour != 0)
            Obsidia5::setU16IfChanged(group, leds.colour_vid, leds.forced_colour);
    }
}

void SetupDefaultsBuilder::ensureLedSignals(OB5_Item ledGauge, const DisplayLED& led)
{
    const OB5_Item bus = canBusContainer();
    if (!bus)
        return;
    const DisplayLEDs& leds = *m_display.leds;
    const std::string ledName = led.name.toUtf8();
    const auto bind = [&](const std::map<std::uint16_t, LedCanSignal>& signals, const char* prefix,
                          std::uint16_t referenceId) {
        const auto entry = signals.find(led.index);
        if (entry == signals.end())
            return;
        const std::string name = prefix + ledName;
        const OB5_Item signal = ensureCanSignal(bus, name, entry->second);
        const OB5_Item output = ensureOutputWithSource(name, signal, x1Scalar()).item;
        setReference(ledGauge, referenceId, output);
    };
    bind(leds.colour_signals, "LED_drive_", static_cast<std::uint16_t>(led.index + 1));
    bind(leds.flash_signals, "LED_flash_", static_cast<std::uint16_t>(leds.flash_slot_base + led.index));
}

OB5_Item SetupDefaultsBuilder::ensureCanSignal(OB5_Item bus, const std::string& name, const LedCanSignal& entry)
{
    const OB5_Item signal = ensureNamedItem(bus, TID_SOURCE, name).item;
    Obsidia5::setFlagIfChanged(signal, VID_PREDEFINED, true);
    Obsidia5::setFlagIfChanged(signal, VID_READONLY, true);
    Obsidia5::setByteIfChanged(signal, VID_CAN_DBC_DATA_TYPE, 1);
    Obsidia5::setByteIfChanged(signal, VID_CAN_DBC_START_BIT, static_cast<std::uint8_t>(entry.start_bit));
    Obsidia5::setByteIfChanged(signal, VID_CAN_DBC_LENGTH, entry.length);
    Obsidia5::setFlagIfChanged(signal, VID_BOOL, true);
    writeCanIdentifier(signal, static_cast<std::int32_t>(entry.can_id));
    return signal;
}

void SetupDefaultsBuilder::ensureLedBrightness(OB5_Item ledGauge)
{
    const DisplayLEDs& leds = *m_display.leds;
    if (m_display.variableLEDBrightnessRID == 0 || !leds.brightness_signal || !isAlive(ledGauge))
        return;
    const OB5_Item bus = canBusContainer();
    const OB5_Item manager = ensureOutput("EVENT MGR", OutputTypeChannel).item;
    if (!bus || !isAlive(manager))
        return;
    const OB5_Item signal = ensureCanSignal(bus, BrightnessSignalName, *leds.brightness_signal);
    const OB5_Item output = ensureOutputWithSource(BrightnessSignalName, signal, x1Scalar()).item;
    setReference(manager, m_display.variableLEDBrightnessRID, output);
}
