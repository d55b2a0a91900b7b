// The application's message log as the layers below the application reach it: errors the
// user should see in the designer's message list, which also go to the log file. The
// application installs the real message log once it has one; until then, and in programs
// without one, a posted error becomes an Error line of the log.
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
