#include "system/vzve9_valuegauge.h"

#include "gaugekinds_fixture.h"
#include "gaugelist_fixture.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_screenmgr.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

using namespace gaugekinds;

namespace {

constexpr std::uint32_t Normal = 0x00FF00;   // RGB565 0x07E0
constexpr std::uint32_t Alarm = 0x0000FF;    // RGB565 0x001F

class ValueGaugeTest : public GaugeKindTest
{
protected:
    // A value gauge in DejaVu Sans 24 px, left-aligned at (100, 100), green normally and blue
    // in alarm, with the format text given.
    std::unique_ptr<vzve9::ValueGauge> make(const std::string& format = "###.#")
    {
        auto made = std::make_unique<vzve9::ValueGauge>(0, 6);
        vzve9::ValueGauge& gauge = *made;
        sansFont(gauge, 24);
        u16(gauge, 1022, 100);
        u16(gauge, 1023, 100);
        u8(gauge, 1107, 0);
        u16(gauge, 1043, 0x07E0);
        u16(gauge, 1061, 0x001F);
        text(gauge, 1016, format);
        return made;
    }
};

}   // namespace

TEST_F(ValueGaugeTest, ThresholdCrossingsSwitchTheAlarmColour)
{
    struct Step
    {
        double value;
        std::uint32_t colour;
    } const steps[] = {
        {120, Alarm},    // the first value at or above: alarm at once
        {150, Alarm},
        {99, Normal},    // below: back
        {50, Normal},
        {100, Alarm},    // at the threshold counts as above
        {100, Alarm},
    };
    auto gauge = make();
    f64(*gauge, 1045, 100);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        gauge->setValue(s.value, 0, 1);
        EXPECT_EQ(gauge->currentColour, s.colour);
        EXPECT_EQ(gauge->alarm, s.colour == Alarm ? 1 : 0);
    }
    EXPECT_STREQ(gauge->text, "100.0");
}

// A value that is no number is not at or above the threshold: it neither keeps an alarm on nor
// keeps the next crossing from switching.
TEST_F(ValueGaugeTest, ThresholdCrossingsAroundValuesThatAreNoNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Step
    {
        double value;
        std::uint32_t colour;
    } const steps[] = {
        {150, Alarm}, {nan, Normal}, {50, Normal}, {nan, Normal}, {150, Alarm},
        {nan, Normal}, {nan, Normal}, {120, Alarm}, {-inf, Normal}, {inf, Alarm},
    };
    auto gauge = make();
    f64(*gauge, 1045, 100);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        gauge->setValue(steps[i].value, 0, 1);
        EXPECT_EQ(gauge->currentColour, steps[i].colour);
        EXPECT_EQ(gauge->alarm, steps[i].colour == Alarm ? 1 : 0);
    }
}

TEST_F(ValueGaugeTest, ColourCodeInputDrawsTheCodedColour)
{
    auto gauge = make();
    u8(*gauge, 6013, 1);
    gauge->setValue(42, 0, 1);
    gauge->setValue(63488, 0, vzve9::ValueGauge::ColourRid);
    EXPECT_EQ(gauge->currentColour, 0xFF0000u);
    const Pixels drawn = dynamicPixels(*gauge);
    ASSERT_FALSE(drawn.empty());
    // Anti-aliased edges blend; the strokes' cores are pure red.
    EXPECT_FALSE(ofColour(*back, 0xFF0000).empty());
    for (const auto& p : drawn) {
        const std::uint32_t pixel = back->pixel(p.first, p.second);
        EXPECT_EQ(pixel & 0x00FFFF, 0u) << p.first << "," << p.second;
    }
}

TEST_F(ValueGaugeTest, RepeatedColourInputDoesNothingEvenAfterAThresholdChange)
{
    auto gauge = make();
    f64(*gauge, 1045, 100);
    gauge->setValue(1, 0, vzve9::ValueGauge::ColourRid);
    EXPECT_EQ(gauge->currentColour, Alarm);
    gauge->setValue(150, 0, 1);
    gauge->setValue(50, 0, 1);   // the threshold puts the normal colour back
    EXPECT_EQ(gauge->currentColour, Normal);
    gauge->setValue(1, 0, vzve9::ValueGauge::ColourRid);
    EXPECT_EQ(gauge->currentColour, Normal);
    gauge->setValue(0, 0, vzve9::ValueGauge::ColourRid);
    EXPECT_EQ(gauge->currentColour, Normal);
    EXPECT_EQ(gauge->alarm, 0);
}

TEST_F(ValueGaugeTest, TimeFormatSplitsSecondsIntoTimeParts)
{
    struct Case
    {
        double seconds;
        std::uint8_t hours, minutes, secs, hundredths;
    } const cases[] = {
        {-75.25, 128, 1, 15, 25},   // the negative mark on the hours
        {3723.5, 1, 2, 3, 50},
        {200000, 24, 0, 0, 0},      // beyond a day: 24 hours
        {-std::numeric_limits<double>::infinity(), 128 + 24, 0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto gauge = make("HH:mm:ss");
        ASSERT_EQ(gauge->format.kind, vzve9::ValueFormat::Time);
        gauge->setValue(c.seconds, 0, 1);
        EXPECT_EQ(gauge->lastTime.hours, c.hours);
        EXPECT_EQ(gauge->lastTime.minutes, c.minutes);
        EXPECT_EQ(gauge->lastTime.seconds, c.secs);
        EXPECT_EQ(gauge->lastTime.hundredths, c.hundredths);
        EXPECT_EQ(gauge->hasText, 1);
        EXPECT_LT(std::strlen(gauge->text), sizeof gauge->text);
    }
}

TEST_F(ValueGaugeTest, UnchangedTimePartsLeaveTheTextAlone)
{
    auto gauge = make("HH:mm:ss");
    vzve9::ClockTime time;
    time.minutes = 4;
    time.seconds = 5;
    gauge->setTime(&time, 0, 1);
    const std::string first = gauge->text;
    ASSERT_FALSE(first.empty());
    std::strcpy(gauge->text, "x");
    gauge->setTime(&time, 0, 1);
    EXPECT_STREQ(gauge->text, "x");
    time.seconds = 6;
    gauge->setTime(&time, 0, 1);
    EXPECT_NE(std::string(gauge->text), "x");
}

TEST_F(ValueGaugeTest, FlashingAlarmShowsInTheFirstHalfOfEachSecond)
{
    auto gauge = make();
    u8(*gauge, 6039, 1);
    gauge->setValue(12.5, 0, 1);
    gauge->setValue(1, 0, vzve9::ValueGauge::ColourRid);
    struct Tick
    {
        std::uint32_t now;
        bool visible;
    } const ticks[] = {{200, true}, {700, false}, {999, false}, {1100, true}, {1400, true},
                       {1600, false}, {2050, true}, {2499, true}, {2501, false}};
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.now);
        gauge->tick(t.now);
        const Pixels drawn = dynamicPixels(*gauge);
        EXPECT_EQ(!drawn.empty(), t.visible);
        if (t.visible) {
            EXPECT_FALSE(ofColour(*back, Alarm).empty());
        }
    }
}

TEST_F(ValueGaugeTest, PushedTextsAreCutToTheField)
{
    auto gauge = make();
    EXPECT_TRUE(dynamicPixels(*gauge).empty()) << "no text yet";
    const std::string longText(60, 'W');
    gauge->setData(longText.c_str(), 0);
    EXPECT_EQ(std::string(gauge->text), std::string(29, 'W'));
    EXPECT_FALSE(dynamicPixels(*gauge).empty());
}

TEST_F(ValueGaugeTest, LabelTextsAreMadeWhenTheFormatArrivesExceptTheFrameRate)
{
    auto version = make("VV");
    EXPECT_EQ(version->hasText, 1);
    EXPECT_GT(std::strlen(version->text), 0u);
    auto frames = make("VA");
    frames->loaded();
    EXPECT_EQ(frames->hasText, 0);
    // Without a screen manager no frame was presented: the figure is 0.
    frames->tick(1500);
    EXPECT_EQ(frames->hasText, 1);
    EXPECT_STREQ(frames->text, "fps:0");
}

namespace {

class FrameRateTest : public gaugelisttest::GaugeListTest
{
};

}   // namespace

TEST_F(FrameRateTest, FigureIsFramesPresentedSinceTheLastOnePerSecond)
{
    boot({});
    vzve9::ScreenMgr* screens = vzve9::firmwareScreenMgr();
    ASSERT_NE(screens, nullptr);
    vzve9::ValueGauge gauge(0, 6);
    gauge.setRecord(1016, "VA");
    screens->framesPresented = 40;
    gauge.tick(1000);   // not yet more than a second
    EXPECT_EQ(gauge.hasText, 0);
    gauge.tick(1001);
    EXPECT_STREQ(gauge.text, "fps:40");
    screens->framesPresented = 100;
    gauge.tick(2201);   // 60 frames in 1200 ms
    EXPECT_STREQ(gauge.text, "fps:50");
    EXPECT_EQ(gauge.lastValue, 50.0);
    gauge.tick(2900);   // within the second: kept
    EXPECT_STREQ(gauge.text, "fps:50");
}

// The frame counter and the millisecond clock both wrap; the figure is taken across the wrap.
TEST_F(FrameRateTest, FigureHoldsAcrossTheCountersWrap)
{
    boot({});
    vzve9::ScreenMgr* screens = vzve9::firmwareScreenMgr();
    ASSERT_NE(screens, nullptr);
    vzve9::ValueGauge gauge(0, 6);
    gauge.setRecord(1016, "VA");
    constexpr std::uint32_t Top = std::numeric_limits<std::uint32_t>::max();
    screens->framesPresented = Top - 19;
    gauge.tick(Top - 499);   // the first figure sets the counts
    screens->framesPresented = 40;   // 60 frames later, past the wrap
    gauge.tick(700);         // 1200 ms later, past the clock's wrap
    EXPECT_STREQ(gauge.text, "fps:50");
    EXPECT_EQ(gauge.lastValue, 50.0);
}
