/*
 * Checks the computation of a channel's limits and peak entries, and the scheduler that runs it on
 * worker threads. The worker tests call computeChannelLimits directly, with a callback that says
 * when to stop, and look at the stored results. The scheduler tests hold workers inside gated
 * channels, arrange the queue meanwhile, then open the gates and watch who starts next. A task's
 * progress record is found by its name in a handler shared by the whole process, so channels that
 * are looked up there need names of their own.
 */
#include "logdata/vlx_limitsscheduler.h"

#include "logdata/test_logdatafixture.h"

#include "system/kelm_fileinfo.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

using test::MemoryChannel;
using test::RecordingSource;

namespace {

using namespace std::chrono_literals;

// A sawtooth from 0 to 499.5 that repeats after 1000 samples. From 1000 samples on the range is
// therefore known whatever the count, while 100 samples reach only 49.5.
std::vector<vlx::Sample> ramp(std::size_t count)
{
    std::vector<vlx::Sample> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = vlx::Sample::real(0.5 * static_cast<double>(i % 1000));
    return samples;
}

// A channel whose first read waits until the test opens its gate: it keeps a worker busy.
class GatedChannel : public MemoryChannel
{
public:
    // The flag goes in through a changed clone of the info, before the channel is enqueued,
    // because it decides where the scheduler places the task.
    GatedChannel(const kelm::String& name, bool priority, std::size_t count = 100)
        : MemoryChannel(ramp(count), nullptr, name)
    {
        if (priority) {
            auto information = vlx::LogChannelInfo::clone(*info());
            information->flags |= vlx::LogChannelInfo::LimitsRequested;
            setInfo(information);
        }
    }
    // The start is announced before the wait, so a test can know that the worker is held here. The
    // lock is released before the real read, and once the gate is open later reads pass straight
    // through.
    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        {
            std::unique_lock lock(m_mutex);
            m_started = true;
            ++m_reads;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        }
        return MemoryChannel::readSamples(block, nextIndex);
    }
    // The gate stays open for good, so a test may open it before the channel is enqueued to get a
    // channel that never blocks.
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Returns once a worker is inside the first read, which means that its task has left the queue
    // and occupies a slot. There is no time limit.
    void waitStarted()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    bool started()
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }
    // Counts blocks asked for, not samples, which lets tests measure how far a run got before it
    // was cancelled.
    int reads()
    {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    // Guards the three values below, which the worker and the test thread both use.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_started = false;
    int m_reads = 0;
};

// A channel that was never computed has an empty range, and so does one whose run failed. Constant
// channels pass too, since their range is widened around the value.
bool hasLimits(const vlx::LogChannel& channel)
{
    const auto information = channel.info();
    return information->computedMinimum < information->computedMaximum;
}

// Polls without a time limit, so a condition that never comes true shows as a test that does not
// end.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::sleep_for(1ms);
}

bool registered(const kelm::String& name)
{
    for (const auto& task : vlx::TaskProgressHandler::instance().tasks()) {
        if (task->name() == name)
            return true;
    }
    return false;
}

} // namespace

// One million samples in buckets of 256 give 3906.25, so 3907 entries with a partial last one. The
// first bucket ends at sample 255, whose value is 127.5. Mean and deviation stay 0 because this
// run determines only the range and the decimals.
TEST(LimitsWorkerThread, LongChannelGetsLimitsPeakDataAndACacheFile)
{
    testsupport::TempDir folder;
    std::ofstream(folder / "run.stf") << "log";
    test::ScopedSource<RecordingSource> source;
    source.path = kelm::String::FromUTF8((folder / "run.stf").string());
    auto channel = kelm::makeRC<MemoryChannel>(ramp(1'000'000), &source);
    vlx::computeChannelLimits(*channel, [] { return false; });
    const auto info = channel->info();
    EXPECT_EQ(info->computedMinimum, 0.0);
    EXPECT_EQ(info->computedMaximum, 499.5);
    EXPECT_EQ(info->mean, 0.0);
    EXPECT_EQ(info->deviation, 0.0);
    EXPECT_EQ(info->decimals, 1);
    EXPECT_EQ(channel->peakBucketWidth(), 256);
    std::vector<vlx::PeakEntry> entries(4000);
    EXPECT_EQ(channel->readPeakData(0, entries.data(), entries.size()), 3907u);
    EXPECT_EQ(entries[0].low, 0.0f);
    EXPECT_EQ(entries[0].high, 127.5f);
    EXPECT_TRUE(kelm::PathExists(channel->channelCacheFile()));
    EXPECT_EQ(source.peakChanges, 1);
}

// A short channel gets limits but no peak data, a constant one gets a range with some width around
// its value, and one stopped at the first check keeps its info object.
TEST(LimitsWorkerThread, ShortAndConstantChannels)
{
    auto shortChannel = kelm::makeRC<MemoryChannel>(ramp(10'000));
    vlx::computeChannelLimits(*shortChannel, [] { return false; });
    EXPECT_TRUE(hasLimits(*shortChannel));
    EXPECT_EQ(shortChannel->peakBucketWidth(), 0);

    auto constant = kelm::makeRC<MemoryChannel>(std::vector<vlx::Sample>(5000, vlx::Sample::real(3.0)));
    vlx::computeChannelLimits(*constant, [] { return false; });
    const auto info = constant->info();
    EXPECT_LT(info->computedMinimum, 3.0);
    EXPECT_GT(info->computedMaximum, 3.0);

    auto stopped = kelm::makeRC<MemoryChannel>(ramp(100'000));
    const auto before = stopped->info();
    vlx::computeChannelLimits(*stopped, [] { return true; });
    EXPECT_EQ(stopped->info(), before);
}

TEST(LimitsSchedulerThread, ProgressRecordLivesWhileTheTaskRuns)
{
    vlx::LimitsScheduler scheduler(1);
    auto channel = kelm::makeRC<GatedChannel>(L"Speed", false);
    scheduler.enqueue(channel);
    channel->waitStarted();
    EXPECT_TRUE(registered(L"Calculate Limits: Speed"));
    channel->open();
    waitFor([&] { return hasLimits(*channel); });
    // Waited for separately, because limits that are already visible do not prove that the task
    // has finished and its record has gone.
    waitFor([] { return !registered(L"Calculate Limits: Speed"); });
    scheduler.stopAll();
}

// With a single slot, the order in which channels start is the order of the queue. The held
// channel keeps that slot while the queue is filled, so the counts checked here cannot change
// under the test.
TEST(LimitsSchedulerThread, QueueOrderReplacementAndDrops)
{
    vlx::LimitsScheduler scheduler(1);
    auto running = kelm::makeRC<GatedChannel>(L"Running", false);
    scheduler.enqueue(running);
    running->waitStarted();

    // Every slot is busy: tasks only queue.
    auto ordinary = kelm::makeRC<GatedChannel>(L"Ordinary", false);
    auto dropped = kelm::makeRC<GatedChannel>(L"Dropped", false);
    auto urgent = kelm::makeRC<GatedChannel>(L"Urgent", true);
    scheduler.enqueue(ordinary);
    scheduler.enqueue(dropped);
    scheduler.enqueue(ordinary);
    EXPECT_EQ(scheduler.queuedCount(), 2u) << "a queued channel's task is replaced";
    scheduler.enqueue(urgent);
    EXPECT_EQ(scheduler.queuedCount(), 3u);
    // Closing leaves the task to be discarded by the scheduler, which must not start it when its
    // turn comes.
    dropped->close();

    // The next worker to finish takes the front task: the priority channel.
    running->open();
    urgent->waitStarted();
    // The only worker is held inside the urgent channel at this point, so these checks do not
    // depend on timing.
    EXPECT_FALSE(ordinary->started());
    EXPECT_FALSE(dropped->started());
    urgent->open();
    ordinary->waitStarted();
    ordinary->open();
    waitFor([&] { return hasLimits(*ordinary); });
    // The closed channel's task may still be queued after the ordinary one is done. An empty queue
    // shows that its turn has passed.
    waitFor([&] { return scheduler.queuedCount() == 0; });
    EXPECT_FALSE(dropped->started()) << "a cancelled channel's task never runs";
    scheduler.stopAll();
}

TEST(LimitsSchedulerThread, OrdinaryTasksWaitWhileAPriorityChannelRuns)
{
    // Four slots leave three free, so a lack of workers cannot be what keeps the ordinary task
    // waiting.
    vlx::LimitsScheduler scheduler(4);
    auto urgent = kelm::makeRC<GatedChannel>(L"Urgent", true);
    scheduler.enqueue(urgent);
    urgent->waitStarted();
    auto ordinary = kelm::makeRC<GatedChannel>(L"Ordinary", false);
    ordinary->open();
    scheduler.enqueue(ordinary);
    // Gives a wrong dispatch time to show itself. The gate of the ordinary channel is already
    // open, so such a run would not be held up.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(scheduler.isQueued(ordinary.get()));
    EXPECT_FALSE(ordinary->started());
    urgent->open();
    waitFor([&] { return hasLimits(*ordinary); });
    scheduler.stopAll();
}

TEST(LimitsSchedulerThread, StopAllEndsWorkersAndRefusesNewTasks)
{
    vlx::LimitsScheduler scheduler(2);
    auto running = kelm::makeRC<GatedChannel>(L"Running", false);
    // Opened beforehand so that no worker is stuck at the gate while stopAll ends the workers.
    running->open();
    scheduler.enqueue(running);
    scheduler.stopAll();
    scheduler.enqueue(kelm::makeRC<GatedChannel>(L"Late", false));
    EXPECT_EQ(scheduler.queuedCount(), 0u);
    EXPECT_EQ(scheduler.workerSlots(), 2);
    EXPECT_GE(vlx::LimitsScheduler::instance().workerSlots(), 2);
}

TEST(LimitsSchedulerThread, RequeueingARunningChannelCancelsItsRun)
{
    // 100 000 samples in blocks of 1024: a whole run reads 98 blocks, a cancelled one stops at
    // its check after 4096 samples.
    vlx::LimitsScheduler scheduler(1);
    auto channel = kelm::makeRC<GatedChannel>(L"Changing", false, 100000);
    scheduler.enqueue(channel);
    channel->waitStarted();
    // The running task is no longer in the queue, so this adds a second task instead of replacing
    // one, and tells the first run to stop.
    scheduler.enqueue(channel);
    EXPECT_EQ(scheduler.queuedCount(), 1u);
    channel->open();
    waitFor([&] { return !registered(L"Calculate Limits: Changing"); });
    EXPECT_TRUE(hasLimits(*channel));
    // The fresh run needs its 98 reads and the stale one about 4 before it notices, 4096 samples
    // in blocks of 1024. Two whole runs would make 196.
    EXPECT_LT(channel->reads(), 98 + 10) << "the stale run went on to the end";
    scheduler.stopAll();
}

TEST(LimitsSchedulerThread, RemoveCancelsTheRunningTaskAndDispatches)
{
    vlx::LimitsScheduler scheduler(1);
    auto running = kelm::makeRC<GatedChannel>(L"Removed", false, 100000);
    scheduler.enqueue(running);
    running->waitStarted();
    auto next = kelm::makeRC<GatedChannel>(L"Next", false);
    next->open();
    scheduler.enqueue(next);
    // The removed run is still held in its first read, so it can only notice the cancellation
    // after its gate opens. The slot it then frees must go to the next channel without another
    // enqueue.
    scheduler.remove(running.get());
    running->open();
    waitFor([&] { return hasLimits(*next); });
    waitFor([&] { return !registered(L"Calculate Limits: Removed"); });
    EXPECT_FALSE(hasLimits(*running)) << "a removed channel's run stores nothing";
    EXPECT_LT(running->reads(), 10);
    scheduler.stopAll();
}

// The width starts at 256 and is halved until there are at least 1024 full buckets; below 16 there
// is no peak data. 100 000 samples give 390, 781 and then 1562 full buckets, so the width is 64,
// and a partial bucket makes 1563. One sample fewer than 262 144 leaves 1023 full buckets of 256,
// so the width drops to 128.
TEST(LimitsWorkerThread, PeakBucketsHalveUntilThereAreEnoughOfThem)
{
    struct Case { std::size_t samples; std::int64_t width; std::uint64_t buckets; };
    for (const Case c : {Case{16384, 16, 1024}, Case{16383, 0, 0}, Case{100000, 64, 1563}, Case{262144, 256, 1024},
                         Case{262143, 128, 2048}}) {
        SCOPED_TRACE(c.samples);
        auto channel = kelm::makeRC<MemoryChannel>(ramp(c.samples));
        vlx::computeChannelLimits(*channel, [] { return false; });
        EXPECT_TRUE(hasLimits(*channel));
        EXPECT_EQ(channel->peakBucketWidth(), c.width);
        // Ten spare entries, so that a surplus of buckets would show in the returned count.
        std::vector<vlx::PeakEntry> entries(c.buckets + 10);
        EXPECT_EQ(channel->readPeakData(0, entries.data(), entries.size()), c.buckets);
    }
}

TEST(LimitsWorkerThread, PeakEntriesSkipNaNAndEmptySamples)
{
    // 16 384 samples: buckets of 16. The first bucket holds NaN and empty samples around its
    // values, the second nothing valid at all.
    std::vector<vlx::Sample> samples(16384, vlx::Sample::real(1.0));
    samples[0] = vlx::Sample::real(std::nan(""));
    samples[1] = vlx::Sample{};
    samples[2] = vlx::Sample::real(-2.5);
    // The last sample of the first bucket: a bucket boundary that is off by one would move this
    // value into the second entry.
    samples[15] = vlx::Sample::real(7.25);
    for (std::size_t i = 16; i < 32; ++i)
        samples[i] = i % 2 ? vlx::Sample{} : vlx::Sample::real(std::nan(""));
    auto channel = kelm::makeRC<MemoryChannel>(samples);
    vlx::computeChannelLimits(*channel, [] { return false; });
    ASSERT_EQ(channel->peakBucketWidth(), 16);
    vlx::PeakEntry entries[3];
    ASSERT_EQ(channel->readPeakData(0, entries, 3), 3u);
    EXPECT_EQ(entries[0].low, -2.5f);
    EXPECT_EQ(entries[0].high, 7.25f);
    // Both ways of marking a bucket without values are accepted, a NaN or a low above the high.
    EXPECT_TRUE(std::isnan(entries[1].low) || entries[1].low > entries[1].high) << "an empty bucket shows no value";
    EXPECT_EQ(entries[2].low, 1.0f);
    EXPECT_EQ(entries[2].high, 1.0f);
    EXPECT_EQ(channel->info()->computedMinimum, -2.5);
    EXPECT_EQ(channel->info()->computedMaximum, 7.25);
}

TEST(LimitsWorkerThread, CancelledPartWayStoresNothing)
{
    testsupport::TempDir folder;
    std::ofstream(folder / "run.stf") << "log";
    test::ScopedSource<RecordingSource> source;
    source.path = kelm::String::FromUTF8((folder / "run.stf").string());
    auto channel = kelm::makeRC<MemoryChannel>(ramp(200'000), &source);
    const auto before = channel->info();
    int checks = 0;
    // The first three checks let the run go on and the fourth stops it, so samples have been read
    // by then. Results must be stored only at the end: no new info, peak data, notification or
    // cache file may come from a partial run.
    vlx::computeChannelLimits(*channel, [&] { return ++checks > 3; });
    EXPECT_GT(checks, 3);
    EXPECT_EQ(channel->info(), before);
    EXPECT_EQ(channel->peakBucketWidth(), 0);
    EXPECT_EQ(source.peakChanges, 0);
    EXPECT_FALSE(kelm::PathExists(channel->channelCacheFile()));
}

TEST(LimitsSchedulerThread, PrioritiseMovesAQueuedTaskToTheFront)
{
    vlx::LimitsScheduler scheduler(1);
    auto running = kelm::makeRC<GatedChannel>(L"Running", false);
    scheduler.enqueue(running);
    running->waitStarted();
    auto first = kelm::makeRC<GatedChannel>(L"First", false);
    auto second = kelm::makeRC<GatedChannel>(L"Second", false);
    auto last = kelm::makeRC<GatedChannel>(L"Last", false);
    for (const auto& channel : {first, second, last})
        scheduler.enqueue(channel);
    // Moves the existing task, so the count stays at three, and the other two keep their order
    // behind it.
    scheduler.prioritise(last);
    EXPECT_EQ(scheduler.queuedCount(), 3u);
    running->open();
    last->waitStarted();
    EXPECT_FALSE(first->started());
    EXPECT_FALSE(second->started());
    last->open();
    first->waitStarted();
    EXPECT_FALSE(second->started());
    first->open();
    second->open();
    waitFor([&] { return hasLimits(*second); });
    scheduler.stopAll();
}

TEST(LimitsSchedulerThread, RemoveDropsAQueuedTask)
{
    vlx::LimitsScheduler scheduler(1);
    auto running = kelm::makeRC<GatedChannel>(L"Busy", false);
    scheduler.enqueue(running);
    running->waitStarted();
    auto queued = kelm::makeRC<GatedChannel>(L"Unwanted", false);
    // Opened so that a run which should not happen would at least finish instead of blocking the
    // only worker.
    queued->open();
    scheduler.enqueue(queued);
    ASSERT_TRUE(scheduler.isQueued(queued.get()));
    scheduler.remove(queued.get());
    EXPECT_FALSE(scheduler.isQueued(queued.get()));
    EXPECT_EQ(scheduler.queuedCount(), 0u);
    running->open();
    waitFor([&] { return hasLimits(*running); });
    // After this the worker has been free to take another task, which makes the checks below
    // meaningful.
    waitFor([] { return !registered(L"Calculate Limits: Busy"); });
    EXPECT_FALSE(queued->started());
    EXPECT_FALSE(registered(L"Calculate Limits: Unwanted"));
    scheduler.stopAll();
}

TEST(LimitsSchedulerThread, TwoWorkersPerLogicalProcessor)
{
    const unsigned processors = std::thread::hardware_concurrency();
    vlx::LimitsScheduler scheduler;
    // The standard library may report 0 when it cannot tell the number of processors; the
    // scheduler then uses two slots.
    EXPECT_EQ(scheduler.workerSlots(), processors == 0 ? 2 : static_cast<int>(2 * processors));
    EXPECT_EQ(vlx::LimitsScheduler(3).workerSlots(), 3) << "a count of its own for tests";
}

// The negative scale turns the range round: the stored 499.5 becomes -996 and the stored 0 becomes
// 3, so the converted ends must be swapped to stay ordered.
TEST(LimitsWorkerThread, TheRangeIsInTheUsersUnits)
{
    // Engineering value = -2 × stored + 3, as computeLimits shows the range: ordered.
    auto channel = kelm::makeRC<MemoryChannel>(ramp(16384));
    auto information = vlx::LogChannelInfo::clone(*channel->info());
    information->scale = -2.0;
    information->offset = 3.0;
    channel->setInfo(information);
    vlx::computeChannelLimits(*channel, [] { return false; });
    EXPECT_EQ(channel->info()->computedMinimum, -2 * 499.5 + 3);
    EXPECT_EQ(channel->info()->computedMaximum, 3.0);
}

namespace {

// Counts matches instead of stopping at the first, so that a record left over from a replaced task
// shows as a second one.
int recordsNamed(const kelm::String& name)
{
    int count = 0;
    for (const auto& task : vlx::TaskProgressHandler::instance().tasks())
        count += task->name() == name ? 1 : 0;
    return count;
}

} // namespace

TEST(LimitsSchedulerThread, PriorityChannelsRunSideBySide)
{
    vlx::LimitsScheduler scheduler(2);
    auto first = kelm::makeRC<GatedChannel>(L"Urgent 1", true);
    auto second = kelm::makeRC<GatedChannel>(L"Urgent 2", true);
    auto ordinary = kelm::makeRC<GatedChannel>(L"Later", false);
    ordinary->open();
    scheduler.enqueue(first);
    first->waitStarted();
    // A slot is free here, but an ordinary task does not start beside a running priority channel.
    // It stays queued, and the second priority task has to overtake it.
    scheduler.enqueue(ordinary);
    scheduler.enqueue(second);
    // The priority task went ahead of the ordinary one and takes the free slot.
    second->waitStarted();
    EXPECT_TRUE(scheduler.isQueued(ordinary.get()));
    first->open();
    second->open();
    waitFor([&] { return hasLimits(*ordinary); });
    scheduler.stopAll();
}

TEST(LimitsSchedulerThread, DroppedTasksTakeTheirProgressRecordsAlong)
{
    vlx::LimitsScheduler scheduler(1);
    auto running = kelm::makeRC<GatedChannel>(L"Holder", false);
    scheduler.enqueue(running);
    running->waitStarted();
    auto replaced = kelm::makeRC<GatedChannel>(L"Replaced", false);
    auto closed = kelm::makeRC<GatedChannel>(L"Closed", false);
    for (int i = 0; i < 3; ++i)
        scheduler.enqueue(replaced);
    scheduler.enqueue(closed);
    // Three enqueues of one channel may leave no more than one record. None is accepted too, as
    // the channel has not started yet.
    EXPECT_LE(recordsNamed(L"Calculate Limits: Replaced"), 1);
    closed->close();
    replaced->open();
    running->open();
    waitFor([&] { return hasLimits(*replaced); });
    waitFor([&] { return scheduler.queuedCount() == 0 && recordsNamed(L"Calculate Limits: Replaced") == 0; });
    waitFor([] { return recordsNamed(L"Calculate Limits: Holder") == 0; });
    EXPECT_EQ(recordsNamed(L"Calculate Limits: Closed"), 0);
    EXPECT_FALSE(closed->started());
    scheduler.stopAll();
}

namespace {

// A channel whose reads fail after the first few, as a file cut under its reader does.
class FailingChannel : public MemoryChannel
{
public:
    // The number is how many reads succeed before they begin to throw: 0 fails at once, 3 fails
    // part way through the run.
    FailingChannel(const kelm::String& name, int goodReads) : MemoryChannel(ramp(100'000), nullptr, name), m_good(goodReads) {}
    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        // fetch_sub returns the value before the subtraction. Starting from 3, the reads see 3, 2
        // and 1 and succeed, then 0 and throw; later reads see negative values and throw as well.
        if (m_good.fetch_sub(1) <= 0)
            throw std::runtime_error("Failed to map view of the log file.");
        return MemoryChannel::readSamples(block, nextIndex);
    }

private:
    std::atomic<int> m_good;
};

} // namespace

// An exception that left a worker's thread function would end the whole process, so the scheduler
// has to catch it, clear the computed range and remove the progress record. The name differs in
// each pass so that the two records cannot be confused.
TEST(LimitsSchedulerThread, AReadThatFailsEndsOnlyItsJob)
{
    vlx::LimitsScheduler scheduler(1);
    for (const int goodReads : {0, 3}) {
        SCOPED_TRACE(goodReads);
        const kelm::String name = kelm::String(L"Cut ") + kelm::String::FromUTF8(std::to_string(goodReads));
        auto broken = kelm::makeRC<FailingChannel>(name, goodReads);
        // Limits from an earlier run: the failed one must not leave them standing as computed.
        broken->setLimits(1.0, 2.0, 0.0, 0.0, 1, true);
        ASSERT_TRUE(hasLimits(*broken));
        scheduler.enqueue(broken);
        waitFor([&] { return !scheduler.isQueued(broken.get()) && !registered(kelm::String(L"Calculate Limits: ") + name); });
        EXPECT_FALSE(hasLimits(*broken));
        // The computed range and the shown one are separate fields, and a failed run resets only
        // the first.
        EXPECT_EQ(broken->info()->minimum, 1.0) << "the shown range stays";
    }
    // The same worker goes on with the next channel.
    auto healthy = kelm::makeRC<MemoryChannel>(ramp(5000));
    scheduler.enqueue(healthy);
    waitFor([&] { return hasLimits(*healthy); });
    scheduler.stopAll();
}

TEST(LimitsWorkerThread, TheOverviewCoversTheSamplesReadNotTheCountClaimed)
{
    // A count no memory holds an overview of: the walk ends where the samples do.
    auto channel = kelm::makeRC<MemoryChannel>(ramp(3000));
    auto information = vlx::LogChannelInfo::clone(*channel->info());
    // The claimed 2^50 samples would need 2^42 entries of 8 bytes, or 32 TiB. The claim still
    // decides the bucket width, which is 256 where 3000 samples by themselves would get no peak
    // data.
    information->sampleCount = std::int64_t{1} << 50;
    channel->setInfo(information);
    vlx::computeChannelLimits(*channel, [] { return false; });
    EXPECT_TRUE(hasLimits(*channel));
    EXPECT_EQ(channel->info()->computedMaximum, 499.5);
    EXPECT_EQ(channel->peakBucketWidth(), 256);
    std::vector<vlx::PeakEntry> entries(64);
    EXPECT_EQ(channel->readPeakData(0, entries.data(), entries.size()), 12u);
    // 3000 samples fill 11 buckets of 256 and part of a twelfth. That one holds samples 2816 to
    // 2999, and the last of them is the top of the ramp.
    EXPECT_EQ(entries[11].high, 499.5f);
}
