// What the logic check reads of a logic channel: the channel's item, its logic sensor
// (TID_ALARM, through reference 65) with the latch, and the trigger timing of its first row;
// and the condition rows of the sensor, each comparing the channel behind the item's
// reference row + 1 with a limit. Plain readers and the few writes the check makes.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_node.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "units/kelm_units.h"

#include <cstdint>

class Setup;
class SetupChannel;

struct LogicChannelInfo
{
    kelm::GuardedPtr<Channel> channel;
    // The main channel's item.
    kelm::RCPtr<SetupItem> item;
    // Null when reference 65 leads to no logic sensor.
    kelm::RCPtr<SetupItem> sensor;
    bool latch = false;
    // "Delay Before Trigger" and "Retrigger After" of the first row, in milliseconds.
    std::uint16_t delayMs = 0;
    std::uint32_t retriggerMs = 0;
};

// kelm::InternalException "LogicChannelInfo: Expected a logic channel" for a channel whose
// kind flags lack the logic bit (or no channel).
LogicChannelInfo readLogicChannelInfo(const kelm::GuardedPtr<Channel>& channel);

// Condition comparators as stored (VID_COMPARATOR, absent 1).
namespace LogicComparator {
inline constexpr std::uint8_t Less = 1;
inline constexpr std::uint8_t Greater = 2;
inline constexpr std::uint8_t Equal = 3;
inline constexpr std::uint8_t NotEqual = 4;
inline constexpr std::uint8_t LessOrEqual = 5;
inline constexpr std::uint8_t GreaterOrEqual = 6;
} // namespace LogicComparator

int logicRowCount(const LogicChannelInfo& info);
// Null beyond the rows.
kelm::RCPtr<SetupItem> logicRow(const LogicChannelInfo& info, int row);
// The channel of the item that reference row + 1 of the channel item points at; null when
// the reference or its channel is missing.
kelm::GuardedPtr<SetupChannel> logicRowInput(Setup& setup, const LogicChannelInfo& info, int row);
// Points reference row + 1 at the channel's item, inside whatever undo step is open.
void setLogicRowInput(const LogicChannelInfo& info, int row, Channel& input);
std::uint8_t logicRowComparator(SetupItem& row);
// VID_DOUBLE, absent 0.
double logicRowLimit(SetupItem& row);
void setLogicRowLimit(SetupItem& row, double limit);
// VID_UNITS read as a unit; empty when absent.
kelm::units::UnitID logicRowLimitUnits(const Setup& setup, const kelm::RCPtr<SetupItem>& row);
void setLogicRowLimitUnits(SetupItem& row, const kelm::units::UnitID& units);
