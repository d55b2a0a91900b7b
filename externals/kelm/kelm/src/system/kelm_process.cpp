#include "system/kelm_process.h"

#include "base/kelm_logging.h"
#include "core/kelm_postsignal.h"
#include "system/kelm_thread.h"
#include "system/kelm_uniquefd.h"
#include "system/kelm_winapiexception.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelm {

namespace {

constexpr const char* DefaultSearchPath = "/bin:/usr/bin";

// The child puts its own descriptors 0-2 in place: ours must not sit there, or dup2
// would overwrite them. Happens only when this process runs with a standard stream closed.
bool moveAboveStandardStreams(UniqueFd& fd)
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

// Contexts of the start failures, as the callers and the log know them.
constexpr const wchar_t* PipeContext = L"CreateNamedPipe";
constexpr const wchar_t* SpawnContext = L"CreateProcess";
constexpr const wchar_t* EventContext = L"CreateEvent";

// A death by signal s reads as SignalExitBase + s, inside the crashed range.
constexpr std::uint32_t SignalExitBase = 0x80000000u;
constexpr std::uint32_t CrashedFirst = 0x80000000u;
constexpr std::uint32_t CrashedLast = 0xCFFFFFFFu;

constexpr int PollEndMilliseconds = 200;

// waitid's identifier type for a pidfd; glibc's enumeration does not name it.
constexpr idtype_t PidfdIdType = static_cast<idtype_t>(3);

struct PipeEnds
{
    UniqueFd read;
    UniqueFd write;
};

// Both ends close-on-exec and above the standard streams, so the dup2 actions of a spawn
// never overwrite one another.
PipeEnds makePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) < 0)
        throw WinApiException(PipeContext, errno);
    PipeEnds pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
    if (!moveAboveStandardStreams(pipe.read) || !moveAboveStandardStreams(pipe.write))
        throw WinApiException(PipeContext, errno);
    return pipe;
}

// Only our end: the child's end is a separate open file and must stay blocking.
void makeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        throw WinApiException(PipeContext, errno);
}

[[noreturn]] void throwSpawnError(int error)
{
    throw WinApiException(SpawnContext, error);
}

void checkSpawnCall(int result)
{
    if (result != 0)
        throwSpawnError(result);
}

// The descriptors, folder and signal state a child starts with.
class SpawnSettings
{
public:
    SpawnSettings()
    {
        checkSpawnCall(::posix_spawn_file_actions_init(&m_actions));
        if (const int error = ::posix_spawnattr_init(&m_attributes)) {
            ::posix_spawn_file_actions_destroy(&m_actions);
            throwSpawnError(error);
        }
    }
    ~SpawnSettings()
    {
        ::posix_spawnattr_destroy(&m_attributes);
        ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    void setStreams(int input, int output, int error)
    {
        checkSpawnCall(::posix_spawn_file_actions_adddup2(&m_actions, input, STDIN_FILENO));
        checkSpawnCall(::posix_spawn_file_actions_adddup2(&m_actions, output, STDOUT_FILENO));
        checkSpawnCall(::posix_spawn_file_actions_adddup2(&m_actions, error, STDERR_FILENO));
        // Descriptors that others opened without close-on-exec stay ours too.
        checkSpawnCall(::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1));
    }

    void setWorkingDirectory(const std::string& folder)
    {
        checkSpawnCall(::posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str()));
    }

    // Signals we ignore or block must not stay ignored or blocked in the program.
    void resetSignals()
    {
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        checkSpawnCall(::posix_spawnattr_setsigmask(&m_attributes, &none));
        checkSpawnCall(::posix_spawnattr_setsigdefault(&m_attributes, &all));
        checkSpawnCall(::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }

    // Tries the candidates in the order exec would; the first that starts wins.
    pid_t spawn(const std::vector<std::string>& candidates, char* const* argv) const
    {
        int error = ENOENT;
        for (const std::string& candidate : candidates) {
            pid_t pid = 0;
            const int result = ::posix_spawn(&pid, candidate.c_str(), &m_actions, &m_attributes, argv, environ);
            if (result == 0)
                return pid;
            if (result == EACCES)
                error = EACCES;
            else if (result != ENOENT && result != ENOTDIR) {
                error = result;
                break;
            }
        }
        throwSpawnError(error);
    }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// A relative path names a file from our folder, not from the child's working folder.
std::string programPath(const std::string& program)
{
    if (program.find('/') == std::string::npos || program.front() == '/')
        return program;
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder)
        return program;
    return std::string(folder.get()) + "/" + program;
}

String joinedCommandLine(const String& program, const std::vector<String>& arguments)
{
    String line = program;
    for (const String& argument : arguments)
        line << L" " << argument;
    return line;
}

ProcessStatus finalStatus(ProcessStatus current, std::uint32_t exitCode)
{
    if (current == ProcessStatus::CloseRequested)
        return ProcessStatus::EndedAfterClose;
    if (current == ProcessStatus::TerminateRequested)
        return ProcessStatus::EndedAfterTerminate;
    if (exitCode >= CrashedFirst && exitCode <= CrashedLast)
        return ProcessStatus::Crashed;
    return ProcessStatus::Exited;
}

// glibc's <sys/pidfd.h> declares these without C linkage: the system calls directly.
int openPidfd(pid_t pid) noexcept
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void sendSignal(int pidfd, int signal) noexcept
{
    if (pidfd >= 0)
        ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

} // namespace

ProcessOutputPipe::~ProcessOutputPipe()
{
    closeEnds();
}

ProcessOutputPipe::ReadResult ProcessOutputPipe::readOnce(std::recursive_mutex& lock)
{
    if (!isOpen() || m_buffer.empty())
        return ReadResult::Closed;
    ssize_t got = 0;
    while ((got = ::read(m_readEnd.get(), m_buffer.data(), m_buffer.size())) < 0 && errno == EINTR) {
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return ReadResult::Empty;
    if (got <= 0)
        return ReadResult::Closed;
    const std::lock_guard guard(lock);
    const bool wasEmpty = m_collected.empty();
    m_collected.append(m_buffer.data(), static_cast<std::size_t>(got));
    return wasEmpty ? ReadResult::FirstData : ReadResult::Data;
}

void ProcessOutputPipe::notify()
{
    if (m_postToGui)
        postSignal(dataAvailable);
    else
        dataAvailable.emit();
}

void ProcessOutputPipe::drain(std::recursive_mutex& lock, bool notifying)
{
    for (;;) {
        const ReadResult result = readOnce(lock);
        if (result == ReadResult::FirstData && notifying)
            notify();
        if (result == ReadResult::Empty || result == ReadResult::Closed)
            return;
    }
}

std::string ProcessOutputPipe::takeText(std::recursive_mutex& lock, bool mayRead)
{
    if (mayRead)
        drain(lock, false);
    std::string text;
    const std::lock_guard guard(lock);
    text.swap(m_collected);
    return text;
}

void ProcessOutputPipe::closeChildEnd()
{
    m_childEnd.reset();
}

void ProcessOutputPipe::closeEnds()
{
    m_readEnd.reset();
    m_childEnd.reset();
}

class ProcessMonitorThread : public Thread
{
public:
    explicit ProcessMonitorThread(Process& watched)
        : m_process(watched), m_stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_synchronous(watched.m_synchronous)
    {
        if (!m_stopEvent.valid())
            throw WinApiException(EventContext, errno);
    }

    ~ProcessMonitorThread() override
    {
        stopAndJoin();
    }

    // A running worker is stopped first, so the reset cannot be undone by the base's stop.
    void start() override
    {
        if (hasWorker())
            stopAndJoin();
        std::uint64_t count = 0;
        while (::read(m_stopEvent.get(), &count, sizeof count) > 0) {
        }
        Thread::start();
    }

    // Posted once the child has ended and both pipes are drained; never when synchronous.
    Signal<> ended;

protected:
    void run() override;

    void stop() override
    {
        const std::uint64_t one = 1;
        while (::write(m_stopEvent.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

private:
    void readPipe(ProcessOutputPipe& pipe, pollfd& entry);

    Process& m_process;
    UniqueFd m_stopEvent;
    const bool m_synchronous;
};

void ProcessMonitorThread::readPipe(ProcessOutputPipe& pipe, pollfd& entry)
{
    const ProcessOutputPipe::ReadResult result = pipe.readOnce(m_process.m_lock);
    if (result == ProcessOutputPipe::ReadResult::FirstData)
        pipe.notify();
    // A pipe whose writers have all gone would wake every poll; the child's end comes
    // from its pidfd.
    if (result == ProcessOutputPipe::ReadResult::Closed)
        entry.fd = -1;
}

void ProcessMonitorThread::run()
{
    struct ReadingDone
    {
        std::atomic<bool>& flag;
        ~ReadingDone() { flag.store(false, std::memory_order_release); }
    } const readingDone{m_process.m_monitorReading};

    ProcessOutputPipe& output = m_process.m_standardOutput;
    ProcessOutputPipe& error = m_process.m_standardError;
    // A negative descriptor is skipped by poll: a merged standard error has no reading end.
    pollfd handles[4] = {
        {output.m_readEnd.get(), POLLIN, 0},
        {error.m_readEnd.get(), POLLIN, 0},
        {m_process.m_processHandle.get(), POLLIN, 0},
        {m_stopEvent.get(), POLLIN, 0},
    };
    for (;;) {
        if (::poll(handles, 4, -1) <= 0)
            continue;
        if (handles[0].revents != 0)
            readPipe(output, handles[0]);
        if (handles[1].revents != 0)
            readPipe(error, handles[1]);
        if (handles[2].revents != 0) {
            output.drain(m_process.m_lock, true);
            error.drain(m_process.m_lock, true);
            if (!m_synchronous)
                postSignal(ended);
            return;
        }
        if (handles[3].revents != 0)
            return;
    }
}

Process::Process() = default;

Process::~Process()
{
    if (m_monitor) {
        if (childExists()) {
            m_status = ProcessStatus::TerminateRequested;
            sendSignal(m_processHandle.get(), SIGKILL);
        }
        m_monitor->stopAndJoin();
        m_monitor.reset();
    }
    killAndReap();
    m_standardInput[0].reset();
    m_standardInput[1].reset();
}

void Process::start(const String& program, const std::vector<String>& arguments)
{
    if (childExists()) {
        if (m_status < ProcessStatus::CloseRequested)
            throw Exception(translate(L"Process already running"));
        completePrevious();
    }
    m_status = ProcessStatus::Starting;
    try {
        startChild(program, arguments);
    } catch (...) {
        // Nothing of a failed start stays behind: no child, no monitor, no descriptor.
        m_monitor.reset();
        m_monitorReading.store(false);
        killAndReap();
        closePipes();
        m_status = ProcessStatus::StartFailed;
        throw;
    }
}

void Process::startAsync(const String& program, const std::vector<String>& arguments)
{
    m_synchronous = false;
    start(program, arguments);
}

void Process::completePrevious()
{
    if (m_monitor)
        m_monitor->join();
    finish();
}

void Process::startChild(const String& program, const std::vector<String>& arguments)
{
    m_commandLine = joinedCommandLine(program, arguments);
    closePipes();
    if (program.empty())
        throwSpawnError(EINVAL);

    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(program.toUtf8());
    for (const String& argument : arguments)
        argv.push_back(argument.toUtf8());

    PipeEnds input = makePipe();
    m_standardInput[0] = std::move(input.read);
    m_standardInput[1] = std::move(input.write);
    PipeEnds output = makePipe();
    m_standardOutput.m_readEnd = std::move(output.read);
    m_standardOutput.m_childEnd = std::move(output.write);
    makeNonBlocking(m_standardOutput.m_readEnd.get());
    if (!m_mergeStandardError) {
        PipeEnds error = makePipe();
        m_standardError.m_readEnd = std::move(error.read);
        m_standardError.m_childEnd = std::move(error.write);
        makeNonBlocking(m_standardError.m_readEnd.get());
    }

    spawn(argv);

    m_standardOutput.m_buffer.resize(ProcessOutputPipe::BufferSize);
    m_standardOutput.m_postToGui = !m_synchronous;
    m_standardError.m_postToGui = !m_synchronous;
    if (!m_mergeStandardError)
        m_standardError.m_buffer.resize(ProcessOutputPipe::BufferSize);

    startMonitor();
    m_status = ProcessStatus::Running;
}

void Process::spawn(std::vector<std::string>& argv)
{
    SpawnSettings settings;
    const int errorEnd = m_mergeStandardError ? m_standardOutput.m_childEnd.get() : m_standardError.m_childEnd.get();
    settings.setStreams(m_standardInput[0].get(), m_standardOutput.m_childEnd.get(), errorEnd);
    if (!m_workingDirectory.empty())
        settings.setWorkingDirectory(m_workingDirectory.toUtf8());
    settings.resetSignals();

    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    const pid_t pid = settings.spawn(candidatePaths(programPath(argv.front())), pointers.data());
    m_childProcessId = pid;
    m_standardInput[0].reset();
    m_standardOutput.closeChildEnd();
    m_standardError.closeChildEnd();

    // Our child stays a zombie until we reap it, so its pid cannot name another process yet.
    m_processHandle.reset(openPidfd(pid));
    if (!m_processHandle.valid()) {
        const int error = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_childProcessId = 0;
        throwSpawnError(error);
    }
}

void Process::startMonitor()
{
    m_monitor = std::make_unique<ProcessMonitorThread>(*this);
    m_monitor->ended.connect(this, &Process::finish);
    m_monitorReading.store(true);
    m_monitor->start();
}

std::string Process::readStandardOutput()
{
    return m_standardOutput.takeText(m_lock, !m_monitorReading.load(std::memory_order_acquire));
}

std::string Process::readStandardError()
{
    return m_standardError.takeText(m_lock, !m_monitorReading.load(std::memory_order_acquire));
}

void Process::requestClose()
{
    if (!childExists())
        return;
    m_status = ProcessStatus::CloseRequested;
    sendSignal(m_processHandle.get(), SIGTERM);
}

void Process::terminate()
{
    if (!childExists())
        return;
    m_status = ProcessStatus::TerminateRequested;
    sendSignal(m_processHandle.get(), SIGKILL);
}

void Process::waitForEnd()
{
    if (m_monitor)
        m_monitor->join();
    finish();
}

bool Process::pollEnd()
{
    if (!childExists())
        return false;
    pollfd handle = {m_processHandle.get(), POLLIN, 0};
    if (::poll(&handle, 1, PollEndMilliseconds) <= 0)
        return false;
    waitForEnd();
    return true;
}

void Process::finish()
{
    if (m_status >= ProcessStatus::StartFailed || !childExists())
        return;
    // Called by the owner before the child ended, there is no end to report yet.
    const std::optional<std::uint32_t> code = reap(false);
    if (!code)
        return;
    m_exitCode = *code;
    m_status = finalStatus(m_status, m_exitCode);
    if (m_monitor) {
        // This may be the monitor's own ended signal emitting: it copes with going away.
        m_monitor->stopAndJoin();
        m_monitor.reset();
    }
    closeChildHandles();
    m_standardOutput.closeEnds();
    m_standardError.closeEnds();
    finished.emit(static_cast<int>(m_exitCode), m_status);
}

std::optional<std::uint32_t> Process::reap(bool wait)
{
    siginfo_t info = {};
    const int options = WEXITED | (wait ? 0 : WNOHANG);
    int result = 0;
    while ((result = ::waitid(PidfdIdType, static_cast<id_t>(m_processHandle.get()), &info, options)) < 0 && errno == EINTR) {
    }
    // Reaped by someone else (SIGCHLD ignored): the code is lost.
    if (result < 0)
        return 0;
    if (info.si_pid == 0)
        return std::nullopt;
    if (info.si_code == CLD_EXITED)
        return static_cast<std::uint32_t>(info.si_status);
    if (m_status == ProcessStatus::TerminateRequested && info.si_status == SIGKILL)
        return TerminateExitCode;
    return SignalExitBase + static_cast<std::uint32_t>(info.si_status);
}

void Process::killAndReap() noexcept
{
    if (!childExists())
        return;
    sendSignal(m_processHandle.get(), SIGKILL);
    reap(true);
    closeChildHandles();
}

void Process::closeChildHandles() noexcept
{
    m_processHandle.reset();
    m_childProcessId = 0;
}

void Process::closePipes() noexcept
{
    m_standardInput[0].reset();
    m_standardInput[1].reset();
    m_standardOutput.closeEnds();
    m_standardError.closeEnds();
}

bool runElevated(const String& program, const String& parameters)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Warning, "runElevated: starting programs with administrator rights is not "
                                             "available here: ",
                    program, " ", parameters);
    return false;
}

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

    UniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!devNull.valid() || !moveAboveStandardStreams(devNull))
        return false;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) < 0)
        return false;
    UniqueFd reportRead(pipeEnds[0]);
    UniqueFd reportWrite(pipeEnds[1]);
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


void startDetached(const String& program, const std::vector<String>& arguments)
{
    std::vector<String> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!startDetached(argv))
        throwSpawnError(errno);
}

bool IsProcessElevated()
{
    return ::geteuid() == 0;
}

} // namespace kelm
