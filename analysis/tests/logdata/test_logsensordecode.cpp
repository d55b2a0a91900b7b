/*
 * Runs raw elements, finished records and single values through a sensor's settings and compares
 * the resulting type and payload exactly. Blocks are built with marker records in the values area,
 * so a record the decoder skipped can be told from one it wrote. An integer element passes through
 * byte order, gain window, mask and sign before the conversion and the table; redecodeSamples
 * starts from the records instead of the raw bytes. Several tests keep changing one sensor, so
 * their checks depend on the order in which flags and masks were set. The broad sweep compares the
 * decoder with a separate step-by-step model.
 */
#include "logdata/vlx_logsensorinfo.h"

#include "logdata/vlx_logdatasample.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using kelm::NumberValue;
using vlx::LogSensorInfo;
using vlx::Sample;
using vlx::SampleBlock;

namespace {

// The type 0x77 occurs in none of the expected results, so a record equal to this one was never
// written.
const Sample Untouched = Sample::make(0x77, 0x7777777777777777);

// A block of one raw element per value, each stored in size bytes little-endian, as a reader
// leaves them, with a values area of untouched records.
SampleBlock rawBlock(std::int32_t code, std::size_t size, const std::vector<std::uint64_t>& elements)
{
    SampleBlock block;
    block.format.storageCode = code;
    block.elementSize = size;
    block.elementCount = elements.size();
    // Bytes go in lowest first: 0x1234 in two bytes becomes 0x34, 0x12. From the ninth byte on a
    // zero is stored, because shifting a 64-bit value by 64 or more is undefined. Size 0 adds no
    // bytes, yet the values area still gets one record per element.
    for (const std::uint64_t element : elements)
        for (std::size_t i = 0; i < size; ++i)
            block.raw.push_back(static_cast<std::uint8_t>(i < 8 ? element >> (8 * i) : 0));
    block.values.assign(elements.size(), Untouched);
    return block;
}

// An identity conversion in one integer kind: the decoded value keeps its type through it.
kelmcom::RationalFunction typedIdentity(int type)
{
    // The order is a, b, c, d, with c and d forming the denominator, so this is (1x + 0) / (0x +
    // 1). Real coefficients would turn the result into a real and hide the integer type under
    // test.
    return {NumberValue(1, type), NumberValue(0, type), NumberValue(0, type), NumberValue(1, type)};
}

// The member order matters: the tables fill this by position, so {true, false, 3} means signed, no
// byte reversal, gain 3.
struct SensorSetup
{
    bool isSigned = false;
    bool littleEndian = false;
    // Gains 1 to 9 select an 8-bit window; 10 lies outside that range and leaves the element
    // whole.
    std::int8_t gain = 10;
    // Zero means that no mask is applied, not that all bits are cleared.
    std::uint64_t mask = 0;
};

// Flags are only added, never cleared, so this expects a freshly made sensor; the defaults it came
// with stay set.
void configure(LogSensorInfo& sensor, const SensorSetup& setup)
{
    if (setup.isSigned)
        sensor.flags |= LogSensorInfo::Signed;
    // The raw bytes are already stored lowest first, so these flags make the decoder reverse them:
    // 0x1234 comes out as 0x3412.
    if (setup.littleEndian)
        sensor.flags |= LogSensorInfo::ByteOrderGiven | LogSensorInfo::LittleEndian;
    sensor.gain = setup.gain;
    sensor.bitMask = setup.mask;
}

Sample decodeOne(const LogSensorInfo& sensor, std::int32_t code, std::size_t size, std::uint64_t element)
{
    SampleBlock block = rawBlock(code, size, {element});
    sensor.decodeSamples(block);
    return block.values[0];
}

} // namespace

TEST(LogSensorDecode, IntegerElementsByWidthOrderGainAndMask)
{
    struct Case
    {
        const char* what;
        std::size_t size;
        SensorSetup setup;
        std::uint64_t element;
        int type;            // the conversion keeps this integer kind
        Sample expected;
    };
    // Gain 3 shifts right by 2 and keeps eight bits: 0xABCD becomes 0x2AF3, then 0xF3. That is 243
    // unsigned and 243 - 256 = -13 signed.
    const std::uint64_t minus13 = static_cast<std::uint64_t>(std::int64_t{-13});
    // In the expected types the low bits give the byte width and 0x80 marks signed; 3 bytes widen
    // to 4, and 5 to 7 bytes widen to 8. Byte reversal covers 2, 3, 4 and 8 bytes, and the gain
    // window covers 2 bytes alone. With mask 0x0FF0, 0x0800 stays +2048 because bit 15 is clear,
    // whereas 0x8800 under 0x8FF0 has bit 15 set and gives 0x8800 - 0x10000 = -30720.
    const Case cases[] = {
        {"unsigned 2 bytes", 2, {}, 0x1234, NumberValue::UInt16, Sample::make(0x02, 0x1234)},
        {"signed 2 bytes", 2, {true}, 0xFFFF, NumberValue::Int16, Sample::make(0x82, ~std::uint64_t{0})},
        {"little-endian 2 bytes", 2, {false, true}, 0x1234, NumberValue::UInt16, Sample::make(0x02, 0x3412)},
        {"little-endian 3 bytes", 3, {false, true}, 0x123456, NumberValue::UInt32, Sample::make(0x04, 0x563412)},
        {"little-endian 4 bytes", 4, {false, true}, 0x12345678, NumberValue::UInt32, Sample::make(0x04, 0x78563412)},
        {"little-endian 5 bytes keep their order", 5, {false, true}, 0x123456789A, NumberValue::UInt64,
         Sample::make(0x08, 0x123456789A)},
        {"little-endian 6 bytes keep their order", 6, {false, true}, 0x123456789ABC, NumberValue::UInt64,
         Sample::make(0x08, 0x123456789ABC)},
        {"little-endian 7 bytes keep their order", 7, {false, true}, 0x123456789ABCDE, NumberValue::UInt64,
         Sample::make(0x08, 0x123456789ABCDE)},
        {"little-endian 8 bytes", 8, {false, true}, 0x0102030405060708, NumberValue::UInt64,
         Sample::make(0x08, 0x0807060504030201)},
        {"gain 3 unsigned", 2, {false, false, 3}, 0xABCD, NumberValue::UInt16, Sample::make(0x02, 243)},
        {"gain 3 signed", 2, {true, false, 3}, 0xABCD, NumberValue::Int16, Sample::make(0x82, minus13)},
        {"gain 0 is the whole value", 2, {false, false, 0}, 0xABCD, NumberValue::UInt16, Sample::make(0x02, 0xABCD)},
        {"negative gain is no window", 2, {false, false, -3}, 0xABCD, NumberValue::UInt16, Sample::make(0x02, 0xABCD)},
        {"gain on 1 byte", 1, {false, false, 3}, 0xAB, NumberValue::UInt8, Sample::make(0x01, 0xAB)},
        {"gain on 3 bytes", 3, {false, false, 3}, 0xABCDEF, NumberValue::UInt32, Sample::make(0x04, 0xABCDEF)},
        {"gain on 4 bytes", 4, {false, false, 3}, 0xABCDEF01, NumberValue::UInt32, Sample::make(0x04, 0xABCDEF01)},
        {"signed 3 bytes", 3, {true}, 0x800000, NumberValue::Int32, Sample::make(0x84, static_cast<std::uint64_t>(-8388608))},
        {"unsigned 3 bytes", 3, {}, 0x800000, NumberValue::UInt32, Sample::make(0x04, 8388608)},
        {"signed 5 bytes", 5, {true}, 0x8000000000, NumberValue::Int64,
         Sample::make(0x88, static_cast<std::uint64_t>(-549755813888))},
        // The element width, not the mask, gives the sign here.
        {"signed masked inside", 2, {true, false, 10, 0x0FF0}, 0x0800, NumberValue::Int16, Sample::make(0x82, 2048)},
        {"signed masked top", 2, {true, false, 10, 0x8FF0}, 0x8800, NumberValue::Int16,
         Sample::make(0x82, static_cast<std::uint64_t>(-30720))},
        {"mask takes the element's bytes", 1, {false, false, 10, 0xFF0F}, 0xAB, NumberValue::UInt8, Sample::make(0x01, 0x0B)},
    };
    for (const Case& c : cases) {
        LogSensorInfo sensor;
        configure(sensor, c.setup);
        sensor.conversion = typedIdentity(c.type);
        // The storage code is 2 in every row, even for 1 or 8 bytes: for integers the element size
        // sets the width.
        EXPECT_EQ(decodeOne(sensor, 2, c.size, c.element), c.expected) << c.what;
    }
}

TEST(LogSensorDecode, DefaultConversionGivesRealsAndAZeroDenominatorInfinity)
{
    LogSensorInfo sensor;
    // The default coefficients are doubles, so even an integer element ends as a real record:
    // 0x1234 is 4660.
    EXPECT_EQ(decodeOne(sensor, 2, 2, 0x1234), Sample::real(4660.0));
    sensor.flags |= LogSensorInfo::Signed;
    EXPECT_EQ(decodeOne(sensor, 130, 2, 0xFFFF), Sample::real(-1.0));
    // The storage code's sign plays no part: the sensor's flag decides.
    sensor.flags &= ~LogSensorInfo::Signed;
    EXPECT_EQ(decodeOne(sensor, 130, 2, 0xFFFF), Sample::real(65535.0));

    sensor.conversion = kelmcom::RationalFunction::linear(NumberValue::fromDouble(2.0), NumberValue::fromDouble(1.0));
    // 2 * 10 + 1 = 21.
    EXPECT_EQ(decodeOne(sensor, 2, 2, 10), Sample::real(21.0));

    sensor.conversion.c = NumberValue::fromDouble(0.0);
    sensor.conversion.d = NumberValue::fromDouble(0.0);
    // With c and d both 0 the denominator vanishes for every element. The numerators are 1, 3 and
    // 131071, so no 0/0 arises and each record becomes positive infinity.
    SampleBlock block = rawBlock(2, 2, {0, 1, 0xFFFF});
    sensor.decodeSamples(block);
    for (const Sample& sample : block.values)
        EXPECT_EQ(sample, Sample::real(std::numeric_limits<double>::infinity()));

    // The same with integer coefficients, through the number arithmetic.
    sensor.conversion = {NumberValue(1, NumberValue::Int32), NumberValue(0, NumberValue::Int32),
                         NumberValue(0, NumberValue::Int32), NumberValue(0, NumberValue::Int32)};
    // An integer division by zero must not trap here; 5/0 leaves the integer kinds and comes out
    // as a real infinity.
    EXPECT_EQ(decodeOne(sensor, 2, 2, 5), Sample::real(std::numeric_limits<double>::infinity()));
}

TEST(LogSensorDecode, RealElements)
{
    LogSensorInfo sensor;
    const std::uint32_t pattern = std::bit_cast<std::uint32_t>(1.2345678f);
    // The expected value is widened from the float, because the double nearest to 1.2345678 is a
    // different number.
    EXPECT_EQ(decodeOne(sensor, 68, 4, pattern), Sample::real(static_cast<double>(1.2345678f)));

    // For reals the mask works on the bit pattern before it is read as a number; here it clears
    // the low 16 bits of the fraction.
    sensor.bitMask = 0xFFFF0000;
    const float cleared = std::bit_cast<float>(pattern & 0xFFFF0000u);
    EXPECT_EQ(decodeOne(sensor, 68, 4, pattern), Sample::real(static_cast<double>(cleared)));

    // The mask has to go first, or it would still cut the patterns of the byte order checks below.
    sensor.bitMask = 0;
    sensor.flags |= LogSensorInfo::ByteOrderGiven | LogSensorInfo::LittleEndian;
    EXPECT_EQ(decodeOne(sensor, 68, 4, __builtin_bswap32(pattern)), Sample::real(static_cast<double>(1.2345678f)));
    EXPECT_EQ(decodeOne(sensor, 72, 8, __builtin_bswap64(std::bit_cast<std::uint64_t>(-2.5))), Sample::real(-2.5));

    // A NaN passes the conversion like any value.
    sensor.flags = LogSensorInfo::DefaultFlags;
    const Sample nan = decodeOne(sensor, 72, 8, 0x7FF8000000000000ull);
    // A NaN equals nothing, itself included, so the type and the NaN property are checked one by
    // one.
    EXPECT_EQ(nan.type, Sample::Real64);
    EXPECT_TRUE(std::isnan(nan.toDouble()));
}

TEST(LogSensorDecode, TheTableFollowsTheConversion)
{
    LogSensorInfo sensor;
    sensor.flags |= LogSensorInfo::Table;
    sensor.functionTable.entries = {{NumberValue::fromDouble(0.0), NumberValue::fromDouble(0.0)},
                                    {NumberValue::fromDouble(100.0), NumberValue::fromDouble(1000.0)}};
    // The entries were assigned directly, so the bounds are updated before the table is used.
    sensor.functionTable.updateBounds();
    sensor.conversion = kelmcom::RationalFunction::linear(NumberValue::fromDouble(2.0), NumberValue::fromDouble(0.0));
    // 25 is doubled to 50, halfway between the entries at 0 and 100, and interpolates to 500.
    EXPECT_DOUBLE_EQ(decodeOne(sensor, 2, 2, 25).toDouble(), 500.0);
}

TEST(LogSensorDecode, BlocksThatWriteNothingOrReadZero)
{
    LogSensorInfo sensor;
    // No elements: nothing read or written.
    SampleBlock empty = rawBlock(2, 2, {1, 2});
    // The raw bytes and both records are still there; the count of 0 alone stops the decoder.
    empty.elementCount = 0;
    sensor.decodeSamples(empty);
    EXPECT_EQ(empty.values, std::vector<Sample>(2, Untouched));

    // Integer elements of 0 or 9 bytes leave the records as they were.
    for (const std::size_t size : {std::size_t{0}, std::size_t{9}}) {
        SampleBlock odd = rawBlock(2, size, {1, 2});
        sensor.decodeSamples(odd);
        EXPECT_EQ(odd.values, std::vector<Sample>(2, Untouched)) << size;
    }

    // Cells past a short raw area read 0; the values area bounds the records written.
    SampleBlock shortRaw = rawBlock(2, 2, {7, 8, 9});
    // Three bytes hold the 7 and half of the 8. A partly present element reads as 0 and not as its
    // remaining byte, and so do the elements that lie wholly past the end.
    shortRaw.raw.resize(3);
    shortRaw.values.resize(4, Untouched);
    shortRaw.elementCount = 4;
    sensor.decodeSamples(shortRaw);
    EXPECT_EQ(shortRaw.values,
              (std::vector<Sample>{Sample::real(7.0), Sample::real(0.0), Sample::real(0.0), Sample::real(0.0)}));
    SampleBlock small = rawBlock(2, 2, {7, 8, 9});
    // There is room for one record while three elements are announced, so the decoder has to stop
    // at the end of the values area.
    small.values.resize(1);
    sensor.decodeSamples(small);
    EXPECT_EQ(small.values, std::vector<Sample>{Sample::real(7.0)});
}

TEST(LogSensorDecode, RawByteFieldsThenTheSensorOnTheirValues)
{
    LogSensorInfo sensor;
    sensor.flags |= LogSensorInfo::Signed;
    sensor.bitMask = 0x0FF0;
    sensor.conversion = kelmcom::RationalFunction::linear(NumberValue::fromDouble(0.5), NumberValue::fromDouble(0.0));
    // Code 0x8002 takes another path than code 2, under which the same element and mask give
    // +2048. The second element masks to 0x0120, whose bit 11 is clear, so it stays positive: 288
    // * 0.5 = 144.
    SampleBlock block = rawBlock(0x8002, 2, {0x0800, 0x0123});
    sensor.decodeSamples(block);
    // The sign comes from the mask's top bit here: 0x0800 is -2048.
    EXPECT_EQ(block.values, (std::vector<Sample>{Sample::real(-1024.0), Sample::real(0x120 * 0.5)}));
}

TEST(LogSensorDecode, RedecodeMasksSignsAndConverts)
{
    struct Case
    {
        bool isSigned;
        Sample in;
        Sample expected;
    };
    // Reals are cut toward zero to a signed 64-bit integer, masked, and then extended from the
    // mask's top bit if the sensor is signed. So -3.9 becomes -3, whose low byte 0xFD reads 253
    // unsigned and -3 signed; 300.5 becomes 0x12C and leaves 0x2C. Integer records keep their
    // width: 0x1F0 leaves 0xF0, which is -16 signed.
    const Case cases[] = {
        {false, Sample::real(3.9), Sample::make(0x88, 3)},
        {false, Sample::real(-3.9), Sample::make(0x88, 253)},
        {true, Sample::real(-3.9), Sample::make(0x88, static_cast<std::uint64_t>(-3))},
        {false, Sample::real(std::nan("")), Sample::make(0x88, 0)},
        {false, Sample::real32(300.5f), Sample::make(0x88, 0x2C)},
        {true, Sample::make(0x02, 0x1F0), Sample::make(0x82, static_cast<std::uint64_t>(-16))},
        {false, Sample::make(0x02, 0x1F0), Sample::make(0x02, 0xF0)},
    };
    for (const Case& c : cases) {
        LogSensorInfo sensor;
        sensor.bitMask = 0xFF;
        if (c.isSigned)
            sensor.flags |= LogSensorInfo::Signed;
        SampleBlock block;
        // No raw bytes are supplied: this path takes its input from the values area and writes
        // back to it.
        block.elementCount = 1;
        block.values = {c.in};
        sensor.redecodeSamples(block);
        EXPECT_EQ(block.values[0], c.expected) << c.in.toDouble();
    }

    // An unsigned sensor keeps a signed record signed, from the raw bit count.
    LogSensorInfo sensor;
    sensor.bitMask = 0xFFFF;
    SampleBlock block;
    block.elementCount = 1;
    // The mask reduces the payload to 0x8001. With 16 raw bits, bit 15 is the sign, so the record
    // is extended back to its old value although the sensor itself is not signed.
    block.rawBitCount = 16;
    block.values = {Sample::make(0x82, 0xFFFFFFFFFFFF8001)};
    sensor.redecodeSamples(block);
    EXPECT_EQ(block.values[0], Sample::make(0x82, 0xFFFFFFFFFFFF8001));

    // Nothing to do: the records stay as they are.
    LogSensorInfo plain;
    // The count and the 16 raw bits stay from the step before; without a mask or a sign flag they
    // change nothing.
    block.values = {Sample::make(0x02, 5)};
    plain.redecodeSamples(block);
    EXPECT_EQ(block.values[0], Sample::make(0x02, 5));
}

TEST(LogSensorDecode, SingleValues)
{
    LogSensorInfo sensor;
    sensor.flags |= LogSensorInfo::Signed;
    sensor.bitMask = 0x0FF0;
    // Unlike the block decoder, the mask's top bit is the sign.
    EXPECT_EQ(sensor.decodeValue(0x0800, 2), -2048);
    // Now the mask's top bit is bit 15. It is clear in 0x0800, which stays positive, and set in
    // 0x8800.
    sensor.bitMask = 0x8FF0;
    EXPECT_EQ(sensor.decodeValue(0x0800, 2), 2048);
    EXPECT_EQ(sensor.decodeValue(0x8800, 2), -30720);

    LogSensorInfo steps;
    steps.flags |= LogSensorInfo::ByteOrderGiven | LogSensorInfo::LittleEndian;
    // Bytes above the given width are dropped before the swap, so the 0xFF leaves no trace. A
    // width of 5 keeps its order, as in the block decoder.
    EXPECT_EQ(steps.swapBytes(0xFF1234, 2), 0x3412u);
    EXPECT_EQ(steps.swapBytes(0x123456, 3), 0x563412u);
    EXPECT_EQ(steps.swapBytes(0x123456789A, 5), 0x123456789Au);
    steps.gain = 3;
    EXPECT_EQ(steps.selectGainByte(0xABCD), 0xF3u);
    steps.flags |= LogSensorInfo::Signed;
    // The sign flag set just above turns the same window 0xF3 into -13, extended to all 64 bits.
    EXPECT_EQ(steps.selectGainByte(0xABCD), static_cast<std::uint64_t>(-13));
    steps.gain = 0;
    // Gain 0 takes the low 16 bits as the value, so bit 16 is dropped and 0xABCD is sign-extended.
    // The negative gain below hands its input through whole.
    EXPECT_EQ(steps.selectGainByte(0x1ABCD), static_cast<std::uint64_t>(std::int16_t(0xABCD)));
    steps.gain = -1;
    EXPECT_EQ(steps.selectGainByte(0x1ABCD), 0x1ABCDu);
    EXPECT_EQ(steps.extendToWidth(0x80, 1), static_cast<std::uint64_t>(-128));
    // Only widths from 1 to 8 bytes carry a value; 0 and 9 both give 0.
    EXPECT_EQ(steps.extendToWidth(0x1234, 9), 0u);
    EXPECT_EQ(steps.extendToWidth(0x1234, 0), 0u);
    steps.bitMask = 0xF0;
    // decodeMasked does not extend the sign: the sensor is signed and the mask's top bit is set,
    // yet 0xF0 stays 0xF0.
    EXPECT_EQ(steps.decodeMasked(0x1FF, 2), 0xF0u);
}

TEST(LogSensorDecode, EncodeValueInvertsTheSensor)
{
    LogSensorInfo sensor;
    sensor.gain = 3;
    sensor.conversion = kelmcom::RationalFunction::linear(NumberValue::fromDouble(2.0), NumberValue::fromDouble(0.0));
    const NumberValue raw = sensor.encodeValue(NumberValue::fromDouble(20.0), 2);
    EXPECT_EQ(raw.type(), NumberValue::UInt64);
    // The inverse conversion gives 20 / 2 = 10, and gain 3 shifts it left by 2, undoing the
    // decoder's right shift: 40.
    EXPECT_EQ(raw.payload(), 10u << 2);

    LogSensorInfo masked;
    masked.bitMask = 0x0F;
    masked.flags |= LogSensorInfo::Signed;
    // 0x35 keeps its low four bits, 0x05. The type follows the width of 1 and the sign flag.
    const NumberValue byte = masked.encodeValue(NumberValue::fromDouble(0x35), 1);
    EXPECT_EQ(byte.type(), NumberValue::Int8);
    EXPECT_EQ(byte.payload(), 0x05u);

    // Gain 10 and no mask: the inverse conversion's own type.
    LogSensorInfo plain;
    EXPECT_EQ(plain.encodeValue(NumberValue::fromDouble(1.5), 2), NumberValue::fromDouble(1.5));
}

namespace {

// The integer path of decodeSamples as its steps read, for one element of size bytes under
// the default conversion: the decoded number as a double.
double integerReference(const SensorSetup& setup, std::size_t size, std::uint64_t element)
{
    // Eight bytes need a case of their own, because a shift by 64 is undefined. The model takes
    // sizes from 1 to 8; the sweep sorts out the others before calling it.
    const std::uint64_t low = size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
    std::uint64_t r = element & low;
    if (setup.littleEndian && (size == 2 || size == 3 || size == 4 || size == 8)) {
        std::uint64_t reversed = 0;
        // Byte i moves to place size - 1 - i, so 0x123456 becomes 0x563412.
        for (std::size_t i = 0; i < size; ++i)
            reversed |= ((r >> (8 * i)) & 0xFF) << (8 * (size - 1 - i));
        r = reversed;
    }
    if (size == 2 && setup.gain >= 1 && setup.gain <= 9) {
        r = (r >> (setup.gain - 1)) & 0xFF;
        // The window is one byte in a two-byte element, so its sign is spread up to bit 15, where
        // the sign test below looks. The mask in between can take it away again: signed 0xABCD at
        // gain 3 gives 0xFFF3, mask 0x0FF0 leaves 0x0FF0, and the result is +4080.
        if (setup.isSigned && (r & 0x80) != 0)
            r |= 0xFF00;
    }
    if (setup.mask != 0)
        r &= setup.mask & low;
    if (setup.isSigned) {
        // The sign bit belongs to the element's width and not to the mask.
        const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
        if ((r & sign) != 0)
            r |= ~low;
        // The cast to a signed type has to come before the one to double, or -1 would turn into
        // about 1.8e19.
        return static_cast<double>(static_cast<std::int64_t>(r));
    }
    return static_cast<double>(r);
}

} // namespace

TEST(LogSensorDecode, EveryFlagCombinationOverHostileBlocks)
{
    const std::vector<std::uint64_t> elements{0, 0xFFFFFFFFFFFFFFFF, 0x8000000000000080, 0x0123456789ABCDEF,
                                              0x7F7F7F7F7F7F7F7F};
    // The gains sit on both sides of the window range 1 to 9 and at the two ends of the 8-bit
    // type.
    const std::int8_t gains[] = {-128, -1, 0, 1, 3, 9, 10, 127};
    const std::uint64_t masks[] = {0, ~std::uint64_t{0}, 0x0FF0, 0xFF00000000000000};
    for (const bool isSigned : {false, true})
        for (const bool littleEndian : {false, true})
            for (const std::int8_t gain : gains)
                for (const std::uint64_t mask : masks) {
                    LogSensorInfo sensor;
                    const SensorSetup setup{isSigned, littleEndian, gain, mask};
                    configure(sensor, setup);
                    // None of these integer codes may influence the result; the expected value
                    // below does not even take the code as input.
                    for (const std::int32_t code : {1, 2, 3, 4, 8, 129, 130, 131, 132, 136, 0, 5, 0x7FFF, -1}) {
                        for (std::size_t size = 0; size <= 10; ++size) {
                            SCOPED_TRACE(testing::Message() << "signed " << isSigned << " le " << littleEndian
                                                            << " gain " << int{gain} << " mask " << mask << " code "
                                                            << code << " size " << size);
                            SampleBlock block = rawBlock(code, size, elements);
                            // The last element lies only partly in the raw area: it reads 0.
                            if (size > 1)
                                block.raw.pop_back();
                            sensor.decodeSamples(block);
                            // Sizes 0, 9 and 10 cannot be integer elements, so the marker records
                            // have to survive.
                            if (size < 1 || size > 8) {
                                EXPECT_EQ(block.values, std::vector<Sample>(elements.size(), Untouched));
                                continue;
                            }
                            for (std::size_t i = 0; i < elements.size(); ++i) {
                                // Dropping one raw byte leaves the last element incomplete for
                                // sizes above 1, and it is expected to read as 0. At size 1 no
                                // byte was dropped, so it counts in full.
                                const bool held = i + 1 < elements.size() || size == 1;
                                const double expected = integerReference(setup, size, held ? elements[i] : 0);
                                EXPECT_EQ(block.values[i], Sample::real(expected)) << "record " << i;
                            }
                        }
                    }
                    // Reals: a record per element whatever the element size, the mask on the pattern.
                    for (const std::int32_t code : {68, 72})
                        for (const std::size_t size : {std::size_t{0}, std::size_t{2}, std::size_t{4},
                                                       std::size_t{8}, std::size_t{9}}) {
                            SampleBlock block = rawBlock(code, size, elements);
                            sensor.decodeSamples(block);
                            // Only the type is compared: patterns such as all ones are NaNs, which
                            // would fail an equality check. Unlike integers, reals get a record
                            // even at sizes 0 and 9.
                            for (const Sample& record : block.values)
                                EXPECT_EQ(record.type, Sample::Real64) << code << " size " << size;
                        }
                }
}

TEST(LogSensorDecode, RedecodeOfRealsThatAreNoIntegers)
{
    struct Case
    {
        bool isSigned;
        Sample record;
        Sample expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The lowest byte of -2^63 is 0, so under the mask 0xFF these values all end as 0, signed or
    // not. 200.9 is cut to 200, or 0xC8; bit 7 is set, hence 200 - 256 = -56.
    const Case cases[] = {
        // NaN, infinities and values beyond the 64-bit range all truncate to -2^63.
        {false, Sample::real(nan), Sample::make(0x88, 0)},
        {true, Sample::real(inf), Sample::make(0x88, 0)},
        {true, Sample::real(-inf), Sample::make(0x88, 0)},
        {false, Sample::real(1e300), Sample::make(0x88, 0)},
        {false, Sample::real32(std::numeric_limits<float>::quiet_NaN()), Sample::make(0x88, 0)},
        // Toward zero, then the mask, and the sign from the mask's top bit.
        {false, Sample::real(-1.5), Sample::make(0x88, 0xFF)},
        {true, Sample::real(-1.5), Sample::signedInteger(-1)},
        {true, Sample::real32(200.9f), Sample::signedInteger(-56)},
        {false, Sample::real(255.99), Sample::make(0x88, 0xFF)},
    };
    for (const Case& c : cases) {
        LogSensorInfo sensor;
        configure(sensor, SensorSetup{c.isSigned, false, 10, 0xFF});
        SampleBlock block;
        block.values = {c.record};
        block.elementCount = 1;
        sensor.redecodeSamples(block);
        EXPECT_EQ(block.values[0], c.expected) << c.record.toDouble() << " signed " << c.isSigned;
    }
}
