// The simulation clock: one plug-in tick per elapsed millisecond of a 32-bit millisecond
// source, at most MaxTicks per timer event. Beyond that real time is dropped, so simulated
// time runs slower after a stall instead of racing to catch up.
#pragma once

#include "system/kelm_clock.h"

#include <cstdint>

namespace righost {

class TickClock
{
public:
    static constexpr std::uint64_t MaxTicks = 20;

    explicit TickClock(kelm::ClockSource& source) : m_source(source) { restart(); }

    // The clock and the last tick time both become the current reading.
    void restart()
    {
        m_clock = extend();
        m_lastTick = m_clock;
    }
    // The ticks owed since the last call (or restart): min(elapsed, MaxTicks).
    std::uint64_t ticksDue()
    {
        m_clock = extend();
        const std::uint64_t elapsed = m_clock - m_lastTick;
        m_lastTick = m_clock;
        return elapsed < MaxTicks ? elapsed : MaxTicks;
    }
    std::uint64_t now() const { return m_clock; }

private:
    std::uint64_t extend() { return kelm::extendMilliseconds(m_clock, m_source.timerMilliseconds()); }

    kelm::ClockSource& m_source;
    std::uint64_t m_clock = 0;
    std::uint64_t m_lastTick = 0;
};

} // namespace righost
