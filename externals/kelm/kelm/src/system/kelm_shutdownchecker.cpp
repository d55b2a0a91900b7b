/*
 * Finds out whether an earlier run ended without signing off. An instance holds a flock on a file
 * named after a fresh UUID and adds that UUID as a line to the marker file; signing off removes
 * both. A check tries the lock behind each line: if it can be taken, or its file is missing, that
 * instance is dead. The marker file is itself locked while it is read and rewritten. One
 * process-wide State carries the lock, the path and the last answer between calls, and setFilePath
 * must come before anything that opens the marker file.
 */
#include "system/kelm_shutdownchecker.h"

#include "system/kelm_filehandle.h"   // writeAll
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"
#include "system/kelm_uniquefd.h"
#include "data/kelm_streamerror.h"
#include "data/kelm_uuid.h"
#include "system/kelm_winapiexception.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

constexpr char LockFolderName[] = "KELM-ScreenMill";
constexpr char LockSuffix[] = ".lock";

// lockFd tells whether this process holds an instance lock; instanceName and lockPath are set and
// cleared together with it.
struct State
{
    String filePath;
    std::string instanceName;
    int lockFd = -1;
    std::string lockPath;
    // Kept because a check removes the dead lines it finds: reading the file a second time would
    // answer clean.
    int cachedResult = -1;   // -1 not known yet, 0 unclean shutdown seen, 1 clean
    ShutdownChecker::RetryWait retryWait;   // empty: the real sleep
};

State& state()
{
    static State instance;
    return instance;
}

// --- The lock folder. ---

std::optional<std::string> lockFolder()
{
    const String folder = PrivateRuntimeFolder(String::fromUtf8(LockFolderName));
    if (folder.empty())
        return std::nullopt;
    return systemPath(folder);
}

// --- The instance lock, standing in for a named mutex. ---

bool createInstanceLock(State& s)
{
    Uuid id;
    if (!Uuid::generate(id))
        return false;
    const std::optional<std::string> folder = lockFolder();
    if (!folder)
        return false;
    const std::string name = id.toNarrowString();
    const std::string path = *folder + "/" + name + LockSuffix;
    // O_EXCL makes an existing file an error instead of sharing it. O_CLOEXEC keeps programs
    // started from here from inheriting the lock and holding it after this process has died.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // Nobody knows the name before it is in the marker file, so nobody can lock it first.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    // Set only once the lock is held, so a failed attempt leaves the state as "no lock" and a
    // later call can try again.
    s.instanceName = name;
    s.lockFd = fd;
    s.lockPath = path;
    return true;
}

// Unlinked while still locked, so a checker never takes a closing instance's file for a
// leftover of a dead one it may remove.
void closeInstanceLock(State& s)
{
    if (s.lockFd < 0)
        return;
    ::unlink(s.lockPath.c_str());
    ::close(s.lockFd);
    s.lockFd = -1;
    s.lockPath.clear();
    s.instanceName.clear();
}

// A line whose instance is alive, or whose state cannot be told, is kept. A line that is
// not a UUID never becomes a file name: it counts as dead.
bool instanceIsDead(const std::string& line, const std::optional<std::string>& folder)
{
    Uuid id;
    if (line.size() != Uuid::TextLength || !Uuid::parse(id, line.c_str()))
        return true;
    if (!folder)
        return false;
    // Built from the parsed id and not from the raw line.
    const std::string path = *folder + "/" + id.toNarrowString() + LockSuffix;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // No file means the owner is gone. Other errors, such as a denied open, prove nothing, so the
    // line counts as alive.
    if (fd < 0)
        return errno == ENOENT;
    bool dead = false;
    // The kernel drops a flock when its holder dies, so getting it proves the owner dead. The lock
    // belongs to the open file, not the process: this instance's own line is refused here too and
    // counts as alive.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The owner died and left its file behind.
        ::unlink(path.c_str());
        dead = true;
    }
    ::close(fd);
    return dead;
}

// --- The marker file. ---

class MarkerFile
{
public:
    // Takes over a descriptor that is already locked. The flock lasts as long as that descriptor
    // stays open, so the object's lifetime is the time other processes are kept out.
    explicit MarkerFile(int fd) : m_fd(fd) {}

    std::string readAll() const
    {
        struct stat status {};
        if (::fstat(m_fd.get(), &status) != 0)
            throwRead(errno);
        std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
        if (::lseek(m_fd.get(), 0, SEEK_SET) < 0)
            throwRead(errno);
        std::size_t done = 0;
        // A read may return less than asked for, so the loop goes on until the size from fstat is
        // reached. An end of file before that is an error, not a short result. An empty file skips
        // the loop.
        while (done < bytes.size()) {
            const ssize_t got = ::read(m_fd.get(), bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throwRead(errno);
            if (got == 0)
                throw EReadError(String(L"Failed to read from stream: End of stream"), StreamErrorCode::ReadFault);
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }

    void append(const std::string& bytes) const
    {
        if (::lseek(m_fd.get(), 0, SEEK_END) < 0)
            throwWrite(errno);
        write(bytes);
    }

    void replace(const std::string& bytes) const
    {
        // Truncating does not move the file position. Without the seek, the write would start at
        // the old offset and leave zero bytes in front of the text.
        if (::ftruncate(m_fd.get(), 0) != 0 || ::lseek(m_fd.get(), 0, SEEK_SET) < 0)
            throwWrite(errno);
        write(bytes);
    }

private:
    void write(const std::string& bytes) const
    {
        if (!writeAll(m_fd.get(), bytes.data(), bytes.size()))
            throwWrite(errno);
    }

    [[noreturn]] static void throwRead(int error)
    {
        throw EReadError(String(L"Failed to read from stream: ") + SystemErrorText(error), error);
    }

    [[noreturn]] static void throwWrite(int error)
    {
        throw EWriteError(String(L"Failed to write to stream: ") + SystemErrorText(error), error);
    }

    UniqueFd m_fd;
};

// The exclusive open: null when the file stays locked (or cannot be opened) for about two
// seconds.
std::unique_ptr<MarkerFile> openFile()
{
    const std::string path = systemPath(ShutdownChecker::filePath());
    // A failed open and a lock held elsewhere are treated alike: wait, then try again with a fresh
    // descriptor.
    for (int attempt = 0; attempt < ShutdownChecker::OpenAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return std::make_unique<MarkerFile>(fd);
            ::close(fd);
        }
        const std::chrono::milliseconds pause(ShutdownChecker::OpenRetryMilliseconds);
        if (state().retryWait)
            state().retryWait(pause);
        else
            std::this_thread::sleep_for(pause);
    }
    return nullptr;
}

// Joining the result with '\n' gives back the exact text. "a\n" yields "a" and "", and an empty
// text yields one empty line, so a final newline survives the rewrite in removeInstances.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, whatever the locale, which is enough for the hex digits of a
        // UUID.
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Whole lines only: taking a name out wherever its text occurs would cut the tail off any
// longer line that ends in it. Everything else, blank lines included, stays as it was.
void removeInstances(const MarkerFile& file, const std::vector<std::string>& names)
{
    const std::vector<std::string> lines = splitLines(file.readAll());
    std::string kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The last piece had no newline after it, so none is added. Removing "A" from "A\nB\n"
        // leaves "B\n".
        const bool last = i + 1 == lines.size();
        bool removed = false;
        for (const std::string& name : names)
            removed = removed || equalsIgnoringCase(lines[i], name);
        if (removed)
            continue;
        kept += lines[i];
        if (!last)
            kept += '\n';
    }
    file.replace(kept);
}

// Expects the marker file to be locked by the caller. Dead lines are removed as they are reported,
// so one crash is not counted again by the next run. Without a lock folder, lines that parse as a
// UUID cannot be judged and count as alive.
bool checkInstances(const MarkerFile& file)
{
    const std::optional<std::string> folder = lockFolder();
    std::vector<std::string> dead;
    for (const std::string& line : splitLines(file.readAll())) {
        if (!line.empty() && instanceIsDead(line, folder))
            dead.push_back(line);
    }
    if (!dead.empty())
        removeInstances(file, dead);
    state().cachedResult = dead.empty() ? 1 : 0;
    return dead.empty();
}

} // namespace

void ShutdownChecker::setFilePath(const String& path)
{
    state().filePath = path;
}

String ShutdownChecker::filePath()
{
    if (state().filePath.empty())
        throw std::runtime_error("ShutdownChecker file path not initialized");
    return state().filePath;
}

// False signs this instance in, true signs it off. Both give up silently when the lock or the
// marker file cannot be had. True without an earlier false makes a lock only to drop it again, but
// still runs the check.
void ShutdownChecker::SetShutdownOK(bool ok)
{
    State& s = state();
    if (s.lockFd < 0 && !createInstanceLock(s))
        return;
    // Held until the function returns, so removing the line and checking the others happen under
    // one lock.
    const std::unique_ptr<MarkerFile> file = openFile();
    if (!file)
        return;
    if (!ok) {
        file->append(s.instanceName + "\n");
        return;
    }
    // Must come before closeInstanceLock, which clears the name. It takes out every line with that
    // name, so repeated calls with false leave nothing behind.
    removeInstances(*file, {s.instanceName});
    closeInstanceLock(s);
    checkInstances(*file);
}

bool ShutdownChecker::lastShutdownWasOK()
{
    const int cached = state().cachedResult;
    if (cached >= 0)
        return cached == 1;
    const std::unique_ptr<MarkerFile> file = openFile();
    // A marker file that cannot be had counts as a clean shutdown. The answer is not cached, so
    // the next call tries again.
    if (!file)
        return true;
    return checkInstances(*file);
}

void ShutdownChecker::resetForTests()
{
    State& s = state();
    // Comes before the assignment, which would lose the descriptor and leave the lock file behind.
    closeInstanceLock(s);
    s = State{};
}

void ShutdownChecker::setRetryWaitForTests(RetryWait wait)
{
    state().retryWait = std::move(wait);
}

} // namespace kelm
