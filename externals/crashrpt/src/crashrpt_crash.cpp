/*
 * Turns a fatal signal into a crash folder holding a text report and copies of the added files,
 * then lets the same signal end the process. handleCrash drives it: one thread claims the
 * reporting, and the folder, the report, the line on standard error, the callback and the copies
 * follow in that order. The input is the single prepared report, filled before the reporter became
 * active. Paths and texts are built in static buffers, because a signal handler must not allocate
 * and may run on a small stack. These buffers have no lock and rely on a single thread getting
 * past the claim.
 */
#include "crashrpt_crash.h"

#include <cerrno>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crashrpt::detail {

namespace {

constinit PreparedReport g_report;
// Stored with release and loaded with acquire, so a thread that sees true also sees the report
// fields filled in before it.
constinit std::atomic<bool> g_active{false};
// The thread writing the report; 0 while none is.
constinit std::atomic<pid_t> g_reportingThread{0};

constexpr int MaxFrames = 128;

using PathText = FixedText<PATH_MAX>;

// Ends the process by the signal itself, so the parent sees a death by signal and not an ordinary
// exit. The default action must be restored first, or raise would enter the handler again.
[[noreturn]] void dieOf(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // A signal is normally blocked while its handler runs. Without the unblocking, raise would
    // leave it pending and the process would end through _exit instead, with status 139 for signal
    // 11.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    // Every handled signal terminates by default; this is only reached if it was not.
    _exit(128 + signal);
}

// "<report folder>/yyyyMMddThhmmss-<pid>", with "-2" and so on when a folder of that name
// exists already (a reused process id within the same second).
bool makeCrashFolder(PathText& folder)
{
    const PreparedReport& report = g_report;
    // The folder may have been removed since install.
    mkdir(report.reportFolder.c_str(), 0700);
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Fifteen characters of yyyyMMddThhmmss and the terminating null.
    char stamp[16];
    formatStamp(now.tv_sec, stamp);
    // The first try has no suffix, the later ones end in "-2" to "-9". mkdir both tests and claims
    // the name, so success means the folder is new. An error other than EEXIST would hit the next
    // name too, so it gives up at once.
    for (int attempt = 1; attempt <= 9; ++attempt) {
        folder.clear();
        folder.append(report.reportFolder.view()).append("/").append(stamp).append("-");
        folder.appendDecimal(static_cast<std::uint64_t>(getpid()));
        if (attempt > 1)
            folder.append("-").appendDecimal(static_cast<std::uint64_t>(attempt));
        if (folder.truncated())
            return false;
        if (mkdir(folder.c_str(), 0700) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void describeSignal(FixedText<8192>& text, int signal, const siginfo_t* info, pid_t thread)
{
    const PreparedReport& report = g_report;
    const char* name = signalName(signal);
    text.append("Application: ").append(report.applicationName.view()).append("\n");
    text.append("Version: ").append(report.applicationVersion.view()).append("\n");
    text.append("Signal: ").append(name ? name : "?").append(" (");
    text.appendDecimal(static_cast<std::uint64_t>(signal)).append("), code ");
    text.appendSigned(info->si_code).append("\n");
    // The address means something only for a fault of the processor.
    if (info->si_code > 0) {
        text.append("Fault address: ");
        text.appendHex(reinterpret_cast<std::uintptr_t>(info->si_addr), 2 * sizeof(void*));
        text.append("\n");
    }
    // The kernel writes at most 16 bytes, so the zeroed seventeenth keeps the name terminated.
    char threadName[17] = {};
    prctl(PR_GET_NAME, threadName, 0, 0, 0);
    text.append("Thread: ").append(threadName).append(" (");
    text.appendDecimal(static_cast<std::uint64_t>(thread)).append(")\n");
    text.append("Process: ").appendDecimal(static_cast<std::uint64_t>(getpid())).append("\n");
    // Pairs with the release store in onTerminate: once the flag is seen, the text is complete.
    // The file count below pairs with addFile in the same way, so an entry still being filled is
    // left out.
    if (report.hasUncaughtException.load(std::memory_order_acquire))
        text.append("Uncaught exception: ").append(report.uncaughtException.view()).append("\n");
    const std::size_t count = report.fileCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        const AddedFile& file = report.files[i];
        text.append("File: ").append(file.description.view()).append(": ");
        text.append(file.path.view()).append(" -> ").append(file.copyName.view()).append("\n");
    }
}

void writeReport(const PathText& folder, int signal, const siginfo_t* info, pid_t thread)
{
    constinit static PathText path;
    path.clear();
    path.append(folder.view()).append("/").append(ReportFileName);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    constinit static FixedText<8192> text;
    text.clear();
    describeSignal(text, signal, info, thread);
    text.append("Backtrace:\n");
    // Written before the stack is walked, so a fault during the walk still leaves the signal and
    // process details on disk. backtrace_symbols_fd then writes straight to the descriptor, as
    // backtrace_symbols would allocate.
    writeAll(fd, text.c_str(), text.size());
    constinit static void* frames[MaxFrames];
    const int depth = backtrace(frames, MaxFrames);
    backtrace_symbols_fd(frames, depth, fd);
    close(fd);
}

void copyAddedFiles(const PathText& folder)
{
    constinit static PathText target;
    const std::size_t count = g_report.fileCount.load(std::memory_order_acquire);
    // Each file is tried on its own: a target path that doesn't fit is skipped, and a copy that
    // fails doesn't keep the others from being made.
    for (std::size_t i = 0; i < count; ++i) {
        const AddedFile& file = g_report.files[i];
        target.clear();
        target.append(folder.view()).append("/").append(file.copyName.view());
        if (!target.truncated())
            copyFile(file.path.c_str(), target.c_str());
    }
}

void tellStandardError(int signal, const PathText& folder, bool haveFolder)
{
    constinit static FixedText<PATH_MAX + 512> line;
    line.clear();
    const char* name = signalName(signal);
    line.append(g_report.applicationName.view()).append(" ");
    line.append(g_report.applicationVersion.view()).append(" crashed with ");
    line.append(name ? name : "a signal");
    if (haveFolder)
        line.append("; report in ").append(folder.view());
    line.append("\n");
    writeAll(STDERR_FILENO, line.c_str(), line.size());
}

} // namespace

PreparedReport& preparedReport()
{
    return g_report;
}

void setReporterActive(bool active)
{
    g_active.store(active, std::memory_order_release);
}

bool reporterActive()
{
    return g_active.load(std::memory_order_acquire);
}

void handleCrash(int signal, const siginfo_t* info)
{
    if (!reporterActive())
        return;
    const pid_t thread = gettid();
    // A failed exchange puts the current holder's id here, which tells a fault of the reporting
    // thread itself from one on another thread. The strong form matters: a spurious failure would
    // leave 0 here and send the only crashing thread into the endless pause.
    pid_t expected = 0;
    if (!g_reportingThread.compare_exchange_strong(expected, thread)) {
        // A fault while reporting: no second try.
        if (expected == thread)
            dieOf(signal);
        // Another thread is reporting; it ends the process when done.
        for (;;)
            pause();
    }
    // The calls that write the report overwrite errno, so it is kept here and the callback sees
    // the value from the moment of the crash.
    const int savedErrno = errno;
    constinit static PathText folder;
    const bool haveFolder = makeCrashFolder(folder);
    // The report goes first, so that a callback which crashes still leaves it behind.
    if (haveFolder)
        writeReport(folder, signal, info, thread);
    tellStandardError(signal, folder, haveFolder);
    if (g_report.callback) {
        errno = savedErrno;
        g_report.callback(g_report.callbackState);
    }
    // After the callback, so the copies hold what it flushed.
    if (haveFolder)
        copyAddedFiles(folder);
    dieOf(signal);
}

} // namespace crashrpt::detail
