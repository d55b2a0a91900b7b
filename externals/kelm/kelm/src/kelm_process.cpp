#include "kelm_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelm {

namespace {

constexpr const char* DefaultSearchPath = "/bin:/usr/bin";

class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// The child puts its own descriptors 0-2 in place: ours must not sit there, or dup2
// would overwrite them. Happens only when this process runs with a standard stream closed.
bool moveAboveStandardStreams(FileDescriptor& fd)
{
    if (fd.get() > STDERR_FILENO)
        return true;
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0)
        return false;
    fd.reset(moved);
    return true;
}

// Every file the name may stand for, in the order exec tries them. Empty PATH entries
// (the working folder) are skipped: a program is never picked up from wherever we run.
std::vector<std::string> candidatePaths(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    const char* path = std::getenv("PATH");
    const std::string_view folders = path ? path : DefaultSearchPath;
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string_view::npos)
            end = folders.size();
        if (end > start)
            result.push_back(std::string(folders.substr(start, end - start)) + "/" + program);
        start = end + 1;
    }
    return result;
}

// From here to exec only async-signal-safe calls: another thread may have held any lock
// when we forked.
[[noreturn]] void reportAndExit(int reportFd, int error)
{
    while (::write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

void resetSignals()
{
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaultAction, nullptr);   // fails harmlessly for KILL, STOP
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void execProgram(const std::vector<const char*>& candidates, char* const* argv, int devNull,
                              int reportFd)
{
    resetSignals();
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::dup2(devNull, stream) < 0)
            reportAndExit(reportFd, errno);
    }
    // Nothing of ours (log file, sockets, locks) may live on in the program; the report
    // pipe still closes by itself on exec. Old kernels lack this: then only the descriptors
    // opened close-on-exec are dropped.
    ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);

    int error = ENOENT;
    for (const char* candidate : candidates) {
        ::execve(candidate, argv, environ);
        if (errno == EACCES)
            error = EACCES;
        else if (errno != ENOENT && errno != ENOTDIR) {
            error = errno;
            break;
        }
    }
    reportAndExit(reportFd, error);
}

// The middle process: leaves our session, starts the program and ends at once, so the
// program is handed to the system's reaper and our wait for this one is short.
[[noreturn]] void runIntermediate(const std::vector<const char*>& candidates, char* const* argv, int devNull,
                                  int reportFd)
{
    if (::setsid() < 0)
        reportAndExit(reportFd, errno);
    const pid_t program = ::fork();
    if (program < 0)
        reportAndExit(reportFd, errno);
    if (program == 0)
        execProgram(candidates, argv, devNull, reportFd);
    ::_exit(0);
}

class AllSignalsBlocked
{
public:
    AllSignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &m_previous);
    }
    ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

bool failWith(int error)
{
    errno = error;
    return false;
}

} // namespace

bool startDetached(const std::vector<String>& argv)
{
    if (argv.empty() || argv.front().empty())
        return failWith(EINVAL);

    // Everything the children need is built here: they may not allocate.
    std::vector<std::string> arguments;
    arguments.reserve(argv.size());
    for (const String& argument : argv)
        arguments.push_back(argument.toUtf8());
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments)
        argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);
    const std::vector<std::string> candidates = candidatePaths(arguments.front());
    if (candidates.empty())
        return failWith(ENOENT);
    std::vector<const char*> candidatePointers;
    for (const std::string& candidate : candidates)
        candidatePointers.push_back(candidate.c_str());

    FileDescriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!devNull.valid() || !moveAboveStandardStreams(devNull))
        return false;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) < 0)
        return false;
    FileDescriptor reportRead(pipeEnds[0]);
    FileDescriptor reportWrite(pipeEnds[1]);
    if (!moveAboveStandardStreams(reportRead) || !moveAboveStandardStreams(reportWrite))
        return false;

    pid_t intermediate = -1;
    {
        // No handler of ours may run in a child before it has reset them.
        const AllSignalsBlocked blocked;
        intermediate = ::fork();
        if (intermediate == 0)
            runIntermediate(candidatePointers, argumentPointers.data(), devNull.get(), reportWrite.get());
    }
    if (intermediate < 0)
        return false;
    reportWrite.reset();

    int status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(intermediate, &status, 0)) < 0 && errno == EINTR) {
    }
    // Without a status (SIGCHLD ignored by the process) the pipe alone tells.
    const bool intermediateDone = waited < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The pipe closes without a word when exec succeeds; otherwise it carries the errno.
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(reportRead.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got == 0 && intermediateDone)
        return true;
    return failWith(got == static_cast<ssize_t>(sizeof error) ? error : ECHILD);
}

} // namespace kelm
