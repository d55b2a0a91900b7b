// The four channel-wide settings of a logic channel: whether its output latches (VID_LATCH of
// the channel's own output item), the channel that resets the latch (its source 67), and the
// retrigger and pre-delay times, which the first condition row of its logic sensor carries
// (VID_LONG, 4 bytes, and VID_TIME_DELAY_MS, 2 bytes, in whole milliseconds). The values are
// read once when a channel is bound; each setter writes straight into the setup as one named
// undo step, or joins the step already open. Times are edited in seconds.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <cstdint>

class LogicChannelInfo
{
public:
    // Unbound, the three values at their defaults.
    LogicChannelInfo() = default;
    // Binds. An empty or gone channel drops the sensor item and keeps the values. Otherwise
    // the sensor item is taken, and kelm::InternalException "LogicChannelInfo: Expected a
    // logic channel" thrown for a channel without the logic kind flag (pointer and sensor item
    // replaced already); the values are read from the items that exist.
    explicit LogicChannelInfo(const kelm::GuardedPtr<Channel>& channel) { setChannel(channel); }
    void setChannel(const kelm::GuardedPtr<Channel>& channel);

    const kelm::GuardedPtr<Channel>& channel() const { return m_channel; }
    // The channel's sensor item as taken when bound.
    const kelm::RCPtr<SetupItem>& sensorItem() const { return m_sensorItem; }
    // Empty when unbound.
    kelm::String channelName() const;
    // The output item of the channel's main setup channel; null when unbound.
    kelm::RCPtr<SetupItem> channelItem() const;
    // Child 0 of type TID_GROUP of the sensor item; null without one.
    kelm::RCPtr<SetupItem> firstCondition() const;

    bool latch() const { return m_latch; }
    void setLatch(bool latch);
    kelm::GuardedPtr<Channel> latchResetChannel() const;
    // An empty pointer clears it. The channel model's refusal of a circle passes, the undo
    // scope closed on the way out.
    void setLatchResetChannel(const kelm::GuardedPtr<Channel>& channel);

    // Seconds.
    double retriggerTime() const { return m_retriggerTime / 1000.0; }
    bool hasRetrigger() const { return m_retriggerTime != 0; }
    void setRetriggerTime(double seconds);
    double preDelayTime() const { return m_preDelayTime / 1000.0; }
    void setPreDelayTime(double seconds);
    // As stored, in milliseconds.
    std::uint32_t retriggerMilliseconds() const { return m_retriggerTime; }
    std::uint16_t preDelayMilliseconds() const { return m_preDelayTime; }

private:
    void reload();

    kelm::GuardedPtr<Channel> m_channel;
    kelm::RCPtr<SetupItem> m_sensorItem;
    std::uint32_t m_retriggerTime = 0;
    std::uint16_t m_preDelayTime = 0;
    bool m_latch = false;
};

// The output item a reference to the channel names: the item of the setup channel it
// resolves to, else (a unified channel) of its main channel; null for none.
kelm::RCPtr<SetupItem> channelOutputItem(Channel& channel);

// Seconds as whole milliseconds, truncated toward zero and held to 0 .. maximum: a time past
// what the stored width holds takes the largest one instead of its low bits (a 70 s delay in
// 16 bits would otherwise come back as 4.464 s). NaN gives 0.
std::uint64_t logicTimeMilliseconds(double seconds, std::uint64_t maximum);
