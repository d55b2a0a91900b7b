#include "firmware_fixture.h"

#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_output.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_standins.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vzve9;

constexpr std::uint32_t WhitePixel = 0xFFFFFFFF;
constexpr std::uint32_t BlackPixel = 0xFF000000;

// A channel that records what the spine calls, into a log shared by several of them.
class RecordingChannel : public Output
{
public:
    RecordingChannel(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    bool raiseAbortOnCalculate = false;
    std::vector<std::uint32_t> periodicTimes;

    bool setRecord(std::uint16_t, const void*) noexcept override { return false; }
    bool calculate() noexcept override
    {
        m_log.push_back("calculate " + m_name);
        if (raiseAbortOnCalculate) {
            raiseAbortOnCalculate = false;
            firmwareScreenMgr()->abortFlag = 1;
        }
        return true;
    }
    bool addConsumer(Output*, std::uint16_t, std::uint16_t) noexcept override { return false; }
    bool addGauge(Gauge*, std::uint16_t, std::uint16_t) noexcept override { return false; }
    bool init() noexcept override { return true; }
    void reserved() noexcept override {}
    void setData(const void*, std::uint32_t, std::uint16_t) noexcept override {}
    void setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept override
    {
        if (value == 0 && rid == 0)
            periodicTimes.push_back(time);
    }
    void setValue(double, std::uint32_t, std::uint16_t) noexcept override {}
    void setTime(const ClockTime*, std::uint32_t, std::uint16_t) noexcept override {}
    void prepare() noexcept override { m_log.push_back("prepare " + m_name); }
    void detach() noexcept override {}
    bool evaluate() noexcept override { return true; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

using FirmwareSpine = FirmwareTest;

TEST_F(FirmwareSpine, TicksBeforeBootChangeNothing)
{
    ticks(7);
    EXPECT_EQ(firmwareSystemState(), nullptr);
    EXPECT_EQ(firmwareTickPhase(), 0);
    update();
    EXPECT_EQ(fake.presents(), 0u);
}

TEST_F(FirmwareSpine, BootSetsUpTheLayersAndEveryManager)
{
    ASSERT_TRUE(start());
    for (std::uint8_t n : {0, 2, 3}) {
        const LcdLayer& layer = lcd_layer(n);
        EXPECT_NE(layer.buffer, nullptr);
        EXPECT_EQ(layer.width, 800);
        EXPECT_EQ(layer.height, 480);
        EXPECT_EQ(layer.stride, 2400);
        EXPECT_EQ(layer.enabled, 1);
    }
    EXPECT_EQ(lcd_layer(1).buffer, nullptr);
    EXPECT_EQ(lcd_layer(0).keyEnabled, 0);
    for (std::uint8_t n : {2, 3}) {
        EXPECT_EQ(lcd_layer(n).keyEnabled, 1);
        EXPECT_EQ(lcd_layer(n).keyColour, 0u);
        EXPECT_EQ(lcd_layer(n).keyMask, 0xFFFFFFu);
    }
    EXPECT_NE(lcd_layer(2).buffer, lcd_layer(3).buffer);
    EXPECT_EQ(lcd_current_layer_index(), 3);   // the back buffer while the flip flag is 0
    EXPECT_EQ(lcd_target_purpose(), LcdTargetBackBuffer);

    EXPECT_NE(firmwareFlashDevice(), nullptr);
    EXPECT_NE(firmwareDataMgr(), nullptr);
    EXPECT_NE(firmwareLogMemory(), nullptr);
    ASSERT_NE(firmwareOutputMgr(), nullptr);
    ASSERT_NE(firmwareScreenMgr(), nullptr);
    const OutputMgr& outputs = *firmwareOutputMgr();
    EXPECT_EQ(outputs.nextRetainedSlot, 3209u);
    EXPECT_EQ(outputs.channelCount(), 0u);
    EXPECT_EQ(firmwareOutputMgr()->dataSource().type, 0u);   // no setup: no serial source
    // No setup connection names a CAN bus: both stay disabled and flagged so.
    for (std::size_t bus = 0; bus < 2; ++bus) {
        EXPECT_EQ(firmwareOutputMgr()->canBusManager().bus(bus).enabled, 0);
        EXPECT_EQ(firmwareOutputMgr()->canBusManager().bus(bus).status, CanBusManager::StatusDisabled);
    }
    EXPECT_EQ(firmwareSystemState()->latchEnabled, 1);   // opened by the screen manager
}

TEST_F(FirmwareSpine, SplashAndCompositeReachTheHostFrame)
{
    fake.fillFrame(0x00ABCDEF);
    ASSERT_TRUE(start());
    // The layers as the boot leaves them; the first draw step clears layer 0 for the screen.
    lcd_composite();
    ASSERT_EQ(fake.presents(), 1u);
    bool nameShows = false, noticeShows = false;
    for (std::uint32_t y = 0; y < 480; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            const std::uint32_t p = fake.pixel(x, y);
            ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;
            const bool nameBand = y >= 32 && y <= 45 && x >= 336 && x <= 463;
            const bool noticeBand = y >= 5 && y <= 18;
            // The screen manager's status text without a setup.
            if (p == 0xFFFFFF00u && y >= 64 && y <= 77 && x >= 348 && x <= 451)
                continue;
            if (p == WhitePixel) {
                ASSERT_TRUE(nameBand || noticeBand) << x << "," << y;
                nameShows |= nameBand;
                noticeShows |= noticeBand;
            } else {
                ASSERT_EQ(p, BlackPixel) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(nameShows);
    EXPECT_TRUE(noticeShows);
    EXPECT_EQ(fake.pixel(800, 0), 0x00ABCDEFu);   // outside the display area
}

TEST_F(FirmwareSpine, FivePhasesInTurnAndEveryTickCounted)
{
    ASSERT_TRUE(start());
    const std::uint8_t phases[] = {1, 2, 3, 4, 0, 1};
    for (std::uint8_t phase : phases) {
        ticks(1);
        EXPECT_EQ(firmwareTickPhase(), phase);
    }
    EXPECT_EQ(firmwareSystemState()->millisecondCounter, 6u);
    // Phase 3 reset the switch record at millisecond 3.
    const std::array<std::uint32_t, 6> reset{0, 0, 0, 0, 0, 3};
    EXPECT_EQ(firmwareDataMgr()->switchRecord, reset);
    firmwareDataMgr()->switchRecord[0] = 9;
    ticks(1);
    EXPECT_EQ(firmwareDataMgr()->switchRecord[0], 9u);
    ticks(1);   // millisecond 8: phase 3 again
    EXPECT_EQ(firmwareDataMgr()->switchRecord[0], 0u);
    EXPECT_EQ(firmwareDataMgr()->switchRecord[5], 8u);
}

TEST_F(FirmwareSpine, ChannelsReadTheMillisecondCounterWhileBooted)
{
    EXPECT_EQ(channelClockNow(), 0u);
    ASSERT_TRUE(start());
    ticks(6);
    EXPECT_EQ(channelClockNow(), 6u);
    ticks(1);
    EXPECT_EQ(channelClockNow(), firmwareSystemState()->millisecondCounter);
    FirmwareShutdown();
    EXPECT_EQ(channelClockNow(), 0u);
}

TEST_F(FirmwareSpine, PeriodicChannelsAreCalledOnTheirPeriod)
{
    ASSERT_TRUE(start());
    std::vector<std::string> log;
    RecordingChannel every10ms("a", log), every5ms("b", log);
    SystemState& state = *firmwareSystemState();
    state.registerPeriodic(&every10ms, 2);
    ticks(25);
    // Phase 1 runs at 1, 6, 11, 16, 21; the period of 2 x 5 ms takes those where ms / 5 is even.
    EXPECT_EQ(every10ms.periodicTimes, (std::vector<std::uint32_t>{1, 11, 21}));
    state.registerPeriodic(&every5ms, 1);
    ticks(10);
    EXPECT_EQ(every5ms.periodicTimes, (std::vector<std::uint32_t>{26, 31}));
    EXPECT_EQ(every10ms.periodicTimes.back(), 31u);

    setTickRunFlag(false);
    ticks(10);
    EXPECT_EQ(every5ms.periodicTimes.size(), 2u);
    setTickRunFlag(true);
    state.unregisterPeriodic(&every5ms);
    state.unregisterPeriodic(&every10ms);
}

TEST_F(FirmwareSpine, PostedScreenIsRequestedOnTheTenthPhaseTwoPassAfterTheLatch)
{
    ASSERT_TRUE(start());
    SystemState& state = *firmwareSystemState();
    ScreenMgr& screens = *firmwareScreenMgr();
    state.postedScreen = 7;
    ticks(2);   // millisecond 2 is the first phase-2 pass
    EXPECT_EQ(state.latchedScreen, 7);
    EXPECT_EQ(state.latchCounter, 1u);
    EXPECT_EQ(state.postedScreen, 0);
    ticks(49);   // millisecond 51: nine further phase-2 passes
    EXPECT_EQ(screens.requestedScreen, 0);
    ticks(1);   // millisecond 52
    EXPECT_EQ(screens.requestedScreen, 7);
    EXPECT_EQ(state.latchCounter, 0u);

    update();
    EXPECT_EQ(screens.requestedScreen, 0);
    EXPECT_EQ(screens.currentScreen, 7);
    EXPECT_EQ(screens.abortFlag, 1);
}

TEST_F(FirmwareSpine, SecondPostRestartsTheLatch)
{
    ASSERT_TRUE(start());
    SystemState& state = *firmwareSystemState();
    ScreenMgr& screens = *firmwareScreenMgr();
    state.postedScreen = 7;
    ticks(30);
    state.postedScreen = 9;   // latched at millisecond 32
    ticks(22);
    EXPECT_EQ(screens.requestedScreen, 0);
    EXPECT_EQ(state.latchedScreen, 9);
    ticks(29);   // millisecond 81
    EXPECT_EQ(screens.requestedScreen, 0);
    ticks(1);
    EXPECT_EQ(screens.requestedScreen, 9);
}

TEST_F(FirmwareSpine, ClosedOrInhibitedLatchTakesNothing)
{
    ASSERT_TRUE(start());
    SystemState& state = *firmwareSystemState();
    state.disableLatch();
    state.postedScreen = 4;
    ticks(60);
    EXPECT_EQ(state.postedScreen, 4);
    state.enableLatch();
    state.latchInhibited = 1;
    ticks(60);
    EXPECT_EQ(state.postedScreen, 4);
    EXPECT_EQ(firmwareScreenMgr()->requestedScreen, 0);
}

TEST_F(FirmwareSpine, RequestsAboveTheSplashScreenAreIgnored)
{
    ASSERT_TRUE(start());
    ScreenMgr& screens = *firmwareScreenMgr();
    screens.requestedScreen = 254;
    update();
    EXPECT_EQ(screens.currentScreen, 0);
    EXPECT_EQ(screens.requestedScreen, 0);
    screens.requestedScreen = SplashScreen;
    update();
    EXPECT_EQ(screens.currentScreen, SplashScreen);
}

TEST_F(FirmwareSpine, HundredthsCountBeforeTheClockIsSyncedAndStopAt99)
{
    ASSERT_TRUE(start());
    const SystemState& state = *firmwareSystemState();
    ticks(123);
    EXPECT_EQ(state.runningClock.hundredths, 12);
    EXPECT_EQ(state.runningClock.millisecondDigit, 3);
    ticks(2000);
    EXPECT_EQ(state.clockSynced, 0);
    EXPECT_EQ(state.runningClock.hundredths, 99);
    EXPECT_EQ(state.runningClock.millisecondDigit, 9);
}

TEST_F(FirmwareSpine, SyncedClockNeverShowsMoreThan999Milliseconds)
{
    ASSERT_TRUE(start());
    SystemState& state = *firmwareSystemState();
    state.clockReading.seconds = 5;
    state.newReading = 1;
    ticks(1);
    ASSERT_EQ(state.clockSynced, 1);
    EXPECT_EQ(state.runningClock.seconds, 5);
    EXPECT_EQ(state.runningClock.hundredths, 0);
    EXPECT_EQ(state.runningClock.millisecondDigit, 0);
    int resyncs = 0;
    for (int event = 0; event < 300; ++event) {
        for (int t = 0; t < 17; ++t) {
            const std::uint8_t seconds = state.runningClock.seconds;
            ticks(1);
            resyncs += state.runningClock.seconds != seconds;
            ASSERT_LE(state.runningClock.hundredths * 10 + state.runningClock.millisecondDigit, 999);
        }
        update();
    }
    EXPECT_GT(resyncs, 0);   // the zero reading of the plug-in's clock is taken over
}

TEST_F(FirmwareSpine, AbortFlagEndsTheChannelPass)
{
    ASSERT_TRUE(start());
    std::vector<std::string> log;
    auto a = std::make_unique<RecordingChannel>("a", log);
    auto b = std::make_unique<RecordingChannel>("b", log);
    auto c = std::make_unique<RecordingChannel>("c", log);
    b->raiseAbortOnCalculate = true;
    OutputMgr& outputs = *firmwareOutputMgr();
    ASSERT_TRUE(outputs.appendChannel(std::move(a)));
    ASSERT_TRUE(outputs.appendChannel(std::move(b)));
    ASSERT_TRUE(outputs.appendChannel(std::move(c)));
    EXPECT_FALSE(outputs.appendChannel(nullptr));
    update();
    EXPECT_EQ(log, (std::vector<std::string>{"prepare a", "prepare b", "prepare c", "calculate a", "calculate b"}));
    EXPECT_EQ(firmwareScreenMgr()->abortFlag, 0);
    log.clear();
    update();
    EXPECT_EQ(log, (std::vector<std::string>{"prepare a", "prepare b", "prepare c", "calculate a", "calculate b",
                                             "calculate c"}));
}

TEST_F(FirmwareSpine, EveryThirdUpdateComposes)
{
    ASSERT_TRUE(start());
    update();
    update();
    fake.timerEvent(plugin, 35);
    EXPECT_EQ(fake.presents(), 1u);
    EXPECT_EQ(firmwareScreenMgr()->framesPresented, 1u);
    EXPECT_EQ(firmwareSystemState()->millisecondCounter, 20u);   // at most 20 ticks per event
    for (int i = 0; i < 4; ++i)
        update();
    EXPECT_EQ(fake.presents(), 3u);
    EXPECT_EQ(firmwareScreenMgr()->framesPresented, 3u);
}

TEST_F(FirmwareSpine, MissingFrameOrNarrowStrideComposesNothing)
{
    ASSERT_TRUE(start());
    fake.setFrameMissing(true);
    update();
    fake.setFrameMissing(false);
    fake.setStride(640);
    update();
    EXPECT_EQ(fake.presents(), 0u);
    for (std::uint32_t i = 0; i < 640 * 720; ++i)
        ASSERT_EQ(fake.frame()[i], 0u);
}

TEST_F(FirmwareSpine, SecondStartBootsAfresh)
{
    ASSERT_TRUE(start());
    ticks(33);
    firmwareSystemState()->postedScreen = 3;
    lcd_select_layer(0);
    lcd_layer_set_key(0, 0, 0x123456, 0xFF);
    lcd_set_flip_flag(1);
    std::vector<std::string> log;
    ASSERT_TRUE(firmwareOutputMgr()->appendChannel(std::make_unique<RecordingChannel>("old", log)));

    ASSERT_TRUE(start());
    EXPECT_EQ(firmwareSystemState()->millisecondCounter, 0u);
    EXPECT_EQ(firmwareSystemState()->postedScreen, 0);
    EXPECT_EQ(firmwareOutputMgr()->channelCount(), 0u);
    EXPECT_EQ(firmwareTickPhase(), 0);
    EXPECT_EQ(lcd_layer(0).keyEnabled, 0);
    EXPECT_EQ(lcd_current_layer_index(), 3);   // the flip flag is back at 0
    ticks(1);
    EXPECT_EQ(firmwareTickPhase(), 1);
    update();
    EXPECT_EQ(fake.pixel(336, 32) >> 24, 0xFFu);
}

TEST_F(FirmwareSpine, StartThroughTheHostsSequence)
{
    EXPECT_TRUE(fake.startSimulation(plugin));
    EXPECT_TRUE(fake.canIsrMode(plugin));   // the plug-in leaves code 8006 unanswered
    EXPECT_EQ(fake.presents(), 1u);
    EXPECT_EQ(firmwareSystemState()->millisecondCounter, 1u);
}

}   // namespace
