#include "logdata/vlx_logdatafuture.h"

#include "core/kelm_guardedobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class RecordingPool : public vlx::LogDataFuturePool
{
public:
    void release(vlx::LogDataFuture* future) override { released.push_back(future); }
    std::vector<vlx::LogDataFuture*> released;
};

// Whoever asked for the data; the log file, which owns the pool, in the system.
class Requester : public kelm::GuardedObject
{
};

} // namespace

TEST(LogDataFuture, CancelAnswersThePreviousValue)
{
    vlx::LogDataFuture future({}, nullptr);
    EXPECT_FALSE(future.cancel());
    EXPECT_TRUE(future.cancel());
    EXPECT_TRUE(future.isCancelled());
    EXPECT_FALSE(future.isCompleted()) << "cancelling does not complete";
}

TEST(LogDataFuture, CompletionFunctionGetsTheFutureItself)
{
    vlx::LogDataFuture* seen = nullptr;
    vlx::LogDataFuture future([&](vlx::LogDataFuture& f) { seen = &f; }, nullptr);
    future.markCompleted();
    future.fireCallback();
    EXPECT_EQ(seen, &future);
    vlx::LogDataFuture empty({}, nullptr);
    empty.fireCallback();   // no completion function: nothing to call
}

// The last release hands the future back only while its requester lives (or it has none):
// a gone requester took its pool with it.
TEST(LogDataFuture, LastReleaseNeedsALiveRequester)
{
    struct Case
    {
        const char* what;
        bool withRequester;
        bool requesterGone;
        bool handedBack;
    };
    const Case cases[] = {
        {"no requester", false, false, true},
        {"a live requester", true, false, true},
        {"a requester that went", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPool pool;
        auto requester = std::make_unique<Requester>();
        kelm::GuardedPtr<kelm::GuardedObject> watched;
        if (c.withRequester)
            watched = requester.get();
        vlx::LogDataFuture future({}, &pool, watched);
        future.addPending();
        future.addPending();
        future.releasePending();
        EXPECT_TRUE(pool.released.empty()) << "a pending reference is left";
        if (c.requesterGone)
            requester.reset();
        future.releasePending();
        EXPECT_EQ(pool.released.size(), c.handedBack ? 1u : 0u);
        EXPECT_EQ(future.pendingCount(), 0);
    }
}
