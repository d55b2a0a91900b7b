#include "gui/app/kelm_gui_wx_animtimer.h"

#include "core/kelm_postsignal.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <thread>
#include <utility>

namespace kelm::gui::wx {

namespace {

// A cycle never sleeps less than this.
constexpr std::int64_t MinimumPeriodMs = 1;
constexpr std::int64_t HundredNanosecondsPerMicrosecond = 10;
constexpr std::int64_t HundredNanosecondsPerMillisecond = 10000;
constexpr std::int64_t MicrosecondsPerMillisecond = 1000;
constexpr std::int64_t MicrosecondsPerSecond = 1000000;
constexpr std::int64_t MillisecondsPerSecond = 1000;
// Rounds of queued events a tick lets the application handle.
constexpr int MaxPendingRounds = 100;
constexpr int SharedRate60 = 60;
constexpr int SharedRateDefault = -1;

class SystemWaiter final : public AnimTimerWaiter
{
public:
    bool wait(AnimTimerWakeEvent& event, std::chrono::milliseconds timeout) override { return event.waitFor(timeout); }
    void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

// wxWidgets keeps a loop's exit request in a protected member; a pointer to it, formed
// inside a derived class, reads it on any loop.
struct LoopExitProbe : wxEventLoopBase
{
    static bool shouldExit(const wxEventLoopBase& loop) { return loop.*(&LoopExitProbe::m_shouldExit); }
};

int effectiveRateOf(int framesPerSecond) noexcept
{
    return framesPerSecond > 0 ? framesPerSecond : AnimTimer::DefaultFramesPerSecond;
}

// The process-wide timers: only watched, so each lives while somebody holds it.
struct SharedTimers
{
    std::mutex mutex;
    GuardedPtr<AnimTimer> timer24;
    GuardedPtr<AnimTimer> timer60;
};

// Never destroyed: a timer held by another static (the tool-tip service's) is released
// after this file's statics are gone at exit, and still leaves the table then.
SharedTimers& sharedTimers()
{
    union Table
    {
        Table() { ::new (&timers) SharedTimers; }
        ~Table() {}
        SharedTimers timers;
    };
    static Table table;
    return table.timers;
}

RefCountedGuardedPtr<AnimTimer> sharedTimer(GuardedPtr<AnimTimer> SharedTimers::*holder, int rate)
{
    SharedTimers& timers = sharedTimers();
    const std::lock_guard lock(timers.mutex);
    GuardedPtr<AnimTimer>& watched = timers.*holder;
    if (watched)
        return RefCountedGuardedPtr<AnimTimer>(watched);
    RefCountedGuardedPtr<AnimTimer> made = AnimTimer::create(rate);
    watched = made.guarded();
    return made;
}

} // namespace

// ---- AnimTimerWakeEvent ---------------------------------------------------------------

void AnimTimerWakeEvent::set()
{
    {
        const std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void AnimTimerWakeEvent::reset()
{
    const std::lock_guard lock(m_mutex);
    m_set = false;
}

bool AnimTimerWakeEvent::isSet() const
{
    const std::lock_guard lock(m_mutex);
    return m_set;
}

bool AnimTimerWakeEvent::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_set; });
}

bool AnimTimerWakeEvent::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [this, &done] { return m_set || done(); });
    return m_set;
}

void AnimTimerWakeEvent::notify()
{
    // Taken, so that a waiter between asking its condition and blocking cannot miss this.
    { const std::lock_guard lock(m_mutex); }
    m_changed.notify_all();
}

std::shared_ptr<AnimTimerWaiter> systemAnimTimerWaiter()
{
    static const std::shared_ptr<AnimTimerWaiter> waiter = std::make_shared<SystemWaiter>();
    return waiter;
}

bool activeEventLoopIsExiting()
{
    const wxEventLoopBase* const loop = wxEventLoopBase::GetActive();
    return loop != nullptr && LoopExitProbe::shouldExit(*loop);
}

// ---- AnimTimerThread ------------------------------------------------------------------

AnimTimerThread::AnimTimerThread(std::shared_ptr<AnimTimerWaiter> waiter)
    : m_waiter(waiter ? std::move(waiter) : systemAnimTimerWaiter())
{
    tickSignal.connectN(this, &AnimTimerThread::onGuiTick, Arity<0>{});
}

AnimTimerThread::~AnimTimerThread()
{
    stopAndJoin();
}

void AnimTimerThread::setPeriod(std::int64_t microseconds)
{
    // A negative period means nothing; the bound keeps the 100-ns count from overflowing.
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max() / HundredNanosecondsPerMicrosecond;
    const std::int64_t us = std::clamp<std::int64_t>(microseconds, 0, Largest);
    {
        const std::lock_guard lock(m_periodLock);
        m_requestedPeriod = -(us * HundredNanosecondsPerMicrosecond);
    }
    m_event.set();
}

void AnimTimerThread::setPeriodMs(int milliseconds)
{
    setPeriod(static_cast<std::int64_t>(milliseconds) * MicrosecondsPerMillisecond);
}

void AnimTimerThread::setCallback(void* object, Callback function)
{
    m_callbackObject = object;
    m_callback = function;
    m_event.set();
}

std::int64_t AnimTimerThread::requestedPeriod() const
{
    const std::lock_guard lock(m_periodLock);
    return m_requestedPeriod;
}

std::int64_t AnimTimerThread::periodMs() const
{
    const std::lock_guard lock(m_periodLock);
    return m_periodMs;
}

void AnimTimerThread::run()
{
    while (isRunning()) {
        std::int64_t sleepMs = MinimumPeriodMs;
        {
            const std::lock_guard lock(m_periodLock);
            const std::int64_t request = m_requestedPeriod < 0 ? -m_requestedPeriod : m_requestedPeriod;
            m_periodMs = std::max(request / HundredNanosecondsPerMillisecond, MinimumPeriodMs);
            sleepMs = m_periodMs;
        }
        m_event.reset();
        // A stop clears the flag before it sets the event. One whose set() the reset above
        // undid shows here; otherwise the event is still set and the wait ends at once. Without
        // this look the thread would wait a whole TickWait for a tick nobody handles, and the
        // owner's join with it.
        if (!isRunning())
            break;
        // The route is the App's queue while one lives, and stays safe while it goes.
        postSignal(tickSignal);
        m_waiter->wait(m_event, TickWait);
        if (!isRunning())
            break;
        m_waiter->sleep(std::chrono::milliseconds(sleepMs));
    }
}

void AnimTimerThread::stop()
{
    m_event.set();
}

void AnimTimerThread::onGuiTick()
{
    const GuardedPtr<AnimTimerThread> self(this);
    // A subscriber may release the last reference to the timer, and so this object.
    if (m_callback != nullptr)
        m_callback(m_callbackObject);
    if (!self)
        return;
    if (wxAppConsole* const app = wxAppConsole::GetInstance()) {
        for (int round = 0; round < MaxPendingRounds && app->Pending(); ++round) {
            app->ProcessPendingEvents();
            if (!self)
                return;
        }
    }
    m_event.set();
}

// ---- AnimTimer ------------------------------------------------------------------------

AnimTimer::AnimTimer(int framesPerSecond, std::shared_ptr<AnimTimerWaiter> waiter)
    : m_thread(std::make_unique<AnimTimerThread>(std::move(waiter))), m_framesPerSecond(framesPerSecond)
{
    m_thread->setPeriod(framePeriodMs(framesPerSecond) * MicrosecondsPerMillisecond);
    m_thread->setCallback(this, &AnimTimer::onThreadTick);
    tick.implementation()->setConnectObserver(this, &AnimTimer::onConnected);
}

AnimTimer::~AnimTimer()
{
    {
        // shared() must not hand out a timer that is being destroyed.
        SharedTimers& timers = sharedTimers();
        const std::lock_guard lock(timers.mutex);
        if (timers.timer24.get() == this)
            timers.timer24.reset();
        if (timers.timer60.get() == this)
            timers.timer60.reset();
    }
    tick.implementation()->setConnectObserver(nullptr, nullptr);
    m_thread->stopAndJoin();
    m_thread.reset();
}

RefCountedGuardedPtr<AnimTimer> AnimTimer::create(int framesPerSecond, std::shared_ptr<AnimTimerWaiter> waiter)
{
    auto timer = std::make_unique<AnimTimer>(framesPerSecond, std::move(waiter));
    RefCountedGuardedPtr<AnimTimer> held(timer.get());
    static_cast<void>(timer.release());
    return held;
}

RefCountedGuardedPtr<AnimTimer> AnimTimer::shared()
{
    return sharedTimer(&SharedTimers::timer24, SharedRateDefault);
}

RefCountedGuardedPtr<AnimTimer> AnimTimer::shared60()
{
    return sharedTimer(&SharedTimers::timer60, SharedRate60);
}

void AnimTimer::stopShared()
{
    // Held while they stop, and stopped outside the lock: nothing allocates here, since the
    // App's destructor calls it.
    std::array<RefCountedGuardedPtr<AnimTimer>, 2> alive;
    {
        SharedTimers& timers = sharedTimers();
        const std::lock_guard lock(timers.mutex);
        if (timers.timer24)
            alive[0] = RefCountedGuardedPtr<AnimTimer>(timers.timer24);
        if (timers.timer60)
            alive[1] = RefCountedGuardedPtr<AnimTimer>(timers.timer60);
    }
    for (const RefCountedGuardedPtr<AnimTimer>& timer : alive) {
        if (!timer)
            continue;
        timer->m_stoppedForGood = true;
        AnimTimerThread& thread = timer->thread();
        thread.setPeriod(0);
        thread.stopAndJoin();
    }
}

void AnimTimer::restoreRate()
{
    m_thread->setPeriod(MicrosecondsPerSecond / effectiveRate());
}

std::int64_t AnimTimer::framePeriodMs(int framesPerSecond)
{
    return MillisecondsPerSecond / effectiveRateOf(framesPerSecond);
}

int AnimTimer::effectiveRate() const noexcept
{
    return effectiveRateOf(m_framesPerSecond);
}

void AnimTimer::onThreadTick(void* timer)
{
    static_cast<AnimTimer*>(timer)->handleThreadTick();
}

void AnimTimer::onConnected(void* timer)
{
    static_cast<AnimTimer*>(timer)->startThread();
}

void AnimTimer::startThread()
{
    // A thread told to stop by the last tick has been joined there, so a running one is the
    // one to keep: connecting again never makes a second stream of ticks.
    if (m_stoppedForGood || m_thread->isRunning())
        return;
    if (m_thread->hasWorker())
        m_thread->join();
    m_slowed = false;
    m_thread->setPeriod(framePeriodMs(m_framesPerSecond) * MicrosecondsPerMillisecond);
    m_thread->wakeEvent().set();
    m_thread->start();
}

void AnimTimer::handleThreadTick()
{
    // Nobody listens any more: the thread is waiting for this tick to be handled, so the
    // stop wakes it and the join is short. The next connection starts a new one.
    if (!tick.implementation()->hasLiveSlot()) {
        m_thread->stopAndJoin();
        return;
    }
    // While the loop winds down nothing should animate; poll slowly until it has returned.
    // The period is set once: each request wakes the thread, which would then post its next
    // tick without waiting for this one to be handled, into the queue this tick drains.
    if (activeEventLoopIsExiting()) {
        if (!m_slowed) {
            m_thread->setPeriod(SlowPeriodUs);
            m_slowed = true;
        }
        return;
    }
    if (m_slowed) {
        restoreRate();
        m_slowed = false;
    }
    // The last statement: a subscriber may release this timer.
    tick.emit();
}

} // namespace kelm::gui::wx
