// Whether the program has a display to open its windows on.
#pragma once

#include <string>

namespace app {

// Empty when the toolkit can open the display; otherwise one line naming the cause. The
// toolkit's own messages about the display are kept out of standard error. An X display that
// opened keeps the check's connection until closeDisplayProbe.
std::string displayProblem();

// Closes the check's connection, once the toolkit holds its own.
void closeDisplayProbe();

} // namespace app
