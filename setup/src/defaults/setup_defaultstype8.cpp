// The fixed content of display type 8: time of day, page keypad events, statistics items,
// keypad-driven timers, the internal battery channel and the PDU control items.
#include "defaults/setup_defaultsbuilder.h"

#include "defaults/setup_defaultsstorage.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

using defaults::isAlive;

namespace {

constexpr std::uint16_t OutputTypeChannel = 1;

// Key ids from 100 on belong to events the timers leave alone.
constexpr std::uint8_t FirstOwnKeyId = 100;
// Up to this many events of page 0 the timer events are rebuilt; the first ones stay.
constexpr std::int32_t MaxTimerPageEvents = 17;
constexpr std::int32_t KeptPageEvents = 3;

constexpr std::uint8_t CountedEventType = 6;
constexpr std::uint8_t PageKey = 5;
constexpr std::uint8_t TimerKey = 1;
constexpr std::uint8_t StartEventType = 2;
constexpr std::uint8_t ResetEventType = 0;

struct PageEvent
{
    std::uint16_t page;
    std::int32_t position;
    std::uint16_t idNumber;
    std::uint8_t eventType;
    std::uint16_t count;
};

constexpr PageEvent PageEvents[] = {
    {1, 0, 0, CountedEventType, 2}, {2, 0, 0, CountedEventType, 3}, {3, 0, 0, CountedEventType, 4},
    {4, 0, 0, CountedEventType, 1}, {5, 0, 0, 29, 0},               {5, 1, 2, CountedEventType, 1},
    {6, 0, 0, 29, 0},               {6, 1, 2, CountedEventType, 1},
};
constexpr std::uint16_t LastKeypadPage = 6;

constexpr const char* FastestLapOutput = "Fastest Lap Time";

struct Timer
{
    std::uint16_t typeId;
    const char* name;
    std::uint16_t startPriority;
    std::uint16_t resetPriority;
};

constexpr Timer Timers[] = {
    {TID_STOPWATCH, "Count Up Timer", 2, 3},
    {TID_PX_TIMER_SSR, "Count Down Timer", 4, 5},
};
constexpr std::uint16_t TimerIdNumbers = 3;

constexpr const char* ResetButtonStatus = "Reset Button Status";
constexpr const char* ButtonHoldFilter = "Button Hold Filter";

constexpr const char* BatteryName = "Battery Volts (Internal)";
constexpr double BatteryMultiplier = 0.0022222222;
constexpr double BatteryOffset = 0.5;

struct TextRow
{
    const char* text;
    std::uint16_t priority;
    std::uint32_t mask;
};

constexpr TextRow PduErrorTexts[] = {
    {"Short Circuit", 1, 4},
    {"Current Limit Exceeded", 2, 2},
    {"Open Circuit", 3, 1},
    {"OK", 4, 0},
};

std::uint8_t keyIdOf(OB5_Item event)
{
    std::uint8_t keyId = 0;
    Obsidia5::getValueExact(event, VID_KEY_ID, &keyId, sizeof(keyId));
    return keyId;
}

// Whether a gauge of the page has a reference record naming the item.
bool pageRefersTo(OB5_Item page, const std::string& name)
{
    Obsidia5::ItemIterator gauges(page, TID_GAUGE);
    while (const OB5_Item gauge = gauges.next()) {
        Obsidia5::ItemIterator records(gauge, TID_REFERENCE);
        while (const OB5_Item record = records.next()) {
            if (defaults::nameOf(record) == name)
                return true;
        }
    }
    return false;
}

} // namespace

void SetupDefaultsBuilder::ensureType8Defaults()
{
    ensureTimeOutput();
    ensurePageKeypadEvents();
    ensureStatisticsItems();
    ensureType8Timers();
    ensureInternalBattery();
    ensurePduItems();
}

void SetupDefaultsBuilder::ensureType8Timers()
{
    if (!checkTimerEvents())
        ensureTimers();
}

OB5_Item SetupDefaultsBuilder::appendKeypadEvent(OB5_Item page, std::uint8_t keyId, std::uint16_t idNumber,
                                                 std::uint8_t eventType, std::uint16_t count)
{
    const OB5_Item event = Obsidia5::appendItem(page, TID_KEYPAD_EVENT);
    OB5_setValue(event, VID_KEY_ID, &keyId, sizeof(keyId));
    OB5_setValue(event, VID_EVENT_TYPE, &eventType, sizeof(eventType));
    defaults::setU16(event, VID_IDNUM, idNumber);
    defaults::setU16(event, VID_PRIORITY, 0);
    if (eventType == CountedEventType)
        defaults::setU16(event, VID_COUNT, count);
    return event;
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensureKeypadEvent(OB5_Item page, std::int32_t position,
                                                                      std::uint8_t keyId, std::uint16_t idNumber,
                                                                      std::uint8_t eventType, std::uint16_t count)
{
    if (OB5_getItemCount(page, TID_KEYPAD_EVENT) > position)
        return {OB5_getItem(page, TID_KEYPAD_EVENT, position), false};
    const OB5_Item event = appendKeypadEvent(page, keyId, idNumber, eventType, count);
    return {event, event != nullptr};
}

void SetupDefaultsBuilder::ensureTimeOutput()
{
    const OB5_Item timeOfDay = ensureNamedItem(TID_TIME_OF_DAY, "TimeSSR").item;
    ensureOutputWithConversion("Time", timeOfDay);
}

void SetupDefaultsBuilder::ensurePageKeypadEvents()
{
    if (m_setupTypeId == ScreenPagesSetupTypeId)
        return;
    for (std::uint16_t number = 0; number <= LastKeypadPage; ++number)
        ensurePage(number);
    for (std::uint16_t number = 0; number <= LastKeypadPage; ++number)
        ensurePageKeypadEvents(ensurePage(number), number);
}

void SetupDefaultsBuilder::ensurePageKeypadEvents(OB5_Item page, std::uint16_t number)
{
    if (!isAlive(page))
        return;
    // Events found at these positions are the user's now and stay as they are.
    for (const PageEvent& entry : PageEvents) {
        if (entry.page == number)
            ensureKeypadEvent(page, entry.position, PageKey, entry.idNumber, entry.eventType, entry.count);
    }
    if (number != 0)
        return;
    // Always at position 0, so page 0 gets this event only while it has no event at all.
    const OB5_Item fastestLap = defaults::findNamedChild(setupItem(), TID_OUTPUT, FastestLapOutput);
    if (!fastestLap)
        return;
    for (const std::uint16_t count : {0, 1, 2}) {
        const Ensured event = ensureKeypadEvent(page, 0, TimerKey, 0, StartEventType, count);
        if (event.created)
            setReference(event.item, ChannelReference, fastestLap);
    }
}

void SetupDefaultsBuilder::ensureStatisticsItems()
{
    for (const auto& [typeId, name] : {std::pair<std::uint16_t, const char*>{TID_MIN, "Minimum"},
                                       {TID_MAX, "Maximum"},
                                       {TID_AVERAGE, "Average"}}) {
        const Ensured statistic = ensureNamedItem(typeId, name);
        if (statistic.created)
            defaults::setU16(statistic.item, VID_RESET_TYPE, 0);
    }
    const Ensured filter = ensureNamedItem(TID_TIME_FILTER_SSR, ButtonHoldFilter);
    if (filter.created) {
        defaults::setU16(filter.item, VID_UPDATE_PERIOD, 100);
        defaults::setU16(filter.item, VID_ROLLING_PERIOD, 1500);
        defaults::setU16(filter.item, VID_ROLLING_MODIFIER, 1);
    }
    // Linked only when made, and only to a status channel that exists by then.
    const Ensured hold = ensureOutput("Reset Button Hold", OutputTypeChannel);
    const OB5_Item status = defaults::findNamedChild(setupItem(), TID_OUTPUT, ResetButtonStatus);
    if (hold.created && status) {
        setReference(hold.item, ConversionReference, filter.item);
        setReference(hold.item, SourceReference, status);
    }
}

bool SetupDefaultsBuilder::checkTimerEvents()
{
    const OB5_Item page = pageZero();
    if (!isAlive(page))
        return true;
    const std::int32_t events = OB5_getItemCount(page, TID_KEYPAD_EVENT);
    std::int32_t counted = 0;
    for (std::int32_t index = 0; index < events; ++index)
        counted += keyIdOf(OB5_getItem(page, TID_KEYPAD_EVENT, index)) < FirstOwnKeyId ? 1 : 0;
    // A page the user filled with events is left alone.
    if (counted > MaxTimerPageEvents)
        return true;
    // From the last, so that the positions of the events before stay as counted.
    for (std::int32_t index = events - 1; index >= KeptPageEvents; --index) {
        const OB5_Item event = OB5_getItem(page, TID_KEYPAD_EVENT, index);
        if (keyIdOf(event) < FirstOwnKeyId)
            OB5_deleteItem(event);
    }
    return false;
}

void SetupDefaultsBuilder::ensureTimers()
{
    const OB5_Item page = pageZero();
    OB5_Item outputs[std::size(Timers)] = {};
    for (std::size_t i = 0; i < std::size(Timers); ++i) {
        const Timer& timer = Timers[i];
        const OB5_Item item = ensureNamedItem(timer.typeId, timer.name).item;
        outputs[i] = ensureOutputWithConversion(timer.name, item).item;
        for (const auto& [eventType, priority] :
             {std::pair{StartEventType, timer.startPriority}, std::pair{ResetEventType, timer.resetPriority}}) {
            for (std::uint16_t idNumber = 0; idNumber < TimerIdNumbers; ++idNumber) {
                const OB5_Item event = appendKeypadEvent(page, TimerKey, idNumber, eventType, 0);
                setReference(event, ChannelReference, outputs[i]);
                defaults::setU16(event, VID_PRIORITY, priority);
            }
        }
    }
    for (std::size_t i = 0; i < std::size(Timers); ++i) {
        if (!isAlive(outputs[i]) || pageRefersTo(page, Timers[i].name))
            continue;
        const OB5_Item gauge = appendGauge(page, Timers[i].name, ChannelGaugeKind);
        setReference(gauge, ChannelReference, outputs[i]);
    }
}

void SetupDefaultsBuilder::ensureInternalBattery()
{
    const Ensured scalar = ensureNamedItem(TID_SCALAR, BatteryName);
    if (scalar.created) {
        defaults::setDouble(scalar.item, VID_MULTIPLIER, BatteryMultiplier);
        defaults::setDouble(scalar.item, VID_OFFSET, BatteryOffset);
    }
    const Ensured input = ensureNamedItem(TID_A2D, BatteryName);
    if (input.created)
        defaults::setU16(input.item, VID_IDNUM, 0);
    ensureOutputWithSource(BatteryName, input.item, scalar.item);
}

void SetupDefaultsBuilder::ensurePduItems()
{
    const OB5_Item setup = setupItem();
    ensurePredefinedItem(setup, TID_PDU_CONTROL, "PDUControl");
    // Found by name: the first text table of a setup may be another channel's.
    if (!m_display.hasTypeId(TID_BIT_STRING))
        return;
    const Ensured texts = ensureNamedItem(TID_BIT_STRING, "PDUErrorStatusText");
    defaults::markPredefined(texts.item);
    if (texts.created) {
        for (const TextRow& row : PduErrorTexts)
            appendTextRow(texts.item, row.text, row.priority, row.mask);
    }
}
