/*
 * Checks that a save to a path either puts a complete new file in place or leaves the old one as
 * it was, with no stray entry in the folder. The first test makes a save fail part way in a child
 * process, carries its status and error text back as one string, and then repeats the save in the
 * parent without the limit. The second saves over a read-only file and through symbolic links, and
 * compares links, mode and folder listings with their state before the save, and the reopened tree
 * with the store.
 */
#include "test_ob5_child.h"
#include "test_ob5_persist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ob5test;

namespace {

// Result of the save as the parent sees it; the defaults stay when the child gives no usable
// report.
struct ChildReport
{
    int32_t status = -1;
    std::string text;
};

// Saves in a child process that may write no file beyond 4 KiB, the way a full disk
// stops a write half way; the child reports the status and the error text.
ChildReport saveUnderFileSizeLimit(OB5_Session session, const std::wstring& path)
{
    // Status and text cross the process border as one string, the number first. A number holds no
    // newline, so the first newline is the border even if the error text has several lines:
    // "7\nab\ncd" splits into 7 and "ab\ncd".
    const std::optional<std::string> child = ob5test::runUnderFileSizeLimit(4096, [&] {
        const OB5_Location to = fileLocation(path);
        const int32_t status = OB5_save(session, &to, nullptr, 0);
        return std::to_string(status) + "\n" + OB5_lastErrorString(session);
    });
    if (!child)
        return {};
    const std::string& report = *child;
    const size_t newline = report.find('\n');
    if (newline == std::string::npos)
        return {};
    return {std::stoi(report.substr(0, newline)), report.substr(newline + 1)};
}

// Follows links, so a link yields the mode of the file it leads to. The mask drops the file type
// and keeps the permission, set-id and sticky bits. If stat fails, the expectation records it and
// the zeroed struct gives 0.
mode_t permissions(const fs::path& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace

TEST(Ob5PersistAtomicSave, AWriteThatFailsHalfWayLeavesTheOldFileAndNoTemporaryFile)
{
    const testsupport::TempDir dir;
    const fs::path file = dir / "setup.ob5";
    const std::wstring path = file.wstring();
    const Store store;
    appendNamed(store.root(), kTidGauge, "saved before");
    const OB5_Location to = fileLocation(path);
    ASSERT_EQ(OB5_save(store.session(), &to, nullptr, 0), 0) << store.error();
    // Differs from the 0644 a new file gets under the common umask 022, so the mode check after
    // the second save can tell a kept mode from a default one.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const Bytes before = fileBytes(file);

    // 65536 bytes of content against a limit of 4096, added after the old bytes were read for the
    // later comparison.
    const Bytes large = patterned(64 * 1024, 1);
    OB5_setValue(appendNamed(store.root(), kTidGauge, "too large"), kVidData, large.data(), large.size());
    const ChildReport report = saveUnderFileSizeLimit(store.session(), path);
    EXPECT_EQ(report.status, OB5_E_FILE);
    EXPECT_NE(report.text.find("OB5_save: could not save \"" + file.string() + "\""), std::string::npos)
        << report.text;
    // The system's text for EFBIG, the error of a write beyond the file size limit, so the message
    // must carry the real cause and not just the path.
    EXPECT_NE(report.text.find("File too large"), std::string::npos) << report.text;
    EXPECT_TRUE(fileBytes(file) == before) << "the old file is untouched";
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"setup.ob5"}) << "no temporary file is left";

    // The limit held only in the child, so the same store and location must now save.
    ASSERT_EQ(OB5_save(store.session(), &to, nullptr, 0), 0) << store.error();
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640)) << "the new file keeps the mode";
    const Store reopened;
    ASSERT_EQ(OB5_open(reopened.session(), &to, nullptr, 0), 0) << reopened.error();
    EXPECT_TRUE(dump(reopened.root()) == dump(store.root()));
}

TEST(Ob5PersistAtomicSave, SavesThroughLinksAndOverReadOnlyFilesKeepLinksAndModes)
{
    const Store store;
    appendNamed(store.root(), kTidGauge, "saved");
    struct Case
    {
        const char* name;
        std::string savedAs;  // relative to the case's folder
        std::string realFile; // where the bytes must end up
        mode_t mode;
        std::vector<std::pair<std::string, std::string>> links; // link -> its target text
    } cases[] = {
        {"a read-only file", "a/setup.ob5", "a/setup.ob5", 0444, {}},
        {"a link into another folder", "a/link.ob5", "b/real.ob5", 0600, {{"a/link.ob5", "../b/real.ob5"}}},
        {"a chain of two links", "a/second.ob5", "b/real.ob5", 0640,
         {{"a/first.ob5", "../b/real.ob5"}, {"a/second.ob5", "first.ob5"}}},
    };
    // Each case gets its own folder. The old content is written before the chmod, because mode
    // 0444 would stop an ordinary user from writing it afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        testsupport::writeFile(dir / c.realFile, "old content");
        ASSERT_EQ(::chmod((dir / c.realFile).c_str(), c.mode), 0);
        for (const auto& [link, to] : c.links)
            fs::create_symlink(to, dir / link);
        // Taken once the links exist, so they count as expected entries. Both folders are listed,
        // since a leftover could lie beside the link or beside the real file.
        const std::vector<std::string> before[] = {testsupport::folderEntries(dir / "a"), testsupport::folderEntries(dir / "b")};

        ASSERT_EQ(saveFile(store.session(), dir / c.savedAs), 0) << store.error();
        for (const auto& [link, to] : c.links)
            EXPECT_EQ(fs::read_symlink(dir / link), fs::path(to)) << "the link is kept";
        EXPECT_EQ(permissions(dir / c.realFile), c.mode);
        EXPECT_EQ(testsupport::folderEntries(dir / "a"), before[0]) << "no temporary file is left";
        EXPECT_EQ(testsupport::folderEntries(dir / "b"), before[1]) << "no temporary file is left";
        const Store reopened;
        // Opens the real file directly, not through the link, to prove that the store's bytes
        // replaced "old content" there.
        ASSERT_EQ(openFile(reopened.session(), dir / c.realFile), 0) << reopened.error();
        EXPECT_EQ(dump(reopened.root()), dump(store.root()));
    }
}
