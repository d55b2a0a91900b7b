// What a dialog or the automation interface sees of a long operation that runs while the GUI
// thread goes on (a display task, a setup conversion): its log lines, its progress, a way to
// stop it and its final state. Every job is owned by shared pointers; the job's own steps
// take a shared pointer to it from the weak self-reference.
#pragma once

#include "base/kelm_logging.h"
#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Job : public kelm::GuardedObject, public std::enable_shared_from_this<Job>
{
public:
    // 1 and 2 are not used: a job has finished when its state is above 2 and failed when it
    // is above 3.
    enum State : std::int32_t
    {
        Running = 0,
        Succeeded = 3,
        Failed = 4,
        Aborted = 5,
    };

    virtual ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // In slot order.
    // -1 while no measure is available, otherwise 0 to 1.
    virtual double progress() = 0;
    virtual void cancel() = 0;
    // The text of the final error; empty after success.
    virtual kelm::String errorText() = 0;
    // Returns once the job has finished; true when it succeeded.
    virtual bool wait() = 0;
    virtual bool cancelAndWait() = 0;
    virtual const std::atomic<std::int32_t>& state() const;

    // Emitted once, when the state becomes final.
    kelm::Signal<> finished;
    // Every log line of the job.
    kelm::Signal<kelm::logging::Level, const kelm::String&> message;

protected:
    Job() = default;

    // The final state, stored last by the job's end; returns the state it replaces.
    std::int32_t exchangeState(State state) { return m_state.exchange(state); }

private:
    std::atomic<std::int32_t> m_state{Running};
};
