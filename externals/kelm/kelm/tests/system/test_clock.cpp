/*
 * Drives the kelm clocks from a hand-moved time source, so that wraps, backward steps and slow
 * counters happen on demand and results can be compared exactly. The tests on the fake build it
 * first, then a clock that reads it, shift one or more readings, and check now() and the elapsed
 * time. The real system source and the widening of 32-bit readings are tested without the fake.
 */
#include "system/kelm_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Its fields are public so that a test can move one reading without the others. The clocks see
// changes made after their construction, so the source is declared before the clock and outlives
// it.
class FakeClockSource : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return timer; }
    std::uint64_t counter() override { return ticks; }
    std::int64_t counterFrequency() override { return frequency; }
    std::uint32_t localTimeOfDayMilliseconds() override { return timeOfDay; }

    // Moves every reading on together, as real time would.
    void advanceMilliseconds(std::uint32_t ms)
    {
        timer += ms;
        // One millisecond is 1,000,000 ticks whatever the frequency field says, so ticks and time
        // agree only at the default of 1,000,000,000.
        ticks += std::uint64_t{ms} * 1'000'000;
        timeOfDay += ms;
    }

    std::uint32_t timer = 5'000;
    std::uint64_t ticks = 7'000'000'000;   // nanoseconds
    std::int64_t frequency = 1'000'000'000;
    std::uint32_t timeOfDay = 10 * 3'600'000;
};

constexpr std::uint32_t LastSecondOfDay = 86'399'500;   // 23:59:59.500

} // namespace

TEST(TimeOfDayClock, StartsAtTimeOfDayAndFollowsTimer)
{
    FakeClockSource source;
    source.timeOfDay = 12'345'678;
    kelm::TimeOfDayClock clock(source);
    EXPECT_EQ(clock.reset(), 12'345'678u);
    source.timer += 250;   // the wall clock is not read between bases
    EXPECT_EQ(clock.now(), 12'345'928u);
    EXPECT_EQ(clock.elapsedMilliseconds(), 250u);
}

TEST(TimeOfDayClock, KeepsCountingPastMidnight)
{
    FakeClockSource source;
    source.timeOfDay = LastSecondOfDay;
    kelm::TimeOfDayClock clock(source);
    EXPECT_EQ(clock.reset(), 86'399'500u);
    source.advanceMilliseconds(1'000);
    // Without this the reading would stand at 86,400,500, past the end of a day. The clock still
    // gives 86,399,500 + 1,000, since it follows the timer.
    source.timeOfDay = 500;   // the wall clock starts a new day
    EXPECT_EQ(clock.now(), 86'400'500u);
}

TEST(TimeOfDayClock, TimerWrapRebasesInsteadOfGoingBack)
{
    FakeClockSource source;
    source.timer = 0xFFFF'FF00u;
    source.timeOfDay = 1'000'000;
    kelm::TimeOfDayClock clock(source);
    clock.reset();
    source.advanceMilliseconds(0x80);
    const std::uint32_t beforeWrap = clock.now();
    EXPECT_EQ(beforeWrap, 1'000'128u);

    source.advanceMilliseconds(0x100);   // the timer wraps to 0x80
    // The wall clock is now at 1,000,391. Adding the 0x180 ms of timer movement to the old base
    // would give 1,000,384, so the 7 shows that a new base was taken.
    source.timeOfDay += 7;               // and the wall clock ran a little ahead
    const std::uint32_t afterWrap = clock.now();
    EXPECT_EQ(afterWrap, source.timeOfDay);
    EXPECT_GT(afterWrap, beforeWrap);
    EXPECT_EQ(clock.elapsedMilliseconds(), 0u);

    source.advanceMilliseconds(40);
    EXPECT_EQ(clock.now(), afterWrap + 40);
}

TEST(TimeOfDayClock, TimerStepBackRebases)
{
    FakeClockSource source;
    kelm::TimeOfDayClock clock(source);
    clock.reset();
    source.advanceMilliseconds(1'000);
    clock.now();
    // The timer goes from 6,000 to 5,500, still above the 5,000 at reset. The step shows only
    // against the reading taken by the now() before it, so that call has to stay.
    source.timer -= 500;
    EXPECT_EQ(clock.now(), source.timeOfDay);
}

TEST(PerformanceClock, StartsAtTimeOfDayInMicroseconds)
{
    FakeClockSource source;
    kelm::PerformanceClock clock(source);
    EXPECT_FALSE(clock.usesTimer());
    // Widened before multiplying, because 36,000,000 ms is 36,000,000,000 µs, which does not fit
    // in 32 bits.
    const std::int64_t start = std::int64_t{source.timeOfDay} * 1000;
    EXPECT_EQ(clock.now(), start);
    source.ticks += 1'234'567;   // 1234.567 µs
    EXPECT_EQ(clock.now(), start + 1'234);
    EXPECT_DOUBLE_EQ(clock.elapsedMilliseconds(), 1.234);
}

TEST(PerformanceClock, SmallBackwardStepIsHidden)
{
    FakeClockSource source;
    kelm::PerformanceClock clock(source);
    source.advanceMilliseconds(3'000);
    const std::int64_t before = clock.now();

    source.ticks -= 500'000'000;   // 0.5 s back
    EXPECT_EQ(clock.now(), before);
    // The clock holds until the counter catches up, then moves on from there.
    source.ticks += 400'000'000;
    EXPECT_EQ(clock.now(), before);
    source.ticks += 150'000'000;
    // The counter was 500 ms back and has regained 400 + 150, so it is 50 ms past its highest
    // reading.
    EXPECT_EQ(clock.now(), before + 50'000);
}

TEST(PerformanceClock, LargeBackwardStepRebases)
{
    FakeClockSource source;
    kelm::PerformanceClock clock(source);
    source.advanceMilliseconds(3'000);
    clock.now();

    source.ticks -= 2'000'000'000;   // 2 s back
    // Moved far away so that a new base cannot be mistaken for a held value. The limit between
    // hiding and rebasing lies somewhere between the 0.5 s above and these 2 s.
    source.timeOfDay = 20 * 3'600'000;
    EXPECT_EQ(clock.now(), std::int64_t{source.timeOfDay} * 1000);
    EXPECT_DOUBLE_EQ(clock.elapsedMilliseconds(), 0.0);
    source.ticks += 1'000'000;
    EXPECT_EQ(clock.now(), std::int64_t{source.timeOfDay} * 1000 + 1'000);
}

TEST(PerformanceClock, SlowCounterFallsBackToTimer)
{
    // The limit is one tick per microsecond, the unit of now(): 1,000,000 keeps the counter,
    // 999,999 does not. Zero and negative frequencies take the timer too.
    struct Case { std::int64_t frequency; bool timer; } cases[] = {
        {999'999, true}, {0, true}, {-1'000'000'000, true}, {1'000'000, false}, {1'000'000'000, false},
    };
    for (const auto& c : cases) {
        FakeClockSource source;
        source.frequency = c.frequency;
        kelm::PerformanceClock clock(source);
        EXPECT_EQ(clock.usesTimer(), c.timer) << c.frequency;
    }
}

TEST(PerformanceClock, OnTimerAdvancesWithTimer)
{
    FakeClockSource source;
    source.frequency = 500'000;
    kelm::PerformanceClock clock(source);
    ASSERT_TRUE(clock.usesTimer());
    const std::int64_t start = std::int64_t{source.timeOfDay} * 1000;
    EXPECT_EQ(clock.now(), start);

    source.advanceMilliseconds(25);
    // The ticks moved by 25,000,000 as well, which at this frequency would read as 50 s.
    EXPECT_EQ(clock.now(), start + 25'000);
    EXPECT_DOUBLE_EQ(clock.elapsedMilliseconds(), 25.0);

    clock.reset();
    clock.now();
    EXPECT_DOUBLE_EQ(clock.elapsedMilliseconds(), 0.0);
}

// Time goes on between the last reading and a reset: the time elapsed since that reset
// starts from zero, never from before it.
TEST(PerformanceClock, ResetReadsZeroElapsedAfterTimePassedSinceTheLastReading)
{
    struct Case
    {
        const char* name;
        std::int64_t frequency;
    };
    const Case cases[] = {
        {"counter", 1'000'000'000},
        {"timer fallback", 1'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClockSource source;
        source.frequency = c.frequency;
        kelm::PerformanceClock clock(source);
        source.advanceMilliseconds(10);
        clock.now();
        // These 5 ms are never read by now(). A reset that used the last reading would report 5
        // here and 12 at the end instead of 0 and 7.
        source.advanceMilliseconds(5);
        clock.reset();
        EXPECT_DOUBLE_EQ(clock.elapsedMilliseconds(), 0.0);
        source.advanceMilliseconds(7);
        clock.now();
        EXPECT_DOUBLE_EQ(clock.elapsedMilliseconds(), 7.0);
    }
}

TEST(SystemClockSource, ReadingsAreSane)
{
    auto& source = kelm::systemClockSource();
    EXPECT_EQ(source.counterFrequency(), 1'000'000'000);
    EXPECT_LT(source.localTimeOfDayMilliseconds(), 86'400'000u);
    const std::uint64_t first = source.counter();
    EXPECT_GE(source.counter(), first);
    kelm::PerformanceClock clock;
    const std::int64_t a = clock.now();
    EXPECT_GE(clock.now(), a);
}

// The result is the first value not below the clock whose low 32 bits equal the reading: from
// 0x1'FFFF'FFFE to reading 2 is 4 ms, giving 0x2'0000'0002. A gap of 2^32 ms or more between
// readings cannot be seen this way.
TEST(ExtendMilliseconds, CarriesAcrossWrapsOfTheReading)
{
    struct Case
    {
        std::uint64_t clock;
        std::uint32_t reading;
        std::uint64_t want;
    } cases[] = {
        {0, 0, 0},
        {1000, 1007, 1007},
        {0xFFFFFFF0ull, 0x00000005u, 0x100000005ull},            // the reading wrapped
        {0x2FFFFFFFFull, 0x00000000u, 0x300000000ull},           // exactly onto the wrap
        {0x1'0000'0010ull, 0x00000010u, 0x1'0000'0010ull},       // no time passed, high half kept
        {0x1'FFFF'FFFEull, 0x00000002u, 0x2'0000'0002ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::extendMilliseconds(c.clock, c.reading), c.want) << std::hex << c.clock << " " << c.reading;
}
