// The clean-up of the temporary folder at start-up, in the test's sandbox.
#include "app_instancelock.h"
#include "app_tempfiles.h"

#include "document/setup_tempfolder.h"

#include "testsupport.h"
#include "test_logcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using kelm::String;
using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

class TempFilesTest : public testing::Test
{
protected:
    TempFilesTest() : m_lock(String::fromUtf8(m_lockFolder.path().string())) {}

    static fs::path trashFiles() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files"; }

    testsupport::TempDir m_lockFolder;
    app::InstanceLock m_lock;
    apptest::LogCapture m_log;
};

TEST_F(TempFilesTest, TheFolderWithItsFilesGoesToTheTrashOrAway)
{
    const fs::path folder = tempFolderPath().toUtf8();
    ASSERT_FALSE(folder.empty());
    testsupport::writeFile(folder / "a.tmp", "a");
    fs::create_directories(folder / "inner");
    testsupport::writeFile(folder / "inner" / "b.tmp", "b");

    app::deleteTempFiles(m_lock);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_THAT(m_log.text(), HasSubstr("APP_DeleteTempFiles"));
    // Where the trash took it, the files are there with it.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(trashFiles(), error)) {
        if (entry.path().filename().string().starts_with(folder.filename().string())) {
            EXPECT_TRUE(fs::exists(entry.path() / "inner" / "b.tmp"));
        }
    }
    EXPECT_TRUE(m_lock.held());
}

TEST_F(TempFilesTest, AnotherInstanceKeepsTheFolder)
{
    const fs::path folder = tempFolderPath().toUtf8();
    testsupport::writeFile(folder / "in-use.tmp", "x");
    // The other instance: a second open of the lock file, as another process holds it.
    const int other = ::open((m_lockFolder / "KelmScreenMillMutex").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    app::deleteTempFiles(m_lock);
    ::close(other);
    EXPECT_TRUE(fs::exists(folder / "in-use.tmp"));
    EXPECT_THAT(m_log.text(), HasSubstr("another instance may use"));

    // Without an instance lock at all nothing is removed either.
    app::InstanceLock none{String()};
    app::deleteTempFiles(none);
    EXPECT_TRUE(fs::exists(folder / "in-use.tmp"));
}

TEST_F(TempFilesTest, NoFolderRemovesNothing)
{
    // A link at the folder's name: no temporary folder, and the link's target stays.
    const fs::path folder = tempFolderPath().toUtf8();
    fs::remove_all(folder);
    const testsupport::TempDir target;
    testsupport::writeFile(target / "keep", "k");
    fs::create_directory_symlink(target.path(), folder);
    ASSERT_TRUE(tempFolderPath().empty());
    app::deleteTempFiles(m_lock);
    EXPECT_TRUE(fs::exists(target / "keep"));
    EXPECT_TRUE(fs::is_symlink(folder));
    EXPECT_THAT(m_log.text(), HasSubstr("APP_DeleteTempFiles"));
    fs::remove(folder);
}

TEST_F(TempFilesTest, AFolderThatVanishedRaisesNothing)
{
    const fs::path folder = tempFolderPath().toUtf8();
    fs::remove_all(folder);
    EXPECT_NO_THROW(app::deleteTempFiles(m_lock));
}

TEST_F(TempFilesTest, AProblemOfTheFolderIsLogged)
{
    EXPECT_FALSE(app::showTemporaryFolderProblem(nullptr, L"/t", L"Not writable"));
    EXPECT_THAT(m_log.text(), HasSubstr("OnTempDirError: /t : Not writable"));
}

} // namespace
