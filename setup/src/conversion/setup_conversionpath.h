// Where a converted setup is written: beside its source, never over an existing file.
#pragma once

#include "base/kelm_string.h"

// The source's name without its extensions, " Converted" (translated), "." and the target
// type's setup extension, in the source's folder; the first free numbered name when that file
// exists. A source never saved (empty path) gives a name in the designer's temporary folder
// made from "converted" with the target's extension appended. kelm::Exception when there is
// no temporary folder.
kelm::String convertedSetupPath(const kelm::String& sourcePath, int targetDisplayType);
