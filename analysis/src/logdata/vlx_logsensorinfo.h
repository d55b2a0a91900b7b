// The sensor behind a logged channel: its name, units and range, how a raw reading becomes an
// engineering value (gain window, mask, signedness, byte order, a rational conversion, a
// breakpoint table, a bit-string table or a maths formula) and how the value is formatted.
// Loaded from and saved to a sensor item of the storage engine.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "units/kelm_units.h"
#include "logdata/vlx_formatter.h"
#include "logdata/vlx_logdatasample.h"
#include "maths/language/vlx_formulareader.h"
#include "model/kelmcom_functiontable.h"
#include "model/kelmcom_rationalfunction.h"

#include "storage_bitstring.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <cstdint>

namespace vlx {

// The settings of a sensor, kept apart from its count so that a copy is plain member copying.
struct LogSensorInfoMixin
{
    // Flag bits. Bits 1 to 9 name the scaling, one bit per scaling kind (scalingFlag).
    static constexpr std::uint16_t Signed = 0x1;          // VID_SIGNED
    static constexpr std::uint16_t Linear = 0x2;          // TID_SCALAR: multiplier and offset
    static constexpr std::uint16_t Rational = 0x4;        // TID_RATIONAL: the full rational form
    static constexpr std::uint16_t Integrate = 0x8;       // TID_INTEGRATE, TID_INTEGRATOR
    static constexpr std::uint16_t BitMask16 = 0x10;      // TID_BITMASK: VID_BITMASK is stored
    static constexpr std::uint16_t Table = 0x20;          // TID_FUNCTION: the breakpoint table
    static constexpr std::uint16_t FunctionText = 0x40;   // TID_FUNCTION_STRING
    static constexpr std::uint16_t Count = 0x80;          // TID_COMSTR: VID_COUNT is stored
    static constexpr std::uint16_t BitString = 0x100;     // TID_BIT_STRING: the bit-string table
    static constexpr std::uint16_t Maths = 0x200;         // TID_MATHS: the maths function
    static constexpr std::uint16_t ByteOrderGiven = 0x400;
    static constexpr std::uint16_t LittleEndian = 0x800;  // VID_LITTLE_ENDIAN, meant only with ByteOrderGiven
    static constexpr std::uint16_t DefaultBit = 0x1000;   // set by default, kept
    static constexpr std::uint16_t Reciprocal = 0x4000;   // VID_RECIPROCAL, read only
    static constexpr std::uint16_t ScalingBits = 0x3FE;
    static constexpr std::uint16_t DefaultFlags = DefaultBit;

    // Format kinds.
    static constexpr std::int32_t V1Format = 2;
    static constexpr std::int32_t V2Format = 3;

    // The scaling kind that an item's type, or its VID_SCALING_TYPE, names where the type is
    // given by value rather than by the item.
    static constexpr std::uint16_t ScalingByItemType = 252;

    // The flag bit of a scaling kind (a storage type id); 0 for a kind the sensor cannot load.
    static std::uint16_t scalingFlag(std::int32_t kind) noexcept;

    LogSensorInfoMixin() = default;
    // Every setting; the copy was loaded from no item (index -1).
    LogSensorInfoMixin(const LogSensorInfoMixin& other);
    LogSensorInfoMixin& operator=(const LogSensorInfoMixin&) = default;

    bool hasFlag(std::uint16_t flag) const noexcept { return (flags & flag) == flag; }

    // The storage bookmark of the item the sensor was loaded from.
    std::int32_t index = -1;
    // 1 to 9: an 8-bit window of a 2-byte reading starting at bit gain - 1; 0 and 10: none.
    std::int8_t gain = 10;
    kelm::String name;
    kelm::String comment;
    // The byte width of a raw reading.
    std::int32_t sampleWidth = 2;
    // 0: no mask.
    std::uint64_t bitMask = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    kelmcom::RationalFunction conversion;
    std::uint16_t flags = DefaultFlags;
    // The NumberValue type byte of a raw reading; 0 when not given (VID_DATA_TYPE keeps its index).
    std::int32_t rawType = 0;
    kelmcom::FunctionTable functionTable;
    BitStringMapping bitStrings;
    std::int16_t count = 0;
    // The storage type id of the scaling.
    std::int16_t scalingKind = 0;
    // The item's index among its parent's children of its type; -1 unless the item's own
    // type named the scaling.
    std::int32_t itemId = -1;
    std::int32_t formatKind = V1Format;
    kelm::String formatText;
    // Shared by copies: formatters do not change.
    kelm::RCPtr<Formatter> formatter;
    kelm::String mathFunction;
    ObsidiaMath::SensorInfoRecord formula;
    kelm::units::UnitID units;
    std::uint64_t unitsTail = 0;
};

// Built or loaded before a channel information holds it, then only read: a change is made on
// a clone. Held through kelm::RCPtr.
class LogSensorInfo : public kelm::RCObject, public LogSensorInfoMixin
{
public:
    LogSensorInfo() = default;
    LogSensorInfo(const LogSensorInfo& other) : kelm::RCObject(), LogSensorInfoMixin(other) {}
    LogSensorInfo& operator=(const LogSensorInfo&) = delete;

    // A copy: every setting, the formatter shared, index -1.
    virtual kelm::RCPtr<LogSensorInfo> clone() const;

    // Reads the sensor from a sensor item; false for a scaling kind it does not know and for
    // a maths sensor that holds a text formula (VID_LONG_VARSTR). A load that answers false
    // leaves the sensor as it was. The function string of TID_FUNCTION_STRING is not read.
    bool load(OB5_Item item);
    // Writes the sensor onto the item; VID_RECIPROCAL, VID_SCALING_TYPE and the function
    // string are never written, so a function string stored on the item stays as it is.
    // False for a null or detached item, where nothing is written.
    bool save(OB5_Item item) const;

    // The signed bit; a data type that is an integer type follows it, and the bit is then
    // taken from the data type (so a real data type leaves it clear).
    void setSigned(bool isSigned);
    bool hasGainWindow() const noexcept { return gain >= 1 && gain <= 9; }
    // 2 to the power gain - 1 with a gain window, else 1.
    double gainFactor() const noexcept;
    bool isLittleEndian() const noexcept { return hasFlag(ByteOrderGiven) && hasFlag(LittleEndian); }

    // The formatter of the format text: format kind 2 a V1Formatter, kind 3 a V2Formatter
    // over the text as UTF-8; an empty text or another kind none.
    void updateFormatter();

    // --- Decoding raw readings -----------------------------------------------------------
    // None of these reports an error: every input gives records, and a block writes only the
    // records its values area holds, for at most its element count.

    // The block's raw cells into its values, one record per element, in order: raw byte
    // fields (storage codes 0x8000 to 0x8008) through SampleBlock::decode and then
    // redecodeSamples; 32- and 64-bit reals; integers of 1 to 8 bytes with the byte order,
    // the gain window of 2-byte readings, the mask and the width of the element; then the
    // conversion and the breakpoint table. An integer element size outside 1 to 8 writes
    // nothing. The sensor's signed flag, not the storage code, gives the sign. A negative
    // gain selects no window, as in decodeValue.
    void decodeSamples(SampleBlock& block) const;
    // Applies the mask (signed: sign from the mask's top bit), the conversion unless it is
    // the identity, and the table to values already in the block, in place.
    void redecodeSamples(SampleBlock& block) const;
    // One raw value of size bytes to an integer, before conversion and table: byte order,
    // gain byte (size 2), then the width; with a mask, the masked value, signed from the
    // mask's top bit for a signed sensor.
    std::int64_t decodeValue(std::uint64_t raw, std::size_t size) const noexcept;
    // The steps of decodeValue.
    std::uint64_t swapBytes(std::uint64_t value, std::size_t size) const noexcept;
    std::uint64_t selectGainByte(std::uint64_t value) const noexcept;
    std::uint64_t extendToWidth(std::uint64_t value, std::size_t size) const noexcept;
    std::uint64_t decodeMasked(std::uint64_t raw, std::size_t size) const noexcept;
    // An engineering value back to the raw form of a size-byte element: the table and the
    // conversion inverted, then the raw type, mask and gain shift.
    kelm::NumberValue encodeValue(kelm::NumberValue value, std::size_t size) const;
};

} // namespace vlx
