#include "can/setup_candbcdata.h"

#include "sensors/setup_canaccessors.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_canbits.h"
#include "data/kelm_variant.h"

#include "sdb_database.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

namespace {

// The value ids of one form of the layout.
struct LayoutIds
{
    std::uint16_t littleEndian;
    std::uint16_t startBit;
    std::uint16_t length;
    std::uint16_t dataType;
    std::uint16_t multiplexIndex;
    // The message identifier's two forms: 32 bits for an extended one, 16 for a standard one.
    std::uint16_t extendedId;
    std::uint16_t standardId;
};

constexpr LayoutIds PlainIds{VID_BOOL,
                             VID_CAN_DBC_START_BIT,
                             VID_CAN_DBC_LENGTH,
                             VID_CAN_DBC_DATA_TYPE,
                             VID_CAN_DBC_MULTIPLEX_INDEX,
                             VID_EXT_CAN_OUTPUT,
                             VID_CAN_OUTPUT};
constexpr LayoutIds ProtectedIds{VID_PROTECTED_LITTLE_ENDIAN,
                                 VID_PROTECTED_CAN_DBC_START_BIT,
                                 VID_PROTECTED_CAN_DBC_LENGTH,
                                 VID_PROTECTED_CAN_DBC_DATA_TYPE,
                                 VID_PROTECTED_CAN_DBC_MULTIPLEX_INDEX,
                                 VID_PROTECTED_EXT_CAN_CODE,
                                 VID_PROTECTED_CANCODE};

// The value kinds of the compatible mask, in bits 8 to 15 of VID_CAN_DATA_TYPE.
constexpr std::uint32_t LegacyKindMask = 0xFF00;
constexpr std::uint32_t LegacyShortInteger = 0x000;
constexpr std::uint32_t LegacyFloat32 = 0x100;
constexpr std::uint32_t LegacyFloat64 = 0x200;
constexpr std::uint32_t LegacyInteger32 = 0x300;
constexpr std::uint32_t LegacyInteger64 = 0x400;

constexpr int FrameBits = 64;
constexpr int CompatibleMaskBytes = 8;

// Bit n for data byte n of the compatible mask; a byte past the mask's 8 gives none.
std::uint8_t compatibleByte(unsigned byteIndex, std::uint8_t bits = 1)
{
    return byteIndex >= CompatibleMaskBytes ? 0 : static_cast<std::uint8_t>(bits << byteIndex);
}

// Where a Motorola bit stands in the order the bits travel: bit 7 of byte 0 first.
std::int32_t motorolaSequenceIndex(std::int32_t position)
{
    return (position & ~7) + 7 - (position & 7);
}

std::uint64_t lowBits(unsigned count)
{
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The values of one form that a layout and its frame read, fetched from the item in one
// call: the export and the logger tab's estimate read them for every CAN source.
struct FrameValues
{
    enum : std::size_t { LittleEndian, StartBit, Length, DataType, MultiplexIndex, Rate, MultiplexorStart,
                         MultiplexorLength, ObdiiPid, ExtendedId, StandardId, Count };
    // The layout's values come first: a layout alone reads only those.
    static constexpr std::size_t LayoutCount = MultiplexIndex;

    FrameValues(ValueInterface& item, const LayoutIds& ids, std::size_t count)
        : reads{{{ids.littleEndian, &littleEndian, 1, 0},
                 {ids.startBit, &startBit, 1, 0},
                 {ids.length, &length, 1, 0},
                 {ids.dataType, &dataType, 1, 0},
                 {ids.multiplexIndex, &multiplexIndex, 4, 0},
                 {VID_ABS_RATE, &rate, 1, 0},
                 {VID_CAN_MULTIPLEX_START_BIT, &multiplexorStart, 1, 0},
                 {VID_CAN_MULTIPLEX_LENGTH, &multiplexorLength, 1, 0},
                 {VID_OBDII_PID, &obdiiPid, 1, 0},
                 {ids.extendedId, &extendedId, 4, 0},
                 {ids.standardId, &standardId, 2, 0}}}
    {
        const std::span<OB5_ValueRead> wanted(reads.data(), count);
        // The typed access's check of the declared sizes; the engine's table of them never
        // changes, so each form asks it once.
        static const bool plainSizes = declaredAsRead(PlainIds);
        static const bool protectedSizes = declaredAsRead(ProtectedIds);
        if (!(ids.startBit == PlainIds.startBit ? plainSizes : protectedSizes))
            Obsidia5::detail::throwGetValueSizeMismatch();
        item.getValues(wanted);
    }
    FrameValues(const FrameValues&) = delete;
    FrameValues& operator=(const FrameValues&) = delete;

    bool has(std::size_t at) const { return reads[at].copied == reads[at].size; }

    std::uint8_t littleEndian = 0;
    std::uint8_t startBit = 0;
    std::uint8_t length = 0;
    std::uint8_t dataType = 0;
    std::uint32_t multiplexIndex = 0;
    std::uint8_t rate = 0;
    std::uint8_t multiplexorStart = 0;
    std::uint8_t multiplexorLength = 0;
    std::uint8_t obdiiPid = 0;
    std::uint32_t extendedId = 0;
    std::uint16_t standardId = 0;
    std::array<OB5_ValueRead, Count> reads;

private:
    static bool declaredAsRead(const LayoutIds& ids)
    {
        const std::pair<std::uint16_t, std::uint32_t> declared[] = {
            {ids.littleEndian, 1}, {ids.startBit, 1}, {ids.length, 1}, {ids.dataType, 1}, {ids.multiplexIndex, 4},
            {VID_ABS_RATE, 1}, {VID_CAN_MULTIPLEX_START_BIT, 1}, {VID_CAN_MULTIPLEX_LENGTH, 1}, {VID_OBDII_PID, 1},
            {ids.extendedId, 4}, {ids.standardId, 2}};
        return std::all_of(std::begin(declared), std::end(declared),
                           [](const auto& value) { return OB5_vidSize(value.first, 0) == value.second; });
    }
};

bool applyLayout(CanDbcData& data, ValueInterface& item, const FrameValues& values)
{
    data.littleEndian = values.has(FrameValues::LittleEndian) && values.littleEndian != 0;
    if (!values.has(FrameValues::StartBit))
        return data.readLegacy(item);
    data.startBit = values.startBit;
    data.length = values.has(FrameValues::Length) ? values.length : 0;
    data.dataType = values.has(FrameValues::DataType) ? values.dataType : std::uint8_t{CanDbcData::SignedInteger};
    return true;
}

bool readLayout(CanDbcData& data, ValueInterface& item, const LayoutIds& ids)
{
    const FrameValues values(item, ids, FrameValues::LayoutCount);
    return applyLayout(data, item, values);
}

// The extended identifier of the protected form: the stored word has the bytes of each 16-bit
// half exchanged over identifier << 3; this undoes both and sets the extended mark.
std::uint32_t protectedExtendedIdentifier(std::uint32_t v)
{
    return ((v >> 11) & 0x1FE01F) | (((v & 0xFF00FF) | 0x1000000) << 5);
}

// The identifier values come with the frame's other values, in the same read.
std::optional<std::uint32_t> plainIdentifier(ValueInterface& item, const FrameValues& values)
{
    const bool extended = values.has(FrameValues::ExtendedId);
    const bool standard = values.has(FrameValues::StandardId);
    // A value that did not read (empty, or too short) still names the frame: its identifier is 0.
    if (!extended && !standard && !item.hasValue(VID_EXT_CAN_OUTPUT) && !item.hasValue(VID_CAN_OUTPUT))
        return std::nullopt;
    return canTransmitIdentifier(extended ? &values.extendedId : nullptr, standard ? &values.standardId : nullptr);
}

std::optional<std::uint32_t> protectedIdentifier(ValueInterface&, const FrameValues& values)
{
    if (values.has(FrameValues::ExtendedId))
        return protectedExtendedIdentifier(values.extendedId);
    if (values.has(FrameValues::StandardId)) {
        const std::uint16_t standard = values.standardId;
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>((standard >> 8) | (standard << 8)) >> 5);
    }
    return std::nullopt;
}

bool readFrame(CanFrameLayout& frame, ValueInterface& item, const LayoutIds& ids,
               std::optional<std::uint32_t> (*identifier)(ValueInterface&, const FrameValues&))
{
    const FrameValues values(item, ids, FrameValues::Count);
    CanDbcData layout;
    if (!applyLayout(layout, item, values))
        return false;
    const std::optional<std::uint32_t> id = identifier(item, values);
    if (!id)
        return false;
    frame.canIdWord = *id;
    if (values.has(FrameValues::Rate))
        frame.rate = values.rate;
    if (values.has(FrameValues::MultiplexIndex)) {
        frame.multiplexed = true;
        frame.multiplexValue = values.multiplexIndex;
        frame.multiplexorStart = values.has(FrameValues::MultiplexorStart) ? values.multiplexorStart : 0;
        frame.multiplexorLength = values.has(FrameValues::MultiplexorLength) ? values.multiplexorLength : 0;
        layout.multiplexValue = values.multiplexIndex;
    }
    frame.hasObdiiPid = values.has(FrameValues::ObdiiPid);
    frame.obdiiPid = frame.hasObdiiPid ? values.obdiiPid : 0;
    frame.signals.push_back(layout);
    return true;
}

} // namespace

CanDbcData CanDbcData::fromSignal(const sdb::dbc::SignalInfo& info)
{
    CanDbcData layout;
    layout.littleEndian = !info.bigEndian;
    layout.length = info.length;
    layout.startBit = info.bigEndian ? static_cast<std::uint16_t>(toLeastSignificantBit(info.startBit, info.length, true))
                                     : info.startBit;
    if (info.valueType == 1)
        layout.dataType = Float32;
    else if (info.valueType != 0)
        layout.dataType = Float64;
    else
        layout.dataType = info.isSigned ? SignedInteger : UnsignedInteger;
    layout.multiplexValue = info.multiplexValue;
    return layout;
}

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

void CanDbcData::insertCompatibleCanMask(SetupItem& item) const
{
    // The byte readLegacy takes a 32-bit value from: its first byte, which for Motorola is 24
    // bits before the least significant bit.
    const unsigned wordByte = littleEndian ? startBit / 8u : startBit < 24 ? 0u : (startBit - 24u) / 8u;
    std::uint8_t mask = 0;
    std::uint32_t kind = LegacyShortInteger;
    switch (dataType) {
    case SignedInteger:
    case UnsignedInteger:
        if (length <= 8) {
            mask = compatibleByte(startBit / 8u);
        } else if (length <= 16) {
            // The aligned 16-bit word that holds the start bit.
            mask = compatibleByte(2u * (startBit / 16u), 3);
        } else if (length <= 32) {
            kind = LegacyInteger32;
            mask = compatibleByte(wordByte);
        } else {
            kind = LegacyInteger64;
            mask = 1;
        }
        break;
    case Float32:
        kind = LegacyFloat32;
        mask = compatibleByte(wordByte);
        break;
    case Float64:
        kind = LegacyFloat64;
        mask = 1;
        break;
    default:
        throw kelm::InternalException(kelm::translate(L"CanDbcData::insertCompatibleCanMask: Unhandled DBC Data Type"));
    }
    item.insertValueT(VID_CANMASK, mask);
    item.insertValueT(VID_CAN_DATA_TYPE, kind);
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

void markBytes(std::uint64_t& mask, std::uint8_t first, std::uint8_t last)
{
    for (unsigned byte = first; byte <= last && byte < 64; ++byte)
        mask |= std::uint64_t{1} << byte;
}

namespace {

// first to last clamped to the bytes a mask names.
void markByteRange(std::uint64_t& mask, std::int32_t first, std::int32_t last)
{
    if (last < 0 || first > 63)
        return;
    markBytes(mask, static_cast<std::uint8_t>(std::max(first, 0)), static_cast<std::uint8_t>(std::min(last, 63)));
}

} // namespace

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

bool CanFrameLayout::read(ValueInterface& item)
{
    CanFrameLayout frame = *this;
    if (!readFrame(frame, item, PlainIds, plainIdentifier))
        return false;
    *this = std::move(frame);
    return true;
}

bool CanFrameLayout::readProtected(ValueInterface& item)
{
    CanFrameLayout frame = *this;
    if (!readFrame(frame, item, ProtectedIds, protectedIdentifier))
        return false;
    *this = std::move(frame);
    return true;
}

bool CanFrameLayout::readAny(ValueInterface& item)
{
    if (hasProtectedLayout(item) && readProtected(item))
        return true;
    return read(item);
}

bool CanFrameLayout::read(SetupItem& item)
{
    if (!read(static_cast<ValueInterface&>(item)))
        return false;
    source = kelm::RCPtr<SetupItem>(&item);
    return true;
}

bool CanFrameLayout::readProtected(SetupItem& item)
{
    if (!readProtected(static_cast<ValueInterface&>(item)))
        return false;
    source = kelm::RCPtr<SetupItem>(&item);
    return true;
}

bool CanFrameLayout::readAny(SetupItem& item)
{
    if (!readAny(static_cast<ValueInterface&>(item)))
        return false;
    source = kelm::RCPtr<SetupItem>(&item);
    return true;
}

void CanFrameLayout::addSignal(const CanDbcData& layout, std::uint8_t signalRate)
{
    signals.push_back(layout);
    if (signalRate < rate)
        rate = signalRate;
}

ByteCoverage CanFrameLayout::byteCoverage() const
{
    ByteCoverage coverage;
    for (const CanDbcData& signal : signals) {
        if (signal.length == 0)
            continue;
        const std::int32_t start = signal.startBit;
        const std::int32_t length = signal.length;
        if (signal.littleEndian) {
            markByteRange(coverage.mask, start / 8, (start + length - 1) / 8);
        } else {
            // The least significant bit's byte is the last; the most significant bit lies
            // length - 1 places earlier in the order Motorola bits travel.
            const std::int32_t first = motorolaSequenceIndex(start) - length + 1;
            markByteRange(coverage.mask, first < 0 ? 0 : first / 8, start / 8);
        }
    }
    if (multiplexed && multiplexorLength > 0)
        markByteRange(coverage.mask, multiplexorStart / 8, (multiplexorStart + multiplexorLength - 1) / 8);
    coverage.count = static_cast<std::uint8_t>(std::popcount(coverage.mask & 0xFF));
    if (coverage.count % 2 != 0) {
        coverage.mask |= std::uint64_t{1} << std::countr_one(coverage.mask & 0xFF);
        ++coverage.count;
    }
    return coverage;
}
