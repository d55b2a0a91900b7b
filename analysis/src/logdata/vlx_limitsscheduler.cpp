#include "logdata/vlx_limitsscheduler.h"

#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_loggersetuplists.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_numbervalue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

namespace vlx {

namespace {

constexpr std::int64_t kWorkerBlock = 1024;
constexpr std::int64_t kCheckEvery = 4096;
constexpr std::int64_t kFirstBucket = 256;
constexpr std::int64_t kSmallestBucket = 16;
constexpr std::int64_t kWantedBuckets = 1024;
// A nice value of 10: what below-normal priority is on this system.
constexpr int kBelowNormal = 10;

// The worker running on this thread, if any.
thread_local const LimitsThread* t_currentWorker = nullptr;

std::atomic<LimitsScheduler*> g_processScheduler{nullptr};

std::int64_t bucketWidthFor(std::int64_t count)
{
    std::int64_t width = kFirstBucket;
    while (count / width < kWantedBuckets) {
        width /= 2;
        if (width < kSmallestBucket)
            return 0;
    }
    return width;
}

// Clears the computed range, keeping the shown one, so the channel counts as without limits.
void markLimitsNotComputed(LogChannel& channel)
{
    const auto information = channel.info();
    if (information && information->computedMinimum < information->computedMaximum)
        channel.setLimits(information->minimum, information->maximum, information->mean, information->deviation,
                          information->decimals, false);
}

void logLimitsFailure(const LogChannel& channel, const char* reason)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, "Failed to calculate limits of channel '", channel.name(), "': ",
                    reason);
}

} // namespace

LimitThreadTask::LimitThreadTask(kelm::RCPtr<LogChannel> channel) : m_channel(std::move(channel))
{
    m_progress = TaskProgressHandler::instance().addTask(
        kelm::translate(L"Calculate Limits: %0").arg(m_channel ? m_channel->name() : kelm::String()));
}

LimitThreadTask::~LimitThreadTask()
{
    TaskProgressHandler::instance().removeTask(m_progress);
}

bool LimitThreadTask::isPriority() const
{
    const auto information = m_channel ? m_channel->info() : nullptr;
    return information && information->hasFlag(LogChannelInfo::LimitsRequested);
}

void computeChannelLimits(LogChannel& channel, const std::function<bool()>& cancelled,
                          const kelm::RCPtr<TaskProgressInfo>& progress)
{
    if (!channel.info())
        return;
    ChannelSampleCursor cursor(kelm::RCPtr<LogChannel>(&channel), kWorkerBlock);
    // The count the walk follows: an information installed meanwhile may have another.
    const std::int64_t count = cursor.sampleCount();
    const std::int64_t width = bucketWidthFor(count);
    auto peak = std::make_unique<PeakData>();
    // Grown as samples arrive, never sized from the count: a channel may claim more samples
    // than it delivers.
    std::vector<PeakEntry> buckets;

    DecimalsEstimator estimator;
    kelm::NumberValue smallest;
    kelm::NumberValue largest;
    bool any = false;
    std::int64_t index = 0;
    // A constant channel answers its one sample at every index.
    const std::int64_t end = cursor.isConstant() ? 1 : cursor.sampleCount();
    for (bool more = cursor.seek(0); more && index < end; more = cursor.advance(1), ++index) {
        if (index % kCheckEvery == kCheckEvery - 1) {
            if (channel.isClosed() || cancelled())
                return;
            if (progress && count > 0) {
                const std::lock_guard lock(TaskProgressHandler::instance().lock());
                progress->setProgress(static_cast<double>(index) / static_cast<double>(count));
            }
        }
        if (width > 0 && static_cast<std::size_t>(index / width) >= buckets.size())
            buckets.resize(static_cast<std::size_t>(index / width) + 1);
        const Sample sample = cursor.currentEntry();
        const double x = sample.toDouble();
        if (sample.type == 0 || std::isnan(x))
            continue;
        const kelm::NumberValue typed(sample.bits(), sample.type);
        if (!any || typed < smallest)
            smallest = typed;
        if (!any || largest < typed)
            largest = typed;
        any = true;
        estimator.add(x);
        if (width > 0) {
            PeakEntry& bucket = buckets[static_cast<std::size_t>(index / width)];
            const auto value = static_cast<float>(x);
            if (std::isnan(bucket.low)) {
                bucket.low = value;
                bucket.high = value;
            } else {
                bucket.low = std::min(bucket.low, value);
                bucket.high = std::max(bucket.high, value);
            }
        }
    }
    if (channel.isClosed() || cancelled())
        return;
    const double gain = cursor.scale();
    const double offset = cursor.offset();
    double low = any ? gain * smallest.toDouble() + offset : offset;
    double high = any ? gain * largest.toDouble() + offset : offset;
    if (high < low)
        std::swap(low, high);
    if (!(low < high))
        std::tie(low, high) = widenRange(low, high);
    channel.setLimits(low, high, 0.0, 0.0, estimator.decimals(), true);
    if (width > 0) {
        peak->bucketWidth = width;
        peak->entries.create(buckets.size());
        peak->entries.write(0, buckets.data(), buckets.size());
        channel.setPeakData(peak);
    }
    channel.saveLimitsCache();
}

void LimitsThread::computeLimitsOf(LogChannel& channel, const std::function<bool()>& cancelled,
                                   const kelm::RCPtr<TaskProgressInfo>& progress) noexcept
{
    // A read that fails (a file cut or gone under its channel) ends this job, never the
    // worker or the process.
    try {
        computeChannelLimits(channel, cancelled, progress);
        return;
    } catch (const std::exception& error) {
        logLimitsFailure(channel, error.what());
    } catch (...) {
        logLimitsFailure(channel, "unknown error");
    }
    try {
        markLimitsNotComputed(channel);
    } catch (...) {
        // The channel that failed its read may fail this too; its limits stay as they were.
    }
}

LimitsThread::LimitsThread(LimitsScheduler& scheduler) : m_scheduler(scheduler)
{
}

LimitsThread::~LimitsThread()
{
    stopAndJoin();
}

bool LimitsThread::busyWithPriorityChannel() const
{
    return m_task && m_task->isPriority();
}

void LimitsThread::assign(kelm::RCPtr<LimitThreadTask> task)
{
    m_cancel.store(false);
    m_task = std::move(task);
}

void LimitsThread::stop()
{
    m_cancel.store(true);
    m_scheduler.m_wake.notify_all();
}

void LimitsThread::run()
{
    kelm::setCurrentThreadName(L"Limits Thread");
    kelm::setCurrentThreadPriority(kBelowNormal);
    t_currentWorker = this;
    while (isRunning()) {
        kelm::RCPtr<LimitThreadTask> task;
        {
            std::unique_lock lock(m_scheduler.m_lock);
            // A short wait: a stop that comes between the check and the wait is seen soon.
            m_scheduler.m_wake.wait_for(lock, std::chrono::milliseconds(50),
                                        [this] { return m_task != nullptr || !isRunning(); });
            task = m_task;
        }
        if (!task)
            continue;
        if (task->channel())
            computeLimitsOf(*task->channel(), [this] { return m_cancel.load() || !isRunning(); }, task->progress());
        m_scheduler.taskDone(*this);
    }
    // A task handed over just as the worker was told to stop is never run. Let go here, it no
    // longer holds up a source that waits for the workers reading it: such a wait, on another
    // worker that released the source's last reference, never ended while the scheduler
    // joined that worker.
    kelm::RCPtr<LimitThreadTask> left;   // released after the lock
    const std::lock_guard lock(m_scheduler.m_lock);
    left.swap(m_task);
    m_scheduler.m_taskDone.notify_all();
}

LimitsScheduler::LimitsScheduler(int workerSlots)
{
    if (workerSlots <= 0) {
        const int processors = static_cast<int>(std::thread::hardware_concurrency());
        workerSlots = processors > 0 ? 2 * processors : 2;
    }
    m_workers.resize(static_cast<std::size_t>(workerSlots));
}

LimitsScheduler::~LimitsScheduler()
{
    // A source that goes while the workers end still waits for them.
    stopAll();
    LimitsScheduler* self = this;
    g_processScheduler.compare_exchange_strong(self, nullptr);
}

LimitsScheduler& LimitsScheduler::instance()
{
    // The registry the tasks leave when the scheduler ends must outlive it: made first, it
    // is destroyed last.
    TaskProgressHandler::instance();
    static LimitsScheduler scheduler;
    static const bool registered = (g_processScheduler.store(&scheduler), true);
    (void)registered;
    return scheduler;
}

LimitsScheduler* LimitsScheduler::existingInstance() noexcept
{
    return g_processScheduler.load();
}

void LimitsScheduler::enqueue(const kelm::RCPtr<LogChannel>& channel)
{
    if (!channel)
        return;
    auto task = kelm::makeRC<LimitThreadTask>(channel);
    kelm::RCPtr<LimitThreadTask> replaced;
    {
        const std::lock_guard lock(m_lock);
        if (!m_enabled)
            return;
        const auto same = std::find_if(m_queue.begin(), m_queue.end(),
                                       [&](const auto& queued) { return queued->channel() == channel; });
        if (same != m_queue.end()) {
            replaced = *same;
            m_queue.erase(same);
        }
        // A run over the channel as it was is stale now: the new task replaces it too.
        cancelRunningLocked(channel.get());
        if (task->isPriority()) {
            const auto firstOrdinary = std::find_if(m_queue.begin(), m_queue.end(),
                                                    [](const auto& queued) { return !queued->isPriority(); });
            m_queue.insert(firstOrdinary, task);
        } else {
            m_queue.push_back(task);
        }
        dispatchLocked();
    }
}

void LimitsScheduler::remove(const LogChannel* channel)
{
    std::vector<kelm::RCPtr<LimitThreadTask>> dropped;
    const std::lock_guard lock(m_lock);
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if ((*it)->channel().get() == channel) {
            dropped.push_back(*it);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    cancelRunningLocked(channel);
    if (m_enabled)
        dispatchLocked();
}

void LimitsScheduler::forgetSource(const LogDataSource* source)
{
    if (!source)
        return;
    const auto ofSource = [source](const kelm::RCPtr<LimitThreadTask>& task) {
        return task && task->channel() && task->channel()->dataSource() == source;
    };
    // Released after the lock: a task's end removes its progress record.
    std::vector<kelm::RCPtr<LimitThreadTask>> dropped;
    std::unique_lock lock(m_lock);
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (ofSource(*it)) {
            dropped.push_back(*it);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    const auto running = [&] {
        bool any = false;
        for (const auto& worker : m_workers) {
            if (worker && worker.get() != t_currentWorker && ofSource(worker->task())) {
                worker->cancel();
                any = true;
            }
        }
        return any;
    };
    m_taskDone.wait(lock, [&] { return !running(); });
}

void LimitsScheduler::cancelRunningLocked(const LogChannel* channel)
{
    for (const auto& worker : m_workers) {
        if (worker && worker->task() && worker->task()->channel().get() == channel)
            worker->cancel();
    }
}

void LimitsScheduler::prioritise(const kelm::RCPtr<LogChannel>& channel)
{
    const std::lock_guard lock(m_lock);
    const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                    [&](const auto& queued) { return queued->channel() == channel; });
    if (found == m_queue.end())
        return;
    auto task = *found;
    m_queue.erase(found);
    m_queue.push_front(task);
    dispatchLocked();
}

void LimitsScheduler::dispatchLocked()
{
    while (!m_queue.empty()) {
        if (m_queue.front()->channel() == nullptr || m_queue.front()->channel()->isClosed()) {
            m_queue.pop_front();
            continue;
        }
        const bool priorityRunning = std::any_of(m_workers.begin(), m_workers.end(), [](const auto& worker) {
            return worker && worker->busyWithPriorityChannel();
        });
        if (priorityRunning && !m_queue.front()->isPriority())
            return;
        const auto idle = std::find_if(m_workers.begin(), m_workers.end(),
                                       [](const auto& worker) { return !worker || !worker->busy(); });
        if (idle == m_workers.end())
            return;
        if (!*idle) {
            *idle = std::make_unique<LimitsThread>(*this);
            (*idle)->start();
        }
        (*idle)->assign(m_queue.front());
        m_queue.pop_front();
        m_wake.notify_all();
    }
}

void LimitsScheduler::taskDone(LimitsThread& worker)
{
    kelm::RCPtr<LimitThreadTask> finished;
    const std::lock_guard lock(m_lock);
    finished.swap(worker.m_task);
    m_taskDone.notify_all();
    if (m_enabled)
        dispatchLocked();
}

void LimitsScheduler::stopAll()
{
    // The workers stay in their slots while they end, so that a source that goes meanwhile
    // still sees the task that reads it; no worker is made while disabled.
    std::vector<LimitsThread*> ending;
    std::deque<kelm::RCPtr<LimitThreadTask>> dropped;   // released after the lock
    {
        const std::lock_guard lock(m_lock);
        m_enabled = false;
        dropped.swap(m_queue);
        for (const auto& worker : m_workers) {
            if (worker) {
                worker->cancel();
                ending.push_back(worker.get());
            }
        }
    }
    for (LimitsThread* worker : ending)
        worker->stopAndJoin();
    std::vector<std::unique_ptr<LimitsThread>> workers;
    {
        const std::lock_guard lock(m_lock);
        for (auto& worker : m_workers) {
            if (worker)
                workers.push_back(std::move(worker));
        }
    }
}

std::size_t LimitsScheduler::queuedCount() const
{
    const std::lock_guard lock(m_lock);
    return m_queue.size();
}

bool LimitsScheduler::isQueued(const LogChannel* channel) const
{
    const std::lock_guard lock(m_lock);
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&](const auto& queued) { return queued->channel().get() == channel; });
}

} // namespace vlx
