/*
 * Converts between DateTime's Julian day with nanoseconds and file times, calendar fields and
 * text. Calendar readings of the clock pass through the C library's tm, while file times and Boost
 * durations are split into day and time of day by floor division. Formatting breaks a value into
 * Fields once and then writes one run of pattern letters at a time. The text readers check the
 * shape with a regular expression, have Boost add the time of day to the date, and refuse a result
 * outside the valid years. Expressions and the reference point are function-local statics, built
 * once on first use.
 */
#include "data/kelm_datetime.h"

#include "base/kelm_codepage.h"
#include "text/kelm_stringconvert.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <boost/regex.hpp>

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>

namespace kelm {

namespace {

namespace greg = boost::gregorian;
namespace pt = boost::posix_time;

// Must remain the day number of the anchor date in fromPtime, which counts from it.
constexpr std::int64_t DayOf2000 = 2451545;
// Day on which file time 0 falls; both file time conversions count from here.
constexpr std::int64_t DayOf1601 = 2305814;
constexpr std::int64_t NanosecondsPerMicrosecond = 1000;
constexpr std::int64_t MicrosecondsPerSecond = 1000000;
constexpr std::int64_t MicrosecondsPerMinute = 60 * MicrosecondsPerSecond;
constexpr std::int64_t MicrosecondsPerHour = 60 * MicrosecondsPerMinute;
constexpr std::int64_t MicrosecondsPerDay = 24 * MicrosecondsPerHour;
constexpr std::int64_t FileTimeUnitsPerMicrosecond = 10;

constexpr std::array<const wchar_t*, 12> MonthAbbreviations = {
    L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
    L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
constexpr std::array<const wchar_t*, 12> MonthNames = {
    L"January", L"February", L"March",     L"April",   L"May",      L"June",
    L"July",    L"August",   L"September", L"October", L"November", L"December"};

// Floor division, so that instants before a reference fall into the day before.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    // C++ division truncates towards zero, so a negative remainder means the quotient is one too
    // high: -1 / 10 gives 0, corrected to -1. This holds for positive divisors only.
    const std::int64_t quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

// The partner of floorDiv: the result lies in 0 to divisor - 1, and quotient * divisor + rest
// gives the value back.
std::int64_t floorMod(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// Microseconds may be negative or exceed a day; the surplus moves into the day number so that
// timeOfDay stays within one day. With -1 the result is the day before sinceDay at 86399999999
// microseconds.
DateTime fromMicroseconds(std::int64_t sinceDay, std::int64_t microseconds)
{
    return {sinceDay + floorDiv(microseconds, MicrosecondsPerDay),
            floorMod(microseconds, MicrosecondsPerDay) * NanosecondsPerMicrosecond};
}

// Counted from a fixed point rather than through the point's date, which would refuse (or
// misread) instants that a duration has pushed past the calendar's last year.
DateTime fromPtime(const pt::ptime& point)
{
    // The point must not be a special value such as not-a-date-time, since its difference from the
    // anchor would be no usable count. parseIsoOrThrow tests for that before calling.
    static const pt::ptime anchor(greg::date(2000, 1, 1));
    return fromMicroseconds(DayOf2000, (point - anchor).total_microseconds());
}

// Does not check the date; callers pass fields that come from the C library.
std::int64_t dayNumber(unsigned year, unsigned month, unsigned day)
{
    return greg::gregorian_calendar::day_number(greg::gregorian_calendar::ymd_type(
        static_cast<unsigned short>(year), static_cast<unsigned short>(month),
        static_cast<unsigned short>(day)));
}

DateTime fromCalendarFields(const std::tm& fields)
{
    // No carry into the day is needed, because the C library delivers hours of 0 to 23.
    const std::int64_t seconds = fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
    // A tm counts years from 1900 and months from 0, so 124 and 2 stand for March 2024.
    return {dayNumber(static_cast<unsigned>(fields.tm_year + 1900),
                      static_cast<unsigned>(fields.tm_mon + 1), static_cast<unsigned>(fields.tm_mday)),
            seconds * MicrosecondsPerSecond * NanosecondsPerMicrosecond};
}

// ---- formatting -------------------------------------------------------------------------

struct Fields
{
    int year = 0;
    // Runs from 1 to 12; the month name tables are indexed with month - 1.
    int month = 0;
    int day = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t fraction = 0;   // microseconds
};

// Expects a day already checked against the valid years and a time of day that is not negative.
Fields fieldsOf(std::int64_t day, std::int64_t timeOfDay)
{
    const auto ymd = greg::gregorian_calendar::from_day_number(
        static_cast<greg::gregorian_calendar::date_int_type>(day));
    const std::int64_t microseconds = timeOfDay / NanosecondsPerMicrosecond;
    Fields fields;
    fields.year = ymd.year;
    fields.month = ymd.month;
    fields.day = ymd.day;
    // Hours need no modulo because the time is below one day, whereas minutes and seconds are
    // totals reduced by 60. For 52205250000 microseconds this gives 14 hours, 870 % 60 = 30
    // minutes, 52205 % 60 = 5 seconds and a fraction of 250000.
    fields.hours = microseconds / MicrosecondsPerHour;
    fields.minutes = microseconds / MicrosecondsPerMinute % 60;
    fields.seconds = microseconds / MicrosecondsPerSecond % 60;
    fields.fraction = microseconds % MicrosecondsPerSecond;
    return fields;
}

String decimal(std::int64_t value)
{
    return String(std::to_wstring(value));
}

// Never cuts a longer number short.
String zeroFilled(std::int64_t value, std::size_t width)
{
    std::wstring digits = std::to_wstring(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), L'0');
    return String(digits);
}

String fractionDigits(std::int64_t microseconds, bool trimmed)
{
    // Padding to six digits comes before trimming because leading zeros carry the place value: 50
    // microseconds become "000050" and then "00005", not "5".
    std::wstring digits = zeroFilled(microseconds, 6).ToStdWstring();
    if (trimmed) {
        const std::size_t last = digits.find_last_not_of(L'0');
        // A fraction of zero has no other digit to stop at, so one "0" is kept rather than an
        // empty text.
        digits.erase(last == std::wstring::npos ? 1 : last + 1);
    }
    return String(digits);
}

// One or two digits for a run of one or two letters; longer runs write nothing.
void appendShortNumber(String& out, std::int64_t value, std::size_t run)
{
    if (run == 1)
        out += decimal(value);
    else if (run == 2)
        out += zeroFilled(value, 2);
}

// Writes one run of equal letters. The letter picks the field and the run length its form, so
// upper-case M (month) and lower-case m (minutes) must stay distinct.
void appendRun(String& out, wchar_t letter, std::size_t run, const Fields& fields)
{
    switch (letter) {
    case L'M':
        if (run <= 2)
            appendShortNumber(out, fields.month, run);
        else if (run == 3)
            out += MonthAbbreviations[static_cast<std::size_t>(fields.month - 1)];
        else if (run == 4)
            out += MonthNames[static_cast<std::size_t>(fields.month - 1)];
        return;
    case L'd':
        appendShortNumber(out, fields.day, run);
        return;
    case L'y':
        out += decimal(fields.year);
        return;
    case L'h':
        appendShortNumber(out, fields.hours, run);
        return;
    case L'm':
        appendShortNumber(out, fields.minutes, run);
        return;
    case L's':
        appendShortNumber(out, fields.seconds, run);
        return;
    case L'f':
        out += fractionDigits(fields.fraction, run == 1);
        return;
    default:
        // Separators and unknown letters are copied at full run length, which is how the "T" in
        // the file name stamp gets through.
        out += String(run, letter);
        return;
    }
}

// ---- parsing ----------------------------------------------------------------------------

// The two expressions are kept character for character: the class ",-\/" is the range from
// "," to "/", so "." separates date parts too.
const boost::wregex& dayFirstExpression()
{
    // Groups 1 to 3 are day, month and year, 4 to 6 the time. Hours and minutes share one optional
    // group, so hours alone do not match. The month is any word, so "15 03 2024" passes here and
    // fails later in monthFromName.
    static const boost::wregex expression(
        LR"re((\d{1,2})[,-\/\\\s]+(\w+)[,-\/\\\s]+(\d{4})(?:[,-\/\\\s]+(\d{1,2})[:\s]+(\d{1,2})(?:[:\s]+(\d{1,2}))?)?)re");
    return expression;
}

const boost::wregex& monthFirstExpression()
{
    // Only the first two groups change places against dayFirstExpression; year and time keep their
    // numbers, which parseWithExpression relies on.
    static const boost::wregex expression(
        LR"re((\w+)[,-\/\\\s]+(\d{1,2})[,-\/\\\s]+(\d{4})(?:[,-\/\\\s]+(\d{1,2})[:\s]+(\d{1,2})(?:[:\s]+(\d{1,2}))?)?)re");
    return expression;
}

DateTime failed(bool* ok)
{
    if (ok != nullptr)
        *ok = false;
    return DateTime{};
}

DateTime succeeded(const DateTime& value, bool* ok)
{
    if (ok != nullptr)
        *ok = true;
    return value;
}

// The match holds pointers into the searched text, so that text must outlive it.
String groupText(const boost::wcmatch& match, int group)
{
    return String(match[group].first, static_cast<std::size_t>(match.length(group)));
}

// An absent group reads as 0.
bool readNumber(const boost::wcmatch& match, int group, unsigned& value)
{
    // Set before the test so that a date without a time, or a time without seconds, yields zeros
    // and still counts as read.
    value = 0;
    if (!match[group].matched)
        return true;
    bool read = false;
    value = StringToUInt32(groupText(match, group), &read, 10);
    return read;
}

bool isValidDate(unsigned year, unsigned month, unsigned day)
{
    // The ranges are tested first because the month length below is only meaningful for a real
    // month and the values are narrowed to short.
    if (year < 1400 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // Catches days that the plain range lets through: 29 February 2023 fails as that month ends on
    // the 28th.
    return day <= greg::gregorian_calendar::end_of_month_day(static_cast<unsigned short>(year),
                                                             static_cast<unsigned short>(month));
}

// The body shared by both metadata readers. The caller names the groups holding day and month,
// which must fit the expression it passes.
DateTime parseWithExpression(const String& text, bool* ok, const boost::wregex& expression,
                             int dayGroup, int monthGroup)
{
    constexpr int YearGroup = 3;
    constexpr int HoursGroup = 4;
    constexpr int MinutesGroup = 5;
    constexpr int SecondsGroup = 6;

    const wchar_t* const begin = text.wc_str();
    boost::wcmatch match;
    // The whole text has to match, so leading or trailing characters make it fail.
    if (!boost::regex_match(begin, begin + text.length(), match, expression))
        return failed(ok);

    unsigned day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
    if (!readNumber(match, dayGroup, day) || !readNumber(match, YearGroup, year) ||
        !readNumber(match, HoursGroup, hours) || !readNumber(match, MinutesGroup, minutes) ||
        !readNumber(match, SecondsGroup, seconds))
        return failed(ok);

    const int month = monthFromName(groupText(match, monthGroup));
    // Must precede the construction of greg::date, which throws for a date that does not exist,
    // while these readers report failure through the flag.
    if (month == 0 || !isValidDate(year, static_cast<unsigned>(month), day))
        return failed(ok);

    // The time is not limited to clock values: 10:75 becomes 11:15, and 24:00 moves to the next
    // day.
    const pt::ptime point(greg::date(static_cast<unsigned short>(year),
                                        static_cast<unsigned short>(month),
                                        static_cast<unsigned short>(day)),
                             pt::hours(hours) + pt::minutes(minutes) + pt::seconds(seconds));
    const DateTime value = fromPtime(point);
    // Only hours added to the last day of 9999 get here; such a value would not format.
    if (!value.hasValidDay())
        return failed(ok);
    return succeeded(value, ok);
}

// Only the documented form reaches Boost: its field reader overflows a signed integer on a
// long digit run after a character below '0', and its separators would glue malformed
// fields together. Digits are ASCII ranges, not \d, which may match other scripts' digits.
const boost::wregex& isoShape()
{
    static const boost::wregex expression(
        LR"re([0-9]{4}-(?:[0-9]{1,2}|[A-Za-z]{3,9})-[0-9]{1,2} -?[0-9]{1,2}:[0-9]{1,2}(?::[0-9]{1,2}(?:\.[0-9]+)?)?)re");
    return expression;
}

// Reports each failure by an exception; parseIsoDateTime decides whether it reaches the caller.
DateTime parseIsoOrThrow(const String& text)
{
    const wchar_t* const begin = text.wc_str();
    // Uses the same exception type for a malformed text that Boost's own number conversion throws,
    // so callers handle one kind.
    if (!boost::regex_match(begin, begin + text.length(), isoShape()))
        throw boost::bad_lexical_cast();
    const pt::ptime point = pt::time_from_string(text.toAnsi());
    // The parser checks the date but not where the time of day carries it; a value outside
    // the calendar would neither format nor convert.
    if (point.is_special())
        throw greg::bad_year();
    const DateTime value = fromPtime(point);
    if (!value.hasValidDay())
        throw greg::bad_year();
    return value;
}

} // namespace

// ---- the current time -------------------------------------------------------------------

namespace detail {

DateTime localDateTimeOf(std::time_t time)
{
    // The re-entrant call fills this local structure instead of a buffer shared between threads.
    std::tm fields{};
    if (localtime_r(&time, &fields) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    return fromCalendarFields(fields);
}

DateTime utcDateTimeOf(std::time_t time)
{
    std::tm fields{};
    if (gmtime_r(&time, &fields) == nullptr)
        throw std::runtime_error("could not convert calendar time to UTC time");
    return fromCalendarFields(fields);
}

} // namespace detail

DateTime nowLocal()
{
    return detail::localDateTimeOf(std::time(nullptr));
}

DateTime nowUtc()
{
    return detail::utcDateTimeOf(std::time(nullptr));
}

std::int64_t nowFileTime()
{
    using FileTimeUnits = std::chrono::duration<std::int64_t, std::ratio<1, FileTimeUnitsPerSecond>>;
    // The system clock counts from 1970, so the file time of that moment is added to shift the
    // origin to 1601.
    const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
    return FileTimeOfUnixEpoch + std::chrono::floor<FileTimeUnits>(sinceUnixEpoch).count();
}

std::int64_t nowUtcFileTime()
{
    const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Dropping the finer part first makes the result a multiple of 10000 file time units, one
    // millisecond each.
    const std::int64_t milliseconds =
        std::chrono::floor<std::chrono::milliseconds>(sinceUnixEpoch).count();
    return FileTimeOfUnixEpoch + milliseconds * (FileTimeUnitsPerSecond / 1000);
}

DateTime fromFileTime(std::int64_t fileTime)
{
    // Zero stands for "no time" here, although by counting it would be midnight of 1601-01-01. As
    // a worked value, 116444736000000000 is 134774 whole days, giving day 2440588, 1970-01-01.
    if (fileTime == 0)
        return DateTime{};
    // Floored to whole microseconds; a signed count, so times before 1601 stay before it.
    return fromMicroseconds(DayOf1601, floorDiv(fileTime, FileTimeUnitsPerMicrosecond));
}

std::int64_t toFileTime(const DateTime& value)
{
    if (value.isEmpty() || !value.hasValidDay())
        return 0;
    // Days before 1601 give negative results. The last valid day lies 3067670 days after 1601,
    // about 2.65e18 units, which fits the signed 64-bit type.
    return (value.day - DayOf1601) * FileTimeUnitsPerDay +
           floorDiv(value.timeOfDay, 100);
}

// ---- text -------------------------------------------------------------------------------

String FormatDateTime(const DateTime& value, const char* pattern)
{
    // Only the day is replaced, so a value with day 0 and a time of day prints that time on
    // 2000-01-01.
    const std::int64_t day = value.day == 0 ? DayOf2000 : value.day;
    // Has to come before fieldsOf, whose month is used as a table index without a further check.
    if (day < DateTime::FirstDay || day > DateTime::LastDay)
        return String();
    const Fields fields = fieldsOf(day, value.timeOfDay);

    if (pattern == nullptr) {
        return String(L"%1 %2 %3, %4:%5")
            .arg(decimal(fields.day))
            .arg(MonthAbbreviations[static_cast<std::size_t>(fields.month - 1)])
            .arg(decimal(fields.year))
            .arg(decimal(fields.hours))
            .arg(zeroFilled(fields.minutes, 2));
    }

    const std::wstring letters = AnsiToWide(pattern);
    String out;
    // Splits the pattern into runs of one repeated letter: "yyyyMMdd" gives y four times, M twice
    // and d twice. There is no escape for literal text, so a d, h or other field letter inside a
    // word is replaced too.
    for (std::size_t i = 0; i < letters.size();) {
        const wchar_t letter = letters[i];
        std::size_t run = 1;
        while (i + run < letters.size() && letters[i + run] == letter)
            ++run;
        appendRun(out, letter, run, fields);
        i += run;
    }
    return out;
}

String timestampText(const DateTime& value)
{
    // Gives "20240315T143005" for 15 March 2024, 14:30:05; the fixed width makes such stamps sort
    // by time.
    return FormatDateTime(value, "yyyyMMddThhmmss");
}

String nowUtcText()
{
    return FormatDateTime(nowUtc());
}

String nowLocalText()
{
    return FormatDateTime(nowLocal());
}

DateTime parseDayMonthYear(const String& text, bool* ok)
{
    // Group numbers are those of the expression: day first, month second.
    return parseWithExpression(text, ok, dayFirstExpression(), 1, 2);
}

DateTime parseMonthDayYear(const String& text, bool* ok)
{
    return parseWithExpression(text, ok, monthFirstExpression(), 2, 1);
}

DateTime parseIsoDateTime(const String& text, bool* ok)
{
    // Without a flag there is no other way to tell a failure from a value, so the exception is
    // left to pass.
    if (ok == nullptr)
        return parseIsoOrThrow(text);
    try {
        return succeeded(parseIsoOrThrow(text), ok);
    } catch (const std::exception&) {
        return failed(ok);
    }
}

int monthFromName(const String& name)
{
    // The view is used only within this expression, while a temporary returned by toAnsi still
    // exists.
    return monthFromName(std::string_view(name.toAnsi()));
}

int monthFromName(std::string_view ansi)
{
    struct Entry
    {
        std::string_view name;
        int month;
    };
    // Names are compared whole, in lower case: "sept" or "janu" is not found, and new entries must
    // be written in lower case.
    static constexpr Entry Names[] = {
        {"jan", 1},  {"january", 1},   {"feb", 2},  {"february", 2}, {"mar", 3},
        {"march", 3}, {"apr", 4},      {"april", 4}, {"may", 5},      {"jun", 6},
        {"june", 6},  {"jul", 7},      {"july", 7},  {"aug", 8},      {"august", 8},
        {"sep", 9},   {"september", 9}, {"oct", 10}, {"october", 10}, {"nov", 11},
        {"november", 11}, {"dec", 12}, {"december", 12}};

    // ASCII only: what the "C" locale does, whatever locale the process has chosen since.
    std::string lower(ansi);
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    for (const Entry& entry : Names) {
        if (entry.name == lower)
            return entry.month;
    }
    // Zero is no month, so callers can test for it before using the result as one.
    return 0;
}

} // namespace kelm
