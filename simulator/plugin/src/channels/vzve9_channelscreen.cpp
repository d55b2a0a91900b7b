/*
 * Keeps a borrowed pointer to the screen number, so a screen change shows without another call.
 */
#include "channels/vzve9_channelscreen.h"

namespace vzve9 {

namespace {

const std::uint16_t* g_screen = nullptr;

}   // namespace

void setChannelScreen(const std::uint16_t* screen) noexcept
{
    g_screen = screen;
}

std::uint16_t channelScreenNow() noexcept
{
    return g_screen ? *g_screen : 0;
}

}   // namespace vzve9
