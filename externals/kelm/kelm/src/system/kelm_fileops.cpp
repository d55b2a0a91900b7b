#include "system/kelm_fileops.h"

#include "system/kelm_atomicfile.h"
#include "system/kelm_filehandle.h"
#include "system/kelm_path.h"
#include "system/kelm_uniquefd.h"

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelm {

namespace {

constexpr mode_t DefaultFileMode = 0666;
constexpr mode_t DefaultFolderMode = 0777;
constexpr mode_t AllWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
// A copy keeps the permission bits, never set-user-id or set-group-id.
constexpr mode_t CopiedModeBits = 0777;
constexpr std::size_t CopyBufferSize = 128 * 1024;
constexpr int TempNameAttempts = 100;

// ---------------------------------------------------------------------------------------
// Paths and entries

// The system form of a path. Trailing separators go: "link/" would make every call
// below act on the link's target instead of the link.
std::string osPath(const String& path)
{
    std::string out = systemPath(path);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string folderOf(const std::string& path)
{
    const std::string parent = fs::path(path).parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

std::string childOf(const std::string& folder, const std::string& name)
{
    return (fs::path(folder) / name).string();
}

std::optional<struct stat> entryStatus(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

// The read-only attribute: a regular file whose owner may not write it. The system
// refuses to replace or delete such a file.
bool isReadOnlyFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether target lies inside the folder tree of source (or is source), with links
// resolved: copying a folder into itself would never end.
bool isInsideTree(const std::string& source, const std::string& target)
{
    std::error_code ec;
    const fs::path from = fs::canonical(source, ec);
    if (ec)
        return false;
    const fs::path to = fs::weakly_canonical(fs::absolute(target, ec), ec);
    if (ec)
        return false;
    auto fromIt = from.begin();
    auto toIt = to.begin();
    for (; fromIt != from.end(); ++fromIt, ++toIt) {
        if (toIt == to.end() || *fromIt != *toIt)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// File descriptors and copies

bool copyBytes(int in, int out)
{
    std::vector<char> buffer(CopyBufferSize);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got)))
            return false;
    }
}

// Bytes, then times (a later write would change the time again); the mode is set when the
// writer commits.
bool copyOpenFile(int in, const struct stat& st, AtomicFileWriter& out)
{
    out.setMode(st.st_mode & CopiedModeBits);
    if (!copyBytes(in, out.descriptor()))
        return false;
    const std::array<timespec, 2> times{st.st_atim, st.st_mtim};
    return ::futimens(out.descriptor(), times.data()) == 0;
}

// Copies the regular file at from to target through a temporary file beside it; nothing of
// the copy is left behind on failure.
bool copyFileAtomically(const std::string& from, const std::string& target, bool followSourceLink,
                        AtomicFileWriter::Options options)
{
    const UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | (followSourceLink ? 0 : O_NOFOLLOW)));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    AtomicFileWriter out(options);
    return out.openSystemPath(target) == 0 && copyOpenFile(in.get(), st, out) && out.commit() == 0;
}

// A link with the same text as the one at from, at a fresh name in folder.
std::optional<std::string> copyLinkToTemp(const std::string& from, const std::string& folder)
{
    std::error_code ec;
    const fs::path linkText = fs::read_symlink(from, ec);
    if (ec)
        return std::nullopt;
    std::random_device random;
    for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
        const std::string temp = childOf(folder, ".kelm-link-" + std::to_string(random()));
        if (::symlink(linkText.c_str(), temp.c_str()) == 0)
            return temp;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// The second half of a move between file systems: a complete copy on disk at the target
// first, the source removed only then. A source that cannot be removed stays, and the
// move still counts, as the system's own move across volumes has it.
bool moveAcrossFileSystems(const std::string& from, const struct stat& st, const std::string& to)
{
    if (S_ISREG(st.st_mode)) {
        if (!copyFileAtomically(from, to, false, {.followLink = false, .replace = true, .flushToDisk = true}))
            return false;
    } else {
        const std::string folder = folderOf(to);
        const std::optional<std::string> temp = S_ISLNK(st.st_mode) ? copyLinkToTemp(from, folder) : std::nullopt;
        if (!temp)
            return false;
        if (::rename(temp->c_str(), to.c_str()) != 0) {
            ::unlink(temp->c_str());
            return false;
        }
        flushFolderEntries(folder);
    }
    ::unlink(from.c_str());
    return true;
}

enum class CopyResult
{
    Done,
    NothingMade,     // failed before anything was created at the target
    Partial,         // failed after the target folder was created
};

// Copies one entry and, for a folder, its whole tree to the new path to. Links are copied
// as links. Each entry is created exclusively, so nothing that exists is overwritten.
CopyResult copyTree(const std::string& from, const std::string& to, bool flush)
{
    const std::optional<struct stat> st = entryStatus(from);
    if (!st)
        return CopyResult::NothingMade;
    if (S_ISLNK(st->st_mode)) {
        std::error_code ec;
        const fs::path linkText = fs::read_symlink(from, ec);
        const bool copied = !ec && ::symlink(linkText.c_str(), to.c_str()) == 0;
        return copied ? CopyResult::Done : CopyResult::NothingMade;
    }
    if (S_ISREG(st->st_mode)) {
        const bool copied =
            copyFileAtomically(from, to, false, {.followLink = false, .replace = false, .flushToDisk = flush});
        return copied ? CopyResult::Done : CopyResult::NothingMade;
    }
    if (!S_ISDIR(st->st_mode))
        return CopyResult::NothingMade;

    // Owner-only while it fills; its own mode and times once it is complete.
    if (::mkdir(to.c_str(), S_IRWXU) != 0)
        return CopyResult::NothingMade;
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (copyTree(childOf(from, name), childOf(to, name), flush) != CopyResult::Done)
            return CopyResult::Partial;
    }
    if (ec)
        return CopyResult::Partial;
    const std::array<timespec, 2> times{st->st_atim, st->st_mtim};
    const bool finished = ::chmod(to.c_str(), st->st_mode & CopiedModeBits) == 0
        && ::utimensat(AT_FDCWD, to.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) == 0;
    return finished ? CopyResult::Done : CopyResult::Partial;
}

// remove_all never follows a link: a link to a folder goes, its target stays.
bool removeTree(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

// ---------------------------------------------------------------------------------------
// The desktop trash

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct GErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};

bool moveToTrash(const std::string& path)
{
    const std::unique_ptr<GFile, GObjectUnref> file(g_file_new_for_path(path.c_str()));
    GError* rawError = nullptr;
    const bool trashed = g_file_trash(file.get(), nullptr, &rawError) != FALSE;
    const std::unique_ptr<GError, GErrorFree> error(rawError);
    return trashed;
}

// ---------------------------------------------------------------------------------------
// Shell operations

// Where each source goes. One destination is a folder when there are several sources or
// it is one already (created when missing); otherwise destinations pair with sources.
std::optional<std::vector<std::string>> shellTargets(const StringList& sources, const StringList& destinations)
{
    std::vector<std::string> targets;
    if (destinations.size() == 1 && (sources.size() > 1 || isFolder(osPath(destinations.front())))) {
        if (!CreateDirectories(destinations.front()))
            return std::nullopt;
        const std::string folder = osPath(destinations.front());
        for (const String& source : sources) {
            const std::string name = fs::path(osPath(source)).filename().string();
            if (name.empty() || name == "." || name == ".." || name == "/")
                return std::nullopt;
            targets.push_back(childOf(folder, name));
        }
        return targets;
    }
    if (destinations.size() != sources.size())
        return std::nullopt;
    for (const String& destination : destinations)
        targets.push_back(osPath(destination));
    return targets;
}

// Folders are created for a target, as the shell does without asking.
bool prepareTarget(const std::string& target)
{
    return CreateDirectories(pathFromSystem(folderOf(target))) && !entryStatus(target);
}

std::atomic<bool> g_forceMoveAcrossFileSystems{false};

// rename, or the answer of a rename between file systems while the test seam forces it.
bool renameWithinFileSystem(const std::string& from, const std::string& to)
{
    if (g_forceMoveAcrossFileSystems.load()) {
        errno = EXDEV;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Without the exclusive rename, the check just made must do.
    return !entryStatus(to) && ::rename(from.c_str(), to.c_str()) == 0;
}

// A copy that fails leaves nothing of itself: the target did not exist before.
bool shellCopy(const std::string& from, const std::string& to, bool flush)
{
    const std::optional<struct stat> st = entryStatus(from);
    if (!st || !prepareTarget(to))
        return false;
    if (S_ISDIR(st->st_mode) && isInsideTree(from, to))
        return false;
    const CopyResult result = copyTree(from, to, flush);
    if (result == CopyResult::Partial)
        removeTree(to);
    return result == CopyResult::Done;
}

bool shellMove(const std::string& from, const std::string& to)
{
    const std::optional<struct stat> st = entryStatus(from);
    if (!st || !prepareTarget(to))
        return false;
    if (renameNoReplace(from, to))
        return true;
    if (errno != EXDEV)
        return false;
    return shellCopy(from, to, true) && removeTree(from);
}

bool shellRename(const String& source, const String& destination)
{
    // A bare name renames within the source's folder.
    const String target =
        FileNameOf(destination) == destination ? JoinPath(ParentFolder(source), destination) : destination;
    return renameNoReplace(osPath(source), osPath(target));
}

} // namespace

bool CreateDirectories(const String& path)
{
    const std::string target = osPath(path);
    if (target.empty())
        return false;
    std::error_code ec;
    fs::create_directories(target, ec);
    return fs::is_directory(target, ec);
}

bool SetReadOnly(const String& path, bool readOnly)
{
    const std::string target = osPath(path);
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0)
        return false;
    const mode_t mode = readOnly ? (st.st_mode & ~AllWriteBits) : (st.st_mode | S_IWUSR);
    return ::chmod(target.c_str(), mode & 07777) == 0;
}

void TouchFile(const String& path)
{
    const std::string target = osPath(path);
    if (target.empty())
        return;
    const std::array<timespec, 2> times{timespec{0, UTIME_OMIT}, timespec{0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, target.c_str(), times.data(), 0);
}

bool FileMove(const String& from, const String& to, bool resetAccess)
{
    const std::string source = osPath(from);
    const std::string target = osPath(to);
    if (source.empty() || target.empty())
        return false;
    const std::optional<struct stat> st = entryStatus(source);
    if (!st)
        return false;
    if (const std::optional<struct stat> existing = entryStatus(target)) {
        if (S_ISDIR(existing->st_mode) || isReadOnlyFile(*existing))
            return false;
    }
    bool moved = renameWithinFileSystem(source, target);
    if (!moved && errno == EXDEV)
        moved = moveAcrossFileSystems(source, *st, target);
    if (moved && resetAccess)
        ResetAccessRights(to);
    return moved;
}

void ForceFileMoveAcrossFileSystemsForTests(bool force)
{
    g_forceMoveAcrossFileSystems.store(force);
}

bool FileCopy(const String& from, const String& to, bool overwrite)
{
    const std::string source = osPath(from);
    const std::string target = osPath(to);
    if (source.empty() || target.empty())
        return false;
    if (const std::optional<struct stat> existing = entryStatus(target)) {
        if (!overwrite || S_ISDIR(existing->st_mode) || isReadOnlyFile(*existing))
            return false;
    }
    return copyFileAtomically(source, target, true, {.followLink = true, .replace = overwrite, .flushToDisk = false});
}

bool FileDelete(const String& path)
{
    const std::string target = osPath(path);
    const std::optional<struct stat> st = entryStatus(target);
    if (!st || S_ISDIR(st->st_mode) || isReadOnlyFile(*st))
        return false;
    return ::unlink(target.c_str()) == 0;
}

bool ResetAccessRights(const String& path)
{
    const std::string target = osPath(path);
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0)
        return false;
    const mode_t mode = S_ISDIR(st.st_mode) ? DefaultFolderMode : DefaultFileMode;
    return ::chmod(target.c_str(), mode & ~processUmask()) == 0;
}

bool ShellFileOperation(int operation, const StringList& sources, const StringList& destinations)
{
    if (sources.empty())
        return true;
    if (operation == ShellOperation::Delete) {
        for (const String& source : sources) {
            if (!DeletePath(source, true))
                return false;
        }
        return true;
    }
    if (operation == ShellOperation::Rename) {
        if (destinations.size() != sources.size())
            return false;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (!shellRename(sources[i], destinations[i]))
                return false;
        }
        return true;
    }
    const std::optional<std::vector<std::string>> targets = shellTargets(sources, destinations);
    if (!targets)
        return false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string source = osPath(sources[i]);
        const bool done = operation == ShellOperation::Move ? shellMove(source, (*targets)[i])
                                                            : shellCopy(source, (*targets)[i], false);
        if (!done)
            return false;
    }
    return true;
}

bool MoveFilesTo(const StringList& sources, const String& folder)
{
    if (sources.empty())
        return true;
    // With one source, a missing destination would otherwise become the source's new name.
    if (!CreateDirectories(folder))
        return false;
    return ShellFileOperation(ShellOperation::Move, sources, StringList{folder});
}

bool DeletePath(const String& path, bool toRecycleBin)
{
    const std::string target = osPath(path);
    if (target.empty() || target == "/" || IsRootPath(path))
        return false;
    // rmdir refuses these too, but only after the tree below would already be gone.
    const fs::path name = fs::path(target).filename();
    if (name == "." || name == "..")
        return false;
    if (!entryStatus(target))
        return false;
    return toRecycleBin ? moveToTrash(target) : removeTree(target);
}

bool EnsurePrivateFolder(const String& path, bool tightenWider)
{
    constexpr mode_t privateMode = 0700;
    // Without its trailing separators: "link/" would make lstat look at the link's target.
    const std::string folder = osPath(path);
    if (folder.empty())
        return false;
    if (::mkdir(folder.c_str(), privateMode) == 0)
        ::chmod(folder.c_str(), privateMode);   // the umask may have taken bits away
    else if (errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    if ((status.st_mode & 0777) == privateMode)
        return true;
    // chmod follows links, so the folder is opened without following one and changed by
    // its descriptor: a link swapped in after the lstat is not changed.
    if (!tightenWider)
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool ours = ::fstat(fd, &opened) == 0 && opened.st_ino == status.st_ino && opened.st_dev == status.st_dev &&
                      ::fchmod(fd, privateMode) == 0;
    ::close(fd);
    return ours;
}

} // namespace kelm
