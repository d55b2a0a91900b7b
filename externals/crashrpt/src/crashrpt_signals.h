// The one handler the layer installs for the fatal signals, shared by the reporter and the
// mapped-read guard, and the bookkeeping that puts back what was there before.
#pragma once

#include <csignal>

namespace crashrpt::detail {

enum class HandlerUser
{
    Reporter,  // all five fatal signals
    Guard,     // SIGBUS and SIGSEGV only; never released once used
};

// Installs the handler for the signals this user needs. 0 on success, else an errno value
// (nothing changed then).
int acquireSignalHandlers(HandlerUser user);

// Puts the previous actions back for every signal no remaining user needs.
void releaseSignalHandlers(HandlerUser user);

// The signal mask the handler runs with: all five fatal signals blocked, so a second fault
// inside it is not caught again but ends the process.
sigset_t fatalSignalMask();

} // namespace crashrpt::detail
