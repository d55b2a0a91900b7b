// Child programs: one tracked child at a time with captured standard streams and a
// reported end, and programs started on their own apart from this process.
//
// Programs always get an argument vector, never a command line: nothing goes through a
// shell, so no argument is ever split, quoted or expanded.
#pragma once

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "base/kelm_string.h"
#include "system/kelm_uniquefd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kelm {

// Values 6 and above are final.
enum class ProcessStatus : std::int32_t
{
    NotStarted = 0,
    Starting = 1,
    Running = 2,
    CloseRequested = 3,
    TerminateRequested = 4,
    StartFailed = 6,
    EndedAfterClose = 7,
    EndedAfterTerminate = 8,
    Crashed = 9,
    Exited = 10,
};

class Process;
// Watches one child on its own thread (kelm_process.cpp).
class ProcessMonitorThread;

// One captured output stream of the child.
class ProcessOutputPipe
{
public:
    // Size of each read.
    static constexpr std::size_t BufferSize = 1048576;

    ProcessOutputPipe() = default;
    ~ProcessOutputPipe();
    ProcessOutputPipe(const ProcessOutputPipe&) = delete;
    ProcessOutputPipe& operator=(const ProcessOutputPipe&) = delete;

    // Raised when the collection goes from empty to non-empty: once per batch, not per
    // read. Emitted on the GUI thread, or on the monitor thread for a synchronous process.
    Signal<> dataAvailable;

private:
    friend class Process;
    friend class ProcessMonitorThread;

    enum class ReadResult
    {
        Data,
        FirstData,   // the collection was empty before
        Empty,       // nothing to read now
        Closed,      // every writer has gone
    };

    bool isOpen() const { return m_readEnd.valid(); }
    // One read into the buffer, appended to collected under lock.
    ReadResult readOnce(std::recursive_mutex& lock);
    // Posts dataAvailable, or emits it here when the process is synchronous.
    void notify();
    // Reads until nothing is left now, without waiting.
    void drain(std::recursive_mutex& lock, bool notifying);
    // Swaps collected out under lock; first reads what is waiting when mayRead.
    std::string takeText(std::recursive_mutex& lock, bool mayRead);
    void closeChildEnd();
    void closeEnds();

    UniqueFd m_readEnd;    // ours, non-blocking
    UniqueFd m_childEnd;   // closed as soon as the child has its copy
    std::vector<char> m_buffer;
    std::string m_collected;   // raw bytes, not yet taken
    bool m_postToGui = true;
};

class Process : public RefCountedGuardedObject
{
public:
    // The exit code after terminate().
    static constexpr std::uint32_t TerminateExitCode = 64206;

    Process();
    // Kills a running child (no report), joins the monitor and reaps the child.
    ~Process() override;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts program with the given arguments (argv[1] onwards). A program name without
    // "/" is looked up on PATH, never in the working folder; a relative path names a file
    // from the current folder even when workingDirectory is set. Throws Exception
    // "Process already running" while a child is starting or running (it is not touched),
    // WinApiException "CreateNamedPipe" when a pipe cannot be made and "CreateProcess"
    // when the program cannot be started (status 6 for both).
    void start(const String& program, const std::vector<String>& arguments);
    // Clears synchronous, then start.
    void startAsync(const String& program, const std::vector<String>& arguments);

    // Everything collected so far, taken out of the collection; raw bytes.
    std::string readStandardOutput();
    std::string readStandardError();

    // SIGTERM: the child may ignore it.
    void requestClose();
    // SIGKILL; the end reports TerminateExitCode.
    void terminate();
    // Waits until the monitor has seen the end, then finish().
    void waitForEnd();
    // Waits up to 200 ms for the child; when it ended meanwhile, waitForEnd. True then.
    bool pollEnd();

    // Reaps the ended child, closes its pipes and emits finished. Runs once per child;
    // normally reached through the monitor's end report.
    void finish();

    ProcessStatus status() const { return m_status; }
    // The code of the last ended child: its exit status, 0x80000000 + the signal that
    // killed it, or TerminateExitCode.
    std::uint32_t exitCode() const { return m_exitCode; }
    // Program and arguments joined by spaces, for logs.
    const String& commandLine() const { return m_commandLine; }
    // 0 when no child exists.
    pid_t childProcessId() const { return m_childProcessId; }

    bool mergeStandardError() const { return m_mergeStandardError; }
    void setMergeStandardError(bool merge) { m_mergeStandardError = merge; }
    bool synchronous() const { return m_synchronous; }
    void setSynchronous(bool synchronous) { m_synchronous = synchronous; }
    const String& workingDirectory() const { return m_workingDirectory; }
    void setWorkingDirectory(const String& folder) { m_workingDirectory = folder; }

    ProcessOutputPipe& standardOutput() { return m_standardOutput; }
    ProcessOutputPipe& standardError() { return m_standardError; }

    // Exit code (read as unsigned 32-bit) and final status.
    Signal<int, ProcessStatus> finished;

private:
    friend class ProcessMonitorThread;

    bool childExists() const { return m_processHandle.valid(); }
    void completePrevious();
    void startChild(const String& program, const std::vector<String>& arguments);
    void spawn(std::vector<std::string>& argv);
    void startMonitor();
    // The child's code once it has ended; nullopt while it runs, unless wait.
    std::optional<std::uint32_t> reap(bool wait);
    void killAndReap() noexcept;
    void closeChildHandles() noexcept;
    void closePipes() noexcept;

    std::recursive_mutex m_lock;   // guards the collections
    bool m_mergeStandardError = false;
    String m_commandLine;
    UniqueFd m_processHandle;   // pidfd of the child
    UniqueFd m_standardInput[2];   // the child's reading end, then ours
    ProcessOutputPipe m_standardOutput;
    ProcessOutputPipe m_standardError;
    pid_t m_childProcessId = 0;
    ProcessStatus m_status = ProcessStatus::NotStarted;
    std::unique_ptr<ProcessMonitorThread> m_monitor;
    // Set while the monitor may read the pipes; the owner reads them only otherwise.
    std::atomic<bool> m_monitorReading{false};
    std::uint32_t m_exitCode = 0;
    bool m_synchronous = false;
    String m_workingDirectory;
};

// Starts the program through the shell with administrator rights. Not available here:
// logs a Warning and returns false.
bool runElevated(const String& program, const String& parameters);

// Starts argv[0] with argv as its argument vector, never through a shell; a program name
// without "/" is looked up on PATH ("/bin:/usr/bin" when PATH is unset). The program runs
// in a session of its own with its standard streams on /dev/null, inherits no other
// descriptor of ours and is not our child, so nobody has to wait for it.
// True once the program runs (its exec succeeded); false with errno set otherwise
// (ENOENT when it cannot be found, EINVAL for an empty vector).
bool startDetached(const std::vector<String>& argv);
// As above with program and arguments; throws WinApiException "CreateProcess" on failure.
void startDetached(const String& program, const std::vector<String>& arguments);

// Whether this process runs with administrator rights: its effective user is root.
bool IsProcessElevated();

} // namespace kelm
