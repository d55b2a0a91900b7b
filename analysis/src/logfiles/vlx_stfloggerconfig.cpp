#include "logfiles/vlx_stfloggerconfig.h"

#include "logfiles/vlx_stffile.h"
#include "logfiles/vlx_stfitems.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <cmath>
#include <limits>

namespace vlx {

namespace {

using stfitems::isAttached;
using stfitems::numberOr;
using stfitems::readNumber;
using stfitems::writeNumber;

bool isPackedSummaryKind(std::uint16_t kind) noexcept
{
    return kind == EQUIP_ZQ7 || kind == EQUIP_ZQ8 || kind == EQUIP_QUVEN8;
}

// Sensor type codes 1 and 9 are the linear and the maths scalings (bits 1 and 9 of the kind
// flags).
bool sensorHasKindBit(const StfTriggerCondition& condition, std::uint16_t flag)
{
    return condition.channel && condition.channel->sensorInfo() && condition.channel->sensorInfo()->hasFlag(flag);
}

void readCondition(stf::File& file, OB5_Item item, StfTriggerCondition& condition)
{
    condition.comparison = numberOr<std::uint8_t>(item, VID_COMPARATOR, 0);
    readNumber(item, VID_DOUBLE, condition.value);
    readNumber(item, VID_BITMASK_64, condition.mask);
    if (numberOr<std::uint8_t>(item, VID_CHAN_INDEX, 0) == 255)
    {
        condition.channel = file.beaconChannel();
        return;
    }
    if (stf::Channel* channel = file.channelForItem(item))
    {
        condition.channel = channel->info();
        return;
    }
    kelm::String name;
    if (Obsidia5::getUtf8String(item, VID_NAME, name))
        condition.channel = file.outputByName(name);
}

void readTriggerSet(stf::File& file, OB5_Item lights, StfTriggerSet& set)
{
    OB5_Item first = OB5_getItem(lights, TID_GROUP, 0);
    if (!isAttached(first))
        return;
    set.combination = numberOr<std::uint8_t>(first, VID_LOGIC, 0);
    readCondition(file, first, set.first);
    OB5_Item second = OB5_getItem(lights, TID_GROUP, 1);
    if (isAttached(second))
        readCondition(file, second, set.second);
}

// The item of the output, else of the source, holding this information.
OB5_Item itemOfChannel(const stf::File& file, const LogChannelInfo* info)
{
    OB5_Session session = file.sessionHandle();
    for (std::size_t i = 0; i < file.outputCount(); ++i)
        if (file.outputInfoAt(i).get() == info)
            return file.outputAt(i).storageItem(session);
    for (std::size_t i = 0; i < file.sourceCount(); ++i)
        if (file.sourceInfoAt(i).get() == info)
            return file.sourceAt(i).storageItem(session);
    return nullptr;
}

std::uint16_t rawWord(const LogChannelInfo& channel, double value)
{
    const kelm::NumberValue raw = channel.encodeValue(kelm::NumberValue::fromDouble(value));
    if (kelm::NumberValue::isFloatingType(raw.type()))
    {
        const double real = std::trunc(raw.toDouble());
        if (!(real >= static_cast<double>(std::numeric_limits<std::int64_t>::min()) &&
              real < static_cast<double>(std::numeric_limits<std::int64_t>::max())))
            return 0;
        return static_cast<std::uint16_t>(static_cast<std::int64_t>(real));
    }
    return static_cast<std::uint16_t>(raw.payload());
}

void writeCondition(const stf::File& file, OB5_Item item, const StfTriggerCondition& condition)
{
    writeNumber(item, VID_COMPARATOR, condition.comparison);
    writeNumber(item, VID_DOUBLE, condition.value);
    writeNumber(item, VID_BITMASK_64, condition.mask);
    if (condition.channel)
    {
        writeNumber(item, VID_WORD, rawWord(*condition.channel, condition.value));
        OB5_setUtf16(item, VID_NAME, condition.channel->name.ToStdWstring().c_str());
        OB5_Item target = itemOfChannel(file, condition.channel.get());
        if (isAttached(target))
        {
            const std::uint16_t one = 1;
            if (OB5_Item old = OB5_findShallow(item, TID_REFERENCE, VID_RID, &one))
                OB5_deleteItem(old);
            OB5_createReference(item, 1, VID_NAME, target);
        }
        if (stf::isBeaconFamily(file.equipmentKind()))
            writeNumber(item, VID_CHAN_INDEX, loggerChannelNumber(file, condition.channel));
        return;
    }
    OB5_deleteValue(item, VID_NAME);
    OB5_deleteValue(item, VID_CHAN_INDEX);
    OB5_deleteValue(item, VID_WORD);
    const std::uint16_t one = 1;
    if (OB5_Item reference = OB5_findShallow(item, TID_REFERENCE, VID_RID, &one))
        OB5_deleteItem(reference);
}

void writeTriggerSet(const stf::File& file, OB5_Item lights, const StfTriggerSet& set)
{
    const std::int32_t groups = OB5_getItemCount(lights, TID_GROUP);
    if (groups < 2)
        OB5_appendItems(lights, TID_GROUP, 2 - groups);
    std::uint8_t summary = 0;
    OB5_Item first = OB5_getItem(lights, TID_GROUP, 0);
    if (isAttached(first))
    {
        writeNumber(first, VID_LOGIC, set.combination);
        if (set.combination == 2)
            summary = 4;
        writeCondition(file, first, set.first);
    }
    OB5_Item second = OB5_getItem(lights, TID_GROUP, 1);
    if (isAttached(second))
        writeCondition(file, second, set.second);
    if (isPackedSummaryKind(file.equipmentKind()))
    {
        if (set.first.channel)
        {
            if (set.first.comparison == 2)
                summary |= 0x01;
            if (sensorHasKindBit(set.first, LogSensorInfoMixin::Linear))
                summary |= 0x08;
            if (sensorHasKindBit(set.first, LogSensorInfoMixin::Maths))
                summary |= 0x10;
        }
        if (set.second.channel)
        {
            if (set.second.comparison == 2)
                summary |= 0x02;
            if (sensorHasKindBit(set.second, LogSensorInfoMixin::Linear))
                summary |= 0x20;
            if (sensorHasKindBit(set.second, LogSensorInfoMixin::Maths))
                summary |= 0x40;
        }
        writeNumber(lights, VID_LOGIC, summary);
    }
}

// The legacy families keep a serial type in bits 11 to 15 and a telemetry size in bits 4 to
// 10 of the CAN identifier field of their serial sources (input types 4 and 5), which reading
// takes unshifted from VID_CANCODE.
constexpr std::uint32_t SerialFieldMask = 0xFFF0;

} // namespace

void refreshConditionMask(StfTriggerCondition& condition)
{
    condition.mask = condition.channel && condition.channel->sensorInfo() ? condition.channel->sensorInfo()->bitMask : 0;
}

StfLoggerConfig readLoggerConfig(stf::File& file, OB5_Item session)
{
    StfLoggerConfig config;
    if (OB5_Item zero = stf::firstAttachedChild(session, TID_ZERO_TRIGGER))
        readCondition(file, zero, config.zeroTrigger);
    const std::uint16_t kind = file.equipmentKind();
    if (stf::isBeaconFamily(kind))
    {
        std::uint8_t flag = 0;
        if (readNumber(session, VID_BOOL, flag))
            config.flag1 = flag != 0 ? 1 : 0;
        std::uint32_t id = 0;
        if (stf::readCanId(session, stf::CanOutputValues, id))
            config.canOutputId = id;
        readNumber(session, VID_SERIAL_TYPE, config.serialType);
        readNumber(session, VID_TELE_BAUD, config.telemetryBaud);
        readNumber(session, VID_TELE_SIZE, config.telemetrySize);
        readNumber(session, VID_CAN_TIM_0, config.can1Timing0);
        readNumber(session, VID_CAN_TIM_1, config.can1Timing1);
        readNumber(session, VID_CAN2_TIM_0, config.can2Timing0);
        readNumber(session, VID_CAN2_TIM_1, config.can2Timing1);
        config.can1LittleEndian = numberOr<std::uint8_t>(session, VID_CAN_LITTLEEND, 0) != 0;
        config.can2LittleEndian = numberOr<std::uint8_t>(session, VID_CAN2_LITTLEEND, 0) != 0;
        config.canOutputInternals = numberOr<std::uint8_t>(session, VID_CAN_OUTPUT_INTERNALS, 0) != 0;
        config.useAimBeacon = numberOr<std::uint8_t>(session, VID_USE_AIM_BEACON, 0) != 0;
        config.useGpsCanBeacon = numberOr<std::uint8_t>(session, VID_USE_GPS_CAN_BEACON, 0) != 0;
        config.beaconMask = numberOr<std::uint16_t>(session, VID_BEACON_MASK, 5000);
        config.canListenOnly = numberOr<std::uint8_t>(session, VID_CAN_LISTEN_ONLY, 0);
        const std::uint32_t bridge = numberOr<std::uint32_t>(session, VID_BRIDGE_MODE, 0);
        config.bridgeModeLow = static_cast<std::uint8_t>(bridge & 0xFF);
        config.bridgeModeHigh = static_cast<std::uint8_t>((bridge >> 8) & 0xFF);
        const std::int32_t lights = OB5_getItemCount(session, TID_LIGHTS);
        if (lights >= 1)
        {
            config.triggerSet1.present = true;
            if (OB5_Item item = stf::firstAttachedChild(session, TID_LIGHTS))
                readTriggerSet(file, item, config.triggerSet1);
        }
        if (lights >= 2)
        {
            config.triggerSet2.present = true;
            OB5_Item item = OB5_getItem(session, TID_LIGHTS, 1);
            if (isAttached(item))
                readTriggerSet(file, item, config.triggerSet2);
        }
    }
    else if (stf::isLegacyFamily(kind))
    {
        const std::uint8_t rate = numberOr<std::uint8_t>(session, VID_ABS_RATE, 0);
        config.can1Timing0 = rate & 0x01;
        config.flag1 = (rate >> 2) & 0x01;
        config.flag2 = (rate >> 3) & 0x01;
        config.rateFlag = (rate & 0x80) != 0 ? 0 : 1;
        config.can1Timing1 = 0;
        // Bit 1 lives in CAN 2 timing 0 both ways, so that a round trip keeps it.
        config.can2Timing0 = (rate >> 1) & 0x01;
        config.can2Timing1 = 0;
        const std::uint32_t options = numberOr<std::uint32_t>(session, VID_LOGGER_OPTION_BITS, 0);
        config.optionBit2 = (options >> 2) & 1;
        config.optionBit3 = (options >> 3) & 1;
        config.optionBit4 = (options >> 4) & 1;
        config.optionBit5 = (options >> 5) & 1;
        config.optionBit0 = options & 1;
        config.optionBit1 = (options >> 1) & 1;
        config.can1RateCode = static_cast<std::uint16_t>(numberOr<std::uint32_t>(session, VID_CAN0_RATECODE, 0));
        config.can2RateCode = static_cast<std::uint16_t>(numberOr<std::uint32_t>(session, VID_CAN1_RATECODE, 0));
        config.can1Id = static_cast<std::uint16_t>(numberOr<std::uint32_t>(session, VID_CAN0_ID, 1408));
        config.can2Id = static_cast<std::uint16_t>(numberOr<std::uint32_t>(session, VID_CAN1_ID, 1408));
        config.telemetrySize = 0;
        config.secondTelemetrySize = 0;
        bool found4 = false;
        bool found5 = false;
        for (std::size_t i = 0; i < file.sourceCount() && !(found4 && found5); ++i)
        {
            const LogChannelInfo& info = *file.sourceInfoAt(i);
            const std::uint32_t field = info.canId;
            if (info.sourceKind == 4 && !found4)
            {
                config.serialType = static_cast<std::uint8_t>((field >> 11) & 0x1F);
                config.telemetrySize = static_cast<std::uint8_t>((field >> 4) & 0x7F);
                found4 = true;
            }
            else if (info.sourceKind == 5 && !found5)
            {
                config.secondSerialCode = static_cast<std::uint8_t>((field >> 11) & 0x1F);
                config.secondTelemetrySize = static_cast<std::uint8_t>((field >> 4) & 0x7F);
                found5 = true;
            }
        }
        const std::int32_t lights = OB5_getItemCount(session, TID_LIGHTS);
        config.triggerSets.assign(static_cast<std::size_t>(std::max(8, lights)), StfTriggerSet());
        for (std::int32_t i = 0; i < lights; ++i)
        {
            OB5_Item item = OB5_getItem(session, TID_LIGHTS, i);
            if (isAttached(item))
                readTriggerSet(file, item, config.triggerSets[static_cast<std::size_t>(i)]);
        }
    }
    if (kind == EQUIP_WJ15)
    {
        config.telemetrySize = 0;
        config.secondTelemetrySize = 0;
    }
    return config;
}

void writeLoggerConfig(stf::File& file, StfLoggerConfig& config, OB5_Item session)
{
    for (StfTriggerSet* set : {&config.triggerSet1, &config.triggerSet2})
    {
        refreshConditionMask(set->first);
        refreshConditionMask(set->second);
    }
    OB5_Item zero = stf::firstAttachedChild(session, TID_ZERO_TRIGGER);
    const StfTriggerCondition& trigger = config.zeroTrigger;
    if (trigger.channel && trigger.comparison != 0 && !std::isnan(trigger.value) && zero == nullptr)
        zero = Obsidia5::appendItem(session, TID_ZERO_TRIGGER);
    if (zero != nullptr)
        writeCondition(file, zero, trigger);

    const std::uint16_t kind = file.equipmentKind();
    if (stf::isBeaconFamily(kind))
    {
        stf::writeCanId(session, stf::CanOutputValues, config.canOutputId);
        writeNumber<std::uint8_t>(session, VID_BOOL, config.flag1 != 0 ? 1 : 0);
        writeNumber(session, VID_SERIAL_TYPE, config.serialType);
        writeNumber(session, VID_TELE_BAUD, config.telemetryBaud);
        writeNumber(session, VID_TELE_SIZE, config.telemetrySize);
        writeNumber(session, VID_CAN_TIM_0, config.can1Timing0);
        writeNumber(session, VID_CAN_TIM_1, config.can1Timing1);
        writeNumber(session, VID_CAN2_TIM_0, config.can2Timing0);
        writeNumber(session, VID_CAN2_TIM_1, config.can2Timing1);
        writeNumber<std::uint8_t>(session, VID_CAN_LITTLEEND, config.can1LittleEndian ? 1 : 0);
        writeNumber<std::uint8_t>(session, VID_CAN2_LITTLEEND, config.can2LittleEndian ? 1 : 0);
        writeNumber<std::uint8_t>(session, VID_CAN_OUTPUT_INTERNALS, config.canOutputInternals ? 1 : 0);
        writeNumber<std::uint8_t>(session, VID_USE_AIM_BEACON, config.useAimBeacon ? 1 : 0);
        writeNumber<std::uint8_t>(session, VID_USE_GPS_CAN_BEACON, config.useGpsCanBeacon ? 1 : 0);
        writeNumber(session, VID_BEACON_MASK, config.beaconMask);
        writeNumber(session, VID_CAN_LISTEN_ONLY, config.canListenOnly);
        writeNumber<std::uint32_t>(session, VID_BRIDGE_MODE, config.bridgeModeHigh * 256u + config.bridgeModeLow);

        const std::int32_t wanted = !config.triggerSet1.present ? 0 : config.triggerSet2.present ? 2 : 1;
        if (wanted == 0)
        {
            OB5_deleteItems(session, TID_LIGHTS);
            return;
        }
        std::int32_t have = OB5_getItemCount(session, TID_LIGHTS);
        if (have < wanted)
            OB5_appendItems(session, TID_LIGHTS, wanted - have);
        while ((have = OB5_getItemCount(session, TID_LIGHTS)) > wanted)
            if (OB5_deleteItem(OB5_getItem(session, TID_LIGHTS, have - 1)) != OB5_OK)
                break;
        writeTriggerSet(file, OB5_getItem(session, TID_LIGHTS, 0), config.triggerSet1);
        if (wanted == 2)
            writeTriggerSet(file, OB5_getItem(session, TID_LIGHTS, 1), config.triggerSet2);
    }
    else if (stf::isLegacyFamily(kind))
    {
        std::uint8_t rate = 0;
        if (config.can1Timing0 == 1)
            rate |= 0x01;
        if (config.can2Timing0 == 1)
            rate |= 0x02;
        if (config.flag1 != 0)
            rate |= 0x04;
        if (config.flag2 != 0)
            rate |= 0x08;
        if (config.rateFlag == 0)
            rate |= 0x80;
        writeNumber(session, VID_ABS_RATE, rate);
        const std::uint32_t options = (config.optionBit0 & 1u) | (config.optionBit1 & 1u) << 1 |
                                      (config.optionBit2 & 1u) << 2 | (config.optionBit3 & 1u) << 3 |
                                      (config.optionBit4 & 1u) << 4 | (config.optionBit5 & 1u) << 5;
        writeNumber(session, VID_LOGGER_OPTION_BITS, options);
        writeNumber<std::uint32_t>(session, VID_CAN0_RATECODE, config.can1RateCode);
        writeNumber<std::uint32_t>(session, VID_CAN1_RATECODE, config.can2RateCode);
        writeNumber<std::uint32_t>(session, VID_CAN0_ID, config.can1Id);
        writeNumber<std::uint32_t>(session, VID_CAN1_ID, config.can2Id);
        OB5_Session handle = file.sessionHandle();
        for (std::size_t i = 0; i < file.sourceCount(); ++i)
        {
            LogChannelInfo& info = *file.sourceInfoAt(i);
            std::uint32_t code = 0;
            if (info.sourceKind == 4)
                code = ((std::uint32_t{config.serialType} << 7) | config.telemetrySize) & 0xFFF;
            else if (info.sourceKind == 5)
                code = ((std::uint32_t{config.secondSerialCode} << 7) | config.secondTelemetrySize) & 0xFFF;
            else
                continue;
            info.canId = (info.canId & ~SerialFieldMask) | (code << 4);
            // The field as it is: shifted like a CAN identifier its top five bits would not fit
            // the two bytes.
            if (OB5_Item item = file.sourceAt(i).storageItem(handle))
                writeNumber<std::uint16_t>(item, VID_CANCODE, static_cast<std::uint16_t>(info.canId));
        }
        OB5_deleteItems(session, TID_LIGHTS);
        for (const StfTriggerSet& set : config.triggerSets)
            if (OB5_Item lights = Obsidia5::appendItem(session, TID_LIGHTS))
                writeTriggerSet(file, lights, set);
    }
}

std::uint8_t loggerChannelNumber(const stf::File& file, const std::shared_ptr<LogChannelInfo>& channel)
{
    if (!channel)
        return 0;
    if (channel == file.beaconChannel())
        return 255;
    std::shared_ptr<LogChannelInfo> root = channel->rootSource();
    if (!root)
        root = channel;
    const std::uint16_t kind = file.equipmentKind();
    const bool packed = isPackedSummaryKind(kind);
    // Position of the root among the file's sources for which the test holds; the count when
    // it is not among them.
    auto positionAmong = [&file, &root](auto test) {
        std::size_t position = 0;
        for (std::size_t i = 0; i < file.sourceCount(); ++i)
        {
            const auto& info = file.sourceInfoAt(i);
            if (!test(*info))
                continue;
            if (info == root)
                return position;
            ++position;
        }
        return position;
    };
    if (packed && root->sourceKind == 3)
        return static_cast<std::uint8_t>(positionAmong([](const LogChannelInfo& i) { return i.sourceKind == 3; }) - 11);
    if (root->sourceKind == 1)
    {
        const std::size_t position = positionAmong([](const LogChannelInfo& i) { return i.sourceKind == 1; });
        if (packed)
            return static_cast<std::uint8_t>(position - 39);
        if (kind == EQUIP_ZQ9)
            return static_cast<std::uint8_t>(position + 128);
    }
    if (packed)
    {
        const std::int32_t input = root->sourceKind;
        if (input != 0 && input != 2)
            return 0;
        return static_cast<std::uint8_t>(
            positionAmong([input](const LogChannelInfo& i) { return i.sourceKind == input; }) + 1);
    }
    if (kind == EQUIP_ZQ9)
        return static_cast<std::uint8_t>(
            positionAmong([](const LogChannelInfo& i) { return i.hasFlag(LogChannelInfo::CanInput); }) + 1);
    return 0;
}

} // namespace vlx
