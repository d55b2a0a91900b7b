// The layers a maths program runs on: the main layer (normally the data of the maths channel
// itself) and further data sources aligned to it in time or distance, which an expression
// reaches with layer(n); and the per-call state a program keeps beside them.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logdatasource.h"
#include "logdata/vlx_mathlayerinput.h"
#include "maths/machine/vlx_filterkernel.h"
#include "maths/machine/vlx_mathprograminstruction.h"
#include "maths/machine/vlx_samplecache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vlx {

// The source path that names the global maths layer instead of a file.
const kelm::String& globalLayerPath();

// One layer of a compiled program.
struct MathLayer : MathLayerInput
{
    MathLayer() = default;
    // A copy for another program: the same source and laps, the distance pair on the same
    // channel, and a cursor table of the same size with every entry empty.
    MathLayer(const MathLayer& other);
    MathLayer& operator=(const MathLayer&) = delete;

    // Back to no cursors, no laps, no distance channel, start distance and offset 0.
    void reset();

    // One entry per channel name: the cursor bound in this layer, or null.
    std::vector<ChannelSampleCursor*> cursors;
    CursorPair distance;
    double startDistance = 0.0;
    std::int64_t timeOffset = 0;
    std::int64_t alignedStartTime = 0;
};

// The instructions that compute a call's arguments, first to last; both null when none.
struct MathArgumentRange
{
    const MathInstruction* first = nullptr;
    const MathInstruction* last = nullptr;

    bool operator==(const MathArgumentRange&) const = default;
};

// What a history function remembers for its call between runs; -1: not set.
struct MathCallState
{
    std::int64_t lastIndex = -1;
    std::uint64_t lastValue = 0;
    std::int32_t lastLayer = -1;
    std::int64_t lastTime = -1;
    std::int64_t lastComputedIndex = -1;
    double lastTotal = 0.0;
    // The call's argument range, looked up once: a program's ranges stay as they are recorded
    // at compile time, when its call states are dropped.
    bool rangeKnown = false;
    MathArgumentRange range;
    // Sized on first use from the time base: the first argument per sample, and running
    // totals every 128 samples.
    SampleCache argumentCache;
    SampleCacheMasked checkpoints;

    // Filters and de-click: the argument's values from windowStart on, the window before its
    // last refill, and the kernel in use (empty: none yet).
    std::int64_t windowStart = -1;
    std::vector<double> window;
    std::vector<double> previousWindow;
    FilterKernel kernel;
    // declick_if: set once the condition was found true everywhere; the samples where it was
    // last false before and after a run of true conditions (index -1: none).
    bool neverTrue = false;
    struct Bound
    {
        std::int64_t index = -1;
        std::int64_t time = -1;
        double value = 0.0;
    };
    Bound before;
    Bound after;
};

struct MathLayerSet
{
    std::map<const MathInstruction*, std::unique_ptr<MathCallState>> callStates;
    std::map<const MathInstruction*, MathArgumentRange> argumentRanges;
    std::vector<std::unique_ptr<MathLayer>> layers;
};

} // namespace vlx
