// Nodes over the fixture tree: the root's children, listings, names and attributes, and
// hostile names and links that must give empty answers rather than exceptions.
#include "filebrowser_shellnode.h"

#include "console/shellfixture.h"

#include "filebrowser_shellnamespace.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using kelm::ShellAttribute::FileSystem;
using kelm::ShellAttribute::FileSysAncestor;
using kelm::ShellAttribute::Folder;
using kelm::ShellAttribute::HasSubfolder;
using kelm::ShellAttribute::Stream;

namespace {

// The tests put files, folders and links into the fixture tree, turn a path or a place into an id
// list, and read names and attributes back through a ShellNode bound to that list. Listings are
// compared as whole vectors, so a wrong order, a missing entry and a surplus one all fail the same
// check.
class ShellNodeTest : public ShellFixture
{
protected:
    // A gtest ASSERT needs a function returning void, so a child that does not bind is reported
    // with EXPECT and still adds its display name to the result.
    static std::vector<std::string> names(const kelm::IdList& folder)
    {
        std::vector<std::string> out;
        for (const kelm::IdList& child : kelm::listShellFolder(folder)) {
            kelm::ShellNode node;
            EXPECT_TRUE(node.setFromIdList(child));
            out.push_back(node.getDisplayName().toUtf8());
        }
        return out;
    }
    // Bound to a node, this list is the root ("Places"). It differs from an IdList without a
    // value, which names nothing at all.
    static kelm::IdList rootList() { return kelm::IdListBytes{0, 0}; }
};

TEST_F(ShellNodeTest, RootAndComputerListInTheirFixedOrder)
{
    EXPECT_EQ(names(rootList()),
              (std::vector<std::string>{"Home", "Documents", "Music", "Computer", "Network"}))
        << "Desktop is Home here, and missing user folders are not listed";
    EXPECT_EQ(names(kelm::placeIdList("computer")), (std::vector<std::string>{"File System", "share", "usb"}))
        << "the pseudo file system is left out; mounts by mount point";
    EXPECT_TRUE(names(kelm::networkIdList()).empty());
}

TEST_F(ShellNodeTest, FoldersListVisibleEntriesByNameWithoutCaseThenExactly)
{
    // The names are written out of order so that creation order cannot pass for sorting. "B" and
    // "b" tie when case is ignored; the exact comparison then puts "B" (0x42) before "b" (0x62).
    for (const char* name : {"b", "B", "a", ".hidden", "C"})
        write(home / "Music" / name);
    fs::create_directory(home / "Music" / ".hiddendir");
    EXPECT_EQ(names(kelm::placeIdList("music")), (std::vector<std::string>{"a", "B", "b", "C"}));
}

TEST_F(ShellNodeTest, NamesAndAttributesByKind)
{
    // "dir" has a visible subfolder and "flat" just a hidden one. That difference alone decides
    // whether HasSubfolder is expected below.
    fs::create_directories(usb / "dir" / "inner");
    write(usb / "file.txt");
    fs::create_directory(usb / "flat");
    fs::create_directory(usb / "flat" / ".hidden");

    // For items with a path, the display name is the last component while the address is the full
    // path. Virtual folders use one name for both and have an empty path, and so lack the
    // FileSystem bit.
    const struct Case {
        const char* what;
        kelm::IdList list;
        std::wstring display, address, fsPath;
        std::uint32_t attributes;
    } cases[] = {
        {"root", rootList(), L"Places", L"Places", L"", Folder | FileSysAncestor | HasSubfolder},
        {"Computer", kelm::placeIdList("computer"), L"Computer", L"Computer", L"", Folder | FileSysAncestor | HasSubfolder},
        {"Network", kelm::networkIdList(), L"Network", L"Network", L"", Folder},
        {"Home", kelm::placeIdList("home"), L"Home", text(home).ToStdWstring(), text(home).ToStdWstring(),
         Folder | FileSystem | FileSysAncestor | HasSubfolder},
        {"a folder", kelm::parseShellName(text(usb / "dir")), L"dir", text(usb / "dir").ToStdWstring(),
         text(usb / "dir").ToStdWstring(), Folder | FileSystem | FileSysAncestor | HasSubfolder},
        {"a folder holding only hidden folders", kelm::parseShellName(text(usb / "flat")), L"flat",
         text(usb / "flat").ToStdWstring(), text(usb / "flat").ToStdWstring(), Folder | FileSystem | FileSysAncestor},
        {"a file", kelm::parseShellName(text(usb / "file.txt")), L"file.txt", text(usb / "file.txt").ToStdWstring(),
         text(usb / "file.txt").ToStdWstring(), FileSystem | Stream},
        // The remote share is empty, yet not opened to find that out.
        {"a remote mount", kelm::parseShellName(text(share)), L"share", text(share).ToStdWstring(),
         text(share).ToStdWstring(), Folder | FileSystem | FileSysAncestor | HasSubfolder},
    };
    for (const Case& c : cases) {
        kelm::ShellNode node;
        ASSERT_TRUE(node.setFromIdList(c.list)) << c.what;
        EXPECT_EQ(node.getDisplayName(), c.display) << c.what;
        EXPECT_EQ(node.getInFolderName(), c.display) << c.what;
        EXPECT_EQ(node.getEditingName(), c.display) << c.what;
        EXPECT_EQ(node.getAddressBarName(), c.address) << c.what;
        EXPECT_EQ(node.getFileSystemPath(), c.fsPath) << c.what;
        EXPECT_EQ(node.getAttributes(), c.attributes) << c.what;
        // A file has FileSystem without Folder. FileSystem | Stream masks down to FileSystem and
        // gives true; a disk folder keeps both bits and Computer keeps just Folder, so both give
        // false.
        EXPECT_EQ(node.isFile(), (c.attributes & (Folder | FileSystem)) == FileSystem) << c.what;
    }
    kelm::ShellNode rootNode;
    rootNode.setDesktop();
    EXPECT_TRUE(rootNode.isDesktop());
    EXPECT_TRUE(rootNode.getFileSystemPath().empty());
}

TEST_F(ShellNodeTest, EmptyNodeAndParsingNameNode)
{
    // A default node answers its queries without throwing. Its list has no value, which keeps it
    // apart from the root, whose list exists but holds no records.
    const kelm::ShellNode empty;
    EXPECT_FALSE(empty.isDesktop());
    EXPECT_FALSE(empty.isFile());
    EXPECT_TRUE(empty.getDisplayName().empty());
    EXPECT_EQ(empty.getAbsoluteIdList(), std::nullopt);

    // A node parsed from text and one bound to that node's list must compare equal. Two empty
    // nodes are equal as well, but an empty node never equals the mount.
    const kelm::ShellNode parsed(text(usb));
    kelm::ShellNode bound;
    ASSERT_TRUE(bound.setFromIdList(parsed.getAbsoluteIdList()));
    EXPECT_EQ(parsed.compare(bound), 0);
    EXPECT_NE(parsed.compare(empty), 0);
    EXPECT_EQ(empty.compare(kelm::ShellNode()), 0);
}

TEST_F(ShellNodeTest, HostileNamesAndLinksGiveAnswersNotExceptions)
{
    // The byte 0xff cannot occur in valid UTF-8. The name is therefore shown with U+FFFD in its
    // place, which the expected list below spells as the bytes EF BF BD.
    const std::string invalidUtf8 = std::string("bad\xff") + "name";
    write(usb / invalidUtf8);
    write(usb / "new\nline");
    write(usb / std::string(255, 'n'));
    // Creating a link does not look at its target, so a dangling link and two links pointing at
    // each other can be made. Following loop1 never reaches a file.
    fs::create_symlink(usb / "gone", usb / "dangling");
    fs::create_symlink(usb / "loop2", usb / "loop1");
    fs::create_symlink(usb / "loop1", usb / "loop2");

    std::vector<std::string> shown;
    // Links that lead nowhere are still entries of the folder: each must bind to a node and be
    // listed, just without the Folder bit.
    for (const kelm::IdList& child : kelm::listShellFolder(kelm::parseShellName(text(usb)))) {
        kelm::ShellNode node;
        ASSERT_TRUE(node.setFromIdList(child));
        shown.push_back(node.getDisplayName().toUtf8());
        EXPECT_EQ(node.getAttributes() & Folder, 0u);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"bad\xEF\xBF\xBDname", "dangling", "loop1", "loop2", "new\nline",
                                               std::string(255, 'n')}));
    EXPECT_TRUE(kelm::parseShellName(text(usb / "new\nline")));
    // The link itself is an item, but nothing can lie below it. The two checks after the
    // attributes try both ways down, by child name from the node and by parsing a longer path.
    kelm::ShellNode loop(text(usb / "loop1"));
    EXPECT_TRUE(loop.isValid());
    EXPECT_EQ(loop.getAttributes(), FileSystem) << "a link loop is neither folder nor stream";
    EXPECT_FALSE(kelm::ShellNode(loop, L"child").isValid());
    EXPECT_FALSE(kelm::parseShellName(text(usb / "loop1" / "x")));

    // A vanished mount: its list names nothing any more.
    const kelm::IdList stick = kelm::parseShellName(text(usb));
    // The folder is still on the disk; only its line in the mount table is gone. A list made while
    // the stick was mounted must therefore be checked against the table again when it is bound or
    // listed.
    mountTable = "/dev/sda1 / ext4 rw 0 0\n";
    kelm::ShellNode gone;
    EXPECT_FALSE(gone.setFromIdList(stick));
    EXPECT_TRUE(kelm::listShellFolder(stick).empty());
}

TEST_F(ShellNodeTest, UnreadableFolderListsNothing)
{
    // The superuser may read a folder whatever its mode bits say, so mode 0 would close nothing
    // for it. When the helper returns true, there is nothing left to do here.
    if (testsupport::rerunUnprivileged())
        return;
    // The contents are made before the mode is taken away, since nothing can be created in the
    // folder afterwards. The mode is given back at the end because a closed folder cannot be
    // emptied.
    fs::create_directory(usb / "closed");
    write(usb / "closed" / "inside");
    fs::create_directory(usb / "closed" / "sub");
    ::chmod((usb / "closed").c_str(), 0);
    // Looking up "closed" needs rights on its parent alone, so the folder itself still parses.
    // Reaching "inside" needs search permission on "closed", and that parse fails.
    const kelm::IdList closed = kelm::parseShellName(text(usb / "closed"));
    ASSERT_TRUE(closed);
    EXPECT_TRUE(kelm::listShellFolder(closed).empty());
    EXPECT_EQ(kelm::getItemAttributes(closed), Folder | FileSystem | FileSysAncestor) << "no subfolder seen";
    EXPECT_FALSE(kelm::parseShellName(text(usb / "closed" / "inside")));
    ::chmod((usb / "closed").c_str(), 0700);
}

} // namespace

namespace {

// The mount table escapes blanks and tabs in mount points ("\040"); a stick labelled with a
// blank is listed by its real name and the files on it parse through it.
TEST_F(ShellNodeTest, MountPointsWithEscapedBlanks)
{
    const fs::path disk = root / "media" / "my disk\tx";
    fs::create_directories(disk / "photos");
    std::string escaped = disk.string();
    // The escapes are octal: 040 is 32, the blank, and 011 is 9, the tab. The name holds one of
    // each, so one replacement apiece is enough.
    escaped.replace(escaped.find(' '), 1, "\\040");
    escaped.replace(escaped.find('\t'), 1, "\\011");
    // Blanks separate the fields of a table line, so an unescaped one would end the mount point at
    // "my". Appending keeps the mounts already there, which the listing below expects too.
    mountTable += "/dev/sdc1 " + escaped + " vfat rw 0 0\n";

    EXPECT_EQ(names(kelm::placeIdList("computer")),
              (std::vector<std::string>{"File System", "my disk\tx", "share", "usb"}));
    const kelm::IdList photos = kelm::parseShellName(text(disk / "photos"));
    ASSERT_TRUE(photos);
    const auto records = kelm::idListRecords(photos);
    // The three records are Computer, the mount and "photos". Had the root file system held the
    // folder, the second record would be "/" and each directory on the way would add another.
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[1].content, disk.string()) << "held by the stick, not by the root";
    kelm::ShellNode node;
    ASSERT_TRUE(node.setFromIdList(photos));
    EXPECT_EQ(node.getFileSystemPathBytes(), (disk / "photos").string());
}

} // namespace
