#include "gauges/setup_repaintfreeze.h"

#include <utility>

namespace {

RepaintFreeze::Hook& hook()
{
    static RepaintFreeze::Hook installed;
    return installed;
}

} // namespace

RepaintFreeze::RepaintFreeze()
{
    const Hook& h = hook();
    if (h.freeze)
        h.freeze();
    m_thaw = h.thaw;
}

RepaintFreeze::~RepaintFreeze()
{
    if (!m_thaw)
        return;
    // A thaw that fails must not end the program while the edit's own failure unwinds.
    try {
        m_thaw();
    } catch (...) {
    }
}

RepaintFreeze::Hook RepaintFreeze::setHook(Hook replacement)
{
    return std::exchange(hook(), std::move(replacement));
}
