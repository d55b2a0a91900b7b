// Cold start of the designer program to its shown main window, seen from outside: each run
// starts the release program as a child in a fresh sandbox home (no settings, no registry,
// no log yet, so no setup to reopen) on the display of the benchmark, waits for the log line
// the frame's start-up writes once the frame with its menus, tool bar and dock panel is shown
// and painted (it reaches the file at the first idle flush), reads the child's peak resident
// memory (VmHWM) at that moment and ends it with SIGTERM, as a session end would.
// Goals: median start under 1 s, largest peak under 150 MB (release build).
// The idle case starts it the same way, lets the shown window alone for 30 s and reads what
// the idle program cost: its CPU time (user + system, /proc/<pid>/stat) as a share of one
// core, and its wake-ups a second (the voluntary context switches of all its threads).
// Goals: at most 0.1 % of a core and at most 2 wake-ups a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int Runs = 7;
constexpr double StartGoalSeconds = 1.0;
constexpr double PeakGoalMegabytes = 150.0;
// A start slower than this is a hang, not a figure.
constexpr auto GiveUp = std::chrono::seconds(30);
constexpr const char* ShownLine = "AppMainFrame::startup (2)";

bool haveDisplay()
{
    const char* const display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// A home of its own per run, removed with everything the run left in it.
class SandboxHome
{
public:
    SandboxHome()
    {
        std::string pattern = (fs::temp_directory_path() / "screenmill-start-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
        fs::create_directories(m_root / "tmp");
        fs::create_directories(runtimeFolder());
        fs::permissions(runtimeFolder(), fs::perms::owner_all, fs::perm_options::replace);
        // The temporary folder's box would hold start-up on a machine short of disk space.
        const fs::path config = m_root / ".config" / "KELM" / "ScreenMill";
        fs::create_directories(config);
        std::ofstream(config / "user_settings.xml")
            << "<user_settings><kvp><![CDATA[{\"dont_show_tempdir_problems\":true}]]></kvp></user_settings>";
    }
    ~SandboxHome()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    SandboxHome(const SandboxHome&) = delete;
    SandboxHome& operator=(const SandboxHome&) = delete;

    const fs::path& root() const { return m_root; }
    fs::path runtimeFolder() const { return m_root / "run"; }
    fs::path logFolder() const { return m_root / ".config" / "KELM" / "ScreenMill" / "log"; }

    std::map<std::string, std::optional<std::string>> environment() const
    {
        const std::string home = m_root.string();
        return {
            {"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"XDG_CACHE_HOME", home + "/.cache"},
            {"XDG_DOCUMENTS_DIR", home + "/Documents"},
            {"XDG_RUNTIME_DIR", runtimeFolder().string()},
            {"TMPDIR", home + "/tmp"},
            {"KELM_HELPGEN_AUTOMATED", std::nullopt},
            // No accessibility bus or session services to wait for.
            {"NO_AT_BRIDGE", "1"},
            {"GTK_A11Y", "none"},
        };
    }

private:
    fs::path m_root;
};

class Child
{
public:
    explicit Child(const SandboxHome& home)
    {
        const auto replaced = home.environment();
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            if (replaced.count(text.substr(0, text.find('='))) == 0)
                entries.push_back(text);
        }
        for (const auto& [name, value] : replaced) {
            if (value)
                entries.push_back(name + "=" + *value);
        }
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::string program = SCREENMILL_PROGRAM_PATH;
        std::vector<char*> argv{program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string errors = (home.root() / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string folder = home.root().string();
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const int result = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0)
            throw std::runtime_error("cannot start " + program + ": " + std::strerror(result));
    }
    ~Child()
    {
        if (!m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }

    bool ended()
    {
        if (!m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }

    // SIGTERM, then the wait for its end; true when it ended with status 0 in time.
    bool terminate()
    {
        ::kill(m_pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + GiveUp;
        while (!ended()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
};

bool logShowsWindow(const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".log")
            continue;
        std::ifstream input(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        if (text.find(ShownLine) != std::string::npos)
            return true;
    }
    return false;
}

// VmHWM of the process in MB (2^20 bytes); nullopt when the status cannot be read.
std::optional<double> peakResidentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kilobytes = 0;
            if (fields >> kilobytes)
                return kilobytes / 1024.0;
        }
    }
    return std::nullopt;
}

std::string firstLine(const fs::path& path)
{
    std::ifstream input(path);
    std::string line;
    std::getline(input, line);
    return line;
}

struct RunResult
{
    double seconds = 0;
    double peakMegabytes = 0;
    std::string error;
};

// Waits, polling at the step, until the child's log says its window is shown; the reason when
// it ended first or took longer than GiveUp, else the empty text.
std::string waitForShownWindow(const SandboxHome& home, Child& child, std::chrono::steady_clock::time_point start,
                               std::chrono::milliseconds step)
{
    while (!logShowsWindow(home.logFolder())) {
        if (child.ended())
            return "the program ended before its window: " + firstLine(home.root() / "stderr.txt");
        if (std::chrono::steady_clock::now() - start > GiveUp)
            return "no shown window after 30 s";
        std::this_thread::sleep_for(step);
    }
    return {};
}

RunResult startOnce()
{
    RunResult result;
    const SandboxHome home;
    const auto start = std::chrono::steady_clock::now();
    Child child(home);
    result.error = waitForShownWindow(home, child, start, std::chrono::milliseconds(1));
    if (!result.error.empty())
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::optional<double> peak = peakResidentMegabytes(child.pid());
    if (!peak) {
        result.error = "no VmHWM in the child's status";
        return result;
    }
    result.peakMegabytes = *peak;
    if (!child.terminate())
        result.error = "SIGTERM did not end the program with status 0";
    return result;
}

constexpr auto IdleTime = std::chrono::seconds(30);
constexpr double IdleCpuGoalPercent = 0.1;
constexpr double IdleWakeupGoalPerSecond = 2.0;
constexpr auto SettleLimit = std::chrono::seconds(20);

// utime + stime of the process in clock ticks (fields 14 and 15 of its stat line, counted
// after the command name's closing parenthesis, which may hold spaces).
std::optional<long long> cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // Field 3 (state) is the first after the name; utime is field 14.
    for (int index = 3; index < 14; ++index)
        fields >> field;
    long long user = 0;
    long long system = 0;
    if (!(fields >> user >> system))
        return std::nullopt;
    return user + system;
}

// The sum of voluntary_ctxt_switches over the process's threads alive now.
long long voluntarySwitches(pid_t pid)
{
    long long total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total += std::atoll(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
                break;
            }
        }
    }
    return total;
}

struct IdleResult
{
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
    std::string error;
};

IdleResult idleOnce()
{
    IdleResult result;
    const SandboxHome home;
    const auto start = std::chrono::steady_clock::now();
    Child child(home);
    result.error = waitForShownWindow(home, child, start, std::chrono::milliseconds(10));
    if (!result.error.empty())
        return result;
    // The start-up's own late work (first idle flushes, deferred loads, the splash's stay and
    // fade) is not idling: the measurement starts after the first quiet second, or after
    // SettleLimit on a program that never quietens (its figure then shows it).
    const auto settleStart = std::chrono::steady_clock::now();
    for (long long before = voluntarySwitches(child.pid());
         std::chrono::steady_clock::now() - settleStart < SettleLimit && !child.ended();) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long long after = voluntarySwitches(child.pid());
        if (after - before <= static_cast<long long>(IdleWakeupGoalPerSecond))
            break;
        before = after;
    }
    const std::optional<long long> ticksBefore = cpuTicks(child.pid());
    const long long switchesBefore = voluntarySwitches(child.pid());
    const auto idleStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(IdleTime);
    const std::optional<long long> ticksAfter = cpuTicks(child.pid());
    const long long switchesAfter = voluntarySwitches(child.pid());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
    if (!ticksBefore || !ticksAfter || child.ended()) {
        result.error = "the program's stat could not be read while it idled";
        return result;
    }
    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    result.cpuPercent = 100.0 * static_cast<double>(*ticksAfter - *ticksBefore) / ticksPerSecond / seconds;
    result.wakeupsPerSecond = static_cast<double>(switchesAfter - switchesBefore) / seconds;
    if (!child.terminate())
        result.error = "SIGTERM did not end the program with status 0";
    return result;
}

void BM_IdleMainWindow(benchmark::State& state)
{
    if (!haveDisplay()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    for (auto _ : state) {
        const IdleResult result = idleOnce();
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(IdleTime).count());
        state.counters["cpu_percent"] = result.cpuPercent;
        state.counters["goal_percent"] = IdleCpuGoalPercent;
        state.counters["wakeups_per_s"] = result.wakeupsPerSecond;
        state.counters["goal_wakeups"] = IdleWakeupGoalPerSecond;
        std::ostringstream label;
        label.precision(3);
        label << "idle " << IdleTime.count() << " s: " << result.cpuPercent << " % of a core (goal <= "
              << IdleCpuGoalPercent << " %), " << result.wakeupsPerSecond << " wake-ups/s (goal <= "
              << IdleWakeupGoalPerSecond << ")"
              << (result.cpuPercent <= IdleCpuGoalPercent && result.wakeupsPerSecond <= IdleWakeupGoalPerSecond
                      ? ""
                      : " GOAL MISSED");
        state.SetLabel(label.str());
    }
}
BENCHMARK(BM_IdleMainWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColdStartToShownWindow(benchmark::State& state)
{
    if (!haveDisplay()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    for (auto _ : state) {
        std::vector<double> times;
        double peak = 0;
        for (int run = 0; run < Runs; ++run) {
            const RunResult result = startOnce();
            if (!result.error.empty()) {
                state.SkipWithError(result.error.c_str());
                return;
            }
            times.push_back(result.seconds);
            peak = std::max(peak, result.peakMegabytes);
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        state.SetIterationTime(median);
        state.counters["median_s"] = median;
        state.counters["goal_s"] = StartGoalSeconds;
        state.counters["peak_MB"] = peak;
        state.counters["goal_MB"] = PeakGoalMegabytes;
        std::ostringstream label;
        label.precision(3);
        label << "median of " << Runs << " starts " << median << " s (goal < " << StartGoalSeconds << " s), peak "
              << peak << " MB (goal < " << PeakGoalMegabytes << " MB)"
              << (median < StartGoalSeconds && peak < PeakGoalMegabytes ? "" : " GOAL MISSED");
        state.SetLabel(label.str());
    }
}
BENCHMARK(BM_ColdStartToShownWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
