/*
 * Reads and edits a logic channel, whose data is split over two items: the rows, with comparator
 * and limit, are children of the alarm sensor, while the inputs are references of the channel's
 * own item. Row r, counted from 0, pairs with reference r + 1. readLogicChannelInfo finds both
 * items once, and the functions that take a LogicChannelInfo rely on what it found. The setters
 * write straight to the items.
 */
#include "checks/setup_logicchannelinfo.h"

#include "channels/setup_setupchannel.h"
#include "checks/setup_checkvalues.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"

using checkvalues::valueOr;

namespace {

constexpr std::uint16_t SensorReference = 65;

} // namespace

LogicChannelInfo readLogicChannelInfo(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel || !channel->kindFlags().has(ChannelFilterFlag::Alarm))
        throw kelm::InternalException(L"LogicChannelInfo: Expected a logic channel");
    LogicChannelInfo info;
    info.channel = channel;
    const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel();
    info.item = main ? main->item() : nullptr;
    kelm::RCPtr<SetupItem> sensor = info.item ? info.item->getReference(SensorReference) : nullptr;
    // With a sensor of another type info.sensor stays null: the channel and item are still
    // returned, logicRowCount gives 0 and logicRow gives null.
    if (sensor && sensor->typeId() == TID_ALARM)
        info.sensor = std::move(sensor);
    if (!info.sensor)
        return info;
    info.latch = valueOr<std::uint8_t>(*info.sensor, VID_LATCH, 0) != 0;
    // The delay and retrigger times of the whole channel are those stored on its first row.
    if (const kelm::RCPtr<SetupItem> first = logicRow(info, 0)) {
        info.delayMs = valueOr<std::uint16_t>(*first, VID_TIME_DELAY_MS, 0);
        info.retriggerMs = valueOr<std::uint32_t>(*first, VID_LONG, 0);
    }
    return info;
}

int logicRowCount(const LogicChannelInfo& info)
{
    return info.sensor ? info.sensor->childCount(TID_GROUP) : 0;
}

kelm::RCPtr<SetupItem> logicRow(const LogicChannelInfo& info, int row)
{
    if (!info.sensor || row < 0 || row >= logicRowCount(info))
        return nullptr;
    return info.sensor->childAt(TID_GROUP, row);
}

kelm::GuardedPtr<SetupChannel> logicRowInput(Setup& setup, const LogicChannelInfo& info, int row)
{
    // Rows 0 to 63 map to references 1 to 64; row 64 would reach 65, the sensor.
    if (!info.item || row < 0 || row >= 64)
        return nullptr;
    const kelm::RCPtr<SetupItem> input = info.item->getReference(static_cast<std::uint16_t>(row + 1));
    return input ? setup.channelOf(input) : nullptr;
}

void setLogicRowInput(const LogicChannelInfo& info, int row, Channel& input)
{
    // An input that does not resolve to a setup channel is ignored without an error. The row is
    // not compared with logicRowCount, so an input can be set before its row exists.
    SetupChannel* resolved = input.resolved();
    if (!info.item || !resolved || row < 0 || row >= 64)
        return;
    info.item->setReference(static_cast<std::uint16_t>(row + 1), VID_NAME, *resolved->item());
}

std::uint8_t logicRowComparator(SetupItem& row)
{
    return valueOr<std::uint8_t>(row, VID_COMPARATOR, LogicComparator::Less);
}

double logicRowLimit(SetupItem& row)
{
    return valueOr<double>(row, VID_DOUBLE, 0.0);
}

void setLogicRowLimit(SetupItem& row, double limit)
{
    row.insertValueT(VID_DOUBLE, limit);
}

kelm::units::UnitID logicRowLimitUnits(const Setup& setup, const kelm::RCPtr<SetupItem>& row)
{
    return row ? setup.readUnits(row, VID_UNITS) : kelm::units::UnitID();
}

void setLogicRowLimitUnits(SetupItem& row, const kelm::units::UnitID& units)
{
    row.setString(VID_UNITS, units.toString());
}
