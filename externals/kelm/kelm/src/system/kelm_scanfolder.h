// Listing the files of a folder tree by name patterns, with progress, error reports and a
// stop flag another thread may clear.
#pragma once

#include "base/kelm_string.h"

#include <atomic>
#include <functional>
#include <vector>

namespace kelm {

// Called at every step of a scan (each entry, each sub-folder), so a dialog can stay alive.
using ScanProgress = std::function<void()>;
// Receives the user's text of an error met on the way.
using ScanErrorReporter = std::function<void(const String&)>;

// Appends to out the full paths of the files under folder (trailing white space dropped)
// whose file names match the patterns (a WildcardList text, "*.png;*.jpg"); with recurse
// also those of every sub-folder, a folder's own files before those of its sub-folders.
// A symbolic link to a file counts as a file; a link to a folder is never entered, so a
// link back up the tree cannot make the scan endless. Devices, pipes and sockets are left
// out. Unset delegates are not called; a null keepGoing never stops the scan.
//
// False, with out untouched, when keepGoing was read false or a folder was not found
// (missing or not a folder: "Folder not found \"%1\".\n" to the reporter). Any other
// failure to read a folder goes to the reporter as "An error occurred whilst attempting
// to scan \"%1\".\nWin32 error (%2): %3" (errno and the system's text) and the folder
// counts as empty.
bool ScanFolder(const String& folder, const String& patterns, std::vector<String>& out, bool recurse,
                const std::atomic<bool>* keepGoing, const ScanProgress& progress = {},
                const ScanErrorReporter& errorReporter = {});

// Appends the full paths of the files of folder itself (no sub-folders) that match the
// pattern. False, with out untouched, when the scan stopped or met any error, also one
// ScanFolder would only report: a folder that cannot be read is not an empty one.
bool findFiles(const String& folder, const String& pattern, std::vector<String>& out,
               const std::atomic<bool>* keepGoing = nullptr);

} // namespace kelm
