/*
 * Keeps the look-ups of a channel snapshot in step with its source lists. A change takes three
 * steps: copy the snapshot, edit the lists of the copy, then call reindex, since editing a list
 * updates neither the maps nor the names nor the timing channel. Both snapshots then refer to the
 * same channel objects; only the containers are separate.
 */
#include "logdata/vlx_channelsstate.h"

#include <algorithm>

namespace vlx {

// Works member by member, so a field added to the class must be added here too, or the copy starts
// with that field's default.
kelm::RCPtr<ChannelsStateImpl> ChannelsStateImpl::copy() const
{
    auto state = kelm::makeRC<ChannelsStateImpl>();
    state->names = names;
    state->byName = byName;
    state->byId = byId;
    state->allChannels = allChannels;
    state->internalChannels = internalChannels;
    state->dataChannels = dataChannels;
    state->derivedChannels = derivedChannels;
    state->fileMathsChannels = fileMathsChannels;
    state->mathsSet1Channels = mathsSet1Channels;
    state->mathsSet2Channels = mathsSet2Channels;
    state->mathsSet3Channels = mathsSet3Channels;
    state->proxyChannels = proxyChannels;
    state->addedChannels = addedChannels;
    state->distanceChannel = distanceChannel;
    state->calculatedDistanceChannel = calculatedDistanceChannel;
    state->timingChannel = timingChannel;
    state->timingInterval = timingInterval;
    state->parameters = parameters;
    state->parametersRevision = parametersRevision;
    return state;
}

void ChannelsStateImpl::reindex()
{
    allChannels.clear();
    auto append = [this](const ChannelList& list) {
        for (const auto& channel : list) {
            if (channel)
                allChannels.push_back(channel);
        }
    };
    // This order settles name conflicts, because byName keeps the first channel of a name: a proxy
    // channel "Speed" hides a data channel "Speed".
    append(proxyChannels);
    append(mathsSet3Channels);
    append(mathsSet2Channels);
    append(internalChannels);
    append(dataChannels);
    append(fileMathsChannels);
    append(derivedChannels);
    if (calculatedDistanceChannel)
        allChannels.push_back(calculatedDistanceChannel);
    append(mathsSet1Channels);
    append(addedChannels);

    byName.clear();
    byId.clear();
    for (const auto& channel : allChannels) {
        byName.emplace(channel->name(), channel);
        // Unlike a name, an id text replaces an entry already there, even one made from another
        // channel's name.
        if (const kelm::String id = channel->idText(); !id.empty())
            byName.insert_or_assign(id, channel);
    }

    names.clear();
    names.reserve(byName.size());
    for (const auto& entry : byName)
        names.push_back(entry.first);
    std::stable_sort(names.begin(), names.end(),
                     [](const kelm::String& left, const kelm::String& right) { return left.CmpNoCase(right) < 0; });

    for (const auto& channel : allChannels)
        byId.insert_or_assign(channel->identifier(), channel);

    // In key order: on equal intervals the channel whose key sorts first stays.
    timingChannel = nullptr;
    timingInterval = DefaultTimingInterval;
    for (const auto& entry : byName) {
        const auto& channel = entry.second;
        const auto information = channel->info();
        if (channel->isClosed() || !information || !information->hasFlag(LogChannelInfo::Enabled))
            continue;
        const RateSpec rate = information->rateSpec();
        if (rate.kind != RateSpec::Fixed || rate.value == 0)
            continue;
        const std::int64_t interval = rate.toNanoseconds();
        // The first usable channel is taken even if it is slower than the default interval; after
        // that only a strictly shorter interval wins.
        if (!timingChannel || interval < timingInterval) {
            timingChannel = channel;
            timingInterval = interval;
        }
    }
}

} // namespace vlx
