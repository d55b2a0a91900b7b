// The signal handler's side of the mapped-read guard.
#pragma once

#include <csignal>

namespace crashrpt::detail {

// Jumps back into the calling thread's guardedRead when the fault lies in its window;
// returns otherwise. Called first by the signal handler.
void jumpIfGuarded(int signal, const siginfo_t* info);

} // namespace crashrpt::detail
