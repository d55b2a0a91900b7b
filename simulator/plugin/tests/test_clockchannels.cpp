#include "systemchannels_fixture.h"

#include "channels/vzve9_clocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

using systemtest::byteRecord;
using systemtest::Display;
using systemtest::longRecord;
using systemtest::Rig;
using systemtest::wordRecord;
using vzve9::ClockTime;

constexpr std::uint16_t MillisecondsRecord = 1067;
constexpr std::uint16_t SecondsRecord = 1068;
constexpr std::uint16_t MinutesRecord = 1069;
constexpr std::uint16_t HoursRecord = 1070;
constexpr std::uint16_t WordRecord = 1089;
constexpr std::uint16_t BoolRecord = 6013;
constexpr std::uint16_t LapTypeRecord = 6035;
constexpr std::uint16_t PredictModeRecord = 6084;
constexpr std::uint16_t TrackWidthRecord = 10036;

// hours:minutes:seconds.hundredths of a record.
struct Hms
{
    int hours, minutes, seconds, hundredths;
    friend bool operator==(const Hms&, const Hms&) = default;
};

Hms hms(const ClockTime& c)
{
    return {c.hours, c.minutes, c.seconds, c.hundredths};
}

std::ostream& operator<<(std::ostream& out, const Hms& t)
{
    return out << t.hours << ':' << t.minutes << ':' << t.seconds << '.' << t.hundredths;
}

// What the gauge was last given as a time.
Hms shownTime(Rig& rig)
{
    EXPECT_TRUE(rig.pass());
    if (rig.gauge.times.empty())
        return {-1, -1, -1, -1};
    return hms(rig.gauge.times.back().clock);
}

TEST(MsToClockTime, SplitsSignedDurations)
{
    const struct
    {
        std::int32_t ms;
        Hms want;
    } cases[] = {
        {0, {0, 0, 0, 0}},
        {-61500, {0x80, 1, 1, 50}},
        {3723456, {1, 2, 3, 45}},
        {460799990, {127, 59, 59, 99}},
        // Beyond 127 hours the record holds its longest duration.
        {std::numeric_limits<std::int32_t>::max(), {127, 59, 59, 99}},
        {std::numeric_limits<std::int32_t>::min(), {0xFF, 59, 59, 99}},
    };
    for (const auto& c : cases) {
        ClockTime out;
        out.day = 9;
        vzve9::msToClockTime(c.ms, out);
        EXPECT_EQ(hms(out), c.want) << c.ms;
        EXPECT_EQ(out.day, 9);
        EXPECT_EQ(out.millisecondDigit, 0);
        if (c.ms >= -460799990 && c.ms <= 460799990) {
            EXPECT_EQ(vzve9::clockTimeToSignedMs(out), c.ms / 10 * 10);
        }
    }
}

TEST(TimeOutput, PublishesTheClockAndAdjustsIt)
{
    Display display;
    Rig rig(vzve9::TimeOutput::TypeCode, {});
    EXPECT_EQ(vzve9::timeChannel(), rig.channel.get());
    ASSERT_TRUE(rig.channel->init());
    const struct
    {
        std::int16_t event;
        Hms want;
    } cases[] = {{3, {11, 0, 0, 0}}, {32, {10, 0, 0, 0}}, {4, {10, 58, 0, 0}}, {33, {10, 58, 0, 0}},
                 {30, {11, 59, 0, 0}}, {31, {9, 59, 0, 0}}, {2, {10, 59, 1, 0}}, {99, {10, 59, 0, 0}}};
    for (const auto& c : cases) {
        display.setClock(10, 59, 0);
        rig.event(c.event);
        EXPECT_EQ(shownTime(rig), c.want) << c.event;
    }
    display.advance(5);
    ASSERT_TRUE(rig.pass());
    EXPECT_EQ(rig.gauge.times.back().time, 5u);
    // Deleting the channel forgets it as the time channel and leaves the periodic table.
    rig.channel.reset();
    EXPECT_EQ(vzve9::timeChannel(), nullptr);
    EXPECT_EQ(display.state.periodicCount, 0);
}

TEST(StopwatchOutput, CountsAcrossMidnightAndRestartsFromZero)
{
    Display display;
    Rig rig(vzve9::StopwatchOutput::TypeCode, {});
    ASSERT_TRUE(rig.channel->init());
    display.setClock(23, 59, 58);
    rig.event(0);
    display.advance(3500);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 3, 50}));

    rig.event(2);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 0, 0}));
    rig.event(0);
    display.advance(5000);
    rig.event(1);
    display.advance(2000);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 5, 0}));   // stopped: not counting
    rig.event(0);
    display.advance(20);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 0, 2}));   // from 0, not from 5 s
    // Held: a start is ignored until a reset.
    rig.event(19);
    rig.event(0);
    EXPECT_EQ(rig.as<vzve9::StopwatchOutput>().state(), vzve9::StopwatchOutput::Held);
    // The toggle starts a stopped watch and stops a running one.
    rig.event(2);
    rig.event(17);
    EXPECT_EQ(rig.as<vzve9::StopwatchOutput>().state(), vzve9::StopwatchOutput::Running);
    rig.event(17);
    EXPECT_EQ(rig.as<vzve9::StopwatchOutput>().state(), vzve9::StopwatchOutput::Stopped);
}

TEST(StopwatchOutput, ASecondInitRestartsWithoutRegisteringAgain)
{
    Display display;
    Rig rig(vzve9::StopwatchOutput::TypeCode, {});
    ASSERT_TRUE(byteRecord(*rig.channel, MinutesRecord, 200));
    ASSERT_TRUE(byteRecord(*rig.channel, HoursRecord, 255));
    ASSERT_TRUE(wordRecord(*rig.channel, MillisecondsRecord, 65535));
    ASSERT_TRUE(rig.channel->init());
    rig.event(0);
    display.advance(1000);
    ASSERT_TRUE(rig.channel->init());
    EXPECT_EQ(display.state.periodicCount, 1);
    EXPECT_EQ(rig.as<vzve9::StopwatchOutput>().state(), vzve9::StopwatchOutput::Reset);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 0, 0}));
    rig.channel.reset();
    EXPECT_EQ(display.state.periodicCount, 0);
}

TEST(PeriodicChannels, EachClockRegistersOnceAndLeavesWhenDeleted)
{
    Display display;
    for (const std::uint16_t code :
         {vzve9::TimeOutput::TypeCode, vzve9::StopwatchOutput::TypeCode, vzve9::CDwatchOutput::TypeCode}) {
        SCOPED_TRACE(code);
        Rig first(code, {});
        Rig second(code, {});
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(first.channel->init());
            ASSERT_TRUE(second.channel->init());
        }
        EXPECT_EQ(display.state.periodicCount, 2);
        // The periodic calls reach both; deleting one leaves the other called.
        first.channel.reset();
        EXPECT_EQ(display.state.periodicCount, 1);
        ASSERT_EQ(display.state.periodicChannels[0], second.channel.get());
        display.advance(20);
        ASSERT_TRUE(second.channel->init());
        EXPECT_EQ(display.state.periodicCount, 1);
        second.channel.reset();
        EXPECT_EQ(display.state.periodicCount, 0);
        display.advance(20);
    }
}

TEST(CDwatchOutput, ASecondInitRestartsFromThePreset)
{
    Display display;
    Rig rig(vzve9::CDwatchOutput::TypeCode, {});
    ASSERT_TRUE(byteRecord(*rig.channel, MinutesRecord, 1));
    ASSERT_TRUE(rig.channel->init());
    display.setClock(8, 0, 0);
    rig.event(0);
    display.advance(10000);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 50, 0}));
    ASSERT_TRUE(rig.channel->init());
    EXPECT_EQ(shownTime(rig), (Hms{0, 1, 0, 0}));
    // Reset, not running: the clock moving on changes nothing.
    display.advance(5000);
    EXPECT_EQ(shownTime(rig), (Hms{0, 1, 0, 0}));
    EXPECT_EQ(display.state.periodicCount, 1);
}

TEST(CDwatchOutput, CountsDownItsPresetAndSteps)
{
    Display display;
    Rig rig(vzve9::CDwatchOutput::TypeCode, {});
    ASSERT_TRUE(rig.channel->init());
    EXPECT_EQ(shownTime(rig), (Hms{0, 10, 0, 0}));
    display.setClock(12, 0, 0);
    rig.event(0);
    display.advance(90000);
    EXPECT_EQ(shownTime(rig), (Hms{0, 8, 30, 0}));
    rig.event(3);
    EXPECT_EQ(shownTime(rig), (Hms{0, 8, 31, 0}));
    // A pause is not counted.
    rig.event(1);
    display.advance(10000);
    rig.event(0);
    display.advance(5);
    EXPECT_EQ(shownTime(rig), (Hms{0, 8, 31, 0}));
    rig.event(2);
    EXPECT_EQ(shownTime(rig), (Hms{0, 10, 0, 0}));
    rig.event(0);
    // Ticking starts with the first periodic call after the start, up to 5 ms later.
    display.advance(599505);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 0, 50}));
    EXPECT_EQ(rig.as<vzve9::CDwatchOutput>().remainingMs(), 500u);
    rig.event(4);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 0, 0}));
}

TEST(CDwatchOutput, RunsOnPastMidnight)
{
    Display display;
    Rig rig(vzve9::CDwatchOutput::TypeCode, {});
    ASSERT_TRUE(byteRecord(*rig.channel, MinutesRecord, 0));
    ASSERT_TRUE(byteRecord(*rig.channel, SecondsRecord, 30));
    ASSERT_TRUE(rig.channel->init());
    display.setClock(23, 59, 50);
    rig.event(0);
    display.advance(20000);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 10, 0}));
}

TEST(CDwatchOutput, RecordsAndStepsAreHeldToTheRecord)
{
    Display display;
    Rig rig(vzve9::CDwatchOutput::TypeCode, {});
    ASSERT_TRUE(byteRecord(*rig.channel, HoursRecord, 255));
    ASSERT_TRUE(byteRecord(*rig.channel, MinutesRecord, 255));
    ASSERT_TRUE(byteRecord(*rig.channel, SecondsRecord, 255));
    ASSERT_TRUE(wordRecord(*rig.channel, WordRecord, 65535));
    ASSERT_TRUE(rig.channel->init());
    EXPECT_EQ(shownTime(rig), (Hms{127, 59, 59, 0}));
    for (int i = 0; i < 100; ++i)
        rig.event(3);
    EXPECT_EQ(shownTime(rig), (Hms{127, 59, 59, 99}));
    for (int i = 0; i < 20000; ++i)
        rig.event(4);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 0, 0}));
}

TEST(ETAOutput, AddsTheTimeToGoToTheClock)
{
    Display display;
    const struct
    {
        Hms clock;
        double distance, speed;
        Hms want;
    } cases[] = {
        {{10, 45, 20, 0}, 30, 60, {11, 15, 20, 0}},
        {{10, 45, 20, 0}, 30, 0, {22, 45, 19, 0}},
        {{13, 0, 0, 0}, 30, 0, {0, 59, 59, 0}},
        {{13, 0, 0, 0}, 0, 50, {13, 0, 0, 0}},
        {{13, 0, 0, 0}, 1e300, 1e-300, {0, 59, 59, 0}},   // held at 11:59:59
        {{23, 59, 59, 0}, 1, 3600, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Rig rig(vzve9::ETAOutput::TypeCode, {1, 2});
        ASSERT_TRUE(rig.channel->init());
        display.setClock(c.clock.hours, c.clock.minutes, c.clock.seconds, 50);
        rig.give(0, c.distance, 10);
        rig.give(1, c.speed, 20);
        EXPECT_EQ(shownTime(rig), c.want) << c.distance << " at " << c.speed;
        EXPECT_EQ(rig.gauge.times.back().time, 20u);
    }
    // A speed that is not a number is refused; an infinite distance at a finite speed is held.
    Rig rig(vzve9::ETAOutput::TypeCode, {1, 2});
    display.setClock(1, 0, 0);
    rig.give(0, std::numeric_limits<double>::infinity(), 10);
    rig.give(1, std::nan(""), 20);
    EXPECT_EQ(shownTime(rig), (Hms{0, 0, 0, 0}));
    rig.give(1, 10, 30);
    EXPECT_EQ(shownTime(rig), (Hms{12, 59, 59, 0}));
}

TEST(LapTimeOutput, PublishesTimesToGaugesAndMillisecondsToConsumers)
{
    Display display;
    display.lapTimer.readings[0] = {-61500, 4};
    display.lapTimer.readings[10] = {7000, 123.5};
    display.state.millisecondCounter = 900;
    Rig rig(vzve9::LapTimeOutput::TypeCode, {1});
    ASSERT_TRUE(byteRecord(*rig.channel, BoolRecord, 1));
    ASSERT_TRUE(rig.channel->init());
    ASSERT_TRUE(rig.pass());
    ASSERT_EQ(rig.gauge.times.size(), 1u);
    EXPECT_EQ(hms(rig.gauge.times[0].clock), (Hms{0x80, 1, 1, 50}));
    EXPECT_EQ(rig.gauge.times[0].rid, 0);
    EXPECT_EQ(rig.gauge.times[0].time, 900u);
    ASSERT_EQ(rig.consumer.received.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.consumer.received[0].value, -61500.0);
    // No input yet: the consumers get the millisecond counter as the time, later the input's.
    EXPECT_EQ(rig.consumer.received[0].time, 900u);
    rig.give(0, 1.0, 444);
    ASSERT_TRUE(rig.pass());
    EXPECT_EQ(rig.consumer.received[0].time, 444u);
    EXPECT_EQ(rig.gauge.times.back().time, 900u);

    // Average speeds are numbers whatever the order of the records.
    for (const bool formatFirst : {true, false}) {
        Rig speed(vzve9::LapTimeOutput::TypeCode, {});
        if (formatFirst) {
            ASSERT_TRUE(byteRecord(*speed.channel, BoolRecord, 1));
        }
        ASSERT_TRUE(byteRecord(*speed.channel, LapTypeRecord, 10));
        if (!formatFirst) {
            ASSERT_TRUE(byteRecord(*speed.channel, BoolRecord, 1));
        }
        ASSERT_TRUE(speed.pass());
        EXPECT_TRUE(speed.gauge.times.empty());
        ASSERT_EQ(speed.gauge.values.size(), 1u);
        EXPECT_DOUBLE_EQ(speed.gauge.values[0].value, 123.5);
        EXPECT_EQ(speed.gauge.values[0].rid, 0);
        EXPECT_DOUBLE_EQ(speed.consumer.received.at(0).value, 123.5);
    }
}

TEST(LapTimeOutput, TheFeedKindHandsItsInputsToTheLapTimer)
{
    Display display;
    Rig rig(vzve9::LapTimeOutput::TypeCode, {1, 2, 3, 4});
    ASSERT_TRUE(byteRecord(*rig.channel, LapTypeRecord, 6));
    ASSERT_TRUE(byteRecord(*rig.channel, PredictModeRecord, 3));
    ASSERT_TRUE(longRecord(*rig.channel, TrackWidthRecord, 25));
    EXPECT_EQ(display.lapTimer.predictMode, 3);
    EXPECT_EQ(display.lapTimer.trackWidth, 25);
    ASSERT_TRUE(rig.channel->init());
    rig.give(0, 88.0, 10);
    rig.give(1, 11.5, 11);
    rig.give(2, 47.25, 12);
    rig.give(3, 270.0, 13);
    ASSERT_TRUE(rig.pass());
    ASSERT_EQ(display.lapTimer.speeds.size(), 1u);
    EXPECT_EQ(display.lapTimer.speeds[0], (std::pair<double, std::uint32_t>{88.0, 13}));
    ASSERT_EQ(display.lapTimer.gps.size(), 1u);
    EXPECT_EQ(display.lapTimer.gps[0], (std::vector<double>{11.5, 47.25, 270.0, 13}));
    EXPECT_DOUBLE_EQ(rig.consumer.received.at(0).value, 0.0);
    rig.event(2);
    EXPECT_EQ(display.lapTimer.resets, 1);
    // A kind beyond the table reads nothing.
    ASSERT_TRUE(byteRecord(*rig.channel, LapTypeRecord, 200));
    display.lapTimer.readings[200] = {5, 5};
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.consumer.received.at(0).value, 0.0);
}

TEST(PeriodicChannels, ATwentyFirstRegistrationFailsInit)
{
    Display display;
    std::vector<std::unique_ptr<vzve9::Output>> channels;
    const std::uint16_t codes[] = {vzve9::TimeOutput::TypeCode, vzve9::StopwatchOutput::TypeCode,
                                   vzve9::CDwatchOutput::TypeCode};
    for (int i = 0; i < vzve9::SystemState::MaxPeriodic; ++i) {
        channels.push_back(vzve9::ChannelFactory(codes[i % 3], nullptr, static_cast<std::uint16_t>(i)));
        ASSERT_TRUE(channels.back()->init()) << i;
    }
    for (const std::uint16_t code : codes) {
        auto extra = vzve9::ChannelFactory(code, nullptr, 30);
        EXPECT_FALSE(extra->init()) << code;
        // Deleting one that never registered leaves the table alone.
        extra.reset();
        EXPECT_EQ(display.state.periodicCount, vzve9::SystemState::MaxPeriodic);
    }
    channels.clear();
    EXPECT_EQ(display.state.periodicCount, 0);
}

}   // namespace
