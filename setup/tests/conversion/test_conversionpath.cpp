// Where a converted setup is written: beside its source under a free name, or in the
// designer's temporary folder for a source never saved.
#include "conversion/setup_conversionpath.h"

#include "catalogue/setup_displaytypes.h"
#include "document/setup_tempfolder.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

} // namespace

TEST(ConvertedSetupPath, BesideTheSourceUnderTheFirstFreeName)
{
    testsupport::TempDir folder;
    const fs::path source = folder.path() / "Dash.px76.ksm";
    touch(source);
    const std::string extension = setupExtension(9).toUtf8();
    const kelm::String sourcePath(source.string());

    struct Case
    {
        const char* what;
        int target;
        std::string name;
    } cases[] = {
        {"to type 9, every extension of the source set aside", 9, "Dash Converted." + extension},
        {"to a vqt type", 12, "Dash Converted.vqt9.vqt"},
        {"to a type without a row", 7, "Dash Converted.ksm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::path(convertedSetupPath(sourcePath, c.target).toUtf8()), folder.path() / c.name) << c.what;
    // Nothing was written by asking.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

    // Converting again never takes a name that exists, the source's own included.
    const fs::path first = folder.path() / ("Dash Converted." + extension);
    touch(first);
    const fs::path second(convertedSetupPath(sourcePath, 9).toUtf8());
    EXPECT_EQ(second, folder.path() / ("Dash Converted (1)." + extension));
    EXPECT_EQ(displayTypeOfFileName(kelm::String(second.string())), 9) << second;
    touch(second);
    EXPECT_EQ(fs::path(convertedSetupPath(sourcePath, 9).toUtf8()), folder.path() / ("Dash Converted (2)." + extension));
}

TEST(ConvertedSetupPath, ASourceNeverSavedGoesToTheTemporaryFolder)
{
    testsupport::TempDir base;
    const kelm::String savedBase = configuredTempBaseFolderSetting();
    setConfiguredTempBaseFolderSetting(kelm::String(base.path().string()));
    const fs::path path(convertedSetupPath(kelm::String(), 9).toUtf8());
    const fs::path folder(tempFolderPath().toUtf8());
    setConfiguredTempBaseFolderSetting(savedBase);

    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_EQ(path.filename().string().rfind("converted", 0), 0u) << path;
    EXPECT_EQ(displayTypeOfFileName(kelm::String(path.string())), 9) << path;
    EXPECT_FALSE(fs::exists(path));
    // Two never-saved sources never share a name.
    setConfiguredTempBaseFolderSetting(kelm::String(base.path().string()));
    EXPECT_NE(fs::path(convertedSetupPath(kelm::String(), 9).toUtf8()), path);
    setConfiguredTempBaseFolderSetting(savedBase);
}
