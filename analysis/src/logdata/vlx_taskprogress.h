// The process-wide registry in which long log-data tasks (channel limits, their nested steps)
// report their progress: each task registers a counted record and removes it when it ends.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_criticalsection.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vlx {

// One registered task. progress and state are atomic, so other threads read whole values
// without the registry's lock.
class TaskProgressInfo : public kelm::RCObject
{
public:
    TaskProgressInfo(kelm::String name, std::int32_t id) : m_name(std::move(name)), m_id(id) {}

    const kelm::String& name() const noexcept { return m_name; }
    std::int32_t id() const noexcept { return m_id; }
    // Per mille, -1 while unknown.
    std::int32_t progress() const noexcept { return m_progress.load(); }
    std::int32_t state() const noexcept { return m_state.load(); }

    // Under the registry's lock: -1 for a negative fraction, else the fraction in per mille,
    // truncated (and saturated: NaN gives 0).
    void setProgress(double fraction);

private:
    const kelm::String m_name;
    const std::int32_t m_id;
    std::atomic<std::int32_t> m_progress{-1};
    std::atomic<std::int32_t> m_state{0};
};

class TaskProgressHandler : public kelm::GuardedObject
{
public:
    TaskProgressHandler() = default;
    ~TaskProgressHandler() override = default;
    TaskProgressHandler(const TaskProgressHandler&) = delete;
    TaskProgressHandler& operator=(const TaskProgressHandler&) = delete;

    // The one registry of the process, made on first use.
    static TaskProgressHandler& instance();

    // A new record (the next id, progress -1, state 0), appended to the registered ones.
    kelm::RCPtr<TaskProgressInfo> addTask(const kelm::String& name);
    // Null changes nothing.
    void removeTask(const kelm::RCPtr<TaskProgressInfo>& task);
    // The registered records in registration order.
    std::vector<kelm::RCPtr<TaskProgressInfo>> tasks() const;

    kelm::CriticalSection& lock() const noexcept { return m_lock; }

private:
    mutable kelm::CriticalSection m_lock;
    std::vector<kelm::RCPtr<TaskProgressInfo>> m_tasks;
    std::int32_t m_nextId = 0;
};

// One nesting level of a task's work: done and total place it among its parent's sub-steps.
// The root step has no parent and refers to the task.
struct TaskProgressStep
{
    std::uint32_t perMille = 0;
    TaskProgressStep* parent = nullptr;
    kelm::RCPtr<TaskProgressInfo> task;   // the root's
    std::uint32_t done = 0;
    std::uint32_t total = 0;
};

// Folds done of total, plus inner / scale of the sub-step under way, up through the parents;
// at the root a changed per mille is stored and reported to the task, an unchanged one is not.
void reportStepProgress(TaskProgressStep& step, std::uint32_t done, std::uint32_t total, std::uint32_t inner,
                        std::uint64_t scale);

} // namespace vlx
