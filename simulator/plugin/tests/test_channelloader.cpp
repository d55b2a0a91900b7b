#include "channel_fixture.h"
#include "firmware_fixture.h"
#include "setupimage_fixture.h"

#include "channels/vzve9_output.h"
#include "channels/vzve9_scaling.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using setupimage::Image;
using setupimage::Section;
using vzve9::Output;
using vzve9::OutputMgr;

constexpr std::uint16_t Outputs = 107;

Section scalar()
{
    return setupimage::channel(1);
}

class ChannelLoaderTest : public SetupImageTest
{
protected:
    void load(const std::vector<Section>& channels)
    {
        Image image;
        image.count(Outputs, static_cast<std::uint16_t>(channels.size()));
        for (const Section& channel : channels)
            image.section(channel);
        image.place(fake);
        manager = OutputMgr::create();
        ASSERT_NE(manager, nullptr);
    }

    Output* forGauge(RecordingGauge& gauge, std::uint16_t index, std::uint16_t rid = 1)
    {
        Output* channel = manager->getChannel(&gauge, buffer, index, 3, rid);
        if (channel)
            gauge.addInput(channel, static_cast<std::int16_t>(rid));
        return channel;
    }

    std::vector<std::uint16_t> listIndices() const
    {
        std::vector<std::uint16_t> out;
        for (std::size_t i = 0; i < manager->channelCount(); ++i)
            out.push_back(manager->channelAt(i)->channelIndex());
        return out;
    }

    std::unique_ptr<OutputMgr> manager;
    std::uint8_t buffer[256] = {};
};

TEST_F(ChannelLoaderTest, TwoGaugesOfOneChannelBuildItOnce)
{
    std::vector<Section> channels(5, scalar());
    load(channels);
    RecordingGauge first, second;
    Output* a = forGauge(first, 4);
    Output* b = forGauge(second, 4, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(manager->channelCount(), 1u);
    ASSERT_EQ(a->gauges().size(), 2u);
    EXPECT_EQ(a->gauges()[1].gauge, &second);
    EXPECT_EQ(a->gauges()[1].rid, 2);
    EXPECT_EQ(a->gauges()[1].rateClass, 3);
}

TEST_F(ChannelLoaderTest, SharedSourceIsBuiltOnceAndStandsBeforeItsConsumers)
{
    Section zero = scalar(), one = scalar(), two = scalar();
    one.reference(0, 1);
    two.reference(0, 1);
    load({zero, one, two});
    RecordingGauge g1, g2;
    Output* c1 = forGauge(g1, 1);
    Output* c2 = forGauge(g2, 2);
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(listIndices(), (std::vector<std::uint16_t>{0, 1, 2}));
    Output* source = manager->findChannel(0);
    ASSERT_EQ(source->consumers().size(), 2u);
    EXPECT_EQ(source->consumers()[0].consumer, c1);
    EXPECT_EQ(source->consumers()[1].consumer, c2);
    EXPECT_EQ(c1->sources().at(0).source, source);
}

TEST_F(ChannelLoaderTest, CodesWithoutAClassBuildNothing)
{
    std::vector<Section> channels = {setupimage::channel(12), setupimage::channel(14), setupimage::channel(26),
                                     scalar(), setupimage::channel(39), setupimage::channel(500)};
    load(channels);
    RecordingGauge gauge;
    for (std::uint16_t index : {0, 1, 2, 4, 5})
        EXPECT_EQ(forGauge(gauge, index), nullptr) << index;
    EXPECT_NE(forGauge(gauge, 3), nullptr);
    EXPECT_EQ(gauge.inputCount(), 1);
    EXPECT_EQ(manager->channelCount(), 1u);
}

TEST_F(ChannelLoaderTest, ReleasingAGaugeDeletesWhatNobodyElseUses)
{
    // 3 <- 1 <- 0 (gauge), 3 <- 2 (other gauge), and 4 a bystander standing last.
    Section zero = scalar(), one = scalar(), two = scalar(), three = scalar(), four = scalar();
    zero.reference(1, 1);
    one.reference(3, 1);
    two.reference(3, 1);
    load({zero, one, two, three, four});
    RecordingGauge first, other, bystander;
    Output* top = forGauge(first, 0);
    forGauge(other, 2);
    forGauge(bystander, 4);
    ASSERT_EQ(listIndices(), (std::vector<std::uint16_t>{3, 1, 0, 2, 4}));
    EXPECT_FALSE(manager->releaseGaugeChannel(&other, manager->findChannel(4)));
    EXPECT_TRUE(manager->releaseGaugeChannel(&first, top));
    // 1 and 0 went; their places were taken by the list's last channels in turn.
    EXPECT_EQ(listIndices(), (std::vector<std::uint16_t>{3, 4, 2}));
    EXPECT_EQ(manager->findChannel(3)->consumers().size(), 1u);
}

TEST_F(ChannelLoaderTest, SourceReferencedTwiceByOneChannelIsBuiltOnceAndReleasedWithIt)
{
    // Two ports of one consumer on the same source, and a diamond below: 0 takes 1 twice
    // and 2; 1 and 2 both take 3.
    Section zero = scalar(), one = scalar(), two = scalar(), three = scalar();
    zero.reference(1, 1).reference(1, 2).reference(2, 3);
    one.reference(3, 1);
    two.reference(3, 1);
    load({zero, one, two, three});
    RecordingGauge gauge;
    Output* top = forGauge(gauge, 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(listIndices(), (std::vector<std::uint16_t>{3, 1, 2, 0}));
    Output* source = manager->findChannel(1);
    ASSERT_EQ(source->consumers().size(), 2u);
    EXPECT_EQ(source->consumers()[0].rid, 1);
    EXPECT_EQ(source->consumers()[1].rid, 2);
    EXPECT_EQ(manager->findChannel(3)->consumers().size(), 2u);
    ASSERT_EQ(top->sources().size(), 3u);
    EXPECT_EQ(top->findSourceByPort(2), 1);
    EXPECT_TRUE(manager->releaseGaugeChannel(&gauge, top));
    EXPECT_EQ(manager->channelCount(), 0u);
}

TEST_F(ChannelLoaderTest, ReleasingASharedSourceKeepsIt)
{
    Section zero = scalar(), one = scalar();
    zero.reference(1, 1);
    load({zero, one});
    RecordingGauge top, direct;
    Output* consumer = forGauge(top, 0);
    Output* source = forGauge(direct, 1);
    EXPECT_FALSE(manager->releaseSource(consumer, source));
    EXPECT_TRUE(consumer->sources().empty());
    EXPECT_EQ(source->registrations(), 1);
    EXPECT_FALSE(manager->releaseSource(consumer, source));   // no longer its source
    EXPECT_FALSE(manager->releaseSource(nullptr, source));
}

TEST_F(ChannelLoaderTest, RetainedSlotsAdvanceButAreNeverGranted)
{
    Section zero = scalar(), one = scalar(), two = scalar();
    zero.reference(1, 1);
    load({zero, one, two});
    EXPECT_EQ(manager->nextRetainedSlot, 3209u);
    RecordingGauge screenZero(0), later(1);
    Output* top = forGauge(screenZero, 0);   // 0 asks; 1 is built from it without a slot
    EXPECT_EQ(manager->nextRetainedSlot, 3233u);
    forGauge(later, 2);
    EXPECT_EQ(manager->nextRetainedSlot, 3233u);
    RecordingGauge again(0);
    forGauge(again, 0);
    EXPECT_EQ(manager->nextRetainedSlot, 3257u);
    EXPECT_EQ(top->retained, 0);
    EXPECT_EQ(manager->findChannel(1)->retained, 0);
}

TEST_F(ChannelLoaderTest, ReferencesBackToAChannelBeingBuiltAreDropped)
{
    Section self = scalar(), a = scalar(), b = scalar();
    self.reference(0, 1);
    a.reference(2, 1);
    b.reference(1, 1);
    load({self, a, b});
    RecordingGauge g1, g2;
    Output* loop = forGauge(g1, 0);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->sources().empty());
    Output* first = forGauge(g2, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(listIndices(), (std::vector<std::uint16_t>{0, 2, 1}));
    Output* second = manager->findChannel(2);
    EXPECT_EQ(first->sources().at(0).source, second);
    EXPECT_TRUE(second->sources().empty());
}

TEST_F(ChannelLoaderTest, DeepChainsStopAtTheBuildCap)
{
    constexpr std::uint16_t Depth = 400;
    std::vector<Section> channels;
    for (std::uint16_t i = 0; i < Depth; ++i) {
        Section channel = scalar();
        if (i + 1 < Depth)
            channel.reference(i + 1, 1);
        channels.push_back(channel);
    }
    load(channels);
    RecordingGauge gauge;
    ASSERT_NE(forGauge(gauge, 0), nullptr);
    EXPECT_EQ(manager->channelCount(), OutputMgr::MaxBuildDepth);
}

TEST_F(ChannelLoaderTest, ChainsJoinedThroughExistingChannelsStayBounded)
{
    constexpr std::uint16_t Length = 300;
    std::vector<Section> channels;
    for (std::uint16_t i = 0; i < Length; ++i) {
        Section channel = scalar();
        if (i + 1 < Length)
            channel.reference(i + 1, 1);
        channels.push_back(channel);
    }
    load(channels);
    RecordingGauge lower, upper;
    ASSERT_NE(forGauge(lower, 200), nullptr);
    EXPECT_EQ(manager->findChannel(200)->chainLength, 100);
    // 199 down to 44 join the chain below 200; 43 would make it too long and loses its source,
    // and the part 44 to 199 that nobody uses any more goes again.
    ASSERT_NE(forGauge(upper, 0), nullptr);
    for (std::size_t i = 0; i < manager->channelCount(); ++i)
        EXPECT_LE(manager->channelAt(i)->chainLength, OutputMgr::MaxBuildDepth);
    EXPECT_EQ(manager->channelCount(), 144u);
    EXPECT_EQ(manager->findChannel(44), nullptr);
    EXPECT_TRUE(manager->findChannel(43)->sources().empty());
    EXPECT_EQ(manager->findChannel(0)->chainLength, 44);
    EXPECT_TRUE(manager->findChannel(200)->consumers().empty());
    EXPECT_TRUE(manager->releaseGaugeChannel(&upper, manager->findChannel(0)));
    EXPECT_EQ(manager->channelCount(), 100u);
    EXPECT_TRUE(manager->releaseGaugeChannel(&lower, manager->findChannel(200)));
    EXPECT_EQ(manager->channelCount(), 0u);
}

TEST_F(ChannelLoaderTest, BrokenReferencesAndBadIndicesBuildNothing)
{
    Section zero = scalar(), one = scalar(), two = scalar();
    zero.text(1039, "x").value(1010, 10).reference(1, 1);   // index missing: skipped
    one.reference(9, 1).reference(2, 1);                     // 9 is past the count
    load({zero, one, two});
    RecordingGauge gauge;
    EXPECT_EQ(forGauge(gauge, 3), nullptr);
    Output* top = forGauge(gauge, 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->sources().size(), 1u);
    EXPECT_EQ(manager->findChannel(1)->sources().size(), 1u);
    EXPECT_EQ(listIndices(), (std::vector<std::uint16_t>{2, 1, 0}));
}

TEST_F(ChannelLoaderTest, RecordsOfABrokenReferenceAreSkippedWithIt)
{
    // The record that stands where the index or the port should be goes with the reference,
    // so a gain or an offset there does not reach the channel.
    struct Case
    {
        const char* what;
        Section channel;
    };
    Section noIndex = scalar(), noPort = scalar();
    noIndex.text(1039, "x").real(1011, 3.0);
    noPort.text(1039, "x").value(8000, 1).real(1012, 7.0);
    const Case cases[] = {{"no index", noIndex}, {"no port", noPort}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load({c.channel, scalar()});
        RecordingGauge gauge;
        Output* channel = forGauge(gauge, 0);
        ASSERT_NE(channel, nullptr);
        EXPECT_TRUE(channel->sources().empty());
        EXPECT_EQ(manager->channelCount(), 1u);
        ProbeChannel feeder;
        channel->addSource(&feeder, 1);
        feeder.addConsumer(channel, 0, 1);
        feeder.emit(2.0, 9);
        feeder.calculate();
        manager->channelPass(nullptr);
        ASSERT_FALSE(gauge.values.empty());
        EXPECT_DOUBLE_EQ(gauge.values.back().value, 2.0);
        channel->detach();
        manager.reset();
        vzve9::SetupFileReader::resetProcessState();
    }
}

TEST_F(ChannelLoaderTest, ChainFedOnceReachesTheGaugeInOnePass)
{
    Section zero = scalar(), one = scalar();
    zero.real(1011, 2.0).reference(1, 1);
    one.real(1012, 1.0);
    load({zero, one});
    RecordingGauge gauge;
    forGauge(gauge, 0);
    manager->findChannel(1)->sources();
    // Feed the source scalar directly, as its own source would.
    ProbeChannel feeder;
    Output* source = manager->findChannel(1);
    source->addSource(&feeder, 1);
    feeder.addConsumer(source, 0, 1);
    feeder.emit(3.0, 55);
    feeder.calculate();
    manager->channelPass(nullptr);
    ASSERT_FALSE(gauge.values.empty());
    EXPECT_DOUBLE_EQ(gauge.values.back().value, 8.0);
    EXPECT_EQ(gauge.values.back().time, 55u);
    source->detach();
}

TEST_F(ChannelLoaderTest, EventChannelsBuildOnlyEventKinds)
{
    // A scalar and a serial field channel: built kinds, but not ones an event may load.
    load({scalar(), setupimage::channel(3)});
    manager->loadEventChannel(buffer, 0, 1, 1, 3, 1);
    manager->loadEventChannel(buffer, 1, 1, 1, 3, 1);
    EXPECT_EQ(manager->channelCount(), 0u);
    RecordingGauge gauge;
    Output* channel = forGauge(gauge, 0);
    manager->loadEventChannel(buffer, 0, 1, 1, 3, 1);
    EXPECT_EQ(channel->eventReferences(), 1);
    manager->releaseEventChannel(channel);
    EXPECT_EQ(manager->channelCount(), 1u);
}

TEST_F(ChannelLoaderTest, EventLoadsBuildTheTripAndClockKinds)
{
    // Fuel, distance, countdown, time, stopwatch, calibration, freeze, lap time, countdown watch.
    const std::vector<std::uint16_t> codes = {20, 21, 22, 23, 24, 25, 27, 41, 217};
    std::vector<Section> channels;
    for (const std::uint16_t code : codes)
        channels.push_back(setupimage::channel(code));
    load(channels);
    for (std::uint16_t index = 0; index < codes.size(); ++index)
        manager->loadEventChannel(buffer, index, 1, 1, 3, 1);
    ASSERT_EQ(manager->channelCount(), codes.size());
    for (std::uint16_t index = 0; index < codes.size(); ++index) {
        Output* channel = manager->findChannel(index);
        ASSERT_NE(channel, nullptr) << codes[index];
        EXPECT_NE(dynamic_cast<vzve9::EventOutput*>(channel), nullptr) << codes[index];
        EXPECT_EQ(channel->eventReferences(), 1) << codes[index];
    }
}

class DataSourceTest : public SetupImageTest
{
};

TEST_F(DataSourceTest, FirstConnectionThatIsNotCanGivesTheSourceType)
{
    struct Case
    {
        std::vector<int> types;   // -1: a connection without 1091
        std::uint32_t expected;
    };
    const Case cases[] = {
        {{1, 4, 12}, 2 * 256 + 12}, {{2, 8}, 0}, {{1, -1, 5}, 2 * 256 + 5}, {{-1}, 0},
        {{7, 0}, 1 * 256 + 0},     {{}, 0},
    };
    for (const Case& c : cases) {
        Image image;
        image.count(143, static_cast<std::uint16_t>(c.types.size())).count(Outputs, 0);
        for (int type : c.types) {
            Section connection;
            if (type >= 0)
                connection.value(1091, static_cast<std::uint64_t>(type));
            image.section(connection);
        }
        image.place(fake);
        std::unique_ptr<OutputMgr> manager = OutputMgr::create();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->dataSource().type, c.expected);
    }
}

// Destroying a gauge of the booted firmware gives its channels back.
TEST_F(FirmwareTest, GaugeDestructionReleasesItsChannels)
{
    Section zero = scalar(), one = scalar();
    zero.reference(1, 1);
    Image image;
    image.count(Outputs, 2).section(zero).section(one);
    image.place(fake);
    ASSERT_TRUE(start());
    OutputMgr* manager = vzve9::firmwareOutputMgr();
    ASSERT_NE(manager, nullptr);
    std::uint8_t buffer[256];
    {
        RecordingGauge gauge;
        Output* channel = manager->getChannel(&gauge, buffer, 0, 0, 1);
        ASSERT_NE(channel, nullptr);
        gauge.addInput(channel, 1);
        EXPECT_EQ(manager->channelCount(), 2u);
    }
    EXPECT_EQ(manager->channelCount(), 0u);
}

}   // namespace

namespace {

// The reader's process-wide state belongs to one run: a new setup after teardown is read anew.
TEST_F(FirmwareTest, TeardownForgetsTheFlashWalkAndTheChannelCache)
{
    Image first;
    first.count(Outputs, 1).section(scalar());
    first.place(fake);
    ASSERT_TRUE(start());
    {
        vzve9::SetupFileReader reader;
        ASSERT_TRUE(reader.checkHeader());
        ASSERT_TRUE(reader.openChannelSection(0));
        EXPECT_FALSE(reader.openChannelSection(1));
    }
    EXPECT_TRUE(vzve9::SetupFileReader::flashWalked());
    vzve9::FirmwareShutdown();
    EXPECT_FALSE(vzve9::SetupFileReader::flashWalked());
    Image second;
    second.count(Outputs, 2).section(scalar()).section(scalar());
    second.place(fake);
    vzve9::SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    EXPECT_TRUE(reader.openChannelSection(1));
}

}   // namespace
