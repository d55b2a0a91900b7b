/*
 * Checks how raw log cells become numbers. The first group of tests feeds raw layouts to
 * vlx::buildDecodeStep and compares the resulting mask, shifts, sign mask and byte shuffle, then
 * lets channel infos chain such steps into a plan that begins at the source channel. The second
 * group runs whole sample blocks and single values through sensors attached along the same kind of
 * source chain. The helpers build the inputs, and each test makes its own infos, so no state
 * passes from one test to the next.
 */
#include "logdata/vlx_logdatachannelinfo.h"

#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_sampledecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using kelm::NumberValue;
using vlx::BitFieldExtractor;
using vlx::LogChannelInfo;
using vlx::LogSensorInfo;
using vlx::RawLayout;
using vlx::Sample;
using vlx::SampleBlock;

namespace {

using InfoPtr = std::shared_ptr<LogChannelInfo>;

// Copies the fixed shuffle array into a vector, so that one EXPECT_EQ compares all its bytes and
// prints them on a mismatch.
std::vector<std::uint8_t> controls(const BitFieldExtractor::Step& step)
{
    return {std::begin(step.control), std::end(step.control)};
}

// The bit offset, bit count and result bit stay at their defaults here; a test that wants a bit
// field sets them afterwards on the returned copy.
RawLayout layout(std::uint32_t bytes, std::int32_t signedness, std::int32_t order = 1)
{
    RawLayout out;
    // The low part of the raw type repeats the byte size, so 2 bytes give 0x8002.
    out.rawType = 0x8000 + bytes;
    out.byteSize = bytes;
    out.signedness = signedness;
    out.byteOrder = order;
    return out;
}

// The sensor maps a raw value to multiplier * raw + offset, so (2.0, 0.0) turns 1 into 2.
kelm::RCPtr<LogSensorInfo> linearSensor(double multiplier, double offset)
{
    auto sensor = kelm::makeRC<LogSensorInfo>();
    sensor->conversion =
        kelmcom::RationalFunction::linear(NumberValue::fromDouble(multiplier), NumberValue::fromDouble(offset));
    return sensor;
}

// Lays the elements out low byte first: 0x1234 is stored as 0x34, 0x12.
SampleBlock twoByteBlock(const std::vector<std::uint16_t>& elements)
{
    SampleBlock block;
    block.format.storageCode = 2;
    block.elementSize = 2;
    block.elementCount = elements.size();
    for (const std::uint16_t element : elements) {
        block.raw.push_back(static_cast<std::uint8_t>(element));
        block.raw.push_back(static_cast<std::uint8_t>(element >> 8));
    }
    // The output gets one cell per element before decoding, so the tests can compare the whole
    // vector afterwards.
    block.values.assign(elements.size(), Sample{});
    return block;
}

} // namespace

TEST(DecodeSteps, BuiltFromRawLayouts)
{
    const auto signed8 = vlx::buildDecodeStep(layout(8, RawLayout::Signed), 0);
    // Eight bytes fill the 64-bit word, so the mask has to be all ones; computing it as (1 << 64)
    // - 1 would be an undefined shift.
    EXPECT_EQ(signed8.mask, ~std::uint64_t{0});
    EXPECT_EQ(signed8.shiftLeft, 0);
    EXPECT_EQ(signed8.shiftRight, 0);
    EXPECT_EQ(signed8.signMask, std::uint64_t{1} << 63);
    EXPECT_FALSE(signed8.invalid);

    const auto signed2 = vlx::buildDecodeStep(layout(2, RawLayout::Signed), 0);
    EXPECT_EQ(signed2.mask, 0xFFFFu);
    // The sign mask marks the field's top bit: bit 15 for two bytes, as it was bit 63 for eight.
    EXPECT_EQ(signed2.signMask, 0x8000u);

    // An unsigned field of the whole input is the identity.
    EXPECT_TRUE(vlx::buildDecodeStep(layout(2, RawLayout::Unsigned), 0).isIdentity());

    // Entry i names the input byte that lands in output byte i, and 0xFF clears that byte. Two
    // big-endian bytes therefore give 1, 0 and then six cleared places.
    EXPECT_EQ(controls(vlx::buildDecodeStep(layout(2, RawLayout::Unsigned, RawLayout::BigEndian), 0)),
              (std::vector<std::uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(controls(vlx::buildDecodeStep(layout(8, RawLayout::Unsigned, RawLayout::BigEndian), 0)),
              (std::vector<std::uint8_t>{7, 6, 5, 4, 3, 2, 1, 0}));

    // A bit field: 4 bits from bit 4, to the result's bit 0, signed.
    RawLayout field = layout(2, RawLayout::Signed);
    field.bitOffset = 4;
    field.bitCount = 4;
    const auto nibble = vlx::buildDecodeStep(field, 0);
    // The mask applies to the input before the shift, while the sign mask applies after it. Bits 4
    // to 7 give 0xF0, the shift by 4 brings them to bit 0, and the sign then sits in bit 3, which
    // is 0x8.
    EXPECT_EQ(nibble.mask, 0xF0u);
    EXPECT_EQ(nibble.shiftRight, 4);
    EXPECT_EQ(nibble.signMask, 0x8u);
    BitFieldExtractor cut;
    cut.steps = {nibble};
    // 0x70 is masked and shifted to 7, whose bit 3 is clear, so it stays positive.
    EXPECT_EQ(cut.extract(0x0070), 7u);
    // Bit 8 lies outside the mask and drops out. The remaining 0xF0 becomes 0xF, bit 3 is set, and
    // sign extension fills the word with ones, which is -1.
    EXPECT_EQ(cut.extract(0x00F0 | 0x0100), ~std::uint64_t{0});

    // Placed wholly above the result's top: nothing left, and a signed field is invalid.
    field.bitCount = 1;
    field.bitOffset = 0;
    // Bit 63 is the last bit of the result, so a field placed at 64 has no room even for its one
    // bit.
    field.resultBit = 64;
    const auto lost = vlx::buildDecodeStep(field, 0);
    EXPECT_TRUE(lost.invalid);
    EXPECT_EQ(lost.signMask, 0u);
    // A signed field of no bytes has no bit to hold a sign, so it is invalid too.
    RawLayout noBytes = layout(0, RawLayout::Signed);
    EXPECT_TRUE(vlx::buildDecodeStep(noBytes, 0).invalid);

    // Counts and offsets up to 255 shift nothing by 64 or more.
    RawLayout wide = layout(8, RawLayout::Signed, RawLayout::BigEndian);
    wide.bitCount = 255;
    wide.bitOffset = 255;
    wide.resultBit = -32768;
    (void)vlx::buildDecodeStep(wide, 3);
}

TEST(DecodeSteps, PresenceMasksAndValueTypeCodes)
{
    // The mask 5 has bits 0 and 2 set. Read from the low byte up, the result is 00, FF, 01, FF and
    // so on: each present place takes the next packed byte and each absent one is marked FF.
    EXPECT_EQ(vlx::presencePermutation(5), 0xFFFFFFFFFF01FF00ull);
    EXPECT_EQ(vlx::presencePermutation(0), ~std::uint64_t{0});

    RawLayout spread;
    // An all-ones permutation asks for one derived from the mask. The byte size becomes the number
    // of set bits, two for the mask 5.
    spread.setPresenceMask(5, ~std::uint64_t{0});
    EXPECT_EQ(spread.byteSize, 2u);
    EXPECT_EQ(spread.rawType, 0x8002u);
    EXPECT_EQ(spread.permutation, vlx::presencePermutation(5));
    EXPECT_EQ(controls(vlx::buildDecodeStep(spread, 0)),
              (std::vector<std::uint8_t>{0, 0xFF, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    RawLayout given;
    // This permutation is not all ones, so it is stored as given instead of being derived from the
    // mask 3.
    given.setPresenceMask(3, 0x0706050403020001ull);
    EXPECT_EQ(given.permutation, 0x0706050403020001ull);

    // One row sets a code on a layout that already has bitsBefore bits; back is the code read from
    // the layout afterwards.
    struct Case
    {
        std::int32_t code;
        std::uint8_t bitsBefore;
        std::int32_t signedness;
        std::uint8_t bits;
        std::int32_t back;
    };
    // Code 2 keeps a width of 16 but turns 8 into 32, and code 3 sets 64. The unknown code 7
    // leaves the 8 bits alone, gives signedness 0 and reads back as -1.
    const Case cases[] = {
        {0, 8, RawLayout::Signed, 8, 0},    {1, 8, RawLayout::Unsigned, 8, 1}, {2, 8, RawLayout::Real, 32, 2},
        {2, 16, RawLayout::Real, 16, 2},    {3, 8, RawLayout::Real, 64, 3},    {7, 8, 0, 8, -1},
    };
    for (const Case& c : cases) {
        RawLayout value;
        value.bitCount = c.bitsBefore;
        value.setValueTypeCode(c.code);
        EXPECT_EQ(value.signedness, c.signedness) << c.code;
        EXPECT_EQ(value.bitCount, c.bits) << c.code;
        EXPECT_EQ(value.valueTypeCode(), c.back) << c.code;
    }
}

TEST(DecodeSteps, APlanStartsWithTheRootAndSkipsIdentitySteps)
{
    const auto root = std::make_shared<LogChannelInfo>();
    root->sampleWidth = 2;
    root->rawType = 0x8002;
    root->numberKind = LogChannelInfo::SignedNumber;
    root->flags |= LogChannelInfo::RawLayout;

    BitFieldExtractor plain;
    const auto unsignedRoot = std::make_shared<LogChannelInfo>();
    unsignedRoot->sampleWidth = 2;
    unsignedRoot->numberKind = LogChannelInfo::UnsignedNumber;
    unsignedRoot->flags &= ~LogChannelInfo::RawLayout;
    // Two unsigned bytes taken whole need no masking, shifting or sign extension, so the plan
    // holds only its summary fields.
    unsignedRoot->buildDecodePlan(plain);
    EXPECT_TRUE(plain.steps.empty()) << "an identity step is not appended";
    EXPECT_EQ(plain.storageCode, 0);
    EXPECT_EQ(plain.valueType, unsignedRoot->rawType);
    // The bit count comes from the sample width: 2 bytes times 8.
    EXPECT_EQ(plain.bitCount, 16);

    const auto derived = std::make_shared<LogChannelInfo>();
    // Linking to the root makes the derived plan include the root's step ahead of its own.
    derived->setSourceChannel(root);
    derived->sampleWidth = 1;
    derived->bitStart = 4;
    derived->bitLength = 4;
    derived->numberKind = LogChannelInfo::UnsignedNumber;
    derived->rawType = LogChannelInfo::RawBytes;
    BitFieldExtractor plan;
    derived->buildDecodePlan(plan);
    // The root's step survives although it covers its whole input, because sign extension keeps it
    // from being an identity.
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0].signMask, 0x8000u) << "the root's step first";
    EXPECT_EQ(plan.steps[1].mask, 0xF0u);
    // The summary fields describe the derived channel, the last in the chain, and not the 16-bit
    // root.
    EXPECT_EQ(plan.bitCount, 4);
    EXPECT_EQ(plan.valueClass, LogChannelInfo::UnsignedNumber);
    EXPECT_EQ(plan.storageCode, LogChannelInfo::RawBytes);
    EXPECT_EQ(plan.valueType, LogChannelInfo::RawBytes);
    EXPECT_EQ(plan.rawByteSize, 1);
    EXPECT_EQ(plan.byteCount, 1) << "from the bit count";

    // Without the raw layout flag no raw type is taken, and the raw type is the output's.
    derived->flags &= ~LogChannelInfo::RawLayout;
    BitFieldExtractor cleared;
    derived->buildDecodePlan(cleared);
    EXPECT_EQ(cleared.storageCode, 0);
    EXPECT_EQ(cleared.valueType, LogChannelInfo::RawBytes);
    EXPECT_FALSE(plan.invalid);

    const auto lost = std::make_shared<LogChannelInfo>();
    // A signed number of width 0 has no sign bit, and the invalid mark of its step carries over to
    // the whole plan.
    lost->sampleWidth = 0;
    lost->numberKind = LogChannelInfo::SignedNumber;
    BitFieldExtractor marked;
    lost->buildDecodePlan(marked);
    EXPECT_TRUE(marked.invalid);
}

TEST(LogChannelDecode, BlocksAlongTheSourceChain)
{
    const auto root = std::make_shared<LogChannelInfo>();
    root->flags &= ~LogChannelInfo::RawSamples;
    // The two sensors differ in kind, one multiplying and one adding, so the results reveal the
    // order in which they ran.
    root->setSensorInfo(linearSensor(2.0, 0.0));
    const auto derived = std::make_shared<LogChannelInfo>();
    derived->flags &= ~(LogChannelInfo::RawSamples | LogChannelInfo::OwnRate);
    derived->setSourceChannel(root);
    derived->setSensorInfo(linearSensor(1.0, 1.0));

    SampleBlock block = twoByteBlock({1, 2});
    // The root's sensor runs first: 1 becomes 2 and then 3, and 2 becomes 4 and then 5. The
    // reverse order would give 4 and 6.
    derived->decodeSamples(block);
    EXPECT_EQ(block.values, (std::vector<Sample>{Sample::real(3.0), Sample::real(5.0)}));

    // Its own rate makes it a root: only its own sensor.
    derived->flags |= LogChannelInfo::OwnRate;
    block = twoByteBlock({1, 2});
    // The root's doubling is now left out although the source link is still set, so 1 and 2 become
    // 2 and 3.
    derived->decodeSamples(block);
    EXPECT_EQ(block.values, (std::vector<Sample>{Sample::real(2.0), Sample::real(3.0)}));

    // A root without a sensor writes its raw cells as they are.
    const auto bare = std::make_shared<LogChannelInfo>();
    block = twoByteBlock({0x1234});
    bare->decodeSamples(block);
    // The sample keeps the type code 2, the storage code that twoByteBlock gave the block.
    EXPECT_EQ(block.values[0], Sample::make(2, 0x1234));
}

TEST(LogChannelDecode, SingleValuesAlongTheSourceChain)
{
    const auto root = std::make_shared<LogChannelInfo>();
    root->sampleWidth = 2;
    auto rootSensor = kelm::makeRC<LogSensorInfo>();
    rootSensor->flags |= LogSensorInfo::Signed;
    root->setSensorInfo(rootSensor);
    const auto derived = std::make_shared<LogChannelInfo>();
    derived->setSourceChannel(root);
    auto derivedSensor = kelm::makeRC<LogSensorInfo>();
    // This mask would turn 0xFFFF into 15 if decoding used it, so the expected -1 shows that it
    // does not.
    derivedSensor->bitMask = 0xF;
    derived->setSensorInfo(derivedSensor);

    // The last info reached whose source has no sensor decodes: the root, signed, 2 bytes.
    EXPECT_EQ(derived->decodeValue(NumberValue(0xFFFF, NumberValue::UInt16)), NumberValue::fromInt64(-1));
    // The fraction is cut off, not rounded: 65535 is 0xFFFF, which reads as -1 in two signed
    // bytes, while 65536 would not fit in them.
    EXPECT_EQ(root->decodeValue(NumberValue::fromDouble(65535.9)), NumberValue::fromInt64(-1));
    // With this raw type the value passes through untouched, so its fraction survives.
    root->rawType = LogChannelInfo::RawBytes;
    EXPECT_EQ(root->decodeValue(NumberValue::fromDouble(1.5)), NumberValue::fromDouble(1.5));

    // Encoding applies every sensor, this info's first: masked to 0xF, then to 64 bits.
    root->sensorInfo()->gain = 2;
    // 0x35 masked with 0xF leaves 5, and the root's gain of 2 makes that 10.
    const NumberValue raw = derived->encodeValue(NumberValue::fromDouble(0x35));
    EXPECT_EQ(raw.type(), NumberValue::Int64);
    EXPECT_EQ(raw.payload(), 0x5u << 1);
}

TEST(DecodeSteps, BigEndianFieldsReverseTheirOwnBytesWithinAWiderInput)
{
    // bytes is the size of the field and width the size of the input it is read from, both in
    // bytes.
    struct Case
    {
        std::uint32_t bytes;
        std::uint32_t width;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        // A 2-byte field read out of a 4-byte input: its own two bytes swap, the rest are cleared.
        {2, 4, {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {3, 6, {2, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {2, 0, {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {4, 8, {7, 6, 5, 4, 3, 2, 1, 0}},
        // Sizes 0 and 1 keep the shuffle as it is.
        {1, 4, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        // A byte size beyond the 8 shuffle bytes reverses them all.
        {255, 4, {7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        // The other tests here mostly pass 0 as the input width; this one varies it, since a wider
        // input must not draw foreign bytes into the field.
        const auto step = vlx::buildDecodeStep(layout(c.bytes, RawLayout::Unsigned, RawLayout::BigEndian), c.width);
        EXPECT_EQ(controls(step), c.expected) << c.bytes << " bytes in " << c.width;
    }
}

TEST(DecodeSteps, PlansOfHostileLayoutsStayWithinTheirFields)
{
    // 0x10000000 bytes times 8 is 2^31 bits, one more than a 32-bit signed integer holds, and 9 is
    // just above the 8 bytes of a value.
    for (const std::int32_t width : {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
                                     -1, 0x10000000, 9}) {
        const auto root = std::make_shared<LogChannelInfo>();
        root->sampleWidth = width;
        root->numberKind = LogChannelInfo::SignedNumber;
        root->flags |= LogChannelInfo::RawLayout;
        root->rawType = 0x8008;
        const auto derived = std::make_shared<LogChannelInfo>();
        derived->setSourceChannel(root);
        derived->sampleWidth = width;
        derived->flags |= LogChannelInfo::RawLayout;
        // The root is planned alone and then again as the first step of the derived plan, so both
        // the direct path and the chained one meet each width.
        for (const auto& info : {root, derived}) {
            BitFieldExtractor plan;
            info->buildDecodePlan(plan);
            EXPECT_GE(plan.bitCount, 0) << width;
            EXPECT_GE(plan.byteCount, 0) << width;
        }
    }
}
