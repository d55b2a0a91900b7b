/*
 * Starts this test program again with a filter for one disabled test, waits for it to end and
 * returns its wait status and output. The folder travels in an environment variable, and the child
 * reads it back to learn that a parent started it. The output file is read and removed only after
 * the wait, when the child can write no more to it.
 */
#include "crash_child.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace crashtest {

namespace {

constexpr const char* FolderVariable = "CRASHRPT_TEST_CHILD_FOLDER";
// Without these the sanitizer would catch the faults itself and exit with its own code;
// nor may it give threads a signal stack of its own, which would hide a missing one of ours.
// The flags are common to every sanitizer, so the same text serves whichever one the tree
// is built with; the program's own defaults (its suppressions) still apply beneath them.
constexpr const char* ChildSanitizerFlags =
    "handle_segv=0:handle_sigbus=0:handle_abort=0:allow_user_segv_handler=1:"
    "detect_leaks=0:use_sigaltstack=0";
constexpr const char* SanitizerVariables[] = {"ASAN_OPTIONS", "TSAN_OPTIONS"};

std::vector<std::string> childEnvironment(const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const auto replaced = [&text](std::string_view name) {
            // The "=" must follow the name at once: ASAN_OPTIONS=x is replaced, while
            // ASAN_OPTIONS_EXTRA=x is kept.
            return text.starts_with(name) && text.substr(name.size()).starts_with("=");
        };
        // Inherited values are left out, because with two entries of one name the child could find
        // the old one.
        if (replaced(FolderVariable) || std::any_of(std::begin(SanitizerVariables), std::end(SanitizerVariables), replaced))
            continue;
        entries.emplace_back(text);
    }
    for (const char* variable : SanitizerVariables)
        entries.push_back(std::string(variable) + "=" + ChildSanitizerFlags);
    entries.push_back(std::string(FolderVariable) + "=" + folder.string());
    return entries;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged while the
// result is in use. The closing null marks the end of the list for the spawn call.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

bool ChildResult::diedOf(int signal) const
{
    // The signal number has a meaning only when a signal ended the child, so that is checked
    // first.
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

bool ChildResult::exitedCleanly() const
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildResult runChild(const std::string& name, const std::filesystem::path& folder)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    // A disabled test is skipped even when the filter names it, so the first flag is needed as
    // well.
    std::vector<std::string> arguments{program.string(), "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=DISABLED_CrashChild." + name};
    std::vector<std::string> environment = childEnvironment(folder);
    const std::filesystem::path outputFile = folder / ("child-" + name + ".out");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added: standard output is already the file when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr,
                                  pointers(arguments).data(), pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so errno is not consulted here.
    if (error != 0)
        throw std::runtime_error(std::string("cannot start the child: ") + std::strerror(error));

    ChildResult result;
    // A wait interrupted by a signal is repeated; any other failure throws.
    while (waitpid(child, &result.status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    }
    result.output = testsupport::readFile(outputFile);
    std::filesystem::remove(outputFile);
    return result;
}

std::filesystem::path childFolder()
{
    const char* value = std::getenv(FolderVariable);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

void keepCoreFilesAway()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

} // namespace crashtest
