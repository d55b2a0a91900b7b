#include "channels/vzve9_gauge.h"

#include <new>

namespace vzve9 {

bool Gauge::addInput(Output* channel, std::int16_t rid) noexcept
{
    try {
        // Room is made before either list grows, so the two never differ in length; doubling
        // keeps a gauge with many inputs from copying its lists on every one.
        if (m_inputs.size() == m_inputs.capacity())
            m_inputs.reserve(m_inputs.size() * 2 + 1);
        if (m_rids.size() == m_rids.capacity())
            m_rids.reserve(m_rids.size() * 2 + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_inputs.push_back(channel);
    m_rids.push_back(rid);
    return true;
}

}   // namespace vzve9
