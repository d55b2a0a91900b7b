// The directory watcher on a temporary folder with the event loop running.
#include "gui/kelm_gui_wx_directorywatcher.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include "core/kelm_guardedobject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kelm::DirectoryWatcherThread;

namespace {

struct Receiver : kelm::GuardedObject
{
    ~Receiver() override = default;
    std::vector<std::string> calls;
};

// Long enough for inotify to have reported a change that will never come.
constexpr std::chrono::milliseconds Quiet{300};

void touch(const fs::path& file)
{
    std::ofstream(file) << "x";
}

class DirectoryWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = dir.path() / "watched";
        fs::create_directories(folder / "sub");
    }
    void TearDown() override { kelm::destroyWatcherThread(&watcher); }

    kelm::SignalConnection watchWith(Receiver& receiver, const fs::path& path, bool recursive = true)
    {
        return kelm::watch(
            &watcher, kelm::String::fromUtf8(path.string()),
            [&receiver](const kelm::String& changed) { receiver.calls.push_back(changed.utf8_string()); }, &receiver,
            recursive);
    }

    static bool waitFor(const Receiver& receiver, std::size_t count)
    {
        return testsupport::runEventLoopUntil([&] { return receiver.calls.size() >= count; });
    }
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
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::size_t before = first.calls.size();
        changes[i]();
        EXPECT_TRUE(waitFor(first, before + 1)) << "change " << i;
        settle();
    }
}

TEST_F(DirectoryWatcherTest, RecursiveWatchFollowsFoldersMadeAfterIt)
{
    Receiver receiver;
    watchWith(receiver, folder);
    fs::create_directories(folder / "later");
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
    leaving.reset();
    touch(folder / "a");
    ASSERT_TRUE(waitFor(kept, 1));
    settle();
    EXPECT_TRUE(disconnecting.calls.empty());
}

TEST_F(DirectoryWatcherTest, DeletedFolderEndsItsEntryWithoutDelivery)
{
    Receiver receiver;
    watchWith(receiver, folder);
    fs::remove_all(folder);
    settle();
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_EQ(watcher->entryCount(), 0u);
}

TEST_F(DirectoryWatcherTest, FolderReplacedUnderTheSameNameIsANewEntry)
{
    Receiver old;
    watchWith(old, folder);
    fs::rename(folder, dir.path() / "moved");
    fs::create_directory(folder);
    settle();
    Receiver fresh;
    watchWith(fresh, folder);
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
    const auto destroy = [this, &calls](const kelm::String&) {
        ++calls;
        kelm::destroyWatcherThread(&watcher);
    };
    kelm::watch(&watcher, kelm::String::fromUtf8(folder.string()), destroy);
    kelm::watch(&watcher, kelm::String::fromUtf8(other.string()), destroy);
    touch(folder / "a");
    touch(other / "b");
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return calls > 0; }));
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(watcher);
}

TEST_F(DirectoryWatcherTest, DestroyingAnUnusedWatcherDoesNothing)
{
    kelm::destroyWatcherThread(&watcher);
    EXPECT_FALSE(watcher);
    kelm::destroyWatcherThread(nullptr);
}

} // namespace
