// The pages' conversion of seconds to the 16-bit milliseconds they store.
#include "rules/channeleditors_pagerules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(PageRules, SecondsToMilliseconds16ClampsAndTruncates)
{
    struct Case
    {
        double seconds;
        std::uint16_t want;
    };
    // The fraction of a millisecond is cut, not rounded: 65.5349 s is 65534.9 ms and gives 65534.
    // From 65.535 s up the result stays at 65535, infinity included. Negative values, negative
    // infinity and NaN give 0.
    const Case cases[] = {
        {70.0, 65535},   {65.535, 65535}, {65.5349, 65534}, {-1.0, 0},   {-0.0001, 0}, {0.0, 0},
        {0.0125, 12},    {0.0009, 0},     {1.9999, 1999},   {2.0, 2000}, {1e300, 65535},
        {-std::numeric_limits<double>::infinity(), 0},      {std::numeric_limits<double>::infinity(), 65535},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channeleditors::secondsToMilliseconds16(c.seconds), c.want) << c.seconds;
}
