// Cheap, steadily increasing time stamps that start at the local time of day: milliseconds on
// a 32-bit millisecond timer, and microseconds on a high-resolution counter with the first as
// its fallback. The readings come from a ClockSource so wraps and backward steps can be tested.
#pragma once

#include <cstdint>

namespace kelm {

class ClockSource
{
public:
    virtual ~ClockSource() = default;

    // Milliseconds of a monotonic clock, cut to 32 bits: wraps about every 49.7 days.
    virtual std::uint32_t timerMilliseconds() = 0;
    // A monotonic counter and its ticks per second.
    virtual std::uint64_t counter() = 0;
    virtual std::int64_t counterFrequency() = 0;
    // (hour * 3600 + minute * 60 + second) * 1000 + millisecond of the local wall clock.
    virtual std::uint32_t localTimeOfDayMilliseconds() = 0;
};

// A 64-bit millisecond clock carried across the wraps of a 32-bit reading: the reading's
// distance (modulo 2^32) from the clock's low 32 bits is added. True as long as the clock is
// advanced at least once per wrap of the reading.
constexpr std::uint64_t extendMilliseconds(std::uint64_t clock, std::uint32_t reading)
{
    return clock + static_cast<std::uint32_t>(reading - static_cast<std::uint32_t>(clock));
}

// CLOCK_MONOTONIC (timer and nanosecond counter) and the local wall clock.
ClockSource& systemClockSource();

class TimeOfDayClock
{
public:
    explicit TimeOfDayClock(ClockSource& source = systemClockSource());

    // Bases the clock on the wall clock and returns the time.
    std::uint32_t reset();
    // Keeps counting past midnight; a wrap of the timer re-bases on the wall clock.
    std::uint32_t now();

    // Milliseconds of the timer between the last basing and the last reading.
    std::uint32_t elapsedMilliseconds() const { return m_currentTimer - m_timerAtBase; }

private:
    ClockSource* m_source;
    std::uint32_t m_now = 0;
    std::uint32_t m_base = 0;
    std::uint32_t m_lastTimer = 0;
    std::uint32_t m_currentTimer = 0;
    std::uint32_t m_timerAtBase = 0;
};

class PerformanceClock
{
public:
    explicit PerformanceClock(ClockSource& source = systemClockSource());

    void reset();
    // Microseconds: the local time of day at the last reset plus the time elapsed since.
    std::int64_t now();

    // Milliseconds between the last reset and the last reading.
    double elapsedMilliseconds() const;

    // True when the counter is slower than one tick per microsecond and the timer serves.
    bool usesTimer() const { return m_useTimer; }

private:
    std::uint64_t readMicroseconds();

    ClockSource* m_source;
    std::int64_t m_now = 0;
    std::int64_t m_base = 0;
    std::uint64_t m_last = 0;
    std::uint64_t m_lastCounter = 0;
    std::uint64_t m_current = 0;
    std::uint64_t m_counterAtBase = 0;
    std::int64_t m_frequency = 0;
    std::int64_t m_ticksPerMicrosecond = 0;
    bool m_useTimer = false;
    TimeOfDayClock m_fallback;
};

} // namespace kelm
