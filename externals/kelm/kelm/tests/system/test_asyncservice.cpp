/*
 * Runs AsyncService with real worker threads and checks its queue, its idle state, its delivery of
 * results and how it stops. Work goes in through post, or through asyncPostHandler, which pairs
 * the job with a completion that takes its result and with a GuardedObject receiver whose
 * destruction cancels both. The tests hold workers back with a Gate, poll isIdle until the work is
 * done, and only then let completions run on the main thread. With a CountingListener the test
 * calls deliverCompletions itself; with a null listener the event loop has to turn. That gap
 * between finished work and delivery is where tests destroy the receiver or the service.
 */
#include "system/kelm_asyncservice.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"

#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kelm::AsyncService;
using kelm::AsyncServiceListener;
using testsupport::runEventLoopUntil;
using testsupport::runPendingEvents;

namespace {

// Holds jobs back until the test opens it. Waits are bounded so that a broken test fails
// instead of hanging in the service's join.
class Gate
{
public:
    // The gate never closes again, so a wait that starts after opening returns at once. The
    // notification comes after the lock is dropped, so a woken thread does not run straight into a
    // held mutex.
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }

    // Returns false when the time limit passes with the gate still closed. The predicate covers
    // both a spurious wakeup and an open that happened before the wait began.
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, testsupport::DefaultLoopTimeout, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// Polls a condition that no event signals (the state of the workers); the limit is only a
// safety net for a broken test.
bool waitUntil(const std::function<bool()>& condition)
{
    // The steady clock keeps the limit independent of changes to the system time. The condition is
    // tested before the deadline, so one that already holds returns true without a sleep.
    const auto deadline = std::chrono::steady_clock::now() + testsupport::DefaultLoopTimeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// GuardedObject is what lets the service notice that the receiver is gone. The results need no
// lock because completions run on the thread that delivers, which is the test's main thread.
struct Receiver : kelm::GuardedObject
{
    void onResult(const int& value) { results.push_back(value); }
    std::vector<int> results;
};

// Counts delivery requests; the test delivers by hand on the main thread.
class CountingListener : public AsyncServiceListener
{
public:
    // Runs on a worker, hence the atomics. The flag is set before the count goes up, so a test
    // that sees the new count also sees the flag, and once set the flag stays set.
    void resultsReady(AsyncService&) override
    {
        if (wxIsMainThread())
            calledOnMainThread = true;
        ++requests;
    }

    std::atomic<int> requests{0};
    std::atomic<bool> calledOnMainThread{false};
};

// Occupies the only worker of a service until the gate opens.
void blockWorker(AsyncService& service, Gate& started, Gate& release)
{
    // The job holds references to both gates, so callers declare the gates before the service,
    // whose destructor then runs first. Because the job itself opens the first gate, a successful
    // wait means that the queue is empty and the worker is taken: whatever is posted next stays
    // queued.
    service.post([&started, &release] {
        started.open();
        release.wait();
    });
    // A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(started.wait());
}

// Level and text must appear in the same line, so a matching text logged at another level does not
// count.
bool containsLine(const testsupport::RecordedLog& log, const std::string& level, const std::string& text)
{
    return std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
        return line.find("<" + level + "> :") != std::string::npos && line.find(text) != std::string::npos;
    });
}

TEST(AsyncServiceWorkers, CountRule)
{
    // Zero requested workers means one per processor, and a processor count of zero, which
    // hardware_concurrency may report, still gives one. An explicit request is not capped: 12 on 4
    // processors stays 12.
    struct Case
    {
        unsigned requested;
        unsigned processors;
        unsigned want;
    } cases[] = {
        {0, 8, 8}, {1, 8, 1}, {3, 8, 3}, {12, 4, 12}, {0, 0, 1}, {0, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsyncService::workerCount(c.requested, c.processors), c.want)
            << c.requested << " requested, " << c.processors << " processors";

    const AsyncService perProcessor(nullptr, 0);
    // The expectation goes through the same rule, so it holds on a machine with any number of
    // processors.
    EXPECT_EQ(perProcessor.threadCount(), AsyncService::workerCount(0, std::thread::hardware_concurrency()));
    const AsyncService single(nullptr, 1);
    EXPECT_EQ(single.threadCount(), 1u);
}

// Three jobs that each wait for the other two can only finish on three real workers.
TEST(AsyncServiceWorkers, RequestedWorkersRunJobsAtOnce)
{
    constexpr int Workers = 3;
    std::mutex mutex;
    std::condition_variable condition;
    int arrived = 0;
    std::atomic<int> metAll{0};
    std::atomic<int> onMainThread{0};

    // Declared after everything the jobs refer to, so it is destroyed before them.
    AsyncService service(nullptr, Workers);
    for (int i = 0; i < Workers; ++i) {
        service.post([&] {
            if (wxIsMainThread())
                ++onMainThread;
            std::unique_lock lock(mutex);
            ++arrived;
            condition.notify_all();
            // The wait releases the mutex, which lets the next job arrive. The third arrival makes
            // the count 3, passes its own test at once and has already woken the other two. With
            // fewer workers the waits would time out and metAll would stay below 3.
            if (condition.wait_for(lock, testsupport::DefaultLoopTimeout, [&] { return arrived == Workers; }))
                ++metAll;
        });
    }
    ASSERT_TRUE(waitUntil([&] { return service.isIdle(); }));
    EXPECT_EQ(metAll.load(), Workers);
    EXPECT_EQ(onMainThread.load(), 0);
}

TEST(AsyncService, IdleOnlyWithNothingQueuedAndNothingRunning)
{
    Gate started;
    Gate release;
    AsyncService service(nullptr, 1);
    EXPECT_TRUE(service.isIdle());

    service.post([&started, &release] {
        started.open();
        release.wait();
    });
    // A posted job counts from the moment of posting, whether or not the worker has taken it. It
    // cannot finish early here because the second gate is still closed.
    EXPECT_FALSE(service.isIdle());
    ASSERT_TRUE(started.wait());
    // The queue is empty now, but the job still runs.
    EXPECT_FALSE(service.isIdle());

    release.open();
    EXPECT_TRUE(waitUntil([&] { return service.isIdle(); }));
}

TEST(AsyncService, ReceiverDestroyedBeforeItsJobGetsNothing)
{
    CountingListener listener;
    Gate started;
    Gate release;
    AsyncService service(&listener, 1);
    blockWorker(service, started, release);

    std::atomic<bool> workRan{false};
    auto receiver = std::make_unique<Receiver>();
    service.asyncPostHandler(
        [&workRan] {
            workRan = true;
            return 1;
        },
        &Receiver::onResult, receiver.get());
    // The receiver goes while its job is still queued behind the blocked one. Opening the gate
    // first would let the job start with a living receiver.
    receiver.reset();
    release.open();

    ASSERT_TRUE(waitUntil([&] { return service.isIdle(); }));
    // The work itself is skipped, not just its completion, so there is no result and no request to
    // the listener.
    EXPECT_FALSE(workRan);
    EXPECT_EQ(listener.requests, 0);
    // With nothing queued, a delivery has to return without calling anything.
    service.deliverCompletions();
}

TEST(AsyncService, ReceiverDestroyedBeforeDeliveryIsSkipped)
{
    AsyncService service(nullptr, 1);
    Receiver kept;
    auto gone = std::make_unique<Receiver>();
    int goneCalls = 0;
    // Here the receiver serves only as a guard. The completion touches a local that outlives it,
    // so a wrong call would show up as a count and not as an access to a dead object.
    service.asyncPostHandler([] { return 1; }, [&goneCalls](const int&) { ++goneCalls; }, gone.get());
    service.asyncPostHandler([] { return 2; }, &Receiver::onResult, &kept);
    ASSERT_TRUE(waitUntil([&] { return service.isIdle(); }));

    // Both results are waiting by now, so this tests the check made at delivery, not the one made
    // before the work runs.
    gone.reset();
    ASSERT_TRUE(runEventLoopUntil([&] { return !kept.results.empty(); }));
    // Drains what is left in the loop, so that a late call would still be counted.
    runPendingEvents();
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(kept.results, std::vector<int>{2});
}

// Ten completions ready before anything is delivered, in an order other than posting order:
// on two workers, job 0 holds one worker while jobs 1 to 9 finish on the other, and a last
// plain job (with no completion) releases job 0 only after job 9's completion is queued.
void finishTenOutOfOrder(AsyncService& service, Receiver& receiver, Gate& releaseFirst)
{
    // This needs exactly two workers. With one, job 0 would hold the queue until the gate's limit
    // expired and its result would come first; with more, jobs 1 to 9 could finish in any order.
    service.asyncPostHandler(
        [&releaseFirst] {
            releaseFirst.wait();
            return 0;
        },
        &Receiver::onResult, &receiver);
    for (int i = 1; i < 10; ++i)
        service.asyncPostHandler([i] { return i; }, &Receiver::onResult, &receiver);
    service.post([&releaseFirst] { releaseFirst.open(); });
    // On return all ten completions are queued and none has run, because the main thread has
    // neither turned the event loop nor delivered by hand.
    ASSERT_TRUE(waitUntil([&] { return service.isIdle(); }));
}

const std::vector<int> TenInCompletionOrder{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

TEST(AsyncService, TenCompletionsMakeOneRequestToTheListener)
{
    CountingListener listener;
    Receiver receiver;
    Gate releaseFirst;
    AsyncService service(&listener, 2);
    finishTenOutOfOrder(service, receiver, releaseFirst);

    // The first completion asks for a delivery; the nine after it find that request still open and
    // add none. The request comes from a worker, and one delivery then hands over all ten.
    EXPECT_EQ(listener.requests, 1);
    EXPECT_FALSE(listener.calledOnMainThread);
    EXPECT_TRUE(receiver.results.empty());
    service.deliverCompletions();
    EXPECT_EQ(receiver.results, TenInCompletionOrder);

    // The delivery cleared the request: the next result asks again.
    service.asyncPostHandler([] { return 10; }, &Receiver::onResult, &receiver);
    ASSERT_TRUE(waitUntil([&] { return service.isIdle(); }));
    EXPECT_EQ(listener.requests, 2);
    service.deliverCompletions();
    EXPECT_EQ(receiver.results.back(), 10);
}

TEST(AsyncService, TenCompletionsAreDeliveredOnTheGuiThreadInCompletionOrder)
{
    Receiver receiver;
    Gate releaseFirst;
    AsyncService service(nullptr, 2);
    finishTenOutOfOrder(service, receiver, releaseFirst);

    // Without a listener the service itself arranges the delivery through the event loop. The
    // extra drain afterwards would expose results delivered twice.
    ASSERT_TRUE(runEventLoopUntil([&] { return receiver.results.size() == 10; }));
    runPendingEvents();
    EXPECT_EQ(receiver.results, TenInCompletionOrder);
}

TEST(AsyncService, CompletionThatDestroysTheServiceEndsTheDelivery)
{
    auto service = std::make_unique<AsyncService>(nullptr, 1);
    Receiver receiver;
    int first = 0;
    int second = 0;
    // This completion destroys the service that is delivering it, and then still uses its own
    // captures. So the delivery must keep the running completion alive apart from the service, and
    // must not touch the service after the call returns.
    service->asyncPostHandler(
        [] { return 1; },
        [&](const int&) {
            service.reset();
            ++first;
        },
        &receiver);
    service->asyncPostHandler([] { return 2; }, [&second](const int&) { ++second; }, &receiver);
    // Both results must be queued first; otherwise the second count could be zero just because its
    // job had not finished.
    ASSERT_TRUE(waitUntil([&] { return service->isIdle(); }));

    ASSERT_TRUE(runEventLoopUntil([&] { return first == 1; }));
    runPendingEvents();
    EXPECT_FALSE(service);
    EXPECT_EQ(second, 0);
}

TEST(AsyncService, ServiceDestroyedBeforeItsDeliveryDeliversNothing)
{
    auto service = std::make_unique<AsyncService>(nullptr, 1);
    Receiver receiver;
    service->asyncPostHandler([] { return 1; }, &Receiver::onResult, &receiver);
    ASSERT_TRUE(waitUntil([&] { return service->isIdle(); }));

    // The request for delivery may still sit in the event loop when the service goes, so running
    // it must find out that the service no longer exists.
    service.reset();
    runPendingEvents();
    EXPECT_TRUE(receiver.results.empty());
}

TEST(AsyncService, PostingAfterStopThrowsAndQueuesNothing)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Receiver receiver;
    bool ran = false;
    // Both ways of posting are tried after both ways of stopping, with a fresh service for each of
    // the four pairs.
    const std::function<void(AsyncService&)> posts[] = {
        [&ran](AsyncService& service) { service.post([&ran] { ran = true; }); },
        [&](AsyncService& service) {
            service.asyncPostHandler(
                [&ran] {
                    ran = true;
                    return 1;
                },
                &Receiver::onResult, &receiver);
        },
    };
    const std::function<void(AsyncService&)> stops[] = {
        [](AsyncService& service) { service.stop(); },
        [](AsyncService& service) { service.stopAndJoin(); },
    };
    for (const auto& stop : stops) {
        for (const auto& post : posts) {
            AsyncService service(nullptr, 1);
            stop(service);
            try {
                post(service);
                ADD_FAILURE() << "posted to a stopped service";
            } catch (const kelm::Exception& e) {
                // Both ways of posting give the same message, the one that names post.
                EXPECT_EQ(e.message(), L"AsyncService::post: service is stopped");
            }
            // A refused job must not stay counted, or the service would never be idle again.
            EXPECT_TRUE(service.isIdle());
        }
    }
    runPendingEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(receiver.results.empty());
    EXPECT_TRUE(containsLine(*log, "Error", "AsyncService::post: service is stopped"));
}

TEST(AsyncService, JobsQueuedAtStopNeverRun)
{
    Gate started;
    Gate release;
    AsyncService service(nullptr, 1);
    blockWorker(service, started, release);
    std::atomic<bool> ran{false};
    service.post([&ran] { ran = true; });

    // Must return while the blocked job still runs, since the gate opens only on the next line.
    // The later stopAndJoin has to work on a service that is already stopped, and after it no
    // worker is left that could still set the flag.
    service.stop();
    release.open();
    service.stopAndJoin();
    EXPECT_FALSE(ran);
}

TEST(AsyncService, ThrowingJobIsLoggedAndTheWorkerGoesOn)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    // Installed before the service exists and removed after it is gone, so errors from the worker
    // go into the record for its whole life.
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    AsyncService service(nullptr, 1);
    Receiver receiver;
    int failedCompletions = 0;

    service.post([] { throw std::runtime_error("disk on fire"); });
    service.asyncPostHandler([]() -> int { throw std::runtime_error("no result"); },
                             [&failedCompletions](const int&) { ++failedCompletions; }, &receiver);
    // On one worker this job comes after both failing ones, so its result proves that the thread
    // survived them. A job that throws has no result, and its completion is never called.
    service.asyncPostHandler([] { return 3; }, &Receiver::onResult, &receiver);

    ASSERT_TRUE(runEventLoopUntil([&] { return !receiver.results.empty(); }));
    runPendingEvents();
    EXPECT_EQ(receiver.results, std::vector<int>{3});
    EXPECT_EQ(failedCompletions, 0);
    EXPECT_TRUE(containsLine(*log, "Error", "disk on fire"));
    EXPECT_TRUE(containsLine(*log, "Error", "no result"));
}

TEST(AsyncService, ThrowingCompletionIsLoggedAndTheDeliveryGoesOn)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    AsyncService service(nullptr, 1);
    Receiver receiver;

    // Exceptions have to be caught around each completion and not around the whole delivery, or
    // the result 2 behind this one would be lost.
    service.asyncPostHandler(
        [] { return 1; }, [](const int&) { throw std::runtime_error("bad result"); }, &receiver);
    service.asyncPostHandler([] { return 2; }, &Receiver::onResult, &receiver);
    ASSERT_TRUE(waitUntil([&] { return service.isIdle(); }));

    // Both completions are queued before the one delivery request runs.
    ASSERT_TRUE(runEventLoopUntil([&] { return !receiver.results.empty(); }));
    EXPECT_EQ(receiver.results, std::vector<int>{2});
    EXPECT_TRUE(containsLine(*log, "Error", "bad result"));
}

TEST(AsyncService, CancelPendingDropsQueuedJobsAndKeepsRunning)
{
    Gate started;
    Gate release;
    AsyncService service(nullptr, 1);
    blockWorker(service, started, release);

    std::atomic<int> cancelledRuns{0};
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    service.post([&cancelledRuns, token] { ++cancelledRuns; });
    service.post([&cancelledRuns] { ++cancelledRuns; });
    // From here the queued job holds the only owning reference, so the weak pointer expires
    // exactly when that job is destroyed.
    token.reset();

    service.cancelPending();
    // Dropped jobs let go of what they hold at once, not when their node is reused.
    EXPECT_TRUE(watch.expired());
    // The running job still counts.
    EXPECT_FALSE(service.isIdle());
    release.open();
    // Becomes true only if the dropped jobs were also taken off the count of outstanding work.
    ASSERT_TRUE(waitUntil([&] { return service.isIdle(); }));

    std::atomic<bool> laterRan{false};
    // Posted behind the cancelled jobs on a single worker, so if those were still queued they
    // would have run before this one.
    service.post([&laterRan] { laterRan = true; });
    ASSERT_TRUE(waitUntil([&] { return laterRan.load(); }));
    EXPECT_EQ(cancelledRuns, 0);
}

} // namespace
