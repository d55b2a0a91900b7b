#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ob5 {

// The whole content of a regular file, which becomes one data block. Throws ob5::Error
// (OB5_E_FILE with the path and the system's reason, or OB5_E_TOO_LARGE).
std::vector<std::uint8_t> readDataFile(const std::string& utf8Path);

}
