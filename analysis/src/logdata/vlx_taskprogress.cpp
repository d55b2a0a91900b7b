#include "logdata/vlx_taskprogress.h"

#include "base/kelm_narrowcast.h"

#include <algorithm>
#include <mutex>

namespace vlx {

void TaskProgressInfo::setProgress(double fraction)
{
    const std::lock_guard<kelm::CriticalSection> hold(TaskProgressHandler::instance().lock());
    m_progress.exchange(fraction < 0.0 ? -1 : kelm::saturatingCast<std::int32_t>(fraction * 1000.0));
}

TaskProgressHandler& TaskProgressHandler::instance()
{
    static TaskProgressHandler handler;
    return handler;
}

kelm::RCPtr<TaskProgressInfo> TaskProgressHandler::addTask(const kelm::String& name)
{
    const std::lock_guard<kelm::CriticalSection> hold(m_lock);
    kelm::RCPtr<TaskProgressInfo> task = kelm::makeRC<TaskProgressInfo>(name, m_nextId++);
    m_tasks.push_back(task);
    return task;
}

void TaskProgressHandler::removeTask(const kelm::RCPtr<TaskProgressInfo>& task)
{
    if (!task)
        return;
    const std::lock_guard<kelm::CriticalSection> hold(m_lock);
    const auto found = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (found != m_tasks.end())
        m_tasks.erase(found);
}

std::vector<kelm::RCPtr<TaskProgressInfo>> TaskProgressHandler::tasks() const
{
    const std::lock_guard<kelm::CriticalSection> hold(m_lock);
    return m_tasks;
}

void reportStepProgress(TaskProgressStep& step, std::uint32_t done, std::uint32_t total, std::uint32_t inner,
                        std::uint64_t scale)
{
    TaskProgressStep* current = &step;
    for (;;) {
        // Products wrap as the unsigned forms do; a scale that wrapped to 0 adds nothing.
        const std::uint64_t f = scale * total;
        std::uint32_t e = 0;
        if (total != 0 && scale != 0) {
            e = static_cast<std::uint32_t>(std::uint64_t{done} * 1000 / total);
            if (f != 0)
                e += static_cast<std::uint32_t>(std::uint64_t{inner} * 1000 / f);
        }
        if (current->parent == nullptr) {
            if (e != current->perMille) {
                current->perMille = e;
                if (current->task)
                    current->task->setProgress(e / 1000.0);
            }
            return;
        }
        // A step's own counts place it within its parent. Its per mille goes up as the inner
        // value over a scale of 1000: carrying f up instead would divide a per mille by a
        // count of sub-steps and give the parent thousands of per mille.
        done = current->done;
        total = current->total;
        current->perMille = e;
        scale = 1000;
        inner = e;
        current = current->parent;
    }
}

} // namespace vlx
