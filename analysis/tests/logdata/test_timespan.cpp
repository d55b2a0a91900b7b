/*
 * Checks how a signed count of nanoseconds becomes text and how it splits into days, hours,
 * minutes, seconds and a rest, with the sign kept apart in both.
 */
#include "logdata/vlx_timespan.h"

#include "base/kelm_narrowcast.h"

#include <gtest/gtest.h>

#include <limits>

using vlx::TimeSpan;

TEST(TimeSpan, Texts)
{
    constexpr std::int64_t Second = 1000000000;
    // Digits beyond the precision are cut, not rounded: 59999999999 ns at two digits stays 59.99.
    // The int64 minimum has no positive counterpart in its own type, so its magnitude cannot be
    // had by plain negation.
    struct Case { std::int64_t ns; int precision; const wchar_t* want; } cases[] = {
        {3723250000000, 3, L"1:02:03.250"},
        {90061 * Second, 0, L"1d1:01:01"},
        {5 * Second, 0, L"00:05"},
        {-1500000000, 1, L"-00:01.5"},
        {0, 3, L"00:00.000"},
        {59999999999, 2, L"00:59.99"},
        {86400 * Second, 0, L"1d0:00:00"},
        {3600 * Second, -4, L"1:00:00"},
        {1, 9, L"00:00.000000001"},
        {123456789, 12, L"00:00.123456789000"},
        {999999999, 18, L"00:00.999999999000000000"},
        {999999999, 20, L"00:00.99999999900000000000"},
        {std::numeric_limits<std::int64_t>::max(), 3, L"106751d23:47:16.854"},
        {std::numeric_limits<std::int64_t>::min(), 3, L"-106751d23:47:16.854"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeSpan::fromNanoseconds(c.ns).toText(c.precision), c.want) << c.ns << " " << c.precision;

    EXPECT_EQ(TimeSpan::fromNanoseconds(0).toText(255).length(), 5u + 1u + 255u);
    EXPECT_THROW((void)TimeSpan::fromNanoseconds(0).toText(256), kelm::narrow_cast_error);
}

TEST(TimeSpan, Breakdown)
{
    // Adds up to minus 2 d 3 h 4 min 6.999 s; the parts come out as magnitudes, so seconds is 6
    // and not -6.
    const TimeSpan span = TimeSpan::fromNanoseconds(-(2 * 86400 + 3 * 3600 + 4 * 60 + 5) * 1000000000LL - 1999000000);
    EXPECT_TRUE(span.negative);
    EXPECT_EQ(span.days, 2);
    EXPECT_EQ(span.hours, 3);
    EXPECT_EQ(span.minutes, 4);
    EXPECT_EQ(span.seconds, 6);
    EXPECT_EQ(span.nanoseconds, 999000000);
    EXPECT_EQ(span.milliseconds(), 999);
    EXPECT_EQ(TimeSpan::fromNanoseconds(1999000000).milliseconds(), 999);
}
