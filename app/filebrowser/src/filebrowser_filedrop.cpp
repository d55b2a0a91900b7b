/*
 * Decides whether dropped files may go into a folder and copies them there. copyDroppedFiles
 * applies the refusals of acceptsFileDrop first, then keeps what still exists and passes it on as
 * one copy operation. The refusals look only at the first file.
 */
#include "filebrowser_filedrop.h"

#include "system/kelm_fileops.h"
#include "system/kelm_path.h"
#include "system/kelm_pathpredicate.h"

#include <sys/stat.h>

#include <filesystem>

namespace kelm {

namespace {

// A symbolic link counts as existing even when its target is gone.
bool existsNoFollow(const String& path)
{
    struct stat st {};
    return ::lstat(path.toUtf8().c_str(), &st) == 0;
}

// Gone files answer no: the copy then takes what exists.
bool sameFolder(const String& a, const String& b)
{
    try {
        return PathsEquivalent(a, b);
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

bool isSameOrAncestor(const String& folder, const String& path)
{
    try {
        return ContainsPath(folder, path);
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

} // namespace

bool acceptsFileDrop(const String& destination, const std::vector<String>& files)
{
    if (destination.empty() || files.empty())
        return false;
    const String& first = files.front();
    // Dropping "/a/x.txt" on "/a" is refused, as it is already there.
    if (sameFolder(ParentFolder(first), destination))
        return false;
    // Dropping "/a" on "/a/b" is refused, since the copy would have to contain itself.
    return !isSameOrAncestor(first, destination);
}

bool copyDroppedFiles(const String& destination, const std::vector<String>& files)
{
    if (!acceptsFileDrop(destination, files))
        return false;
    StringList existing;
    for (const String& file : files) {
        if (existsNoFollow(file))
            existing.push_back(file);
    }
    if (existing.empty())
        return false;
    // One destination serves for all sources: it is the folder they go into, not a new name for
    // each.
    return ShellFileOperation(ShellOperation::Copy, existing, {destination});
}

} // namespace kelm
