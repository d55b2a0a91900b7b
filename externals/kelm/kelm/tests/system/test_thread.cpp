/*
 * Drives the kelm thread classes with real threads and checks the exact order of what happens in
 * them. Workers, jobs and stop() calls write strings into a Journal that the test shares with them
 * by reference; the test waits, with a time limit, for a given event or count and then compares
 * the whole list. Where a job has to be caught in the middle, its body blocks on a Gate until the
 * test opens it. Journals and gates are therefore declared before the threads that use them, so
 * that those threads are joined first. The last part checks thread names, main thread detection
 * and priority on short-lived threads.
 */
#include "system/kelm_thread.h"

#include "base/kelm_string.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using kelm::Runnable;
using kelm::RunnableExecutor;
using kelm::RunnableThread;
using kelm::Thread;

namespace {

// Only a broken test waits this long.
constexpr std::chrono::seconds Patience{10};

// Events of several threads in the order they happened, with a wait for a condition on them.
class Journal
{
public:
    // Notifies after the lock is released, so a woken waiter need not block on it again. The event
    // is visible before the notification is done, so a journal may be destroyed only after its
    // writers are joined.
    void add(std::string event)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        m_changed.notify_all();
    }

    // Checks the condition at once and after each wake-up, so events added before the call count
    // too. The condition runs with the mutex held and must not call the journal itself. On a
    // timeout the result is the condition's last value.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& condition)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, Patience, [&] { return condition(m_events); });
    }

    // True means at least this many events, not exactly this many. Events are never removed, so
    // once reached the count stays reached.
    bool waitForCount(std::size_t count)
    {
        return waitFor([count](const std::vector<std::string>& events) { return events.size() >= count; });
    }

    // Returns a copy made under the lock, so a test can compare it while workers go on adding.
    std::vector<std::string> events() const
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// Stays open once opened.
class Gate
{
public:
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    // Returns false when the time runs out. The jobs here ignore the result, so a broken test goes
    // on and fails in its comparison instead of hanging.
    bool waitOpen()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, Patience, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// ---- Thread -------------------------------------------------------------------------

// Blocks on its own condition until stop() wakes it, as subclasses waiting on anything
// but the flag do.
class BlockingThread : public Thread
{
public:
    explicit BlockingThread(Journal& journal) : m_journal(journal) {}
    // The join has to happen here, while the mutex, the condition and the stop() override still
    // exist. In the base destructor a virtual call would no longer reach this stop(), and the
    // worker would be waiting on destroyed members.
    ~BlockingThread() override { stopAndJoin(); }

    // Once this returns true the worker holds its lock until it sleeps in its wait, so a
    // stop() from then on (which takes that lock) reaches it inside the wait.
    bool waitUntilWaiting() { return m_waits.waitForCount(1); }

protected:
    void run() override
    {
        // Records what the worker saw on entry: "begin stopped" would mean that the flag was not
        // yet set when run() began.
        m_journal.add(isRunning() ? "begin running" : "begin stopped");
        {
            std::unique_lock lock(m_mutex);
            // The owner clears the flag before stop() takes the lock, so no wake-up is lost.
            while (isRunning()) {
                m_waits.add("waiting");   // under the lock, which only the wait releases
                m_wake.wait(lock);
            }
        }
        m_journal.add("end");
    }

    // Taking the mutex keeps the notification from falling between the worker's check of the flag
    // and its wait, where it would be lost and the join would hang.
    void stop() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_journal.add("stop");
        }
        m_wake.notify_all();
    }

private:
    Journal& m_journal;
    Journal m_waits;   // kept apart, so the tests' journals show only the thread's own steps
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

TEST(Thread, StartOnARunningThreadStopsJoinsAndStartsANewWorker)
{
    Journal journal;
    BlockingThread thread(journal);

    thread.start();
    ASSERT_TRUE(journal.waitForCount(1));
    EXPECT_TRUE(thread.isRunning());

    thread.start();
    // The fourth event can only come from the second worker: "begin running", "stop" and "end"
    // belong to the first one.
    ASSERT_TRUE(journal.waitForCount(4));
    // The old worker ended before the new one began, and the new one found the flag set.
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"begin running", "stop", "end", "begin running"}));
    EXPECT_TRUE(thread.isRunning());

    thread.stopAndJoin();
    EXPECT_EQ(journal.events(),
              (std::vector<std::string>{"begin running", "stop", "end", "begin running", "stop", "end"}));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.hasWorker());
}

TEST(Thread, RequestStopWakesTheWorkerWithoutWaiting)
{
    Journal journal;
    BlockingThread thread(journal);
    thread.start();
    // With the worker inside its wait, it can go on only after taking back the mutex that stop()
    // holds while it records "stop". That puts "stop" before "end" in the list compared below.
    ASSERT_TRUE(thread.waitUntilWaiting());

    thread.requestStop();
    EXPECT_FALSE(thread.isRunning());
    // Stopping and joining are separate steps: the worker still counts as present, even if it has
    // already ended, until join() collects it.
    EXPECT_TRUE(thread.hasWorker());
    ASSERT_TRUE(journal.waitForCount(3));

    thread.join();
    EXPECT_FALSE(thread.hasWorker());
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"begin running", "stop", "end"}));
}

// Returns at once; counts its runs and stop() calls.
class ShortThread : public Thread
{
public:
    explicit ShortThread(Journal& journal) : m_journal(journal) {}
    // Only joins, since run() ends by itself. stopAndJoin() would call stop() and add a "stop"
    // that the expected lists do not have.
    ~ShortThread() override { join(); }

protected:
    void run() override { m_journal.add("run"); }
    void stop() override { m_journal.add("stop"); }

private:
    Journal& m_journal;
};

// Bounded: only a broken test gives up.
bool waitUntilEnded(const Thread& thread)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    // Nothing signals the end of run() to the outside, so the flag is polled.
    while (thread.isRunning()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(Thread, StartAfterTheWorkerEndedJoinsItAndStartsAgain)
{
    Journal journal;
    ShortThread thread(journal);

    thread.start();
    ASSERT_TRUE(waitUntilEnded(thread));
    EXPECT_TRUE(thread.hasWorker()) << "ended, not yet joined";
    // The flag is down, so start() joins the ended worker without calling stop().
    thread.start();
    ASSERT_TRUE(waitUntilEnded(thread));
    thread.start();
    ASSERT_TRUE(waitUntilEnded(thread));
    thread.join();

    // Three runs and no "stop" show that both restarts took the path for an ended worker.
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"run", "run", "run"}));
    EXPECT_FALSE(thread.hasWorker());
}

TEST(Thread, JoinAndStopOnANeverStartedThreadReturnAtOnce)
{
    Journal journal;
    ShortThread thread(journal);

    thread.join();
    EXPECT_FALSE(thread.hasWorker());
    EXPECT_FALSE(thread.isRunning());

    thread.stopAndJoin();
    // stopAndJoin() calls stop() even if there has never been a worker, so an override must cope
    // with that.
    EXPECT_EQ(journal.events(), std::vector<std::string>{"stop"});
    EXPECT_FALSE(thread.hasWorker());
}

TEST(Thread, DestroyingAnIdleThreadDoesNotBlock)
{
    Journal journal;
    {
        const ShortThread neverStarted(journal);
    }
    {
        ShortThread joined(journal);
        joined.start();
        ASSERT_TRUE(journal.waitForCount(1));
        joined.join();
    }
    EXPECT_EQ(journal.events(), std::vector<std::string>{"run"});
}

// Everything of the subclass is read before the wait: once the subclass's destructor has
// run, only the base object may be touched, and the base destructor does the joining.
void pollWhileRunning(const Thread& thread, Journal& journal)
{
    // By the time "begin" can be read, both arguments have been taken from the subclass object, so
    // the test may start destroying it.
    journal.add("begin");
    while (thread.isRunning())
        std::this_thread::yield();
    journal.add("end");
}

// Has no destructor that joins, unlike the other subclasses here, so that the base destructor has
// to end the worker. This works only because run() needs nothing of the subclass after its first
// step.
class PollingThread : public Thread
{
public:
    explicit PollingThread(Journal& journal) : m_journal(journal) {}

protected:
    void run() override { pollWhileRunning(*this, m_journal); }
    void stop() override { m_journal.add("stop"); }

private:
    Journal& m_journal;
};

TEST(Thread, DestructorClearsTheFlagAndJoinsWithoutCallingStop)
{
    Journal journal;
    {
        PollingThread thread(journal);
        thread.start();
        ASSERT_TRUE(journal.waitForCount(1));
    }
    // "end" is there right after the scope closes, so the destructor cleared the flag and waited.
    // "stop" is missing because the override is already gone when the base destructor runs.
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"begin", "end"}));
}

// Runs a function as its body.
class FunctionThread : public Thread
{
public:
    explicit FunctionThread(std::function<void()> body) : m_body(std::move(body)) {}
    // Joins before m_body is destroyed, as the worker may still be executing it.
    ~FunctionThread() override { stopAndJoin(); }

protected:
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

// The crash reporter's scope gives a thread an alternate signal stack of at least 128 KiB,
// room for its handler after a stack overflow.
bool hasCrashHandlerStack()
{
    stack_t current{};
    // With a null first argument the call changes nothing and only reports the stack of the
    // calling thread, so this has to run on the thread in question.
    sigaltstack(nullptr, &current);
    return (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= 128 * 1024;
}

TEST(Thread, RunExecutesInsideTheCrashReportersThreadScope)
{
    // A plain std::thread serves as the control. If it has such a stack already, finding one on
    // the worker would prove nothing, so the test is skipped.
    bool plainThreadHasStack = true;
    std::thread([&] { plainThreadHasStack = hasCrashHandlerStack(); }).join();
    if (plainThreadHasStack)
        GTEST_SKIP() << "every thread already gets a large alternate signal stack here";

    bool workerHasStack = false;
    FunctionThread thread([&] { workerHasStack = hasCrashHandlerStack(); });
    thread.start();
    thread.join();
    EXPECT_TRUE(workerHasStack);
}

TEST(ThreadDeathTest, AnExceptionEscapingRunEndsTheProcess)
{
    // This style runs the test binary afresh for the child process instead of only forking, which
    // matters when other threads may exist at the fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            FunctionThread thread([] { throw std::runtime_error("escaped from run"); });
            thread.start();
            thread.join();
        },
        "");
}

std::string threadNameAfterSetting(const kelm::String& name)
{
    std::string result;
    // Uses a thread of its own, so the test's thread keeps its name; the join makes result
    // complete before it is returned.
    std::thread([&] {
        kelm::setCurrentThreadName(name);
        char buffer[64] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        result = buffer;
    }).join();
    return result;
}

// Linux keeps 16 bytes for a thread name including the terminator, which leaves 15.
// "Display::DriverService" is thus cut after 7 + 2 + 6 bytes, to "Display::Driver".
TEST(ThreadName, CutToFifteenBytesAtACharacterBoundary)
{
    struct Case
    {
        const wchar_t* name;
        const char* want;   // UTF-8
    } const cases[] = {
        {L"LogFile Thread", "LogFile Thread"},
        {L"Display::DriverService", "Display::Driver"},
        {L"exactly 15 byte", "exactly 15 byte"},
        {L"", ""},
        // 14 bytes, then a 3-byte character that does not fit whole.
        {L"abcdefghijklmn\u20AC", "abcdefghijklmn"},
        // Two-byte characters: the 8th would end at byte 16.
        {L"\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
        // A 4-byte character ending exactly at byte 15 is kept.
        {L"abcdefghijk\U0001F600xyz", "abcdefghijk\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(threadNameAfterSetting(kelm::String(c.name)), c.want) << kelm::String(c.name).toUtf8();
}

TEST(ThreadName, IsMainThreadOnlyOnTheTestsMainThread)
{
    EXPECT_TRUE(kelm::IsMainThread());
    // Starts with the wrong answer, so the check passes only if the worker wrote its own.
    bool onWorker = true;
    std::thread([&] { onWorker = kelm::IsMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

// ---- RunnableThread -----------------------------------------------------------------

// A job that writes "<name> ran" when executed and "<name> deleted" when destroyed.
class RecordingJob : public Runnable
{
public:
    RecordingJob(Journal& journal, std::string name, std::function<void()> body = {})
        : m_journal(journal), m_name(std::move(name)), m_body(std::move(body))
    {
    }
    // Deletion is an event too, so the journal must outlive the job, including one still queued in
    // a runner.
    ~RecordingJob() override { m_journal.add(m_name + " deleted"); }

    void execute() override
    {
        // Calling an empty std::function would throw, and most jobs here have no body.
        if (m_body)
            m_body();
        // Written after the body, so a job held at a gate has not "ran" yet; such bodies add a
        // "started" event of their own.
        m_journal.add(m_name + " ran");
    }

private:
    Journal& m_journal;
    std::string m_name;
    std::function<void()> m_body;
};

// The unique_ptr selects the post() that takes ownership; posting a job by reference leaves it
// with the caller.
std::unique_ptr<RecordingJob> job(Journal& journal, std::string name, std::function<void()> body = {})
{
    return std::make_unique<RecordingJob>(journal, std::move(name), std::move(body));
}

bool contains(const std::vector<std::string>& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

TEST(RunnableThread, RunsJobsInPostingOrderAndDeletesOnlyTheJobsItOwns)
{
    Journal journal;
    {
        // Declared before the runner and so destroyed after it, when no worker can still be using
        // the job.
        RecordingJob borrowed(journal, "b");
        RunnableThread runner;
        // Posted before the start: the queue accepts them and the worker takes them in order.
        ASSERT_TRUE(runner.post(job(journal, "a")));
        ASSERT_TRUE(runner.post(borrowed));
        runner.start();
        ASSERT_TRUE(runner.post(job(journal, "c")));
        // Waits for the deletion, not the run, because that is the last event the worker writes
        // for these jobs.
        ASSERT_TRUE(journal.waitFor([](const auto& events) { return contains(events, "c deleted"); }));

        EXPECT_FALSE(borrowed.autoDelete());
        EXPECT_EQ(journal.events(), (std::vector<std::string>{"a ran", "a deleted", "b ran", "c ran", "c deleted"}));
        EXPECT_EQ(runner.pendingCount(), 0u);
    }
    EXPECT_EQ(journal.events().back(), "b deleted") << "the borrowed job is its owner's to delete";
}

TEST(RunnableThread, StoppingDiscardsPendingJobsAndRefusesNewOnes)
{
    Journal journal;
    Gate release;
    RunnableThread runner;
    runner.start();
    runner.post(job(journal, "first", [&] {
        journal.add("first started");
        release.waitOpen();
    }));
    // Once "first" has started it is out of the queue, so the three jobs posted next are exactly
    // the pending ones.
    ASSERT_TRUE(journal.waitForCount(1));
    // Is destroyed before the runner, which requires that the queue has dropped it and the worker
    // is joined by then.
    RecordingJob borrowed(journal, "borrowed");
    runner.post(job(journal, "second"));
    runner.post(borrowed);
    runner.post(job(journal, "third"));
    EXPECT_EQ(runner.pendingCount(), 3u);

    // Pending jobs are discarded on the calling thread before this returns, so the journal can be
    // compared without a wait. The borrowed job is dropped without an event.
    runner.requestStop();
    // The owned pending jobs are gone without running, before the running one finished.
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"first started", "second deleted", "third deleted"}));
    EXPECT_EQ(runner.pendingCount(), 0u);

    // Ownership passes to post() even when it refuses, so the job is destroyed and "late deleted"
    // appears.
    EXPECT_FALSE(runner.post(job(journal, "late")));
    EXPECT_FALSE(runner.post(borrowed));
    EXPECT_EQ(journal.events().back(), "late deleted");

    // Must come before the join, which would otherwise sit out the job's whole wait at the gate.
    release.open();
    runner.join();
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"first started", "second deleted", "third deleted",
                                                           "late deleted", "first ran", "first deleted"}));
}

TEST(RunnableThread, DestroyingANeverStartedRunnerDeletesItsJobsUnrun)
{
    Journal journal;
    {
        RunnableThread runner;
        runner.post(job(journal, "a"));
        runner.post(job(journal, "b"));
    }
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"a deleted", "b deleted"}));
}

TEST(RunnableThread, DestructorWaitsForTheRunningJob)
{
    Journal journal;
    Gate release;
    {
        std::jthread opener;   // joined after the runner's destruction
        RunnableThread runner;
        runner.start();
        runner.post(job(journal, "slow", [&] {
            journal.add("slow started");
            release.waitOpen();
        }));
        runner.post(job(journal, "pending"));
        // "slow" must have started before the scope ends; still in the queue, it would be
        // discarded unrun like "pending".
        ASSERT_TRUE(journal.waitForCount(1));
        opener = std::jthread([&] {
            // Open only once the destructor has discarded the pending job.
            journal.waitFor([](const auto& events) { return contains(events, "pending deleted"); });
            release.open();
        });
    }
    EXPECT_EQ(journal.events(),
              (std::vector<std::string>{"slow started", "pending deleted", "slow ran", "slow deleted"}));
}

TEST(RunnableThread, RestartReopensTheQueue)
{
    Journal journal;
    RunnableThread runner;
    runner.start();
    runner.stopAndJoin();
    // After a stop the queue stays closed until the next start(), whereas a runner that was never
    // started accepts jobs.
    EXPECT_FALSE(runner.post(job(journal, "refused")));

    runner.start();
    EXPECT_TRUE(runner.post(job(journal, "accepted")));
    ASSERT_TRUE(journal.waitFor([](const auto& events) { return contains(events, "accepted deleted"); }));
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"refused deleted", "accepted ran", "accepted deleted"}));
}

class Thrower : public Runnable
{
public:
    explicit Thrower(std::function<void()> raise) : m_raise(std::move(raise)) {}
    void execute() override { m_raise(); }

private:
    std::function<void()> m_raise;
};

TEST(RunnableThread, AThrowingJobIsLoggedAndTheNextOneRuns)
{
    struct Case
    {
        const char* what;
        std::function<void()> raise;
        const char* logged;
    } const cases[] = {
        {"standard exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {"anything else", [] { throw 42; }, "unknown exception"},
    };
    for (const Case& c : cases) {
        auto log = std::make_shared<testsupport::RecordedLog>();
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        Journal journal;
        {
            RunnableThread runner;
            runner.start();
            runner.post(std::make_unique<Thrower>(c.raise));
            runner.post(job(journal, "next"));
            // The throwing job writes nothing to the journal, so both events come from "next". The
            // runner is destroyed before the log is read, so its worker can no longer add lines.
            ASSERT_TRUE(journal.waitForCount(2)) << c.what;
        }
        EXPECT_EQ(journal.events(), (std::vector<std::string>{"next ran", "next deleted"})) << c.what;
        ASSERT_EQ(log->lines.size(), 1u) << c.what;
        EXPECT_NE(log->lines[0].find("<Error> :RunnableThread: job failed: "), std::string::npos) << log->lines[0];
        EXPECT_NE(log->lines[0].find(c.logged), std::string::npos) << log->lines[0];
    }
}

class Executor : public RunnableExecutor
{
public:
    Executor(Journal& journal, bool takesOver) : m_journal(journal), m_takesOver(takesOver) {}
    bool takesOver(const Runnable&) override { return m_takesOver; }
    // Does not call execute(), so "job ran" cannot appear when the executor takes over.
    void executeJob(Runnable&) override { m_journal.add("executor ran the job"); }

private:
    Journal& m_journal;
    bool m_takesOver;
};

TEST(RunnableThread, AnExecutorThatTakesOverRunsTheJobInstead)
{
    struct Case
    {
        bool takesOver;
        const char* ran;
    } const cases[] = {{true, "executor ran the job"}, {false, "job ran"}};
    for (const Case& c : cases) {
        Journal journal;
        Executor executor(journal, c.takesOver);
        RunnableThread runner;
        auto owned = job(journal, "job");
        // Has to be set before post(), which gives the job away. The job is given only a pointer,
        // so the executor is declared before the runner and outlives its worker.
        owned->setExecutor(&executor);
        runner.post(std::move(owned));
        runner.start();
        // Two events in either case: one from whoever ran the job, then its deletion, which
        // remains the runner's task.
        ASSERT_TRUE(journal.waitForCount(2));
        runner.stopAndJoin();
        EXPECT_EQ(journal.events(), (std::vector<std::string>{c.ran, "job deleted"})) << c.takesOver;
    }
}

} // namespace

TEST(ThreadPriority, LowersOnlyTheCallingThread)
{
    // On Linux the nice value belongs to the single thread, so it is asked for by thread id.
    const int before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    // Outside the nice range of -20 to 19, so it cannot match the expected value by chance.
    int inside = -100;
    bool lowered = false;
    std::thread worker([&] {
        lowered = kelm::setCurrentThreadPriority(before + 5);
        inside = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    });
    worker.join();
    EXPECT_TRUE(lowered);
    // The system caps nice values at 19: from 0 the worker gets to 5, from 17 it gets to 19
    // instead of 22.
    EXPECT_EQ(inside, std::min(before + 5, 19));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))), before);
}
