/*
 * Exercises the base class of log data sources with its channels, its host and the process's
 * limits workers. RecordingHost counts what a source reports; TestSource puts prepared channels
 * into the state when it is opened, and the kinds derived from it record, watch or end at chosen
 * moments. Readers work on snapshots from acquireState, while a change goes to a copy under the
 * exclusive lock and is then published, which many tests check by comparing state pointers. Tests
 * that must not race a worker suspend and update the source before opening it; the threaded ones
 * hold a thread at a known point with a gate or flags.
 */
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
    // Detaching belongs in this destructor: the sources must stop calling while the counters and
    // overrides below still exist.
    ~RecordingHost() override { detachSources(); }
    kelm::RCPtr<vlx::MathInfo> getMathInfo() override { return built; }
    void collectLogFiles(std::vector<vlx::LogFile*>&) override {}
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
    // Two separate objects, so that a test can tell mathInfo, answered from the cached one, from
    // buildMathInfo, answered from the built one.
    kelm::RCPtr<vlx::MathInfo> built;
    kelm::RCPtr<vlx::MathInfo> cached;
    // Null unless a test sets it. A source with this host then answers {0, 0} for its lap ranges,
    // even if it has cut a table of its own.
    kelm::RCPtr<vlx::LogDataLapInfo> laps;
    kelm::String path;

private:
    kelm::Signal<> m_changed;
};

// Looks for a task record in the process-wide progress handler, by name alone. Channels of the
// same name in another source count too, so tests that check for an absent record give their
// channels names used nowhere else.
bool limitsRecorded(const kelm::String& channelName)
{
    const kelm::String record = kelm::String(L"Calculate Limits: ") + channelName;
    for (const auto& task : vlx::TaskProgressHandler::instance().tasks()) {
        if (task->name() == record)
            return true;
    }
    return false;
}

// Polls once a millisecond and has no time limit: a condition that never comes true hangs the run
// instead of failing it. Where a test expects a possible deadlock it uses its own deadline
// instead.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::sleep_for(1ms);
}

// Limits count as present when the minimum lies below the maximum. Equal bounds do not, so a test
// that waits for this needs samples that differ, such as 1 and 2.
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
    // Answers that nothing needs a refresh and just counts the question. The lap table tests read
    // this count: one question for each published table, none for an equal one.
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
    // Keeps the pointers in the order of the calls without holding the channels; they serve for
    // comparison only.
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
class TestSource : public test::QuietLogDataSource
{
public:
    using test::QuietLogDataSource::QuietLogDataSource;
    ~TestSource() override
    {
        // A worker's hold on the source can outlast the test's, and the source then ends on
        // that worker, inside the very task this would wait for.
        if (std::this_thread::get_id() != m_madeOn)
            return;
        // By the time the records are gone no worker is busy with these channels, and the next
        // test can use the same names. The records are looked up by name, so a source whose
        // channel was never queued passes at once.
        for (const auto& channel : pending)
            waitFor([&] { return !limitsRecorded(channel->name()); });
    }

    // The flag fixedRate sets or clears Enabled and leaves the rate as MemoryChannel made it. The
    // information is cloned, changed and set anew, so whoever holds the earlier one sees no
    // change. The channel waits in pending and is found by the source only after openFile.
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
    // True for an exclusive hold by the calling thread. A shared hold has no writer thread, so it
    // gives false.
    bool lockHeldHere() const { return rwMutex().writerThread() == kelm::CurrentSystemThreadId(); }

    void getInfo(vlx::LogDataSourceInfo& info, std::uint32_t) const override
    {
        // Held by this thread, yet without a writer: that is a shared hold. The member is mutable
        // because getInfo is const.
        sharedHoldInGetInfo = rwMutex().isHeldByCurrentThread() && rwMutex().writerThread() == 0;
        info.logDuration = duration;
        // With a negative beacon the field is left alone, so the caller's preset shows through.
        if (beacon >= 0)
            info.lapStartBeacon = static_cast<std::uint8_t>(beacon);
    }
    // Keeps the sequence of calls and not just the last value, so a test can see a call that
    // should not have come.
    void setDataInMemory(bool active) override { inMemory.push_back(active); }
    void setStreaming(bool streaming) override
    {
        streamingHeldExclusive = lockHeldHere();
        streamed.push_back(streaming);
    }

    // Also read by the destructor, so a test that replaces this list changes which channels are
    // waited for at the end.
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

private:
    // The thread that made the source. The destructor compares it with the thread it runs on to
    // notice a final release on a worker.
    const std::thread::id m_madeOn = std::this_thread::get_id();

protected:
    bool open(const kelm::String&, kelm::String* error, vlx::ChannelsStateImpl& state) override
    {
        // Throwing and failing both come before the first write to the state, so the two ways of
        // not opening leave even the copy untouched.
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
        // The lists are only the input. The names, both maps, the joined list and the timing
        // channel are derived from them here, so lists changed without this call leave the
        // look-ups as they were.
        state.reindex();
        // Gives the source its first lap table, cut from the duration and the markers. The caller
        // already holds the exclusive lock at this point.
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
        // The flag is only ever raised, so one call under the lock stays visible whatever the
        // later calls do.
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
    // An id text works wherever a name does, which is the way to reach a channel whose name an
    // earlier one has taken.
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
    // The answer is in the channel's own spelling, ground speed, and not in the candidate's.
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
    // A disabled channel is no timing channel, and without one the interval is the default of
    // 1000000.
    EXPECT_EQ(state->timingChannel, nullptr);
    EXPECT_EQ(state->timingInterval, 1000000);

    auto timed = kelm::makeRC<TestSource>();
    auto on = timed->add(L"On");
    ASSERT_TRUE(timed->openFile(L"/logs/b.stf"));
    EXPECT_EQ(timed->acquireState()->timingChannel, on);
    // The interval is the period of the channel's rate in nanoseconds, 1000 for a MemoryChannel.
    EXPECT_EQ(timed->acquireState()->timingInterval, 1000);
}

TEST(LogDataSourceBase, AddAndRemoveChannels)
{
    RecordingHost host;
    auto source = kelm::makeRC<TestSource>(&host);
    auto extra = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Extra");
    source->addChannel(extra);
    // Kept so that later states can be compared by pointer: the same pointer means that nothing
    // was published in between.
    const auto afterAdd = source->acquireState();
    EXPECT_EQ(source->findChannel(L"Extra"), extra);
    source->addChannel(extra);
    EXPECT_EQ(source->acquireState(), afterAdd) << "an added channel publishes nothing";
    // The host is asked to recompute on both calls, although the second one changed nothing in the
    // state.
    EXPECT_EQ(host.recomputes, 2);

    auto stranger = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Stranger");
    source->removeChannel(stranger);
    // Removing closes the channel even if the state never held it, and the host is asked again.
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
    // An already open source refuses with a text of its own, whatever the path. The second half
    // shows that an exception passes through openFile without leaving the open flag or the lock
    // behind: the same source then opens normally.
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
    // Closing cancels the channels but leaves them in the state, so look-ups by name go on working
    // on a closed source.
    EXPECT_EQ(source->acquireState()->allChannels.size(), 2u);
    EXPECT_EQ(source->findChannel(L"RPM"), rpm);
}

TEST(LogDataSourceBase, UpdateActiveWithNothingToChange)
{
    auto source = kelm::makeRC<TestSource>();
    // A new source is suspended and active at once. Lifting the suspension first brings the two in
    // line, so the following updateActive has nothing to do.
    source->setSuspended(false);
    ASSERT_TRUE(source->isActive());
    const auto before = source->acquireState();
    source->updateActive();
    EXPECT_TRUE(source->isActive());
    // Activity is kept outside the state, hence the same snapshot before and after.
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
    // A lap reads length, start, end: the second runs from 10 to 30 and takes 20.
    const std::vector<vlx::LogDataLap> laps = {{10, 0, 10}, {20, 10, 30}};
    source->setLaps(laps);
    const auto table = source->lapInfoForChannels();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(counting->refreshes, 1);
    // The tables are compared by content. An equal one is dropped, which spares the channels the
    // question whether they need a refresh.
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
                // The source is never opened, so its other lists are empty and the joined list
                // must have the size of the added one. A reader that saw a state half changed
                // would catch the two apart.
                const auto state = source->acquireState();
                // A published state never changes: its lists agree with each other.
                EXPECT_EQ(state->allChannels.size(), state->addedChannels.size());
                // One channel gives two names, its own and its id text.
                EXPECT_LE(state->names.size(), 2u);
            }
        });
    }
    for (int i = 0; i < 10000; ++i) {
        // Copying and publishing must happen under one exclusive hold. Otherwise a change
        // published by another writer between the two steps would be lost.
        kelm::RwMutexGuard guard(source->rwMutex(), true);
        auto state = source->copyState();
        // Alternates between no channel and one, so that the size really changes from round to
        // round.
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
    // With the source inactive, opening it queues no limits, and no worker touches the channels
    // while the test looks at them.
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
    // Three names, Speed, Early and Late, and three id texts, because the last two channels share
    // theirs.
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
    // Closed before the source is opened. Its 1000 ns would win over the 5000 of the other
    // channel, but a cancelled channel does not take part.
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
    // The open override worked on a copy that was thrown away, so even the state pointer is the
    // same.
    EXPECT_EQ(source->acquireState(), before);
    EXPECT_EQ(source->filePath(), kelm::String());
}

TEST(LogDataSourceBase, CloseRunsUnderTheLockAndEmptiesTheParameters)
{
    auto source = kelm::makeRC<TestSource>();
    source->add(L"Speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    {
        // The block ends the exclusive hold before closeFile, which takes the lock itself.
        kelm::RwMutexGuard guard(source->rwMutex(), true);
        auto state = source->copyState();
        // Set to an empty list and not left null, so that the null after closing can come from
        // closeFile alone.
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
    // Declared outside the block, so this reference keeps the channel alive when the source's last
    // one goes at its end.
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

namespace {

// Tells when it ends, and whether its channel could hold it while it was ending.
class EndingSource : public TestSource
{
public:
    // The results go into variables of the test by reference, because the object itself is gone
    // when they are read.
    EndingSource(bool& ended, bool& heldWhileEnding) : m_ended(ended), m_heldWhileEnding(heldWhileEnding) {}
    ~EndingSource() override { m_ended = true; }

    kelm::RCPtr<vlx::LogChannel> watched;

protected:
    void onFinalRelease() override
    {
        // Asked before the inherited hook closes the channels, so a refusal here comes from the
        // source's ending and not from a closed channel. A granted hold would be counted on an
        // object that is about to be destroyed.
        m_heldWhileEnding = watched && watched->holdSource();
        TestSource::onFinalRelease();
    }

private:
    bool& m_ended;
    bool& m_heldWhileEnding;
};

} // namespace

// A channel's hold on its source keeps the source past its other holders, and the last hold
// ends it; a source already ending cannot be held again (counting it back up would end it twice).
TEST(LogDataSourceBase, AHeldSourceOutlivesItsOtherHoldersAndAnEndingOneIsNotHeld)
{
    bool ended = false;
    // Starts as true, so the false expected at the end also proves that the hook ran.
    bool heldWhileEnding = true;
    kelm::RCPtr<vlx::LogChannel> kept;
    auto source = kelm::makeRC<EndingSource>(ended, heldWhileEnding);
    kept = source->add(L"Speed");
    source->addChannel(kept);
    source->watched = kept;
    // For comparing addresses after the test has dropped its own reference.
    const vlx::LogDataSource* const raw = source.get();
    {
        const auto held = kept->holdSource();
        ASSERT_EQ(held.get(), raw);
        // Drops the test's reference while held still counts. The destructor must wait for the end
        // of this block.
        source = nullptr;
        EXPECT_FALSE(ended) << "the channel's hold keeps the source";
        EXPECT_EQ(kept->holdSource().get(), raw);
    }
    EXPECT_TRUE(ended) << "the last hold ended the source";
    EXPECT_FALSE(heldWhileEnding);
    EXPECT_EQ(kept->holdSource(), nullptr);
    EXPECT_EQ(kept->dataSource(), nullptr);
}

// A channel someone still holds after its source went never reaches the freed source.
TEST(LogDataSourceBase, AChannelKeptPastItsSourceNoLongerReachesIt)
{
    kelm::RCPtr<vlx::LogChannel> kept;
    {
        auto source = kelm::makeRC<TestSource>();
        kept = source->add(L"Speed");
        source->addChannel(kept);
        ASSERT_EQ(kept->dataSource(), source.get());
    }
    EXPECT_EQ(kept->dataSource(), nullptr);
    // Each of these reached the source through the channel's pointer.
    EXPECT_TRUE(kept->unitSystem());
    // Without a source these requests have nobody to go to and must simply return.
    kept->requestLimits();
    kept->queueOwnLimits();
    kept->cancelOwnLimits();
    kept->adoptUnits(kelm::units::UnitID(kelm::String(L"Speed:km/h")));
    // Taking a channel's lock looks at the source's lock to check the order of the two, so this
    // path must cope with a source that is gone as well.
    const std::lock_guard lock(*kept);
}

// updateActive, from the state the steps leave the source in.
TEST(LogDataSourceBase, UpdateActiveCases)
{
    // One row gives the flags before updateActive and the effects expected from it. The list
    // inMemory holds the whole expected sequence of setDataInMemory calls, and empty means none.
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
    // An active source stays active while it is not suspended, even when closing, and an inactive
    // one that is suspended stays as it is; both leave no trace. The last row is the odd one:
    // closing forbids the activation, and the steps of a deactivation run although the source was
    // inactive already, hence {false} and the cancelled limits.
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
        // The hook is called by hand to mark the source as closing while the test still holds it.
        // The real one would come with the last release.
        if (c.closing)
            source->runReleaseHook();
        // Opening, the preparation and the hook may all have left entries. They are cleared so
        // that the counts below belong to the one updateActive under test.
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
        // The slots may reach locks of their own, so they are called after the source has let go
        // of its lock.
        EXPECT_FALSE(source->lockedWhileQueueing);
        EXPECT_EQ(source->acquireState(), before);
    }
}

TEST(LogDataSourceBase, ActivationComputesTheDistanceLimitsAndIndexAtOnce)
{
    auto source = kelm::makeRC<LimitsRecordingSource>();
    std::vector<vlx::Sample> metres;
    // Values 0, 0.5 and so on up to 639 * 0.5 = 319.5, the maximum expected below.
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
    // Queued limits are just recorded by this kind of source, so limits that exist now were
    // computed inside updateActive itself.
    EXPECT_TRUE(hasLimits(*distance));
    EXPECT_DOUBLE_EQ(distance->info()->computedMaximum, 319.5);
    EXPECT_TRUE(distance->info()->hasFlag(vlx::LogChannelInfo::LimitsRequested));
    EXPECT_TRUE(distance->hasPositionIndex());
    // The value 100.0 belongs to sample 200 and the hint is 192. The index is coarser than the
    // samples, and a hint is a place to start searching from, not the answer.
    EXPECT_EQ(distance->positionHint(kelm::NumberValue::fromDouble(100.0)), 192);
}

TEST(LogDataSourceBase, FlagSettersAndInfoUnderTheLock)
{
    auto source = kelm::makeRC<TestSource>();
    EXPECT_TRUE(source->isStreaming());
    source->setStreamingFlag(false);
    EXPECT_FALSE(source->isStreaming());
    EXPECT_EQ(source->streamed, std::vector<bool>{false});
    // The override runs while the source holds its lock exclusively, so it must not take the lock
    // of a channel.
    EXPECT_TRUE(source->streamingHeldExclusive);

    EXPECT_EQ(source->lapStartBeacon(), 0);
    EXPECT_TRUE(source->changeLapStartBeacon(3));
    // The result tells whether anything changed, so the same value a second time gives false.
    EXPECT_FALSE(source->changeLapStartBeacon(3));
    EXPECT_EQ(source->lapStartBeacon(), 3);

    source->duration = 42;
    vlx::LogDataSourceInfo info;
    source->readInfo(info);
    // The information is gathered under a shared hold, beside other readers.
    EXPECT_TRUE(source->sharedHoldInGetInfo);
    EXPECT_EQ(info.logDuration, 42);
    // The beacon 3 set above does not appear here: lapStartBeacon and the field that getInfo fills
    // are separate values.
    EXPECT_EQ(info.lapStartBeacon, 0xFF) << "what getInfo leaves keeps the caller's preset";
    EXPECT_EQ(info.valid, 1);
    EXPECT_FALSE(source->rwMutex().isHeldByCurrentThread());
}

TEST(LogDataSourceBase, MarkersCutTheLapTable)
{
    auto source = kelm::makeRC<TestSource>();
    source->duration = 100;
    source->beacon = 1;
    // Works without opening. The duration and the beacon come from getInfo, and the missing
    // markers give one lap from 0 to 100.
    source->rebuildLapInfo();
    const auto whole = source->lapInfoForChannels();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->count(), 1) << "without markers one lap of the log";
    EXPECT_EQ(whole->generation(), 0);

    vlx::LogDataMarkerList markers(2);
    markers[0].time = 30;
    // The kind equals the reported beacon, so both markers start a lap: 0 to 30, 30 to 70 and 70
    // to 100.
    markers[0].kind = 1;
    markers[1].time = 70;
    markers[1].kind = 1;
    source->setMarkers(markers);
    const auto marked = source->markerInfo();
    ASSERT_NE(marked, nullptr);
    // Computed by setMarkers as the distance from the previous lap start, 70 - 30.
    EXPECT_EQ(marked->markers()[1].lapTime, 40) << "the markers' lap times are computed";
    const auto laps = source->lapInfoForChannels();
    EXPECT_EQ(laps->count(), 3);
    EXPECT_EQ(laps->generation(), 1);
    EXPECT_EQ(laps->logDuration(), 100);
    EXPECT_EQ(source->lapRange(1), (std::pair<std::int64_t, std::int64_t>{30, 70}));
    // An index past the last lap gives an empty range and no error.
    EXPECT_EQ(source->lapRange(5), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_FALSE(source->rwMutex().isHeldByCurrentThread());
}

TEST(LogDataSourceBase, ChangedLapTablesMoveOnAndKeepTheDuration)
{
    auto source = kelm::makeRC<TestSource>();
    source->duration = 50;
    // No table exists yet, so there is no range either, although the duration is known.
    EXPECT_EQ(source->lapRange(0), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    source->setLaps({{10, 0, 10}});
    const auto first = source->lapInfoForChannels();
    EXPECT_EQ(first->generation(), 0);
    EXPECT_EQ(first->logDuration(), 50);
    // Changed to show where the duration of the next table comes from: setLaps takes the 50 of the
    // current table and does not ask getInfo again.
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
    // With no host and no channels in the state there is nobody to tell, and the null channel must
    // pass through untouched.
    alone->channelChanged(nullptr);
    alone->channelUnitsChanged(nullptr);

    RecordingHost host;
    host.built = kelm::makeRC<vlx::MathInfo>();
    host.cached = kelm::makeRC<vlx::MathInfo>();
    host.path = L"/logs/hosted.stf";
    // The lap 3 to 10 differs from the source's own laps set below, so the range shows which table
    // answered.
    host.laps = kelm::makeRC<vlx::LogDataLapInfo>(std::vector<vlx::LogDataLap>{{7, 3, 10}}, 10);
    auto units = std::make_shared<const kelm::units::UnitsModel>();
    host.cached->setUnits(units);
    auto hosted = kelm::makeRC<TestSource>(&host);
    EXPECT_EQ(hosted->mathInfo(), host.cached);
    EXPECT_EQ(hosted->buildMathInfo(), host.built);
    // The units come from the cached math information. Without a host the source falls back to the
    // built-in ones.
    EXPECT_EQ(hosted->unitSystem(), units);
    EXPECT_EQ(hosted->hostFilePath(), kelm::String(L"/logs/hosted.stf"));
    hosted->setLaps({{1, 0, 1}, {2, 1, 3}});
    EXPECT_EQ(hosted->lapRange(0), (std::pair<std::int64_t, std::int64_t>{3, 10})) << "the host's laps win";

    // Not part of the state, unlike the listener: a channel may report a change without being
    // listed itself.
    auto speed = kelm::makeRC<MemoryChannel>(reals({1}), hosted.get(), L"Speed");
    auto listener = hosted->add(L"Listener");
    ASSERT_TRUE(hosted->openFile(L"/logs/hosted.stf"));
    hosted->channelChanged(speed.get());
    hosted->channelUnitsChanged(speed.get());
    // Exactly one: opening a source without proxies reports no change to the host.
    EXPECT_EQ(host.channelChanges, 1);
    EXPECT_EQ(host.lastChanged, speed.get());
    EXPECT_EQ(host.unitsChanges, 1);
    // The listener gets the same call for a change of the channel and for a change of its units,
    // and so records the pointer twice, whereas the host counts the two apart.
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
    // Linked to the information that the raw channel has now. Opening must turn this into a link
    // to the channel, because setInfo later replaces the information.
    derivedInfo->setSourceChannel(raw->info());
    auto derived = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Derived");
    derived->setInfo(derivedInfo);
    source->pending.push_back(derived);
    auto proxy = kelm::makeRC<MemoryChannel>(reals({0, 1, 2}), source.get(), L"Proxy");
    vlx::PositionIndex index{{kelm::NumberValue::fromDouble(1.0), 1}};
    // An index made by hand, which opening must drop; otherwise the proxy could answer positions
    // from samples it no longer has.
    proxy->setPositionIndex(index);
    source->proxies = {proxy};

    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    // One change for the one proxy. The raw and the derived channel are not reported.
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
    // The stream is a temporary, so the file is written and closed at the end of this statement
    // and its time is settled before it is read.
    std::ofstream(file) << "log";
    const kelm::String path(file.string());

    auto source = kelm::makeRC<TestSource>();
    EXPECT_TRUE(source->loggedDate().isEmpty());
    EXPECT_TRUE(source->logDate().isEmpty()) << "no notes and no file";
    source->setSuspended(true);
    source->updateActive();
    ASSERT_TRUE(source->openFile(path));
    // Only logDate falls back to the time of the file; loggedDate keeps to the notes.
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
    // Stands in for a notes document. Either date may stay empty, and the source decides which one
    // counts.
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
    // The date of creation serves logDate, but not loggedDate. Once a logged date exists, it comes
    // first in both.
    EXPECT_TRUE(source->loggedDate().isEmpty());
    EXPECT_EQ(source->logDate(), (kelm::DateTime{2460000, 5}));
    source->logged = {2460001, 7};
    EXPECT_EQ(source->loggedDate(), (kelm::DateTime{2460001, 7}));
    EXPECT_EQ(source->logDate(), (kelm::DateTime{2460001, 7}));
}

TEST(LogDataSourceBase, ChannelsWithoutLimitsAndSaving)
{
    auto source = kelm::makeRC<TestSource>();
    // With no channel at all there is none that lacks limits.
    EXPECT_FALSE(source->hasChannelsWithoutLimits());
    auto speed = source->add(L"Speed");
    source->setSuspended(true);
    source->updateActive();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    // Opened while inactive, so nothing was queued and the channel is still without limits.
    EXPECT_TRUE(source->hasChannelsWithoutLimits());
    speed->setLimits(1, 3, 2, 0.5, 0, true);
    EXPECT_FALSE(source->hasChannelsWithoutLimits());
    EXPECT_EQ(source->aclInterface(), nullptr);
    // The list follows the keys of the name map, so one channel appears twice.
    EXPECT_EQ(source->channelInfos(), (std::vector<std::shared_ptr<vlx::LogChannelInfo>>{speed->info(), speed->info()}))
        << "by name and by id text";
}

// Without the overrides of the limits slots: the process's scheduler and its workers.
TEST(LogDataSourceThread, LimitsAreQueuedOnlyForAnOpenActiveSource)
{
    auto source = kelm::makeRC<TestSource>();
    // Not in the state and not in pending; it is passed to queueLimits by hand, and its name is
    // used by no other test.
    auto idle = kelm::makeRC<MemoryChannel>(reals({1, 2}), source.get(), L"Limits Idle Channel");
    source->queueLimits(idle);
    EXPECT_FALSE(limitsRecorded(L"Limits Idle Channel")) << "not open";

    auto speed = source->add(L"Limits Open Channel");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    // A new source is active although suspended, so opening is enough to have the limits computed.
    waitFor([&] { return hasLimits(*speed); });
    EXPECT_FALSE(source->rwMutex().isHeldByCurrentThread());

    source->setSuspended(true);
    source->updateActive();
    ASSERT_FALSE(source->isActive());
    source->queueLimits(idle);
    EXPECT_FALSE(limitsRecorded(L"Limits Idle Channel")) << "inactive and suspended";
    // No updateActive follows: the source is still inactive, but no longer suspended, and that is
    // enough for the request to be taken.
    source->setSuspended(false);
    source->queueLimits(idle);
    waitFor([&] { return hasLimits(*idle); });
    // The destructor waits only for the channels in pending. This one is not among them, so the
    // test must wait for its task to end before the source and the channel go.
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
                // A look-up that meets a change gives either the earlier or the later state, so
                // both answers are right and any other channel is wrong.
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
    // Each of the 2000 rounds adds once and removes once, and both ask the host.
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

    // Holds just the first caller. Later reads find entered set and go through at once, so the
    // worker is stopped a single time. The condition in the wait also covers a gate that was
    // opened beforehand.
    void enterAndWait()
    {
        std::unique_lock hold(lock);
        if (entered)
            return;
        entered = true;
        changed.notify_all();
        changed.wait(hold, [this] { return go; });
    }
    // Limited to ten seconds, so a worker that never comes gives false and a failing test, not one
    // that hangs.
    bool waitEntered()
    {
        std::unique_lock hold(lock);
        return changed.wait_for(hold, 10s, [this] { return entered; });
    }
    void open()
    {
        // The flag changes under the lock, so a worker between checking it and falling asleep
        // cannot miss the call that wakes it.
        const std::lock_guard hold(lock);
        go = true;
        changed.notify_all();
    }
};

// A source that serves its channel's samples itself, as a file's data channels are served;
// its first read holds the worker until the gate opens.
class ServingSource : public test::QuietLogDataSource
{
public:
    ServingSource(WorkerGate& gate, std::int64_t count) : m_gate(gate), m_values(static_cast<std::size_t>(count), 2.5) {}
    // Set first, before the members go, so a channel that checks the flag keeps away from the
    // source from here on.
    ~ServingSource() override { m_gate.destroyed.store(true); }

    std::int64_t readSamples(std::uint32_t, vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        m_gate.enterAndWait();
        // A negative start is read as 0, because the cast to an unsigned type would turn it into a
        // huge index.
        const auto first = static_cast<std::size_t>(std::max<std::int64_t>(block.startIndex, 0));
        std::size_t written = 0;
        // Three bounds apply: the number asked for, the room in the block and the samples left.
        // With 100000 samples, a read of 64 from 99990 writes 10 and sets nextIndex to 100000. A
        // start past the end writes nothing.
        while (written < block.elementCount && written < block.values.size() && first + written < m_values.size()) {
            block.values[written] = vlx::Sample::real(m_values[first + written]);
            ++written;
        }
        nextIndex = static_cast<std::int64_t>(first + written);
        return static_cast<std::int64_t>(written);
    }

    // The source holds its channel here, while the channel gets a plain pointer back, so the two
    // do not keep each other alive.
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
        // Checked before the source is used. A read after its end is counted in the gate, which
        // still exists, and returns no samples without touching the source.
        if (m_gate.destroyed.load()) {
            ++m_gate.lateCalls;
            nextIndex = block.startIndex;
            return 0;
        }
        return dataSource()->readSamples(0, block, nextIndex);
    }

private:
    // Static because it is called for the base class, before this object's own members exist.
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
    // Declared first and so destroyed last: the source, the channel and the worker all refer to
    // it.
    WorkerGate gate;
    auto source = kelm::makeRC<ServingSource>(gate, 100000);
    auto channel = kelm::makeRC<ServedChannel>(source.get(), gate, 100000);
    source->served = channel;
    ASSERT_TRUE(source->openFile(L"/logs/served.stf"));
    const bool entered = gate.waitEntered();
    // Opened before the assertion, which leaves the test on failure. A worker that came late would
    // otherwise stay in the gate while the source's end waits for it.
    if (!entered)
        gate.open();
    ASSERT_TRUE(entered) << "no worker read the channel";

    std::atomic<bool> released{false};
    std::thread releaser([&] {
        // The last reference goes on this extra thread, since the release has to block until the
        // gate opens and the test must stay free to open it.
        source = nullptr;
        released.store(true);
    });
    // Time for a release that does not wait to get through and be noticed.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(released.load()) << "the release returned while the worker was inside the source";
    gate.open();
    releaser.join();
    EXPECT_TRUE(gate.destroyed.load());
    EXPECT_TRUE(channel->isClosed());
    EXPECT_FALSE(hasLimits(*channel)) << "a cancelled computation stores nothing";
    // A read that comes too late needs a moment to show up in the counter.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(gate.lateCalls.load(), 0) << "the worker read through a destroyed source";
}

namespace {

kelm::RCPtr<MemoryChannel> named(const kelm::String& name)
{
    // No source is given: the reindex tests work on a state alone, where a channel needs no more
    // than a name, a rate and an id.
    return kelm::makeRC<MemoryChannel>(reals({1}), nullptr, name);
}

std::vector<kelm::String> namesWithoutIds(const vlx::ChannelsStateImpl& state)
{
    std::vector<kelm::String> out;
    for (const auto& name : state.names) {
        // Id texts begin with these two characters and share the list with the names proper.
        if (!name.starts_with(L"~{"))
            out.push_back(name);
    }
    return out;
}

} // namespace

// One channel of one name in every list, filled from the last list of the enumeration order to
// the first: the order and which of them the name reaches come from the lists alone.
TEST(ChannelsStateReindex, EnumerationOrderGivesTheNameToTheFirst)
{
    vlx::ChannelsStateImpl state;
    // The pointers lead into the state above, so filling through them fills its lists. The null
    // entry marks the one place that holds a single channel and not a list.
    std::vector<std::pair<vlx::ChannelList*, kelm::RCPtr<MemoryChannel>>> lists = {
        {&state.addedChannels, named(L"Same")},     {&state.mathsSet1Channels, named(L"Same")},
        {nullptr, named(L"Same")},                   // the calculated distance
        {&state.derivedChannels, named(L"Same")},   {&state.fileMathsChannels, named(L"Same")},
        {&state.dataChannels, named(L"Same")},      {&state.internalChannels, named(L"Same")},
        {&state.mathsSet2Channels, named(L"Same")}, {&state.mathsSet3Channels, named(L"Same")},
        {&state.proxyChannels, named(L"Same")},
    };
    for (auto& [list, channel] : lists) {
        if (list)
            list->push_back(channel);
        else
            state.calculatedDistanceChannel = channel;
    }
    state.reindex();

    vlx::ChannelList expected;
    // Walked backwards, because the table runs from the last list of the order to the first.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
        expected.push_back(it->second);
    EXPECT_EQ(state.allChannels, expected);
    EXPECT_EQ(state.byName.at(L"Same"), lists.back().second) << "a proxy before everything";
    for (const auto& [list, channel] : lists) {
        EXPECT_EQ(state.byName.at(channel->idText()), channel);
        EXPECT_EQ(state.byId.at(channel->identifier()), channel);
    }
    EXPECT_EQ(state.names.size(), 11u) << "the name and ten id texts";

    // Re-indexing a copy without the proxy hands the name on to the next in order.
    auto copy = state.copy();
    // Only the copy loses its proxy. The id text of that channel must vanish from the copy's map
    // and the state must keep its own.
    copy->proxyChannels.clear();
    copy->reindex();
    EXPECT_EQ(copy->byName.at(L"Same"), lists[8].second) << "then the third maths set";
    EXPECT_EQ(copy->byName.count(lists.back().second->idText()), 0u);
    EXPECT_EQ(state.byName.at(L"Same"), lists.back().second) << "the copy shares nothing it changes";
}

TEST(ChannelsStateReindex, NamesSortWithoutRegardToCase)
{
    vlx::ChannelsStateImpl state;
    for (const wchar_t* name : {L"gamma", L"Delta", L"beta", L"Alpha", L"alpha b"})
        state.dataChannels.push_back(named(name));
    state.reindex();
    // Sorted by character codes, Delta would come before alpha b. Without case, Alpha comes before
    // alpha b as the shorter of the two.
    const std::vector<kelm::String> expected = {L"Alpha", L"alpha b", L"beta", L"Delta", L"gamma"};
    EXPECT_EQ(namesWithoutIds(state), expected);
    EXPECT_EQ(state.names.size(), 10u);
    // Covers the whole list with the id texts in it, by the comparison that searches without case
    // depend on.
    EXPECT_TRUE(std::is_sorted(state.names.begin(), state.names.end(),
                               [](const kelm::String& l, const kelm::String& r) { return l.CmpNoCase(r) < 0; }));

    // Names that differ in case only are two keys: each keeps its channel.
    vlx::ChannelsStateImpl cased;
    auto lower = named(L"speed");
    auto upper = named(L"Speed");
    cased.dataChannels = {lower, upper};
    cased.reindex();
    EXPECT_EQ(cased.byName.at(L"speed"), lower);
    EXPECT_EQ(cased.byName.at(L"Speed"), upper);
    EXPECT_EQ(namesWithoutIds(cased).size(), 2u);
}

namespace {

struct TimedChannel
{
    const wchar_t* name;
    std::uint8_t kind;
    std::int64_t interval;   // for a fixed rate: its period; for the others the rate's value
    bool enabled;
    bool cancelled;
};

kelm::RCPtr<MemoryChannel> timed(const TimedChannel& spec)
{
    auto channel = named(spec.name);
    auto info = vlx::LogChannelInfo::clone(*channel->info());
    // A positive fixed interval becomes a real period in nanoseconds. In the other cases the
    // number goes in as a bare value, so a variable rate with 500 looks short and must still be
    // passed over.
    if (spec.kind == vlx::RateSpec::Fixed && spec.interval > 0) {
        info->rate = vlx::RateSpec::fromNanoseconds(spec.interval);
    } else {
        info->rate = vlx::RateSpec::ofKind(spec.kind);
        info->rate.value = spec.interval;
    }
    if (spec.enabled)
        info->flags |= vlx::LogChannelInfo::Enabled;
    else
        info->flags &= ~vlx::LogChannelInfo::Enabled;
    channel->setInfo(info);
    // Closed after the information is set, so a cancelled channel differs from a usable one in
    // this point alone.
    if (spec.cancelled)
        channel->close();
    return channel;
}

} // namespace

// The timing channel: enabled, uncancelled, fixed-rate channels in key order, a later one only
// when strictly shorter.
TEST(ChannelsStateReindex, TimingChannelCases)
{
    using R = vlx::RateSpec;
    struct Case
    {
        const char* what;
        std::vector<TimedChannel> channels;
        const wchar_t* timing;   // null: none
        std::int64_t interval;
    };
    // The row with equal intervals lists B before A and expects A: the order of the keys decides,
    // not that of the list. In the last two rows the interval 10 would win if cancelled or
    // disabled channels counted.
    const Case cases[] = {
        {"no channel", {}, nullptr, 1000000},
        {"only a disabled one", {{L"A", R::Fixed, 500, false, false}}, nullptr, 1000000},
        {"only a cancelled one", {{L"A", R::Fixed, 500, true, true}}, nullptr, 1000000},
        {"a variable rate", {{L"A", R::Variable, 500, true, false}}, nullptr, 1000000},
        {"a burst rate", {{L"A", R::Burst, 500, true, false}}, nullptr, 1000000},
        {"one fixed", {{L"A", R::Fixed, 2000, true, false}}, L"A", 2000},
        {"equal intervals: the first key", {{L"B", R::Fixed, 1000, true, false}, {L"A", R::Fixed, 1000, true, false}}, L"A", 1000},
        {"a later key that is shorter", {{L"A", R::Fixed, 5000, true, false}, {L"B", R::Fixed, 1000, true, false}}, L"B", 1000},
        {"the shortest cancelled", {{L"A", R::Fixed, 5000, true, false}, {L"B", R::Fixed, 10, true, true}}, L"A", 5000},
        {"the shortest disabled", {{L"A", R::Fixed, 5000, true, false}, {L"B", R::Fixed, 10, false, false}}, L"A", 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlx::ChannelsStateImpl state;
        // Leftovers that must not survive. Where no channel qualifies, reindex has to reset both
        // to none and 1000000 and not just leave them.
        state.timingInterval = 77;   // what a copy of an earlier state carries
        state.timingChannel = named(L"Earlier");
        for (const auto& spec : c.channels)
            state.dataChannels.push_back(timed(spec));
        state.reindex();
        if (c.timing) {
            ASSERT_NE(state.timingChannel, nullptr);
            EXPECT_EQ(state.timingChannel->name(), kelm::String(c.timing));
        } else {
            EXPECT_EQ(state.timingChannel, nullptr);
        }
        EXPECT_EQ(state.timingInterval, c.interval);
    }
}

TEST(LogDataSourceBase, MatchNameTakesTheCandidatesInTheirOrder)
{
    auto source = kelm::makeRC<TestSource>();
    auto alpha = source->add(L"Alpha");
    auto beta = source->add(L"Beta");
    source->setSuspended(true);
    source->updateActive();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_EQ(source->matchName({L"BETA", L"alpha"}), kelm::String(L"Beta")) << "the first candidate wins, not the first name";
    EXPECT_EQ(source->findFirstChannel({L"gamma", L"aLPHA"}), alpha);
    // No candidates give the same answers as candidates that match nothing.
    EXPECT_EQ(source->matchName({}), kelm::String());
    EXPECT_EQ(source->findFirstChannel({}), nullptr);
    // Id texts are names too, and compared without case as well.
    const kelm::String lowered = beta->idText().Lower();
    EXPECT_EQ(source->matchName({lowered}), beta->idText());
    EXPECT_EQ(source->findFirstChannel({lowered}), beta);
    EXPECT_EQ(source->findChannel(lowered), nullptr) << "findChannel itself is exact";
}

namespace {

// A channel whose every slot that the source calls takes the channel's lock, as the real
// kinds do: called while the thread holds its source's lock exclusively, it throws.
class LockingChannel : public MemoryChannel
{
public:
    using MemoryChannel::MemoryChannel;

    vlx::MathParseResult compile() override
    {
        touch("compile");
        return {};
    }
    bool onChannelChanged(vlx::LogChannel*) override
    {
        touch("onChannelChanged");
        return false;
    }
    bool needsRefresh() override
    {
        touch("needsRefresh");
        return false;
    }
    void clearInputs() override { touch("clearInputs"); }
    void resetEvaluation() override { touch("resetEvaluation"); }

    std::vector<std::string> calls;

private:
    void touch(const char* what)
    {
        // The channel is its own lock. The call is recorded after the lock is taken, so a call
        // that throws leaves no entry and is missing from the list checked at the end.
        const std::lock_guard lock(*this);
        calls.emplace_back(what);
    }
};

} // namespace

// Every operation of the source that reaches its channels does so after it released its lock:
// a channel lock taken under it would throw "Lock ordering violation".
TEST(LogDataSourceBase, ChannelOperationsRunAfterTheSourcesLockIsReleased)
{
    RecordingHost host;
    auto source = kelm::makeRC<LimitsRecordingSource>(&host);
    // Inactive at first, so compiling and the distance limits come with the later updateActive and
    // are tested as a step of their own.
    source->setSuspended(true);
    source->updateActive();
    auto raw = kelm::makeRC<LockingChannel>(reals({1, 2, 3}), source.get(), L"Raw");
    auto derived = kelm::makeRC<LockingChannel>(reals({1, 2}), source.get(), L"Derived");
    auto derivedInfo = vlx::LogChannelInfo::clone(*derived->info());
    // Gives the opening a link to bind, which is one of the steps that must not run under the
    // source's lock.
    derivedInfo->setSourceChannel(raw->info());
    derived->setInfo(derivedInfo);
    std::vector<vlx::Sample> metres;
    for (int i = 0; i < 100; ++i)
        metres.push_back(vlx::Sample::real(i));
    auto distance = kelm::makeRC<LockingChannel>(metres, source.get(), L"Distance");
    auto proxy = kelm::makeRC<LockingChannel>(reals({4}), source.get(), L"Proxy");
    source->pending = {raw, derived, distance};
    source->proxies = {proxy};
    source->distance = distance;

    ASSERT_NO_THROW(source->openFile(L"/logs/a.stf")) << "source links bound, proxies invalidated";
    EXPECT_FALSE(proxy->calls.empty());
    ASSERT_NO_THROW(source->channelChanged(raw.get()));
    ASSERT_NO_THROW(source->channelUnitsChanged(raw.get()));
    // Publishes a new lap table, after which the channels are asked whether they need a refresh.
    // An equal table would ask nothing and test nothing.
    ASSERT_NO_THROW(source->setLaps({{5, 0, 5}}));
    ASSERT_NO_THROW(source->setSuspended(false));
    ASSERT_NO_THROW(source->updateActive()) << "compiled, distance limits and index";
    EXPECT_TRUE(distance->hasPositionIndex());
    ASSERT_NO_THROW(source->setSuspended(true));
    ASSERT_NO_THROW(source->updateActive()) << "evaluations reset";
    ASSERT_NO_THROW(source->addChannel(kelm::makeRC<LockingChannel>(reals({1}), source.get(), L"Added")));
    ASSERT_NO_THROW(source->closeFile()) << "inputs cleared";
    EXPECT_FALSE(source->lockedWhileQueueing);

    const std::vector<std::string> expected = {"onChannelChanged", "needsRefresh", "compile", "resetEvaluation", "clearInputs"};
    // Each kind of call must have reached the raw channel at least once; their order and number
    // are left open. Without this the checks for no exception would also pass if the source called
    // nobody.
    for (const auto& what : expected)
        EXPECT_NE(std::find(raw->calls.begin(), raw->calls.end(), what), raw->calls.end()) << what;
    EXPECT_EQ(derived->info()->sourceChannel(), raw->info());
}

// Readers take their snapshots while another thread holds the source's lock exclusively.
TEST(LogDataSourceThread, ReadersNeverWaitForTheSourcesLock)
{
    RecordingHost host;
    auto source = kelm::makeRC<TestSource>(&host);
    auto speed = source->add(L"Speed");
    source->setSuspended(true);
    source->updateActive();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));

    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool readsDone = false;
    bool letGo = false;
    std::thread writer([&] {
        kelm::RwMutexGuard guard(source->rwMutex(), true);
        std::unique_lock hold(lock);
        held = true;
        changed.notify_all();
        // Waiting gives back the small mutex but keeps the source's lock, so the readers run
        // against a real exclusive hold. After five seconds the thread ends by itself.
        changed.wait_for(hold, 5s, [&] { return letGo; });
    });
    {
        std::unique_lock hold(lock);
        // The reader starts only once the lock is really held.
        changed.wait(hold, [&] { return held; });
    }
    std::thread reader([&] {
        std::vector<kelm::RCPtr<vlx::LogChannel>> all;
        source->channels(all);
        // Evaluated up to the first wrong answer. Two names and two informations are expected for
        // the one channel, as its id text counts too.
        const bool right = source->acquireState() != nullptr && source->findChannel(L"Speed") == speed
                           && source->findChannelById(speed->identifier()) == speed
                           && source->matchName({L"SPEED"}) == kelm::String(L"Speed") && source->channelNames().size() == 2
                           && source->channelInfos().size() == 2 && all.size() == 2 && source->distanceChannelOf() == nullptr
                           && source->filePath() == kelm::String(L"/logs/a.stf") && source->isActive() == false
                           && !source->hasChannelsWithoutLimits() == false;
        // The results do not matter here, just that the calls return while the lock is held.
        source->lapInfoForChannels();
        source->markerInfo();
        const std::lock_guard hold(lock);
        // A wrong answer leaves the flag false and so shows up as a timeout, which is why the
        // message names both causes.
        readsDone = right;
        changed.notify_all();
    });
    bool finished = false;
    {
        std::unique_lock hold(lock);
        // Two seconds are less than the five the writer holds on, so a reader that waits for the
        // lock cannot finish in time by accident.
        finished = changed.wait_for(hold, 2s, [&] { return readsDone; });
        letGo = true;
        changed.notify_all();
    }
    writer.join();
    reader.join();
    EXPECT_TRUE(finished) << "a reader waited for the writer, or read wrongly";
}

namespace {

// What a state holds, copied out, to compare with the state later.
struct StateContents
{
    // Copies the lists but holds the channels by reference. Equality therefore means the same
    // channels in the same order, not the same contents of a channel, and the parameters are
    // compared by pointer.
    explicit StateContents(const vlx::ChannelsStateImpl& state)
        : names(state.names), all(state.allChannels), data(state.dataChannels), added(state.addedChannels),
          timing(state.timingChannel), interval(state.timingInterval), parameters(state.parameters),
          revision(state.parametersRevision)
    {
        // The map is written out as a plain list. An unchanged map is walked in the same order
        // both times, so the lists can be compared directly.
        for (const auto& [key, channel] : state.byName)
            byName.emplace_back(key, channel);
        for (const auto& [id, channel] : state.byId)
            byId.push_back(channel);
    }
    bool operator==(const StateContents&) const = default;

    std::vector<kelm::String> names;
    vlx::ChannelList all;
    vlx::ChannelList data;
    vlx::ChannelList added;
    kelm::RCPtr<vlx::LogChannel> timing;
    std::int64_t interval;
    std::shared_ptr<const std::vector<vlx::MathLayerInput>> parameters;
    std::uint32_t revision;
    std::vector<std::pair<kelm::String, kelm::RCPtr<vlx::LogChannel>>> byName;
    vlx::ChannelList byId;
};

} // namespace

// Snapshots taken before each publication are as they were after it: every change went to a
// copy.
TEST(LogDataSourceBase, SnapshotsStayAsTheyWereTaken)
{
    auto source = kelm::makeRC<TestSource>();
    source->add(L"Speed");
    source->add(L"RPM", false);
    source->setSuspended(true);
    source->updateActive();
    const auto empty = source->acquireState();
    // The pattern of the whole test: keep a snapshot, copy its contents, let the source change,
    // then compare the snapshot with the copy.
    const StateContents emptyContents(*empty);
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_EQ(StateContents(*empty), emptyContents) << "opening";
    EXPECT_TRUE(empty->allChannels.empty());

    const auto opened = source->acquireState();
    const StateContents openedContents(*opened);
    auto extra = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Extra");
    source->addChannel(extra);
    EXPECT_EQ(StateContents(*opened), openedContents) << "adding";
    const auto withExtra = source->acquireState();
    const StateContents withExtraContents(*withExtra);
    source->removeChannel(extra);
    EXPECT_EQ(StateContents(*withExtra), withExtraContents) << "removing";
    {
        kelm::RwMutexGuard guard(source->rwMutex(), true);
        auto state = source->copyState();
        // One element and a new revision, so that both fields differ from what the earlier
        // snapshot holds.
        state->parameters = std::make_shared<const std::vector<vlx::MathLayerInput>>(1);
        state->parametersRevision = 3;
        source->publishState(std::move(state));
    }
    EXPECT_EQ(StateContents(*withExtra), withExtraContents) << "new parameters";
    const auto withParameters = source->acquireState();
    const StateContents parameterContents(*withParameters);
    source->closeFile();
    EXPECT_EQ(StateContents(*withParameters), parameterContents) << "closing";
    EXPECT_EQ(source->acquireState()->parameters, nullptr);
    // Closing publishes a state without parameters but with the same channels in the same order.
    EXPECT_EQ(source->acquireState()->allChannels, withParameters->allChannels);

    // The lap and marker snapshots too.
    source->setLaps({{5, 0, 5}});
    const auto laps = source->lapInfoForChannels();
    ASSERT_NE(laps, nullptr);
    source->setLaps({{5, 0, 5}, {6, 5, 11}});
    EXPECT_EQ(laps->count(), 1);
    vlx::LogDataMarkerList markers(1);
    markers[0].time = 3;
    source->setMarkers(markers);
    const auto marked = source->markerInfo();
    ASSERT_NE(marked, nullptr);
    // Changes the caller's list and sets it again. The table taken before must still say 3, so it
    // shares nothing with the list or with the new table.
    markers[0].time = 4;
    source->setMarkers(markers);
    EXPECT_EQ(marked->markers().size(), 1u);
    EXPECT_EQ(marked->markers()[0].time, 3);
}

// Opening: the override fills a copy under the exclusive lock with the open flag set; the
// copy is published and the path kept only on success.
TEST(LogDataSourceBase, OpeningFillsACopyUnderTheLock)
{
    class WatchingSource : public TestSource
    {
    public:
        using TestSource::TestSource;
        bool openSeen = false;
        bool heldExclusive = false;
        bool aCopy = false;
        int opens = 0;

    protected:
        bool open(const kelm::String& path, kelm::String* error, vlx::ChannelsStateImpl& state) override
        {
            ++opens;
            // The flag is set before the override runs, so an override can already treat its
            // source as open.
            openSeen = isOpen();
            heldExclusive = lockHeldHere();
            // Taking a snapshot works although this thread holds the exclusive lock. A different
            // address shows that the override fills a copy that no reader can see yet.
            aCopy = &state != acquireState().get();
            return TestSource::open(path, error, state);
        }
    };
    auto source = kelm::makeRC<WatchingSource>();
    auto speed = source->add(L"Speed");
    source->setSuspended(true);
    source->updateActive();
    const auto before = source->acquireState();
    ASSERT_TRUE(source->openFile(L"/logs/one.stf"));
    EXPECT_TRUE(source->openSeen);
    EXPECT_TRUE(source->heldExclusive);
    EXPECT_TRUE(source->aCopy);
    EXPECT_TRUE(before->allChannels.empty());
    EXPECT_EQ(source->findChannel(L"Speed"), speed);
    EXPECT_FALSE(source->rwMutex().isHeldByCurrentThread());

    kelm::String error = L"untouched";
    EXPECT_FALSE(source->openFile(L"/logs/two.stf", &error));
    EXPECT_EQ(source->opens, 1) << "an open source is not opened again";
    // The error text is optional, so the refusal must not write through the null pointer.
    EXPECT_FALSE(source->openFile(L"/logs/two.stf")) << "without an error text as well";
    EXPECT_EQ(source->filePath(), kelm::String(L"/logs/one.stf"));

    // Closed, it opens again; a failure after that keeps the path of the last open file.
    source->closeFile();
    source->failOpen = true;
    EXPECT_FALSE(source->openFile(L"/logs/three.stf", &error));
    EXPECT_FALSE(source->isOpen());
    // The path changes with a successful opening only: neither closing nor the failed attempt
    // touches it.
    EXPECT_EQ(source->filePath(), kelm::String(L"/logs/one.stf"));
    source->failOpen = false;
    EXPECT_TRUE(source->openFile(L"/logs/four.stf"));
    EXPECT_EQ(source->filePath(), kelm::String(L"/logs/four.stf"));
    EXPECT_TRUE(source->isOpen());
}

// Closing: the open flag goes, every channel of the state is cancelled (added ones too), the
// lists stay, and the activity follows the flags.
TEST(LogDataSourceBase, ClosingCancelsAddedChannelsAndDeactivates)
{
    auto source = kelm::makeRC<LimitsRecordingSource>();
    auto speed = source->add(L"Speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    auto extra = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Extra");
    source->addChannel(extra);
    ASSERT_TRUE(source->isActive()) << "a new source starts active although suspended";
    // Clears what opening left, so that the one false below is from closing.
    source->inMemory.clear();
    source->closeFile();
    EXPECT_FALSE(source->isOpen());
    EXPECT_TRUE(speed->isClosed());
    EXPECT_TRUE(extra->isClosed());
    EXPECT_EQ(source->findChannel(L"Extra"), extra);
    EXPECT_FALSE(source->isActive()) << "suspended: closing ends the activity";
    EXPECT_EQ(source->inMemory, std::vector<bool>{false});
    // Both channels of the state, the one from the file and the added one.
    EXPECT_EQ(source->cancelled.size(), 2u);
    EXPECT_TRUE(source->queued.empty());

    // A closed source queues no limits, whatever its activity.
    source->setSuspended(false);
    source->queued.clear();
    source->updateActive();
    EXPECT_TRUE(source->isActive());
    // This override records each request before any check, so the two entries show that
    // updateActive asks even when the source is closed. The check for an open source lies in the
    // base version.
    EXPECT_EQ(source->queued.size(), 2u) << "the slot is asked";
    auto fresh = kelm::makeRC<MemoryChannel>(reals({1, 2}), source.get(), L"Closed Source Limits");
    {
        kelm::RwMutexGuard guard(source->rwMutex(), true);
        // Called under the exclusive lock that the block above it takes.
        source->queueLimitsIfActive(fresh);
    }
    EXPECT_FALSE(limitsRecorded(L"Closed Source Limits")) << "but nothing reaches the scheduler";
}

TEST(LogDataSourceBase, LapTablesAndTheirRanges)
{
    auto source = kelm::makeRC<TestSource>();
    auto speed = source->add(L"Speed");
    source->setSuspended(true);
    source->updateActive();
    source->duration = 90;
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    const auto first = source->lapInfoForChannels();
    ASSERT_NE(first, nullptr) << "opening cut the first table";
    EXPECT_EQ(first->generation(), 0);
    // The index -1 stands for the whole log, which here equals lap 0 because the one lap covers
    // it.
    EXPECT_EQ(source->lapRange(-1), (std::pair<std::int64_t, std::int64_t>{0, 90})) << "the whole log";
    EXPECT_EQ(source->lapRange(0), (std::pair<std::int64_t, std::int64_t>{0, 90}));
    EXPECT_EQ(source->lapRange(1), (std::pair<std::int64_t, std::int64_t>{0, 0}));

    struct Step
    {
        const char* what;
        std::vector<vlx::LogDataLap> laps;
        bool published;
    };
    // Each row is compared with the table the row before it left. The fourth value of a lap holds
    // its split times, and a difference there alone is enough for a new table. Going to no laps is
    // a change, staying there is none.
    const Step steps[] = {
        {"two laps", {{30, 0, 30}, {60, 30, 90}}, true},
        {"the same two", {{30, 0, 30}, {60, 30, 90}}, false},
        {"one record differs", {{30, 0, 30}, {59, 30, 89}}, true},
        {"a split time differs", {{30, 0, 30, {10}}, {59, 30, 89}}, true},
        {"one lap fewer", {{30, 0, 30, {10}}}, true},
        {"no laps", {}, true},
        {"no laps again", {}, false},
    };
    auto* counting = static_cast<RefreshCounting*>(speed.get());
    std::int64_t generation = first->generation();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = source->lapInfoForChannels();
        const int refreshes = counting->refreshes;
        source->setLaps(step.laps);
        const auto after = source->lapInfoForChannels();
        if (step.published) {
            // Counts published tables only, so the generation ends at 5 after seven steps.
            ++generation;
            ASSERT_NE(after, before);
            EXPECT_EQ(after->laps(), step.laps);
            EXPECT_EQ(after->logDuration(), 90);
            EXPECT_EQ(counting->refreshes, refreshes + 1);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(counting->refreshes, refreshes);
        }
        EXPECT_EQ(after->generation(), generation);
    }
    source->rebuildLapInfo();
    // Rebuilding publishes again and replaces the empty table of the last step with one lap over
    // the log.
    EXPECT_EQ(source->lapInfoForChannels()->generation(), generation + 1);
    EXPECT_EQ(source->lapInfoForChannels()->count(), 1) << "cut again from no markers";
}

// The host's lap table stands in for the source's own, also when it has none.
TEST(LogDataSourceBase, HostWithoutLapsGivesNoLapRange)
{
    RecordingHost host;
    auto source = kelm::makeRC<TestSource>(&host);
    source->duration = 40;
    // The source cuts its own table, which stays hidden behind the host's missing one.
    source->rebuildLapInfo();
    EXPECT_EQ(source->lapInfoForChannels(), nullptr);
    EXPECT_EQ(source->lapRange(-1), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(source->lapTable(), nullptr);
}

// What a source tells its host, and that an absent host is simply skipped.
TEST(LogDataSourceBase, NotificationsReachTheHost)
{
    RecordingHost host;
    auto source = kelm::makeRC<TestSource>(&host);
    source->setSuspended(true);
    source->updateActive();
    auto speed = source->add(L"Speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    speed->setLimits(0, 10, 5, 1, 0, true);
    // The source was opened while inactive, so no worker adds a count of its own and the number is
    // exact.
    EXPECT_EQ(host.limits, 1);
    speed->setLimits(0, 10, 5, 1, 0, true);
    EXPECT_EQ(host.limits, 1) << "unchanged limits tell nobody";
    std::unique_ptr<vlx::PeakData> peak = std::make_unique<vlx::PeakData>();
    speed->setPeakData(peak);
    EXPECT_EQ(host.peaks, 1);
    source->addChannel(nullptr);
    source->removeChannel(nullptr);
    // Null changes nothing in the state, yet both calls ask for a recompute.
    EXPECT_EQ(host.recomputes, 2) << "with no channel the host is still asked";
    EXPECT_EQ(source->acquireState()->allChannels.size(), 1u);

    auto alone = kelm::makeRC<TestSource>();
    alone->setSuspended(true);
    alone->updateActive();
    auto lonely = alone->add(L"Lonely");
    ASSERT_TRUE(alone->openFile(L"/logs/b.stf"));
    lonely->setLimits(0, 10, 5, 1, 0, true);
    std::unique_ptr<vlx::PeakData> other = std::make_unique<vlx::PeakData>();
    lonely->setPeakData(other);
    alone->addChannel(nullptr);
    alone->channelLimitsChanged(lonely.get());
    alone->channelPeakDataChanged(lonely.get());
    // The second source has no host, so this one's counts must stand where they were.
    EXPECT_EQ(host.limits, 1);
    EXPECT_EQ(host.peaks, 1);
    EXPECT_EQ(host.recomputes, 2);
}

TEST(LogDataSourceBase, InfoOfASourceThatFillsNothing)
{
    // Overrides nothing, so the answers below are those of the bases alone.
    class Silent : public test::QuietLogDataSource
    {
    };
    auto source = kelm::makeRC<Silent>();
    vlx::LogDataSourceInfo info;
    source->readInfo(info);
    EXPECT_EQ(info.lapStartBeacon, 0xFF);
    EXPECT_EQ(info.valid, 1);
    EXPECT_EQ(info.channelCount, 0u);
    EXPECT_EQ(info.mathsChannelCount, 0u);
    EXPECT_EQ(info.logDuration, 0);
    EXPECT_FALSE(source->openFile(L"/logs/a.stf")) << "the base opens nothing";
    EXPECT_FALSE(source->isOpen());
    EXPECT_TRUE(source->isActive());
    // Suspended and active together are the starting flags; the first updateActive settles the
    // difference.
    EXPECT_TRUE(source->isSuspended());
    EXPECT_TRUE(source->isStreaming());
    EXPECT_FALSE(source->isClosing());
    EXPECT_FALSE(source->isGlobalLayer());
    EXPECT_EQ(source->acquireState()->timingInterval, 1000000);
    EXPECT_EQ(source->lapStartBeacon(), 0);
}

// Every operation that changes the source takes its lock exclusively: while another thread
// holds it shared, the operation does not finish.
TEST(LogDataSourceThread, ChangesWaitForASharedHolder)
{
    // The change is a function, so one body can run it on a second thread beside the shared hold.
    struct Case
    {
        const char* what;
        std::function<void(TestSource&)> change;
    };
    const Case cases[] = {
        {"setSuspended", [](TestSource& s) { s.setSuspended(false); }},
        {"setStreamingFlag", [](TestSource& s) { s.setStreamingFlag(false); }},
        {"changeLapStartBeacon", [](TestSource& s) { s.changeLapStartBeacon(9); }},
        {"setLaps", [](TestSource& s) { s.setLaps({{1, 0, 1}}); }},
        {"setMarkers", [](TestSource& s) { s.setMarkers(vlx::LogDataMarkerList(1)); }},
        {"addChannel", [](TestSource& s) { s.addChannel(kelm::makeRC<MemoryChannel>(reals({1}), &s, L"Added")); }},
        {"removeChannel", [](TestSource& s) { s.removeChannel(s.findChannel(L"Speed")); }},
        {"openFile", [](TestSource& s) { s.openFile(L"/logs/again.stf"); }},
        {"closeFile", [](TestSource& s) { s.closeFile(); }},
        {"updateActive", [](TestSource& s) {
             s.setSuspended(false);
             s.updateActive();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = kelm::makeRC<TestSource>();
        source->add(L"Speed");
        // Keeps limits workers out of the test: the only shared hold should be that of the reader
        // below.
        source->setSuspended(true);
        source->updateActive();
        // Opening needs a source that is still closed, or it would be refused instead of doing its
        // work.
        if (std::string(c.what) != "openFile") {
            ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
        }
        auto extra = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Speed");
        source->addChannel(extra);

        std::atomic<bool> holding{false};
        std::atomic<bool> letGo{false};
        std::thread reader([&] {
            // The false asks for a shared hold, which other readers may have at the same time but
            // a writer may not.
            kelm::RwMutexGuard guard(source->rwMutex(), false);
            holding.store(true);
            while (!letGo.load())
                std::this_thread::sleep_for(1ms);
        });
        waitFor([&] { return holding.load(); });
        std::atomic<bool> done{false};
        std::thread writer([&] {
            c.change(*source);
            done.store(true);
        });
        // Time enough for a change that ignores the lock to finish and be caught. After the reader
        // lets go, the same change has to complete.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(done.load()) << "changed beside a shared holder";
        letGo.store(true);
        reader.join();
        writer.join();
        EXPECT_TRUE(done.load());
    }
}

// Markers cut laps at the beacon that getInfo reports; without one no marker starts a lap.
TEST(LogDataSourceBase, MarkersCutLapsAtTheReportedBeacon)
{
    struct Case
    {
        const char* what;
        int beacon;   // -1: getInfo leaves the preset
        std::vector<std::pair<std::int64_t, std::int64_t>> laps;
    };
    // The markers lie at 20, 50 and 70 with the kinds 1, 2 and 1. Beacon 1 cuts at 20 and 70,
    // beacon 2 at 50, and a preset left alone matches no marker, which leaves one lap from 0 to
    // 100.
    const Case cases[] = {
        {"beacon 1", 1, {{0, 20}, {20, 70}, {70, 100}}},
        {"beacon 2", 2, {{0, 50}, {50, 100}}},
        {"no beacon", -1, {{0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = kelm::makeRC<TestSource>();
        source->duration = 100;
        source->beacon = c.beacon;
        source->changeLapStartBeacon(3);   // the file's own slot decides, not this
        vlx::LogDataMarkerList markers(3);
        markers[0].time = 20;
        markers[0].kind = 1;
        markers[1].time = 50;
        markers[1].kind = 2;
        markers[2].time = 70;
        markers[2].kind = 1;
        source->setMarkers(markers);
        const auto table = source->lapInfoForChannels();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->count(), static_cast<std::int64_t>(c.laps.size()));
        for (std::size_t i = 0; i < c.laps.size(); ++i)
            EXPECT_EQ(source->lapRange(static_cast<std::int64_t>(i)), c.laps[i]) << i;
        EXPECT_EQ(table->generation(), 0) << "the first table";
        const auto marked = source->markerInfo();
        ASSERT_NE(marked, nullptr);
        if (c.beacon == 1) {
            // 70 - 20: the marker at 50 has another kind and does not restart the time.
            EXPECT_EQ(marked->markers()[2].lapTime, 50) << "lap times for the reported beacon";
        }
        EXPECT_EQ(source->lapStartBeacon(), 3);
    }
}

namespace {

// A data channel that holds the last reference to its source and lets it go in its first
// read on the limits worker: the source ends on the worker that reads it.
class LastHolderChannel : public test::RateChannel
{
public:
    // The base reads the pointer before the member takes the reference over, because bases are
    // initialised first. From here on the source holds its channel and the channel its source, and
    // neither goes until a read drops m_keeper.
    LastHolderChannel(kelm::RCPtr<vlx::LogDataSource> source, WorkerGate& gate)
        : test::RateChannel(infoFor(), source.get()), m_keeper(std::move(source)), m_gate(gate)
    {
    }

    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        nextIndex = block.startIndex;
        {
            const std::lock_guard hold(m_keeperLock);
            // Reads before arm give no samples and keep the reference. The flag is cleared under
            // the lock, so one arming lets go once.
            if (!m_armed)
                return 0;
            m_armed = false;
        }
        if (m_waitForCaller) {
            std::unique_lock hold(m_keeperLock);
            // Ends after ten seconds even if nobody reports back, so the worker is not stuck for
            // good.
            m_callerDone.wait_for(hold, 10s, [this] { return m_callerReturned; });
        }
        // May run the whole end of the source right here, inside its own limits task. The channel
        // survives because the test holds it, and afterwards the gate tells what happened without
        // a look at the source.
        m_keeper = nullptr;
        if (m_gate.destroyed.load())
            return 0;
        ++m_gate.lateCalls;   // the source outlived its last reference
        return 0;
    }
    // With waitForCaller the worker drops its reference only once callerReturned is told,
    // so the final release is the worker's; without it the drop races the queueing call.
    void arm(bool waitForCaller)
    {
        const std::lock_guard hold(m_keeperLock);
        m_armed = true;
        m_waitForCaller = waitForCaller;
        m_callerReturned = false;
    }
    void callerReturned()
    {
        const std::lock_guard hold(m_keeperLock);
        // Set under the lock and then announced, so a worker about to wait sees either the flag or
        // the call.
        m_callerReturned = true;
        m_callerDone.notify_all();
    }

private:
    static std::shared_ptr<vlx::LogChannelInfo> infoFor()
    {
        auto info = std::make_shared<vlx::LogChannelInfo>();
        info->name = L"Last Holder Channel";
        info->rate = vlx::RateSpec::fromNanoseconds(1000);
        info->sampleCount = 10000;
        info->rawType = vlx::Sample::Real64;
        info->sampleWidth = 8;
        return info;
    }

    kelm::RCPtr<vlx::LogDataSource> m_keeper;
    std::mutex m_keeperLock;
    std::condition_variable m_callerDone;
    bool m_armed = false;
    bool m_waitForCaller = false;
    bool m_callerReturned = false;
    WorkerGate& m_gate;
};

} // namespace

// The final release on a limits worker inside its own task: the source does not wait for the
// worker it runs on.
TEST(LogDataSourceThread, ReleaseOnItsOwnWorkerDoesNotWaitForItself)
{
    WorkerGate gate;
    kelm::RCPtr<LastHolderChannel> channel;
    {
        // The reference from this block goes at its end, and the one inside the channel is then
        // the test's only way of keeping the source.
        auto source = kelm::makeRC<ServingSource>(gate, 10000);
        channel = kelm::makeRC<LastHolderChannel>(source, gate);
        source->served = channel;
        ASSERT_TRUE(source->openFile(L"/logs/last.stf"));
    }
    ASSERT_FALSE(gate.destroyed.load()) << "the channel still holds its source";
    // The open queued the channel's limits: that task, still running, would hold the source
    // for its own calls while this one lets go of the last other reference.
    waitFor([] { return !limitsRecorded(L"Last Holder Channel"); });
    // The order matters: arm first, so that the new task finds the flag, then queue, and report
    // the return last. The worker drops its reference only after that, which makes the release its
    // own.
    channel->arm(true);
    channel->queueOwnLimits();
    channel->callerReturned();
    // A limited wait, since a worker that waits for itself would never end. The failure then
    // appears as a message.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!gate.destroyed.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(gate.destroyed.load()) << "the worker waited for itself";
    EXPECT_EQ(gate.lateCalls.load(), 0);
    // The task still uses the channel and the gate for a moment after the source has gone, so the
    // test must not end before its record has.
    waitFor([] { return !limitsRecorded(L"Last Holder Channel"); });
    EXPECT_TRUE(channel->isClosed()) << "the release hook cancelled it";
}

// The worker drops the source's last holder while the queueing call may still be inside the
// source: the call keeps the source alive until it returns (a fault here shows under the
// address sanitizer as a use after free in the queueing call).
TEST(LogDataSourceThread, ReleaseOnWorkerDuringQueueingOutlivesTheCall)
{
    // Which side wins the race differs from run to run, so it is tried twenty times with a new
    // gate, source and channel.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        WorkerGate gate;
        kelm::RCPtr<LastHolderChannel> channel;
        {
            auto source = kelm::makeRC<ServingSource>(gate, 10000);
            channel = kelm::makeRC<LastHolderChannel>(source, gate);
            source->served = channel;
            ASSERT_TRUE(source->openFile(L"/logs/last.stf"));
        }
        // Without waiting, the worker may drop the last reference while queueOwnLimits is still on
        // its way back through the source.
        channel->arm(false);
        channel->queueOwnLimits();
        waitFor([&] { return gate.destroyed.load(); });
        ASSERT_TRUE(gate.destroyed.load());
        // The gate and the channel of this round go at the end of the loop body, so the task has
        // to be over by then.
        waitFor([] { return !limitsRecorded(L"Last Holder Channel"); });
        EXPECT_TRUE(channel->isClosed());
    }
}

// --- The host link ------------------------------------------------------------------------------

namespace {

// Holds filePath until it is let go; the caller may make it destroy itself from inside.
class SlowHost : public RecordingHost
{
public:
    // Detaches here although the base does so too: the base's destructor runs after the members of
    // this class are gone, and a filePath call in flight still reads them.
    ~SlowHost() override { detachSources(); }

    kelm::String filePath() override
    {
        entered.store(true);
        waitFor([&] { return release.load(); });
        if (goFromInside) {
            // Moved into a local first, because running it destroys this host and with it the
            // member it came from. The text returned afterwards uses no member either.
            const auto go = std::move(goFromInside);
            go();   // this host is gone from here on
            return L"went";
        }
        return path;
    }

    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::function<void()> goFromInside;
};

} // namespace

// A host that goes while another thread calls it through a source waits for that call, and the
// source then answers as one without a host; a host that goes from inside its own call does not
// wait for itself.
TEST(LogDataSourceHostLinkThread, AHostThatGoesWaitsForCallsInFlightAndIsNotReachedAfter)
{
    auto host = std::make_unique<SlowHost>();
    // For use after the other thread has begun to reset the owning pointer. The object stays valid
    // until the call in flight returns, since its destructor waits for that.
    SlowHost* const raw = host.get();
    host->path = L"/logs/slow.stf";
    host->cached = kelm::makeRC<vlx::MathInfo>();
    host->laps = kelm::makeRC<vlx::LogDataLapInfo>(std::vector<vlx::LogDataLap>{{7, 3, 10}}, 10);
    auto source = kelm::makeRC<TestSource>(host.get());
    source->setLaps({{1, 0, 1}});
    ASSERT_EQ(source->lapTable(), host->laps);

    kelm::String answered;
    // Stops inside the host's filePath, which makes it the call in flight that the destructor has
    // to wait for.
    std::thread caller([&] { answered = source->hostFilePath(); });
    waitFor([&] { return raw->entered.load(); });
    std::atomic<bool> gone{false};
    std::thread destroyer([&] {
        host.reset();
        gone.store(true);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(gone.load()) << "the host waits for the call in flight";
    // Lets the call finish; the host's destructor can go on only then.
    raw->release.store(true);
    caller.join();
    destroyer.join();
    EXPECT_TRUE(gone.load());
    // The call got the host's real path and not the empty answer of a source without a host.
    EXPECT_EQ(answered, kelm::String(L"/logs/slow.stf"));

    EXPECT_EQ(source->hostFilePath(), kelm::String());
    EXPECT_EQ(source->mathInfo(), nullptr);
    EXPECT_EQ(source->buildMathInfo(), nullptr);
    EXPECT_EQ(source->lapTable(), source->publishedLapInfo()) << "its own laps, as without a host";
    // Reports to a host that has gone are dropped without reaching it.
    source->channelChanged(nullptr);
    source->channelUnitsChanged(nullptr);
    source->channelLimitsChanged(nullptr);
    source->channelPeakDataChanged(nullptr);

    auto self = std::make_unique<SlowHost>();
    auto second = kelm::makeRC<TestSource>(self.get());
    self->release.store(true);
    // Runs on the very thread that is inside the call. Waiting for calls in flight must leave out
    // this thread's own, or the reset would never return.
    self->goFromInside = [&] { self.reset(); };
    EXPECT_EQ(second->hostFilePath(), kelm::String(L"went"));
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(second->hostFilePath(), kelm::String());

    // The call that ends the host may also let go of the last holder of the source, and with
    // both the link; the call must still end cleanly.
    auto last = std::make_unique<SlowHost>();
    kelm::RCPtr<TestSource> held = kelm::makeRC<TestSource>(last.get());
    // A plain pointer, because held is emptied during the call. The call itself has to keep alive
    // what it needs until it returns.
    TestSource* const inCall = held.get();
    last->release.store(true);
    last->goFromInside = [&] {
        // The source goes first and then the host, so both ends of the link vanish below the
        // running call, which must still bring its result back.
        held = nullptr;
        last.reset();
    };
    EXPECT_EQ(inCall->hostFilePath(), kelm::String(L"went"));
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(last, nullptr);
}
