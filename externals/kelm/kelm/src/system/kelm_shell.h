// Handing files, folders and links to the desktop: each starts xdg-open detached with the
// path as its one argument, never through a shell, so any character in a path is safe.
// Each returns true when xdg-open started (not whether it then found a program); when it
// cannot start, it logs a Warning line and returns false. None of them throws.
#pragma once

#include "base/kelm_string.h"

namespace kelm {

// Opens the path (or URL) with the program the desktop associates with it.
bool OpenWithShell(const String& path);

// Opens the folder in the file manager.
bool OpenInExplorer(const String& folder);

// Opens the folder holding the item. There is no portable way to ask a file manager to
// select the item itself.
bool ShowInExplorer(const String& path);

} // namespace kelm
