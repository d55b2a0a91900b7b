// Changes to files and folders by path: creating, copying, moving, deleting (directly or
// to the desktop trash) and their access bits. Every function reports failure through its
// result and never throws. A symbolic link met inside a folder tree is copied or removed
// as a link; its target is never entered.
#pragma once

#include "base/kelm_string.h"

#include <vector>

namespace kelm {

using StringList = std::vector<String>;

// Operations of ShellFileOperation; any other value copies.
namespace ShellOperation {
constexpr int Delete = 1;      // to the trash
constexpr int Move = 2;
constexpr int Rename = 3;
constexpr int Copy = 4;
} // namespace ShellOperation

// Creates the folder and its missing parents; true when it is a folder afterwards.
bool CreateDirectories(const String& path);

// readOnly clears every write bit; otherwise the owner's write bit is set.
bool SetReadOnly(const String& path, bool readOnly);

// Sets the last-write time of an existing file to now; failures are ignored.
void TouchFile(const String& path);

// A folder only this user may enter: made with mode 0700 when missing, then refused unless
// it is a real folder (no link) owned by us with mode 0700, since another user could
// otherwise plant or remove our files. With tightenWider an existing folder of ours with
// wider permissions is set to 0700 instead of being refused.
bool EnsurePrivateFolder(const String& path, bool tightenWider = false);

// Moves a file, replacing the target. Across file systems a file is copied (contents,
// mode, times), flushed to disk and only then removed at its source; a failed copy leaves
// the source as it was. A folder moves only within its file system. With resetAccess the
// moved file then gets the default access bits.
bool FileMove(const String& from, const String& to, bool resetAccess);

// Test seam: while forced, FileMove takes its way between file systems for every move, as
// if rename had answered that source and target lie on different ones, so tests reach the
// copy on a single file system. Process-wide; never set outside tests.
void ForceFileMoveAcrossFileSystemsForTests(bool force);

// Copies one file with its mode and times; fails when the target exists unless overwrite.
// The target appears whole or not at all.
bool FileCopy(const String& from, const String& to, bool overwrite);

// Removes one file (not a folder).
bool FileDelete(const String& path);

// Mode 0666 for a file, 0777 for a folder, less the process's umask.
bool ResetAccessRights(const String& path);

// Operation 1 moves the sources to the trash, 2 moves, 3 renames, any other value copies
// (folders with their whole tree). With one destination and several sources, or when it
// is an existing folder, the destination is the folder the sources go into (created when
// missing); otherwise destinations pair with the sources one by one. An existing target
// is never replaced. Stops at the first failure. An empty source list does nothing and
// succeeds.
bool ShellFileOperation(int operation, const StringList& sources, const StringList& destinations);

// Moves the sources into folder, creating it when missing.
bool MoveFilesTo(const StringList& sources, const String& folder);

// Removes a file or a whole folder tree, or with toRecycleBin moves it to the trash. A
// symbolic link is removed itself, never its target. A root path is refused.
bool DeletePath(const String& path, bool toRecycleBin);

} // namespace kelm
