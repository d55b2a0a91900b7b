// "demosetup.txt": the file an installer leaves to name the setup a first run opens.
#pragma once

#include "base/kelm_string.h"

#include <string_view>

namespace mainframe {

// The first line of the file's bytes (up to the first line feed) decoded as UTF-8, invalid
// sequences as U+FFFD. A CR right before that line feed goes with it, as a text-mode read of a
// file written on Windows drops it; a CR anywhere else stays part of the line.
kelm::String demoSetupLine(std::string_view bytes);

} // namespace mainframe
