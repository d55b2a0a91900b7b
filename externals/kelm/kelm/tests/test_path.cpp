#include "kelm_exception.h"
#include "kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

kelm::String text(const fs::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

} // namespace

TEST(PathJoin, AppendsAndAbsoluteReplaces)
{
    struct Case { const wchar_t* a; const wchar_t* b; const wchar_t* want; } cases[] = {
        {L"/home/u", L"log", L"/home/u/log"},
        {L"/home/u/", L"log", L"/home/u/log"},
        {L"/home/u", L"a/b.txt", L"/home/u/a/b.txt"},
        {L"/home/u", L"/etc/x", L"/etc/x"},
        {L"", L"log", L"log"},
        {L"rel", L"x", L"rel/x"},
        {L"/home/\u00fc", L"\u00e9.log", L"/home/\u00fc/\u00e9.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::JoinPath(c.a, c.b), c.want) << kelm::String(c.a).toUtf8();
}

TEST(StandardFolder, RoamingDataFolderEndsInVendorAndApplication)
{
    testsupport::TempDir dir;
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    const fs::path want = dir / "cfg" / "KELM" / "ScreenMill";

    EXPECT_EQ(kelm::StandardFolder(1, false), text(want));
    EXPECT_FALSE(fs::exists(want));
    EXPECT_EQ(kelm::AppDataFolder(), text(want));
    EXPECT_TRUE(fs::is_directory(want));
}

TEST(StandardFolder, FallsBackToHomeConfigAndFollowsTheNames)
{
    testsupport::TempDir dir;
    const testsupport::ScopedEnv home("HOME", dir.path().c_str());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const testsupport::ScopedEnv relative("XDG_CONFIG_HOME", "not/absolute");   // ignored like unset
    EXPECT_EQ(kelm::StandardFolder(1, false), text(dir / ".config" / "KELM" / "ScreenMill"));

    const kelm::String vendor = kelm::VendorName();
    const kelm::String application = kelm::ApplicationName();
    kelm::VendorName() = L"Maker";
    kelm::ApplicationName() = L"Tool";
    EXPECT_EQ(kelm::StandardFolder(1, false), text(dir / ".config" / "Maker" / "Tool"));
    kelm::VendorName() = vendor;
    kelm::ApplicationName() = application;
}

TEST(StandardFolder, CreationFailureIsIgnoredAndOtherKindsThrow)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "file").c_str());
    EXPECT_EQ(kelm::StandardFolder(1, true), text(dir / "file" / "KELM" / "ScreenMill"));

    for (const int kind : {-1, 0, 2, 4, 9})
        EXPECT_THROW(kelm::StandardFolder(kind, false), kelm::Exception) << kind;
}
