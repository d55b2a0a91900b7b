// The directory watcher on a temporary folder with the event loop running.
#include "gui/app/kelm_gui_wx_directorywatcher.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include "core/kelm_guardedobject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kelm::DirectoryWatcherThread;

namespace {

// Each delivery appends one path to calls, so the vector's size is the number of deliveries so
// far. The GuardedObject base lets watchWith pass the object to kelm::watch as the receiver whose
// life bounds the callback.
struct Receiver : kelm::GuardedObject
{
    ~Receiver() override = default;
    std::vector<std::string> calls;
};

// Long enough for inotify to have reported a change that will never come.
constexpr std::chrono::milliseconds Quiet{300};

// Creates or truncates the file and writes one byte. The temporary stream closes at the end of the
// statement, so the open, the write and the close have all happened on return.
void touch(const fs::path& file)
{
    std::ofstream(file) << "x";
}

// Opens, reads and closes the file without writing, for the test that reading is no change.
void read(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    in >> text;
}

class DirectoryWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The watched folder lies one level below dir, so tests can put or move things beside it
        // without changing anything inside it.
        folder = dir.path() / "watched";
        fs::create_directories(folder / "sub");
    }
    // Runs after the test body, when the receivers local to it are already destroyed, and before
    // dir goes. A null watcher is accepted, which tests that never created one or destroyed it
    // themselves rely on.
    void TearDown() override { kelm::destroyWatcherThread(&watcher); }

    // The receiver is passed twice: by reference for the callable to write to, and as the guard
    // that stops calls once it is destroyed. Callers may drop the returned connection, as most do
    // here; the slot stays connected until disconnect() or the receiver's end.
    kelm::SignalConnection watchWith(Receiver& receiver, const fs::path& path, bool recursive = true)
    {
        return kelm::watch(
            &watcher, kelm::String::fromUtf8(path.string()),
            [&receiver](const kelm::String& changed) { receiver.calls.push_back(changed.utf8_string()); }, &receiver,
            recursive);
    }

    // The count is the total since the receiver was made, not the number of new calls, so a test
    // waiting for one more delivery passes the earlier size plus one. It returns as soon as the
    // count is reached; a surplus delivery shows only after settle().
    static bool waitFor(const Receiver& receiver, std::size_t count)
    {
        return testsupport::runEventLoopUntil([&] { return receiver.calls.size() >= count; });
    }
    // The predicate is never true, so the loop runs for the whole of Quiet. Tests call it before
    // checking an exact count or an absence, because a late delivery would otherwise be missed.
    static void settle() { testsupport::runEventLoopUntil([] { return false; }, Quiet); }

    testsupport::TempDir dir;
    fs::path folder;
    std::unique_ptr<DirectoryWatcherThread> watcher;
};

TEST_F(DirectoryWatcherTest, ChangesReachEveryLivingReceiverOncePerDelivery)
{
    Receiver first;
    Receiver second;
    watchWith(first, folder);
    // Another text for the same folder shares its entry.
    watchWith(second, folder / "sub" / "..");
    // The holder starts out null; the first watch creates the watcher in it.
    ASSERT_TRUE(watcher);
    EXPECT_EQ(watcher->entryCount(), 1u);

    // A burst of changes before the loop runs gives one delivery.
    touch(folder / "a");
    touch(folder / "b");
    fs::rename(folder / "a", folder / "c");
    ASSERT_TRUE(waitFor(first, 1));
    ASSERT_TRUE(waitFor(second, 1));
    settle();
    EXPECT_EQ(first.calls, std::vector<std::string>{folder.string()});
    EXPECT_EQ(second.calls.size(), first.calls.size());

    // Each kind of change after the delivery ran gives a new one.
    const std::vector<std::function<void()>> changes = {
        [&] { touch(folder / "d"); },
        [&] { fs::rename(folder / "d", folder / "e"); },
        [&] { fs::remove(folder / "e"); },
        [&] { touch(folder / "sub" / "deep"); },   // recursive by default
    };
    // The changes build on each other: d is made, renamed to e, and e is removed, so their order
    // matters.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::size_t before = first.calls.size();
        changes[i]();
        EXPECT_TRUE(waitFor(first, before + 1)) << "change " << i;
        // One touch can raise several events. Letting them run out here keeps a late delivery from
        // being counted for the next change.
        settle();
    }
}

TEST_F(DirectoryWatcherTest, RecursiveWatchFollowsFoldersMadeAfterIt)
{
    Receiver receiver;
    watchWith(receiver, folder);
    fs::create_directories(folder / "later");
    // Waiting for this delivery gives the watcher its chance to take in the new folder before a
    // file is made inside it.
    ASSERT_TRUE(waitFor(receiver, 1));
    settle();
    const std::size_t before = receiver.calls.size();
    touch(folder / "later" / "inside");
    EXPECT_TRUE(waitFor(receiver, before + 1));
}

TEST_F(DirectoryWatcherTest, NonRecursiveWatchIgnoresSubfolders)
{
    Receiver receiver;
    watchWith(receiver, folder, false);
    touch(folder / "sub" / "deep");
    settle();
    EXPECT_TRUE(receiver.calls.empty());
    // A change in the folder itself proves that the watch was alive, so the silence before it came
    // from the subfolder being out of reach.
    touch(folder / "own");
    EXPECT_TRUE(waitFor(receiver, 1));
}

TEST_F(DirectoryWatcherTest, DisconnectedAndDestroyedReceiversGetNothing)
{
    Receiver kept;
    auto leaving = std::make_unique<Receiver>();
    Receiver disconnecting;
    watchWith(kept, folder);
    watchWith(*leaving, folder);
    kelm::SignalConnection connection = watchWith(disconnecting, folder);
    connection.disconnect();
    // The callable still refers to the destroyed receiver, so a call after this would write to
    // freed memory. There is nothing left to check for it; kept shows that the change itself was
    // delivered.
    leaving.reset();
    touch(folder / "a");
    ASSERT_TRUE(waitFor(kept, 1));
    settle();
    EXPECT_TRUE(disconnecting.calls.empty());
}

TEST_F(DirectoryWatcherTest, DeletedFolderEndsItsEntryWithoutDelivery)
{
    for (const bool recursive : {true, false}) {
        // The first round finds the folders from SetUp and makes nothing; the second has to
        // restore what remove_all deleted.
        fs::create_directories(folder / "sub");
        Receiver receiver;
        watchWith(receiver, folder, recursive);
        ASSERT_EQ(watcher->entryCount(), 1u);
        fs::remove_all(folder);
        settle();
        EXPECT_TRUE(receiver.calls.empty()) << "recursive " << recursive;
        EXPECT_EQ(watcher->entryCount(), 0u) << "recursive " << recursive;
    }
}

TEST_F(DirectoryWatcherTest, FolderReplacedUnderTheSameNameIsANewEntry)
{
    Receiver old;
    watchWith(old, folder);
    // An inotify watch belongs to the folder and not to its name, so it follows the folder to
    // moved. The entry has to notice that its path now names another folder.
    fs::rename(folder, dir.path() / "moved");
    fs::create_directory(folder);
    settle();
    Receiver fresh;
    watchWith(fresh, folder);
    // One entry and not two: the old one ended when its folder was replaced, and the new watch did
    // not join it.
    EXPECT_EQ(watcher->entryCount(), 1u);
    touch(dir.path() / "moved" / "in-old");
    touch(folder / "in-new");
    ASSERT_TRUE(waitFor(fresh, 1));
    settle();
    EXPECT_TRUE(old.calls.empty());
}

TEST_F(DirectoryWatcherTest, NamesDifferingInCaseAreDifferentFolders)
{
    const fs::path upper = dir.path() / "Watched";
    fs::create_directory(upper);
    Receiver lower;
    Receiver capital;
    watchWith(lower, folder);
    watchWith(capital, upper);
    EXPECT_EQ(watcher->entryCount(), 2u);
    touch(upper / "x");
    ASSERT_TRUE(waitFor(capital, 1));
    settle();
    EXPECT_TRUE(lower.calls.empty());
}

TEST_F(DirectoryWatcherTest, UnwatchableFoldersGiveNoEntry)
{
    Receiver receiver;
    touch(dir.path() / "file");
    // None of the three names a folder. The watch calls still create the watcher, but it holds no
    // entry.
    for (const fs::path& path : {dir.path() / "missing", dir.path() / "file", fs::path()})
        watchWith(receiver, path);
    ASSERT_TRUE(watcher);
    EXPECT_EQ(watcher->entryCount(), 0u);
}

TEST_F(DirectoryWatcherTest, DestroyedWhileADeliveryIsQueued)
{
    // Changes in two folders queue two deliveries; the first one run destroys the watcher,
    // so the other finds its entry gone.
    const fs::path other = dir.path() / "other";
    fs::create_directory(other);
    int calls = 0;
    // Runs inside a delivery of the very watcher it destroys. No receiver is given, so nothing but
    // the watcher's end can stop the second call.
    const auto destroy = [this, &calls](const kelm::String&) {
        ++calls;
        kelm::destroyWatcherThread(&watcher);
    };
    kelm::watch(&watcher, kelm::String::fromUtf8(folder.string()), destroy);
    kelm::watch(&watcher, kelm::String::fromUtf8(other.string()), destroy);
    touch(folder / "a");
    touch(other / "b");
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return calls > 0; }));
    // Gives the second queued delivery time to run, so that a count of 1 means it was dropped and
    // not merely late.
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(watcher);
}

TEST_F(DirectoryWatcherTest, DestroyingAnUnusedWatcherDoesNothing)
{
    kelm::destroyWatcherThread(&watcher);
    EXPECT_FALSE(watcher);
    // A null pointer to the holder is accepted as well as a holder that is null.
    kelm::destroyWatcherThread(nullptr);
}

TEST_F(DirectoryWatcherTest, FoldersMovedInAreWatchedAndFoldersMovedOutAreNot)
{
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside / "inner");
    // Held by pointer so that the test can destroy it midway and leave its entry without a living
    // receiver.
    auto receiver = std::make_unique<Receiver>();
    watchWith(*receiver, folder);
    // Returns whether act brought at least one new delivery, then lets the rest arrive, so that
    // the next step starts from a quiet state.
    const auto change = [&](const std::function<void()>& act) {
        const std::size_t before = receiver->calls.size();
        act();
        const bool delivered = waitFor(*receiver, before + 1);
        settle();
        return delivered;
    };

    EXPECT_TRUE(change([&] { fs::rename(outside, folder / "came"); }));
    EXPECT_TRUE(change([&] { touch(folder / "came" / "inner" / "x"); })) << "inside a folder moved in";
    EXPECT_TRUE(change([&] { fs::rename(folder / "came", folder / "renamed"); }));
    EXPECT_TRUE(change([&] { touch(folder / "renamed" / "inner" / "y"); })) << "inside a folder renamed";
    EXPECT_TRUE(change([&] { fs::rename(folder / "sub", dir.path() / "left"); }));
    // Taken after change() has settled, so the delivery for the move itself is already counted.
    const std::size_t before = receiver->calls.size();
    touch(dir.path() / "left" / "z");
    settle();
    EXPECT_EQ(receiver->calls.size(), before) << "inside a folder moved out";

    // The dead entry ends at the next watch, over the tree as it is now.
    receiver.reset();
    Receiver next;
    watchWith(next, dir.path() / "left");
    EXPECT_EQ(watcher->entryCount(), 1u);
    touch(dir.path() / "left" / "again");
    EXPECT_TRUE(waitFor(next, 1));
}

TEST_F(DirectoryWatcherTest, ReadingAndListingAreNoChange)
{
    Receiver receiver;
    watchWith(receiver, folder);
    fs::create_directories(folder / "later" / "deeper");
    ASSERT_TRUE(waitFor(receiver, 1));
    settle();
    for (const fs::path& file : {folder / "own", folder / "sub" / "old", folder / "later" / "new",
                                 folder / "later" / "deeper" / "newer"})
        touch(file);
    settle();
    const std::size_t before = receiver.calls.size();
    // More than the one delivery for the new folders shows that the writes were heard, so the
    // equal count at the end is not the silence of a dead watch.
    ASSERT_GT(before, 1u);
    for (const fs::path& file : {folder / "own", folder / "sub" / "old", folder / "later" / "new",
                                 folder / "later" / "deeper" / "newer"})
        read(file);
    for (const fs::path& each : {folder, folder / "sub", folder / "later", folder / "later" / "deeper"})
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(each)) {
        }
    settle();
    EXPECT_EQ(receiver.calls.size(), before);
}

TEST_F(DirectoryWatcherTest, SymbolicLinksInTheTreeAreNotFollowed)
{
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, folder / "link");
    // This link leads back to the watched folder: a walk that followed links would go round
    // through sub/loop/sub/loop.
    fs::create_directory_symlink(folder, folder / "sub" / "loop");
    Receiver receiver;
    watchWith(receiver, folder);
    ASSERT_EQ(watcher->entryCount(), 1u);
    touch(elsewhere / "x");
    settle();
    EXPECT_TRUE(receiver.calls.empty());
    // The real folder that holds the loop link is still watched; just the links are passed over.
    touch(folder / "sub" / "y");
    EXPECT_TRUE(waitFor(receiver, 1));
}

TEST_F(DirectoryWatcherTest, OddNamesAreWatchedAsTheyStand)
{
    for (const char* name : {"with space", "new\nline", "-leading dash", "back\\slash", "gr\xc3\xbc\xc3\x9f e", "*?[x]"}) {
        const fs::path odd = dir.path() / name;
        fs::create_directory(odd);
        Receiver receiver;
        // The name has to survive the way to the kernel and back: the path goes in through
        // fromUtf8 and must come out of utf8_string byte for byte.
        watchWith(receiver, odd, false);
        touch(odd / "f");
        ASSERT_TRUE(waitFor(receiver, 1)) << name;
        EXPECT_EQ(receiver.calls.front(), odd.string()) << name;
        settle();
    }
}

TEST_F(DirectoryWatcherTest, LostEventsCountAsAChangeEverywhere)
{
    // More changes than the kernel queues, before the loop reads any: the overflow is one
    // change for every folder, and the flood one delivery, not a queue of them.
    std::FILE* limits = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r");
    if (limits == nullptr)
        GTEST_SKIP() << "no inotify queue limit to pass";
    long queued = 0;
    const bool known = std::fscanf(limits, "%ld", &queued) == 1;
    std::fclose(limits);
    // The upper bound keeps the flood below to about a million writes; a larger limit skips the
    // test.
    if (!known || queued <= 0 || queued > 1000000)
        GTEST_SKIP() << "inotify queue limit not usable";
    const fs::path quiet = dir.path() / "quiet";
    fs::create_directory(quiet);
    Receiver flooded;
    Receiver untouched;
    watchWith(flooded, folder);
    watchWith(untouched, quiet);
    // Alternate two files so that the kernel cannot merge the changes into one event.
    const int a = ::open((folder / "a").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int b = ::open((folder / "b").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The event loop does not run between the writes, so nothing empties the queue. With a limit
    // of 16384 this makes 16484 writes, enough to overflow it.
    for (long i = 0; i < queued + 100; ++i)
        ASSERT_EQ(::write(i % 2 == 0 ? a : b, "x", 1), 1);
    ::close(a);
    ::close(b);
    // Nothing changed in quiet; its one delivery can come only from the overflow.
    ASSERT_TRUE(waitFor(untouched, 1));
    settle();
    EXPECT_EQ(untouched.calls.size(), 1u);
    EXPECT_EQ(flooded.calls.size(), 1u);
}

TEST_F(DirectoryWatcherTest, OtherThreadsCannotWatch)
{
    Receiver receiver;
    kelm::SignalConnection connection;
    // The join ends the thread before the checks, so watcher is not read while the other thread
    // could still touch it. The refused watch does not even create the watcher.
    std::thread([&] { connection = watchWith(receiver, folder); }).join();
    EXPECT_FALSE(watcher);
    touch(folder / "a");
    settle();
    EXPECT_TRUE(receiver.calls.empty());
}

TEST_F(DirectoryWatcherTest, RecursiveAndPlainWatchesOfOneFolderKeepTheirReach)
{
    Receiver plain;
    Receiver whole;
    watchWith(plain, folder, false);
    watchWith(whole, folder, true);
    // Lies within the reach of the recursive watch alone, while the file own further down is
    // within both.
    touch(folder / "sub" / "deep");
    ASSERT_TRUE(waitFor(whole, 1));
    settle();
    EXPECT_TRUE(plain.calls.empty());
    touch(folder / "own");
    EXPECT_TRUE(waitFor(plain, 1));
    EXPECT_TRUE(waitFor(whole, 2));
}

TEST_F(DirectoryWatcherTest, NestedEntriesShareTheirWatches)
{
    // The inner entry dies and goes at the next watch; the outer one still hears the inner
    // folder, which both watched through one inotify watch.
    Receiver outer;
    watchWith(outer, folder);
    {
        Receiver inner;
        watchWith(inner, folder / "sub");
        ASSERT_EQ(watcher->entryCount(), 2u);
    }
    const fs::path other = dir.path() / "other";
    fs::create_directory(other);
    Receiver third;
    watchWith(third, other);
    // Still two, but now the outer and the third: this watch removed the inner entry, whose
    // receiver died with its block.
    EXPECT_EQ(watcher->entryCount(), 2u);
    touch(folder / "sub" / "x");
    EXPECT_TRUE(waitFor(outer, 1));
}

TEST_F(DirectoryWatcherTest, FolderWhosePathNoLongerNamesItEndsWithoutDelivery)
{
    // A folder above the watched one is renamed: the watched folder still exists, but its
    // path names nothing, so its next change ends the entry instead of a delivery.
    const fs::path parent = dir.path() / "parent";
    fs::create_directories(parent / "child");
    Receiver receiver;
    watchWith(receiver, parent / "child");
    fs::rename(parent, dir.path() / "renamed");
    touch(dir.path() / "renamed" / "child" / "x");
    settle();
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_EQ(watcher->entryCount(), 0u);
}

TEST_F(DirectoryWatcherTest, CallbacksMayWatchAndDisconnect)
{
    const fs::path other = dir.path() / "other";
    fs::create_directory(other);
    Receiver receiver;
    Receiver later;
    kelm::SignalConnection connection;
    // The callback runs later, from the event loop, so connection is already assigned when the
    // callback disconnects it.
    connection = kelm::watch(
        &watcher, kelm::String::fromUtf8(folder.string()),
        [&](const kelm::String& changed) {
            receiver.calls.push_back(changed.utf8_string());
            // The slot, and with it this callable, goes while it runs.
            connection.disconnect();
            watchWith(later, other);
        },
        &receiver);
    touch(folder / "a");
    ASSERT_TRUE(waitFor(receiver, 1));
    settle();
    // The entry left without a slot goes at the next watch after its delivery.
    watchWith(later, other);
    // Just the entry for other remains, and later now has two slots on it.
    EXPECT_EQ(watcher->entryCount(), 1u);
    touch(folder / "b");
    touch(other / "c");
    // The change in other proves that deliveries still run, so the unchanged count of receiver
    // means that folder is no longer heard.
    EXPECT_TRUE(waitFor(later, 1));
    settle();
    EXPECT_EQ(receiver.calls.size(), 1u);
}

} // namespace
