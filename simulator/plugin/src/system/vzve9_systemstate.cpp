/*
 * Keeps the running clock, the table of periodic channels and a count of minutes in use that
 * outlives a power cycle. The update pass calls clockService, which steps the input sampler,
 * offers a clock reading and counts a minute when the running clock's minute differs from the last
 * one counted. The clock setting methods change the running clock and then go through adjusted,
 * which keeps that count from taking a manual change for elapsed time. The table methods hold the
 * tick off with the run flag while the slots are inconsistent.
 */
#include "system/vzve9_systemstate.h"

#include "base/vzve9_retained.h"
#include "system/vzve9_firmware.h"

#include <algorithm>

namespace vzve9 {

namespace {

bool g_tickRunFlag = true;

// Where the clock is kept over power cycles, and the word counting minutes in use.
constexpr std::uint32_t RetainedMinutesInUse = 0;
// Starts right after the 32-bit minute count. The clock is stored as the raw bytes of ClockTime,
// so changing that struct changes the retained layout.
constexpr std::uint32_t RetainedClock = 4;

void saveClock(const ClockTime& clock) noexcept
{
    retainedWrite(RetainedClock, &clock, sizeof clock);
}

}   // namespace

bool tickRunFlag() noexcept
{
    return g_tickRunFlag;
}

void setTickRunFlag(bool set) noexcept
{
    g_tickRunFlag = set;
}

std::uint8_t monthLength(std::uint8_t month, std::uint8_t year) noexcept
{
    switch (month) {
    case 2:
        return year % 4 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

SystemState::SystemState() noexcept
{
    clockTimeClear(runningClock);
    clockReading = runningClock;
    // Starting equal keeps the first pass from counting a minute.
    lastCountedMinute = runningClock.minutes;
}

int SystemState::registerPeriodic(Output* channel, int period) noexcept
{
    if (periodicCount >= MaxPeriodic)
        return RegisterRefused;
    // The tick must not walk the table while the slot and the count disagree. The flag is set
    // again at the end whatever it was before.
    setTickRunFlag(false);
    periodicChannels[periodicCount] = channel;
    periods[periodicCount] = period;
    // smallestPeriod starts at 0, so the first entry has to replace it rather than be compared
    // with it.
    if (periodicCount == 0 || period < smallestPeriod)
        smallestPeriod = period;
    // A period of 0 counts as 1 here, while the slot keeps the 0.
    if (smallestPeriod == 0)
        smallestPeriod = 1;
    ++periodicCount;
    setTickRunFlag(true);
    return 0;
}

void SystemState::unregisterPeriodic(Output* channel) noexcept
{
    // The slot refilled from the end is not looked at again.
    for (int slot = 0; slot < periodicCount; ++slot) {
        if (periodicChannels[slot] != channel)
            continue;
        setTickRunFlag(false);
        const int last = periodicCount - 1;
        // The last entry fills the gap, so the table stays dense but its order can change.
        if (slot != last) {
            periodicChannels[slot] = periodicChannels[last];
            periods[slot] = periods[last];
        }
        periodicChannels[last] = nullptr;
        periods[last] = 0;
        --periodicCount;
        setTickRunFlag(true);
    }
    // Found afresh, since the removed entry may have been the smallest: of 4, 10 and 2, removing 2
    // leaves 4. An empty table gives NoPeriod.
    smallestPeriod = NoPeriod;
    for (int slot = 0; slot < periodicCount; ++slot)
        smallestPeriod = std::min(smallestPeriod, periods[slot]);
    if (smallestPeriod == 0)
        smallestPeriod = 1;
}

void SystemState::clockService() noexcept
{
    inputSampler.step(millisecondCounter, firmwareDataMgr());
    // While a reading is still waiting it is left untouched.
    if (!newReading) {
        // The plug-in's real-time clock reads as zero time.
        if (!clockSynced || runningClock.hundredths > 98)
            clockTimeClear(clockReading);
        newReading = 1;
    }
    // Tests for a difference, not an increase, so the step from 59 to 0 counts as well.
    if (lastCountedMinute != runningClock.minutes) {
        const std::uint32_t minutes = retainedRead(RetainedMinutesInUse) + 1;
        retainedWrite(RetainedMinutesInUse, &minutes, sizeof minutes);
        lastCountedMinute = runningClock.minutes;
    }
}

void SystemState::adjusted(bool save, bool minuteChanged) noexcept
{
    // Saved before the hundredths are cleared, so the retained copy holds the hundredths as they
    // were.
    if (save)
        saveClock(runningClock);
    clockSynced = 0;
    runningClock.hundredths = 0;
    // The new minute is marked as counted, otherwise clockService would add it to the minutes in
    // use.
    if (minuteChanged)
        lastCountedMinute = runningClock.minutes;
}

void SystemState::minuteUp() noexcept
{
    ClockTime& c = runningClock;
    // Carries into the hour but not the day: 23:59 becomes 00:00 on the same date.
    if (++c.minutes > 59) {
        c.minutes = 0;
        if (++c.hours > 23)
            c.hours = 0;
    }
    adjusted(true, true);
}

void SystemState::minuteUpOnly() noexcept
{
    if (++runningClock.minutes > 59)
        runningClock.minutes = 0;
    adjusted(true, true);
}

void SystemState::minuteDown() noexcept
{
    ClockTime& c = runningClock;
    if (c.minutes != 0) {
        --c.minutes;
    } else {
        // Borrows from the hour and leaves the date alone: 00:00 becomes 23:59.
        c.minutes = 59;
        c.hours = c.hours == 0 ? 23 : c.hours - 1;
    }
    adjusted(true, true);
}

void SystemState::minuteDownOnly() noexcept
{
    runningClock.minutes = runningClock.minutes == 0 ? 59 : runningClock.minutes - 1;
    adjusted(true, true);
}

void SystemState::hourUp() noexcept
{
    if (++runningClock.hours > 23)
        runningClock.hours = 0;
    adjusted(true, false);
}

void SystemState::hourDown() noexcept
{
    runningClock.hours = runningClock.hours == 0 ? 23 : runningClock.hours - 1;
    adjusted(true, false);
}

void SystemState::dayUp() noexcept
{
    ClockTime& c = runningClock;
    // Counted wider than a byte: a day of 255 passes the month's end instead of wrapping to 0.
    if (c.day + 1 > monthLength(c.month, c.year)) {
        // Day 31 of month 12 in year 99 becomes day 1 of month 1 in year 0.
        c.day = 1;
        if (c.month + 1 > 12) {
            c.month = 1;
            c.year = c.year + 1 > 99 ? 0 : c.year + 1;
        } else {
            ++c.month;
        }
    } else {
        ++c.day;
    }
    adjusted(false, false);
}

void SystemState::dayDown() noexcept
{
    ClockTime& c = runningClock;
    // Day 0 and month 0 (the zero date the plug-in's clock reads) count as reaching 0, so a
    // byte never wraps to 255.
    if (c.day <= 1) {
        if (c.month <= 1) {
            c.month = 12;
            c.year = c.year == 0 ? 99 : c.year - 1;
        } else {
            --c.month;
        }
        // The length is looked up after the month and year have changed: day 1 of month 3 in year
        // 24 goes back to day 29 of month 2.
        c.day = monthLength(c.month, c.year);
    } else {
        --c.day;
    }
    adjusted(false, false);
}

void SystemState::zeroSeconds() noexcept
{
    runningClock.seconds = 0;
    adjusted(true, false);
    runningClock.seconds = 1;
}

}   // namespace vzve9
