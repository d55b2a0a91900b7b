// The GUI thread's queue, played by a benchmark: signals the toolkit-free code posts (from any
// thread) wait here until the benchmark's own loop emits them. Install keepPosted with
// kelm::setSignalRoute for the time of a benchmark.
#pragma once

#include "core/kelm_postsignal.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace benchsupport {

struct PostedSignals
{
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<kelm::SignalProxy<kelm::Signal<>>> signals;
};

inline PostedSignals& postedSignals()
{
    static PostedSignals queue;
    return queue;
}

inline void keepPosted(const kelm::SignalProxy<kelm::Signal<>>& signal)
{
    PostedSignals& queue = postedSignals();
    {
        const std::lock_guard lock(queue.mutex);
        queue.signals.push_back(signal);
    }
    queue.ready.notify_one();
}

// Emits what was posted so far; with wait, first waits until something was.
inline void emitPosted(bool wait = false)
{
    PostedSignals& queue = postedSignals();
    std::vector<kelm::SignalProxy<kelm::Signal<>>> signals;
    {
        std::unique_lock lock(queue.mutex);
        if (wait)
            queue.ready.wait(lock, [&queue] { return !queue.signals.empty(); });
        signals.swap(queue.signals);
    }
    for (const auto& signal : signals)
        signal();
}

} // namespace benchsupport
