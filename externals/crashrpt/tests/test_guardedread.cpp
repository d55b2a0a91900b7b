/*
 * Tests crashrpt::guardedRead, which runs a reader over a memory window and returns false, instead
 * of letting the process die, when the read faults inside that window. The faults are real: a file
 * is mapped and then shortened, so touching the lost pages raises SIGBUS. Tests of caught faults
 * run in the test process itself. Cases that must kill the process are written as disabled tests,
 * which the last test starts as child processes, checking the signal that ended them and whether
 * the crashes folder has content.
 */
#include "crash_child.h"
#include "crashrpt_guard.h"
#include "crashrpt_reporter.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Asked at run time because a shortened mapping faults by whole pages: past the end of the file
// but within its last page, reads still succeed and give zeros.
const std::size_t PageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// A shared mapping of four pages of a file that is then cut to one page: the first page
// reads, the other three raise SIGBUS.
class TruncatedMapping
{
public:
    explicit TruncatedMapping(const fs::path& file)
    {
        testsupport::writeFile(file, std::string(4 * PageSize, 'm'));
        const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open the mapped file");
        // Closing the descriptor below does not end the mapping, so it can be closed before either
        // result is checked.
        void* const address = mmap(nullptr, length(), PROT_READ, MAP_SHARED, fd, 0);
        const bool cut = ftruncate(fd, static_cast<off_t>(PageSize)) == 0;
        close(fd);
        if (address == MAP_FAILED || !cut)
            throw std::runtime_error("cannot map or truncate the file");
        m_base = static_cast<const char*>(address);
    }
    // Unmaps all four pages; the shorter file does not shrink the address range.
    ~TruncatedMapping() { munmap(const_cast<char*>(m_base), length()); }
    TruncatedMapping(const TruncatedMapping&) = delete;
    TruncatedMapping& operator=(const TruncatedMapping&) = delete;

    const char* base() const { return m_base; }
    std::size_t length() const { return 4 * PageSize; }
    const char* readable() const { return m_base; }
    // Start of the third page. The second page is lost too, which leaves room for a window that
    // faults by itself yet ends exactly here.
    const char* gone() const { return m_base + 2 * PageSize; }

private:
    const char* m_base = nullptr;
};

// Reads one byte through the mapping; volatile so the read is not dropped.
char touch(const char* address)
{
    return *static_cast<const volatile char*>(address);
}

class GuardedRead : public ::testing::Test
{
protected:
    testsupport::TempDir temp;
    // Must stay declared after temp: its initializer uses the folder, and members are destroyed in
    // reverse order, so the file is unmapped before temp goes.
    TruncatedMapping mapping{temp / "mapped.bin"};
};

} // namespace

TEST(MappedMemoryError, IsABusErrorInsideTheWindow)
{
    const auto at = [](std::uintptr_t value) { return reinterpret_cast<const void*>(value); };
    // The top window starts at top - 0xF with size 0x10, so base + size wraps to 0 and a plain
    // "address < base + size" would refuse top. By offset, top gives 0xF, below 0x10, while
    // address 0 wraps to 0x10 and falls just outside.
    const std::uintptr_t top = UINTPTR_MAX;
    const struct
    {
        std::uintptr_t base;
        std::size_t size;
        int code;
        std::uintptr_t address;
        bool want;
    } cases[] = {
        {0x10000, 0x100, SIGBUS, 0x10000, true},   // first byte
        {0x10000, 0x100, SIGBUS, 0x100FF, true},   // last byte
        {0x10000, 0x100, SIGBUS, 0x10100, false},  // one past the end
        {0x10000, 0x100, SIGBUS, 0xFFFF, false},   // one before
        {0x10000, 0x100, SIGSEGV, 0x10010, false}, // not a bus error
        {0x10000, 0, SIGBUS, 0x10000, false},      // empty window
        {top - 0xF, 0x10, SIGBUS, top, true},      // window at the top of the address space
        {top - 0xF, 0x10, SIGBUS, 0, false},       // no wrap-around past the top
    };
    for (const auto& c : cases)
        EXPECT_EQ(crashrpt::isMappedMemoryError(at(c.base), c.size, c.code, at(c.address)), c.want)
            << std::hex << c.base << " " << c.size << " " << c.code << " " << c.address;
}

TEST_F(GuardedRead, BusErrorInsideTheWindowIsReportedAndTheProcessLives)
{
    // Starts as 0 so that 'm', the byte the file was filled with, shows the reader really ran.
    char seen = 0;
    EXPECT_TRUE(crashrpt::guardedRead(mapping.base(), mapping.length(),
                                      [&] { seen = touch(mapping.readable()); }));
    EXPECT_EQ(seen, 'm');
    // Twice, so a jump buffer left stale by the first fault would show.
    for (int round = 0; round < 2; ++round) {
        bool after = false;
        EXPECT_FALSE(crashrpt::guardedRead(mapping.base(), mapping.length(), [&] {
            touch(mapping.gone());
            after = true;
        })) << round;
        // The reader is abandoned at the faulting read; nothing after it in the lambda runs.
        EXPECT_FALSE(after) << round;
    }
}

TEST_F(GuardedRead, FaultIsNotReportedAsACrashWithAReporterInstalled)
{
    crashrpt::InstallRecord record;
    record.reportFolder = temp / "crashes";
    ASSERT_EQ(crashrpt::install(record), 0) << crashrpt::lastError();
    const bool completed = crashrpt::guardedRead(mapping.base(), mapping.length(),
                                                 [&] { touch(mapping.gone()); });
    EXPECT_EQ(crashrpt::uninstall(), 0);
    EXPECT_FALSE(completed);
    // is_empty throws for a missing folder, so this also needs the folder to exist after install.
    EXPECT_TRUE(fs::is_empty(temp / "crashes"));
}

TEST(GuardedReadWindow, SegmentationFaultInsideTheWindowIsCaughtToo)
{
    // PROT_NONE makes any access raise SIGSEGV. The guard catches it inside the window, although
    // isMappedMemoryError answers false for that signal.
    void* const page = mmap(nullptr, PageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    const char* const bytes = static_cast<const char*>(page);
    EXPECT_FALSE(crashrpt::guardedRead(page, PageSize, [&] { touch(bytes + 7); }));
    munmap(page, PageSize);
}

TEST_F(GuardedRead, NestedWindowComesBackAfterTheInnerRead)
{
    const std::vector<char> plain(16, 'p');
    bool innerCompleted = false;
    const bool outerCompleted = crashrpt::guardedRead(mapping.base(), mapping.length(), [&] {
        // The inner window covers ordinary memory and completes. The fault that follows lies only
        // in the outer window, so it is caught only if leaving the inner call restored the outer
        // one.
        innerCompleted = crashrpt::guardedRead(plain.data(), plain.size(), [&] { touch(plain.data()); });
        touch(mapping.gone());
    });
    EXPECT_TRUE(innerCompleted);
    EXPECT_FALSE(outerCompleted);
}

TEST_F(GuardedRead, ExceptionPassesThroughAndTheGuardStaysUsable)
{
    EXPECT_THROW(
        (void)crashrpt::guardedRead(mapping.base(), mapping.length(),
                                    [] { throw std::logic_error("from the reader"); }),
        std::logic_error);
    // A fault after the exception shows that unwinding out of the reader left the guard able to
    // catch again.
    EXPECT_FALSE(crashrpt::guardedRead(mapping.base(), mapping.length(),
                                       [&] { touch(mapping.gone()); }));
}

TEST_F(GuardedRead, EachThreadHasItsOwnWindow)
{
    constexpr int Threads = 4;
    constexpr int Rounds = 25;
    // One slot per thread, written by that thread alone and read after the joins, so no lock is
    // needed.
    std::vector<int> caught(Threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round)
                if (!crashrpt::guardedRead(mapping.base(), mapping.length(),
                                           [&] { touch(mapping.gone() + t); }))
                    ++caught[t];
        });
    for (std::thread& worker : workers)
        worker.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(caught[t], Rounds) << t;
}

// ---- Faults outside the window still end the process ----

namespace {

void faultOutsideTheWindow()
{
    // With 4096-byte pages the window covers offsets 4096 to 8191 and the read is at 8192, the
    // first byte past its end.
    const TruncatedMapping mapping(crashtest::childFolder() / "mapped.bin");
    // Guards the second page only; the third raises SIGBUS outside it.
    (void)crashrpt::guardedRead(mapping.base() + PageSize, PageSize, [&] { touch(mapping.gone()); });
}

void installInChild()
{
    crashrpt::InstallRecord record;
    record.applicationName = "Screen Mill";
    record.reportFolder = crashtest::childFolder() / "crashes";
    ASSERT_EQ(crashrpt::install(record), 0) << crashrpt::lastError();
}

} // namespace

TEST(DISABLED_CrashChild, FaultOutsideTheWindowWithoutReporter)
{
    CRASHTEST_CHILD_ONLY();
    faultOutsideTheWindow();
    // Reached only if the fault did not end the process; the parent then sees no death by SIGBUS.
    FAIL() << "survived";
}

TEST(DISABLED_CrashChild, FaultOutsideTheWindowWithReporter)
{
    CRASHTEST_CHILD_ONLY();
    // Comes before the fault so that the reporter is in place when SIGBUS arrives.
    installInChild();
    faultOutsideTheWindow();
    FAIL() << "survived";
}

TEST(DISABLED_CrashChild, SignalSentDuringAGuardedRead)
{
    CRASHTEST_CHILD_ONLY();
    const TruncatedMapping mapping(crashtest::childFolder() / "mapped.bin");
    // A SIGBUS sent by a call is no fault of the mapping, even inside the window.
    (void)crashrpt::guardedRead(mapping.base(), mapping.length(), [] { raise(SIGBUS); });
    FAIL() << "survived";
}

TEST(GuardedReadCrash, FaultsOutsideTheWindowStillEndTheProcess)
{
    // Each name must match a DISABLED_CrashChild test above. Only the case that installs a
    // reporter expects a report; all three must die of SIGBUS.
    const struct
    {
        const char* child;
        bool reported;
    } cases[] = {
        {"FaultOutsideTheWindowWithoutReporter", false},
        {"FaultOutsideTheWindowWithReporter", true},
        {"SignalSentDuringAGuardedRead", false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a report left by one child cannot count for the next.
        const testsupport::TempDir temp;
        const auto child = crashtest::runChild(c.child, temp.path());
        EXPECT_TRUE(child.diedOf(SIGBUS)) << c.child << ": status " << child.status << "\n"
                                          << child.output;
        // Existence is tested first because is_empty throws on a missing folder, and children
        // without a reporter do not create one.
        const bool reported = fs::exists(temp / "crashes") && !fs::is_empty(temp / "crashes");
        EXPECT_EQ(reported, c.reported) << c.child;
    }
}
