#include "testsupport_privileges.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// Set in the environment of the unprivileged run, so that a run still holding root's rights
// fails instead of starting yet another run.
constexpr char RunVariable[] = "SCREENMILL_TEST_UNPRIVILEGED_RUN";
// "nobody" on Debian and most other systems, where the name is missing from the user table.
constexpr uid_t FallbackId = 65534;

struct User
{
    uid_t uid;
    gid_t gid;
};

User unprivilegedUser()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_uid != 0)
        return {found->pw_uid, found->pw_gid};
    return {FallbackId, FallbackId};
}

[[noreturn]] void throwSystemError(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// By the mode bits, as the kernel decides for a user without capabilities and without
// supplementary groups.
bool searchableBy(const fs::path& folder, const User& user)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return false;
    if (status.st_uid == user.uid)
        return (status.st_mode & S_IXUSR) != 0;
    if (status.st_gid == user.gid)
        return (status.st_mode & S_IXGRP) != 0;
    return (status.st_mode & S_IXOTH) != 0;
}

// The sandbox is made private to root (mode 0700). While the run lasts, others may pass
// through it, though not list it, to reach the folder of their own inside.
class PassableFolder
{
public:
    explicit PassableFolder(fs::path folder) : m_folder(std::move(folder))
    {
        struct stat status {};
        if (::stat(m_folder.c_str(), &status) != 0)
            throwSystemError("stat " + m_folder.string());
        m_mode = status.st_mode & 07777;
        if (::chmod(m_folder.c_str(), m_mode | S_IXGRP | S_IXOTH) != 0)
            throwSystemError("chmod " + m_folder.string());
    }
    ~PassableFolder() { ::chmod(m_folder.c_str(), m_mode); }
    PassableFolder(const PassableFolder&) = delete;
    PassableFolder& operator=(const PassableFolder&) = delete;

private:
    fs::path m_folder;
    mode_t m_mode = 0;
};

// A new folder owned by the user, removed with everything in it at the end.
class OwnedFolder
{
public:
    OwnedFolder(const fs::path& parent, const User& user)
    {
        std::string pattern = (parent / "unprivileged-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throwSystemError("mkdtemp " + pattern);
        m_path = pattern;
        if (::chown(m_path.c_str(), user.uid, user.gid) != 0)
            throwSystemError("chown " + m_path.string());
    }
    ~OwnedFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Whether the user may pass through every folder above the path.
bool reachableBy(const fs::path& path, const User& user)
{
    for (fs::path folder = path.parent_path();; folder = folder.parent_path()) {
        if (!searchableBy(folder, user))
            return false;
        if (folder == folder.parent_path())
            return true;
    }
}

// The test program as the user can start it: where it is, or, when it lies in a folder the
// user may not enter (a checkout under root's home), a copy in the user's own folder.
fs::path programFor(const User& user, const fs::path& userFolder)
{
    const fs::path program = fs::read_symlink("/proc/self/exe");
    if (reachableBy(program, user))
        return program;
    const fs::path copy = userFolder / program.filename();
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec);
    return copy;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// This process's environment for the run: the user's temporary folder, the marker, and
// nothing that would change what GoogleTest runs (filters, shards, repeats, output files).
std::vector<std::string> runEnvironment(const fs::path& temporaryFolder)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("GTEST_") || text.starts_with("TMPDIR=") || text.starts_with(RunVariable))
            continue;
        environment.emplace_back(text);
    }
    environment.push_back("TMPDIR=" + temporaryFolder.string());
    environment.push_back(std::string(RunVariable) + "=1");
    return environment;
}

void writeText(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

struct Run
{
    int status = 0;
    std::string output;
};

// Runs the program as the user with stdout and stderr captured, and waits for its end.
Run runAs(const User& user, std::vector<std::string> arguments, std::vector<std::string> environment)
{
    // Everything the child needs is made before the fork: between fork and exec it may only
    // make async-signal-safe calls, since other threads of this process may hold locks
    // (the allocator's among them) that nobody in the child would ever release.
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    static constexpr std::string_view DropFailed = "testsupport: the run could not give up root's rights\n";
    static constexpr std::string_view ExecFailed = "testsupport: the run could not start the test program\n";
    sigset_t noSignals;
    sigemptyset(&noSignals);
    const pid_t parent = ::getpid();

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throwSystemError("pipe2");
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        errno = error;
        throwSystemError("fork");
    }
    if (pid == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        // The raw system calls change the ids of the calling thread alone, which is all the
        // child has, without the C library's signalling of every thread the parent had.
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, user.gid, user.gid, user.gid) != 0
            || ::syscall(SYS_setresuid, user.uid, user.uid, user.uid) != 0) {
            writeText(STDERR_FILENO, DropFailed);
            ::_exit(126);
        }
        // The run ends with this process, even when it is killed. A change of ids clears the
        // setting, so it comes after them; exec keeps it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(125);
        // The program starts as it would from a shell: default signal actions (exec keeps
        // ignored ones), nothing blocked, no inherited descriptors beyond the standard three.
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            ::sigaction(signal, &action, nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(argv[0], argv.data(), envp.data());
        writeText(STDERR_FILENO, ExecFailed);
        ::_exit(127);
    }
    ::close(ends[1]);
    Run run;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got > 0)
            run.output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(ends[0]);
    while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

} // namespace

bool rerunUnprivileged()
{
    if (std::getenv(RunVariable) != nullptr) {
        if (::geteuid() == 0) {
            ADD_FAILURE() << "the unprivileged run still has root's rights";
            return true;
        }
        return false;
    }
    if (::geteuid() != 0)
        return false;

    const ::testing::TestInfo* const test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr)
        throw std::logic_error("rerunUnprivileged must be called from a test");
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const User user = unprivilegedUser();
    const std::string who = "uid " + std::to_string(user.uid);
    try {
        const fs::path& sandbox = sandboxRoot();
        const PassableFolder passable(sandbox);
        if (!searchableBy(sandbox, user) || !reachableBy(sandbox, user)) {
            ADD_FAILURE() << who << " cannot pass through the folders above " << sandbox << " to run " << name;
            return true;
        }
        const OwnedFolder temporary(sandbox, user);
        const Run run = runAs(user,
                              {programFor(user, temporary.path()).string(), "--gtest_filter=" + name,
                               "--gtest_repeat=1", "--gtest_shuffle=0", "--gtest_color=no"},
                              runEnvironment(temporary.path()));
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
            ADD_FAILURE() << "the run of " << name << " as " << who << " failed (" << describeStatus(run.status)
                          << "):\n"
                          << run.output;
        else if (run.output.find("[  PASSED  ] 1 test.") == std::string::npos)
            ADD_FAILURE() << "the run as " << who << " did not pass " << name << ":\n" << run.output;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "the run of " << name << " as " << who << " could not be made: " << error.what();
    }
    return true;
}

// --- A socket of another user -------------------------------------------------------------

namespace {

// Reports of the serving child: one byte once it listens (or could not), then per ended
// connection its byte count.
constexpr char Listening = 'L';
constexpr char CannotListen = 'X';

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// True when size bytes arrived within the wait.
bool readAll(int fd, void* data, std::size_t size, std::chrono::milliseconds wait)
{
    auto* bytes = static_cast<char*>(data);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The child: only system calls from here on (see runAs).
[[noreturn]] void serveAs(const User& user, const sockaddr_un& address, int reports)
{
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, user.gid, user.gid, user.gid) != 0
        || ::syscall(SYS_setresuid, user.uid, user.uid, user.uid) != 0) {
        writeAll(reports, &CannotListen, 1);
        ::_exit(126);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0) {
        writeAll(reports, &CannotListen, 1);
        ::_exit(125);
    }
    writeAll(reports, &Listening, 1);
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            ::_exit(124);
        }
        std::uint64_t count = 0;
        char buffer[512];
        for (;;) {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            count += static_cast<std::uint64_t>(got);
        }
        ::close(connection);
        if (!writeAll(reports, &count, sizeof count))
            ::_exit(0);
    }
}

} // namespace

struct ForeignSocketServer::Place
{
    Place(const fs::path& parent, const User& user) : passable(parent), folder(parent, user) {}

    PassableFolder passable;
    OwnedFolder folder;
};

bool ForeignSocketServer::canServeAsAnotherUser()
{
    return ::geteuid() == 0;
}

ForeignSocketServer::ForeignSocketServer()
{
    if (!canServeAsAnotherUser())
        throw std::logic_error("only root can serve a socket as another user");
    const User user = unprivilegedUser();
    m_uid = user.uid;
    m_place = std::make_unique<Place>(sandboxRoot(), user);
    if (!reachableBy(m_place->folder.path() / "x", user))
        throw std::runtime_error("uid " + std::to_string(user.uid) + " cannot reach " + m_place->folder.path().string());
    m_path = m_place->folder.path() / "server.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = m_path.string();
    if (text.size() >= sizeof address.sun_path)
        throw std::runtime_error("the socket path is too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throwSystemError("pipe2");
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        errno = error;
        throwSystemError("fork");
    }
    if (pid == 0) {
        ::close(ends[0]);
        serveAs(user, address, ends[1]);
    }
    ::close(ends[1]);
    m_child = pid;
    m_reports = ends[0];
    char ready = 0;
    if (!readAll(m_reports, &ready, 1, std::chrono::seconds(10)) || ready != Listening)
        throw std::runtime_error("the server of uid " + std::to_string(user.uid) + " does not listen on " + text);
}

ForeignSocketServer::~ForeignSocketServer()
{
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        int status = 0;
        while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_reports >= 0)
        ::close(m_reports);
}

std::optional<std::uint64_t> ForeignSocketServer::nextConnection(std::chrono::milliseconds wait)
{
    std::uint64_t count = 0;
    if (!readAll(m_reports, &count, sizeof count, wait))
        return std::nullopt;
    return count;
}

} // namespace testsupport
