// Runs a test of this executable in a child process, for the tests that fault on purpose.
// The child is a fresh start of the executable, so its sanitizer options are its own:
// the sanitizer leaves SIGSEGV, SIGBUS and SIGABRT to the crash layer there.
#pragma once

#include <filesystem>
#include <string>

namespace crashtest {

struct ChildResult
{
    int status = 0;        // as waitpid gives it
    std::string output;    // the child's standard output and error, for failure messages

    bool diedOf(int signal) const;
    bool exitedCleanly() const;
};

// Runs the disabled test "DISABLED_CrashChild.<name>" in a child, handing it `folder`.
// Its output goes to a file in that folder.
ChildResult runChild(const std::string& name, const std::filesystem::path& folder);

// In a child: the folder its parent handed over; empty in a normal run, where the child
// test has nothing to do.
std::filesystem::path childFolder();

// A crash on purpose must not leave a core file behind.
void keepCoreFilesAway();

} // namespace crashtest

// Opens a child test: skips it unless a parent started it.
#define CRASHTEST_CHILD_ONLY()                                                       \
    if (crashtest::childFolder().empty())                                            \
        GTEST_SKIP() << "runs only as a child of another test";                      \
    crashtest::keepCoreFilesAway()
