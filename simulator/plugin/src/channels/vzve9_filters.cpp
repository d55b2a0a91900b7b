#include "channels/vzve9_filters.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_numbers.h"
#include "channels/vzve9_channelclock.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace vzve9 {

namespace {

constexpr std::uint16_t InputRid = 1;

constexpr std::uint16_t MinRecord = VID_MIN;
constexpr std::uint16_t MaxRecord = VID_MAX;
constexpr std::uint16_t FilterRateRecord = VID_FILTER_RATE;
constexpr std::uint16_t BitmaskRecord = VID_BITMASK;
constexpr std::uint16_t DoubleRecord = VID_DOUBLE;
constexpr std::uint16_t MillisecsRecord = VID_MILLISECS;
constexpr std::uint16_t UpdatePeriodRecord = VID_UPDATE_PERIOD;
constexpr std::uint16_t RollingPeriodRecord = VID_ROLLING_PERIOD;
constexpr std::uint16_t RollingModifierRecord = VID_ROLLING_MODIFIER;
constexpr std::uint16_t LongBitmaskRecord = VID_LONG_BITMASK;

// Milliseconds from `earlier` to `later`; across the counter's wrap-around too, and 0 for a
// time that went backwards.
std::uint32_t elapsed(std::uint32_t earlier, std::uint32_t later) noexcept
{
    const std::uint32_t difference = later - earlier;
    return difference > 0x7FFFFFFFu ? 0 : difference;
}

// Where `time` lies from `origin`, negative before it; across the counter's wrap-around.
std::int64_t offset(std::uint32_t origin, std::uint32_t time) noexcept
{
    return static_cast<std::int32_t>(time - origin);
}

SourceEntry* entryAt(std::vector<SourceEntry>& sources, std::int16_t at) noexcept
{
    return at < 0 ? nullptr : &sources[static_cast<std::size_t>(at)];
}

void take(SourceEntry& entry, double value, std::uint32_t time) noexcept
{
    entry.previous = entry.value;
    entry.value = value;
    entry.time = time;
    entry.hasValue = 1;
}

}   // namespace

bool NoiseLimitOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != MinRecord && recordId != MaxRecord)
        return false;
    const double limit = loadReal(payload);
    if (!std::isfinite(limit))
        return false;
    if (recordId == MinRecord) {
        m_low = limit;
        m_hasLow = 1;
    } else {
        m_high = limit;
        m_hasHigh = 1;
    }
    uncross();
    return true;
}

void NoiseLimitOutput::uncross() noexcept
{
    if (m_hasLow && m_hasHigh && m_high < m_low)
        std::swap(m_low, m_high);
}

bool NoiseLimitOutput::init() noexcept
{
    clearSourceValues();
    m_started = 1;
    return true;
}

void NoiseLimitOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!m_started || rid != InputRid || !std::isfinite(value))
        return;
    if ((m_hasLow && value < m_low) || (m_hasHigh && value > m_high))
        return;
    if (SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid)))
        take(*entry, value, time);
}

bool NoiseLimitOutput::calculate() noexcept
{
    const SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid));
    if (!entry || !entry->hasValue)
        return false;
    m_time = entry->time;
    publishValue(entry->value, m_time);
    return true;
}

bool NoiseRateOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != FilterRateRecord)
        return false;
    const double rate = loadReal(payload);
    // A negative rate would let nothing through and the channel would never settle.
    if (!std::isfinite(rate) || rate < 0.0)
        return false;
    m_maximumRate = rate;
    return true;
}

bool NoiseRateOutput::init() noexcept
{
    clearSourceValues();
    m_started = 1;
    m_settling = 1;
    m_inBand = 0;
    return true;
}

bool NoiseRateOutput::withinRate(double from, double to, std::uint32_t fromTime, std::uint32_t toTime) const noexcept
{
    // The callers exclude equal times. A time that went back gives the rate's other sign,
    // which the symmetric band treats alike.
    const double rate = (to - from) * 1000.0 / static_cast<double>(offset(fromTime, toTime));
    return -m_maximumRate <= rate && rate <= m_maximumRate;
}

void NoiseRateOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!m_started || rid != InputRid || !std::isfinite(value))
        return;
    SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid));
    if (!entry)
        return;
    // Also the same sample republished by the next pass.
    if (entry->hasValue && entry->time == time)
        return;
    if (!m_settling) {
        if (value == entry->value)
            entry->time = time;
        else if (withinRate(entry->value, value, entry->time, time))
            take(*entry, value, time);
        m_time = time;
        return;
    }
    if (!entry->hasValue) {
        take(*entry, value, time);
        m_inBand = 0;
        return;
    }
    const bool inBand = withinRate(entry->value, value, entry->time, time);
    take(*entry, value, time);
    if (!inBand) {
        m_inBand = 0;
    } else if (++m_inBand >= SettledCount) {
        m_settling = 0;
        m_time = entry->time;
    }
}

bool NoiseRateOutput::calculate() noexcept
{
    const SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid));
    if (!m_started || m_settling || !entry)
        return false;
    publishValue(entry->value, m_time);
    return true;
}

TimeFilterOutput::TimeFilterOutput(const char* name, std::uint16_t channelIndex) noexcept
    : Output(name, channelIndex), m_history(new (std::nothrow) Sample[InitialCapacity])
{
    m_capacity = m_history ? InitialCapacity : 0;
}

bool TimeFilterOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case UpdatePeriodRecord:
        m_period = std::max<std::uint16_t>(loadU16(payload), 1);
        return true;
    case RollingPeriodRecord:
        m_window = loadU16(payload);
        return true;
    case RollingModifierRecord: {
        const std::uint16_t mode = loadU16(payload);
        if (mode > LatestMode)
            return false;
        m_mode = mode;
        return true;
    }
    default:
        return false;
    }
}

bool TimeFilterOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    m_started = 1;
    if (m_window == 0)
        m_window = m_period;
    return true;
}

std::uint32_t TimeFilterOutput::sampleLimit() const noexcept
{
    return 2 * (static_cast<std::uint32_t>(std::max(m_window, m_period)) + 2);
}

bool TimeFilterOutput::makeRoom() noexcept
{
    const std::uint32_t limit = sampleLimit();
    if (m_count >= limit) {
        const std::uint32_t excess = m_count - limit + 1;
        std::move(m_history.get() + excess, m_history.get() + m_count, m_history.get());
        m_count -= excess;
        return true;
    }
    if (m_count < m_capacity)
        return true;
    const std::uint32_t grown = std::min(m_capacity == 0 ? InitialCapacity : m_capacity * 2, limit);
    std::unique_ptr<Sample[]> history(new (std::nothrow) Sample[grown]);
    if (!history)
        return false;
    std::copy(m_history.get(), m_history.get() + m_count, history.get());
    m_history = std::move(history);
    m_capacity = grown;
    return true;
}

void TimeFilterOutput::addSample(double value, std::uint32_t time) noexcept
{
    if (m_mode == LatestMode) {
        if (m_capacity == 0 && !makeRoom())
            return;
        m_output = value;
        m_history[0] = {value, time};
        m_count = 1;
    } else {
        if (m_count > 0 && m_history[m_count - 1].time == time) {
            Sample& newest = m_history[m_count - 1];
            if (newest.value == value)
                return;
            // Samples sharing a time fold into what the modes read of them: the extreme for
            // the maximum and the minimum; for the mean, which weighs only the last of them
            // (and the first, when they open the history), the first and the last. Values
            // that change while their time stands still then cannot fill the history.
            // Before the first output the oldest sample is the output: nothing folds.
            if (m_hasOutput && m_mode == MaximumMode) {
                newest.value = std::max(newest.value, value);
                return;
            }
            if (m_hasOutput && m_mode == MinimumMode) {
                newest.value = std::min(newest.value, value);
                return;
            }
            if (m_hasOutput && m_count >= 2 && m_history[m_count - 2].time == time) {
                newest.value = value;
                return;
            }
        }
        if (!makeRoom())
            return;
        m_history[m_count++] = {value, time};
    }
    m_hasSamples = 1;
}

void TimeFilterOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!m_started || rid != InputRid || !std::isfinite(value))
        return;
    SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid));
    if (!entry)
        return;
    take(*entry, value, time);
    addSample(value, time);
    m_time = time;
    m_computed = 0;
}

void TimeFilterOutput::setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept
{
    setValue(static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)), time, rid);
}

double TimeFilterOutput::weightedMean() const noexcept
{
    // Each sample holds from its time to the next sample's, the first one from the window's
    // start; only what lies inside the window [end - window, end] counts, so samples from
    // before the window or after its end weigh nothing instead of a negative amount.
    const std::uint32_t end = m_lastOutput + m_period;
    const std::uint32_t start = end - m_window;
    const std::int64_t length = m_window;
    const auto weight = [&](std::uint32_t i) {
        const std::int64_t from = i == 0 ? 0 : std::max<std::int64_t>(offset(start, m_history[i].time), 0);
        const std::int64_t to = i + 1 < m_count ? std::min(offset(start, m_history[i + 1].time), length) : length;
        return static_cast<double>(std::max<std::int64_t>(to - from, 0));
    };
    double total = 0.0;
    for (std::uint32_t i = 0; i < m_count; ++i)
        total += weight(i);
    if (total <= 0.0)
        return m_history[m_count - 1].value;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < m_count; ++i)
        sum += weight(i) * m_history[i].value;
    if (std::isfinite(sum))
        return sum / total;
    // Values near the largest double: normalised weights keep every partial sum within the
    // samples' range, at the price of some rounding.
    double mean = 0.0;
    for (std::uint32_t i = 0; i < m_count; ++i)
        mean += weight(i) / total * m_history[i].value;
    return mean;
}

void TimeFilterOutput::dropBefore(std::uint32_t cut) noexcept
{
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (offset(cut, m_history[i].time) > 0)
            m_history[kept++] = m_history[i];
    }
    if (kept == 0 && m_count > 0) {
        m_history[0] = m_history[m_count - 1];
        kept = 1;
    }
    m_count = kept;
}

bool TimeFilterOutput::evaluate() noexcept
{
    if (!m_started || !m_hasSamples || m_count == 0)
        return false;
    if (!m_hasOutput) {
        m_output = m_history[0].value;
        m_lastOutput = m_history[0].time;
        m_hasOutput = 1;
        return true;
    }
    if (elapsed(m_lastOutput, m_time) < m_period)
        return false;
    if (m_mode == LatestMode) {
        m_lastOutput = m_time;
        return true;
    }
    if (m_count == 1) {
        m_output = m_history[0].value;
    } else if (m_mode == MeanMode) {
        m_output = weightedMean();
    } else {
        const auto less = [](const Sample& a, const Sample& b) { return a.value < b.value; };
        const Sample* first = m_history.get();
        const Sample* last = first + m_count;
        m_output = (m_mode == MaximumMode ? std::max_element(first, last, less) : std::min_element(first, last, less))->value;
    }
    // The period's end, or the newest sample when that came later.
    const std::uint32_t periodEnd = m_lastOutput + m_period;
    m_lastOutput = elapsed(periodEnd, m_time) > 0 ? m_time : periodEnd;
    dropBefore(m_lastOutput + m_period - m_window);
    return true;
}

bool TimeFilterOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishValue(m_output, m_time);
    return true;
}

bool TimeOutOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case DoubleRecord: {
        const double value = loadReal(payload);
        if (!std::isfinite(value))
            return false;
        m_substitute = value;
        return true;
    }
    case MillisecsRecord:
        m_timeout = std::max(loadU16(payload), MinimumTimeoutMs);
        return true;
    default:
        return false;
    }
}

bool TimeOutOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    return true;
}

void TimeOutOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (rid != InputRid || !std::isfinite(value))
        return;
    if (SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid)))
        take(*entry, value, time);
}

bool TimeOutOutput::calculate() noexcept
{
    const std::uint32_t now = channelClockNow();
    const SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid));
    // Before any value the input's time is 0: the counter's start.
    const std::uint32_t sampled = entry ? entry->time : 0;
    if (elapsed(sampled, now) > m_timeout) {
        m_output = m_substitute;
        m_time = now;
    } else if (!entry || !entry->hasValue) {
        return false;
    } else {
        m_output = entry->value;
        m_time = entry->time;
    }
    publishValue(m_output, m_time);
    return true;
}

bool BitOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case BitmaskRecord:
        m_mask = loadU16(payload);
        return true;
    case LongBitmaskRecord:
        m_mask = loadU32(payload);
        return true;
    default:
        return false;
    }
}

bool BitOutput::init() noexcept
{
    clearSourceValues();
    m_started = 1;
    return true;
}

void BitOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!m_started || rid != InputRid || !std::isfinite(value))
        return;
    SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid));
    if (!entry)
        return;
    if (entry->hasValue && entry->value == value) {
        entry->time = time;
        return;
    }
    const auto bits = static_cast<std::uint32_t>(truncateSaturating<std::int64_t>(value));
    m_result = static_cast<double>(bits & m_mask);
    take(*entry, value, time);
}

bool BitOutput::calculate() noexcept
{
    const SourceEntry* entry = entryAt(m_sources, findSourceByPort(InputRid));
    if (!entry || !entry->hasValue)
        return false;
    m_time = entry->time;
    publishValue(m_result, m_time);
    return true;
}

}   // namespace vzve9
