#include "channels/setup_channelmodel.h"

#include "base/kelm_stringarg.h"

namespace {

kelm::String nameOf(const kelm::GuardedPtr<Channel>& channel)
{
    return channel ? channel->name() : kelm::String();
}

} // namespace

ChannelModelTraits::ChannelModelTraits()
{
    Column& column = addColumn(kelm::String());
    column.titleFunction = [] { return kelm::translate(L"Channel"); };
    column.flags = kelm::ModelFlag::Default;
    column.displayText = nameOf;
}

kelm::String ChannelModelTraits::getDisplayText(const kelm::GuardedPtr<Channel>& row, int /*column*/) const
{
    return nameOf(row);
}
