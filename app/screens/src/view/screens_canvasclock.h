// The canvas's animation clock, without a window: milliseconds summed from the differences of
// 32-bit millisecond readings, so that the reading's wrap (every 49.7 days) changes nothing,
// and the rule that re-renders an animated page at most every RefreshMs.
#pragma once

#include <cstdint>

class CanvasAnimationClock
{
public:
    static constexpr std::int64_t RefreshMs = 500;

    // The clock and the last refresh start at the reading.
    explicit CanvasAnimationClock(std::uint32_t reading);

    // Adds the time since the previous reading (modulo 2^32). True when at least RefreshMs
    // have passed since the last refresh, which then becomes now.
    bool advance(std::uint32_t reading);

    std::int64_t clock() const noexcept { return m_clock; }
    std::int64_t lastRefresh() const noexcept { return m_lastRefresh; }

private:
    std::uint32_t m_lastReading;
    std::int64_t m_clock;
    std::int64_t m_lastRefresh;
};
