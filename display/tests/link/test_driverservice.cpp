// The driver service: commands run one at a time on its thread in posting order and complete
// on the GUI thread in the order they finished; stop completes what is pending with code 1
// and lets the command in hand finish; what a work throws becomes its error; completions that
// post, throw or arrive while a batch runs; queue nodes reused; nothing runs after the end.

#include "link/display_driverservice.h"

#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include "base/kelm_miscexceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

namespace {

using Display::CommandPtr;
using Display::DriverService;
using Display::DriverServiceThread;
using Display::Error;
using Display::makeCommand;
using testing::HasSubstr;

// A gate a work waits at until the test opens it.
class Gate
{
public:
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// A service with its thread running, as the controller holds them.
struct RunningService
{
    DriverService service;
    std::unique_ptr<DriverServiceThread> thread = std::make_unique<DriverServiceThread>(service);

    RunningService() { thread->start(); }
};

TEST(DriverServiceTest, CommandsOfTwoPostersRunOneAtATimeAndCompleteInTheirOrder)
{
    RunningService running;
    constexpr int PerPoster = 100;
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offWorker{false};
    std::thread::id worker;
    std::mutex executedMutex;
    std::vector<std::pair<int, int>> executed;
    std::vector<std::pair<int, int>> completed;   // touched on the GUI thread only
    const std::thread::id gui = std::this_thread::get_id();

    const auto poster = [&](int who) {
        for (int i = 0; i < PerPoster; ++i) {
            running.service.post(makeCommand(
                [&, who, i] {
                    if (active.fetch_add(1) != 0)
                        overlapped = true;
                    {
                        const std::lock_guard lock(executedMutex);
                        if (executed.empty())
                            worker = std::this_thread::get_id();
                        else if (worker != std::this_thread::get_id())
                            offWorker = true;
                        executed.emplace_back(who, i);
                    }
                    std::this_thread::yield();
                    active.fetch_sub(1);
                    return std::make_tuple(Error{}, who * 1000 + i);
                },
                [&, who, i](const Error& error, int value) {
                    EXPECT_EQ(std::this_thread::get_id(), gui);
                    EXPECT_EQ(error.code, Error::Succeeded);
                    EXPECT_EQ(value, who * 1000 + i);
                    completed.emplace_back(who, i);
                }));
        }
    };
    std::thread first(poster, 1);
    std::thread second(poster, 2);
    first.join();
    second.join();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return completed.size() == 2 * PerPoster; }));

    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(offWorker);
    EXPECT_NE(worker, gui);
    for (const auto* order : {&executed, &completed}) {
        int next[3] = {0, 0, 0};
        for (const auto& [who, i] : *order) {
            EXPECT_EQ(i, next[who]) << "poster " << who;
            next[who] = i + 1;
        }
    }
}

TEST(DriverServiceTest, StopCompletesThePendingWithCodeOneAndLetsTheCurrentOneFinish)
{
    RunningService running;
    Gate started;
    Gate release;
    std::vector<std::string> completions;
    running.service.post(makeCommand(
        [&] {
            started.open();
            release.wait();
            return std::make_tuple(Error{Error::NoData, L"own"}, std::string("in hand"));
        },
        [&](const Error& error, const std::string& value) {
            EXPECT_EQ(error.code, Error::NoData);
            EXPECT_EQ(error.message, L"own");
            completions.push_back(value);
        }));
    started.wait();
    std::atomic<int> pendingRan{0};
    for (int i = 0; i < 3; ++i) {
        running.service.post(makeCommand(
            [&] {
                ++pendingRan;
                return std::make_tuple(Error{}, std::string("ran"));
            },
            [&, i](const Error& error, const std::string& value) {
                EXPECT_EQ(error.code, Error::Aborted);
                EXPECT_TRUE(error.message.isEmpty());
                EXPECT_EQ(value, "");
                completions.push_back("pending " + std::to_string(i));
            }));
    }
    running.thread->stop();
    EXPECT_FALSE(running.service.isRunning());
    release.open();
    running.thread->join();

    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return completions.size() == 4; }));
    EXPECT_EQ(completions, (std::vector<std::string>{"pending 0", "pending 1", "pending 2", "in hand"}));
    EXPECT_EQ(pendingRan, 0);

    // Posted after the end: never run, and nothing completes it.
    bool late = false;
    running.service.post(makeCommand([&] { return Error{}; }, [&](const Error&) { late = true; }));
    testsupport::runPendingEvents();
    running.service.processCompleted();
    EXPECT_FALSE(late);
}

TEST(DriverServiceTest, StopOnAnIdleServiceEndsTheLoopWithoutANotification)
{
    DriverService service;
    std::atomic<int> notifications{0};
    service.setCompletionNotifier([&] { ++notifications; });
    std::thread worker([&] { service.run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    service.stop();
    worker.join();
    EXPECT_EQ(notifications, 0);
}

TEST(DriverServiceTest, WhatAWorkThrowsBecomesItsError)
{
    struct Case
    {
        const char* what;
        std::function<Error()> work;
        std::int32_t code;
        const wchar_t* message;
    } const cases[] = {
        {"aborted", [] () -> Error { throw kelm::OperationAbortedException(); }, Error::Aborted, L"Operation Aborted"},
        {"ours", [] () -> Error { throw kelm::Exception(L"Display gone"); }, Error::Failed, L"Display gone"},
        {"standard", [] () -> Error { throw std::runtime_error("boom"); }, Error::Failed, L"boom"},
        {"in the ANSI code page", [] () -> Error { throw std::runtime_error("caf\xE9"); }, Error::Failed, L"caf\u00E9"},
        {"anything", [] () -> Error { throw 7; }, Error::Failed, L""},
        {"nothing", [] { return Error{Error::NotSupported, L"as returned"}; }, Error::NotSupported, L"as returned"},
    };
    for (const Case& c : cases) {
        DriverService service;
        Error seen{Error::Succeeded, L"unset"};
        CommandPtr command = makeCommand(c.work, [&](const Error& error) { seen = error; });
        service.execute(std::move(command));
        EXPECT_FALSE(command);   // taken over
        service.processCompleted();
        EXPECT_EQ(seen.code, c.code) << c.what;
        EXPECT_EQ(seen.message, c.message) << c.what;
    }

    // The error part of a tuple is replaced; the values stay.
    auto command = makeCommand([] { return std::make_tuple(Error{}, 5, std::string("kept")); },
                               [](const Error&, int, const std::string&) {});
    command->execute();
    command->setError(Error{Error::Aborted, L"stopped"});
    EXPECT_EQ(command->result(), std::make_tuple(Error{Error::Aborted, L"stopped"}, 5, std::string("kept")));
}

TEST(DriverServiceTest, CompletionsPostedDuringABatchWaitForTheNextOne)
{
    DriverService service;
    std::vector<std::string> order;
    service.execute(makeCommand(
        [&] {
            // A message of the driver while it works: completed before the command.
            service.postCompleted(Display::makeHandlerCommand(
                [&](kelm::logging::Level level, const kelm::String& text) {
                    EXPECT_EQ(level, kelm::logging::Level::Info);
                    order.push_back("message " + text.toUtf8());
                },
                kelm::logging::Level::Info, kelm::String(L"Programming setup")));
            return Error{};
        },
        [&](const Error&) {
            order.push_back("command");
            service.postCompleted(Display::makeHandlerCommand([&] { order.push_back("late"); }));
            service.post(makeCommand([] { return Error{}; }, [&](const Error&) { order.push_back("posted"); }));
        }));
    service.processCompleted();
    EXPECT_EQ(order, (std::vector<std::string>{"message Programming setup", "command"}));
    EXPECT_EQ(service.counts().completed, 1u);
    EXPECT_EQ(service.counts().pending, 1u);
    service.processCompleted();
    EXPECT_EQ(order.back(), "late");
    // The command posted by the continuation runs on the worker's turn.
    service.runOne();
    service.processCompleted();
    EXPECT_EQ(order.back(), "posted");

    // An empty completed queue completes nothing and changes nothing.
    const DriverService::QueueCounts before = service.counts();
    service.processCompleted();
    const DriverService::QueueCounts after = service.counts();
    EXPECT_EQ(before.completed, after.completed);
    EXPECT_EQ(before.completedSpare, after.completedSpare);
}

TEST(DriverServiceTest, AThrowingCompletionLeavesTheRestOfTheBatch)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger scoped(testsupport::recordingLogger(log));
    DriverService service;
    std::vector<int> completed;
    for (int i = 0; i < 3; ++i) {
        service.execute(makeCommand([] { return Error{}; }, [&, i](const Error&) {
            completed.push_back(i);
            if (i == 1)
                throw std::runtime_error("the dialog is gone");
        }));
    }
    service.processCompleted();
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(service.counts().completed, 0u);
    EXPECT_EQ(service.counts().completedSpare, 3u);
    ASSERT_FALSE(log->lines.empty());
    EXPECT_THAT(log->lines.back(), HasSubstr("<Error> :DriverService: a command's completion failed: the dialog is gone"));
}

TEST(DriverServiceTest, QueueNodesAreReusedOnceTheyExist)
{
    DriverService service;
    const auto round = [&](int count) {
        for (int i = 0; i < count; ++i)
            service.post(makeCommand([] { return Error{}; }, [](const Error&) {}));
        for (int i = 0; i < count; ++i)
            service.runOne();
        service.processCompleted();
    };
    round(5);
    const DriverService::QueueCounts grown = service.counts();
    EXPECT_EQ(grown.pending, 0u);
    EXPECT_EQ(grown.pendingSpare, 5u);
    EXPECT_EQ(grown.completedSpare, 5u);
    round(3);
    round(5);
    const DriverService::QueueCounts steady = service.counts();
    EXPECT_EQ(steady.pendingSpare, 5u);
    EXPECT_EQ(steady.completedSpare, 5u);
}

TEST(DriverServiceTest, ACommandPostedByACompletionRunsOnTheWorker)
{
    RunningService running;
    std::thread::id firstOn;
    std::thread::id secondOn;
    bool secondDone = false;
    running.service.post(makeCommand(
        [&] {
            firstOn = std::this_thread::get_id();
            return Error{};
        },
        [&](const Error&) {
            running.service.post(makeCommand(
                [&] {
                    secondOn = std::this_thread::get_id();
                    return Error{};
                },
                [&](const Error&) { secondDone = true; }));
        }));
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return secondDone; }));
    EXPECT_EQ(firstOn, secondOn);
    EXPECT_NE(secondOn, std::this_thread::get_id());
}

TEST(DriverServiceTest, TheWorkerIsNamedForDebuggers)
{
    RunningService running;
    std::string name;
    bool done = false;
    running.service.post(makeCommand(
        [&] {
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name = buffer;
            return Error{};
        },
        [&](const Error&) { done = true; }));
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return done; }));
    // The system keeps 15 bytes of "Display::DriverService".
    EXPECT_EQ(name, "Display::Driver");
}

TEST(DriverServiceTest, AServiceEndedWithCompletionsQueuedRunsNoneOfThem)
{
    auto running = std::make_unique<RunningService>();
    std::atomic<int> executed{0};
    int completed = 0;
    for (int i = 0; i < 5; ++i)
        running->service.post(makeCommand(
            [&] {
                ++executed;
                return Error{};
            },
            [&](const Error&) { ++completed; }));
    while (running->service.counts().completed < 5)
        std::this_thread::yield();
    // The notifications are on their way to the GUI thread; the service goes first.
    running.reset();
    testsupport::runPendingEvents();
    EXPECT_EQ(executed, 5);
    EXPECT_EQ(completed, 0);
}

} // namespace
