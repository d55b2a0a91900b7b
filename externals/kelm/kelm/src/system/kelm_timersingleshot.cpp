#include "system/kelm_timersingleshot.h"

#include "base/kelm_logging.h"
#include "system/kelm_clock.h"
#include "system/kelm_timerservice.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

namespace kelm {

namespace {

std::uint32_t steadyMilliseconds()
{
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    // Only the low 32 bits count: the service extends them itself.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The toolkit timer takes an int. A longer wait fires early and is set again for the rest.
int toolkitDelay(std::int64_t due, std::int64_t clock)
{
    const std::int64_t delay = std::clamp<std::int64_t>(due - clock, 0, std::numeric_limits<int>::max());
    return static_cast<int>(delay);
}

void logFailedSlot(const char* what)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "Timer slot failed: ", what);
}

// The emission runs inside a toolkit timer callback, which an exception must not cross,
// and the other due timers must still fire.
void fire(TimerSingleShot& timer)
{
    try {
        timer.fired.emit();
    } catch (const std::exception& e) {
        logFailedSlot(e.what());
    } catch (...) {
        logFailedSlot("unknown exception");
    }
}

} // namespace

TimerSingleShot::TimerSingleShot(std::int64_t dueTime) noexcept : due(dueTime) {}

TimerSingleShot::~TimerSingleShot() = default;

TimerService& TimerService::instance()
{
    static TimerService service;
    return service;
}

TimerService::TimerService() : TimerService(&steadyMilliseconds) {}

TimerService::TimerService(MillisecondSource source)
    : m_impl(std::make_unique<TimerServiceImpl>([this] { onTimer(); })), m_source(std::move(source))
{
}

TimerService::~TimerService() = default;

std::int64_t TimerService::now()
{
    m_clock = static_cast<std::int64_t>(extendMilliseconds(static_cast<std::uint64_t>(m_clock), m_source()));
    return m_clock;
}

RefCountedGuardedPtr<TimerSingleShot>& TimerService::schedule(RefCountedGuardedPtr<TimerSingleShot>& out,
                                                              std::int64_t due)
{
    const std::int64_t clock = now();
    if (!m_impl->IsRunning() || due < m_nextDue) {
        m_nextDue = due;
        m_impl->Start(toolkitDelay(due, clock), true);
    }
    RefCountedGuardedPtr<TimerSingleShot> timer;
    {
        auto created = std::make_unique<TimerSingleShot>(due);
        timer = RefCountedGuardedPtr<TimerSingleShot>(created.get());
        static_cast<void>(created.release());
    }
    // Listed before out is touched: a failure leaves out as it was and no timer behind.
    m_timers.push_back(timer);
    out = std::move(timer);
    return out;
}

RefCountedGuardedPtr<TimerSingleShot>& TimerService::singleShot(RefCountedGuardedPtr<TimerSingleShot>& out)
{
    return schedule(out, now() + SingleShotDelay);
}

void TimerService::onTimer()
{
    const std::int64_t clock = now();
    // Strong references: a slot may drop the owner's pointer while the others fire.
    std::vector<RefCountedGuardedPtr<TimerSingleShot>> dueTimers;
    for (RefCountedGuardedPtr<TimerSingleShot>& entry : m_timers) {
        if (!entry || entry->due > clock)
            continue;
        dueTimers.push_back(std::move(entry));
    }
    std::erase_if(m_timers, [](const RefCountedGuardedPtr<TimerSingleShot>& entry) { return !entry; });

    for (const RefCountedGuardedPtr<TimerSingleShot>& timer : dueTimers) {
        // An owner may delete its timer outright from another timer's slot.
        if (timer)
            fire(*timer);
    }

    // Slots may have scheduled timers or deleted pending ones.
    std::erase_if(m_timers, [](const RefCountedGuardedPtr<TimerSingleShot>& entry) { return !entry; });
    if (m_timers.empty())
        return;
    const auto earliest = std::min_element(m_timers.begin(), m_timers.end(),
                                           [](const auto& a, const auto& b) { return a->due < b->due; });
    m_nextDue = (*earliest)->due;
    // The latest reading: slots that scheduled timers have moved the clock on.
    m_impl->Start(toolkitDelay(m_nextDue, m_clock), true);
}

} // namespace kelm
