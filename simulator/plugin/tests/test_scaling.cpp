#include "channel_fixture.h"

#include "channels/vzve9_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using vzve9::FunctionOutput;
using vzve9::Output;
using vzve9::ScalarOutput;

// One scaling channel fed by a probe on RID 1, shown by a gauge.
template <typename Channel>
struct Rig
{
    Rig()
    {
        channel.addSource(&input, 1);
        input.addConsumer(&channel, 0, 1);
        channel.addGauge(&gauge, 0, 1);
    }

    void byte(std::uint16_t id, std::uint8_t value) { EXPECT_TRUE(channel.setRecord(id, &value)); }
    void real(std::uint16_t id, double value) { EXPECT_TRUE(channel.setRecord(id, &value)); }

    // One value in, one pass: what the gauge was given last, NaN when nothing.
    double feed(double value, std::uint32_t time = 1)
    {
        input.emit(value, time);
        input.calculate();
        gauge.values.clear();
        channel.calculate();
        return gauge.values.empty() ? std::nan("") : gauge.values.back().value;
    }

    ProbeChannel input;
    Channel channel;
    RecordingGauge gauge;
};

struct ScalarCase
{
    const char* name;
    std::uint8_t rawType;
    bool isSigned;
    bool reciprocal;
    double gain;
    double offset;
    double input;
    double expected;
};

TEST(ScalarOutput, RawTypesGainAndOffset)
{
    const ScalarCase cases[] = {
        {"real", 10, false, false, 0.1, -40.0, 500.0, 10.0},
        {"signed word", 0, true, false, 1.0, 0.0, 65535.0, -1.0},
        {"unsigned word", 0, false, false, 1.0, 0.0, 65535.0, 65535.0},
        {"word of a negative real", 0, false, false, 1.0, 0.0, -5.0, 65531.0},
        {"high byte", 9, false, false, 1.0, 0.0, 0x1234, 18.0},
        {"signed high byte", 9, true, false, 1.0, 0.0, 0x8000, -128.0},
        {"byte at shift 2", 3, false, false, 1.0, 0.0, 0x00F4, 61.0},
        {"signed low byte", 1, true, false, 1.0, 0.0, 0x00F4, -12.0},
        {"above 10 reads the word", 11, false, false, 1.0, 0.0, 70000.7, 4464.0},
        {"above 10 signed narrows", 11, true, false, 1.0, 0.0, 0x00FF, -1.0},
        {"reciprocal", 10, false, true, 2.0, 1.0, 4.0, 1.5},
        {"reciprocal of zero", 10, false, true, 2.0, 1.0, 0.0, 0.0},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig<ScalarOutput> rig;
        rig.byte(1010, c.rawType);
        rig.byte(1009, c.isSigned);
        rig.byte(1142, c.reciprocal);
        rig.real(1011, c.gain);
        rig.real(1012, c.offset);
        rig.channel.init();
        EXPECT_DOUBLE_EQ(rig.feed(c.input), c.expected);
    }
}

TEST(ScalarOutput, DefaultsAndRecords)
{
    Rig<ScalarOutput> rig;
    const std::uint16_t word = 0;
    EXPECT_TRUE(rig.channel.setRecord(1096, &word));
    EXPECT_FALSE(rig.channel.setRecord(1041, &word));
    // Not started: nothing until init.
    EXPECT_TRUE(std::isnan(rig.feed(3.25)));
    rig.channel.init();
    EXPECT_DOUBLE_EQ(rig.feed(3.25), 3.25);   // raw type 10, gain 1, offset 0
}

TEST(ScalarOutput, OnlyRidOneIsTaken)
{
    Rig<ScalarOutput> rig;
    rig.channel.init();
    rig.channel.setValue(5.0, 3, 2);
    EXPECT_FALSE(rig.channel.calculate());
    rig.channel.setValue(5.0, 3, 1);
    EXPECT_TRUE(rig.channel.calculate());
}

TEST(ScalarOutput, UnchangedInputRefreshesTheTimeWithoutRecomputing)
{
    Rig<ScalarOutput> rig;
    rig.real(1011, 2.0);
    rig.channel.init();
    EXPECT_DOUBLE_EQ(rig.feed(4.0, 100), 8.0);
    // Changing the gain now shows whether the result was computed again.
    rig.real(1011, 10.0);
    EXPECT_DOUBLE_EQ(rig.feed(4.0, 250), 8.0);
    EXPECT_EQ(rig.gauge.values.back().time, 250u);
    EXPECT_DOUBLE_EQ(rig.feed(5.0, 300), 50.0);
    EXPECT_EQ(rig.gauge.values.back().time, 300u);
}

TEST(ScalarOutput, RepublishesEveryPass)
{
    Rig<ScalarOutput> rig;
    rig.channel.init();
    rig.feed(1.0);
    rig.gauge.values.clear();
    EXPECT_TRUE(rig.channel.calculate());
    EXPECT_TRUE(rig.channel.calculate());
    EXPECT_EQ(rig.gauge.values.size(), 2u);
}

void table(Rig<FunctionOutput>& rig, std::initializer_list<double> x, std::initializer_list<double> y,
           std::uint16_t count)
{
    EXPECT_TRUE(rig.channel.setRecord(1041, &count));
    for (double v : x)
        rig.real(1026, v);
    for (double v : y)
        rig.real(1031, v);
}

TEST(FunctionOutput, InterpolatesAndHoldsTheEnds)
{
    struct Case
    {
        std::uint8_t rawType;
        double input;
        double expected;
    };
    const Case cases[] = {
        {10, 15.0, 250.0}, {10, -5.0, 0.0}, {10, 25.0, 400.0}, {10, 10.0, 100.0}, {10, 0.0, 0.0},
        {10, 5.0, 50.0},   {0, -5.0, 400.0}, {0, 15.9, 250.0}, {12, 15.5, 265.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw " << int(c.rawType) << " input " << c.input);
        Rig<FunctionOutput> rig;
        table(rig, {0, 10, 20}, {0, 100, 400}, 3);
        rig.byte(1010, c.rawType);
        rig.channel.init();
        EXPECT_DOUBLE_EQ(rig.feed(c.input), c.expected);
    }
}

TEST(FunctionOutput, EqualXAtTheBracketGivesTheUpperPoint)
{
    Rig<FunctionOutput> rig;
    table(rig, {0, 10, 10}, {0, 100, 300}, 3);
    rig.byte(1010, 10);
    rig.channel.init();
    EXPECT_DOUBLE_EQ(rig.feed(10.0), 100.0);
    EXPECT_DOUBLE_EQ(rig.feed(5.0), 50.0);
}

TEST(FunctionOutput, PublishesNothingUntilEveryPointArrived)
{
    Rig<FunctionOutput> rig;
    rig.byte(1010, 10);
    table(rig, {0, 10}, {0, 100, 400}, 3);
    rig.channel.init();
    EXPECT_TRUE(std::isnan(rig.feed(5.0)));
    rig.real(1026, 20.0);
    EXPECT_DOUBLE_EQ(rig.feed(15.0), 250.0);
    // A point beyond the count is refused; a new count starts the table again.
    const double extra = 30.0;
    EXPECT_FALSE(rig.channel.setRecord(1026, &extra));
    const std::uint16_t two = 2;
    EXPECT_TRUE(rig.channel.setRecord(1041, &two));
    EXPECT_TRUE(std::isnan(rig.feed(16.0)));
}

TEST(FunctionOutput, EmptyOrNegativeCountsBuildNoTable)
{
    Rig<FunctionOutput> rig;
    const std::uint16_t zero = 0, negative = 0xFFFF;
    EXPECT_TRUE(rig.channel.setRecord(1041, &zero));
    EXPECT_FALSE(rig.channel.setRecord(1041, &negative));
    const double point = 1.0;
    EXPECT_FALSE(rig.channel.setRecord(1026, &point));
    rig.channel.init();
    EXPECT_TRUE(std::isnan(rig.feed(1.0)));
}

}   // namespace
