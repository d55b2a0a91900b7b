// The shared animation clocks: a signal emitted on the GUI thread at a fixed frame rate.
// A worker thread per clock only measures time: it posts its tick to the GUI thread through
// kelm::postSignal (the App's queue), then waits until the GUI thread has handled it (at most
// TickWait) and sleeps one period. So one tick is outstanding at a time and ticks never pile
// up in the GUI thread's queue. Everything that animates subscribes to one of the two
// process-wide clocks, AnimTimer::shared (24 frames per second) and AnimTimer::shared60,
// instead of owning a wxTimer. A clock's thread runs only while somebody listens: the first
// connection to tick starts it, and the first tick that finds no live slot stops and joins
// it, so an idle program is not woken at the frame rate.
#pragma once

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "system/kelm_thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace kelm::gui::wx {

// The hand-over between a clock thread and the GUI thread: a manual-reset event, created set.
class AnimTimerWakeEvent
{
public:
    void set();
    void reset();
    bool isSet() const;
    // Waits until the event is set, at most timeout; true when it was set.
    bool waitFor(std::chrono::milliseconds timeout);
    // Waits until the event is set or done() holds, at most timeout; done is asked under the
    // event's lock on entry and after every set() and notify(). True when set.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Wakes waitUntil so that it asks its condition again.
    void notify();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = true;
};

// How a clock thread waits for its event and sleeps between ticks. The system's waits on the
// event with its timeout and sleeps on the steady clock; tests step the thread with their own.
class AnimTimerWaiter
{
public:
    virtual ~AnimTimerWaiter() = default;
    // Worker thread: waits until event is set, at most timeout; true when it was set.
    virtual bool wait(AnimTimerWakeEvent& event, std::chrono::milliseconds timeout) = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;

protected:
    AnimTimerWaiter() = default;
    AnimTimerWaiter(const AnimTimerWaiter&) = default;
    AnimTimerWaiter& operator=(const AnimTimerWaiter&) = default;
};

// The process's real waiter.
std::shared_ptr<AnimTimerWaiter> systemAnimTimerWaiter();

// Whether the active event loop has been asked to exit and has not returned yet (false
// without an active loop). GUI thread.
bool activeEventLoopIsExiting();

class AnimTimerThread : public Thread
{
public:
    // Called on the GUI thread once per cycle, with its object.
    using Callback = void (*)(void* object);

    // The longest the thread waits for the GUI thread to handle a tick before it posts the next.
    static constexpr std::chrono::milliseconds TickWait{10000};

    // A null waiter is the system's. Not started.
    explicit AnimTimerThread(std::shared_ptr<AnimTimerWaiter> waiter = nullptr);
    // Stops and joins the worker.
    ~AnimTimerThread() override;

    // Any thread. The period of one cycle in microseconds; the thread takes it up at the start
    // of its next cycle and never sleeps less than 1 ms (0 or a negative request gives 1 ms).
    // Wakes the thread.
    void setPeriod(std::int64_t microseconds);
    void setPeriodMs(int milliseconds);
    // GUI thread. Null function: no callback. Wakes the thread.
    void setCallback(void* object, Callback function);

    // The request in 100-nanosecond units, stored negative as the Windows waitable timers
    // took it; and the period the thread sleeps, in milliseconds.
    std::int64_t requestedPeriod() const;
    std::int64_t periodMs() const;

    AnimTimerWakeEvent& wakeEvent() noexcept { return m_event; }

    // Posted to the GUI thread once per cycle; connected to onGuiTick, guarded by this object.
    Signal<> tickSignal;

    // GUI thread: calls the callback, lets the application handle up to 100 rounds of queued
    // events, then wakes the worker unless this object was destroyed meanwhile.
    void onGuiTick();

protected:
    void run() override;
    // Sets the wake-up event.
    void stop() override;

private:
    void* m_callbackObject = nullptr;
    Callback m_callback = nullptr;
    AnimTimerWakeEvent m_event;
    mutable std::mutex m_periodLock;   // m_requestedPeriod and m_periodMs
    std::int64_t m_requestedPeriod = 0;
    std::int64_t m_periodMs = 1;
    std::shared_ptr<AnimTimerWaiter> m_waiter;
};

class AnimTimer : public RefCountedGuardedObject
{
public:
    static constexpr int DefaultFramesPerSecond = 24;
    // The period while the active event loop is exiting.
    static constexpr std::int64_t SlowPeriodUs = 100000;

    // A rate of 0 or below means DefaultFramesPerSecond. The thread starts with the first
    // connection to tick. A null waiter is the system's.
    explicit AnimTimer(int framesPerSecond, std::shared_ptr<AnimTimerWaiter> waiter = nullptr);
    // Stops and joins the thread.
    ~AnimTimer() override;
    AnimTimer(const AnimTimer&) = delete;
    AnimTimer& operator=(const AnimTimer&) = delete;

    // A new timer held by the returned reference.
    static RefCountedGuardedPtr<AnimTimer> create(int framesPerSecond, std::shared_ptr<AnimTimerWaiter> waiter = nullptr);

    // GUI thread. The process-wide timers at 24 and at 60 frames per second. The process
    // keeps only a guarded pointer to each: a call makes a new timer when the last one has
    // gone, so a shared timer and its thread live while somebody holds a reference.
    static RefCountedGuardedPtr<AnimTimer> shared();
    static RefCountedGuardedPtr<AnimTimer> shared60();
    // Stops and joins the threads of the process-wide timers that still exist; they tick no
    // more, and a later connection does not start them again. The App's destructor calls it,
    // before its signal queue closes.
    static void stopShared();

    // Back to the frame period after the slow one.
    void restoreRate();

    // floor(1000 / rate) ms; a rate of 0 or below counts as DefaultFramesPerSecond.
    static std::int64_t framePeriodMs(int framesPerSecond);

    // Emitted once per frame on the GUI thread while a slot is connected.
    Signal<> tick;

    AnimTimerThread& thread() noexcept { return *m_thread; }
    // True while the timer runs at the slow period because the active event loop is exiting.
    bool slowed() const noexcept { return m_slowed; }
    // As given to the constructor.
    int framesPerSecond() const noexcept { return m_framesPerSecond; }

private:
    static void onThreadTick(void* timer);
    static void onConnected(void* timer);
    void handleThreadTick();
    void startThread();
    int effectiveRate() const noexcept;

    std::unique_ptr<AnimTimerThread> m_thread;
    bool m_slowed = false;
    bool m_stoppedForGood = false;
    int m_framesPerSecond;
};

} // namespace kelm::gui::wx
