/*
 * Tests the shell helpers and startDetached with real processes: a recorder script takes the place
 * of the started program and leaves what it saw in files that the tests read back. A detached
 * program cannot be waited for as a child, so the tests poll for its record, which is renamed into
 * place after the stat, streams and probe files are written. FakeOpener puts the script on PATH as
 * xdg-open, while the StartDetached tests name it themselves. The script learns where to record
 * only from the environment, so FAKE_RECORD has to be set before the start.
 */
#include "base/kelm_logging.h"
#include "system/kelm_path.h"
#include "system/kelm_process.h"
#include "system/kelm_shell.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kelm::String;
using kelm::pathFromFs;
using Arguments = std::vector<std::string>;

namespace {

// A stand-in program. It records its arguments (each ended by a NUL), its /proc stat line,
// where its standard streams lead and whether descriptor $PROBE_FD reached it; the record
// appears whole, by rename. With WAIT_RELEASE set it then waits for "<record>.release"
// (giving up after half a minute) before writing "<record>.done".
constexpr const char* RecorderScript = R"(#!/bin/sh
r="$FAKE_RECORD"
for a in "$@"; do printf '%s\0' "$a"; done > "$r.part"
cat /proc/$$/stat > "$r.stat"
s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)
printf '%s\n' "$s0" "$s1" "$s2" > "$r.streams"
if [ -n "$PROBE_FD" ] && [ -e /proc/$$/fd/$PROBE_FD ]; then echo open > "$r.probe"; else echo closed > "$r.probe"; fi
mv "$r.part" "$r"
if [ -n "$WAIT_RELEASE" ]; then
  i=0
  while [ ! -e "$r.release" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done
  echo done > "$r.done"
fi
)";

void writeScript(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    testsupport::writeFile(path, RecorderScript);
    // The execute bit is what makes the script startable; a file left without it is passed over or
    // refused, as the PATH and error tests below rely on.
    fs::permissions(path, fs::perms::owner_all);
}

// Waits for a file the started program writes. The bound only keeps a broken start from
// hanging the run; how long it takes is never checked.
bool waitForFile(const fs::path& path)
{
    // 3000 polls with a sleep of 10 ms each, so at least 30 seconds pass before the wait gives up.
    for (int i = 0; i < 3000; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Arguments readArguments(const fs::path& record)
{
    Arguments result;
    const std::string bytes = testsupport::readFile(record);
    // The record "one arg\0\0$(x) ;\0" gives three entries: the first ends at 7, the second starts
    // and ends at 8 and so is empty, the third starts at 9. Bytes after the last NUL are dropped.
    for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        result.push_back(bytes.substr(start, end - start));
    return result;
}

// The fields after the command name of a /proc/<pid>/stat line: state, ppid, pgrp, session.
struct ProcessStat
{
    long parent = 0;
    long session = 0;
};

ProcessStat readStat(const fs::path& path)
{
    const std::string line = testsupport::readFile(path);
    // The command name stands in parentheses and may itself contain spaces or ')', so parsing
    // starts after the last ')'. For "12 (a b) S 1 77 77" the stream holds " S 1 77 77", which
    // gives parent 1 and session 77.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string state;
    // Read only to step over the process group, which stands between the parent and the session.
    long group = 0;
    ProcessStat stat;
    fields >> state >> stat.parent >> group >> stat.session;
    return stat;
}

// No child of ours is left, running or waiting to be reaped.
bool noChildLeft()
{
    errno = 0;
    // With WNOHANG, waitpid returns 0 while a child still runs and a pid when it has just reaped
    // one. Only -1 with ECHILD means that there was no child at all.
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// A fake xdg-open first on PATH, recording into record().
class FakeOpener
{
public:
    // The old PATH stays behind the fake's folder because the script itself needs cat, readlink,
    // mv and sleep.
    FakeOpener()
        : m_path("PATH", (m_dir / "bin").string() + ":" + currentPath())
        , m_record("FAKE_RECORD", record().string())
    {
        writeScript(m_dir / "bin" / "xdg-open");
    }

    fs::path record() const { return m_dir / "record"; }
    const testsupport::TempDir& dir() const { return m_dir; }

    // The arguments of the next start, after the last one's record was cleared.
    Arguments argumentsOf(bool started)
    {
        EXPECT_TRUE(started);
        Arguments arguments;
        // A start that failed or never recorded leaves the list empty, which cannot equal the
        // one-element lists the tests expect.
        if (started && waitForFile(record()))
            arguments = readArguments(record());
        // Without this the next call would find the old record at once and return the arguments of
        // the previous start.
        fs::remove(record());
        return arguments;
    }

private:
    static std::string currentPath()
    {
        const char* path = std::getenv("PATH");
        return path ? path : "";
    }

    // Has to be declared before the two environment members: members are initialised in
    // declaration order, and both initialisers build paths from m_dir.
    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_path;
    testsupport::ScopedEnv m_record;
};

} // namespace

// Each text would be changed, split or run if a shell parsed it: quotes, command substitutions, a
// pipe, a glob, a line feed, '&' and '$HOME' in a URL. The record must hold it byte for byte as a
// single argument.
TEST(OpenWithShell, DeliversThePathAsExactlyOneArgument)
{
    FakeOpener opener;
    const fs::path injected = opener.dir() / "injected";
    const std::string paths[] = {
        (opener.dir() / "a b/it's \"quoted\"; $(touch injected) `touch injected` & | > x.txt").string(),
        "/tmp/ two  spaces /$(touch " + injected.string() + ")",
        "/tmp/*.png",
        "/tmp/line\nbreak.txt",
        "https://example.com/?q=a&b=$HOME",
        "/tmp/gr\xC3\xBC\xC3\x9F.txt",
    };
    for (const std::string& path : paths)
        EXPECT_EQ(opener.argumentsOf(kelm::OpenWithShell(String::fromUtf8(path))), Arguments{path}) << path;
    EXPECT_FALSE(fs::exists(injected));
}

// A leading dash gets "./" put before it, so xdg-open sees a file name, and backslashes become
// slashes. An empty path is refused with false.
TEST(OpenWithShell, PathsAreNeverReadAsOptions)
{
    FakeOpener opener;
    struct Case { const char* path; const char* want; } cases[] = {
        {"--help", "./--help"},
        {"-x.txt", "./-x.txt"},
        {"dir\\file.txt", "dir/file.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opener.argumentsOf(kelm::OpenWithShell(c.path)), Arguments{c.want}) << c.path;
    EXPECT_FALSE(kelm::OpenWithShell(L""));
}

TEST(OpenInExplorer, OpensTheFolderAndShowInExplorerItsParent)
{
    FakeOpener opener;
    const fs::path folder = opener.dir() / "sub folder";
    fs::create_directories(folder);
    EXPECT_EQ(opener.argumentsOf(kelm::OpenInExplorer(pathFromFs(folder))), Arguments{folder.string()});
    EXPECT_EQ(opener.argumentsOf(kelm::ShowInExplorer(pathFromFs(folder / "it's.txt"))), Arguments{folder.string()});
    // "missing" is never created, so "missing/.." has to be collapsed as text for the parent to
    // come out as the folder.
    EXPECT_EQ(opener.argumentsOf(kelm::ShowInExplorer(pathFromFs(folder / "missing" / ".." / "x.txt"))),
              Arguments{folder.string()});
    EXPECT_EQ(opener.argumentsOf(kelm::ShowInExplorer(L"relative.txt")), Arguments{fs::current_path().string()});
}

TEST(OpenWithShell, WithoutXdgOpenFailsWithAWarning)
{
    testsupport::TempDir emptyBin;
    // PATH is replaced here, not extended, so an xdg-open installed on the machine cannot be found
    // either.
    const testsupport::ScopedEnv path("PATH", emptyBin.path().string());
    const auto state = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(state));

    // A braced list is evaluated from left to right, so lines[0] below belongs to the
    // OpenWithShell call.
    const bool results[] = {kelm::OpenWithShell(L"/tmp/a.txt"), kelm::OpenInExplorer(L"/tmp"),
                            kelm::ShowInExplorer(L"/tmp/a.txt")};
    for (const bool result : results)
        EXPECT_FALSE(result);
    ASSERT_EQ(state->lines.size(), 3u);
    for (const std::string& line : state->lines) {
        EXPECT_NE(line.find("<Warning> :"), std::string::npos) << line;
        EXPECT_NE(line.find("xdg-open"), std::string::npos) << line;
    }
    EXPECT_NE(state->lines[0].find("\"/tmp/a.txt\""), std::string::npos) << state->lines[0];
    EXPECT_TRUE(noChildLeft());
}

TEST(StartDetached, RunsApartWithNullStreamsAndNothingElseOfOurs)
{
    testsupport::TempDir dir;
    const fs::path program = dir / "recorder";
    const fs::path record = dir / "record";
    writeScript(program);
    testsupport::writeFile(dir / "held", "");
    // Opened without close-on-exec, as a careless library would.
    const int held = ::open((dir / "held").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    const testsupport::ScopedEnv recordEnv("FAKE_RECORD", record.string());
    const testsupport::ScopedEnv probe("PROBE_FD", std::to_string(held));

    // The first element names the program and the rest become its arguments, the empty one
    // included. The held descriptor must still be open during this call, or the probe would prove
    // nothing.
    const bool started = kelm::startDetached({pathFromFs(program), L"one arg", L"", L"$(x) ;"});
    ::close(held);
    ASSERT_TRUE(started);
    ASSERT_TRUE(waitForFile(record));
    EXPECT_EQ(readArguments(record), (Arguments{"one arg", "", "$(x) ;"}));
    EXPECT_EQ(testsupport::readFile(dir / "record.streams"), "/dev/null\n/dev/null\n/dev/null\n");
    EXPECT_EQ(testsupport::readFile(dir / "record.probe"), "closed\n");
    const ProcessStat stat = readStat(dir / "record.stat");
    // The program runs in a session other than ours and is not our direct child, and the last
    // check shows that the start left us nothing to reap.
    EXPECT_NE(stat.session, static_cast<long>(::getsid(0)));
    EXPECT_NE(stat.parent, static_cast<long>(::getpid()));
    EXPECT_TRUE(noChildLeft());
}

TEST(StartDetached, ReturnsWhileTheProgramStillRuns)
{
    testsupport::TempDir dir;
    const fs::path program = dir / "recorder";
    const fs::path record = dir / "record";
    writeScript(program);
    const testsupport::ScopedEnv recordEnv("FAKE_RECORD", record.string());
    const testsupport::ScopedEnv wait("WAIT_RELEASE", "1");

    ASSERT_TRUE(kelm::startDetached({pathFromFs(program)}));
    ASSERT_TRUE(waitForFile(record));
    // The script cannot write this file until it sees the release file or has given up after its
    // own long wait, so its absence shows that startDetached returned early.
    EXPECT_FALSE(fs::exists(dir / "record.done")) << "the start waited for the program to end";
    testsupport::writeFile(dir / "record.release", "");
    EXPECT_TRUE(waitForFile(dir / "record.done"));
}

TEST(StartDetached, SearchesPathLikeExec)
{
    testsupport::TempDir dir;
    const fs::path record = dir / "record";
    fs::create_directories(dir / "first");
    testsupport::writeFile(dir / "first" / "recorder", "not a program");   // not executable: passed over
    writeScript(dir / "second" / "recorder");
    const testsupport::ScopedEnv recordEnv("FAKE_RECORD", record.string());
    const char* systemPath = std::getenv("PATH");
    // The leading "::" makes two empty entries, which a PATH search takes as the current
    // directory. The search has to get past them and past the file in "first" to reach "second";
    // the system's PATH follows for the script's own commands.
    const testsupport::ScopedEnv path("PATH", "::" + (dir / "first").string() + ":" + (dir / "second").string() +
                                                  ":" + (systemPath ? systemPath : ""));

    ASSERT_TRUE(kelm::startDetached({L"recorder", L"x"}));
    ASSERT_TRUE(waitForFile(record));
    EXPECT_EQ(readArguments(record), Arguments{"x"});
}

TEST(StartDetached, ReportsProgramsThatCannotStart)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain", "#!/bin/sh\n");
    fs::create_directories(dir / "folder");
    const testsupport::ScopedEnv path("PATH", dir.path().string());
    // An empty list or an empty program name is EINVAL, a name found nowhere is ENOENT, and a file
    // without execute permission or a folder is EACCES. The file gives the same error whether it
    // is named by path or found through PATH.
    struct Case { std::vector<String> argv; int error; } cases[] = {
        {{}, EINVAL},
        {{L"", L"x"}, EINVAL},
        {{L"no-such-program"}, ENOENT},
        {{pathFromFs(dir / "missing")}, ENOENT},
        {{pathFromFs(dir / "plain")}, EACCES},
        {{L"plain"}, EACCES},
        {{pathFromFs(dir / "folder")}, EACCES},
    };
    for (const auto& c : cases) {
        // Cleared so that a value left by the previous case cannot pass for this one's.
        errno = 0;
        EXPECT_FALSE(kelm::startDetached(c.argv)) << (c.argv.empty() ? "" : c.argv.front().toUtf8());
        EXPECT_EQ(errno, c.error) << (c.argv.empty() ? "" : c.argv.front().toUtf8());
    }
    EXPECT_TRUE(noChildLeft());
}
