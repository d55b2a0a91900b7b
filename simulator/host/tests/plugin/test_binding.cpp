#include "plugin/righost_hostimpl.h"

#include "plugin/fakeplugin.h"

#include "base/kelm_exception.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <dlfcn.h>

namespace fs = std::filesystem;
using righost::HostImpl;
using righost::testing::RecordingOwner;

namespace {

// Built from testplugins/righost_testplugin.cpp; the same file name in three folders.
const char* const GoodPlugin = RIGHOST_TESTPLUGIN_GOOD;
const char* const NoInitPlugin = RIGHOST_TESTPLUGIN_NOINIT;
const char* const NullInitPlugin = RIGHOST_TESTPLUGIN_NULLINIT;

bool libraryIsLoaded(const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

std::string constructionError(RecordingOwner& owner, const kelm::String& path)
{
    try
    {
        HostImpl host(owner, path);
    }
    catch (const kelm::Exception& error)
    {
        return error.message().toUtf8();
    }
    return "constructed";
}

class ScopedFolders
{
public:
    ScopedFolders(const fs::path& program, const fs::path& working)
        : m_program(kelm::DefaultFolder()), m_working(fs::current_path())
    {
        kelm::setDefaultFolder(kelm::pathFromFs(program));
        fs::current_path(working);
    }
    ~ScopedFolders()
    {
        fs::current_path(m_working);
        kelm::setDefaultFolder(m_program);
    }
    ScopedFolders(const ScopedFolders&) = delete;
    ScopedFolders& operator=(const ScopedFolders&) = delete;

private:
    kelm::String m_program;
    fs::path m_working;
};

} // namespace

TEST(HostPluginBinding, RefusedLibrariesNameTheirFailureAndAreFreed)
{
    testsupport::TempDir dir;
    const fs::path missing = dir / "missing.so";
    const struct
    {
        const char* path;
        std::string want;
    } cases[] = {
        {missing.c_str(), "Failed to load library " + missing.string()},
        {NoInitPlugin, "SIM_simulator_init not found."},
        {NullInitPlugin, "Simulator plugin initialization failed."},
    };
    RecordingOwner owner;
    for (const auto& c : cases)
    {
        EXPECT_EQ(constructionError(owner, kelm::String(c.path)), c.want);
        EXPECT_FALSE(libraryIsLoaded(c.path)) << c.path;
    }
}

TEST(HostPluginBinding, RelativePathIsTakenInTheProgramFolder)
{
    const std::string fileName = fs::path(GoodPlugin).filename().string();
    ASSERT_EQ(fs::path(NullInitPlugin).filename().string(), fileName);
    testsupport::TempDir working;
    fs::copy_file(NullInitPlugin, working / fileName);
    const ScopedFolders folders(fs::path(GoodPlugin).parent_path(), working.path());

    RecordingOwner owner;
    HostImpl host(owner, kelm::String(fileName));
    EXPECT_EQ(host.pluginName(), "Test plug-in");
    EXPECT_EQ(host.pluginPath(), kelm::String(GoodPlugin));
}

TEST(HostPluginBinding, CloseRunsBeforeFrameMemoryAndRegionsGoThenTheLibraryIsFreed)
{
    // Held here as well, so the journal outlives the host's unload.
    void* keep = dlopen(GoodPlugin, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(keep, nullptr) << dlerror();
    using JournalFunction = const char* (*)();
    const auto journal = reinterpret_cast<JournalFunction>(dlsym(keep, "righost_testplugin_journal"));
    ASSERT_NE(journal, nullptr);
    const std::string before = journal();
    {
        RecordingOwner owner;
        HostImpl host(owner, kelm::String(GoodPlugin));
        EXPECT_EQ(host.pluginStartupJson(), std::string("{\"name\":\"X\",\"extra\":1}"));
        EXPECT_FALSE(host.canIsrMode());
        // A second host of the same library is refused by the plug-in, which keeps its first.
        RecordingOwner other;
        EXPECT_EQ(constructionError(other, kelm::String(GoodPlugin)), "Simulator plugin initialization failed.");
    }
    EXPECT_EQ(std::string(journal()).substr(before.size()), "init;close frame=yes region=yes;");
    dlclose(keep);
    EXPECT_FALSE(libraryIsLoaded(GoodPlugin));
}
