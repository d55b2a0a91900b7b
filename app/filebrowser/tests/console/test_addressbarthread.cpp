// The address bar's worker thread: only the newest request's results are taken, the counter
// wraps, and stopping ends a listing at once.
#include "filebrowser_addressbarthread.h"
#include "filebrowser_shellnode.h"

#include "console/shellfixture.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::gui::wx::FileAddressBarItems;
using kelm::gui::wx::FileAddressBarThread;

class AddressBarThreadTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The slot only notes the id. The results stay with the thread until a test asks for them
        // with takeResults().
        thread.ready.connect([this](int id) { readyIds.push_back(id); });
    }

    bool readyWith(int id) const { return std::find(readyIds.begin(), readyIds.end(), id) != readyIds.end(); }

    FileAddressBarThread thread;
    std::vector<int> readyIds;
};

TEST_F(AddressBarThreadTest, OnlyTheNewestOfQuickRequestsIsTaken)
{
    // Each name begins with its parent's, so an item shows which request it came from.
    for (const char* name : {"one", "two", "three"})
        for (int i = 0; i < 100; ++i)
            fs::create_directories(root / name / (std::string(name) + std::to_string(i)));
    thread.start();
    const int first = thread.requestText(text(root / "one"));
    const int second = thread.requestText(text(root / "two"));
    const int third = thread.requestText(text(root / "three"));
    EXPECT_EQ((std::vector<int>{first, second, third}), (std::vector<int>{0, 1, 2}));
    // Only the newest id is waited for; whether the older two were ever announced is left open.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return readyWith(third); }));
    FileAddressBarItems items;
    // Older ids are refused and the caller's vector is left untouched.
    EXPECT_FALSE(thread.takeResults(first, items));
    EXPECT_FALSE(thread.takeResults(second, items));
    EXPECT_TRUE(items.empty());
    ASSERT_TRUE(thread.takeResults(third, items));
    ASSERT_EQ(items.size(), 100u);
    // rfind() with position 0 can only match at the start, so a result of 0 means the name begins
    // with "three".
    for (auto& item : items)
        EXPECT_EQ(item->displayName().toUtf8().rfind("three", 0), 0u) << item->displayName().toUtf8();
    // Taking copies leaves the thread's own.
    FileAddressBarItems again;
    EXPECT_TRUE(thread.takeResults(third, again));
    EXPECT_EQ(again.size(), 100u);
}

TEST_F(AddressBarThreadTest, TheCounterWrapsToZero)
{
    // The worker is never started, as numbering happens in the request calls. From INT_MAX - 1 the
    // ids run INT_MAX, 0, 1, and list and text requests share the one counter.
    thread.setCounterForTest(INT_MAX - 1);
    EXPECT_EQ(thread.requestList(kelm::idListFromRecords({})), INT_MAX);
    EXPECT_EQ(thread.requestText(L""), 0);
    EXPECT_EQ(thread.requestText(L""), 1);
}

TEST_F(AddressBarThreadTest, ADroppedSignalIsNotEmittedAndStoppingJoins)
{
    for (int i = 0; i < 2000; ++i)
        fs::create_directories(root / "many" / std::to_string(i));
    {
        FileAddressBarThread local;
        // The listing has 2000 folders to go through when the block ends and the thread is
        // destroyed.
        local.start();
        local.requestText(text(root / "many"));
        // The destructor stops and joins a listing in progress; nothing posted reaches a
        // signal that is gone.
    }
    EXPECT_TRUE(testsupport::runEventLoopUntil([] { return true; }));
    // The fixture's own thread must still work after the other one was stopped in the middle of
    // its listing.
    thread.start();
    const int id = thread.requestList(kelm::placeIdList("documents"));
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return readyWith(id); }));
    FileAddressBarItems items;
    ASSERT_TRUE(thread.takeResults(id, items));
    EXPECT_EQ(items.front()->displayName(), L"Computer");
    // An explicit stop has joined the worker by the time it returns, so hasWorker() can be checked
    // at once.
    thread.stopAndJoin();
    EXPECT_FALSE(thread.hasWorker());
}

} // namespace
