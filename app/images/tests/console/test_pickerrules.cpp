// Where the image file dialogs start, and which rows the choice dialog's size filter keeps.
#include "rules/images_pickerrules.h"

#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace images;

namespace {

kelm::String text(const std::filesystem::path& path)
{
    return kelm::String(path.wstring());
}

} // namespace

TEST(ImageDialogStart, InitialFolderThenStoredFolderThenTheDocumentsGraphics)
{
    const testsupport::TempDir dir;
    const std::filesystem::path initial = dir / "pictures";
    const std::filesystem::path stored = dir / "stored";
    // Only these two folders are created. The documents and missing paths are names without a
    // folder behind them, which is what lets the cases tell an existing folder from an absent one.
    std::filesystem::create_directories(initial);
    std::filesystem::create_directories(stored);
    const kelm::String documents = text(dir / "Documents" / "Graphics");
    const kelm::String missing = text(dir / "gone");

    struct Case
    {
        kelm::String initialPath;
        kelm::String storedFolder;
        kelm::String folder;
        kelm::String fileName;
        // Expected true only when the choice falls through to the documents folder. With
        // missing/a.bmp as the initial path and missing as the stored folder, both fail, yet the
        // name a.bmp is still kept.
        bool create;
    };
    const std::vector<Case> cases = {
        {text(initial / "logo.png"), text(stored), text(initial), L"logo.png", false},
        // The initial folder does not exist: the stored folder, the name kept.
        {kelm::JoinPath(missing, L"logo.png"), text(stored), text(stored), L"logo.png", false},
        // No folder at all in the initial path.
        {L"logo.png", text(stored), text(stored), L"logo.png", false},
        {L"", text(stored), text(stored), L"", false},
        // Neither exists: the documents folder, which is then created.
        {L"", L"", documents, L"", true},
        {kelm::JoinPath(missing, L"a.bmp"), missing, documents, L"a.bmp", true},
    };
    for (const Case& c : cases) {
        const ImageDialogStart start = imageDialogStart(c.initialPath, c.storedFolder, documents);
        EXPECT_EQ(start.folder, c.folder) << c.initialPath << " / " << c.storedFolder;
        EXPECT_EQ(start.fileName, c.fileName) << c.initialPath;
        EXPECT_EQ(start.createFolder, c.create) << c.initialPath << " / " << c.storedFolder;
    }
    // Looks for the parent Documents rather than Graphics, so even a partly created path would
    // fail the test.
    EXPECT_FALSE(std::filesystem::exists(dir / "Documents")) << "deciding creates nothing";
}

TEST(SizeFilter, KeepsExactlyTheSizesOfTheFilterInOrder)
{
    // The near misses matter: 32x64 has the sides swapped and 64x33 is one pixel off, so a match
    // needs both width and height exactly. The results are indexes into this list, duplicates
    // included: 64x32 stands at 0, 2 and 5.
    const std::vector<wxSize> sizes = {{64, 32}, {32, 64}, {64, 32}, {0, 0}, {64, 33}, {64, 32}};
    EXPECT_EQ(rowsOfSize(sizes, wxSize(64, 32)), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(rowsOfSize(sizes, wxSize(32, 64)), (std::vector<int>{1}));
    EXPECT_TRUE(rowsOfSize(sizes, wxSize(16, 16)).empty());
    EXPECT_TRUE(rowsOfSize({}, wxSize(64, 32)).empty());
}

TEST(SizeFilter, TextAndWhetherItFilters)
{
    EXPECT_EQ(sizeFilterText(wxSize(64, 32)), L"Show 64x32 only");
    EXPECT_EQ(sizeFilterText(wxSize(1000, 5)), L"Show 1000x5 only");
    // Only 0x0 means no filter; one side above zero is enough to make a size count as one, as 64x0
    // and 0x1 show.
    EXPECT_FALSE(isSizeFilter(wxSize(0, 0)));
    EXPECT_TRUE(isSizeFilter(wxSize(64, 0)));
    EXPECT_TRUE(isSizeFilter(wxSize(0, 1)));
}
