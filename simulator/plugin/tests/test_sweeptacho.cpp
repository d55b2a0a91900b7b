#include "gaugekinds_fixture.h"

#include "channels/vzve9_channelclock.h"
#include "system/vzve9_sweeptacho.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using gaugekinds::f64;
using gaugekinds::u16;
using gaugekinds::u32;
using gaugekinds::u8;

constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t Background = 0x102030;
constexpr std::uint32_t Outline = 0xFFFFFF;

class SweepTachoTest : public GaugeKindTest
{
protected:
    void SetUp() override
    {
        GaugeKindTest::SetUp();
        vzve9::setChannelClock(&now);
        f64(tacho, 1005, -1000);
        f64(tacho, 1006, 15000);
        u16(tacho, 1034, 0x07E0);   // green
        u16(tacho, 1061, 0xF800);   // red
        u16(tacho, 1032, 0xFFFF);   // outline white
    }
    void TearDown() override
    {
        vzve9::setChannelClock(nullptr);
        GaugeKindTest::TearDown();
    }

    // The back buffer after one dynamic pass at the value, the background filled first.
    void show(double value)
    {
        tacho.setValue(value, 0, 1);
        dynamicPixels(tacho, Background);
    }
    std::uint32_t at(int x, int y) const { return back->pixel(x, y); }

    std::uint32_t now = 0;
    vzve9::AggBarTacho tacho{1, vzve9::AggBarTacho::TypeCode};
};

TEST_F(SweepTachoTest, FillsTheBoxesUpToTheValue)
{
    staticPixels(tacho);
    ASSERT_NE(tacho.mask(), nullptr);
    const struct
    {
        double value;
        int x, y;
        bool filled;
    } cases[] = {
        {500, 70, 450, true},  {500, 70, 400, false}, {2000, 70, 365, true}, {2000, 10, 350, true},
        {2000, 139, 361, true}, {2000, 70, 300, false}, {9000, 250, 200, true}, {9000, 500, 100, false},
        {-1000, 70, 470, false}, {-5000, 70, 470, false},
    };
    for (const auto& c : cases) {
        show(c.value);
        EXPECT_EQ(at(c.x, c.y), c.filled ? Green : Background) << c.value << " at " << c.x << ',' << c.y;
    }
    // Nothing at all below the scale, and the high region needs a threshold first.
    show(-1000);
    EXPECT_TRUE(back->painted(Background).empty());
    show(15000);
    EXPECT_TRUE(ofColour(*back, Red).empty());
}

TEST_F(SweepTachoTest, DrawsTheHighRegionAboveTheThresholdWithoutTheZoneSwitch)
{
    f64(tacho, 1045, 13000);
    u8(tacho, 6013, 0);
    staticPixels(tacho);
    show(14000);
    EXPECT_EQ(at(680, 60), Red);
    // Below the threshold the band stops in box 6.
    EXPECT_EQ(at(600, 60), Green);
    show(12900);
    EXPECT_EQ(at(680, 60), Background);
    EXPECT_TRUE(ofColour(*back, Red).empty());
}

TEST_F(SweepTachoTest, FlashesTheWholeBandAtTheFlashLevel)
{
    f64(tacho, 1005, 0);
    u8(tacho, 6039, 1);
    f64(tacho, 12006, 5000);
    f64(tacho, 12000, 500);
    staticPixels(tacho);
    tacho.setValue(6000, 0, 1);
    const struct
    {
        std::uint32_t ms;
        std::uint32_t want;
    } steps[] = {{100, Red}, {700, Background}, {1100, Red}, {1400, Red}, {1700, Background}};
    for (const auto& s : steps) {
        now = s.ms;
        dynamicPixels(tacho, Background);
        EXPECT_EQ(at(70, 400), s.want) << s.ms;
    }
}

TEST_F(SweepTachoTest, AMaskByteScalesItsPixelsCoverage)
{
    staticPixels(tacho);
    tacho.mask()[450 * 800 + 70] = 0;
    tacho.mask()[450 * 800 + 71] = 128;
    show(500);
    EXPECT_EQ(at(70, 450), Background);
    EXPECT_EQ(at(72, 450), Green);
    // Half coverage: (128 * 255 + 255) / 256 = 128 of green over the background.
    const std::uint32_t half = at(71, 450);
    EXPECT_NE(half, Background);
    EXPECT_NE(half, Green);
    EXPECT_NEAR(double((half >> 8) & 0xFF), (0x20 * 127 + 0xFF * 128) / 255.0, 2.0);
}

TEST_F(SweepTachoTest, BuildsSpokesWithTicksAndLabels)
{
    f64(tacho, 1005, 0);
    f64(tacho, 1006, 16000);   // 320 steps of 50: spokes past the clipping groups
    u16(tacho, 1036, 10);
    u32(tacho, 1075, 1000);
    gaugekinds::sansFont(tacho, 12);
    staticPixels(tacho);
    ASSERT_EQ(tacho.spokes().size(), 321u);
    const vzve9::Spoke& spoke = tacho.spokes()[160];
    EXPECT_EQ(spoke.innerX, 421);
    EXPECT_EQ(spoke.innerY, 162);
    EXPECT_EQ(spoke.outerX, 374);
    EXPECT_EQ(spoke.outerY, 115);
    EXPECT_EQ(screen->pixel(421, 162), Outline);
    // A second static draw keeps the spokes it made.
    staticPixels(tacho);
    EXPECT_EQ(tacho.spokes().size(), 321u);
}

TEST_F(SweepTachoTest, SpokesOnlyForOneToAThousandSteps)
{
    // Scale spans in steps of 50: spokes for 1 to 1000 steps, one more than the steps.
    const struct
    {
        double span;
        std::size_t spokes;
    } cases[] = {{0, 0}, {49, 0}, {50, 2}, {75, 2}, {50000, 1001}, {50049, 1001}, {50050, 0}, {-50, 0}};
    for (const auto& c : cases) {
        vzve9::AggBarTacho gauge(1, vzve9::AggBarTacho::TypeCode);
        f64(gauge, 1005, 0);
        f64(gauge, 1006, c.span);
        u16(gauge, 1032, 0xFFFF);
        u16(gauge, 1036, 1);   // a tick and a label at every spoke, far ones off the screen
        u32(gauge, 1075, 1);
        gaugekinds::sansFont(gauge, 12);
        staticPixels(gauge);
        ASSERT_EQ(gauge.spokes().size(), c.spokes) << c.span;
        if (c.spokes > 0) {
            // The first spoke lies flat at the lower left, its tick in the outline colour.
            const vzve9::Spoke& first = gauge.spokes().front();
            EXPECT_EQ(first.innerY, 480) << c.span;
            EXPECT_EQ(first.outerY, 480) << c.span;
            EXPECT_EQ(first.innerX, 116) << c.span;
            EXPECT_EQ(first.outerX, 0) << c.span;
        }
        gauge.setValue(c.span / 2, 0, 1);
        dynamicPixels(gauge, Background);
    }
}

TEST_F(SweepTachoTest, TheBandIsClippedToSmallLayers)
{
    for (const std::uint16_t width : {std::uint16_t{100}, std::uint16_t{799}}) {
        SCOPED_TRACE(width);
        back.emplace(2, width, 100);
        staticPixels(tacho);
        f64(tacho, 1045, 13000);
        for (const double v : {2000.0, 9000.0, 15000.0})
            show(v);
        EXPECT_TRUE(back->guardsIntact());
        // The top right corner of the band is within the last rows of a narrow layer.
        if (width == 799) {
            EXPECT_EQ(at(680, 60), Red);
        }
    }
}

TEST_F(SweepTachoTest, FlashLevelFollowsTheThresholdUntilItsOwnRecord)
{
    vzve9::AggBarTacho first(1, 36);
    f64(first, 1045, 9000);
    EXPECT_DOUBLE_EQ(first.flashLevel, 9000);
    f64(first, 12006, 7000);
    f64(first, 1045, 11000);
    EXPECT_DOUBLE_EQ(first.flashLevel, 7000);
    EXPECT_DOUBLE_EQ(first.highThreshold, 11000);
    // Unusable reals are refused.
    f64(first, 1045, std::nan(""));
    f64(first, 12000, std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(first.highThreshold, 11000);
    EXPECT_DOUBLE_EQ(first.flashPeriod, 500);
    // A refused threshold leaves the flash level waiting for a usable one.
    for (const double refused : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        vzve9::AggBarTacho second(1, 36);
        f64(second, 1045, refused);
        EXPECT_DOUBLE_EQ(second.flashLevel, -1.0) << refused;
        f64(second, 1045, 9000);
        EXPECT_DOUBLE_EQ(second.flashLevel, 9000) << refused;
    }
}

TEST_F(SweepTachoTest, HostileScalesAndValuesStayOnTheScreen)
{
    const struct
    {
        double lowest, highest, threshold;
    } scales[] = {{0, 10, 5}, {0, 100000, 50000}, {-1e300, 1e300, -1e300}, {0, 16000, -1e300}};
    for (const auto& s : scales) {
        vzve9::AggBarTacho gauge(1, 36);
        f64(gauge, 1005, s.lowest);
        f64(gauge, 1006, s.highest);
        f64(gauge, 1045, s.threshold);
        u16(gauge, 1036, 1);
        staticPixels(gauge);
        EXPECT_LE(gauge.spokes().size(), std::size_t{vzve9::AggBarTacho::MaxSpokes} + 1);
        for (const double v : {std::nan(""), std::numeric_limits<double>::infinity(), -1e308, 1e308, 7000.0}) {
            gauge.setValue(v, 0, 1);
            dynamicPixels(gauge, Background);
        }
    }
    // Drawing before any static pass draws nothing.
    vzve9::AggBarTacho fresh(1, 36);
    fresh.setValue(5000, 0, 1);
    EXPECT_TRUE(dynamicPixels(fresh, Background).empty());
}

}   // namespace
