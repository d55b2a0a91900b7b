// CAN request items: fixed frames a display sends on one of its CAN ports once after start-up,
// every so many milliseconds, or in answer to a received identifier. Each is a hidden channel
// whose sensor is the setup's single "CANTXWAKEUP" item of type TID_CAN_TX_WAKEUP; its
// identifiers and data bytes are stored as CanRequestAccess reads and writes them.
#pragma once

#include "can/setup_canchannelitemref.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <cstdint>

class Channel;
class SetupModel;

class CanRequestItem : public ChannelItemRef
{
public:
    CanRequestItem() = default;
    // From the TID_OUTPUT item alone, for an item the channel model does not list yet: the
    // channel is the unified channel of the live channel bound to it, if any.
    explicit CanRequestItem(const kelm::RCPtr<SetupItem>& item);
    CanRequestItem(kelm::GuardedPtr<Channel> channel, kelm::RCPtr<SetupItem> item)
        : ChannelItemRef(std::move(channel), std::move(item))
    {
    }

    // The channel is set and alive.
    bool isValid() const { return static_cast<bool>(m_channel); }
    explicit operator bool() const { return isValid(); }
    // The same channel object.
    bool operator==(const CanRequestItem& other) const { return m_channel == other.m_channel; }
};

// The request item the channel is on the port: its main member's item names the port and its
// sensor is the wakeup item; a valid result is marked hidden at once. Empty otherwise.
CanRequestItem canRequestItemOf(const kelm::GuardedPtr<Channel>& channel, int port);
// A new item on the port with a unique "CAN Request P<port + 1>-<n>" name, identifier 0x100,
// the template's rate (100 without a valid one), DLC 8 and data 0, in the monitor list. One
// undo step "Create CAN request item"; kelm::InternalException after rolling it back when the
// channel model does not list the new item.
CanRequestItem createCanRequestItem(SetupModel& setup, const CanRequestItem& templateItem, int port);
// The channel's remove when it is alive; the caller opens the undo step.
void removeCanRequestItem(const CanRequestItem& item);

// Empty for a dead channel.
kelm::String canRequestName(const CanRequestItem& item);
// 0 for a handle without item.
std::uint32_t canRequestId(const CanRequestItem& item);
std::uint8_t canRequestDlc(const CanRequestItem& item);
std::uint16_t canRequestRate(const CanRequestItem& item);
std::uint64_t canRequestValue(const CanRequestItem& item);
// Byte i from 0 to 7; 0 for any other.
std::uint8_t canRequestByte(const CanRequestItem& item, int i);
bool isCanRequestByteUsed(const CanRequestItem& item, int i);
bool hasCanRequestRespondTo(const CanRequestItem& item);
std::uint32_t canRequestRespondTo(const CanRequestItem& item);

void setCanRequestValue(const CanRequestItem& item, std::uint64_t value);
// Nothing for a byte outside 0 to 7.
void setCanRequestByte(const CanRequestItem& item, int i, std::uint8_t value);
// False, with nothing written, for a standard identifier wider than 11 bits.
bool setCanRequestId(const CanRequestItem& item, std::uint32_t identifier);
// Taken as an unsigned byte: 9 and above store 8.
void setCanRequestDlc(const CanRequestItem& item, unsigned length);
// Also deletes the respond-to identifier, in the same undo step.
void setCanRequestRate(const CanRequestItem& item, std::uint16_t milliseconds);
// False, with nothing written, for a standard identifier wider than 11 bits; the rate stays.
bool setCanRequestRespondTo(const CanRequestItem& item, std::uint32_t identifier);
void clearCanRequestRespondTo(const CanRequestItem& item);
void setCanRequestHidden(const CanRequestItem& item);
