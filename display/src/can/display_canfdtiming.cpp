#include "can/display_canfdtiming.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelm {

namespace {

constexpr int MaxPrescaler = 256;
constexpr int MaxNominalTseg1 = 256;
constexpr int MaxNominalTseg2 = 128;
constexpr int MaxNominalSjw = 128;
constexpr int MaxDataTseg1 = 32;
constexpr int MaxDataTseg2 = 16;
constexpr int MaxDataSjw = 16;
constexpr double LowestSamplePoint = 50.0;

// Time quanta of one bit at prescaler brp, when that reaches rate within 1/256; else 0
// (a rate too high for the prescaler ends the search: -1).
std::int64_t quantaFor(std::int64_t rate, std::int64_t brp)
{
    const std::int64_t quanta = CanFdClock / (rate * brp);
    if (quanta < 1)
        return -1;
    const std::int64_t reached = CanFdClock / (quanta * brp);
    return std::llabs(reached - rate) > rate / 256 ? 0 : quanta;
}

// The first segment ending at the sample point, at most quanta - 3.
int firstSegment(double samplePoint, std::int64_t quanta)
{
    const std::int64_t atPoint = std::llround(samplePoint / 100.0 * static_cast<double>(quanta)) - 1;
    return static_cast<int>(std::min(atPoint, quanta - 3));
}

double samplePointError(int tseg1, int tseg2, double target)
{
    return std::abs(static_cast<double>((tseg1 + 1) * 100 / (tseg1 + tseg2 + 1)) - target);
}

bool better(const CanFdTiming& candidate, const CanFdTiming& current)
{
    const bool candidateEqual = candidate.nom_brp == candidate.data_brp;
    const bool currentEqual = current.nom_brp == current.data_brp;
    if (candidateEqual != currentEqual)
        return candidateEqual;
    if (candidate.nom_brp != current.nom_brp)
        return candidate.nom_brp < current.nom_brp;
    if (candidate.data_brp != current.data_brp)
        return candidate.data_brp < current.data_brp;
    const auto error = [](const CanFdTiming& t) {
        return samplePointError(t.nom_tseg1, t.nom_tseg2, t.nominalSamplePoint) +
               samplePointError(t.data_tseg1, t.data_tseg2, t.dataSamplePoint);
    };
    return error(candidate) < error(current);
}

} // namespace

CanFdTiming solveCanFdTiming(std::uint64_t nominalBitRate, std::uint64_t dataBitRate, double nominalSamplePoint,
                             double dataSamplePoint)
{
    const std::int64_t nominal = static_cast<std::int32_t>(static_cast<std::uint32_t>(nominalBitRate));
    const std::int64_t data = static_cast<std::int32_t>(static_cast<std::uint32_t>(dataBitRate));
    const double sn = std::max(nominalSamplePoint, LowestSamplePoint);
    const double sd = std::max(dataSamplePoint, LowestSamplePoint);
    CanFdTiming result;
    // A rate of zero or below (a value beyond 31 bits) reaches no prescaler.
    if (nominal <= 0 || data <= 0)
        return result;
    for (int i = 1; i <= MaxPrescaler; ++i) {
        const std::int64_t q = quantaFor(nominal, i);
        if (q < 0)
            break;
        if (q == 0)
            continue;
        const int tseg1 = firstSegment(sn, q);
        const int tseg2 = static_cast<int>(q) - tseg1 - 1;
        // No data prescaler can make a pair of a nominal timing outside the limits.
        if (tseg1 < 1 || tseg1 > MaxNominalTseg1 || tseg2 < 1 || tseg2 > MaxNominalTseg2)
            continue;
        for (int j = 1; j <= MaxPrescaler; ++j) {
            const std::int64_t p = quantaFor(data, j);
            if (p < 0)
                break;
            if (p == 0)
                continue;
            const int dtseg1 = firstSegment(sd, p);
            const int dtseg2 = static_cast<int>(p) - dtseg1 - 1;
            if (dtseg1 < 0 || dtseg1 > MaxDataTseg1 || dtseg2 < 0 || dtseg2 > MaxDataTseg2)
                continue;
            CanFdTiming candidate{CanFdClock,
                                  i,
                                  tseg1,
                                  tseg2,
                                  std::min(tseg2, MaxNominalSjw),
                                  j,
                                  dtseg1,
                                  dtseg2,
                                  std::min(dtseg2, MaxDataSjw),
                                  sn,
                                  sd};
            if (!result.found() || better(candidate, result))
                result = candidate;
        }
    }
    return result;
}

std::string canFdBitRateText(const CanFdTiming& timing)
{
    if (!timing.found())
        return {};
    return "f_clock=" + std::to_string(timing.f_clock) + ", nom_brp=" + std::to_string(timing.nom_brp) +
           ", nom_tseg1=" + std::to_string(timing.nom_tseg1) + ", nom_tseg2=" + std::to_string(timing.nom_tseg2) +
           ", nom_sjw=" + std::to_string(timing.nom_sjw) + ", data_brp=" + std::to_string(timing.data_brp) +
           ", data_tseg1=" + std::to_string(timing.data_tseg1) + ", data_tseg2=" + std::to_string(timing.data_tseg2) +
           ", data_sjw=" + std::to_string(timing.data_sjw);
}

} // namespace kelm
