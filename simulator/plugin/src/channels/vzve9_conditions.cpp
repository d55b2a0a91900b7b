/*
 * Turns configuration records and incoming source values into logical or selected results. Records
 * fill a channel's settings and tables, init() then clears the run-time state, and setValue()
 * looks up the source by RID and stores the reading or acts on it. In the threshold and case
 * channels a relevant change clears m_computed, evaluate() judges the inputs again only while that
 * flag is clear, and calculate() publishes the outcome with m_time. The if channel decides while
 * its values arrive, the on-change channel compares each reading with the last one, and the toggle
 * channel keeps only a state bit. The menu channel publishes nothing and passes key codes on to
 * the gauges.
 */
#include "channels/vzve9_conditions.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_clocktime.h"
#include "base/vzve9_retained.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelscreen.h"
#include "channels/vzve9_gauge.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vzve9 {

namespace {

// The meaning of a record id depends on the channel that reads it: DoubleRecord is a threshold for
// one channel and a selectable constant for another, and TimeDelayRecord is an on delay or a start
// delay.
constexpr std::uint16_t CountRecord = VID_COUNT;
constexpr std::uint16_t DoubleRecord = VID_DOUBLE;
constexpr std::uint16_t ComparatorRecord = VID_COMPARATOR;
constexpr std::uint16_t LogicRecord = VID_LOGIC;
constexpr std::uint16_t MillisecondsRecord = VID_MILLISECS;
constexpr std::uint16_t DirectionRecord = VID_DIRECTION;
constexpr std::uint16_t LongRecord = VID_LONG;
constexpr std::uint16_t BoolRecord = VID_BOOL;
constexpr std::uint16_t TimeDelayRecord = VID_TIME_DELAY_MS;

// The tables are counted in 16-bit signed numbers.
constexpr std::uint16_t MaxTableCount = 0x7FFF;

// Built byte by byte, lowest byte first, so the payload needs no alignment: the bytes 10 27 00 00
// (hex) give 10000.
std::int32_t loadI32(const void* payload) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
                                     | static_cast<std::uint32_t>(bytes[2]) << 16
                                     | static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Milliseconds from `earlier` to `now`; across the counter's wrap-around too, and 0 for a
// moment that lies ahead.
std::uint32_t elapsed(std::uint32_t earlier, std::uint32_t now) noexcept
{
    // Unsigned subtraction carries over the wrap: from 0xFFFFFFF0 to 0x10 gives 32. From 105 to
    // 100 gives 0xFFFFFFFB, which lies in the upper half and so counts as a moment ahead.
    const std::uint32_t difference = now - earlier;
    return difference > 0x7FFFFFFFu ? 0 : difference;
}

// A count of 0 still allocates one element, so a null result means only that the allocation
// failed. Callers test for null and refuse the record.
template <typename T>
std::unique_ptr<T[]> table(std::size_t count) noexcept
{
    // Zeroed: a comparator or an operator never read is 0, which the evaluation treats as
    // "false" and "unchanged".
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

bool compare(std::uint8_t comparator, double x, double h) noexcept
{
    switch (comparator) {
    case OOROutput::Below:
        return x < h;
    case OOROutput::Above:
        return x > h;
    case OOROutput::Equal:
        return x == h;
    case OOROutput::NotEqual:
        return x != h;
    case OOROutput::AtMost:
        return x <= h;
    case OOROutput::AtLeast:
        return x >= h;
    default:
        return false;
    }
}

// `a` is the state combined so far and `b` the next condition, so operators have no precedence.
// Results 1, 0, 0 with Or, And give (1 or 0) and 0 = 0, where the usual precedence would give 1.
bool combine(std::uint8_t logic, bool a, bool b) noexcept
{
    switch (logic) {
    case OOROutput::And:
        return a && b;
    case OOROutput::Or:
        return a || b;
    case OOROutput::Nor:
        return !(a || b);
    case OOROutput::Xor:
        return a != b;
    case OOROutput::AndNot:
        return a && !b;
    default:
        return a;
    }
}

}   // namespace

// ---- out of range

bool OOROutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case CountRecord: {
        // The count has to arrive before the thresholds, comparators and operators: until then
        // m_count is 0 and their records are refused.
        const std::uint16_t count = loadU16(payload);
        if (count > MaxTableCount)
            return false;
        const std::size_t logicCount = count > 1 ? count - 1u : 0u;
        auto thresholds = table<double>(count);
        auto comparators = table<std::uint8_t>(count);
        auto results = table<std::uint8_t>(count);
        auto evaluated = table<std::uint8_t>(count);
        auto logic = table<std::uint8_t>(logicCount);
        // The new tables are held in locals until each allocation has succeeded, so a failure
        // leaves the earlier tables and their count unchanged and matching.
        if (!thresholds || !comparators || !results || !evaluated || !logic)
            return false;
        m_thresholds = std::move(thresholds);
        m_comparators = std::move(comparators);
        m_results = std::move(results);
        m_evaluated = std::move(evaluated);
        m_logic = std::move(logic);
        m_count = static_cast<std::int16_t>(count);
        // Entries are stored in order of arrival, so a new count also rewinds the three read
        // positions.
        m_thresholdsRead = m_comparatorsRead = m_logicRead = 0;
        return true;
    }
    case DoubleRecord: {
        const double threshold = loadReal(payload);
        if (m_thresholdsRead >= m_count || !std::isfinite(threshold))
            return false;
        m_thresholds[static_cast<std::size_t>(m_thresholdsRead++)] = threshold;
        return true;
    }
    case ComparatorRecord: {
        const std::uint8_t comparator = loadByte(payload);
        if (m_comparatorsRead >= m_count || comparator < Below || comparator > AtLeast)
            return false;
        m_comparators[static_cast<std::size_t>(m_comparatorsRead++)] = comparator;
        return true;
    }
    case LogicRecord: {
        const std::uint8_t logic = loadByte(payload);
        // There is one operator between each two neighbours: three conditions take two operators.
        // With a count of 0 or 1 the limit is -1 or 0 and any operator is refused.
        if (m_logicRead >= m_count - 1 || logic < And || logic > AndNot)
            return false;
        m_logic[static_cast<std::size_t>(m_logicRead++)] = logic;
        return true;
    }
    case LongRecord: {
        const std::int32_t rearm = loadI32(payload);
        if (rearm < 0)
            return false;
        m_rearm = rearm;
        return true;
    }
    case TimeDelayRecord:
        m_onDelay = loadU16(payload);
        return true;
    default:
        return false;
    }
}

bool OOROutput::init() noexcept
{
    // The loop is bounded by m_count, so the tables are not touched when no count was read.
    // Settings from the records survive; only readings and alarm state are cleared.
    clearSourceValues();
    for (std::int16_t i = 0; i < m_count; ++i) {
        m_results[static_cast<std::size_t>(i)] = 0;
        m_evaluated[static_cast<std::size_t>(i)] = 0;
    }
    m_computed = 0;
    m_active = 0;
    m_activeBefore = 0;
    m_started = 1;
    return true;
}

void OOROutput::take(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    const std::int16_t at = findSourceByPort(rid);
    if (at < 0 || !std::isfinite(value))
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    // The entry and m_time are refreshed even for an unchanged value, so the published time keeps
    // up with the samples while the judged result stays cached.
    entry.previous = entry.value;
    entry.value = value;
    entry.time = time;
    m_time = time;
    if (entry.hasValue && value == entry.previous)
        return;
    // A first value counts as a change even when it equals the entry's initial 0: the
    // condition was judged without a value so far.
    entry.hasValue = 1;
    // There may be more sources than conditions; one beyond the count has no flag to clear.
    if (at < m_count)
        m_evaluated[static_cast<std::size_t>(at)] = 0;
    m_computed = 0;
}

void OOROutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    take(value, time, rid);
}

void OOROutput::setTime(const ClockTime* clock, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (clock)
        take(static_cast<double>(clockTimeToMs(*clock)), time, rid);
}

bool OOROutput::evaluate() noexcept
{
    if (!m_started)
        return false;
    const std::uint32_t now = channelClockNow();
    // Both re-arm branches return before the conditions are judged. A value that arrived meanwhile
    // is not lost, because m_computed stays 0 for the next pass.
    if (m_rearm > 0 && m_active) {
        const std::uint16_t screen = channelScreenNow();
        if (screen != m_screen) {
            m_screen = screen;
            // Moving the stamp restarts the on delay while m_active stays set, so calculate()
            // gives 0 until the delay has run out again.
            m_stamp = now;
            return true;
        }
        if (elapsed(m_stamp, now) > static_cast<std::uint32_t>(m_rearm)) {
            // The state is judged again next pass and, still active, runs the on delay anew.
            m_active = 0;
            m_computed = 0;
            m_stamp = now;
            return true;
        }
    }
    if (m_computed)
        return true;
    for (std::int16_t i = 0; i < m_count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Only conditions whose source changed are compared again; the others keep their stored
        // result. A condition with no source, or whose source has no value yet, counts as false.
        if (m_evaluated[at])
            continue;
        m_evaluated[at] = 1;
        m_results[at] = 0;
        if (at < m_sources.size() && m_sources[at].hasValue)
            m_results[at] = compare(m_comparators[at], m_sources[at].value, m_thresholds[at]) ? 1 : 0;
    }
    m_computed = 1;
    bool state = m_count > 0 && m_results[0] != 0;
    for (std::int16_t i = 1; i < m_count; ++i)
        state = combine(m_logic[static_cast<std::size_t>(i - 1)], state, m_results[static_cast<std::size_t>(i)] != 0);
    m_active = state ? 1 : 0;
    // The stamp is set only on the step from inactive to active. After a re-arm m_activeBefore is
    // still 1, so the stamp set at the re-arm moment stays and the on delay runs from there.
    if (m_active && !m_activeBefore) {
        m_stamp = now;
        // The screen the alarm starts on is no change of screen.
        m_screen = channelScreenNow();
    }
    m_activeBefore = m_active;
    return true;
}

bool OOROutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    // With a stamp of 10000 and an on delay of 2000 the result is 0 up to 11999 and the alarm
    // state from 12000 on. A delay of 0 never holds the state back.
    const bool delaying = elapsed(m_stamp, channelClockNow()) < m_onDelay;
    publishValue(delaying ? 0.0 : static_cast<double>(m_active), m_time);
    return true;
}

// ---- if

void IfOutput::prepare() noexcept
{
    // Must run before the pass's values arrive. It makes the next value the first of its pair and
    // drops the old condition, so a condition from one pass cannot admit a value from the next.
    m_skip = 1;
    m_condition = 0;
}

bool IfOutput::init() noexcept
{
    clearSourceValues();
    m_hasOutput = 0;
    m_started = 1;
    return true;
}

void IfOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    const std::int16_t at = findSourceByPort(rid);
    if (!m_started || at < 0 || !std::isfinite(value))
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    entry.previous = entry.value;
    entry.value = value;
    entry.time = time;
    entry.hasValue = 1;
    // The value is kept before the skip test, so the first arrival is there when the second
    // decides. With 42 on RID 1 and a condition of 1, either order ends with m_output = 42.
    if (rid == ValueRid)
        m_latest = value;
    else
        m_condition = value != 0.0 ? 1 : 0;
    if (m_skip) {
        m_skip = 0;
        return;
    }
    if (m_condition) {
        m_output = m_latest;
        m_hasOutput = 1;
        m_time = time;
    } else {
        // Withdraws the earlier output, so calculate() publishes nothing until a later pair passes
        // again.
        m_hasOutput = 0;
    }
}

bool IfOutput::calculate() noexcept
{
    if (!m_started || !m_hasOutput)
        return false;
    publishValue(m_output, m_time);
    return true;
}

// ---- case

bool CaseOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case CountRecord: {
        const std::uint16_t count = loadU16(payload);
        auto values = table<double>(count);
        if (!values)
            return false;
        m_values = std::move(values);
        m_count = count;
        m_valuesRead = 0;
        return true;
    }
    case DoubleRecord: {
        const double value = loadReal(payload);
        if (m_valuesRead >= m_count || !std::isfinite(value))
            return false;
        m_values[m_valuesRead++] = value;
        return true;
    }
    default:
        return false;
    }
}

bool CaseOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    m_started = 1;
    // Limits the search to positions that have both a source and a constant. It is fixed here, so
    // the count and the sources must be in place before init() runs.
    m_usable = static_cast<std::uint16_t>(std::min<std::size_t>(m_count, m_sources.size()));
    return true;
}

void CaseOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    const std::int16_t at = findSourceByPort(rid);
    if (at < 0 || !std::isfinite(value))
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    // Only a first value or a change between zero and non-zero can alter the choice: 3 to 5 keeps
    // the cached result, 3 to 0 discards it.
    const bool changes = !entry.hasValue || (entry.value != 0.0) != (value != 0.0);
    entry.previous = entry.value;
    entry.value = value;
    entry.time = time;
    entry.hasValue = 1;
    if (changes)
        m_computed = 0;
}

bool CaseOutput::evaluate() noexcept
{
    if (!m_started)
        return false;
    if (m_computed)
        return true;
    if (m_sources.empty() || m_usable == 0)
        return false;
    // With constants 10, 20, 30 and two sources, readings 0 and 1 give 20, and 0 and 0 give 30. A
    // source without a value is passed over, so a later one can win meanwhile.
    bool anyValue = false;
    for (std::uint16_t i = 0; i < m_usable; ++i) {
        const SourceEntry& entry = m_sources[i];
        if (!entry.hasValue)
            continue;
        anyValue = true;
        if (entry.value != 0.0) {
            m_result = m_values[i];
            m_computed = 1;
            return true;
        }
    }
    // The last constant is a fallback only when it has no source of its own, and only after some
    // source has delivered. Otherwise nothing is published, and m_computed stays 0 so the next
    // call searches again.
    if (!anyValue || m_sources.size() >= m_count)
        return false;
    m_result = m_values[m_count - 1u];
    m_computed = 1;
    return true;
}

bool CaseOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    m_time = channelClockNow();
    publishValue(m_result, m_time);
    return true;
}

// ---- on change

bool OnChangeOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case MillisecondsRecord:
        // Shorter pulses are raised to the minimum: a record of 200 gives 500 ms.
        m_pulse = std::max(loadU16(payload), MinPulseMs);
        return true;
    case TimeDelayRecord:
        m_startDelay = loadU16(payload);
        return true;
    case DirectionRecord:
        m_invert = loadByte(payload) != 0 ? 1 : 0;
        return true;
    default:
        return false;
    }
}

bool OnChangeOutput::init() noexcept
{
    clearSourceValues();
    m_trigger = 0;
    // Inverted, the channel starts inside a pulse: it shows 0 until the pulse has run out.
    m_state = m_lastPublished = m_invert;
    // An inverted channel counts its initial pulse from now, so that pulse gets its full length.
    m_triggerTime = m_invert ? channelClockNow() : 0;
    m_computed = 0;
    m_started = 1;
    return true;
}

void OnChangeOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    const std::int16_t at = findSourceByPort(rid);
    if (!m_started || at < 0 || !std::isfinite(value))
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    // The first reading of a source, and those before the start delay, only set the value to
    // compare with. With a delay of 2000, 5 at 1500 and 7 at 1900 give no pulse, but 8 at 2100
    // does.
    if (entry.hasValue && time >= m_startDelay) {
        entry.time = time;
        if (value != entry.value) {
            entry.previous = entry.value;
            entry.value = value;
            m_trigger = 1;
            // A change during a pulse extends it: with 3000 ms, changes at 5000 and 7000 keep the
            // state at 1 through 10000.
            m_triggerTime = time;
            m_computed = 0;
        }
        return;
    }
    entry.previous = entry.value;
    entry.value = value;
    entry.time = time;
    entry.hasValue = 1;
}

bool OnChangeOutput::evaluate() noexcept
{
    if (!m_started)
        return false;
    // A pending trigger goes before the time test, so a change gives a pulse even if evaluate()
    // runs only after the pulse length has passed.
    if (m_trigger) {
        m_state = 1;
        m_trigger = 0;
    } else if (elapsed(m_triggerTime, channelClockNow()) > m_pulse) {
        m_state = 0;
    }
    if (m_state == m_lastPublished)
        return false;
    // Reporting a change uses it up: a second call with the same state returns false, so a
    // separate call to evaluate() would keep calculate() from publishing that change.
    m_lastPublished = m_state;
    return true;
}

bool OnChangeOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    m_time = m_sources.empty() ? channelClockNow() : m_sources.front().time;
    // Inversion is applied only here; m_state is 1 during a pulse either way.
    publishValue(static_cast<double>(m_state ^ m_invert), m_time);
    return true;
}

// ---- toggle

bool ToggleOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != BoolRecord)
        return false;
    m_state = loadByte(payload) != 0 ? 1 : 0;
    return true;
}

bool ToggleOutput::init() noexcept
{
    clearSourceValues();
    // A valid retained state replaces the one from the record, so the record must be read before
    // init().
    if (retained && retainedIsValid())
        m_state = retainedRead(retainedOffset) != 0 ? 1 : 0;
    return true;
}

void ToggleOutput::setValue(double value, std::uint32_t, std::uint16_t rid) noexcept
{
    if (findSourceByPort(rid) < 0 || !std::isfinite(value))
        return;
    // Any finite value flips the state, whatever its size and even if it repeats: two readings of
    // 0 bring the state back to where it was.
    m_state ^= 1;
}

void ToggleOutput::onEvent(std::int16_t code) noexcept
{
    if (code != ToggleEvent)
        return;
    m_state ^= 1;
    if (retained) {
        // The state byte is widened to a 32-bit word first, so the write has four defined bytes to
        // copy.
        const std::uint32_t word = m_state;
        retainedWrite(retainedOffset, &word, sizeof word);
    }
}

bool ToggleOutput::calculate() noexcept
{
    m_time = channelClockNow();
    publishValue(static_cast<double>(m_state), m_time);
    return true;
}

// ---- menu

bool MenuOutput::setRecord(std::uint16_t, const void*) noexcept
{
    // Returning true accepts the record, where false would refuse it.
    return true;
}

void MenuOutput::onEvent(std::int16_t code) noexcept
{
    if (code < FirstMenuKey || code > LastMenuKey)
        return;
    // The key code serves as both value and RID: key 22 reaches each listed gauge as value 22.0 on
    // RID 22, with time 0.
    for (const GaugeEntry& entry : gauges())
        entry.gauge->setValue(static_cast<double>(code), 0, static_cast<std::uint16_t>(code));
}

}   // namespace vzve9
