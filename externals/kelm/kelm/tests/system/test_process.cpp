#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "system/kelm_process.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kelm::Process;
using kelm::ProcessStatus;
using kelm::String;
using testsupport::runEventLoopUntil;
using testsupport::runPendingEvents;

namespace {

// Built next to the tests from testprograms/kelm_testchild.cpp; its arguments are
// commands (exit, out, err, print, eprint, pause, segv, raise-term, term-exit,
// term-ignore, wait, args, pwd).
const char* const ChildPath = KELM_TESTCHILD_PATH;

String child()
{
    return String::fromUtf8(ChildPath);
}

std::vector<String> commands(const std::vector<std::string>& items)
{
    std::vector<String> result;
    for (const std::string& item : items)
        result.push_back(String::fromUtf8(item));
    return result;
}

// The child's pattern: byte i is i % 251, a period no pipe chunk size is a multiple of,
// so a lost or repeated chunk shows.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

std::size_t firstDifference(const std::string& a, const std::string& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return i;
    }
    return common;
}

// What a process reported, as its owner's slots saw it.
struct Reports
{
    explicit Reports(Process& process) : watched(process)
    {
        process.finished.connect([this](int code, ProcessStatus status) {
            ++finishedCount;
            exitCode = static_cast<std::uint32_t>(code);
            finalStatus = status;
        });
        process.standardOutput().dataAvailable.connect([this] {
            const std::lock_guard lock(mutex);
            ++outputNotifications;
            notifiedOn = std::this_thread::get_id();
        });
    }

    int notifications()
    {
        const std::lock_guard lock(mutex);
        return outputNotifications;
    }

    Process& watched;
    int finishedCount = 0;
    std::uint32_t exitCode = 0;
    ProcessStatus finalStatus = ProcessStatus::NotStarted;

    std::mutex mutex;   // the notification of a synchronous process comes from its monitor
    int outputNotifications = 0;
    std::thread::id notifiedOn;
};

// The state letter the kernel shows for a process (R, S, Z ...), or why there is none.
std::string kernelState(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return "gone";
    // The name in parentheses may hold blanks and parentheses: the state follows the last one.
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? "unreadable" : line.substr(close + 2, 1);
}

// A missing end says which side failed: a child still running or sleeping never ended; a
// zombie ended and its end was not noticed.
testing::AssertionResult finishedOnce(Reports& reports)
{
    const int pid = reports.watched.childProcessId();
    if (runEventLoopUntil([&reports] { return reports.finishedCount > 0; }))
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "no end reported; the child " << pid << " is in state " << (pid > 0 ? kernelState(pid) : "none");
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Sig", 0) == 0 || line.rfind("ShdPnd", 0) == 0 || line.rfind("Threads", 0) == 0)
            failure << "; " << line;
    }
    for (const char* file : {"wchan", "syscall"}) {
        std::ifstream text("/proc/" + std::to_string(pid) + "/" + file);
        std::string line;
        std::getline(text, line);
        failure << "; " << file << ": " << line;
    }
    return failure;
}

// Collects standard output until text has arrived.
bool waitForOutput(Process& process, std::string& collected, const std::string& text)
{
    return runEventLoopUntil([&] {
        collected += process.readStandardOutput();
        return collected.find(text) != std::string::npos;
    });
}

// Runs one child to its end through the loop, so lazily made descriptors of the toolkit's
// queue exist before a test counts them.
void warmUp()
{
    Process process;
    Reports reports(process);
    process.startAsync(child(), commands({"print", "x"}));
    ASSERT_TRUE(finishedOnce(reports));
    runPendingEvents();
}

enum class Action
{
    None,
    Close,
    Terminate,
    IgnoredCloseThenTerminate,
};

TEST(Process, HowAChildEnds)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> commands;
        Action action;
        std::uint32_t code;
        ProcessStatus status;
    } cases[] = {
        {"exit 0", {"exit", "0"}, Action::None, 0, ProcessStatus::Exited},
        {"exit 255", {"exit", "255"}, Action::None, 255, ProcessStatus::Exited},
        {"SIGSEGV", {"segv"}, Action::None, 0x80000000u + SIGSEGV, ProcessStatus::Crashed},
        {"SIGTERM unasked", {"raise-term"}, Action::None, 0x80000000u + SIGTERM, ProcessStatus::Crashed},
        {"terminate", {"print", "ready", "wait"}, Action::Terminate, Process::TerminateExitCode,
         ProcessStatus::EndedAfterTerminate},
        {"close honoured", {"term-exit", "3", "print", "ready", "wait"}, Action::Close, 3,
         ProcessStatus::EndedAfterClose},
        {"close kills", {"print", "ready", "wait"}, Action::Close, 0x80000000u + SIGTERM,
         ProcessStatus::EndedAfterClose},
        {"close ignored, then terminate", {"term-ignore", "print", "ready", "wait"},
         Action::IgnoredCloseThenTerminate, Process::TerminateExitCode, ProcessStatus::EndedAfterTerminate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process process;
        Reports reports(process);
        process.startAsync(child(), commands(c.commands));
        EXPECT_EQ(process.status(), ProcessStatus::Running);
        EXPECT_GT(process.childProcessId(), 0);

        std::string output;
        if (c.action != Action::None) {
            ASSERT_TRUE(waitForOutput(process, output, "ready"));
        }
        switch (c.action) {
        case Action::None:
            break;
        case Action::Close:
            process.requestClose();
            EXPECT_EQ(process.status(), ProcessStatus::CloseRequested);
            break;
        case Action::Terminate:
            process.terminate();
            EXPECT_EQ(process.status(), ProcessStatus::TerminateRequested);
            break;
        case Action::IgnoredCloseThenTerminate:
            process.requestClose();
            EXPECT_FALSE(process.pollEnd());
            EXPECT_EQ(process.status(), ProcessStatus::CloseRequested);
            process.terminate();
            break;
        }

        ASSERT_TRUE(finishedOnce(reports));
        runPendingEvents();
        EXPECT_EQ(reports.finishedCount, 1);
        EXPECT_EQ(reports.exitCode, c.code);
        EXPECT_EQ(reports.finalStatus, c.status);
        EXPECT_EQ(process.exitCode(), c.code);
        EXPECT_EQ(process.status(), c.status);
        EXPECT_EQ(process.childProcessId(), 0);
        if (c.action == Action::None) {
            EXPECT_EQ(reports.notifications(), 0);
        }
    }
}

TEST(Process, WritesBeforeTheLoopRunsGiveOneNotification)
{
    Process process;
    Reports reports(process);
    // The pauses make three separate reads likely.
    process.startAsync(child(), commands({"print", "one,", "pause", "30", "print", "two,", "pause", "30", "print",
                                          "three"}));
    process.waitForEnd();
    EXPECT_EQ(reports.finishedCount, 1);
    runPendingEvents();
    EXPECT_EQ(reports.notifications(), 1);
    EXPECT_EQ(process.readStandardOutput(), "one,two,three");
    EXPECT_EQ(process.readStandardOutput(), "");
    // The end report posted by the monitor finds the end already handled.
    EXPECT_EQ(reports.finishedCount, 1);
}

TEST(Process, TakingTheTextStartsANewBatch)
{
    Process process;
    Reports reports(process);
    process.startAsync(child(), commands({"print", "first", "wait"}));
    std::string output;
    ASSERT_TRUE(waitForOutput(process, output, "first"));
    EXPECT_EQ(output, "first");
    // The monitor stores the text before it queues the notification, so the text can be
    // read first: wait for the notification rather than expect it already queued.
    ASSERT_TRUE(runEventLoopUntil([&reports] { return reports.notifications() == 1; }));
    runPendingEvents();
    EXPECT_EQ(reports.notifications(), 1);
    process.terminate();
    ASSERT_TRUE(finishedOnce(reports));
    runPendingEvents();
    EXPECT_EQ(reports.notifications(), 1);

    process.startAsync(child(), commands({"print", "second"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return reports.finishedCount == 2; }));
    runPendingEvents();
    EXPECT_EQ(reports.notifications(), 2);
    EXPECT_EQ(process.readStandardOutput(), "second");
}

TEST(Process, StandardErrorSeparateOrMerged)
{
    struct Case
    {
        bool merge;
        const char* output;
        const char* error;
    } cases[] = {
        {false, "out1,out2", "err1"},
        {true, "out1,err1out2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merge ? "merged" : "separate");
        Process process;
        Reports reports(process);
        process.setMergeStandardError(c.merge);
        process.startAsync(child(), commands({"print", "out1,", "pause", "20", "eprint", "err1", "pause", "20",
                                              "print", "out2"}));
        ASSERT_TRUE(finishedOnce(reports));
        EXPECT_EQ(process.readStandardOutput(), c.output);
        EXPECT_EQ(process.readStandardError(), c.error);
    }
}

TEST(Process, SecondStartWhileRunningThrowsAndLeavesTheChild)
{
    Process process;
    Reports reports(process);
    process.startAsync(child(), commands({"wait"}));
    const pid_t first = process.childProcessId();
    try {
        process.startAsync(child(), commands({"exit", "0"}));
        FAIL() << "second start accepted";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), L"Process already running");
    }
    EXPECT_EQ(process.status(), ProcessStatus::Running);
    EXPECT_EQ(process.childProcessId(), first);
    EXPECT_EQ(::kill(first, 0), 0);
    EXPECT_FALSE(process.pollEnd());

    process.terminate();
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i)
        ended = process.pollEnd();
    ASSERT_TRUE(ended);
    EXPECT_EQ(reports.finishedCount, 1);
    EXPECT_EQ(reports.exitCode, Process::TerminateExitCode);
    EXPECT_EQ(reports.finalStatus, ProcessStatus::EndedAfterTerminate);
    runPendingEvents();
    EXPECT_EQ(reports.finishedCount, 1);
}

TEST(Process, StartAfterACloseRequestCompletesThePreviousChild)
{
    Process process;
    Reports reports(process);
    process.startAsync(child(), commands({"term-exit", "3", "print", "ready", "wait"}));
    std::string output;
    ASSERT_TRUE(waitForOutput(process, output, "ready"));
    process.requestClose();

    process.startAsync(child(), commands({"exit", "5"}));
    EXPECT_EQ(reports.finishedCount, 1);
    EXPECT_EQ(reports.exitCode, 3u);
    EXPECT_EQ(reports.finalStatus, ProcessStatus::EndedAfterClose);
    EXPECT_EQ(process.status(), ProcessStatus::Running);

    ASSERT_TRUE(runEventLoopUntil([&] { return reports.finishedCount == 2; }));
    EXPECT_EQ(reports.exitCode, 5u);
    EXPECT_EQ(reports.finalStatus, ProcessStatus::Exited);
}

TEST(Process, ArgumentsReachTheChildUnchanged)
{
    const std::vector<std::string> arguments = {
        "two words", "\"double\"", "'single'", "a;b", "$(x)", "`id`", "", "*", "back\\slash", "tab\there",
        "\xc3\xbc\xe2\x82\xac",
    };
    std::vector<std::string> all = {"args"};
    all.insert(all.end(), arguments.begin(), arguments.end());

    Process process;
    Reports reports(process);
    process.startAsync(child(), commands(all));
    ASSERT_TRUE(finishedOnce(reports));
    EXPECT_EQ(reports.finalStatus, ProcessStatus::Exited);

    std::string expected;
    for (const std::string& argument : arguments)
        expected += argument + '\0';
    EXPECT_EQ(process.readStandardOutput(), expected);
    EXPECT_EQ(process.commandLine(), child() + L" args two words \"double\" 'single' a;b $(x) `id`  * back\\slash "
                                                 L"tab\there \u00fc\u20ac");
}

TEST(Process, WorkingDirectory)
{
    const testsupport::TempDir folder;
    Process process;
    Reports reports(process);
    process.setWorkingDirectory(String::fromUtf8(folder.path().string()));
    process.startAsync(child(), commands({"pwd"}));
    ASSERT_TRUE(finishedOnce(reports));
    EXPECT_EQ(process.readStandardOutput(), fs::canonical(folder.path()).string());
}

TEST(Process, FailedStartsThrowAndLeaveNothing)
{
    const testsupport::TempDir folder;
    const String folderText = String::fromUtf8(folder.path().string());
    struct Case
    {
        const char* name;
        String program;
        String workingDirectory;
        int error;
    } cases[] = {
        {"missing path", L"/nonexistent-folder/kelm-no-such-program", L"", ENOENT},
        {"not on PATH", L"kelm-no-such-program-anywhere", L"", ENOENT},
        {"a folder", folderText, L"", EACCES},
        {"missing working folder", child(), folderText + L"/missing", ENOENT},
        {"empty program", L"", L"", EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process process;
        Reports reports(process);
        process.setWorkingDirectory(c.workingDirectory);
        const std::size_t before = testsupport::openDescriptorCount();
        try {
            process.startAsync(c.program, commands({"exit", "0"}));
            FAIL() << "start accepted";
        } catch (const kelm::WinApiException& error) {
            EXPECT_EQ(error.code(), c.error);
            EXPECT_EQ(error.message(), L"CreateProcess\r\n\r\n" + kelm::SystemErrorText(c.error));
        }
        EXPECT_EQ(testsupport::openDescriptorCount(), before);
        EXPECT_EQ(process.status(), ProcessStatus::StartFailed);
        EXPECT_EQ(process.childProcessId(), 0);

        // A final status: waiting reports nothing, and the object starts again.
        process.waitForEnd();
        EXPECT_EQ(reports.finishedCount, 0);
        process.setWorkingDirectory(L"");
        process.startAsync(child(), commands({"exit", "0"}));
        ASSERT_TRUE(finishedOnce(reports));
        EXPECT_EQ(reports.finalStatus, ProcessStatus::Exited);
    }
}

TEST(Process, PipeFailureThrowsCreateNamedPipeAndLeavesNothing)
{
    // The room left decides which pipe fails: input, output (with no or one end made),
    // error.
    // The sanitizer checks an object's type through a pipe the first time it meets it, which
    // it cannot open while descriptors are short: it meets the error's type here first, and
    // the error is looked at only once descriptors are back.
    const kelm::WinApiException warmUp(L"", EMFILE);
    for (const int room : {0, 2, 3, 4}) {
        SCOPED_TRACE(room);
        Process process;
        const std::size_t before = testsupport::openDescriptorCount();
        std::exception_ptr failure;
        {
            const testsupport::DescriptorLimit limit(room);
            try {
                process.startAsync(child(), commands({"exit", "0"}));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        int code = 0;
        String message;
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const kelm::WinApiException& error) {
            code = error.code();
            message = error.message();
        }
        EXPECT_EQ(code, EMFILE);
        EXPECT_EQ(message, L"CreateNamedPipe\r\n\r\n" + kelm::SystemErrorText(EMFILE));
        EXPECT_EQ(process.status(), ProcessStatus::StartFailed);
        EXPECT_EQ(process.childProcessId(), 0);
        EXPECT_EQ(testsupport::openDescriptorCount(), before);
    }
}

TEST(Process, MegabytesNobodyReadsNeitherBlockNorGetLost)
{
    constexpr std::size_t OutputSize = 8 * 1048576 + 12345;
    constexpr std::size_t ErrorSize = 3 * 1048576 + 7;
    Process process;
    Reports reports(process);
    process.startAsync(child(), commands({"out", std::to_string(OutputSize), "err", std::to_string(ErrorSize)}));
    // A child blocked on a full pipe never ends, and the loop gives up.
    ASSERT_TRUE(finishedOnce(reports));
    EXPECT_EQ(reports.finalStatus, ProcessStatus::Exited);

    const std::string output = process.readStandardOutput();
    const std::string error = process.readStandardError();
    EXPECT_EQ(output.size(), OutputSize);
    EXPECT_EQ(firstDifference(output, pattern(OutputSize)), OutputSize);
    EXPECT_EQ(error.size(), ErrorSize);
    EXPECT_EQ(firstDifference(error, pattern(ErrorSize)), ErrorSize);
}

TEST(Process, SynchronousProcessReportsOnItsMonitorAndWaitsForTheOwner)
{
    Process process;
    Reports reports(process);
    process.setSynchronous(true);
    process.start(child(), commands({"print", "abc"}));
    process.waitForEnd();
    EXPECT_EQ(reports.finishedCount, 1);
    EXPECT_EQ(reports.finalStatus, ProcessStatus::Exited);
    EXPECT_EQ(reports.notifications(), 1);
    {
        const std::lock_guard lock(reports.mutex);
        EXPECT_NE(reports.notifiedOn, std::this_thread::get_id());
    }
    // Nothing was posted: no second notification, no second end.
    runPendingEvents();
    EXPECT_EQ(reports.notifications(), 1);
    EXPECT_EQ(reports.finishedCount, 1);
    EXPECT_EQ(process.readStandardOutput(), "abc");

    // startAsync goes back to posting.
    process.startAsync(child(), commands({"print", "def"}));
    EXPECT_FALSE(process.synchronous());
    ASSERT_TRUE(runEventLoopUntil([&] { return reports.finishedCount == 2; }));
    EXPECT_EQ(reports.notifications(), 2);
    EXPECT_EQ(reports.notifiedOn, std::this_thread::get_id());
}

TEST(Process, DestroyingARunningProcessKillsTheChildAndReportsNothing)
{
    warmUp();
    const std::size_t before = testsupport::openDescriptorCount();
    pid_t pid = 0;
    int finishedCount = 0;
    {
        Process process;
        process.finished.connect([&finishedCount] { ++finishedCount; });
        process.startAsync(child(), commands({"term-ignore", "print", "ready", "wait"}));
        pid = process.childProcessId();
        std::string output;
        ASSERT_TRUE(waitForOutput(process, output, "ready"));
    }
    // Reaped as well: the pid names nothing any more.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    runPendingEvents();
    EXPECT_EQ(finishedCount, 0);
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
}

TEST(Process, ChildrenOneAfterAnotherLeaveNoDescriptor)
{
    warmUp();
    const std::size_t before = testsupport::openDescriptorCount();
    {
        Process process;
        Reports reports(process);
        for (int i = 1; i <= 3; ++i) {
            process.startAsync(child(), commands({"print", "x", "eprint", "y", "exit", std::to_string(i)}));
            ASSERT_TRUE(runEventLoopUntil([&] { return reports.finishedCount == i; }));
            EXPECT_EQ(reports.exitCode, static_cast<std::uint32_t>(i));
            EXPECT_EQ(process.readStandardOutput(), "x");
        }
    }
    runPendingEvents();
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
}

TEST(Process, StartDetachedThrowsCreateProcess)
{
    try {
        kelm::startDetached(L"/nonexistent-folder/kelm-no-such-program", {L"x"});
        FAIL() << "start accepted";
    } catch (const kelm::WinApiException& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.message(), L"CreateProcess\r\n\r\n" + kelm::SystemErrorText(ENOENT));
    }
    EXPECT_NO_THROW(kelm::startDetached(child(), {L"exit", L"0"}));
}

TEST(Process, ElevationIsNotAvailable)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    EXPECT_FALSE(kelm::runElevated(child(), L"exit 0"));
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("<Warning>"), std::string::npos);
    EXPECT_EQ(kelm::IsProcessElevated(), ::geteuid() == 0);
}

} // namespace
