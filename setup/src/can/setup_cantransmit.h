// The CAN transmit side as the setup stores it: a transmit message is a channel item whose
// sensor (reference 65) is the shared "CANOUTSSR" item of type TID_CAN_OUTPUT_SSR, on the port
// its VID_CAN_PORT names; its signals are the item's TID_GROUP children, in order, each placing
// the value of the channel behind its reference 1 at a byte position, in the form its data
// type code names. A scaled signal, or one with units, reaches its source through a hidden
// channel of its own ("__cantx_signal_" and a number) that undoes the scaling, so that the
// display sends the raw value.
#pragma once

#include "can/setup_canchannelitemref.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "units/kelm_units.h"

#include <cstdint>

class Channel;
class SetupChannel;
class SetupModel;

namespace CanTransmitDefaults {
// What a signal reads as, and is given by the repair, where it lacks a value.
inline constexpr std::uint16_t DataSpec = 11;
inline constexpr std::uint16_t Position = 0;
inline constexpr double Multiplier = 1.0;
inline constexpr double Offset = 0.0;
// The message length of a message without VID_CAN_DLC.
inline constexpr std::uint8_t Dlc = 8;
// The identifier and rate code of a new message.
inline constexpr std::uint32_t Identifier = 0x100;
inline constexpr std::uint8_t RateCode = 8;
inline constexpr std::uint8_t OutputRateCode = 6;
} // namespace CanTransmitDefaults

// ---- data types and rates ----

// The name of a data type code; "Undefined" for a code without one.
kelm::String canTransmitDataTypeName(std::uint16_t code);
// The number of bytes a value of the code occupies (1, 2, 3, 4, 5 or 8); 0 for a code
// without a fixed length.
std::uint16_t canTransmitDataTypeSize(std::uint16_t code);
std::uint16_t dataSpecByteLength(std::uint16_t code);
bool isCanTransmitDataTypeBigEndian(std::uint16_t code);
bool isCanTransmitDataTypeSigned(std::uint16_t code);
bool isCanTransmitDataTypeFloat(std::uint16_t code);
// Not a plain number: time and date parts, serial numbers, version and setup identity, the
// boolean, and every unnamed code.
bool isCanTransmitDataTypeSpecial(std::uint16_t code);
// The transmit period of a rate code in milliseconds; 0 for a code without one.
std::uint32_t canTransmitRatePeriodMs(std::uint8_t code);

// ---- messages ----

class CanTransmitSignal;

class CanTransmitMsg : public ChannelItemRef
{
public:
    CanTransmitMsg() = default;
    // Both are empty unless the item's VID_CAN_PORT is the port and its sensor is the CAN
    // output sensor; a valid handle marks its message hidden at once.
    CanTransmitMsg(const kelm::RCPtr<SetupItem>& item, int port);
    CanTransmitMsg(const kelm::GuardedPtr<Channel>& channel, int port);

    bool isEmpty() const { return !m_item; }
    explicit operator bool() const { return !isEmpty(); }
    bool operator==(const CanTransmitMsg& other) const { return m_item == other.m_item; }

    // Of an empty handle: empty text, 0, 0, 0 and empty signals.
    kelm::String name() const;
    int port() const;
    std::uint32_t canId() const;
    std::uint16_t signalCount() const;
    CanTransmitSignal signalAt(int index) const;

    std::uint8_t dlc() const;
    std::uint8_t rateCode() const;
    std::uint32_t ratePeriodMs() const;
    bool isEnabled() const;
    bool isCanFd() const;
    bool isBaudRateSwitch() const;
    bool isWaitForAll() const;

private:
    int m_port = 0;
};

// A signal of a transmit message: its counted item. An empty handle reads the defaults and
// writes nothing.
class CanTransmitSignal
{
public:
    CanTransmitSignal() = default;
    explicit CanTransmitSignal(kelm::RCPtr<SetupItem> item) : m_item(std::move(item)) {}

    bool isEmpty() const { return !m_item; }
    explicit operator bool() const { return !isEmpty(); }
    bool operator==(const CanTransmitSignal& other) const { return m_item == other.m_item; }
    const kelm::RCPtr<SetupItem>& item() const { return m_item; }
    void reset() { m_item = nullptr; }

private:
    kelm::RCPtr<SetupItem> m_item;
};

// A new message on the port with a unique "CAN Tx<port + 1>-<n>" name, identifier 0x100, the
// reference message's rate code (8 without one) and DLC 8, in the monitor list. One undo step
// "Create CAN transmit output"; kelm::InternalException after rolling it back when the channel
// model does not list the new message.
CanTransmitMsg createCanTransmitMessage(SetupModel& setup, const CanTransmitMsg& reference, int port);
// The same under the given name and identifier with rate code 6, for the editors that own
// their messages.
CanTransmitMsg createCanTransmitOutput(SetupModel& setup, int port, const kelm::String& name, std::uint32_t identifier);
// The signals (last first), their scaling channels, then the message; the shared sensor stays.
void removeCanTransmitMessage(const CanTransmitMsg& message);

// Message setters, each one undo step (or part of the caller's).
void setCanTransmitMessageEnabled(const CanTransmitMsg& message, bool enabled);
void setCanTransmitMessageFd(const CanTransmitMsg& message, bool canFd);
void setCanTransmitMessageBrs(const CanTransmitMsg& message, bool on);
void setCanTransmitMessageWaitForAll(const CanTransmitMsg& message, bool on);
// False, with nothing written, for a standard identifier wider than 11 bits: its stored form
// would lose the high bits.
bool setCanTransmitMessageId(const CanTransmitMsg& message, std::uint32_t identifier);
// The length taken as 8 bits: at most 8 on classic CAN, else the next valid CAN FD length.
void setCanTransmitMessageDlc(const CanTransmitMsg& message, unsigned length);
void setCanTransmitMessageRate(const CanTransmitMsg& message, std::uint8_t code);
void setCanTransmitMessageName(const CanTransmitMsg& message, const kelm::String& name);
// VID_HIDDEN = 1 unless it is already non-zero.
void setCanTransmitMessageHidden(const CanTransmitMsg& message);
// The stored DLC a classic or CAN FD message keeps for the asked length.
std::uint8_t adjustedCanTransmitDlc(bool canFd, std::uint8_t length);

// Messages an editor generated: the live channel's predefined kind, else VID_PREDEFINED of
// the item; false for an empty handle.
bool isCanTransmitMessagePredefined(const CanTransmitMsg& message);
void setCanTransmitMessagePredefined(const CanTransmitMsg& message);

// The item of the channel's transmit message on the port: the main member's item when its
// VID_CAN_PORT (0 when absent) is the port and its sensor is a TID_CAN_OUTPUT_SSR item; null
// otherwise, and for a dead channel.
kelm::RCPtr<SetupItem> canTransmitMessage(Channel& channel, int port);
kelm::RCPtr<SetupItem> canTransmitMessage(const kelm::GuardedPtr<Channel>& channel, int port);
// The same test for an item.
bool isCanTransmitMessageItem(const kelm::RCPtr<SetupItem>& item, int port);

// The message's VID_CAN_DLC; 8 when absent.
std::uint8_t canTransmitMessageDlc(SetupItem& message);
// The signal's VID_DATA_SPEC and VID_POS, with their defaults.
std::uint16_t transmitSignalDataSpec(SetupItem& signal);
std::uint16_t transmitSignalPosition(SetupItem& signal);
// The last byte the signal occupies: position + length - 1, or the position for a code without
// a fixed length, in 16-bit arithmetic.
std::uint16_t transmitSignalLastByte(SetupItem& signal);

// ---- signals ----

// A new signal after the one at index (appended for a negative index), with the previous
// signal's type and the byte after it; one undo step "Add CAN transmit signal".
// kelm::narrow_cast_error for an index beyond 16 bits.
CanTransmitSignal createCanTransmitSignal(const CanTransmitMsg& message, int index);
// Its scaling channel, then the item; no undo step of its own. The handle becomes empty.
void removeCanTransmitSignal(CanTransmitSignal& signal);

std::uint16_t canTransmitSignalType(const CanTransmitSignal& signal);
std::uint16_t canTransmitSignalPosition(const CanTransmitSignal& signal);
double canTransmitSignalMultiplier(const CanTransmitSignal& signal);
double canTransmitSignalOffset(const CanTransmitSignal& signal);
kelm::units::UnitID canTransmitSignalUnits(const CanTransmitSignal& signal);
// The display text of the units in the setup's unit system; empty without units.
kelm::String canTransmitSignalUnitsText(const CanTransmitSignal& signal);
bool hasCanTransmitSignalUnits(const CanTransmitSignal& signal);
std::uint16_t canTransmitSignalSize(const CanTransmitSignal& signal);
std::uint16_t canTransmitSignalLastByte(const CanTransmitSignal& signal);
// Of the message item that holds the signal: 8 when it stores no DLC; 0 and false without one.
std::uint8_t canTransmitSignalMessageDlc(const CanTransmitSignal& signal);
bool isCanTransmitSignalMessageFd(const CanTransmitSignal& signal);
bool isCanTransmitSignalBigEndian(const CanTransmitSignal& signal);
bool isCanTransmitSignalSigned(const CanTransmitSignal& signal);
bool isCanTransmitSignalFloat(const CanTransmitSignal& signal);
bool isCanTransmitSignalSpecial(const CanTransmitSignal& signal);
// The item reference 1 points at: the source channel's or the scaling channel's.
kelm::RCPtr<SetupItem> canTransmitSignalTarget(const CanTransmitSignal& signal);
// The real source, past the scaling channel.
kelm::GuardedPtr<Channel> canTransmitSignalSource(const CanTransmitSignal& signal);
kelm::String canTransmitSignalSourceName(const CanTransmitSignal& signal);
// A special type's name; else the source's display name; else the type's name.
kelm::String canTransmitSignalName(const CanTransmitSignal& signal);
// The multiplier is not 1, the offset not 0 (NaN counts as different) or it has units.
bool canTransmitSignalNeedsChannel(const CanTransmitSignal& signal);
// The first 15 characters of its name are "__cantx_signal_".
bool isCanTransmitScalingChannel(SetupItem& item);

void setCanTransmitSignalType(const CanTransmitSignal& signal, std::uint16_t code);
void setCanTransmitSignalPosition(const CanTransmitSignal& signal, std::uint16_t position);
void setCanTransmitSignalMultiplier(const CanTransmitSignal& signal, double multiplier);
void setCanTransmitSignalOffset(const CanTransmitSignal& signal, double offset);
void setCanTransmitSignalUnits(const CanTransmitSignal& signal, const kelm::units::UnitID& units);
// An empty channel leaves the signal without a source.
void setCanTransmitSignalSource(const CanTransmitSignal& signal, const kelm::GuardedPtr<Channel>& channel);
// After a scaling or units change: makes, updates or removes the scaling channel.
void updateCanTransmitSignalChannel(const CanTransmitSignal& signal);
// Writes each of VID_DATA_SPEC, VID_POS, VID_MULTIPLIER and VID_OFFSET that the signal lacks
// with its default through its setter; true when any was written.
bool repairCanTransmitSignal(const CanTransmitSignal& signal);

// The channel behind the signal's reference 1, past its scaling channel, with its display
// name; both empty when the reference leads to no live channel.
struct TransmitSignalInput
{
    kelm::GuardedPtr<Channel> channel;
    kelm::String displayName;

    explicit operator bool() const { return static_cast<bool>(channel); }
};
TransmitSignalInput transmitSignalInput(SetupItem& signal);
