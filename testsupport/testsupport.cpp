/*
 * Gives tests scoped changes to process-wide state, along with file and hex helpers. Constructors
 * save the old state and destructors restore it, so overlapping scopes on the same setting must
 * end in reverse order. Temporary folders need the sandbox to exist first.
 */
#include "testsupport.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (sandboxRoot() / "tmpdir-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder under " + sandboxRoot().string());
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

const fs::path& screenshotFolder()
{
    static const fs::path folder = [] {
        std::error_code ec;
        fs::path program = fs::read_symlink("/proc/self/exe", ec).filename();
        if (ec || program.empty())
            program = "tests";
        return fs::path(SCREENMILL_SCREENSHOT_ROOT) / program;
    }();
    return folder;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name)
{
    // Copied before the change, which may invalidate getenv's pointer. The flag tells an empty
    // variable from an unset one.
    if (const char* old = std::getenv(name))
        m_old = old, m_hadOld = true;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadOld)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t openDescriptorCount()
{
    // Includes the descriptor the iteration itself opens, so compare two counts.
    std::size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

ScopedTimeZone::ScopedTimeZone(const char* zone) : m_env(std::in_place, "TZ", zone)
{
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    // TZ must be restored before tzset reads it; the member's own destruction would come too late.
    m_env.reset();
    tzset();
}

DescriptorLimit::DescriptorLimit(int free)
{
    ::getrlimit(RLIMIT_NOFILE, &m_previous);
    // Keeps the hard limit, so the soft one can be raised again.
    rlimit limit = m_previous;
    limit.rlim_cur = 0;
    // The limit stops just past the free-th unused descriptor number.
    for (int left = free;; ++limit.rlim_cur) {
        // With 0 to 2 open and free = 1, number 3 uses up left and 4 ends the loop: limit 4 leaves
        // only 3 to open.
        if (::fcntl(static_cast<int>(limit.rlim_cur), F_GETFD) < 0 && left-- == 0)
            break;
    }
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

DescriptorLimit::~DescriptorLimit()
{
    ::setrlimit(RLIMIT_NOFILE, &m_previous);
}

std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    // "00ff1" gives 0 and 255, then stops as 5 < 5 fails. A pair such as "zz" makes stoul throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace testsupport
