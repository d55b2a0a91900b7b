// The display plug-in's lap timer on a line, mode, track width and a sequence of crossings,
// beacons, speed samples, positions, resets and readings from the input. Oracle: the lap count
// only grows between resets, the best lap never exceeds a closed lap's time, no lap table holds
// more than 500 splits, and every reading is finite.
#include "fuzz_support.h"

#include "system/vzve9_laptimer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using vzve9::LapTimer;

void checkReadings(const LapTimer& timer)
{
    for (std::uint8_t kind = 0; kind <= 12; ++kind) {
        const vzve9::LapReading r = timer.reading(kind);
        FUZZ_CHECK(std::isfinite(r.number), "reading " + std::to_string(kind) + " is no finite number");
    }
    FUZZ_CHECK(timer.splitCount() <= LapTimer::MaxSplits && timer.lastSplitCount() <= LapTimer::MaxSplits
                   && timer.bestSplitCount() <= LapTimer::MaxSplits,
               "a split table past its 500 entries");
    FUZZ_CHECK(std::isfinite(timer.distance()) && std::isfinite(timer.currentAverage()), "the lap's figures are no numbers");
}

}   // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<fuzz::Bytes> out;
    // Beacon mode: op 0 crossings with growing times.
    Bytes beacons{0, 10, 0};
    for (int i = 0; i < 8; ++i) {
        beacons.push_back(1);
        for (int b = 0; b < 4; ++b)
            beacons.push_back(static_cast<std::uint8_t>(((i + 1) * 70000) >> (8 * b)));
    }
    out.push_back(beacons);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    std::uint32_t clock = 0;
    LapTimer timer(clock);
    timer.setPredictMode(static_cast<std::uint8_t>(input.below(2) ? 3 : input.below(256)));
    timer.setTrackWidth(input.value<std::int32_t>());
    if (input.below(2))
        timer.defineLine(input.value<double>(), input.value<double>(), input.value<double>());

    std::uint32_t laps = 0;
    std::int64_t shortest = std::numeric_limits<std::int64_t>::max();
    for (int op = 0; op < 4096 && !input.empty(); ++op) {
        switch (input.below(8)) {
        case 0:
            timer.crossing(input.value<std::int32_t>());
            break;
        case 1:
            clock = input.value<std::uint32_t>();
            timer.beacon(clock);
            break;
        case 2:
            timer.speedSample(input.value<double>(), input.value<std::uint32_t>());
            break;
        case 3: {
            const double longitude = input.value<double>(), latitude = input.value<double>();
            timer.gpsUpdate(longitude, latitude, input.value<double>(), input.value<std::uint32_t>());
            break;
        }
        case 4:
            // A run of samples at a steady rate, as the channel feeds them.
            for (int i = 0, n = static_cast<int>(input.below(600)); i < n; ++i) {
                clock += 1 + static_cast<std::uint32_t>(input.below(200));
                timer.speedSample(static_cast<double>(input.below(400)), clock);
            }
            break;
        case 5:
            timer.reset();
            laps = 0;
            shortest = std::numeric_limits<std::int64_t>::max();
            break;
        case 6:
            timer.setPredictMode(static_cast<std::uint8_t>(input.below(5)));
            timer.setTrackWidth(static_cast<std::int32_t>(input.below(100)));
            break;
        default:
            clock += static_cast<std::uint32_t>(input.below(100000));
            break;
        }
        FUZZ_CHECK(timer.laps() >= laps, "the lap count fell without a reset");
        if (timer.laps() > laps) {
            FUZZ_CHECK(timer.laps() == laps + 1, "one crossing closed more than one lap");
            shortest = std::min(shortest, timer.lastLapTime());
            FUZZ_CHECK(timer.lastLapTime() > LapTimer::DebounceMs, "a lap shorter than the crossing guard");
        }
        laps = timer.laps();
        if (laps > 0) {
            FUZZ_CHECK(timer.bestLapTime() == shortest, "the best lap is not the shortest closed lap");
            FUZZ_CHECK(timer.bestLapTime() <= timer.lastLapTime(), "the best lap above the last one");
        }
        checkReadings(timer);
    }
    return 0;
}
