// The decoders of LogSensorInfo: a block of raw readings into samples, already decoded samples
// through the sensor again, and one value in either direction. The block decoder picks its loop
// once per block; each combination of width, sign, byte order, gain window and mask is a loop
// of its own, so the inner loop holds no test of the sensor's settings.
#include "logdata/vlx_logsensorinfo.h"

#include "logdata/vlx_sampledecode.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace vlx {

namespace {

using kelm::NumberValue;

// Both codes carry bit 0x40, which the code below tests to tell a real record from an integer one.
constexpr std::uint8_t Real32Type = 0x44;
constexpr std::uint8_t Real64Type = 0x48;
constexpr std::int32_t RawFieldFirst = 0x8000;
constexpr std::int32_t RawFieldLast = 0x8008;

// When bit k is set, every bit above it is set too.
constexpr std::uint64_t signExtendFrom(std::uint64_t value, unsigned k) noexcept
{
    // Bit 63 has nothing above it, and a shift by 64 or more would be undefined. Bits above k are
    // not cleared when bit k is 0, so callers cut or mask the value first.
    if (k >= 63)
        return value;
    const std::uint64_t top = std::uint64_t{1} << k;
    return (value & top) != 0 ? value | ~(top - 1) : value;
}

constexpr std::uint64_t lowBytes(std::uint64_t value, std::size_t size) noexcept
{
    // A full 8-byte value is returned whole because shifting by 64 is undefined. Size 2 keeps the
    // low 16 bits.
    return size >= 8 ? value : value & ((std::uint64_t{1} << (8 * size)) - 1);
}

constexpr std::uint64_t reverseBytes(std::uint64_t value, std::size_t size) noexcept
{
    // The swap leaves the wanted bytes at the top, and the shift brings them down: 0x112233 with
    // size 3 becomes 0x332211. Size 0 would shift by 64, hence the test. The size must not exceed
    // 8, and bits above it are dropped.
    return size == 0 ? 0 : __builtin_bswap64(value) >> (64 - 8 * size);
}

// Truncated toward zero; a NaN or a value outside the signed 64-bit range gives -2^63.
std::uint64_t truncatedReal(double value) noexcept
{
    constexpr double Limit = 9223372036854775808.0;  // 2^63
    // Written as a negated test so that a NaN, which fails both comparisons, also lands here. The
    // cast below is undefined for values that do not fit.
    if (!(value > -Limit && value < Limit))
        return std::uint64_t{1} << 63;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

std::uint64_t integerOfRecord(std::uint8_t type, std::uint64_t bits) noexcept
{
    // Expects a real record: a type other than Real32Type is read as the bit pattern of a double.
    if (type == Real32Type)
        return truncatedReal(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    return truncatedReal(std::bit_cast<double>(bits));
}

bool isDouble(const NumberValue& value) noexcept { return value.type() == NumberValue::Double; }

// Turns a decoded value into its record. Real: a conversion whose four coefficients are
// float64 and no table, computed on doubles exactly as the number arithmetic does.
// General: the conversion and the table in number arithmetic.
struct RealConversion
{
    double a, b, c, d;

    Sample operator()(std::uint64_t bits, std::uint8_t type) const noexcept
    {
        // Integer bits must already be sign-extended to 64 bits when the type has 0x80. The
        // pattern 0xFFFFFFFFFFFFFF80 then reads as -128; without 0x80 it is a huge positive
        // number.
        double x = 0.0;
        if (type == Real64Type)
            x = std::bit_cast<double>(bits);
        else if (type == Real32Type)
            x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        else if ((type & 0x80) != 0)
            x = static_cast<double>(static_cast<std::int64_t>(bits));
        else
            x = static_cast<double>(bits);
        const double denominator = c * x + d;
        // A zero denominator gives positive infinity whatever the numerator is, where a plain
        // division could give a NaN or negative infinity.
        if (denominator == 0.0)
            return Sample::real(std::numeric_limits<double>::infinity());
        const double numerator = a * x + b;
        // With a = 0.5, b = -40, c = 0 and d = 1, a reading of 100 gives 10. Here the denominator
        // is 1, so the division is skipped without changing the result.
        return Sample::real(denominator == 1.0 ? numerator : numerator / denominator);
    }
};

struct GeneralConversion
{
    // Held by reference, so the sensor must outlive the converter; decodeSamples uses it within
    // one call.
    const LogSensorInfo& sensor;
    bool table;

    Sample operator()(std::uint64_t bits, std::uint8_t type) const
    {
        // The table takes the converted value as its input, so the order matters. The record gets
        // the type that the arithmetic ends with, which need not be the type read from the cell.
        NumberValue value = sensor.conversion.evaluate(NumberValue(bits, type));
        if (table)
            value = sensor.functionTable.evaluate(value);
        return Sample::make(static_cast<std::uint8_t>(value.type()), value.payload());
    }
};

// Reads the block's cells: whole cells straight from the raw area, through the steps when
// there are any; cells past the raw area (and every cell without one) read 0.
template <class Body>
void forEachCell(const SampleBlock& block, std::uint64_t count, std::size_t bytes, Body&& body)
{
    const std::uint64_t size = block.elementSize;
    // Integer division counts whole cells only: 10 raw bytes with 4-byte cells hold 2, and the 2
    // bytes left over are not read. An element size of 0 holds none, which also avoids dividing by
    // 0.
    const std::uint64_t held = size == 0 ? 0 : std::min<std::uint64_t>(count, block.raw.size() / size);
    const std::uint8_t* raw = block.raw.data();
    const bool steps = !block.format.steps.empty();
    std::uint64_t i = 0;
    for (; i < held; ++i) {
        std::uint64_t value = 0;
        // Copies into a zeroed 64-bit value, so a short cell has clear upper bytes. The caller
        // must pass at most 8 bytes and no more than the cell size, or the last cell would read
        // past the raw area.
        std::memcpy(&value, raw + i * size, bytes);
        body(i, steps ? block.format.extract(value) : value);
    }
    // The missing cells skip the steps but still go through body, so they are converted as well:
    // with an offset of -40 and no scaling of the denominator they become -40, not 0.
    for (; i < count; ++i)
        body(i, 0);
}

template <std::size_t N, bool Signed, bool Swap, bool Window, bool Masked, class Convert>
void decodeIntegers(SampleBlock& block, std::uint64_t count, unsigned gainShift, std::uint64_t mask,
                    const Convert& convert)
{
    // Records have widths of 1, 2, 4 or 8 bytes, so a 3-byte cell is labelled as 4 and cells of 5
    // to 7 bytes as 8.
    constexpr std::uint8_t Width = N == 1 ? 1 : N == 2 ? 2 : N <= 4 ? 4 : 8;
    constexpr std::uint8_t Type = Signed ? Width | 0x80 : Width;
    Sample* out = block.values.data();
    // The order is fixed: cut to the cell, reverse, take the gain window, mask, extend the sign.
    // The window counts bits in the reversed value, and the mask applies to what the window
    // selected.
    forEachCell(block, count, N, [&](std::uint64_t i, std::uint64_t r) {
        r = lowBytes(r, N);
        if constexpr (Swap)
            r = reverseBytes(r, N);
        if constexpr (Window) {
            // A shift of 4 takes 0x23 from 0x1234. For a signed sensor 0x0A50 gives 0xA5, widened
            // to 0xFFA5, and the last step extends that from bit 15 to -91.
            r = (r >> gainShift) & 0xFF;
            if constexpr (Signed)
                r = signExtendFrom(r, 7) & 0xFFFF;
        }
        if constexpr (Masked)
            r &= mask;
        if constexpr (Signed)
            r = signExtendFrom(r, 8 * N - 1);
        out[i] = convert(r, Type);
    });
}

template <std::size_t N, bool Signed, class Convert>
void decodeIntegersBy(SampleBlock& block, std::uint64_t count, const LogSensorInfo& sensor, const Convert& convert)
{
    // These are the widths swapBytes reverses too; cells of 5, 6 and 7 bytes keep their order.
    // Change both places together, or blocks and single values will decode differently.
    const bool swap = sensor.isLittleEndian() && (N == 2 || N == 3 || N == 4 || N == 8);
    const bool window = N == 2 && sensor.hasGainWindow();
    // The shift is derived only when there is a window, so another gain, such as 0, is not turned
    // into a wrapped unsigned number.
    const unsigned shift = window ? static_cast<unsigned>(sensor.gain - 1) : 0;
    const std::uint64_t mask = lowBytes(sensor.bitMask, N);
    // Tests the whole mask, not the part cut to the cell. A mask of 0x10000 on 2-byte cells
    // therefore still masks and yields 0, rather than counting as no mask.
    const bool masked = sensor.bitMask != 0;
    const auto run = [&]<bool Swap, bool Window>() {
        if (masked)
            decodeIntegers<N, Signed, Swap, Window, true>(block, count, shift, mask, convert);
        else
            decodeIntegers<N, Signed, Swap, Window, false>(block, count, shift, mask, convert);
    };
    // Windowed loops are instantiated for 2-byte cells alone, since window is false for the other
    // widths.
    if constexpr (N == 2) {
        if (window)
            swap ? run.template operator()<true, true>() : run.template operator()<false, true>();
        else
            swap ? run.template operator()<true, false>() : run.template operator()<false, false>();
    } else {
        swap ? run.template operator()<true, false>() : run.template operator()<false, false>();
    }
}

template <class Convert>
void decodeIntegersOfSize(SampleBlock& block, std::uint64_t count, const LogSensorInfo& sensor, std::size_t size,
                          const Convert& convert)
{
    const bool isSigned = sensor.hasFlag(LogSensorInfoMixin::Signed);
    // Turns the run-time size into a template argument, so that each width gets its own loop.
    const auto sized = [&]<std::size_t N>() {
        isSigned ? decodeIntegersBy<N, true>(block, count, sensor, convert)
                 : decodeIntegersBy<N, false>(block, count, sensor, convert);
    };
    switch (size) {
    case 1: sized.template operator()<1>(); break;
    case 2: sized.template operator()<2>(); break;
    case 3: sized.template operator()<3>(); break;
    case 4: sized.template operator()<4>(); break;
    case 5: sized.template operator()<5>(); break;
    case 6: sized.template operator()<6>(); break;
    case 7: sized.template operator()<7>(); break;
    case 8: sized.template operator()<8>(); break;
    default: break;
    }
}

template <std::size_t Bytes, class Convert>
void decodeReals(SampleBlock& block, std::uint64_t count, const LogSensorInfo& sensor, const Convert& convert)
{
    constexpr std::uint8_t Type = Bytes == 4 ? Real32Type : Real64Type;
    const bool swap = sensor.isLittleEndian();
    // No mask becomes all ones, which lets the loop apply it unconditionally. It acts on the bit
    // pattern of the real, unlike redecodeSamples, which masks the truncated integer.
    const std::uint64_t mask = sensor.bitMask == 0 ? ~std::uint64_t{0} : lowBytes(sensor.bitMask, Bytes);
    const std::size_t read = static_cast<std::size_t>(std::min(block.elementSize, SampleBlock::MaxElementSize));
    Sample* out = block.values.data();
    forEachCell(block, count, read, [&](std::uint64_t i, std::uint64_t r) {
        r = lowBytes(r, Bytes);
        if (swap)
            r = reverseBytes(r, Bytes);
        out[i] = convert(r & mask, Type);
    });
}

template <class Convert>
void decodeByCode(SampleBlock& block, std::uint64_t count, const LogSensorInfo& sensor, const Convert& convert)
{
    // Only the two real codes choose a loop by storage code; for the others the element size
    // decides the width.
    switch (block.format.storageCode) {
    case NumberValue::Float: decodeReals<4>(block, count, sensor, convert); break;
    case NumberValue::Double: decodeReals<8>(block, count, sensor, convert); break;
    default:
        // A width no layout holds selects no loop: the records stay as they were.
        decodeIntegersOfSize(block, count, sensor,
                             SampleBlock::holdsElementSize(block.elementSize) ? static_cast<std::size_t>(block.elementSize) : 0,
                             convert);
        break;
    }
}

} // namespace

void LogSensorInfo::decodeSamples(SampleBlock& block) const
{
    // Bounded by the records present as well as by the element count, so no write goes past
    // values.
    const std::uint64_t count = std::min<std::uint64_t>(block.elementCount, block.values.size());
    if (count == 0)
        return;
    const std::int32_t code = block.format.storageCode;
    // For these codes the block decodes itself first, and the sensor's mask, conversion and table
    // are then applied to the finished records.
    if (code >= RawFieldFirst && code <= RawFieldLast) {
        block.decode();
        redecodeSamples(block);
        return;
    }
    const bool table = hasFlag(Table);
    // The fast path needs four double coefficients, because a coefficient of another type must go
    // through the number arithmetic. The coefficients are read once here, not once per cell.
    if (!table && isDouble(conversion.a) && isDouble(conversion.b) && isDouble(conversion.c) && isDouble(conversion.d)) {
        const RealConversion convert{conversion.a.toDouble(), conversion.b.toDouble(), conversion.c.toDouble(),
                                     conversion.d.toDouble()};
        decodeByCode(block, count, *this, convert);
    } else {
        decodeByCode(block, count, *this, GeneralConversion{*this, table});
    }
}

// Works in place on records that hold decoded values. A second call would apply the conversion and
// the table again to its own results.
void LogSensorInfo::redecodeSamples(SampleBlock& block) const
{
    const std::uint64_t count = std::min<std::uint64_t>(block.elementCount, block.values.size());
    if (count == 0)
        return;
    const std::uint64_t mask = bitMask;
    const unsigned top = highestSetBit(mask);
    const bool isSigned = hasFlag(Signed);
    const bool convert = !conversion.isIdentity();
    const bool table = hasFlag(Table);
    // The Signed flag alone changes nothing here, since the sign is taken from the mask's highest
    // bit.
    if (mask == 0 && !convert && !table)
        return;
    const std::uint64_t rawBits = block.rawBits();
    for (std::uint64_t i = 0; i < count; ++i) {
        Sample& record = block.values[i];
        std::uint8_t type = record.type;
        std::uint64_t bits = record.bits();
        if (mask != 0) {
            if ((type & 0x40) != 0) {
                // A real is truncated before masking: 6.9 with mask 0x3 becomes 6 and then 2. The
                // record turns into a signed 64-bit integer, as its old type would misread the
                // bits.
                bits = integerOfRecord(type, bits) & mask;
                type = Sample::Signed64;
                if (isSigned)
                    bits = signExtendFrom(bits, top);
            } else {
                bits &= mask;
                if (isSigned) {
                    if ((type & 0x60) == 0)
                        type |= 0x80;
                    // The highest mask bit is the sign: with mask 0x0F, 0x0C becomes -4.
                    bits = signExtendFrom(bits, top);
                } else if ((type & 0x80) != 0 && rawBits != 0 && rawBits <= 64) {
                    // The mask has cleared the upper bits of a negative record, so the sign is
                    // restored from the raw width. With 8 raw bits, -2 masked by 0xF0 leaves 0xF0,
                    // which becomes -16. An unknown width of 0 is left alone.
                    bits = signExtendFrom(bits, static_cast<unsigned>(rawBits - 1));
                }
            }
        }
        if (convert || table) {
            NumberValue value(bits, type);
            if (convert)
                value = conversion.evaluate(value);
            if (table)
                value = functionTable.evaluate(value);
            type = static_cast<std::uint8_t>(value.type());
            bits = value.payload();
        }
        record = Sample::make(type, bits);
    }
}

std::uint64_t LogSensorInfo::swapBytes(std::uint64_t value, std::size_t size) const noexcept
{
    if (!isLittleEndian())
        return value;
    // Other sizes return the value untouched, including bits above the size; the listed ones drop
    // those bits.
    switch (size) {
    case 2:
    case 3:
    case 4:
    case 8: return reverseBytes(lowBytes(value, size), size);
    default: return value;
    }
}

std::uint64_t LogSensorInfo::selectGainByte(std::uint64_t value) const noexcept
{
    const bool isSigned = hasFlag(Signed);
    if (gain == 0)
        return isSigned ? signExtendFrom(value & 0xFFFF, 15) : value & 0xFFFF;
    // Gain g takes the 8 bits that start at bit g - 1, so 1 selects the low byte and 9 the high
    // byte of a 2-byte reading. Other gains outside 0 to 9 pass the value through.
    if (gain >= 1 && gain <= 9) {
        const std::uint64_t byte = (value >> (gain - 1)) & 0xFF;
        return isSigned ? signExtendFrom(byte, 7) : byte;
    }
    return value;
}

std::uint64_t LogSensorInfo::extendToWidth(std::uint64_t value, std::size_t size) const noexcept
{
    if (size == 8)
        return value;
    // A size outside 1 to 8 yields 0, which also keeps the shift below from using an impossible
    // width.
    if (size < 1 || size > 7)
        return 0;
    const std::uint64_t low = lowBytes(value, size);
    return hasFlag(Signed) ? signExtendFrom(low, static_cast<unsigned>(8 * size - 1)) : low;
}

std::uint64_t LogSensorInfo::decodeMasked(std::uint64_t raw, std::size_t size) const noexcept
{
    // A zero bitMask gives 0 here instead of meaning no mask, so decodeValue tests for it before
    // calling.
    return extendToWidth(raw & bitMask, size);
}

// Follows the same order as the block loops but stops before the conversion and the table. The
// result is the integer reading, not the physical value.
std::int64_t LogSensorInfo::decodeValue(std::uint64_t raw, std::size_t size) const noexcept
{
    std::uint64_t value = swapBytes(raw, size);
    if (size == 2)
        value = selectGainByte(value);
    if (bitMask == 0)
        return static_cast<std::int64_t>(extendToWidth(value, size));
    value = decodeMasked(value, size);
    // The field may be narrower than the cell, so the sign is taken again from the top mask bit: a
    // 1-byte 0x3C with mask 0x0F gives 0x0C and then -4.
    if (hasFlag(Signed))
        value = signExtendFrom(value, highestSetBit(bitMask));
    return static_cast<std::int64_t>(value);
}

NumberValue LogSensorInfo::encodeValue(NumberValue value, std::size_t size) const
{
    // Decoding runs the conversion before the table, so encoding undoes the table first.
    if (hasFlag(Table))
        value = functionTable.evaluateInverse(value);
    if (!conversion.isIdentity())
        value = conversion.evaluateInverse(value);
    if (bitMask != 0 || gain != 10) {
        int target = NumberValue::UInt64;
        if (hasFlag(Signed))
            target = size == 1 ? NumberValue::Int8 : gain != 0 ? NumberValue::Int64 : NumberValue::Int16;
        else if (size == 1)
            target = NumberValue::UInt8;
        // Masking and shifting work on payload bits, so the value must be an integer by then; the
        // payload of a double would be its bit pattern.
        value.convertTo(target);
        if (bitMask != 0)
            value = NumberValue(value.payload() & bitMask, value.type());
    }
    // Moves the byte back to its window: with gain 5, 0x23 becomes 0x230. The mask comes before
    // the shift because decoding masks after the window.
    if ((value.type() & 0x40) == 0 && gain >= 1 && gain <= 9 && size != 1)
        value = NumberValue(value.payload() << (gain - 1), value.type());
    return value;
}

} // namespace vlx
