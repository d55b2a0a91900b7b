// The element "window" of the workspace file: a panel written under its registered class
// name and its own form. The panels and the stack of parent windows they are created under
// belong to the main frame, which this library does not link; the main frame installs the
// one function that reads and writes them at start-up.
#pragma once

#include "data/kelm_archive.h"

#include <functional>

class wxWindow;

namespace docking {

// Called inside the element "window". Writing: window is the panel to write (its class name,
// then its form). Reading: window receives the panel made for the class name read, with
// parent on top of the parent-window stack while it is made and reads itself; null for an
// unknown class.
using WindowArchiveFunction = std::function<void(kelm::Archive& archive, wxWindow*& window, wxWindow* parent)>;

// Replaces the process-wide function; an empty one uninstalls it. Returns the one before.
WindowArchiveFunction setWindowArchiveFunction(WindowArchiveFunction function);

// Writes window as the element "window", or reads that element into window (null when the
// element is absent, its class unknown or no function is installed). Writing without an
// installed function throws ArchiveException "Cannot serialize non AppPanel derived windows.".
void serializeWindowElement(kelm::Archive& archive, wxWindow*& window, wxWindow* parent);

} // namespace docking
