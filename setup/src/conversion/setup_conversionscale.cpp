#include "conversion/setup_conversionscale.h"

#include <algorithm>
#include <cmath>
#include <limits>

ConversionScale::ConversionScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                                 bool rescaleOption)
{
    // A display without a size gives no ratio to scale by.
    if (!rescaleOption || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return;
    if (sourceWidth == targetWidth && sourceHeight == targetHeight)
        return;
    rescale = true;
    x = static_cast<double>(targetWidth) / sourceWidth;
    y = static_cast<double>(targetHeight) / sourceHeight;
    uniform = std::min(x, y);
}

std::int16_t ConversionScale::scaled(std::int16_t value, double scale)
{
    const double result = std::trunc(value * scale);
    // Converting an out-of-range double to an integer is undefined: hold it at the range's end.
    return static_cast<std::int16_t>(std::clamp(result, double(std::numeric_limits<std::int16_t>::min()),
                                                double(std::numeric_limits<std::int16_t>::max())));
}

int ConversionScale::scaledPixels(int pixels, double scale)
{
    return std::max(1, static_cast<int>(std::min(std::trunc(pixels * scale), double(std::numeric_limits<int>::max()))));
}
