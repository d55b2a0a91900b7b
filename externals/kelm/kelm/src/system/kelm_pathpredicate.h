// Questions about paths beside taking them apart: regular file, read-only, network
// prefix, root, drive type, sameness and containment. Paths follow kelm_path.h.
#pragma once

#include "base/kelm_string.h"

namespace kelm {

// The status (links followed) is a regular file; false when the path does not exist;
// any other status failure throws std::filesystem::filesystem_error.
bool IsRegularFile(const String& path);
// An existing regular file whose owner write bit is clear; a folder is never read-only.
// Never throws.
bool IsReadOnlyFile(const String& path);
// The first two characters are "\\" or "//" (text only).
bool HasNetworkPrefix(const String& path);
// HasNetworkPrefix and no "\?" anywhere (text only).
bool IsPlainNetworkPath(const String& path);
// Root name and root directory: "/" for "/data", "C:\" for "C:\data", "\\srv\" for
// "\\srv\share"; empty when either is missing ("data", "C:data", "\data").
String RootPathOf(const String& path);
// A DriveType code (kelm_mounttable.h) for the mount holding the path: Unknown when
// RootPathOf is empty, NoRootDir when the path does not exist. Never throws.
int DriveTypeOf(const String& path);
// Both name the same file or folder; failures throw std::filesystem::filesystem_error.
bool PathsEquivalent(const String& a, const String& b);
// The path or one of its parent folders is the folder; failures of the equivalence
// query throw std::filesystem::filesystem_error.
bool ContainsPath(const String& folder, const String& path);

} // namespace kelm
