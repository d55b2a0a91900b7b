// The recent-files list over files of the test's sandbox: a hand-made file read in order, what
// the list writes read back, save writing nothing before a change, a missing file, a longer
// file, and files that are broken or not a list.
#include "settings_recentfilelist.h"

#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using kelm::String;
using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// Chosen to strain the round trip: a blank, an ampersand that XML must escape, a letter outside
// ASCII, and backslashes that must stay as they are.
const std::vector<String> ThreePaths = {L"/setups/c.ksm", L"/home/u/Setups/b & c \u00E9.ksm", L"C:\\Setups\\a.ksm"};

// The same three paths as they stand in a file: a byte order mark first, the ampersand as an
// entity, and U+00E9 as its two UTF-8 bytes C3 A9. The string is split after those bytes' line
// only at line ends, so no hex escape runs into a following digit.
const char* const ThreePathsFile = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<recent_files last_file=\"/setups/c.ksm\">\n"
                                   "  <files length=\"3\">\n"
                                   "    <item>/setups/c.ksm</item>\n"
                                   "    <item>/home/u/Setups/b &amp; c \xC3\xA9.ksm</item>\n"
                                   "    <item>C:\\Setups\\a.ksm</item>\n"
                                   "  </files>\n"
                                   "</recent_files>\n";

class RecentFileListTest : public testing::Test
{
protected:
    // Returns the full path, so a call can be passed straight to load or save.
    String writeFile(const std::string& name, const std::string& text) const
    {
        testsupport::writeFile(m_dir / name, text);
        return String::fromUtf8((m_dir / name).string());
    }

    // A list that counts its changed signals.
    struct CountedList
    {
        // The handler holds the address of this object, so a CountedList must stay where it was
        // made and not be copied or moved.
        CountedList()
        {
            list.changed.connect([this] { ++changes; });
        }
        RecentFileList list;
        int changes = 0;
    };

    testsupport::TempDir m_dir;
};

TEST_F(RecentFileListTest, AFileOfThreePathsReadsInOrderWithItsLastFile)
{
    CountedList counted;
    counted.list.load(writeFile("recent_files.xml", ThreePathsFile));
    const RecentFileList& list = counted.list;
    EXPECT_EQ(list.files(), ThreePaths);
    ASSERT_EQ(list.count(), 3U);
    for (std::size_t i = 0; i < ThreePaths.size(); ++i)
        EXPECT_EQ(list.entry(i), ThreePaths[i]) << i;
    // Index 3 is the first one past three entries; MaxFiles lies past the end as well, since the
    // list is not padded to its limit.
    EXPECT_TRUE(list.entry(3).empty());
    EXPECT_TRUE(list.entry(RecentFileList::MaxFiles).empty());
    EXPECT_EQ(list.lastFile(), L"/setups/c.ksm");
    EXPECT_EQ(counted.changes, 1);
    EXPECT_FALSE(list.dirty()) << "reading is no change to save";
}

TEST_F(RecentFileListTest, WhatAListWritesReadsBackInOrder)
{
    RecentFileList list;
    list.load(writeFile("recent_files.xml", ThreePathsFile));

    // This archive is given no path: it writes to memory, and toString hands out the text.
    kelm::ArchiveXml archive(kelm::Archive::Save);
    archive.setNewlines(true);
    // serialize is called directly because save would write nothing for a list that was only
    // loaded.
    list.serialize(archive);
    String written;
    archive.toString(written, true);
    const std::string text = written.toUtf8();
    EXPECT_THAT(text, HasSubstr("<recent_files last_file=\"/setups/c.ksm\">"));
    EXPECT_THAT(text, HasSubstr("<files length=\"3\">"));
    EXPECT_THAT(text, HasSubstr("<item>/setups/c.ksm</item>"));

    // Reading the text back with a fresh list shows that the escaping undoes itself, which the
    // substring checks above do not cover.
    CountedList again;
    again.list.load(writeFile("written.xml", text));
    EXPECT_EQ(again.list.files(), ThreePaths);
    EXPECT_EQ(again.list.lastFile(), L"/setups/c.ksm");
    EXPECT_EQ(again.changes, 1);
}

TEST_F(RecentFileListTest, SaveOfAListNeverChangedWritesNothing)
{
    const fs::path target = m_dir / "saved.xml";
    RecentFileList fresh;
    // A new list is not dirty, so save returns without making the file.
    fresh.save(String::fromUtf8(target.string()));
    EXPECT_FALSE(fs::exists(target));

    RecentFileList loaded;
    loaded.load(writeFile("recent_files.xml", ThreePathsFile));
    loaded.save(String::fromUtf8(target.string()));
    EXPECT_FALSE(fs::exists(target));
    // Nor is a file already there rewritten.
    loaded.save(writeFile("old.xml", "kept"));
    // The old content is not even XML, so anything written by save would show.
    EXPECT_EQ(testsupport::readFile(m_dir / "old.xml"), "kept");
}

TEST_F(RecentFileListTest, AMissingFileGivesAnEmptyList)
{
    CountedList counted;
    // Filled first, so the empty result shows that loading a missing file clears the old entries
    // and the last file.
    counted.list.load(writeFile("recent_files.xml", ThreePathsFile));
    counted.list.load(String::fromUtf8((m_dir / "missing.xml").string()));
    EXPECT_EQ(counted.list.count(), 0U);
    EXPECT_TRUE(counted.list.lastFile().empty());
    EXPECT_TRUE(counted.list.entry(0).empty());
    // One signal for each load, the one of the missing file included.
    EXPECT_EQ(counted.changes, 2);
}

TEST_F(RecentFileListTest, ALongerFileKeepsItsFirstTenPaths)
{
    std::string text = "<recent_files last_file=\"/p/0\"><files length=\"12\">";
    for (int i = 0; i < 12; ++i)
        text += "<item>/p/" + std::to_string(i) + "</item>";
    text += "</files></recent_files>";
    RecentFileList list;
    list.load(writeFile("recent_files.xml", text));
    ASSERT_EQ(list.count(), RecentFileList::MaxFiles);
    EXPECT_EQ(list.entry(0), L"/p/0");
    // Entries 0 to 9 stay and /p/10 and /p/11 are cut: the front of the file is kept because it
    // holds the most recent paths.
    EXPECT_EQ(list.entry(9), L"/p/9");
}

TEST_F(RecentFileListTest, FilesThatListNothingGiveAnEmptyList)
{
    // Five ways to list nothing without an error: an empty file, another root, a root alone, an
    // item outside files, and a length with no items behind it.
    const char* const texts[] = {
        "",
        "<user_settings><files length=\"1\"><item>/p</item></files></user_settings>",
        "<recent_files/>",
        "<recent_files last_file=\"/p\"><item>/p</item></recent_files>",
        "<recent_files><files length=\"9\"/></recent_files>",
    };
    for (const char* text : texts) {
        RecentFileList list;
        // Loaded with three paths first, so a count of zero means that the second load replaced
        // them.
        list.load(writeFile("recent_files.xml", ThreePathsFile));
        EXPECT_NO_THROW(list.load(writeFile("other.xml", text))) << text;
        EXPECT_EQ(list.count(), 0U) << text;
    }
    // A length that claims more than there is reads what there is.
    RecentFileList list;
    list.load(writeFile("short.xml", "<recent_files><files length=\"99\"><item>/a</item><item>/b</item></files></recent_files>"));
    // The items present decide the count, not the length attribute: 99 is claimed, two are read.
    EXPECT_EQ(list.files(), (std::vector<String>{L"/a", L"/b"}));
}

TEST_F(RecentFileListTest, ABrokenFileRaisesTheArchivesErrorAndKeepsTheList)
{
    // Text that is no XML, a missing end, an attribute without quotes, crossed tags, and two
    // lengths that are not numbers. The last two are well-formed XML and fail on the value alone.
    const char* const texts[] = {
        "not xml",
        "<recent_files last_file=\"/p\"><files length=\"1\"><item>/p</item>",
        "<recent_files last_file=/p/>",
        "<recent_files><files><item>/a</files></item></recent_files>",
        "<recent_files><files length=\"\\3\"><item>/a</item></files></recent_files>",
        "<recent_files><files length=\"x\"><item>/a</item></files></recent_files>",
    };
    for (const char* text : texts) {
        CountedList counted;
        counted.list.load(writeFile("recent_files.xml", ThreePathsFile));
        EXPECT_THROW(counted.list.load(writeFile("broken.xml", text)), kelm::ArchiveException) << text;
        // The files, the last file and the signal count are all those of the first load, so a
        // failed load must not touch the list before it has read everything.
        EXPECT_EQ(counted.list.files(), ThreePaths) << text;
        EXPECT_EQ(counted.list.lastFile(), L"/setups/c.ksm") << text;
        EXPECT_EQ(counted.changes, 1) << text;
    }
}

// A list file that could not be read is the user's to mend: the first save over it moves it aside
// instead of writing the new list over it.
TEST_F(RecentFileListTest, TheFirstSaveOverAnUnreadFileKeepsItAside)
{
    const String path = writeFile("recent_files.xml", "not xml");
    const fs::path kept = m_dir / (std::string("recent_files.xml") + UnreadFile::DamagedSuffix);
    RecentFileList list;
    // The failed load is what makes the list remember this path.
    EXPECT_THROW(list.load(path), kelm::ArchiveException);
    // A good load of another file does not forget the remembered path, and it leaves the list not
    // dirty for the save that follows.
    list.load(writeFile("other.xml", ThreePathsFile));
    list.save(path);   // not changed: nothing written, nothing moved
    EXPECT_FALSE(fs::exists(kept));

    // The save inside add goes to recentFilesPath() and not to this path, so the remembered file
    // is still in place. The list stays dirty, which lets the next call write.
    list.add(L"/setups/d.ksm");
    list.save(path);
    // The old content has moved to the new name unchanged, and the file at the old name is now the
    // written list.
    EXPECT_EQ(testsupport::readFile(kept), "not xml");
    RecentFileList back;
    back.load(path);
    EXPECT_EQ(back.lastFile(), L"/setups/d.ksm");
}

TEST_F(RecentFileListTest, TheFileLiesInThePerUserDataFolder)
{
    // Compared as UTF-8 text, with the expected path joined by the standard library instead of the
    // function under test.
    EXPECT_EQ(RecentFileList::recentFilesPath().toUtf8(),
              (fs::path(kelm::AppDataFolder().toUtf8()) / "recent_files.xml").string());
}

} // namespace
