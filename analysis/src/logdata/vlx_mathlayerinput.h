// What a maths program is compiled for in one layer: the data source, its laps and the
// shifts that align it with the main layer.
#pragma once

#include "core/kelm_rcobject.h"
#include "logdata/vlx_logdatasource.h"

#include <cstdint>
#include <vector>

namespace vlx {

// One per layer, the main layer first.
struct MathLayerInput
{
    // Carried along for the caller; the compiler does not read it.
    std::uint64_t link = 0;
    std::int64_t referenceTime = 0;
    std::int64_t timeShift = 0;
    // Metres.
    double distanceShift = 0.0;
    kelm::RCPtr<LogDataLapInfo> lapTable;
    // One entry per lap, -1.0 until known.
    std::vector<double> lapStartDistances;
    std::vector<double> lapEndDistances;
    kelm::RCPtr<LogDataSource> source;
};

// Everything zero, the source set, and with a source its lap table with unknown distances.
MathLayerInput makeLayerInput(const kelm::RCPtr<LogDataSource>& source);

} // namespace vlx
