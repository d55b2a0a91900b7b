// The folder a harness keeps its files in: made on first use under the temporary folder
// (TMPDIR where set) with a name no other process holds, and removed with everything in it
// when the process ends normally, as libFuzzer ends a timed run and the seed writer ends.
// The folder's path lives in the object that removes it, so the removal never reads a path
// that has already been destroyed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzz {

namespace detail {

class ScratchFolder
{
public:
    explicit ScratchFolder(const char* prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace detail

// The harness's folder; prefix names it on the first call (the harness's name).
inline const std::filesystem::path& scratchFolder(const char* prefix)
{
    static const detail::ScratchFolder folder(prefix);
    return folder.path();
}

} // namespace fuzz
