#include "system/kelm_thread.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"

#include "crashrpt_reporter.h"

#include <wx/thread.h>

#include <cxxabi.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <utility>

namespace kelm {

namespace {

// The kernel keeps 16 bytes of a thread's name, the terminator included.
constexpr std::size_t MaxThreadNameBytes = 15;

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

template <typename... Parts>
void logJobFailure(const Parts&... parts)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "RunnableThread: job failed: ", parts...);
}

// The queue holds owned and borrowed jobs side by side, so it keeps plain pointers and
// deletes by the flag.
void releaseJob(Runnable* job)
{
    if (job->autoDelete())
        delete job;
}

} // namespace

// ---- Thread -------------------------------------------------------------------------

Thread::~Thread()
{
    m_running = false;
    join();
}

void Thread::start()
{
    if (m_running.exchange(false))
        stop();
    join();
    m_running = true;
    try {
        m_worker = std::make_unique<std::thread>(&Thread::procedure, this);
    } catch (...) {
        m_running = false;
        throw;
    }
}

void Thread::join()
{
    if (m_worker) {
        m_worker->join();
        m_worker.reset();
    }
    m_running = false;
}

void Thread::requestStop()
{
    m_running = false;
    stop();
}

void Thread::stopAndJoin()
{
    requestStop();
    join();
}

void Thread::procedure(Thread* self)
{
    const crashrpt::ThreadScope crashScope;
    self->run();
    self->m_running = false;
}

bool setCurrentThreadPriority(int niceValue)
{
    // Linux keeps a nice value per thread: the thread id names this thread only.
    const auto self = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, self, niceValue) == 0;
}

void setCurrentThreadName(const String& name)
{
    std::string bytes = name.toUtf8();
    if (bytes.size() > MaxThreadNameBytes) {
        // bytes[cut] is the first byte dropped; a continuation byte there means the
        // character it belongs to would be split.
        std::size_t cut = MaxThreadNameBytes;
        while (cut > 0 && isUtf8Continuation(bytes[cut]))
            --cut;
        bytes.resize(cut);
    }
    pthread_setname_np(pthread_self(), bytes.c_str());
}

bool IsMainThread()
{
    return wxIsMainThread();
}

// ---- RunnableThread -----------------------------------------------------------------

// Each job sits in m_pending, then in m_inProgress; a job the queue owns is deleted when
// it leaves both, always outside the lock (a job's destructor may post again).
RunnableThread::~RunnableThread()
{
    stopAndJoin();
    waitForRunners();
}

void RunnableThread::start()
{
    if (isRunning())
        requestStop();
    join();
    {
        const std::lock_guard lock(m_mutex);
        m_accepting = 1;
    }
    Thread::start();
}

bool RunnableThread::post(std::unique_ptr<Runnable> job)
{
    if (!job)
        return false;
    job->m_autoDelete = true;
    if (!enqueue(job.get()))
        return false;   // job deleted here, outside the lock
    job.release();
    return true;
}

bool RunnableThread::post(Runnable& job)
{
    job.m_autoDelete = false;
    return enqueue(&job);
}

std::size_t RunnableThread::pendingCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_pending.size();
}

bool RunnableThread::enqueue(Runnable* job)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_accepting == 0)
            return false;
        m_pending.push_back(job);
    }
    m_condition.notify_one();
    return true;
}

void RunnableThread::run()
{
    ++m_activeRunners;
    while (Runnable* const job = takeJob()) {
        execute(*job);
        finishJob(job);
    }
    {
        // Under the lock, so a waiter cannot miss the last runner leaving.
        const std::lock_guard lock(m_mutex);
        --m_activeRunners;
    }
    m_condition.notify_all();
}

// Null once the queue is closed.
Runnable* RunnableThread::takeJob()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_accepting == 0)
            return nullptr;
        if (m_pending.empty())
            m_condition.wait(lock);
        if (m_accepting != 0 && !m_pending.empty()) {
            m_inProgress.splice(m_inProgress.end(), m_pending, m_pending.begin());
            return m_inProgress.back();
        }
    }
}

void RunnableThread::finishJob(Runnable* job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_inProgress.remove(job);
    }
    releaseJob(job);
}

void RunnableThread::execute(Runnable& job)
{
    try {
        RunnableExecutor* const executor = job.executor();
        if (executor != nullptr && executor->takesOver(job))
            executor->executeJob(job);
        else
            job.execute();
    } catch (const abi::__forced_unwind&) {
        throw;   // thread cancellation must unwind
    } catch (const Exception& exception) {
        logJobFailure(exception.message());
    } catch (const std::exception& exception) {
        logJobFailure(exception.what());
    } catch (...) {
        logJobFailure("unknown exception");
    }
}

void RunnableThread::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_accepting = 0;
    }
    m_condition.notify_all();
    discardPending();
}

void RunnableThread::waitForRunners()
{
    std::unique_lock lock(m_mutex);
    m_condition.wait(lock, [this] { return m_activeRunners.load() == 0; });
}

void RunnableThread::discardPending()
{
    std::list<Runnable*> discarded;
    {
        const std::lock_guard lock(m_mutex);
        discarded.swap(m_pending);
    }
    for (Runnable* const job : discarded)
        releaseJob(job);
}

} // namespace kelm
