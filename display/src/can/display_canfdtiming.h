// The CAN FD bit timing of a pair of bit rates at an 80 MHz controller clock, as the PEAK
// and Vector adapters program it.
#pragma once

#include <cstdint>
#include <string>

namespace kelm {

inline constexpr int CanFdClock = 80000000;

// Field names as the drivers' bit-rate text spells them. All zero when no timing was found.
struct CanFdTiming
{
    int f_clock = 0;   // CanFdClock when a timing was found
    int nom_brp = 0;
    int nom_tseg1 = 0;
    int nom_tseg2 = 0;
    int nom_sjw = 0;
    int data_brp = 0;
    int data_tseg1 = 0;
    int data_tseg2 = 0;
    int data_sjw = 0;
    // The sample points aimed at, in percent (at least 50).
    double nominalSamplePoint = 0;
    double dataSamplePoint = 0;

    bool found() const noexcept { return f_clock != 0; }
};

// Searches nominal prescalers 1 to 256 and, for each that reaches the nominal rate within
// 1/256, data prescalers 1 to 256 that reach the data rate within 1/256; segments are placed
// at the sample points (raised to 50 % when lower) within the controller's limits. Of the
// pairs found, one with equal prescalers is preferred, then the smaller nominal prescaler,
// then the smaller data prescaler. The rates count by their low 32 bits.
CanFdTiming solveCanFdTiming(std::uint64_t nominalBitRate, std::uint64_t dataBitRate, double nominalSamplePoint,
                             double dataSamplePoint);

// "f_clock=80000000, nom_brp=2, nom_tseg1=69, ..., data_sjw=2"; empty when none was found.
std::string canFdBitRateText(const CanFdTiming& timing);

} // namespace kelm
