// Channel limits computed in the background: one scheduler per process hands channels to a
// few low-priority workers, channels the user asked for first. A worker stores the channel's
// range and decimals, its peak-data overview and the limits cache file.
#pragma once

#include "core/kelm_rcobject.h"
#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_taskprogress.h"
#include "system/kelm_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vlx {

class LimitsScheduler;

// One queued or running limits computation, with its progress record "Calculate Limits: %0".
class LimitThreadTask : public kelm::RCObject
{
public:
    explicit LimitThreadTask(kelm::RCPtr<LogChannel> channel);
    ~LimitThreadTask() override;

    const kelm::RCPtr<LogChannel>& channel() const noexcept { return m_channel; }
    bool isPriority() const;
    const kelm::RCPtr<TaskProgressInfo>& progress() const noexcept { return m_progress; }

private:
    kelm::RCPtr<LogChannel> m_channel;
    kelm::RCPtr<TaskProgressInfo> m_progress;
};

// Computes the range, the decimals and the peak data of a channel, and writes its cache
// file; stops quietly when the channel is closed or cancel answers true. Peak buckets start
// at 256 samples and halve while the channel has fewer than 1024 buckets; below 16 samples a
// bucket there is no overview.
void computeChannelLimits(LogChannel& channel, const std::function<bool()>& cancelled,
                          const kelm::RCPtr<TaskProgressInfo>& progress = nullptr);

// A worker at below-normal priority; it takes one task at a time from its scheduler.
class LimitsThread : public kelm::Thread
{
public:
    explicit LimitsThread(LimitsScheduler& scheduler);
    ~LimitsThread() override;

    // Under the scheduler's lock.
    bool busy() const noexcept { return m_task != nullptr; }
    bool busyWithPriorityChannel() const;
    void assign(kelm::RCPtr<LimitThreadTask> task);
    // Stops the running task at its next check.
    void cancel() noexcept { m_cancel.store(true); }
    const kelm::RCPtr<LimitThreadTask>& task() const noexcept { return m_task; }

protected:
    void run() override;
    void stop() override;

private:
    friend class LimitsScheduler;
    // computeChannelLimits for the task; a failure is logged and leaves the limits not
    // computed.
    static void computeLimitsOf(LogChannel& channel, const std::function<bool()>& cancelled,
                                const kelm::RCPtr<TaskProgressInfo>& progress) noexcept;

    LimitsScheduler& m_scheduler;
    kelm::RCPtr<LimitThreadTask> m_task;   // under the scheduler's lock
    std::atomic<bool> m_cancel{false};
};

class LimitsScheduler
{
public:
    // Workers: twice the logical processors, 2 when they cannot be told.
    explicit LimitsScheduler(int workerSlots = 0);
    ~LimitsScheduler();
    LimitsScheduler(const LimitsScheduler&) = delete;
    LimitsScheduler& operator=(const LimitsScheduler&) = delete;

    // The scheduler of the process; the application calls stopAll before it exits.
    static LimitsScheduler& instance();

    // Queues the channel (replacing a queued task of it and cancelling a running one); a
    // channel whose limits the user asked for goes ahead of every ordinary one. Then
    // dispatches.
    void enqueue(const kelm::RCPtr<LogChannel>& channel);
    // Drops the queued task of the channel and cancels a running one.
    void remove(const LogChannel* channel);
    // Moves the channel's queued task to the front.
    void prioritise(const kelm::RCPtr<LogChannel>& channel);
    // A source that goes: drops the queued tasks of its channels, cancels the running ones and
    // waits until no worker reads them, since a channel reaches its source by a plain pointer.
    // A worker that calls it does not wait for its own task.
    void forgetSource(const LogDataSource* source);
    // The scheduler of the process when it has been made and not yet destroyed, else null: a
    // source released at exit must not make it again or reach it after its end.
    static LimitsScheduler* existingInstance() noexcept;
    // Stops every worker and empties the queue; enqueue does nothing afterwards.
    void stopAll();

    std::size_t queuedCount() const;
    int workerSlots() const noexcept { return static_cast<int>(m_workers.size()); }
    bool isQueued(const LogChannel* channel) const;

private:
    friend class LimitsThread;
    // Under the lock: drops cancelled tasks, holds ordinary tasks back while a priority
    // channel runs, hands the front task to an idle worker, making workers lazily.
    void dispatchLocked();
    // Under the lock: a worker running the channel stops at its next check.
    void cancelRunningLocked(const LogChannel* channel);
    // Called by a worker after its task.
    void taskDone(LimitsThread& worker);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    // Told whenever a worker finishes a task.
    std::condition_variable m_taskDone;
    std::vector<std::unique_ptr<LimitsThread>> m_workers;
    std::deque<kelm::RCPtr<LimitThreadTask>> m_queue;
    bool m_enabled = true;
};

} // namespace vlx
