// A signed nanosecond count broken into days, hours, minutes, seconds and nanoseconds, and its
// compact text: "-", days and "d", hours and ":", two-digit minutes and seconds, a fraction.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>

namespace vlx {

struct TimeSpan
{
    bool negative = false;
    std::int32_t days = 0;
    std::int32_t hours = 0;          // 0 to 23
    std::int32_t minutes = 0;        // 0 to 59
    std::int32_t seconds = 0;        // 0 to 59
    std::int32_t nanoseconds = 0;    // 0 to 999 999 999

    // The magnitude is taken unsigned, so -2^63 breaks down like 2^63.
    static TimeSpan fromNanoseconds(std::int64_t count) noexcept;

    // 0 to 999.
    std::int32_t milliseconds() const noexcept { return nanoseconds / 1000000; }

    // Hours appear whenever days or hours are not 0; a precision of 1 or more appends "." and
    // that many fraction digits, truncated; digits past the 18th are zeros. A precision above
    // 255 raises kelm::narrow_cast_error.
    kelm::String toText(int precision) const;
};

} // namespace vlx
