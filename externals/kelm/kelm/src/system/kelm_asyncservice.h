// Short jobs on a small pool of worker threads, with each job's result handed back to
// the GUI thread. A job runs on behalf of a guarded receiver: when the receiver dies, the
// job or its completion is simply skipped, so an owner may go while its jobs are queued.
#pragma once

#include "core/kelm_guardedobject.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelm {

class AsyncService;

// Takes over the delivery of completions from the GUI thread's queue of posted calls.
class AsyncServiceListener
{
public:
    // Called on a worker thread when completions become ready and no delivery is pending.
    // It must arrange for service.deliverCompletions() to run on the thread that should
    // run the completions, and must not wait for that thread.
    virtual void resultsReady(AsyncService& service) = 0;

protected:
    ~AsyncServiceListener() = default;
};

// A callable taking and returning nothing. Move-only, so a job may own what it works on.
class AsyncJob
{
public:
    AsyncJob() noexcept = default;

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, AsyncJob> && std::is_invocable_v<std::decay_t<F>&>)
    AsyncJob(F&& function) : m_callable(std::make_unique<Callable<std::decay_t<F>>>(std::forward<F>(function)))
    {
    }

    explicit operator bool() const noexcept { return m_callable != nullptr; }
    // An empty job does nothing.
    void operator()()
    {
        if (m_callable)
            m_callable->call();
    }
    void reset() noexcept { m_callable.reset(); }

private:
    struct CallableBase
    {
        virtual ~CallableBase() = default;
        virtual void call() = 0;
    };

    template <class F>
    struct Callable final : CallableBase
    {
        explicit Callable(F&& f) : function(std::move(f)) {}
        explicit Callable(const F& f) : function(f) {}
        void call() override { static_cast<void>(std::invoke(function)); }
        F function;
    };

    std::unique_ptr<CallableBase> m_callable;
};

// Jobs waiting in posting order, and spare nodes that later jobs reuse: steady posting
// allocates no list nodes. A spare node always holds an empty job, so reusing one under
// the mutex never runs a destructor there.
struct AsyncJobQueue
{
    std::condition_variable condition;
    std::mutex mutex;
    std::list<AsyncJob> pending;
    std::list<AsyncJob> freeNodes;
};

class AsyncService : public GuardedObject
{
public:
    static constexpr std::chrono::milliseconds WorkerWait{10000};

    // The number of workers for a requested count: 0 asks for one per processor; at least
    // one in any case (a system may report 0 processors).
    static unsigned workerCount(unsigned requested, unsigned processors) noexcept;

    // Starts workerCount(threadCount, processors reported) workers. Without a listener,
    // completions are delivered by a call posted to the GUI thread. The listener must
    // outlive the service. Throws std::system_error when a worker cannot be created; the
    // workers already started are stopped and joined first.
    AsyncService(AsyncServiceListener* listener, unsigned threadCount);
    // Stops and joins the workers; jobs and completions still queued are destroyed unrun.
    // Never from a job (a worker cannot join itself).
    ~AsyncService() override;
    AsyncService(const AsyncService&) = delete;
    AsyncService& operator=(const AsyncService&) = delete;

    // Appends a job for the workers. Any thread. Throws kelm::Exception "AsyncService::post:
    // service is stopped" after stop(); nothing is queued then.
    void post(AsyncJob job);

    // Runs work() on a worker, then completion(result) on the delivering thread; either
    // step is skipped when the receiver has died by then (a null receiver counts as dead).
    // The completion is a callable taking the result by const reference, or a member
    // function of Receiver taking it so. Same failure as post().
    template <class Work, class Completion, class Receiver>
    void asyncPostHandler(Work work, Completion completion, Receiver* receiver);

    // Requests one delivery unless one is already on its way. Called by the workers.
    void notifyCompletions();

    // Runs every ready completion on the calling thread, one at a time and outside any
    // lock. A completion may destroy the service: the delivery then ends at once.
    void deliverCompletions();

    // No job waiting and none running.
    bool isIdle();

    // Drops every job not yet taken by a worker; running jobs finish. The service goes on.
    void cancelPending();

    // Jobs not yet taken stay queued and never run; there is no restart.
    void stop();
    void stopAndJoin();

    std::size_t threadCount() const noexcept { return m_threads.size(); }

private:
    void appendCompletion(AsyncJob completion);
    void workerLoop();
    // Takes the next job under the mutex; an empty list when there is none (or the service
    // stopped while the worker waited).
    std::list<AsyncJob> takeJob();
    void recycle(AsyncJobQueue& queue, std::list<AsyncJob>& nodes);

    AsyncJobQueue m_work;
    AsyncJobQueue m_completions;
    std::atomic<std::int32_t> m_running{1};
    std::atomic<std::int32_t> m_activeJobs{0};
    std::atomic<std::uint8_t> m_deliveryPosted{0};
    std::vector<std::thread> m_threads;
    AsyncServiceListener* const m_listener;
};

template <class Work, class Completion, class Receiver>
void AsyncService::asyncPostHandler(Work work, Completion completion, Receiver* receiver)
{
    static_assert(std::is_base_of_v<GuardedObject, Receiver>, "the receiver must be a guarded object");
    using Result = std::decay_t<std::invoke_result_t<Work&>>;
    static_assert(!std::is_void_v<Result>, "the work must return the completion's argument");

    post([this, work = std::move(work), completion = std::move(completion),
          target = GuardedPtr<Receiver>(receiver)]() mutable {
        if (!target.alive())
            return;
        Result result = work();
        appendCompletion([completion = std::move(completion), target, result = std::move(result)]() mutable {
            Receiver* const object = target.get();
            if (object == nullptr)
                return;
            const Result& argument = result;
            if constexpr (std::is_member_function_pointer_v<Completion>)
                static_cast<void>((object->*completion)(argument));
            else
                static_cast<void>(completion(argument));
        });
        notifyCompletions();
    });
}

} // namespace kelm
