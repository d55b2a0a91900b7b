/*
 * Copies the setup's channel rows into guarded pointers for the checks to walk, and finds the item
 * a message about a channel should point at.
 */
#include "checks/setup_checkchannels.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "checks/setup_checkvalues.h"
#include "model/setup_setupmodel.h"

namespace checkchannels {

std::vector<kelm::GuardedPtr<Channel>> modelChannels(SetupModel& setup)
{
    std::vector<kelm::GuardedPtr<Channel>> found;
    UnifiedChannelModel* model = setup.unifiedChannelModel();
    if (!model)
        return found;
    found.reserve(model->rows().size());
    // Null rows are left out, so the result can be shorter than the model and its indexes need not
    // match row numbers.
    for (const auto& row : model->rows())
        if (row)
            found.emplace_back(row.get());
    return found;
}

kelm::RCPtr<SetupItem> locationItem(Channel& channel)
{
    const kelm::GuardedPtr<SetupChannel> primary = channel.primaryChannel();
    if (primary)
        return primary->item();
    // Without a primary channel the resolved one supplies the item; with neither, the result is
    // null and callers must allow for that.
    if (SetupChannel* own = channel.resolved())
        return own->item();
    return nullptr;
}

SetupLocation location(Channel& channel)
{
    return checkvalues::at(locationItem(channel));
}

} // namespace checkchannels
