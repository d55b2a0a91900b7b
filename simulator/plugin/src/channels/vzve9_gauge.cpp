#include "channels/vzve9_gauge.h"

#include <new>

namespace vzve9 {

bool Gauge::addInput(Output* channel, std::int16_t rid) noexcept
{
    try {
        m_inputs.reserve(m_inputs.size() + 1);
        m_rids.reserve(m_rids.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_inputs.push_back(channel);
    m_rids.push_back(rid);
    return true;
}

}   // namespace vzve9
