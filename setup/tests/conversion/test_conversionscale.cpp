// The scaling a conversion decides from the two display sizes and the rescale option.
#include "conversion/setup_conversionscale.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ConversionScale, DecidedFromTheSizesAndTheOption)
{
    struct Case
    {
        const char* what;
        int sw, sh, tw, th;
        bool option;
        bool rescale;
        double x, y, uniform;
    } cases[] = {
        {"same size with the option", 320, 240, 320, 240, true, false, 1.0, 1.0, 1.0},
        {"other size without the option", 800, 480, 480, 272, false, false, 1.0, 1.0, 1.0},
        {"smaller, the uniform scale is the y scale", 800, 480, 480, 272, true, true, 0.6, 272.0 / 480, 272.0 / 480},
        {"larger, the uniform scale is the x scale", 320, 240, 800, 800, true, true, 2.5, 800.0 / 240, 2.5},
        {"only the height differs", 480, 272, 480, 480, true, true, 1.0, 480.0 / 272, 1.0},
        {"a display without a size", 0, 240, 320, 240, true, false, 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const ConversionScale scale(c.sw, c.sh, c.tw, c.th, c.option);
        EXPECT_EQ(scale.rescale, c.rescale) << c.what;
        EXPECT_DOUBLE_EQ(scale.x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(scale.y, c.y) << c.what;
        EXPECT_DOUBLE_EQ(scale.uniform, c.uniform) << c.what;
    }
}

TEST(ConversionScale, ValuesAreTruncatedTowardsZeroWithinSixteenBits)
{
    const ConversionScale down(800, 480, 480, 272, true);
    struct Case
    {
        std::int16_t value;
        double scale;
        std::int16_t result;
    } cases[] = {
        {100, down.x, 60},
        {100, down.y, 56},   // 56.67
        {-100, down.y, -56}, // towards zero, not down
        {1, down.y, 0},
        {0, 2.5, 0},
        {20000, 2.5, 32767}, // held, not wrapped to a negative position
        {-20000, 2.5, -32768},
        {240, 1.0, 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConversionScale::scaled(c.value, c.scale), c.result) << c.value << " x " << c.scale;

    EXPECT_EQ(ConversionScale::scaledPixels(256, down.uniform), 145); // 145.07
    EXPECT_EQ(ConversionScale::scaledPixels(1, down.uniform), 1) << "an image keeps a pixel";
    EXPECT_EQ(ConversionScale::scaledPixels(100, 2.5), 250);
}
