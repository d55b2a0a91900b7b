#include "channel_fixture.h"

#include "base/vzve9_retained.h"
#include "channels/vzve9_output.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vzve9::Output;

TEST(ChannelBase, PublishingReachesConsumersBeforeGauges)
{
    std::vector<int> order;
    struct OrderedGauge : RecordingGauge
    {
        explicit OrderedGauge(std::vector<int>& log) : log(log) {}
        void setValue(double, std::uint32_t, std::uint16_t) noexcept override { log.push_back(2); }
        std::vector<int>& log;
    } gauge(order);
    struct OrderedChannel : ProbeChannel
    {
        explicit OrderedChannel(std::vector<int>& log) : log(log) {}
        void setValue(double, std::uint32_t, std::uint16_t) noexcept override { log.push_back(1); }
        std::vector<int>& log;
    } consumer(order);
    ProbeChannel source;
    source.addGauge(&gauge, 0, 5);
    source.addConsumer(&consumer, 0, 1);
    source.emit(3.0, 10);
    EXPECT_TRUE(source.calculate());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ChannelBase, ConsumerRegisteredTwiceReceivesEveryValueOncePerRid)
{
    ProbeChannel source;
    ProbeChannel consumer;
    source.addConsumer(&consumer, 0, 1);
    source.addConsumer(&consumer, 0, 2);
    source.emit(7.5, 40);
    source.calculate();
    source.emit(8.5, 41);
    source.calculate();
    EXPECT_EQ(consumer.received,
              (std::vector<Delivery>{{7.5, 40, 1}, {7.5, 40, 2}, {8.5, 41, 1}, {8.5, 41, 2}}));
}

TEST(ChannelBase, FindSourceByPortReturnsTheFirstEntry)
{
    ProbeChannel a, b, c;
    Output channel;
    EXPECT_EQ(channel.findSourceByPort(1), -1);
    channel.addSource(&a, 3);
    channel.addSource(&b, 1);
    channel.addSource(&c, 1);
    EXPECT_EQ(channel.findSourceByPort(1), 1);
    EXPECT_EQ(channel.findSourceByPort(3), 0);
    EXPECT_EQ(channel.findSourceByPort(9), -1);
}

TEST(ChannelBase, RemovalsSwapTheLastEntryIntoTheHoleAndCountWhatIsLeft)
{
    ProbeChannel a, b, c, source;
    Output channel;
    channel.addSource(&a, 1);
    channel.addSource(&b, 2);
    channel.addSource(&a, 3);
    channel.addSource(&c, 4);
    EXPECT_TRUE(channel.removeSource(&a));   // the last a, at 2: c moves there
    ASSERT_EQ(channel.sources().size(), 3u);
    EXPECT_EQ(channel.sources()[0].rid, 1);
    EXPECT_EQ(channel.sources()[2].source, &c);
    EXPECT_FALSE(channel.removeSource(&source));

    RecordingGauge gauge;
    source.addConsumer(&a, 0, 1);
    source.addConsumer(&b, 0, 1);
    source.addGauge(&gauge, 0, 1);
    source.addEventReference();
    EXPECT_EQ(source.registrations(), 4);
    EXPECT_EQ(source.removeConsumer(&a), 3);
    EXPECT_EQ(source.consumers()[0].consumer, &b);
    EXPECT_EQ(source.removeGauge(&gauge), 2);
    EXPECT_EQ(source.dropEventReference(), 1);
    EXPECT_EQ(source.dropEventReference(), 1);   // never below zero
    EXPECT_EQ(source.removeConsumer(&b), 0);
}

TEST(ChannelBase, DetachLeavesEverySource)
{
    ProbeChannel a, b;
    Output channel;
    channel.addSource(&a, 1);
    channel.addSource(&b, 2);
    a.addConsumer(&channel, 0, 1);
    b.addConsumer(&channel, 0, 2);
    b.addConsumer(&a, 0, 1);
    channel.detach();
    EXPECT_TRUE(channel.sources().empty());
    EXPECT_TRUE(a.consumers().empty());
    ASSERT_EQ(b.consumers().size(), 1u);
    EXPECT_EQ(b.consumers()[0].consumer, &a);
}

TEST(ChannelBase, UpdateNowRunsConsumersDepthFirst)
{
    std::vector<int> order;
    struct Step : ProbeChannel
    {
        Step(std::vector<int>& log, int id) : log(log), id(id) {}
        bool calculate() noexcept override
        {
            log.push_back(id);
            return true;
        }
        std::vector<int>& log;
        int id;
    };
    Step root(order, 0), left(order, 1), leftChild(order, 2), right(order, 3);
    root.addConsumer(&left, 0, 1);
    root.addConsumer(&right, 0, 1);
    left.addConsumer(&leftChild, 0, 1);
    root.updateNow();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ChannelBase, UpdateNowRunsAChannelOfTwoPathsOnceAfterBoth)
{
    std::vector<int> order;
    struct Step : ProbeChannel
    {
        Step(std::vector<int>& log, int id) : log(log), id(id) {}
        bool calculate() noexcept override
        {
            log.push_back(id);
            return true;
        }
        std::vector<int>& log;
        int id;
    };
    // 0 feeds 1 and 2, both feed 3, 3 feeds 4.
    Step top(order, 0), left(order, 1), right(order, 2), join(order, 3), tail(order, 4);
    top.addConsumer(&left, 0, 1);
    top.addConsumer(&right, 0, 1);
    left.addConsumer(&join, 0, 1);
    right.addConsumer(&join, 0, 2);
    join.addConsumer(&tail, 0, 1);
    top.updateNow();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ChannelBase, BaseKindPublishesNothingAndRefusesRecords)
{
    Output channel("speed", 12);
    RecordingGauge gauge;
    channel.addGauge(&gauge, 0, 1);
    const double payload = 1.0;
    EXPECT_FALSE(channel.setRecord(1011, &payload));
    EXPECT_TRUE(channel.calculate());
    EXPECT_TRUE(gauge.values.empty());
    EXPECT_EQ(channel.name(), "speed");
    EXPECT_EQ(channel.channelIndex(), 12);
}

TEST(ChannelBase, RetainedStoreOfThePlugInHoldsNothing)
{
    const double value = 12.5;
    vzve9::retainedWrite(3209, &value, sizeof value);
    EXPECT_FALSE(vzve9::retainedIsValid());
    EXPECT_EQ(vzve9::retainedReadReal(3209), 0.0);
    EXPECT_EQ(vzve9::retainedRead(3209), 0u);
}

TEST(GaugeBase, InputsKeepTheirRidsInOrder)
{
    RecordingGauge gauge(0);
    ProbeChannel a, b;
    EXPECT_TRUE(gauge.addInput(&a, 2));
    EXPECT_TRUE(gauge.addInput(&b, 1));
    EXPECT_EQ(gauge.inputCount(), 2);
    EXPECT_EQ(gauge.inputs()[1], &b);
    EXPECT_EQ(gauge.rids()[0], 2);
    EXPECT_FALSE(gauge.wantsTick());
    EXPECT_EQ(gauge.staticDrawn, 0);
    EXPECT_EQ(gauge.staticOrder, 0u);
}

}   // namespace
