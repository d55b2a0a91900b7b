// kelm::ShutdownChecker: tells at start-up whether an earlier run of the designer ended
// without shutting down (a crash or a killed process).
//
// Every running instance appends its name, a fresh lower-case UUID, as a line to a shared
// marker file and holds a lock file of the same name:
// <runtime>/KELM-ScreenMill/<name>.lock, flock(LOCK_EX) for as long as the instance runs.
// <runtime> is $XDG_RUNTIME_DIR, else "KELM-ScreenMill-<uid>" in the temporary folder; the
// folders must be ours with mode 0700, else no lock is made and every line counts as alive.
// A line whose lock file is gone, or is no longer locked, belongs to an instance that
// died; so does a line that is not a UUID (it never becomes a file name).
// The marker file is only read and written while it is held with flock(LOCK_EX).
// Called from the GUI thread only.
#pragma once

#include "base/kelm_string.h"

#include <chrono>
#include <functional>

namespace kelm {

class ShutdownChecker
{
public:
    static constexpr int OpenAttempts = 100;
    static constexpr int OpenRetryMilliseconds = 20;

    // How the checker waits after each failed attempt at the marker file.
    using RetryWait = std::function<void(std::chrono::milliseconds)>;

    static void setFilePath(const String& path);
    // Throws std::runtime_error "ShutdownChecker file path not initialized" while unset.
    static String filePath();

    // false at start-up registers this instance; true at exit unregisters it and prunes
    // the lines of dead instances. Nothing happens when the marker file stays locked.
    // Read and write errors of the marker file throw EReadError / EWriteError.
    static void SetShutdownOK(bool ok);

    // True when no dead instance was found; the first answer is kept. True, and nothing
    // kept, when the marker file stays locked.
    static bool lastShutdownWasOK();

    // Back to the state of a fresh process: the lock (if any) is released and removed,
    // the path, name and kept answer are forgotten, and the real sleep waits again. For tests.
    static void resetForTests();
    // Replaces the sleep between attempts, so a test of a locked marker file need not sit
    // through the real retries; an empty wait puts the real sleep back. For tests.
    static void setRetryWaitForTests(RetryWait wait);
};

} // namespace kelm
