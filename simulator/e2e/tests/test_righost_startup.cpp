// The host program started as the designer starts it: an argument vector through the process
// launcher, its standard streams captured, its exit code read by the parent.
#include "e2e_designer.h"

#include "system/kelm_process.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const HostPath = RIGHOST_PATH;
const char* const PluginPath = VZVE9_PLUGIN_PATH;

// What -1 from main looks like to a parent.
constexpr std::uint32_t ExitInvalid = 255;

struct HostRun
{
    std::uint32_t exitCode = 0;
    kelm::ProcessStatus status = kelm::ProcessStatus::NotStarted;
    std::string output;
    std::string errors;
};

// One log line: its level word and text.
struct LogLine
{
    std::string level;
    std::string text;
    long long milliseconds = 0;
};

// A private configuration folder per test: the host's data folder lies in it.
class RigHostStartup : public testing::Test
{
protected:
    RigHostStartup() : m_env("XDG_CONFIG_HOME", m_config.path().string()) {}

    fs::path hostFolder() const { return m_config.path() / "KELM" / "PXRigHost"; }
    fs::path logFolder() const { return hostFolder() / "log"; }

    HostRun run(const std::vector<std::string>& arguments)
    {
        std::vector<kelm::String> argv;
        for (const std::string& argument : arguments)
            argv.push_back(kelm::String::fromUtf8(argument));
        kelm::Process process;
        process.startAsync(kelm::String::fromUtf8(HostPath), argv);
        process.waitForEnd();
        return HostRun{process.exitCode(), process.status(), process.readStandardOutput(), process.readStandardError()};
    }

    // The run with a designer at the other end of pipe, which stops the host once it has
    // sent its start-up messages.
    HostRun runServed(const std::vector<std::string>& arguments)
    {
        const e2e::Designer designer(pipeName(), true);
        return run(arguments);
    }

    static std::string pipeName() { return "righost-startup-" + std::to_string(::getpid()); }

    // A setup of 14 bytes: only the header, so a run of it starts nothing.
    fs::path headerOnlySetup() const
    {
        const fs::path path = m_config.path() / "setup.bin";
        testsupport::writeFile(path, std::string(14, '\0'));
        return path;
    }

    std::vector<fs::path> logFiles() const
    {
        std::vector<fs::path> files;
        if (fs::is_directory(logFolder()))
            for (const fs::directory_entry& entry : fs::directory_iterator(logFolder()))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // The lines of the only log file.
    std::vector<LogLine> onlyLog() const
    {
        const std::vector<fs::path> files = logFiles();
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::vector<LogLine>{} : linesOf(files.front());
    }

    static std::vector<LogLine> linesOf(const fs::path& file)
    {
        static const std::regex shape(R"(^\d{7} < .{24} - (\d{7,}) > ~ <([A-Za-z]+)> :(.*)$)");
        std::vector<LogLine> lines;
        const std::string bytes = testsupport::readFile(file);
        std::size_t start = 0;
        for (std::size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
            const std::string line = bytes.substr(start, end - start);
            std::smatch m;
            EXPECT_TRUE(std::regex_match(line, m, shape)) << line;
            if (!m.empty())
                lines.push_back({m[2], m[3], std::stoll(m[1])});
            start = end + 2;
        }
        EXPECT_EQ(start, bytes.size()) << "unterminated last line";
        return lines;
    }

    static bool has(const std::vector<LogLine>& lines, const std::string& level, const std::string& text)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const LogLine& line) { return line.level == level && line.text == text; });
    }

private:
    testsupport::TempDir m_config;
    testsupport::ScopedEnv m_env;
};

} // namespace

TEST_F(RigHostStartup, InvalidCommandLines)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--plugin-name", PluginPath},
        {"--pipe-name=sim", "--setup-name=setup.bin"},
        {},
        {"", PluginPath},   // an empty pipe name and no setup
    };
    for (const auto& arguments : cases) {
        const std::string shown = testing::PrintToString(arguments);
        const HostRun result = run(arguments);
        EXPECT_EQ(result.status, kelm::ProcessStatus::Exited) << shown;
        EXPECT_EQ(result.exitCode, ExitInvalid) << shown;
        EXPECT_EQ(result.output, "Invalid command line arguments\n") << shown;
        const std::vector<fs::path> files = logFiles();
        ASSERT_FALSE(files.empty()) << shown;
        const std::vector<LogLine> lines = linesOf(files.back());
        ASSERT_EQ(lines.size(), 2u) << shown;
        EXPECT_EQ(lines[0].level, "Info");
        EXPECT_EQ(lines[0].text, "Parsing options");
        EXPECT_EQ(lines[1].level, "Error");
        EXPECT_EQ(lines[1].text, "Invalid command line args");
        fs::remove_all(logFolder());
    }
}

TEST_F(RigHostStartup, OptionSyntaxErrorsAreLoggedAndPrinted)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"pipe", PluginPath, "--bogus"}, "unrecognised option '--bogus'"},
        {{"pipe", PluginPath, "--startup-delay=abc"}, "the argument ('abc') for option '--startup-delay' is invalid"},
        {{"pipe", PluginPath, "third"}, "too many positional options have been specified on the command line"},
    };
    for (const auto& c : cases) {
        const HostRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, ExitInvalid) << c.error;
        EXPECT_EQ(result.output, c.error + "\n");
        const std::vector<LogLine> lines = onlyLog();
        ASSERT_EQ(lines.size(), 2u) << c.error;
        EXPECT_EQ(lines[0].text, "Parsing options");
        EXPECT_EQ(lines[1].level, "Error");
        EXPECT_EQ(lines[1].text, c.error);
        fs::remove_all(logFolder());
    }
}

TEST_F(RigHostStartup, ValidCommandLinesStartTheSimulation)
{
    const std::string setup = headerOnlySetup().string();
    const std::string pipe = pipeName();
    const std::vector<std::vector<std::string>> cases = {
        {"--plugin-name", PluginPath, "--setup-name", setup},   // a run without the designer
        {pipe, PluginPath, "--setup-name=" + setup},             // the pipe wins; the file is not used
        {pipe, PluginPath, "--startup-delay=0", "--no-shell", "--hide-shell", "--fsroot=/tmp/pxsim/1"},
    };
    for (const auto& arguments : cases) {
        const std::string shown = testing::PrintToString(arguments);
        const HostRun result = runServed(arguments);
        EXPECT_EQ(result.exitCode, 0u) << shown << result.output << result.errors;
        EXPECT_EQ(result.output, "") << shown;
        const std::vector<LogLine> lines = onlyLog();
        ASSERT_GE(lines.size(), 2u) << shown;
        EXPECT_EQ(lines[0].text, "Parsing options") << shown;
        EXPECT_EQ(lines[1].text, "Starting Simulation") << shown;
        EXPECT_FALSE(has(lines, "Info", "Debugging delay...")) << shown;
        EXPECT_FALSE(has(lines, "Error", "Crash handler initialization failed")) << shown;
        EXPECT_TRUE(has(lines, "Info", "Initialized Host object.")) << shown;
        fs::remove_all(logFolder());
    }
    // The crash reporter keeps its reports beside the log.
    EXPECT_TRUE(fs::is_directory(hostFolder() / "crashes"));
}

TEST_F(RigHostStartup, AStartupDelayWaitsBetweenItsLines)
{
    const HostRun result = runServed({pipeName(), PluginPath, "--startup-delay=150"});
    EXPECT_EQ(result.exitCode, 0u);
    const std::vector<LogLine> lines = onlyLog();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, "Debugging delay...");
    EXPECT_EQ(lines[2].text, "Starting...");
    EXPECT_EQ(lines[3].text, "Starting Simulation");
    EXPECT_GE(lines[2].milliseconds - lines[1].milliseconds, 150);
}

// The log is named by the UTC second and rand(), which the host never seeds: two runs in the
// same second draw the same first number, so the second one must draw again.
TEST_F(RigHostStartup, RunsInTheSameSecondGetTheirOwnLogs)
{
    const std::regex name(R"((\d{8}T\d{6})-(\d{1,5})\.log)");
    for (int attempt = 0; attempt < 5; ++attempt) {
        fs::remove_all(logFolder());
        run({"--plugin-name", PluginPath});
        run({"--plugin-name", PluginPath});
        const std::vector<fs::path> files = logFiles();
        ASSERT_EQ(files.size(), 2u);
        std::smatch first;
        std::smatch second;
        const std::string a = files[0].filename().string();
        const std::string b = files[1].filename().string();
        ASSERT_TRUE(std::regex_match(a, first, name)) << a;
        ASSERT_TRUE(std::regex_match(b, second, name)) << b;
        EXPECT_EQ(files[0].parent_path(), logFolder());
        if (first[1] == second[1]) {
            EXPECT_NE(first[2], second[2]);
            EXPECT_EQ(linesOf(files[0]).size(), 2u);
            EXPECT_EQ(linesOf(files[1]).size(), 2u);
            return;
        }
    }
    GTEST_SKIP() << "no two runs fell into one second";
}

TEST_F(RigHostStartup, ARefusedCrashReporterIsLoggedAndStartUpGoesOn)
{
    fs::create_directories(hostFolder());
    testsupport::writeFile(hostFolder() / "crashes", "not a folder");
    const HostRun result = runServed({pipeName(), PluginPath});
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_NE(result.errors.find("Cannot create the report folder"), std::string::npos) << result.errors;
    const std::vector<LogLine> lines = onlyLog();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, "Error");
    EXPECT_EQ(lines[0].text, "Crash handler initialization failed");
    EXPECT_EQ(lines[1].text, "Parsing options");
    EXPECT_EQ(lines[2].text, "Starting Simulation");
}

TEST_F(RigHostStartup, ALogFolderThatCannotBeMadeEndsTheProgram)
{
    fs::create_directories(hostFolder().parent_path());
    testsupport::writeFile(hostFolder(), "a file where the data folder goes");
    const HostRun result = run({"sim-pipe", PluginPath});
    EXPECT_EQ(result.exitCode, ExitInvalid);
    EXPECT_EQ(result.output, "Failed to open log file stream\n");
    EXPECT_TRUE(logFiles().empty());
}
