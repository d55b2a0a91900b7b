// What the obsidia5 benchmarks share with the engine's tests (a session held for a scope,
// the location records) and among themselves (a temporary folder).
#pragma once

#include "test_ob5_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace benchob5 {

using ob5test::fileLocation;
using ob5test::memoryLocation;
using ob5test::Store;

// A new folder under the system's temporary folder, removed with its content. When it
// cannot be made its path is empty, so saves into it fail and the benchmark says so.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ob5bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}
