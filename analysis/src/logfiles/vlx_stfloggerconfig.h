// The configuration of the logger that made an STF file: CAN and telemetry settings, beacon
// options, trigger sets and the zero trigger, as the beacon and legacy families store them on
// the session item.
#pragma once

#include "logdata/vlx_logdatachannelinfo.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vlx {

namespace stf {
class File;
}

struct StfTriggerCondition
{
    std::shared_ptr<LogChannelInfo> channel;
    std::uint8_t comparison = 0;
    double value = 0.0;
    std::uint64_t mask = 0;
};

struct StfTriggerSet
{
    bool present = false;
    StfTriggerCondition first;
    std::uint8_t combination = 0;
    StfTriggerCondition second;
};

struct StfLoggerConfig
{
    std::uint8_t flag1 = 0;
    std::uint8_t flag2 = 0;
    std::uint8_t serialType = 0;
    std::uint8_t secondSerialCode = 0;
    std::uint32_t telemetryBaud = 9600;
    std::uint8_t telemetrySize = 11;
    std::uint8_t secondTelemetrySize = 11;
    std::uint32_t canOutputId = 0;
    std::uint8_t can1Timing0 = 0;
    std::uint8_t can1Timing1 = 0;
    std::uint16_t can1RateCode = 0;
    std::uint8_t can2Timing0 = 0;
    std::uint8_t can2Timing1 = 0;
    std::uint16_t can2RateCode = 0;
    std::uint8_t bridgeModeLow = 0;
    std::uint8_t bridgeModeHigh = 0;
    std::uint8_t canListenOnly = 0;
    bool can1LittleEndian = false;
    bool can2LittleEndian = false;
    bool canOutputInternals = false;
    bool useAimBeacon = false;
    bool useGpsCanBeacon = false;
    std::uint16_t beaconMask = 5000;
    StfTriggerSet triggerSet1;
    StfTriggerSet triggerSet2;
    std::vector<StfTriggerSet> triggerSets;
    StfTriggerCondition zeroTrigger;
    std::uint8_t rateFlag = 1;
    std::uint8_t optionBit2 = 0;
    std::uint8_t optionBit3 = 0;
    std::uint8_t optionBit4 = 0;
    std::uint8_t optionBit5 = 0;
    std::uint8_t optionBit0 = 0;
    std::uint8_t optionBit1 = 0;
    std::uint16_t can1Id = 1408;
    std::uint16_t can2Id = 1408;
};

// The record from the session item; channels of conditions are found through the file.
StfLoggerConfig readLoggerConfig(stf::File& file, OB5_Item sessionItem);
// Stores the record on the session item (the masks of trigger sets 1 and 2 refreshed first).
void writeLoggerConfig(stf::File& file, StfLoggerConfig& config, OB5_Item sessionItem);
// The mask of the channel's sensor; 0 without channel or sensor.
void refreshConditionMask(StfTriggerCondition& condition);
// The logger's number of a channel in a beacon-family file (255 the beacon channel).
std::uint8_t loggerChannelNumber(const stf::File& file, const std::shared_ptr<LogChannelInfo>& channel);

} // namespace vlx
