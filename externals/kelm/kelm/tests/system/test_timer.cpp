#include "system/kelm_timersingleshot.h"

#include "base/kelm_logging.h"
#include "system/kelm_timerservice.h"

#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using kelm::GuardedObject;
using kelm::GuardedPtr;
using kelm::RefCountedGuardedPtr;
using kelm::TimerService;
using kelm::TimerServiceImpl;
using kelm::TimerSingleShot;
using testsupport::runEventLoopUntil;

namespace {

using TimerPtr = RefCountedGuardedPtr<TimerSingleShot>;

// A private service on a hand-set source. Its toolkit timer is real but the tests mostly
// expire it by hand, so no test waits for real time.
class ManualTimerService : public TimerService
{
public:
    explicit ManualTimerService(const std::uint32_t& source) : TimerService([&source] { return source; }) {}

    using TimerService::impl;
    using TimerService::nextDue;
    using TimerService::onTimer;
    using TimerService::pendingCount;

    // What the toolkit does when a one-shot timer expires: the timer is off by the time
    // its event arrives.
    void expire()
    {
        impl().Stop();
        onTimer();
    }
};

class Timers : public ::testing::Test
{
protected:
    // A timer that appends name to the record when it fires.
    TimerPtr scheduleNamed(const std::string& name, std::int64_t due)
    {
        TimerPtr timer;
        m_service.schedule(timer, due);
        timer->fired.connect([this, name] { m_fired.push_back(name); });
        return timer;
    }

    void expireAt(std::uint32_t source)
    {
        m_source = source;
        m_service.expire();
    }

    std::vector<std::string> takeFired() { return std::exchange(m_fired, {}); }

    std::uint32_t m_source = 0;
    ManualTimerService m_service{m_source};
    std::vector<std::string> m_fired;
};

class Receiver : public GuardedObject
{
public:
    void onFired() { ++calls; }
    int calls = 0;
};

using Names = std::vector<std::string>;

TEST_F(Timers, SameDueTimeFiresInSchedulingOrder)
{
    const TimerPtr later = scheduleNamed("later", 200);
    const TimerPtr first = scheduleNamed("first", 100);
    const TimerPtr second = scheduleNamed("second", 100);
    const TimerPtr third = scheduleNamed("third", 100);

    expireAt(100);
    EXPECT_EQ(takeFired(), (Names{"first", "second", "third"}));
    EXPECT_EQ(m_service.pendingCount(), 1u);

    // Fired timers stay fired: a later round only fires what is left.
    expireAt(250);
    EXPECT_EQ(takeFired(), Names{"later"});
    expireAt(300);
    EXPECT_TRUE(takeFired().empty());
}

TEST_F(Timers, PastDueTimerFiresAfterAZeroDelay)
{
    const struct Case { std::uint32_t clock; std::int64_t due; } cases[] = {
        {1000, 400},   // in the past
        {1000, 1000},  // due right now
        {1000, -5},    // before the clock ever started
    };
    for (const Case& c : cases) {
        m_source = c.clock;
        const TimerPtr timer = scheduleNamed("due", c.due);
        EXPECT_TRUE(m_service.impl().IsRunning()) << c.due;
        EXPECT_EQ(m_service.impl().GetInterval(), 0) << c.due;
        EXPECT_EQ(m_service.nextDue(), c.due);
        expireAt(c.clock);
        EXPECT_EQ(takeFired(), Names{"due"}) << c.due;
    }
}

// One service through a sequence of steps: each moves the source, schedules a timer and
// names the toolkit timer's interval and due time that must result.
TEST_F(Timers, ToolkitTimerIsRestartedOnlyForAnEarlierDueTime)
{
    const struct Step { std::uint32_t clock; std::int64_t due; int interval; std::int64_t nextDue; } steps[] = {
        {0, 1000, 1000, 1000},   // nothing running: started
        {100, 2000, 1000, 1000}, // later: left alone (a restart would give 1900)
        {100, 500, 400, 500},    // earlier: restarted
        {200, 500, 400, 500},    // the same due time: left alone (a restart would give 300)
        {200, 499, 299, 499},
    };
    std::vector<TimerPtr> timers;
    for (const Step& s : steps) {
        m_source = s.clock;
        timers.push_back(scheduleNamed(std::to_string(s.due), s.due));
        EXPECT_EQ(m_service.impl().GetInterval(), s.interval) << s.due;
        EXPECT_EQ(m_service.nextDue(), s.nextDue) << s.due;
        EXPECT_TRUE(m_service.impl().IsRunning());
    }

    // Each round restarts the timer for the earliest one left, from the clock of the round.
    const struct Round { std::uint32_t clock; Names fired; int interval; std::int64_t nextDue; } rounds[] = {
        {499, {"499"}, 1, 500},
        {600, {"500", "500"}, 400, 1000},
        {1000, {"1000"}, 1000, 2000},
    };
    for (const Round& r : rounds) {
        expireAt(r.clock);
        EXPECT_EQ(takeFired(), r.fired) << r.clock;
        EXPECT_TRUE(m_service.impl().IsRunning()) << r.clock;
        EXPECT_EQ(m_service.impl().GetInterval(), r.interval) << r.clock;
        EXPECT_EQ(m_service.nextDue(), r.nextDue) << r.clock;
    }

    expireAt(2000);
    EXPECT_EQ(takeFired(), Names{"2000"});
    EXPECT_EQ(m_service.pendingCount(), 0u);
    EXPECT_FALSE(m_service.impl().IsRunning());
}

TEST_F(Timers, TimerNotYetDueWaitsForTheNextRound)
{
    const TimerPtr timer = scheduleNamed("t", 1000);
    expireAt(999);
    EXPECT_TRUE(takeFired().empty());
    EXPECT_EQ(m_service.impl().GetInterval(), 1);
    expireAt(1000);
    EXPECT_EQ(takeFired(), Names{"t"});
}

TEST_F(Timers, SlotSchedulingDuringFiredRestartsTheToolkitTimerForTheEarliest)
{
    m_source = 100;
    const TimerPtr pending = scheduleNamed("pending", 200);
    TimerPtr early;
    TimerPtr late;
    const TimerPtr first = scheduleNamed("first", 100);
    first->fired.connect([&] {
        // The slot's own reads move the clock on.
        m_source = 120;
        // With the toolkit timer off, this starts it for 400; the round must still end
        // with it set for the pending timer due at 200.
        m_service.schedule(late, 400);
        m_service.schedule(early, 250);
        late->fired.connect([this] { m_fired.push_back("late"); });
        early->fired.connect([this] { m_fired.push_back("early"); });
    });

    expireAt(100);
    EXPECT_EQ(takeFired(), Names{"first"});
    EXPECT_EQ(m_service.pendingCount(), 3u);
    EXPECT_TRUE(m_service.impl().IsRunning());
    EXPECT_EQ(m_service.nextDue(), 200);
    EXPECT_EQ(m_service.impl().GetInterval(), 80);

    expireAt(250);
    EXPECT_EQ(takeFired(), (Names{"pending", "early"}));
    EXPECT_EQ(m_service.nextDue(), 400);
    expireAt(400);
    EXPECT_EQ(takeFired(), Names{"late"});
}

TEST_F(Timers, TimerScheduledDueNowFromASlotFiresInTheNextRound)
{
    TimerPtr again;
    const TimerPtr first = scheduleNamed("first", 100);
    first->fired.connect([&] {
        m_service.schedule(again, 100);
        again->fired.connect([this] { m_fired.push_back("again"); });
    });

    expireAt(100);
    EXPECT_EQ(takeFired(), Names{"first"});
    EXPECT_EQ(m_service.impl().GetInterval(), 0);
    EXPECT_EQ(m_service.nextDue(), 100);
    expireAt(100);
    EXPECT_EQ(takeFired(), Names{"again"});
}

TEST_F(Timers, ClockExtendsTheSourceAcrossWraps)
{
    const struct Case { std::vector<std::uint32_t> source; std::vector<std::int64_t> clock; } cases[] = {
        {{5}, {5}},   // the first reading is the source itself
        {{7, 7, 8}, {7, 7, 8}},
        {{0xFFFFFFF0u, 0x10u}, {0xFFFFFFF0, 0x100000010}},
        {{0xFFFFFFFFu, 0u, 1u}, {0xFFFFFFFF, 0x100000000, 0x100000001}},
        {{0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x10u}, {0x80000000, 0xFFFFFFFF, 0x17FFFFFFF, 0x200000010}},
    };
    for (const Case& c : cases) {
        std::uint32_t source = 0;
        ManualTimerService service(source);
        for (std::size_t i = 0; i < c.source.size(); ++i) {
            source = c.source[i];
            EXPECT_EQ(service.now(), c.clock[i]) << "reading " << i << " of " << c.source.size();
        }
    }
}

TEST_F(Timers, SingleShotDueBeforeTheSourceWrapsFiresAfterIt)
{
    m_source = 0xFFFFFFC0u;
    TimerPtr timer;
    m_service.singleShot(timer);
    timer->fired.connect([this] { m_fired.push_back("shot"); });
    EXPECT_EQ(timer->due, 0xFFFFFFC0 + TimerService::SingleShotDelay);
    EXPECT_EQ(m_service.impl().GetInterval(), 100);

    // The source has wrapped to 0x20: 96 ms have passed.
    expireAt(0x20u);
    EXPECT_TRUE(takeFired().empty());
    EXPECT_EQ(m_service.impl().GetInterval(), 4);
    expireAt(0x24u);
    EXPECT_EQ(takeFired(), Names{"shot"});
}

TEST_F(Timers, DroppedPointerDoesNotCancelAndTheServiceReleasesTheTimerOnceFired)
{
    GuardedPtr<TimerSingleShot> watch;
    {
        const TimerPtr timer = scheduleNamed("dropped", 100);
        watch = timer.get();
    }
    ASSERT_TRUE(watch);
    expireAt(100);
    EXPECT_EQ(takeFired(), Names{"dropped"});
    EXPECT_FALSE(watch);
}

TEST_F(Timers, OwnerKeepsAFiredTimerAliveUntilItLetsGo)
{
    TimerPtr timer = scheduleNamed("kept", 100);
    const GuardedPtr<TimerSingleShot> watch(timer.get());
    expireAt(100);
    EXPECT_EQ(takeFired(), Names{"kept"});
    EXPECT_TRUE(watch);
    EXPECT_EQ(timer->refCount(), 1);
    timer.reset();
    EXPECT_FALSE(watch);
}

TEST_F(Timers, ReceiverDestroyedBeforeTheTimerFiresIsNotCalled)
{
    auto receiver = std::make_unique<Receiver>();
    auto survivor = std::make_unique<Receiver>();
    TimerPtr timer;
    m_service.schedule(timer, 100);
    timer->fired.connect(receiver.get(), &Receiver::onFired);
    timer->fired.connect(survivor.get(), &Receiver::onFired);
    const GuardedPtr<TimerSingleShot> watch(timer.get());
    timer.reset();
    receiver.reset();

    expireAt(100);
    EXPECT_EQ(survivor->calls, 1);
    EXPECT_FALSE(watch);
    EXPECT_EQ(m_service.pendingCount(), 0u);
}

// A counted guarded object may also be deleted outright by its owner; the service then
// holds a null entry and must neither fire nor count it.
TEST_F(Timers, TimerDeletedByItsOwnerNeverFires)
{
    TimerPtr before = scheduleNamed("before", 100);
    TimerPtr victim = scheduleNamed("victim", 100);
    TimerPtr cancelled = scheduleNamed("cancelled", 50);
    const TimerPtr later = scheduleNamed("later", 300);
    before->fired.connect([&] { delete victim.get(); });
    delete cancelled.get();
    EXPECT_FALSE(cancelled);

    expireAt(100);
    EXPECT_EQ(takeFired(), Names{"before"});
    EXPECT_EQ(m_service.pendingCount(), 1u);
    EXPECT_EQ(m_service.nextDue(), 300);

    // With only a deleted timer pending, a round ends with the toolkit timer off.
    TimerPtr last = scheduleNamed("last", 400);
    delete last.get();
    expireAt(300);
    EXPECT_EQ(takeFired(), Names{"later"});
    EXPECT_EQ(m_service.pendingCount(), 0u);
    EXPECT_FALSE(m_service.impl().IsRunning());
}

TEST_F(Timers, ThrowingSlotIsLoggedAndTheOtherTimersStillFire)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    const TimerPtr failing = scheduleNamed("failing", 100);
    failing->fired.connect([] { throw std::runtime_error("slot broke"); });
    const TimerPtr next = scheduleNamed("next", 100);
    const TimerPtr pending = scheduleNamed("pending", 500);

    EXPECT_NO_THROW(expireAt(100));
    EXPECT_EQ(takeFired(), (Names{"failing", "next"}));
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("<Error>"), std::string::npos) << log->lines[0];
    EXPECT_NE(log->lines[0].find("slot broke"), std::string::npos) << log->lines[0];
    EXPECT_TRUE(m_service.impl().IsRunning());
    EXPECT_EQ(m_service.nextDue(), 500);
}

// Through the real toolkit timer and event loop: first a delay of 0 on the hand-set
// source, then the process-wide service on the system's clock.
TEST_F(Timers, PastDueTimerFiresThroughTheToolkitTimer)
{
    m_source = 1000;
    const TimerPtr timer = scheduleNamed("loop", 10);
    EXPECT_TRUE(runEventLoopUntil([this] { return !m_fired.empty(); }));
    EXPECT_EQ(takeFired(), Names{"loop"});
    EXPECT_EQ(m_service.pendingCount(), 0u);
}

TEST(TimerServiceInstance, SingleShotFiresThroughTheEventLoop)
{
    TimerService& service = TimerService::instance();
    EXPECT_EQ(&service, &TimerService::instance());
    const std::int64_t scheduled = service.now();
    bool fired = false;
    std::int64_t firedAt = 0;
    TimerPtr timer;
    service.singleShot(timer);
    const std::int64_t returned = service.now();
    timer->fired.connect([&] {
        fired = true;
        firedAt = service.now();
    });
    // The service reads the real clock itself, somewhere between the two readings here.
    EXPECT_GE(timer->due, scheduled + TimerService::SingleShotDelay);
    EXPECT_LE(timer->due, returned + TimerService::SingleShotDelay);
    ASSERT_TRUE(runEventLoopUntil([&] { return fired; }));
    EXPECT_GE(firedAt, timer->due);
}

TEST(TimerToolkitSide, CallsBackOnEveryEventOfARepeatingTimer)
{
    int calls = 0;
    TimerServiceImpl impl([&calls] { ++calls; });
    EXPECT_FALSE(impl.IsRunning());
    ASSERT_TRUE(impl.Start(1, false));
    EXPECT_TRUE(runEventLoopUntil([&calls] { return calls >= 3; }));
    EXPECT_TRUE(impl.IsRunning());
    impl.Stop();
    EXPECT_FALSE(impl.IsRunning());
}

} // namespace
