// The PC's local time as the display's clock takes it: six fields, each sent as one packed
// BCD byte (tens in the high nibble).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

struct ClockFields
{
    int seconds = 0;
    int minutes = 0;
    int hours = 0;   // 0-23
    int day = 1;     // of the month
    int month = 1;   // 1-12
    int year = 2000;
};

// The local time now. Throws std::runtime_error "could not convert calendar time to local
// time" when the system gives no local time.
ClockFields localClockFields();
// The local time of a calendar time; the same failure.
ClockFields localClockFields(std::time_t when);

// Seconds, minutes, hours, day, month and the year less 2000, in packed BCD; each field is
// taken modulo 100 (a year before 2000 counts up from 1900).
std::array<std::uint8_t, 6> toClockBcd(const ClockFields& fields);
