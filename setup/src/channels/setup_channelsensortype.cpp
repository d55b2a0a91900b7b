#include "channels/setup_channelsensortype.h"

#include "channels/setup_unifiedchannel.h"
#include "document/setup_node.h"
#include "sensors/setup_channelkinds.h"

#include "storage_ids.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<ChannelSensorTypeInfo, ChannelKind::Count> typeTable{{
    {ChannelKind::None, 0, nullptr, false, false},
    {ChannelKind::Linear, TID_SCALAR, "ChannelType/linear", true, true},
    {ChannelKind::Function, TID_FUNCTION, "ChannelType/nonlinear", true, true},
    {ChannelKind::SensorLibrary, TID_SENSOR_LIBRARY, "ChannelType/library", false, true},
    {ChannelKind::Text, TID_BIT_STRING, "ChannelType/text", true, true},
    {ChannelKind::Filter, TID_AVERAGE, "ChannelType/filter", false, true},
    {ChannelKind::Bitmask, TID_BITMASK, "ChannelType/bitmask", true, true},
    {ChannelKind::Differentiator, TID_DIFFERENTIATOR, "ChannelType/differentiator", false, true},
    {ChannelKind::Maths, TID_MATHS, "ChannelType/math", false, true},
    {ChannelKind::CalibrationFactor, TID_USER_MODIFIER, "ChannelType/calibrationFactor", false, true},
    {ChannelKind::Eta, TID_ETA_SSR, "ChannelType/eta", false, true},
    {ChannelKind::DistanceCountdown, TID_DIST_COUNTDOWN, "ChannelType/distanceCountdown", false, true},
    {ChannelKind::DistanceTrip, TID_PX11_DISTANCE, "ChannelType/distanceTrip", false, true},
    {ChannelKind::TimeOfDay, TID_TIME_OF_DAY, nullptr, false, false},
    {ChannelKind::Fuel, TID_FUEL, "ChannelType/fuel", false, true},
    {ChannelKind::CountdownTimer, TID_PX_TIMER_SSR, nullptr, false, false},
    {ChannelKind::HistoryString, TID_HISTORY_STRING, nullptr, false, false},
    {ChannelKind::If, TID_IF_SENSOR, "ChannelType/ifChannel", false, true},
    {ChannelKind::Case, TID_CASE, "ChannelType/caseChannel", false, true},
    {ChannelKind::Integrator, TID_INTEGRATOR, "ChannelType/integrator", false, true},
    {ChannelKind::OnChange, TID_ON_CHANGE, "ChannelType/onChange", false, true},
    {ChannelKind::Toggle, TID_TOGGLE_SSR, "ChannelType/toggle", false, true},
    {ChannelKind::EcuText, TID_COMSTR, "ChannelType/ecuText", true, true},
    {ChannelKind::Freeze, TID_FREEZE, "ChannelType/freeze", false, true},
    {ChannelKind::AudioControl, TID_AUDIO_CONTROL, "ChannelType/audioControl", false, true},
}};

} // namespace

std::span<const ChannelSensorTypeInfo> channelSensorTypeTable()
{
    return typeTable;
}

const ChannelSensorTypeInfo* channelSensorTypeInfo(ChannelSensorType type)
{
    if (type < 0 || type >= ChannelKind::Count)
        return nullptr;
    return &typeTable[static_cast<std::size_t>(type)];
}

std::uint16_t channelSensorTid(const Channel& channel)
{
    const kelm::RCPtr<SetupItem> sensor = channel.sensorItem();
    return sensor ? sensor->typeId() : 0;
}

ChannelSensorType channelSensorType(const Channel& channel)
{
    if (channel.isFromLibrary())
        return ChannelKind::SensorLibrary;
    const int kind = sensorTypeKind(channelSensorTid(channel));
    if (kind != ChannelKind::None)
        return kind;
    const ChannelFilterFlags flags = channel.kindFlags();
    if (flags.has(ChannelFilterFlag::TextOutput))
        return ChannelKind::Text;
    if (channel.isFunctionSensor())
        return ChannelKind::Function;
    if (channel.isScalarSensor())
        return ChannelKind::Linear;
    if (flags.has(ChannelFilterFlag::Filter))
        return ChannelKind::Filter;
    return ChannelKind::None;
}

kelm::GuardedPtr<UnifiedChannel> channelSourceUnified(const Channel& channel, std::uint16_t input)
{
    const kelm::GuardedPtr<Channel> source = channel.source(input);
    if (!source)
        return nullptr;
    if (kelm::GuardedPtr<UnifiedChannel> owner = source->unifiedChannel())
        return owner;
    return kelm::GuardedPtr<UnifiedChannel>(dynamic_cast<UnifiedChannel*>(source.get()));
}

kelm::GuardedPtr<Channel> channelFirstSource(const Channel& channel)
{
    return channel.source(1);
}

bool hasPredefinedFlag(const Channel& channel)
{
    return channel.kindFlags().has(ChannelFilterFlag::Predefined);
}

bool isScaledUnitsKind(ChannelFilterFlags kindFlags)
{
    return kindFlags.has(ChannelFilterFlag::NumericOutput) && !kindFlags.has(ChannelFilterFlag::TextOutput) &&
           !kindFlags.has(ChannelFilterFlag::TimeBased);
}

bool isScalingSensorType(ChannelSensorType type)
{
    return std::any_of(typeTable.begin(), typeTable.end(),
                       [type](const ChannelSensorTypeInfo& row) { return row.type == type && row.offeredForScaling; });
}

bool isFilterSensorTid(std::uint16_t typeId)
{
    return typeId != 0 && sensorTypeKind(typeId) == ChannelKind::Filter;
}
