#include "channels/vzve9_statistics.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_retained.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vzve9 {

namespace {

constexpr std::uint16_t MinRecord = VID_MIN;
constexpr std::uint16_t MaxRecord = VID_MAX;
constexpr std::uint16_t ResetTypeRecord = VID_RESET_TYPE;
constexpr std::uint16_t AverageRecord = VID_AVERAGE;
constexpr std::uint16_t LongCountRecord = VID_LONG_COUNT;
constexpr std::uint16_t RateRecord = VID_RATE;

// The mean's slot: the mean, then the sample count.
constexpr std::uint32_t CountOffset = 8;

std::int32_t loadI32(const void* payload) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
                                     | static_cast<std::uint32_t>(bytes[2]) << 16
                                     | static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Milliseconds from `earlier` to `later`; across the counter's wrap-around too, and 0 for a
// time that went backwards.
std::uint32_t elapsed(std::uint32_t earlier, std::uint32_t later) noexcept
{
    const std::uint32_t difference = later - earlier;
    return difference > 0x7FFFFFFFu ? 0 : difference;
}

// mean + (value - mean) / divisor, also where the difference alone leaves the range of a
// double while the new mean, lying between the two, does not.
double movedMean(double mean, double value, double divisor) noexcept
{
    const double moved = mean + (value - mean) / divisor;
    return std::isfinite(moved) ? moved : mean + (value / divisor - mean / divisor);
}

}   // namespace

bool ResettableOutput::takeResetMode(const void* payload) noexcept
{
    const std::uint16_t mode = loadU16(payload);
    if (mode > MaxResetMode)
        return false;
    m_resetMode = static_cast<std::uint8_t>(mode);
    return true;
}

SourceEntry* ResettableOutput::inputEntry() noexcept
{
    const std::int16_t at = findSourceByPort(InputRid);
    return at < 0 ? nullptr : &m_sources[static_cast<std::size_t>(at)];
}

void ResettableOutput::resetInput(double value, std::uint32_t time) noexcept
{
    if (m_sources.size() < 2)
        return;
    const std::int16_t at = findSourceByPort(ResetRid);
    if (at < 0)
        return;
    SourceEntry& reset = m_sources[static_cast<std::size_t>(at)];
    const bool had = reset.hasValue != 0;
    const double before = reset.value;
    bool restarts = false;
    switch (m_resetMode) {
    case 0:
        restarts = had && value != 0.0 && before == 0.0;
        break;
    case 1:
        restarts = had && value == 0.0 && before != 0.0;
        break;
    case 2:
        restarts = value != 0.0;
        break;
    default:
        restarts = value == 0.0;
        break;
    }
    if (restarts) {
        if (SourceEntry* input = inputEntry())
            input->hasValue = 0;
        restart();
    }
    reset.previous = reset.value;
    reset.value = value;
    reset.time = time;
    reset.hasValue = 1;
}

bool ResettableOutput::publishStatistic(double value) noexcept
{
    const SourceEntry* input = inputEntry();
    if (!m_started || !input || !input->hasValue)
        return false;
    m_time = input->time;
    publishValue(value, m_time);
    return true;
}

ExtremeOutput::ExtremeOutput(const char* name, std::uint16_t channelIndex, bool minimum) noexcept
    : ResettableOutput(name, channelIndex), m_minimum(minimum)
{
}

bool ExtremeOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId == ResetTypeRecord)
        return takeResetMode(payload);
    if (recordId != (m_minimum ? MinRecord : MaxRecord))
        return false;
    const double value = loadReal(payload);
    if (!std::isfinite(value))
        return false;
    m_extreme = value;
    return true;
}

bool ExtremeOutput::init() noexcept
{
    clearSourceValues();
    if (m_minimum && m_sources.empty()) {
        m_started = 0;
        return false;
    }
    if (retained && retainedIsValid()) {
        m_extreme = retainedReadReal(retainedOffset);
        if (SourceEntry* input = inputEntry())
            input->hasValue = 1;
    }
    m_started = 1;
    return true;
}

void ExtremeOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!m_started || !std::isfinite(value))
        return;
    if (rid == ResetRid) {
        resetInput(value, time);
        return;
    }
    SourceEntry* input = rid == InputRid ? inputEntry() : nullptr;
    if (!input)
        return;
    const double old = m_extreme;
    if (!input->hasValue) {
        m_extreme = value;
        input->hasValue = 1;
    } else {
        m_extreme = m_minimum ? std::min(m_extreme, value) : std::max(m_extreme, value);
    }
    input->previous = input->value;
    input->value = value;
    input->time = time;
    if (retained && m_extreme != old)
        retainedWrite(retainedOffset, &m_extreme, sizeof m_extreme);
}

bool ExtremeOutput::calculate() noexcept
{
    return publishStatistic(m_extreme);
}

bool AverageOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case ResetTypeRecord:
        return takeResetMode(payload);
    case AverageRecord: {
        const double value = loadReal(payload);
        if (!std::isfinite(value))
            return false;
        m_mean = value;
        return true;
    }
    case LongCountRecord: {
        const std::int32_t count = loadI32(payload);
        if (count < 0)
            return false;
        m_count = count;
        return true;
    }
    default:
        return false;
    }
}

bool AverageOutput::init() noexcept
{
    clearSourceValues();
    if (m_sources.empty()) {
        m_started = 0;
        return false;
    }
    if (retained && retainedIsValid()) {
        m_mean = retainedReadReal(retainedOffset);
        const auto count = static_cast<std::int32_t>(retainedRead(retainedOffset + CountOffset));
        m_count = std::max<std::int32_t>(count, 0);
        if (SourceEntry* input = inputEntry()) {
            input->hasValue = 1;
            input->time = 0;
        }
    }
    m_started = 1;
    return true;
}

void AverageOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!m_started || !std::isfinite(value))
        return;
    if (rid == ResetRid) {
        resetInput(value, time);
        return;
    }
    SourceEntry* input = rid == InputRid ? inputEntry() : nullptr;
    if (!input)
        return;
    input->hasValue = 1;
    const double old = m_mean;
    if (m_count == 0) {
        m_mean = value;
        m_count = 1;
    } else if (m_count <= FullCount) {
        ++m_count;
        m_mean = movedMean(m_mean, value, m_count);
    } else {
        m_mean = movedMean(m_mean, value, 1048576.0);
    }
    input->previous = input->value;
    input->value = value;
    input->time = time;
    if (retained && m_mean != old) {
        retainedWrite(retainedOffset, &m_mean, sizeof m_mean);
        retainedWrite(retainedOffset + CountOffset, &m_count, sizeof m_count);
    }
}

bool AverageOutput::calculate() noexcept
{
    return publishStatistic(m_mean);
}

void IntegralOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (rid != 1 || !std::isfinite(value))
        return;
    const std::int16_t at = findSourceByPort(1);
    if (at < 0)
        return;
    SourceEntry& input = m_sources[static_cast<std::size_t>(at)];
    input.previous = input.value;
    input.time = m_time;
    input.value = value;
    m_time = time;
    if (!input.hasValue) {
        input.hasValue = 1;
        return;
    }
    // A pass republishes its sample with the same time, which adds nothing.
    const double interval = elapsed(input.time, m_time);
    double area = (input.previous + value) * interval / 2000.0;
    if (!std::isfinite(area))
        area = (input.previous / 2000.0 + value / 2000.0) * interval;
    // An integral beyond what a double holds stays where it was rather than turning into an
    // infinity that no later sample could bring back.
    const double integral = m_integral + area;
    if (!std::isfinite(integral))
        return;
    m_integral = integral;
    keep(value);
}

bool IntegralOutput::calculate() noexcept
{
    if (!m_started)
        return false;
    publishValue(m_integral, m_time);
    return true;
}

bool IntegratorOutput::init() noexcept
{
    clearSourceValues();
    if (retained && retainedIsValid())
        m_integral = retainedReadReal(retainedOffset);
    m_started = 1;
    return true;
}

void IntegratorOutput::keep(double) noexcept
{
    if (retained)
        retainedWrite(retainedOffset, &m_integral, sizeof m_integral);
}

bool OdometerOutput::init() noexcept
{
    clearSourceValues();
    m_integral = retainedReadReal(RetainedOffset);
    m_started = 1;
    return true;
}

void OdometerOutput::keep(double value) noexcept
{
    if (value != 0.0)
        retainedWrite(RetainedOffset, &m_integral, sizeof m_integral);
}

bool DifferentiatorOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != RateRecord)
        return false;
    const double seconds = loadReal(payload);
    if (!std::isfinite(seconds) || seconds < 0.0)
        return false;
    m_window = seconds * 1000.0;
    return true;
}

bool DifferentiatorOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    m_started = 1;
    return true;
}

void DifferentiatorOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (rid != 1 || !std::isfinite(value))
        return;
    if (m_head < 0) {
        m_head = 0;
        m_history[0] = {value, time};
        return;
    }
    // Also drops the same sample republished by the next pass, and times that went back.
    const std::uint32_t sinceHead = time - m_history[static_cast<std::size_t>(m_head)].time;
    if (sinceHead < MinSpacingMs || sinceHead > 0x7FFFFFFFu)
        return;
    m_head = static_cast<std::int16_t>((m_head + 1) % HistorySize);
    if (m_tail == m_head)
        m_tail = static_cast<std::int16_t>((m_tail + 1) % HistorySize);
    if (m_filling && m_head == 0)
        m_filling = 0;
    m_history[static_cast<std::size_t>(m_head)] = {value, time};
    m_computed = 0;
}

bool DifferentiatorOutput::evaluate() noexcept
{
    if (!m_started)
        return false;
    if (m_computed)
        return true;
    if (m_filling)
        return false;
    const Sample& head = m_history[static_cast<std::size_t>(m_head)];
    const auto before = [](int i) { return static_cast<std::int16_t>((i + HistorySize - 1) % HistorySize); };
    // The tail becomes the newest sample at least a window older than the head.
    int young = -1;
    for (int i = m_tail;; i = (i + 1) % HistorySize) {
        if (static_cast<double>(head.time - m_history[static_cast<std::size_t>(i)].time) < m_window) {
            young = i;
            break;
        }
        if (i == m_head)
            break;
    }
    if (young < 0)
        m_tail = before(m_head);
    else if (before(young) != m_head)
        m_tail = before(young);
    const Sample& tail = m_history[static_cast<std::size_t>(m_tail)];
    const std::uint32_t span = head.time - tail.time;
    double rate = 0.0;
    if (span != 0) {
        rate = (head.value - tail.value) * 1000.0 / span;
        if (!std::isfinite(rate))
            rate = (head.value / span - tail.value / span) * 1000.0;
        // Faster than a double holds: nothing to publish until the samples allow.
        if (!std::isfinite(rate))
            return false;
    }
    m_derivative = rate;
    m_time = head.time;
    return true;
}

bool DifferentiatorOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishValue(m_derivative, m_time);
    return true;
}

}   // namespace vzve9
