// The application's message log as the layers below the application reach it: errors and
// warnings the user should see in the designer's message list, which also go to the log file.
// The application installs the real message log once it has one; until then, and in programs
// without one, a posted error becomes an Error line of the log and a warning a Warning line.
#pragma once

#include "base/kelm_string.h"

#include <functional>

// Receives one error text, already translated.
using AppLogErrorFunction = std::function<void(const kelm::String& text)>;

// Replaces the process-wide function and returns the one it replaced (empty: the log line).
AppLogErrorFunction setAppLogErrorFunction(AppLogErrorFunction post);

// Any thread may post; the installed function is called outside the lock that guards it, so
// it may post or replace itself.
void postAppLogError(const kelm::String& text);

// Receives one warning text, already translated.
using AppLogWarningFunction = std::function<void(const kelm::String& text)>;

// The same rules as for errors, with a function of its own.
AppLogWarningFunction setAppLogWarningFunction(AppLogWarningFunction post);
void postAppLogWarning(const kelm::String& text);
