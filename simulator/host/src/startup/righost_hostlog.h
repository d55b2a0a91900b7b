// The host program's log: one file per run in the folder "log" of its data folder
// ($XDG_CONFIG_HOME/KELM/PXRigHost), named by the UTC time and a random number, written
// without a size limit.
#pragma once

#include "base/kelm_string.h"

namespace righost {

// The data folder's "log" folder; created when missing (a failure shows when the log file
// cannot be opened).
kelm::String logFolder();

// A path in the log folder that names nothing yet, the name drawn again while it does. The
// random numbers come from rand(), never seeded.
kelm::String logFileName();

// Opens a log file of that name and installs the process-wide logger on it (Errors flushed at
// once). Returns the file's path. Throws std::runtime_error "Failed to open log file stream".
kelm::String openHostLog();

// The crash reporter's callback: flushes the log when its locks are free at once, never
// waiting (it runs inside a signal handler, maybe while the crashing thread holds one).
bool crashFlushLog(void* state);

} // namespace righost
