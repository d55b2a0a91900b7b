#include "gui/edits/kelm_gui_wx_realpropertyeditortarget.h"

#include <cmath>

namespace kelm {

double roundedToDecimals(double value, std::int32_t decimals)
{
    if (decimals < 0 || !std::isfinite(value))
        return value;
    const double factor = std::pow(10.0, decimals);
    const double scaled = value * factor;
    if (!std::isfinite(scaled) || !std::isfinite(factor))
        return value;
    const double whole = scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5);
    return whole / factor;
}

double clampedToKnob(double minimum, double range, double value)
{
    if (value < minimum)
        return minimum;
    if (value > minimum + range)
        return minimum + range;
    return value;
}

double valueOfFraction(double minimum, double range, std::int32_t decimals, double fraction)
{
    if (std::isnan(fraction))
        return minimum;
    return clampedToKnob(minimum, range, roundedToDecimals(minimum + range * fraction, decimals));
}

double knobStepFraction(double range)
{
    if (!(range > 0) || !std::isfinite(range))
        return 0.1;
    double d = range;
    while (d < 10)
        d *= 10;
    return 1.0 / d;
}

} // namespace kelm
