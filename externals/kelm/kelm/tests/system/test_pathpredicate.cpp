#include "system/kelm_mounttable.h"
#include "system/kelm_path.h"
#include "system/kelm_pathpredicate.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using kelm::pathFromFs;

TEST(PathPredicate, NetworkPrefixAndRootAreTextRules)
{
    struct Case
    {
        const wchar_t* path;
        bool networkPrefix;
        bool plainNetwork;
        const wchar_t* root;
    } cases[] = {
        {L"\\\\server\\share", true, true, L"\\\\server\\"},
        {L"//server/share", true, true, L"//server/"},
        {L"\\\\?\\C:\\x", true, false, L"\\\\?\\"},
        {L"\\\\server", true, true, L""},              // no root directory
        {L"\\/server", false, false, L""},
        {L"\\server", false, false, L""},
        {L"C:\\", false, false, L"C:\\"},
        {L"C:\\data\\x", false, false, L"C:\\"},
        {L"C:data", false, false, L""},
        {L"data", false, false, L""},
        {L"\\data", false, false, L""},
        {L"/data/x", false, false, L"/"},
        {L"", false, false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kelm::String(c.path).toUtf8());
        EXPECT_EQ(kelm::HasNetworkPrefix(c.path), c.networkPrefix);
        EXPECT_EQ(kelm::IsPlainNetworkPath(c.path), c.plainNetwork);
        EXPECT_EQ(kelm::RootPathOf(c.path), c.root);
    }
}

TEST(PathPredicate, RegularAndReadOnlyFiles)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "rw.txt", "x");
    testsupport::writeFile(dir / "ro.txt", "x");
    testsupport::writeFile(dir / "groupwrite.txt", "x");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "ro.txt", dir / "link");
    fs::create_symlink(dir / "loop2", dir / "loop1");
    fs::create_symlink(dir / "loop1", dir / "loop2");
    fs::permissions(dir / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(dir / "groupwrite.txt", fs::perms::owner_read | fs::perms::group_write);
    // A folder without write bits is still not a read-only file.
    fs::permissions(dir / "folder", fs::perms::owner_read | fs::perms::owner_exec);

    struct Case { const char* name; bool regular; bool readOnly; } cases[] = {
        {"rw.txt", true, false},
        {"ro.txt", true, true},
        {"groupwrite.txt", true, true},
        {"folder", false, false},
        {"link", true, true},
        {"missing", false, false},
        {"missing/below", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelm::IsRegularFile(pathFromFs(dir / c.name)), c.regular) << c.name;
        EXPECT_EQ(kelm::IsReadOnlyFile(pathFromFs(dir / c.name)), c.readOnly) << c.name;
    }
    EXPECT_FALSE(kelm::IsRegularFile(L""));

    // Only IsRegularFile lets a status failure other than "not found" through.
    EXPECT_THROW(kelm::IsRegularFile(pathFromFs(dir / "loop1")), fs::filesystem_error);
    EXPECT_FALSE(kelm::IsReadOnlyFile(pathFromFs(dir / "loop1")));
    fs::permissions(dir / "folder", fs::perms::owner_all);
}

TEST(PathPredicate, EquivalenceAndContainment)
{
    testsupport::TempDir dir;
    const fs::path d = dir / "d";
    fs::create_directories(d / "x" / "y");
    fs::create_directories(dir / "d2" / "x");
    fs::create_directory_symlink(d, dir / "link");

    EXPECT_TRUE(kelm::PathsEquivalent(pathFromFs(d), pathFromFs(d / "x" / "..")));
    EXPECT_TRUE(kelm::PathsEquivalent(pathFromFs(dir / "link"), pathFromFs(d)));
    EXPECT_FALSE(kelm::PathsEquivalent(pathFromFs(d), pathFromFs(d / "x")));
    EXPECT_FALSE(kelm::PathsEquivalent(pathFromFs(d), pathFromFs(d / "missing")));
    EXPECT_THROW(kelm::PathsEquivalent(pathFromFs(d / "gone"), pathFromFs(d / "missing")),
                 fs::filesystem_error);

    struct Case { kelm::String folder; kelm::String path; bool want; } cases[] = {
        {pathFromFs(d), pathFromFs(d / "x" / "y"), true},
        {pathFromFs(d / "x"), pathFromFs(d), false},
        {pathFromFs(d), pathFromFs(d), true},
        {pathFromFs(d), pathFromFs(d) + L"/x/y/", true},
        {pathFromFs(d), pathFromFs(d) + L"\\x\\y", true},
        {pathFromFs(d), pathFromFs(d / "x" / "not-yet" / "file.txt"), true},
        {pathFromFs(dir / "link"), pathFromFs(d / "x"), true},
        {pathFromFs(d), pathFromFs(dir / "link" / "x"), true},
        {pathFromFs(d), pathFromFs(dir / "d2" / "x"), false},   // a name prefix is not a parent
        {pathFromFs(d / "x"), pathFromFs(d / "x" / ".." / "z"), true},   // as written, not resolved
        {pathFromFs(d), L"relative/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::ContainsPath(c.folder, c.path), c.want)
            << c.folder.toUtf8() << " contains " << c.path.toUtf8();

    EXPECT_THROW(kelm::ContainsPath(pathFromFs(dir / "gone"), pathFromFs(dir / "gone" / "x")),
                 fs::filesystem_error);
}

TEST(PathPredicate, DriveTypeOfRealPaths)
{
    testsupport::TempDir dir;
    EXPECT_EQ(kelm::DriveTypeOf(L"data"), kelm::DriveType::Unknown);
    EXPECT_EQ(kelm::DriveTypeOf(L"C:data"), kelm::DriveType::Unknown);
    EXPECT_EQ(kelm::DriveTypeOf(L""), kelm::DriveType::Unknown);
    EXPECT_EQ(kelm::DriveTypeOf(L"C:\\data"), kelm::DriveType::NoRootDir);
    EXPECT_EQ(kelm::DriveTypeOf(pathFromFs(dir / "missing")), kelm::DriveType::NoRootDir);
    EXPECT_EQ(kelm::DriveTypeOf(L"/proc/self"), kelm::DriveType::Fixed);
    const int sandbox = kelm::DriveTypeOf(pathFromFs(dir.path()));
    EXPECT_GE(sandbox, kelm::DriveType::Removable);
    EXPECT_LE(sandbox, kelm::DriveType::RamDisk);
}
