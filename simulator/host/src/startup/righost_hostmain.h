// Start-up of the host program: crash reporting, the log, the command line, the optional
// delay, then the host session.
//
// Exit codes: 0 when the session returned; -1 (a parent sees 255) for an invalid command line
// and for any standard exception that reaches the entry: option syntax, the log file, the
// session's errors.
#pragma once

#include "startup/righost_hostsession.h"

#include <memory>

namespace righost {

constexpr int ExitFailure = -1;

// The start-up sequence. The session is stored in slot before it runs, so that the caller
// deletes it after an exception as well.
int hostMain(int argc, const char* const argv[], std::unique_ptr<HostSession>& slot);

// The program entry: names the data folder "KELM/PXRigHost", runs hostMain, deletes the
// session and returns the exit code; a standard exception is logged (when a log exists),
// printed on the standard output and gives -1.
int programEntry(int argc, const char* const argv[]);

} // namespace righost
