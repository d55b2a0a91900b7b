// How the transfer log and the audit page are handed to the desktop: the shell's "open" of
// the file, shown normally. Replaceable, so that tests see what would be opened without
// starting a program.
#pragma once

#include "base/kelm_string.h"

#include <functional>

namespace mainframe {

// True when the opener started; callers ignore a failure, as the shell would.
using ShellOpenFunction = std::function<bool(const kelm::String& path)>;

// Null puts back kelm::OpenWithShell. Returns the function installed before. GUI thread.
ShellOpenFunction setShellOpenFunction(ShellOpenFunction open);

bool openWithShell(const kelm::String& path);

} // namespace mainframe
