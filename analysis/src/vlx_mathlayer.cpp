/*
 * Builds the specification of a maths layer from its log source, and copies and clears layers.
 */
#include "vlx_mathlayer.h"

namespace vlx {

MathLayerSpecification makeLayerSpecification(const kelm::RCPtr<LogDataSource>& source)
{
    MathLayerSpecification specification;
    specification.source = source;
    if (source) {
        specification.lapTable = source->lapTable();
        const std::size_t laps =
            specification.lapTable ? static_cast<std::size_t>(specification.lapTable->count()) : 0;
        // One entry per lap, each starting at -1; without a lap table both lists stay empty.
        specification.lapStartDistances.assign(laps, -1.0);
        specification.lapEndDistances.assign(laps, -1.0);
    }
    return specification;
}

const kelm::String& globalLayerPath()
{
    static const kelm::String path(L"vlx:/global_layer");
    return path;
}

// Built before main, so no thread races to build it.
[[maybe_unused]] const kelm::String& GlobalLayerPathAtStart = globalLayerPath();

// A copy gets as many cursors as the original has, but all null, so the two layers share no
// cursor. The distance is set up anew from the same channel and default value instead of being
// copied whole.
MathLayer::MathLayer(const MathLayer& other)
    : MathLayerSpecification(other), cursors(other.cursors.size(), nullptr), startDistance(other.startDistance),
      timeOffset(other.timeOffset), alignedStartTime(other.alignedStartTime)
{
    distance.setSource(other.distance.channel());
    distance.defaultValue = other.distance.defaultValue;
}

void MathLayer::reset()
{
    cursors.clear();
    lapTable.reset();
    lapStartDistances.clear();
    lapEndDistances.clear();
    distance.setSource({});
    startDistance = 0.0;
    timeOffset = 0;
}

} // namespace vlx
