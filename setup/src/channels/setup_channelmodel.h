// ChannelModel: a plain list of channels that a dialog or model keeps for itself, apart from
// any setup's channel lists; one column "Channel" with the channel names and no editor. Rows
// hold guarded pointers: a row whose channel is gone stays, empty, until its owner removes it.
#pragma once

#include "channels/setup_channel.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

class ChannelModelTraits : public kelm::ModelTraits<kelm::GuardedPtr<Channel>>
{
public:
    ChannelModelTraits();
    kelm::String getDisplayText(const kelm::GuardedPtr<Channel>& row, int column) const override;
};

class ChannelModel final : public kelm::DequeModel<kelm::GuardedPtr<Channel>, ChannelModelTraits>
{
};
