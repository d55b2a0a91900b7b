// The log file of a run: its name and folder, the logger installed on it, the toolkit's
// messages routed into it, and the sweep of old and oversized log files.
#pragma once

#include "base/kelm_logging.h"
#include "base/kelm_lognumber.h"
#include "base/kelm_string.h"

#include <wx/log.h>

#include <chrono>

namespace app {

// "yyyyMMddThhmmss-N.log" from the UTC time: the foundation's name, shared with the host
// program.
using kelm::logging::logFileName;

// The number drawn for a run's log name, and its test seam: the foundation's, shared with
// the host program.
using kelm::logging::drawLogNameNumber;
using kelm::logging::LogNameDraw;
using kelm::logging::setLogNameDraw;

// Opens a new log file in the folder "log" of the per-user data folder, installs the
// process-wide logger on it (errors flushed at once), adds the file to crash reports, writes
// the system-information lines, makes AppWxLog the toolkit's log target at its Debug level
// and sweeps old log files. Returns the file's path.
// Throws std::runtime_error "Failed to open log file stream" when the folder or the
// file cannot be made; the logger installed before stays then.
kelm::String openLogFile();

// Deletes the "*.log" files of the folder older than 14 whole days or larger than 4 MiB.
void DeleteOldLogFiles(const kelm::String& folder);

// Forwards the toolkit's messages to the process-wide logger; silent without one.
class AppWxLog : public wxLog
{
public:
    static kelm::logging::Level levelFor(wxLogLevel level);

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override;
};

} // namespace app
