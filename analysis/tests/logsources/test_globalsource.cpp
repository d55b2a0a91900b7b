/*
 * Checks the global maths layer, a data source that reports no channels and zero length, opens
 * with three internal channels that hold no samples, refuses to save and answers file-slot queries
 * with zero or empty. The fixture builds the layer on a TestHost, makes it inactive before a test
 * can open it, and closes it on teardown if it is open. Many outputs are preset to a wrong value,
 * so a zero that was written can be told from a variable left untouched. The marker test uses no
 * fixture: it compares a layer given markers before its open with one that never had them.
 */
#include "logsources/vlx_logdatasourceglobal.h"

#include "logdata/vlx_logdatamarker.h"
#include "logsources/test_logsourcesfixture.h"
#include "logsources/vlx_channelkinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vlx;

namespace {

class GlobalSource : public ::testing::Test
{
protected:
    GlobalSource()
    {
        // Inactive, so that opening queues no limits work in the process's scheduler.
        source->updateActive();
    }
    // As the log file does: closing lets every maths channel drop its program, which holds
    // the source.
    ~GlobalSource() override
    {
        // Several tests never open the layer, so there is nothing to close for them.
        if (source->isOpen())
            source->closeFile();
    }

    // Declared before the source, so that it is destroyed after it: the source is given a pointer
    // to this host.
    test::TestHost host;
    kelm::RCPtr<LogDataSourceGlobal> source = kelm::makeRC<LogDataSourceGlobal>(&host);
};

} // namespace

TEST_F(GlobalSource, ReportsNoChannelsAndNoLength)
{
    EXPECT_TRUE(source->isGlobalLayer());
    LogDataSourceInfo info;
    // Non-zero presets: the zeros checked below can only come from readInfo.
    info.channelCount = 9;
    info.mathsChannelCount = 9;
    info.logDuration = 9;
    source->readInfo(info);
    EXPECT_EQ(info.channelCount, 0u);
    EXPECT_EQ(info.mathsChannelCount, 0u);
    EXPECT_EQ(info.logDuration, 0);
    EXPECT_EQ(info.valid, 1) << "the caller's preset";
    EXPECT_EQ(info.lapStartBeacon, 0xFF) << "the caller's preset";
    EXPECT_FALSE(source->channelInfo(0));
    EXPECT_FALSE(source->mathsChannelInfo(0));
}

TEST_F(GlobalSource, OpensWithOnlyItsInternalChannelsWhichHaveNoSamples)
{
    // A successful open has to empty the text left from before.
    kelm::String error = L"stale";
    ASSERT_TRUE(source->openFile(L"vlx:/global_layer", &error));
    EXPECT_TRUE(error.empty());
    const auto state = source->acquireState();
    ASSERT_EQ(state->internalChannels.size(), 3u);
    EXPECT_TRUE(state->dataChannels.empty());
    EXPECT_TRUE(state->proxyChannels.empty());
    EXPECT_TRUE(state->fileMathsChannels.empty());
    EXPECT_EQ(state->allChannels.size(), 3u);
    for (const wchar_t* name : {L":Time", L":LapTime", L":Lap"}) {
        const auto channel = source->findChannel(name);
        ASSERT_TRUE(channel) << kelm::String(name).ToStdString();
        EXPECT_FALSE(channel->hasSamples());
        EXPECT_EQ(channel->info()->sampleCount, 0);
        // The block has room for four samples with times, so a count of 0 comes from the channel
        // and not from a full buffer.
        SampleBlock block = test::blockOf(0, 4, true);
        std::int64_t next = -1;
        EXPECT_EQ(channel->readSamples(block, next), 0);
    }
}

TEST_F(GlobalSource, NeverSaves)
{
    kelm::String error;
    EXPECT_FALSE(source->saveAs(&error, L"/logs/global.stf"));
    EXPECT_EQ(error, kelm::String(L"Cannot save global maths data source"));
    // Emptied so that the same text below must come from save, which takes its arguments the other
    // way round.
    error.clear();
    EXPECT_FALSE(source->save(L"/logs/global.stf", &error));
    EXPECT_EQ(error, kelm::String(L"Cannot save global maths data source"));
    // The error text is optional: the refusal still comes back as false.
    EXPECT_FALSE(source->saveAs(nullptr, L"/logs/global.stf"));
}

TEST_F(GlobalSource, FileSlotsAnswerNothing)
{
    // The block starts at 5, yet the next index comes back as 0: it is reset, not carried over
    // from the start index.
    SampleBlock block = test::blockOf(5, 4, true);
    std::int64_t next = -1;
    EXPECT_EQ(source->readSamples(0, block, next), 0);
    EXPECT_EQ(next, 0);
    std::int64_t index = -1;
    EXPECT_FALSE(source->sampleIndexAt(0, 100, index));
    EXPECT_EQ(index, 0);
    std::int64_t time = -1;
    source->sampleTimeAt(time, 0, 3);
    EXPECT_EQ(time, 0);
    // Made by hand, as this test does not open the layer.
    const auto channel = kelm::makeRC<InternalChannelTime>(*source, 1000);
    std::int64_t first = -1, last = -1;
    EXPECT_FALSE(source->channelTimeWindow(*channel, first, last));
    time = -1;
    source->channelSpan(time, *channel);
    EXPECT_EQ(time, 0);
    EXPECT_FALSE(source->isStreamed());
    EXPECT_TRUE(source->fileExtension().empty());
    kelm::String text = L"x";
    source->notesText(text);
    EXPECT_TRUE(text.empty());
    text = L"x";
    source->notesDocumentText(text);
    EXPECT_TRUE(text.empty());
}

// Markers set before the layer opens do not survive it: the open publishes an empty marker
// record, and the lap table it rebuilds is the one of a layer that never had markers.
TEST(GlobalSourceMarkers, OpenDropsMarkersSetBefore)
{
    // Missing lap information counts as an empty table, so two layers can be compared whether or
    // not they have any.
    const auto lapTableOf = [](LogDataSourceGlobal& layer) {
        const auto laps = layer.lapInfoForChannels();
        return laps ? laps->laps() : std::vector<LogDataLap>{};
    };
    const auto plain = kelm::makeRC<LogDataSourceGlobal>();
    plain->updateActive();
    ASSERT_TRUE(plain->openFile(L"vlx:/global_layer"));

    const auto marked = kelm::makeRC<LogDataSourceGlobal>();
    marked->updateActive();
    LogDataMarkerList markers;
    for (const std::int64_t seconds : {10, 70}) {
        LogDataMarker lap;
        lap.id = static_cast<std::int32_t>(seconds);
        // Marker times are in nanoseconds: 10 s becomes 10,000,000,000.
        lap.time = seconds * 1'000'000'000;
        lap.kind = 0xFF;   // the beacon the layer's information leaves as preset
        markers.push_back(lap);
    }
    marked->setMarkers(markers);
    ASSERT_EQ(marked->markerInfo()->markers().size(), 2u);
    // Without this difference the equality after the open would hold even if the markers had been
    // kept.
    ASSERT_NE(lapTableOf(*marked), lapTableOf(*plain)) << "the markers cut laps before the open";

    ASSERT_TRUE(marked->openFile(L"vlx:/global_layer"));
    ASSERT_TRUE(marked->markerInfo());
    EXPECT_TRUE(marked->markerInfo()->markers().empty());
    EXPECT_EQ(lapTableOf(*marked), lapTableOf(*plain));
    marked->closeFile();
    plain->closeFile();
}
