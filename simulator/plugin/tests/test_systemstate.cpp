/*
 * The tests drive SystemState directly: they set its public fields, call one method and read the
 * fields back, with a fresh state for nearly every case. They cover the table of periodic
 * channels, the manual clock and date adjustments and the clock service. A manual adjustment
 * clears clockSynced, and the service then clears the reading before flagging it. The remaining
 * tests fix the edge behaviour of small helpers: time conversion, saturating truncation, and a
 * retained store and flash device that keep no data.
 */
#include "system/vzve9_systemstate.h"

#include "base/vzve9_clocktime.h"
#include "base/vzve9_numbers.h"
#include "base/vzve9_retained.h"
#include "system/vzve9_flashdevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace vzve9;

// Channels are only told apart by address here.
Output* channel(int n)
{
    // The addresses are made up, 16 bytes apart, so channel(2) is 0x1020. No object lives there,
    // so the table may store and compare these pointers but must never follow them.
    return reinterpret_cast<Output*>(static_cast<std::uintptr_t>(0x1000 + 16 * n));
}

TEST(SystemState, CreationValues)
{
    const SystemState state;
    EXPECT_EQ(state.latchedScreen, 0xFFFF);
    EXPECT_EQ(state.setupChanged, 1);
    EXPECT_EQ(state.latchEnabled, 0);
    EXPECT_EQ(state.clockSynced, 0);
    EXPECT_EQ(state.newReading, 0);
    EXPECT_EQ(state.millisecondCounter, 0u);
    EXPECT_EQ(state.postedScreen, 0);
    EXPECT_EQ(state.periodicCount, 0);
    EXPECT_EQ(state.smallestPeriod, 0);
    EXPECT_EQ(state.clockReading, state.runningClock);
}

// The smallest period has to be worked out again from the remaining entries when its owner leaves:
// of 4, 2 and 6, removing 2 gives 4. Removal fills the hole from the end, so slot order is not
// registration order.
TEST(SystemState, SmallestPeriodFollowsTheTable)
{
    SystemState state;
    EXPECT_EQ(state.registerPeriodic(channel(1), 4), 0);
    EXPECT_EQ(state.registerPeriodic(channel(2), 2), 0);
    EXPECT_EQ(state.registerPeriodic(channel(3), 6), 0);
    EXPECT_EQ(state.smallestPeriod, 2);
    state.unregisterPeriodic(channel(2));
    EXPECT_EQ(state.smallestPeriod, 4);
    EXPECT_EQ(state.periodicCount, 2);
    EXPECT_EQ(state.periodicChannels[1], channel(3));   // the last slot moved into the hole
    state.unregisterPeriodic(channel(1));
    state.unregisterPeriodic(channel(3));
    EXPECT_EQ(state.periodicCount, 0);
    EXPECT_EQ(state.smallestPeriod, SystemState::NoPeriod);
    EXPECT_TRUE(tickRunFlag());
}

// A period of 0 is taken as 1, so it becomes the smallest and a later 3 does not raise it.
TEST(SystemState, PeriodZeroCountsAsOne)
{
    SystemState state;
    EXPECT_EQ(state.registerPeriodic(channel(1), 0), 0);
    EXPECT_EQ(state.smallestPeriod, 1);
    EXPECT_EQ(state.registerPeriodic(channel(2), 3), 0);
    EXPECT_EQ(state.smallestPeriod, 1);
}

// The refused channel asks for period 1, below the 10 to 29 already held. A smallest period still
// at 10 shows that a refusal leaves the table's figures alone.
TEST(SystemState, TwentyFirstRegistrationIsRefused)
{
    SystemState state;
    for (int i = 0; i < SystemState::MaxPeriodic; ++i)
        ASSERT_EQ(state.registerPeriodic(channel(i), 10 + i), 0);
    EXPECT_EQ(state.registerPeriodic(channel(99), 1), SystemState::RegisterRefused);
    EXPECT_EQ(state.registerPeriodic(channel(99), 1), 0x82);
    EXPECT_EQ(state.periodicCount, 20);
    EXPECT_EQ(state.smallestPeriod, 10);
}

// The table accepts the same channel twice. The slots start with periods 5, 6 and 7; removing
// channel 1 moves the 7 into slot 0, the scan goes on with slot 1, and the smallest of 7 and 6 is
// 6.
TEST(SystemState, UnregisteringSkipsTheSlotItJustRefilled)
{
    SystemState state;
    state.registerPeriodic(channel(1), 5);
    state.registerPeriodic(channel(2), 6);
    state.registerPeriodic(channel(1), 7);
    // Slot 0 takes the copy from slot 2 and is not looked at again; that copy stays.
    state.unregisterPeriodic(channel(1));
    EXPECT_EQ(state.periodicCount, 2);
    EXPECT_EQ(state.periodicChannels[0], channel(1));
    EXPECT_EQ(state.periods[0], 7);
    EXPECT_EQ(state.smallestPeriod, 6);
}

// Arguments run day, month, two-digit year. The time of day keeps its defaults.
ClockTime date(std::uint8_t day, std::uint8_t month, std::uint8_t year)
{
    ClockTime t;
    t.day = day;
    t.month = month;
    t.year = year;
    return t;
}

// Years run from 0 to 99 and wrap both ways. The pairs around the end of February use 23 as a
// common year and 24 as a leap year.
TEST(SystemState, DayUpAndDownFollowTheMonthLengths)
{
    struct Case { ClockTime from; bool up; ClockTime want; } cases[] = {
        {date(28, 2, 23), true, date(1, 3, 23)},
        {date(28, 2, 24), true, date(29, 2, 24)},
        {date(29, 2, 24), true, date(1, 3, 24)},
        {date(31, 12, 99), true, date(1, 1, 0)},
        {date(30, 4, 5), true, date(1, 5, 5)},
        {date(30, 5, 5), true, date(31, 5, 5)},
        {date(1, 3, 24), false, date(29, 2, 24)},
        {date(1, 3, 23), false, date(28, 2, 23)},
        {date(1, 1, 0), false, date(31, 12, 99)},
        {date(1, 7, 10), false, date(30, 6, 10)},
        {date(31, 13, 1), true, date(1, 1, 2)},   // a month outside 1 to 12 counts 31 days
    };
    for (const Case& c : cases) {
        SystemState state;
        state.runningClock = c.from;
        // Set beforehand so that the check below can see the step clear it.
        state.clockSynced = 1;
        // The expected date keeps the default hundredths, so where the comparison covers that
        // field, the step must also drop the 55.
        state.runningClock.hundredths = 55;
        if (c.up)
            state.dayUp();
        else
            state.dayDown();
        ClockTime want = c.want;
        // The fields are bytes, which a stream would print as characters, so the message casts
        // them to int.
        EXPECT_EQ(state.runningClock, want) << int(c.from.day) << "." << int(c.from.month) << "." << int(c.from.year);
        EXPECT_EQ(state.clockSynced, 0);
    }
}

ClockTime timeOfDay(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds = 0)
{
    ClockTime t;
    t.hours = hours;
    t.minutes = minutes;
    t.seconds = seconds;
    return t;
}

TEST(SystemState, ClockAdjustments)
{
    using Adjust = void (SystemState::*)();
    // Minute steps carry into the hour, so 0:00 goes down to 23:59, while the Only variants stay
    // within it: 5:00 becomes 5:59 and 7:59 becomes 7:00. Passing midnight leaves the expected
    // date as it was. zeroSeconds ends at second 1, not 0.
    struct Case { Adjust adjust; ClockTime from; ClockTime want; } cases[] = {
        {&SystemState::minuteDown, timeOfDay(0, 0), timeOfDay(23, 59)},
        {&SystemState::minuteDown, timeOfDay(5, 10), timeOfDay(5, 9)},
        {&SystemState::minuteDownOnly, timeOfDay(5, 0), timeOfDay(5, 59)},
        {&SystemState::minuteUp, timeOfDay(23, 59), timeOfDay(0, 0)},
        {&SystemState::minuteUp, timeOfDay(7, 59), timeOfDay(8, 0)},
        {&SystemState::minuteUpOnly, timeOfDay(7, 59), timeOfDay(7, 0)},
        {&SystemState::hourUp, timeOfDay(23, 15), timeOfDay(0, 15)},
        {&SystemState::hourDown, timeOfDay(0, 15), timeOfDay(23, 15)},
        {&SystemState::zeroSeconds, timeOfDay(12, 34, 56), timeOfDay(12, 34, 1)},
    };
    for (const Case& c : cases) {
        SystemState state;
        state.runningClock = c.from;
        state.runningClock.hundredths = 77;
        state.clockSynced = 1;
        (state.*c.adjust)();
        EXPECT_EQ(state.runningClock, c.want) << int(c.from.hours) << ":" << int(c.from.minutes);
        EXPECT_EQ(state.clockSynced, 0);
    }
}

// An adjusted minute is recorded as counted at once, so the service does not take it for elapsed
// time. Writing the field directly skips that, and the record catches up only when the service
// runs.
TEST(SystemState, MinuteAdjustmentsMoveTheCountedMinute)
{
    SystemState state;
    state.minuteUp();
    EXPECT_EQ(state.lastCountedMinute, 1);
    state.hourUp();
    state.runningClock.minutes = 30;
    state.clockService();
    EXPECT_EQ(state.lastCountedMinute, 30);   // counted once by the clock service
}

TEST(SystemState, ClockServiceFlagsAReadingWhenNoneWaits)
{
    SystemState state;
    state.clockReading.seconds = 9;
    state.clockService();
    EXPECT_EQ(state.newReading, 1);
    EXPECT_EQ(state.clockReading.seconds, 0);   // not synced: the reading is cleared first

    state.clockReading.seconds = 9;
    state.clockService();   // one waits already
    EXPECT_EQ(state.clockReading.seconds, 9);

    // Lowering the flag plays the consumer that has taken the reading. Until then the service
    // leaves a waiting reading untouched.
    state.newReading = 0;
    state.clockSynced = 1;
    state.clockService();   // synced and the hundredths below 99: the reading stays
    EXPECT_EQ(state.clockReading.seconds, 9);
    EXPECT_EQ(state.newReading, 1);
}

TEST(ClockTime, MillisecondsAndClear)
{
    ClockTime t;
    t.hours = 2;
    t.minutes = 3;
    t.seconds = 4;
    t.hundredths = 56;
    t.millisecondDigit = 7;
    t.day = 1;
    t.month = 2;
    t.year = 3;
    // Hundredths count 10 ms each and the digit adds single milliseconds: 7200000 + 180000 + 4000
    // + 560 + 7 = 7384567. The date adds nothing.
    EXPECT_EQ(clockTimeToMs(t), 2u * 3600000 + 3 * 60000 + 4 * 1000 + 560 + 7);
    // Clearing covers the date, hours, minutes and seconds but keeps the two fields below a
    // second.
    clockTimeClear(t);
    ClockTime want;
    want.hundredths = 56;
    want.millisecondDigit = 7;
    EXPECT_EQ(t, want);
}

// A write is accepted and dropped, so a read gives 0 whatever was stored before.
TEST(RetainedStore, KeepsNothing)
{
    const std::uint32_t word = 1234;
    retainedWrite(0, &word, sizeof word);
    EXPECT_EQ(retainedRead(0), 0u);
    EXPECT_EQ(retainedReadReal(8), 0.0);
}

// A plain cast of NaN or of a value outside the target range is undefined in C++, so NaN becomes 0
// and the rest stop at the nearer limit. For unsigned targets -5.0 gives 0, not a wrapped 65531.
TEST(TruncateSaturating, TowardZeroWithinTheLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(truncateSaturating<std::int32_t>(2.9), 2);
    EXPECT_EQ(truncateSaturating<std::int32_t>(-2.9), -2);
    EXPECT_EQ(truncateSaturating<std::int32_t>(nan), 0);
    EXPECT_EQ(truncateSaturating<std::int32_t>(inf), INT32_MAX);
    EXPECT_EQ(truncateSaturating<std::int32_t>(-inf), INT32_MIN);
    EXPECT_EQ(truncateSaturating<std::int32_t>(2147483647.5), INT32_MAX);
    EXPECT_EQ(truncateSaturating<std::int32_t>(-2147483648.9), INT32_MIN);
    EXPECT_EQ(truncateSaturating<std::int16_t>(40000.0), 32767);
    EXPECT_EQ(truncateSaturating<std::uint16_t>(-5.0), 0);
    EXPECT_EQ(truncateSaturating<std::uint8_t>(255.99), 255);
    EXPECT_EQ(truncateSaturating<std::int64_t>(9.3e18), INT64_MAX);
    EXPECT_EQ(truncateSaturating<std::int64_t>(-9.3e18), INT64_MIN);
    EXPECT_EQ(truncateSaturating<std::uint64_t>(1e20), UINT64_MAX);
    // The literal is 2^53 + 1, which a double cannot hold. It has already been rounded to the even
    // neighbour before the call.
    EXPECT_EQ(truncateSaturating<std::int64_t>(9007199254740993.0), 9007199254740992);
}

TEST(FlashDevice, AnswersWithoutStoring)
{
    FlashDevice flash;
    EXPECT_EQ(flash.type(), 0);
    EXPECT_EQ(flash.blockCount(), 0u);
    EXPECT_EQ(flash.nextBlockUpTo(222, 222), -1);
    EXPECT_EQ(flash.nextBlockUpTo(221, 222), 222);
    // One past the limit is answered with -1. At INT32_MAX the comparison has to come before the
    // increment, which would overflow.
    EXPECT_EQ(flash.nextBlockUpTo(INT32_MAX, INT32_MAX), -1);
    // With a block count of 0 every block is past the end, so the next one is 0. Erasing reports
    // success while writing reports failure, whatever the block number.
    for (std::uint32_t block : {0u, 18u, 2047u, 0xFFFFFFFFu}) {
        EXPECT_EQ(flash.nextBlock(block), 0u);
        EXPECT_FALSE(flash.writePage(block, 0, nullptr));
        EXPECT_FALSE(flash.isBadBlock(block));
        EXPECT_TRUE(flash.eraseBlock(block));
    }
    EXPECT_EQ(flash.previousBlock(5), 4u);
    EXPECT_EQ(flash.previousBlock(0), 0xFFFFFFFFu);   // block count - 1
    // The buffer is filled beforehand because readPage reports success without touching it, so a
    // caller gets back whatever its buffer held.
    std::vector<std::uint8_t> page(FlashPageBytes, 0x3C);
    EXPECT_TRUE(flash.readPage(18, 0, page.data()));
    EXPECT_EQ(page, std::vector<std::uint8_t>(FlashPageBytes, 0x3C));
}

}   // namespace

namespace {

using namespace vzve9;

// The plug-in's real-time clock reads as zero time, so the running clock carries the date
// 0.0.0 until someone sets it: going down from there lands on the last day of the year
// before, never on a day or month that wrapped below zero.
TEST(SystemStateDate, DayDownFromTheZeroDate)
{
    // Day 0 steps back as day 1 does, so day 0 of March 24 lands on 29 February. Month 0 is
    // treated as January, so 1.0.5 lands on 31 December of year 4.
    struct Case { std::uint8_t day, month, year; std::uint8_t wantDay, wantMonth, wantYear; } cases[] = {
        {0, 0, 0, 31, 12, 99},
        {0, 3, 24, 29, 2, 24},
        {1, 0, 5, 31, 12, 4},
        {0, 1, 7, 31, 12, 6},
    };
    for (const Case& c : cases) {
        SystemState state;
        state.runningClock.day = c.day;
        state.runningClock.month = c.month;
        state.runningClock.year = c.year;
        state.dayDown();
        EXPECT_EQ(state.runningClock.day, c.wantDay) << int(c.day) << "." << int(c.month) << "." << int(c.year);
        EXPECT_EQ(state.runningClock.month, c.wantMonth) << int(c.day) << "." << int(c.month) << "." << int(c.year);
        EXPECT_EQ(state.runningClock.year, c.wantYear) << int(c.day) << "." << int(c.month) << "." << int(c.year);
    }
}

// Counting up from a day byte at its limit moves to the next month instead of wrapping to 0.
TEST(SystemStateDate, DayUpFromTheLastByteValue)
{
    // Adding 1 to 255 in a byte would give 0, which passes for a day inside the month, so the
    // limit must be tested without that wrap. December of year 99 makes the carry run through all
    // three fields.
    SystemState state;
    state.runningClock.day = 255;
    state.runningClock.month = 12;
    state.runningClock.year = 99;
    state.dayUp();
    EXPECT_EQ(state.runningClock.day, 1);
    EXPECT_EQ(state.runningClock.month, 1);
    EXPECT_EQ(state.runningClock.year, 0);
    // The year is still 0 from the step before, so this counts up from the zero date. Only the day
    // is checked.
    state.runningClock.day = 0;
    state.runningClock.month = 0;
    state.dayUp();
    EXPECT_EQ(state.runningClock.day, 1);
    // A month byte at its limit counts 31 days and then starts the next year.
    state.runningClock.day = 31;
    // Any month from 12 up has to end the year, as 255 + 1 would wrap in a byte. Year 255 goes to
    // 0, as 99 does.
    state.runningClock.month = 255;
    state.runningClock.year = 255;
    state.dayUp();
    EXPECT_EQ(state.runningClock.day, 1);
    EXPECT_EQ(state.runningClock.month, 1);
    EXPECT_EQ(state.runningClock.year, 0);
}

}   // namespace
