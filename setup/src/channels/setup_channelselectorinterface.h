// ChannelSelectorInterface: a choice of channels kept as two lists, the channels that can be
// chosen and the chosen ones, which the channel selector panel shows side by side and moves
// rows between. The lists are the implementer's; the panel never writes the setup, apply does.
#pragma once

#include "channels/setup_channelmodel.h"

#include "model/kelm_modelselection.h"

class ChannelSelectorInterface
{
public:
    virtual ~ChannelSelectorInterface() = default;

    virtual ChannelModel& availableChannels() = 0;
    virtual ChannelModel& selectedChannels() = 0;
    // The rows of the selection, in the list's own rows, move to the other list.
    virtual void addChannels(const kelm::ModelSelection& selection) = 0;
    virtual void removeChannels(const kelm::ModelSelection& selection) = 0;
    // Writes the chosen channels to the setup.
    virtual void apply() = 0;
    // Both lists again as the setup holds them, unapplied moves dropped.
    virtual void revert() = 0;

protected:
    ChannelSelectorInterface() = default;
    ChannelSelectorInterface(const ChannelSelectorInterface&) = default;
    ChannelSelectorInterface& operator=(const ChannelSelectorInterface&) = default;
};
