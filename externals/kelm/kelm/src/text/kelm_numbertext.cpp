#include "text/kelm_numbertext.h"

#include <charconv>
#include <cmath>

namespace kelm {

namespace {
constexpr int StreamDefaultPrecision = 6;
}

void formatNumberTo(double value, char format, int precision, String& out)
{
    out = String::number(value, format, precision);
}

String uintToString(unsigned int value)
{
    return String::number(value);
}

String doubleToString(double value)
{
    return String::number(value, 'g', StreamDefaultPrecision);
}

String doubleToShortestString(double value)
{
    // to_chars never looks at the locale.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return String::fromUtf8(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

double roundHalfAwayFromZero(double value)
{
    // std::round rather than floor(x + 0.5), which gives 1 for the double just below 0.5
    // and rounds odd integers above 2^52 up; adding +0.0 turns -0 into +0.
    return std::round(value) + 0.0;
}

} // namespace kelm
