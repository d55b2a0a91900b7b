// Adding a path to the recent-files list: where it lands, what falls off, the last file, the
// one change signal, and the list's own file rewritten with the result.
#include "settings_recentfilelist.h"

#include "data/kelm_archiveexception.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::wstring>;

kelm::String str(const std::filesystem::path& path)
{
    return kelm::String(path.wstring());
}

// Turns the entries into standard strings, in list order, to compare them with the expected Paths.
Paths filesOf(const RecentFileList& list)
{
    Paths files;
    for (const kelm::String& file : list.files())
        files.push_back(file.ToStdWstring());
    return files;
}

// Both ends count: numbered(1, 3) gives /s/1.ksm, /s/2.ksm and /s/3.ksm. The lowest number comes
// first and so stands for the most recent file.
Paths numbered(int first, int last)
{
    Paths paths;
    for (int i = first; i <= last; ++i)
        paths.push_back(L"/s/" + std::to_wstring(i) + L".ksm");
    return paths;
}

// The per-user data folder in a folder of the test's own, so that the list's own file is
// this test's.
class RecentFileAdd : public testing::Test
{
protected:
    // The old override is copied in the initialiser list, before the body replaces it. m_data is
    // already built by then, as the members are made before the body runs.
    RecentFileAdd() : m_previous(kelm::AppDataFolderOverride())
    {
        kelm::AppDataFolderOverride() = str(m_data.path());
    }
    // Runs before the members are destroyed, so the override no longer names the temporary folder
    // when that is removed.
    ~RecentFileAdd() override { kelm::AppDataFolderOverride() = m_previous; }

    // A list read from a file holding paths, as the program starts with one.
    void start(RecentFileList& list, const Paths& paths) const
    {
        // The last file is one that is in no case's list, so a lastFile() equal to the added path
        // can only come from add.
        std::string text = "<recent_files last_file=\"/old.ksm\"><files>";
        for (const std::wstring& path : paths)
            text += "<item>" + kelm::String(path).toUtf8() + "</item>";
        text += "</files></recent_files>";
        const std::filesystem::path file = m_start.path() / "start.xml";
        testsupport::writeFile(file, text);
        list.load(str(file));
    }

    std::filesystem::path ownFile() const { return std::filesystem::path(RecentFileList::recentFilesPath().ToStdWstring()); }

    testsupport::TempDir m_data;
    testsupport::TempDir m_start;
    kelm::String m_previous;
};

// Each case starts from a list read from a file, adds one path and checks the list in memory, the
// signal and the saved file against the same expected order.
TEST_F(RecentFileAdd, PutsThePathFirstMovesAnEqualOneAndKeepsTen)
{
    struct Case
    {
        const char* name;
        Paths before;
        std::wstring added;
        Paths after;
    };
    // Built as new, 1 to 10, which is eleven entries; pop_back then drops 10, the oldest, and
    // leaves new, 1 to 9.
    Paths elevenFirst = numbered(1, 10);
    elevenFirst.insert(elevenFirst.begin(), L"/s/new.ksm");
    elevenFirst.pop_back();
    // The expected order is 10, 1 to 9: still ten entries, because the added path was already in
    // the list.
    Paths lastMoved = numbered(1, 9);
    lastMoved.insert(lastMoved.begin(), L"/s/10.ksm");
    const Case cases[] = {
        {"into an empty list", {}, L"/a.ksm", {L"/a.ksm"}},
        {"a new one goes first", {L"/a.ksm", L"/b.ksm"}, L"/c.ksm", {L"/c.ksm", L"/a.ksm", L"/b.ksm"}},
        {"the last one moves first, the others keep their order",
         {L"/a.ksm", L"/b.ksm", L"/c.ksm"},
         L"/c.ksm",
         {L"/c.ksm", L"/a.ksm", L"/b.ksm"}},
        {"a middle one moves first", {L"/a.ksm", L"/b.ksm", L"/c.ksm"}, L"/b.ksm", {L"/b.ksm", L"/a.ksm", L"/c.ksm"}},
        {"the first one stays", {L"/a.ksm", L"/b.ksm"}, L"/a.ksm", {L"/a.ksm", L"/b.ksm"}},
        // Paths are compared as written: another case is another entry.
        {"case counts", {L"/Setups/A.ksm"}, L"/setups/a.ksm", {L"/setups/a.ksm", L"/Setups/A.ksm"}},
        {"an eleventh drops the oldest", numbered(1, 10), L"/s/new.ksm", elevenFirst},
        {"a full list's own last entry only moves", numbered(1, 10), L"/s/10.ksm", lastMoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentFileList list;
        start(list, c.before);
        int changes = 0;
        Paths seenByHandler;
        // Connected after start, so the signal of the load is not counted. The handler copies the
        // list to show what a listener sees at that moment.
        list.changed.connect([&] {
            ++changes;
            seenByHandler = filesOf(list);
        });
        ASSERT_FALSE(list.dirty());

        list.add(kelm::String(c.added));
        EXPECT_EQ(filesOf(list), c.after);
        EXPECT_EQ(list.lastFile().ToStdWstring(), c.added);
        // Still set although add has just saved: a later save to another path would write the list
        // too.
        EXPECT_TRUE(list.dirty());
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(seenByHandler, c.after) << "the signal comes after the change";

        // The list's own file holds the result.
        RecentFileList read;
        // A second list reads the file, so the check does not lean on the first one's memory.
        read.load(str(ownFile()));
        EXPECT_EQ(filesOf(read), c.after);
        EXPECT_EQ(read.lastFile().ToStdWstring(), c.added);
        // Removed so that the next case cannot pass on a file left by this one.
        std::filesystem::remove(ownFile());
    }
}

// After twelve additions the list runs from 12 down to 3, with 1 and 2 dropped. Adding 5 again
// moves it to the front and closes its gap between 6 and 4, so 3 stays last.
TEST_F(RecentFileAdd, AddsInARowKeepTheMostRecentFirst)
{
    RecentFileList list;
    for (int i = 1; i <= 12; ++i)
        list.add(kelm::String(L"/s/" + std::to_wstring(i) + L".ksm"));
    list.add(L"/s/5.ksm");
    const Paths expected = {L"/s/5.ksm", L"/s/12.ksm", L"/s/11.ksm", L"/s/10.ksm", L"/s/9.ksm",
                            L"/s/8.ksm", L"/s/7.ksm",  L"/s/6.ksm",  L"/s/4.ksm",  L"/s/3.ksm"};
    EXPECT_EQ(filesOf(list), expected);
    RecentFileList read;
    read.load(str(ownFile()));
    EXPECT_EQ(filesOf(read), expected);
}

// Fixes the order inside add: the list changes and the signal goes out before the save, so a
// failed save undoes neither.
TEST_F(RecentFileAdd, AFileThatCannotBeWrittenRaisesAfterTheListChanged)
{
    // A folder where the file should be: the archive cannot replace it.
    std::filesystem::create_directories(ownFile());
    RecentFileList list;
    int changes = 0;
    list.changed.connect([&changes] { ++changes; });
    EXPECT_THROW(list.add(L"/a.ksm"), kelm::Exception);
    EXPECT_EQ(filesOf(list), Paths{L"/a.ksm"});
    EXPECT_EQ(changes, 1);
    // The failed save has left the folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(ownFile()));
}

TEST_F(RecentFileAdd, TheLatestLeadsAndTenAreKept)
{
    RecentFileList list;
    for (int i = 1; i <= 12; ++i)
        list.add(kelm::String::Format(L"/s/%d.ksm", i));
    ASSERT_EQ(list.count(), RecentFileList::MaxFiles);
    EXPECT_EQ(list.entry(0), kelm::String(L"/s/12.ksm"));
    // Twelve additions leave 12 at index 0, so index 9 holds 12 - 9 = 3.
    EXPECT_EQ(list.entry(9), kelm::String(L"/s/3.ksm"));
    EXPECT_EQ(list.lastFile(), kelm::String(L"/s/12.ksm"));
    EXPECT_TRUE(list.dirty());
}

TEST_F(RecentFileAdd, AnEqualPathMovesFrontAndAFullListLosesNothingElse)
{
    RecentFileList list;
    for (int i = 1; i <= 10; ++i)
        list.add(kelm::String::Format(L"/s/%d.ksm", i));
    // Moving an entry of a full list is no insertion: the oldest stays.
    list.add(L"/s/5.ksm");
    // The expected order is 5, 10, 9, 8, 7, 6, 4, 3, 2, 1: the loop counts down and skips the
    // entry that was moved.
    std::vector<kelm::String> want;
    want.push_back(L"/s/5.ksm");
    for (int i = 10; i >= 1; --i) {
        if (i != 5)
            want.push_back(kelm::String::Format(L"/s/%d.ksm", i));
    }
    EXPECT_EQ(list.files(), want);

    // The oldest one, moved front.
    list.add(L"/s/1.ksm");
    // Moving 1 from the end makes 2 the last entry and pushes 5 to index 1, with the count still
    // ten.
    EXPECT_EQ(list.count(), 10u);
    EXPECT_EQ(list.entry(0), kelm::String(L"/s/1.ksm"));
    EXPECT_EQ(list.entry(1), kelm::String(L"/s/5.ksm"));
    EXPECT_EQ(list.entry(9), kelm::String(L"/s/2.ksm"));
}

TEST_F(RecentFileAdd, OnlyTheSameCharactersAreTheSamePath)
{
    RecentFileList list;
    list.add(L"/s/Dash.ksm");
    list.add(L"/s/dash.ksm");
    // The repeat matches the entry already at the front, so two entries remain and not three.
    list.add(L"/s/dash.ksm");
    EXPECT_EQ(filesOf(list), (Paths{L"/s/dash.ksm", L"/s/Dash.ksm"}));
}

TEST_F(RecentFileAdd, EveryAdditionAnnouncesItselfAndNoEntryLiesOutsideTheList)
{
    RecentFileList list;
    int changes = 0;
    list.changed.connect([&changes] { ++changes; });
    list.add(L"/s/a.ksm");
    // Adding the first entry again leaves the order alone, yet it is announced like any other
    // addition.
    list.add(L"/s/a.ksm");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.entry(10), kelm::String());
    // The two additions made one entry, so index 1 is the first one past the end.
    EXPECT_EQ(list.entry(1), kelm::String());
}

} // namespace
