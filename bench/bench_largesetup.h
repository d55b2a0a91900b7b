// A large setup made through the setup's own calls, for the benchmarks that need many
// channels: chains of three channels, a scalar feeding a maths channel feeding a logic
// (alarm) channel, until the count is reached.
#pragma once

#include "channels/setup_setupchannel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bench {

inline std::shared_ptr<SetupModel> largeSetup(int channels, std::uint16_t displayType = 9)
{
    std::shared_ptr<SetupModel> setup = newSetupModel(displayType);
    const kelm::SetupUndoScope scope(*setup, kelm::String(L"Generate"));
    static const std::uint16_t Kinds[] = {TID_SCALAR, TID_MATHS, TID_ALARM};
    kelm::RCPtr<SetupItem> previous;
    for (int c = 0; c < channels; ++c) {
        const std::uint16_t kind = Kinds[c % 3];
        const kelm::RCPtr<SetupItem> item =
            setup->addChannelWithTID(kind, kelm::String(L"Channel " + std::to_wstring(c)));
        setup->flushNodeEvents();
        if (kind != TID_SCALAR && previous)
            if (const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item))
                channel->setSource(1, channelOfItem(previous));
        previous = item;
    }
    setup->flushNodeEvents();
    return setup;
}

} // namespace bench
