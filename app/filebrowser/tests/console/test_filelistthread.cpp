// The listing thread over fixture folders: identifiers, abandoned requests, the kind and
// pattern filters, failures that give no signal, and stopping.
#include "filebrowser_filelistthread.h"
#include "filebrowser_shellnode.h"

#include "console/shellfixture.h"

#include "testsupport_eventloop.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::gui::wx::FileListRequest;
using kelm::gui::wx::FileListThread;

// Requests go to a worker, and its ends come back through the event loop into doneIds. A test
// therefore has to run the loop before it can see a finished listing.
class FileListThreadTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The fixture's folders must be in place before the worker runs, and the handler must be
        // connected before start so that no end can be missed.
        ShellFixture::SetUp();
        thread.done.connect([this](int id) { doneIds.push_back(id); });
        thread.start();
    }

    // The worker reads the fixture's machine: it ends before that is put back.
    void TearDown() override
    {
        // One test has already stopped the thread when this runs, so stopAndJoin must also accept
        // a thread that has ended.
        thread.stopAndJoin();
        ShellFixture::TearDown();
    }

    kelm::IdList listOf(const fs::path& p) const { return kelm::ShellNode(text(p)).getAbsoluteIdList(); }

    // The folder is turned into an identifier list here, not when the worker reads the request. A
    // test can thus build a request, remove the folder and post it afterwards.
    FileListRequest request(const fs::path& folder, const wchar_t* filter = L"", bool includeFolders = true,
                            bool foldersOnly = false) const
    {
        FileListRequest r;
        r.folder = listOf(folder);
        r.filter = filter;
        r.includeFolders = includeFolders;
        r.foldersOnly = foldersOnly;
        return r;
    }

    // Finished ids stay in the list for the whole test, so this may be asked at any later time; it
    // relies on each request having its own id.
    bool doneWith(int id) const { return std::find(doneIds.begin(), doneIds.end(), id) != doneIds.end(); }

    // The sorted names of a finished listing.
    std::set<std::wstring> listed(const FileListRequest& r)
    {
        const int id = thread.postRequest(r);
        // Waits for the signal of this very id. A folder that cannot be opened sends none, so such
        // a request must not go through this helper.
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return doneWith(id); }));
        std::vector<kelm::FileListItem> items;
        EXPECT_TRUE(thread.takeResults(id, items));
        // A set makes the comparison independent of listing order, but it also merges equal names:
        // an entry listed twice would not show.
        std::set<std::wstring> names;
        for (const kelm::FileListItem& item : items)
            names.insert(std::wstring(item.name.c_str()));
        return names;
    }

    // Members are destroyed in reverse order, so doneIds goes before the thread whose handler
    // writes to it; TearDown has stopped the worker by then.
    FileListThread thread;
    std::vector<int> doneIds;
};

TEST_F(FileListThreadTest, OnlyTheLastOfQuickRequestsIsTaken)
{
    // The file names start with their folder's name, so an item from an abandoned listing can be
    // recognised in the results of the last one.
    for (const char* name : {"one", "two", "three"}) {
        fs::create_directories(home / name);
        for (int i = 0; i < 200; ++i)
            write(home / name / (std::string(name) + std::to_string(i) + ".txt"));
    }
    // The three are posted without running the event loop between them, so no result can be taken
    // before the next request replaces it.
    const int first = thread.postRequest(request(home / "one"));
    const int second = thread.postRequest(request(home / "two"));
    const int third = thread.postRequest(request(home / "three"));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return doneWith(third); }));
    // Starts with one element on purpose: an empty vector could not show whether a refused take
    // had cleared it. The successful take must replace it, giving 200 items and not 201.
    std::vector<kelm::FileListItem> items(1);
    EXPECT_FALSE(thread.takeResults(first, items));
    EXPECT_FALSE(thread.takeResults(second, items));
    EXPECT_EQ(items.size(), 1u) << "a refused take leaves the caller's items";
    ASSERT_TRUE(thread.takeResults(third, items));
    ASSERT_EQ(items.size(), 200u);
    for (const kelm::FileListItem& item : items) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(item.name.toUtf8().rfind("three", 0), 0u) << item.name.toUtf8();
        EXPECT_EQ(item.path, text(home / "three" / item.name.toUtf8()));
        EXPECT_TRUE(item.idList.has_value());
    }
}

TEST_F(FileListThreadTest, KindsAndPatternsDecideWhatIsListed)
{
    fs::create_directories(home / "f" / "sub");
    fs::create_directories(home / "f" / "odd.zip");   // a folder whose name fails the pattern
    write(home / "f" / "a.ksm");
    write(home / "f" / "B.KSM");
    write(home / "f" / "b.txt");
    write(home / "f" / "archive.zip");
    write(home / "f" / ".hidden.ksm");
    using Names = std::set<std::wstring>;
    // Folders are not held to the pattern: odd.zip stays under *.ksm while archive.zip goes.
    // Patterns ignore case, as B.KSM shows, and the hidden file is in no result. The last case
    // shows that foldersOnly wins over includeFolders being false.
    struct Case {
        const wchar_t* filter;
        bool includeFolders;
        bool foldersOnly;
        Names want;
    } cases[] = {
        {L"", true, false, {L"sub", L"odd.zip", L"a.ksm", L"B.KSM", L"b.txt", L"archive.zip"}},
        {L"*.ksm", true, false, {L"sub", L"odd.zip", L"a.ksm", L"B.KSM"}},
        {L"*.txt;*.zip", true, false, {L"sub", L"odd.zip", L"b.txt", L"archive.zip"}},
        {L"", false, false, {L"a.ksm", L"B.KSM", L"b.txt", L"archive.zip"}},
        {L"*.ksm", false, false, {L"a.ksm", L"B.KSM"}},
        {L"", true, true, {L"sub", L"odd.zip"}},
        {L"", false, true, {L"sub", L"odd.zip"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(request(home / "f", c.filter, c.includeFolders, c.foldersOnly)), c.want)
            << kelm::String(c.filter).toUtf8() << " folders " << c.includeFolders << " only " << c.foldersOnly;
}

TEST_F(FileListThreadTest, WithoutAFolderTheRootIsListed)
{
    // The folder is left unset, which stands for the root of the places, not for an error.
    FileListRequest r;
    const std::set<std::wstring> names = listed(r);
    EXPECT_TRUE(names.count(L"Home")) << names.size();
    EXPECT_TRUE(names.count(L"Computer"));
    EXPECT_FALSE(names.count(L"Network")) << "holds no file-system folder";
}

TEST_F(FileListThreadTest, OddEntriesAreListedOrSkippedNeverFatal)
{
    fs::create_directories(home / "odd");
    // Neither byte can occur in UTF-8, so each becomes one replacement character, giving the two
    // U+FFFD expected below.
    write(home / "odd" / "\xff\xfe.ksm");
    // The link points to itself, so following it fails with an error rather than ending at a file;
    // the next one points to a name that does not exist. Both must still be listed, so a failed
    // look at the target cannot drop the entry or end the listing.
    fs::create_symlink(home / "odd" / "loop", home / "odd" / "loop");
    fs::create_symlink(home / "odd" / "nowhere", home / "odd" / "dangling");
    write(home / "odd" / "plain.ksm");
    const std::set<std::wstring> names = listed(request(home / "odd"));
    EXPECT_TRUE(names.count(L"plain.ksm"));
    EXPECT_TRUE(names.count(L"\xfffd\xfffd.ksm"));
    EXPECT_TRUE(names.count(L"loop"));
    EXPECT_TRUE(names.count(L"dangling"));
}

TEST_F(FileListThreadTest, AFolderThatCannotBeOpenedGivesNoSignal)
{
    fs::create_directories(home / "gone");
    write(home / "kept.txt");
    // Built while the folder still exists, so the request is well formed and only the opening of
    // the folder fails.
    FileListRequest r = request(home / "gone");
    fs::remove(home / "gone");
    const std::set<std::wstring> before = listed(request(home));
    const int id = thread.postRequest(r);
    // There is no signal to wait for, so the test waits for the worker to fall idle. Pending
    // events are run after that, so an end posted by mistake would arrive before doneIds is
    // checked.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !thread.isBusy(); }));
    testsupport::runPendingEvents();
    EXPECT_FALSE(doneWith(id));
    std::vector<kelm::FileListItem> items;
    // A take can succeed with no items, so its result alone does not tell an empty folder from one
    // that could not be opened; only the signal does.
    EXPECT_TRUE(thread.takeResults(id, items)) << "the request was taken";
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(before.count(L"kept.txt"));
}

// Permissions: a folder that cannot be read gives no listing at all, so the list keeps what it
// showed; entries that cannot be read themselves are still listed by name and kind.
TEST_F(FileListThreadTest, UnreadableFoldersGiveNoSignalAndUnreadableEntriesAreListed)
{
    // Root is not bound by permission bits, so the modes set below would have no effect for it.
    // When the helper reports true, the body is not run in this process.
    if (testsupport::rerunUnprivileged())
        return;
    fs::create_directories(home / "open" / "closedsub");
    write(home / "open" / "secret.ksm");
    fs::create_directories(home / "closed");
    write(home / "closed" / "inside.ksm");
    ::chmod((home / "open" / "secret.ksm").c_str(), 0);
    ::chmod((home / "open" / "closedsub").c_str(), 0);
    ::chmod((home / "closed").c_str(), 0);

    // Reading names and kinds needs access to the parent folder only, so mode 0 on the entries
    // does not hide them. The subfolder passes the *.ksm pattern because it is a folder.
    EXPECT_EQ(listed(request(home / "open", L"*.ksm")), (std::set<std::wstring>{L"closedsub", L"secret.ksm"}));

    const int id = thread.postRequest(request(home / "closed"));
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !thread.isBusy(); }));
    testsupport::runPendingEvents();
    EXPECT_FALSE(doneWith(id));
    std::vector<kelm::FileListItem> items;
    thread.takeResults(id, items);
    EXPECT_TRUE(items.empty());
    // Access is restored so that the folders can be entered and emptied at clean-up. The file
    // needs no such step, as removing it depends on the rights of its folder.
    for (const fs::path& p : {home / "open" / "closedsub", home / "closed"})
        ::chmod(p.c_str(), 0700);
}

TEST_F(FileListThreadTest, StoppingAWaitingThreadEndsIt)
{
    // Waiting until the worker is idle makes sure that the stop has to wake a sleeping thread, not
    // interrupt a listing.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !thread.isBusy(); }));
    thread.stopAndJoin();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.hasWorker());
}

// The owner stops the thread while it lists a large folder: the worker ends after its item
// at the latest, and the end of a listing nobody waits for any more is never delivered.
TEST_F(FileListThreadTest, StoppingWhileListingEndsItAndDeliversNothingLate)
{
    // Many entries make the listing long enough for the stop to fall into the middle of it.
    fs::create_directories(home / "big");
    for (int i = 0; i < 3000; ++i)
        write(home / "big" / ("file" + std::to_string(i) + ".txt"));
    struct Case
    {
        const char* what;
        bool destroy;   // the thread object goes too, as with its model
    } cases[] = {{"stopped", false}, {"destroyed", true}};
    for (const Case& c : cases) {
        // A thread of its own, apart from the fixture's, because one case destroys it before the
        // test ends.
        auto owned = std::make_unique<FileListThread>();
        std::vector<int> late;
        owned->done.connect([&late](int id) { late.push_back(id); });
        owned->start();
        owned->postRequest(request(home / "big"));
        // Without this wait the stop could come before the worker has taken the request, and no
        // listing would be interrupted.
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return owned->isBusy(); })) << c.what;
        owned->stopAndJoin();
        EXPECT_FALSE(owned->hasWorker()) << c.what;
        if (c.destroy) {
            // The object has to go before the events are run: an end already posted is then
            // handled with its sender destroyed, and must neither reach the handler nor touch the
            // freed object.
            owned.reset();
            testsupport::runPendingEvents();   // a posted end must find no signal
            EXPECT_TRUE(late.empty()) << c.what;
        }
    }
}

} // namespace
