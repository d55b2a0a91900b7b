// The layout the CAN transmit message and request handles share: a guarded pointer to the
// channel and a counted reference to its setup item. A copy watches the channel once more and
// counts the item once more; a move takes the watcher over and shares the item, so a moved-from
// handle still names its item.
#pragma once

#include "document/setup_node.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <utility>

class Channel;

class ChannelItemRef
{
public:
    ChannelItemRef() = default;
    ChannelItemRef(kelm::GuardedPtr<Channel> channel, kelm::RCPtr<SetupItem> item)
        : m_channel(std::move(channel)), m_item(std::move(item))
    {
    }
    ChannelItemRef(const ChannelItemRef&) = default;
    ChannelItemRef(ChannelItemRef&& other) noexcept : m_channel(std::move(other.m_channel)), m_item(other.m_item) {}
    ChannelItemRef& operator=(const ChannelItemRef&) = default;
    ChannelItemRef& operator=(ChannelItemRef&& other) noexcept
    {
        m_channel = std::move(other.m_channel);
        m_item = other.m_item;
        return *this;
    }
    ~ChannelItemRef() = default;

    const kelm::GuardedPtr<Channel>& channel() const { return m_channel; }
    const kelm::RCPtr<SetupItem>& item() const { return m_item; }

protected:
    kelm::GuardedPtr<Channel> m_channel;
    kelm::RCPtr<SetupItem> m_item;
};
