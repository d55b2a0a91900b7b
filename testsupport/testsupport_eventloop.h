// Running the toolkit's event loop inside a test. The test support starts the toolkit as a
// console program with one event loop, active for the whole test run, so queued events
// (posted calls, thread events) are handled on the test's main thread while one of these runs.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Long enough never to be reached by a working test; only a broken one waits this long.
inline constexpr std::chrono::milliseconds DefaultLoopTimeout{10000};

// Runs the event loop on the calling (main) thread: queued events, idle processing, then
// waiting for more. condition is checked before every round; returns true as soon as it
// holds, false once timeout has passed without it. Exceptions from handlers propagate.
bool runEventLoopUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = DefaultLoopTimeout);

// Handles every event already queued, and those queued meanwhile, then returns without
// waiting. For checking that something queued did not (or did only once) happen.
void runPendingEvents();

} // namespace testsupport
