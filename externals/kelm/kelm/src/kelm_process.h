// Starting programs that run on their own, apart from this process.
#pragma once

#include "kelm_string.h"

#include <vector>

namespace kelm {

// Starts argv[0] with argv as its argument vector, never through a shell; a program name
// without "/" is looked up on PATH ("/bin:/usr/bin" when PATH is unset). The program runs
// in a session of its own with its standard streams on /dev/null, inherits no other
// descriptor of ours and is not our child, so nobody has to wait for it.
// True once the program runs (its exec succeeded); false with errno set otherwise
// (ENOENT when it cannot be found, EINVAL for an empty vector).
bool startDetached(const std::vector<String>& argv);

} // namespace kelm
