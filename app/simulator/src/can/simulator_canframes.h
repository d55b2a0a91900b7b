// The CAN frames the designer plays to the simulated firmware from channel values: a frame
// definition per receive identifier of a bus (its signals, each with the receive definition
// it came from, and the multiplexer), the template that holds the frame's current payload and
// whether it is due, and the feed of one channel into the templates its signals lie in.
//
// Identifiers carry bit 29 (0x20000000) for an extended identifier, as the link does. The 8
// data bytes are one 64-bit word, data byte 0 its least significant byte.
//
// GUI thread only.
#pragma once

#include "can/setup_candbcdata.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class SetupChannel;
class SetupItem;

namespace kelm {
class Variant;
}

inline constexpr std::uint32_t SimCanExtendedBit = 0x20000000;

struct SimCanSignal
{
    CanDbcData layout;
    // The receive definition the signal was read from; null for a signal made in code.
    kelm::RCPtr<SetupItem> source;

    // The value's raw bits (by the layout's data type) put into the payload.
    void encode(std::uint64_t& payload, const kelm::Variant& rawValue) const;
};

struct SimCanMultiplexer
{
    std::uint32_t value = 0;
    std::uint8_t startBit = 0;
    std::uint8_t length = 0;

    // The multiplexer's bits in the payload: the mask of length bits from startBit.
    std::uint64_t mask() const;
};

struct SimCanFrameDefinition
{
    std::uint32_t identifier = 0;
    std::optional<SimCanMultiplexer> multiplexer;
    std::vector<SimCanSignal> signals;

    // The frame of one receive definition (CanFrameLayout::readAny); none when the item holds
    // no signal.
    static std::optional<SimCanFrameDefinition> fromSource(SetupItem& item);
};

// A definition with the identifier of one already there adds its signals to it; any other is
// appended.
void mergeDefinition(std::vector<SimCanFrameDefinition>& definitions, SimCanFrameDefinition definition);

struct SimCanFrameTemplate
{
    SimCanFrameDefinition definition;
    std::uint64_t payload = 0;
    // Changed since last sent.
    bool dirty = false;
    // The next encoding counts as a change whatever it gives: the periodic resend.
    bool force = true;

    // The value into the signal's bits; a multiplexed frame then carries its multiplexer value
    // whatever the signal wrote. True when the template changed (or was forced).
    bool encode(const SimCanSignal& signal, const kelm::Variant& rawValue);
};

// One channel and the (template, signal) pairs it feeds.
struct SimCanChannelFeed
{
    kelm::GuardedPtr<SetupChannel> channel;
    std::vector<std::pair<SimCanFrameTemplate*, const SimCanSignal*>> targets;
};

// The channel's current value with the channel's scaling undone: what its receive signal
// carries raw.
kelm::Variant simulatedRawValue(SetupChannel& channel);
