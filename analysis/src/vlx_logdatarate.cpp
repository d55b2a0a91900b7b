/*
 * Converts sample rates, held as value units at unitsPerSecond, to nanoseconds and compares them.
 */
#include "vlx_logdatarate.h"

#include <limits>

namespace vlx {

RateSpec RateSpec::fromNanoseconds(std::int64_t interval) noexcept
{
    if (interval == 0)
        return {Off, 0, NanosecondsPerSecond};
    return {Fixed, interval, NanosecondsPerSecond};
}

std::int64_t RateSpec::toNanoseconds() const noexcept
{
    if (!hasInterval() || value == 0 || unitsPerSecond <= 0)
        return 0;
    if (unitsPerSecond == NanosecondsPerSecond)
        return value;
    // Units finer than a nanosecond: the division drops any part of a nanosecond.
    if (unitsPerSecond > NanosecondsPerSecond)
        return value / (unitsPerSecond / NanosecondsPerSecond);
    // With 1000 units per second, a value of 5 becomes 5 × 1,000,000 ns. A product past 64 bits
    // saturates on the side of the value's sign.
    std::int64_t interval = 0;
    if (__builtin_mul_overflow(value, NanosecondsPerSecond / unitsPerSecond, &interval))
        return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return interval;
}

bool RateSpec::equals(const RateSpec& other) const noexcept
{
    if (kind != other.kind)
        return false;
    // Compared as intervals, 5 at 1000 units per second equals 5,000,000 at nanosecond units.
    if (hasInterval())
        return toNanoseconds() == other.toNanoseconds();
    // Cross products of the two periods; 128 bits cannot overflow.
    return static_cast<__int128>(value) * other.unitsPerSecond == static_cast<__int128>(other.value) * unitsPerSecond;
}

} // namespace vlx
