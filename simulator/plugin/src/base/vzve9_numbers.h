// Turning reals into integers the one way the firmware does: toward zero, saturating at the
// target's limits, NaN as 0. Setup values are outside input, so no real reaches a plain cast.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace vzve9 {

template <std::integral T>
inline T truncateSaturating(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    // The limits as doubles: the maximum of a 64-bit type rounds up to a power of two, which
    // the comparison already treats as out of range, so the cast below never overflows.
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= low)
        return std::numeric_limits<T>::min();
    if (value >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(std::trunc(value));
}

}   // namespace vzve9
