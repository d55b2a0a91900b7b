#include "channel_fixture.h"
#include "hostile_channels.h"
#include "setupimage_fixture.h"

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_channelscreen.h"
#include "channels/vzve9_filters.h"
#include "system/vzve9_outputmgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using vzve9::Output;
using vzve9::TimeFilterOutput;

constexpr std::uint16_t MinRecord = 1005;
constexpr std::uint16_t MaxRecord = 1006;
constexpr std::uint16_t FilterRateRecord = 1047;
constexpr std::uint16_t BitmaskRecord = 1048;
constexpr std::uint16_t DoubleRecord = 1056;
constexpr std::uint16_t MillisecsRecord = 1067;
constexpr std::uint16_t UpdatePeriodRecord = 8006;
constexpr std::uint16_t RollingPeriodRecord = 8007;
constexpr std::uint16_t RollingModifierRecord = 8008;
constexpr std::uint16_t LongBitmaskRecord = 10016;

constexpr std::uint16_t NoiseLimitCode = 7;
constexpr std::uint16_t NoiseRateCode = 8;
constexpr std::uint16_t BitCode = 16;
constexpr std::uint16_t TimeFilterCode = 42;
constexpr std::uint16_t TimeOutCode = 227;

const double Nothing = std::nan("");
const double NotFinite[] = {std::nan(""), INFINITY, -INFINITY};

bool word(Output& channel, std::uint16_t id, std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return channel.setRecord(id, bytes);
}

bool long32(Output& channel, std::uint16_t id, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return channel.setRecord(id, bytes);
}

bool real(Output& channel, std::uint16_t id, double value)
{
    std::uint8_t bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    return channel.setRecord(id, bytes);
}

// A filter of a type code with its input on RID 1, shown by a gauge.
struct Rig
{
    explicit Rig(std::uint16_t typeCode) : channel(vzve9::ChannelFactory(typeCode, nullptr, 3))
    {
        channel->addSource(&input, 1);
        input.addConsumer(channel.get(), 0, 1);
        channel->addGauge(&gauge, 0, 1);
    }

    // The source publishes (value, time), then one pass: what the gauge was given, NaN for
    // nothing.
    double step(double value, std::uint32_t time)
    {
        input.emit(value, time);
        input.calculate();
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
    std::unique_ptr<Output> channel;
    RecordingGauge gauge;
};

// Points the channels' millisecond counter at a test's variable while it lives.
class ClockedTest : public testing::Test
{
protected:
    ClockedTest() { vzve9::setChannelClock(&now); }
    ~ClockedTest() override { vzve9::setChannelClock(nullptr); }

    std::uint32_t now = 0;
};

void expectPublished(double got, double want)
{
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << "published " << got;
    } else {
        EXPECT_DOUBLE_EQ(got, want);
    }
}

struct Sample
{
    double value;
    std::uint32_t time;
    double expected;
};

TEST(NoiseLimitOutput, PassesOnlyValuesWithinItsLimits)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::uint16_t, double>> limits;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {"0 to 100", {{MinRecord, 0}, {MaxRecord, 100}}, {{50, 10, 50}, {150, 20, 50}, {60, 30, 60}}},
        {"the limits themselves pass", {{MinRecord, 0}, {MaxRecord, 100}}, {{0, 10, 0}, {100, 20, 100}}},
        {"nothing before a value within them", {{MinRecord, 0}, {MaxRecord, 100}}, {{-1, 10, Nothing}, {1, 20, 1}}},
        {"a low limit only", {{MinRecord, 10}}, {{5, 10, Nothing}, {1e300, 20, 1e300}, {9.99, 30, 1e300}}},
        {"a high limit only", {{MaxRecord, 10}}, {{-1e300, 10, -1e300}, {10.01, 20, -1e300}}},
        {"no limits", {}, {{-5, 10, -5}, {5, 20, 5}}},
        // A high limit below the low one swaps with it, whichever record comes second.
        {"a high limit below the low one", {{MinRecord, 100}, {MaxRecord, 0}},
         {{50, 10, 50}, {150, 20, 50}, {-1, 30, 50}}},
        {"a low limit above the high one", {{MaxRecord, 0}, {MinRecord, 100}},
         {{50, 10, 50}, {150, 20, 50}, {-1, 30, 50}}},
        // Each record that crosses swaps again, with the limits as they stand.
        {"crossed twice", {{MinRecord, 10}, {MaxRecord, 5}, {MaxRecord, 3}},
         {{4, 10, 4}, {6, 20, 4}, {2, 30, 4}, {3, 40, 3}, {5, 50, 5}}},
        {"a new low limit above both", {{MinRecord, 0}, {MaxRecord, 10}, {MinRecord, 20}},
         {{5, 10, Nothing}, {15, 20, 15}, {21, 30, 15}, {10, 40, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(NoiseLimitCode);
        for (const auto& [id, value] : c.limits) {
            ASSERT_TRUE(real(*rig.channel, id, value));
        }
        ASSERT_TRUE(rig.channel->init());
        for (const Sample& s : c.samples) {
            expectPublished(rig.step(s.value, s.time), s.expected);
        }
    }
}

TEST(NoiseLimitOutput, ADroppedValueKeepsTheLastOnesTime)
{
    Rig rig(NoiseLimitCode);
    ASSERT_TRUE(real(*rig.channel, MaxRecord, 100));
    rig.channel->init();
    rig.step(50, 10);
    EXPECT_DOUBLE_EQ(rig.step(150, 20), 50);
    EXPECT_EQ(rig.lastTime(), 10u);

    const auto& limit = static_cast<const vzve9::NoiseLimitOutput&>(*rig.channel);
    ASSERT_TRUE(real(*rig.channel, MinRecord, 200));
    EXPECT_DOUBLE_EQ(limit.lowLimit(), 100);
    EXPECT_DOUBLE_EQ(limit.highLimit(), 200);
}

TEST(NoiseRateOutput, SettlesOnTwoSamplesWithinTheRateThenDropsFasterChanges)
{
    Rig rig(NoiseRateCode);
    ASSERT_TRUE(real(*rig.channel, FilterRateRecord, 10.0));
    ASSERT_TRUE(rig.channel->init());
    const auto& rate = static_cast<const vzve9::NoiseRateOutput&>(*rig.channel);
    EXPECT_TRUE(std::isnan(rig.step(0, 0)));
    EXPECT_TRUE(std::isnan(rig.step(1, 100)));
    EXPECT_TRUE(rate.settling());
    EXPECT_DOUBLE_EQ(rig.step(2, 200), 2);
    EXPECT_FALSE(rate.settling());
    EXPECT_EQ(rig.lastTime(), 200u);
    // 50 stays too fast against the last sample taken until 4.8 s have passed.
    for (const std::uint32_t t : {300u, 400u, 1000u, 4999u}) {
        EXPECT_DOUBLE_EQ(rig.step(50, t), 2) << t;
        EXPECT_EQ(rig.lastTime(), t);
    }
    EXPECT_DOUBLE_EQ(rig.step(50, 5000), 50);
    // Falling at the rate passes as well.
    EXPECT_DOUBLE_EQ(rig.step(40, 6000), 40);
    // Republished every pass with the channel's time.
    EXPECT_DOUBLE_EQ(rig.pass(), 40);
    EXPECT_EQ(rig.lastTime(), 6000u);
}

TEST(NoiseRateOutput, AFastSampleWhileSettlingStartsTheCountAgain)
{
    const std::vector<Sample> samples = {
        {0, 0, Nothing}, {1, 100, Nothing}, {50, 200, Nothing},   // too fast: the count restarts
        {51, 300, Nothing}, {51, 300, Nothing},                   // the same time again counts nothing
        {52, 400, 52},                                            // second in a row within the rate
    };
    Rig rig(NoiseRateCode);
    ASSERT_TRUE(real(*rig.channel, FilterRateRecord, 10.0));
    rig.channel->init();
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.time);
        expectPublished(rig.step(s.value, s.time), s.expected);
    }
    EXPECT_EQ(rig.lastTime(), 400u);
}

TEST(NoiseRateOutput, ATimeThatWentBackIsMeasuredLikeAForwardOne)
{
    Rig rig(NoiseRateCode);
    rig.channel->init();   // 1 per second by default
    rig.step(0, 1000);
    rig.step(1, 2000);
    ASSERT_DOUBLE_EQ(rig.step(2, 3000), 2);
    EXPECT_DOUBLE_EQ(rig.step(3, 2000), 3);
    EXPECT_DOUBLE_EQ(rig.step(30, 1000), 3);
}

struct WindowCase
{
    const char* name;
    std::uint16_t mode;
    std::uint16_t period;
    std::uint16_t window;   // 0: no record
    std::vector<Sample> samples;
};

TEST(TimeFilterOutput, GivesOneValuePerPeriodByItsMode)
{
    const WindowCase cases[] = {
        // The first sample is the first output; then nothing until a sample a period later.
        {"maximum", 0, 100, 0, {{1, 1000, 1}, {5, 1030, Nothing}, {3, 1060, Nothing}, {3, 1100, 5}}},
        {"minimum", 1, 100, 0, {{4, 1000, 4}, {5, 1030, Nothing}, {3, 1060, Nothing}, {6, 1100, 3}}},
        {"mean over the window", 2, 100, 100, {{10, 1000, 10}, {20, 1050, Nothing}, {20, 1100, 15}}},
        {"latest", 3, 100, 0, {{1, 1000, 1}, {5, 1030, Nothing}, {3, 1099, Nothing}, {7, 1100, 7}, {8, 1150, Nothing}}},
        // The period's samples after an output: the previous window is gone.
        {"maximum, the next period", 0, 100, 0,
         {{9, 1000, 9}, {1, 1050, Nothing}, {2, 1100, 9}, {4, 1150, Nothing}, {3, 1200, 4}}},
        // A rolling window longer than the period keeps the samples still inside it.
        {"maximum over two periods", 0, 100, 200,
         {{1, 1000, 1}, {9, 1050, Nothing}, {2, 1100, 9}, {3, 1200, 9}, {3, 1300, 3}}},
        // A period 0 is 1 ms: every new millisecond gives an output.
        {"period 0", 0, 0, 0, {{1, 10, 1}, {2, 11, 2}, {3, 12, 3}}},
        // Samples far apart: each output comes with the newest sample.
        {"a gap of many periods", 0, 100, 0, {{1, 1000, 1}, {2, 5000, 2}, {3, 5050, Nothing}, {1, 5100, 3}}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(TimeFilterCode);
        ASSERT_TRUE(word(*rig.channel, UpdatePeriodRecord, c.period));
        if (c.window != 0) {
            ASSERT_TRUE(word(*rig.channel, RollingPeriodRecord, c.window));
        }
        ASSERT_TRUE(word(*rig.channel, RollingModifierRecord, c.mode));
        ASSERT_TRUE(rig.channel->init());
        for (const Sample& s : c.samples) {
            SCOPED_TRACE(s.time);
            expectPublished(rig.step(s.value, s.time), s.expected);
            if (!std::isnan(s.expected)) {
                EXPECT_EQ(rig.lastTime(), s.time);
                // Once per period: the next pass without a new sample publishes nothing.
                EXPECT_TRUE(std::isnan(rig.pass()));
            }
        }
    }
}

TEST(TimeFilterOutput, TheMeanWeighsOnlyWhatLiesInsideTheWindow)
{
    // Period 100, window 10: the window of the second output is 1090..1100, during which 7
    // held for 5 ms and 8 for 5 ms. What lies before the window's start or after its end
    // weighs nothing.
    Rig rig(TimeFilterCode);
    word(*rig.channel, UpdatePeriodRecord, 100);
    word(*rig.channel, RollingPeriodRecord, 10);
    word(*rig.channel, RollingModifierRecord, TimeFilterOutput::MeanMode);
    rig.channel->init();
    EXPECT_DOUBLE_EQ(rig.step(5, 1000), 5);
    EXPECT_TRUE(std::isnan(rig.step(7, 1050)));
    EXPECT_TRUE(std::isnan(rig.step(8, 1095)));
    EXPECT_DOUBLE_EQ(rig.step(9, 1200), 7.5);
    // Only the newest sample is left; it held for the whole next window.
    EXPECT_DOUBLE_EQ(rig.step(9, 1300), 9);

    // Values near the largest double average without overflowing.
    Rig big(TimeFilterCode);
    word(*big.channel, UpdatePeriodRecord, 100);
    word(*big.channel, RollingModifierRecord, TimeFilterOutput::MeanMode);
    big.channel->init();
    const double huge = std::numeric_limits<double>::max();
    big.step(huge, 1000);
    big.step(huge, 1050);
    EXPECT_DOUBLE_EQ(big.step(huge, 1100), huge);
}

TEST(TimeFilterOutput, TakesTheLowSixteenBitsOfAnIntegerAsSigned)
{
    Rig rig(TimeFilterCode);
    word(*rig.channel, UpdatePeriodRecord, 10);
    word(*rig.channel, RollingModifierRecord, TimeFilterOutput::LatestMode);
    rig.channel->init();
    const struct
    {
        std::int32_t value;
        double expected;
    } cases[] = {{0x1FFFF, -1}, {0x8000, -32768}, {0x7FFF, 32767}, {-2, -2}, {0x12340005, 5}};
    std::uint32_t t = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        rig.gauge.values.clear();
        rig.channel->setInteger(c.value, t, 1);
        rig.channel->calculate();
        ASSERT_FALSE(rig.gauge.values.empty());
        EXPECT_DOUBLE_EQ(rig.gauge.values.back().value, c.expected);
        t += 10;
    }
    // Other RIDs are ignored.
    rig.channel->setInteger(3, t, 2);
    EXPECT_TRUE(std::isnan(rig.pass()));
}

TEST(TimeFilterOutput, TheHistoryHoldsNoMoreThanOneWindowNeeds)
{
    // A sample every millisecond: the history doubles from 10 and stops at the window.
    {
        Rig rig(TimeFilterCode);
        word(*rig.channel, UpdatePeriodRecord, 100);
        word(*rig.channel, RollingPeriodRecord, 1000);
        rig.channel->init();
        const auto& filter = static_cast<const TimeFilterOutput&>(*rig.channel);
        EXPECT_EQ(filter.capacity(), TimeFilterOutput::InitialCapacity);
        std::uint32_t most = 0;
        for (std::uint32_t t = 1; t <= 20000; ++t) {
            rig.channel->setValue(t % 7, t, 1);
            rig.channel->calculate();
            most = std::max(most, filter.sampleCount());
        }
        EXPECT_LE(most, 1000u);
        EXPECT_GE(most, 900u);
        EXPECT_LE(filter.capacity(), filter.sampleLimit());
    }
    // The longest period and window: still bounded by them.
    {
        Rig rig(TimeFilterCode);
        word(*rig.channel, UpdatePeriodRecord, 65535);
        word(*rig.channel, RollingPeriodRecord, 65535);
        word(*rig.channel, RollingModifierRecord, TimeFilterOutput::MeanMode);
        rig.channel->init();
        const auto& filter = static_cast<const TimeFilterOutput&>(*rig.channel);
        int outputs = 0;
        for (std::uint32_t t = 1; t <= 200000; ++t) {
            rig.channel->setValue(1.0, t, 1);
            rig.channel->setValue(3.0, t, 1);   // each millisecond 1 then 3: a mean of 3
            if (rig.channel->calculate())
                ++outputs;
            ASSERT_LT(filter.sampleCount(), filter.sampleLimit());   // no sample ever made room
        }
        EXPECT_EQ(outputs, 4);   // the first sample, then at 65536, 131071 and 196606
        EXPECT_DOUBLE_EQ(filter.output(), 3.0);
        EXPECT_LE(filter.capacity(), filter.sampleLimit());
    }
    // Times that went back behind the last output never end a period: the oldest samples
    // make room instead of the history growing without end.
    {
        Rig rig(TimeFilterCode);
        word(*rig.channel, UpdatePeriodRecord, 100);
        rig.channel->init();
        const auto& filter = static_cast<const TimeFilterOutput&>(*rig.channel);
        rig.step(0, 100000);
        for (std::uint32_t t = 1; t <= 5000; ++t) {
            rig.channel->setValue(t, t, 1);
            ASSERT_FALSE(rig.channel->calculate());
        }
        EXPECT_EQ(filter.sampleCount(), filter.sampleLimit());
        EXPECT_EQ(filter.capacity(), filter.sampleLimit());
        // The kept samples are the newest ones.
        EXPECT_DOUBLE_EQ(rig.step(0, 100100), 5000);
    }
}

TEST(TimeFilterOutput, TheHistoryDoublesFromTen)
{
    // Samples 1 ms apart inside one long period: room for 10, then 20, 40, 80 ...
    Rig rig(TimeFilterCode);
    word(*rig.channel, UpdatePeriodRecord, 60000);
    ASSERT_TRUE(rig.channel->init());
    const auto& filter = static_cast<const TimeFilterOutput&>(*rig.channel);
    rig.step(0, 1);   // the first output
    std::vector<std::uint32_t> capacities = {filter.capacity()};
    for (std::uint32_t t = 2; t <= 200; ++t) {
        rig.step(t, t);
        if (filter.capacity() != capacities.back())
            capacities.push_back(filter.capacity());
        ASSERT_EQ(filter.sampleCount(), t);
    }
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{10, 20, 40, 80, 160, 320}));
    EXPECT_DOUBLE_EQ(rig.step(1, 60001), 200);
}

TEST(TimeFilterOutput, ValuesSharingATimeFoldIntoWhatTheModeReads)
{
    // Values that change while their time stands still: the period ends with the first
    // sample after it, and each mode gives what it would from all of them.
    const struct
    {
        std::uint16_t mode;
        double expected;
    } cases[] = {{0, 99999}, {1, 0}, {2, 92581}, {3, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Rig rig(TimeFilterCode);
        word(*rig.channel, UpdatePeriodRecord, 100);
        word(*rig.channel, RollingModifierRecord, c.mode);
        rig.channel->init();
        const auto& filter = static_cast<const TimeFilterOutput&>(*rig.channel);
        // Every value of 0..99999 once, starting at 500 and ending at 92581; the mean weighs
        // the last of them only.
        for (int i = 0; i < 100000; ++i) {
            rig.channel->setValue((i * 7919 + 500) % 100000, 5000, 1);
            rig.channel->calculate();
        }
        EXPECT_LE(filter.sampleCount(), 2u);
        EXPECT_EQ(filter.capacity(), TimeFilterOutput::InitialCapacity);
        EXPECT_DOUBLE_EQ(rig.step(7, 5100), c.expected);
    }

    // Before the first output nothing folds: the oldest sample is that output.
    Rig rig(TimeFilterCode);
    word(*rig.channel, UpdatePeriodRecord, 100);
    rig.channel->init();
    rig.channel->setValue(1, 1000, 1);
    rig.channel->setValue(5, 1000, 1);
    EXPECT_DOUBLE_EQ(rig.pass(), 1);
    EXPECT_DOUBLE_EQ(rig.step(3, 1100), 5);
}

TEST(TimeFilterOutput, RecordsAndTheirDefaults)
{
    TimeFilterOutput filter;
    EXPECT_EQ(filter.period(), 1);
    EXPECT_EQ(filter.window(), 0);
    EXPECT_EQ(filter.mode(), 0);
    ASSERT_TRUE(word(filter, UpdatePeriodRecord, 0));
    EXPECT_EQ(filter.period(), 1);
    ASSERT_TRUE(word(filter, UpdatePeriodRecord, 250));
    ASSERT_TRUE(word(filter, RollingModifierRecord, 3));
    EXPECT_FALSE(word(filter, RollingModifierRecord, 4));
    EXPECT_FALSE(word(filter, RollingModifierRecord, 0xFFFF));
    EXPECT_EQ(filter.mode(), 3);
    EXPECT_FALSE(word(filter, MinRecord, 1));
    // A window of 0 becomes the period when the channel starts.
    ASSERT_TRUE(filter.init());
    EXPECT_EQ(filter.window(), 250);
}

TEST_F(ClockedTest, TimeOutOutputSubstitutesAStaleInput)
{
    Rig rig(TimeOutCode);
    ASSERT_TRUE(word(*rig.channel, MillisecsRecord, 1000));
    ASSERT_TRUE(real(*rig.channel, DoubleRecord, -1.0));
    ASSERT_TRUE(rig.channel->init());
    const struct
    {
        std::uint32_t now;
        double value;   // NaN: the source publishes nothing new
        std::uint32_t time;
        double expected;
        std::uint32_t stamped;
    } steps[] = {
        {500, Nothing, 0, Nothing, 0},   // nothing yet, and not a timeout since the start
        {1000, Nothing, 0, Nothing, 0},
        {1001, Nothing, 0, -1, 1001},    // the substitute before any value
        {1200, 7, 1200, 7, 1200},
        {2200, Nothing, 0, 7, 1200},     // exactly the timeout is still fresh
        {2201, Nothing, 0, -1, 2201},
        {2500, Nothing, 0, -1, 2500},
        {2600, 8, 2590, 8, 2590},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now);
        now = s.now;
        const double got = std::isnan(s.value) ? rig.pass() : rig.step(s.value, s.time);
        expectPublished(got, s.expected);
        if (!std::isnan(s.expected)) {
            EXPECT_EQ(rig.lastTime(), s.stamped);
        }
    }
}

TEST_F(ClockedTest, TimeOutOutputStaysFreshWhileAnUnchangedValueKeepsArriving)
{
    Rig rig(TimeOutCode);
    ASSERT_TRUE(word(*rig.channel, MillisecsRecord, 500));
    ASSERT_TRUE(real(*rig.channel, DoubleRecord, -1.0));
    ASSERT_TRUE(rig.channel->init());
    for (now = 100; now <= 5000; now += 400) {
        EXPECT_DOUBLE_EQ(rig.step(7, now), 7) << now;
        EXPECT_EQ(rig.lastTime(), now);
    }
    const std::uint32_t last = now - 400;
    now = last + 500;
    EXPECT_DOUBLE_EQ(rig.pass(), 7);
    now = last + 501;
    EXPECT_DOUBLE_EQ(rig.pass(), -1);
    EXPECT_EQ(rig.lastTime(), now);
}

TEST(TimeOutOutput, TimeoutsBelowOneHundredMillisecondsBecomeOneHundred)
{
    vzve9::TimeOutOutput timeout;
    EXPECT_EQ(timeout.timeoutMs(), 1000);
    EXPECT_DOUBLE_EQ(timeout.substitute(), 0.0);
    const struct
    {
        std::uint16_t given;
        std::uint16_t kept;
    } cases[] = {{50, 100}, {0, 100}, {99, 100}, {100, 100}, {101, 101}, {65535, 65535}};
    for (const auto& c : cases) {
        ASSERT_TRUE(word(timeout, MillisecsRecord, c.given));
        EXPECT_EQ(timeout.timeoutMs(), c.kept) << c.given;
    }
    ASSERT_TRUE(real(timeout, DoubleRecord, 2.5));
    EXPECT_FALSE(real(timeout, DoubleRecord, std::nan("")));
    EXPECT_FALSE(real(timeout, DoubleRecord, -INFINITY));
    EXPECT_FALSE(real(timeout, MinRecord, 1.0));
    EXPECT_DOUBLE_EQ(timeout.substitute(), 2.5);
}

TEST_F(ClockedTest, TimeOutOutputWaitsAcrossTheCounterWrap)
{
    Rig rig(TimeOutCode);
    word(*rig.channel, MillisecsRecord, 1000);
    rig.channel->init();
    now = 0xFFFFFF00u;
    EXPECT_DOUBLE_EQ(rig.step(4, now), 4);
    now = 0x100;   // 512 ms later
    EXPECT_DOUBLE_EQ(rig.pass(), 4);
    now = 0x400;   // 1280 ms later
    EXPECT_DOUBLE_EQ(rig.pass(), 0);
}

TEST(BitOutput, MasksTheLowThirtyTwoBitsOfTheTruncatedValue)
{
    const struct
    {
        const char* name;
        std::uint16_t maskRecord;   // 0: none
        std::uint32_t mask;
        double value;
        double expected;
    } cases[] = {
        {"0x0F of 0x1234", BitmaskRecord, 0x0F, 0x1234, 4},
        {"all bits by default", 0, 0, 0x89ABCDEF, 0x89ABCDEF},
        {"toward zero", 0, 0, 7.9, 7},
        {"toward zero, negative", 0, 0, -7.9, 0xFFFFFFF9},
        {"the low 32 bits", BitmaskRecord, 0xFFFF, static_cast<double>(0x1234567890), 0x7890},
        {"a long mask", LongBitmaskRecord, 0xFF000000u, 0xAB000012, 0xAB000000},
        {"a short mask has no high bits", BitmaskRecord, 0xFFFF, 0xFFFFFFFF, 0xFFFF},
        // Beyond 64 bits the truncation saturates instead of being undefined.
        {"far above", 0, 0, 1e30, 0xFFFFFFFF},
        {"far below", 0, 0, -1e30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(BitCode);
        if (c.maskRecord == BitmaskRecord) {
            ASSERT_TRUE(word(*rig.channel, BitmaskRecord, static_cast<std::uint16_t>(c.mask)));
        } else if (c.maskRecord == LongBitmaskRecord) {
            ASSERT_TRUE(long32(*rig.channel, LongBitmaskRecord, c.mask));
        }
        ASSERT_TRUE(rig.channel->init());
        EXPECT_DOUBLE_EQ(rig.step(c.value, 10), c.expected);
    }
}

TEST(BitOutput, TakesTheTimeOfEveryValue)
{
    Rig rig(BitCode);
    word(*rig.channel, BitmaskRecord, 0x0F);
    rig.channel->init();
    EXPECT_TRUE(std::isnan(rig.pass()));
    EXPECT_DOUBLE_EQ(rig.step(0x12, 100), 2);
    EXPECT_EQ(rig.lastTime(), 100u);
    EXPECT_DOUBLE_EQ(rig.step(0x12, 150), 2);   // unchanged
    EXPECT_EQ(rig.lastTime(), 150u);
    EXPECT_DOUBLE_EQ(rig.step(0x23, 200), 3);   // changed
    EXPECT_EQ(rig.lastTime(), 200u);
}

// Values a filter has no use for, for every kind: the published value stays the last good one.
TEST_F(ClockedTest, FiltersIgnoreValuesThatAreNotFiniteAndOtherRids)
{
    struct Case
    {
        std::uint16_t code;
        std::vector<std::pair<double, std::uint32_t>> prime;   // brings the filter to publish 2
    };
    const Case cases[] = {
        {NoiseLimitCode, {{2, 100}}},
        {NoiseRateCode, {{0, 0}, {1, 50}, {2, 100}}},
        {BitCode, {{2, 100}}},
        {TimeOutCode, {{2, 100}}},
    };
    now = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig(c.code);
        if (c.code == NoiseRateCode) {
            ASSERT_TRUE(real(*rig.channel, FilterRateRecord, 100.0));
        }
        ASSERT_TRUE(rig.channel->init());
        double got = Nothing;
        for (const auto& [value, time] : c.prime)
            got = rig.step(value, time);
        ASSERT_DOUBLE_EQ(got, 2);
        std::uint32_t t = 110;
        for (const double bad : NotFinite) {
            EXPECT_DOUBLE_EQ(rig.step(bad, t), 2);
            t += 10;
        }
        rig.channel->setValue(2.5, t, 2);
        rig.channel->setValue(2.5, t, 0);
        EXPECT_DOUBLE_EQ(rig.pass(), 2);
    }

    Rig filter(TimeFilterCode);
    filter.channel->init();
    filter.step(2, 100);
    const auto& history = static_cast<const TimeFilterOutput&>(*filter.channel);
    for (const double bad : NotFinite)
        filter.channel->setValue(bad, 200, 1);
    filter.channel->setValue(3, 200, 2);
    EXPECT_EQ(history.sampleCount(), 1u);
}

TEST(Filters, NothingIsTakenBeforeInit)
{
    for (const std::uint16_t code : {NoiseLimitCode, NoiseRateCode, BitCode, TimeFilterCode}) {
        SCOPED_TRACE(code);
        Rig rig(code);
        EXPECT_TRUE(std::isnan(rig.step(1, 100)));
        EXPECT_TRUE(std::isnan(rig.step(1, 200)));
        EXPECT_TRUE(std::isnan(rig.step(1, 300)));
    }
}

TEST(Filters, RecordsOutOfRangeAreRefusedAndChangeNothing)
{
    vzve9::NoiseLimitOutput limit;
    ASSERT_TRUE(real(limit, MinRecord, -3));
    EXPECT_FALSE(real(limit, MinRecord, std::nan("")));
    EXPECT_FALSE(real(limit, MaxRecord, INFINITY));
    EXPECT_FALSE(real(limit, FilterRateRecord, 1));
    EXPECT_DOUBLE_EQ(limit.lowLimit(), -3);

    vzve9::NoiseRateOutput rate;
    EXPECT_DOUBLE_EQ(rate.maximumRate(), 1.0);
    ASSERT_TRUE(real(rate, FilterRateRecord, 0.0));
    EXPECT_FALSE(real(rate, FilterRateRecord, -1.0));
    EXPECT_FALSE(real(rate, FilterRateRecord, std::nan("")));
    EXPECT_FALSE(real(rate, FilterRateRecord, INFINITY));
    EXPECT_FALSE(real(rate, MinRecord, 1.0));
    EXPECT_DOUBLE_EQ(rate.maximumRate(), 0.0);

    vzve9::BitOutput bits;
    EXPECT_EQ(bits.mask(), 0xFFFFFFFFu);
    EXPECT_FALSE(word(bits, MinRecord, 1));
    EXPECT_EQ(bits.mask(), 0xFFFFFFFFu);
}

// Records are read in place from the setup image, where a payload may start at any byte.
TEST(Filters, RecordsAreReadAtAnyAlignment)
{
    const auto at = [](Output& channel, std::uint16_t id, const void* payload, std::size_t size,
                       std::size_t offset) {
        alignas(16) std::uint8_t buffer[32] = {};
        std::memcpy(buffer + offset, payload, size);
        return channel.setRecord(id, buffer + offset);
    };
    for (std::size_t offset = 1; offset < 8; ++offset) {
        SCOPED_TRACE(offset);
        const double low = -2.5, high = 7.25, rate = 3.5, substitute = -1.5;
        const std::uint16_t period = 250, window = 400, mode = 2, timeout = 1234, mask16 = 0x0FF0;
        const std::uint32_t mask32 = 0x12345678u;

        vzve9::NoiseLimitOutput limit;
        ASSERT_TRUE(at(limit, MinRecord, &low, sizeof low, offset));
        ASSERT_TRUE(at(limit, MaxRecord, &high, sizeof high, offset));
        EXPECT_DOUBLE_EQ(limit.lowLimit(), low);
        EXPECT_DOUBLE_EQ(limit.highLimit(), high);

        vzve9::NoiseRateOutput noise;
        ASSERT_TRUE(at(noise, FilterRateRecord, &rate, sizeof rate, offset));
        EXPECT_DOUBLE_EQ(noise.maximumRate(), rate);

        TimeFilterOutput filter;
        ASSERT_TRUE(at(filter, UpdatePeriodRecord, &period, sizeof period, offset));
        ASSERT_TRUE(at(filter, RollingPeriodRecord, &window, sizeof window, offset));
        ASSERT_TRUE(at(filter, RollingModifierRecord, &mode, sizeof mode, offset));
        EXPECT_EQ(filter.period(), period);
        EXPECT_EQ(filter.window(), window);
        EXPECT_EQ(filter.mode(), mode);

        vzve9::TimeOutOutput stale;
        ASSERT_TRUE(at(stale, DoubleRecord, &substitute, sizeof substitute, offset));
        ASSERT_TRUE(at(stale, MillisecsRecord, &timeout, sizeof timeout, offset));
        EXPECT_DOUBLE_EQ(stale.substitute(), substitute);
        EXPECT_EQ(stale.timeoutMs(), timeout);

        vzve9::BitOutput bits;
        ASSERT_TRUE(at(bits, BitmaskRecord, &mask16, sizeof mask16, offset));
        EXPECT_EQ(bits.mask(), mask16);
        ASSERT_TRUE(at(bits, LongBitmaskRecord, &mask32, sizeof mask32, offset));
        EXPECT_EQ(bits.mask(), mask32);
    }
}

// Records of any payload in any order, then values, events and passes in any order: nothing
// crashes and whatever is published is a finite number.
TEST(Filters, HostileRecordsAndInputsNeverCrash)
{
    const std::vector<hostile::Kind> kinds = {
        {NoiseLimitCode, {{MinRecord, 8}, {MaxRecord, 8}, {1041, 2}}},
        {NoiseRateCode, {{FilterRateRecord, 8}, {MinRecord, 8}}},
        {TimeFilterCode, {{UpdatePeriodRecord, 2}, {RollingPeriodRecord, 2}, {RollingModifierRecord, 2}}},
        {TimeOutCode, {{DoubleRecord, 8}, {MillisecsRecord, 2}}},
        {BitCode, {{BitmaskRecord, 2}, {LongBitmaskRecord, 4}}},
    };
    hostile::runRounds(kinds);
}

TEST(Filters, TheFactoryBuildsEachKind)
{
    struct Case
    {
        std::uint16_t code;
        bool (*is)(const Output*);
    };
    const Case cases[] = {
        {NoiseLimitCode, [](const Output* o) { return dynamic_cast<const vzve9::NoiseLimitOutput*>(o) != nullptr; }},
        {NoiseRateCode, [](const Output* o) { return dynamic_cast<const vzve9::NoiseRateOutput*>(o) != nullptr; }},
        {BitCode, [](const Output* o) { return dynamic_cast<const vzve9::BitOutput*>(o) != nullptr; }},
        {TimeFilterCode, [](const Output* o) { return dynamic_cast<const TimeFilterOutput*>(o) != nullptr; }},
        {TimeOutCode, [](const Output* o) { return dynamic_cast<const vzve9::TimeOutOutput*>(o) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vzve9::channelCodeKind(c.code), vzve9::ChannelCode::Built);
        EXPECT_FALSE(vzve9::isEventChannelCode(c.code));
        const std::unique_ptr<Output> channel = vzve9::ChannelFactory(c.code, nullptr, 9);
        ASSERT_NE(channel, nullptr);
        EXPECT_TRUE(c.is(channel.get()));
        EXPECT_EQ(channel->channelIndex(), 9);
    }
}

class FilterChain : public SetupImageTest
{
protected:
    FilterChain() { vzve9::setChannelClock(&now); }
    ~FilterChain() override { vzve9::setChannelClock(nullptr); }

    std::uint32_t now = 0;
};

TEST_F(FilterChain, RecordsFromTheImageShapeAValueWithinOnePass)
{
    // 0 time-out (50 ms, so 100; substitute -1) <- 1 bit (0xF0) <- 2 noise limit (0 to
    // 0x2000) <- 3 time filter (period 0, latest value).
    setupimage::Section timeout = setupimage::channel(TimeOutCode);
    timeout.value(MillisecsRecord, 50).real(DoubleRecord, -1.0).reference(1, 1);
    setupimage::Section bit = setupimage::channel(BitCode);
    bit.value(LongBitmaskRecord, 0xF0).reference(2, 1);
    setupimage::Section limit = setupimage::channel(NoiseLimitCode);
    limit.real(MinRecord, 0.0).real(MaxRecord, 0x2000).reference(3, 1);
    setupimage::Section filter = setupimage::channel(TimeFilterCode);
    filter.value(UpdatePeriodRecord, 0).value(RollingModifierRecord, TimeFilterOutput::LatestMode);
    setupimage::Image image;
    image.count(107, 4).section(timeout).section(bit).section(limit).section(filter);
    image.place(fake);
    const std::unique_ptr<vzve9::OutputMgr> manager = vzve9::OutputMgr::create();
    ASSERT_NE(manager, nullptr);
    std::uint8_t buffer[256] = {};
    RecordingGauge gauge;
    ASSERT_NE(manager->getChannel(&gauge, buffer, 0, 3, 1), nullptr);
    ASSERT_EQ(manager->channelCount(), 4u);
    const auto* top = dynamic_cast<const vzve9::TimeOutOutput*>(manager->findChannel(0));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->timeoutMs(), 100);
    Output* bottom = manager->findChannel(3);
    ASSERT_NE(bottom, nullptr);
    ProbeChannel input;
    bottom->addSource(&input, 1);
    input.addConsumer(bottom, 0, 1);

    const auto pass = [&](double value, std::uint32_t time) {
        now = time;
        if (!std::isnan(value)) {
            input.emit(value, time);
            input.calculate();
        }
        gauge.values.clear();
        manager->channelPass(nullptr);
        return gauge.values.empty() ? Delivery{Nothing, 0, 0} : gauge.values.back();
    };
    EXPECT_EQ(pass(0x1234, 10), (Delivery{0x30, 10, 1}));
    EXPECT_EQ(pass(0x5000, 20), (Delivery{0x30, 10, 1}));   // beyond the limit: dropped
    EXPECT_EQ(pass(Nothing, 110), (Delivery{0x30, 10, 1}));
    EXPECT_EQ(pass(Nothing, 111), (Delivery{-1, 111, 1}));
    EXPECT_EQ(pass(0x1FF0, 120), (Delivery{0xF0, 120, 1}));
}

TEST(NoiseRateOutput, OnceSettledAnUnchangedValueMovesTheTimeTheRateIsMeasuredFrom)
{
    const std::vector<Sample> samples = {
        {0, 0, Nothing}, {1, 100, Nothing}, {2, 200, 2},
        {2, 300, 2},       // unchanged: the rate is measured from 300 from now on
        {3, 350, 2},       // 20 per second since 300: dropped
        {3.5, 350, 2},     // the same time as the last taken sample would divide by 0: ignored
        {2.5, 400, 2.5},   // 5 per second since 300
        {3.5, 400, 2.5},   // same time again
        {3.5, 500, 3.5},
    };
    Rig rig(NoiseRateCode);
    ASSERT_TRUE(real(*rig.channel, FilterRateRecord, 10.0));
    ASSERT_TRUE(rig.channel->init());
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.time);
        expectPublished(rig.step(s.value, s.time), s.expected);
    }
}

TEST(NoiseRateOutput, StartingAgainSettlesAgain)
{
    Rig rig(NoiseRateCode);
    ASSERT_TRUE(real(*rig.channel, FilterRateRecord, 10.0));
    ASSERT_TRUE(rig.channel->init());
    rig.step(0, 0);
    rig.step(1, 100);
    ASSERT_DOUBLE_EQ(rig.step(2, 200), 2);
    ASSERT_TRUE(rig.channel->init());
    const auto& rate = static_cast<const vzve9::NoiseRateOutput&>(*rig.channel);
    EXPECT_TRUE(rate.settling());
    // The value before the start counts for nothing: 50 is the first sample of the new run.
    EXPECT_TRUE(std::isnan(rig.step(50, 300)));
    EXPECT_TRUE(std::isnan(rig.step(51, 400)));
    EXPECT_DOUBLE_EQ(rig.step(52, 500), 52);
}

// The millisecond counter wraps after about 49 days; a rate measured across the wrap is
// measured over the milliseconds that really passed.
TEST(NoiseRateOutput, MeasuresTheRateAcrossTheCounterWrap)
{
    const std::vector<Sample> samples = {
        {0, 0xFFFFFF38u, Nothing}, {1, 0xFFFFFF9Cu, Nothing}, {2, 0, 2},   // settles at the wrap
        {50, 100, 2},                                                        // 480 per second: dropped
        {3, 200, 3},                                                         // 5 per second since 2
    };
    Rig rig(NoiseRateCode);
    ASSERT_TRUE(real(*rig.channel, FilterRateRecord, 10.0));
    ASSERT_TRUE(rig.channel->init());
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.time);
        expectPublished(rig.step(s.value, s.time), s.expected);
    }
}

TEST(TimeFilterOutput, AFirstSampleAtTimeZeroStartsThePeriods)
{
    // A first output at 0 ms is an output like any other: the next comes a period later.
    for (const std::uint16_t mode : {TimeFilterOutput::MaximumMode, TimeFilterOutput::LatestMode}) {
        SCOPED_TRACE(mode);
        Rig rig(TimeFilterCode);
        word(*rig.channel, UpdatePeriodRecord, 100);
        word(*rig.channel, RollingModifierRecord, mode);
        ASSERT_TRUE(rig.channel->init());
        EXPECT_DOUBLE_EQ(rig.step(1, 0), 1);
        EXPECT_TRUE(std::isnan(rig.pass()));
        EXPECT_TRUE(std::isnan(rig.step(5, 50)));
        EXPECT_TRUE(std::isnan(rig.pass()));
        EXPECT_DOUBLE_EQ(rig.step(3, 100), mode == TimeFilterOutput::MaximumMode ? 5 : 3);
        EXPECT_EQ(rig.lastTime(), 100u);
    }
}

TEST(TimeFilterOutput, PeriodsRunOnAcrossTheCounterWrap)
{
    // Period 100, maximum: the period that holds the wrap ends 100 ms after its start, and
    // the samples from before the wrap leave with it.
    Rig rig(TimeFilterCode);
    word(*rig.channel, UpdatePeriodRecord, 100);
    ASSERT_TRUE(rig.channel->init());
    EXPECT_DOUBLE_EQ(rig.step(1, 0xFFFFFFC0u), 1);
    EXPECT_TRUE(std::isnan(rig.step(5, 0xFFFFFFF0u)));
    EXPECT_TRUE(std::isnan(rig.step(2, 20)));
    EXPECT_DOUBLE_EQ(rig.step(3, 36), 5);
    // Only the newest sample (3 at 36) is left of that period.
    EXPECT_TRUE(std::isnan(rig.step(2, 100)));
    EXPECT_DOUBLE_EQ(rig.step(2, 136), 3);

    // The mean weighs the milliseconds on both sides of the wrap: 10 for 50 ms, 20 for 50 ms.
    Rig mean(TimeFilterCode);
    word(*mean.channel, UpdatePeriodRecord, 100);
    word(*mean.channel, RollingModifierRecord, TimeFilterOutput::MeanMode);
    ASSERT_TRUE(mean.channel->init());
    EXPECT_DOUBLE_EQ(mean.step(10, 0xFFFFFFCEu), 10);
    EXPECT_TRUE(std::isnan(mean.step(20, 0)));
    EXPECT_DOUBLE_EQ(mean.step(20, 50), 15);
}

TEST(TimeFilterOutput, TheMeanCountsTheFirstSampleFromTheWindowStart)
{
    // Period 100, window 200: the window of an output reaches back before the oldest sample
    // kept, and the oldest sample stands for the window from its start.
    Rig rig(TimeFilterCode);
    word(*rig.channel, UpdatePeriodRecord, 100);
    word(*rig.channel, RollingPeriodRecord, 200);
    word(*rig.channel, RollingModifierRecord, TimeFilterOutput::MeanMode);
    ASSERT_TRUE(rig.channel->init());
    EXPECT_DOUBLE_EQ(rig.step(0, 1000), 0);
    EXPECT_TRUE(std::isnan(rig.step(10, 1050)));
    // Window 900..1100: 0 for 150 ms, 10 for 50 ms.
    EXPECT_DOUBLE_EQ(rig.step(20, 1100), 2.5);
    // The sample at 1000 has left; window 1000..1200: 10 for 100 ms, 20 for 100 ms.
    EXPECT_DOUBLE_EQ(rig.step(30, 1200), 15);
}

TEST(TimeFilterOutput, AWindowReachingBackBeforeTheCounterStartKeepsItsSamples)
{
    // Period 100, window 1000, from the first milliseconds on: the window starts before 0 ms
    // and the samples inside it stay.
    Rig rig(TimeFilterCode);
    word(*rig.channel, UpdatePeriodRecord, 100);
    word(*rig.channel, RollingPeriodRecord, 1000);
    ASSERT_TRUE(rig.channel->init());
    EXPECT_DOUBLE_EQ(rig.step(9, 10), 9);
    EXPECT_TRUE(std::isnan(rig.step(1, 60)));
    EXPECT_DOUBLE_EQ(rig.step(2, 110), 9);
    EXPECT_DOUBLE_EQ(rig.step(3, 210), 9);
    EXPECT_DOUBLE_EQ(rig.step(4, 1010), 9);
    // 9 at 10 ms has left the window 110..1110.
    EXPECT_DOUBLE_EQ(rig.step(0, 1110), 4);

    // The mean: window -890..110 with 0 for 950 ms and 10 for 50 ms.
    Rig mean(TimeFilterCode);
    word(*mean.channel, UpdatePeriodRecord, 100);
    word(*mean.channel, RollingPeriodRecord, 1000);
    word(*mean.channel, RollingModifierRecord, TimeFilterOutput::MeanMode);
    ASSERT_TRUE(mean.channel->init());
    EXPECT_DOUBLE_EQ(mean.step(0, 10), 0);
    EXPECT_TRUE(std::isnan(mean.step(10, 60)));
    EXPECT_DOUBLE_EQ(mean.step(20, 110), 0.5);
}

// Samples at times that jump about, for every mode and the extreme periods and windows:
// every output is a finite value within what was given (one of the given values where the
// mode picks one), and the history keeps within its limit.
TEST(TimeFilterOutput, HostileTimesGiveOutputsWithinTheInputs)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const std::uint16_t mode : {0, 1, 2, 3}) {
        for (const auto& [period, window] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                 {0, 0}, {1, 65535}, {100, 10}, {100, 300}, {65535, 0}, {65535, 1}}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " period " << period << " window " << window);
            Rig rig(TimeFilterCode);
            word(*rig.channel, UpdatePeriodRecord, period);
            if (window != 0) {
                word(*rig.channel, RollingPeriodRecord, window);
            }
            word(*rig.channel, RollingModifierRecord, mode);
            ASSERT_TRUE(rig.channel->init());
            const auto& filter = static_cast<const TimeFilterOutput&>(*rig.channel);
            std::set<double> given;
            std::uint32_t t = 0xFFFF0000u;
            int outputs = 0;
            for (int i = 0; i < 4000; ++i) {
                const std::uint32_t r = next();
                switch (r % 8) {
                case 0: t -= r % 500; break;           // back in time
                case 1: t += r % 70000; break;         // a long gap
                case 2: break;                          // the same time again
                default: t += r % 20; break;
                }
                const double v = static_cast<double>(static_cast<std::int32_t>(next() % 2001) - 1000) * 1e300 / 1000;
                given.insert(v);
                const double got = rig.step(v, t);
                ASSERT_LE(filter.sampleCount(), filter.sampleLimit());
                ASSERT_LE(filter.capacity(), std::max<std::uint32_t>(filter.sampleLimit(), TimeFilterOutput::InitialCapacity));
                if (std::isnan(got))
                    continue;
                ++outputs;
                ASSERT_TRUE(std::isfinite(got)) << "sample " << i;
                ASSERT_GE(got, *given.begin()) << "sample " << i;
                ASSERT_LE(got, *given.rbegin()) << "sample " << i;
                if (mode != TimeFilterOutput::MeanMode) {
                    ASSERT_EQ(given.count(got), 1u) << "sample " << i;
                }
            }
            EXPECT_GT(outputs, 0);
        }
    }
}

}   // namespace
