// Favourite folders as link files: saving, loading, the list model and resolving links.
#include "filebrowser_favourites.h"

#include "console/shellfixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kelm::FavouriteLinks;
using kelm::ShellLink;
using kelm::ShellPath;

namespace {

// The inherited names root, home, usb, text() and write() give each test its own folders. The two
// helpers below only read, so calling them between steps does not disturb what a test has set up.
class FavouritesTest : public ShellFixture
{
protected:
    // Goes through rowCount, index and displayText as a view would, so the fallback text of a row
    // without a description is covered too; rows() would give only the stored links. The result is
    // sorted, so an expected list has to be in the same std::wstring order.
    static std::vector<std::wstring> texts(const FavouriteLinks& model)
    {
        std::vector<std::wstring> out;
        for (int row = 0; row < model.rowCount(kelm::ModelIndex::invalid()); ++row)
            out.push_back(model.displayText(model.index(row, 0, kelm::ModelIndex::invalid()),
                                            kelm::ValueRole::DisplayText).ToStdWstring());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Counts entries of every kind, symbolic links and subfolders included, but does not descend.
    // The folder has to exist, since directory_iterator throws otherwise.
    static std::size_t filesIn(const fs::path& folder)
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

TEST_F(FavouritesTest, AddAndReloadKeepTwoNamesOfOneFolderAndShowEmptyDescriptionsByPath)
{
    const fs::path folder = root / "favourites" / "setup";
    FavouriteLinks model;
    // Nothing in this test creates the folder, so the directory found afterwards comes from load.
    model.load(text(folder));
    EXPECT_TRUE(fs::is_directory(folder)) << "a missing folder is created";
    EXPECT_EQ(model.rowCount(kelm::ModelIndex::invalid()), 0);

    int inserted = 0;
    // Connected after load, so the counter sees only the insertions made by add: one signal for
    // each accepted folder, three in all.
    model.rowsInserted.connect([&](const kelm::ModelIndex&, int, int) { ++inserted; });
    const ShellPath music = ShellPath::fromParsingName(text(home / "Music"));
    // The same target is added twice under different descriptions. Both must survive, so neither
    // the target nor its file name can serve as the key of a link; the later count of three files
    // would be two if the second add replaced the first.
    ASSERT_TRUE(model.add(music, L"Tunes"));
    ASSERT_TRUE(model.add(music, L"Songs"));
    // With an empty description the row shows the target's path instead, which is why the path of
    // usb stands among the expected texts.
    ASSERT_TRUE(model.add(ShellPath::fromParsingName(text(usb)), L""));
    EXPECT_EQ(inserted, 3);
    EXPECT_FALSE(model.add(ShellPath(), L"nothing")) << "no file-system path";
    EXPECT_FALSE(model.add(ShellPath::fromIdList(kelm::placeIdList("computer")), L"virtual"));
    // Counted after the two refused calls, so it also shows that a refusal leaves no half-made
    // link file behind.
    EXPECT_EQ(filesIn(folder), 3u);
    std::vector<std::wstring> want{L"Songs", L"Tunes", text(usb).ToStdWstring()};
    // The place of the usb path among the names depends on where the fixture lies, so the list is
    // sorted here rather than written in order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(texts(model), want);
    for (const ShellLink& link : model.rows())
        EXPECT_EQ(fs::path(link.linkFile().toUtf8()).extension(), ".desktop");

    // A second model shares no state with the first; equal texts can only come from the files on
    // disk.
    FavouriteLinks reloaded;
    reloaded.load(text(folder));
    EXPECT_EQ(texts(reloaded), want);
    EXPECT_EQ(reloaded.rows().front().target().isValid(), true);
}

TEST_F(FavouritesTest, LinksWhoseTargetIsGoneOrMalformedAreSkippedAndKept)
{
    const fs::path folder = root / "fav";
    fs::create_directories(root / "soon-gone");
    FavouriteLinks model;
    model.load(text(folder));
    ASSERT_TRUE(model.add(ShellPath::fromParsingName(text(root / "soon-gone")), L"gone"));
    // The folder has to exist while the link is made and go afterwards. That leaves a well-formed
    // link file whose target is gone, which a hand-written file would not prove for links saved by
    // add.
    fs::remove(root / "soon-gone");
    // Each file breaks one condition: a has the wrong Type, b is no key file, c has a URL that is
    // not absolute, and d is a correct link under the wrong extension.
    write(folder / "a.desktop", "[Desktop Entry]\nType=Application\nName=x\nURL=file:///\n");
    write(folder / "b.desktop", "not a key file \x01\xff");
    write(folder / "c.desktop", "[Desktop Entry]\nType=Link\nName=rel\nURL=relative/path\n");
    write(folder / "d.txt", "[Desktop Entry]\nType=Link\nName=wrong name\nURL=file:///\n");
    // A symbolic link needs no key file content: its target comes from the link itself and its
    // description from its file name, extension included.
    fs::create_symlink(home / "Music", folder / "Music link.desktop");
    model.load(text(folder));
    ASSERT_EQ(model.rows().size(), 1u) << "only the symbolic link";
    EXPECT_EQ(model.rows().front().description(), L"Music link.desktop");
    EXPECT_EQ(model.rows().front().target(), ShellPath::fromParsingName(text(home / "Music")));
    // The six are the link to the removed folder, the files a to d and the symbolic link. Loading
    // skips what it cannot use but must not tidy the folder, as a target may come back later.
    EXPECT_EQ(filesIn(folder), 6u) << "nothing removed";

    // A failed load must change nothing in the object: the earlier description stays and linkFile
    // is not set to the file that was refused.
    ShellLink untouched;
    untouched.setDescription(L"keep");
    EXPECT_FALSE(untouched.load(text(folder / "b.desktop")));
    EXPECT_EQ(untouched.description(), L"keep");
    EXPECT_TRUE(untouched.linkFile().empty());
}

// A folder whose name is not UTF-8 (Latin-1 "café") is still that folder after a reload,
// through a link file and through a symbolic link.
TEST_F(FavouritesTest, TargetsWhoseNamesAreNotUtf8SurviveAReload)
{
    const fs::path folder = root / "fav";
    // The single byte e9 at the end of a name is not valid UTF-8, so a conversion to text and back
    // would replace it and lead to another folder.
    const fs::path target = home / "caf\xe9";
    fs::create_directories(target);
    // The path is built from records that carry the raw bytes, so the name does not depend on a
    // text conversion.
    const ShellPath targetPath = ShellPath::fromIdList(kelm::idListFromRecords(
        {{kelm::IdKind::Place, "home"}, {kelm::IdKind::Component, "caf\xe9"}}));
    // Checked before anything is saved, so that a difference found later must come from saving or
    // loading.
    ASSERT_EQ(targetPath.getFileSystemPathBytes(), target.string());
    FavouriteLinks model;
    model.load(text(folder));
    ASSERT_TRUE(model.add(targetPath, L"latin"));
    fs::create_symlink(target, folder / "z.desktop");

    model.load(text(folder));
    ASSERT_EQ(model.rows().size(), 2u);
    // One row comes from the link file and one from the symbolic link; comparing bytes, not
    // display text, is what would reveal a replaced character.
    for (const ShellLink& link : model.rows())
        EXPECT_EQ(link.target().getFileSystemPathBytes(), target.string()) << link.description();
}

// Whatever lies in the favourites folder is only read: commands are never run, files
// without the keys are skipped, and a folder reached through a symbolic link is read through it.
TEST_F(FavouritesTest, HostileLinkFilesAreOnlyReadAndASymlinkedFolderIsFollowed)
{
    const fs::path real = root / "real-fav";
    const fs::path folder = root / "fav";
    // The real folder is kept apart from the link to it, so the files can be written and counted
    // in one while the model is given only the other.
    fs::create_directories(real);
    fs::create_directory_symlink(real, folder);
    // The Exec lines below would create this file; as long as it does not exist, no command has
    // run.
    const fs::path marker = root / "ran";
    const std::string url = "URL=file://" + (home / "Music").string() + "\n";
    // Only exec-link and huge have the right group, Type=Link and a file URL, so they alone are
    // shown. The binary text needs its explicit length of 20: built from the literal alone, the
    // string would end at the leading zero byte and be empty.
    const struct { const char* file; std::string text; } files[] = {
        {"exec.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=touch " + marker.string() + "\n" + url},
        {"exec-link.desktop", "[Desktop Entry]\nType=Link\nName=with exec\nExec=touch " + marker.string() + "\n" + url},
        {"no-url.desktop", "[Desktop Entry]\nType=Link\nName=n\n"},
        {"no-type.desktop", "[Desktop Entry]\nName=n\n" + url},
        {"other-group.desktop", "[Other]\nType=Link\n" + url},
        {"binary.desktop", std::string("\0\xff\xfe[Desktop Entry]\n\0", 20)},
        {"huge.desktop", "[Desktop Entry]\nType=Link\nName=" + std::string(4 << 20, 'h') + "\n" + url},
        {"http.desktop", "[Desktop Entry]\nType=Link\nName=web\nURL=http://example.invalid/x\n"},
    };
    for (const auto& f : files)
        write(real / f.file, f.text);

    FavouriteLinks model;
    model.load(text(folder));
    std::vector<std::wstring> shown = texts(model);
    ASSERT_EQ(shown.size(), 2u) << "the two link files with a target, Exec ignored";
    // Sorting puts the name of h's before "with exec". Its full 4,194,304 characters must arrive,
    // so a long name is neither cut nor a reason to skip the link.
    EXPECT_EQ(shown[0].size(), std::size_t(4 << 20));
    EXPECT_EQ(shown[1], L"with exec");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(filesIn(real), std::size(files)) << "nothing removed";

    ASSERT_TRUE(model.add(ShellPath::fromParsingName(text(home / "Music")), L"new"));
    EXPECT_EQ(filesIn(real), std::size(files) + 1) << "written through the link";
    // Saving must not swap the symbolic link for a real folder, which would part the model from
    // the files already in its target.
    EXPECT_TRUE(fs::is_symlink(folder));
}

TEST_F(FavouritesTest, ResolveShortcutPath)
{
    write(root / "note.txt", "hello");
    fs::create_symlink(home / "Music", root / "music-link");
    ShellLink link;
    link.setTarget(ShellPath::fromParsingName(text(usb)));
    // The link file is saved by ShellLink itself, so the case below also covers that a saved file
    // can be resolved again.
    ASSERT_TRUE(link.save(text(root / "usb.desktop")));
    EXPECT_EQ(link.linkFile(), text(root / "usb.desktop"));
    // Both kinds of link give their target. An ordinary file and a path that does not exist come
    // back unchanged, so a caller can pass any path without testing it first.
    const struct {
        fs::path path;
        fs::path want;
    } cases[] = {
        {root / "note.txt", root / "note.txt"},
        {root / "music-link", home / "Music"},
        {root / "usb.desktop", usb},
        {root / "missing", root / "missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::resolveShortcutPath(text(c.path)), text(c.want)) << c.path;
}

} // namespace
