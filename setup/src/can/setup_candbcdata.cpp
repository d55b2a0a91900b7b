#include "can/setup_candbcdata.h"

#include "sensors/setup_canaccessors.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "data/kelm_canbits.h"
#include "data/kelm_variant.h"

#include <bit>
#include <optional>

namespace {

// The value ids of one form of the layout.
struct LayoutIds
{
    std::uint16_t littleEndian;
    std::uint16_t startBit;
    std::uint16_t length;
    std::uint16_t dataType;
    std::uint16_t multiplexIndex;
};

constexpr LayoutIds PlainIds{VID_BOOL, VID_CAN_DBC_START_BIT, VID_CAN_DBC_LENGTH, VID_CAN_DBC_DATA_TYPE,
                             VID_CAN_DBC_MULTIPLEX_INDEX};
constexpr LayoutIds ProtectedIds{VID_PROTECTED_LITTLE_ENDIAN, VID_PROTECTED_CAN_DBC_START_BIT,
                                 VID_PROTECTED_CAN_DBC_LENGTH, VID_PROTECTED_CAN_DBC_DATA_TYPE,
                                 VID_PROTECTED_CAN_DBC_MULTIPLEX_INDEX};

// The value kinds of the compatible mask, in bits 8 to 15 of VID_CAN_DATA_TYPE.
constexpr std::uint32_t LegacyKindMask = 0xFF00;
constexpr std::uint32_t LegacyShortInteger = 0x000;
constexpr std::uint32_t LegacyFloat32 = 0x100;
constexpr std::uint32_t LegacyFloat64 = 0x200;
constexpr std::uint32_t LegacyInteger32 = 0x300;
constexpr std::uint32_t LegacyInteger64 = 0x400;

constexpr int FrameBits = 64;

std::uint64_t lowBits(unsigned count)
{
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

bool readLayout(CanDbcData& data, ValueInterface& item, const LayoutIds& ids)
{
    const std::optional<std::uint8_t> littleEndian = item.storedValueTP<std::uint8_t>(ids.littleEndian);
    data.littleEndian = littleEndian.value_or(0) != 0;
    const std::optional<std::uint8_t> start = item.storedValueTP<std::uint8_t>(ids.startBit);
    if (!start)
        return data.readLegacy(item);
    data.startBit = *start;
    data.length = item.storedValueTP<std::uint8_t>(ids.length).value_or(0);
    data.dataType = item.storedValueTP<std::uint8_t>(ids.dataType).value_or(CanDbcData::SignedInteger);
    return true;
}

// The extended identifier of the protected form: the stored word has the bytes of each 16-bit
// half exchanged over identifier << 3; this undoes both and sets the extended mark.
std::uint32_t protectedExtendedIdentifier(std::uint32_t v)
{
    return ((v >> 11) & 0x1FE01F) | (((v & 0xFF00FF) | 0x1000000) << 5);
}

std::optional<std::uint32_t> plainIdentifier(ValueInterface& item)
{
    if (!item.hasValue(VID_EXT_CAN_OUTPUT) && !item.hasValue(VID_CAN_OUTPUT))
        return std::nullopt;
    return canTransmitIdentifier(item);
}

std::optional<std::uint32_t> protectedIdentifier(ValueInterface& item)
{
    if (const std::optional<std::uint32_t> extended = item.storedValueTP<std::uint32_t>(VID_PROTECTED_EXT_CAN_CODE))
        return protectedExtendedIdentifier(*extended);
    if (const std::optional<std::uint16_t> standard = item.storedValueTP<std::uint16_t>(VID_PROTECTED_CANCODE))
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>((*standard >> 8) | (*standard << 8)) >> 5);
    return std::nullopt;
}

bool readFrame(CanFrameLayout& frame, SetupItem& item, const LayoutIds& ids,
               std::optional<std::uint32_t> (*identifier)(ValueInterface&))
{
    CanDbcData layout;
    if (!readLayout(layout, item, ids))
        return false;
    const std::optional<std::uint32_t> id = identifier(item);
    if (!id)
        return false;
    frame.canIdWord = *id;
    if (const std::optional<std::uint8_t> rate = item.storedValueTP<std::uint8_t>(VID_ABS_RATE))
        frame.rate = *rate;
    if (const std::optional<std::uint32_t> index = item.storedValueTP<std::uint32_t>(ids.multiplexIndex)) {
        frame.multiplexed = true;
        frame.multiplexValue = *index;
        frame.multiplexorStart = item.storedValueTP<std::uint8_t>(VID_CAN_MULTIPLEX_START_BIT).value_or(0);
        frame.multiplexorLength = item.storedValueTP<std::uint8_t>(VID_CAN_MULTIPLEX_LENGTH).value_or(0);
        layout.multiplexValue = *index;
    }
    const std::optional<std::uint8_t> pid = item.storedValueTP<std::uint8_t>(VID_OBDII_PID);
    frame.hasObdiiPid = pid.has_value();
    frame.obdiiPid = pid.value_or(0);
    frame.source = kelm::RCPtr<SetupItem>(&item);
    frame.signals.push_back(layout);
    return true;
}

} // namespace

bool CanDbcData::read(ValueInterface& item)
{
    return readLayout(*this, item, PlainIds);
}

bool CanDbcData::readProtected(ValueInterface& item)
{
    return readLayout(*this, item, ProtectedIds);
}

bool CanDbcData::readAny(ValueInterface& item)
{
    return read(item) || readProtected(item);
}

bool CanDbcData::readLegacy(ValueInterface& item)
{
    const std::optional<std::uint8_t> mask = item.storedValueTP<std::uint8_t>(VID_CANMASK);
    if (!mask)
        return false;
    const int lowest = *mask == 0 ? 8 : std::countr_zero(*mask);
    startBit = static_cast<std::uint16_t>(lowest * 8);
    dataType = UnsignedInteger;
    switch (item.storedValueTP<std::uint32_t>(VID_CAN_DATA_TYPE).value_or(0) & LegacyKindMask) {
    case LegacyShortInteger:
        length = lowest < 8 && (*mask >> lowest) == 3 ? 16 : 8;
        break;
    case LegacyFloat32:
        dataType = Float32;
        length = 32;
        break;
    case LegacyFloat64:
        dataType = Float64;
        length = 64;
        break;
    case LegacyInteger32:
        length = 32;
        break;
    case LegacyInteger64:
        length = 64;
        break;
    default:
        break;
    }
    if (!littleEndian && length > 8)
        startBit = static_cast<std::uint16_t>(lowest * 8 + length - 8);
    return true;
}

std::uint64_t CanDbcData::packRaw(std::uint64_t& frameData, std::uint64_t raw) const
{
    // Motorola: the bit's place in the frame read as one big-endian 64-bit number.
    const unsigned shift = littleEndian ? startBit : (56u - (startBit & ~7u) + (startBit & 7u)) % FrameBits;
    if (shift >= FrameBits)
        return 0;
    std::uint64_t bits = lowBits(length) << shift;
    std::uint64_t placed = raw << shift;
    if (!littleEndian) {
        bits = __builtin_bswap64(bits);
        placed = __builtin_bswap64(placed);
    }
    frameData = (placed & bits) | (frameData & ~bits);
    return bits;
}

std::uint64_t CanDbcData::rawFromValue(const kelm::Variant& value) const
{
    switch (dataType) {
    case SignedInteger:
        return static_cast<std::uint64_t>(value.toInt64());
    case UnsignedInteger:
        return value.toUInt64();
    case Float32:
        return std::bit_cast<std::uint32_t>(static_cast<float>(value.toDouble()));
    case Float64:
        return std::bit_cast<std::uint64_t>(value.toDouble());
    default:
        return 0;
    }
}

std::int32_t toLeastSignificantBit(std::int32_t startBit, std::int32_t length, bool motorola)
{
    return motorola ? kelm::lsbBitPosition(startBit, length, kelm::MotorolaByteOrder) : startBit;
}

bool hasProtectedLayout(ValueInterface& item)
{
    return item.hasValue(VID_PROTECTED_CANCODE) || item.hasValue(VID_PROTECTED_CAN_DBC_START_BIT) ||
           item.hasValue(VID_PROTECTED_CAN_DBC_LENGTH) || item.hasValue(VID_PROTECTED_CAN_DBC_DATA_TYPE);
}

CanFrameLayout::CanFrameLayout(std::uint32_t canIdWordValue, const CanFrameLayout& key, const CanDbcData& layout)
    : canIdWord(canIdWordValue),
      multiplexed(key.multiplexed),
      multiplexValue(key.multiplexValue),
      multiplexorStart(key.multiplexorStart),
      multiplexorLength(key.multiplexorLength),
      hasObdiiPid(key.hasObdiiPid),
      obdiiPid(key.obdiiPid),
      signals{layout}
{
}

bool CanFrameLayout::read(SetupItem& item)
{
    CanFrameLayout frame = *this;
    if (!readFrame(frame, item, PlainIds, plainIdentifier))
        return false;
    *this = std::move(frame);
    return true;
}

bool CanFrameLayout::readProtected(SetupItem& item)
{
    CanFrameLayout frame = *this;
    if (!readFrame(frame, item, ProtectedIds, protectedIdentifier))
        return false;
    *this = std::move(frame);
    return true;
}

bool CanFrameLayout::readAny(SetupItem& item)
{
    if (hasProtectedLayout(item) && readProtected(item))
        return true;
    return read(item);
}

void CanFrameLayout::addSignal(const CanDbcData& layout, std::uint8_t signalRate)
{
    signals.push_back(layout);
    if (signalRate < rate)
        rate = signalRate;
}
