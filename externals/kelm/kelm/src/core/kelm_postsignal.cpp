#include "core/kelm_postsignal.h"

#include <atomic>

namespace kelm {

namespace {

// Null means the message-delegate server. Constant-initialised, so a worker started during
// static initialisation already finds it.
std::atomic<SignalRoute> g_route{nullptr};

} // namespace

void postSignalThroughDelegateServer(const SignalProxy<Signal<>>& signal)
{
    signal.postEmit();
}

void postSignal(const SignalProxy<Signal<>>& signal)
{
    // Checked again on the GUI thread; this only saves a queue entry.
    if (signal.expired())
        return;
    const SignalRoute route = g_route.load(std::memory_order_acquire);
    (route != nullptr ? route : &postSignalThroughDelegateServer)(signal);
}

void postSignal(const Signal<>& signal)
{
    postSignal(signal.proxy());
}

SignalRoute setSignalRoute(SignalRoute route) noexcept
{
    return g_route.exchange(route, std::memory_order_acq_rel);
}

} // namespace kelm
