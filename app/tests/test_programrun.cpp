#include "test_programrun.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace programtest {

namespace {

// The sanitizer leaves the fatal signals to the crash layer, as in the crash layer's own
// child tests.
constexpr const char* ChildSanitizerFlags =
    "handle_segv=0:handle_sigbus=0:handle_abort=0:allow_user_segv_handler=1:use_sigaltstack=0";

} // namespace

fs::path programPath()
{
    return SCREENMILL_PROGRAM_PATH;
}

bool haveDisplay()
{
    const char* const display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

ChildHome::ChildHome(const fs::path& root) : m_root(root)
{
    fs::create_directories(m_root / "tmp");
    fs::create_directories(runtimeFolder());
    fs::permissions(runtimeFolder(), fs::perms::owner_all, fs::perm_options::replace);
    const std::string home = m_root.string();
    environment["HOME"] = home;
    environment["XDG_CONFIG_HOME"] = home + "/.config";
    environment["XDG_DATA_HOME"] = home + "/.local/share";
    environment["XDG_CACHE_HOME"] = home + "/.cache";
    environment["XDG_DOCUMENTS_DIR"] = home + "/Documents";
    environment["XDG_RUNTIME_DIR"] = runtimeFolder().string();
    environment["TMPDIR"] = home + "/tmp";
    environment["KELM_HELPGEN_AUTOMATED"] = std::nullopt;
    environment["ASAN_OPTIONS"] = ChildSanitizerFlags;
    // No accessibility bus or session services to wait for.
    environment["NO_AT_BRIDGE"] = "1";
    environment["GTK_A11Y"] = "none";
    writeUserSettings();
}

void ChildHome::writeUserSettings(const std::string& members) const
{
    fs::create_directories(configFolder());
    const std::string object = "{\"dont_show_tempdir_problems\":true" + (members.empty() ? "" : "," + members) + "}";
    std::ofstream(configFolder() / "user_settings.xml", std::ios::binary | std::ios::trunc)
        << "<user_settings><kvp><![CDATA[" << object << "]]></kvp></user_settings>";
}

std::vector<fs::path> ChildHome::logs() const
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(configFolder() / "log", error)) {
        if (entry.path().extension() == ".log")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        std::error_code ignored;
        return fs::last_write_time(a, ignored) < fs::last_write_time(b, ignored);
    });
    return files;
}

Child::Child(const ChildHome& home, const std::vector<std::string>& arguments)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        if (home.environment.count(name) == 0)
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : home.environment) {
        if (value)
            entries.push_back(name + "=" + *value);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string program = programPath().string();
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string folder = home.root().string();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int result = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_errorPipe = pipeFds[0];
    if (result != 0) {
        ::close(m_errorPipe);
        throw std::runtime_error("posix_spawn failed");
    }
}

Child::~Child()
{
    if (!m_ended && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
    if (m_errorPipe >= 0)
        ::close(m_errorPipe);
}

void Child::readAvailable(int timeoutMs)
{
    if (m_errorPipe < 0)
        return;
    pollfd entry{m_errorPipe, POLLIN, 0};
    while (::poll(&entry, 1, timeoutMs) > 0) {
        char buffer[4096];
        const ssize_t count = ::read(m_errorPipe, buffer, sizeof buffer);
        if (count <= 0) {
            ::close(m_errorPipe);
            m_errorPipe = -1;
            return;
        }
        m_error.append(buffer, static_cast<std::size_t>(count));
        timeoutMs = 0;
    }
}

bool Child::wait(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!m_ended) {
        readAvailable(10);
        const pid_t done = ::waitpid(m_pid, &m_status, WNOHANG);
        if (done == m_pid) {
            m_ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
            m_ended = true;
            readAvailable(100);
            return false;
        }
    }
    while (m_errorPipe >= 0)
        readAvailable(100);
    return true;
}

bool Child::ended()
{
    if (!m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_ended = true;
    return m_ended;
}

bool Child::exitedWith(int status) const
{
    return m_ended && WIFEXITED(m_status) && WEXITSTATUS(m_status) == status;
}

bool Child::diedOf(int number) const
{
    return m_ended && WIFSIGNALED(m_status) && WTERMSIG(m_status) == number;
}

const std::string& Child::standardError()
{
    readAvailable(0);
    return m_error;
}

void Child::signal(int number) const
{
    ::kill(m_pid, number);
}

std::string fileText(const fs::path& path)
{
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

} // namespace programtest
