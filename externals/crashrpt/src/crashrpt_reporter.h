// The crash reporter: a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) or
// std::terminate runs the application's callback once, writes a short text report and a
// copy of every added file into a folder of its own under the report folder, then lets
// the process die of its signal. Nothing is ever sent, uploaded or opened.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace crashrpt {

// Called once on the crashing thread before the added files are copied (the application
// flushes its log here). It runs inside a signal handler, possibly while the crashing
// thread holds any lock: it must only try-lock, never wait. Its result is ignored.
using CrashCallback = bool (*)(void* state);

struct InstallRecord
{
    std::string applicationName;     // UTF-8
    std::string applicationVersion;  // UTF-8
    CrashCallback crashCallback = nullptr;
    void* callbackState = nullptr;
    // Created when missing. Each crash gets its own folder "yyyyMMddThhmmss-<pid>" in it.
    std::filesystem::path reportFolder;

    // Accepted and ignored: reports stay on this machine, and the process is not restarted.
    std::string emailRecipient;
    std::string emailSubject;
    std::string uploadUrl;
    std::array<int, 3> transportPriorities{};
    std::uint32_t flags = 0;
    std::string privacyPolicyUrl;
    std::string restartCommandLine;
};

// The longest text lastError() gives.
inline constexpr std::size_t MaxErrorLength = 512;

// Installs the handlers for the whole process and an alternate signal stack for the
// calling thread. 0 on success; otherwise non-zero, nothing installed, and lastError()
// says why. Installing twice is refused.
int install(const InstallRecord& record);

// Restores the handlers found at install (the signal handler stays while the mapped-read
// guard relies on it, passing every other fault on as before). 0 on success, non-zero
// when nothing was installed.
int uninstall();

// Copies the file into every report, listed under the description ("Log File"). The file
// is read when the crash happens, so it need not exist yet. 0 on success, non-zero when
// the path is empty or too long or too many files were added.
int addFile(const std::filesystem::path& path, const std::string& description);

// Accepted and ignored: reports hold no screenshots. Always 0.
int addScreenshot(std::uint32_t flags);

// The text of the last refused call, at most MaxErrorLength characters; empty after a
// call that succeeded.
std::string lastError();

// Per-thread part of the reporter: gives the thread an alternate signal stack, so a
// stack overflow can still be reported. Scopes nest; the outermost one sets the stack up
// and puts the previous one back. Works whether or not the reporter is installed.
// The report names the thread by its system name (pthread_setname_np).
class ThreadScope
{
public:
    ThreadScope();
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;
};

} // namespace crashrpt
