// Dates and times: the value the library passes around, the current time, the pattern
// language that turns a value into text, and the readers of date texts found in the
// metadata of logs written by other tools.
//
// Every function is re-entrant and may run on any thread.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <ctime>
#include <string_view>

namespace kelm {

// A Julian day number (2000-01-01 is 2451545) and the nanoseconds since that midnight,
// always a whole number of microseconds. Two zeros are the empty value that failed parsers
// return. Days of the years 1400 to 9999 are valid.
struct DateTime
{
    static constexpr std::int64_t FirstDay = 2232400;    // 1400-01-01
    static constexpr std::int64_t LastDay = 5373484;     // 9999-12-31

    std::int64_t day = 0;
    std::int64_t timeOfDay = 0;

    bool isEmpty() const { return day == 0 && timeOfDay == 0; }
    bool hasValidDay() const { return day >= FirstDay && day <= LastDay; }

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// File time: 100-nanosecond intervals since 1601-01-01 00:00 UTC, as one signed number.
constexpr std::int64_t FileTimeUnitsPerSecond = 10000000;
constexpr std::int64_t FileTimeUnitsPerDay = 86400 * FileTimeUnitsPerSecond;
constexpr std::int64_t FileTimeOfUnixEpoch = 116444736000000000;   // 1970-01-01 00:00 UTC

// The current time to the second; std::runtime_error when the C library cannot convert it
// ("could not convert calendar time to local time" / "... to UTC time").
DateTime nowLocal();
DateTime nowUtc();

// The current UTC time as file time, to the clock's resolution or to the millisecond.
std::int64_t nowFileTime();
std::int64_t nowUtcFileTime();

// The instant to the microsecond (earlier instants round down); 0 gives the empty value.
DateTime fromFileTime(std::int64_t fileTime);
// The reverse: the empty value and days outside the valid years give 0.
std::int64_t toFileTime(const DateTime& value);

// The value as text by a pattern of letter runs:
//   M / MM / MMM / MMMM   month, two-digit month, "Jan", "January"; five or more M: nothing
//   d / dd                day, two-digit day; three or more d: nothing
//   y of any length       the full year
//   h m s / hh mm ss      hours, minutes, seconds, one or two digits; three or more: nothing
//   f / ff...             microseconds without / with trailing zeros ("25" / "250000")
// Every other character is copied; bytes above 127 are read as the system ANSI code page.
// A null pattern gives "15 Mar 2024, 9:05". The empty value formats as 2000-01-01; a day
// outside the valid years gives the empty text.
String FormatDateTime(const DateTime& value, const char* pattern = nullptr);

// "yyyyMMddThhmmss", the stamp in log file names.
String timestampText(const DateTime& value);

String nowUtcText();
String nowLocalText();

// "15 March 2024 14:30" and "March 15, 2024 14:30:05": a day of one or two digits, an English
// month name, a four-digit year, optionally hours, minutes and seconds; the date parts are
// separated by runs of ",-./\" and white space, the time parts by colons or white space. The
// whole text must match and the date must exist. The time is added as a duration, so
// "31 Dec 2024 24:00" is the next midnight. A failure gives the empty value and clears the
// flag; these readers never throw.
DateTime parseDayMonthYear(const String& text, bool* ok = nullptr);
DateTime parseMonthDayYear(const String& text, bool* ok = nullptr);

// "2024-03-15 14:30:05.250" (date, one space, time of day with an optional fraction): a
// four-digit year, a month of one or two digits or an English month name, a day of one or
// two digits; hours of one or two digits (after a "-" they count back from midnight, from
// 24 on they carry into the next day), minutes, then optionally seconds and a fraction
// after a dot. Any other text fails before a field is read. With a flag a failure gives the
// empty value and clears it; without one the exception reaches the caller: a bad_cast for
// a malformed text, a std::out_of_range for a date that does not exist (an unknown month
// name included) or a time outside the calendar.
DateTime parseIsoDateTime(const String& text, bool* ok = nullptr);

// 1 to 12 for "jan"/"january" ... "dec"/"december" in any letter case, else 0.
int monthFromName(const String& name);
int monthFromName(std::string_view ansi);
inline int monthFromName(const char* ansi)
{
    return monthFromName(std::string_view(ansi == nullptr ? "" : ansi));
}

namespace detail {
// The conversions behind nowLocal and nowUtc, for one calendar time.
DateTime localDateTimeOf(std::time_t time);
DateTime utcDateTimeOf(std::time_t time);
} // namespace detail

} // namespace kelm
