// The screen the display shows, as the channels read it. The screen manager sits above this
// folder; the firmware hands its current screen number over here at boot, as it does the
// millisecond counter.
#pragma once

#include <cstdint>

namespace vzve9 {

// The screen number to read from now on; null forgets it. The caller keeps it alive while set.
void setChannelScreen(const std::uint16_t* screen) noexcept;
// The current screen number, 0 (the base page) while none is set.
std::uint16_t channelScreenNow() noexcept;

}   // namespace vzve9
