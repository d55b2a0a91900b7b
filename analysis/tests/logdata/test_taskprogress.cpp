#include "logdata/vlx_taskprogress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using vlx::TaskProgressHandler;
using vlx::TaskProgressInfo;

namespace {

// Registers one task for the test and removes it after, so the process-wide registry is left
// as it was found.
class TaskProgress : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const auto& task : m_added)
            registry().removeTask(task);
    }

    static TaskProgressHandler& registry() { return TaskProgressHandler::instance(); }

    kelm::RCPtr<TaskProgressInfo> add(const wchar_t* name)
    {
        m_added.push_back(registry().addTask(name));
        return m_added.back();
    }

    std::vector<kelm::RCPtr<TaskProgressInfo>> m_added;
};

} // namespace

TEST_F(TaskProgress, RegistrationsGetConsecutiveIds)
{
    const std::size_t before = registry().tasks().size();
    const auto first = add(L"Calculate Limits: Speed");
    const auto second = add(L"Calculate Limits: RPM");
    EXPECT_EQ(second->id(), first->id() + 1);
    EXPECT_EQ(first->name(), L"Calculate Limits: Speed");
    EXPECT_EQ(first->progress(), -1);
    EXPECT_EQ(first->state(), 0);
    ASSERT_EQ(registry().tasks().size(), before + 2);
    EXPECT_EQ(registry().tasks().back(), second);

    registry().removeTask(kelm::RCPtr<TaskProgressInfo>());
    EXPECT_EQ(registry().tasks().size(), before + 2);
    registry().removeTask(first);
    ASSERT_EQ(registry().tasks().size(), before + 1);
    EXPECT_EQ(registry().tasks().back(), second);
    registry().removeTask(first);
    EXPECT_EQ(registry().tasks().size(), before + 1);
}

TEST_F(TaskProgress, ProgressInPerMille)
{
    const auto task = add(L"task");
    struct Case { double fraction; std::int32_t want; } cases[] = {
        {-0.5, -1}, {0.4567, 456}, {1.0, 1000}, {0.0, 0}, {std::nan(""), 0}, {1e300, 2147483647},
    };
    for (const Case& c : cases) {
        task->setProgress(c.fraction);
        EXPECT_EQ(task->progress(), c.want) << c.fraction;
    }
}

TEST_F(TaskProgress, StepsFoldIntoTheRoot)
{
    const auto task = add(L"steps");
    vlx::TaskProgressStep root;
    root.task = task;

    vlx::reportStepProgress(root, 3, 4, 0, 1);
    EXPECT_EQ(root.perMille, 750u);
    EXPECT_EQ(task->progress(), 750);
    // The same counts again report nothing.
    task->setProgress(0.1);
    vlx::reportStepProgress(root, 3, 4, 0, 1);
    EXPECT_EQ(task->progress(), 100);
    vlx::reportStepProgress(root, 3, 0, 0, 1);
    EXPECT_EQ(root.perMille, 0u);
    EXPECT_EQ(task->progress(), 0);

    // Two of four outer steps done, inside the third one of two inner steps done.
    vlx::TaskProgressStep inner;
    inner.parent = &root;
    inner.done = 2;
    inner.total = 4;
    vlx::reportStepProgress(inner, 1, 2, 0, 1);
    EXPECT_EQ(inner.perMille, 500u);
    EXPECT_EQ(root.perMille, 625u);
    EXPECT_EQ(task->progress(), 625);

    // Counts whose products leave 32 and 64 bits never divide by zero.
    // A quarter of the way through one of ten steps at the first level.
    vlx::TaskProgressStep first;
    first.parent = &inner;
    first.done = 1;
    first.total = 2;
    vlx::reportStepProgress(first, 0, 10, 25, 100);
    EXPECT_EQ(first.perMille, 25u);
    EXPECT_EQ(inner.perMille, 512u);
    EXPECT_EQ(root.perMille, 628u);

    // Counts whose products leave 32 and 64 bits never divide by zero.
    vlx::reportStepProgress(inner, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, std::uint64_t{1} << 63);
    EXPECT_EQ(inner.perMille, 1000u);
}

// Worker threads register at the same time: every record gets its own id, the ids of the
// whole burst are consecutive, and every record is in the list until it is removed.
TEST_F(TaskProgress, RegistrationsFromManyThreads)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 50;
    const std::size_t before = registry().tasks().size();
    std::vector<std::vector<kelm::RCPtr<TaskProgressInfo>>> made(Threads);
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t) {
            workers.emplace_back([&made, t] {
                for (int i = 0; i < PerThread; ++i) {
                    made[t].push_back(registry().addTask(L"worker"));
                    made[t].back()->setProgress(i / double(PerThread));
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
    }
    std::vector<std::int32_t> ids;
    for (const auto& list : made) {
        for (const auto& task : list) {
            ids.push_back(task->id());
            m_added.push_back(task);
        }
    }
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1) << i;
    EXPECT_EQ(registry().tasks().size(), before + Threads * PerThread);
    EXPECT_EQ(made[0].back()->progress(), 980);
}

TEST_F(TaskProgress, ProgressFractionsAtTheEdges)
{
    const auto task = add(L"edges");
    struct Case { double fraction; std::int32_t want; } cases[] = {
        {-0.0, 0}, {-1e-300, -1}, {0.0009999, 0}, {0.001, 1}, {0.999, 999}, {2.5, 2500},
        {-INFINITY, -1}, {INFINITY, 2147483647},
    };
    for (const Case& c : cases) {
        task->setProgress(c.fraction);
        EXPECT_EQ(task->progress(), c.want) << c.fraction;
    }
}
