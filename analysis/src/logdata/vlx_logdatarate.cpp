#include "logdata/vlx_logdatarate.h"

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
    if (unitsPerSecond > NanosecondsPerSecond)
        return value / (unitsPerSecond / NanosecondsPerSecond);
    std::int64_t interval = 0;
    if (__builtin_mul_overflow(value, NanosecondsPerSecond / unitsPerSecond, &interval))
        return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return interval;
}

std::int64_t timeOfSample(std::int64_t index, std::int64_t interval) noexcept
{
    std::int64_t out = 0;
    if (__builtin_mul_overflow(index, interval, &out))
        return (index < 0) == (interval < 0) ? std::numeric_limits<std::int64_t>::max()
                                              : std::numeric_limits<std::int64_t>::min();
    return out;
}

bool RateSpec::equals(const RateSpec& other) const noexcept
{
    if (kind != other.kind)
        return false;
    if (hasInterval())
        return toNanoseconds() == other.toNanoseconds();
    // Cross products of the two periods; 128 bits cannot overflow.
    return static_cast<__int128>(value) * other.unitsPerSecond == static_cast<__int128>(other.value) * unitsPerSecond;
}

} // namespace vlx
