// The browser's decisions over made-up file systems: the history's steps, what typed names
// become, the filter text of each dialog mode and its pairs, the accept step and the
// favourite that names a folder.
#include "filebrowser_browsehistory.h"
#include "filebrowser_browserules.h"

#include "catalogue/setup_displaytypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using kelm::String;
using ::testing::ElementsAre;

// A path the history takes: empty text is the invalid path.
struct FakePath
{
    std::string text;
    bool isValid() const { return !text.empty(); }
    // This comparison is how the history can tell that a path repeats its current entry.
    bool operator==(const FakePath& other) const = default;
};

// Gives all the entries, those ahead of the current one included, so a test can see whether the
// forward part was dropped.
std::vector<std::string> texts(const kelm::BrowseHistory<FakePath>& history)
{
    std::vector<std::string> out;
    for (const FakePath& path : history.entries())
        out.push_back(path.text);
    return out;
}

kelm::PathTest existingIn(std::set<std::wstring> paths)
{
    // The closure owns the set, so callers may pass a temporary. The match is exact, with case and
    // slashes counting, and nothing tells a file from a folder.
    return [paths = std::move(paths)](const String& path) { return paths.count(path.ToStdWstring()) != 0; };
}

TEST(BrowseHistoryTest, BackThenANewFolderDropsTheForwardEntries)
{
    kelm::BrowseHistory<FakePath> history;
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());
    // With nowhere to go a step returns null, and an empty history has the index -1.
    EXPECT_EQ(history.back(), nullptr);
    EXPECT_EQ(history.currentIndex(), -1);

    EXPECT_TRUE(history.record({"a"}));
    EXPECT_TRUE(history.record({"b"}));
    EXPECT_TRUE(history.record({"c"}));
    // Each call to back() moves as well as returns: from c at index 2 this one lands on b, and the
    // next one on a.
    ASSERT_NE(history.back(), nullptr);
    const FakePath* const first = history.back();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "a");
    EXPECT_FALSE(history.canGoBack());
    // The navigation that the step causes records the entry it landed on: nothing changes.
    EXPECT_FALSE(history.record({"a"}));
    // Recording the current entry again must leave b and c ahead of it.
    EXPECT_TRUE(history.canGoForward());
    ASSERT_NE(history.forward(), nullptr);
    // One step forward from a at index 0 reaches b.
    EXPECT_EQ(history.currentIndex(), 1);

    // At index 1 the new folder replaces what lay ahead, so c is gone and d becomes the last
    // entry.
    EXPECT_TRUE(history.record({"d"}));
    EXPECT_THAT(texts(history), ElementsAre("a", "b", "d"));
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(history.forward(), nullptr);
}

TEST(BrowseHistoryTest, InvalidAndRepeatedPathsAreNotRecorded)
{
    kelm::BrowseHistory<FakePath> history;
    EXPECT_FALSE(history.record({""}));
    EXPECT_EQ(history.currentIndex(), -1);
    EXPECT_TRUE(history.record({"a"}));
    EXPECT_FALSE(history.record({"a"}));
    // An invalid path is refused in a filled history too, and does not disturb the current entry.
    EXPECT_FALSE(history.record({""}));
    EXPECT_TRUE(history.record({"b"}));
    // A path is compared with the current entry only; a is recorded again because b is current.
    EXPECT_TRUE(history.record({"a"}));   // the same folder again later is a new step
    EXPECT_THAT(texts(history), ElementsAre("a", "b", "a"));
}

TEST(BrowseRulesTest, WildcardNamesSplitIntoFolderAndPattern)
{
    // The second path has a star in its own name, which lets the last case tell a real folder from
    // a pattern.
    const kelm::PathTest folders = existingIn({L"/a/b", L"/a/b*"});
    // The text is split at its last slash, and without a slash the folder is empty. "sub" is not
    // among the existing paths and is still returned as the folder, so the folder part need not
    // exist.
    struct Case
    {
        const wchar_t* typed;
        const wchar_t* folder;
        const wchar_t* pattern;
    } const cases[] = {
        {L"*.ksm", L"", L"*.ksm"},
        {L"/a/b/*.ksm", L"/a/b", L"*.ksm"},
        {L"sub/t?ack.*", L"sub", L"t?ack.*"},
        {L"*", L"", L"*"},
        // A folder whose own name has a star is moved into, its name the pattern.
        {L"/a/b*", L"/a/b*", L"b*"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(kelm::hasWildcard(c.typed)) << String(c.typed).toUtf8();
        const kelm::WildcardName split = kelm::splitWildcardName(c.typed, folders);
        EXPECT_EQ(split.folder, String(c.folder)) << String(c.typed).toUtf8();
        EXPECT_EQ(split.pattern, String(c.pattern)) << String(c.typed).toUtf8();
    }
    // Dots alone do not make a wildcard, however many there are.
    EXPECT_FALSE(kelm::hasWildcard(L"track.px76.ksm"));
}

TEST(BrowseRulesTest, TypedNamesGetTheExtensionUnlessTheyHaveItOrExist)
{
    const kelm::PathTest exists = existingIn({L"/s/old", L"/s/folder"});
    // The extension is matched without regard to case and the typed spelling is kept. With
    // ".px76.ksm", a name ending in ".px76" gains only ".ksm", but one ending in ".ksm" gains the
    // whole extension. A path that exists, or an empty extension, leaves the text alone.
    struct Case
    {
        const wchar_t* path;
        const wchar_t* extension;
        const wchar_t* result;
    } const cases[] = {
        {L"/s/track", L".px76.ksm", L"/s/track.px76.ksm"},
        {L"/s/track.PX76.KSM", L".px76.ksm", L"/s/track.PX76.KSM"},
        {L"/s/track.px76", L".px76.ksm", L"/s/track.px76.ksm"},
        {L"/s/track.ksm", L".px76.ksm", L"/s/track.ksm.px76.ksm"},
        {L"/s/track.txt", L".ksm", L"/s/track.txt.ksm"},
        {L"/s/old", L".ksm", L"/s/old"},
        {L"/s/folder", L".ksm", L"/s/folder"},
        {L"/s/track", L"", L"/s/track"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::withTypedExtension(c.path, c.extension, exists), String(c.result)) << String(c.path).toUtf8();
}

TEST(BrowseRulesTest, TypedTextIsJoinedToTheLocationUnlessAbsolute)
{
    EXPECT_EQ(kelm::typedPath(L"track", L"/s"), String(L"/s/track"));
    EXPECT_EQ(kelm::typedPath(L"sub/track", L"/s"), String(L"/s/sub/track"));
    // The ".." is kept as typed; joining does not resolve it.
    EXPECT_EQ(kelm::typedPath(L"../up", L"/s"), String(L"/s/../up"));
    EXPECT_EQ(kelm::typedPath(L"/t/track", L"/s"), String(L"/t/track"));
    // Without a location no slash is put in front, which would have made the name absolute.
    EXPECT_EQ(kelm::typedPath(L"track", L""), String(L"track"));
    // 400 characters are more than the 260 of a classic Windows path, and must still come through
    // whole.
    const String longName(400, L'n');
    EXPECT_EQ(kelm::typedPath(longName, L"/s"), String(L"/s/") + longName);
}

TEST(BrowseRulesTest, NoToCreatingWalksUpToAnExistingFolder)
{
    const kelm::PathTest exists = existingIn({L"/a", L"/a/b"});
    // The walk drops z, y and x in turn and stops at the first path that exists.
    EXPECT_EQ(kelm::existingFolderAbove(L"/a/b/x/y/z", exists), String(L"/a/b"));
    EXPECT_EQ(kelm::existingFolderAbove(L"/a/x", exists), String(L"/a"));
    // "/" is not in the set and is returned all the same: the root ends the walk without having to
    // exist.
    EXPECT_EQ(kelm::existingFolderAbove(L"/q/r", exists), String(L"/"));
    // A relative text has no root to end on, so it runs out of parents and gives an empty string.
    EXPECT_EQ(kelm::existingFolderAbove(L"q/r", exists), String());
    EXPECT_EQ(kelm::existingFolderAbove(L"q", exists), String());
}

TEST(BrowseRulesTest, SeveralNamesAreQuotedAndSpaceJoined)
{
    // Each name gets its quotes whether or not it contains a space.
    EXPECT_EQ(kelm::quotedNames({L"a.ksm", L"b c.ksm", L"d"}), String(L"\"a.ksm\" \"b c.ksm\" \"d\""));
    EXPECT_EQ(kelm::quotedNames({}), String());
}

TEST(BrowseRulesTest, EachModeHasItsButtonSavingFlagAndSettings)
{
    // The three saving modes share one settings prefix; only the button of the package mode
    // differs among them.
    struct Case
    {
        int mode;
        const wchar_t* button;
        bool saving;
        const wchar_t* prefix;
    } const cases[] = {
        {kelm::BrowseMode::OpenSetup, L"&Open", false, L"OpenSetupDialog/"},
        {kelm::BrowseMode::SaveSetup, L"&Save", true, L"SaveSetupDialog/"},
        {kelm::BrowseMode::SaveScreenPackage, L"&Export", true, L"SaveSetupDialog/"},
        {kelm::BrowseMode::SaveLockedSetup, L"&Save", true, L"SaveSetupDialog/"},
    };
    for (const Case& c : cases) {
        // Wrapping both sides in String compares the texts; two bare wchar_t pointers would be
        // compared by address.
        EXPECT_EQ(String(kelm::acceptButtonText(c.mode)), String(c.button)) << c.mode;
        EXPECT_EQ(kelm::isSavingMode(c.mode), c.saving) << c.mode;
        EXPECT_EQ(kelm::browseSettingsPrefix(c.mode), String(c.prefix)) << c.mode;
    }
}

TEST(BrowseRulesTest, FilterEntriesShowPatternsOnlyWithoutSemicolons)
{
    String text;
    kelm::appendFilterEntry(text, L"One", L"*.a");
    // The second entry is set off by a "|", which the first did not get. Its two patterns are left
    // out of the description.
    kelm::appendFilterEntry(text, L"Two", L"*.a;*.b");
    EXPECT_EQ(text, String(L"One (*.a)|*.a|Two|*.a;*.b"));
}

TEST(BrowseRulesTest, TheFilterTextOfEachModeEndsWithAllFilesOnlyWithoutADisplayType)
{
    const int px76 = 1;
    // The cases below spell out px76 in their texts, so they mean nothing unless type 1 has this
    // extension; the test stops here if it does not.
    ASSERT_EQ(setupExtension(px76), String(L"px76.ksm"));
    const String model = findDisplayType(px76)->model;
    // Display type 0 means none is given, which adds the All Files pair. Saving a setup without a
    // type has no pattern of its own to offer, so All Files is then the only entry.
    struct Case
    {
        int mode;
        int displayType;
        String text;
    } const cases[] = {
        {kelm::BrowseMode::OpenSetup, 0, String(L"Setup Files|") + setupOpenFilter() + L"|All Files (*)|*"},
        {kelm::BrowseMode::OpenSetup, px76, model + L" Setup Files|" + setupOpenFilter()},
        {kelm::BrowseMode::SaveSetup, px76, model + L" Setup Files (*.px76.ksm)|*.px76.ksm"},
        {kelm::BrowseMode::SaveSetup, 0, L"All Files (*)|*"},
        {kelm::BrowseMode::SaveScreenPackage, px76, L"Screen Packages (*.px76.ksmp)|*.px76.ksmp"},
        {kelm::BrowseMode::SaveLockedSetup, px76, L"Locked Setup Files (*.px76.ksmp)|*.px76.ksmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::browseFilterText(c.mode, c.displayType), c.text) << c.mode << " " << c.displayType;
}

TEST(BrowseRulesTest, FilterTextSplitsIntoPairs)
{
    const std::vector<kelm::FilterEntry> one = kelm::filterEntries(L"Setups (*.ksm)|*.ksm");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].description, String(L"Setups (*.ksm)"));
    EXPECT_EQ(one[0].patterns, String(L"*.ksm"));

    // Pairs are cut at "|" only; the semicolon stays inside the first entry's patterns.
    const std::vector<kelm::FilterEntry> two = kelm::filterEntries(L"A|*.a;*.b|All Files (*)|*");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].description, String(L"All Files (*)"));
    EXPECT_EQ(two[1].patterns, String(L"*"));

    // A description left without a partner at the end is kept, with empty patterns.
    const std::vector<kelm::FilterEntry> odd = kelm::filterEntries(L"A|*.a|Lone");
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[1].patterns, String());
    EXPECT_TRUE(kelm::filterEntries(L"").empty());
}

TEST(BrowseRulesTest, TheAcceptStepFollowsWhatThePathIs)
{
    using kelm::AcceptStep;
    // The order of the tests shows in the rows: an empty name stops everything, then a folder is
    // entered whether saving or not. After that an existing file is asked about when saving and
    // accepted when opening, while a missing one is accepted when saving and refused when opening.
    struct Case
    {
        bool empty, folder, file, saving;
        AcceptStep step;
    } const cases[] = {
        {true, false, false, false, AcceptStep::Nothing},
        {true, true, false, true, AcceptStep::Nothing},
        {false, true, false, false, AcceptStep::EnterFolder},
        {false, true, false, true, AcceptStep::EnterFolder},
        {false, false, true, true, AcceptStep::AskOverwrite},
        {false, false, false, true, AcceptStep::Accept},
        {false, false, true, false, AcceptStep::Accept},
        {false, false, false, false, AcceptStep::RefuseMissing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::acceptStep(c.empty, c.folder, c.file, c.saving), c.step)
            << c.empty << c.folder << c.file << c.saving;
}

TEST(BrowseRulesTest, TheFavouriteOfAFolderIsTheCurrentRowElseTheLastMatch)
{
    // "/a" stands at rows 0 and 2, so that the current row and the last match can differ.
    const std::vector<std::string> rows{"/a", "/b", "/a", "/c"};
    const auto matching = [&rows](const std::string& folder) {
        // The folder is captured by value because the predicate outlives the string made for the
        // call, while rows lives as long as the test.
        return [&rows, folder](int row) { return rows[static_cast<std::size_t>(row)] == folder; };
    };
    // With "/a" and current row 0 the current row matches and is kept; with current row 1, which
    // holds "/b", the last match 2 is taken. A current row of 9 is past the end and must count as
    // no current row.
    struct Case
    {
        const char* folder;
        int current;
        int row;
    } const cases[] = {
        {"/a", -1, 2}, {"/a", 0, 0}, {"/a", 1, 2}, {"/b", 3, 1}, {"/d", 2, -1}, {"/c", 9, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::favouriteRowFor(static_cast<int>(rows.size()), c.current, matching(c.folder)), c.row)
            << c.folder << " " << c.current;
    // With no rows the predicate has nothing to be asked about, and the answer is -1.
    EXPECT_EQ(kelm::favouriteRowFor(0, -1, matching("/a")), -1);
}

} // namespace
