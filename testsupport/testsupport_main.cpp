// The main of every test executable. Before anything runs, the process is moved into a
// private sandbox so no test can read or write the real home, settings or temporary files.

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

fs::path& sandboxStorage()
{
    static fs::path root;
    return root;
}

// Removes its folder when it goes, whichever way main is left.
struct RemovedFolder
{
    fs::path path;

    ~RemovedFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The sandbox and the environment pointing into it; the folder goes with the object, even
// when setting it up fails half way.
class Sandbox
{
public:
    Sandbox()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/screenmill-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the test sandbox " + pattern);
        m_root.path = pattern;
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
            fs::create_directories(m_root.path / d.sub);
            setenv(d.var, (m_root.path / d.sub).c_str(), 1);
        }
        // Like CI: no runtime folder, so the fallbacks are what the tests exercise.
        unsetenv("XDG_RUNTIME_DIR");
        // No test process, and no program a test starts, searches a real network for displays.
        setenv("SCREENMILL_DISCOVERY", "off", 1);
        // No accessibility bus on a test display. GTK's bridge to it leaves a few blocks behind
        // at exit, and matching them against the leak suppressions made the sanitizer load the
        // debug information of every library in the process: about 1 GB and 3 s per test.
        setenv("NO_AT_BRIDGE", "1", 1);
        sandboxStorage() = m_root.path;
    }

    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

private:
    RemovedFolder m_root;
};

std::vector<RunScopeStart>& runScopeStarts()
{
    static std::vector<RunScopeStart> starts;
    return starts;
}

// The registered run scopes, started in registration order and ended in reverse.
class RunScopes
{
public:
    RunScopes(int& argc, char** argv)
    {
        try {
            for (const RunScopeStart start : runScopeStarts())
                m_scopes.push_back(start(argc, argv));
        } catch (...) {
            end();
            throw;
        }
    }

    ~RunScopes() { end(); }

    RunScopes(const RunScopes&) = delete;
    RunScopes& operator=(const RunScopes&) = delete;

private:
    void end()
    {
        while (!m_scopes.empty())
            m_scopes.pop_back();
    }

    std::vector<std::unique_ptr<RunScope>> m_scopes;
};

} // namespace

const fs::path& sandboxRoot()
{
    return sandboxStorage();
}

bool registerRunScope(RunScopeStart start)
{
    runScopeStarts().push_back(start);
    return true;
}

} // namespace testsupport

int main(int argc, char** argv)
{
    try {
        const testsupport::Sandbox sandbox;
        ::testing::InitGoogleTest(&argc, argv);
        const testsupport::RunScopes scopes(argc, argv);
        return RUN_ALL_TESTS();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The tests could not start: %s\n", e.what());
        return 2;
    } catch (...) {
        std::fprintf(stderr, "The tests could not start\n");
        return 2;
    }
}
