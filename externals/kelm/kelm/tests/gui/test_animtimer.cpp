#include "gui/app/kelm_gui_wx_animtimer.h"

#include "test_gui_app.h"

#include "gui/app/kelm_gui_wx_signalqueue.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using kelm::GuardedPtr;
using kelm::RefCountedGuardedPtr;
using kelm::gui::wx::activeEventLoopIsExiting;
using kelm::gui::wx::AnimTimer;
using kelm::gui::wx::AnimTimerThread;
using kelm::gui::wx::AnimTimerWaiter;
using kelm::gui::wx::AnimTimerWakeEvent;
using testgui::ScopedExtraApp;
using testsupport::runEventLoopUntil;
using testsupport::runPendingEvents;
using testsupport::testApp;

namespace {

using std::chrono::milliseconds;

// Steps a clock thread without real time: its sleeps only count, and its waits end when the
// event is set or when the test has advanced the injected clock by the wait's timeout.
class SteppedWaiter final : public AnimTimerWaiter
{
public:
    bool wait(AnimTimerWakeEvent& event, milliseconds timeout) override
    {
        std::int64_t start = 0;
        {
            const std::lock_guard lock(m_mutex);
            start = m_now;
            m_event = &event;
            ++m_waits;
            m_timeouts.push_back(timeout.count());
        }
        m_changed.notify_all();
        // Bounded on the real clock too: a wait nobody ends (a lost wake-up, a join on a clock
        // nobody advances) fails the test instead of hanging the run.
        bool ranOut = false;
        const bool set = event.waitUntil(
            [this, start, timeout] { return m_now.load() - start >= timeout.count(); }, testsupport::DefaultLoopTimeout);
        if (!set)
            ranOut = m_now.load() - start >= timeout.count();
        {
            const std::lock_guard lock(m_mutex);
            m_event = nullptr;
            m_results.push_back(set);
            if (!set && !ranOut)
                ++m_stalled;
        }
        m_changed.notify_all();
        return set;
    }

    void sleep(milliseconds duration) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_sleeps.push_back(duration.count());
        }
        m_changed.notify_all();
    }

    // Moves the injected clock on; a wait whose timeout has passed ends.
    void advance(milliseconds by)
    {
        AnimTimerWakeEvent* event = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            m_now += by.count();
            event = m_event;
        }
        if (event != nullptr)
            event->notify();
    }

    // Blocks the test until the thread has begun its n-th wait (so it has posted n ticks).
    bool awaitWaits(int n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, testsupport::DefaultLoopTimeout, [this, n] { return m_waits >= n; });
    }

    // Blocks the test until the thread waits for a tick that the GUI side has not handled
    // yet. Only the test's own thread sets the event meanwhile.
    bool awaitBlocked()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, testsupport::DefaultLoopTimeout,
                                  [this] { return m_event != nullptr && !m_event->isSet(); });
    }

    // Waits that ended on the real-time bound: the clock thread was left waiting.
    int stalled() const
    {
        const std::lock_guard lock(m_mutex);
        return m_stalled;
    }
    int waits() const
    {
        const std::lock_guard lock(m_mutex);
        return m_waits;
    }
    std::vector<std::int64_t> sleeps() const
    {
        const std::lock_guard lock(m_mutex);
        return m_sleeps;
    }
    std::vector<std::int64_t> timeouts() const
    {
        const std::lock_guard lock(m_mutex);
        return m_timeouts;
    }
    std::vector<bool> results() const
    {
        const std::lock_guard lock(m_mutex);
        return m_results;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<std::int64_t> m_now{0};
    AnimTimerWakeEvent* m_event = nullptr;
    int m_waits = 0;
    int m_stalled = 0;
    std::vector<std::int64_t> m_sleeps;
    std::vector<std::int64_t> m_timeouts;
    std::vector<bool> m_results;
};

// A stepped timer with a tick counter. The GUI side is driven by draining the run's signal
// queue, where the clock thread posts.
struct SteppedTimer
{
    explicit SteppedTimer(int rate) : timer(AnimTimer::create(rate, waiter))
    {
        timer->tick.connect([this] { ++ticks; });
    }

    // Joins the thread first: a wait it was left in shows up as stalled.
    ~SteppedTimer()
    {
        timer.reset();
        EXPECT_EQ(waiter->stalled(), 0) << "the clock thread waited for a tick nobody handled";
    }
    SteppedTimer(const SteppedTimer&) = delete;
    SteppedTimer& operator=(const SteppedTimer&) = delete;

    // Handles the tick the thread posted last, as the GUI thread's queue would.
    void handleTick() { testApp().drainSignals(); }

    std::shared_ptr<SteppedWaiter> waiter = std::make_shared<SteppedWaiter>();
    RefCountedGuardedPtr<AnimTimer> timer;
    int ticks = 0;
};

// Waits until condition holds, at most DefaultLoopTimeout, without blocking: a thread that
// spins reacts within a few instructions of the one it watches.
template <class Condition>
bool spinUntil(Condition condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + testsupport::DefaultLoopTimeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs a clock thread's cycles back to back and tells a wait that began after the owner's
// stop with the event clear: that stop was lost, and the owner's join would wait for a tick
// nobody handles.
class StopRaceWaiter final : public AnimTimerWaiter
{
public:
    // The thread spins this long on leaving a sleep, to spread where the stop lands.
    explicit StopRaceWaiter(int spin) : m_spin(spin) {}

    bool wait(AnimTimerWakeEvent& event, milliseconds /*timeout*/) override
    {
        ++m_waits;
        const bool set = event.waitUntil([this] { return m_stopped.load(); }, testsupport::DefaultLoopTimeout);
        if (!set)
            m_lost = true;
        return set;
    }

    void sleep(milliseconds /*duration*/) override
    {
        ++m_sleeps;
        for (int i = 0; i < m_spin; ++i)
            m_spun.fetch_add(1, std::memory_order_relaxed);
    }

    // Owner, once its stop request has returned: ends a wait the stop did not end.
    void stopped(AnimTimerWakeEvent& event)
    {
        m_stopped = true;
        event.notify();
    }

    bool awaitWaits(int n) const { return spinUntil([this, n] { return m_waits.load() >= n; }); }
    bool awaitSleeps(int n) const { return spinUntil([this, n] { return m_sleeps.load() >= n; }); }
    bool lost() const { return m_lost.load(); }

private:
    const int m_spin;
    std::atomic<int> m_spun{0};
    std::atomic<int> m_waits{0};
    std::atomic<int> m_sleeps{0};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_lost{false};
};

// A loop that says its exit was scheduled, made the active one for a scope.
class ExitingLoop : public wxGUIEventLoop
{
public:
    ExitingLoop() : m_previous(wxEventLoopBase::GetActive())
    {
        m_shouldExit = true;
        wxEventLoopBase::SetActive(this);
    }
    ~ExitingLoop() override { wxEventLoopBase::SetActive(m_previous); }
    ExitingLoop(const ExitingLoop&) = delete;
    ExitingLoop& operator=(const ExitingLoop&) = delete;

private:
    wxEventLoopBase* m_previous;
};

TEST(AnimTimerPeriod, FrameRatesAndRequestsGiveTheSleptPeriod)
{
    // A rate of 0 is no rate: it counts as 24, as a negative one does.
    const struct
    {
        int rate;
        std::int64_t frameMs;
        std::int64_t periodMs;
    } rates[] = {{24, 41, 41},   {-1, 41, 41},  {INT_MIN, 41, 41},    {0, 41, 41},    {60, 16, 16},
                 {1000, 1, 1},   {1001, 0, 1},  {INT_MAX, 0, 1},      {1, 1000, 1000}};
    for (const auto& r : rates) {
        EXPECT_EQ(AnimTimer::framePeriodMs(r.rate), r.frameMs) << r.rate;
        SteppedTimer stepped(r.rate);
        ASSERT_TRUE(stepped.waiter->awaitWaits(1)) << r.rate;
        EXPECT_EQ(stepped.timer->thread().periodMs(), r.periodMs) << r.rate;
        EXPECT_EQ(stepped.timer->framesPerSecond(), r.rate);
    }

    // Microseconds requested, milliseconds slept: never below 1, never overflowing.
    const struct
    {
        std::int64_t us;
        std::int64_t requested;
        std::int64_t periodMs;
    } requests[] = {{0, 0, 1},          {999, -9990, 1},      {1000, -10000, 1}, {41666, -416660, 41},
                    {100000, -1000000, 100}, {-5000, 0, 1}, {INT64_MIN, 0, 1},
                    {INT64_MAX, -(INT64_MAX / 10) * 10, INT64_MAX / 10 / 1000}};
    for (const auto& q : requests) {
        SteppedTimer stepped(24);
        ASSERT_TRUE(stepped.waiter->awaitWaits(1));
        stepped.timer->thread().setPeriod(q.us);
        EXPECT_EQ(stepped.timer->thread().requestedPeriod(), q.requested) << q.us;
        // The request woke the thread early: its next cycle takes the new period up.
        ASSERT_TRUE(stepped.waiter->awaitWaits(2)) << q.us;
        EXPECT_EQ(stepped.timer->thread().periodMs(), q.periodMs) << q.us;
    }

    SteppedTimer stepped(24);
    ASSERT_TRUE(stepped.waiter->awaitWaits(1));
    stepped.timer->thread().setPeriodMs(7);
    ASSERT_TRUE(stepped.waiter->awaitWaits(2));
    EXPECT_EQ(stepped.timer->thread().periodMs(), 7);
}

TEST(AnimTimerHandshake, TheNextTickIsPostedOnlyAfterTheGuiThreadHandledTheLast)
{
    SteppedTimer stepped(24);
    ASSERT_TRUE(stepped.waiter->awaitWaits(1));
    EXPECT_EQ(stepped.ticks, 0) << "nothing is emitted on the clock thread";
    EXPECT_TRUE(stepped.waiter->sleeps().empty()) << "still waiting for the GUI thread";
    EXPECT_EQ(stepped.waiter->timeouts(), std::vector<std::int64_t>{10000});

    stepped.handleTick();
    EXPECT_EQ(stepped.ticks, 1);
    ASSERT_TRUE(stepped.waiter->awaitWaits(2));
    EXPECT_EQ(stepped.waiter->sleeps(), std::vector<std::int64_t>{41});
    EXPECT_EQ(stepped.waiter->results(), std::vector<bool>{true}) << "woken by the handled tick";

    stepped.handleTick();
    ASSERT_TRUE(stepped.waiter->awaitWaits(3));
    EXPECT_EQ(stepped.ticks, 2);
    EXPECT_EQ(stepped.waiter->sleeps(), (std::vector<std::int64_t>{41, 41}));
}

TEST(AnimTimerHandshake, AnUnhandledTickIsFollowedByTheNextOnceTheWaitRunsOut)
{
    SteppedTimer stepped(24);
    ASSERT_TRUE(stepped.waiter->awaitWaits(1));
    const std::size_t pending = testApp().signalQueue().counts().pending;

    stepped.waiter->advance(milliseconds(9999));
    EXPECT_EQ(stepped.waiter->waits(), 1);
    EXPECT_TRUE(stepped.waiter->sleeps().empty());

    stepped.waiter->advance(milliseconds(1));
    ASSERT_TRUE(stepped.waiter->awaitWaits(2));
    EXPECT_EQ(stepped.waiter->results(), std::vector<bool>{false}) << "the wait ran out";
    EXPECT_EQ(stepped.waiter->sleeps(), std::vector<std::int64_t>{41});
    EXPECT_EQ(testApp().signalQueue().counts().pending, pending + 1) << "a second tick queued beside the first";

    stepped.handleTick();
    EXPECT_GE(stepped.ticks, 2) << "both queued ticks are emitted";
}

TEST(AnimTimerHandshake, ATickQueuedWhenItsTimerIsDestroyedDoesNothing)
{
    int ticks = 0;
    {
        SteppedTimer stepped(24);
        stepped.timer->tick.connect([&ticks] { ++ticks; });
        ASSERT_TRUE(stepped.waiter->awaitWaits(1));
        EXPECT_GE(testApp().signalQueue().counts().pending, 1u);
    }
    runPendingEvents();
    testApp().drainSignals();
    EXPECT_EQ(ticks, 0);
}

TEST(AnimTimerHandshake, ASubscriberThatReleasesTheTimerDuringItsTickEndsItSafely)
{
    auto waiter = std::make_shared<SteppedWaiter>();
    RefCountedGuardedPtr<AnimTimer> timer = AnimTimer::create(24, waiter);
    const GuardedPtr<AnimTimer> watch = timer.guarded();
    int ticks = 0;
    timer->tick.connect([&] {
        ++ticks;
        timer.reset();
    });
    ASSERT_TRUE(waiter->awaitWaits(1));
    testApp().drainSignals();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(watch) << "destroyed inside its own tick, thread joined";
    EXPECT_EQ(waiter->stalled(), 0);
}

TEST(AnimTimerStop, AStopAsTheThreadBeginsItsNextCycleIsNeverLost)
{
    // The owner stops just as the thread leaves its sleep, at offsets spread over the start
    // of the next cycle, where the thread clears the event before it posts.
    constexpr int Rounds = 500;
    for (int round = 0; round < Rounds; ++round) {
        auto waiter = std::make_shared<StopRaceWaiter>(round % 64 * 8);
        AnimTimerThread thread(waiter);
        thread.start();
        ASSERT_TRUE(waiter->awaitWaits(1)) << round;
        thread.wakeEvent().set();   // as the GUI thread does once it handled the tick
        ASSERT_TRUE(waiter->awaitSleeps(1)) << round;
        thread.requestStop();
        waiter->stopped(thread.wakeEvent());
        thread.join();
        ASSERT_FALSE(waiter->lost()) << "round " << round << ": the stop was cleared and the thread waited on";
        testApp().drainSignals();
    }
}

TEST(AnimTimerExit, WhileTheLoopIsExitingNoTickIsEmittedAndTheThreadPollsSlowly)
{
    SteppedTimer stepped(24);
    AnimTimerThread& thread = stepped.timer->thread();
    ASSERT_TRUE(stepped.waiter->awaitWaits(1));
    {
        const ExitingLoop exiting;
        ASSERT_TRUE(activeEventLoopIsExiting());
        stepped.handleTick();
        EXPECT_TRUE(stepped.timer->slowed());
        EXPECT_EQ(thread.requestedPeriod(), -1000000);
        ASSERT_TRUE(stepped.waiter->awaitWaits(2));
        EXPECT_EQ(thread.periodMs(), 100);
        ASSERT_TRUE(stepped.waiter->awaitBlocked());
        stepped.handleTick();
        EXPECT_EQ(stepped.ticks, 0) << "nothing animates while the loop winds down";
        EXPECT_TRUE(stepped.timer->slowed());
    }

    ASSERT_FALSE(activeEventLoopIsExiting());
    ASSERT_TRUE(stepped.waiter->awaitBlocked());
    stepped.handleTick();
    EXPECT_GE(stepped.ticks, 1) << "the first tick after the exit is emitted";
    EXPECT_FALSE(stepped.timer->slowed());
    EXPECT_EQ(thread.requestedPeriod(), -416660) << "the frame rate again";
    // The thread takes the period up at the start of a cycle.
    for (int round = 0; round < 4 && thread.periodMs() != 41; ++round) {
        ASSERT_TRUE(stepped.waiter->awaitBlocked());
        stepped.handleTick();
    }
    ASSERT_TRUE(stepped.waiter->awaitBlocked());
    EXPECT_EQ(thread.periodMs(), 41);
}

TEST(AnimTimerExit, ALoopAskedToExitSaysSoUntilItReturns)
{
    EXPECT_FALSE(activeEventLoopIsExiting());
    wxGUIEventLoop loop;
    bool seenInside = false;
    bool seenBefore = true;
    wxTheApp->CallAfter([&] {
        seenBefore = activeEventLoopIsExiting();
        loop.ScheduleExit();
        seenInside = activeEventLoopIsExiting();
    });
    // The nested loop ends on the real clock too, should the posted call never run.
    bool timedOut = false;
    wxTimer bound;
    bound.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timedOut = true;
        loop.ScheduleExit();
    });
    bound.StartOnce(static_cast<int>(testsupport::DefaultLoopTimeout.count()));
    loop.Run();
    bound.Stop();
    ASSERT_FALSE(timedOut) << "the posted call never ran";
    EXPECT_FALSE(seenBefore);
    EXPECT_TRUE(seenInside);
    EXPECT_FALSE(activeEventLoopIsExiting()) << "the run's loop is active again";
}

TEST(AnimTimerShared, OneTimerWhileHeldAndANewOneAfterTheLastReference)
{
    RefCountedGuardedPtr<AnimTimer> first = AnimTimer::shared();
    RefCountedGuardedPtr<AnimTimer> second = AnimTimer::shared();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->framesPerSecond(), -1);
    EXPECT_EQ(first->refCount(), 2);

    RefCountedGuardedPtr<AnimTimer> sixty = AnimTimer::shared60();
    ASSERT_TRUE(sixty);
    EXPECT_NE(sixty.get(), first.get());
    EXPECT_EQ(sixty->framesPerSecond(), 60);
    EXPECT_EQ(AnimTimer::shared60().get(), sixty.get());
    EXPECT_FALSE(first->thread().hasWorker()) << "nobody listens yet";
    EXPECT_FALSE(sixty->thread().hasWorker());

    int ticks = 0;
    int ticks60 = 0;
    first->tick.connect([&ticks] { ++ticks; });
    sixty->tick.connect([&ticks60] { ++ticks60; });
    EXPECT_TRUE(runEventLoopUntil([&] { return sixty->thread().periodMs() == 16 && first->thread().periodMs() == 41; }));
    EXPECT_TRUE(runEventLoopUntil([&] { return ticks >= 2 && ticks60 >= 2; })) << "the real clocks tick";

    const GuardedPtr<AnimTimer> watch = first.guarded();
    first.reset();
    EXPECT_TRUE(watch) << "still held";
    second.reset();
    EXPECT_FALSE(watch) << "the last reference ended it";

    RefCountedGuardedPtr<AnimTimer> again = AnimTimer::shared();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->refCount(), 1);
    EXPECT_FALSE(again->thread().isRunning());
    again->tick.connect([] {});
    EXPECT_TRUE(again->thread().isRunning());
}

TEST(AnimTimerShared, TheAppsDestructionStopsBothSharedClocks)
{
    auto app = std::make_unique<ScopedExtraApp>();
    RefCountedGuardedPtr<AnimTimer> timer = AnimTimer::shared();
    RefCountedGuardedPtr<AnimTimer> sixty = AnimTimer::shared60();
    int ticks = 0;
    timer->tick.connect([&ticks] { ++ticks; });
    sixty->tick.connect([] {});
    ASSERT_TRUE(runEventLoopUntil([&ticks] { return ticks >= 1; })) << "ticks through the extra App's queue";
    ASSERT_TRUE(timer->thread().hasWorker());
    ASSERT_TRUE(sixty->thread().hasWorker());

    app.reset();
    EXPECT_FALSE(timer->thread().hasWorker()) << "joined by the App's destructor";
    EXPECT_FALSE(sixty->thread().hasWorker());
    EXPECT_FALSE(timer->thread().isRunning());
    EXPECT_EQ(timer->thread().requestedPeriod(), 0) << "told to stop quickly";
    timer->tick.connect([] {});
    EXPECT_FALSE(timer->thread().hasWorker()) << "a stopped shared clock stays stopped";

}

// The clock thread runs only while a slot listens to tick.
struct ListenedTimer
{
    ListenedTimer() : timer(AnimTimer::create(24, waiter)) {}
    ~ListenedTimer()
    {
        timer.reset();
        EXPECT_EQ(waiter->stalled(), 0) << "the clock thread waited for a tick nobody handled";
    }
    ListenedTimer(const ListenedTimer&) = delete;
    ListenedTimer& operator=(const ListenedTimer&) = delete;

    kelm::SignalConnection listen(int& ticks)
    {
        return timer->tick.connect([&ticks] { ++ticks; });
    }
    AnimTimerThread& thread() { return timer->thread(); }
    void handleTick() { testApp().drainSignals(); }

    std::shared_ptr<SteppedWaiter> waiter = std::make_shared<SteppedWaiter>();
    RefCountedGuardedPtr<AnimTimer> timer;
};

TEST(AnimTimerListeners, TheThreadRunsFromTheFirstConnectionUntilATickFindsNobody)
{
    ListenedTimer t;
    EXPECT_FALSE(t.thread().hasWorker()) << "no thread while nothing is connected";
    EXPECT_EQ(t.waiter->waits(), 0);

    int ticks = 0;
    kelm::SignalConnection first = t.listen(ticks);
    EXPECT_TRUE(t.thread().isRunning());
    ASSERT_TRUE(t.waiter->awaitWaits(1));
    EXPECT_EQ(t.thread().periodMs(), 41) << "at the timer's rate";
    t.handleTick();
    EXPECT_EQ(ticks, 1);
    ASSERT_TRUE(t.waiter->awaitWaits(2));
    EXPECT_EQ(t.waiter->sleeps(), std::vector<std::int64_t>{41});

    first.disconnect();
    EXPECT_TRUE(t.thread().isRunning()) << "stopped by the next tick, not by the disconnection";
    t.handleTick();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(t.thread().hasWorker()) << "the tick that found nobody joined the thread";
    EXPECT_EQ(t.waiter->waits(), 2) << "no tick after the stop";
    EXPECT_EQ(t.waiter->sleeps().size(), 1u);

    // A later connection starts it again, at the same rate.
    int later = 0;
    kelm::SignalConnection second = t.listen(later);
    EXPECT_TRUE(t.thread().isRunning());
    ASSERT_TRUE(t.waiter->awaitWaits(3));
    t.handleTick();
    EXPECT_EQ(later, 1);
    EXPECT_EQ(ticks, 1);
    ASSERT_TRUE(t.waiter->awaitWaits(4));
    EXPECT_EQ(t.thread().periodMs(), 41);
}

TEST(AnimTimerListeners, ConnectingAgainInOneTurnKeepsOneStreamOfTicks)
{
    // From a stopped clock and from a running one: however the connections change in one
    // turn of the loop, one thread posts one tick per cycle.
    for (const bool runningBefore : {false, true}) {
        // Ticks other timers left queued are not this one's.
        testApp().drainSignals();
        ListenedTimer t;
        int before = 0;
        kelm::SignalConnection old;
        if (runningBefore) {
            old = t.listen(before);
            ASSERT_TRUE(t.waiter->awaitWaits(1));
            t.handleTick();
            ASSERT_TRUE(t.waiter->awaitWaits(2));
            old.disconnect();
        }
        const int waitsBefore = t.waiter->waits();
        int ticks = 0;
        kelm::SignalConnection a = t.listen(ticks);
        a.disconnect();
        kelm::SignalConnection b = t.listen(ticks);
        ASSERT_TRUE(t.waiter->awaitWaits(waitsBefore + (runningBefore ? 0 : 1))) << runningBefore;
        EXPECT_EQ(testApp().signalQueue().counts().pending, 1u) << runningBefore << ": one tick outstanding";
        t.handleTick();
        EXPECT_EQ(ticks, 1) << runningBefore;
        ASSERT_TRUE(t.waiter->awaitWaits(waitsBefore + (runningBefore ? 1 : 2))) << runningBefore;
        EXPECT_EQ(testApp().signalQueue().counts().pending, 1u) << runningBefore;
        t.handleTick();
        EXPECT_EQ(ticks, 2) << runningBefore << ": once per cycle, never twice";
        EXPECT_TRUE(t.thread().isRunning());
    }
}

TEST(AnimTimerListeners, ASlotThatDisconnectsItselfInItsTickLeavesNoThread)
{
    ListenedTimer t;
    int ticks = 0;
    kelm::SignalConnection self;
    self = t.timer->tick.connect([&] {
        ++ticks;
        self.disconnect();
    });
    ASSERT_TRUE(t.waiter->awaitWaits(1));
    t.handleTick();
    EXPECT_EQ(ticks, 1);
    ASSERT_TRUE(t.waiter->awaitWaits(2));
    t.handleTick();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(t.thread().hasWorker());
}

TEST(AnimTimerListeners, DestroyingATimerWithConnectedSlotsEndsItsThread)
{
    auto waiter = std::make_shared<SteppedWaiter>();
    RefCountedGuardedPtr<AnimTimer> timer = AnimTimer::create(60, waiter);
    const GuardedPtr<AnimTimer> watch = timer.guarded();
    int ticks = 0;
    timer->tick.connect([&ticks] { ++ticks; });
    timer->tick.connect([&ticks] { ++ticks; });
    ASSERT_TRUE(waiter->awaitWaits(1));
    timer.reset();
    EXPECT_FALSE(watch);
    EXPECT_EQ(waiter->stalled(), 0) << "the join ended the thread's wait";
    testApp().drainSignals();
    EXPECT_EQ(ticks, 0) << "the queued tick of a destroyed timer does nothing";
}

TEST(AnimTimerListeners, OnTheRealClockTheLastDisconnectionStopsTheThread)
{
    RefCountedGuardedPtr<AnimTimer> timer = AnimTimer::create(60);
    int ticks = 0;
    kelm::SignalConnection connection = timer->tick.connect([&ticks] { ++ticks; });
    ASSERT_TRUE(runEventLoopUntil([&ticks] { return ticks >= 2; }));
    connection.disconnect();
    EXPECT_TRUE(runEventLoopUntil([&] { return !timer->thread().hasWorker(); }));
    const int seen = ticks;
    runPendingEvents();
    EXPECT_EQ(ticks, seen);
}

} // namespace
