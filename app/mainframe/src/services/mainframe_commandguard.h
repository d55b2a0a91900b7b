// The one error guard of the commands that drive a setup, a display or an export: whatever a
// command throws is shown to the user as an error box (or left as the automation error text
// while boxes are suppressed) and the command counts as failed. Nothing escapes into the
// event loop.
#pragma once

#include "base/kelm_string.h"

#include <exception>
#include <functional>

class wxWindow;

namespace mainframe {

// The text shown for a caught error: a kelm::Exception's message, a standard exception's
// what() read as UTF-8, anything else (and no error at all) "Unspecified Exception".
kelm::String commandErrorText(const std::exception_ptr& error);

// The command's own answer; false after an error was reported. GUI thread.
bool runCommandReportingErrors(const std::function<bool()>& command, wxWindow* parent = nullptr);

// A step whose failure must not stop the command around it (writing the remembered folders
// before a setup is opened or saved): what it throws is logged as an error, "<step>: <text>",
// and shown to no one.
void runLoggingErrors(const char* step, const std::function<void()>& run);

} // namespace mainframe
