/*
 * Turns a path into the device and inode that lstat reports, so that comparing two names, or
 * guarding a removal or replacement, comes down to comparing those pairs.
 */
#include "system/kelm_fileidentity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

std::optional<FileIdentity> fileIdentityAt(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

bool removeIfSameFile(const std::string& path, const FileIdentity& identity)
{
    return fileIdentityAt(path) == identity && ::unlink(path.c_str()) == 0;
}

bool namesSameFile(const std::string& a, const std::string& b)
{
    const std::optional<FileIdentity> first = fileIdentityAt(a);
    // Testing first keeps two missing paths, both nullopt, from counting as the same file.
    return first && fileIdentityAt(b) == first;
}

bool replacesOtherFile(const std::string& target, const std::string& own)
{
    return fileIdentityAt(target) && (own.empty() || !namesSameFile(target, own));
}

} // namespace kelm
