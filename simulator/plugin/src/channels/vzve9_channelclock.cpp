/*
 * Holds a borrowed pointer to the millisecond counter, so each read sees its present value.
 */
#include "channels/vzve9_channelclock.h"

namespace vzve9 {

namespace {

const std::uint32_t* g_counter = nullptr;

}   // namespace

void setChannelClock(const std::uint32_t* counter) noexcept
{
    g_counter = counter;
}

std::uint32_t channelClockNow() noexcept
{
    return g_counter ? *g_counter : 0;
}

}   // namespace vzve9
