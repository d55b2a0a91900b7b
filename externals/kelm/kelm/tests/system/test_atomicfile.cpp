/*
 * Checks AtomicFileWriter against real files in a temporary folder. The writer goes through open,
 * write and commit: open creates a temporary file next to the target, write fills it, and commit
 * renames it over the target, so a reader sees either the old content or the new. Each step
 * returns 0 or an errno value. A writer that is destroyed without a commit takes its temporary
 * file with it, which is why the tests list the folder's entries at the end. writeFileAtomically
 * does the whole sequence in one call.
 */
#include "system/kelm_atomicfile.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

using kelm::AtomicFileWriter;
using testsupport::folderEntries;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

using Names = std::vector<std::string>;

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. stat
// follows links, so for a link this is the mode of its target.
mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

int writeText(AtomicFileWriter& writer, const std::string& text)
{
    return writer.write(text.data(), text.size());
}

} // namespace

TEST(AtomicFileWriter, OldContentStaysCompleteUntilCommit)
{
    const testsupport::TempDir dir;
    writeFile(dir / "f", "old content");
    // With a umask of 022 a new file would get 0640 only by being told to, as the default is 0644.
    // The mode must therefore be carried over from the old file.
    ASSERT_EQ(::chmod((dir / "f").c_str(), 0640), 0);

    AtomicFileWriter writer;
    ASSERT_EQ(writer.open(kelm::pathFromFs(dir / "f")), 0);
    ASSERT_EQ(writeText(writer, "new"), 0);
    EXPECT_EQ(readFile(dir / "f"), "old content");
    // The second entry is the temporary file. Being in the same folder keeps the final rename
    // within one file system.
    EXPECT_EQ(folderEntries(dir.path()).size(), 2u);

    ASSERT_EQ(writer.commit(), 0);
    EXPECT_EQ(readFile(dir / "f"), "new");
    EXPECT_EQ(modeOf(dir / "f"), 0640u);
    EXPECT_EQ(folderEntries(dir.path()), Names{"f"});
}

TEST(AtomicFileWriter, NewFileTakesTheDefaultModeAndDiscardLeavesNothing)
{
    const testsupport::TempDir dir;
    // With a umask of 022 this gives 0644.
    const mode_t expected = 0666 & ~kelm::processUmask();
    EXPECT_EQ(kelm::writeFileAtomically(kelm::pathFromFs(dir / "n"), "x", 1), 0);
    EXPECT_EQ(readFile(dir / "n"), "x");
    EXPECT_EQ(modeOf(dir / "n"), expected);

    {
        // The block ends without a commit, so the destructor has to remove the temporary file.
        AtomicFileWriter writer;
        ASSERT_EQ(writer.open(kelm::pathFromFs(dir / "gone")), 0);
        ASSERT_EQ(writeText(writer, "never placed"), 0);
    }
    EXPECT_EQ(folderEntries(dir.path()), Names{"n"});
}

TEST(AtomicFileWriter, LinksAreFollowedUnlessAskedOtherwise)
{
    const testsupport::TempDir dir;
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "file", "old");
    fs::create_symlink("real/file", dir / "link");

    ASSERT_EQ(kelm::writeFileAtomically(kelm::pathFromFs(dir / "link"), "through", 7), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(readFile(dir / "real" / "file"), "through");
    EXPECT_EQ(folderEntries(dir / "real"), Names{"file"});

    // Now the rename replaces the link itself, and the file it pointed to keeps the text of the
    // first write.
    AtomicFileWriter writer({.followLink = false});
    ASSERT_EQ(writer.open(kelm::pathFromFs(dir / "link")), 0);
    ASSERT_EQ(writeText(writer, "itself"), 0);
    ASSERT_EQ(writer.commit(), 0);
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(readFile(dir / "link"), "itself");
    EXPECT_EQ(readFile(dir / "real" / "file"), "through");
}

TEST(AtomicFileWriter, RefusalsCreateNothing)
{
    const testsupport::TempDir dir;
    fs::create_directory(dir / "folder");
    writeFile(dir / "kept", "kept");
    // The last target ends in a separator, because joining an empty path adds one. open itself
    // must refuse each of these, and a commit on the unopened writer then gives EBADF.
    struct Case
    {
        fs::path target;
        int error;
    } cases[] = {
        {dir / "missing" / "f", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "folder" / "", EISDIR},
    };
    for (const Case& c : cases) {
        AtomicFileWriter writer;
        EXPECT_EQ(writer.open(kelm::pathFromFs(c.target)), c.error) << c.target;
        EXPECT_FALSE(writer.isOpen());
        EXPECT_EQ(writer.commit(), EBADF);
    }

    // An existing target does not stop open in this mode; commit is where it is refused. The
    // temporary file must be gone right after that, while the writer is still alive.
    AtomicFileWriter exclusive({.replace = false});
    ASSERT_EQ(exclusive.open(kelm::pathFromFs(dir / "kept")), 0);
    ASSERT_EQ(writeText(exclusive, "other"), 0);
    EXPECT_EQ(exclusive.commit(), EEXIST);
    EXPECT_EQ(readFile(dir / "kept"), "kept");
    EXPECT_EQ(folderEntries(dir.path()), (Names{"folder", "kept"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(AtomicFileWriter, FailedRenameLeavesTheTargetAndNoTemporaryFile)
{
    const testsupport::TempDir dir;
    writeFile(dir / "f", "old");
    AtomicFileWriter writer;
    ASSERT_EQ(writer.open(kelm::pathFromFs(dir / "f")), 0);
    ASSERT_EQ(writeText(writer, "new"), 0);
    // The temporary file disappears under the writer: only the final rename can fail.
    fs::remove(writer.temporaryPath());
    EXPECT_EQ(writer.commit(), ENOENT);
    EXPECT_EQ(readFile(dir / "f"), "old");
    EXPECT_EQ(folderEntries(dir.path()), Names{"f"});
}

TEST(AtomicFileWriter, RelativeLinkChainsResolveFromTheirOwnFolders)
{
    const testsupport::TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    writeFile(dir / "b" / "file", "old");
    // An unusual mode shows that permissions come from the file at the end of the chain.
    ASSERT_EQ(::chmod((dir / "b" / "file").c_str(), 0604), 0);
    // A relative link names its target from the link's folder; a chain is followed to its end.
    fs::create_symlink("../b/file", dir / "a" / "link");
    // The chain leads to a/link, whose "../b/file" counts from a and so means b/file. Resolved
    // from the top folder it would point outside the test's folder.
    fs::create_symlink("a/link", dir / "chain");
    ASSERT_EQ(kelm::writeFileAtomically(kelm::pathFromFs(dir / "chain"), "new", 3), 0);
    EXPECT_EQ(readFile(dir / "b" / "file"), "new");
    EXPECT_EQ(modeOf(dir / "b" / "file"), 0604u);
    EXPECT_TRUE(fs::is_symlink(dir / "chain"));
    EXPECT_TRUE(fs::is_symlink(dir / "a" / "link"));
    EXPECT_EQ(folderEntries(dir / "a"), Names{"link"});
    EXPECT_EQ(folderEntries(dir / "b"), Names{"file"});
}
