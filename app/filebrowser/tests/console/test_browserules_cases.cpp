// The browser's decisions over typed names, filter texts, the accept button and favourites,
// each given as a table of what the user typed or chose and what must follow. The file
// system is a set of existing paths, so that no case depends on the machine.
#include "filebrowser_browserules.h"

#include "catalogue/setup_displaytypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using kelm::AcceptStep;
using kelm::String;
namespace BrowseMode = kelm::BrowseMode;

// A file system holding exactly the given paths.
kelm::PathTest existingAmong(std::set<std::wstring> paths)
{
    // The set is moved into the closure, so a test can pass a temporary and keep only the returned
    // function. Paths match exactly, case included.
    return [paths = std::move(paths)](const String& path) { return paths.count(path.ToStdWstring()) != 0; };
}

int firstOfferedType()
{
    // Taken from the catalogue so that the tests hold for whichever type it offers first; the list
    // must not be empty.
    return offeredDisplayTypes(false).front();
}

TEST(BrowseRulesCases, WildcardNamesSplitIntoTheFolderToShowAndThePatternToFilter)
{
    // "/a/missing" is left out on purpose, for the row whose folder does not exist.
    const kelm::PathTest isFolder = existingAmong({L"/a/b", L"/a", L"/", L"sub"});
    struct Case
    {
        const wchar_t* typed;
        bool wildcard;
        const wchar_t* folder;
        const wchar_t* pattern;
    };
    const Case cases[] = {
        {L"*.ksm", true, L"", L"*.ksm"},
        {L"track?.ksm", true, L"", L"track?.ksm"},
        {L"*", true, L"", L"*"},
        {L"?", true, L"", L"?"},
        {L"/a/b/*.ksm", true, L"/a/b", L"*.ksm"},
        {L"/*.ksm", true, L"/", L"*.ksm"},
        {L"sub/*.px76.ksm", true, L"sub", L"*.px76.ksm"},
        // The folder part need not exist: the panel's move then shows nothing, but the
        // pattern is still only the last component.
        {L"/a/missing/*.ksm", true, L"/a/missing", L"*.ksm"},
        {L"track.ksm", false, L"", L""},
        {L"/a/b", false, L"", L""},
        {L"", false, L"", L""},
    };
    for (const Case& c : cases) {
        // Names the typed text in each failure below, as the loop would otherwise not show which
        // row failed.
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(kelm::hasWildcard(c.typed), c.wildcard);
        // There is nothing to split without a wildcard, so splitWildcardName() is not called.
        if (!c.wildcard)
            continue;
        const kelm::WildcardName split = kelm::splitWildcardName(c.typed, isFolder);
        EXPECT_EQ(split.folder, String(c.folder));
        EXPECT_EQ(split.pattern, String(c.pattern));
        // This holds because no path in isFolder has a wildcard in its name; an existing folder
        // that does would be returned whole as the folder.
        EXPECT_FALSE(kelm::hasWildcard(split.folder)) << "a wildcard never becomes a folder to move to";
    }
}

TEST(BrowseRulesCases, TypedNamesStayWhereTheUserPutThem)
{
    struct Case
    {
        const wchar_t* typed;
        const wchar_t* expected;
    };
    // Relative texts are put after the location and ".." stays in the path unresolved; an absolute
    // text ignores the location.
    const Case cases[] = {
        {L"track", L"/home/u/Setups/track"},
        {L"sub/track", L"/home/u/Setups/sub/track"},
        {L"/elsewhere/track", L"/elsewhere/track"},
        {L"..", L"/home/u/Setups/.."},
        {L"../track", L"/home/u/Setups/../track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(kelm::typedPath(c.typed, L"/home/u/Setups"), String(c.expected));
    }
    // A very long name is kept whole under the folder, never cut or moved.
    const String longName(400, L'n');
    // The result is compared whole, so a cut at any length would show.
    EXPECT_EQ(kelm::typedPath(longName, L"/home/u/Setups"), String(L"/home/u/Setups/") + longName);
}

TEST(BrowseRulesCases, TheExtensionIsAppendedOnlyWhenTheNameLacksItAndNamesNothing)
{
    // One plain name and one with a dot in it. Neither ends in the extension asked for, so only
    // their existence can keep them unchanged.
    const kelm::PathTest exists = existingAmong({L"/s/present", L"/s/folder.d"});
    struct Case
    {
        const wchar_t* path;
        const wchar_t* extension;
        const wchar_t* expected;
    };
    // A row ends in one of three ways: unchanged, with only the last part added, or with the whole
    // extension added. Letter case is ignored in the match, and what the user typed is never
    // respelled, so "track.PX76" becomes "track.PX76.ksm".
    const Case cases[] = {
        {L"/s/track", L".px76.ksm", L"/s/track.px76.ksm"},
        {L"/s/track.px76.ksm", L".px76.ksm", L"/s/track.px76.ksm"},
        {L"/s/track.PX76.KSM", L".px76.ksm", L"/s/track.PX76.KSM"},
        {L"/s/track.Px76.Ksm", L".px76.ksm", L"/s/track.Px76.Ksm"},
        // The leading part of a two-part extension typed: only the last part is missing.
        {L"/s/track.px76", L".px76.ksm", L"/s/track.px76.ksm"},
        {L"/s/track.PX76", L".px76.ksm", L"/s/track.PX76.ksm"},
        // Only the last part typed is not the extension: the whole one follows.
        {L"/s/track.ksm", L".px76.ksm", L"/s/track.ksm.px76.ksm"},
        {L"/s/track.px7", L".px76.ksm", L"/s/track.px7.px76.ksm"},
        // "px76" without its dot is part of the name.
        {L"/s/trackpx76", L".px76.ksm", L"/s/trackpx76.px76.ksm"},
        // A folder whose name carries the extension's first part does not count.
        {L"/s/a.px76/track", L".px76.ksm", L"/s/a.px76/track.px76.ksm"},
        {L"/s/track", L".ksmscreen", L"/s/track.ksmscreen"},
        {L"/s/track.KSMSCREEN", L".ksmscreen", L"/s/track.KSMSCREEN"},
        // What exists is taken as it is.
        {L"/s/present", L".px76.ksm", L"/s/present"},
        {L"/s/folder.d", L".px76.ksm", L"/s/folder.d"},
        {L"/s/track", L"", L"/s/track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.path) + L" + " + c.extension);
        EXPECT_EQ(kelm::withTypedExtension(c.path, c.extension, exists), String(c.expected));
    }
    // 303 characters, to which the 9 of the extension are added without anything being cut.
    const String longPath = String(L"/s/") + String(300, L'x');
    EXPECT_EQ(kelm::withTypedExtension(longPath, L".px76.ksm", exists), longPath + L".px76.ksm");
}

TEST(BrowseRulesCases, ANoToCreatingWalksUpToTheNearestExistingFolder)
{
    // Each row brings its own set of existing paths, so the same kind of text can be tried with
    // different folders present.
    struct Case
    {
        const wchar_t* text;
        std::set<std::wstring> existing;
        const wchar_t* expected;
    };
    // In the second row the slash at the end does not count as a level of its own: "/r/base/one"
    // is missing, so the answer is "/r/base". In the third that folder exists and the walk stops
    // one level sooner.
    const Case cases[] = {
        // Three levels below an existing folder, the two between missing.
        {L"/r/base/one/two/three", {L"/r/base", L"/r", L"/"}, L"/r/base"},
        {L"/r/base/one/", {L"/r/base", L"/r", L"/"}, L"/r/base"},
        {L"/r/base/one/two", {L"/r/base/one", L"/r/base", L"/"}, L"/r/base/one"},
        // Nothing exists: the root ends the walk.
        {L"/x/y/z", {}, L"/"},
        // A text without a root runs out of parents.
        {L"x/y", {}, L""},
        {L"..", {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const String found = kelm::existingFolderAbove(c.text, existingAmong(c.existing));
        EXPECT_EQ(found, String(c.expected));
        // The result must be a leading part of the typed text, so the walk can neither add nor
        // rewrite anything. An empty result, as in the rows without a root, meets this as well.
        EXPECT_TRUE(String(c.text).StartsWith(found)) << "the walk only ever drops components";
    }
}

TEST(BrowseRulesCases, SelectedNamesAreQuotedAndJoinedBySingleSpaces)
{
    EXPECT_EQ(kelm::quotedNames({}), String());
    // A single name is quoted too, with no space before or after it.
    EXPECT_EQ(kelm::quotedNames({L"one.px76.ksm"}), String(L"\"one.px76.ksm\""));
    EXPECT_EQ(kelm::quotedNames({L"a.ksm", L"with space.ksm", L"c.ksm"}),
              String(L"\"a.ksm\" \"with space.ksm\" \"c.ksm\""));
}

TEST(BrowseRulesCases, EachModeHasItsButtonSavingFlagAndSettingsPrefix)
{
    struct Case
    {
        int mode;
        bool saving;
        const wchar_t* button;
        const wchar_t* prefix;
    };
    // Opening is the one mode that does not save and the one with its own settings prefix; the
    // other three share theirs.
    const Case cases[] = {
        {BrowseMode::OpenSetup, false, L"&Open", L"OpenSetupDialog/"},
        {BrowseMode::SaveSetup, true, L"&Save", L"SaveSetupDialog/"},
        {BrowseMode::SaveScreenPackage, true, L"&Export", L"SaveSetupDialog/"},
        {BrowseMode::SaveLockedSetup, true, L"&Save", L"SaveSetupDialog/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(kelm::isSavingMode(c.mode), c.saving);
        // Made into String on both sides so that the characters are compared and not the
        // addresses.
        EXPECT_EQ(String(kelm::acceptButtonText(c.mode)), String(c.button));
        EXPECT_EQ(kelm::browseSettingsPrefix(c.mode), String(c.prefix));
    }
}

TEST(BrowseRulesCases, FilterEntriesShowTheirPatternsOnlyWhenThereIsOne)
{
    String text;
    // The text starts empty, so no "|" goes in front of the first entry; each later call adds one
    // before its own.
    kelm::appendFilterEntry(text, L"Setup Files", L"*.px76.ksm");
    EXPECT_EQ(text, String(L"Setup Files (*.px76.ksm)|*.px76.ksm"));
    kelm::appendFilterEntry(text, L"Several", L"*.a;*.b");
    EXPECT_EQ(text, String(L"Setup Files (*.px76.ksm)|*.px76.ksm|Several|*.a;*.b"));
    // "*" is a single pattern like any other and is therefore shown in the description.
    kelm::appendFilterEntry(text, L"All Files", L"*");
    EXPECT_EQ(text, String(L"Setup Files (*.px76.ksm)|*.px76.ksm|Several|*.a;*.b|All Files (*)|*"));

    // Reads back the text just built, so writing and parsing are checked against each other: three
    // appended entries give three parsed ones.
    const std::vector<kelm::FilterEntry> entries = kelm::filterEntries(text);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].description, String(L"Setup Files (*.px76.ksm)"));
    EXPECT_EQ(entries[0].patterns, String(L"*.px76.ksm"));
    EXPECT_EQ(entries[1].description, String(L"Several"));
    EXPECT_EQ(entries[1].patterns, String(L"*.a;*.b"));
    EXPECT_EQ(entries[2].patterns, String(L"*"));

    struct Case
    {
        const wchar_t* text;
        std::size_t count;
        const wchar_t* lastPatterns;
    };
    // An odd part at the end makes an entry with empty patterns, so "A|*.a|B" gives two entries.
    // An empty text gives none, not one blank entry.
    const Case cases[] = {
        {L"Only|*.x", 1, L"*.x"},
        {L"Only", 1, L""},
        {L"A|*.a|B", 2, L""},
        {L"", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<kelm::FilterEntry> parsed = kelm::filterEntries(c.text);
        // Stops the test on a wrong count, before back() could be called on an empty vector.
        ASSERT_EQ(parsed.size(), c.count);
        // The empty text has no last entry, and back() on an empty vector is undefined.
        if (c.count != 0) {
            EXPECT_EQ(parsed.back().patterns, String(c.lastPatterns));
        }
    }
}

TEST(BrowseRulesCases, AllFilesEndsTheFiltersExactlyWhenNoDisplayTypeIsGiven)
{
    const int type = firstOfferedType();
    // Four modes, each with no display type and with one, make eight filter texts that must follow
    // the same rules.
    for (const int mode : {BrowseMode::OpenSetup, BrowseMode::SaveSetup, BrowseMode::SaveScreenPackage,
                           BrowseMode::SaveLockedSetup}) {
        for (const int displayType : {0, type}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", display type " << displayType);
            const std::vector<kelm::FilterEntry> entries = kelm::filterEntries(kelm::browseFilterText(mode, displayType));
            // The checks below use back(), which needs at least one entry.
            ASSERT_FALSE(entries.empty());
            // Counted rather than looked up, so that a second All Files entry would fail as surely
            // as a missing one.
            int allFiles = 0;
            for (const kelm::FilterEntry& entry : entries) {
                if (entry.description.StartsWith(L"All Files"))
                    ++allFiles;
                // A list of patterns is never repeated in its description.
                const bool several = entry.patterns.Contains(L";");
                // The check works both ways: a single pattern must appear in brackets after the
                // description, and several must not.
                EXPECT_EQ(entry.description.Contains(L" ("), !several) << entry.description;
            }
            // One such entry without a display type, none with one.
            EXPECT_EQ(allFiles, displayType == 0 ? 1 : 0);
            if (displayType == 0) {
                // Having one All Files entry is not enough; it must also be the last.
                EXPECT_EQ(entries.back().description, String(L"All Files (*)"));
                EXPECT_EQ(entries.back().patterns, String(L"*"));
            }
        }
    }
}

TEST(BrowseRulesCases, EachModeFiltersItsOwnFiles)
{
    const int type = firstOfferedType();
    // setupExtension() gives the extension without a leading dot, so "*." is put in front:
    // "px76.ksm" becomes "*.px76.ksm".
    const String setupPatterns = String(L"*.") + setupExtension(type);
    const String model = findDisplayType(type)->model;

    const auto save = kelm::filterEntries(kelm::browseFilterText(BrowseMode::SaveSetup, type));
    // With a display type there is no All Files entry, so the type's own files are the only
    // choice.
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save[0].patterns, setupPatterns);
    EXPECT_EQ(save[0].description, model + L" Setup Files (" + setupPatterns + L")");

    // A package is saved under the name the catalogue gives packages, so that it is known
    // again when it is opened.
    const auto package = kelm::filterEntries(kelm::browseFilterText(BrowseMode::SaveScreenPackage, 0));
    // Type 0 is used here, so the package entry is followed by All Files.
    ASSERT_EQ(package.size(), 2u);
    // Compared with the catalogue's own pattern and not a fixed text, so the two cannot drift
    // apart.
    EXPECT_EQ(package[0].patterns, screenPackagePattern(0));
    EXPECT_EQ(package[0].description, String(L"Screen Packages (") + screenPackagePattern(0) + L")");

    // Opening lists every family's setups, the display type's among them.
    const auto open = kelm::filterEntries(kelm::browseFilterText(BrowseMode::OpenSetup, type));
    ASSERT_EQ(open.size(), 1u);
    // Only the start is compared, as the description goes on with the pattern when there is just
    // one.
    EXPECT_TRUE(open[0].description.StartsWith(model + L" Setup Files")) << open[0].description;
    EXPECT_TRUE(open[0].patterns.Contains(L"*.ksm")) << open[0].patterns;
    const auto openAny = kelm::filterEntries(kelm::browseFilterText(BrowseMode::OpenSetup, 0));
    ASSERT_EQ(openAny.size(), 2u);
    EXPECT_TRUE(openAny[0].description.StartsWith(L"Setup Files")) << openAny[0].description;
    // The display type changes only the wording of the first entry; the files offered for opening
    // are the same with and without it.
    EXPECT_EQ(openAny[0].patterns, open[0].patterns);
}

TEST(BrowseRulesCases, TheAcceptButtonDoesWhatTheChoiceAllows)
{
    struct Case
    {
        bool nameEmpty;
        bool isFolder;
        bool isFile;
        bool saving;
        AcceptStep step;
    };
    // No row has both a folder and a file, as one path cannot be both. The third row shows that an
    // empty name wins even over a file that exists while saving, so no question about overwriting
    // is asked.
    const Case cases[] = {
        {true, false, false, false, AcceptStep::Nothing},
        {true, true, false, true, AcceptStep::Nothing},
        {true, false, true, true, AcceptStep::Nothing},
        {false, true, false, false, AcceptStep::EnterFolder},
        {false, true, false, true, AcceptStep::EnterFolder},
        {false, false, true, true, AcceptStep::AskOverwrite},
        {false, false, false, true, AcceptStep::Accept},
        {false, false, true, false, AcceptStep::Accept},
        {false, false, false, false, AcceptStep::RefuseMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "empty " << c.nameEmpty << ", folder " << c.isFolder << ", file "
                                        << c.isFile << ", saving " << c.saving);
        EXPECT_EQ(kelm::acceptStep(c.nameEmpty, c.isFolder, c.isFile, c.saving), c.step);
    }
}

TEST(BrowseRulesCases, TheCurrentFavouriteIsKeptElseTheLastMatchingRowIsTaken)
{
    struct Case
    {
        // The answers of the predicate are given directly, one for each row, so no folder names
        // are needed.
        std::vector<bool> rows;   // which rows name the folder
        int current;
        int expected;
    };
    // With rows 0 and 2 matching, a current row of 0 is kept although a later row matches too. A
    // current row of 1 does not match, so row 2 is taken. No match at all gives -1, even with a
    // current row.
    const Case cases[] = {
        {{false, true, false}, -1, 1},
        {{true, false, true}, -1, 2},
        {{true, false, true}, 0, 0},
        {{true, false, true}, 1, 2},
        {{false, false}, 1, -1},
        {{}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.current << ", expected " << c.expected);
        // Remembers each row the predicate was asked about, to show that a current row of -1 is
        // never passed on to it.
        std::vector<int> asked;
        const int row = kelm::favouriteRowFor(static_cast<int>(c.rows.size()), c.current, [&](int r) {
            asked.push_back(r);
            // The bounds are tested before indexing, so a row out of range answers false here and
            // is reported by the loop below instead of reading outside the vector.
            return r >= 0 && r < static_cast<int>(c.rows.size()) && c.rows[static_cast<std::size_t>(r)];
        });
        EXPECT_EQ(row, c.expected);
        // A real list would be asked for these rows, so each must lie between 0 and the row count;
        // for the empty list nothing may have been asked.
        for (const int r : asked)
            EXPECT_TRUE(r >= 0 && r < static_cast<int>(c.rows.size())) << "row " << r << " asked";
    }
}

} // namespace
