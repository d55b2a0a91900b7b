#include "link/display_clock.h"

#include <stdexcept>

namespace {

constexpr int Centuries = 100;
constexpr int ClockEpoch = 2000;
constexpr int TmYearBase = 1900;

std::uint8_t packedBcd(int value)
{
    const int twoDigits = ((value % Centuries) + Centuries) % Centuries;
    return static_cast<std::uint8_t>((twoDigits / 10) << 4 | (twoDigits % 10));
}

} // namespace

ClockFields localClockFields()
{
    return localClockFields(std::time(nullptr));
}

ClockFields localClockFields(std::time_t when)
{
    std::tm local{};
    if (when == static_cast<std::time_t>(-1) || localtime_r(&when, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    ClockFields fields;
    fields.seconds = local.tm_sec;
    fields.minutes = local.tm_min;
    fields.hours = local.tm_hour;
    fields.day = local.tm_mday;
    fields.month = local.tm_mon + 1;
    fields.year = local.tm_year + TmYearBase;
    return fields;
}

std::array<std::uint8_t, 6> toClockBcd(const ClockFields& fields)
{
    return {packedBcd(fields.seconds), packedBcd(fields.minutes), packedBcd(fields.hours),
            packedBcd(fields.day),     packedBcd(fields.month),   packedBcd(fields.year - ClockEpoch)};
}
