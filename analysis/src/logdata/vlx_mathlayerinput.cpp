/*
 * Builds a layer's input from a source, sizing both distance lists to the lap count; without a
 * source or lap table they stay empty.
 */
#include "logdata/vlx_mathlayerinput.h"

namespace vlx {

MathLayerInput makeLayerInput(const kelm::RCPtr<LogDataSource>& source)
{
    MathLayerInput input;
    input.source = source;
    if (source) {
        input.lapTable = source->lapTable();
        const std::size_t laps = input.lapTable ? static_cast<std::size_t>(input.lapTable->count()) : 0;
        input.lapStartDistances.assign(laps, -1.0);
        input.lapEndDistances.assign(laps, -1.0);
    }
    return input;
}

} // namespace vlx
