// Runs the built ScreenMill as a child process in a home of its own: HOME, the XDG folders,
// TMPDIR and the runtime folder all inside one sandbox folder. Its standard error is read
// through a pipe; its log file is found in the sandbox.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace programtest {

// The program of the test tree's program folder.
std::filesystem::path programPath();

// The child's environment: the parent's, the sandbox variables set, and the sanitizer
// options under which a child may die of its own signals.
class ChildHome
{
public:
    explicit ChildHome(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path configFolder() const { return m_root / ".config" / "KELM" / "ScreenMill"; }
    std::filesystem::path runtimeFolder() const { return m_root / "run"; }
    // The log files of the child's runs, oldest first.
    std::vector<std::filesystem::path> logs() const;
    // Writes the user settings file with these members of its JSON object (`"key":value,...`,
    // may be empty). The temporary folder's box is always turned off: whether the machine's
    // temporary folder has 2 GB free is not what a run of the program tests, and the box would
    // hold start-up until someone answers it.
    void writeUserSettings(const std::string& members = {}) const;

    // Changes to the environment: a value sets, nullopt unsets.
    std::map<std::string, std::optional<std::string>> environment;

private:
    std::filesystem::path m_root;
};

class Child
{
public:
    Child(const ChildHome& home, const std::vector<std::string>& arguments = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits for the end; false when it does not end in time (it is then killed).
    bool wait(std::chrono::milliseconds timeout);
    // Whether it has ended, without waiting.
    bool ended();
    bool exitedWith(int status) const;
    bool diedOf(int signal) const;
    // Standard error so far (all of it once the child ended).
    const std::string& standardError();
    void signal(int number) const;

    int rawStatus() const { return m_status; }

private:
    void readAvailable(int timeoutMs);

    pid_t m_pid = -1;
    int m_errorPipe = -1;
    int m_status = -1;
    bool m_ended = false;
    std::string m_error;
};

// Waits until the predicate holds, polling; false on time-out.
template <typename Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds timeout);

// The text of a file; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

// Whether a display is there for a child to open.
bool haveDisplay();

} // namespace programtest

#include <thread>

template <typename Predicate>
bool programtest::waitFor(Predicate predicate, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
