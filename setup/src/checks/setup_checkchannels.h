// The channels of the setup's channel list as the checks walk them: copied first, since a
// repair may change the list, each held so that one removed on the way reads dead.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_checkmodel.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <vector>

class SetupModel;

namespace checkchannels {

// The unified channels of the setup's channel model, in model order; none without one.
std::vector<kelm::GuardedPtr<Channel>> modelChannels(SetupModel& setup);
// The item of the channel's primary setup channel: where a message about the channel points.
kelm::RCPtr<SetupItem> locationItem(Channel& channel);
SetupLocation location(Channel& channel);

} // namespace checkchannels
