/*
 * Feeds fuel, distance, countdown, calibration and freeze channels with inputs and events and
 * checks what a gauge and a consumer receive. Most tests use a Rig, which holds one channel with
 * its sources: records are written first, then init is called, then inputs or events are given,
 * and a pass makes the channel deliver. Inputs and events thus show their effect at the next pass
 * and not when they are given. One test joins a distance channel to a freeze channel by hand, to
 * follow an adjustment from the one to the other.
 */
#include "systemchannels_fixture.h"

#include "channels/vzve9_trips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using systemtest::byteRecord;
using systemtest::Display;
using systemtest::realRecord;
using systemtest::Rig;

// Each number goes with one kind of payload in these tests: the signed, freeze method, bool and
// wrap records are written as bytes, the other five as reals.
constexpr std::uint16_t MinRecord = 1005;
constexpr std::uint16_t MaxRecord = 1006;
constexpr std::uint16_t SignedRecord = 1009;
constexpr std::uint16_t DoubleRecord = 1056;
constexpr std::uint16_t ResolutionRecord = 1140;
constexpr std::uint16_t ResetValueRecord = 1148;
constexpr std::uint16_t FreezeMethodRecord = 6010;
constexpr std::uint16_t BoolRecord = 6013;
constexpr std::uint16_t WrapRecord = 6099;

// Codes for the trip and calibration channels. The freeze tests send 0 and 1 instead, which have
// their own meaning there.
constexpr std::int16_t Reset = 2;
constexpr std::int16_t Up = 3;
constexpr std::int16_t Down = 4;

const double Inf = std::numeric_limits<double>::infinity();

// Feeds the inputs in turn, one pass after each: what the gauge was shown.
std::vector<double> feed(Rig& rig, const std::vector<double>& inputs)
{
    std::vector<double> shown;
    std::uint32_t t = 100;
    for (const double v : inputs) {
        // Times start at 110 on each call and rise by 10; a second feed to the same rig therefore
        // begins at 110 again.
        rig.give(0, v, t += 10);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(rig.pass());
        shown.push_back(rig.shown());
    }
    return shown;
}

TEST(FuelOutput, NeverRunsBackwards)
{
    Display display;
    Rig up(vzve9::FuelOutput::TypeCode, {1});
    ASSERT_TRUE(byteRecord(*up.channel, SignedRecord, 0));
    ASSERT_TRUE(up.channel->init());
    // 100 becomes the base and 103 gives 3. The fall to 101 keeps the 3, which puts the base at
    // 98, so 104 gives 6 and not 4.
    EXPECT_EQ(feed(up, {100, 103, 101, 104}), (std::vector<double>{0, 3, 3, 6}));

    Rig down(vzve9::FuelOutput::TypeCode, {1});
    ASSERT_TRUE(byteRecord(*down.channel, SignedRecord, 7));   // stays counting down
    ASSERT_TRUE(down.channel->init());
    // Counting down, the figure is base less input: 40 - 38 = 2. At 41 the input is above the base
    // and the figure is 0, not -1.
    EXPECT_EQ(feed(down, {40, 38, 41}), (std::vector<double>{0, 2, 0}));
    // A reset takes the next input as the new base.
    down.event(Reset);
    ASSERT_TRUE(down.pass());
    EXPECT_DOUBLE_EQ(down.shown(), 0.0);
    // 30 is the new base, hence 30 - 25 = 5; the old base of 40 would have given 10 first.
    EXPECT_EQ(feed(down, {30, 25}), (std::vector<double>{0, 5}));
}

TEST(FuelOutput, AResetRecordStartsFromItsBase)
{
    Display display;
    Rig rig(vzve9::FuelOutput::TypeCode, {1});
    ASSERT_TRUE(realRecord(*rig.channel, ResetValueRecord, 50.0));
    ASSERT_TRUE(byteRecord(*rig.channel, SignedRecord, 0));
    // Without a retained slot init starts a pending reset all the same.
    ASSERT_TRUE(rig.channel->init());
    // The 50 in the reset record does not enter the figure: 60 shows 0, not 10, and 62 shows 2.
    EXPECT_EQ(feed(rig, {60, 62}), (std::vector<double>{0, 2}));
    // Values that are not numbers are refused and leave the count alone.
    rig.give(0, std::nan(""), 500);
    rig.give(0, Inf, 510);
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 2.0);
}

TEST(DistanceOutput, CountsFromAResetWithAValueAndPublishesItsAdjustment)
{
    Display display;
    Rig rig(vzve9::DistanceOutput::TypeCode, {1});
    RecordingGauge second;
    // A second gauge, registered with other numbers than the rig's own, shows that the adjustment
    // reaches each gauge of the channel.
    rig.channel->addGauge(&second, 0, 9);
    ASSERT_TRUE(rig.channel->init());
    // Pending: 0 whatever the input, and a reset without a value keeps it pending.
    rig.event(Reset);
    EXPECT_EQ(feed(rig, {1000, 1005}), (std::vector<double>{0, 0}));
    // The input comes before the reset this time, so there is a value to take as the base.
    rig.give(0, 1000, 300);
    rig.event(Reset);
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 0.0);
    rig.give(0, 1012.5, 310);
    ASSERT_TRUE(rig.pass());
    // 1012.5 less the base of 1000. The output also carries the time of that input, 310.
    EXPECT_DOUBLE_EQ(rig.shown(), 12.5);
    EXPECT_EQ(rig.gauge.values.back().time, 310u);

    rig.event(Up);
    ASSERT_TRUE(rig.pass());
    // No resolution record was written, so the step is the channel's own 0.025.
    EXPECT_NEAR(rig.shown(), 12.525, 1e-9);
    // After its output, the adjustment on RID 32000 to the consumer and to both gauges.
    ASSERT_EQ(rig.consumer.received.size(), 2u);
    EXPECT_NEAR(rig.consumer.received[0].value, 12.525, 1e-9);
    EXPECT_EQ(rig.consumer.received[1].rid, vzve9::DistanceOutput::AdjustmentRid);
    // The sign is opposite to the step: raising the figure by 0.025 means lowering the base by as
    // much.
    EXPECT_NEAR(rig.consumer.received[1].value, -0.025, 1e-12);
    ASSERT_FALSE(second.values.empty());
    EXPECT_EQ(second.values.back().rid, vzve9::DistanceOutput::AdjustmentRid);
    EXPECT_NEAR(second.values.back().value, -0.025, 1e-12);
    // Once only.
    ASSERT_TRUE(rig.pass());
    // One delivery is the output alone. The list holds the deliveries of the latest pass, which is
    // why its size can be compared directly.
    EXPECT_EQ(rig.consumer.received.size(), 1u);
    // A lower input holds the output: the base follows.
    rig.give(0, 1010, 320);
    ASSERT_TRUE(rig.pass());
    // The input fell by 2.5 but the figure stays; the base drops from 999.975 to 997.475 to make
    // up for it.
    EXPECT_NEAR(rig.shown(), 12.525, 1e-9);
    rig.event(Down);
    ASSERT_TRUE(rig.pass());
    EXPECT_NEAR(rig.shown(), 12.5, 1e-9);
    // The published adjustment is a running sum: one step up and one down bring it back to 0,
    // where a single step would have read 0.025.
    EXPECT_NEAR(rig.consumer.received.back().value, 0.0, 1e-12);
}

TEST(DistanceOutput, StepsWhilePendingAreIgnored)
{
    Display display;
    Rig rig(vzve9::DistanceOutput::TypeCode, {1});
    // A step of 1.0 would be plain to see if it were taken by mistake.
    ASSERT_TRUE(realRecord(*rig.channel, ResolutionRecord, 1.0));
    ASSERT_TRUE(rig.channel->init());
    rig.event(Up);
    rig.give(0, 50, 10);
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 0.0);
    // A single delivery means that no adjustment was published for the ignored step.
    EXPECT_TRUE(rig.consumer.received.size() == 1u);
    // A reset record with an unusable real is ignored.
    ASSERT_TRUE(realRecord(*rig.channel, ResetValueRecord, std::nan("")));
    rig.give(0, 60, 20);
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 0.0);
}

TEST(DistCountdownOutput, CountsDownToZeroAndStepsItsTarget)
{
    Display display;
    Rig rig(vzve9::DistCountdownOutput::TypeCode, {1});
    ASSERT_TRUE(rig.channel->init());
    // The target before any input.
    ASSERT_TRUE(rig.pass());
    // 10 is the channel's own target, as no record sets one here.
    EXPECT_DOUBLE_EQ(rig.shown(), 10.0);
    // 500 is the base: 10 - 0, then 10 - 3, then 10 - 12, which is held at 0.
    EXPECT_EQ(feed(rig, {500, 503, 512}), (std::vector<double>{10, 7, 0}));

    Rig target(vzve9::DistCountdownOutput::TypeCode, {1});
    ASSERT_TRUE(realRecord(*target.channel, DoubleRecord, 0.15));
    ASSERT_TRUE(target.channel->init());
    target.event(Down);
    ASSERT_TRUE(target.pass());
    // The step is 0.1, and 0.15 - 0.1 = 0.05 would lie below one step, so the target stops at 0.1.
    EXPECT_NEAR(target.shown(), 0.1, 1e-12);
    target.event(Down);   // not below the resolution
    ASSERT_TRUE(target.pass());
    EXPECT_NEAR(target.shown(), 0.1, 1e-12);
    target.event(Up);
    ASSERT_TRUE(target.pass());
    EXPECT_NEAR(target.shown(), 0.2, 1e-12);
    // Beyond the target, a step up restarts from one resolution ahead.
    EXPECT_EQ(feed(target, {100, 101}).back(), 0.0);
    target.event(Up);
    ASSERT_TRUE(target.pass());
    // One unit has been covered since the input of 100, far past the target of 0.2. The step up
    // counts from where the input is now and shows 0.1 to go.
    EXPECT_NEAR(target.shown(), 0.1, 1e-9);
    target.event(Reset);
    ASSERT_TRUE(target.pass());
    // A reset goes back to the recorded 0.15 and not to the last stepped target.
    EXPECT_NEAR(target.shown(), 0.15, 1e-12);
}

TEST(TripChannels, HugeInputsAndStepsAreHeldWithinTheReals)
{
    Display display;
    // The largest finite double: the span from -Huge to Huge, or two steps of this size, overflows
    // to infinity unless the channel holds it.
    const double Huge = std::numeric_limits<double>::max();
    // A feed is an input (its value) or an event (a code below 10 in the events list).
    struct Step
    {
        bool isEvent;
        double value;
    };
    const auto in = [](double v) { return Step{false, v}; };
    const auto ev = [](std::int16_t code) { return Step{true, double(code)}; };
    const struct
    {
        const char* name;
        std::uint16_t typeCode;
        // Zero means that no resolution record is written and the channel keeps its own.
        double resolution;
        bool countDownOff;
        std::vector<Step> steps;
    } cases[] = {
        {"distance, steps", vzve9::DistanceOutput::TypeCode, Huge, false, {in(0), ev(Reset), ev(Up), ev(Up), ev(Up)}},
        {"distance, down steps", vzve9::DistanceOutput::TypeCode, Huge, false,
         {in(0), ev(Reset), ev(Down), ev(Down), ev(Down), in(1)}},
        {"distance, jump", vzve9::DistanceOutput::TypeCode, 0.025, false, {in(-Huge), ev(Reset), in(Huge), in(Huge)}},
        {"to go, steps", vzve9::DistCountdownOutput::TypeCode, Huge, false, {in(0), ev(Up), ev(Up), ev(Up)}},
        {"to go, jump", vzve9::DistCountdownOutput::TypeCode, Huge, false, {in(Huge), in(-Huge), ev(Up), ev(Up)}},
        {"fuel, jump", vzve9::FuelOutput::TypeCode, 0, true, {in(-Huge), in(Huge), in(Huge)}},
        {"fuel counting down, jump", vzve9::FuelOutput::TypeCode, 0, false, {in(Huge), in(-Huge)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.typeCode, {1});
        if (c.resolution != 0) {
            ASSERT_TRUE(realRecord(*rig.channel, ResolutionRecord, c.resolution));
        }
        if (c.countDownOff) {
            ASSERT_TRUE(byteRecord(*rig.channel, SignedRecord, 0));
        }
        ASSERT_TRUE(rig.channel->init());
        std::uint32_t t = 10;
        for (const Step& step : c.steps) {
            if (step.isEvent)
                rig.event(static_cast<std::int16_t>(step.value));
            else
                rig.give(0, step.value, t += 10);
            // The result is not looked at here; what counts is that each value delivered is
            // finite, adjustments included.
            rig.pass();
            for (const Delivery& d : rig.consumer.received)
                EXPECT_TRUE(std::isfinite(d.value)) << d.value << " on RID " << d.rid;
        }
    }
}

TEST(CalibrationOutput, StepsWithinItsLimitsAndPublishesItsValue)
{
    Display display;
    // Events carry no time, so the output they cause is expected to be stamped with this counter,
    // as the gauge check below shows.
    display.state.millisecondCounter = 70;
    Rig rig(vzve9::CalibrationOutput::TypeCode, {1});
    ASSERT_TRUE(realRecord(*rig.channel, MinRecord, 0.9));
    ASSERT_TRUE(realRecord(*rig.channel, MaxRecord, 1.1));
    ASSERT_TRUE(realRecord(*rig.channel, ResolutionRecord, 0.1));
    ASSERT_TRUE(realRecord(*rig.channel, DoubleRecord, 1.0));
    ASSERT_TRUE(byteRecord(*rig.channel, BoolRecord, 1));
    ASSERT_TRUE(byteRecord(*rig.channel, WrapRecord, 1));
    ASSERT_TRUE(rig.channel->init());
    std::vector<double> shown;
    for (int i = 0; i < 3; ++i) {
        rig.event(Up);
        ASSERT_TRUE(rig.pass());
        shown.push_back(rig.shown());
    }
    // From 1.0 a step gives 1.1. The next would be 1.2, above the maximum, and wraps to the
    // minimum 0.9; the third returns to 1.0.
    EXPECT_EQ(shown, (std::vector<double>{1.1, 0.9, 1.0}));
    EXPECT_EQ(rig.gauge.values.back().time, 70u);
    // Two events before one pass are both counted: 1.0 to 0.9, then below the minimum and round to
    // 1.1.
    rig.event(Down);
    rig.event(Down);
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 1.1);   // wrapped below the minimum
    rig.event(Reset);
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 1.0);
    // An input is held to the limits; one that is not a number is refused.
    const struct
    {
        // With wrap on, an input beyond one limit lands on the other: 5.0 gives 0.9 and -5.0 gives
        // 1.1. The order of the rows matters, because the two refused values are expected to leave
        // the 1.1 of the row before them.
        double in;
        double want;
    } inputs[] = {{1.05, 1.05}, {5.0, 0.9}, {-5.0, 1.1}, {std::nan(""), 1.1}, {Inf, 1.1}};
    for (const auto& c : inputs) {
        rig.channel->setValue(c.in, 80, 1);
        ASSERT_TRUE(rig.pass());
        EXPECT_DOUBLE_EQ(rig.shown(), c.want) << c.in;
    }
}

TEST(CalibrationOutput, WithoutWrapItStopsAtTheLimit)
{
    Display display;
    Rig rig(vzve9::CalibrationOutput::TypeCode, {});
    ASSERT_TRUE(realRecord(*rig.channel, MinRecord, 0.0));
    ASSERT_TRUE(realRecord(*rig.channel, MaxRecord, 2.0));
    ASSERT_TRUE(realRecord(*rig.channel, ResolutionRecord, 1.5));
    ASSERT_TRUE(byteRecord(*rig.channel, BoolRecord, 1));
    ASSERT_TRUE(rig.channel->init());
    rig.event(Up);
    ASSERT_TRUE(rig.pass());
    // The step of 1.5 runs past the maximum, and without a wrap record the value stays there.
    EXPECT_DOUBLE_EQ(rig.shown(), 2.0);
    // A huge step without limits cannot leave the reals.
    ASSERT_TRUE(realRecord(*rig.channel, ResolutionRecord, 1e308));
    ASSERT_TRUE(byteRecord(*rig.channel, BoolRecord, 0));
    // Three steps of 1e308 add up to 3e308, beyond the largest double of about 1.8e308.
    for (int i = 0; i < 3; ++i)
        rig.event(Up);
    ASSERT_TRUE(rig.pass());
    EXPECT_TRUE(std::isfinite(rig.shown()));
}

TEST(FreezeOutput, AFrozenDistanceFollowsLaterAdjustments)
{
    Display display;
    Rig distance(vzve9::DistanceOutput::TypeCode, {1});
    ASSERT_TRUE(distance.channel->init());
    auto freeze = vzve9::ChannelFactory(vzve9::FreezeOutput::TypeCode, nullptr, 5);
    // With method 0 the event code is the state itself: 1 freezes and 0 releases. Method 1, tested
    // further down, toggles on 0 instead.
    ASSERT_TRUE(byteRecord(*freeze, FreezeMethodRecord, 0));
    freeze->addSource(distance.channel.get(), 1);
    // The link is made from both ends, with the freeze channel told of its source and the distance
    // channel of its consumer.
    distance.channel->addConsumer(freeze.get(), 0, 1);
    RecordingGauge shown;
    freeze->addGauge(&shown, 0, 1);
    ASSERT_TRUE(freeze->init());
    // A cast to a reference throws when the type does not fit, so a channel that takes no events
    // fails the test here.
    auto& events = dynamic_cast<vzve9::EventOutput&>(*freeze);

    distance.give(0, 100, 10);
    distance.event(Reset);
    distance.give(0, 112, 20);
    // The distance has to pass first, since that is when its value and adjustment reach the freeze
    // channel.
    ASSERT_TRUE(distance.pass());
    ASSERT_TRUE(freeze->calculate());
    EXPECT_DOUBLE_EQ(shown.values.back().value, 12.0);
    events.onEvent(1);
    distance.give(0, 113, 30);
    distance.event(Up);
    ASSERT_TRUE(distance.pass());
    ASSERT_TRUE(freeze->calculate());
    // The frozen 12 takes over the 0.025 of the step but not the unit travelled from 112 to 113.
    EXPECT_NEAR(shown.values.back().value, 12.025, 1e-9);
    // Released, it shows the live distance again.
    events.onEvent(0);
    ASSERT_TRUE(freeze->calculate());
    EXPECT_NEAR(shown.values.back().value, 13.025, 1e-9);
    // Locals go in reverse order, so the freeze channel ends before the distance channel that was
    // given a plain pointer to it.
    freeze->detach();
}

TEST(FreezeOutput, HugeAdjustmentsHoldTheFrozenFigure)
{
    Display display;
    const double Huge = std::numeric_limits<double>::max();
    // Input 0 is the figure and input 1 the adjustment, told apart by their RIDs.
    Rig rig(vzve9::FreezeOutput::TypeCode, {1, vzve9::DistanceOutput::AdjustmentRid});
    ASSERT_TRUE(rig.channel->init());
    rig.give(0, 1, 10);
    rig.give(1, Huge, 10);
    rig.event(1);   // frozen at 1 with the offset at Huge
    ASSERT_TRUE(rig.pass());
    EXPECT_DOUBLE_EQ(rig.shown(), 1);
    // An adjustment past the reals holds the figure; one that fits moves it again.
    rig.give(1, -Huge, 20);
    ASSERT_TRUE(rig.pass());
    // From Huge to -Huge the adjustment changes by twice the largest double, which cannot be added
    // to the figure.
    EXPECT_DOUBLE_EQ(rig.shown(), 1);
    rig.give(1, Huge / 2, 30);
    ASSERT_TRUE(rig.pass());
    // The shift is measured from the adjustment at the moment of freezing: Huge less Huge / 2. The
    // refused -Huge in between has not become the new reference.
    EXPECT_DOUBLE_EQ(rig.shown(), 1 + Huge / 2);
}

TEST(FreezeOutput, MethodOneTogglesAndTimesFreezeAsRecords)
{
    Display display;
    Rig rig(vzve9::FreezeOutput::TypeCode, {1});
    ASSERT_TRUE(byteRecord(*rig.channel, FreezeMethodRecord, 1));
    ASSERT_TRUE(rig.channel->init());
    EXPECT_FALSE(rig.pass());   // nothing before an input
    vzve9::ClockTime first;
    first.minutes = 1;
    vzve9::ClockTime second;
    second.minutes = 2;
    rig.channel->setTime(&first, 10, 1);
    rig.event(0);   // freezes
    rig.channel->setTime(&second, 20, 1);
    // The second time arrived after the freeze, so this pass shows the first record, minutes 1.
    ASSERT_TRUE(rig.pass());
    ASSERT_EQ(rig.gauge.times.size(), 1u);
    EXPECT_EQ(rig.gauge.times[0].clock.minutes, 1);
    rig.event(1);   // ignored by method 1
    rig.event(0);   // releases
    ASSERT_TRUE(rig.pass());
    EXPECT_EQ(rig.gauge.times.back().clock.minutes, 2);
    // On release the gauge gets the latest record together with the time it came with.
    EXPECT_EQ(rig.gauge.times.back().time, 20u);
}

}   // namespace
