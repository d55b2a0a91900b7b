// How a failed property set reaches the user once the program has windows: in an error box
// over the top window, or, while a script drives the program, as the automation's last error
// text. Before the first window (and after the last) only the log line is written.
#pragma once

#include <exception>

namespace kelm::gui::wx {

// With the toolkit's App and a top window: an error box (OK, error icon) with the exception's
// text, or that text as the last error while boxes are suppressed on this thread. Otherwise
// the log line of the default report. Throws nothing of its own.
void reportPropertyExceptionToUser(const std::exception& error);

// Makes it the process's property error reporter. Start-up calls it once; GUI thread.
void installPropertyExceptionReport();

} // namespace kelm::gui::wx
