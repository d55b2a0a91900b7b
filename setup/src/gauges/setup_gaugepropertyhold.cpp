/*
 * Keeps a per-thread chain of holds, innermost first, through which a change to a gauge is marked
 * on the holds placed on it.
 */
#include "gauges/setup_gaugepropertyhold.h"

#include <utility>

namespace {

thread_local GaugePropertyHold* t_innermost = nullptr;

} // namespace

GaugePropertyHold::GaugePropertyHold(const Gauge& gauge) : m_gauge(&gauge), m_outer(t_innermost)
{
    t_innermost = this;
}

GaugePropertyHold::~GaugePropertyHold()
{
    // Holds must end in reverse order of creation, on their own thread, or the chain would keep a
    // dead hold.
    t_innermost = m_outer;
}

bool GaugePropertyHold::holds(const Gauge& gauge) noexcept
{
    for (const GaugePropertyHold* hold = t_innermost; hold != nullptr; hold = hold->m_outer)
        if (hold->m_gauge == &gauge)
            return true;
    return false;
}

bool GaugePropertyHold::note(const Gauge& gauge) noexcept
{
    bool held = false;
    // No early return: nested holds on one gauge are each marked, so taking the inner mark leaves
    // the outer one.
    for (GaugePropertyHold* hold = t_innermost; hold != nullptr; hold = hold->m_outer) {
        if (hold->m_gauge == &gauge) {
            hold->m_changed = true;
            held = true;
        }
    }
    return held;
}

bool GaugePropertyHold::holdBack(const Gauge& gauge) noexcept
{
    return note(gauge);
}

void GaugePropertyHold::noteRebuilt(const Gauge& gauge) noexcept
{
    note(gauge);
}

bool GaugePropertyHold::takeChange() noexcept
{
    return std::exchange(m_changed, false);
}
