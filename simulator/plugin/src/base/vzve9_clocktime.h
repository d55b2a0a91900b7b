// The firmware's packed clock time, a time of day with its date or a duration.
#pragma once

#include <cstdint>

namespace vzve9 {

// Eight bytes in this order; bit 7 of the hours marks a negative duration.
struct ClockTime
{
    std::uint8_t minutes = 0;
    std::uint8_t hours = 0;
    std::uint8_t hundredths = 0;
    std::uint8_t seconds = 0;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint8_t year = 0;          // 0 to 99
    std::uint8_t millisecondDigit = 0;   // 0 to 9

    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};
static_assert(sizeof(ClockTime) == 8);

// hours x 3600000 + minutes x 60000 + seconds x 1000 + hundredths x 10 + millisecond digit.
std::uint32_t clockTimeToMs(const ClockTime& time) noexcept;

// Minutes, hours, seconds and the date to 0; the hundredths and the millisecond digit stay.
void clockTimeClear(ClockTime& time) noexcept;

}   // namespace vzve9
