// Whether the program has a display to open its windows on.
#pragma once

#include <string>

namespace app {

// Empty when the toolkit can open the display; otherwise one line naming the cause. The
// toolkit's own messages about the display are kept out of standard error. An X display that
// opened keeps the probe's connection until the process ends.
std::string displayProblem();

} // namespace app
