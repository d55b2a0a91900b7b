#include "logdata/vlx_logdatasource.h"

#include "logdata/test_logdatafixture.h"
#include "logdata/vlx_limitsscheduler.h"
#include "logdata/vlx_logdatamarker.h"
#include "logdata/vlx_taskprogress.h"
#include "logdata/vlx_mathlayerinput.h"
#include "testsupport.h"

#include "base/kelm_exception.h"
#include "core/kelm_rwmutex.h"
#include "data/kelm_datetime.h"
#include "system/kelm_fileinfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using test::MemoryChannel;
using test::reals;
using namespace std::chrono_literals;

namespace {

// Counts what a source tells it; the limits workers call it from their threads.
class RecordingHost : public vlx::LogDataSourceHost
{
public:
    kelm::RCPtr<vlx::MathInfo> getMathInfo() override { return built; }
    void collectLogFiles(std::vector<vlx::stf::File*>&) override {}
    kelm::Signal<>& mathInfoChanged() override { return m_changed; }
    void requestMathsRecompute() override { ++recomputes; }
    void notifyChannelChanged(vlx::LogChannel* channel) override
    {
        ++channelChanges;
        lastChanged.store(channel);
    }
    void notifyBaseUnitsChanged(vlx::LogChannel*) override { ++unitsChanges; }
    void notifyLimitsChanged(vlx::LogChannel*) override { ++limits; }
    void notifyPeakDataChanged(vlx::LogChannel*) override { ++peaks; }
    kelm::RCPtr<vlx::MathInfo> cachedMathInfo() override { return cached; }
    kelm::RCPtr<vlx::LogDataLapInfo> lapInfo() override { return laps; }
    kelm::String filePath() override { return path; }

    std::atomic<int> recomputes{0};
    std::atomic<int> limits{0};
    std::atomic<int> peaks{0};
    std::atomic<int> channelChanges{0};
    std::atomic<int> unitsChanges{0};
    std::atomic<vlx::LogChannel*> lastChanged{nullptr};
    kelm::RCPtr<vlx::MathInfo> built;
    kelm::RCPtr<vlx::MathInfo> cached;
    kelm::RCPtr<vlx::LogDataLapInfo> laps;
    kelm::String path;

private:
    kelm::Signal<> m_changed;
};

bool limitsRecorded(const kelm::String& channelName)
{
    const kelm::String record = kelm::String(L"Calculate Limits: ") + channelName;
    for (const auto& task : vlx::TaskProgressHandler::instance().tasks()) {
        if (task->name() == record)
            return true;
    }
    return false;
}

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::sleep_for(1ms);
}

bool hasLimits(const vlx::LogChannel& channel)
{
    const auto information = channel.info();
    return information->computedMinimum < information->computedMaximum;
}

// A channel that counts what its source asks of it.
class RefreshCounting : public MemoryChannel
{
public:
    using MemoryChannel::MemoryChannel;
    bool needsRefresh() override
    {
        ++refreshes;
        return false;
    }
    vlx::MathParseResult compile() override
    {
        ++compiles;
        return {};
    }
    bool onChannelChanged(vlx::LogChannel* channel) override
    {
        changedChannels.push_back(channel);
        return false;
    }
    void clearInputs() override { ++inputClears; }
    void resetEvaluation() override { ++resets; }
    int refreshes = 0;
    int compiles = 0;
    int inputClears = 0;
    int resets = 0;
    std::vector<vlx::LogChannel*> changedChannels;
};

// A source whose open puts the channels it was given into the state. Opening an active source
// queues its channels on the process's limits workers, which hold the channels but not the
// source: the source waits for them to finish before it goes.
class TestSource : public vlx::LogDataSource
{
public:
    using vlx::LogDataSource::LogDataSource;
    ~TestSource() override
    {
        for (const auto& channel : pending)
            waitFor([&] { return !limitsRecorded(channel->name()); });
    }

    kelm::RCPtr<RefreshCounting> add(const kelm::String& name, bool fixedRate = true,
                                     std::vector<vlx::Sample> samples = reals({1, 2, 3}))
    {
        auto channel = kelm::makeRC<RefreshCounting>(std::move(samples), this, name);
        auto info = vlx::LogChannelInfo::clone(*channel->info());
        if (fixedRate)
            info->flags |= vlx::LogChannelInfo::Enabled;
        else
            info->flags &= ~vlx::LogChannelInfo::Enabled;
        channel->setInfo(info);
        pending.push_back(channel);
        return channel;
    }

    // The release hook, as the last release runs it.
    void runReleaseHook() { onFinalRelease(); }
    bool lockHeldHere() const { return rwMutex().writerThread() == kelm::CurrentSystemThreadId(); }

    void getInfo(vlx::LogDataSourceInfo& info, std::uint32_t) const override
    {
        sharedHoldInGetInfo = rwMutex().isHeldByCurrentThread() && rwMutex().writerThread() == 0;
        info.logDuration = duration;
        if (beacon >= 0)
            info.lapStartBeacon = static_cast<std::uint8_t>(beacon);
    }
    void setDataInMemory(bool active) override { inMemory.push_back(active); }
    void setStreaming(bool streaming) override
    {
        streamingHeldExclusive = lockHeldHere();
        streamed.push_back(streaming);
    }

    std::vector<kelm::RCPtr<vlx::LogChannel>> pending;
    std::vector<kelm::RCPtr<vlx::LogChannel>> proxies;
    kelm::RCPtr<vlx::LogChannel> distance;
    bool throwOnOpen = false;
    bool failOpen = false;
    bool closeHeldExclusive = false;
    mutable bool sharedHoldInGetInfo = false;
    bool streamingHeldExclusive = false;
    std::int64_t duration = 0;
    int beacon = -1;
    std::vector<bool> inMemory;
    std::vector<bool> streamed;

protected:
    bool open(const kelm::String&, kelm::String* error, vlx::ChannelsStateImpl& state) override
    {
        if (throwOnOpen)
            throw std::runtime_error("unreadable");
        if (failOpen) {
            if (error)
                *error = L"unreadable";
            return false;
        }
        state.dataChannels = pending;
        state.proxyChannels = proxies;
        state.distanceChannel = distance;
        state.reindex();
        rebuildLapInfo();
        return true;
    }
    void close() override { closeHeldExclusive = lockHeldHere(); }
};

// Records the limits slots instead of handing them to the process's workers, and whether they
// are called with the source's lock released.
class LimitsRecordingSource : public TestSource
{
public:
    using TestSource::TestSource;

    void queueLimits(const kelm::RCPtr<vlx::LogChannel>& channel) override
    {
        lockedWhileQueueing |= lockHeldHere();
        queued.push_back(channel);
    }
    void cancelLimits(const kelm::RCPtr<vlx::LogChannel>& channel) override
    {
        lockedWhileQueueing |= lockHeldHere();
        cancelled.push_back(channel);
    }

    std::vector<kelm::RCPtr<vlx::LogChannel>> queued;
    std::vector<kelm::RCPtr<vlx::LogChannel>> cancelled;
    bool lockedWhileQueueing = false;
};

} // namespace

TEST(LogDataSourceBase, NamesMapToTheFirstChannelAndIdsReachEveryOne)
{
    auto source = kelm::makeRC<TestSource>();
    auto first = source->add(L"Speed");
    auto second = source->add(L"Speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_EQ(source->findChannel(L"Speed"), first);
    EXPECT_EQ(source->findChannel(second->idText()), second);
    EXPECT_EQ(source->findChannelById(second->identifier()), second);
    EXPECT_EQ(source->findChannelById(first->identifier()), first);
    EXPECT_EQ(source->filePath(), kelm::String(L"/logs/a.stf"));
}

TEST(LogDataSourceBase, MatchNameComparesWithoutCase)
{
    auto source = kelm::makeRC<TestSource>();
    auto ground = source->add(L"ground speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_EQ(source->matchName({L"GPS Speed", L"Ground Speed"}), kelm::String(L"ground speed"));
    EXPECT_EQ(source->findFirstChannel({L"GPS Speed", L"Ground Speed"}), ground);
    EXPECT_EQ(source->matchName({L"Throttle"}), kelm::String());
    EXPECT_EQ(source->findFirstChannel({L"Throttle"}), nullptr);
}

TEST(LogDataSourceBase, TimingChannelIsTheShortestEnabledFixedRate)
{
    auto source = kelm::makeRC<TestSource>();
    source->add(L"Off", false);
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    const auto state = source->acquireState();
    EXPECT_EQ(state->timingChannel, nullptr);
    EXPECT_EQ(state->timingInterval, 1000000);

    auto timed = kelm::makeRC<TestSource>();
    auto on = timed->add(L"On");
    ASSERT_TRUE(timed->openFile(L"/logs/b.stf"));
    EXPECT_EQ(timed->acquireState()->timingChannel, on);
    EXPECT_EQ(timed->acquireState()->timingInterval, 1000);
}

TEST(LogDataSourceBase, AddAndRemoveChannels)
{
    RecordingHost host;
    auto source = kelm::makeRC<TestSource>(&host);
    auto extra = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Extra");
    source->addChannel(extra);
    const auto afterAdd = source->acquireState();
    EXPECT_EQ(source->findChannel(L"Extra"), extra);
    source->addChannel(extra);
    EXPECT_EQ(source->acquireState(), afterAdd) << "an added channel publishes nothing";
    EXPECT_EQ(host.recomputes, 2);

    auto stranger = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Stranger");
    source->removeChannel(stranger);
    EXPECT_TRUE(stranger->isClosed());
    EXPECT_EQ(source->acquireState(), afterAdd);
    EXPECT_EQ(host.recomputes, 3);

    source->removeChannel(extra);
    EXPECT_EQ(source->findChannel(L"Extra"), nullptr);
    EXPECT_TRUE(afterAdd->byName.count(L"Extra")) << "an earlier snapshot is unchanged";
    EXPECT_EQ(host.recomputes, 4);
}

TEST(LogDataSourceBase, OpeningTwiceAndFailingOpens)
{
    auto source = kelm::makeRC<TestSource>();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    kelm::String error;
    EXPECT_FALSE(source->openFile(L"/logs/a.stf", &error));
    EXPECT_EQ(error, kelm::String(L"File is already open."));

    auto throwing = kelm::makeRC<TestSource>();
    throwing->throwOnOpen = true;
    EXPECT_THROW(throwing->openFile(L"/logs/b.stf"), std::runtime_error);
    EXPECT_FALSE(throwing->isOpen());
    EXPECT_FALSE(throwing->rwMutex().isHeldByCurrentThread());
    EXPECT_EQ(throwing->rwMutex().writerThread(), 0u);
    throwing->throwOnOpen = false;
    EXPECT_TRUE(throwing->openFile(L"/logs/b.stf"));
}

TEST(LogDataSourceBase, CloseCancelsEveryChannelAndKeepsTheLists)
{
    auto source = kelm::makeRC<TestSource>();
    auto speed = source->add(L"Speed");
    auto rpm = source->add(L"RPM");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    source->closeFile();
    EXPECT_FALSE(source->isOpen());
    EXPECT_TRUE(speed->isClosed());
    EXPECT_TRUE(rpm->isClosed());
    EXPECT_EQ(source->acquireState()->allChannels.size(), 2u);
    EXPECT_EQ(source->findChannel(L"RPM"), rpm);
}

TEST(LogDataSourceBase, UpdateActiveWithNothingToChange)
{
    auto source = kelm::makeRC<TestSource>();
    source->setSuspended(false);
    ASSERT_TRUE(source->isActive());
    const auto before = source->acquireState();
    source->updateActive();
    EXPECT_TRUE(source->isActive());
    EXPECT_EQ(source->acquireState(), before);
    source->setSuspended(true);
    source->updateActive();
    EXPECT_FALSE(source->isActive());
}

TEST(LogDataSourceBase, EqualLapTablesPublishNothing)
{
    auto source = kelm::makeRC<TestSource>();
    auto speed = source->add(L"Speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    auto* counting = static_cast<RefreshCounting*>(speed.get());
    const std::vector<vlx::LogDataLap> laps = {{10, 0, 10}, {20, 10, 30}};
    source->setLaps(laps);
    const auto table = source->lapInfoForChannels();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(counting->refreshes, 1);
    source->setLaps(laps);
    EXPECT_EQ(source->lapInfoForChannels(), table);
    EXPECT_EQ(counting->refreshes, 1);
}

TEST(LogDataSourceThread, ReadersAcquireWhileAWriterPublishes)
{
    auto source = kelm::makeRC<TestSource>();
    auto speed = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Speed");
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const auto state = source->acquireState();
                // A published state never changes: its lists agree with each other.
                EXPECT_EQ(state->allChannels.size(), state->addedChannels.size());
                EXPECT_LE(state->names.size(), 2u);
            }
        });
    }
    for (int i = 0; i < 10000; ++i) {
        kelm::RwMutexGuard guard(source->rwMutex(), true);
        auto state = source->copyState();
        state->addedChannels.assign(static_cast<std::size_t>(i % 2), speed);
        state->reindex();
        source->publishState(std::move(state));
    }
    done.store(true);
    for (auto& reader : readers)
        reader.join();
}

TEST(LogDataSourceBase, ReindexKeepsNamesFirstAndIdsLast)
{
    auto source = kelm::makeRC<TestSource>();
    auto proxy = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Speed");
    auto data = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Speed");
    source->proxies = {proxy};
    source->pending = {data};
    // Two channels over informations of one identifier.
    auto info = std::make_shared<vlx::LogChannelInfo>();
    info->name = L"Early";
    info->rate = vlx::RateSpec::fromNanoseconds(1000);
    info->sampleCount = 1;
    auto late = vlx::LogChannelInfo::clone(*info);
    late->name = L"Late";
    auto early = kelm::makeRC<vlx::NullChannel>(info);
    auto later = kelm::makeRC<vlx::NullChannel>(late);
    source->pending.push_back(early);
    source->pending.push_back(later);
    source->setSuspended(true);
    source->updateActive();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));

    const auto state = source->acquireState();
    EXPECT_EQ(state->allChannels, (vlx::ChannelList{proxy, data, early, later})) << "proxies come first";
    EXPECT_EQ(source->findChannel(L"Speed"), proxy);
    EXPECT_EQ(source->findChannel(data->idText()), data);
    EXPECT_EQ(source->findChannel(early->idText()), later) << "the last channel of an id owns its text";
    EXPECT_EQ(source->findChannelById(early->identifier()), later);
    EXPECT_EQ(source->findChannel(L"Early"), early);
    EXPECT_EQ(state->names.size(), 6u);
    EXPECT_EQ(state->names.front(), kelm::String(L"Early")) << "names sort before the id texts' '~'";
}

TEST(LogDataSourceBase, TimingChannelSkipsCancelledChannels)
{
    auto source = kelm::makeRC<TestSource>();
    auto fast = source->add(L"Fast");
    auto slow = source->add(L"Slow");
    auto slowInfo = vlx::LogChannelInfo::clone(*slow->info());
    slowInfo->rate = vlx::RateSpec::fromNanoseconds(5000);
    slow->setInfo(slowInfo);
    fast->close();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_EQ(source->acquireState()->timingChannel, slow);
    EXPECT_EQ(source->acquireState()->timingInterval, 5000);
}

TEST(LogDataSourceBase, FailedOpenLeavesTheSourceClosedAndItsState)
{
    auto source = kelm::makeRC<TestSource>();
    source->add(L"Speed");
    source->failOpen = true;
    const auto before = source->acquireState();
    kelm::String error;
    EXPECT_FALSE(source->openFile(L"/logs/a.stf", &error));
    EXPECT_EQ(error, kelm::String(L"unreadable"));
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(source->acquireState(), before);
    EXPECT_EQ(source->filePath(), kelm::String());
}

TEST(LogDataSourceBase, CloseRunsUnderTheLockAndEmptiesTheParameters)
{
    auto source = kelm::makeRC<TestSource>();
    source->add(L"Speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    {
        kelm::RwMutexGuard guard(source->rwMutex(), true);
        auto state = source->copyState();
        state->parameters = std::make_shared<const std::vector<vlx::MathLayerInput>>();
        state->parametersRevision = 7;
        source->publishState(std::move(state));
    }
    const auto open = source->acquireState();
    auto* speed = static_cast<RefreshCounting*>(source->pending.front().get());
    source->closeFile();
    EXPECT_EQ(speed->inputClears, 1) << "after the lock: clearing inputs locks the channel";
    EXPECT_TRUE(source->closeHeldExclusive);
    EXPECT_EQ(source->acquireState()->parameters, nullptr);
    EXPECT_NE(open->parameters, nullptr) << "the published state stays as it was";
    EXPECT_FALSE(source->rwMutex().isHeldByCurrentThread());
}

TEST(LogDataSourceBase, ReleaseHookCancelsEveryChannel)
{
    kelm::RCPtr<vlx::LogChannel> kept;
    {
        auto source = kelm::makeRC<TestSource>();
        kept = source->add(L"Speed");
        source->setSuspended(true);
        source->updateActive();
        ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
        EXPECT_FALSE(kept->isClosed());
    }
    EXPECT_TRUE(kept->isClosed());
}

// updateActive, from the state the steps leave the source in.
TEST(LogDataSourceBase, UpdateActiveCases)
{
    struct Case
    {
        const char* what;
        bool startActive;   // else suspended and updated first
        bool suspend;
        bool closing;
        bool active;
        std::vector<bool> inMemory;
        bool queued;
        bool cancelled;
    };
    const Case cases[] = {
        {"active and not suspended", true, false, false, true, {}, false, false},
        {"active and not suspended while closing", true, false, true, true, {}, false, false},
        {"inactive and suspended while closing", false, true, true, false, {}, false, false},
        {"suspended", true, true, false, false, {false}, false, true},
        {"no longer suspended", false, false, false, true, {true}, true, false},
        {"no longer suspended while closing", false, false, true, false, {false}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = kelm::makeRC<LimitsRecordingSource>();
        auto speed = source->add(L"Speed");
        auto rpm = source->add(L"RPM");
        ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
        source->setSuspended(false);
        if (!c.startActive) {
            source->setSuspended(true);
            source->updateActive();
            ASSERT_FALSE(source->isActive());
        }
        if (c.closing)
            source->runReleaseHook();
        source->inMemory.clear();
        source->queued.clear();
        source->cancelled.clear();
        speed->compiles = 0;
        speed->resets = 0;
        const auto before = source->acquireState();

        source->setSuspended(c.suspend);
        source->updateActive();
        EXPECT_EQ(source->isActive(), c.active);
        EXPECT_EQ(source->inMemory, c.inMemory);
        EXPECT_EQ(source->queued.size(), c.queued ? 2u : 0u);
        EXPECT_EQ(source->cancelled.size(), c.cancelled ? 2u : 0u);
        EXPECT_EQ(speed->compiles, c.queued ? 1 : 0) << "an activated source compiles its channels";
        EXPECT_EQ(speed->resets, c.cancelled ? 1 : 0) << "a deactivated source resets their evaluation";
        EXPECT_FALSE(source->lockedWhileQueueing);
        EXPECT_EQ(source->acquireState(), before);
    }
}

TEST(LogDataSourceBase, ActivationComputesTheDistanceLimitsAndIndexAtOnce)
{
    auto source = kelm::makeRC<LimitsRecordingSource>();
    std::vector<vlx::Sample> metres;
    for (int i = 0; i < 640; ++i)
        metres.push_back(vlx::Sample::real(i * 0.5));
    auto distance = source->add(L"Distance", true, metres);
    source->distance = distance;
    source->setSuspended(true);
    source->updateActive();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    ASSERT_FALSE(hasLimits(*distance));
    ASSERT_FALSE(distance->hasPositionIndex());

    source->setSuspended(false);
    source->updateActive();
    EXPECT_TRUE(hasLimits(*distance));
    EXPECT_DOUBLE_EQ(distance->info()->computedMaximum, 319.5);
    EXPECT_TRUE(distance->info()->hasFlag(vlx::LogChannelInfo::LimitsRequested));
    EXPECT_TRUE(distance->hasPositionIndex());
    EXPECT_EQ(distance->positionHint(kelm::NumberValue::fromDouble(100.0)), 192);
}

TEST(LogDataSourceBase, FlagSettersAndInfoUnderTheLock)
{
    auto source = kelm::makeRC<TestSource>();
    EXPECT_TRUE(source->isStreaming());
    source->setStreamingFlag(false);
    EXPECT_FALSE(source->isStreaming());
    EXPECT_EQ(source->streamed, std::vector<bool>{false});
    EXPECT_TRUE(source->streamingHeldExclusive);

    EXPECT_EQ(source->lapStartBeacon(), 0);
    EXPECT_TRUE(source->changeLapStartBeacon(3));
    EXPECT_FALSE(source->changeLapStartBeacon(3));
    EXPECT_EQ(source->lapStartBeacon(), 3);

    source->duration = 42;
    vlx::LogDataSourceInfo info;
    source->readInfo(info);
    EXPECT_TRUE(source->sharedHoldInGetInfo);
    EXPECT_EQ(info.logDuration, 42);
    EXPECT_EQ(info.lapStartBeacon, 0xFF) << "what getInfo leaves keeps the caller's preset";
    EXPECT_EQ(info.valid, 1);
    EXPECT_FALSE(source->rwMutex().isHeldByCurrentThread());
}

TEST(LogDataSourceBase, MarkersCutTheLapTable)
{
    auto source = kelm::makeRC<TestSource>();
    source->duration = 100;
    source->beacon = 1;
    source->rebuildLapInfo();
    const auto whole = source->lapInfoForChannels();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->count(), 1) << "without markers one lap of the log";
    EXPECT_EQ(whole->generation(), 0);

    vlx::LogDataMarkerList markers(2);
    markers[0].time = 30;
    markers[0].kind = 1;
    markers[1].time = 70;
    markers[1].kind = 1;
    source->setMarkers(markers);
    const auto marked = source->markerInfo();
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->markers()[1].lapTime, 40) << "the markers' lap times are computed";
    const auto laps = source->lapInfoForChannels();
    EXPECT_EQ(laps->count(), 3);
    EXPECT_EQ(laps->generation(), 1);
    EXPECT_EQ(laps->logDuration(), 100);
    EXPECT_EQ(source->lapRange(1), (std::pair<std::int64_t, std::int64_t>{30, 70}));
    EXPECT_EQ(source->lapRange(5), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_FALSE(source->rwMutex().isHeldByCurrentThread());
}

TEST(LogDataSourceBase, ChangedLapTablesMoveOnAndKeepTheDuration)
{
    auto source = kelm::makeRC<TestSource>();
    source->duration = 50;
    EXPECT_EQ(source->lapRange(0), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    source->setLaps({{10, 0, 10}});
    const auto first = source->lapInfoForChannels();
    EXPECT_EQ(first->generation(), 0);
    EXPECT_EQ(first->logDuration(), 50);
    source->duration = 60;
    source->setLaps({{10, 0, 10}, {5, 10, 15}});
    const auto second = source->lapInfoForChannels();
    EXPECT_EQ(second->generation(), 1);
    EXPECT_EQ(second->logDuration(), 50) << "a new table keeps the current duration";
    EXPECT_EQ(first->count(), 1) << "the earlier table is unchanged";
}

TEST(LogDataSourceBase, HostAnswersAndTheirFallbacks)
{
    auto alone = kelm::makeRC<TestSource>();
    EXPECT_EQ(alone->mathInfo(), nullptr);
    EXPECT_EQ(alone->buildMathInfo(), nullptr);
    EXPECT_EQ(alone->hostFilePath(), kelm::String());
    const auto defaults = alone->unitSystem();
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->isValidRow(0)) << "the built-in units";
    alone->channelChanged(nullptr);
    alone->channelUnitsChanged(nullptr);

    RecordingHost host;
    host.built = kelm::makeRC<vlx::MathInfo>();
    host.cached = kelm::makeRC<vlx::MathInfo>();
    host.path = L"/logs/hosted.stf";
    host.laps = kelm::makeRC<vlx::LogDataLapInfo>(std::vector<vlx::LogDataLap>{{7, 3, 10}}, 10);
    auto units = std::make_shared<const kelm::units::UnitsModel>();
    host.cached->setUnits(units);
    auto hosted = kelm::makeRC<TestSource>(&host);
    EXPECT_EQ(hosted->mathInfo(), host.cached);
    EXPECT_EQ(hosted->buildMathInfo(), host.built);
    EXPECT_EQ(hosted->unitSystem(), units);
    EXPECT_EQ(hosted->hostFilePath(), kelm::String(L"/logs/hosted.stf"));
    hosted->setLaps({{1, 0, 1}, {2, 1, 3}});
    EXPECT_EQ(hosted->lapRange(0), (std::pair<std::int64_t, std::int64_t>{3, 10})) << "the host's laps win";

    auto speed = kelm::makeRC<MemoryChannel>(reals({1}), hosted.get(), L"Speed");
    auto listener = hosted->add(L"Listener");
    ASSERT_TRUE(hosted->openFile(L"/logs/hosted.stf"));
    hosted->channelChanged(speed.get());
    hosted->channelUnitsChanged(speed.get());
    EXPECT_EQ(host.channelChanges, 1);
    EXPECT_EQ(host.lastChanged, speed.get());
    EXPECT_EQ(host.unitsChanges, 1);
    EXPECT_EQ(listener->changedChannels, (std::vector<vlx::LogChannel*>{speed.get(), speed.get()}))
        << "every channel of the state hears of both changes";
}

TEST(LogDataSourceBase, OpeningBindsSourceLinksAndRefreshesProxies)
{
    RecordingHost host;
    auto source = kelm::makeRC<TestSource>(&host);
    source->setSuspended(true);
    source->updateActive();
    auto raw = source->add(L"Raw");
    auto derivedInfo = std::make_shared<vlx::LogChannelInfo>();
    derivedInfo->name = L"Derived";
    derivedInfo->setSourceChannel(raw->info());
    auto derived = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Derived");
    derived->setInfo(derivedInfo);
    source->pending.push_back(derived);
    auto proxy = kelm::makeRC<MemoryChannel>(reals({0, 1, 2}), source.get(), L"Proxy");
    vlx::PositionIndex index{{kelm::NumberValue::fromDouble(1.0), 1}};
    proxy->setPositionIndex(index);
    source->proxies = {proxy};

    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_EQ(host.channelChanges, 1);
    EXPECT_EQ(host.lastChanged, proxy.get());
    EXPECT_FALSE(proxy->hasPositionIndex());

    // Bound: the link follows the channel's current information, not the one it was made from
    // (which is kept alive here, so that it keeps its derived informations).
    const auto original = raw->info();
    auto renamed = vlx::LogChannelInfo::clone(*original);
    renamed->name = L"Raw 2";
    raw->setInfo(renamed);
    EXPECT_EQ(derived->info()->sourceChannel(), raw->info());
}

TEST(LogDataSourceBase, DatesFallBackToTheFile)
{
    testsupport::TempDir folder;
    const auto file = folder / "run.stf";
    std::ofstream(file) << "log";
    const kelm::String path(file.string());

    auto source = kelm::makeRC<TestSource>();
    EXPECT_TRUE(source->loggedDate().isEmpty());
    EXPECT_TRUE(source->logDate().isEmpty()) << "no notes and no file";
    source->setSuspended(true);
    source->updateActive();
    ASSERT_TRUE(source->openFile(path));
    EXPECT_TRUE(source->loggedDate().isEmpty());
    const kelm::DateTime written = kelm::fromFileTime(static_cast<std::int64_t>(kelm::FileModifiedTime(path)));
    EXPECT_FALSE(written.isEmpty());
    EXPECT_EQ(source->logDate(), written);
}

namespace {

// A source whose notes document carries dates.
class NotedSource : public TestSource
{
public:
    using TestSource::TestSource;
    kelm::DateTime logged;
    kelm::DateTime created;

protected:
    void notesDates(kelm::DateTime& l, kelm::DateTime& c) const override
    {
        l = logged;
        c = created;
    }
};

} // namespace

TEST(LogDataSourceBase, DatesComeFromTheNotesFirst)
{
    auto source = kelm::makeRC<NotedSource>();
    source->created = {2460000, 5};
    EXPECT_TRUE(source->loggedDate().isEmpty());
    EXPECT_EQ(source->logDate(), (kelm::DateTime{2460000, 5}));
    source->logged = {2460001, 7};
    EXPECT_EQ(source->loggedDate(), (kelm::DateTime{2460001, 7}));
    EXPECT_EQ(source->logDate(), (kelm::DateTime{2460001, 7}));
}

TEST(LogDataSourceBase, ChannelsWithoutLimitsAndSaving)
{
    auto source = kelm::makeRC<TestSource>();
    EXPECT_FALSE(source->hasChannelsWithoutLimits());
    auto speed = source->add(L"Speed");
    source->setSuspended(true);
    source->updateActive();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_TRUE(source->hasChannelsWithoutLimits());
    speed->setLimits(1, 3, 2, 0.5, 0, true);
    EXPECT_FALSE(source->hasChannelsWithoutLimits());
    EXPECT_EQ(source->aclInterface(), nullptr);
    EXPECT_EQ(source->channelInfos(), (std::vector<std::shared_ptr<vlx::LogChannelInfo>>{speed->info(), speed->info()}))
        << "by name and by id text";
}

// Without the overrides of the limits slots: the process's scheduler and its workers.
TEST(LogDataSourceThread, LimitsAreQueuedOnlyForAnOpenActiveSource)
{
    auto source = kelm::makeRC<TestSource>();
    auto idle = kelm::makeRC<MemoryChannel>(reals({1, 2}), source.get(), L"Limits Idle Channel");
    source->queueLimits(idle);
    EXPECT_FALSE(limitsRecorded(L"Limits Idle Channel")) << "not open";

    auto speed = source->add(L"Limits Open Channel");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    waitFor([&] { return hasLimits(*speed); });
    EXPECT_FALSE(source->rwMutex().isHeldByCurrentThread());

    source->setSuspended(true);
    source->updateActive();
    ASSERT_FALSE(source->isActive());
    source->queueLimits(idle);
    EXPECT_FALSE(limitsRecorded(L"Limits Idle Channel")) << "inactive and suspended";
    source->setSuspended(false);
    source->queueLimits(idle);
    waitFor([&] { return hasLimits(*idle); });
    waitFor([] { return !limitsRecorded(L"Limits Idle Channel"); });
}

TEST(LogDataSourceThread, LookUpsWhileChannelsComeAndGo)
{
    RecordingHost host;
    auto source = kelm::makeRC<TestSource>(&host);
    auto extra = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Extra");
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const auto found = source->findChannel(L"Extra");
                EXPECT_TRUE(found == nullptr || found == extra);
                EXPECT_LE(source->channelNames().size(), 2u);
                const kelm::String name = source->matchName({L"EXTRA"});
                EXPECT_TRUE(name.empty() || name == kelm::String(L"Extra"));
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        source->addChannel(extra);
        source->removeChannel(extra);
    }
    done.store(true);
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(host.recomputes, 4000);
    EXPECT_EQ(source->findChannel(L"Extra"), nullptr);
}

namespace {

// What a worker and a released source share: it outlives the source, so a late call into the
// source shows without touching freed memory.
struct WorkerGate
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool go = false;
    std::atomic<bool> destroyed{false};
    std::atomic<int> lateCalls{0};

    void enterAndWait()
    {
        std::unique_lock hold(lock);
        if (entered)
            return;
        entered = true;
        changed.notify_all();
        changed.wait(hold, [this] { return go; });
    }
    void waitEntered()
    {
        std::unique_lock hold(lock);
        changed.wait(hold, [this] { return entered; });
    }
    void open()
    {
        const std::lock_guard hold(lock);
        go = true;
        changed.notify_all();
    }
};

// A source that serves its channel's samples itself, as a file's data channels are served;
// its first read holds the worker until the gate opens.
class ServingSource : public vlx::LogDataSource
{
public:
    ServingSource(WorkerGate& gate, std::int64_t count) : m_gate(gate), m_values(static_cast<std::size_t>(count), 2.5) {}
    ~ServingSource() override { m_gate.destroyed.store(true); }

    std::int64_t readSamples(std::uint32_t, vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        m_gate.enterAndWait();
        const auto first = static_cast<std::size_t>(std::max<std::int64_t>(block.startIndex, 0));
        std::size_t written = 0;
        while (written < block.elementCount && written < block.values.size() && first + written < m_values.size()) {
            block.values[written] = vlx::Sample::real(m_values[first + written]);
            ++written;
        }
        nextIndex = static_cast<std::int64_t>(first + written);
        return static_cast<std::int64_t>(written);
    }

    kelm::RCPtr<vlx::LogChannel> served;

protected:
    bool open(const kelm::String&, kelm::String*, vlx::ChannelsStateImpl& state) override
    {
        state.dataChannels = {served};
        state.reindex();
        return true;
    }

private:
    WorkerGate& m_gate;
    std::vector<double> m_values;
};

// A data channel: its samples come from its source.
class ServedChannel : public test::RateChannel
{
public:
    ServedChannel(vlx::LogDataSource* source, WorkerGate& gate, std::int64_t count)
        : test::RateChannel(infoFor(count), source), m_gate(gate)
    {
    }

    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        if (m_gate.destroyed.load()) {
            ++m_gate.lateCalls;
            nextIndex = block.startIndex;
            return 0;
        }
        return dataSource()->readSamples(0, block, nextIndex);
    }

private:
    static std::shared_ptr<vlx::LogChannelInfo> infoFor(std::int64_t count)
    {
        auto info = std::make_shared<vlx::LogChannelInfo>();
        info->name = L"Served Channel";
        info->flags |= vlx::LogChannelInfo::AutoRange | vlx::LogChannelInfo::Enabled;
        info->rate = vlx::RateSpec::fromNanoseconds(1000);
        info->sampleCount = count;
        info->rawType = vlx::Sample::Real64;
        info->sampleWidth = 8;
        return info;
    }

    WorkerGate& m_gate;
};

} // namespace

// The last release of a source whose channel a limits worker is reading: the release waits for
// the worker, which stops at its next check, and nothing reaches the source after it went.
TEST(LogDataSourceThread, ReleaseWaitsForARunningLimitsWorker)
{
    WorkerGate gate;
    auto source = kelm::makeRC<ServingSource>(gate, 100000);
    auto channel = kelm::makeRC<ServedChannel>(source.get(), gate, 100000);
    source->served = channel;
    ASSERT_TRUE(source->openFile(L"/logs/served.stf"));
    gate.waitEntered();

    std::atomic<bool> released{false};
    std::thread releaser([&] {
        source = nullptr;
        released.store(true);
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(released.load()) << "the release returned while the worker was inside the source";
    gate.open();
    releaser.join();
    EXPECT_TRUE(gate.destroyed.load());
    EXPECT_TRUE(channel->isClosed());
    EXPECT_FALSE(hasLimits(*channel)) << "a cancelled computation stores nothing";
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(gate.lateCalls.load(), 0) << "the worker read through a destroyed source";
}
