#include "ob5_tempdir.h"

#include <mutex>

namespace ob5 {

namespace {

struct TempDir
{
    std::mutex mutex;
    std::string path;
};

// Never destroyed, so that a client's static destructor may still set it.
TempDir& tempDir()
{
    static TempDir* const t = new TempDir();
    return *t;
}

}

void setGlobalTempDir(std::string utf8Path)
{
    TempDir& t = tempDir();
    const std::lock_guard lock(t.mutex);
    t.path.swap(utf8Path);
}

std::string globalTempDir()
{
    TempDir& t = tempDir();
    const std::lock_guard lock(t.mutex);
    return t.path;
}

}
