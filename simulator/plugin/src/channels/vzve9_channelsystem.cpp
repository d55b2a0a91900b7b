/*
 * Keeps the borrowed bridge to the system state and converts between signed milliseconds and clock
 * records.
 */
#include "channels/vzve9_channelsystem.h"

#include <cstdlib>

namespace vzve9 {

namespace {

ChannelSystem* g_system = nullptr;

constexpr std::int64_t MsPerHour = 3600000;
constexpr std::uint8_t NegativeHours = 0x80;
constexpr std::uint8_t MaxHours = 0x7F;

}   // namespace

void setChannelSystem(ChannelSystem* system) noexcept
{
    g_system = system;
}

ChannelSystem* channelSystem() noexcept
{
    return g_system;
}

// Digits below a hundredth are dropped. For -3725678 ms the fields become 1, 2, 5 and 67, and the
// sign turns the hours into 0x81; clockTimeToSignedMs then gives -3725670.
void msToClockTime(std::int32_t ms, ClockTime& out) noexcept
{
    // In 64 bits: the magnitude of the most negative count does not fit 32.
    const std::int64_t m = std::llabs(static_cast<std::int64_t>(ms));
    std::int64_t hours = m / MsPerHour;
    if (hours > MaxHours) {
        out.hours = MaxHours;
        out.minutes = 59;
        out.seconds = 59;
        out.hundredths = 99;
    } else {
        out.hours = static_cast<std::uint8_t>(hours);
        out.minutes = static_cast<std::uint8_t>(m / 60000 - hours * 60);
        out.seconds = static_cast<std::uint8_t>((m / 1000) % 60);
        out.hundredths = static_cast<std::uint8_t>((m / 10) % 100);
    }
    // The sign goes in after the hours are capped, so the longest negative duration has 0xFF as
    // its hours.
    if (ms < 0)
        out.hours |= NegativeHours;
    out.millisecondDigit = 0;
}

std::int32_t clockTimeToSignedMs(const ClockTime& time) noexcept
{
    const std::int32_t magnitude = time.hundredths * 10 + time.seconds * 1000 + time.minutes * 60000
                                   + (time.hours & MaxHours) * 3600000;
    return (time.hours & NegativeHours) ? -magnitude : magnitude;
}

}   // namespace vzve9
