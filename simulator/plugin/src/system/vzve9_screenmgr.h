// The screen manager as far as the update pass and the tick's latch reach it so far: the
// requested screen, the abort flag of the channel pass, and a draw step that composes the
// layers once per pass. Loading screens and drawing gauges come with the gauges.
#pragma once

#include "system/vzve9_standins.h"

#include <cstdint>

namespace vzve9 {

class SystemState;

constexpr std::uint16_t SplashScreen = 253;

class ScreenMgr
{
public:
    // Opens the screen-request latch of the system state.
    explicit ScreenMgr(SystemState& state) noexcept;
    ScreenMgr(const ScreenMgr&) = delete;
    ScreenMgr& operator=(const ScreenMgr&) = delete;

    GaugeList& gaugeList() noexcept { return m_gauges; }

    void drawStep() noexcept;
    // A requested screen is taken once: the request is cleared and the screen loaded.
    void takeScreenRequest() noexcept;
    // Code 0 loads the screen numbered kind and raises the abort flag.
    int status(int code, int kind) noexcept;

    std::uint16_t currentScreen = 0;
    std::uint8_t abortFlag = 0;
    std::uint16_t requestedScreen = 0;   // 0: none
    std::uint32_t framesPresented = 0;

private:
    void loadScreen(int screen) noexcept;

    SystemState& m_state;
    GaugeList m_gauges;
};

}   // namespace vzve9
