/*
 * Tests the crash reporter from both sides of a process boundary. A parent test prepares a folder
 * with logs and starts a disabled child test, which installs the reporter over that folder and
 * faults on purpose; the parent then checks the signal the child died of, the report, the copied
 * logs and the marker left by the callback. The install, file table and signal stack tests run in
 * the test process itself, so they must leave its handlers as they found them. The last tests
 * check the text formatting directly.
 */
#include "crash_child.h"
#include "crashrpt_crash.h"
#include "crashrpt_reporter.h"
#include "crashrpt_text.h"
#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <pthread.h>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

constexpr const char* ApplicationName = "Screen Mill";
constexpr const char* ApplicationVersion = "2.4.2.522";
constexpr const char* WorkerName = "crash-worker";
constexpr const char* LogText = "a line of the log\n";
constexpr const char* FlushedText = "flushed by the callback\n";

// What the child's callback writes to: a marker per call, and a line into the log the way
// a log flush would, so the copy shows whether it was taken after the callback.
struct CallbackTargets
{
    std::string marker;
    std::string log;
};

void appendText(const std::string& path, std::string_view text)
{
    // Runs inside the signal handler by way of the callback, so it keeps to open, write and close,
    // which are allowed there. A failure is dropped here and shows up in the parent as missing
    // text.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
    close(fd);
}

bool markAndFlush(void* state)
{
    const auto* targets = static_cast<const CallbackTargets*>(state);
    // Each call adds one more line, so a marker of exactly "callback\n" proves a single call.
    appendText(targets->marker, "callback\n");
    appendText(targets->log, FlushedText);
    return true;
}

// The child's side: the reporter installed over <folder>/crashes with the log of <folder>.
CallbackTargets g_targets;

void installInChild(crashrpt::CrashCallback callback = markAndFlush)
{
    const fs::path folder = crashtest::childFolder();
    // The paths are built now, while allocating is still allowed; the callback only reads them.
    // They are global because the crash comes after this function has returned.
    g_targets = {(folder / "callback.marker").string(), (folder / "run.log").string()};
    crashrpt::InstallRecord record;
    record.applicationName = ApplicationName;
    record.applicationVersion = ApplicationVersion;
    record.crashCallback = callback;
    record.callbackState = &g_targets;
    record.reportFolder = folder / "crashes";
    // The reporter ignores these three fields; they are filled in to show that install still
    // accepts such a record.
    record.uploadUrl = "http://reports.invalid/upload";
    record.emailRecipient = "crashes@reports.invalid";
    record.flags = 0x855FFF;
    ASSERT_EQ(crashrpt::install(record), 0) << crashrpt::lastError();
    ASSERT_EQ(crashrpt::addFile(folder / "run.log", "Log File"), 0) << crashrpt::lastError();
    // Same file name from another folder: both copies must survive.
    ASSERT_EQ(crashrpt::addFile(folder / "other" / "run.log", "Other Log"), 0);
}

// The parent's side: the folder handed to the child, with the logs it will attach.
struct CrashFolder
{
    testsupport::TempDir temp;

    CrashFolder()
    {
        testsupport::writeFile(temp / "run.log", LogText);
        fs::create_directories(temp / "other");
        testsupport::writeFile(temp / "other" / "run.log", "the other log\n");
    }

    // Gives an empty list when no crash folder was made. The order of the entries is unspecified,
    // which is why the tests insist on exactly one before they look at reports[0].
    std::vector<fs::path> reports() const
    {
        std::vector<fs::path> found;
        if (fs::exists(temp / "crashes"))
            for (const auto& entry : fs::directory_iterator(temp / "crashes"))
                found.push_back(entry.path());
        return found;
    }

    std::string marker() const { return testsupport::readFile(temp / "callback.marker"); }
};

} // namespace

namespace crashtest {

// Read at run time, so the optimiser cannot see the null and turn the store into a trap.
volatile std::uintptr_t g_nowhere = 0;

// Outside the anonymous namespace: the backtrace names only functions the program exports.
[[gnu::noinline]] __attribute__((no_sanitize("undefined", "address"))) void writeThroughNull()
{
    *reinterpret_cast<volatile int*>(g_nowhere) = 1;
}

} // namespace crashtest

using crashtest::writeThroughNull;

// ---- Children: each crashes on purpose, started by a test below. ----

TEST(DISABLED_CrashChild, NullDereferenceOnWorker)
{
    // Comes first because in a normal run it leaves the test here, before anything is installed or
    // crashes.
    CRASHTEST_CHILD_ONLY();
    installInChild();
    std::thread worker([] {
        // The report uses the system name of the thread, so it is set before the fault. Linux
        // allows 15 characters, and this name has 12.
        pthread_setname_np(pthread_self(), WorkerName);
        const crashrpt::ThreadScope scope;
        writeThroughNull();
    });
    worker.join();
    // Reached only when the fault did not end the process. The child then exits with a failure
    // instead of dying of a signal, and diedOf in the parent is false.
    FAIL() << "the worker survived";
}

TEST(DISABLED_CrashChild, UncaughtExceptionOnWorker)
{
    CRASHTEST_CHILD_ONLY();
    installInChild();
    std::thread worker([] {
        const crashrpt::ThreadScope scope;
        // An exception that leaves a thread's function calls std::terminate, so this takes the
        // terminate path and not that of a processor fault.
        throw std::runtime_error("the disk is on fire");
    });
    worker.join();
    FAIL() << "the exception did not end the process";
}

namespace {

[[gnu::noinline]] std::size_t recurseForEver(std::size_t depth)
{
    // The volatile array makes each call use at least 1 KiB of stack, so a stack of 8 MiB is gone
    // within 8192 calls.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == std::numeric_limits<std::size_t>::max())
        return 0;
    // The addition comes after the inner call returns, which keeps the compiler from turning the
    // recursion into a loop that uses no stack.
    return recurseForEver(depth + 1) + static_cast<std::size_t>(frame[0]);
}

bool crashInCallback(void* state)
{
    // The marker is written before the fault, so the parent can see that the callback did run.
    markAndFlush(state);
    writeThroughNull();
    return true;
}

} // namespace

TEST(DISABLED_CrashChild, StackOverflowOnWorker)
{
    CRASHTEST_CHILD_ONLY();
    installInChild();
    std::thread worker([] {
        pthread_setname_np(pthread_self(), WorkerName);
        // Needed before the recursion: with the thread's own stack used up, the handler can run
        // only on the alternate one.
        const crashrpt::ThreadScope scope;
        recurseForEver(0);
    });
    worker.join();
    FAIL() << "the recursion ended";
}

TEST(DISABLED_CrashChild, CallbackCrashes)
{
    CRASHTEST_CHILD_ONLY();
    installInChild(crashInCallback);
    // On x86 this raises SIGILL. The first fault thus differs from the SIGSEGV of the callback,
    // and the parent can tell which one was reported and which one ended the process.
    __builtin_trap();
}

// ---- Parents ----

TEST(CrashReporter, NullDereferenceOnAWorkerLeavesOneReport)
{
    const CrashFolder folder;
    const auto child = crashtest::runChild("NullDereferenceOnWorker", folder.temp.path());
    // The reporter must not swallow the crash: the parent still sees the original signal in the
    // wait status.
    ASSERT_TRUE(child.diedOf(SIGSEGV)) << "status " << child.status << "\n" << child.output;

    const auto reports = folder.reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = testsupport::readFile(reports[0] / "report.txt");
    EXPECT_THAT(report, HasSubstr("Signal: SIGSEGV (11)"));
    // The store goes to address 0, which is printed as 16 hex digits.
    EXPECT_THAT(report, HasSubstr("Fault address: 0x0000000000000000\n"));
    EXPECT_THAT(report, HasSubstr(std::string("Thread: ") + WorkerName + " ("));
    EXPECT_THAT(report, HasSubstr("Application: Screen Mill\nVersion: 2.4.2.522\n"));
    EXPECT_THAT(report, HasSubstr("File: Log File: "));
    EXPECT_THAT(report, HasSubstr("Backtrace:\n"));
    EXPECT_THAT(report, HasSubstr("writeThroughNull"));
    EXPECT_EQ(folder.marker(), "callback\n");
    // Both lines must be there: the second is written by the callback, so a copy taken before it
    // would hold only the first.
    EXPECT_EQ(testsupport::readFile(reports[0] / "run.log"), std::string(LogText) + FlushedText);
    // The second added file is also called run.log; its copy gets a number in front so that it
    // does not collide with the first.
    EXPECT_EQ(testsupport::readFile(reports[0] / "2-run.log"), "the other log\n");
    EXPECT_THAT(child.output, HasSubstr("Screen Mill 2.4.2.522 crashed with SIGSEGV; report in "));
}

TEST(CrashReporter, UncaughtExceptionIsReportedWithItsText)
{
    const CrashFolder folder;
    const auto child = crashtest::runChild("UncaughtExceptionOnWorker", folder.temp.path());
    // std::terminate ends in abort, hence SIGABRT.
    ASSERT_TRUE(child.diedOf(SIGABRT)) << "status " << child.status << "\n" << child.output;

    const auto reports = folder.reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = testsupport::readFile(reports[0] / "report.txt");
    EXPECT_THAT(report, HasSubstr("Signal: SIGABRT (6)"));
    // The type appears in readable form, not as the mangled St13runtime_error, and is followed by
    // the text of what().
    EXPECT_THAT(report, HasSubstr("Uncaught exception: std::runtime_error: the disk is on fire\n"));
    EXPECT_EQ(folder.marker(), "callback\n");
    EXPECT_EQ(testsupport::readFile(reports[0] / "run.log"), std::string(LogText) + FlushedText);
}

TEST(CrashReporter, StackOverflowIsReportedFromTheAlternateStack)
{
    const CrashFolder folder;
    const auto child = crashtest::runChild("StackOverflowOnWorker", folder.temp.path());
    // The child would die of SIGSEGV even without a working handler, so this alone proves little;
    // the report and the marker below show that the handler ran.
    ASSERT_TRUE(child.diedOf(SIGSEGV)) << "status " << child.status << "\n" << child.output;

    const auto reports = folder.reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = testsupport::readFile(reports[0] / "report.txt");
    EXPECT_THAT(report, HasSubstr("Signal: SIGSEGV (11)"));
    EXPECT_THAT(report, HasSubstr(std::string("Thread: ") + WorkerName + " ("));
    EXPECT_EQ(folder.marker(), "callback\n");
}

// The report is written before the callback runs; a fault inside the callback is not
// caught a second time but ends the process at once.
TEST(CrashReporter, CrashInsideTheCallbackFallsToTheDefaultAction)
{
    const CrashFolder folder;
    const auto child = crashtest::runChild("CallbackCrashes", folder.temp.path());
    // The two signals differ on purpose: the process dies of the second fault, SIGSEGV, while the
    // report names the first, SIGILL. The handler runs with SIGSEGV blocked, so the kernel ends
    // the process at once.
    ASSERT_TRUE(child.diedOf(SIGSEGV)) << "status " << child.status << "\n" << child.output;

    const auto reports = folder.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(testsupport::readFile(reports[0] / "report.txt"), HasSubstr("Signal: SIGILL (4)"));
    // A single line shows that the callback was not entered again after its own fault.
    EXPECT_EQ(folder.marker(), "callback\n");
}

namespace {

// A snapshot of the process-wide handlers. Two snapshots are equal when the terminate handler and
// all five signal handlers have the same addresses; flags and masks are not compared.
struct InstalledHandlers
{
    std::vector<void*> signals;
    std::terminate_handler terminate;

    static InstalledHandlers current()
    {
        InstalledHandlers handlers{{}, std::get_terminate()};
        for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
            struct sigaction action {};
            // With a null new action the call only asks for the current one and changes nothing.
            sigaction(signal, nullptr, &action);
            // On Linux sa_sigaction and sa_handler share their storage, so this also reads a plain
            // handler or SIG_DFL.
            handlers.signals.push_back(reinterpret_cast<void*>(action.sa_sigaction));
        }
        return handlers;
    }

    bool operator==(const InstalledHandlers&) const = default;
};

} // namespace

TEST(CrashReporter, InstallRefusesAFolderThatCannotBeCreated)
{
    const testsupport::TempDir temp;
    testsupport::writeFile(temp / "plain-file", "not a folder");
    // 200 + 1 + 200 + 1 + 200 gives 602 characters, more than the 512 an error text may have, so a
    // message that quotes the path has to be cut. Each part stays below the usual limit of 255 for
    // one name.
    const std::string longTail = std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                                 std::string(200, 'c');
    const struct
    {
        const char* what;
        fs::path folder;
    } cases[] = {
        {"under a regular file", temp / "plain-file" / "crashes"},
        {"the regular file itself", temp / "plain-file"},
        {"long path under a regular file", temp / "plain-file" / longTail},
        {"no folder", fs::path()},
    };
    const InstalledHandlers before = InstalledHandlers::current();
    for (const auto& c : cases) {
        crashrpt::InstallRecord record;
        record.applicationName = ApplicationName;
        record.reportFolder = c.folder;
        EXPECT_NE(crashrpt::install(record), 0) << c.what;
        const std::string error = crashrpt::lastError();
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_LE(error.size(), crashrpt::MaxErrorLength) << c.what;
        // Checked after each case, so a refused install that left even one handler behind is
        // caught together with the case that caused it.
        EXPECT_TRUE(InstalledHandlers::current() == before) << c.what;
        // The refused install must also leave the reporter closed to files.
        EXPECT_NE(crashrpt::addFile(temp / "run.log", "Log File"), 0) << c.what;
    }
    // The last call to fail was addFile, so its message has replaced the one from install.
    EXPECT_THAT(crashrpt::lastError(), HasSubstr("not installed"));
}

TEST(CrashReporter, UninstallPutsThePreviousHandlersBack)
{
    const testsupport::TempDir temp;
    const InstalledHandlers before = InstalledHandlers::current();
    crashrpt::InstallRecord record;
    record.applicationName = ApplicationName;
    // Neither level exists yet, so install has to create the parent folder too.
    record.reportFolder = temp / "crashes" / "nested";

    ASSERT_EQ(crashrpt::install(record), 0) << crashrpt::lastError();
    EXPECT_TRUE(crashrpt::lastError().empty());
    EXPECT_TRUE(fs::is_directory(temp / "crashes" / "nested"));
    const InstalledHandlers installed = InstalledHandlers::current();
    EXPECT_NE(installed.terminate, before.terminate);
    // Index 2 follows the signal order in current(). SIGSEGV and SIGBUS would not do here, since
    // the mapped-read guard may already have put the same handler in place for them.
    EXPECT_NE(installed.signals[2], before.signals[2]);  // SIGILL is never the guard's
    // The second install is refused without disturbing the first, which the uninstall below still
    // finds.
    EXPECT_NE(crashrpt::install(record), 0);
    EXPECT_THAT(crashrpt::lastError(), HasSubstr("already installed"));

    EXPECT_EQ(crashrpt::uninstall(), 0);
    EXPECT_TRUE(InstalledHandlers::current() == before);
    // Nothing is installed any more, so a second uninstall reports failure.
    EXPECT_NE(crashrpt::uninstall(), 0);
    // A folder for a crash is made only when one happens; installing and uninstalling leave none.
    EXPECT_TRUE(fs::is_empty(temp / "crashes" / "nested"));
}

TEST(CrashReporter, AddFileRefusesBeyondItsTable)
{
    const testsupport::TempDir temp;
    crashrpt::InstallRecord record;
    record.reportFolder = temp / "crashes";
    ASSERT_EQ(crashrpt::install(record), 0) << crashrpt::lastError();

    EXPECT_NE(crashrpt::addFile(fs::path(), "nothing"), 0);
    // PATH_MAX counts the closing NUL, so a path of that many characters is one too long.
    EXPECT_NE(crashrpt::addFile(std::string(PATH_MAX, 'x'), "too long"), 0);
    // The table still takes its full number of files after the two refusals above, which shows
    // that a refused path uses up no entry. None of these files exists, and none has to before a
    // crash.
    for (std::size_t i = 0; i < crashrpt::detail::MaxAddedFiles; ++i)
        EXPECT_EQ(crashrpt::addFile(temp / ("file" + std::to_string(i)), "file"), 0) << i;
    EXPECT_NE(crashrpt::addFile(temp / "one-too-many", "file"), 0);
    EXPECT_THAT(crashrpt::lastError(), HasSubstr("Too many files"));
    EXPECT_EQ(crashrpt::addScreenshot(18), 0);
    // Later tests in this process can install only if the reporter is removed here.
    EXPECT_EQ(crashrpt::uninstall(), 0);
}

TEST(CrashReporter, ThreadScopesNestAndPutTheStackBack)
{
    // A new thread starts at depth 0, whatever scopes the main thread may hold.
    std::thread worker([] {
        stack_t before{};
        sigaltstack(nullptr, &before);
        {
            const crashrpt::ThreadScope outer;
            stack_t inside{};
            sigaltstack(nullptr, &inside);
            EXPECT_FALSE(inside.ss_flags & SS_DISABLE);
            {
                const crashrpt::ThreadScope inner;
                stack_t nested{};
                sigaltstack(nullptr, &nested);
                // The same address shows that the inner scope reused the stack and did not map a
                // second one.
                EXPECT_EQ(nested.ss_sp, inside.ss_sp);
            }
            stack_t afterInner{};
            sigaltstack(nullptr, &afterInner);
            // Leaving the inner scope only lowers the depth from 2 to 1, so the stack must still
            // be in place.
            EXPECT_EQ(afterInner.ss_sp, inside.ss_sp);
        }
        stack_t after{};
        sigaltstack(nullptr, &after);
        EXPECT_EQ(after.ss_sp, before.ss_sp);
        // The flags are compared as well, because a thread that began without an alternate stack
        // has to end with SS_DISABLE set again.
        EXPECT_EQ(after.ss_flags, before.ss_flags);
    });
    worker.join();
}

// ---- Text formatting of the signal path ----

TEST(CrashText, StampsAreUtcCalendarTimes)
{
    // The cases sit on the edges of the calendar: the epoch and the second before it, the first
    // and last second of a leap day, and the turn into 2100. The last one is the final second
    // whose year fits into four digits.
    const struct
    {
        std::int64_t seconds;
        const char* want;
    } cases[] = {
        {0, "19700101T000000"},
        {-1, "19691231T235959"},
        {951782400, "20000229T000000"},
        {951868799, "20000229T235959"},
        {1709251199, "20240229T235959"},
        {4102444800, "21000101T000000"},
        {253402300799, "99991231T235959"},
    };
    for (const auto& c : cases) {
        // Fifteen characters of stamp and the NUL fill it exactly.
        char stamp[16];
        crashrpt::detail::formatStamp(c.seconds, stamp);
        EXPECT_STREQ(stamp, c.want) << c.seconds;
    }
}

TEST(CrashText, NumbersAreFormattedByHand)
{
    crashrpt::detail::FixedText<64> text;
    // The largest value has 20 digits, which is all the digit buffer can hold.
    text.appendDecimal(0).append(" ").appendDecimal(std::numeric_limits<std::uint64_t>::max());
    // The most negative value has no positive counterpart in 64 signed bits, so it tests the
    // unsigned negation.
    text.append(" ").appendSigned(std::numeric_limits<std::int64_t>::min());
    // The width is a minimum: 0 is padded to four digits, while 0xDEADBEEF keeps all eight in a
    // width of 2.
    text.append(" ").appendHex(0, 4).append(" ").appendHex(0xDEADBEEF, 2);
    EXPECT_EQ(text.view(), "0 18446744073709551615 -9223372036854775808 0x0000 0xdeadbeef");
    EXPECT_FALSE(text.truncated());
}

TEST(CrashText, OverlongTextIsCutAndMarked)
{
    // A capacity of 8 includes the NUL, so seven of the ten characters stay.
    crashrpt::detail::FixedText<8> text;
    text.append("0123456789");
    EXPECT_EQ(text.view(), "0123456");
    EXPECT_TRUE(text.truncated());
    // Clearing has to reset the mark as well, or the next short text would still count as cut.
    text.clear();
    EXPECT_EQ(text.view(), "");
    EXPECT_FALSE(text.truncated());
}
