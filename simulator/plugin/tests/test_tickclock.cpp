// The tick's clock against a step-by-step model of it: random clock readings, ticks and update
// passes in any order, and after each step the running clock, the flags and the phase as the
// model has them.
#include "firmware_fixture.h"

#include "channels/vzve9_output.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace vzve9;

using TickClock = FirmwareTest;

// Expected state after any mix of events. The sub-second count belongs to the model and not to a
// reading: a reading that is taken over replaces the running clock, restarts the count at 0, and
// then has its hundredths and millisecond digit overwritten from that count.
struct ClockModel
{
    int subSecond = 0;
    int phase = 0;
    bool synced = false;
    bool newReading = false;
    ClockTime reading;
    ClockTime running;
    std::uint32_t milliseconds = 0;

    void tick()
    {
        phase = (phase + 1) % 5;
        ++milliseconds;
        ++subSecond;
        if (synced) {
            // Once synced, a pending reading is left waiting until the count passes 995, so the
            // clock changes second near the end of one and not in the middle.
            if (subSecond > 995 && newReading) {
                // A reading with the same seconds is dropped without restarting the count. The
                // clock then runs on to 999 and stays there until a different second arrives.
                if (reading.seconds != running.seconds) {
                    running = reading;
                    subSecond = 0;
                }
                // Used up whether or not it was taken over, which lets the next update pass mark a
                // reading as pending again.
                newReading = false;
            }
        } else {
            // Before the first sync a reading is judged on the very next tick, without waiting for
            // the end of a second.
            if (newReading && reading.seconds != running.seconds) {
                running = reading;
                subSecond = 0;
                synced = true;
            }
            newReading = false;
        }
        // Held at 999 (before the first reading as well: the hundredths stop at 99).
        if (subSecond > 999)
            subSecond = 999;
        // A count of 347 gives 34 hundredths and the digit 7. This comes after any takeover, so
        // the reading's own hundredths do not survive the tick.
        running.hundredths = static_cast<std::uint8_t>(subSecond / 10);
        running.millisecondDigit = static_cast<std::uint8_t>(subSecond % 10);
    }

    // Stands for one update pass. With a reading still pending it does nothing. Otherwise it marks
    // one as pending, and clears the stored reading first if the clock is unsynced or its
    // hundredths stand at 99; in between, the old reading is simply offered again.
    void service()
    {
        if (!newReading) {
            if (!synced || running.hundredths > 98)
                clockTimeClear(reading);
            newReading = true;
        }
    }
};

TEST_F(TickClock, RandomReadingsTicksAndPassesFollowTheModel)
{
    ASSERT_TRUE(start());
    SystemState& state = *firmwareSystemState();
    ClockModel model;
    // A fixed seed, so a failing step number can be reproduced.
    std::mt19937 random(2026);
    for (int step = 0; step < 40000; ++step) {
        // Of a thousand draws three bring a reading, three an update pass and the rest a tick. The
        // clock therefore often runs for hundreds of ticks undisturbed and can reach its hold at
        // 999.
        const unsigned what = random() % 1000;
        if (what < 3) {
            // The real-time clock gives a new reading.
            ClockTime reading;
            // Three possible seconds make repeats of the running second frequent, which exercises
            // the branch that drops a reading.
            reading.seconds = static_cast<std::uint8_t>(random() % 3);
            reading.minutes = static_cast<std::uint8_t>(random() % 60);
            reading.hundredths = static_cast<std::uint8_t>(random() % 100);
            state.clockReading = reading;
            state.newReading = 1;
            model.reading = reading;
            model.newReading = true;
        } else if (what < 6) {
            update();
            model.service();
        } else {
            ticks(1);
            model.tick();
        }
        // Everything is compared after each step, so a failure names the step at which the two
        // parted and not a later effect of it.
        ASSERT_EQ(state.runningClock, model.running) << "step " << step;
        ASSERT_EQ(state.clockSynced != 0, model.synced) << "step " << step;
        ASSERT_EQ(state.newReading != 0, model.newReading) << "step " << step;
        ASSERT_EQ(state.clockReading, model.reading) << "step " << step;
        ASSERT_EQ(state.millisecondCounter, model.milliseconds);
        ASSERT_EQ(firmwareTickPhase(), model.phase);
        ASSERT_LE(state.runningClock.hundredths, 99);
        ASSERT_LE(state.runningClock.millisecondDigit, 9);
    }
    // Without this the run could pass while having exercised the unsynced branch alone.
    EXPECT_TRUE(model.synced);
}

// The screen-request latch against a model of its phase-2 passes: posts, latch openings and
// closings and inhibitions at random moments; the requested screen as the model has it.
TEST_F(TickClock, LatchFollowsItsModel)
{
    ASSERT_TRUE(start());
    SystemState& state = *firmwareSystemState();
    ScreenMgr& screens = *firmwareScreenMgr();
    int phase = 0;
    std::uint16_t posted = 0, latched = 0xFFFF, requested = 0;
    std::uint32_t counter = 0;
    bool enabled = true, inhibited = false;
    std::mt19937 random(74);
    for (int step = 0; step < 20000; ++step) {
        const unsigned what = random() % 100;
        if (what < 2) {
            // Posts start at 1 because 0 in postedScreen means that nothing is posted.
            posted = static_cast<std::uint16_t>(1 + random() % 300);
            state.postedScreen = posted;
        } else if (what < 3) {
            enabled = !enabled;
            enabled ? state.enableLatch() : state.disableLatch();
        } else if (what < 4) {
            inhibited = !inhibited;
            state.latchInhibited = inhibited ? 1 : 0;
        } else {
            ticks(1);
            phase = (phase + 1) % 5;
            // One tick in five does latch work. While the latch is closed or inhibited the post
            // and the count are both left as they stand, and carry on when it opens.
            if (phase == 2 && enabled && !inhibited) {
                if (posted != 0) {
                    // A post that arrives during a count replaces the latched screen and starts
                    // the count again from 1.
                    latched = posted;
                    counter = 1;
                    posted = 0;
                } else if (counter >= 1 && ++counter > 10) {
                    // The count is 1 on the pass that latches and reaches 11 ten passes later, so
                    // a screen is requested 50 ticks after it was latched if nothing interrupts.
                    // Zero means no count is running.
                    counter = 0;
                    requested = latched;
                }
            }
        }
        ASSERT_EQ(state.postedScreen, posted) << "step " << step;
        ASSERT_EQ(state.latchedScreen, latched) << "step " << step;
        ASSERT_EQ(state.latchCounter, counter) << "step " << step;
        ASSERT_EQ(screens.requestedScreen, requested) << "step " << step;
        // The request is left standing for a few steps on average, which also checks that ticks
        // alone do not clear it.
        if (requested != 0 && random() % 4 == 0) {
            // The update pass takes the request once; a screen load leaves the latch open.
            update();
            // The model reopens the latch for numbers up to SplashScreen; for higher ones it
            // expects the latch as it was.
            if (requested <= SplashScreen)
                enabled = true;
            requested = 0;
            ASSERT_EQ(screens.requestedScreen, 0) << "step " << step;
            ASSERT_EQ(state.latchEnabled != 0, enabled) << "step " << step;
        }
    }
}

// A periodic channel may leave the table from inside its own call, or take another with it:
// the walk stays inside the table and the ones left are still called.
class SelfRemoving final : public Output
{
public:
    // Keeps references to the state and the call list, so both must outlive the channel.
    // alsoRemove may be null.
    SelfRemoving(SystemState& state, std::vector<int>& calls, int id, Output* alsoRemove = nullptr)
        : m_state(state), m_calls(calls), m_id(id), m_alsoRemove(alsoRemove)
    {
    }

    void setInteger(std::int32_t, std::uint32_t, std::uint16_t) noexcept override
    {
        // Logged before leaving, so the call in which a channel removes itself is counted too.
        m_calls.push_back(m_id);
        if (m_remove) {
            m_state.unregisterPeriodic(this);
            if (m_alsoRemove)
                m_state.unregisterPeriodic(m_alsoRemove);
        }
    }

    bool setRecord(std::uint16_t, const void*) noexcept override { return false; }
    bool calculate() noexcept override { return false; }
    bool addConsumer(Output*, std::uint16_t, std::uint16_t) noexcept override { return false; }
    bool addGauge(Gauge*, std::uint16_t, std::uint16_t) noexcept override { return false; }
    bool init() noexcept override { return true; }
    void reserved() noexcept override {}
    void setData(const void*, std::uint32_t, std::uint16_t) noexcept override {}
    void setValue(double, std::uint32_t, std::uint16_t) noexcept override {}
    void setTime(const ClockTime*, std::uint32_t, std::uint16_t) noexcept override {}
    void prepare() noexcept override {}
    void detach() noexcept override {}
    bool evaluate() noexcept override { return true; }

    bool m_remove = false;

private:
    SystemState& m_state;
    std::vector<int>& m_calls;
    int m_id;
    Output* m_alsoRemove;
};

TEST_F(TickClock, PeriodicChannelsLeavingDuringTheirCall)
{
    ASSERT_TRUE(start());
    SystemState& state = *firmwareSystemState();
    std::vector<int> calls;
    // Built first because the first channel takes its address as the one to remove along with
    // itself.
    SelfRemoving last(state, calls, 3);
    SelfRemoving middle(state, calls, 2);
    SelfRemoving first(state, calls, 1, &last);
    first.m_remove = true;
    // Registration order is table order here: the channel that removes itself and the last one
    // sits in front of the one that stays.
    ASSERT_EQ(state.registerPeriodic(&first, 1), 0);
    ASSERT_EQ(state.registerPeriodic(&middle, 1), 0);
    ASSERT_EQ(state.registerPeriodic(&last, 1), 0);
    ticks(5);   // one phase-1 pass at millisecond 1
    EXPECT_EQ(state.periodicCount, 1);
    // The survivor has moved up from the second slot to the first, so the table is kept without
    // gaps.
    EXPECT_EQ(state.periodicChannels[0], &middle);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), 1);
    EXPECT_TRUE(tickRunFlag());
    calls.clear();
    middle.m_remove = true;
    ticks(5);
    // Exactly one call in five ticks, including the one in which the channel leaves.
    EXPECT_EQ(calls, std::vector<int>{2});
    EXPECT_EQ(state.periodicCount, 0);
    // An empty table has to put the smallest period back as well, not just the count.
    EXPECT_EQ(state.smallestPeriod, SystemState::NoPeriod);
    calls.clear();
    ticks(50);
    EXPECT_TRUE(calls.empty());
}

}   // namespace
