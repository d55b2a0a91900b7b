/*
 * Reads version information from the running program's own file and checks what a reader holds
 * when a file yields none. Readers come from two factory functions or from load on an existing
 * object. The factories return an object even for a file without a version, so isValid has to be
 * asked before the values mean anything.
 */
#include "gui/app/kelm_gui_wx_fileversioninfo.h"

#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using kelm::String;
using kelm::gui::wx::FileVersionInfo;

namespace {

TEST(FileVersionInfo, TheRunningProgramGivesMajorMinorPatchAndBuildInThatOrder)
{
    const std::unique_ptr<FileVersionInfo> info = FileVersionInfo::forThisProgram();
    ASSERT_TRUE(info->isValid());
    const FileVersionInfo::Version version = info->version();
    EXPECT_EQ(version.major, 2u);
    EXPECT_EQ(version.minor, 4u);
    EXPECT_EQ(version.patch, 2u);
    EXPECT_EQ(version.build, 522u);
    EXPECT_EQ(info->translationCount(), 1u);
    EXPECT_EQ(info->translationIndex(), 0u);
    EXPECT_EQ(info->language(), 0x0409);
    EXPECT_EQ(info->codePage(), 1200);
    // The code page is the high half and the language the low half: 1200 is 0x04B0, which with
    // 0x0409 gives 0x04B00409.
    EXPECT_EQ(info->translation(), 0x04B00409u);
    EXPECT_EQ(info->translation(1), 0u) << "beyond the table";
    EXPECT_EQ(info->language(1), 0);
}

TEST(FileVersionInfo, StringValuesOfTheRunningProgram)
{
    const std::unique_ptr<FileVersionInfo> info = FileVersionInfo::forThisProgram();
    EXPECT_EQ(info->stringValue(L""), L"");
    EXPECT_EQ(info->stringValue(L"NoSuchValue"), L"");
    EXPECT_EQ(info->legalCopyright(), info->stringValue(L"legalcopyright")) << "keys ignore letter case";
    EXPECT_FALSE(info->legalCopyright().empty());
    // The build's time in UTC: "YYYY-MM-DD hh:mm:ss UTC".
    const String built = info->buildDateTime();
    // Ten characters of date, a space, eight of time and the four of " UTC" make 23; index 13 is
    // the colon after the hours.
    ASSERT_EQ(built.length(), 23u) << built;
    EXPECT_TRUE(built.EndsWith(L" UTC")) << built;
    EXPECT_EQ(built[4], L'-');
    EXPECT_EQ(built[13], L':');
}

TEST(FileVersionInfo, AnyOtherFileHasNoVersion)
{
    const testsupport::TempDir folder;
    testsupport::writeFile(folder / "library.so", "not a program");
    // The link's target is the running program, so following it must lead to a valid reader.
    std::filesystem::create_symlink(kelm::systemPath(kelm::ModulePath()), folder / "link");
    const struct
    {
        String path;
        bool valid;
    } cases[] = {
        {kelm::pathFromFs(folder / "library.so"), false},
        {kelm::pathFromFs(folder / "missing"), false},
        {L"", false},
        {kelm::pathFromFs(folder / "link"), true},   // the program's own file, by another name
    };
    for (const auto& c : cases) {
        const std::unique_ptr<FileVersionInfo> info = FileVersionInfo::forFile(c.path);
        EXPECT_EQ(info->isValid(), c.valid) << c.path;
        if (c.valid)
            continue;
        // An invalid reader answers with zeros and empty strings.
        EXPECT_EQ(info->version(), FileVersionInfo::Version{}) << c.path;
        EXPECT_EQ(info->buildDateTime(), L"") << c.path;
        EXPECT_EQ(info->legalCopyright(), L"") << c.path;
        EXPECT_EQ(info->translationCount(), 0u) << c.path;
        EXPECT_EQ(info->translation(), 0u) << c.path;
    }
}

// A failed load must not leave the earlier values behind: the build number goes back to 0.
TEST(FileVersionInfo, LoadingAnotherFileResetsAValidReader)
{
    FileVersionInfo info;
    ASSERT_TRUE(info.load(kelm::ModulePath()));
    EXPECT_FALSE(info.load(L"/"));
    EXPECT_FALSE(info.isValid());
    EXPECT_EQ(info.version().build, 0u);
}

} // namespace
