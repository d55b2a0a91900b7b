/*
 * Publishes figures the firmware already holds, one per channel and without any source feeding it.
 * setRecord picks the figure beforehand from a number in the setup; calculate then fetches it
 * anew, stamps it and publishes it. Four of the channels reach their data through the pointer from
 * channelSystem, which may be null, while the display channel uses channelScreenNow and retained
 * memory directly. A false from calculate means that nothing was published on that pass.
 */
#include "channels/vzve9_systemvalues.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_retained.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelscreen.h"
#include "channels/vzve9_channelsystem.h"

#include "storage_ids.h"

namespace vzve9 {

namespace {

constexpr std::uint16_t IdNumberRecord = VID_IDNUM;
constexpr std::uint16_t AbsRateRecord = VID_ABS_RATE;
constexpr std::uint16_t LogIndexRecord = VID_LOG_INDEX;
constexpr std::uint16_t DisplayInfoTypeRecord = VID_DISPLAY_INFO_TYPE;

// The retained word counting the display's minutes in use.
constexpr std::uint32_t RetainedMinutesInUse = 0;

constexpr std::uint16_t FirstInvertibleSwitch = 1000;
constexpr std::uint16_t LastInvertibleSwitch = 1003;
// From here on the number itself encodes the switch: bits 8 to 11 name the word and the low five
// bits the bit. 1315 is 0x523, so word name 5, which is word 1 of the record, and bit 3.
constexpr std::uint16_t FirstSwitchBit = 1024;
constexpr unsigned InvertibleSwitchWord = 1;
constexpr unsigned InvertibleSwitchBit = 24;
// Switch numbers name words 4 to 8 for the record's words 0 to 4.
constexpr unsigned FirstSwitchWordName = 4;

}   // namespace

// ---- serial data field

bool CommsOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != IdNumberRecord)
        return false;
    m_field = loadU16(payload);
    return true;
}

bool CommsOutput::calculate() noexcept
{
    ChannelSystem* system = channelSystem();
    const SerialFieldSource* source = system ? system->serialSource() : nullptr;
    if (!source || !source->present())
        return false;
    const TimedField field = source->value(m_field);
    m_time = field.time;
    publishValue(field.value, m_time);
    return true;
}

// ---- analogue and switch inputs

bool A2DOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case IdNumberRecord:
        m_input = loadU16(payload);
        return true;
    // Known records, but without effect on the reading.
    case AbsRateRecord:
    case LogIndexRecord:
        return true;
    default:
        return false;
    }
}

bool A2DOutput::calculate() noexcept
{
    ChannelSystem* system = channelSystem();
    if (!system)
        return false;
    const DisplayInputs in = system->inputs();
    // The pointers are tested before anything is read through them. invertedSwitches is not among
    // them because it is optional: null there means no inversion.
    if (!in.analogue || !in.stamp || !in.switches || !in.freshInputs || !*in.freshInputs)
        return false;
    const unsigned n = m_input;
    std::uint32_t value = 0;
    if (n < DisplayInputs::AnalogueWords) {
        value = static_cast<std::uint16_t>(in.analogue[n]);
    } else if (n >= FirstSwitchBit) {
        const unsigned named = (n >> 8) & 15;
        if (named >= FirstSwitchWordName && named < FirstSwitchWordName + DisplayInputs::SwitchWords)
            value = (in.switches[named - FirstSwitchWordName] >> (n & 31)) & 1;
    } else if (n >= FirstInvertibleSwitch && n <= LastInvertibleSwitch) {
        // The whole word is flipped before the bit is picked; 1002 then reads bit 26.
        std::uint32_t word = in.switches[InvertibleSwitchWord];
        if (in.invertedSwitches && *in.invertedSwitches)
            word = ~word;
        value = (word >> (InvertibleSwitchBit + (n - FirstInvertibleSwitch))) & 1;
    }
    // A number that names no input gets here with 0 and still publishes it.
    m_time = *in.stamp;
    publishValue(value, m_time);
    return true;
}

// ---- speed inputs

bool SpeedOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != IdNumberRecord)
        return false;
    const std::uint16_t number = loadU16(payload);
    // The setup counts inputs from 1, the table from 0. A number outside 1 to 4 falls back to the
    // first input, so the index stays within 0 to 3.
    m_input = number >= 1 && number <= 4 ? static_cast<std::uint16_t>(number - 1) : 0;
    return true;
}

bool SpeedOutput::calculate() noexcept
{
    ChannelSystem* system = channelSystem();
    SpeedInputTable* table = system ? system->speedInputs() : nullptr;
    if (!table)
        return false;
    SpeedInput& entry = (*table)[m_input];
    // The entry is a reference, so the 0 goes into the table itself and other readers of the table
    // see it too. Its time is left alone, and the published stamp remains that of the last update.
    // At an age of exactly 250 ms the value still stands.
    if (channelClockNow() - entry.time > StaleMs)
        entry.value = 0;
    m_time = entry.time;
    publishValue(entry.value, m_time);
    return true;
}

// ---- log memory figures

bool LogInfoOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != IdNumberRecord)
        return false;
    m_figure = loadU16(payload);
    return true;
}

bool LogInfoOutput::calculate() noexcept
{
    ChannelSystem* system = channelSystem();
    const LogMemoryFigures* log = system ? system->logMemory() : nullptr;
    if (!log || !log->present())
        return false;
    m_time = channelClockNow();
    constexpr std::uint32_t capacity = LogMemoryFigures::CapacityKiB;
    const std::uint32_t free = log->freeKiB();
    // Free space beyond the capacity is a fault of the memory's own count: nothing used.
    const std::uint32_t used = free < capacity ? capacity - free : 0;
    double value = 0.0;
    switch (m_figure) {
    case 0:
        value = log->statusWord();
        break;
    case 1:
        value = capacity;
        break;
    case 2:
        value = used;
        break;
    case 3:
        // Multiplied first, since used / capacity in integers would be 0 until the memory is full.
        // The remainder is dropped: 3 used of 8 would give 300 / 8 = 37.
        value = used * 100 / capacity;
        break;
    default:
        break;
    }
    publishValue(value, m_time);
    return true;
}

// ---- display figures

bool DisplayInfoOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != DisplayInfoTypeRecord)
        return false;
    m_figure = loadU16(payload);
    return true;
}

bool DisplayInfoOutput::evaluate() noexcept
{
    switch (m_figure) {
    case 0:
        m_value = channelScreenNow();
        return true;
    case 1:
        // Read once and then held, so this figure stays at the count found on the first pass,
        // while figure 2 reads the count again each time.
        if (!m_readOnce) {
            m_value = retainedRead(RetainedMinutesInUse);
            m_readOnce = 1;
        }
        return true;
    case 2:
        m_value = retainedRead(RetainedMinutesInUse) / 60;
        return true;
    default:
        return false;
    }
}

bool DisplayInfoOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    m_time = channelClockNow();
    publishValue(m_value, m_time);
    return true;
}

}   // namespace vzve9
