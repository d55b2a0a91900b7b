/*
 * Turns ClockSource readings into times of day: a clock takes the wall clock as its base at a
 * reset and from then on adds the distance a monotonic reading has covered. It goes back to the
 * wall clock when that reading is seen to fall. PerformanceClock decides once, in its constructor,
 * whether it runs on the counter or hands its work to an embedded TimeOfDayClock. Elapsed times
 * refer to the latest now(), so call that first for a fresh figure.
 */
#include "system/kelm_clock.h"

#include <chrono>
#include <ctime>

namespace kelm {

namespace {

constexpr std::int64_t MicrosecondsPerSecond = 1'000'000;
constexpr std::uint64_t MicrosecondsPerMillisecond = 1'000;
// Counter steps back by less than this are hidden; larger ones re-base the clock.
constexpr std::uint64_t HiddenBackwardStep = 1'000'000;

class SystemClockSource final : public ClockSource
{
public:
    std::uint32_t timerMilliseconds() override
    {
        const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
        return static_cast<std::uint32_t>(ms);
    }

    std::uint64_t counter() override
    {
        const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count());
    }

    std::int64_t counterFrequency() override { return 1'000'000'000; }

    std::uint32_t localTimeOfDayMilliseconds() override
    {
        const auto wall = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
        std::tm local{};
        localtime_r(&seconds, &local);
        // The milliseconds come from the epoch time because std::tm stops at whole seconds.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            wall.time_since_epoch()).count() % 1000;
        const auto second = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
        // Before 1970 the remainder is negative; the wall clock is never there in practice.
        return second * 1000 + static_cast<std::uint32_t>(ms < 0 ? ms + 1000 : ms);
    }
};

} // namespace

ClockSource& systemClockSource()
{
    static SystemClockSource source;
    return source;
}

TimeOfDayClock::TimeOfDayClock(ClockSource& source)
    : m_source(&source)
{
}

std::uint32_t TimeOfDayClock::reset()
{
    m_base = m_source->localTimeOfDayMilliseconds();
    m_timerAtBase = m_lastTimer = m_source->timerMilliseconds();
    return now();
}

std::uint32_t TimeOfDayClock::now()
{
    m_currentTimer = m_source->timerMilliseconds();
    // A reading below the previous one means the 32-bit timer wrapped. The base and the timer are
    // taken afresh together, so elapsedMilliseconds() also restarts near 0.
    if (m_currentTimer < m_lastTimer) {
        m_base = m_source->localTimeOfDayMilliseconds();
        m_timerAtBase = m_lastTimer = m_source->timerMilliseconds();
        m_currentTimer = m_source->timerMilliseconds();
    }
    // With a base of 36,000,000 (10:00), a timer of 5,000 at the base and 5,250 now, this gives
    // 36,000,250.
    m_now = m_base + m_currentTimer - m_timerAtBase;
    m_lastTimer = m_currentTimer;
    return m_now;
}

PerformanceClock::PerformanceClock(ClockSource& source)
    : m_source(&source)
    , m_fallback(source)
{
    m_fallback.reset();
    m_fallback.now();
    m_frequency = m_source->counterFrequency();
    // Whole ticks only: 1,000,000,000 per second gives 1,000, while 999,999 gives 0 and selects
    // the timer.
    m_ticksPerMicrosecond = m_frequency / MicrosecondsPerSecond;
    m_useTimer = m_ticksPerMicrosecond <= 0;
    if (m_useTimer) {
        m_fallback.reset();
    } else {
        reset();
        now();
    }
    now();
}

std::uint64_t PerformanceClock::readMicroseconds()
{
    if (m_useTimer)
        return std::uint64_t{m_source->timerMilliseconds()} * MicrosecondsPerMillisecond;
    std::uint64_t reading = m_source->counter() / static_cast<std::uint64_t>(m_ticksPerMicrosecond);
    // After 5,000,000, a reading of 4,999,990 is returned as 5,000,000. One of 3,000,000 passes
    // through, and now() sees the drop and resets.
    if (reading < m_lastCounter && m_lastCounter - reading < HiddenBackwardStep)
        reading = m_lastCounter;
    m_lastCounter = reading;
    return reading;
}

void PerformanceClock::reset()
{
    // On the timer, the fallback clock measures the elapsed time and is based here too.
    if (m_useTimer)
        m_fallback.reset();
    // With 0 here the next reading cannot count as a backward step, so the new base is the
    // counter's true value.
    m_lastCounter = 0;
    m_base = static_cast<std::int64_t>(m_source->localTimeOfDayMilliseconds()) * 1000;
    m_counterAtBase = m_last = m_current = readMicroseconds();
}

std::int64_t PerformanceClock::now()
{
    if (m_useTimer) {
        // The fallback's milliseconds scaled, so a clock on the timer still advances.
        m_now = static_cast<std::int64_t>(m_fallback.now()) * 1000;
        return m_now;
    }
    m_current = readMicroseconds();
    if (m_current < m_last) {
        reset();
        m_current = readMicroseconds();
    }
    m_last = m_current;
    m_now = m_base + static_cast<std::int64_t>(m_current - m_counterAtBase);
    return m_now;
}

double PerformanceClock::elapsedMilliseconds() const
{
    // On the timer now() leaves m_current untouched, so only the fallback knows the elapsed time.
    if (m_useTimer)
        return static_cast<double>(m_fallback.elapsedMilliseconds());
    return static_cast<double>(m_current - m_counterAtBase) / 1000.0;
}

} // namespace kelm
