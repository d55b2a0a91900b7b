/*
 * Samples a channel at an even stride into pairs of value and position, then bisects them to find
 * where a look-up by value should start. Building stops at the first sample that would break the
 * ascending order, since the bisection relies on it.
 */
#include "logdata/vlx_positionindex.h"

#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatacursor.h"

#include <algorithm>
#include <cmath>

namespace vlx {

namespace {

constexpr std::int64_t kSamplesPerEntry = 64;
constexpr std::int64_t kMaxEntries = 1024;

kelm::NumberValue typedValue(const Sample& sample)
{
    return kelm::NumberValue(sample.bits(), sample.type);
}

// NaN and empty samples have no place in an order: an index holding one could not be
// searched by bisection.
bool orderable(const Sample& sample)
{
    return sample.type != 0 && !std::isnan(sample.toDouble());
}

} // namespace

std::int64_t stepBlockCount(std::int64_t sampleCount) noexcept
{
    if (sampleCount <= 0)
        return 0;
    // 63 samples give 0 entries, 6400 give 100, and 100000 would give 1562 but are capped at 1024.
    return std::min(sampleCount / kSamplesPerEntry, kMaxEntries);
}

std::int64_t stepBlockCount(const LogChannel& channel)
{
    const auto information = channel.info();
    return information ? stepBlockCount(information->sampleCount) : 0;
}

void buildStepIndex(PositionIndex& index, const kelm::RCPtr<LogChannel>& channel)
{
    index.clear();
    if (!channel)
        return;
    const std::int64_t entries = stepBlockCount(*channel);
    if (entries == 0)
        return;
    index.reserve(static_cast<std::size_t>(entries));
    // A non-zero entry count already proves that info() was present. For 100000 samples the stride
    // is 97, so the last entry sits at 99231, still inside the channel.
    const std::int64_t step = channel->info()->sampleCount / entries;

    ChannelSampleCursor cursor(channel, 1);
    cursor.reset();
    if (!cursor.seek(0) || !orderable(cursor.currentEntry()))
        return;
    index.push_back({typedValue(cursor.currentEntry()), cursor.position()});
    while (static_cast<std::int64_t>(index.size()) < entries && cursor.advance(step)) {
        if (!orderable(cursor.currentEntry()))
            break;
        const kelm::NumberValue value = typedValue(cursor.currentEntry());
        // Equal neighbours are kept, so a flat stretch does not end the index.
        if (value < index.back().value)
            break;
        index.push_back({value, cursor.position()});
    }
}

std::int64_t findStepPosition(const PositionIndex& index, const kelm::NumberValue& value)
{
    if (index.empty())
        return 0;
    const auto found = std::lower_bound(index.begin(), index.end(), value,
                                        [](const PositionIndexEntry& entry, const kelm::NumberValue& wanted) {
                                            return entry.value < wanted;
                                        });
    if (found == index.end())
        return index.back().position;
    // Among equal entries this is the first. Otherwise the entry found lies above the value, so
    // the one before it answers: with 10, 20, 30 a search for 25 finds 30 and returns the position
    // of 20.
    if (found == index.begin() || found->value == value)
        return found->position;
    return std::prev(found)->position;
}

} // namespace vlx
