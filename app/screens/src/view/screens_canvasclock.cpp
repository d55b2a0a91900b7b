#include "view/screens_canvasclock.h"

CanvasAnimationClock::CanvasAnimationClock(std::uint32_t reading)
    : m_lastReading(reading), m_clock(reading), m_lastRefresh(reading)
{
}

bool CanvasAnimationClock::advance(std::uint32_t reading)
{
    // Unsigned subtraction: a reading past the wrap still gives the time that passed.
    m_clock += static_cast<std::uint32_t>(reading - m_lastReading);
    m_lastReading = reading;
    if (m_clock - m_lastRefresh < RefreshMs)
        return false;
    m_lastRefresh = m_clock;
    return true;
}
