// Getting an argument-less signal emitted on the GUI thread from any thread. Callers hold
// only a weak reference: a signal destroyed before the GUI thread gets to it is skipped.
#pragma once

#include "core/kelm_signal.h"

namespace kelm {

// Hands one weak signal reference to whatever queue carries it to the GUI thread.
using SignalRoute = void (*)(const SignalProxy<Signal<>>& signal);

// From any thread: the signal is emitted once on the GUI thread if it still exists then.
// Takes no lock of the signal's.
void postSignal(const SignalProxy<Signal<>>& signal);
// Same; the caller must keep the handle alive for the duration of this call only.
void postSignal(const Signal<>& signal);

// Replaces the queue postSignal uses (the application installs its own at start-up;
// null puts back the message-delegate server) and returns the previous route. Set it
// before worker threads post; a route in use is not waited for.
SignalRoute setSignalRoute(SignalRoute route) noexcept;

// The route without an application: SignalProxy::postEmit through MessageDelegateServer.
void postSignalThroughDelegateServer(const SignalProxy<Signal<>>& signal);

} // namespace kelm
