// The CAN transmit side as the setup stores it: a transmit message is a channel item whose
// sensor (reference 65) is a TID_CAN_OUTPUT_SSR item, on the port its VID_CAN_PORT names; its
// signals are the item's TID_GROUP children, in order, each placing the value of the channel
// behind its reference 1 at a byte position, in the form its data format code names.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <cstdint>

class Channel;
class SetupChannel;

namespace CanTransmitDefaults {
// What a signal reads as, and is given by the repair, where it lacks a value.
inline constexpr std::uint16_t DataSpec = 11;
inline constexpr std::uint16_t Position = 0;
inline constexpr double Multiplier = 1.0;
inline constexpr double Offset = 0.0;
// The message length of a message without VID_CAN_DLC.
inline constexpr std::uint8_t Dlc = 8;
} // namespace CanTransmitDefaults

// The item of the channel's transmit message on the port: the main member's item when its
// VID_CAN_PORT (0 when absent) is the port and its sensor is a TID_CAN_OUTPUT_SSR item; null
// otherwise, and for a dead channel.
kelm::RCPtr<SetupItem> canTransmitMessage(Channel& channel, int port);
kelm::RCPtr<SetupItem> canTransmitMessage(const kelm::GuardedPtr<Channel>& channel, int port);

// The number of bytes a value of the data format code occupies in a message (1, 2, 3,
// 4, 5 or 8); 0 for a code without a fixed length.
std::uint16_t dataSpecByteLength(std::uint16_t code);

// The message's VID_CAN_DLC; 8 when absent.
std::uint8_t canTransmitMessageDlc(SetupItem& message);
// The signal's VID_DATA_SPEC and VID_POS, with their defaults.
std::uint16_t transmitSignalDataSpec(SetupItem& signal);
std::uint16_t transmitSignalPosition(SetupItem& signal);
// The last byte the signal occupies: position + length - 1, or the position for a code without
// a fixed length, in 16-bit arithmetic.
std::uint16_t transmitSignalLastByte(SetupItem& signal);

// Writes each of VID_DATA_SPEC, VID_POS, VID_MULTIPLIER and VID_OFFSET that the signal lacks
// with its default, inside whatever undo step the caller has open; true when any was written.
bool fixTransmitSignalDataSpec(SetupItem& signal);

// The channel behind the signal's reference 1, with its display name; both empty when the
// reference leads to no live channel.
struct TransmitSignalInput
{
    kelm::GuardedPtr<SetupChannel> channel;
    kelm::String displayName;

    explicit operator bool() const { return static_cast<bool>(channel); }
};
TransmitSignalInput transmitSignalInput(SetupItem& signal);
