// The recent-files list against its file: what a hand-made file lists, what the list writes,
// when it writes at all, and what a file it cannot read does to it (an error, nothing changed).
#include "settings_recentfilelist.h"

#include "data/kelm_archiveexception.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include "testsupport.h"
#include "testsupport_xmltree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Feeds hand-written XML texts to a RecentFileList and checks the paths it lists, the last file it
// names, the signal it emits and what reaches the disk. The fixture gives each test a fresh list,
// a count of that list's signals and a temporary folder; write() turns a text into a file there,
// and str() converts its path for load() and save(). Expected paths come from numbered() and the
// matching XML entries from items(), so the two must agree. Tests of unreadable files start from a
// list that already holds an entry, so that a half-applied load would show.
kelm::String str(const std::filesystem::path& path)
{
    return kelm::String(path.wstring());
}

// Standard strings let a whole list, order included, be compared with literals in one check.
std::vector<std::wstring> filesOf(const RecentFileList& list)
{
    std::vector<std::wstring> files;
    for (const kelm::String& file : list.files())
        files.push_back(file.ToStdWstring());
    return files;
}

// Both ends are included: numbered(1, 10) gives ten paths, /setups/s1.ksm to /setups/s10.ksm. A
// first above last gives an empty vector.
std::vector<std::wstring> numbered(int first, int last)
{
    std::vector<std::wstring> paths;
    for (int i = first; i <= last; ++i)
        paths.push_back(L"/setups/s" + std::to_wstring(i) + L".ksm");
    return paths;
}

// Spells the paths exactly as numbered() does, since the cases set one against the other. Nothing
// is escaped here, which holds only while the generated paths contain no & or <.
std::string items(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "<item>/setups/s" + std::to_string(i) + ".ksm</item>";
    return text;
}

class RecentFileListRules : public ::testing::Test
{
protected:
    RecentFileListRules() { list.changed.connect([this] { ++changes; }); }

    // Calls without a name write to the same path, so a test that needs two files side by side
    // must name one of them.
    std::filesystem::path write(const std::string& text, const std::string& name = "recent_files.xml")
    {
        const std::filesystem::path path = folder / name;
        testsupport::writeFile(path, text);
        return path;
    }

    testsupport::TempDir folder;
    RecentFileList list;
    int changes = 0;
};

TEST_F(RecentFileListRules, AHandMadeFileIsListedInOrderUpToTen)
{
    struct Case
    {
        // The last file is expected on its own, not taken from the entries: in the case "ten" it
        // is x, which is not among the listed paths, so it must come from the attribute.
        const char* name;
        std::string text;
        std::vector<std::wstring> files;
        std::wstring lastFile;
    };
    const Case cases[] = {
        {"three",
         R"(<recent_files last_file="/setups/b.ksm"><files length="3">)"
         R"(<item>/setups/b.ksm</item><item>/setups/a.ksm</item><item>/setups/c.ksm</item></files></recent_files>)",
         {L"/setups/b.ksm", L"/setups/a.ksm", L"/setups/c.ksm"},
         L"/setups/b.ksm"},
        {"ten", R"(<recent_files last_file="x"><files length="10">)" + items(1, 10) + "</files></recent_files>",
         numbered(1, 10), L"x"},
        // The most recent come first, so a longer list keeps its first ten.
        {"twelve", R"(<recent_files last_file="x"><files length="12">)" + items(1, 12) + "</files></recent_files>",
         numbered(1, 10), L"x"},
        {"empty entries kept",
         R"(<recent_files last_file=""><files length="3">)"
         R"(<item/><item>/a.ksm</item><item></item></files></recent_files>)",
         {L"", L"/a.ksm", L""},
         L""},
        // The entries are what counts, not a length that says otherwise.
        {"no length", R"(<recent_files last_file="y"><files>)" + items(1, 2) + "</files></recent_files>",
         numbered(1, 2), L"y"},
        {"length too large", R"(<recent_files last_file="y"><files length="4000000000">)" + items(1, 2) +
                                 "</files></recent_files>",
         numbered(1, 2), L"y"},
        {"escapes and non-ASCII",
         "<recent_files last_file=\"/a &amp; b/\xC3\xA9t\xC3\xA9.ksm\"><files length=\"1\">"
         "<item>/a &amp; b/\xC3\xA9t\xC3\xA9.ksm</item></files></recent_files>",
         {L"/a & b/\u00E9t\u00E9.ksm"},
         L"/a & b/\u00E9t\u00E9.ksm"},
        {"no files element", R"(<recent_files last_file="/z.ksm"/>)", {}, L"/z.ksm"},
        {"no last file", R"(<recent_files><files length="1"><item>/q.ksm</item></files></recent_files>)", {L"/q.ksm"},
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so that entries left by the case before cannot pass for loaded
        // ones.
        RecentFileList read;
        int emitted = 0;
        // Connected before load(), or the signal would be missed.
        read.changed.connect([&emitted] { ++emitted; });
        read.load(str(write(c.text)));
        EXPECT_EQ(filesOf(read), c.files);
        EXPECT_EQ(read.count(), c.files.size());
        EXPECT_EQ(read.lastFile().ToStdWstring(), c.lastFile);
        EXPECT_EQ(emitted, 1);
        // Holds for "twelve" too: cutting the list to ten entries while loading does not count as
        // a change to be saved.
        EXPECT_FALSE(read.dirty());
        for (std::size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(read.entry(i).ToStdWstring(), c.files[i]) << i;
        // Past the end an entry is empty, however far.
        EXPECT_TRUE(read.entry(c.files.size()).empty());
        // The cast gives the largest std::size_t. A bounds test that added one to the index would
        // wrap round to 0 and let it through.
        EXPECT_TRUE(read.entry(static_cast<std::size_t>(-1)).empty());
    }
}

TEST_F(RecentFileListRules, EachLoadReplacesTheListAndAnnouncesIt)
{
    list.load(str(write(R"(<recent_files last_file="a"><files>)" + items(1, 5) + "</files></recent_files>")));
    // Five entries are followed by one, so anything kept from the first load would make the list
    // longer than expected.
    list.load(str(write(R"(<recent_files last_file="b"><files><item>/n.ksm</item></files></recent_files>)")));
    EXPECT_EQ(filesOf(list), std::vector<std::wstring>{L"/n.ksm"});
    EXPECT_EQ(list.lastFile(), L"b");
    EXPECT_EQ(changes, 2);
}

TEST_F(RecentFileListRules, AMissingFileLeavesTheListEmpty)
{
    // A missing file is no error, unlike one that cannot be parsed: an exception here would fail
    // the test.
    list.load(str(folder / "absent.xml"));
    EXPECT_EQ(list.count(), 0U);
    EXPECT_TRUE(list.lastFile().empty());
    EXPECT_TRUE(list.entry(0).empty());
}

TEST_F(RecentFileListRules, AListNeverChangedWritesNothing)
{
    list.save(str(folder / "never.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "never.xml"));

    // A loaded list is not a changed one: saving it leaves whatever the target holds.
    const std::string text = R"(<recent_files last_file="a"><files><item>/a.ksm</item></files></recent_files>)";
    const std::filesystem::path path = write(text);
    list.load(str(path));
    const std::filesystem::path other = write("other text", "other.xml");
    // The target does not even hold a list, so any write at all would show in its text.
    list.save(str(other));
    list.save(str(path));
    EXPECT_EQ(testsupport::readFile(other), "other text");
    // The loaded text has no length attribute, while the list writes one, so even a rewrite of the
    // same entries would differ from it.
    EXPECT_EQ(testsupport::readFile(path), text);
    // The folder listing also shows that no additional file, such as a temporary one, was left
    // behind.
    EXPECT_EQ(testsupport::folderEntries(folder.path()), (std::vector<std::string>{"other.xml", "recent_files.xml"}));
}

TEST_F(RecentFileListRules, WhatTheListWritesReadsBackAndHasTheFilesLayout)
{
    list.load(str(write(R"(<recent_files last_file="/setups/b.ksm"><files length="3">)"
                        R"(<item>/setups/b.ksm</item><item>/a &amp; b.ksm</item><item>/setups/c.ksm</item>)"
                        R"(</files></recent_files>)")));
    const std::filesystem::path written = folder / "written.xml";
    {
        // Goes through serialize() because save() writes nothing for a list that was only loaded.
        kelm::ArchiveXml archive(str(written), kelm::Archive::Save);
        list.serialize(archive);
        // The file must be complete before it is described and loaded below, so the archive is
        // closed and leaves its scope first.
        archive.close();
    }
    EXPECT_EQ(testsupport::describeXmlFile(written), "recent_files(last_file=/setups/b.ksm)[files(length=3)["
                                     "item()['/setups/b.ksm'] item()['/a & b.ksm'] item()['/setups/c.ksm']]]");
    RecentFileList read;
    read.load(str(written));
    EXPECT_EQ(filesOf(read), filesOf(list));
    EXPECT_EQ(read.lastFile(), list.lastFile());
}

TEST_F(RecentFileListRules, AFileThatCannotBeReadRaisesAndLeavesTheListAsItWas)
{
    // The third text is well-formed XML and fails only at its length, with last_file="a" standing
    // before it. That is where a load that changed the list as it read would be caught.
    const std::string cases[] = {
        "not xml",
        "<recent_files last_file=\"a\"><files>",
        R"(<recent_files last_file="a"><files length="abc"><item>/x.ksm</item></files></recent_files>)",
        R"(<recent_files last_file=a><files/></recent_files>)",
    };
    // The path /kept.ksm appears in none of the broken texts, so finding it afterwards means the
    // earlier contents survived.
    list.load(str(write(R"(<recent_files last_file="/kept.ksm"><files><item>/kept.ksm</item></files></recent_files>)",
                        "good.xml")));
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(list.load(str(write(text))), kelm::ArchiveException);
        EXPECT_EQ(filesOf(list), std::vector<std::wstring>{L"/kept.ksm"});
        EXPECT_EQ(list.lastFile(), L"/kept.ksm");
    }
}

TEST_F(RecentFileListRules, AnyLengthTextListsTheItemsOrRaisesTheArchivesError)
{
    // The entries are read whatever the length says; a length that is no number at all may be
    // refused, but only as the archive's error, with the list as it was.
    const char* const lengths[] = {
        "1", "0", "", "-1", "abc", "3abc", "+2", "0x10", "1e3", " 3", "4294967295", "4294967296",
        "99999999999", "18446744073709551616",
    };
    list.load(str(write(R"(<recent_files last_file="/kept.ksm"><files><item>/kept.ksm</item></files></recent_files>)",
                        "good.xml")));
    // The numbers include the edges of the integer types: 4294967295 is the largest unsigned
    // 32-bit value, 4294967296 is one more, and 18446744073709551616 is one more than 64 bits can
    // hold. The file has one item each time, so a length of 0 must still list it.
    for (const char* length : lengths) {
        SCOPED_TRACE(length);
        const std::filesystem::path path = write(std::string(R"(<recent_files last_file="/x.ksm"><files length=")") +
                                                 length + R"("><item>/x.ksm</item></files></recent_files>)");
        RecentFileList read;
        try {
            // Only the archive's exception is caught. Any other type leaves the test body and is
            // reported as a failure.
            read.load(str(path));
        } catch (const kelm::ArchiveException&) {
            EXPECT_EQ(read.count(), 0U);
            // Refusal must depend on the text and not on the list: the file that an empty list
            // refused is tried again on one that holds an entry.
            EXPECT_THROW(list.load(str(path)), kelm::ArchiveException);
            EXPECT_EQ(filesOf(list), std::vector<std::wstring>{L"/kept.ksm"});
            continue;
        }
        EXPECT_EQ(filesOf(read), std::vector<std::wstring>{L"/x.ksm"});
        EXPECT_EQ(read.lastFile(), L"/x.ksm");
    }
}

TEST_F(RecentFileListRules, TheFileLiesInThePerUserDataFolder)
{
    testsupport::TempDir data;
    const kelm::String previous = kelm::AppDataFolderOverride();
    // The override is changed through the returned reference and holds for the whole process, so
    // the old value is copied first. Both paths are worked out while the override is in force, and
    // it is put back before the checks.
    kelm::AppDataFolderOverride() = str(data.path());
    const std::filesystem::path path(RecentFileList::recentFilesPath().ToStdWstring());
    const std::filesystem::path expected(kelm::AppDataFolder().ToStdWstring());
    kelm::AppDataFolderOverride() = previous;
    EXPECT_EQ(path.filename(), "recent_files.xml");
    EXPECT_EQ(path.parent_path(), expected);
}

} // namespace
