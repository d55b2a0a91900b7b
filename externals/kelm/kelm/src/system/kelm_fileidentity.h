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

} // namespace kelm
