#include "system/kelm_dllhandler.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using kelm::DllHandler;
using kelm::pathFromFs;

namespace {

// Both export kelm_testlibrary_variant under the same file name, answering 1 and 2.
const char* const LibraryOne = KELM_TESTLIBRARY_ONE;
const char* const LibraryTwo = KELM_TESTLIBRARY_TWO;

using VariantFunction = int (*)();

int variantOf(const DllHandler& handler)
{
    const auto function = reinterpret_cast<VariantFunction>(handler.procAddress("kelm_testlibrary_variant"));
    return function != nullptr ? function() : 0;
}

class ScopedProgramFolder
{
public:
    explicit ScopedProgramFolder(const fs::path& folder) : m_saved(kelm::DefaultFolder())
    {
        kelm::setDefaultFolder(pathFromFs(folder));
    }
    ~ScopedProgramFolder() { kelm::setDefaultFolder(m_saved); }
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;

private:
    kelm::String m_saved;
};

class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder(const fs::path& folder) : m_saved(fs::current_path()) { fs::current_path(folder); }
    ~ScopedWorkingFolder() { fs::current_path(m_saved); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    fs::path m_saved;
};

} // namespace

TEST(DllHandler, LoadsByAbsolutePathAndFindsExports)
{
    DllHandler handler;
    ASSERT_TRUE(handler.load(LibraryOne)) << handler.lastError();
    EXPECT_TRUE(handler.loaded());
    EXPECT_EQ(variantOf(handler), 1);
    EXPECT_EQ(handler.procAddress("no_such_export"), nullptr);
    EXPECT_TRUE(handler.lastError().empty());
}

TEST(DllHandler, LoadReplacesAndFreeEmpties)
{
    DllHandler handler;
    ASSERT_TRUE(handler.load(LibraryOne));
    ASSERT_TRUE(handler.load(LibraryTwo));
    EXPECT_EQ(variantOf(handler), 2);
    handler.free();
    EXPECT_FALSE(handler.loaded());
    EXPECT_EQ(handler.procAddress("kelm_testlibrary_variant"), nullptr);
    handler.free();   // empty: nothing
}

TEST(DllHandler, RelativePathIsTakenInTheProgramFolderNotTheWorkingFolder)
{
    const fs::path programFolder = fs::path(LibraryOne).parent_path();
    const std::string fileName = fs::path(LibraryOne).filename().string();
    ASSERT_EQ(fs::path(LibraryTwo).filename().string(), fileName);

    testsupport::TempDir working;
    fs::copy_file(LibraryTwo, working / fileName);
    const ScopedProgramFolder program(programFolder);
    const ScopedWorkingFolder cwd(working.path());

    DllHandler handler;
    ASSERT_TRUE(handler.load(kelm::String(fileName))) << handler.lastError();
    EXPECT_EQ(variantOf(handler), 1);
    EXPECT_EQ(handler.path(), pathFromFs(programFolder / fileName));

    DllHandler dotted;
    ASSERT_TRUE(dotted.load(kelm::String("./" + fileName))) << dotted.lastError();
    EXPECT_EQ(variantOf(dotted), 1);
}

TEST(DllHandler, FailedLoadLeavesItEmptyWithTheLoadersReason)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "notalibrary.so", "plain text, no ELF header");
    const struct
    {
        fs::path path;
        const char* reasonPart;
    } cases[] = {
        {dir / "missing.so", "missing.so"},
        {dir / "notalibrary.so", "notalibrary.so"},
    };
    for (const auto& c : cases)
    {
        DllHandler handler;
        ASSERT_TRUE(handler.load(LibraryOne));
        EXPECT_FALSE(handler.load(pathFromFs(c.path))) << c.path;
        EXPECT_FALSE(handler.loaded());
        EXPECT_NE(handler.lastError().find(c.reasonPart), std::string::npos) << handler.lastError();
        EXPECT_EQ(handler.procAddress("kelm_testlibrary_variant"), nullptr);
    }
    DllHandler empty;
    EXPECT_FALSE(empty.load(kelm::String()));
    EXPECT_FALSE(empty.lastError().empty());
}

TEST(DllHandler, LoadByNameUsesTheSystemSearchAndNeverTheWorkingFolder)
{
    DllHandler system;
    ASSERT_TRUE(system.loadByName("libc.so.6")) << system.lastError();
    EXPECT_NE(system.procAddress("getpid"), nullptr);
    EXPECT_EQ(system.path(), kelm::String(L"libc.so.6"));

    // A library that lies only in the working folder is not found by its name.
    testsupport::TempDir working;
    fs::copy_file(LibraryOne, working / "libkelm_workingfolderonly.so");
    const ScopedWorkingFolder cwd(working.path());
    DllHandler planted;
    EXPECT_FALSE(planted.loadByName("libkelm_workingfolderonly.so"));
    EXPECT_FALSE(planted.loaded());
    EXPECT_NE(planted.lastError().find("libkelm_workingfolderonly.so"), std::string::npos) << planted.lastError();

    // Paths are load's business, relative ones included.
    for (const char* name : {"", "./libkelm_workingfolderonly.so", "sub/libc.so.6", "/lib/x86_64-linux-gnu/libc.so.6"}) {
        DllHandler handler;
        ASSERT_TRUE(handler.loadByName("libc.so.6"));
        EXPECT_FALSE(handler.loadByName(name)) << name;
        EXPECT_FALSE(handler.loaded()) << name;
        EXPECT_FALSE(handler.lastError().empty()) << name;
    }
}
