// The position index of a channel whose values rise: up to 1024 values sampled at a fixed
// step, with their sample positions, so that a look-up by value starts near its answer
// instead of walking the samples.
#pragma once

#include "core/kelm_rcobject.h"
#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <vector>

namespace vlx {

class LogChannel;

struct PositionIndexEntry
{
    kelm::NumberValue value;
    std::int64_t position = 0;
};

using PositionIndex = std::vector<PositionIndexEntry>;

// Entries for a channel of that many samples: one per 64 samples, at most 1024.
std::int64_t stepBlockCount(std::int64_t sampleCount) noexcept;
std::int64_t stepBlockCount(const LogChannel& channel);

// Rebuilds the index over the channel's stored values; it ends before the first value that
// falls, or that is NaN or empty, so it covers only the part over which the channel rises.
void buildStepIndex(PositionIndex& index, const kelm::RCPtr<LogChannel>& channel);

// The position of the last entry whose value is not above the value: the first entry's for
// a value below all, the last entry's for one above all, 0 for an empty index.
std::int64_t findStepPosition(const PositionIndex& index, const kelm::NumberValue& value);

} // namespace vlx
