/*
 * Converts between a channel pointer and its name, with the look-up going through the setup's
 * filtered channel model.
 */
#include "channels/setup_inputchannelpolicy.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

kelm::String InputChannelPolicy::textOf(const Value& channel) const
{
    const Channel* live = channel.get();
    return live != nullptr ? live->name() : kelm::String();
}

std::optional<InputChannelPolicy::Value> InputChannelPolicy::parseText(const kelm::String& text) const
{
    // Failures here and below return an engaged optional holding a null pointer, not nullopt, so
    // the caller receives "no channel" as a value rather than a failed parse.
    if (setup == nullptr)
        return Value();
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> model = setup->channelFilterModel(filter);
    const ChannelFilterModel* view = model.get();
    if (view == nullptr)
        return Value();
    const kelm::GuardedPtr<Channel> found = view->asKind(kelm::GuardedPtr<Channel>(view->findByName(text)));
    // The part the filter admits, taken once more from the part itself.
    Channel* live = found.get();
    return live != nullptr ? live->asKind(filter) : Value();
}
