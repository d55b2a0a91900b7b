#pragma once

#include <string>

namespace ob5 {

// The process-wide folder for temporary files, as UTF-8; empty until a client sets it.
void setGlobalTempDir(std::string utf8Path);
std::string globalTempDir();

}
