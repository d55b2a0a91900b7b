// Small conversions the channel editor pages share.
#pragma once

#include <cstdint>

namespace channeleditors {

// A time in seconds as the 16-bit millisecond count the pages store: times 1000, clamped to 0
// … 65535 and truncated; a value that is no number gives 0.
std::uint16_t secondsToMilliseconds16(double seconds);

} // namespace channeleditors
