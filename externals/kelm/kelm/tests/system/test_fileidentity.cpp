#include "system/kelm_fileidentity.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void makeFile(const fs::path& path)
{
    std::ofstream(path) << "x";
}

TEST(FileIdentity, OnlyTheFileRecordedIsRemoved)
{
    const testsupport::TempDir dir;
    const fs::path path = dir / "server.sock";
    EXPECT_FALSE(kelm::fileIdentityAt(path.string()));

    makeFile(path);
    const std::optional<kelm::FileIdentity> first = kelm::fileIdentityAt(path.string());
    ASSERT_TRUE(first);
    EXPECT_EQ(kelm::fileIdentityAt(path.string()), first);

    // Another file put at the path later, while the first is still open elsewhere so that its
    // inode cannot be handed to the newcomer: it is not the recorded one and stays.
    const fs::path held = dir / "held";
    fs::rename(path, held);
    makeFile(path);
    EXPECT_NE(kelm::fileIdentityAt(path.string()), first);
    EXPECT_FALSE(kelm::removeIfSameFile(path.string(), *first));
    EXPECT_TRUE(fs::exists(path));

    // The recorded file where it is now goes; nothing there is no removal.
    EXPECT_TRUE(kelm::removeIfSameFile(held.string(), *first));
    EXPECT_FALSE(fs::exists(held));
    EXPECT_FALSE(kelm::removeIfSameFile(held.string(), *first));
}

TEST(FileIdentity, ALinkIsItselfNotItsTarget)
{
    const testsupport::TempDir dir;
    const fs::path target = dir / "target";
    const fs::path link = dir / "link";
    makeFile(target);
    fs::create_symlink(target, link);
    const std::optional<kelm::FileIdentity> ofTarget = kelm::fileIdentityAt(target.string());
    ASSERT_TRUE(ofTarget);
    EXPECT_NE(kelm::fileIdentityAt(link.string()), ofTarget);
    EXPECT_FALSE(kelm::removeIfSameFile(link.string(), *ofTarget));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(link));
}

// What a write to a name would replace is decided by the file system, not by the names: two
// names of one file (what a case-blind file system makes of "Track" and "TRACK", here a hard
// link) replace nothing of another's, two files that differ only in letter case are two.
TEST(FileIdentity, ReplacingAnotherFileIsTheFileSystemsAnswer)
{
    const testsupport::TempDir dir;
    const fs::path own = dir / "Track";
    const fs::path other = dir / "TRACK";
    makeFile(own);
    const fs::path sameFile = dir / "track";
    fs::create_hard_link(own, sameFile);
    const fs::path link = dir / "link";
    fs::create_symlink(own, link);
    struct Case
    {
        fs::path target;
        fs::path own;
        bool replaces;
    } cases[] = {
        {dir / "nothing", own, false},
        {own, own, false},
        {sameFile, own, false},
        {other, own, false},   // not made yet
        {link, own, true},     // the link itself would go
        {own, fs::path(), true},
        {own, dir / "gone", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::replacesOtherFile(c.target.string(), c.own.string()), c.replaces) << c.target << " " << c.own;
    makeFile(other);
    EXPECT_TRUE(kelm::replacesOtherFile(other.string(), own.string()));
}

} // namespace
