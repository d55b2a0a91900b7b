// Stand-in programs for the ones the frame starts (the desktop's opener, the storage-file
// editor): a shell script that writes its arguments, one a line, to a file of its own per run
// and publishes it by a rename, so a reader never sees half a run.
#pragma once

#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace mainframe::test {

// The program folder, where the frame looks for the programs it starts, for a scope.
class ProgramFolder
{
public:
    explicit ProgramFolder(const std::filesystem::path& folder) : m_previous(kelm::DefaultFolder())
    {
        kelm::setDefaultFolder(kelm::String::fromUtf8(folder.string()));
    }
    ~ProgramFolder() { kelm::setDefaultFolder(m_previous); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

private:
    kelm::String m_previous;
};

class RecordingProgram
{
public:
    // Writes the script at program (its folders made); the runs are kept beside it.
    explicit RecordingProgram(std::filesystem::path program)
        : m_program(std::move(program)), m_runs(m_program.parent_path() / (m_program.filename().string() + ".runs"))
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_runs);
        std::ofstream(m_program) << "#!/bin/sh\nrun=$(mktemp \"" << m_runs.string() << "/run.XXXXXX\")\n"
                                 << "printf '%s\\n' \"$@\" > \"$run\"\nmv \"$run\" \"$run.done\"\n";
        fs::permissions(m_program, fs::perms::owner_all);
    }

    const std::filesystem::path& path() const noexcept { return m_program; }

    // The arguments of each finished run, one a line; the order of runs is not kept.
    std::vector<std::string> runs() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_runs)) {
            if (entry.path().extension() != ".done")
                continue;
            std::ifstream in(entry.path());
            found.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return found;
    }

    // The runs, once at least count have finished or the loop timeout has passed.
    std::vector<std::string> waitForRuns(std::size_t count) const
    {
        const auto until = std::chrono::steady_clock::now() + testsupport::DefaultLoopTimeout;
        std::vector<std::string> found = runs();
        while (found.size() < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            found = runs();
        }
        return found;
    }

private:
    std::filesystem::path m_program;
    std::filesystem::path m_runs;
};

// A recording "xdg-open" first on PATH for the object's life.
class FakeOpener
{
public:
    FakeOpener() : m_opener(m_dir / "bin" / "xdg-open"), m_path("PATH", (m_dir / "bin").string() + ":" + currentPath()) {}

    const RecordingProgram& program() const noexcept { return m_opener; }

private:
    static std::string currentPath()
    {
        const char* path = std::getenv("PATH");
        return path != nullptr ? path : "";
    }

    testsupport::TempDir m_dir;
    RecordingProgram m_opener;
    testsupport::ScopedEnv m_path;
};

} // namespace mainframe::test
