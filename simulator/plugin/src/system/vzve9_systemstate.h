// The firmware's record of time and scheduling: the clock reading and the running clock the
// tick advances, the millisecond counter that is the time base of every channel, the channels
// that want a periodic call, and the latch that turns posted screen requests into switches.
#pragma once

#include "base/vzve9_clocktime.h"
#include "system/vzve9_datamgr.h"

#include <cstdint>

namespace vzve9 {

class Output;

// The tick's run flag: phase 1 walks the periodic table only while it is set; a change of
// the table clears it for the duration. Set at load.
bool tickRunFlag() noexcept;
void setTickRunFlag(bool set) noexcept;

class SystemState
{
public:
    static constexpr int MaxPeriodic = 20;
    static constexpr int RegisterRefused = 0x82;
    static constexpr int NoPeriod = 0x7FFF;

    SystemState() noexcept;
    SystemState(const SystemState&) = delete;
    SystemState& operator=(const SystemState&) = delete;

    // 0, or RegisterRefused with nothing changed when all slots are used. Periods count 5 ms.
    int registerPeriodic(Output* channel, int period) noexcept;
    void unregisterPeriodic(Output* channel) noexcept;

    void enableLatch() noexcept { latchEnabled = 1; }
    void disableLatch() noexcept { latchEnabled = 0; }
    void leaveCritical() noexcept {}

    // Once per update pass: steps the input sampler, flags a fresh clock reading when none
    // waits, and counts the minutes in use.
    void clockService() noexcept;

    // The menu's clock setting. Each changes the running clock, saves it (the day operations
    // do not), clears the synced flag and the hundredths.
    void minuteUp() noexcept;
    void minuteUpOnly() noexcept;
    void minuteDown() noexcept;
    void minuteDownOnly() noexcept;
    void hourUp() noexcept;
    void hourDown() noexcept;
    void dayUp() noexcept;
    void dayDown() noexcept;
    // Saves the clock with seconds 0, then runs on from second 1.
    void zeroSeconds() noexcept;

    ClockTime clockReading;
    std::uint8_t latchEnabled = 0;
    std::uint8_t latchInhibited = 0;
    std::uint8_t clockSynced = 0;
    std::uint8_t newReading = 0;
    std::uint8_t setupChanged = 1;
    Output* periodicChannels[MaxPeriodic] = {};
    int periods[MaxPeriodic] = {};
    int periodicCount = 0;
    int smallestPeriod = 0;
    std::uint16_t latchedScreen = 0xFFFF;
    std::uint32_t latchCounter = 0;
    std::uint32_t millisecondCounter = 0;
    std::uint16_t postedScreen = 0;   // 0: none
    ClockTime runningClock;
    std::uint8_t lastCountedMinute = 0;
    InputSampler inputSampler;

private:
    void adjusted(bool save, bool minuteChanged) noexcept;
};

// Days of a month; February has 29 in the years divisible by 4, a month outside 1 to 12 has 31.
std::uint8_t monthLength(std::uint8_t month, std::uint8_t year) noexcept;

}   // namespace vzve9
