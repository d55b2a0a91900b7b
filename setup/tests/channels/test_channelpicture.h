// Pictures of a channel model for comparing it with one loaded afresh from its setup's store:
// what a test that edits through the live model checks after each flush.
#pragma once

#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// What a row shows and holds, as the model built it: its name, its kind flags and the names of
// the members at each place ("-" for an empty one).
inline std::string rowPicture(const UnifiedChannel& row)
{
    std::string picture = row.name().toUtf8() + " #" + std::to_string(row.kindFlags().word());
    for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place) {
        const kelm::GuardedPtr<SetupChannel>& member = row.member(static_cast<UnifiedChannel::Member>(place));
        picture += " | " + (member ? member->name().toUtf8() : std::string("-"));
    }
    return picture;
}

// The rows, then every master channel's name with its unified channel's name, sorted: the
// model places an inserted row by the master list, whose order after inserts and rebuilds is
// not the order by group type that a load lists, so only what the rows are is compared.
inline std::string modelPicture(UnifiedChannelModel& channels)
{
    std::vector<std::string> picture;
    for (const auto& row : channels.rows())
        picture.push_back(rowPicture(*row));
    for (const kelm::GuardedPtr<SetupChannel>& channel : channels.master().channels()) {
        if (!channel)
            continue;
        const kelm::GuardedPtr<UnifiedChannel> owner = channels.unifiedChannelOf(*channel);
        picture.push_back(channel->name().toUtf8() + " -> " + (owner ? owner->name().toUtf8() : std::string("none")));
    }
    std::sort(picture.begin(), picture.end());
    // One line each, so that a failure shows the lines that differ.
    std::string lines;
    for (const std::string& line : picture)
        lines += line + "\n";
    return lines;
}

// Whether each row's lowest master position is at or after the row before's, with every
// member of every row in the master list: the order the model keeps its rows in.
inline bool rowsInMasterOrder(UnifiedChannelModel& channels)
{
    int previous = 0;
    for (const auto& row : channels.rows()) {
        int lowest = -1;
        for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place) {
            const kelm::GuardedPtr<SetupChannel>& member = row->member(static_cast<UnifiedChannel::Member>(place));
            if (!member)
                continue;
            const int position = channels.master().position(member);
            if (position < 0)
                return false;
            if (lowest < 0 || position < lowest)
                lowest = position;
        }
        if (lowest < previous)
            return false;
        previous = lowest;
    }
    return true;
}

// A copy of the store with no channel model of its own, as a saved setup is before an open
// loads one.
inline std::shared_ptr<SetupModel> storeCopy(SetupModel& setup)
{
    const SetupCompanionFactories saved = setupCompanionFactories();
    setupCompanionFactories().channelModel = nullptr;
    std::shared_ptr<SetupModel> copy = newClone(setup);
    setupCompanionFactories() = saved;
    return copy;
}

// What a model loaded afresh from a copy of the store holds; throws where the load refuses it.
inline std::string freshPicture(SetupModel& setup)
{
    const std::shared_ptr<SetupModel> copy = storeCopy(setup);
    UnifiedChannelModel loaded(*copy);
    loaded.load();
    return modelPicture(loaded);
}
