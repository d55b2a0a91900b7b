/*
 * Copies a layer's settings without its bound cursors, clears a layer in place, and holds the one
 * shared global-layer path.
 */
#include "maths/machine/vlx_mathlayer.h"

namespace vlx {

const kelm::String& globalLayerPath()
{
    static const kelm::String path(L"vlx:/global_layer");
    return path;
}

// Built before main, so no thread races to build it.
[[maybe_unused]] const kelm::String& GlobalLayerPathAtStart = globalLayerPath();

MathLayer::MathLayer(const MathLayer& other)
    : MathLayerInput(other), cursors(other.cursors.size(), nullptr), startDistance(other.startDistance),
      timeOffset(other.timeOffset), alignedStartTime(other.alignedStartTime)
{
    // The initialiser list leaves this pair default-constructed, so a member added to it is not
    // copied unless carried over here.
    distance.setSource(other.distance.channel());
    distance.defaultValue = other.distance.defaultValue;
}

// Leaves alignedStartTime as it was.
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
