// The designer's product texts, made before main and kept until the process ends.
#pragma once

#include "base/kelm_string.h"

#include <array>

namespace app {

extern const kelm::String TitleWithVersion;     // "KELM Screen Mill 2.4.2.522"
extern const kelm::String VersionText;          // "2.4.2.522"
extern const kelm::String WindowClassWord;      // "KelmScreenMill": also the instance lock's base
extern const kelm::String AppDisplayName;       // "KELM Screen Mill"
extern const kelm::String FolderName;           // "Screen Mill"
extern const kelm::String VendorWord;           // "KELM"
extern const kelm::String CompanySubFolder;     // "KELM"
extern const kelm::String ProductSubFolder;     // "ScreenMill"

// The theme colour names the colour tables read.
extern const std::array<kelm::String, 6> ThemeColourNames;

} // namespace app
