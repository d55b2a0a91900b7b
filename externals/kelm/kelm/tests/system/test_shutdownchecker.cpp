/*
 * Tests the shutdown check, which keeps a marker file with one UUID line for each registered
 * instance and a lock file named after that line. A killed process loses its lock but leaves both
 * line and file behind, and this separates a crash from an instance that still runs. The tests
 * drive the checker's state in this process, which restart() makes fresh again, together with real
 * child processes that register or hold the marker file. A child has to report "ready" on its pipe
 * before the test looks at the files, and the checker needs its file path before it is used.
 */
#include "system/kelm_shutdownchecker.h"
#include "data/kelm_uuid.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kelm::ShutdownChecker;

const char* const ChildPath = KELM_SHUTDOWNCHILD_PATH;

// The child program in one of its modes, killed with SIGKILL at the latest by the destructor.
// It inherits our environment, so it uses the same runtime folder.
class Child
{
public:
    Child(const char* command, const fs::path& marker)
    {
        int pipeEnds[2];
        // Both ends are close-on-exec, so the child keeps only the copy that dup2 places on its
        // standard output.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        // A named string, because argv holds a pointer into it that must stay valid until
        // posix_spawn has returned.
        const std::string markerText = marker.string();
        char* const argv[] = {const_cast<char*>(ChildPath), const_cast<char*>(command),
                              const_cast<char*>(markerText.c_str()), nullptr};
        const int error = ::posix_spawn(&m_pid, ChildPath, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        // posix_spawn returns its error number instead of setting errno. Our copy of the write end
        // is closed by now in either case; while it stayed open, firstLine() would block after the
        // child's death instead of seeing the end of the pipe.
        if (error != 0) {
            ::close(pipeEnds[0]);
            // The destructor does not run for an object whose constructor throws, so the read end
            // had to be closed by hand first.
            throw std::runtime_error("posix_spawn");
        }
        m_output = pipeEnds[0];
    }

    ~Child()
    {
        kill();
        if (m_output >= 0)
            ::close(m_output);
    }

    // A copy would kill the same process and close the same descriptor a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // What the child wrote up to its first line feed, or until it ended.
    std::string firstLine()
    {
        std::string line;
        char c = 0;
        // Blocks until the child writes or ends, which is how the tests wait for it to be set up.
        // Reading byte by byte leaves whatever follows the line feed in the pipe; a child that
        // dies early gives a short or empty text, so the comparison with "ready" fails.
        while (::read(m_output, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    void kill()
    {
        // Makes a second call, such as the destructor's after an explicit kill(), do nothing. It
        // also matters because kill(2) with pid 0 would signal our own process group.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        // Waiting until the child is reaped means that its descriptors, and the locks that went
        // with them, are gone when kill() returns. A signal may interrupt the wait, hence the
        // retry on EINTR.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_output = -1;
};

std::string freshUuid()
{
    return kelm::Uuid(kelm::Uuid::Create).toNarrowString();
}

// Blank lines are kept, but a final line feed adds no empty entry: "a\n\nb" gives "a", "" and "b",
// while "a\n" gives only "a".
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

mode_t modeOf(const fs::path& path)
{
    struct stat status {};
    // lstat reports on a link itself and not on its target. The mask drops the file type but keeps
    // the set-id and sticky bits, so a match with 0700 means that those are clear too.
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A private runtime folder, a marker file in a data folder and a process state as fresh
// as a new process's.
class ShutdownCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_runtime);
        // create_directories leaves the mode to the umask, so owner-only access is set explicitly.
        fs::permissions(m_runtime, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(m_marker.parent_path());
        // The reset also clears the file path, so it has to come before setFilePath.
        ShutdownChecker::resetForTests();
        ShutdownChecker::setFilePath(kelm::String::fromUtf8(m_marker.string()));
    }

    void TearDown() override { ShutdownChecker::resetForTests(); }

    // A new process of the designer, as far as the checker's state goes.
    void restart()
    {
        ShutdownChecker::resetForTests();
        ShutdownChecker::setFilePath(kelm::String::fromUtf8(m_marker.string()));
    }

    std::string markerText() const { return testsupport::readFile(m_marker); }
    fs::path lockFile(const std::string& name) const { return m_lockFolder / (name + ".lock"); }

    testsupport::TempDir m_dir;
    // Two levels below m_dir, so that a line starting with "../../", taken as a name in the lock
    // folder, still lands inside the temporary folder.
    fs::path m_runtime = m_dir / "a/b";
    fs::path m_lockFolder = m_runtime / "KELM-ScreenMill";
    fs::path m_marker = m_dir / "data/shutdown_check.txt";
    // Declared last because it is built from m_runtime. It is in place before SetUp runs, and
    // children spawned by a test inherit it.
    testsupport::ScopedEnv m_runtimeEnv{"XDG_RUNTIME_DIR", m_runtime.string()};
};

TEST_F(ShutdownCheckerTest, UnsetFilePathThrows)
{
    // SetUp has already set a path; this takes it away again.
    ShutdownChecker::resetForTests();
    try {
        ShutdownChecker::filePath();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ShutdownChecker file path not initialized");
    }
    EXPECT_THROW(ShutdownChecker::SetShutdownOK(false), std::runtime_error);
    EXPECT_THROW(ShutdownChecker::lastShutdownWasOK(), std::runtime_error);
}

TEST_F(ShutdownCheckerTest, CleanRunRegistersAndRemovesItsOwnLine)
{
    ShutdownChecker::SetShutdownOK(false);
    const std::vector<std::string> lines = linesOf(markerText());
    ASSERT_EQ(lines.size(), 1u);
    const std::string name = lines[0];
    EXPECT_EQ(markerText(), name + "\n");
    // Parsing the name and printing it again gives the canonical text, so equality shows that the
    // line was written in that form.
    EXPECT_EQ(name, kelm::Uuid(name.c_str()).toNarrowString()) << "lower-case UUID text";
    EXPECT_TRUE(fs::exists(lockFile(name)));
    EXPECT_EQ(modeOf(m_lockFolder), 0700u);

    EXPECT_TRUE(ShutdownChecker::lastShutdownWasOK()) << "our own lock is held";
    EXPECT_EQ(markerText(), name + "\n");

    ShutdownChecker::SetShutdownOK(true);
    EXPECT_EQ(markerText(), "");
    EXPECT_FALSE(fs::exists(lockFile(name)));
    // The second call at exit makes and drops a lock of a new name and changes nothing.
    ShutdownChecker::SetShutdownOK(true);
    EXPECT_EQ(markerText(), "");
    EXPECT_TRUE(fs::is_empty(m_lockFolder));

    // The clean exit left no line behind, so the next start has nothing to judge dead.
    restart();
    EXPECT_TRUE(ShutdownChecker::lastShutdownWasOK());
}

TEST_F(ShutdownCheckerTest, OwnLineInUpperCaseIsRemovedAtExitAndBlankLinesStay)
{
    ShutdownChecker::SetShutdownOK(false);
    std::string upper = linesOf(markerText()).at(0);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Three line feeds go in and two remain at the end: the line is removed together with its own
    // line feed, and the blank lines around it are left alone.
    testsupport::writeFile(m_marker, "\n" + upper + "\n\n");

    EXPECT_TRUE(ShutdownChecker::lastShutdownWasOK()) << "the upper-case line names our live lock";
    ShutdownChecker::SetShutdownOK(true);
    EXPECT_EQ(markerText(), "\n\n");
}

TEST_F(ShutdownCheckerTest, KilledInstanceIsFoundOnceAndItsLineRemoved)
{
    Child survivor("register", m_marker);
    ASSERT_EQ(survivor.firstLine(), "ready");
    Child victim("register", m_marker);
    ASSERT_EQ(victim.firstLine(), "ready");
    const std::vector<std::string> lines = linesOf(markerText());
    ASSERT_EQ(lines.size(), 2u);
    // Lines are in order of registration. The survivor reported ready before the victim was
    // spawned, so lines[0] is the survivor's.
    const std::string own = lines[0] + "\n";
    const std::string victimName = lines[1];
    ASSERT_TRUE(fs::exists(lockFile(victimName)));

    EXPECT_TRUE(ShutdownChecker::lastShutdownWasOK()) << "both instances run";
    EXPECT_EQ(markerText(), own + victimName + "\n");

    victim.kill();
    EXPECT_TRUE(fs::exists(lockFile(victimName))) << "a killed instance leaves its lock file";
    // Plays the next start of the program, which finds the victim's lock free and the survivor's
    // still held.
    restart();
    EXPECT_FALSE(ShutdownChecker::lastShutdownWasOK());
    EXPECT_EQ(markerText(), own);
    EXPECT_FALSE(fs::exists(lockFile(victimName))) << "the leftover is removed";
    EXPECT_TRUE(fs::exists(lockFile(lines[0])));

    // The answer is kept: the file is neither read nor written again.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Dating the file back makes even a rewrite with identical text visible, since it would move
    // the modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, m_marker.c_str(), old, 0), 0);
    EXPECT_FALSE(ShutdownChecker::lastShutdownWasOK());
    EXPECT_EQ(markerText(), own);
    struct stat status {};
    ASSERT_EQ(::stat(m_marker.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
    // With the file gone, false can only be the kept answer, and the check must not create the
    // file anew.
    fs::remove(m_marker);
    EXPECT_FALSE(ShutdownChecker::lastShutdownWasOK());
    EXPECT_FALSE(fs::exists(m_marker));
}

TEST_F(ShutdownCheckerTest, LineWithoutLockFileIsDead)
{
    // The last line has no line feed of its own.
    testsupport::writeFile(m_marker, "\n" + freshUuid() + "\n\n" + freshUuid());
    EXPECT_FALSE(ShutdownChecker::lastShutdownWasOK());
    // Removing the first UUID with its line feed leaves "\n\n" and the second UUID; removing that
    // one, which has no line feed, leaves "\n\n".
    EXPECT_EQ(markerText(), "\n\n");
}

// A line that is not UUID text never becomes a file name: each victim would be found
// lockable, taken for a dead instance's leftover and removed if it did.
TEST_F(ShutdownCheckerTest, LineThatIsNoUuidIsDeadAndNamesNoFile)
{
    // Means the same path as "../../victim" but is filled up with "./" steps to the length of UUID
    // text, so a check of the length alone would accept it.
    const std::string padded = "../../" + std::string("./././././././././././.") + "/victim";
    ASSERT_EQ(padded.size(), kelm::Uuid::TextLength);
    Child live("register", m_marker);
    ASSERT_EQ(live.firstLine(), "ready");
    const std::string own = markerText();
    // The tail of the live line: removing the dead name wherever its text occurs would cut it.
    const std::string tail = own.substr(24, 12);
    const std::vector<std::string> lines = {"../../victim", "not-a-uuid", padded, "{" + freshUuid() + "}",
                                            freshUuid() + " ", "../../etc/passwd", std::string(36, 'f'), tail};
    for (const std::string& line : lines) {
        // Puts a file wherever the line would lead if it were used as a lock name; "../../victim"
        // leads to a/victim.lock under m_dir.
        const fs::path victim = (m_lockFolder / (line + ".lock")).lexically_normal();
        fs::create_directories(victim.parent_path());
        testsupport::writeFile(victim, "victim");
    }

    for (const std::string& line : lines) {
        // A false answer is kept, so without a restart the second and later lines would never be
        // examined.
        restart();
        testsupport::writeFile(m_marker, own + line + "\n");
        EXPECT_FALSE(ShutdownChecker::lastShutdownWasOK()) << line;
        EXPECT_EQ(markerText(), own) << line;
    }
    for (const std::string& line : lines)
        EXPECT_TRUE(fs::exists((m_lockFolder / (line + ".lock")).lexically_normal())) << line;
}

TEST_F(ShutdownCheckerTest, MarkerFileLockedThroughoutChangesNothing)
{
    const std::string dead = freshUuid() + "\n";
    testsupport::writeFile(m_marker, dead);
    Child holder("hold", m_marker);
    ASSERT_EQ(holder.firstLine(), "ready");
    // Every attempt is followed by one pause; none of them is really waited for.
    std::vector<std::chrono::milliseconds> pauses;
    // Takes the place of the real wait between attempts, so the test can count the pauses without
    // spending the time.
    ShutdownChecker::setRetryWaitForTests([&](std::chrono::milliseconds pause) { pauses.push_back(pause); });
    const std::vector<std::chrono::milliseconds> onePauseEach(
        ShutdownChecker::OpenAttempts, std::chrono::milliseconds(ShutdownChecker::OpenRetryMilliseconds));

    ShutdownChecker::SetShutdownOK(false);
    EXPECT_EQ(markerText(), dead) << "registration gave up";
    EXPECT_EQ(pauses, onePauseEach);
    pauses.clear();
    // A marker file that cannot be opened counts as a good shutdown, although it holds a dead
    // line. That line is reported once the holder is gone, with no restart in between.
    EXPECT_TRUE(ShutdownChecker::lastShutdownWasOK());
    EXPECT_EQ(markerText(), dead);
    EXPECT_EQ(pauses, onePauseEach);
    pauses.clear();

    holder.kill();
    EXPECT_FALSE(ShutdownChecker::lastShutdownWasOK()) << "the locked answer was not kept";
    EXPECT_EQ(markerText(), "");
    EXPECT_TRUE(pauses.empty()) << "an unlocked file is taken at the first attempt";
}

TEST_F(ShutdownCheckerTest, WithoutRuntimeDirLocksLiveInAPrivateTemporaryFolder)
{
    // Hides the fixture's runtime folder, so the checker has to fall back to a folder under
    // TMPDIR.
    const testsupport::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const fs::path base = fs::path(std::getenv("TMPDIR")) / ("KELM-ScreenMill-" + std::to_string(::geteuid()));
    // The name depends only on the user id, so a folder left by an earlier run would otherwise be
    // found and its old mode checked.
    fs::remove_all(base);

    ShutdownChecker::SetShutdownOK(false);
    const std::string name = linesOf(markerText()).at(0);
    EXPECT_EQ(modeOf(base), 0700u);
    EXPECT_EQ(modeOf(base / "KELM-ScreenMill"), 0700u);
    EXPECT_TRUE(fs::exists(base / "KELM-ScreenMill" / (name + ".lock")));
    EXPECT_TRUE(ShutdownChecker::lastShutdownWasOK());
    ShutdownChecker::SetShutdownOK(true);
    EXPECT_EQ(markerText(), "");
    fs::remove_all(base);
}

// A lock folder another user could reach is refused: no lock, so no registration, and no
// line is judged dead by a lock file someone else could have planted or removed.
TEST_F(ShutdownCheckerTest, LockFolderNotPrivateIsRefused)
{
    struct Case
    {
        const char* name;
        // Chooses the folder that gets the bad mode: the per-user base under TMPDIR, with no
        // runtime folder set, or else KELM-ScreenMill inside a runtime folder that is itself
        // private.
        bool fromTemporaryFolder;
        fs::perms mode;
        bool symlink;
    } cases[] = {
        {"group readable", false, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false},
        {"world writable", false, fs::perms::all, false},
        {"owner cannot write", false, fs::perms::owner_read | fs::perms::owner_exec, false},
        {"link to a private folder", false, fs::perms::owner_all, true},
        {"temporary base group readable", true, fs::perms::owner_all | fs::perms::group_read, false},
    };
    for (const Case& c : cases) {
        const testsupport::TempDir tmp;
        const testsupport::ScopedEnv tmpEnv("TMPDIR", tmp.path().string());
        const fs::path base = c.fromTemporaryFolder ? tmp / ("KELM-ScreenMill-" + std::to_string(::geteuid()))
                                                    : tmp / "run";
        // Hides the fixture's member of the same name and overrides its value until the end of
        // this iteration.
        const testsupport::ScopedEnv m_runtimeEnv("XDG_RUNTIME_DIR", c.fromTemporaryFolder ? nullptr : base.c_str());
        const fs::path target = c.fromTemporaryFolder ? base : base / "KELM-ScreenMill";
        fs::create_directories(base);
        fs::permissions(base, fs::perms::owner_all, fs::perm_options::replace);
        if (c.symlink) {
            fs::create_directory(tmp / "elsewhere");
            // The link's target is as private as the checker could ask, so only the link itself
            // can be the reason for the refusal.
            fs::permissions(tmp / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
            fs::create_directory_symlink(tmp / "elsewhere", target);
        } else {
            fs::create_directories(target);
        }
        // fs::permissions follows links and would change the target instead, so the link case
        // skips it and its mode entry goes unused.
        if (!c.symlink)
            fs::permissions(target, c.mode, fs::perm_options::replace);
        // All cases share the fixture's marker file, and the one from the previous case would
        // defeat the check that none gets created.
        fs::remove(m_marker);
        restart();

        ShutdownChecker::SetShutdownOK(false);
        EXPECT_FALSE(fs::exists(m_marker)) << c.name;
        const std::string unknown = freshUuid() + "\n";
        testsupport::writeFile(m_marker, unknown);
        // In a private lock folder this line would be dead for want of a lock file, as
        // LineWithoutLockFileIsDead shows. Here nothing may be concluded from that, so the answer
        // is true and the line stays.
        EXPECT_TRUE(ShutdownChecker::lastShutdownWasOK()) << c.name;
        EXPECT_EQ(markerText(), unknown) << c.name;
        if (c.symlink) {
            EXPECT_TRUE(fs::is_empty(tmp / "elsewhere")) << c.name;
        }
        // Gives the owner full access again before tmp is destroyed at the end of the iteration.
        fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace);
    }
}

} // namespace
