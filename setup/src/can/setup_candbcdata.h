// Where a CAN signal's bits lie in a frame and how they are read (CanDbcData), and the signals
// that share one frame with the frame's identifier and multiplexing (CanFrameLayout): read
// back from a CAN receive definition, and used to pack a raw value into a frame's 8 data bytes.
//
// Bit numbering: a position is byte * 8 + bit, byte 0 the first data byte and bit 0 the least
// significant bit of a byte. startBit is always the position of the signal's least
// significant bit, in either byte order. The 8 data bytes travel as one 64-bit word whose
// least significant byte is data byte 0.
//
// The stored forms of a definition (a CAN source item): the layout values (little-endian flag,
// start, length, data type; plain or protected), else the older compatible mask (one bit per
// data byte, with the value kind in bits 8 to 15 of a 32-bit word):
//
//   VID_CAN_DATA_TYPE   meaning
//   0x000               integer of 8 or 16 bits (16 when the mask, shifted down to its lowest
//                       set bit, equals 3)
//   0x100               32-bit float
//   0x200               64-bit float
//   0x300               integer of 32 bits
//   0x400               integer of 64 bits
//
// Stateless over the items they read; any thread that may read the items.
#pragma once

#include "document/setup_node.h"

#include "core/kelm_rcobject.h"

#include <cstdint>
#include <vector>

class ValueInterface;

namespace kelm {
class Variant;
}

namespace sdb::dbc {
struct SignalInfo;
}

struct CanDbcData
{
    // dataType.
    static constexpr std::uint8_t SignedInteger = 0;
    static constexpr std::uint8_t UnsignedInteger = 1;
    static constexpr std::uint8_t Float32 = 2;
    static constexpr std::uint8_t Float64 = 3;

    std::uint16_t startBit = 0;
    std::uint16_t length = 0;
    std::uint8_t dataType = SignedInteger;
    bool littleEndian = false;   // Intel; false is Motorola
    std::uint32_t multiplexValue = 0;

    // The layout of a signal of a signal database, whose Motorola start bit is its most
    // significant bit.
    static CanDbcData fromSignal(const sdb::dbc::SignalInfo& info);

    // The plain layout values, else the compatible mask; false when neither is there. Fields
    // not reached keep what they held.
    bool read(ValueInterface& item);
    // The same with the protected layout values.
    bool readProtected(ValueInterface& item);
    // read, and readProtected when that fails.
    bool readAny(ValueInterface& item);
    // The compatible mask alone; keeps the byte order the layout holds.
    bool readLegacy(ValueInterface& item);

    // Writes the compatible mask and its value kind for this layout; the marked byte is the one
    // readLegacy takes back (for a 32-bit value the first byte of the value in either byte
    // order). A layout past byte 7 gets an empty mask. kelm::InternalException "CanDbcData::
    // insertCompatibleCanMask: Unhandled DBC Data Type" for a data type above 3, with nothing
    // written.
    void insertCompatibleCanMask(SetupItem& item) const;

    // Puts raw into the signal's bits of frameData, leaving the other bits; returns the mask of
    // the signal's bits. A signal that lies wholly past the 64 bits changes nothing.
    std::uint64_t packRaw(std::uint64_t& frameData, std::uint64_t raw) const;
    // The value converted by dataType: a signed or unsigned 64-bit integer, or the IEEE bit
    // pattern of a float (low 32 bits) or a double; 0 for any other data type.
    std::uint64_t rawFromValue(const kelm::Variant& value) const;

    bool operator==(const CanDbcData&) const = default;
};

// The least significant bit's position of a signal whose start bit is its most significant
// bit in Motorola order (bits run from bit 7 down to bit 0 of a byte, then on to bit 7 of the
// next byte): (7, 8) -> 0, (7, 16) -> 8, (3, 4) -> 0, (15, 12) -> 20. startBit unchanged when
// motorola is false.
std::int32_t toLeastSignificantBit(std::int32_t startBit, std::int32_t length, bool motorola);

// The item holds a protected identifier or a protected layout value.
bool hasProtectedLayout(ValueInterface& item);

// Sets bits first to last of mask, both included; nothing when last < first. Bits past 63 do
// not exist.
void markBytes(std::uint64_t& mask, std::uint8_t first, std::uint8_t last);

// The data bytes a frame uses: bit n of mask for byte n (a CAN FD frame names bytes up to 63),
// and the number of bytes 0 to 7 in use.
struct ByteCoverage
{
    std::uint64_t mask = 0;
    std::uint8_t count = 0;

    bool operator==(const ByteCoverage&) const = default;
};

struct CanFrameLayout
{
    // Bits 0 to 28 the identifier, bit 29 set for an extended identifier.
    std::uint32_t canIdWord = 0;
    bool multiplexed = false;
    std::uint32_t multiplexValue = 0;
    std::uint8_t multiplexorStart = 0;
    std::uint8_t multiplexorLength = 0;
    bool hasObdiiPid = false;
    std::uint8_t obdiiPid = 0;
    // A rate code; a frame made from one signal starts at 1.
    std::uint8_t rate = 1;
    // The receive definition the frame was read from.
    kelm::RCPtr<SetupItem> source;
    std::vector<CanDbcData> signals;

    CanFrameLayout() = default;
    // A frame of one signal with the multiplexing and PID fields of key.
    CanFrameLayout(std::uint32_t canIdWord, const CanFrameLayout& key, const CanDbcData& layout);

    // One signal from the item: its plain layout and identifier (both must be there), rate,
    // multiplexing and OBDII PID; the layout is appended to signals. False, with the frame as
    // it was, when the layout or the identifier is missing.
    bool read(SetupItem& item);
    // The same from the protected values.
    bool readProtected(SetupItem& item);
    // readProtected when the item has a protected layout; read when it has none or that fails.
    bool readAny(SetupItem& item);
    // The same three over any value interface (a stored item no setup holds); source is left
    // as it was.
    bool read(ValueInterface& item);
    bool readProtected(ValueInterface& item);
    bool readAny(ValueInterface& item);

    // Appends the layout; the rate becomes the smaller of the two.
    void addSignal(const CanDbcData& layout, std::uint8_t signalRate);

    // The bytes of every signal and of the multiplexor; among bytes 0 to 7 an odd count is made
    // even by marking the lowest unused byte, as a classic frame carries its bytes in pairs.
    ByteCoverage byteCoverage() const;
};
