// The messages of a notification channel and what edits them. A message is two items: the
// message item, a TID_GROUP child of the channel's sensor (VID_VARSTR the label, VID_FORMAT
// the number format of the label's value), and its link item, a TID_GROUP child of the
// channel's own output item, whose VID_IDNUM is the message's index and whose references 68
// and 1 are the message's input and the label's input. Link item i belongs to message i; the
// validation restores that after any edit elsewhere. The channel's three times (VID_ON_TIME,
// VID_OFF_TIME, VID_MIN of the sensor) are 8-byte reals holding whole milliseconds, edited in
// seconds.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <vector>

// Removes, from the last item to the first, every item of the group without a 2-byte
// VID_IDNUM or whose VID_IDNUM is not below count.
void trimById(SetupGroup& group, std::int32_t count);
// Puts the group's items in ascending order of VID_IDNUM, an item without one counting as
// missingNumber; an item already in its place is not moved.
void sortById(SetupGroup& group, std::uint16_t missingNumber);

class NotificationMessages
{
public:
    // channelItem: the output item of the resolved setup channel; sensorItem: the page's
    // sensor item (null for a channel without one); name: the bound channel's, for undo names.
    NotificationMessages(kelm::RCPtr<SetupItem> channelItem, kelm::RCPtr<SetupItem> sensorItem, kelm::String name);
    // The bound channel's primary channel resolved to its setup channel, and its sensor item;
    // nothing when the channel is gone or does not resolve.
    static NotificationMessages forChannel(const kelm::GuardedPtr<Channel>& channel);

    const kelm::RCPtr<SetupItem>& channelItem() const { return m_channelItem; }
    const kelm::RCPtr<SetupItem>& sensorItem() const { return m_sensorItem; }
    int messageCount() const;

    // Restores the link items: one per message, in order, link i with VID_IDNUM i; surplus
    // ones removed, missing ones made without references. Runs inside an open undo macro:
    // kelm::InternalException "Active undo scope expected." when the setup has an undo
    // handler with none open. Without a sensor item every link item goes. Nothing without a
    // channel item.
    void validateMessages();
    // A new empty message and its link item, one undo step; nothing without a sensor item.
    void addMessage();
    // Removes the messages at the rows (and their link items) as one step and numbers the
    // link items again. Answers the row to make current: the first row after the removed
    // block when the rows were one block ending before the last row, else the last row; -1
    // when nothing was removed or nothing is left.
    int removeMessages(std::vector<int> rows);

    // Seconds; 0 when absent.
    double onTime() const { return timeOf(VID_ON_TIME_ID); }
    double offTime() const { return timeOf(VID_OFF_TIME_ID); }
    double minOnTime() const { return timeOf(VID_MIN_ID); }
    // Nothing without a sensor item. Seconds become whole milliseconds held to 0 .. 2^32 - 1.
    void setOnTime(double seconds);
    void setOffTime(double seconds);
    void setMinOnTime(double seconds);

private:
    // The value ids, spelled here so that the header needs no storage ids.
    static constexpr std::uint16_t VID_ON_TIME_ID = 12001;
    static constexpr std::uint16_t VID_OFF_TIME_ID = 12002;
    static constexpr std::uint16_t VID_MIN_ID = 1005;

    double timeOf(std::uint16_t vid) const;
    void setTime(std::uint16_t vid, const wchar_t* name, double seconds);

    kelm::RCPtr<SetupItem> m_channelItem;
    kelm::RCPtr<SetupItem> m_sensorItem;
    kelm::String m_name;
};
