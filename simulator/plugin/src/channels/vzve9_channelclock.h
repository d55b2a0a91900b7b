// The firmware millisecond counter as the channels read it. The counter belongs to the
// system state, above this folder; the kinds that stamp a result with the present moment
// read it through the counter the firmware hands over here at boot.
#pragma once

#include <cstdint>

namespace vzve9 {

// The counter to read from now on; null forgets it. The caller keeps it alive while set.
void setChannelClock(const std::uint32_t* counter) noexcept;
// The counter's value, 0 while none is set.
std::uint32_t channelClockNow() noexcept;

}   // namespace vzve9
