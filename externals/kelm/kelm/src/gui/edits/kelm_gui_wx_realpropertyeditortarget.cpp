#include "gui/edits/kelm_gui_wx_realpropertyeditortarget.h"

#include "text/kelm_numbertext.h"

#include <cmath>

namespace kelm {

double roundedToDecimals(double value, std::int32_t decimals)
{
    return roundToDecimals(value, decimals);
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
