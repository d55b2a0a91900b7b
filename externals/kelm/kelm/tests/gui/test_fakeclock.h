// A clock the window tests move by hand: every reading of it is `now`, in milliseconds.
#pragma once

#include "system/kelm_clock.h"

#include <cstdint>

namespace testgui {

class FakeClock final : public kelm::ClockSource
{
public:
    explicit FakeClock(std::uint32_t start = 0) : now(start) {}

    std::uint32_t timerMilliseconds() override { return now; }
    std::uint64_t counter() override { return now; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return now; }

    std::uint32_t now;
};

} // namespace testgui
