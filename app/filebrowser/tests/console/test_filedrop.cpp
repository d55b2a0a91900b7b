// Drops of files on a folder: the refusals that keep a folder out of itself and the copy of
// what still exists.
#include "filebrowser_filedrop.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::String;

// Each test gets a new tree: a holds sub, one.txt and two.txt, while b is empty, so files from a
// can land there without a name clash.
class FileDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path();
        fs::create_directories(root / "a" / "sub");
        fs::create_directories(root / "b");
        // The unnamed streams are destroyed at the end of their statements, which writes and
        // closes the files before a test reads them.
        std::ofstream(root / "a" / "one.txt") << "one";
        std::ofstream(root / "a" / "two.txt") << "two";
    }
    String text(const fs::path& p) const { return String::fromUtf8(p.string()); }

    testsupport::TempDir dir;
    fs::path root;
};

TEST_F(FileDropTest, RefusalsKeepFoldersOutOfThemselves)
{
    // Paths are relative to root. The case a/sub/.. names the same folder as a, so comparing the
    // spelling alone would wrongly accept it.
    struct Case { fs::path destination; std::vector<fs::path> files; bool want; const char* what; } cases[] = {
        {"a", {"a"}, false, "a folder onto itself"},
        {"a/sub", {"a"}, false, "a folder into its own subfolder"},
        {"a", {"a/one.txt", "a/two.txt"}, false, "files onto their own folder"},
        {"a/sub/..", {"a/one.txt"}, false, "the same folder spelt otherwise"},
        {"", {"a/one.txt"}, false, "no destination (no row, a virtual folder)"},
        {"b", {}, false, "nothing dropped"},
        {"b", {"a/one.txt", "a/two.txt"}, true, "files into another folder"},
        {"b", {"a/sub"}, true, "a folder into a sibling"},
        {"a/sub", {"a/one.txt"}, true, "a file into a subfolder of its folder"},
    };
    for (const Case& c : cases) {
        std::vector<String> files;
        for (const fs::path& f : c.files)
            files.push_back(text(root / f));
        // An empty destination must stay an empty String: root joined with an empty path would
        // name root itself, a real folder that could take the drop.
        const String destination = c.destination.empty() ? String() : text(root / c.destination);
        EXPECT_EQ(kelm::acceptsFileDrop(destination, files), c.want) << c.what;
    }
}

TEST_F(FileDropTest, CopiesWhatStillExistsAndNeverReplaces)
{
    // This file occupies the name two.txt in b, so the later copy of a's two.txt meets a clash.
    std::ofstream(root / "b" / "two.txt") << "kept";
    // The file that does not exist comes first, so one.txt is copied only if the loop goes on
    // after it. One copied file is enough for a true result.
    const std::vector<String> files{text(root / "a" / "gone.txt"), text(root / "a" / "one.txt")};
    EXPECT_TRUE(kelm::copyDroppedFiles(text(root / "b"), files));
    EXPECT_TRUE(fs::exists(root / "b" / "one.txt"));
    EXPECT_TRUE(fs::exists(root / "a" / "one.txt")) << "copied, not moved";
    EXPECT_FALSE(fs::exists(root / "b" / "gone.txt"));

    // When nothing is copied the result is false, here because the name is taken. The content is
    // read back as well, since the return value alone would not show an overwrite.
    EXPECT_FALSE(kelm::copyDroppedFiles(text(root / "b"), {text(root / "a" / "two.txt")}));
    std::ifstream kept(root / "b" / "two.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    EXPECT_FALSE(kelm::copyDroppedFiles(text(root / "b"), {text(root / "a" / "nothing")}));
    // Here source and destination are the same file, so its own name is already taken.
    EXPECT_FALSE(kelm::copyDroppedFiles(text(root / "a"), {text(root / "a" / "one.txt")}));
}

} // namespace
