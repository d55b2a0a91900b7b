// The report of an exception raised while a property was being set. A set never lets such an
// exception reach its caller: it is reported here and the property announces the value it
// really holds. The application installs a reporter that shows the text in a message box;
// without one the text goes to the log.
#pragma once

#include "base/kelm_string.h"

#include <exception>
#include <functional>

namespace kelm {

using PropertyExceptionReporter = std::function<void(const std::exception& error)>;

// Replaces the process-wide reporter and returns the one it replaced (empty for the default,
// which writes the log line "HandlePropertyException: " and the text). GUI thread only.
PropertyExceptionReporter setPropertyExceptionReporter(PropertyExceptionReporter reporter);

// Reports through the installed reporter; returns normally whatever the reporter does.
void HandlePropertyException(const std::exception& error);

// The text of error as a report shows it: the designer's own exceptions whole, any other
// what() decoded from UTF-8.
String propertyExceptionText(const std::exception& error);
// The default report: the Error line "HandlePropertyException: " and the text; nothing
// without a log. For reporters that have nowhere else to show it.
void logPropertyException(const std::exception& error);

} // namespace kelm
