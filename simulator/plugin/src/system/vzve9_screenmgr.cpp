#include "system/vzve9_screenmgr.h"

#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_systemstate.h"

namespace vzve9 {

ScreenMgr::ScreenMgr(SystemState& state) noexcept : m_state(state)
{
    m_state.enableLatch();
}

void ScreenMgr::drawStep() noexcept
{
    lcd_composite();
    ++framesPresented;
}

void ScreenMgr::takeScreenRequest() noexcept
{
    if (requestedScreen == 0)
        return;
    const int screen = requestedScreen;
    requestedScreen = 0;
    status(0, screen);
}

int ScreenMgr::status(int code, int kind) noexcept
{
    if (code == 0) {
        loadScreen(kind);
        abortFlag = 1;
    }
    return 0;
}

void ScreenMgr::loadScreen(int screen) noexcept
{
    if (screen < 0 || screen > SplashScreen)
        return;
    m_state.disableLatch();
    currentScreen = static_cast<std::uint16_t>(screen);
    m_state.enableLatch();
}

}   // namespace vzve9
