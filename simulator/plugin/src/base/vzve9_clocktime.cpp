#include "base/vzve9_clocktime.h"

namespace vzve9 {

std::uint32_t clockTimeToMs(const ClockTime& time) noexcept
{
    return std::uint32_t{time.hours} * 3600000u + std::uint32_t{time.minutes} * 60000u
           + std::uint32_t{time.seconds} * 1000u + std::uint32_t{time.hundredths} * 10u
           + time.millisecondDigit;
}

void clockTimeClear(ClockTime& time) noexcept
{
    time.minutes = 0;
    time.hours = 0;
    time.seconds = 0;
    time.day = 0;
    time.month = 0;
    time.year = 0;
}

}   // namespace vzve9
