// The tick's clock against a step-by-step model of it: random clock readings, ticks and update
// passes in any order, and after each step the running clock, the flags and the phase as the
// model has them.
#include "firmware_fixture.h"

#include "channels/vzve9_output.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace vzve9;

using TickClock = FirmwareTest;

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
            if (subSecond > 995 && newReading) {
                if (reading.seconds != running.seconds) {
                    running = reading;
                    subSecond = 0;
                }
                newReading = false;
            }
        } else {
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
        running.hundredths = static_cast<std::uint8_t>(subSecond / 10);
        running.millisecondDigit = static_cast<std::uint8_t>(subSecond % 10);
    }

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
    std::mt19937 random(2026);
    for (int step = 0; step < 40000; ++step) {
        const unsigned what = random() % 1000;
        if (what < 3) {
            // The real-time clock gives a new reading.
            ClockTime reading;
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
        ASSERT_EQ(state.runningClock, model.running) << "step " << step;
        ASSERT_EQ(state.clockSynced != 0, model.synced) << "step " << step;
        ASSERT_EQ(state.newReading != 0, model.newReading) << "step " << step;
        ASSERT_EQ(state.clockReading, model.reading) << "step " << step;
        ASSERT_EQ(state.millisecondCounter, model.milliseconds);
        ASSERT_EQ(firmwareTickPhase(), model.phase);
        ASSERT_LE(state.runningClock.hundredths, 99);
        ASSERT_LE(state.runningClock.millisecondDigit, 9);
    }
    EXPECT_TRUE(model.synced);
}

// A periodic channel may leave the table from inside its own call, or take another with it:
// the walk stays inside the table and the ones left are still called.
class SelfRemoving final : public Output
{
public:
    SelfRemoving(SystemState& state, std::vector<int>& calls, int id, Output* alsoRemove = nullptr)
        : m_state(state), m_calls(calls), m_id(id), m_alsoRemove(alsoRemove)
    {
    }

    void setInteger(std::int32_t, std::uint32_t, std::uint16_t) noexcept override
    {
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
    SelfRemoving last(state, calls, 3);
    SelfRemoving middle(state, calls, 2);
    SelfRemoving first(state, calls, 1, &last);
    first.m_remove = true;
    ASSERT_EQ(state.registerPeriodic(&first, 1), 0);
    ASSERT_EQ(state.registerPeriodic(&middle, 1), 0);
    ASSERT_EQ(state.registerPeriodic(&last, 1), 0);
    ticks(5);   // one phase-1 pass at millisecond 1
    EXPECT_EQ(state.periodicCount, 1);
    EXPECT_EQ(state.periodicChannels[0], &middle);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), 1);
    EXPECT_TRUE(tickRunFlag());
    calls.clear();
    middle.m_remove = true;
    ticks(5);
    EXPECT_EQ(calls, std::vector<int>{2});
    EXPECT_EQ(state.periodicCount, 0);
    EXPECT_EQ(state.smallestPeriod, SystemState::NoPeriod);
    calls.clear();
    ticks(50);
    EXPECT_TRUE(calls.empty());
}

}   // namespace
