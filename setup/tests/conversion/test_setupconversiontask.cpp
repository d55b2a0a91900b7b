// The conversion task with a poster of the test's own: the work on a thread of its own, held
// where the test wants it, and the continuation on the GUI thread through posted calls. After
// every stopped or failed run nothing new is left beside the source, whose file and model are
// as they were.
#include "conversion/setup_setupconversiontask.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "core/kelm_messagedelegateserver.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as they are on each platform, so equal strings mean equal files. A
// file that cannot be opened gives an empty string.
std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A directory is listed in no fixed order; the set sorts the paths, so two listings can be
// compared directly.
std::set<fs::path> filesIn(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.insert(entry.path());
    return files;
}

// Runs the work on its own thread; the hold, when set, is waited for between the work and
// the posting of its continuation.
class TestPoster
{
public:
    // A test may leave early through a failed assertion while the thread is still held. Releasing
    // first lets the thread go on, since joining a held one would wait for ever, and destroying a
    // thread that was not joined ends the program.
    ~TestPoster()
    {
        release();
        if (m_thread.joinable())
            m_thread.join();
    }

    // The returned function refers to this object, which must therefore outlive the run. It serves
    // one run: assigning a new thread over one not yet joined ends the program, so the tests make
    // a poster per task.
    SetupConversionTask::Poster poster()
    {
        return [this](SetupConversionTask::Work work, SetupConversionTask::Continuation continuation) {
            ++posts;
            m_thread = std::thread([this, work = std::move(work), continuation = std::move(continuation)] {
                const SetupConversionTask::Outcome outcome = work();
                {
                    // The lock covers the flags and the wait, but neither the work nor the post,
                    // so the GUI thread can call release() while the work is going on.
                    std::unique_lock lock(m_mutex);
                    m_worked = true;
                    m_changed.notify_all();
                    m_changed.wait(lock, [this] { return !m_hold; });
                }
                // The outcome is copied into a posted call, so the continuation runs when the GUI
                // thread's event loop gets to it and not on this thread.
                kelm::MessageDelegateServer::instance().post(
                    kelm::makeMessageDelegate([continuation, outcome] { continuation(outcome); }));
            });
        };
    }

    // Takes no lock, so it has to be called before the task is started; starting the thread then
    // makes the value visible to it.
    void hold() { m_hold = true; }
    // Returns once the work has ended, while the continuation may still be held back. It blocks
    // the caller and has no time limit, so the task must have been started through this poster.
    void waitUntilWorked()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_worked; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }

    int posts = 0;

private:
    // Guards the two flags below once the thread runs; the condition variable signals changes to
    // either.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_worked = false;
    std::thread m_thread;
};

struct Watched
{
    std::vector<std::pair<kelm::logging::Level, std::string>> messages;
    bool finished = false;
};

// A source setup saved in a folder of its own and opened from there.
class SetupConversionTaskTest : public ::testing::Test
{
protected:
    // The setup is saved and opened again so that the source has a real file beside which results
    // are put. The file's bytes, the revision and the folder's listing are taken last, as the
    // state to compare with later.
    void SetUp() override
    {
        m_sourcePath = m_folder.path() / "Dash.px76.ksm";
        const std::shared_ptr<SetupModel> made = newSetupModel(1);
        ASSERT_EQ(made->session().saveToFile(m_sourcePath.wstring()), 0);
        m_source = openSetupModel(kelm::String(m_sourcePath.string()));
        m_bytes = bytesOf(m_sourcePath);
        m_revision = m_source->revision();
        m_files = filesIn(m_folder.path());
    }

    void expectSourceUntouched()
    {
        EXPECT_EQ(bytesOf(m_sourcePath), m_bytes);
        EXPECT_EQ(m_source->revision(), m_revision);
        EXPECT_EQ(filesIn(m_folder.path()), m_files);
    }

    // Connects before the start so that no message is missed. The run is held by reference and has
    // to be there whenever a signal is emitted.
    static void watch(SetupConversionTask& task, Watched& run)
    {
        task.message.connect([&run](kelm::logging::Level level, const kelm::String& text) {
            run.messages.emplace_back(level, text.toUtf8());
        });
        task.finished.connect([&run] { run.finished = true; });
    }

    // Messages and the end arrive as posted calls, so the event loop has to run while waiting; a
    // plain blocking wait would keep them from being delivered.
    static bool finish(Watched& run) { return testsupport::runEventLoopUntil([&run] { return run.finished; }); }

    testsupport::TempDir m_folder;
    fs::path m_sourcePath;
    std::shared_ptr<SetupModel> m_source;
    std::string m_bytes;
    std::int64_t m_revision = 0;
    std::set<fs::path> m_files;
};

} // namespace

// Follows the progress as well: 0 before the start, -1 while the work runs and its share is not
// known, 1 after success.
TEST_F(SetupConversionTaskTest, ConvertsTwiceInARowUnderFreeNamesAndOpensEachResult)
{
    std::vector<fs::path> results;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TestPoster poster;
        const auto task = SetupConversionTask::create(m_source, 9, true);
        Watched run;
        watch(*task, run);
        EXPECT_EQ(task->progress(), 0.0);
        task->start(poster.poster());
        EXPECT_EQ(task->progress(), -1.0);
        ASSERT_TRUE(finish(run));
        EXPECT_EQ(task->state().load(), Job::Succeeded);
        EXPECT_EQ(task->progress(), 1.0);
        EXPECT_TRUE(task->errorText().empty());
        ASSERT_TRUE(task->result());
        EXPECT_EQ(task->result()->displayDefinition().displayTypeId, 9);
        results.emplace_back(task->result()->filePath().toUtf8());
        EXPECT_TRUE(fs::exists(results.back()));
    }
    const std::string extension = setupExtension(9).toUtf8();
    // The second round finds the first round's file in place and moves on to the name with '(1)'.
    // The full check of the source is not used here, because the folder has rightly gained two
    // files.
    EXPECT_EQ(results[0], m_folder.path() / ("Dash Converted." + extension));
    EXPECT_EQ(results[1], m_folder.path() / ("Dash Converted (1)." + extension));
    EXPECT_EQ(bytesOf(m_sourcePath), m_bytes);
    EXPECT_EQ(m_source->revision(), m_revision);
}

TEST_F(SetupConversionTaskTest, StoppedRunsEndAbortedAndLeaveNothing)
{
    enum class When
    {
        BeforeStart,
        WhileWorking,
        AfterTheSave,
    };
    for (const When when : {When::BeforeStart, When::WhileWorking, When::AfterTheSave}) {
        SCOPED_TRACE(static_cast<int>(when));
        TestPoster poster;
        const auto task = SetupConversionTask::create(m_source, 3, true);
        Watched run;
        watch(*task, run);
        if (when == When::BeforeStart) {
            task->cancel();
            // With nothing running, the cancel reports the end within the call itself. The later
            // start must then leave the poster alone, which the count of posts shows.
            EXPECT_TRUE(run.finished);
            task->start(poster.poster());
            EXPECT_EQ(poster.posts, 0);
        } else {
            // Held before the start, so the continuation cannot be posted until the cancel below
            // has been made.
            poster.hold();
            task->start(poster.poster());
            if (when == When::WhileWorking) {
                // The stop reaches the conversion wherever it is; if it has already ended, the
                // continuation removes its file.
                task->cancel();
                EXPECT_EQ(task->progress(), 0.0);
            } else {
                // The work has returned by now, so its file may already be saved. The cancel must
                // still win, and the continuation has to remove that file.
                poster.waitUntilWorked();
                task->cancel();
            }
            poster.release();
            ASSERT_TRUE(finish(run));
        }
        EXPECT_EQ(task->state().load(), Job::Aborted);
        EXPECT_FALSE(task->result());
        // Lets calls that are still queued run first, so that a late one cannot change the folder
        // after the check.
        testsupport::runPendingEvents();
        expectSourceUntouched();
    }
}

TEST_F(SetupConversionTaskTest, AFailedSaveEndsWithTheConversionsError)
{
    // The folder beside the source cannot take a file: its place is held by a file.
    const fs::path blocked = m_folder.path() / "blocked";
    std::ofstream(blocked) << "x";
    // Listed again because the blocking file is now part of the folder's expected contents.
    m_files = filesIn(m_folder.path());
    // The parent of the new path is a regular file, so saving beside it fails. The true path is
    // set back after the run, before the source is checked.
    m_source->setFilePath(kelm::String((blocked / "Dash.px76.ksm").string()));
    TestPoster poster;
    const auto task = SetupConversionTask::create(m_source, 9, false);
    Watched run;
    watch(*task, run);
    task->start(poster.poster());
    ASSERT_TRUE(finish(run));
    m_source->setFilePath(kelm::String(m_sourcePath.string()));
    EXPECT_EQ(task->state().load(), Job::Failed);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the engine's own wording open.
    EXPECT_EQ(task->errorText().toUtf8().rfind("Setup conversion failed: ", 0), 0u) << task->errorText().toUtf8();
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back().first, kelm::logging::Level::Error);
    EXPECT_FALSE(task->result());
    expectSourceUntouched();
}

TEST_F(SetupConversionTaskTest, MessagesArriveOnTheGuiThreadInOrderBeforeTheEnd)
{
    // Type 4 has more screens than type 2: the missing ones are reported, lowest first.
    const std::shared_ptr<SetupModel> wide = newSetupModel(4);
    TestPoster poster;
    const auto task = SetupConversionTask::create(wide, 2, false);
    Watched run;
    const std::thread::id gui = std::this_thread::get_id();
    // Once a message arrives on another thread this stays false, so a single check after the run
    // covers them all.
    bool onGui = true;
    task->message.connect([&](kelm::logging::Level level, const kelm::String& text) {
        onGui = onGui && std::this_thread::get_id() == gui;
        run.messages.emplace_back(level, text.toUtf8());
    });
    std::size_t messagesAtEnd = 0;
    task->finished.connect([&] {
        run.finished = true;
        // Noted at the moment of the end and compared with the final count, so a message delivered
        // after it would show.
        messagesAtEnd = run.messages.size();
    });
    task->start(poster.poster());
    ASSERT_TRUE(finish(run));
    EXPECT_TRUE(onGui);
    EXPECT_EQ(task->state().load(), Job::Succeeded);
    const std::string prefix = "Target display type does not have screen '";
    std::vector<int> screens;
    for (const auto& [level, text] : run.messages)
        if (text.rfind(prefix, 0) == 0) {
            EXPECT_EQ(level, kelm::logging::Level::Warning);
            // Reading the number stops at the closing quote, so the rest \"50'\" gives 50.
            screens.push_back(std::stoi(text.substr(prefix.size())));
        }
    // At least two screens are needed for their order to mean anything.
    ASSERT_GT(screens.size(), 1u);
    EXPECT_TRUE(std::is_sorted(screens.begin(), screens.end()));
    EXPECT_EQ(messagesAtEnd, run.messages.size());
    // This source does not come from the fixture's folder, so its result is removed here and not
    // left to that folder's clean-up.
    if (task->result())
        fs::remove(fs::path(task->result()->filePath().toUtf8()));
}
