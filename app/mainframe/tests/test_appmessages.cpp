/*
 * Pins down how one log message is formatted, how the list shows it as a row, and how a post
 * travels into the log and the shared list. A direct post writes the log line, then adds the row,
 * then raises the signals, all before it returns. The layer posts go through replaceable hook
 * functions instead, and their rows appear once the GUI event loop runs. Rows stay in the shared
 * list between tests, so expectations are relative to the row count found at the start. Slots
 * connected to it and hooks swapped out are global state too, and a test puts them back before it
 * ends.
 */
#include "messages/mainframe_appmessage.h"
#include "messages/mainframe_appmessagelist.h"

#include "storage_appmessages.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_datetime.h"

#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using kelm::String;

namespace {

// One instant for every message whose time a test compares.
kelm::DateTime fixedTime()
{
    // A constant rather than the clock: the expected text is formatted from a second call, and two
    // clock readings could differ.
    return kelm::fromFileTime(133549083070000000);
}

// The signal drops a receiver of this kind once it is destroyed, without an explicit disconnect;
// the skipping test below depends on that.
struct Receiver : kelm::GuardedObject
{
    // Keeps every text in order of arrival, so comparing the whole vector also catches a repeated
    // delivery.
    void onAdded(AppLogMessage message) { heard.push_back(message.text()); }
    std::vector<String> heard;
};

// What the list announced while it lived, in order.
class ListWatch
{
public:
    // All three slots append to one vector, which makes the order between different signals
    // visible, not just the order within one.
    ListWatch()
    {
        AppMessageList& list = appMessageList();
        m_inserted = list.rowsInserted.connect([this](const kelm::ModelIndex& parent, int first, int last) {
            // Row 4 added at the top level reads "inserted 4-4"; the suffix appears when the rows
            // went under a valid parent.
            events.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last) +
                             (parent.isValid() ? " child" : ""));
        });
        m_changed = list.changed.connect([this](const kelm::ModelSelection& selection, const kelm::Model*) {
            events.push_back(selection.isEmpty() ? "changed" : "changed some");
        });
        m_added = list.appMessageAdded.connect([this](AppLogMessage message) {
            events.push_back("added " + message.text().toUtf8());
        });
    }
    // The shared list outlives the watch. A slot left connected would run on the next post with a
    // dangling this pointer.
    ~ListWatch()
    {
        AppMessageList& list = appMessageList();
        list.rowsInserted.disconnect(m_inserted.slot);
        list.changed.disconnect(m_changed.slot);
        list.appMessageAdded.disconnect(m_added.slot);
    }
    // A copy's slots would still write to the original, and its destructor would disconnect the
    // same slots again.
    ListWatch(const ListWatch&) = delete;
    ListWatch& operator=(const ListWatch&) = delete;

    std::vector<std::string> events;

private:
    // Kept for their slot, which the destructor needs to disconnect.
    kelm::SignalConnectionTemporary m_inserted;
    kelm::SignalConnectionTemporary m_changed;
    kelm::SignalConnectionTemporary m_added;
};

// Both parts must occur in the same line. Matching substrings leaves room for whatever else the
// logger puts there, but a line logged twice goes unnoticed.
bool hasLine(const testsupport::RecordedLog& log, const std::string& word, const std::string& text)
{
    for (const std::string& line : log.lines) {
        if (line.find(word) != std::string::npos && line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(AppLogMessage, LevelNamesAndTheirTexts)
{
    // Levels 1 to 4 have names. 0, 5 and -1 sit outside that range and must give an empty name
    // rather than fail.
    struct Case
    {
        std::int32_t level;
        const wchar_t* name;
    } cases[] = {{0, L""}, {1, L"Error"}, {2, L"Warning"}, {3, L"Info"}, {4, L"Debug"}, {5, L""}, {-1, L""}};
    for (const Case& c : cases) {
        const AppLogMessage message(c.level, L"text", fixedTime());
        EXPECT_EQ(message.levelName(), String(c.name)) << c.level;
        // An empty name keeps both separators, so level 0 reads as the time followed by ": :
        // text".
        EXPECT_EQ(message.toString(), message.timeText() + L": " + c.name + L": text") << c.level;
    }
    const AppLogMessage message(AppLogMessage::Warning, L"Fuel low: 50% of %1", fixedTime());
    EXPECT_EQ(message.timeText(), kelm::FormatDateTime(fixedTime()));
    // The text is a value, not a template: its own placeholders stay as they are.
    EXPECT_EQ(message.toString(), message.timeText() + L": Warning: Fuel low: 50% of %1");
}

TEST(AppLogMessage, TheFourWaysToMakeOne)
{
    const AppLogMessage none;
    EXPECT_EQ(none.level(), 0);
    EXPECT_TRUE(none.text().empty());
    EXPECT_TRUE(none.time().isEmpty());
    // Without a time argument the message gets one by itself. Its value can't be predicted, so the
    // test asks only that it isn't empty.
    const AppLogMessage leveled(AppLogMessage::Debug, L"d");
    EXPECT_EQ(leveled.level(), AppLogMessage::Debug);
    EXPECT_FALSE(leveled.time().isEmpty());
    EXPECT_EQ(AppLogMessage::warning(L"w").level(), AppLogMessage::Warning);
    EXPECT_EQ(AppLogMessage::error(L"e").level(), AppLogMessage::Error);
    EXPECT_EQ(AppLogMessage::error(L"e").text(), String(L"e"));
}

TEST(AppLogMessage, TheTraitsShowTimeTypeAndMessageAndEditNothing)
{
    // A list of its own, so the row under test is row 0 whatever other tests have posted.
    AppMessageList list;
    list.rows().push_back(AppLogMessage(AppLogMessage::Error, L"Gauge 3 failed", fixedTime()));
    ASSERT_EQ(list.columnCount(kelm::ModelIndex::invalid()), 3);
    const String titles[] = {L"Time", L"Type", L"Message"};
    const String cells[] = {kelm::FormatDateTime(fixedTime()), L"Error", L"Gauge 3 failed"};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(list.columnTitle(column, kelm::ModelIndex::invalid()), titles[column]) << column;
        const kelm::ModelIndex cell = list.index(0, column, kelm::ModelIndex::invalid());
        EXPECT_EQ(list.displayText(cell, kelm::ValueRole::DisplayText), cells[column]) << column;
        // The same cell is read through the model index and directly through the traits; both ways
        // must agree.
        EXPECT_EQ(list.traits().getDisplayText(list.rowAt(0), column), cells[column]) << column;
        EXPECT_FALSE(list.setData(cell, kelm::ValueRole::EditText, kelm::Variant(String(L"x")))) << column;
    }
    // Three refused edits later, the row must still hold its first text.
    EXPECT_EQ(list.rowAt(0).text(), String(L"Gauge 3 failed"));
}

// Before any view: the log line at the message's level, in UTF-8, and the message kept; the
// rows, the model change and the signal follow in that order, each post at its own row.
TEST(AppMessageList, PostingLogsAppendsAndAnnouncesInOrder)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    AppMessageList& list = appMessageList();
    // Earlier tests may have left rows behind, so the new ones are found by counting from here.
    const int before = list.rowCount();

    postAppError(L"Failed to load Gauge 2 on page 1 due to error: é");
    EXPECT_TRUE(hasLine(*log, "Error", "Failed to load Gauge 2 on page 1 due to error: \xC3\xA9"));
    ASSERT_EQ(list.rowCount(), before + 1);
    EXPECT_EQ(list.rowAt(before).level(), AppLogMessage::Error);

    // Connected after the first post, so the events below belong to the second post alone.
    ListWatch watch;
    postAppWarning(L"second");
    ASSERT_EQ(list.rowCount(), before + 2);
    EXPECT_TRUE(hasLine(*log, "Warning", "second"));
    // With before at 0, the first post took row 0 and this one row 1, giving "inserted 1-1".
    const std::string row = std::to_string(before + 1);
    EXPECT_EQ(watch.events, (std::vector<std::string>{"inserted " + row + "-" + row, "changed", "added second"}));

    // Taken after both posts, since appending a row could move the stored messages and leave an
    // earlier reference dangling.
    const AppLogMessage& first = list.rowAt(before);
    const AppLogMessage& second = list.rowAt(before + 1);
    EXPECT_EQ(second.text(), String(L"second"));
    EXPECT_EQ(second.level(), AppLogMessage::Warning);
    EXPECT_FALSE(first.time().isEmpty());
    EXPECT_FALSE(second.time().isEmpty());
    // Less or equal, because two quick posts can carry the same clock value.
    EXPECT_LE(kelm::toFileTime(first.time()), kelm::toFileTime(second.time()));
}

TEST(AppMessageList, WithoutALogTheMessageIsStillKept)
{
    const testsupport::ScopedLogger none(nullptr);
    const int before = appMessageList().rowCount();
    postAppMessage(AppLogMessage(AppLogMessage::Info, L"kept"));
    ASSERT_EQ(appMessageList().rowCount(), before + 1);
    EXPECT_EQ(appMessageList().rowAt(before).text(), String(L"kept"));
}

TEST(AppMessageList, AReceiverDestroyedBeforeAPostIsSkipped)
{
    // On the heap so that it can be destroyed between the two posts while the other receiver lives
    // on.
    auto gone = std::make_unique<Receiver>();
    Receiver staying;
    appMessageList().appMessageAdded.connect(gone.get(), &Receiver::onAdded);
    appMessageList().appMessageAdded.connect(&staying, &Receiver::onAdded);
    postAppWarning(L"one");
    EXPECT_EQ(gone->heard, std::vector<String>{L"one"});
    // No disconnect comes first: the next post has to pass over the dead receiver and still reach
    // the live one.
    gone.reset();
    postAppWarning(L"two");
    EXPECT_EQ(staying.heard, (std::vector<String>{L"one", L"two"}));
    appMessageList().appMessageAdded.disconnectReceiver(&staying);
}

// The layers post from any thread: the text reaches the list on the GUI thread once, after
// the worker's error and before the warning posted after it. Taken back, the hooks leave a
// post to the log alone.
TEST(AppMessageHooks, WorkerPostsReachTheListOnTheGuiThreadInOrderUntilRemoved)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    // Setting a hook returns the function it replaces. The empty ones give a known start, and the
    // old ones go back at the end.
    const AppLogErrorFunction outsideError = setAppLogErrorFunction({});
    const AppLogWarningFunction outsideWarning = setAppLogWarningFunction({});
    AppMessageList& list = appMessageList();
    const std::thread::id guiThread = std::this_thread::get_id();
    std::vector<std::thread::id> postedOn;
    const kelm::SignalConnectionTemporary heard =
        list.appMessageAdded.connect([&](AppLogMessage) { postedOn.push_back(std::this_thread::get_id()); });

    installAppMessageHooks();
    installAppMessageHooks();   // a second installation changes nothing
    EXPECT_TRUE(appMessageHooksInstalled());
    const int before = list.rowCount();
    std::thread worker([] {
        postAppLogError(L"clipboard copy failed");
        postAppLogWarning(L"after it");
    });
    // Both posts are finished after the join, so an unchanged count means they were deferred, not
    // that the worker was slow.
    worker.join();
    EXPECT_EQ(list.rowCount(), before) << "nothing is added on the worker's thread";
    // Waiting for "at least two" ends even if too many rows arrive; the next pump lets a duplicate
    // turn up before the exact check.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return list.rowCount() >= before + 2; }));
    testsupport::runPendingEvents();
    ASSERT_EQ(list.rowCount(), before + 2) << "each post once";
    EXPECT_EQ(list.rowAt(before).level(), AppLogMessage::Error);
    EXPECT_EQ(list.rowAt(before).text(), String(L"clipboard copy failed"));
    EXPECT_EQ(list.rowAt(before + 1).level(), AppLogMessage::Warning);
    EXPECT_EQ(list.rowAt(before + 1).text(), String(L"after it"));
    EXPECT_EQ(postedOn, (std::vector<std::thread::id>{guiThread, guiThread}));

    removeAppMessageHooks();
    EXPECT_FALSE(appMessageHooksInstalled());
    log->lines.clear();
    postAppLogError(L"after removal");
    // Gives a row queued by mistake the chance to arrive before the count is compared.
    testsupport::runPendingEvents();
    EXPECT_EQ(list.rowCount(), before + 2);
    EXPECT_TRUE(hasLine(*log, "Error", "after removal"));

    // The slot captures a local vector by reference, so it must go before the test returns.
    list.appMessageAdded.disconnect(heard.slot);
    setAppLogErrorFunction(outsideError);
    setAppLogWarningFunction(outsideWarning);
}

// Removal puts back what the hooks held before, not nothing.
TEST(AppMessageHooks, RemovalPutsBackTheFunctionsInstalledBefore)
{
    std::vector<String> earlier;
    const AppLogErrorFunction outside =
        setAppLogErrorFunction([&](const String& text) { earlier.push_back(text); });
    // Installing displaces the recording function above. If removal left the hook empty, the post
    // would never reach the earlier vector.
    installAppMessageHooks();
    removeAppMessageHooks();
    postAppLogError(L"to the earlier one");
    EXPECT_EQ(earlier, std::vector<String>{L"to the earlier one"});
    setAppLogErrorFunction(outside);
}
