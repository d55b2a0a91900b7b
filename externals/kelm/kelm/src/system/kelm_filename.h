// New file names: the system's temporary names and free numbered variants of a name.
#pragma once

#include "base/kelm_string.h"

namespace kelm {

// Creates an empty file, exclusively, named by the first three characters of prefix, six
// random characters and ".tmp" in folder (TempFolder() when folder is empty), and returns
// its path. Throws WinApiException "GenerateTemporaryFileName()" with errno on failure.
String GenerateTemporaryFileName(const String& prefix, const String& folder);

// The first free "<base> (n)<extensions>": "report.pdf" gives "report (1).pdf"; a name
// already numbered continues after its number ("report (3).pdf" gives "report (4).pdf").
// Never the given path itself.
String UniqueFileName(const String& path);

// The first free "<base><n><extensions>" with n at least three digits: "shot.png" gives
// "shot000.png", "log007.txt" gives "log008.txt", "log999.txt" gives "log1000.txt".
String NumberedFileName(const String& path);

} // namespace kelm
