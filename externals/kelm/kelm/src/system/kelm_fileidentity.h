// Which file a path names, told apart from a file put there later: a server that bound a
// socket removes it at the end only while it is still its own, since a later start may have
// taken the path over after judging the first one dead.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

namespace kelm {

struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of what the path names now, a link itself rather than its target; none when
// nothing is there.
std::optional<FileIdentity> fileIdentityAt(const std::string& path);

// Removes the path when it still names the file of that identity; true when it did.
bool removeIfSameFile(const std::string& path, const FileIdentity& identity);

// Whether writing or renaming to target would replace an entry other than own's: something
// is at target (a link counts as itself) and it is not the file own names (own may be empty
// or name nothing). Only the file system can tell whether two names are one file: "Track"
// and "TRACK" are two on most Linux file systems and one on a FAT stick or in a case-folding
// folder, so no comparison of the names may stand in for this.
bool replacesOtherFile(const std::string& target, const std::string& own);
// Both paths name one existing file (links not followed).
bool namesSameFile(const std::string& a, const std::string& b);

} // namespace kelm
