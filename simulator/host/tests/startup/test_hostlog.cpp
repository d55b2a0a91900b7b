/*
 * Checks how the host names, opens and flushes its log. The HostLog tests run under the fixture's
 * vendor and application names and its own XDG_CONFIG_HOME, so the paths they compare lie below
 * one sandbox folder, removed after each test. The crash test uses no folder: it installs a logger
 * with a policy of its own and has a second thread sit inside a write while the callback is
 * called.
 */
#include "startup/righost_hostlog.h"

#include "base/kelm_logging.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using kelm::logging::Level;
using kelm::logging::Logger;

namespace {

// The host's data folder names, for a test; the designer's put back afterwards.
class HostFolders : public testing::Test
{
protected:
    HostFolders()
        : m_vendor(kelm::VendorName()), m_application(kelm::ApplicationName()),
          m_config(testsupport::sandboxRoot() / "host-config"), m_env("XDG_CONFIG_HOME", m_config.string())
    {
        // Both names are returned by reference, so these assignments outlast the fixture unless
        // the destructor writes the saved copies back.
        kelm::VendorName() = L"KELM";
        kelm::ApplicationName() = L"PXRigHost";
    }
    ~HostFolders() override
    {
        kelm::VendorName() = m_vendor;
        kelm::ApplicationName() = m_application;
        std::error_code ignored;
        // The error_code form does not throw on a failed removal; an exception leaving a
        // destructor would end the whole test program.
        fs::remove_all(m_config, ignored);
    }

    fs::path logFolder() const { return m_config / "KELM" / "PXRigHost" / "log"; }

private:
    kelm::String m_vendor;
    kelm::String m_application;
    fs::path m_config;
    // Must stay declared after m_config: members are initialised in declaration order, and this
    // one takes its value from that path.
    testsupport::ScopedEnv m_env;
};

using HostLog = HostFolders;

// The lines of a log file, each ended by "\r\n".
std::size_t lineCount(const fs::path& path)
{
    const std::string bytes = testsupport::readFile(path);
    std::size_t count = 0;
    // The search resumes behind the pair just found, and a tail without "\r\n" is not counted:
    // "a\r\nb" gives 1.
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++count;
    return count;
}

} // namespace

TEST_F(HostLog, NameInTheHostsLogFolder)
{
    const kelm::String path = righost::logFileName();
    const fs::path file = kelm::fsPath(path);
    EXPECT_EQ(file.parent_path(), logFolder());
    EXPECT_TRUE(fs::is_directory(logFolder()));
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(\d{8}T\d{6}-\d{1,5}\.log)")))
        << file.filename();
    // Asking for a name creates the folder but not the file.
    EXPECT_FALSE(fs::exists(file));
}

// The random numbers are rand()'s: with the same seed the first draw names the same file, so a
// name already there, a dangling link included, is drawn again.
TEST_F(HostLog, ATakenNameIsDrawnAgain)
{
    std::srand(42);
    const fs::path first = kelm::fsPath(righost::logFileName());
    testsupport::writeFile(first, "an earlier run");
    // Seeding again replays the draws from the start, so the first one meets the file just
    // written.
    std::srand(42);
    const fs::path second = kelm::fsPath(righost::logFileName());
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(second));

    // fs::exists() follows links and answers false for a dangling one, so that test alone would
    // take this name for free.
    fs::create_symlink(logFolder() / "nowhere", second);
    std::srand(42);
    const fs::path third = kelm::fsPath(righost::logFileName());
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
}

TEST_F(HostLog, TheLogHasNoSizeLimit)
{
    // Starts without a logger, so the one written to below is the one openHostLog() installs.
    testsupport::ScopedLogger restore(nullptr);
    const fs::path path = kelm::fsPath(righost::openHostLog());
    const std::string text(1000, 'x');
    constexpr int Lines = 2500;   // about 2.6 MiB
    for (int i = 0; i < Lines; ++i)
        Logger::instance()->log(Level::Info, i, " ", text);
    // The file is measured while the log is still open, so buffered lines must have reached it by
    // then.
    Logger::instance()->log(Level::Error, "last");   // an Error flushes at once
    EXPECT_GT(fs::file_size(path), 2u * 1048576u);
    // The 2500 lines and the last one are all in the same file: none was dropped or moved to
    // another.
    EXPECT_EQ(lineCount(path), static_cast<std::size_t>(Lines + 1));
    const std::string bytes = testsupport::readFile(path);
    EXPECT_NE(bytes.find("<Error> :last\r\n"), std::string::npos);
}

TEST_F(HostLog, AFolderThatCannotBeMadeFailsTheOpen)
{
    testsupport::ScopedLogger restore(nullptr);
    // Two levels above config/KELM/PXRigHost/log is config/KELM, where a plain file now blocks the
    // creation of the folders below it.
    const fs::path vendor = logFolder().parent_path().parent_path();
    fs::create_directories(vendor.parent_path());
    testsupport::writeFile(vendor, "a file where the folder goes");
    try {
        righost::openHostLog();
        ADD_FAILURE() << "opened a log";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to open log file stream");
    }
    // A failed open must not leave a logger installed.
    EXPECT_FALSE(Logger::exists());
}

namespace {

// Holds the logger's line lock from another thread while a line is being written.
class HeldPolicy : public kelm::logging::LoggerPolicy
{
public:
    void write(const std::string&) override
    {
        // Tells the test that the writer is inside write(); the loop then keeps it there until
        // release is set.
        entered.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void flush() override { flushes.fetch_add(1); }

    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<int> flushes{0};
};

} // namespace

TEST(HostCrashCallback, FlushesWithoutEverWaiting)
{
    EXPECT_TRUE(righost::crashFlushLog(nullptr));   // no logger: nothing to do

    auto policy = std::make_unique<HeldPolicy>();
    // Taken before the move: ownership passes to the logger, but the policy object stays where it
    // is.
    HeldPolicy& held = *policy;
    testsupport::ScopedLogger installed(std::make_unique<Logger>(std::move(policy), 0, 0));
    EXPECT_TRUE(righost::crashFlushLog(nullptr));
    EXPECT_EQ(held.flushes.load(), 1);

    std::thread writer([] { Logger::instance()->log(Level::Info, "in the middle of a line"); });
    // Without this wait the callback could run before the writer holds the lock, and would then
    // flush.
    while (!held.entered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(righost::crashFlushLog(nullptr));   // returns at once, flushing nothing
    EXPECT_EQ(held.flushes.load(), 1);
    // Must come before join(), which would otherwise wait for ever on the loop in write().
    held.release.store(true);
    writer.join();
}
