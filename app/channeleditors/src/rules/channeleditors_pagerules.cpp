#include "rules/channeleditors_pagerules.h"

#include <cmath>

namespace channeleditors {

std::uint16_t secondsToMilliseconds16(double seconds)
{
    constexpr double Largest = 65535.0;
    const double milliseconds = seconds * 1000.0;
    // A NaN compares false everywhere: without this it would reach the conversion.
    if (std::isnan(milliseconds) || milliseconds <= 0.0)
        return 0;
    if (milliseconds >= Largest)
        return static_cast<std::uint16_t>(Largest);
    return static_cast<std::uint16_t>(milliseconds);
}

} // namespace channeleditors
