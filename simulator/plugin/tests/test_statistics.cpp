#include "channel_fixture.h"
#include "setupimage_fixture.h"

#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_statistics.h"
#include "system/vzve9_outputmgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using vzve9::AverageOutput;
using vzve9::DifferentiatorOutput;
using vzve9::Output;

constexpr std::uint16_t MinRecord = 1005;
constexpr std::uint16_t MaxRecord = 1006;
constexpr std::uint16_t ResetTypeRecord = 1042;
constexpr std::uint16_t AverageRecord = 1146;
constexpr std::uint16_t LongCountRecord = 1147;
constexpr std::uint16_t RateRecord = 1150;
constexpr std::uint16_t Input = 1;
constexpr std::uint16_t Reset = 67;
// A step that only runs a pass.
constexpr std::uint16_t PassOnly = 0;

const double Nothing = std::nan("");

bool word(Output& channel, std::uint16_t id, std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return channel.setRecord(id, bytes);
}

bool real(Output& channel, std::uint16_t id, double value)
{
    std::uint8_t bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    return channel.setRecord(id, bytes);
}

bool long32(Output& channel, std::uint16_t id, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return channel.setRecord(id, bytes);
}

// A statistics channel of a type code, its input on RID 1 and (when wanted) its reset input
// on RID 67 in that reference order, shown by a gauge.
struct Rig
{
    explicit Rig(std::uint16_t typeCode, bool withReset = true) : channel(vzve9::ChannelFactory(typeCode, nullptr, 3))
    {
        channel->addSource(&input, Input);
        input.addConsumer(channel.get(), 0, Input);
        if (withReset) {
            channel->addSource(&reset, Reset);
            reset.addConsumer(channel.get(), 0, Reset);
        }
        channel->addGauge(&gauge, 0, 1);
    }

    // A value on RID 1 or 67 (or none), then one pass: what the gauge was given, NaN for nothing.
    double step(std::uint16_t rid, double value = 0.0, std::uint32_t time = 1)
    {
        if (rid == Input) {
            input.emit(value, time);
            input.calculate();
        } else if (rid == Reset) {
            reset.emit(value, time);
            reset.calculate();
        }
        return pass();
    }

    double pass()
    {
        gauge.values.clear();
        channel->calculate();
        return gauge.values.empty() ? Nothing : gauge.values.back().value;
    }

    std::uint32_t lastTime() const { return gauge.values.back().time; }

    ProbeChannel input;
    ProbeChannel reset;
    std::unique_ptr<Output> channel;
    RecordingGauge gauge;
};

void expectPublished(double got, double want)
{
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << "published " << got;
    } else {
        EXPECT_DOUBLE_EQ(got, want);
    }
}

struct Step
{
    std::uint16_t rid;
    double value;
    double expected;
};

struct StatisticCase
{
    const char* name;
    std::uint16_t typeCode;
    int resetMode;   // -1: no record
    std::vector<std::pair<std::uint16_t, double>> reals;
    std::int32_t startCount;   // -1: no record
    std::vector<Step> steps;
};

TEST(Statistics, ExtremesAndMeanFollowTheirInputAndReset)
{
    const StatisticCase cases[] = {
        {"maximum, reset while not 0", 4, 2, {}, -1,
         {{Input, 3, 3}, {Input, 7, 7}, {Input, 5, 7}, {Reset, 1, Nothing}, {Input, 4, 4}, {Input, 2, 4}}},
        {"minimum with a starting minimum", 5, -1, {{MinRecord, 10}}, -1,
         {{PassOnly, 0, Nothing}, {Input, 12, 12}, {Input, 8, 8}, {Input, 9, 8}}},
        {"minimum, reset while 0", 5, 3, {}, -1,
         {{Input, 4, 4}, {Reset, 1, 4}, {Reset, 0, Nothing}, {Input, 6, 6}, {Reset, 0, Nothing}, {Input, 9, 9}}},
        {"average", 6, -1, {}, -1, {{PassOnly, 0, Nothing}, {Input, 2, 2}, {Input, 4, 3}, {Input, 6, 4}}},
        {"average from a starting mean and count", 6, -1, {{AverageRecord, 5}}, 4, {{Input, 10, 6}}},
        // The last sample counted in full, then every sample weighs 2^-20.
        {"average at the full count", 6, -1, {{AverageRecord, 0}}, 0xFFFFF,
         {{Input, 1048576, 1}, {Input, 1048577, 2}}},
        // The very first reset value never restarts on an edge.
        {"average, reset on a rising edge", 6, 0, {}, -1,
         {{Input, 2, 2}, {Input, 4, 3}, {Reset, 0, 3}, {Reset, 1, Nothing}, {Input, 10, 10}, {Reset, 1, 10},
          {Input, 20, 15}}},
        {"average, reset on a falling edge", 6, 1, {}, -1,
         {{Input, 2, 2}, {Reset, 1, 2}, {Reset, 0, Nothing}, {Input, 8, 8}, {Reset, 0, 8}, {Input, 4, 6}}},
        {"an edge from the first reset value", 4, 0, {}, -1,
         {{Reset, 1, Nothing}, {Input, 5, 5}, {Reset, 1, 5}, {Reset, 0, 5}, {Reset, 1, Nothing}}},
        {"maximum with a starting maximum", 4, -1, {{MaxRecord, 100}}, -1,
         {{PassOnly, 0, Nothing}, {Input, 3, 3}, {Input, 7, 7}, {Input, -2, 7}}},
        {"maximum, reset on a falling edge", 4, 1, {}, -1,
         {{Reset, 0, Nothing}, {Input, 5, 5}, {Reset, 0, 5}, {Reset, 2, 5}, {Reset, 3, 5}, {Reset, 0, Nothing},
          {Input, 1, 1}}},
        {"maximum, reset while not 0 on every such value", 4, 2, {}, -1,
         {{Input, 9, 9}, {Reset, 0, 9}, {Reset, -1, Nothing}, {Input, 2, 2}, {Reset, 0.5, Nothing}, {Input, 1, 1}}},
        {"minimum, reset on a rising edge", 5, 0, {}, -1,
         {{Input, 3, 3}, {Reset, 0, 3}, {Reset, -4, Nothing}, {Input, 8, 8}, {Reset, 5, 8}, {Input, 6, 6}}},
        // A starting mean without a count is replaced by the first sample.
        {"average from a starting mean alone", 6, -1, {{AverageRecord, 5}}, -1, {{Input, 10, 10}, {Input, 20, 15}}},
        {"average, reset while 0", 6, 3, {}, -1,
         {{Input, 4, 4}, {Input, 8, 6}, {Reset, 1, 6}, {Reset, 0, Nothing}, {Input, 1, 1}, {Input, 3, 2}}},
        // At the largest count the count stays and every sample weighs 2^-20.
        {"average at the largest count", 6, -1, {{AverageRecord, 0}}, 0x7FFFFFFF,
         {{Input, 1048576, 1}, {Input, 1048577, 2}}},
    };
    for (const StatisticCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.typeCode);
        if (c.resetMode >= 0) {
            ASSERT_TRUE(word(*rig.channel, ResetTypeRecord, static_cast<std::uint16_t>(c.resetMode)));
        }
        for (const auto& [id, value] : c.reals) {
            ASSERT_TRUE(real(*rig.channel, id, value));
        }
        if (c.startCount >= 0) {
            ASSERT_TRUE(long32(*rig.channel, LongCountRecord, c.startCount));
        }
        ASSERT_TRUE(rig.channel->init());
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "step " << n++);
            expectPublished(rig.step(s.rid, s.value), s.expected);
        }
    }
}

TEST(Statistics, ThePublishedTimeIsTheInputs)
{
    for (const std::uint16_t code : {4, 5, 6}) {
        SCOPED_TRACE(code);
        Rig rig(code);
        rig.channel->init();
        rig.step(Input, 1.0, 300);
        EXPECT_EQ(rig.lastTime(), 300u);
        rig.step(Reset, 0.0, 900);
        EXPECT_EQ(rig.lastTime(), 300u);
    }
}

TEST(Statistics, ResetNeedsTwoSources)
{
    Rig rig(4, false);
    ASSERT_TRUE(word(*rig.channel, ResetTypeRecord, 2));
    rig.channel->init();
    rig.step(Input, 3.0);
    rig.channel->setValue(1.0, 2, Reset);
    EXPECT_DOUBLE_EQ(rig.pass(), 3.0);
}

TEST(Statistics, MinimumAndAverageDoNotStartWithoutASource)
{
    for (const std::uint16_t code : {5, 6}) {
        const std::unique_ptr<Output> channel = vzve9::ChannelFactory(code, nullptr, 1);
        EXPECT_FALSE(channel->init()) << code;
    }
    EXPECT_TRUE(vzve9::ChannelFactory(4, nullptr, 1)->init());
    // Before init nothing is taken.
    Rig rig(4);
    EXPECT_TRUE(std::isnan(rig.step(Input, 1.0)));
}

TEST(Statistics, RecordsOutOfRangeAreRefusedAndChangeNothing)
{
    Rig max(4);
    auto& extreme = static_cast<vzve9::ExtremeOutput&>(*max.channel);
    ASSERT_TRUE(word(extreme, ResetTypeRecord, 3));
    EXPECT_FALSE(word(extreme, ResetTypeRecord, 4));
    EXPECT_FALSE(word(extreme, ResetTypeRecord, 0xFFFF));
    EXPECT_EQ(extreme.resetMode(), 3);
    EXPECT_FALSE(real(extreme, MinRecord, 1.0));   // the maximum's record is the other one
    EXPECT_TRUE(real(extreme, MaxRecord, 2.0));
    EXPECT_FALSE(real(extreme, MaxRecord, std::nan("")));
    EXPECT_DOUBLE_EQ(extreme.extreme(), 2.0);
    EXPECT_FALSE(real(*vzve9::ChannelFactory(5, nullptr, 1), MaxRecord, 1.0));

    AverageOutput average;
    ASSERT_TRUE(real(average, AverageRecord, 5.0));
    ASSERT_TRUE(long32(average, LongCountRecord, 7));
    EXPECT_FALSE(real(average, AverageRecord, INFINITY));
    EXPECT_FALSE(long32(average, LongCountRecord, -1));
    EXPECT_FALSE(real(average, MinRecord, 1.0));
    EXPECT_DOUBLE_EQ(average.mean(), 5.0);
    EXPECT_EQ(average.sampleCount(), 7);

    DifferentiatorOutput rate;
    EXPECT_DOUBLE_EQ(rate.windowMs(), 1.0);
    ASSERT_TRUE(real(rate, RateRecord, 0.5));
    EXPECT_FALSE(real(rate, RateRecord, -1.0));
    EXPECT_FALSE(real(rate, RateRecord, std::nan("")));
    EXPECT_DOUBLE_EQ(rate.windowMs(), 500.0);

    EXPECT_FALSE(word(*vzve9::ChannelFactory(31, nullptr, 1), ResetTypeRecord, 0));
}

TEST(Statistics, ValuesThatAreNotFiniteAreIgnored)
{
    const double bad[] = {std::nan(""), INFINITY, -INFINITY};
    for (const std::uint16_t code : {4, 5, 6, 31, 54}) {
        SCOPED_TRACE(code);
        Rig rig(code);
        if (code <= 6) {
            ASSERT_TRUE(word(*rig.channel, ResetTypeRecord, 2));
        }
        rig.channel->init();
        const double first = rig.step(Input, 4.0, 0);
        for (const double v : bad) {
            EXPECT_DOUBLE_EQ(rig.step(Input, v, 1000), first);
            EXPECT_DOUBLE_EQ(rig.step(Reset, v, 1000), first);
        }
    }
}

TEST(IntegratorOutput, IntegratesByTheTrapezoidRule)
{
    for (const std::uint16_t code : {31, 54}) {
        SCOPED_TRACE(code);
        Rig rig(code, false);
        EXPECT_TRUE(std::isnan(rig.pass()));   // not started
        ASSERT_TRUE(rig.channel->init());
        EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
        EXPECT_DOUBLE_EQ(rig.step(Input, 10.0, 0), 0.0);
        EXPECT_DOUBLE_EQ(rig.step(Input, 20.0, 1000), 15.0);
        EXPECT_EQ(rig.lastTime(), 1000u);
        // The source republishes its sample every pass: nothing is added.
        EXPECT_DOUBLE_EQ(rig.step(Input, 20.0, 1000), 15.0);
        EXPECT_DOUBLE_EQ(rig.step(Input, 20.0, 1500), 25.0);
        // A time that went backwards adds nothing; the next interval counts from it.
        EXPECT_DOUBLE_EQ(rig.step(Input, 20.0, 1200), 25.0);
        EXPECT_DOUBLE_EQ(rig.step(Input, 0.0, 1400), 27.0);
    }
}

TEST(Statistics, ResetNeedsTwoSourcesInEveryKind)
{
    for (const std::uint16_t code : {4, 5, 6}) {
        SCOPED_TRACE(code);
        Rig rig(code, false);
        ASSERT_TRUE(word(*rig.channel, ResetTypeRecord, 2));
        ASSERT_TRUE(rig.channel->init());
        EXPECT_DOUBLE_EQ(rig.step(Input, 3.0), 3.0);
        rig.channel->setValue(1.0, 2, Reset);
        EXPECT_DOUBLE_EQ(rig.pass(), 3.0);
        EXPECT_DOUBLE_EQ(rig.step(Input, 3.0), 3.0);
    }
}

TEST(Statistics, TheAverageCountStaysAtItsCeiling)
{
    Rig rig(6, false);
    ASSERT_TRUE(long32(*rig.channel, LongCountRecord, AverageOutput::FullCount - 1));
    ASSERT_TRUE(rig.channel->init());
    const auto& average = static_cast<const AverageOutput&>(*rig.channel);
    for (int i = 0; i < 4; ++i)
        rig.step(Input, 0.0);
    EXPECT_EQ(average.sampleCount(), AverageOutput::FullCount + 1);
}

// Samples big enough that the statistic's own arithmetic overflows: whatever is published is
// a finite number, and the statistic goes on with the next samples.
TEST(Statistics, HugeFiniteSamplesKeepTheStatisticFinite)
{
    const double big = 1e308;
    struct Case
    {
        std::uint16_t code;
        double settled;   // after the small samples
    };
    const Case cases[] = {{4, big}, {5, -big}, {6, Nothing}, {30, 0.0}, {31, Nothing}, {54, Nothing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig(c.code, false);
        if (c.code == 30) {
            ASSERT_TRUE(real(*rig.channel, RateRecord, 1.0));
        }
        ASSERT_TRUE(rig.channel->init());
        std::uint32_t t = 0;
        double last = Nothing;
        const auto sample = [&](double v) {
            rig.step(Input, v, t);
            t += 1000;
            for (const Delivery& d : rig.gauge.values) {
                EXPECT_TRUE(std::isfinite(d.value)) << "at " << d.time << " published " << d.value;
                last = d.value;
            }
        };
        for (int i = 0; i < 30; ++i)
            sample(i % 2 == 0 ? big : -big);
        for (int i = 0; i < 30; ++i)
            sample(1.0);
        if (!std::isnan(c.settled)) {
            EXPECT_DOUBLE_EQ(last, c.settled);
        }
    }
    // Overflowing only on the way: the trapezoid of two huge samples, and a mean between them.
    Rig integrator(31, false);
    ASSERT_TRUE(integrator.channel->init());
    integrator.step(Input, big, 0);
    EXPECT_DOUBLE_EQ(integrator.step(Input, big, 1000), big);
    Rig average(6, false);
    ASSERT_TRUE(average.channel->init());
    average.step(Input, big, 0);
    EXPECT_DOUBLE_EQ(average.step(Input, -big, 1), 0.0);
    EXPECT_DOUBLE_EQ(average.step(Input, 3.0, 2), 1.0);
    Rig rate(30, false);
    ASSERT_TRUE(real(*rate.channel, RateRecord, 0.0));
    ASSERT_TRUE(rate.channel->init());
    for (int i = 0; i <= 20; ++i)
        rate.step(Input, i % 2 == 0 ? 1e306 : -1e306, static_cast<std::uint32_t>(i * 1000));
    EXPECT_DOUBLE_EQ(rate.pass(), 2e306);
}

TEST(IntegratorOutput, OnlyRidOneCountsAndAnInitStartsTheIntervalsAgain)
{
    for (const std::uint16_t code : {31, 54}) {
        SCOPED_TRACE(code);
        Rig rig(code, false);
        ASSERT_TRUE(rig.channel->init());
        rig.step(Input, 10.0, 0);
        rig.channel->setValue(1000.0, 500, 2);
        rig.channel->setValue(1000.0, 500, 67);
        EXPECT_DOUBLE_EQ(rig.step(Input, 10.0, 1000), 10.0);
        ASSERT_TRUE(rig.channel->init());
        // The odometer starts from its retained place, which holds nothing here.
        const double kept = code == 31 ? 10.0 : 0.0;
        EXPECT_DOUBLE_EQ(rig.pass(), kept);
        // The first sample after an init opens a new interval.
        EXPECT_DOUBLE_EQ(rig.step(Input, 10.0, 5000), kept);
        EXPECT_DOUBLE_EQ(rig.step(Input, 10.0, 6000), kept + 10.0);
    }
}

TEST(IntegratorOutput, CountsAcrossTheCounterWrap)
{
    Rig rig(31, false);
    rig.channel->init();
    rig.step(Input, 2.0, 0xFFFFFF00u);
    EXPECT_DOUBLE_EQ(rig.step(Input, 2.0, 0x100u), 1.024);   // 512 ms later
}

// Samples t = 0, 100, ... of f(t); the pass result after each.
std::vector<double> differentiate(double windowSeconds, int samples, double (*f)(double))
{
    Rig rig(30, false);
    EXPECT_TRUE(real(*rig.channel, RateRecord, windowSeconds));
    rig.channel->init();
    std::vector<double> results;
    for (int i = 0; i < samples; ++i)
        results.push_back(rig.step(Input, f(i * 100.0), static_cast<std::uint32_t>(i * 100)));
    return results;
}

TEST(DifferentiatorOutput, NothingBeforeTheRingWrapsThenTheRateOverTheWindow)
{
    const std::vector<double> ramp = differentiate(1.0, 25, [](double t) { return t / 20.0; });
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(std::isnan(ramp[static_cast<std::size_t>(i)])) << "sample " << i;
    for (int i = 20; i < 25; ++i)
        EXPECT_DOUBLE_EQ(ramp[static_cast<std::size_t>(i)], 50.0) << "sample " << i;

    // A curve shows which sample the window picks: the newest one a full window old.
    const std::vector<double> square = differentiate(1.0, 21, [](double t) { return (t / 100) * (t / 100); });
    EXPECT_DOUBLE_EQ(square.back(), (400.0 - 100.0) * 1000.0 / 1000.0);
    // Without a window the rate is that of the last two samples.
    const std::vector<double> last = differentiate(0.0, 21, [](double t) { return (t / 100) * (t / 100); });
    EXPECT_DOUBLE_EQ(last.back(), (400.0 - 361.0) * 1000.0 / 100.0);
}

TEST(DifferentiatorOutput, TheWindowPicksTheOldestSampleWithinItOrTheLastTwo)
{
    const auto square = [](double t) { return (t / 100) * (t / 100); };
    struct Case
    {
        double windowSeconds;
        double expected;
    };
    // 21 samples t = 0 ... 2000 of (t / 100)^2; the ring holds t = 100 ... 2000.
    const Case cases[] = {
        {0.5, (400.0 - 225.0) * 1000.0 / 500.0},
        {1.95, (400.0 - 1.0) * 1000.0 / 1900.0},
        // A window longer than the ring: its oldest sample.
        {10.0, (400.0 - 1.0) * 1000.0 / 1900.0},
        {65535.0, (400.0 - 1.0) * 1000.0 / 1900.0},
        // Shorter than the spacing: the last two samples.
        {0.05, (400.0 - 361.0) * 1000.0 / 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowSeconds);
        const std::vector<double> results = differentiate(c.windowSeconds, 21, square);
        EXPECT_DOUBLE_EQ(results.back(), c.expected);
    }
}

TEST(DifferentiatorOutput, CountsAcrossTheCounterWrap)
{
    Rig rig(30, false);
    ASSERT_TRUE(real(*rig.channel, RateRecord, 1.0));
    ASSERT_TRUE(rig.channel->init());
    std::uint32_t t = 0xFFFFF800u;   // the counter wraps after the fifth sample
    double got = Nothing;
    for (int i = 0; i < 25; ++i, t += 100)
        got = rig.step(Input, i * 5.0, t);
    EXPECT_DOUBLE_EQ(got, 50.0);
    EXPECT_EQ(rig.lastTime(), t - 100);
}

TEST(DifferentiatorOutput, OnlyRidOneIsASample)
{
    Rig rig(30, false);
    ASSERT_TRUE(real(*rig.channel, RateRecord, 1.0));
    ASSERT_TRUE(rig.channel->init());
    std::uint32_t t = 0;
    for (int i = 0; i < 20; ++i, t += 100) {
        rig.step(Input, i * 5.0, t);
        rig.channel->setValue(1e6, t + 50, 2);
        rig.channel->setValue(1e6, t + 50, 67);
        EXPECT_TRUE(std::isnan(rig.pass())) << i;
    }
    EXPECT_DOUBLE_EQ(rig.step(Input, 100.0, t), 50.0);
}

TEST(DifferentiatorOutput, SamplesCloserThanTenMillisecondsAreDropped)
{
    Rig rig(30, false);
    ASSERT_TRUE(real(*rig.channel, RateRecord, 1.0));
    rig.channel->init();
    std::uint32_t t = 0;
    for (int i = 0; i < 20; ++i, t += 100) {
        rig.step(Input, i * 5.0, t);
        // Neither counts towards filling the ring.
        EXPECT_TRUE(std::isnan(rig.step(Input, 1000.0, t + 5))) << i;
        EXPECT_TRUE(std::isnan(rig.step(Input, 1000.0, t))) << i;
    }
    EXPECT_DOUBLE_EQ(rig.step(Input, 100.0, t), 50.0);
    EXPECT_EQ(rig.lastTime(), t);
    EXPECT_DOUBLE_EQ(rig.step(Input, 1000.0, t + 5), 50.0);
    EXPECT_EQ(rig.lastTime(), t);
    EXPECT_DOUBLE_EQ(rig.step(Input, std::nan(""), t + 100), 50.0);
    // Republished on every pass.
    EXPECT_DOUBLE_EQ(rig.pass(), 50.0);
}

TEST(Statistics, TheFactoryBuildsEachKind)
{
    struct Case
    {
        std::uint16_t code;
        bool (*is)(const Output*);
    };
    const Case cases[] = {
        {4, [](const Output* o) { return dynamic_cast<const vzve9::MaxOutput*>(o) != nullptr; }},
        {5, [](const Output* o) { return dynamic_cast<const vzve9::MinOutput*>(o) != nullptr; }},
        {6, [](const Output* o) { return dynamic_cast<const vzve9::AverageOutput*>(o) != nullptr; }},
        {30, [](const Output* o) { return dynamic_cast<const vzve9::DifferentiatorOutput*>(o) != nullptr; }},
        {31, [](const Output* o) { return dynamic_cast<const vzve9::IntegratorOutput*>(o) != nullptr; }},
        {54, [](const Output* o) { return dynamic_cast<const vzve9::OdometerOutput*>(o) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vzve9::channelCodeKind(c.code), vzve9::ChannelCode::Built);
        const std::unique_ptr<Output> channel = vzve9::ChannelFactory(c.code, nullptr, 9);
        EXPECT_TRUE(c.is(channel.get()));
        EXPECT_EQ(channel->channelIndex(), 9);
    }
}

using StatisticsChain = SetupImageTest;

TEST_F(StatisticsChain, AValueCrossesScalarMathsAndAverageInOnePass)
{
    // 0 average <- 1 maths "in * 2" <- 2 scalar (gain 10).
    setupimage::Section average = setupimage::channel(6);
    average.reference(1, 1);
    setupimage::Section maths = setupimage::channel(18);
    maths.value(1041, 3).value(1055, 0).value(1055, 3).real(1056, 2.0).reference(2, 1);
    setupimage::Section scalar = setupimage::channel(1);
    scalar.real(1011, 10.0);
    setupimage::Image image;
    image.count(107, 3).section(average).section(maths).section(scalar);
    image.place(fake);
    const std::unique_ptr<vzve9::OutputMgr> manager = vzve9::OutputMgr::create();
    ASSERT_NE(manager, nullptr);
    std::uint8_t buffer[256] = {};
    RecordingGauge gauge;
    Output* top = manager->getChannel(&gauge, buffer, 0, 3, 1);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(manager->channelCount(), 3u);
    Output* bottom = manager->findChannel(2);
    ASSERT_NE(bottom, nullptr);
    // The scalar's own input stands in for the CAN channel under it.
    ProbeChannel input;
    bottom->addSource(&input, 1);
    input.addConsumer(bottom, 0, 1);

    manager->channelPass(nullptr);
    EXPECT_TRUE(gauge.values.empty());
    input.emit(1.5, 40);
    input.calculate();
    manager->channelPass(nullptr);
    ASSERT_EQ(gauge.values.size(), 1u);
    EXPECT_EQ(gauge.values.back(), (Delivery{30.0, 40, 1}));
    input.emit(3.0, 60);
    input.calculate();
    manager->channelPass(nullptr);
    EXPECT_EQ(gauge.values.back(), (Delivery{45.0, 60, 1}));
}

// The scalar channel of `index` in a manager, fed by a probe standing in for its CAN channel.
struct Feed
{
    Feed(vzve9::OutputMgr& manager, std::uint16_t index) : scalar(manager.findChannel(index))
    {
        if (scalar) {
            scalar->addSource(&probe, 1);
            probe.addConsumer(scalar, 0, 1);
        }
    }
    void give(double value, std::uint32_t time)
    {
        probe.emit(value, time);
        probe.calculate();
    }
    Output* scalar;
    ProbeChannel probe;
};

TEST_F(StatisticsChain, MathsInputsFollowTheReferencesAsWritten)
{
    // 0 maths "in - in" <- 1 scalar (gain 1) under RID 5, 2 scalar (gain 10) under RID 2.
    setupimage::Section maths = setupimage::channel(18);
    maths.value(1041, 3).value(1055, 0).value(1055, 2).value(1055, 0).reference(1, 5).reference(2, 2);
    setupimage::Section first = setupimage::channel(1);
    first.real(1011, 1.0);
    setupimage::Section second = setupimage::channel(1);
    second.real(1011, 10.0);
    setupimage::Image image;
    image.count(107, 3).section(maths).section(first).section(second);
    image.place(fake);
    const std::unique_ptr<vzve9::OutputMgr> manager = vzve9::OutputMgr::create();
    ASSERT_NE(manager, nullptr);
    std::uint8_t buffer[256] = {};
    RecordingGauge gauge;
    ASSERT_NE(manager->getChannel(&gauge, buffer, 0, 3, 1), nullptr);
    Feed a(*manager, 1), b(*manager, 2);
    ASSERT_NE(a.scalar, nullptr);
    ASSERT_NE(b.scalar, nullptr);
    a.give(7.0, 30);
    manager->channelPass(nullptr);
    EXPECT_TRUE(gauge.values.empty());
    b.give(0.5, 20);
    manager->channelPass(nullptr);
    ASSERT_FALSE(gauge.values.empty());
    EXPECT_EQ(gauge.values.back(), (Delivery{2.0, 20, 1}));
}

TEST_F(StatisticsChain, TheResetInputRestartsAnAverageLoadedFromTheImage)
{
    // 0 average (reset while not 0) <- 1 scalar under RID 1, 2 scalar under RID 67.
    setupimage::Section average = setupimage::channel(6);
    average.value(ResetTypeRecord, 2).reference(1, Input).reference(2, Reset);
    setupimage::Section input = setupimage::channel(1);
    input.real(1011, 1.0);
    setupimage::Section reset = setupimage::channel(1);
    reset.real(1011, 1.0);
    setupimage::Image image;
    image.count(107, 3).section(average).section(input).section(reset);
    image.place(fake);
    const std::unique_ptr<vzve9::OutputMgr> manager = vzve9::OutputMgr::create();
    ASSERT_NE(manager, nullptr);
    std::uint8_t buffer[256] = {};
    RecordingGauge gauge;
    ASSERT_NE(manager->getChannel(&gauge, buffer, 0, 3, 1), nullptr);
    Feed value(*manager, 1), restart(*manager, 2);
    ASSERT_NE(value.scalar, nullptr);
    ASSERT_NE(restart.scalar, nullptr);
    restart.give(0.0, 1);
    value.give(4.0, 10);
    manager->channelPass(nullptr);
    value.give(8.0, 20);
    manager->channelPass(nullptr);
    EXPECT_EQ(gauge.values.back(), (Delivery{6.0, 20, 1}));
    // The scalar republishes its reset value every pass: while it is 1 nothing is published.
    restart.give(1.0, 30);
    gauge.values.clear();
    manager->channelPass(nullptr);
    value.give(3.0, 40);
    manager->channelPass(nullptr);
    EXPECT_TRUE(gauge.values.empty());
    restart.give(0.0, 50);
    manager->channelPass(nullptr);
    value.give(3.0, 60);
    manager->channelPass(nullptr);
    ASSERT_FALSE(gauge.values.empty());
    EXPECT_EQ(gauge.values.back(), (Delivery{3.0, 60, 1}));
}

}   // namespace
