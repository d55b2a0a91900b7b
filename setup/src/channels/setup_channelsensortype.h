// What the channel editor, the scaling picker and the setup check read of a channel's sensor:
// its sensor type (a ChannelKind value), the type's id, its first source, and the kind-flag
// questions about predefined channels and units. The sensor type table says, per type, the
// type id that stands for it, the help id of its button, whether scaling mode offers it and
// whether the type has a page at all.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_channelfilterflags.h"

#include "core/kelm_guardedobject.h"

#include <cstdint>
#include <span>

class UnifiedChannel;

// A ChannelKind value (sensors/setup_channelkinds.h).
using ChannelSensorType = int;

struct ChannelSensorTypeInfo
{
    ChannelSensorType type = 0;
    // 0 for None; the filter types have several ids and give the average filter's here.
    std::uint16_t typeId = 0;
    // Null for the types without a button.
    const char* helpId = nullptr;
    bool offeredForScaling = false;
    bool hasPage = false;
};

// Every type 0 to 24, in value order.
std::span<const ChannelSensorTypeInfo> channelSensorTypeTable();
// The row of the type; null outside 0 to 24.
const ChannelSensorTypeInfo* channelSensorTypeInfo(ChannelSensorType type);

// SensorLibrary for a library sensor; else the kind of the sensor item's type id; when that
// has none (or there is no sensor): Text for a text channel, Function for a function sensor,
// Linear for a scalar one, Filter for a filter channel, else None.
ChannelSensorType channelSensorType(const Channel& channel);
// The sensor item's type id; 0 without a sensor item.
std::uint16_t channelSensorTid(const Channel& channel);
// The unified channel of the channel's source of that input; empty without one.
kelm::GuardedPtr<UnifiedChannel> channelSourceUnified(const Channel& channel, std::uint16_t input);
kelm::GuardedPtr<Channel> channelFirstSource(const Channel& channel);
bool hasPredefinedFlag(const Channel& channel);
// Numeric outputs that are neither text nor time-based carry units.
bool isScaledUnitsKind(ChannelFilterFlags kindFlags);
// Linear, Function, Text, Bitmask and ECU Text: the types a CAN signal's scaling may take.
bool isScalingSensorType(ChannelSensorType type);
// Whether the type id is one of the filter sensors' (the Filter type).
bool isFilterSensorTid(std::uint16_t typeId);
