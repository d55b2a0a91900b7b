/*
 * Checks conversions between calendar dates and the library's value, which holds a day count and
 * the nanoseconds within that day: to and from text, to and from file times, and from the system
 * clock. Expected dates come mostly from at(), which counts days through Boost, so results are
 * compared with an independent calendar. The two parsers that read month names share one table
 * type and checkParser, while the ISO parser has its own loops because it throws when it is given
 * no flag. The clock tests set a fixed time zone first, since local results depend on it.
 */
#include "data/kelm_datetime.h"
#include "base/kelm_string.h"

#include "testsupport.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

using kelm::DateTime;
using kelm::String;

namespace {

// Times of day are counted in nanoseconds, so tables written in seconds or microseconds are scaled
// by these two factors.
constexpr std::int64_t NsPerSecond = 1000000000;
constexpr std::int64_t NsPerMicrosecond = 1000;

// The calendar of the tests is Boost's own, so a fault in the library's day counting shows.
DateTime at(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0,
            std::int64_t microseconds = 0)
{
    // Boost throws for a date that does not exist, such as 30 February, so a mistyped expectation
    // stops the test instead of becoming some neighbouring day.
    const auto date = boost::gregorian::date(static_cast<unsigned short>(year),
                                             static_cast<unsigned short>(month),
                                             static_cast<unsigned short>(day));
    // The LL factors keep the sum in 64 bits. For 9:07:03 it gives 32400 + 420 + 3 = 32823
    // seconds, which the next step turns into 32823000000000 ns.
    const std::int64_t secondsOfDay = hours * 3600LL + minutes * 60LL + seconds;
    return {static_cast<std::int64_t>(date.day_number()),
            secondsOfDay * NsPerSecond + microseconds * NsPerMicrosecond};
}

// Positive when the second value is later. From 23:00 to 02:30 on the next day, the day part gives
// 86400 s and the time part 9000 - 82800 = -73800 s, together 12600 s. The product fits 64 bits
// for gaps up to about 106000 days.
std::int64_t nanosecondsBetween(const DateTime& from, const DateTime& to)
{
    return (to.day - from.day) * 86400 * NsPerSecond + (to.timeOfDay - from.timeOfDay);
}

} // namespace

namespace kelm {
// GoogleTest finds this printer through argument-dependent lookup, so it must stand in the
// namespace of DateTime and not in the unnamed one. It prints the raw numbers rather than calling
// the formatter, which is itself under test here.
void PrintTo(const DateTime& value, std::ostream* out)
{
    *out << "{day " << value.day << ", " << value.timeOfDay << " ns}";
}
} // namespace kelm

TEST(DateTimeFormat, Patterns)
{
    // Month, day, hour, minute and second all have one digit here, so padded and unpadded forms
    // give different text: "M" is 3 and "MM" is 03.
    const DateTime march5 = at(2024, 3, 5, 9, 7, 3);
    const DateTime march15 = at(2024, 3, 15, 9, 5);
    // The rows with f show the fraction rules. A single f drops trailing zeros but keeps leading
    // ones, so 250000 microseconds give 25 and 123 give 000123, while zero still gives one 0. Two
    // or more f give the full six digits. Runs of other letters longer than a known form, such as
    // MMMMM or hhh, vanish, and unknown characters are copied as they stand.
    struct Case
    {
        DateTime value;
        // A null pattern selects the built-in form, as in "15 Mar 2024, 9:05". It differs from the
        // empty pattern, which gives empty text.
        const char* pattern;
        const wchar_t* want;
    } cases[] = {
        {march5, "yyyyMMddThhmmss", L"20240305T090703"},
        {march5, "d.M.yy h:mm", L"5.3.2024 9:07"},   // any run of y is the full year
        {march5, "dd/MM/yyyy hh:mm:ss", L"05/03/2024 09:07:03"},
        {march5, "y|yyy|yyyyyy", L"2024|2024|2024"},
        {march5, "M m", L"3 7"},                      // M is the month, m the minute
        {march5, "MMM MMMM", L"Mar March"},
        {march5, "ddd", L""},
        {march5, "<MMMMM><hhh><mmm><sss>", L"<><><><>"},
        {march5, "HH", L"HH"},
        {march5, "D Y S H", L"D Y S H"},
        {march5, "'at' T", L"'at' T"},
        {march5, "", L""},
        {march5, "d\xB0M \x80", L"5\u00B03 \u20AC"},   // narrow bytes are code page 1252
        {at(2024, 1, 31), "MMM MMMM", L"Jan January"},
        {at(2024, 12, 1), "MMM MMMM", L"Dec December"},
        {at(2024, 3, 5, 23, 59, 59), "h:m:s", L"23:59:59"},
        {at(2024, 3, 5, 0, 0, 0, 250000), "f|ff|fff", L"25|250000|250000"},
        {at(2024, 3, 5, 0, 0, 0, 123), "f|ff", L"000123|000123"},
        {at(2024, 3, 5, 0, 0, 0, 0), "f|ff", L"0|000000"},
        {at(2024, 3, 5, 0, 0, 0, 100000), "f", L"1"},
        {march15, nullptr, L"15 Mar 2024, 9:05"},
        {at(2024, 12, 31, 23, 59), nullptr, L"31 Dec 2024, 23:59"},
        {DateTime{}, "yyyy-MM-dd", L"2000-01-01"},
        {DateTime{}, nullptr, L"1 Jan 2000, 0:00"},
        {DateTime{0, 9 * 3600 * NsPerSecond}, "yyyy-MM-dd hh", L"2000-01-01 09"},
        {DateTime{DateTime::FirstDay, 0}, "yyyy-MM-dd", L"1400-01-01"},
        {DateTime{DateTime::LastDay, 0}, "yyyy-MM-dd", L"9999-12-31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::FormatDateTime(c.value, c.pattern), c.want)
            << (c.pattern ? c.pattern : "(no pattern)");

    // The timestamp must match the first row of the table, so its form is yyyyMMddThhmmss with the
    // T copied literally.
    EXPECT_EQ(kelm::timestampText(march5), L"20240305T090703");
}

TEST(DateTimeFormat, DaysOutsideTheCalendarGiveTheEmptyText)
{
    // Day 0 is left out on purpose: it is the day of an empty value and formats as 2000-01-01,
    // while its neighbours -1 and 1 are refused. The integer limits would expose day arithmetic
    // that overflows before the range is checked.
    const std::int64_t days[] = {DateTime::FirstDay - 1, DateTime::LastDay + 1, -1, 1,
                                 std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t day : days) {
        const DateTime value{day, 0};
        // The quoted word would be copied for a valid day, so an empty result shows that nothing
        // at all is written, not merely that the date fields are blank.
        EXPECT_EQ(kelm::FormatDateTime(value, "yyyy-MM-dd 'literal'"), L"") << day;
        EXPECT_EQ(kelm::FormatDateTime(value), L"") << day;
        EXPECT_EQ(kelm::timestampText(value), L"") << day;
    }
}

TEST(DateTimeFileTime, KnownInstants)
{
    struct Case
    {
        // Counted in units of 100 ns, so ten units make one microsecond. That is why the rows
        // around 2000-01-01 that differ by 10 land one microsecond after and before midnight.
        std::int64_t fileTime;
        DateTime value;
    } cases[] = {
        {kelm::FileTimeOfUnixEpoch, at(1970, 1, 1)},
        {116444736000000000, at(1970, 1, 1)},
        {125911584000000000, at(2000, 1, 1)},
        {125911584000000000 + 10, at(2000, 1, 1, 0, 0, 0, 1)},
        {125911584000000000 - 10, at(1999, 12, 31, 23, 59, 59, 999999)},
        {kelm::FileTimeUnitsPerDay, at(1601, 1, 2)},
        {-kelm::FileTimeUnitsPerDay, at(1600, 12, 31)},
        {133541032230000000, at(2024, 3, 5, 9, 7, 3)},
    };
    // The rows hold whole microseconds, so nothing is rounded and both directions must agree
    // exactly. Negative counts are included: one day below zero is 1600-12-31.
    for (const auto& c : cases) {
        EXPECT_EQ(kelm::fromFileTime(c.fileTime), c.value) << c.fileTime;
        EXPECT_EQ(kelm::toFileTime(c.value), c.fileTime) << c.fileTime;
    }
    // Ties the day count to a fixed number. Comparing with at() alone would not show in this file
    // which day the count starts from; 2451545 is the Julian day number of 2000-01-01.
    EXPECT_EQ(at(2000, 1, 1).day, 2451545);
    EXPECT_EQ(kelm::timestampText(kelm::fromFileTime(kelm::FileTimeOfUnixEpoch)), L"19700101T000000");
}

TEST(DateTimeFileTime, EdgesOfTheCount)
{
    // 1601-01-01 00:00 is file time 0, which reads as "no time".
    EXPECT_TRUE(kelm::fromFileTime(0).isEmpty());
    // Zero is the answer for three different inputs: the true instant 1601-01-01, an empty value,
    // and a day outside the calendar. So 1601-01-01 00:00 is one valid date that does not survive
    // a round trip.
    EXPECT_EQ(kelm::toFileTime(at(1601, 1, 1)), 0);
    EXPECT_EQ(kelm::toFileTime(DateTime{}), 0);
    EXPECT_EQ(kelm::toFileTime(DateTime{DateTime::LastDay + 1, 0}), 0);

    // Sub-microsecond parts are dropped toward the earlier instant, before 1601 too.
    EXPECT_EQ(kelm::fromFileTime(125911584000000009), at(2000, 1, 1));
    // One unit before 1601 is -0.1 microseconds, which must round down to -1. Plain integer
    // division would cut it to 0 and give midnight of 1601-01-01 instead.
    EXPECT_EQ(kelm::fromFileTime(-1), at(1600, 12, 31, 23, 59, 59, 999999));

    // The first and last moments of the calendar must survive both steps. The year 1400 lies
    // before the file time origin, so this also takes a negative count there and back.
    EXPECT_EQ(kelm::fromFileTime(kelm::toFileTime(at(1400, 1, 1))), at(1400, 1, 1));
    EXPECT_EQ(kelm::fromFileTime(kelm::toFileTime(at(9999, 12, 31, 23, 59, 59, 999999))),
              at(9999, 12, 31, 23, 59, 59, 999999));
}

TEST(DateTimeNow, ConversionsOfOneCalendarTime)
{
    // In this zone notation the offset is what must be added to local time to reach UTC, hence the
    // minus sign for a zone ahead of it. The half hour would reveal code that handles whole hours
    // only.
    const testsupport::ScopedTimeZone zone("XST-03:30");   // 3 h 30 min ahead of UTC, no daylight saving
    const std::time_t march5 = 1709629623;     // 2024-03-05 09:07:03 UTC
    EXPECT_EQ(kelm::detail::utcDateTimeOf(march5), at(2024, 3, 5, 9, 7, 3));
    EXPECT_EQ(kelm::detail::localDateTimeOf(march5), at(2024, 3, 5, 12, 37, 3));

    const std::time_t beforeMidnight = 1709683199;   // 2024-03-05 23:59:59 UTC
    // 23:59:59 plus 3:30 is 27:29:59, so the local result has to move to the next day as well as
    // change the hour.
    EXPECT_EQ(kelm::detail::localDateTimeOf(beforeMidnight), at(2024, 3, 6, 3, 29, 59));
}

TEST(DateTimeNow, UnconvertibleTimesRaise)
{
    const testsupport::ScopedTimeZone zone("UTC0");
    // With a 64-bit time_t this lies about 292 billion years ahead, a year that the int field of
    // std::tm cannot hold, so the C library's conversion fails.
    const std::time_t far = std::numeric_limits<std::time_t>::max();
    // Turns the outcome into a string so that one comparison checks both that a runtime_error was
    // raised and what it says. Another exception type is not caught and fails the test by itself.
    auto messageOf = [](auto call) -> std::string {
        try {
            call();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        // Matches neither expected message, so a call that returns normally fails with a readable
        // text.
        return "<no exception>";
    };
    EXPECT_EQ(messageOf([&] { kelm::detail::localDateTimeOf(far); }),
              "could not convert calendar time to local time");
    EXPECT_EQ(messageOf([&] { kelm::detail::utcDateTimeOf(far); }),
              "could not convert calendar time to UTC time");
}

TEST(DateTimeNow, CurrentTime)
{
    const testsupport::ScopedTimeZone zone("XST-03:30");
    // UTC must be read before local time. A second ticking over between the reads then only
    // enlarges the offset, which the lower bound below relies on.
    const DateTime utc = kelm::nowUtc();
    const DateTime local = kelm::nowLocal();
    EXPECT_TRUE(utc.hasValidDay());
    // The clock values carry whole seconds, with no fraction.
    EXPECT_EQ(utc.timeOfDay % NsPerSecond, 0);
    // Read one after the other, so a second may have passed in between.
    const std::int64_t offset = nanosecondsBetween(utc, local);
    // 12600 s is the zone's 3 h 30 min. The upper bound leaves a minute for a slow machine between
    // the two reads.
    EXPECT_GE(offset, 12600 * NsPerSecond);
    EXPECT_LE(offset, 12660 * NsPerSecond);

    const std::int64_t since2024 = kelm::toFileTime(at(2024, 1, 1));
    EXPECT_GT(kelm::nowFileTime(), since2024);
    const std::int64_t milliseconds = kelm::nowUtcFileTime();
    EXPECT_GT(milliseconds, since2024);
    // 10000 units of 100 ns are one millisecond, so this clock reading has no finer part.
    EXPECT_EQ(milliseconds % 10000, 0);

    // The text without a pattern reads back through the day-first parser.
    bool ok = false;
    const DateTime back = kelm::parseDayMonthYear(kelm::nowUtcText(), &ok);
    EXPECT_TRUE(ok) << kelm::nowUtcText().toUtf8();
    EXPECT_TRUE(back.hasValidDay());
    EXPECT_TRUE(kelm::parseDayMonthYear(kelm::nowLocalText(), &ok).hasValidDay());
    EXPECT_TRUE(ok);
}

namespace {

// One row for the day-first and month-first parsers, which take the same arguments and report
// refusal the same way.
struct ParseCase
{
    const wchar_t* text;
    std::optional<DateTime> want;   // empty: the text is refused
};

// Runs one parser over a table, calling it twice per row. A refused text must give an empty
// DateTime and a false flag. With a null flag the value must be the same and nothing may be
// thrown, which is where these parsers differ from parseIsoDateTime.
template <typename Parse>
void checkParser(Parse parse, const ParseCase* begin, const ParseCase* end)
{
    for (const ParseCase* c = begin; c != end; ++c) {
        const String text(c->text);
        bool ok = !c->want.has_value();   // the flag must be changed either way
        const DateTime got = parse(text, &ok);
        EXPECT_EQ(ok, c->want.has_value()) << text.toUtf8();
        EXPECT_EQ(got, c->want.value_or(DateTime{})) << text.toUtf8();
        EXPECT_EQ(parse(text, nullptr), got) << text.toUtf8();
    }
}

} // namespace

TEST(DateTimeParse, DayFirst)
{
    // Overlong times carry into the date: 99:99:99 is 356400 + 5940 + 99 = 362439 s, which is four
    // days and 4:40:39, so 15 March becomes 19 March. The range check applies to the result, which
    // is why 24:00 is accepted on 31 Dec 2024 but refused on 31 Dec 9999.
    const ParseCase cases[] = {
        {L"15 March 2024", at(2024, 3, 15)},
        {L"15-mar-2024 14:30:05", at(2024, 3, 15, 14, 30, 5)},
        {L"15 March 2024 14:30", at(2024, 3, 15, 14, 30)},
        {L"5/Mar/2024", at(2024, 3, 5)},
        {L"5\\Mar\\2024", at(2024, 3, 5)},
        {L"05, Mar. 2024", at(2024, 3, 5)},            // "." lies in the range ",-/"
        {L"15\tMARCH  2024 14 30 05", at(2024, 3, 15, 14, 30, 5)},
        {L"15 Mar 2024, 9:05", at(2024, 3, 15, 9, 5)},
        {L"29 Feb 2024", at(2024, 2, 29)},
        {L"1 Jan 1400", at(1400, 1, 1)},
        {L"31 Dec 9999 23:59:59", at(9999, 12, 31, 23, 59, 59)},
        // Time parts are a duration, not a clock reading.
        {L"31 Dec 2024 24:00", at(2025, 1, 1)},
        {L"15 March 2024 99:99:99", at(2024, 3, 19, 4, 40, 39)},
        {L"15 March 24", std::nullopt},                 // the year needs four digits
        {L"15 March 02024", std::nullopt},
        {L"31 February 2024", std::nullopt},
        {L"29 Feb 2023", std::nullopt},
        {L"31 April 2024", std::nullopt},
        {L"0 March 2024", std::nullopt},
        {L"32 March 2024", std::nullopt},
        {L"15 Foo 2024", std::nullopt},
        {L"15 Sept 2024", std::nullopt},
        {L"15 03 2024", std::nullopt},
        {L"31 Dec 1399", std::nullopt},
        {L"31 Dec 9999 24:00", std::nullopt},           // past the calendar's end
        {L"15 March 2024 14", std::nullopt},            // minutes are needed with hours
        {L" 15 March 2024", std::nullopt},              // the whole text must match
        {L"15 March 2024 ", std::nullopt},
        {L"on 15 March 2024", std::nullopt},
        {L"15 March 2024 14:30:05:01", std::nullopt},
        {L"March 15, 2024", std::nullopt},
        {L"", std::nullopt},
    };
    checkParser(kelm::parseDayMonthYear, std::begin(cases), std::end(cases));
}

TEST(DateTimeParse, MonthFirst)
{
    // The time rules are those of the day-first form, so 24:00 on 29 February gives 1 March. A
    // text in day-first order is refused rather than reinterpreted.
    const ParseCase cases[] = {
        {L"March 15, 2024 14:30", at(2024, 3, 15, 14, 30)},
        {L"March 15, 2024", at(2024, 3, 15)},
        {L"dec-31-2024 23:59:59", at(2024, 12, 31, 23, 59, 59)},
        {L"Feb 29 2024 24:00", at(2024, 3, 1)},
        {L"15 March 2024", std::nullopt},
        {L"February 30, 2024", std::nullopt},
        {L"Foo 15, 2024", std::nullopt},
        {L"March 15, 24", std::nullopt},
        {L"March 15, 2024 14", std::nullopt},
        {L"March 15, 2024x", std::nullopt},
    };
    checkParser(kelm::parseMonthDayYear, std::begin(cases), std::end(cases));
}

TEST(DateTimeParse, IsoWithFlag)
{
    // This form needs a time, unlike the other two parsers. Fraction digits past the sixth are
    // cut, not rounded: .1234567 gives 123456 microseconds. The sign counts even when the hour is
    // zero, so -00:01 on the first day of the calendar falls before it and is refused.
    struct Case
    {
        const wchar_t* text;
        std::optional<DateTime> want;
    } cases[] = {
        {L"2024-03-15 14:30:05.250", at(2024, 3, 15, 14, 30, 5, 250000)},
        {L"2024-03-15 14:30", at(2024, 3, 15, 14, 30)},
        {L"2024-Mar-15 14:30:05", at(2024, 3, 15, 14, 30, 5)},
        {L"2024-03-15 14:30:05.1234567", at(2024, 3, 15, 14, 30, 5, 123456)},
        {L"2024-12-31 25:00", at(2025, 1, 1, 1)},
        // A negative time of day reaches back into the day before.
        {L"2024-03-15 -01:00", at(2024, 3, 14, 23)},
        {L"1400-01-01 00:00", at(1400, 1, 1)},
        {L"2024-02-30 10:00", std::nullopt},
        {L"2024-13-01 10:00", std::nullopt},
        {L"1399-12-31 23:59", std::nullopt},
        {L"9999-12-31 24:00", std::nullopt},
        {L"1400-01-01 -00:01", std::nullopt},
        {L"2024-03-15", std::nullopt},
        {L"2024-03-15 ab:00", std::nullopt},
        {L"2024-03-15\u4E00 10:00", std::nullopt},
        {L"not-a-date-time", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& c : cases) {
        const String text(c.text);
        bool ok = !c.want.has_value();
        EXPECT_EQ(kelm::parseIsoDateTime(text, &ok), c.want.value_or(DateTime{})) << text.toUtf8();
        EXPECT_EQ(ok, c.want.has_value()) << text.toUtf8();
        // Without a flag there is no other way to report failure, so a refused text must throw,
        // while the call above with a flag returns an empty value.
        if (c.want)
            EXPECT_EQ(kelm::parseIsoDateTime(text), *c.want) << text.toUtf8();
        else
            EXPECT_THROW(kelm::parseIsoDateTime(text), std::exception) << text.toUtf8();
    }
}

// Malformed texts fail before any field is read: a long digit run after a character below
// '0' once overflowed the field reader, and separators the documented form does not use
// glued fields together.
TEST(DateTimeParse, IsoRefusesMalformedTexts)
{
    // The character % has code 37 and '0' has 48, so read as a digit it would count as -11. The
    // rows place it in the date and time fields in turn, then try overlong digit runs, stray
    // blanks, wrong or doubled separators, and digits outside ASCII.
    const wchar_t* const texts[] = {
        L"%00000",
        L"%0000000000",
        L"2024-03-15 %00000",
        L"%00000-03-15 10:00",
        L"2024-%00000-15 10:00",
        L"2024-03-%00000 10:00",
        L"2024-03-15 10:%00000",
        L"2024-03-15 10:00:%00000",
        L"2024-03-15 10:00:00.%00000",
        L"2024-03-15 99999999999:00",
        L"2024-03-15 10:00:99999999999",
        L"99999-03-15 10:00",
        L"2024-03-15 10",
        L"2024-03-15 ",
        L" 2024-03-15 10:00",
        L"2024-03-15  10:00",
        L"2024-03-15 10:00 ",
        L"2024-03-15T10:00",
        L"2024/03/15 10:00",
        L"2024.03.15 10:00",
        L"2024--03-15 10:00",
        L"2024-03-15 10::00",
        L"2024-03-15 10:00:00:250",
        L"2024-03-15 10:00:00,250",
        L"2024-03-15 10:00:00.",
        L"2024-03-15 10:00:00.25x",
        L"2024-03-15 +10:00",
        L"2024-03-15 --10:00",
        L"2024-03-15 10-00",
        L"2024-03-15 \u0661\u0660:00",
    };
    for (const wchar_t* const raw : texts) {
        const String text(raw);
        // Starts as true so that the parser has to clear it.
        bool ok = true;
        EXPECT_EQ(kelm::parseIsoDateTime(text, &ok), DateTime{}) << text.toUtf8();
        EXPECT_FALSE(ok) << text.toUtf8();
        EXPECT_THROW(kelm::parseIsoDateTime(text), std::exception) << text.toUtf8();
    }
}

TEST(DateTimeMonthNames, Table)
{
    // A name counts only when it is the full month name or exactly its first three letters, in
    // upper or lower case. Anything else, including added blanks, gives 0, which cannot be
    // mistaken for a month because those run from 1 to 12.
    struct Case
    {
        const wchar_t* name;
        int month;
    } cases[] = {
        {L"September", 9}, {L"sep", 9},   {L"SEPT", 0},   {L"MAY", 5},    {L"mAy", 5},
        {L"jan", 1},       {L"janu", 0},  {L"ja", 0},     {L" jan", 0},   {L"jan ", 0},
        {L"", 0},          {L"M\u00E4r", 0}, {L"\u0130an", 0}, {L"13", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::monthFromName(String(c.name)), c.month) << String(c.name).toUtf8();

    EXPECT_EQ(kelm::monthFromName("DECEMBER"), 12);
    EXPECT_EQ(kelm::monthFromName(std::string("Jun")), 6);
    // The cast makes this a null narrow string, which reads as no month just as the empty name
    // does.
    EXPECT_EQ(kelm::monthFromName(static_cast<const char*>(nullptr)), 0);
}

TEST(DateTimeMonthNames, EveryWrittenNameReadsBack)
{
    for (int month = 1; month <= 12; ++month) {
        // The first day exists in each month, so the loop needs no month lengths.
        const DateTime first = at(2024, month, 1);
        // Ties the formatter's names to the reader's: a name changed on one side only would fail
        // here.
        EXPECT_EQ(kelm::monthFromName(kelm::FormatDateTime(first, "MMM")), month);
        EXPECT_EQ(kelm::monthFromName(kelm::FormatDateTime(first, "MMMM")), month);
        EXPECT_EQ(kelm::FormatDateTime(first, "M"), String::number(month));
    }
}
