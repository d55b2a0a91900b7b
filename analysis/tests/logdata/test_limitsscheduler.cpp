#include "logdata/vlx_limitsscheduler.h"

#include "logdata/test_logdatafixture.h"

#include "system/kelm_fileinfo.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

using test::MemoryChannel;
using test::RecordingSource;

namespace {

using namespace std::chrono_literals;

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
    GatedChannel(const kelm::String& name, bool priority, std::size_t count = 100)
        : MemoryChannel(ramp(count), nullptr, name)
    {
        if (priority) {
            auto information = vlx::LogChannelInfo::clone(*info());
            information->flags |= vlx::LogChannelInfo::LimitsRequested;
            setInfo(information);
        }
    }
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
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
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
    int reads()
    {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_started = false;
    int m_reads = 0;
};

bool hasLimits(const vlx::LogChannel& channel)
{
    const auto information = channel.info();
    return information->computedMinimum < information->computedMaximum;
}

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

TEST(LimitsWorkerThread, LongChannelGetsLimitsPeakDataAndACacheFile)
{
    testsupport::TempDir folder;
    std::ofstream(folder / "run.stf") << "log";
    RecordingSource source;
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
    waitFor([] { return !registered(L"Calculate Limits: Speed"); });
    scheduler.stopAll();
}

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
    dropped->close();

    // The next worker to finish takes the front task: the priority channel.
    running->open();
    urgent->waitStarted();
    EXPECT_FALSE(ordinary->started());
    EXPECT_FALSE(dropped->started());
    urgent->open();
    ordinary->waitStarted();
    ordinary->open();
    waitFor([&] { return hasLimits(*ordinary); });
    waitFor([&] { return scheduler.queuedCount() == 0; });
    EXPECT_FALSE(dropped->started()) << "a cancelled channel's task never runs";
    scheduler.stopAll();
}

TEST(LimitsSchedulerThread, OrdinaryTasksWaitWhileAPriorityChannelRuns)
{
    vlx::LimitsScheduler scheduler(4);
    auto urgent = kelm::makeRC<GatedChannel>(L"Urgent", true);
    scheduler.enqueue(urgent);
    urgent->waitStarted();
    auto ordinary = kelm::makeRC<GatedChannel>(L"Ordinary", false);
    ordinary->open();
    scheduler.enqueue(ordinary);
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
    scheduler.enqueue(channel);
    EXPECT_EQ(scheduler.queuedCount(), 1u);
    channel->open();
    waitFor([&] { return !registered(L"Calculate Limits: Changing"); });
    EXPECT_TRUE(hasLimits(*channel));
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
    scheduler.remove(running.get());
    running->open();
    waitFor([&] { return hasLimits(*next); });
    waitFor([&] { return !registered(L"Calculate Limits: Removed"); });
    EXPECT_FALSE(hasLimits(*running)) << "a removed channel's run stores nothing";
    EXPECT_LT(running->reads(), 10);
    scheduler.stopAll();
}
