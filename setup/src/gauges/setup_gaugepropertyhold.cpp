#include "gauges/setup_gaugepropertyhold.h"

namespace {

thread_local GaugePropertyHold* t_innermost = nullptr;

} // namespace

GaugePropertyHold::GaugePropertyHold(const Gauge& gauge) : m_gauge(&gauge), m_outer(t_innermost)
{
    t_innermost = this;
}

GaugePropertyHold::~GaugePropertyHold()
{
    t_innermost = m_outer;
}

bool GaugePropertyHold::holds(const Gauge& gauge) noexcept
{
    for (const GaugePropertyHold* hold = t_innermost; hold != nullptr; hold = hold->m_outer)
        if (hold->m_gauge == &gauge)
            return true;
    return false;
}
