// What the folder tree and the file list do with files dropped on them: the refusals that keep
// a folder from being copied into itself, and the copy of what still exists.
#pragma once

#include "base/kelm_string.h"

#include <vector>

namespace kelm {

// False for an empty destination (no row, or a folder without file-system path), no files,
// files whose first already lies in the destination, and a destination that is the first
// file or lies inside it.
bool acceptsFileDrop(const String& destination, const std::vector<String>& files);
// Copies the dropped files that still exist into the destination (an existing target is
// never replaced) after the refusals above; the copy's result, false when nothing exists.
bool copyDroppedFiles(const String& destination, const std::vector<String>& files);

} // namespace kelm
