/*
 * Checks a future's completed flag, its callback before and after cancelling, and the pending
 * count that decides when it goes back to its pool.
 */
#include "logdata/vlx_logdatafuture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the pointers without deleting them, so a test can hand over a future that lives on its own
// stack.
class RecordingPool : public vlx::LogDataFuturePool
{
public:
    void release(vlx::LogDataFuture* future) override { released.push_back(future); }
    std::vector<vlx::LogDataFuture*> released;
};

} // namespace

TEST(LogDataFuture, MarkCompletedAnswersThePreviousValue)
{
    vlx::LogDataFuture future({}, nullptr);
    EXPECT_FALSE(future.isCompleted());
    EXPECT_FALSE(future.markCompleted());
    EXPECT_TRUE(future.markCompleted());
    EXPECT_TRUE(future.isCompleted());
}

TEST(LogDataFuture, CancelledFutureFiresNoCallback)
{
    int fired = 0;
    vlx::LogDataFuture future([&](vlx::LogDataFuture&) { ++fired; }, nullptr);
    future.fireCallback();
    EXPECT_EQ(fired, 1);
    future.cancel();
    future.fireCallback();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(future.isCancelled());
}

TEST(LogDataFuture, LastReleaseHandsTheFutureToItsPool)
{
    RecordingPool pool;
    vlx::LogDataFuture future({}, &pool);
    // Two holds need two releases: the pool must still be empty after the first and hold the
    // future after the second.
    future.addPending();
    future.addPending();
    future.releasePending();
    EXPECT_TRUE(pool.released.empty());
    future.releasePending();
    ASSERT_EQ(pool.released.size(), 1u);
    EXPECT_EQ(pool.released.front(), &future);
}
