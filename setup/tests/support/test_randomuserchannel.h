// The channel a random-edit test changes next: one of the rows a user made (not predefined,
// named from "C"), drawn with the test's own engine so that a seed replays the same edits.
#pragma once

#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"

#include <random>
#include <vector>

// Empty when the model holds no such row; no number is drawn then.
inline kelm::GuardedPtr<UnifiedChannel> randomUserChannel(UnifiedChannelModel& channels, std::mt19937& random)
{
    std::vector<kelm::GuardedPtr<UnifiedChannel>> candidates;
    for (const auto& row : channels.rows()) {
        if (!row->kindFlags().has(ChannelFilterFlag::Predefined) && row->name().startsWith(L"C"))
            candidates.emplace_back(row.get());
    }
    if (candidates.empty())
        return nullptr;
    return candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(random)];
}
