/*
 * Checks how log files are named, opened and swept, and how toolkit messages reach the log. Most
 * tests run in a fixture that installs a recording logger, so the lines of a sweep or a forwarded
 * message can be compared as text. The tests that open a real log file replace that logger and
 * look at the disk instead, in a folder steered by XDG_CONFIG_HOME. Logger, toolkit target and
 * environment are process-wide, so whatever a test changes has to be put back before the next one.
 */
#include "app_logfile.h"

#include "base/kelm_logging.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kelm::logging::Level;
using kelm::logging::Logger;

namespace {

// "<Level> :text" of a log line.
std::string levelAndText(const std::string& line)
{
    // The marker is six characters long and ends in the bracket that opens the level, so adding 5
    // keeps that bracket. A line without the marker comes back whole and shows up in the failed
    // comparison.
    const std::size_t start = line.find(" > ~ <");
    return start == std::string::npos ? line : line.substr(start + 5);
}

// Each test starts with a recording logger and no toolkit log target, and leaves the
// process-wide logger and the toolkit's log state as it found them.
class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logger.emplace(testsupport::recordingLogger(m_state));
        // SetActiveTarget hands back the target it replaces, and the caller then owns it. It is
        // kept here for TearDown.
        m_previousTarget = wxLog::SetActiveTarget(nullptr);
        m_previousLevel = wxLog::GetLogLevel();
        m_previousEnabled = wxLog::IsEnabled();
    }
    void TearDown() override
    {
        m_logger.reset();
        // Puts the old target back and deletes the one a test left active. Deleting null is
        // harmless when there was none.
        delete wxLog::SetActiveTarget(m_previousTarget);
        wxLog::SetLogLevel(m_previousLevel);
        wxLog::EnableLogging(m_previousEnabled);
    }

    std::vector<std::string> recorded() const
    {
        std::vector<std::string> result;
        for (const auto& line : m_state->lines)
            result.push_back(levelAndText(line));
        return result;
    }

    std::shared_ptr<testsupport::RecordedLog> m_state = std::make_shared<testsupport::RecordedLog>();

private:
    std::optional<testsupport::ScopedLogger> m_logger;
    wxLog* m_previousTarget = nullptr;
    wxLogLevel m_previousLevel = 0;
    bool m_previousEnabled = true;
};

// Resizing gives the length without writing the content out. The time is set last, because writing
// and resizing both change it. A negative age gives a time in the future.
void makeFile(const fs::path& path, std::uintmax_t size, std::chrono::hours age)
{
    testsupport::writeFile(path, "");
    fs::resize_file(path, size);
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

std::string pathText(const fs::path& path)
{
    return path.string();
}

// sys_days counts in UTC, so the result does not depend on the machine's time zone.
std::chrono::system_clock::time_point utc(int year, int month, int day, int h, int m, int s)
{
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / month / day) + hours(h) + minutes(m) + seconds(s);
}

} // namespace

// The number is masked with 0x2710 and written in decimal. 0x7FFF keeps all the mask's bits and
// gives 10000, while 0x0008 has none of them and gives 0.
TEST(LogFileName, UtcStampDashMaskedRandomDotLog)
{
    struct Case { std::chrono::system_clock::time_point when; int random; const char* want; } cases[] = {
        {utc(2024, 3, 5, 14, 7, 31), 0, "20240305T140731-0.log"},
        {utc(2024, 3, 5, 14, 7, 31), 12345, "20240305T140731-8208.log"},   // 0x3039 & 0x2710
        {utc(1999, 12, 31, 23, 59, 59), 0x7FFF, "19991231T235959-10000.log"},
        {utc(2030, 1, 2, 3, 4, 5), 0x2710, "20300102T030405-10000.log"},
        {utc(2030, 1, 2, 3, 4, 5), 0x0010, "20300102T030405-16.log"},
        {utc(2030, 1, 2, 3, 4, 5), 0x0008, "20300102T030405-0.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::logFileName(c.when, c.random), c.want) << c.random;
}

TEST(LogFileName, IgnoresTheLocalTimeZone)
{
    kelm::String name;
    {
        // In POSIX notation this zone is nine hours ahead of UTC. The local time would be 08:30 on
        // 6 March, so a local stamp would differ even in its date.
        const testsupport::ScopedEnv zone("TZ", "XST-9");
        // Makes the C library take up the changed TZ. The second call, after the block has
        // restored the variable, undoes that for later tests.
        tzset();
        name = app::logFileName(utc(2024, 3, 5, 23, 30, 0), 0);
    }
    tzset();
    EXPECT_EQ(name, L"20240305T233000-0.log");
}

// The cases lie close to both limits. A file of 14 days and 5 hours stays and one of 15 days and 1
// hour goes; 4194304 bytes stay and one byte more goes. Age is judged first, so a file that is old
// and large is reported as old.
TEST_F(LogFileTest, DeleteOldLogFilesSweepsOldAndLargeFilesOnly)
{
    testsupport::TempDir dir;
    const fs::path folder = dir.path();
    constexpr std::uintmax_t MiB = 1024 * 1024;
    constexpr auto day = 24h;
    struct Case
    {
        const char* name;
        std::uintmax_t size;
        std::chrono::hours age;
        const char* deletedAs;   // null: stays
    } cases[] = {
        {"old20.log", 100, 20 * day, "Delete log file: "},
        {"large5m.log", 5 * MiB, 3 * day, "Delete large log file: "},
        {"small1k.log", 1024, 3 * day, nullptr},
        {"age14.log", 10, 14 * day + 5h, nullptr},
        {"age15.log", 10, 15 * day + 1h, "Delete log file: "},
        {"exact4m.log", 4194304, 3 * day, nullptr},
        {"over4m.log", 4194305, 3 * day, "Delete large log file: "},
        {"oldAndLarge.log", 5 * MiB, 30 * day, "Delete log file: "},
        {"future.log", 10, -48h, nullptr},
        {"futureLarge.log", 5 * MiB, -48h, "Delete large log file: "},
        {".log", 10, 20 * day, "Delete log file: "},
        {"notes.txt", 10, 20 * day, nullptr},
        {"run.log.bak", 10, 20 * day, nullptr},
        {"UPPER.LOG", 10, 20 * day, "Delete log file: "},   // names compare regardless of case
    };
    for (const auto& c : cases)
        makeFile(folder / c.name, c.size, c.age);
    // A folder stays even when its name and age would fit, and the sweep does not go down into
    // folders.
    fs::create_directory(folder / "archive.log");
    makeFile(folder / "archive.log" / "inner.log", 10, 20 * day);
    fs::last_write_time(folder / "archive.log", fs::file_time_type::clock::now() - 20 * day);
    fs::create_directory(folder / "sub");
    makeFile(folder / "sub" / "nested.log", 5 * MiB, 20 * day);

    app::DeleteOldLogFiles(kelm::String::fromUtf8(folder.string()));

    std::vector<std::string> wantDeleted;
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(folder / c.name), c.deletedAs == nullptr) << c.name;
        if (c.deletedAs)
            wantDeleted.push_back(std::string("<Info> :") + c.deletedAs + pathText(folder / c.name));
    }
    EXPECT_TRUE(fs::exists(folder / "archive.log" / "inner.log"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "nested.log"));

    std::vector<std::string> lines = recorded();
    // At least the first and last lines must exist, as the range between them is cut out below.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "<Info> :Deleting old log files...");
    EXPECT_EQ(lines.back(), "<Info> :done.");
    std::vector<std::string> deleted(lines.begin() + 1, lines.end() - 1);
    // A folder is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(deleted.begin(), deleted.end());
    std::sort(wantDeleted.begin(), wantDeleted.end());
    EXPECT_EQ(deleted, wantDeleted);
}

// A missing folder and a plain file in its place give the same error, and the closing line still
// follows.
TEST_F(LogFileTest, DeleteOldLogFilesReportsAFolderItCannotList)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    const std::vector<std::string> want = {
        "<Info> :Deleting old log files...",
        "<Error> :DeleteOldLogFiles: Failed to get file list",
        "<Info> :done.",
    };
    for (const fs::path& folder : {dir / "missing", dir / "file"}) {
        m_state->lines.clear();
        app::DeleteOldLogFiles(kelm::String::fromUtf8(folder.string()));
        EXPECT_EQ(recorded(), want) << folder;
    }
}

TEST_F(LogFileTest, DeleteOldLogFilesWorksWithoutLogger)
{
    testsupport::TempDir dir;
    makeFile(dir / "old.log", 10, 400h);
    // With no logger installed the sweep has nowhere to report to but must still delete. At 400
    // hours the file is over 16 days old.
    Logger::uninstall();
    app::DeleteOldLogFiles(kelm::String::fromUtf8(dir.path().string()));
    EXPECT_FALSE(fs::exists(dir / "old.log"));
}

TEST_F(LogFileTest, AppWxLogMapsToolkitLevels)
{
    struct Case { wxLogLevel level; const char* want; } cases[] = {
        {wxLOG_FatalError, "<Error> :m"}, {wxLOG_Error, "<Error> :m"},
        {wxLOG_Warning, "<Warning> :m"},  {wxLOG_Message, "<Info> :m"},
        {wxLOG_Status, "<Debug> :m"},     {wxLOG_Info, "<Info> :m"},
        {wxLOG_Debug, "<Debug> :m"},      {wxLOG_Trace, "<Debug> :m"},
        {wxLOG_Progress, "<Debug> :m"},   {wxLOG_User, "<Debug> :m"},
        {wxLOG_User + 7, "<Debug> :m"},   {wxLOG_Max, "<Debug> :m"},
    };
    // Called directly and not made the active target, so only the mapping of levels is tested.
    app::AppWxLog target;
    for (const auto& c : cases) {
        m_state->lines.clear();
        target.LogTextAtLevel(c.level, wxString("m"));
        EXPECT_EQ(recorded(), std::vector<std::string>{c.want}) << c.level;
    }

    // Without a logger the message has to be dropped quietly.
    Logger::uninstall();
    target.LogTextAtLevel(wxLOG_Error, wxString("nobody listens"));
}

TEST_F(LogFileTest, AppWxLogTextGoesInTheAnsiCodePage)
{
    app::AppWxLog target;
    target.LogTextAtLevel(wxLOG_Warning, wxString(L"Gr\u00fc\u00df \u4e2d"));
    // The two German letters take one byte each, FC and DF. The Chinese character has no place in
    // the code page and becomes a question mark.
    EXPECT_EQ(recorded(), std::vector<std::string>{"<Warning> :Gr\xFC\xDF ?"});
}

TEST_F(LogFileTest, OpenLogFileInstallsLoggerAndToolkitTargetAndSweeps)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const fs::path folder = fs::path(config) / "KELM" / "ScreenMill" / "log";
    fs::create_directories(folder);
    makeFile(folder / "stale.log", 10, 20 * 24h);
    // This level and the disabled logging are the opposite of what openLogFile must leave behind,
    // so the checks below prove that it sets both.
    wxLog::SetLogLevel(wxLOG_Info);
    wxLog::EnableLogging(false);
    const auto before = Logger::instance();

    // The clock is read before and after the call, so the stamp in the file name can be held
    // between the two.
    const auto start = std::chrono::system_clock::now();
    const fs::path path = app::openLogFile().toUtf8();
    const auto end = std::chrono::system_clock::now();

    EXPECT_EQ(path.parent_path(), folder);
    std::smatch m;
    const std::string name = path.filename().string();
    ASSERT_TRUE(std::regex_match(name, m, std::regex(R"((\d{8}T\d{6})-(\d+)\.log)"))) << name;
    // Clearing the mask's bits must leave 0: the suffix may hold no other bit.
    EXPECT_EQ(std::stoi(m[2]) & ~0x2710, 0) << name;
    const std::string stamp = m[1];
    // The first 15 characters are the stamp, as "20240305T140731". Its fields have fixed widths
    // and run from year to second, so comparing text compares times.
    EXPECT_TRUE(stamp >= app::logFileName(start, 0).toUtf8().substr(0, 15)
                && stamp <= app::logFileName(end, 0).toUtf8().substr(0, 15))
        << stamp;

    ASSERT_NE(Logger::instance(), nullptr);
    EXPECT_NE(Logger::instance(), before);
    EXPECT_NE(dynamic_cast<app::AppWxLog*>(wxLog::GetActiveTarget()), nullptr);
    EXPECT_EQ(wxLog::GetLogLevel(), static_cast<wxLogLevel>(wxLOG_Debug));
    EXPECT_TRUE(wxLog::IsEnabled());
    EXPECT_FALSE(fs::exists(folder / "stale.log"));
    EXPECT_TRUE(m_state->lines.empty()) << "the sweep went to the replaced logger";

    // The sweep's lines are Info: on disk after a flush. Toolkit messages follow them.
    wxLogWarning("toolkit warning %d", 7);
    wxLogDebug("toolkit debug");
    Logger::instance()->flush();
    std::vector<std::string> lines;
    const std::string bytes = testsupport::readFile(path);
    // Lines end in CR LF, so the next one starts two bytes after the match. Text after the last
    // line end is not taken.
    for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(levelAndText(bytes.substr(start, end - start)));
    // The system-information lines come first, before the toolkit's target and the sweep.
    ASSERT_EQ(lines.size(), 10u) << bytes;
    EXPECT_NE(lines[0].find(" Version: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" (64 Bit)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[3].substr(0, 22), "<Info> :SSE Supported:") << lines[3];
    EXPECT_EQ(lines[4].substr(0, 23), "<Info> :SSE2 Supported:") << lines[4];
    // Ten lines are five of system information, three from the sweep and two from the toolkit.
    // With the first five gone, index 0 is the start of the sweep.
    lines.erase(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(lines[0], "<Info> :Deleting old log files...");
    EXPECT_EQ(lines[1], "<Info> :Delete log file: " + (folder / "stale.log").string());
    EXPECT_EQ(lines[2], "<Info> :done.");
    EXPECT_EQ(lines[3].substr(0, 11), "<Warning> :");
    EXPECT_NE(lines[3].find("toolkit warning 7"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4].substr(0, 9), "<Debug> :");
    EXPECT_NE(lines[4].find("toolkit debug"), std::string::npos) << lines[4];
    EXPECT_EQ(bytes.substr(0, 7), "0000000");
}

TEST_F(LogFileTest, OpenLogFileCreatesMissingFolders)
{
    testsupport::TempDir dir;
    // None of the folders below the temporary one exist yet, so the whole path has to be created.
    const testsupport::ScopedEnv env("XDG_CONFIG_HOME", (dir / "fresh" / "config").string());
    const fs::path path = app::openLogFile().toUtf8();
    EXPECT_EQ(path.parent_path(), dir / "fresh" / "config" / "KELM" / "ScreenMill" / "log");
    EXPECT_TRUE(fs::is_regular_file(path));
    Logger::uninstall();   // closes the file before the folder goes
}

TEST_F(LogFileTest, OpenLogFileDrawsAgainWhileTheNameIsTaken)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const fs::path folder = fs::path(config) / "KELM" / "ScreenMill" / "log";
    fs::create_directories(folder);

    // openLogFile draws this number five times first, then others.
    const int firstDraw = 0x2710;
    int draws = 0;
    // The lambda refers to the local draws, so the earlier function has to be put back before this
    // test ends.
    const app::LogNameDraw previous = app::setLogNameDraw([&draws] { return draws++ < 5 ? 0x2710 : 0x10; });
    std::vector<fs::path> taken;
    const auto now = std::chrono::system_clock::now();
    // Blocks the name for this second and the next four, because the clock may move on before
    // openLogFile builds its own.
    for (int s = 0; s < 5; ++s) {
        taken.push_back(folder / app::logFileName(now + std::chrono::seconds(s), firstDraw).toUtf8());
        // Files and folders take turns, since either one makes a name taken.
        if (s % 2 == 0)
            testsupport::writeFile(taken.back(), "keep");
        else
            fs::create_directory(taken.back());
    }

    const fs::path path = app::openLogFile().toUtf8();
    app::setLogNameDraw(previous);
    EXPECT_TRUE(std::find(taken.begin(), taken.end(), path) == taken.end()) << path;
    // Only the even entries are files. Their text must be intact, so a taken log is neither
    // emptied nor added to.
    for (std::size_t i = 0; i < taken.size(); i += 2)
        EXPECT_EQ(testsupport::readFile(taken[i]), "keep");
    EXPECT_TRUE(fs::exists(path));
}

// Two runs in one second name their logs apart: each run draws its own number (every run
// drew the C library's first unseeded number, and every log name ended in -1280). A forked
// child stands for a run that starts from the same state.
TEST(LogFileName, EachRunDrawsItsOwnNumber)
{
    std::set<int> suffixes;
    for (int run = 0; run < 8; ++run) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Runs in the child, which passes its number back through the pipe and leaves by
            // _exit, without running the parent's exit handlers or test code.
            const int drawn = app::drawLogNameNumber() & 0x2710;
            [[maybe_unused]] const ssize_t written = ::write(fds[1], &drawn, sizeof drawn);
            ::_exit(0);
        }
        ::close(fds[1]);
        // Stays at -1 if nothing arrives.
        int drawn = -1;
        // Waits for the child. The parent has closed its own writing end, so a child that dies
        // early ends the read instead of blocking it.
        EXPECT_EQ(::read(fds[0], &drawn, sizeof drawn), static_cast<ssize_t>(sizeof drawn));
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
        suffixes.insert(drawn);
    }
    // The mask has five bits and so allows 32 numbers. Two of the eight runs may well agree, which
    // is why only a second distinct value is asked for.
    EXPECT_GT(suffixes.size(), 1u);
}

TEST_F(LogFileTest, OpenLogFileFailsCleanlyWhenTheFolderCannotBeMade)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plainfile", "x");
    fs::create_directories(dir / "cfg" / "KELM" / "ScreenMill");
    testsupport::writeFile(dir / "cfg" / "KELM" / "ScreenMill" / "log", "not a folder");
    // Three ways to fail: the configuration folder is itself a file, it lies below a file, or a
    // file sits where the log folder belongs.
    const fs::path configs[] = {dir / "plainfile", dir / "plainfile" / "below", dir / "cfg"};

    const auto before = Logger::instance();
    for (const fs::path& config : configs) {
        const testsupport::ScopedEnv env("XDG_CONFIG_HOME", config.string());
        try {
            app::openLogFile();
            ADD_FAILURE() << "opened a log file under " << config;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to open log file stream") << config;
        }
        // A failed open must leave the earlier logger in place.
        EXPECT_EQ(Logger::instance(), before);
        // The call returns the target active until now, so null shows that the failed open
        // installed none.
        EXPECT_EQ(wxLog::SetActiveTarget(nullptr), nullptr);
    }
}
