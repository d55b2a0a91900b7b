// The main of every test executable. Before anything runs, the process is moved into a
// private sandbox so no test can read or write the real home, settings or temporary files.

#include "testsupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

// The sanitizers read these from the program itself, so a test behaves the same whether it
// runs through CTest or straight from the shell. The leaks listed are the system libraries'
// own caches, which they never release.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libdbus-1\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace testsupport {

namespace {

fs::path makeSandbox()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/screenmill-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the test sandbox " + pattern);
    const fs::path root = pattern;
    const struct { const char* var; const char* sub; } dirs[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_DOCUMENTS_DIR", "home/Documents"},
        {"TMPDIR", "tmp"},
    };
    for (const auto& d : dirs) {
        fs::create_directories(root / d.sub);
        setenv(d.var, (root / d.sub).c_str(), 1);
    }
    // Like CI: no runtime folder, so the fallbacks are what the tests exercise.
    unsetenv("XDG_RUNTIME_DIR");
    return root;
}

fs::path& sandboxStorage()
{
    static fs::path root;
    return root;
}

} // namespace

const fs::path& sandboxRoot()
{
    return sandboxStorage();
}

} // namespace testsupport

int main(int argc, char** argv)
{
    testsupport::sandboxStorage() = testsupport::makeSandbox();
    int result = 0;
    {
        // Tests run as a console program of the toolkit: no display, yet an application
        // object, without which queued events are dropped and no event loop can run.
        // wxInitializer would make one as well; naming it keeps that from being an accident.
        // The toolkit owns it and deletes it at clean-up.
        wxAppConsole::SetInstance(new wxAppConsole);
        wxInitializer toolkit(argc, argv);
        if (!toolkit.IsOk())
            return 2;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ec;
    fs::remove_all(testsupport::sandboxRoot(), ec);
    return result;
}
