// The designer's temporary folder: where it is, what may stand at its name, and the problems
// the start-up check reports for each answer the system can give.
#include "document/setup_tempfolder.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "system/kelm_mounttable.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const std::string Invalid = "Base temporary folder path is invalid or inaccessible:\n";
const std::string NoSubFolder = "Could not create temporary sub folder.";
const std::string NotWritable = "Temporary folder is not writable.";
const std::string NoQuery = "Could not query free space in folder.";
const std::string LowSpace = "Temporary folder has less than the recommended 2GB of free space.";
const std::string NotFixed =
    "Temporary folder does not appear to be on a fixed disk.\nIt is recommended that you use a fast, fixed local disk.";

// Gives each test a base folder of its own through the configured setting. That setting outlives a
// test, so the value found at the start is put back at the end; otherwise later tests would be
// pointed at the folder of a finished one.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedBase = configuredTempBaseFolderSetting();
        setConfiguredTempBaseFolderSetting(base());
    }
    void TearDown() override { setConfiguredTempBaseFolderSetting(m_savedBase); }

    kelm::String base() const { return kelm::String(m_base.path().string()); }
    // Only names the folder, whereas tempFolderPath() also makes it, so a test can plant something
    // at the name first.
    fs::path subFolder() const { return m_base.path() / tempSubFolderName().ToStdString(); }

    // Every answer good unless a case changes it.
    struct Answers
    {
        bool writable = true;
        std::optional<std::uint64_t> freeBytes = RecommendedTempFreeBytes;
        int driveType = kelm::DriveType::Fixed;
    };
    // The lambdas capture by value, so each holds its own copy of the answers and a temporary such
    // as queries({}) may end first. The asked pointer is copied too, but not what it points to:
    // that string must outlive the returned queries.
    static TempFolderQueries queries(const Answers& answers, kelm::String* asked = nullptr)
    {
        return {
            .isWritable =
                [=](const kelm::String& folder) {
                    if (asked)
                        *asked = folder;
                    return answers.writable;
                },
            .freeBytes = [=](const kelm::String&) { return answers.freeBytes; },
            .driveType = [=](const kelm::String&) { return answers.driveType; },
        };
    }

    testsupport::TempDir m_base;
    kelm::String m_savedBase;
};

TEST_F(TempFolderTest, TheFolderIsAPrivateSubFolderOfTheConfiguredBase)
{
    const kelm::String folder = tempFolderPath();
    EXPECT_EQ(fs::path(folder.ToStdString()), subFolder());
    // The effective user id in the name keeps users who share one base folder from meeting at the
    // same sub folder.
    EXPECT_THAT(tempSubFolderName().ToStdString(),
                StartsWith("KSMTMP-CD9A7FEB-30B2-4506-9CF4-3CD5626BD0B6-" + std::to_string(::geteuid())));
    struct stat status {};
    // lstat does not follow a link, so the mode read is that of the entry itself.
    ASSERT_EQ(::lstat(subFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    const std::string name = makeTempFileName(L"setup").ToStdString();
    EXPECT_EQ(fs::path(name).parent_path(), subFolder());
    EXPECT_THAT(fs::path(name).filename().string(), StartsWith("setup-"));
    EXPECT_THAT(name, EndsWith(".tmp"));
    EXPECT_NE(makeTempFileName(L"setup"), makeTempFileName(L"setup"));
}

TEST_F(TempFolderTest, WhatStandsAtTheFolderNameMustBeOurPrivateFolder)
{
    // A folder of ours that others may enter is closed to them.
    fs::create_directory(subFolder());
    // Opens the folder to 0755; the call below must bring it back to 0700 and still return the
    // path.
    fs::permissions(subFolder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(fs::path(tempFolderPath().ToStdString()), subFolder());
    EXPECT_EQ(fs::status(subFolder()).permissions() & fs::perms::mask, fs::perms::owner_all);
    fs::remove(subFolder());

    // Anything else is refused: the folder is then missing.
    testsupport::TempDir elsewhere;
    // The link leads to a real directory made by this user, so only a look at the entry itself can
    // tell it from a proper folder.
    fs::create_directory_symlink(elsewhere.path(), subFolder());
    EXPECT_TRUE(tempFolderPath().empty());
    EXPECT_THROW(makeTempFileName(L"setup"), kelm::Exception);
    // Both temporary directories are made the same way, so equal modes show that the refusal did
    // not change the link's target.
    EXPECT_EQ(fs::status(elsewhere.path()).permissions() & fs::perms::mask,
              fs::status(m_base.path()).permissions() & fs::perms::mask);
    fs::remove(subFolder());

    testsupport::writeFile(subFolder(), "a file");
    EXPECT_TRUE(tempFolderPath().empty());
    EXPECT_THAT(checkTemporaryFolder(queries({})).ToStdString(), HasSubstr(NoSubFolder));
}

// Only root can hand a folder to another user; CI runs the tests as root.
TEST_F(TempFolderTest, AFolderOfAnotherUserAtTheNameIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder that another user owns needs root";
    constexpr uid_t Nobody = 65534;
    fs::create_directory(subFolder());
    // The mode is already the private one, which leaves the owner as the only reason to refuse.
    fs::permissions(subFolder(), fs::perms::owner_all);
    ASSERT_EQ(::chown(subFolder().c_str(), Nobody, Nobody), 0);

    EXPECT_TRUE(tempFolderPath().empty());
    EXPECT_THROW(makeTempFileName(L"setup"), kelm::Exception);
    struct stat status {};
    ASSERT_EQ(::lstat(subFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, Nobody);
    EXPECT_EQ(checkTemporaryFolder(queries({})).ToStdString(), NoSubFolder);
}

// Every message goes to the translation hook whole, with its empty line, so a catalogue
// keyed by the exact text finds it; the configured folder's text is the user's, not ours.
TEST_F(TempFolderTest, MessagesPassThroughTheTranslationHook)
{
    testsupport::TempDir system;
    // The configured base below is a plain file, so the check falls back to the system folder;
    // TMPDIR keeps that inside this test.
    const testsupport::ScopedEnv tmpdir("TMPDIR", system.path().string());
    testsupport::writeFile(m_base / "file", "not a folder");
    const std::string configured = (m_base / "file").string();
    setConfiguredTempBaseFolderSetting(kelm::String(configured));
    kelm::textHookInstance().install(nullptr, [](void*, const kelm::String& text) -> kelm::String {
        return L"<" + text + L">";
    });

    const std::string problems =
        checkTemporaryFolder(queries({.writable = false, .freeBytes = std::nullopt, .driveType = 4})).ToStdString();
    // The hook is shared beyond this test, so it comes off before the comparison and before later
    // tests build messages.
    kelm::textHookInstance().remove();

    // The brackets show what reached the hook: the path and its blank line stay outside, while the
    // other messages carry theirs inside. The last blank line stays in the report here, within its
    // bracket, whereas without a hook the report ends at the text, as the next test expects.
    EXPECT_EQ(problems, "<" + Invalid + ">" + configured + "\n\n<" + NotWritable + "\n\n><" + NoQuery + "\n\n><" +
                            LowSpace + "\n\n><" + NotFixed + "\n\n>");
}

TEST_F(TempFolderTest, EachFailedTestAddsItsMessageInOrder)
{
    struct Case
    {
        const char* what;
        Answers answers;
        std::string expected;
    };
    // The limit is decimal and inclusive: 2,000,000,000 bytes give no message, 1,999,999,999 give
    // the low-space one. A missing answer also counts as too little space and yields two messages.
    // Blank lines stand between messages, not after the last.
    const Case cases[] = {
        {"all good", {}, ""},
        {"exactly the recommended space", {.freeBytes = 2'000'000'000}, ""},
        {"one byte less", {.freeBytes = 1'999'999'999}, LowSpace},
        {"no free-space answer", {.freeBytes = std::nullopt}, NoQuery + "\n\n" + LowSpace},
        {"removable disk", {.driveType = kelm::DriveType::Removable}, NotFixed},
        {"not writable", {.writable = false}, NotWritable},
        {"everything",
         {.writable = false, .freeBytes = std::nullopt, .driveType = 4},
         NotWritable + "\n\n" + NoQuery + "\n\n" + LowSpace + "\n\n" + NotFixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkTemporaryFolder(queries(c.answers)).ToStdString(), c.expected);
    }
}

TEST_F(TempFolderTest, AnUnusableConfiguredFolderIsReportedAndTheSystemFolderTested)
{
    testsupport::TempDir system;
    const testsupport::ScopedEnv tmpdir("TMPDIR", system.path().string());
    // A path below a plain file can't be created, even by root.
    testsupport::writeFile(m_base / "file", "not a folder");
    const std::string configured = (m_base / "file" / "sub").string();
    setConfiguredTempBaseFolderSetting(kelm::String(configured));

    EXPECT_TRUE(configuredTempBaseFolder().empty());
    kelm::String asked;
    // The recorded folder is what shows which folder was tested, since the answers are good for
    // either one.
    const std::string problems = checkTemporaryFolder(queries({}, &asked)).ToStdString();

    EXPECT_EQ(problems, Invalid + configured);
    EXPECT_EQ(fs::path(asked.ToStdString()).lexically_normal(),
              (system.path() / tempSubFolderName().ToStdString()).lexically_normal());
}

TEST_F(TempFolderTest, WithoutAConfiguredFolderTheSystemFolderIsUsedSilently)
{
    testsupport::TempDir system;
    const testsupport::ScopedEnv tmpdir("TMPDIR", system.path().string());
    // An empty setting means that no folder was chosen, which unlike an unusable path is not a
    // problem to report.
    setConfiguredTempBaseFolderSetting(kelm::String());

    kelm::String asked;
    EXPECT_EQ(checkTemporaryFolder(queries({}, &asked)), kelm::String());
    EXPECT_EQ(fs::path(asked.ToStdString()).lexically_normal(),
              (system.path() / tempSubFolderName().ToStdString()).lexically_normal());
}

TEST_F(TempFolderTest, AMissingConfiguredFolderIsCreated)
{
    // Two levels are missing, so making only the last one would not be enough.
    const fs::path configured = m_base / "made" / "here";
    setConfiguredTempBaseFolderSetting(kelm::String(configured.string()));
    EXPECT_EQ(fs::path(tempBaseFolder().ToStdString()), configured);
    EXPECT_TRUE(fs::is_directory(configured));
    EXPECT_EQ(checkTemporaryFolder(queries({})), kelm::String());
}

} // namespace
