/*
 * Owns the firmware's managers in one process-wide set and drives them from three entry points.
 * The boot draws the splash, creates the managers in a chain where later steps rely on earlier
 * ones, then shares pointers to them with the channel and text code. The tick advances the
 * millisecond counter and the running clock and does one phase's work, while the update pass runs
 * the channels and then the gauges and the drawing. Tick and update meet in the shared SystemState
 * and in the screen manager's requestedScreen. Shutdown withdraws the pointers the boot shared
 * before it destroys their targets.
 */
#include "system/vzve9_firmware.h"

#include "can/vzve9_cansim.h"
#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_channelscreen.h"
#include "channels/vzve9_channelsystem.h"
#include "channels/vzve9_output.h"
#include "channels/vzve9_setupidentity.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_backlight.h"
#include "system/vzve9_channelbridge.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_eventmgr.h"
#include "system/vzve9_flashdevice.h"
#include "system/vzve9_logmemory.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_setupreader.h"
#include "system/vzve9_standins.h"
#include "system/vzve9_systemstate.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;
constexpr int TickPhases = 5;
constexpr std::int16_t LastSubSecond = 999;
// Phase 2 passes after the latch took a screen before the screen is requested (50 ms).
constexpr std::uint32_t LatchPasses = 10;

constexpr std::size_t LayerBytes = std::size_t{LcdDisplayWidth} * LcdDisplayHeight * LcdBytesPerPixel;
// The static pixel buffers of layers 0, 2 and 3.
std::uint8_t g_staticLayer[LayerBytes];
std::uint8_t g_dynamicLayerA[LayerBytes];
std::uint8_t g_dynamicLayerB[LayerBytes];

// Members in the boot's order of creation; destruction runs in reverse.
struct Managers
{
    std::unique_ptr<FlashDevice> flash;
    std::unique_ptr<Backlight> backlight;
    std::unique_ptr<RgbLedController> rgbLeds;
    std::unique_ptr<GraphicsContext> graphics;
    std::unique_ptr<DataMgr> data;
    std::unique_ptr<FontManager> fonts;
    std::unique_ptr<OutputMgr> outputs;
    std::unique_ptr<LogMemory> log;
    std::unique_ptr<SystemChannelBridge> bridge;
    std::unique_ptr<ScreenMgr> screens;

    void clear() noexcept
    {
        // Users go before what they were built on: screens and bridge use the outputs' system
        // state, and the log uses the flash, the data manager and the outputs. After a failed boot
        // some members are still null, and resetting those does nothing.
        screens.reset();
        bridge.reset();
        // The lap timer belongs to outputs and outlives the log here, so its pointer to the log
        // has to be cleared first.
        if (outputs)
            outputs->lapTimer().setLogMemory(nullptr);
        log.reset();
        outputs.reset();
        fonts.reset();
        data.reset();
        graphics.reset();
        rgbLeds.reset();
        backlight.reset();
        flash.reset();
    }
};

Managers g_managers;
std::uint8_t g_phase = 0;
// Milliseconds into the running second; alignClock keeps it from passing 999.
std::int16_t g_subSecond = 0;

// Returns false when there is no memory for the object, leaving the slot null. Only that
// allocation is covered: an exception from the constructor would end the program, as the function
// is noexcept.
template <typename T, typename... Args>
bool create(std::unique_ptr<T>& slot, Args&&... args) noexcept
{
    slot.reset(new (std::nothrow) T(std::forward<Args>(args)...));
    return slot != nullptr;
}

// Fits the clock readings, which carry whole seconds, to the millisecond count, so that the count
// restarts where the reading's second changes.
void alignClock(SystemState& state) noexcept
{
    if (state.clockSynced) {
        // Once synced, a reading stays pending until the count reaches 996. If its second is still
        // the running one, it is dropped and the next reading is awaited. A count that runs ahead
        // waits at 999 for the new second; one that lags may be set back to 0 from, say, 997.
        if (g_subSecond > 995 && state.newReading) {
            if (state.clockReading.seconds != state.runningClock.seconds) {
                state.runningClock = state.clockReading;
                g_subSecond = 0;
            }
            state.newReading = 0;
        }
    } else {
        // Before the first sync a changed second is accepted at any point of the count, because
        // nothing yet ties the count to the readings.
        if (state.newReading && state.clockReading.seconds != state.runningClock.seconds) {
            state.runningClock = state.clockReading;
            g_subSecond = 0;
            state.clockSynced = 1;
        }
        state.newReading = 0;
    }
    // Held in both states: before the first reading the hundredths still count, but never
    // past 99.
    if (g_subSecond > LastSubSecond)
        g_subSecond = LastSubSecond;
}

// Calls every periodic channel at the smallest period, with the current time.
void runPeriodic(SystemState& state) noexcept
{
    if (!tickRunFlag() || state.periodicCount == 0)
        return;
    const std::uint32_t now = state.millisecondCounter;
    // Phase 1 comes every 5 ms, so the quotient grows by one from run to run and smallestPeriod
    // counts in steps of 5 ms: a value of 4 lets every fourth run through, one each 20 ms. It must
    // not be 0 once a periodic channel exists.
    if ((now / 5) % static_cast<std::uint32_t>(state.smallestPeriod) != 0)
        return;
    for (int slot = 0; slot < state.periodicCount; ++slot)
        state.periodicChannels[slot]->setInteger(0, now, 0);
}

// Delays a posted screen before requesting it. While the latch is disabled or inhibited, a post
// stays pending and a running count stands still.
void runLatch(SystemState& state) noexcept
{
    if (!state.latchEnabled || state.latchInhibited)
        return;
    // Screen 0 means nothing is posted. A post during the wait replaces the latched screen and
    // starts the count again, so of several quick posts only the last is requested.
    if (state.postedScreen != 0) {
        state.latchedScreen = state.postedScreen;
        state.latchCounter = 1;
        state.postedScreen = 0;
    } else if (state.latchCounter >= 1) {
        // The count starts at 1, so the tenth pass after the latch brings it to 11 and makes the
        // request; 0 then marks the latch idle.
        if (++state.latchCounter > LatchPasses) {
            state.latchCounter = 0;
            if (g_managers.screens)
                g_managers.screens->requestedScreen = state.latchedScreen;
        }
    }
}

}   // namespace

// Also works with nothing booted or with a boot that stopped halfway, and FirmwareBoot relies on
// both.
void FirmwareShutdown() noexcept
{
    // The counter, the current screen and the setup's identity go with the managers that own them.
    setChannelClock(nullptr);
    setChannelScreen(nullptr);
    setChannelSetupIdentity({});
    setChannelDataManager(nullptr, nullptr, 0);
    setChannelSystem(nullptr);
    setGraphicsContext(nullptr);
    setFontManager(nullptr);
    g_managers.clear();
    setEventsChannelMaker(nullptr);
    SetupFileReader::resetProcessState();
    forgetChannelPointers();
    setCanRxHandler(nullptr);
    lcd_reset_state();
    setBackgroundColour(0);
    g_phase = 0;
    g_subSecond = 0;
    setTickRunFlag(true);
}

bool FirmwareBoot() noexcept
{
    FirmwareShutdown();

    // The layers start black, as at load, whatever an earlier run left in them.
    std::memset(g_staticLayer, 0, sizeof g_staticLayer);
    std::memset(g_dynamicLayerA, 0, sizeof g_dynamicLayerA);
    std::memset(g_dynamicLayerB, 0, sizeof g_dynamicLayerB);
    lcd_layers_reset();
    lcd_layer_setup(0, g_staticLayer, 24, 0, 0, LcdDisplayWidth, LcdDisplayHeight);
    lcd_select_layer(0);
    lcd_draw_text(SplashNoticeRow, FirmwareNotice, White);
    char name[32];
    // The two texts and the space take 16 characters; a result longer than 31 would be cut.
    std::snprintf(name, sizeof name, "%s %s", FirmwareDisplayName, FirmwareVersion);
    lcd_draw_text(SplashNameRow, name, White);
    lcd_layer_setup(2, g_dynamicLayerA, 24, 0, 0, LcdDisplayWidth, LcdDisplayHeight);
    lcd_layer_setup(3, g_dynamicLayerB, 24, 0, 0, LcdDisplayWidth, LcdDisplayHeight);
    lcd_layer_set_key(2, 0, Black, 0xFFFFFF);
    lcd_layer_set_key(3, 0, Black, 0xFFFFFF);

    Managers& m = g_managers;
    // Set before the output and screen managers are created, so it is in place for any channel
    // made along with them.
    setEventsChannelMaker([](std::uint16_t index) noexcept {
        return std::unique_ptr<Output>(new (std::nothrow) EventMgr("", index));
    });
    // The text fonts reach these two process-wide; the screen manager registers the fonts.
    auto shareText = [] {
        setGraphicsContext(g_managers.graphics.get());
        setFontManager(g_managers.fonts.get());
        return true;
    };
    // The system value and clock channels, screen 0's among them, register as the screens load;
    // the display has no speed input table.
    // The backlight's level sets the LED brightness; the controller is made after it.
    auto handLeds = [] {
        g_managers.backlight->setLeds(g_managers.rgbLeds.get());
        return true;
    };
    auto shareSystem = [] {
        setChannelSystem(g_managers.bridge.get());
        return true;
    };
    // The lap timer is built before the log memory and marks its laps there once it exists.
    auto shareLog = [] {
        g_managers.outputs->lapTimer().setLogMemory(g_managers.log.get());
        return true;
    };
    // The chain stops at the first failure, so an operand may dereference managers made to its
    // left, as the log does with flash and outputs. The sharing lambdas return true only to fit
    // into it; moving one ahead of its managers would pass on null.
    const bool created = create(m.flash) && create(m.backlight) && create(m.rgbLeds) && create(m.graphics)
                         && handLeds() && create(m.data) && create(m.fonts) && shareText()
                         && (m.outputs = OutputMgr::create()) != nullptr
                         && create(m.log, *m.flash, m.data.get(), &m.outputs->dataSource(), m.outputs->systemState())
                         && shareLog()
                         && create(m.bridge, m.outputs->systemState(), m.data.get(), &m.outputs->dataSource(),
                                   m.log.get(), nullptr, &m.outputs->lapTimer())
                         && shareSystem()
                         && (m.screens = ScreenMgr::create(m.outputs->systemState(), *m.outputs)) != nullptr;
    if (!created) {
        FirmwareShutdown();
        return false;
    }
    // Channels that stamp results with the present moment or watch the screen read the firmware's,
    // and the display-information texts show the loaded setup's identity.
    setChannelClock(&m.outputs->systemState().millisecondCounter);
    // CAN channels log into the data manager's values and byte rows.
    setChannelDataManager(m.data.get(), m.data->canByteRows[0].data(), DataMgr::CanByteRows);
    // The address is shared, not the number, so readers follow each screen change; shutdown must
    // clear it before the screen manager goes.
    setChannelScreen(&m.screens->currentScreen);
    setChannelSetupIdentity({m.screens->fileName, m.screens->setupName, &m.screens->setupVersionMajor,
                             &m.screens->setupVersionMinor});
    // A false result here leaves all managers standing, unlike a failed creation.
    return lcd_select_back_buffer();
}

void FirmwareTick() noexcept
{
    SystemState* state = firmwareSystemState();
    // A state also proves that outputs exists, which the CAN calls below depend on; log and data
    // are tested separately.
    if (!state)
        return;
    Managers& m = g_managers;
    // Advanced before use, so the first tick after a boot runs phase 1. Phase 0 has no work of its
    // own.
    g_phase = static_cast<std::uint8_t>((g_phase + 1) % TickPhases);
    ++state->millisecondCounter;
    ++g_subSecond;
    alignClock(*state);
    // A count of 437 gives 43 hundredths and the digit 7.
    state->runningClock.hundredths = static_cast<std::uint8_t>(g_subSecond / 10);
    state->runningClock.millisecondDigit = static_cast<std::uint8_t>(g_subSecond % 10);
    const std::uint32_t now = state->millisecondCounter;
    if (m.log)
        m.log->tick(now);
    CanBusManager& can = m.outputs->canBusManager();
    // Drained on each tick, whereas transmitSchedule runs only in phase 1, every 5 ms.
    can.transmitDrain(now);
    switch (g_phase) {
    case 1:
        runPeriodic(*state);
        can.transmitSchedule(now);
        break;
    case 2:
        runLatch(*state);
        break;
    case 3:
        if (m.data)
            m.data->resetSwitchRecord(now);
        break;
    case 4:
        can.pollStatus();
        break;
    default:
        break;
    }
}

void FirmwareUpdate() noexcept
{
    Managers& m = g_managers;
    if (!m.outputs || !m.screens)
        return;
    SystemState& state = m.outputs->systemState();
    state.clockService();
    // Channels run before the gauges tick and draw, so the display shows this pass's results.
    m.outputs->channelPass(m.screens.get());
    m.screens->gaugeList().tickAll(state.millisecondCounter);
    m.screens->drawStep();
    m.outputs->canBusManager().updateStatusFlags();
    // Taken after drawStep, so a request the latch has made waits until this pass has drawn.
    m.screens->takeScreenRequest();
    if (m.log)
        m.log->flushPass();
}

// This and the following getters lend pointers; the next boot or shutdown ends their validity.
FlashDevice* firmwareFlashDevice() noexcept
{
    return g_managers.flash.get();
}

Backlight* firmwareBacklight() noexcept
{
    return g_managers.backlight.get();
}

RgbLedController* firmwareRgbLeds() noexcept
{
    return g_managers.rgbLeds.get();
}

// GaugeList::create returns this manager for its type code without owning it, so it survives the
// removal of a screen.
DataMgr* firmwareDataMgr() noexcept
{
    return g_managers.data.get();
}

OutputMgr* firmwareOutputMgr() noexcept
{
    return g_managers.outputs.get();
}

SystemState* firmwareSystemState() noexcept
{
    return g_managers.outputs ? &g_managers.outputs->systemState() : nullptr;
}

LogMemory* firmwareLogMemory() noexcept
{
    return g_managers.log.get();
}

ScreenMgr* firmwareScreenMgr() noexcept
{
    return g_managers.screens.get();
}

std::uint8_t firmwareTickPhase() noexcept
{
    return g_phase;
}

}   // namespace vzve9
