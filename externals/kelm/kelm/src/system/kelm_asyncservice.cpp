#include "system/kelm_asyncservice.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"

#include "crashrpt_reporter.h"

#include <algorithm>
#include <exception>

namespace kelm {

namespace {

void logFailure(const char* what, const char* reason)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "AsyncService: ", what, " failed: ", reason);
}

// A job or completion that throws is logged and dropped: on a worker the exception would
// end the process, and on the GUI thread it would cut the delivery of the completions
// behind it.
void runLogged(AsyncJob& job, const char* what)
{
    try {
        job();
    } catch (const Exception& e) {
        logFailure(what, e.message().toAnsi().c_str());
    } catch (const std::exception& e) {
        logFailure(what, e.what());
    } catch (...) {
        logFailure(what, "unknown exception");
    }
}

// Under queue.mutex. A spare node holds an empty job, so the assignment destroys nothing.
void enqueueLocked(AsyncJobQueue& queue, AsyncJob job)
{
    if (queue.freeNodes.empty()) {
        queue.pending.push_back(std::move(job));
        return;
    }
    queue.pending.splice(queue.pending.end(), queue.freeNodes, queue.freeNodes.begin());
    queue.pending.back() = std::move(job);
}

} // namespace

unsigned AsyncService::workerCount(unsigned requested, unsigned processors) noexcept
{
    return std::max(1u, requested != 0 ? requested : processors);
}

AsyncService::AsyncService(AsyncServiceListener* listener, unsigned threadCount) : m_listener(listener)
{
    const unsigned count = workerCount(threadCount, std::thread::hardware_concurrency());
    m_threads.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] { workerLoop(); });
    } catch (...) {
        // The destructor does not run for a half-built service, and a joinable thread
        // object must not be destroyed.
        stopAndJoin();
        throw;
    }
}

AsyncService::~AsyncService()
{
    stopAndJoin();
    m_threads.clear();
}

void AsyncService::post(AsyncJob job)
{
    bool stopped = false;
    {
        const std::lock_guard lock(m_work.mutex);
        // Read under the mutex that stop() takes: a job either gets in before stop() or fails.
        stopped = m_running.load() == 0;
        if (!stopped)
            enqueueLocked(m_work, std::move(job));
    }
    // Thrown outside the lock: the exception writes a log line.
    if (stopped)
        throw Exception(L"AsyncService::post: service is stopped");
    m_work.condition.notify_all();
}

void AsyncService::appendCompletion(AsyncJob completion)
{
    const std::lock_guard lock(m_completions.mutex);
    enqueueLocked(m_completions, std::move(completion));
}

void AsyncService::notifyCompletions()
{
    std::uint8_t expected = 0;
    if (!m_deliveryPosted.compare_exchange_strong(expected, 1))
        return;
    try {
        if (m_listener) {
            m_listener->resultsReady(*this);
            return;
        }
        MessageDelegateServer::instance().post(makeMessageDelegate([service = GuardedPtr<AsyncService>(this)] {
            if (AsyncService* const alive = service.get())
                alive->deliverCompletions();
        }));
    } catch (...) {
        // No request is on its way, so the next completion must be able to make one.
        m_deliveryPosted.store(0);
        throw;
    }
}

void AsyncService::deliverCompletions()
{
    // Cleared first: a completion arriving from here on requests a delivery of its own.
    m_deliveryPosted.store(0);
    const GuardedPtr<AsyncService> self(this);
    for (;;) {
        // The node is owned by this frame while its completion runs, so a completion that
        // destroys the service leaves nothing behind.
        std::list<AsyncJob> taken;
        {
            const std::lock_guard lock(m_completions.mutex);
            if (m_completions.pending.empty())
                return;
            taken.splice(taken.end(), m_completions.pending, m_completions.pending.begin());
        }
        runLogged(taken.front(), "completion");
        taken.front().reset();
        if (!self.alive())
            return;
        recycle(m_completions, taken);
    }
}

bool AsyncService::isIdle()
{
    const std::lock_guard lock(m_work.mutex);
    return m_work.pending.empty() && m_activeJobs.load() == 0;
}

void AsyncService::cancelPending()
{
    std::list<AsyncJob> cancelled;
    {
        const std::lock_guard lock(m_work.mutex);
        cancelled.splice(cancelled.end(), m_work.pending);
    }
    // Destroyed outside the lock: a job's last reference may own anything, even something
    // that posts to this service.
    for (AsyncJob& job : cancelled)
        job.reset();
    recycle(m_work, cancelled);
    m_work.condition.notify_all();
}

void AsyncService::stop()
{
    {
        // Under the mutex, so a worker between its check of the flag and its wait cannot
        // miss the wake-up and sleep out the whole wait.
        const std::lock_guard lock(m_work.mutex);
        m_running.store(0);
    }
    m_work.condition.notify_all();
}

void AsyncService::stopAndJoin()
{
    stop();
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void AsyncService::recycle(AsyncJobQueue& queue, std::list<AsyncJob>& nodes)
{
    const std::lock_guard lock(queue.mutex);
    queue.freeNodes.splice(queue.freeNodes.end(), nodes);
}

std::list<AsyncJob> AsyncService::takeJob()
{
    std::list<AsyncJob> taken;
    std::unique_lock lock(m_work.mutex);
    m_work.condition.wait_for(lock, WorkerWait,
                              [this] { return !m_work.pending.empty() || m_running.load() == 0; });
    if (m_work.pending.empty() || m_running.load() == 0)
        return taken;
    taken.splice(taken.end(), m_work.pending, m_work.pending.begin());
    // Counted with the detach under one lock: isIdle() never sees a job that has left the
    // queue but is not counted yet.
    m_activeJobs.fetch_add(1);
    return taken;
}

void AsyncService::workerLoop()
{
    const crashrpt::ThreadScope crashScope;
    while (m_running.load() != 0) {
        std::list<AsyncJob> taken = takeJob();
        if (taken.empty())
            continue;
        if (m_running.load() != 0)
            runLogged(taken.front(), "job");
        taken.front().reset();
        recycle(m_work, taken);
        m_activeJobs.fetch_sub(1);
    }
}

} // namespace kelm
