// Long-lived worker threads. One operating-system thread per object; the worker's loop
// polls a running flag that owner and worker share, and a virtual stop hook wakes a
// worker blocked on anything else. Workers never touch windows: results go to the GUI
// thread through postSignal (kelm_postsignal.h) or posted calls.
#pragma once

#include "core/kelm_guardedobject.h"
#include "base/kelm_string.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kelm {

// States: idle (no worker, flag false), running (worker, flag true), stopping (worker,
// flag false), ended (run() returned, not yet joined). start() from any state ends in
// running, join() in idle; a joined thread may be started again.
//
// join() on the worker thread itself (directly, through start() or from the destructor)
// throws std::system_error (would deadlock); from the destructor that ends the process.
// Owners stop and destroy their threads from another thread.
class Thread : public GuardedObject
{
public:
    Thread() noexcept = default;
    // Clears the flag and joins without calling stop(): the base destructor cannot reach
    // a subclass's hook. By then the subclass part is gone, so a subclass whose run()
    // blocks on anything but the flag, or still touches members of its own, calls
    // stopAndJoin() (or join()) in its own destructor.
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // A running worker is told to stop (flag cleared, stop() called) and joined; then a new
    // worker starts. The flag is raised before the new thread exists, so run() sees it set
    // from its first instruction. Throws std::system_error when no thread can be created;
    // the object is then idle.
    virtual void start();
    // Waits for the worker, if any, and frees it; then clears the flag. Owner thread only.
    void join();
    // Clears the flag and calls stop(); does not wait.
    void requestStop();
    // Clears the flag, calls stop(), then join().
    void stopAndJoin();

    bool isRunning() const noexcept { return m_running.load(); }
    // Whether a worker exists that has not been joined (it may have ended already).
    bool hasWorker() const noexcept { return m_worker != nullptr; }

protected:
    // The worker's body, under the crash reporter's per-thread scope. An exception that
    // escapes it is not caught: the process ends through std::terminate, which the crash
    // reporter records.
    virtual void run() = 0;
    // Wakes a worker blocked on something other than the flag. Called on the owner's
    // thread; the base does nothing.
    virtual void stop() {}

private:
    static void procedure(Thread* self);

    std::unique_ptr<std::thread> m_worker;   // touched only by the owning thread
    std::atomic<bool> m_running{false};
};

// Names the calling thread for debuggers, crash reports and ps: its UTF-8 text cut to the
// kernel's 15 bytes at a character boundary. Never fails.
void setCurrentThreadName(const String& name);

// Lowers (or raises, where allowed) the calling thread's scheduling priority: the nice value
// of this thread alone. -1 is below normal. False when the system refuses.
bool setCurrentThreadPriority(int niceValue);

// The toolkit's main-thread test: true when the toolkit has not yet recorded its main
// thread or when the caller is that thread.
bool IsMainThread();

class Runnable;

// An object that may take over the execution of jobs whose executor it is.
class RunnableExecutor
{
public:
    virtual ~RunnableExecutor() = default;
    // Asked on the runner's thread, just before the job would run.
    virtual bool takesOver(const Runnable& job) = 0;
    // Runs the job instead of its own execute().
    virtual void executeJob(Runnable& job) = 0;

protected:
    RunnableExecutor() = default;
    RunnableExecutor(const RunnableExecutor&) = default;
    RunnableExecutor& operator=(const RunnableExecutor&) = default;
};

// A job for RunnableThread.
class Runnable
{
public:
    virtual ~Runnable() = default;
    Runnable(const Runnable&) = delete;
    Runnable& operator=(const Runnable&) = delete;

    virtual void execute() = 0;

    // Set when the queue owns the job and deletes it once it ran or was discarded.
    bool autoDelete() const noexcept { return m_autoDelete; }
    RunnableExecutor* executor() const noexcept { return m_executor; }
    // Not owned; must outlive the job's time in the queue.
    void setExecutor(RunnableExecutor* executor) noexcept { m_executor = executor; }

protected:
    Runnable() = default;

private:
    friend class RunnableThread;

    bool m_autoDelete = false;
    RunnableExecutor* m_executor = nullptr;
};

// A thread that runs queued jobs one after the other, in posting order.
//
// A job that throws is caught, logged as an Error line, and the runner goes on with the
// next job (a job ends the same way whether it returns or throws: taken off the queue,
// deleted when the queue owns it).
class RunnableThread : public Thread
{
public:
    // The queue accepts jobs at once; they run once the thread is started.
    RunnableThread() = default;
    // Discards the pending jobs, stops and joins the worker, waits until no runner is
    // inside the queue.
    ~RunnableThread() override;

    // Reopens a queue that stop() closed, then starts as Thread::start().
    void start() override;

    // The queue owns the job. Returns false when the queue is closed: the job is then
    // deleted without running.
    bool post(std::unique_ptr<Runnable> job);
    // The caller keeps the job, which must live until it ran or the queue was closed.
    // Returns false when the queue is closed: the job is not kept.
    bool post(Runnable& job);

    // Jobs waiting to run (not counting one being executed).
    std::size_t pendingCount() const;

protected:
    // Serves the queue until it is closed.
    void run() override;
    // Closes the queue, wakes every waiting runner and discards the pending jobs (the one
    // being executed finishes). Jobs posted afterwards are refused until start().
    void stop() override;

private:
    bool enqueue(Runnable* job);
    Runnable* takeJob();
    void finishJob(Runnable* job);
    void waitForRunners();
    void discardPending();
    static void execute(Runnable& job);

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::list<Runnable*> m_pending;      // posting order
    std::list<Runnable*> m_inProgress;
    std::int32_t m_accepting = 1;        // under m_mutex
    std::atomic<std::int32_t> m_activeRunners{0};
};

} // namespace kelm
