#include "core/kelm_messagedelegateserver.h"

#include "base/kelm_logging.h"
#include "base/kelm_string.h"

#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using kelm::MessageDelegate;
using kelm::MessageDelegateServer;
using kelm::MessageDelegateServerCorruptedException;
using kelm::makeMessageDelegate;
using testsupport::runEventLoopUntil;
using testsupport::runPendingEvents;

namespace {

// A private server per test: whatever a test leaves pending is deleted with it.
class PostedCalls : public ::testing::Test
{
protected:
    // A delegate appending its name to the record when it runs. The token it holds expires
    // when the delegate is deleted.
    std::unique_ptr<MessageDelegate> recorder(std::string name,
                                              std::weak_ptr<int>* deleted = nullptr)
    {
        auto token = std::make_shared<int>(0);
        if (deleted)
            *deleted = token;
        return makeMessageDelegate([this, name, token] { m_record.push_back(name); });
    }

    bool ran(std::size_t count)
    {
        return runEventLoopUntil([this, count] { return m_record.size() >= count; });
    }

    MessageDelegateServer m_server;
    std::vector<std::string> m_record;
};

// Counts its runs; posts itself again from invoke while it has runs left.
class SelfPosting : public MessageDelegate
{
public:
    SelfPosting(MessageDelegateServer& server, int& runs, bool& deleted, int wanted)
        : m_server(server), m_runs(runs), m_deleted(deleted), m_wanted(wanted)
    {
    }
    ~SelfPosting() override { m_deleted = true; }

    void invoke() override
    {
        if (++m_runs < m_wanted)
            m_server.post(this);
    }
    std::unique_ptr<MessageDelegate> clone() const override
    {
        return std::make_unique<SelfPosting>(m_server, m_runs, m_deleted, m_wanted);
    }

private:
    MessageDelegateServer& m_server;
    int& m_runs;
    bool& m_deleted;
    int m_wanted;
};

} // namespace

TEST_F(PostedCalls, RunInPostingOrderOnlyOnceTheLoopRuns)
{
    m_server.post(recorder("first"));
    m_server.post(recorder("second").release());
    m_server.post(recorder("third"));
    EXPECT_TRUE(m_record.empty());

    ASSERT_TRUE(ran(3));
    EXPECT_EQ(m_record, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(PostedCalls, PostsFromWorkersEachRunOnceOnTheMainThreadInEachWorkersOrder)
{
    constexpr int Workers = 4;
    constexpr int PostsEach = 50;
    struct Run
    {
        int worker;
        int index;
        std::thread::id thread;
    };
    std::vector<Run> runs;   // touched only by delegates, so only on the main thread
    std::vector<std::thread> threads;
    for (int worker = 0; worker < Workers; ++worker)
        threads.emplace_back([this, worker, &runs] {
            for (int index = 0; index < PostsEach; ++index)
                m_server.post(makeMessageDelegate([worker, index, &runs] {
                    runs.push_back({worker, index, std::this_thread::get_id()});
                }));
        });
    const bool allRan = runEventLoopUntil([&runs] { return runs.size() >= Workers * PostsEach; });
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(allRan);
    runPendingEvents();

    ASSERT_EQ(runs.size(), std::size_t{Workers * PostsEach});
    std::vector<int> next(Workers, 0);
    for (const Run& run : runs) {
        EXPECT_EQ(run.thread, std::this_thread::get_id());
        EXPECT_EQ(run.index, next[run.worker]++) << "worker " << run.worker;
    }
}

TEST_F(PostedCalls, DelegatePostingAnotherRunsToItsEndBeforeTheNewOne)
{
    m_server.post(makeMessageDelegate([this] {
        m_record.push_back("outer begins");
        m_server.post(recorder("inner"));
        m_record.push_back("outer ends");
    }));
    ASSERT_TRUE(ran(3));
    EXPECT_EQ(m_record, (std::vector<std::string>{"outer begins", "outer ends", "inner"}));
}

TEST_F(PostedCalls, PostingAPendingDelegateAgainThrowsAndTheFirstPostingRunsOnce)
{
    // The second posting comes as a raw pointer or wrapped again in a unique_ptr: neither
    // may take the object from the first posting.
    for (const bool secondAsUniquePtr : {false, true}) {
        SCOPED_TRACE(secondAsUniquePtr ? "unique_ptr" : "raw pointer");
        m_record.clear();
        std::weak_ptr<int> deleted;
        MessageDelegate* const delegate = recorder("once", &deleted).release();
        EXPECT_TRUE(m_server.post(delegate));
        try {
            if (secondAsUniquePtr)
                m_server.post(std::unique_ptr<MessageDelegate>(delegate));
            else
                m_server.post(delegate);
            ADD_FAILURE() << "no exception";
        } catch (const MessageDelegateServerCorruptedException& e) {
            EXPECT_EQ(e.message(), L"Message delegate server has been corrupted");
        }
        EXPECT_FALSE(deleted.expired());

        ASSERT_TRUE(ran(1));
        runPendingEvents();
        EXPECT_EQ(m_record, std::vector<std::string>{"once"});
        EXPECT_TRUE(deleted.expired());
    }
}

TEST_F(PostedCalls, DelegatePostingItselfAgainIsKeptForItsNextRun)
{
    int runs = 0;
    bool deleted = false;
    m_server.post(std::make_unique<SelfPosting>(m_server, runs, deleted, 3));
    ASSERT_TRUE(runEventLoopUntil([&deleted] { return deleted; }));
    EXPECT_EQ(runs, 3);
}

TEST_F(PostedCalls, NullDelegateQueuesNothing)
{
    EXPECT_FALSE(m_server.post(nullptr));
    EXPECT_FALSE(m_server.post(std::unique_ptr<MessageDelegate>()));
    m_server.post(recorder("after"));
    ASSERT_TRUE(ran(1));
    EXPECT_EQ(m_record, std::vector<std::string>{"after"});
}

TEST_F(PostedCalls, DestroyingAServerDeletesItsPendingDelegatesUnrun)
{
    auto server = std::make_unique<MessageDelegateServer>();
    std::vector<std::weak_ptr<int>> deleted(3);
    for (std::weak_ptr<int>& d : deleted)
        server->post(recorder("never", &d));
    server.reset();
    for (const std::weak_ptr<int>& d : deleted)
        EXPECT_TRUE(d.expired());

    // Their queued events went with the server.
    runPendingEvents();
    EXPECT_TRUE(m_record.empty());
}

TEST_F(PostedCalls, ServerWithoutApplicationObjectKeepsItsDelegatesUnrunAndDeletesThem)
{
    // As after the toolkit's shutdown, when the process-wide server is destroyed.
    wxAppConsole* const app = wxAppConsole::GetInstance();
    std::weak_ptr<int> deleted;
    {
        const wxLogNull quiet;   // the toolkit reports the dropped event
        wxAppConsole::SetInstance(nullptr);
        MessageDelegateServer server;
        EXPECT_TRUE(server.post(recorder("never", &deleted)));
        EXPECT_FALSE(deleted.expired());
    }
    wxAppConsole::SetInstance(app);
    EXPECT_TRUE(deleted.expired());
    runPendingEvents();
    EXPECT_TRUE(m_record.empty());
}

TEST_F(PostedCalls, ThrowingDelegateIsDeletedLoggedAndLeavesTheServerUsable)
{
    struct Case
    {
        const char* name;
        std::function<void()> thrower;
        const char* logged;
    };
    const Case cases[] = {
        {"kelm::Exception", [] { throw kelm::NonFatalException(L"Cannot read the port"); },
         "Posted call failed: Cannot read the port"},
        {"std::exception", [] { throw std::runtime_error("boom"); }, "Posted call failed: boom"},
        {"anything else", [] { throw 42; }, "Posted call failed: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_record.clear();
        const auto log = std::make_shared<testsupport::RecordedLog>();
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> deleted = token;
        m_server.post(makeMessageDelegate([thrower = c.thrower, token] { thrower(); }));
        token.reset();
        m_server.post(recorder("after"));

        ASSERT_TRUE(ran(1));
        EXPECT_EQ(m_record, std::vector<std::string>{"after"});
        EXPECT_TRUE(deleted.expired());
        ASSERT_FALSE(log->lines.empty());
        EXPECT_NE(log->lines.back().find(std::string(" > ~ <Error> :") + c.logged), std::string::npos)
            << log->lines.back();
    }
}

TEST_F(PostedCalls, ProcessWideServerIsOneAndRunsPostedCalls)
{
    MessageDelegateServer& server = MessageDelegateServer::instance();
    EXPECT_EQ(&server, &MessageDelegateServer::instance());
    server.post(recorder("global"));
    ASSERT_TRUE(ran(1));
    EXPECT_EQ(m_record, std::vector<std::string>{"global"});
}

namespace {

struct Track
{
    int number;
};

struct Received
{
    kelm::String text;
    double number = 0;
    std::shared_ptr<const Track> track;
} received;

void receive(const kelm::String& text, double number, std::shared_ptr<const Track> track)
{
    received = {text, number, std::move(track)};
}

// Keeps state, so a callable shared between copies would show in what it records.
struct Counter
{
    std::vector<std::string>* out;
    int calls = 0;
    void operator()(const std::shared_ptr<const std::string>& tag)
    {
        out->push_back(*tag + std::to_string(calls++));
    }
};

} // namespace

TEST(MessageDelegate, StoredValuesAreConvertedAtEachCall)
{
    kelm::MessageDelegate3<decltype(&receive), std::wstring, int, std::shared_ptr<Track>> delegate(
        &receive, L"Lap time", 7, std::make_shared<Track>(Track{12}));
    for (int call = 0; call < 2; ++call) {
        received = {};
        delegate.invoke();
        EXPECT_EQ(received.text, L"Lap time");
        EXPECT_EQ(received.number, 7.0);
        ASSERT_TRUE(received.track);
        EXPECT_EQ(received.track->number, 12);
        // The call got a converted copy; the delegate keeps its own reference.
        EXPECT_EQ(received.track.use_count(), 2);
    }
    received = {};
}

TEST(MessageDelegate, CloneCopiesTheCallableAndTheStoredValues)
{
    std::vector<std::string> out;
    const auto tag = std::make_shared<const std::string>("x");
    auto original = makeMessageDelegate(Counter{&out}, tag);
    original->invoke();

    std::unique_ptr<MessageDelegate> copy = original->clone();
    EXPECT_EQ(tag.use_count(), 3);
    copy->invoke();
    original->invoke();
    EXPECT_EQ(out, (std::vector<std::string>{"x0", "x1", "x1"}));
    copy.reset();
    EXPECT_EQ(tag.use_count(), 2);
}

TEST(TestEventLoop, ConsoleLoopRunsWhatAWorkerQueuesAndReportsATimeOut)
{
    const wxAppConsole* const app = wxAppConsole::GetInstance();
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(app->IsGUI());

    wxEvtHandler handler;
    std::atomic<bool> done{false};
    std::thread worker([&handler, &done] { handler.CallAfter([&done] { done = true; }); });
    const bool ran = runEventLoopUntil([&done] { return done.load(); });
    worker.join();
    EXPECT_TRUE(ran);

    EXPECT_FALSE(runEventLoopUntil([] { return false; }, std::chrono::milliseconds(30)));
}
