// Helpers shared by the tests of every area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace testsupport {

// The private folder this test process runs in; HOME, XDG_* and TMPDIR point inside it.
const std::filesystem::path& sandboxRoot();

// Where this test program's images for people go: build/test/screenshots/<program>/ of the
// build tree, outside the sandbox, kept after the run (screenshots, failed golden
// comparisons). Not created here.
const std::filesystem::path& screenshotFolder();

// Something that spans the whole test run, such as the toolkit and its event loop: the test
// main starts every registered one before the first test and ends them after the last, in
// reverse order. A start that throws ends the run before any test, with exit code 2.
class RunScope
{
public:
    virtual ~RunScope() = default;
};

using RunScopeStart = std::unique_ptr<RunScope> (*)(int& argc, char** argv);

// Called before main, from the initialiser of a namespace-scope constant; returns true.
bool registerRunScope(RunScopeStart start);

// A fresh, empty folder under the sandbox, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for a scope (a null value unsets it) and puts back what
// was there before, set or unset.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_hadOld = false;
};

// Lowers the descriptor limit for a scope so that exactly `free` more descriptors can be
// opened: the way to make pipe, open and dup calls fail on purpose. UndefinedBehaviorSanitizer
// needs a pipe to check the type of a virtual call it has not met yet: let such calls of the code
// under test run once before the scope.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(int free);
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit m_previous{};
};

// Sets TZ for a scope, with the C library told on entry and on exit.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnv> m_env;
};

// The bytes of a text of hexadecimal digit pairs ("00ff10"); a trailing odd digit is ignored.
std::vector<std::uint8_t> fromHex(const std::string& hex);

// Reads a whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The names in a folder, sorted: shows what a failed operation left behind.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// How many descriptors this process holds open, to show that nothing leaks one.
std::size_t openDescriptorCount();

// Writes bytes to a file, replacing it.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace testsupport
