/*
 * Runs the folder scan and its single-folder variant against real temporary trees. Matches are
 * appended to the caller's list, failures go to a reporter as text, and an atomic flag lets the
 * caller stop the scan. Many tests start with "kept" in the list, which shows both that results
 * are added behind existing entries and that a failed or stopped scan leaves the list alone. The
 * file system gives entries in no fixed order, so results are compared sorted and the grouping by
 * folder is checked on its own.
 */
#include "system/kelm_path.h"
#include "system/kelm_scanfolder.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kelm::String;
using kelm::pathFromFs;
using Paths = std::vector<String>;

namespace {

// Collects what a scan reports.
struct Reports
{
    Paths texts;
    // The returned function holds a pointer to this object, so the object must stay in place for
    // as long as the scan may report.
    kelm::ScanErrorReporter reporter()
    {
        return [this](const String& message) { texts.push_back(message); };
    }
};

Paths sorted(Paths paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The added slash keeps a sibling with a longer name out: "/t/sub10/x" is not inside "/t/sub1".
bool isInside(const String& path, const String& folder)
{
    return path.startsWith(folder + L"/");
}

// A folder's own files come before any file of its sub-folders, and each sub-folder's
// files form one run.
void expectFolderOrder(const Paths& found, const std::vector<String>& folders)
{
    for (const String& folder : folders) {
        // Stays empty if the folder has no files of its own in the list. In the same way,
        // firstNested keeps the value found.size() if no nested file turns up.
        std::optional<std::size_t> lastOwn;
        std::size_t firstNested = found.size();
        std::vector<std::size_t> inside;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (!isInside(found[i], folder))
                continue;
            inside.push_back(i);
            if (kelm::ParentFolder(found[i]) == folder)
                lastOwn = i;
            else
                firstNested = std::min(firstNested, i);
        }
        // Indices without a gap span exactly their count: 2, 3, 4 give 4 - 2 + 1 = 3. With 2, 3, 5
        // the span is 4 for 3 files, so a foreign file lies between them.
        if (!inside.empty()) {
            EXPECT_EQ(inside.back() - inside.front() + 1, inside.size()) << folder.toUtf8() << " is split up";
        }
        // The order can only be judged when the folder has both files of its own and nested ones.
        if (lastOwn && firstNested < found.size()) {
            EXPECT_LT(*lastOwn, firstNested) << folder.toUtf8() << ": a sub-folder's file came first";
        }
    }
}

// top: a.PNG b.jpg c.gif notes.txt, sub1/{d.png e.gif deep/f.JPG}, sub2/g.png,
// folder.png/h.png (a folder whose name matches).
struct Tree
{
    testsupport::TempDir dir;
    Tree()
    {
        for (const char* file : {"a.PNG", "b.jpg", "c.gif", "notes.txt", "sub1/d.png", "sub1/e.gif",
                                 "sub1/deep/f.JPG", "sub2/g.png", "folder.png/h.png"}) {
            // Creates the parents on the way and does nothing for those already there, so the list
            // of names can be in any order.
            fs::create_directories((dir / file).parent_path());
            testsupport::writeFile(dir / file, "x");
        }
    }
    String top() const { return pathFromFs(dir.path()); }
    String at(const char* relative) const { return pathFromFs(dir / relative); }
};

} // namespace

TEST(ScanFolder, KeepsMatchingFilesOwnFilesBeforeSubFolders)
{
    const Tree tree;
    Reports reports;
    Paths out = {L"kept"};
    // Case is ignored both ways: "*.png" takes a.PNG and "*.JPG" takes b.jpg. The folder named
    // folder.png matches too, but must be entered and not listed.
    ASSERT_TRUE(kelm::ScanFolder(tree.top(), L"*.png;*.JPG", out, true, nullptr, {}, reports.reporter()));
    EXPECT_TRUE(reports.texts.empty());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), L"kept");
    // Skips the entry that was there before the scan, leaving only what the scan added.
    const Paths found(out.begin() + 1, out.end());
    EXPECT_EQ(sorted(found), sorted({tree.at("a.PNG"), tree.at("b.jpg"), tree.at("sub1/d.png"),
                                     tree.at("sub1/deep/f.JPG"), tree.at("sub2/g.png"), tree.at("folder.png/h.png")}));
    expectFolderOrder(found, {tree.top(), tree.at("sub1"), tree.at("sub2"), tree.at("folder.png")});
}

TEST(ScanFolder, PatternTextsAndFolderTexts)
{
    const Tree tree;
    // A slash or blanks after the folder text make no difference. A pattern text that is empty or
    // only semicolons matches nothing, yet the scan succeeds.
    struct Case { String folder; const wchar_t* patterns; bool recurse; Paths want; } cases[] = {
        {tree.top(), L"*.png;*.JPG", false, {tree.at("a.PNG"), tree.at("b.jpg")}},
        {tree.top() + L"/", L"*.gif", false, {tree.at("c.gif")}},
        {tree.top() + L" \t ", L"*.gif", false, {tree.at("c.gif")}},
        {tree.top(), L"*.gif", true, {tree.at("c.gif"), tree.at("sub1/e.gif")}},
        {tree.top(), L"", true, {}},
        {tree.top(), L";;", true, {}},
        {tree.at("sub1"), L"*", true, {tree.at("sub1/d.png"), tree.at("sub1/e.gif"), tree.at("sub1/deep/f.JPG")}},
    };
    for (const auto& c : cases) {
        Paths out;
        EXPECT_TRUE(kelm::ScanFolder(c.folder, c.patterns, out, c.recurse, nullptr)) << c.folder.toUtf8();
        EXPECT_EQ(sorted(out), sorted(c.want)) << c.folder.toUtf8() << " " << String(c.patterns).toUtf8();
    }
}

TEST(ScanFolder, MissingFolderOrFileIsReportedOnceAndChangesNothing)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain.txt", "x");
    // A plain file given as the folder is treated like a missing one, with the same message.
    const fs::path folders[] = {dir / "missing", dir / "missing" / "deeper", dir / "plain.txt"};
    for (const fs::path& folder : folders) {
        for (const bool recurse : {false, true}) {
            Reports reports;
            Paths out = {L"kept"};
            EXPECT_FALSE(kelm::ScanFolder(pathFromFs(folder), L"*", out, recurse, nullptr, {}, reports.reporter()));
            EXPECT_EQ(out, Paths{L"kept"});
            // Comparing the whole list also proves that there is exactly one report, with or
            // without recursion.
            EXPECT_EQ(reports.texts, Paths{L"Folder not found \"" + pathFromFs(folder) + L"\".\n"}) << folder;
        }
    }
}

TEST(ScanFolder, EmptyFolderSucceedsWithNothingAdded)
{
    testsupport::TempDir dir;
    Reports reports;
    Paths out = {L"kept"};
    EXPECT_TRUE(kelm::ScanFolder(pathFromFs(dir.path()), L"*", out, true, nullptr, {}, reports.reporter()));
    EXPECT_EQ(out, Paths{L"kept"});
    EXPECT_TRUE(reports.texts.empty());
}

TEST(ScanFolder, EmptyFolderTextFails)
{
    // Blanks alone count as no folder, so the call fails instead of scanning some default place.
    for (const wchar_t* folder : {L"", L"   "}) {
        Paths out;
        EXPECT_FALSE(kelm::ScanFolder(folder, L"*", out, true, nullptr));
        EXPECT_TRUE(out.empty());
    }
}

TEST(ScanFolder, OtherFailuresAreReportedAndTheFolderCountsAsEmpty)
{
    testsupport::TempDir dir;
    const fs::path tooLong = dir / std::string(300, 'n');   // longer than any file name may be
    Reports reports;
    Paths out = {L"kept"};
    // Returns true, unlike the missing folder above: the error is reported and the scan goes on as
    // if the folder were empty.
    EXPECT_TRUE(kelm::ScanFolder(pathFromFs(tooLong), L"*", out, true, nullptr, {}, reports.reporter()));
    EXPECT_EQ(out, Paths{L"kept"});
    // 36 is the Linux value of ENAMETOOLONG. The number in the message is the errno value itself.
    EXPECT_EQ(reports.texts, Paths{L"An error occurred whilst attempting to scan \"" + pathFromFs(tooLong) +
                                   L"\".\nWin32 error (36): " + kelm::SystemErrorText(ENAMETOOLONG)});
}

TEST(ScanFolder, UnreadableSubFolderIsReportedAndTheScanGoesOn)
{
    // Root can read a folder whatever its mode bits say, so the failure has to be provoked without
    // privileges.
    if (testsupport::rerunUnprivileged())
        return;
    const Tree tree;
    fs::permissions(tree.dir / "sub1", fs::perms::none);
    Reports reports;
    Paths out;
    const bool done = kelm::ScanFolder(tree.top(), L"*.png", out, true, nullptr, {}, reports.reporter());
    // The rights come back before any check, since an ASSERT that fails would leave the test early
    // and the temporary folder could not be cleared.
    fs::permissions(tree.dir / "sub1", fs::perms::owner_all);
    EXPECT_TRUE(done);
    // Everything below sub1 is missing, sub1/deep/f.JPG's folder included, but sub2 and folder.png
    // are still scanned.
    EXPECT_EQ(sorted(out), sorted({tree.at("a.PNG"), tree.at("sub2/g.png"), tree.at("folder.png/h.png")}));
    ASSERT_EQ(reports.texts.size(), 1u);
    // 13 is EACCES. Only the start is compared, as the rest is the system's own error text.
    EXPECT_TRUE(reports.texts[0].startsWith(L"An error occurred whilst attempting to scan \"" + tree.at("sub1") +
                                            L"\".\nWin32 error (13): "));
}

TEST(ScanFolder, LinksToFoldersAreNeverEntered)
{
    testsupport::TempDir dir;
    const fs::path top = dir / "top";
    fs::create_directories(top / "sub");
    testsupport::writeFile(top / "a.png", "x");
    testsupport::writeFile(top / "sub" / "b.png", "x");
    // Both folder links lead back up the tree, so following either would never end. This one also
    // matches the pattern and must still not be listed.
    fs::create_directory_symlink(".", top / "loop.png");
    fs::create_directory_symlink("..", top / "sub" / "up");
    // A link to a file is listed under its own name, next to its target. A link to nothing and a
    // pipe are left out although their names match.
    fs::create_symlink("a.png", top / "link.png");
    fs::create_symlink("missing.png", top / "dangling.png");
    ASSERT_EQ(::mkfifo((top / "pipe.png").c_str(), 0600), 0);
    fs::create_directory_symlink(top, dir / "alias");

    Paths out;
    ASSERT_TRUE(kelm::ScanFolder(pathFromFs(top), L"*.png", out, true, nullptr));
    EXPECT_EQ(sorted(out),
              sorted({pathFromFs(top / "a.png"), pathFromFs(top / "link.png"), pathFromFs(top / "sub" / "b.png")}));

    // The folder the caller names may itself be a link.
    out.clear();
    ASSERT_TRUE(kelm::ScanFolder(pathFromFs(dir / "alias"), L"*.png", out, false, nullptr));
    // The results keep the spelling the caller used and are not resolved to the real folder.
    EXPECT_EQ(sorted(out), sorted({pathFromFs(dir / "alias" / "a.png"), pathFromFs(dir / "alias" / "link.png")}));
}

TEST(ScanFolder, SubFoldersWithUnusualNamesAreEntered)
{
    testsupport::TempDir dir;
    // Blanks at the end of the caller's folder text are ignored, but a sub-folder's real name must
    // be used unchanged. A backslash is an ordinary character in a name here, and the byte 0xFF
    // cannot occur in valid UTF-8.
    const char* folders[] = {"blank ", "back\\slash", "not utf8 \xFF"};
    for (const char* folder : folders) {
        fs::create_directory(dir / folder);
        testsupport::writeFile(dir / folder / "x.png", "x");
    }
    Reports reports;
    Paths out;
    ASSERT_TRUE(kelm::ScanFolder(pathFromFs(dir.path()), L"*.png", out, true, nullptr, {}, reports.reporter()));
    EXPECT_TRUE(reports.texts.empty());
    // The name that is not UTF-8 is covered by this count. The two others are also looked up by
    // their path.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NE(std::find(out.begin(), out.end(), pathFromFs(dir / "blank " / "x.png")), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), pathFromFs(dir / "back\\slash" / "x.png")), out.end());
}

TEST(ScanFolder, StopsWithNothingAddedWhereverTheFlagIsCleared)
{
    const Tree tree;
    int calls = 0;
    Paths out;
    // A first run without a flag counts the progress calls, which gives the loop below each point
    // at which the scan can be stopped.
    ASSERT_TRUE(kelm::ScanFolder(tree.top(), L"*", out, true, nullptr, [&calls] { ++calls; }));
    // Guards the loop: with few or no calls it would prove next to nothing.
    ASSERT_GT(calls, 10);

    for (int stopAt = 1; stopAt <= calls; ++stopAt) {
        std::atomic<bool> keepGoing = true;
        int call = 0;
        const auto progress = [&] {
            if (++call == stopAt)
                keepGoing = false;
        };
        Reports reports;
        Paths kept = {L"kept"};
        // Even clearing the flag in the very last progress call has to give false, so the scan
        // must look at the flag again after that call and before it hands over its results.
        EXPECT_FALSE(kelm::ScanFolder(tree.top(), L"*", kept, true, &keepGoing, progress, reports.reporter()))
            << stopAt;
        EXPECT_EQ(kept, Paths{L"kept"}) << stopAt;
        EXPECT_EQ(call, stopAt) << "the scan went on after the flag was cleared";
        // Being stopped is the caller's wish and is not reported as an error.
        EXPECT_TRUE(reports.texts.empty());
    }

    // A flag that is already false ends the scan before the first progress call.
    std::atomic<bool> never = false;
    int progressCalls = 0;
    Paths kept = {L"kept"};
    EXPECT_FALSE(kelm::ScanFolder(tree.top(), L"*", kept, true, &never, [&] { ++progressCalls; }));
    EXPECT_EQ(kept, Paths{L"kept"});
    EXPECT_EQ(progressCalls, 0);
}

TEST(ScanFolder, FlagClearedFromAnotherThreadEndsTheScan)
{
    const Tree tree;
    std::atomic<bool> keepGoing = true;
    // Two promises fix the order: the scan signals its first progress call, the stopper clears the
    // flag and signals back, and only then does the scan continue. Without them the scan could be
    // over before the flag changes.
    std::promise<void> started;
    std::promise<void> cleared;
    std::shared_future<void> clearedFuture = cleared.get_future().share();
    std::thread stopper([&keepGoing, &cleared, startedFuture = started.get_future()]() mutable {
        startedFuture.wait();
        keepGoing = false;
        cleared.set_value();
    });

    bool first = true;
    const auto progress = [&] {
        // A promise can be fulfilled only once, and a second set_value would throw, so the calls
        // after the first do nothing.
        if (!first)
            return;
        first = false;
        started.set_value();
        clearedFuture.wait();   // the stopper's write is done before the scan looks again
    };
    Paths out = {L"kept"};
    const bool done = kelm::ScanFolder(tree.top(), L"*", out, true, &keepGoing, progress);
    // The thread uses locals by reference and must be joined before they go. Destroying a thread
    // that is still joinable would end the program.
    stopper.join();
    EXPECT_FALSE(done);
    EXPECT_EQ(out, Paths{L"kept"});
}

TEST(FindFiles, ListsTheFolderItselfOnly)
{
    testsupport::TempDir dir;
    for (const char* file : {"a.log", "B.LOG", "c.txt", "sub/d.log"}) {
        fs::create_directories((dir / file).parent_path());
        testsupport::writeFile(dir / file, "x");
    }
    Paths out = {L"kept"};
    // Takes no recursion argument: sub/d.log matches the pattern but lies one level down and is
    // left out. Case is ignored, so B.LOG is found.
    ASSERT_TRUE(kelm::findFiles(pathFromFs(dir.path()), L"*.log", out));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), L"kept");
    EXPECT_EQ(sorted(Paths(out.begin() + 1, out.end())),
              sorted({pathFromFs(dir / "a.log"), pathFromFs(dir / "B.LOG")}));
}

TEST(FindFiles, AnyFailureGivesFalseAndChangesNothing)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "a.log", "x");
    testsupport::writeFile(dir / "plain.txt", "x");
    // The name that is too long fails here as well, whereas ScanFolder reports it and returns
    // true. There is no reporter, so the result is the only sign of a failure.
    const fs::path folders[] = {dir / "missing", dir / "plain.txt", dir / std::string(300, 'n')};
    for (const fs::path& folder : folders) {
        Paths out = {L"kept"};
        EXPECT_FALSE(kelm::findFiles(pathFromFs(folder), L"*", out)) << folder;
        EXPECT_EQ(out, Paths{L"kept"}) << folder;
    }

    // The optional flag works as in the scan: false beforehand means failure and an untouched
    // list. Set to true, the same flag lets the listing through.
    std::atomic<bool> keepGoing = false;
    Paths out;
    EXPECT_FALSE(kelm::findFiles(pathFromFs(dir.path()), L"*", out, &keepGoing));
    EXPECT_TRUE(out.empty());
    keepGoing = true;
    EXPECT_TRUE(kelm::findFiles(pathFromFs(dir.path()), L"*.log", out, &keepGoing));
    EXPECT_EQ(out, Paths{pathFromFs(dir / "a.log")});
}
