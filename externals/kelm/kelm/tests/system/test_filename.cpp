/*
 * Tests the functions that pick a file name not yet taken, the one that creates a temporary file,
 * and the exception that carries a system error. The naming tests run from tables: a fresh folder
 * is filled with the names that count as taken, and the result is compared with a full path.
 * UniqueFileName and NumberedFileName return a name without needing the given file to exist,
 * whereas GenerateTemporaryFileName creates its file.
 */
#include "system/kelm_filename.h"
#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using kelm::String;

namespace {

String pathOf(const fs::path& path)
{
    return kelm::pathFromFs(path);
}

// One row of a naming table. The names are relative to the test's own folder.
struct NameCase
{
    std::vector<std::string> present;     // entries made in the folder first
    const char* given;
    const char* want;
};

void makeEntries(const testsupport::TempDir& dir, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        // A name with a slash gets its parent folder made first. The row "report (1).pdf/inner"
        // thereby puts a folder at the candidate name, and that counts as taken too.
        fs::create_directories((dir / name).parent_path());
        testsupport::writeFile(dir / name, "x");
    }
}

} // namespace

TEST(UniqueFileName, CountsPastTakenNames)
{
    // A number is added even if the given name is free. One in brackets before the extension is
    // counted on and rewritten in one form, so "report(3)" and "report (03)" both lead to "report
    // (4)". The extension starts at the first dot of the name, and dots in folder names are
    // ignored. The number with twenty nines does not fit in 64 bits and still has to count up
    // correctly.
    const NameCase cases[] = {
        {{}, "report.pdf", "report (1).pdf"},
        {{"report (1).pdf"}, "report.pdf", "report (2).pdf"},
        {{"report.pdf", "report (1).pdf", "report (2).pdf"}, "report.pdf", "report (3).pdf"},
        {{}, "report (3).pdf", "report (4).pdf"},
        {{"report (4).pdf"}, "report (3).pdf", "report (5).pdf"},
        {{}, "report(3).pdf", "report (4).pdf"},
        {{}, "report   (3).pdf", "report (4).pdf"},
        {{}, "report (03).pdf", "report (4).pdf"},
        {{}, "a.tar.gz", "a (1).tar.gz"},
        {{}, "README", "README (1)"},
        {{}, "report ().pdf", "report () (1).pdf"},
        {{}, "notes (x).txt", "notes (x) (1).txt"},
        {{}, "v (99999999999999999999).txt", "v (100000000000000000000).txt"},
        {{}, "my.dir/file", "my.dir/file (1)"},
        {{"report (1).pdf/inner"}, "report.pdf", "report (2).pdf"},
    };
    for (const NameCase& c : cases) {
        const testsupport::TempDir dir;
        makeEntries(dir, c.present);
        EXPECT_EQ(kelm::UniqueFileName(pathOf(dir / c.given)), pathOf(dir / c.want)) << c.given;
    }
}

TEST(NumberedFileName, CountsOnFromTrailingDigits)
{
    // The digits are padded to three places, whatever width was given: 007 becomes 008, 0099
    // becomes 100 and 999 grows to 1000. A name without digits starts at 000, before the first
    // dot.
    const NameCase cases[] = {
        {{}, "shot.png", "shot000.png"},
        {{"shot000.png", "shot001.png"}, "shot.png", "shot002.png"},
        {{}, "log007.txt", "log008.txt"},
        {{}, "log999.txt", "log1000.txt"},
        {{"log008.txt"}, "log007.txt", "log009.txt"},
        {{}, "log0099.txt", "log100.txt"},
        {{}, "a.tar.gz", "a000.tar.gz"},
        {{}, "v99999999999999999999.txt", "v100000000000000000000.txt"},
    };
    for (const NameCase& c : cases) {
        const testsupport::TempDir dir;
        makeEntries(dir, c.present);
        EXPECT_EQ(kelm::NumberedFileName(pathOf(dir / c.given)), pathOf(dir / c.want)) << c.given;
    }
}

TEST(UniqueFileName, DanglingLinkTakesItsName)
{
    // Writing to the name of a dangling link would create the link's target instead.
    const testsupport::TempDir dir;
    // The target does not exist, so a check that follows links would report the name as free.
    fs::create_symlink(dir / "nowhere", dir / "report (1).pdf");
    fs::create_symlink(dir / "nowhere", dir / "shot000.png");
    EXPECT_EQ(kelm::UniqueFileName(pathOf(dir / "report.pdf")), pathOf(dir / "report (2).pdf"));
    EXPECT_EQ(kelm::NumberedFileName(pathOf(dir / "shot.png")), pathOf(dir / "shot001.png"));
}

TEST(UniqueFileName, StoredWindowsPathsSplitAtBackslashes)
{
    // The backslash separates folders here although the system treats it as a plain character.
    // Otherwise the dot in "d.v" would be taken for the start of the extension.
    EXPECT_EQ(kelm::UniqueFileName(L"C:\\d.v\\a.tar.gz"), L"C:\\d.v\\a (1).tar.gz");
    EXPECT_EQ(kelm::NumberedFileName(L"C:\\d7\\shot.png"), L"C:\\d7\\shot000.png");
}

TEST(GenerateTemporaryFileName, CreatesFreshEmptyFileFromThreeCharacters)
{
    const testsupport::TempDir dir;
    const String first = kelm::GenerateTemporaryFileName(L"rzv4_test_", pathOf(dir.path()));
    const String second = kelm::GenerateTemporaryFileName(L"rzv4_test_", pathOf(dir.path()));
    // The first file still exists when the second name is chosen, so the same prefix cannot give
    // the same name twice.
    EXPECT_NE(first, second);
    for (const String& name : {first, second}) {
        const fs::path path = kelm::fsPath(name);
        EXPECT_EQ(path.parent_path(), dir.path()) << path;
        const std::string file = path.filename().string();
        EXPECT_EQ(file.rfind("rzv", 0), 0u) << file;
        // Three characters of the prefix, six generated ones and the four of ".tmp". The rest of
        // the longer prefix is dropped.
        EXPECT_EQ(file.size(), 3u + 6u + 4u) << file;
        EXPECT_TRUE(file.ends_with(".tmp")) << file;
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(fs::file_size(path), 0u) << path;
    }
}

TEST(GenerateTemporaryFileName, EmptyFolderMeansTempFolderAndPrefixStaysInFolder)
{
    const String inTemp = kelm::GenerateTemporaryFileName(L"ab", String());
    // TempFolder() ends in a separator, and parent_path() strips it, which leaves the folder
    // itself for the comparison.
    EXPECT_EQ(kelm::fsPath(inTemp).parent_path(), kelm::fsPath(kelm::TempFolder()).parent_path());
    EXPECT_TRUE(kelm::fsPath(inTemp).filename().string().starts_with("ab"));
    // This file lies in the shared temporary folder and not in a folder of the test, so it is
    // removed by hand.
    fs::remove(kelm::fsPath(inTemp));

    // A separator among the three characters must not move the file out of its folder.
    const testsupport::TempDir dir;
    fs::create_directory(dir / "sub");
    // The three characters used are "../". Put in front of the name unchanged, they would move the
    // file from sub to its parent.
    const String escaped = kelm::GenerateTemporaryFileName(L"../x", pathOf(dir / "sub"));
    EXPECT_EQ(kelm::fsPath(escaped).parent_path(), dir / "sub");
}

TEST(GenerateTemporaryFileName, MissingFolderThrowsWithSystemText)
{
    const testsupport::TempDir dir;
    try {
        kelm::GenerateTemporaryFileName(L"tmp", pathOf(dir / "missing"));
        FAIL() << "no exception";
    } catch (const kelm::WinApiException& e) {
        EXPECT_EQ(e.code(), ENOENT);
        // The message is the name of the function, an empty line and the system's text for the
        // code. what() returns the same as narrow text.
        EXPECT_EQ(e.message(), L"GenerateTemporaryFileName()\r\n\r\nNo such file or directory");
        EXPECT_STREQ(e.what(), "GenerateTemporaryFileName()\r\n\r\nNo such file or directory");
    }
    // The missing folder must not be created on the way to the failure.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WinApiException, CodeAloneGivesSystemText)
{
    // Without a function name the message is the system text alone, with no empty line in front.
    const kelm::WinApiException e(EACCES);
    EXPECT_EQ(e.code(), EACCES);
    EXPECT_EQ(e.message(), L"Permission denied");
    EXPECT_EQ(kelm::SystemErrorText(ENOENT), L"No such file or directory");
}
