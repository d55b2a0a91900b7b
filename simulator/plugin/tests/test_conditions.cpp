#include "channel_fixture.h"
#include "hostile_channels.h"
#include "firmware_fixture.h"
#include "setupimage_fixture.h"

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_channelscreen.h"
#include "channels/vzve9_conditions.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using vzve9::Output;

constexpr std::uint16_t CountRecord = 1041;
constexpr std::uint16_t DoubleRecord = 1056;
constexpr std::uint16_t ComparatorRecord = 1057;
constexpr std::uint16_t LogicRecord = 1058;
constexpr std::uint16_t MillisecondsRecord = 1067;
constexpr std::uint16_t DirectionRecord = 1141;
constexpr std::uint16_t LongRecord = 1145;
constexpr std::uint16_t BoolRecord = 6013;
constexpr std::uint16_t TimeDelayRecord = 8018;

constexpr std::uint16_t OorCode = 9;
constexpr std::uint16_t IfCode = 32;
constexpr std::uint16_t CaseCode = 35;
constexpr std::uint16_t ToggleCode = 53;
constexpr std::uint16_t MenuCode = 218;
constexpr std::uint16_t OnChangeCode = 234;

const double Nothing = std::nan("");

bool byte(Output& channel, std::uint16_t id, std::uint8_t value)
{
    return channel.setRecord(id, &value);
}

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

// The millisecond counter and the current screen the channels read, for one test.
struct Clock
{
    Clock()
    {
        vzve9::setChannelClock(&now);
        vzve9::setChannelScreen(&screen);
    }
    ~Clock()
    {
        vzve9::setChannelClock(nullptr);
        vzve9::setChannelScreen(nullptr);
    }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    std::uint32_t now = 0;
    std::uint16_t screen = 0;
};

// A channel of a type code with probe sources on the RIDs given (in that reference order),
// shown by a gauge.
struct Rig
{
    Rig(std::uint16_t typeCode, std::vector<std::uint16_t> rids)
        : channel(vzve9::ChannelFactory(typeCode, nullptr, 3)), inputs(rids.size())
    {
        for (std::size_t i = 0; i < rids.size(); ++i) {
            channel->addSource(&inputs[i], rids[i]);
            inputs[i].addConsumer(channel.get(), 0, rids[i]);
        }
        channel->addGauge(&gauge, 0, 1);
    }

    // Source i publishes this value with this time in every pass from the next one on.
    void give(std::size_t i, double value, std::uint32_t time)
    {
        inputs[i].emit(value, time);
    }

    // One update pass: the channel's preparation, the sources that publish in source order,
    // then the channel. What the gauge was given, NaN for nothing.
    double pass(const std::vector<std::size_t>& order)
    {
        gauge.values.clear();
        channel->prepare();
        for (const std::size_t i : order)
            inputs[i].calculate();
        channel->calculate();
        return gauge.values.empty() ? Nothing : gauge.values.back().value;
    }
    double pass()
    {
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            all.push_back(i);
        return pass(all);
    }

    std::uint32_t lastTime() const { return gauge.values.back().time; }

    std::unique_ptr<Output> channel;
    std::vector<ProbeChannel> inputs;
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

struct Condition
{
    double threshold;
    std::uint8_t comparator;
};

// An out-of-range channel over one source per condition, the records in file order.
std::unique_ptr<Rig> oor(const std::vector<Condition>& conditions, const std::vector<std::uint8_t>& logic,
                         std::uint16_t onDelay = 0, std::int32_t rearm = 0)
{
    std::vector<std::uint16_t> rids;
    for (std::size_t i = 0; i < conditions.size(); ++i)
        rids.push_back(static_cast<std::uint16_t>(i + 1));
    auto rig = std::make_unique<Rig>(OorCode, rids);
    Output& channel = *rig->channel;
    EXPECT_TRUE(word(channel, CountRecord, static_cast<std::uint16_t>(conditions.size())));
    for (const Condition& c : conditions) {
        EXPECT_TRUE(real(channel, DoubleRecord, c.threshold));
        EXPECT_TRUE(byte(channel, ComparatorRecord, c.comparator));
    }
    for (const std::uint8_t op : logic)
        EXPECT_TRUE(byte(channel, LogicRecord, op));
    EXPECT_TRUE(word(channel, TimeDelayRecord, onDelay));
    EXPECT_TRUE(long32(channel, LongRecord, rearm));
    EXPECT_TRUE(channel.init());
    return rig;
}

TEST(OOROutput, ComparesEachInputWithItsThreshold)
{
    struct Case
    {
        std::uint8_t comparator;
        double below, equal, above;   // the results for x = 4, 5, 6 against 5
    } cases[] = {
        {1, 1, 0, 0}, {2, 0, 0, 1}, {3, 0, 1, 0}, {4, 1, 0, 1}, {5, 1, 1, 0}, {6, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "comparator " << int(c.comparator));
        const std::unique_ptr<Rig> rig = oor({{5.0, c.comparator}}, {});
        const double want[] = {c.below, c.equal, c.above};
        for (int i = 0; i < 3; ++i) {
            rig->give(0, 4.0 + i, 10);
            EXPECT_DOUBLE_EQ(rig->pass(), want[i]) << "x = " << 4 + i;
        }
    }
}

TEST(OOROutput, CombinesTheResultsLeftToRight)
{
    // Each input above 0 makes its condition true.
    struct Case
    {
        std::vector<std::uint8_t> logic;
        std::vector<double> inputs;
        double want;
    } cases[] = {
        {{1}, {1, 1}, 1}, {{1}, {1, 0}, 0}, {{1}, {0, 1}, 0},
        {{2}, {0, 0}, 0}, {{2}, {0, 1}, 1}, {{2}, {1, 0}, 1},
        {{3}, {0, 0}, 1}, {{3}, {1, 0}, 0}, {{3}, {0, 1}, 0},
        {{4}, {1, 1}, 0}, {{4}, {1, 0}, 1}, {{4}, {0, 1}, 1}, {{4}, {0, 0}, 0},
        {{5}, {1, 0}, 1}, {{5}, {1, 1}, 0}, {{5}, {0, 0}, 0},
        // (1 OR 0) AND 0 is 0 where precedence would give 1 OR (0 AND 0) = 1.
        {{2, 1}, {1, 0, 0}, 0},
        // (0 AND 1) OR 1.
        {{1, 2}, {0, 1, 1}, 1},
        // NOT (1 OR 0) XOR 1.
        {{3, 4}, {1, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        std::vector<Condition> conditions(c.inputs.size(), Condition{0.0, 2});
        const std::unique_ptr<Rig> rig = oor(conditions, c.logic);
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            rig->give(i, c.inputs[i], 1);
        testing::Message trace;
        trace << "logic";
        for (const std::uint8_t op : c.logic)
            trace << ' ' << int(op);
        trace << " inputs";
        for (const double v : c.inputs)
            trace << ' ' << v;
        SCOPED_TRACE(trace);
        EXPECT_DOUBLE_EQ(rig->pass(), c.want);
    }
}

TEST(OOROutput, TheAlarmShowsOnlyAfterTheOnDelay)
{
    Clock clock;
    // x > 100 AND y < 5.
    const std::unique_ptr<Rig> rig = oor({{100.0, 2}, {5.0, 1}}, {1}, 2000);
    clock.now = 1000;
    rig->give(0, 150.0, 1000);
    rig->give(1, 9.0, 1000);
    EXPECT_DOUBLE_EQ(rig->pass(), 0.0);
    // Both hold from 1500 on.
    clock.now = 1500;
    rig->give(1, 3.0, 1500);
    const std::pair<std::uint32_t, double> steps[] = {
        {1500, 0}, {2000, 0}, {3499, 0}, {3500, 1}, {6000, 1},
    };
    for (const auto& [now, want] : steps) {
        clock.now = now;
        EXPECT_DOUBLE_EQ(rig->pass(), want) << "at " << now;
    }
    EXPECT_EQ(rig->lastTime(), 1500u);
    // The alarm ends, and a new one waits the full delay again.
    clock.now = 7000;
    rig->give(0, 50.0, 7000);
    EXPECT_DOUBLE_EQ(rig->pass(), 0.0);
    clock.now = 8000;
    rig->give(0, 120.0, 8000);
    EXPECT_DOUBLE_EQ(rig->pass(), 0.0);
    clock.now = 9999;
    EXPECT_DOUBLE_EQ(rig->pass(), 0.0);
    clock.now = 10000;
    EXPECT_DOUBLE_EQ(rig->pass(), 1.0);
}

TEST(OOROutput, ReArmingDropsAPersistingAlarmForTheOnDelay)
{
    Clock clock;
    clock.screen = 3;   // the alarm starting on any screen is no change of screen
    const std::unique_ptr<Rig> rig = oor({{0.0, 2}}, {}, 1000, 5000);
    rig->give(0, 1.0, 1000);
    // Passes every 100 ms from 1000 ms; where the published value switches.
    std::vector<std::pair<std::uint32_t, double>> switches;
    double last = Nothing;
    for (std::uint32_t now = 1000; now <= 16000; now += 100) {
        clock.now = now;
        if (now == 13000)
            clock.screen = 4;
        const double v = rig->pass();
        ASSERT_FALSE(std::isnan(v)) << now;
        if (v != last)
            switches.emplace_back(now, v);
        last = v;
    }
    const std::vector<std::pair<std::uint32_t, double>> want = {
        {1000, 0}, {2000, 1},     // the on delay
        {6100, 0}, {7100, 1},     // more than 5 s after the alarm began
        {11200, 0}, {12200, 1},   // and 5 s after that
        {13000, 0}, {14000, 1},   // a screen change restarts the delay
    };
    EXPECT_EQ(switches, want);
}

TEST(OOROutput, AScreenChangeAlsoRestartsTheReArmTime)
{
    Clock clock;
    clock.screen = 1;
    const std::unique_ptr<Rig> rig = oor({{0.0, 2}}, {}, 1000, 5000);
    rig->give(0, 1.0, 1000);
    std::vector<std::pair<std::uint32_t, double>> switches;
    double last = Nothing;
    for (std::uint32_t now = 1000; now <= 14000; now += 100) {
        clock.now = now;
        if (now == 1500)
            clock.screen = 2;   // during the first on delay
        if (now == 4000)
            clock.screen = 5;
        const double v = rig->pass();
        if (v != last)
            switches.emplace_back(now, v);
        last = v;
    }
    const std::vector<std::pair<std::uint32_t, double>> want = {
        {1000, 0}, {2500, 1},     // the delay counted again from 1500
        {4000, 0}, {5000, 1},     // the screen change at 4000
        {9100, 0}, {10100, 1},    // re-armed more than 5 s after it
    };
    EXPECT_EQ(switches, want);
    // With no re-arm time a screen change does nothing.
    const std::unique_ptr<Rig> plain = oor({{0.0, 2}}, {}, 1000, 0);
    clock.now = 20000;
    plain->give(0, 1.0, 20000);
    EXPECT_DOUBLE_EQ(plain->pass(), 0.0);
    clock.now = 21000;
    EXPECT_DOUBLE_EQ(plain->pass(), 1.0);
    clock.screen = 9;
    clock.now = 21100;
    EXPECT_DOUBLE_EQ(plain->pass(), 1.0);
}

TEST(OOROutput, AConditionWithoutItsInputIsFalse)
{
    // x = 0 on an input that never arrived, and x != 0 on a second condition without a source.
    Rig rig(OorCode, {1});
    ASSERT_TRUE(word(*rig.channel, CountRecord, 2));
    ASSERT_TRUE(real(*rig.channel, DoubleRecord, 0.0));
    ASSERT_TRUE(byte(*rig.channel, ComparatorRecord, 3));
    ASSERT_TRUE(real(*rig.channel, DoubleRecord, 0.0));
    ASSERT_TRUE(byte(*rig.channel, ComparatorRecord, 4));
    ASSERT_TRUE(byte(*rig.channel, LogicRecord, 2));
    ASSERT_TRUE(rig.channel->init());
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
    // A value for a RID without a source is ignored.
    rig.channel->setValue(1.0, 5, 2);
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
    // The first value, equal to what the entry held before, is judged all the same.
    rig.give(0, 0.0, 5);
    EXPECT_DOUBLE_EQ(rig.pass(), 1.0);
    rig.give(0, 2.0, 6);
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
}

TEST(OOROutput, TakesATimeOfDayAsMilliseconds)
{
    // From 12:30 on.
    const std::unique_ptr<Rig> rig = oor({{12.5 * 3600000.0, 6}}, {});
    vzve9::ClockTime time;
    time.hours = 12;
    time.minutes = 29;
    time.seconds = 59;
    time.hundredths = 99;
    time.millisecondDigit = 9;
    rig->channel->setTime(&time, 20, 1);
    EXPECT_DOUBLE_EQ(rig->pass({}), 0.0);
    time = {};
    time.hours = 12;
    time.minutes = 30;
    rig->channel->setTime(&time, 30, 1);
    EXPECT_DOUBLE_EQ(rig->pass({}), 1.0);
    EXPECT_EQ(rig->lastTime(), 30u);
}

TEST(OOROutput, RefusesRecordsOutOfRangeAndKeepsItsTables)
{
    Rig rig(OorCode, {1, 2});
    Output& channel = *rig.channel;
    // Nothing before the count.
    EXPECT_FALSE(real(channel, DoubleRecord, 1.0));
    EXPECT_FALSE(byte(channel, ComparatorRecord, 2));
    EXPECT_FALSE(byte(channel, LogicRecord, 1));
    EXPECT_FALSE(word(channel, CountRecord, 0x8000));
    ASSERT_TRUE(word(channel, CountRecord, 2));
    EXPECT_EQ(static_cast<vzve9::OOROutput&>(channel).conditionCount(), 2);
    for (const std::uint8_t bad : {0, 7, 255})
        EXPECT_FALSE(byte(channel, ComparatorRecord, bad)) << int(bad);
    for (const std::uint8_t bad : {0, 6, 255})
        EXPECT_FALSE(byte(channel, LogicRecord, bad)) << int(bad);
    EXPECT_FALSE(real(channel, DoubleRecord, std::nan("")));
    EXPECT_FALSE(real(channel, DoubleRecord, INFINITY));
    EXPECT_FALSE(long32(channel, LongRecord, -1));
    EXPECT_FALSE(word(channel, 1042, 1));
    // The refused records took no place: these are the first of each table. x > 10 XOR y < 0.
    ASSERT_TRUE(real(channel, DoubleRecord, 10.0));
    ASSERT_TRUE(real(channel, DoubleRecord, 0.0));
    EXPECT_FALSE(real(channel, DoubleRecord, 0.0));
    ASSERT_TRUE(byte(channel, ComparatorRecord, 2));
    ASSERT_TRUE(byte(channel, ComparatorRecord, 1));
    EXPECT_FALSE(byte(channel, ComparatorRecord, 1));
    ASSERT_TRUE(byte(channel, LogicRecord, 4));
    EXPECT_FALSE(byte(channel, LogicRecord, 1));
    ASSERT_TRUE(channel.init());
    rig.give(0, 11.0, 1);
    rig.give(1, 1.0, 1);
    EXPECT_DOUBLE_EQ(rig.pass(), 1.0);
    rig.give(1, -1.0, 2);
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
    // A count without conditions: never active.
    Rig none(OorCode, {1});
    ASSERT_TRUE(word(*none.channel, CountRecord, 0));
    EXPECT_FALSE(byte(*none.channel, LogicRecord, 1));
    ASSERT_TRUE(none.channel->init());
    none.give(0, 1.0, 1);
    EXPECT_DOUBLE_EQ(none.pass(), 0.0);
}

TEST(IfOutput, PassesTheValueWhileTheConditionHolds)
{
    // Whichever of the two sources comes first in the channel list.
    for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{0, 1}, std::vector<std::size_t>{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "source " << order[0] << " first");
        Rig rig(IfCode, {1, 2});
        ASSERT_TRUE(rig.channel->init());
        const struct
        {
            double value, condition, want;
        } steps[] = {{5, 1, 5}, {6, 1, 6}, {7, 0, Nothing}, {8, 0, Nothing}, {9, 3, 9}};
        std::uint32_t t = 100;
        for (const auto& s : steps) {
            rig.give(0, s.value, t);
            rig.give(1, s.condition, t + 1);
            expectPublished(rig.pass(order), s.want);
            if (!std::isnan(s.want)) {
                EXPECT_EQ(rig.lastTime(), order[1] == 0 ? t : t + 1);
            }
            t += 100;
        }
    }
}

TEST(IfOutput, TheFirstArrivalOfAPassIsOnlyRecorded)
{
    Rig rig(IfCode, {1, 2});
    ASSERT_TRUE(rig.channel->init());
    rig.give(0, 5.0, 1);
    rig.give(1, 1.0, 1);
    EXPECT_DOUBLE_EQ(rig.pass(), 5.0);
    // The value alone in a pass: recorded, not passed.
    rig.give(0, 6.0, 2);
    EXPECT_DOUBLE_EQ(rig.pass({0}), 5.0);
    // So is the condition alone; with both again the new value goes through.
    EXPECT_DOUBLE_EQ(rig.pass({1}), 5.0);
    EXPECT_DOUBLE_EQ(rig.pass({1, 0}), 6.0);
    // A value on a RID without a source, or before the start, counts as no arrival.
    Rig cold(IfCode, {1, 2});
    cold.give(0, 4.0, 1);
    cold.give(1, 1.0, 1);
    EXPECT_TRUE(std::isnan(cold.pass()));
    ASSERT_TRUE(cold.channel->init());
    cold.channel->prepare();
    cold.channel->setValue(1.0, 1, 7);
    cold.channel->setValue(4.0, 1, 1);
    EXPECT_FALSE(cold.channel->calculate());
    EXPECT_FALSE(word(*cold.channel, CountRecord, 1));
}

TEST(CaseOutput, PicksTheValueOfTheFirstTrueCondition)
{
    struct Case
    {
        const char* name;
        std::vector<double> conditions;   // NaN: never delivered
        double want;
    } cases[] = {
        {"two conditions, both 0: the last value", {0, 0}, 30},
        {"two conditions, the second true", {0, 1}, 20},
        {"two conditions, both true: the first", {-2, 1}, 10},
        {"two conditions, one delivered and 0", {0, Nothing}, 30},
        {"two conditions, none delivered", {Nothing, Nothing}, Nothing},
        {"three conditions, all 0", {0, 0, 0}, Nothing},
        {"three conditions, the third true", {0, 0, 0.5}, 30},
        // Only as many conditions count as there are values.
        {"four conditions, only the fourth true", {0, 0, 0, 1}, Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> rids;
        for (std::size_t i = 0; i < c.conditions.size(); ++i)
            rids.push_back(static_cast<std::uint16_t>(i + 1));
        Rig rig(CaseCode, rids);
        ASSERT_TRUE(word(*rig.channel, CountRecord, 3));
        for (const double v : {10.0, 20.0, 30.0})
            ASSERT_TRUE(real(*rig.channel, DoubleRecord, v));
        ASSERT_TRUE(rig.channel->init());
        std::vector<std::size_t> delivered;
        for (std::size_t i = 0; i < c.conditions.size(); ++i) {
            if (!std::isnan(c.conditions[i])) {
                rig.give(i, c.conditions[i], 1);
                delivered.push_back(i);
            }
        }
        expectPublished(rig.pass(delivered), c.want);
    }
}

TEST(CaseOutput, FollowsItsConditionsWithTheCounterAsTime)
{
    Clock clock;
    Rig rig(CaseCode, {1, 2});
    ASSERT_TRUE(word(*rig.channel, CountRecord, 3));
    for (const double v : {10.0, 20.0, 30.0})
        ASSERT_TRUE(real(*rig.channel, DoubleRecord, v));
    ASSERT_TRUE(rig.channel->init());
    EXPECT_EQ(static_cast<vzve9::CaseOutput&>(*rig.channel).usableCount(), 2);
    const struct
    {
        double first, second, want;
    } steps[] = {{0, 0, 30}, {0, 4, 20}, {0, 7, 20}, {1, 7, 10}, {0, 0, 30}};
    for (const auto& s : steps) {
        clock.now += 250;
        rig.give(0, s.first, 3);
        rig.give(1, s.second, 4);
        EXPECT_DOUBLE_EQ(rig.pass(), s.want) << s.first << ", " << s.second;
        EXPECT_EQ(rig.lastTime(), clock.now);
    }
}

TEST(CaseOutput, RefusesValuesOutsideItsTable)
{
    vzve9::CaseOutput channel;
    EXPECT_FALSE(real(channel, DoubleRecord, 1.0));
    ASSERT_TRUE(word(channel, CountRecord, 2));
    EXPECT_FALSE(real(channel, DoubleRecord, std::nan("")));
    EXPECT_FALSE(real(channel, DoubleRecord, -INFINITY));
    EXPECT_TRUE(real(channel, DoubleRecord, 1.0));
    EXPECT_TRUE(real(channel, DoubleRecord, 2.0));
    EXPECT_FALSE(real(channel, DoubleRecord, 3.0));
    EXPECT_EQ(channel.valuesRead(), 2);
    EXPECT_FALSE(byte(channel, ComparatorRecord, 1));
    // Without sources, or without values, nothing is chosen.
    ASSERT_TRUE(channel.init());
    EXPECT_EQ(channel.usableCount(), 0);
    EXPECT_FALSE(channel.calculate());
    Rig empty(CaseCode, {1});
    ASSERT_TRUE(word(*empty.channel, CountRecord, 0));
    ASSERT_TRUE(empty.channel->init());
    empty.give(0, 1.0, 1);
    EXPECT_TRUE(std::isnan(empty.pass()));
}

// An on-change channel over one source republishing its value every millisecond with the
// counter as its time; what was published, and when.
std::vector<Delivery> onChangeRun(bool invert, const std::vector<std::pair<std::uint32_t, double>>& changes,
                                  std::uint32_t until)
{
    Clock clock;
    Rig rig(OnChangeCode, {1});
    if (invert) {
        EXPECT_TRUE(byte(*rig.channel, DirectionRecord, 1));
    }
    EXPECT_TRUE(rig.channel->init());
    double value = 0.0;
    std::vector<Delivery> published;
    for (clock.now = 0; clock.now <= until; ++clock.now) {
        for (const auto& [at, v] : changes) {
            if (at == clock.now)
                value = v;
        }
        rig.give(0, value, clock.now);
        rig.pass();
        published.insert(published.end(), rig.gauge.values.begin(), rig.gauge.values.end());
    }
    return published;
}

TEST(OnChangeOutput, PulsesAfterAChangeOnceTheStartDelayHasPassed)
{
    // Changes before 2000 ms never pulse; the pulse runs 3000 ms.
    const std::vector<std::pair<std::uint32_t, double>> changes = {{500, 1}, {1999, 2}, {5000, 3}};
    EXPECT_EQ(onChangeRun(false, changes, 9000), (std::vector<Delivery>{{1, 5000, 1}, {0, 8001, 1}}));
    // Inverted, the start itself is a pulse.
    EXPECT_EQ(onChangeRun(true, changes, 9000), (std::vector<Delivery>{{1, 3001, 1}, {0, 5000, 1}, {1, 8001, 1}}));
    // A change during the pulse starts it again.
    EXPECT_EQ(onChangeRun(false, {{5000, 3}, {6000, 4}}, 9500),
              (std::vector<Delivery>{{1, 5000, 1}, {0, 9001, 1}}));
}

TEST(OnChangeOutput, AnyOfItsSourcesTriggers)
{
    Clock clock;
    Rig rig(OnChangeCode, {1, 2});
    ASSERT_TRUE(word(*rig.channel, TimeDelayRecord, 0));
    ASSERT_TRUE(word(*rig.channel, MillisecondsRecord, 100));   // becomes 500
    ASSERT_TRUE(rig.channel->init());
    rig.give(0, 1.0, 10);
    rig.give(1, 1.0, 10);
    EXPECT_TRUE(std::isnan(rig.pass()));
    clock.now = 20;
    rig.give(1, 2.0, 20);
    EXPECT_DOUBLE_EQ(rig.pass(), 1.0);
    // Published with the first source's time.
    EXPECT_EQ(rig.lastTime(), 10u);
    clock.now = 520;
    EXPECT_TRUE(std::isnan(rig.pass()));
    clock.now = 521;
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
    // Values on a RID without a source, and values that are not numbers, change nothing.
    clock.now = 600;
    rig.channel->setValue(7.0, 600, 3);
    rig.channel->setValue(std::nan(""), 600, 1);
    EXPECT_TRUE(std::isnan(rig.pass({})));
}

TEST(OnChangeOutput, Records)
{
    vzve9::OnChangeOutput channel;
    EXPECT_EQ(channel.pulseMs(), 3000);
    EXPECT_EQ(channel.startDelayMs(), 2000);
    EXPECT_FALSE(channel.inverted());
    const struct
    {
        std::uint16_t given, kept;
    } pulses[] = {{0, 500}, {499, 500}, {500, 500}, {65535, 65535}};
    for (const auto& p : pulses) {
        EXPECT_TRUE(word(channel, MillisecondsRecord, p.given));
        EXPECT_EQ(channel.pulseMs(), p.kept) << p.given;
    }
    EXPECT_TRUE(word(channel, TimeDelayRecord, 0));
    EXPECT_EQ(channel.startDelayMs(), 0);
    EXPECT_TRUE(byte(channel, DirectionRecord, 2));
    EXPECT_TRUE(channel.inverted());
    EXPECT_FALSE(word(channel, CountRecord, 1));
}

TEST(ToggleOutput, FlipsOnEachToggleEventAndEachValue)
{
    Clock clock;
    Rig rig(ToggleCode, {1});
    auto& toggle = static_cast<vzve9::ToggleOutput&>(*rig.channel);
    ASSERT_TRUE(toggle.init());
    clock.now = 40;
    EXPECT_DOUBLE_EQ(rig.pass({}), 1.0);
    EXPECT_EQ(rig.lastTime(), 40u);
    // Published on every pass.
    EXPECT_DOUBLE_EQ(rig.pass({}), 1.0);
    const struct
    {
        std::int16_t event;
        double want;
    } events[] = {{17, 0}, {17, 1}, {0, 1}, {2, 1}, {22, 1}, {17, 0}};
    for (const auto& e : events) {
        toggle.onEvent(e.event);
        EXPECT_DOUBLE_EQ(rig.pass({}), e.want) << "event " << e.event;
    }
    // Any value flips it, 0 as well; a value that is not a number does not.
    rig.give(0, 0.0, 50);
    EXPECT_DOUBLE_EQ(rig.pass(), 1.0);
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
    rig.channel->setValue(std::nan(""), 60, 1);
    rig.channel->setValue(5.0, 60, 2);   // no source on RID 2
    EXPECT_DOUBLE_EQ(rig.pass({}), 0.0);
}

TEST(ToggleOutput, StartsFromItsRecord)
{
    const struct
    {
        std::uint8_t record;
        double start;
    } cases[] = {{0, 0}, {1, 1}, {9, 1}};
    for (const auto& c : cases) {
        Rig rig(ToggleCode, {});
        ASSERT_TRUE(byte(*rig.channel, BoolRecord, c.record));
        ASSERT_TRUE(rig.channel->init());
        EXPECT_DOUBLE_EQ(rig.pass(), c.start) << int(c.record);
        static_cast<vzve9::EventOutput&>(*rig.channel).onEvent(17);
        EXPECT_DOUBLE_EQ(rig.pass(), 1.0 - c.start) << int(c.record);
    }
    // With a retained slot the plug-in's empty store restores nothing.
    Rig retained(ToggleCode, {});
    retained.channel->retained = 1;
    ASSERT_TRUE(retained.channel->init());
    EXPECT_DOUBLE_EQ(retained.pass(), 1.0);
    EXPECT_FALSE(word(*retained.channel, CountRecord, 1));
}

TEST(MenuOutput, HandsTheMenuKeysToItsGauges)
{
    Rig rig(MenuCode, {});
    RecordingGauge second;
    rig.channel->addGauge(&second, 0, 5);
    // Every record is taken.
    EXPECT_TRUE(word(*rig.channel, CountRecord, 3));
    EXPECT_TRUE(real(*rig.channel, DoubleRecord, 1.0));
    ASSERT_TRUE(rig.channel->init());
    auto& menu = static_cast<vzve9::EventOutput&>(*rig.channel);
    for (const std::int16_t code : {21, 22, 23, 24, 25, 17, 0})
        menu.onEvent(code);
    const std::vector<Delivery> keys = {{22, 0, 22}, {23, 0, 23}, {24, 0, 24}};
    EXPECT_EQ(rig.gauge.values, keys);
    EXPECT_EQ(second.values, keys);
    // It has no value to publish.
    EXPECT_FALSE(rig.channel->calculate());
    EXPECT_EQ(rig.gauge.values.size(), 3u);
}

TEST(ConditionChannels, ValuesThatAreNotFiniteAreIgnored)
{
    Clock clock;
    for (const std::uint16_t code : {OorCode, IfCode, CaseCode, OnChangeCode, ToggleCode}) {
        SCOPED_TRACE(code);
        Rig rig(code, {1, 2});
        word(*rig.channel, CountRecord, 2);
        real(*rig.channel, DoubleRecord, 5.0);
        real(*rig.channel, DoubleRecord, 6.0);
        byte(*rig.channel, ComparatorRecord, 2);
        byte(*rig.channel, ComparatorRecord, 2);
        byte(*rig.channel, LogicRecord, 2);
        word(*rig.channel, TimeDelayRecord, 0);
        ASSERT_TRUE(rig.channel->init());
        clock.now = 10;
        rig.give(0, 9.0, 10);
        rig.give(1, 1.0, 10);
        rig.pass();
        rig.pass();
        const std::vector<Delivery> before = rig.gauge.values;
        for (const double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
            clock.now += 10;
            rig.channel->prepare();
            rig.channel->setValue(bad, clock.now, 1);
            rig.channel->setValue(bad, clock.now, 2);
            rig.gauge.values.clear();
            rig.channel->calculate();
            EXPECT_EQ(rig.gauge.values.size(), before.size()) << bad;
            for (std::size_t i = 0; i < before.size() && i < rig.gauge.values.size(); ++i)
                EXPECT_DOUBLE_EQ(rig.gauge.values[i].value, before[i].value) << bad;
        }
    }
}

// Records are read in place from the setup image, where a payload may start at any byte.
TEST(ConditionChannels, RecordsAreReadAtAnyAlignment)
{
    Clock clock;
    const auto at = [](Output& channel, std::uint16_t id, const void* payload, std::size_t size,
                       std::size_t offset) {
        alignas(16) std::uint8_t buffer[32] = {};
        std::memcpy(buffer + offset, payload, size);
        return channel.setRecord(id, buffer + offset);
    };
    for (std::size_t offset = 1; offset < 8; ++offset) {
        SCOPED_TRACE(offset);
        const std::uint16_t two = 2, onDelay = 300, pulse = 700, startDelay = 0;
        const double first = 5.0, second = -5.0;
        const std::uint8_t above = 2, below = 1, both = 1, invert = 1, off = 0;
        const std::int32_t rearm = 100000;

        // x > 5 AND y < -5, with an on delay of 300 ms.
        Rig alarm(OorCode, {1, 2});
        ASSERT_TRUE(at(*alarm.channel, CountRecord, &two, sizeof two, offset));
        ASSERT_TRUE(at(*alarm.channel, DoubleRecord, &first, sizeof first, offset));
        ASSERT_TRUE(at(*alarm.channel, DoubleRecord, &second, sizeof second, offset));
        ASSERT_TRUE(at(*alarm.channel, ComparatorRecord, &above, sizeof above, offset));
        ASSERT_TRUE(at(*alarm.channel, ComparatorRecord, &below, sizeof below, offset));
        ASSERT_TRUE(at(*alarm.channel, LogicRecord, &both, sizeof both, offset));
        ASSERT_TRUE(at(*alarm.channel, TimeDelayRecord, &onDelay, sizeof onDelay, offset));
        ASSERT_TRUE(at(*alarm.channel, LongRecord, &rearm, sizeof rearm, offset));
        EXPECT_EQ(static_cast<vzve9::OOROutput&>(*alarm.channel).conditionCount(), 2);
        ASSERT_TRUE(alarm.channel->init());
        clock.now = 1000;
        alarm.give(0, 6.0, 1000);
        alarm.give(1, -6.0, 1000);
        EXPECT_DOUBLE_EQ(alarm.pass(), 0.0);
        clock.now = 1300;
        EXPECT_DOUBLE_EQ(alarm.pass(), 1.0);

        Rig selector(CaseCode, {1});
        ASSERT_TRUE(at(*selector.channel, CountRecord, &two, sizeof two, offset));
        ASSERT_TRUE(at(*selector.channel, DoubleRecord, &first, sizeof first, offset));
        ASSERT_TRUE(at(*selector.channel, DoubleRecord, &second, sizeof second, offset));
        ASSERT_TRUE(selector.channel->init());
        selector.give(0, 0.0, 1);
        EXPECT_DOUBLE_EQ(selector.pass(), -5.0);

        vzve9::OnChangeOutput change;
        ASSERT_TRUE(at(change, MillisecondsRecord, &pulse, sizeof pulse, offset));
        ASSERT_TRUE(at(change, TimeDelayRecord, &startDelay, sizeof startDelay, offset));
        ASSERT_TRUE(at(change, DirectionRecord, &invert, sizeof invert, offset));
        EXPECT_EQ(change.pulseMs(), pulse);
        EXPECT_EQ(change.startDelayMs(), startDelay);
        EXPECT_TRUE(change.inverted());

        vzve9::ToggleOutput toggle;
        ASSERT_TRUE(at(toggle, BoolRecord, &off, sizeof off, offset));
        ASSERT_TRUE(toggle.init());
        EXPECT_FALSE(toggle.state());
    }
}

// Records of any payload in any order, then values, events and passes in any order: nothing
// crashes and whatever is published is a finite number.
TEST(ConditionChannels, HostileRecordsAndInputsNeverCrash)
{
    const std::vector<hostile::Kind> kinds = {
        {OorCode, {{CountRecord, 2}, {DoubleRecord, 8}, {DoubleRecord, 8}, {ComparatorRecord, 1}, {ComparatorRecord, 1},
                   {LogicRecord, 1}, {LongRecord, 4}, {TimeDelayRecord, 2}}},
        {IfCode, {{CountRecord, 2}}},
        {CaseCode, {{CountRecord, 2}, {DoubleRecord, 8}, {DoubleRecord, 8}, {DoubleRecord, 8}}},
        {OnChangeCode, {{MillisecondsRecord, 2}, {TimeDelayRecord, 2}, {DirectionRecord, 1}}},
        {ToggleCode, {{BoolRecord, 1}}},
        {MenuCode, {{CountRecord, 2}, {DoubleRecord, 8}}},
    };
    hostile::runRounds(kinds);
}

TEST(ConditionChannels, TheFactoryBuildsEachKind)
{
    struct Case
    {
        std::uint16_t code;
        bool (*is)(const Output*);
        bool event;
    };
    const Case cases[] = {
        {OorCode, [](const Output* o) { return dynamic_cast<const vzve9::OOROutput*>(o) != nullptr; }, false},
        {IfCode, [](const Output* o) { return dynamic_cast<const vzve9::IfOutput*>(o) != nullptr; }, false},
        {CaseCode, [](const Output* o) { return dynamic_cast<const vzve9::CaseOutput*>(o) != nullptr; }, false},
        {ToggleCode, [](const Output* o) { return dynamic_cast<const vzve9::ToggleOutput*>(o) != nullptr; }, true},
        {MenuCode, [](const Output* o) { return dynamic_cast<const vzve9::MenuOutput*>(o) != nullptr; }, true},
        {OnChangeCode, [](const Output* o) { return dynamic_cast<const vzve9::OnChangeOutput*>(o) != nullptr; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vzve9::channelCodeKind(c.code), vzve9::ChannelCode::Built);
        EXPECT_EQ(vzve9::isEventChannelCode(c.code), c.event);
        const std::unique_ptr<Output> channel = vzve9::ChannelFactory(c.code, nullptr, 9);
        ASSERT_TRUE(c.is(channel.get()));
        EXPECT_EQ(dynamic_cast<vzve9::EventOutput*>(channel.get()) != nullptr, c.event);
        EXPECT_EQ(channel->channelIndex(), 9);
    }
}

using ConditionChain = SetupImageTest;

TEST_F(ConditionChain, AValueCrossesScalarMathsAndAverageToTheAlarmInOnePass)
{
    // 0 OOR "x > 25" <- 1 average <- 2 maths "in * 2" <- 3 scalar (gain 10).
    setupimage::Section alarm = setupimage::channel(OorCode);
    alarm.value(CountRecord, 1).real(DoubleRecord, 25.0).value(ComparatorRecord, 2).reference(1, 1);
    setupimage::Section average = setupimage::channel(6);
    average.reference(2, 1);
    setupimage::Section maths = setupimage::channel(18);
    maths.value(1041, 3).value(1055, 0).value(1055, 3).real(1056, 2.0).reference(3, 1);
    setupimage::Section scalar = setupimage::channel(1);
    scalar.real(1011, 10.0);
    setupimage::Image image;
    image.count(107, 4).section(alarm).section(average).section(maths).section(scalar);
    image.place(fake);
    const std::unique_ptr<vzve9::OutputMgr> manager = vzve9::OutputMgr::create();
    ASSERT_NE(manager, nullptr);
    std::uint8_t buffer[256] = {};
    RecordingGauge gauge;
    Output* top = manager->getChannel(&gauge, buffer, 0, 3, 1);
    ASSERT_NE(dynamic_cast<vzve9::OOROutput*>(top), nullptr);
    ASSERT_EQ(manager->channelCount(), 4u);
    Output* bottom = manager->findChannel(3);
    ASSERT_NE(bottom, nullptr);
    // The scalar's own input stands in for the CAN channel under it.
    ProbeChannel input;
    bottom->addSource(&input, 1);
    input.addConsumer(bottom, 0, 1);

    // Before any value the alarm's condition is false.
    manager->channelPass(nullptr);
    ASSERT_EQ(gauge.values.size(), 1u);
    EXPECT_DOUBLE_EQ(gauge.values.back().value, 0.0);
    // 1.5 -> 15 -> 30 -> mean 30 -> above 25, in the same pass.
    input.emit(1.5, 40);
    input.calculate();
    manager->channelPass(nullptr);
    EXPECT_EQ(gauge.values.back(), (Delivery{1.0, 40, 1}));
    // 0 -> mean 15: the alarm ends in that pass.
    input.emit(0.0, 60);
    input.calculate();
    manager->channelPass(nullptr);
    EXPECT_EQ(gauge.values.back(), (Delivery{0.0, 60, 1}));
}

TEST_F(ConditionChain, CaseAndIfLoadedFromOneImageJudgeEachPass)
{
    // 0 case (10, 20, 30) over 1 and 2; 3 if: the value of 1 while 2 is not 0.
    setupimage::Section selector = setupimage::channel(CaseCode);
    selector.value(CountRecord, 3).real(DoubleRecord, 10.0).real(DoubleRecord, 20.0).real(DoubleRecord, 30.0);
    selector.reference(1, 1).reference(2, 2);
    setupimage::Section first = setupimage::channel(1);
    first.real(1011, 1.0);
    setupimage::Section second = setupimage::channel(1);
    second.real(1011, 1.0);
    setupimage::Section gate = setupimage::channel(IfCode);
    gate.reference(1, 1).reference(2, 2);
    setupimage::Image image;
    image.count(107, 4).section(selector).section(first).section(second).section(gate);
    image.place(fake);
    const std::unique_ptr<vzve9::OutputMgr> manager = vzve9::OutputMgr::create();
    ASSERT_NE(manager, nullptr);
    std::uint8_t buffer[256] = {};
    RecordingGauge caseGauge;
    RecordingGauge ifGauge;
    ASSERT_NE(dynamic_cast<vzve9::CaseOutput*>(manager->getChannel(&caseGauge, buffer, 0, 3, 1)), nullptr);
    ASSERT_NE(dynamic_cast<vzve9::IfOutput*>(manager->getChannel(&ifGauge, buffer, 3, 3, 1)), nullptr);
    ASSERT_EQ(manager->channelCount(), 4u);
    EXPECT_EQ(static_cast<vzve9::CaseOutput*>(manager->findChannel(0))->usableCount(), 2);
    ProbeChannel inputs[2];
    for (int i = 0; i < 2; ++i) {
        Output* scalar = manager->findChannel(static_cast<std::uint16_t>(i + 1));
        ASSERT_NE(scalar, nullptr);
        scalar->addSource(&inputs[i], 1);
        inputs[i].addConsumer(scalar, 0, 1);
    }
    const struct
    {
        double a, b, caseWant, ifWant;
    } steps[] = {{0, 0, 30, Nothing}, {0, 1, 20, 0}, {5, 1, 10, 5}, {6, 0, 10, Nothing}, {0, 0, 30, Nothing}};
    std::uint32_t t = 10;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.a << ", " << s.b);
        for (int i = 0; i < 2; ++i) {
            inputs[i].emit(i == 0 ? s.a : s.b, t);
            inputs[i].calculate();
        }
        caseGauge.values.clear();
        ifGauge.values.clear();
        manager->channelPass(nullptr);
        ASSERT_EQ(caseGauge.values.size(), 1u);
        EXPECT_DOUBLE_EQ(caseGauge.values.back().value, s.caseWant);
        if (std::isnan(s.ifWant)) {
            EXPECT_TRUE(ifGauge.values.empty());
        } else {
            ASSERT_EQ(ifGauge.values.size(), 1u);
            EXPECT_DOUBLE_EQ(ifGauge.values.back().value, s.ifWant);
        }
        t += 10;
    }
}

TEST_F(ConditionChain, KeypadEventsLoadToggleAndMenuChannels)
{
    setupimage::Section toggle = setupimage::channel(ToggleCode);
    toggle.value(BoolRecord, 0);
    setupimage::Section alarm = setupimage::channel(OorCode);
    alarm.value(CountRecord, 1);
    setupimage::Image image;
    image.count(107, 3).section(toggle).section(alarm).section(setupimage::channel(MenuCode));
    image.place(fake);
    const std::unique_ptr<vzve9::OutputMgr> manager = vzve9::OutputMgr::create();
    ASSERT_NE(manager, nullptr);
    std::uint8_t buffer[256] = {};
    for (const std::uint16_t index : {0, 1, 2})
        manager->loadEventChannel(buffer, index, 1, 1, 3, 1);
    // The out-of-range channel is no event kind.
    EXPECT_EQ(manager->channelCount(), 2u);
    EXPECT_EQ(manager->findChannel(1), nullptr);
    auto* loaded = dynamic_cast<vzve9::ToggleOutput*>(manager->findChannel(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->state());
    EXPECT_EQ(loaded->eventReferences(), 1);
    loaded->onEvent(17);
    EXPECT_TRUE(loaded->state());
    EXPECT_NE(dynamic_cast<vzve9::MenuOutput*>(manager->findChannel(2)), nullptr);
}

using ConditionFirmware = FirmwareTest;

TEST_F(ConditionFirmware, ChannelsReadTheCurrentScreenWhileBooted)
{
    EXPECT_EQ(vzve9::channelScreenNow(), 0u);
    ASSERT_TRUE(start());
    vzve9::ScreenMgr* screens = vzve9::firmwareScreenMgr();
    ASSERT_NE(screens, nullptr);
    screens->currentScreen = 7;
    EXPECT_EQ(vzve9::channelScreenNow(), 7u);
    vzve9::FirmwareShutdown();
    EXPECT_EQ(vzve9::channelScreenNow(), 0u);
}

TEST(OOROutput, SourcesBeyondItsConditionsAndMissingEntriesChangeNothing)
{
    // One condition (x > 5) over three sources: the two without a condition are ignored.
    {
        Rig rig(OorCode, {1, 2, 3});
        ASSERT_TRUE(word(*rig.channel, CountRecord, 1));
        ASSERT_TRUE(real(*rig.channel, DoubleRecord, 5.0));
        ASSERT_TRUE(byte(*rig.channel, ComparatorRecord, 2));
        ASSERT_TRUE(rig.channel->init());
        rig.give(1, 100.0, 1);
        rig.give(2, 100.0, 1);
        EXPECT_DOUBLE_EQ(rig.pass({1, 2}), 0.0);
        rig.give(0, 6.0, 2);
        EXPECT_DOUBLE_EQ(rig.pass(), 1.0);
        rig.give(1, -100.0, 3);
        EXPECT_DOUBLE_EQ(rig.pass({1, 2}), 1.0);
    }
    // Three conditions with one threshold, one comparator and one operator: the condition
    // without a comparator is false, the missing operator leaves the state as it is.
    {
        Rig rig(OorCode, {1, 2, 3});
        ASSERT_TRUE(word(*rig.channel, CountRecord, 3));
        ASSERT_TRUE(real(*rig.channel, DoubleRecord, 5.0));
        ASSERT_TRUE(byte(*rig.channel, ComparatorRecord, 2));
        ASSERT_TRUE(byte(*rig.channel, LogicRecord, 2));
        ASSERT_TRUE(rig.channel->init());
        const struct
        {
            double x, y, z, want;
        } steps[] = {{0, 1e9, -1e9, 0}, {9, 1e9, -1e9, 1}, {9, -1e9, 1e9, 1}, {0, 0, 0, 0}};
        std::uint32_t t = 10;
        for (const auto& s : steps) {
            rig.give(0, s.x, t);
            rig.give(1, s.y, t);
            rig.give(2, s.z, t);
            EXPECT_DOUBLE_EQ(rig.pass(), s.want) << s.x << ", " << s.y << ", " << s.z;
            t += 10;
        }
    }
}

TEST(OOROutput, ASecondCountStartsItsTablesAfresh)
{
    Rig rig(OorCode, {1, 2});
    ASSERT_TRUE(word(*rig.channel, CountRecord, 2));
    ASSERT_TRUE(real(*rig.channel, DoubleRecord, 100.0));
    ASSERT_TRUE(byte(*rig.channel, ComparatorRecord, 1));
    ASSERT_TRUE(byte(*rig.channel, LogicRecord, 3));
    // Now one condition, x > 0: the earlier entries are gone and the tables fill from the start.
    ASSERT_TRUE(word(*rig.channel, CountRecord, 1));
    EXPECT_EQ(static_cast<vzve9::OOROutput&>(*rig.channel).conditionCount(), 1);
    EXPECT_FALSE(byte(*rig.channel, LogicRecord, 1));
    ASSERT_TRUE(real(*rig.channel, DoubleRecord, 0.0));
    EXPECT_FALSE(real(*rig.channel, DoubleRecord, 0.0));
    ASSERT_TRUE(byte(*rig.channel, ComparatorRecord, 2));
    EXPECT_FALSE(byte(*rig.channel, ComparatorRecord, 2));
    ASSERT_TRUE(rig.channel->init());
    rig.give(0, 1.0, 1);
    rig.give(1, 1.0, 1);
    EXPECT_DOUBLE_EQ(rig.pass(), 1.0);
    rig.give(0, -1.0, 2);
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
}

TEST(OOROutput, TheOnDelayAndReArmRunAcrossTheCounterWrap)
{
    Clock clock;
    // x > 0 with an on delay of 1000 ms: the alarm begins 256 ms before the wrap.
    {
        const std::unique_ptr<Rig> rig = oor({{0.0, 2}}, {}, 1000);
        clock.now = 0xFFFFFF00u;
        rig->give(0, 1.0, clock.now);
        const std::pair<std::uint32_t, double> steps[] = {
            {0xFFFFFF00u, 0}, {0xFFFFFFFFu, 0}, {0, 0}, {743, 0}, {744, 1}, {5000, 1},
        };
        for (const auto& [now, want] : steps) {
            clock.now = now;
            EXPECT_DOUBLE_EQ(rig->pass(), want) << "at " << now;
        }
    }
    // With a re-arm time of 5000 ms the first drop comes 5000 ms after the alarm began.
    {
        const std::unique_ptr<Rig> rig = oor({{0.0, 2}}, {}, 100, 5000);
        clock.now = 0xFFFFFF00u;
        rig->give(0, 1.0, clock.now);
        std::vector<std::pair<std::uint32_t, double>> switches;
        double last = Nothing;
        for (std::uint32_t step = 0; step <= 120; ++step) {
            clock.now = 0xFFFFFF00u + step * 50;
            const double v = rig->pass();
            if (v != last)
                switches.emplace_back(clock.now, v);
            last = v;
        }
        const std::vector<std::pair<std::uint32_t, double>> want = {
            {0xFFFFFF00u, 0}, {0xFFFFFF64u, 1}, {0xFFFFFF00u + 5050, 0}, {0xFFFFFF00u + 5150, 1},
        };
        EXPECT_EQ(switches, want);
    }
}

TEST(CaseOutput, StopsPublishingWhenNoConditionHoldsAndNoneStandsForIt)
{
    // As many conditions as constants: with all of them 0 there is no choice, and the gauges
    // keep the last one.
    Rig rig(CaseCode, {1, 2, 3});
    ASSERT_TRUE(word(*rig.channel, CountRecord, 3));
    for (const double v : {10.0, 20.0, 30.0})
        ASSERT_TRUE(real(*rig.channel, DoubleRecord, v));
    ASSERT_TRUE(rig.channel->init());
    const struct
    {
        double a, b, c, want;
    } steps[] = {{1, 0, 0, 10}, {0, 0, 0, Nothing}, {0, 0, 0, Nothing}, {0, 0, 7, 30}, {0, 0, 0, Nothing}, {0, 2, 0, 20}};
    std::uint32_t t = 1;
    for (const auto& s : steps) {
        rig.give(0, s.a, t);
        rig.give(1, s.b, t);
        rig.give(2, s.c, t);
        expectPublished(rig.pass(), s.want);
        ++t;
    }
}

TEST(CaseOutput, AValueWithoutItsSourceIsIgnored)
{
    Rig rig(CaseCode, {4, 9});
    ASSERT_TRUE(word(*rig.channel, CountRecord, 3));
    for (const double v : {10.0, 20.0, 30.0})
        ASSERT_TRUE(real(*rig.channel, DoubleRecord, v));
    ASSERT_TRUE(rig.channel->init());
    // RIDs 1 and 2 name no source here: nothing has arrived yet.
    rig.channel->setValue(1.0, 1, 1);
    rig.channel->setValue(1.0, 1, 2);
    EXPECT_TRUE(std::isnan(rig.pass({})));
    rig.give(0, 0.0, 2);
    rig.give(1, 0.0, 2);
    EXPECT_DOUBLE_EQ(rig.pass(), 30.0);
    rig.channel->setValue(1.0, 3, 1);
    EXPECT_DOUBLE_EQ(rig.pass({}), 30.0);
    rig.give(1, 2.0, 3);
    EXPECT_DOUBLE_EQ(rig.pass(), 20.0);
}

TEST(CaseOutput, ConstantsNotReadCountAsZero)
{
    // Three constants announced, one read: "none of them" picks the last, which was never given.
    Rig rig(CaseCode, {1, 2});
    ASSERT_TRUE(word(*rig.channel, CountRecord, 3));
    ASSERT_TRUE(real(*rig.channel, DoubleRecord, 10.0));
    ASSERT_TRUE(rig.channel->init());
    rig.give(0, 0.0, 1);
    rig.give(1, 0.0, 1);
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
    rig.give(0, 1.0, 2);
    EXPECT_DOUBLE_EQ(rig.pass(), 10.0);
}

TEST(CaseOutput, ASecondCountStartsTheTableAfresh)
{
    Rig rig(CaseCode, {1, 2});
    auto& selector = static_cast<vzve9::CaseOutput&>(*rig.channel);
    ASSERT_TRUE(word(selector, CountRecord, 1));
    ASSERT_TRUE(real(selector, DoubleRecord, 99.0));
    EXPECT_FALSE(real(selector, DoubleRecord, 98.0));
    ASSERT_TRUE(word(selector, CountRecord, 3));
    EXPECT_EQ(selector.valueCount(), 3);
    EXPECT_EQ(selector.valuesRead(), 0);
    for (const double v : {10.0, 20.0, 30.0})
        ASSERT_TRUE(real(selector, DoubleRecord, v));
    ASSERT_TRUE(selector.init());
    EXPECT_EQ(selector.usableCount(), 2);
    rig.give(0, 1.0, 1);
    rig.give(1, 0.0, 1);
    EXPECT_DOUBLE_EQ(rig.pass(), 10.0);
}

TEST(OnChangeOutput, AFirstValueAndValuesSampledBeforeTheDelayAreNoChange)
{
    Clock clock;
    Rig rig(OnChangeCode, {1, 2});
    ASSERT_TRUE(rig.channel->init());
    // The first value of a source, however late, only sets what a change is measured from.
    clock.now = 5000;
    rig.give(0, 1.0, 5000);
    EXPECT_TRUE(std::isnan(rig.pass({0})));
    // A change sampled before the start delay, arriving late, gives no pulse either.
    rig.give(1, 1.0, 4000);
    EXPECT_TRUE(std::isnan(rig.pass({1})));
    clock.now = 5100;
    rig.give(1, 2.0, 1999);
    EXPECT_TRUE(std::isnan(rig.pass({1})));
    // An unchanged value is no change.
    clock.now = 5200;
    rig.give(0, 1.0, 5200);
    EXPECT_TRUE(std::isnan(rig.pass({0})));
    clock.now = 6000;
    rig.give(1, 3.0, 6000);
    EXPECT_DOUBLE_EQ(rig.pass({1}), 1.0);
}

TEST(OnChangeOutput, PulsesAcrossTheCounterWrap)
{
    Clock clock;
    Rig rig(OnChangeCode, {1});
    ASSERT_TRUE(rig.channel->init());
    clock.now = 0xFFFFFE00u;
    rig.give(0, 1.0, clock.now);
    EXPECT_TRUE(std::isnan(rig.pass()));
    clock.now = 0xFFFFFF00u;
    rig.give(0, 2.0, clock.now);
    EXPECT_DOUBLE_EQ(rig.pass(), 1.0);
    // 3000 ms of pulse: 256 of them before the wrap.
    for (const std::uint32_t now : {0u, 1000u, 2744u}) {
        clock.now = now;
        EXPECT_TRUE(std::isnan(rig.pass())) << now;
    }
    clock.now = 2745;
    EXPECT_DOUBLE_EQ(rig.pass(), 0.0);
}

TEST(OnChangeOutput, WithoutSourcesItOnlyEndsItsStartPulse)
{
    // Inverted, the start is a pulse whose end publishes; there is no source to take a time from.
    Clock clock;
    Rig rig(OnChangeCode, {});
    ASSERT_TRUE(byte(*rig.channel, DirectionRecord, 1));
    ASSERT_TRUE(rig.channel->init());
    for (clock.now = 0; clock.now <= 6000; clock.now += 500)
        rig.pass({});
    rig.gauge.values.clear();
    for (clock.now = 6000; clock.now <= 12000; clock.now += 500)
        EXPECT_TRUE(std::isnan(rig.pass({}))) << clock.now;

    Rig plain(OnChangeCode, {});
    ASSERT_TRUE(plain.channel->init());
    for (clock.now = 0; clock.now <= 6000; clock.now += 500)
        EXPECT_TRUE(std::isnan(plain.pass({}))) << clock.now;
}

TEST(ToggleOutput, AnEventReachesItsGaugesAndConsumersAtOnce)
{
    Clock clock;
    clock.now = 70;
    auto toggle = vzve9::ChannelFactory(ToggleCode, nullptr, 4);
    ProbeChannel consumer;
    RecordingGauge gauge;
    toggle->addConsumer(&consumer, 0, 6);
    consumer.addSource(toggle.get(), 6);
    toggle->addGauge(&gauge, 0, 2);
    ASSERT_TRUE(toggle->init());
    auto& events = dynamic_cast<vzve9::EventOutput&>(*toggle);
    events.onEvent(17);
    toggle->updateNow();
    EXPECT_EQ(gauge.values, (std::vector<Delivery>{{0, 70, 2}}));
    EXPECT_EQ(consumer.received, (std::vector<Delivery>{{0, 70, 6}}));
    EXPECT_EQ(consumer.calculations, 1);
}

TEST(MenuOutput, KeysWithoutGaugesGoNowhere)
{
    Rig rig(MenuCode, {});
    rig.channel->removeGauge(&rig.gauge);
    ASSERT_TRUE(rig.channel->init());
    for (const std::int16_t code : {22, 23, 24, -1, 32767})
        static_cast<vzve9::EventOutput&>(*rig.channel).onEvent(code);
    EXPECT_TRUE(rig.gauge.values.empty());
    EXPECT_FALSE(rig.channel->calculate());
}

}   // namespace
