// How a conversion scales positions, sizes, font sizes and images from the source display's
// size to the target's.
#pragma once

#include <cstdint>

struct ConversionScale
{
    // Rescaling only when asked and the two displays differ in width or height; otherwise
    // every scale stays 1.
    ConversionScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, bool rescaleOption);

    bool rescale = false;
    double x = 1.0;
    double y = 1.0;
    // The smaller of the two: sizes that must keep their shape (fonts, images, VID_SIZE).
    double uniform = 1.0;

    // The stored 16-bit value times the scale, truncated towards zero; a result beyond the
    // 16-bit range is held at its end rather than wrapped.
    static std::int16_t scaled(std::int16_t value, double scale);
    // An image's pixel size times the uniform scale, truncated, at least one pixel.
    static int scaledPixels(int pixels, double scale);
};
