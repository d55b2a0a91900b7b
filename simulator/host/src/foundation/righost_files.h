// Whole-file reads of the host program, which keeps a file in memory only while its size
// fits in 32 bits (the design's program is a 32-bit one; a setup is far smaller).
#pragma once

#include "base/kelm_string.h"

#include <vector>

namespace righost {

// The whole file into out (an empty file gives an empty vector). A file of 2^32 bytes or more
// throws kelm::narrow_cast_error with the signed 64-bit to unsigned 32-bit signature before
// anything is read; open and read failures are the file stream's (kelm::WinApiException
// "Failed to open file '%0'", kelm::EReadError).
void ReadWholeFile(const kelm::String& path, std::vector<char>& out);

} // namespace righost
