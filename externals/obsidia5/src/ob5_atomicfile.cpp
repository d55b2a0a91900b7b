/*
 * Saves a file so that its name leads to either the old content or the complete new one. The path
 * is first resolved to a regular file or a free name, together with the permissions to use. The
 * caller's function then writes into a temporary file in the same folder, because a rename
 * replaces a file in one step only within one file system. The order matters: content is flushed
 * and closed before the rename, and the folder is synced after it. Until the rename succeeds, a
 * failure removes the temporary file and leaves the target as it was.
 */
#include "ob5_atomicfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ob5::image {

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
// Leaves room for the dot, the suffix and the random part within a 255-byte name.
constexpr std::size_t kMaxTempStem = 200;

// The umask as /proc tells it; setting and restoring it instead would race with other
// threads creating files.
std::optional<mode_t> umaskFromProc()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0)
            continue;
        char* end = nullptr;
        // The mask is octal and strtoul skips the blank before it: "Umask:", a tab and 0022 give
        // 022. If `end` has not moved there were no digits, and the caller falls back.
        const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
        if (end == line.c_str() + 6)
            return std::nullopt;
        return static_cast<mode_t>(mask & 0777);
    }
    return std::nullopt;
}

mode_t currentUmask()
{
    if (const std::optional<mode_t> mask = umaskFromProc())
        return *mask;
    // umask can only be read by setting it, so it is put back at once. Without the lock a second
    // thread could read the first one's temporary 0 and restore that for good.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

Error systemError(const std::string& path, const std::string& what, int error)
{
    return {ErrorCode::kIo, "could not save \"" + path + "\": " + what + ": " + systemErrorText(error)};
}

Error refusal(const std::string& path, const std::string& what)
{
    return {ErrorCode::kIo, "could not save \"" + path + "\": " + what};
}

struct Target
{
    std::string path;   // symbolic links resolved
    std::string folder;
    std::string name;
    mode_t mode = 0;
};

// Yields the file to replace and the mode to give it: an existing file keeps its permissions,
// while a new one gets 0666 less the umask, so 0644 with 022.
Result<Target> resolveTarget(const std::string& path)
{
    Target target;
    target.path = path;
    struct stat st{};
    // lstat sees the link itself. It has to be resolved here, as a rename onto the link would
    // replace the link and not the file behind it.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            char resolved[PATH_MAX];
            if (!::realpath(path.c_str(), resolved))
                return {{}, systemError(path, "cannot follow the link", errno)};
            target.path = resolved;
            if (::stat(target.path.c_str(), &st) != 0)
                return {{}, systemError(path, "cannot examine the file", errno)};
        }
        if (S_ISDIR(st.st_mode))
            return {{}, refusal(path, "it is a folder")};
        if (!S_ISREG(st.st_mode))
            return {{}, refusal(path, "it is not a regular file")};
        target.mode = st.st_mode & kPermissionBits;
    } else if (errno == ENOENT) {
        target.mode = kNewFileMode & ~currentUmask();
    } else {
        return {{}, systemError(path, "cannot examine the file", errno)};
    }
    const std::size_t slash = target.path.rfind('/');
    // "a.txt" gives the folder ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
    target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
    target.name = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
    if (target.name.empty())
        return {{}, refusal(path, "it is a folder")};
    return {std::move(target), {}};
}

// Removes the temporary file unless it was renamed into place.
class TempFile
{
public:
    explicit TempFile(std::string path) : m_path(std::move(path)) {}
    ~TempFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return m_path; }
    // To be called once the rename has succeeded; the destructor then has nothing to remove.
    void keep() { m_path.clear(); }

private:
    std::string m_path;
};

// Makes the rename itself durable, as the new name is an entry in the folder. An error from here
// does not mean the old content is still there.
Error syncFolder(const std::string& path, const std::string& folder)
{
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder at all (EINVAL); the rename stands regardless.
    if (!fd || (::fsync(fd.get()) != 0 && errno != EINVAL))
        return systemError(path, "the file was replaced, but its folder could not be synced", errno);
    return {};
}

}

Error saveFileAtomically(const std::string& path, const std::function<Error(ByteSink&)>& write)
{
    if (path.empty())
        return {ErrorCode::kInvalidArgument, "could not save: no file name"};
    const Result<Target> resolved = resolveTarget(path);
    if (!resolved.ok())
        return resolved.error;
    const Target& target = resolved.value;

    std::string pattern = target.folder + "/." + target.name.substr(0, kMaxTempStem) + ".XXXXXX";
    // mkostemp replaces the X's in `pattern` with the actual name, so TempFile can only take it
    // afterwards.
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd)
        return systemError(path, "cannot create a temporary file in \"" + target.folder + "\"", errno);
    TempFile temp(pattern);

    // mkostemp creates the file for its owner alone; fchmod sets the intended mode regardless of
    // the umask.
    if (::fchmod(fd.get(), target.mode) != 0)
        return systemError(path, "cannot set the permissions of the temporary file", errno);
    FdSink sink(fd.get());
    if (Error error = write(sink); !error.ok())
        return {error.code, "could not save \"" + path + "\": " + error.text};
    // Before the rename, or a crash could leave the final name on content that never reached the
    // disk.
    if (::fsync(fd.get()) != 0)
        return systemError(path, "cannot flush the file to disk", errno);
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd.release()) != 0)
        return systemError(path, "cannot close the file", errno);
    if (::rename(temp.path().c_str(), target.path.c_str()) != 0)
        return systemError(path, "cannot replace the file", errno);
    temp.keep();
    return syncFolder(path, target.folder);
}

}
