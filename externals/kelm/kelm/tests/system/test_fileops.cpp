/*
 * Runs the file operations on real files and checks both the returned answer and what is left on
 * disk: content, mode, times and the names in the folder. Small guard classes change process-wide
 * state such as the umask, the file size limit or the way files are moved, and undo it at the end
 * of their scope. makeTree and expectTreeCopy belong together: the first builds a folder tree and
 * the second checks a copy of it. Tests that need a second file system or a desktop trash find out
 * first whether there is one and skip themselves otherwise.
 */
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using kelm::String;
using kelm::StringList;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

String pathOf(const fs::path& path)
{
    return kelm::pathFromFs(path);
}

// Uses lstat, so a link is described itself and not the file it points at. A failure is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value, and the caller then
// gets a zeroed record.
struct stat statOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

mode_t modeOf(const fs::path& path)
{
    // The mask removes the file type, which shares the field with the permission bits.
    return statOf(path).st_mode & 07777;
}

void setMode(const fs::path& path, mode_t mode)
{
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// 2001-09-09 01:46:40 UTC, far from now, with a fraction that must survive.
constexpr timespec OldTime{1000000000, 123456789};

void setOldTimes(const fs::path& path)
{
    const std::array<timespec, 2> times{OldTime, OldTime};
    // Without the flag, the times of a link's target would be changed instead of the link's own.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW), 0) << path;
}

bool isOldTime(const timespec& time)
{
    // The nanoseconds count too, so a copy that keeps just whole seconds does not pass.
    return time.tv_sec == OldTime.tv_sec && time.tv_nsec == OldTime.tv_nsec;
}

using Names = std::vector<std::string>;

// Sets the process's umask for a scope.
class ScopedUmask
{
public:
    // umask returns the previous mask, which is the only way to learn it, so setting and saving
    // happen in one step. The mask belongs to the whole process.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    // A copy would restore the old mask a second time, possibly in the middle of another scope.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

// A folder on another file system than the sandbox (the shared-memory file system), or
// none when this machine has no such place.
class OtherFileSystemDir
{
public:
    OtherFileSystemDir()
    {
        // Stands for the place where the tests usually work. Its device number is compared with
        // that of the new folder.
        const testsupport::TempDir probe;
        std::string pattern = "/dev/shm/kelm-test-XXXXXX";
        // mkdtemp replaces the X characters in the string itself, so afterwards the string is the
        // folder's name. If it fails, m_path stays empty and available() returns false.
        if (!::mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        // On the same device a plain rename would work, and the tests would not reach the copy
        // between file systems. The folder is given up then, and the machine counts as having no
        // such place.
        if (statOf(*m_path).st_dev == statOf(probe.path()).st_dev)
            release();
    }
    ~OtherFileSystemDir() { release(); }
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;

    // Has to be asked first: operator/ and path() read the optional without checking it.
    bool available() const { return m_path.has_value(); }
    fs::path operator/(const std::string& name) const { return *m_path / name; }
    const fs::path& path() const { return *m_path; }

private:
    // Called from the destructor, hence the form of remove_all that reports errors without
    // throwing. Clearing m_path makes a second call harmless when the constructor has already
    // released the folder.
    void release()
    {
        if (m_path) {
            std::error_code ec;
            fs::remove_all(*m_path, ec);
            m_path.reset();
        }
    }

    std::optional<fs::path> m_path;
};

constexpr const char* NoOtherFileSystem = "no writable /dev/shm on a file system of its own";

// Limits the size of files this process may write, so a copy fails half-way.
class ScopedFileSizeLimit
{
public:
    // The limit applies to all files the process writes, so the tests keep its scope down to the
    // one call under test.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Writing past the limit raises SIGXFSZ, which would end the process. With the signal
        // ignored, the write fails with an error that the code under test can report. This has to
        // come before the limit is lowered.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Lowers the soft limit alone. The hard limit stays, because an ordinary user could not
        // raise it again afterwards.
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // Put back last, after the old limit applies again.
        std::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// 256 KiB, 64 times the limit of 4096 bytes used below, so a copy is well under way when it fails.
const std::string BigContent(256 * 1024, 'b');

// Makes every FileMove take its way between file systems for a scope.
class ForcedMoveAcrossFileSystems
{
public:
    ForcedMoveAcrossFileSystems() { kelm::ForceFileMoveAcrossFileSystemsForTests(true); }
    // Switches the mode off and does not restore an earlier state, so two of these must not be
    // nested.
    ~ForcedMoveAcrossFileSystems() { kelm::ForceFileMoveAcrossFileSystemsForTests(false); }
    ForcedMoveAcrossFileSystems(const ForcedMoveAcrossFileSystems&) = delete;
    ForcedMoveAcrossFileSystems& operator=(const ForcedMoveAcrossFileSystems&) = delete;
};

// A small tree: files at two depths, an empty folder, a link to a file inside the tree and
// a link to a folder outside it.
void makeTree(const fs::path& root, const fs::path& outside)
{
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / "empty");
    fs::create_directories(outside);
    writeFile(root / "top.txt", "top");
    writeFile(root / "sub" / "mid.txt", "mid");
    writeFile(root / "sub" / "deeper" / "low.bin", BigContent);
    writeFile(outside / "keep.txt", "keep");
    // The link's text is relative. A faithful copy of the tree therefore points at its own top.txt
    // and not at the original's.
    fs::create_symlink("top.txt", root / "link-to-top");
    fs::create_symlink(outside, root / "sub" / "link-outside");
    setMode(root / "sub" / "mid.txt", 0640);
    // Set after the content is written, since writing would give the file a new modification time.
    setOldTimes(root / "sub" / "mid.txt");
}

void expectTreeCopy(const fs::path& copy, const fs::path& outside)
{
    EXPECT_EQ(readFile(copy / "top.txt"), "top");
    EXPECT_EQ(readFile(copy / "sub" / "mid.txt"), "mid");
    EXPECT_EQ(readFile(copy / "sub" / "deeper" / "low.bin"), BigContent);
    EXPECT_TRUE(fs::is_directory(copy / "empty"));
    EXPECT_EQ(modeOf(copy / "sub" / "mid.txt"), 0640u);
    EXPECT_TRUE(isOldTime(statOf(copy / "sub" / "mid.txt").st_mtim));
    // ASSERT, because read_symlink throws for something that is not a link. It leaves this helper
    // only, not the test.
    ASSERT_TRUE(fs::is_symlink(copy / "link-to-top"));
    EXPECT_EQ(fs::read_symlink(copy / "link-to-top"), "top.txt");
    ASSERT_TRUE(fs::is_symlink(copy / "sub" / "link-outside"));
    EXPECT_EQ(fs::read_symlink(copy / "sub" / "link-outside"), outside);
    // The outside folder must hold what it held before. A copy or move that followed the link
    // could have changed it.
    EXPECT_EQ(testsupport::folderEntries(outside), Names{"keep.txt"});
}

} // namespace

// --- Creating folders, access bits and times ---------------------------------------------

TEST(CreateDirectories, CreatesMissingParentsAndReportsAFolder)
{
    const testsupport::TempDir dir;
    EXPECT_TRUE(kelm::CreateDirectories(pathOf(dir / "a/b/c")));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // A folder that already exists is a success, so callers need not check beforehand.
    EXPECT_TRUE(kelm::CreateDirectories(pathOf(dir / "a/b/c")));
    // Backslashes separate folders here as well, and one at the end does not matter.
    EXPECT_TRUE(kelm::CreateDirectories(pathOf(dir.path()) + L"\\w\\x\\"));
    EXPECT_TRUE(fs::is_directory(dir / "w/x"));

    writeFile(dir / "file", "");
    // A file at the name is a failure although something exists there: the result promises a
    // folder.
    EXPECT_FALSE(kelm::CreateDirectories(pathOf(dir / "file")));
    EXPECT_FALSE(kelm::CreateDirectories(pathOf(dir / "file/below")));
    EXPECT_FALSE(kelm::CreateDirectories(String()));
}

TEST(SetReadOnly, ClearsEveryWriteBitOrSetsTheOwners)
{
    // The two directions are not opposites. Read-only takes the write bit from everyone, while
    // writable gives it back to the owner alone: 0666 goes to 0444 and from there to 0644. Read
    // and execute bits stay, and 0664 is already writable and does not change.
    const struct
    {
        mode_t before;
        bool readOnly;
        mode_t after;
    } cases[] = {
        {0666, true, 0444}, {0644, true, 0444}, {0755, true, 0555}, {0600, true, 0400},
        {0444, false, 0644}, {0400, false, 0600}, {0664, false, 0664}, {0555, false, 0755},
    };
    const testsupport::TempDir dir;
    const fs::path file = dir / "f";
    writeFile(file, "x");
    for (const auto& c : cases) {
        setMode(file, c.before);
        EXPECT_TRUE(kelm::SetReadOnly(pathOf(file), c.readOnly));
        EXPECT_EQ(modeOf(file), c.after) << std::oct << c.before << (c.readOnly ? " read-only" : " writable");
    }
    EXPECT_FALSE(kelm::SetReadOnly(pathOf(dir / "missing"), true));
}

TEST(EnsurePrivateFolder, MakesOrAcceptsOnlyARealFolderOfOursClosedToOthers)
{
    // With this umask a folder made the ordinary way would get 0755, so the 0700 below must come
    // from the function itself.
    const ScopedUmask mask(022);
    const testsupport::TempDir dir;
    const testsupport::TempDir elsewhere;
    // The link's target would be acceptable on its own, so when the link is refused, it is for
    // being a link.
    setMode(elsewhere.path(), 0700);

    EXPECT_TRUE(kelm::EnsurePrivateFolder(pathOf(dir / "made")));
    EXPECT_EQ(modeOf(dir / "made"), 0700u);
    EXPECT_TRUE(kelm::EnsurePrivateFolder(pathOf(dir / "made")));
    // Unlike CreateDirectories, this does not make missing parents.
    EXPECT_FALSE(kelm::EnsurePrivateFolder(pathOf(dir / "missing" / "made")));

    // A folder of ours that others may enter: refused, or closed when asked.
    fs::create_directory(dir / "wide");
    setMode(dir / "wide", 0755);
    EXPECT_FALSE(kelm::EnsurePrivateFolder(pathOf(dir / "wide")));
    EXPECT_EQ(modeOf(dir / "wide"), 0755u);
    // The second argument allows the function to narrow the mode of an existing folder. Without it
    // the folder is refused and keeps its 0755.
    EXPECT_TRUE(kelm::EnsurePrivateFolder(pathOf(dir / "wide"), true));
    EXPECT_EQ(modeOf(dir / "wide"), 0700u);

    // Whatever else stands at the name is refused and left as it is, however the name is
    // written: a link to a private folder of ours is still a link.
    writeFile(dir / "file", "x");
    fs::create_directory_symlink(elsewhere.path(), dir / "link");
    // With a separator at the end, the system resolves a link to its folder, so "link/" would look
    // like a real one unless the separators are dropped before the check.
    for (const std::string name : {"file", "link", "link/", "link//"}) {
        SCOPED_TRACE(name);
        // Even with leave to correct the mode, these are refused. The checks after the loop make
        // sure that neither the link nor the folder behind it was touched.
        EXPECT_FALSE(kelm::EnsurePrivateFolder(pathOf(dir.path()) + L"/" + String::fromUtf8(name), true));
    }
    EXPECT_EQ(readFile(dir / "file"), "x");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(modeOf(elsewhere.path()), 0700u);
}

TEST(ResetAccessRights, GivesDefaultModeLessUmask)
{
    const ScopedUmask mask(027);
    const testsupport::TempDir dir;
    writeFile(dir / "f", "x");
    fs::create_directory(dir / "d");
    // The starting modes are narrower than the result, so the test shows that bits are added and
    // not just removed.
    setMode(dir / "f", 0400);
    setMode(dir / "d", 0500);
    EXPECT_TRUE(kelm::ResetAccessRights(pathOf(dir / "f")));
    EXPECT_TRUE(kelm::ResetAccessRights(pathOf(dir / "d")));
    // 0666 less 027 is 0640 for a file, and 0777 less 027 is 0750 for a folder.
    EXPECT_EQ(modeOf(dir / "f"), 0640u);
    EXPECT_EQ(modeOf(dir / "d"), 0750u);
    EXPECT_FALSE(kelm::ResetAccessRights(pathOf(dir / "missing")));
}

TEST(TouchFile, SetsLastWriteTimeOnlyAndNeverCreates)
{
    const testsupport::TempDir dir;
    writeFile(dir / "f", "x");
    setOldTimes(dir / "f");
    kelm::TouchFile(pathOf(dir / "f"));
    // The status is taken before the content is read, as reading may change the access time that
    // is compared below.
    const struct stat st = statOf(dir / "f");
    EXPECT_GT(st.st_mtim.tv_sec, OldTime.tv_sec);
    EXPECT_TRUE(isOldTime(st.st_atim));
    EXPECT_EQ(readFile(dir / "f"), "x");

    // A missing file is passed over silently: the call neither throws nor creates it.
    kelm::TouchFile(pathOf(dir / "missing"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// --- FileMove, FileCopy, FileDelete ----------------------------------------------------------

TEST(FileMove, RenamesWithinAFolderReplacingTheTarget)
{
    const testsupport::TempDir dir;
    writeFile(dir / "a", "new");
    writeFile(dir / "b", "old");
    EXPECT_TRUE(kelm::FileMove(pathOf(dir / "a"), pathOf(dir / "b"), false));
    EXPECT_EQ(readFile(dir / "b"), "new");
    EXPECT_EQ(testsupport::folderEntries(dir.path()), Names{"b"});
}

TEST(FileMove, RefusalsLeaveBothSidesAlone)
{
    const testsupport::TempDir dir;
    writeFile(dir / "src", "data");
    writeFile(dir / "locked", "locked");
    // A rename by itself asks for write access to the folder and not to the file it replaces.
    // Refusing a read-only target is therefore a rule of FileMove and not something the system
    // would do.
    setMode(dir / "locked", 0444);
    fs::create_directory(dir / "folder");

    const fs::path targets[] = {dir / "no-such-folder" / "x", dir / "locked", dir / "folder"};
    for (const fs::path& target : targets) {
        EXPECT_FALSE(kelm::FileMove(pathOf(dir / "src"), pathOf(target), false)) << target;
        // The source is checked after each refusal, because the next target uses the same file.
        EXPECT_EQ(readFile(dir / "src"), "data") << target;
    }
    EXPECT_EQ(readFile(dir / "locked"), "locked");
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_FALSE(kelm::FileMove(pathOf(dir / "missing"), pathOf(dir / "y"), false));
}

TEST(FileMove, ResetAccessGivesTheMovedFileDefaultMode)
{
    const ScopedUmask mask(022);
    const testsupport::TempDir dir;
    writeFile(dir / "private", "x");
    setMode(dir / "private", 0600);
    // With umask 022 the default mode is 0644, wider than the 0600 the file came with.
    EXPECT_TRUE(kelm::FileMove(pathOf(dir / "private"), pathOf(dir / "shared"), true));
    EXPECT_EQ(modeOf(dir / "shared"), 0644u);

    EXPECT_TRUE(kelm::FileMove(pathOf(dir / "shared"), pathOf(dir / "kept"), false));
    EXPECT_EQ(modeOf(dir / "kept"), 0644u);
}

TEST(FileMove, AcrossFileSystemsCopiesContentModeAndTimes)
{
    const OtherFileSystemDir other;
    if (!other.available())
        GTEST_SKIP() << NoOtherFileSystem;
    const testsupport::TempDir dir;
    writeFile(dir / "big", BigContent);
    setMode(dir / "big", 0640);
    setOldTimes(dir / "big");
    writeFile(other / "big", "replaced");
    // When this link is moved, big has already left the folder, so the link dangles. Moving it by
    // following it could not work.
    fs::create_symlink("big", dir / "link");

    EXPECT_TRUE(kelm::FileMove(pathOf(dir / "big"), pathOf(other / "big"), false));
    EXPECT_EQ(readFile(other / "big"), BigContent);
    EXPECT_EQ(modeOf(other / "big"), 0640u);
    EXPECT_TRUE(isOldTime(statOf(other / "big").st_mtim));

    // A link moves as a link, whatever it points at.
    EXPECT_TRUE(kelm::FileMove(pathOf(dir / "link"), pathOf(other / "link"), false));
    ASSERT_TRUE(fs::is_symlink(other / "link"));
    EXPECT_EQ(fs::read_symlink(other / "link"), "big");

    EXPECT_TRUE(fs::is_empty(dir.path()));
    // The exact list also rules out a temporary file left beside the target.
    EXPECT_EQ(testsupport::folderEntries(other.path()), (Names{"big", "link"}));
}

TEST(FileMove, FailedCopyAcrossFileSystemsLeavesSourceAndTarget)
{
    const OtherFileSystemDir other;
    if (!other.available())
        GTEST_SKIP() << NoOtherFileSystem;
    const testsupport::TempDir dir;
    writeFile(dir / "big", BigContent);
    writeFile(other / "big", "old target");
    {
        const ScopedFileSizeLimit limit(4096);
        // The source has 262144 bytes and the limit is 4096, so the copy breaks off early.
        EXPECT_FALSE(kelm::FileMove(pathOf(dir / "big"), pathOf(other / "big"), false));
    }
    EXPECT_EQ(readFile(dir / "big"), BigContent);
    // The old bytes would be lost if the copy were written straight over the target, so the target
    // may change only once the copy is complete.
    EXPECT_EQ(readFile(other / "big"), "old target");
    EXPECT_EQ(testsupport::folderEntries(other.path()), Names{"big"});

    // A folder does not move between file systems.
    fs::create_directory(dir / "folder");
    // A rename handles folders within one file system, but the copy that replaces it between two
    // takes files and links. ShellFileOperation is the call that moves whole trees across.
    EXPECT_FALSE(kelm::FileMove(pathOf(dir / "folder"), pathOf(other / "folder"), false));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

// The copy between file systems on any machine: the target is replaced whole, gets the
// default mode when asked, and nothing of the copy is left beside it.
TEST(FileMove, ForcedAcrossFileSystemsReplacesTheTargetWholeOrNotAtAll)
{
    const ScopedUmask mask(027);
    // Makes the copying path testable on machines without a second file system. Both folders may
    // lie on the same one.
    const ForcedMoveAcrossFileSystems forced;
    const testsupport::TempDir from;
    const testsupport::TempDir to;
    writeFile(from / "big", BigContent);
    setMode(from / "big", 0600);
    writeFile(to / "big", "old target");

    EXPECT_TRUE(kelm::FileMove(pathOf(from / "big"), pathOf(to / "big"), true));
    EXPECT_EQ(readFile(to / "big"), BigContent);
    // The source had 0600, so 0640 is the default mode under umask 027 and not a mode carried
    // over.
    EXPECT_EQ(modeOf(to / "big"), 0640u);
    EXPECT_TRUE(fs::is_empty(from.path()));
    EXPECT_EQ(testsupport::folderEntries(to.path()), Names{"big"});

    // Differs from what the target now holds, so the check after the failure can tell the old
    // target from a replaced one.
    writeFile(from / "big", BigContent + "new");
    {
        const ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(kelm::FileMove(pathOf(from / "big"), pathOf(to / "big"), true));
    }
    EXPECT_EQ(readFile(from / "big"), BigContent + "new");
    EXPECT_EQ(readFile(to / "big"), BigContent);
    EXPECT_EQ(testsupport::folderEntries(to.path()), Names{"big"});
}

TEST(FileCopy, CopiesContentModeAndTimes)
{
    const testsupport::TempDir dir;
    writeFile(dir / "src", BigContent);
    // A mode that no usual umask produces, so finding it on the copy shows that it was taken from
    // the source.
    setMode(dir / "src", 0604);
    setOldTimes(dir / "src");
    EXPECT_TRUE(kelm::FileCopy(pathOf(dir / "src"), pathOf(dir / "dst"), false));
    EXPECT_EQ(readFile(dir / "dst"), BigContent);
    EXPECT_EQ(modeOf(dir / "dst"), 0604u);
    EXPECT_TRUE(isOldTime(statOf(dir / "dst").st_mtim));
    EXPECT_EQ(readFile(dir / "src"), BigContent);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), (Names{"dst", "src"}));
}

TEST(FileCopy, ExistingTargetNeedsOverwriteAndWriteAccess)
{
    const testsupport::TempDir dir;
    writeFile(dir / "src", "new");
    writeFile(dir / "dst", "old");
    // Without the overwrite flag an existing target is refused and keeps its content.
    EXPECT_FALSE(kelm::FileCopy(pathOf(dir / "src"), pathOf(dir / "dst"), false));
    EXPECT_EQ(readFile(dir / "dst"), "old");
    EXPECT_TRUE(kelm::FileCopy(pathOf(dir / "src"), pathOf(dir / "dst"), true));
    EXPECT_EQ(readFile(dir / "dst"), "new");

    writeFile(dir / "locked", "locked");
    setMode(dir / "locked", 0444);
    // Overwriting does not extend to read-only files: the flag permits replacing a file, but the
    // mode still protects it.
    EXPECT_FALSE(kelm::FileCopy(pathOf(dir / "src"), pathOf(dir / "locked"), true));
    EXPECT_EQ(readFile(dir / "locked"), "locked");
}

TEST(FileCopy, FailuresLeaveNothingBehind)
{
    const testsupport::TempDir dir;
    writeFile(dir / "src", BigContent);
    writeFile(dir / "dst", "old");
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(kelm::FileCopy(pathOf(dir / "missing"), pathOf(dir / "x"), true));
    EXPECT_FALSE(kelm::FileCopy(pathOf(dir / "folder"), pathOf(dir / "x"), true));
    // A folder as the target is an error here. The source is not placed inside it, as
    // ShellFileOperation would do.
    EXPECT_FALSE(kelm::FileCopy(pathOf(dir / "src"), pathOf(dir / "folder"), true));
    {
        const ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(kelm::FileCopy(pathOf(dir / "src"), pathOf(dir / "dst"), true));
    }
    EXPECT_EQ(readFile(dir / "dst"), "old");
    // No x and no half-written copy may appear in the list, whichever step failed.
    EXPECT_EQ(testsupport::folderEntries(dir.path()), (Names{"dst", "folder", "src"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(FileDelete, RemovesOneWritableFileOnly)
{
    const testsupport::TempDir dir;
    writeFile(dir / "f", "x");
    writeFile(dir / "locked", "x");
    setMode(dir / "locked", 0444);
    fs::create_directory(dir / "folder");
    EXPECT_TRUE(kelm::FileDelete(pathOf(dir / "f")));
    EXPECT_FALSE(kelm::FileDelete(pathOf(dir / "f")));
    // Removing a name takes write access to the folder and not to the file, so here too the
    // refusal is the function's own rule.
    EXPECT_FALSE(kelm::FileDelete(pathOf(dir / "locked")));
    EXPECT_FALSE(kelm::FileDelete(pathOf(dir / "folder")));
    EXPECT_EQ(testsupport::folderEntries(dir.path()), (Names{"folder", "locked"}));
}

// --- Shell operations ------------------------------------------------------------------------

TEST(ShellFileOperation, EmptySourceListSucceedsWithoutDoingAnything)
{
    const testsupport::TempDir dir;
    for (const int operation : {1, 2, 3, 4, 0}) {
        // With nothing to do, neither the operation number nor the destinations matter. Even 0
        // succeeds.
        EXPECT_TRUE(kelm::ShellFileOperation(operation, {}, {pathOf(dir / "target")})) << operation;
        EXPECT_TRUE(kelm::ShellFileOperation(operation, {}, {})) << operation;
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ShellFileOperation, CopiesAFolderTreeWithLinksAsLinks)
{
    const testsupport::TempDir dir;
    makeTree(dir / "tree", dir / "outside");
    // The destination does not exist, so it becomes the name of the copy itself.
    ASSERT_TRUE(kelm::ShellFileOperation(kelm::ShellOperation::Copy, {pathOf(dir / "tree")},
                                         {pathOf(dir / "copy")}));
    expectTreeCopy(dir / "copy", dir / "outside");
    expectTreeCopy(dir / "tree", dir / "outside");

    // An existing folder as the one destination receives the source.
    fs::create_directory(dir / "into");
    // The number 99 is carried out as a copy. As the destination exists this time, the tree
    // arrives below it under its own name.
    ASSERT_TRUE(kelm::ShellFileOperation(99, {pathOf(dir / "tree")}, {pathOf(dir / "into")}));
    expectTreeCopy(dir / "into" / "tree", dir / "outside");
}

TEST(ShellFileOperation, CopyRefusesItsOwnSubFolderAndExistingTargets)
{
    const testsupport::TempDir dir;
    makeTree(dir / "tree", dir / "outside");
    // Copying a folder into itself would keep finding the entries it has just made, so it has to
    // be refused before anything is created.
    EXPECT_FALSE(kelm::ShellFileOperation(kelm::ShellOperation::Copy, {pathOf(dir / "tree")},
                                          {pathOf(dir / "tree" / "sub")}));
    EXPECT_FALSE(fs::exists(dir / "tree" / "sub" / "tree"));

    fs::create_directory(dir / "target");
    writeFile(dir / "target" / "top.txt", "mine");
    // The destination is a folder, so the real target is target/top.txt. It is taken, and a copy
    // does not replace it.
    EXPECT_FALSE(kelm::ShellFileOperation(kelm::ShellOperation::Copy, {pathOf(dir / "tree" / "top.txt")},
                                          {pathOf(dir / "target")}));
    EXPECT_EQ(readFile(dir / "target" / "top.txt"), "mine");
    expectTreeCopy(dir / "tree", dir / "outside");
}

TEST(ShellFileOperation, MovesSeveralSourcesIntoANewFolder)
{
    const testsupport::TempDir dir;
    writeFile(dir / "a.txt", "a");
    fs::create_directories(dir / "sub" / "inner");
    writeFile(dir / "sub" / "inner" / "b.txt", "b");
    // With several sources and one destination, the destination is a folder to collect them in. It
    // is created along with its missing parent.
    ASSERT_TRUE(kelm::ShellFileOperation(kelm::ShellOperation::Move, {pathOf(dir / "a.txt"), pathOf(dir / "sub")},
                                         {pathOf(dir / "new" / "place")}));
    EXPECT_EQ(readFile(dir / "new" / "place" / "a.txt"), "a");
    EXPECT_EQ(readFile(dir / "new" / "place" / "sub" / "inner" / "b.txt"), "b");
    EXPECT_EQ(testsupport::folderEntries(dir.path()), Names{"new"});
}

TEST(ShellFileOperation, MoveNeverReplacesAndPairsDestinations)
{
    const testsupport::TempDir dir;
    writeFile(dir / "a", "a");
    writeFile(dir / "b", "b");
    writeFile(dir / "taken", "taken");
    EXPECT_FALSE(kelm::ShellFileOperation(kelm::ShellOperation::Move, {pathOf(dir / "a")}, {pathOf(dir / "taken")}));
    EXPECT_EQ(readFile(dir / "taken"), "taken");
    EXPECT_EQ(readFile(dir / "a"), "a");

    // As many destinations as sources are matched one to one, and each is the full new name. The
    // folders x and y do not exist before and are made on the way.
    ASSERT_TRUE(kelm::ShellFileOperation(kelm::ShellOperation::Move, {pathOf(dir / "a"), pathOf(dir / "b")},
                                         {pathOf(dir / "x" / "a2"), pathOf(dir / "y" / "b2")}));
    EXPECT_EQ(readFile(dir / "x" / "a2"), "a");
    EXPECT_EQ(readFile(dir / "y" / "b2"), "b");
    // Sources without a destination are an error, while an empty source list succeeds without one.
    EXPECT_FALSE(kelm::ShellFileOperation(kelm::ShellOperation::Move, {pathOf(dir / "taken")}, {}));
}

TEST(ShellFileOperation, MovesATreeAcrossFileSystems)
{
    const OtherFileSystemDir other;
    if (!other.available())
        GTEST_SKIP() << NoOtherFileSystem;
    const testsupport::TempDir dir;
    makeTree(dir / "tree", dir / "outside");
    ASSERT_TRUE(kelm::ShellFileOperation(kelm::ShellOperation::Move, {pathOf(dir / "tree")}, {pathOf(other / "tree")}));
    expectTreeCopy(other / "tree", dir / "outside");
    // Between file systems a move is a copy followed by a removal, so the source has to be gone as
    // well.
    EXPECT_FALSE(fs::exists(dir / "tree"));
}

TEST(ShellFileOperation, RenamesInPlaceWithoutReplacing)
{
    const testsupport::TempDir dir;
    fs::create_directory(dir / "d");
    writeFile(dir / "d" / "old.txt", "x");
    writeFile(dir / "d" / "other.txt", "other");
    // A new name without a folder refers to the folder of the source and not to the current
    // folder.
    ASSERT_TRUE(kelm::ShellFileOperation(kelm::ShellOperation::Rename, {pathOf(dir / "d" / "old.txt")}, {L"new.txt"}));
    EXPECT_EQ(testsupport::folderEntries(dir / "d"), (Names{"new.txt", "other.txt"}));
    // The new name may also be a full path. It is refused here because another file has it
    // already.
    EXPECT_FALSE(kelm::ShellFileOperation(kelm::ShellOperation::Rename, {pathOf(dir / "d" / "new.txt")},
                                          {pathOf(dir / "d" / "other.txt")}));
    EXPECT_EQ(readFile(dir / "d" / "other.txt"), "other");
    EXPECT_FALSE(kelm::ShellFileOperation(kelm::ShellOperation::Rename, {pathOf(dir / "d" / "new.txt")}, {}));
}

TEST(MoveFilesTo, OneSourceGoesIntoTheFolderEvenWhenItIsMissing)
{
    const testsupport::TempDir dir;
    writeFile(dir / "a.txt", "a");
    // ShellFileOperation would take a missing destination of a single source as its new name, and
    // a.txt would end up as a file called archive. MoveFilesTo treats the destination as a folder
    // in that case too.
    ASSERT_TRUE(kelm::MoveFilesTo({pathOf(dir / "a.txt")}, pathOf(dir / "archive")));
    EXPECT_EQ(readFile(dir / "archive" / "a.txt"), "a");
}

// --- DeletePath and the trash ----------------------------------------------------------------

TEST(DeletePath, RemovesATreeButNeverALinksTarget)
{
    const testsupport::TempDir dir;
    makeTree(dir / "tree", dir / "outside");
    fs::create_symlink(dir / "outside", dir / "link");
    EXPECT_TRUE(kelm::DeletePath(pathOf(dir / "tree"), false));
    // With a trailing separator the system would resolve the link to its folder.
    EXPECT_TRUE(kelm::DeletePath(pathOf(dir / "link") + L"/", false));
    // The tree and the link are gone. The folder that both links pointed at still has its file, as
    // the next check shows.
    EXPECT_EQ(testsupport::folderEntries(dir.path()), Names{"outside"});
    EXPECT_EQ(testsupport::folderEntries(dir / "outside"), Names{"keep.txt"});

    writeFile(dir / "file", "x");
    EXPECT_TRUE(kelm::DeletePath(pathOf(dir / "file"), false));
    EXPECT_FALSE(kelm::DeletePath(pathOf(dir / "file"), false));
}

TEST(DeletePath, RefusesRootsDotsAndEmptyPaths)
{
    // A root is refused in each of its spellings, including a doubled slash and a drive root.
    for (const wchar_t* path : {L"/", L"//", L"\\", L"C:\\", L""})
        EXPECT_FALSE(kelm::DeletePath(path, false)) << String(path);

    const testsupport::TempDir dir;
    fs::create_directories(dir / "d" / "sub");
    writeFile(dir / "d" / "f", "x");
    for (const bool toTrash : {false, true}) {
        EXPECT_FALSE(kelm::DeletePath(pathOf(dir / "d" / "."), toTrash));
        // This path is another way to write d. Followed literally, it would delete the whole
        // folder instead of an entry in it.
        EXPECT_FALSE(kelm::DeletePath(pathOf(dir / "d" / "sub" / ".."), toTrash));
        EXPECT_FALSE(kelm::DeletePath(pathOf(dir / "d") + L"/./", toTrash));
    }
    EXPECT_EQ(testsupport::folderEntries(dir / "d"), (Names{"f", "sub"}));
}

namespace {

// The home trash as GIO finds it: $XDG_DATA_HOME/Trash.
fs::path trashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // getenv returns null for a variable that is not set, and a path cannot be built from null.
    return fs::path(data ? data : "") / "Trash";
}

// Why the desktop trash cannot take a file here, or nothing when it can.
std::optional<std::string> trashUnavailable(const fs::path& probe)
{
    // Tries the trash with a real file, since there is no sure way to know beforehand. If it
    // works, the probe stays behind in the trash.
    writeFile(probe, "probe");
    GFile* file = g_file_new_for_path(probe.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    std::optional<std::string> reason;
    if (!trashed)
        reason = error ? error->message : "g_file_trash failed";
    if (error)
        g_error_free(error);
    return reason;
}

} // namespace

TEST(DeletePath, ToTheTrashEndsInTheUsersTrashFolder)
{
    const testsupport::TempDir dir;
    if (const auto reason = trashUnavailable(dir / "trash-probe"))
        GTEST_SKIP() << "the desktop trash is not available here: " << *reason;

    writeFile(dir / "binned-file.txt", "keep me");
    fs::create_directories(dir / "binned-folder" / "sub");
    writeFile(dir / "binned-folder" / "sub" / "f", "f");
    EXPECT_TRUE(kelm::DeletePath(pathOf(dir / "binned-file.txt"), true));
    // The Delete operation of ShellFileOperation uses the trash as well, and takes a folder with
    // its content.
    EXPECT_TRUE(kelm::ShellFileOperation(kelm::ShellOperation::Delete, {pathOf(dir / "binned-folder")}, {}));

    // Empty, because the probe went to the trash too.
    EXPECT_EQ(testsupport::folderEntries(dir.path()), Names{});
    EXPECT_EQ(readFile(trashFolder() / "files" / "binned-file.txt"), "keep me");
    EXPECT_EQ(readFile(trashFolder() / "files" / "binned-folder" / "sub" / "f"), "f");
    // A desktop trash keeps the items in files and a record for each in info, where the original
    // place is noted for restoring it.
    EXPECT_TRUE(fs::exists(trashFolder() / "info" / "binned-file.txt.trashinfo"));
    // The file is no longer at its place, so a second attempt has nothing to delete and fails,
    // just as it does without the trash.
    EXPECT_FALSE(kelm::DeletePath(pathOf(dir / "binned-file.txt"), true));
}
