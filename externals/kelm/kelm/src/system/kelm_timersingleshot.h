// One-shot timers for GUI-thread code. Every pending timer is a small counted object with
// a due time and a signal; one toolkit timer is always set for the earliest due time, so
// pending timers cost no toolkit resources of their own. Scheduling, firing and the
// toolkit timer all run on the GUI thread.
#pragma once

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelm {

class TimerServiceImpl;

class TimerSingleShot : public RefCountedGuardedObject
{
public:
    explicit TimerSingleShot(std::int64_t dueTime) noexcept;
    ~TimerSingleShot() override;
    TimerSingleShot(const TimerSingleShot&) = delete;
    TimerSingleShot& operator=(const TimerSingleShot&) = delete;

    // Emitted once, when the timer is due.
    Signal<> fired;
    // On the service's millisecond clock.
    const std::int64_t due;
};

class TimerService
{
public:
    // A free-running millisecond count that wraps at 32 bits.
    using MillisecondSource = std::function<std::uint32_t()>;

    static constexpr std::int64_t SingleShotDelay = 100;

    // Created on the first call, on the GUI thread with the toolkit running; lives until
    // the program exits.
    static TimerService& instance();

    ~TimerService();
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // The millisecond clock: the source extended to 64 bits. It keeps increasing across
    // wraps of the source as long as it is read at least once per wrap.
    std::int64_t now();

    // A timer due at due, on the clock of now(). The service holds the timer until it
    // fires: dropping out does not cancel it. Connect to out->fired.
    RefCountedGuardedPtr<TimerSingleShot>& schedule(RefCountedGuardedPtr<TimerSingleShot>& out,
                                                    std::int64_t due);
    RefCountedGuardedPtr<TimerSingleShot>& singleShot(RefCountedGuardedPtr<TimerSingleShot>& out);

protected:
    // Reads the system's steady clock.
    TimerService();
    explicit TimerService(MillisecondSource source);

    // Fires every due timer and sets the toolkit timer for the earliest pending one.
    void onTimer();

    TimerServiceImpl& impl() const noexcept { return *m_impl; }
    // The due time the toolkit timer was last started for.
    std::int64_t nextDue() const noexcept { return m_nextDue; }
    std::size_t pendingCount() const noexcept { return m_timers.size(); }

private:
    void startToolkitTimer(std::int64_t due);

    std::unique_ptr<TimerServiceImpl> m_impl;
    std::vector<RefCountedGuardedPtr<TimerSingleShot>> m_timers;
    std::int64_t m_nextDue = 0;
    std::int64_t m_clock = 0;
    MillisecondSource m_source;
};

} // namespace kelm
