/*
 * Checks the LED controller and the backlight as separate objects, then as the joined pair that
 * the firmware boot creates. The controller holds a 24-bit colour per LED next to a buffer of
 * channel bytes, and the colour tests look at both. Colour and brightness have separate changed
 * flags; clearChanged() lowers them, so it comes before each check that a repeated call goes
 * unnoticed. A backlight given a controller through setLeds() turns its level into a brightness,
 * and the boot test uses that to prove the link.
 */
#include "firmware_fixture.h"

#include "system/vzve9_backlight.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <cstdint>
#include <vector>

namespace {

using vzve9::Backlight;
using vzve9::RgbLedController;

// The three channel bytes of one LED, read at the drivers' offsets.
std::array<std::uint8_t, 3> ledBytes(const RgbLedController& leds, std::size_t led)
{
    const auto& buffer = leds.channelBuffer();
    // Nine bytes belong to each value of led % 3, and within them the position counts down as led
    // / 3 goes up. LED 5 has group 18 and position 1, so its bytes are 19, 22 and 25.
    const std::size_t group = (led % 3) * 9;
    const std::size_t position = 2 - led / 3;
    return {buffer[group + position], buffer[group + 3 + position], buffer[group + 6 + position]};
}

TEST(RgbLedController, StartsWhiteWithDayAndNightDefaults)
{
    const RgbLedController leds;
    for (std::uint32_t colour : leds.colours())
        EXPECT_EQ(colour, 0xFFFFFFu);
    for (std::uint8_t byte : leds.channelBuffer())
        EXPECT_EQ(byte, 0xFF);
    EXPECT_EQ(leds.nightBrightness(), 1);
    EXPECT_EQ(leds.dayBrightness(), 7);
    EXPECT_EQ(leds.mode(), 0);
    EXPECT_FALSE(leds.brightnessChanged());
    EXPECT_FALSE(leds.coloursChanged());
}

// Each LED's red, green and blue land on exactly the three bytes of its driver and position.
TEST(RgbLedController, SetLedWritesOnlyItsThreeBytesAtTheDriverOffsets)
{
    struct Case
    {
        std::uint32_t led;
        std::size_t red, green, blue;
    };
    // The offsets are written out instead of taken from ledBytes, so that this test does not lean
    // on the helper's arithmetic.
    const Case cases[] = {{0, 2, 5, 8}, {1, 11, 14, 17}, {2, 20, 23, 26}, {3, 1, 4, 7}, {4, 10, 13, 16},
                          {5, 19, 22, 25}, {6, 0, 3, 6}, {7, 9, 12, 15}, {8, 18, 21, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.led);
        RgbLedController leds;
        leds.setLed(c.led, 0xFF8000);
        std::array<std::uint8_t, RgbLedController::BufferBytes> expected;
        expected.fill(0xFF);
        expected[c.red] = 0xFF;
        expected[c.green] = 0x80;
        expected[c.blue] = 0x00;
        // Comparing the whole buffer also catches a write to a byte of another LED.
        EXPECT_EQ(leds.channelBuffer(), expected);
        EXPECT_EQ(leds.colours()[c.led], 0xFF8000u);
        EXPECT_TRUE(leds.coloursChanged());
    }
}

TEST(RgbLedController, SameColourOrOutOfRangeIndexChangesNothing)
{
    RgbLedController leds;
    leds.setLed(4, 0x123456);
    // Lowers the flag raised by the first call, so that the check below sees only the repeat.
    leds.clearChanged();
    leds.setLed(4, 0x123456);
    EXPECT_FALSE(leds.coloursChanged());
    const auto before = leds.channelBuffer();
    // 9 is the first index past the last LED, and the next call tries the largest index there is.
    leds.setLed(9, 0x000000);
    leds.setLed(0xFFFFFFFF, 0x000000);
    EXPECT_FALSE(leds.coloursChanged());
    EXPECT_EQ(leds.channelBuffer(), before);
}

TEST(RgbLedController, SetAllAndSetAllWhiteCoverEveryLed)
{
    RgbLedController leds;
    leds.setAll(0x0000FF);
    for (std::size_t led = 0; led < RgbLedController::LedCount; ++led) {
        EXPECT_EQ(leds.colours()[led], 0x0000FFu);
        EXPECT_EQ(ledBytes(leds, led), (std::array<std::uint8_t, 3>{0, 0, 0xFF}));
    }
    EXPECT_TRUE(leds.coloursChanged());
    // Without this the flag left by setAll() would satisfy the check after setAllWhite().
    leds.clearChanged();
    leds.setAllWhite();
    EXPECT_TRUE(leds.coloursChanged());
    for (std::uint8_t byte : leds.channelBuffer())
        EXPECT_EQ(byte, 0xFF);
    for (std::uint32_t colour : leds.colours())
        EXPECT_EQ(colour, 0xFFFFFFu);
}

TEST(RgbLedController, BrightnessIsASignedByteLimitedToEleven)
{
    struct Case
    {
        int value;
        int stored;
    };
    // 12 and above become 11, negatives are kept, and only the low byte counts.
    const Case cases[] = {{5, 5}, {11, 11}, {12, 11}, {127, 11}, {-1, -1}, {-128, -128}, {0x105, 5}, {0x1FF, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RgbLedController leds;
        leds.setBrightness(c.value);
        EXPECT_EQ(leds.brightness(), c.stored);
        EXPECT_TRUE(leds.brightnessChanged());
    }
    RgbLedController leds;
    leds.setBrightness(4);
    leds.clearChanged();
    // The comparison with the stored value comes after the cut to one byte: 0x104 becomes 4, which
    // is already set, so no change is reported.
    leds.setBrightness(0x104);
    EXPECT_FALSE(leds.brightnessChanged());
}

TEST(RgbLedController, PairAppliesTheValueOfTheModeAndNightModeSwitchesOnce)
{
    RgbLedController leds;
    // Night comes first and day second. Mode 0 is day, so 7 applies at once.
    leds.setBrightnessPair(1, 7);
    EXPECT_EQ(leds.brightness(), 7);
    leds.clearChanged();
    leds.setNightMode(1);
    EXPECT_EQ(leds.brightness(), 1);
    EXPECT_TRUE(leds.brightnessChanged());
    leds.clearChanged();
    leds.setNightMode(1);
    EXPECT_FALSE(leds.brightnessChanged());
    EXPECT_EQ(leds.brightness(), 1);
    // In night mode the new night value takes effect immediately, while the day value 9 waits
    // until the mode returns to 0.
    leds.setBrightnessPair(2, 9);
    EXPECT_EQ(leds.brightness(), 2);
    leds.setNightMode(0);
    EXPECT_EQ(leds.brightness(), 9);
}

// The plug-in's store reads 0, which is inside 0..18: no defaults are taken.
TEST(Backlight, CreationTakesTheStoreZeroAsBothLevels)
{
    const Backlight light;
    EXPECT_EQ(light.mode(), 0);
    EXPECT_EQ(light.dayLevel(), 0);
    EXPECT_EQ(light.nightLevel(), 0);
}

// Steps start from the store every time, so repeated steps never climb past 1 here.
TEST(Backlight, StepsReadTheStoreEveryTime)
{
    Backlight light;
    light.stepUp();
    EXPECT_EQ(light.dayLevel(), 1);
    // The second step again computes 0 + 1 from the store, not 1 + 1 from the level now held.
    light.stepUp();
    EXPECT_EQ(light.dayLevel(), 1);
    light.stepDown();
    EXPECT_EQ(light.dayLevel(), 0);
    // A step down from the store's 0 stays at 0 and does not go negative.
    light.stepDown();
    EXPECT_EQ(light.dayLevel(), 0);
    // From here the steps act on the night level, and the day level keeps its 0.
    light.setMode(1);
    light.stepUp();
    EXPECT_EQ(light.nightLevel(), 1);
    EXPECT_EQ(light.dayLevel(), 0);
}

TEST(Backlight, ModesOfTwoAndAboveAreNight)
{
    Backlight light;
    // The list ends on 1, so the mode is night when the switch back to 0 is checked.
    for (int mode : {2, 7, 1}) {
        light.setMode(mode);
        EXPECT_EQ(light.mode(), 1);
    }
    light.setMode(0);
    EXPECT_EQ(light.mode(), 0);
}

TEST(Backlight, SetLevelClampsTheLevelButNotTheLedBrightness)
{
    struct Case
    {
        double level;
        int stored;
        int brightness;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The stored level is cut to a whole number within 0 to 18, but the brightness follows the
    // level as given. 25.9 and 18.0 both store 18 yet give 10 and 7, and -3.0 stores 0 yet gives
    // -1.
    const Case cases[] = {{25.9, 18, 10}, {18.0, 18, 7}, {9.7, 9, 3}, {2.0, 2, 0}, {-3.0, 0, -1},
                          {1e300, 18, -1}, {nan, 0, 0}, {-1e300, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        RgbLedController leds;
        leds.setBrightness(100);   // 11: every case below is a change
        Backlight light;
        light.setLeds(&leds);
        light.setLevel(c.level);
        EXPECT_EQ(light.dayLevel(), c.stored);
        EXPECT_EQ(leds.brightness(), c.brightness);
    }
    // No controller is attached here, so a level can be set without one. 5.5 is cut to 5 and lands
    // in the night level only.
    Backlight night;
    night.setMode(1);
    night.setLevel(5.5);
    EXPECT_EQ(night.nightLevel(), 5);
    EXPECT_EQ(night.dayLevel(), 0);
}

using BacklightBoot = FirmwareTest;

// The boot makes one of each, joins them, and takes them down with the rest.
TEST_F(BacklightBoot, BootCreatesAndJoinsBothAndShutdownClearsThem)
{
    EXPECT_EQ(vzve9::firmwareBacklight(), nullptr);
    EXPECT_EQ(vzve9::firmwareRgbLeds(), nullptr);
    ASSERT_TRUE(vzve9::FirmwareBoot());
    // A null pointer must end the test here, as the next steps go through both.
    ASSERT_NE(vzve9::firmwareBacklight(), nullptr);
    ASSERT_NE(vzve9::firmwareRgbLeds(), nullptr);
    // The level goes in at the backlight and is read at the controller, so the 3 can only arrive
    // if the boot joined them. It matches the row for 9.7 above, which also stores 9.
    vzve9::firmwareBacklight()->setLevel(9);
    EXPECT_EQ(vzve9::firmwareRgbLeds()->brightness(), 3);
    vzve9::FirmwareShutdown();
    EXPECT_EQ(vzve9::firmwareBacklight(), nullptr);
    EXPECT_EQ(vzve9::firmwareRgbLeds(), nullptr);
}

}   // namespace
