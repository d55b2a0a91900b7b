/*
 * Checks how raw bytes become typed samples, from the bottom up: odd-width integers, type codes,
 * the bit-field extractor, and the block decoder that combines them. A SampleBlock takes its
 * layout from a storage code, reads the raw area, passes values through the extractor's steps and
 * value class, and fills the values area. Helpers build packed integers, extractor steps and
 * blocks whose values start as a marker, so elements that decoding left alone can be told from
 * decoded ones. Many tests run tables of cases, mostly naming the failing case in the message.
 */
#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_sampledecode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <vector>

using vlx::BitFieldExtractor;
using vlx::Sample;
using vlx::SampleBlock;
using vlx::TypedRaw;

namespace {

// Held as bits, since comparing NaN values as doubles would fail even for the right result.
constexpr std::uint64_t QuietNaN = 0x7FF8000000000000ull;

// Pass exactly as many bytes as T has, lowest first: a longer list would write past the array, and
// a shorter one can leave bytes unset.
template <class T>
T packed(std::initializer_list<std::uint8_t> bytes)
{
    T value;
    std::copy(bytes.begin(), bytes.end(), value.bytes);
    return value;
}

// The control bytes keep the defaults of Step, which leave the byte order unchanged, so a test
// sets them only when it wants reordering.
BitFieldExtractor::Step step(std::uint64_t mask, std::uint64_t signMask = 0, std::uint8_t left = 0,
                             std::uint8_t right = 0)
{
    BitFieldExtractor::Step out;
    out.mask = mask;
    out.signMask = signMask;
    out.shiftLeft = left;
    out.shiftRight = right;
    return out;
}

// A block of count elements over the given raw bytes, its values area filled with a marker
// so that untouched samples show.
SampleBlock blockOver(std::int32_t storageCode, std::vector<std::uint8_t> raw, std::size_t count)
{
    SampleBlock block;
    block.format.storageCode = storageCode;
    block.raw = std::move(raw);
    block.elementCount = count;
    // Code 0x77 with value 0x7777 is not produced by any decode case here. The values area is
    // sized separately from elementCount, so tests can make the two disagree.
    block.values.assign(count, Sample::make(0x77, 0x7777));
    return block;
}

} // namespace

TEST(OddWidthIntegers, LoadStoreMaskAndShift)
{
    const std::initializer_list<std::uint8_t> ones = {0xFF, 0xFF, 0xFF};
    // The same three bytes give -1 or 2^24 - 1 depending only on whether the type extends bit 23.
    EXPECT_EQ(packed<vlx::Int24>(ones).load(), -1);
    EXPECT_EQ(packed<vlx::UInt24>(ones).load(), 16777215);
    EXPECT_EQ(packed<vlx::Int40>({0, 0, 0, 0, 0x80}).load(), -(std::int64_t{1} << 39));
    EXPECT_EQ(packed<vlx::UInt48>({1, 2, 3, 4, 5, 6}).load(), 0x060504030201);
    EXPECT_EQ(packed<vlx::Int56>({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).load(), -2);
    EXPECT_EQ(packed<vlx::UInt56>({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).load(), 0xFFFFFFFFFFFFFE);

    // Both 24-bit stores keep the low 24 bits, little-endian.
    vlx::Int24 bytewise;
    vlx::Int24 wordwise;
    // The top byte 0x12 does not fit and is dropped without an error; the two ways of storing must
    // agree on that.
    bytewise.store(0x12345678);
    wordwise.storeWords(0x12345678);
    EXPECT_EQ(std::vector<std::uint8_t>(bytewise.bytes, bytewise.bytes + 3), (std::vector<std::uint8_t>{0x78, 0x56, 0x34}));
    EXPECT_EQ(std::vector<std::uint8_t>(wordwise.bytes, wordwise.bytes + 3), (std::vector<std::uint8_t>{0x78, 0x56, 0x34}));
    bytewise.clear();
    EXPECT_EQ(bytewise.load(), 0);

    vlx::Int24 minusTwo;
    minusTwo.store(static_cast<std::uint64_t>(-2));
    // Shifting right keeps the sign: -2 becomes -1, where a logical shift of the 24 bits would
    // give 0x7FFFFF.
    EXPECT_EQ((minusTwo >>= 1).load(), -1);
    // The 24-bit shifts take their count modulo 32, the wider ones modulo 64.
    vlx::UInt24 high = packed<vlx::UInt24>({0, 0, 0x80});
    // 33 modulo 32 is 1, so 0x800000 becomes 0x400000.
    EXPECT_EQ((high >>= 33).load(), 0x400000);
    vlx::Int40 negative = packed<vlx::Int40>({0, 0, 0, 0, 0x80});
    // 68 modulo 64 is 4, so -(2^39) becomes -(2^35). The unsigned type below holds the same bytes
    // and gives the positive value.
    EXPECT_EQ((negative >>= 68).load(), -(std::int64_t{1} << 35));
    vlx::UInt40 positive = packed<vlx::UInt40>({0, 0, 0, 0, 0x80});
    EXPECT_EQ((positive >>= 68).load(), std::int64_t{1} << 35);
    vlx::Int56 masked = packed<vlx::Int56>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // The mask applies to the sign bit as well, so -1 turns into a positive 0xF0.
    EXPECT_EQ((masked &= 0x00F0).load(), 0xF0);
}

TEST(TypedRaw, ConstructorsGiveTheCodeAndExtendTheSign)
{
    // The code is the width in bytes, with 128 added for signed types. Signed inputs are widened
    // to 64 bits with their sign: int16 -2 is stored as ~1.
    struct Case { TypedRaw raw; std::uint64_t value; std::int32_t type; } cases[] = {
        {TypedRaw(std::uint8_t{0xFF}), 0xFF, 1},
        {TypedRaw(std::uint16_t{0xFFFF}), 0xFFFF, 2},
        {TypedRaw(std::uint32_t{0xFFFFFFFF}), 0xFFFFFFFF, 4},
        {TypedRaw(std::uint64_t{5}), 5, 8},
        {TypedRaw(std::int8_t{-1}), ~std::uint64_t{0}, 129},
        {TypedRaw(std::int16_t{-2}), ~std::uint64_t{1}, 130},
        {TypedRaw(std::int32_t{-3}), ~std::uint64_t{2}, 132},
        {TypedRaw(std::int64_t{-4}), ~std::uint64_t{3}, 136},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.raw.value, c.value) << c.type;
        EXPECT_EQ(c.raw.type, c.type);
    }
}

TEST(BitFieldExtractor, StepsReorderMaskShiftAndExtendTheSign)
{
    BitFieldExtractor none;
    // An extractor without steps hands the word through unchanged.
    EXPECT_EQ(none.extract(0x1122334455667788), 0x1122334455667788u);

    BitFieldExtractor reverse;
    reverse.steps.push_back(step(~std::uint64_t{0}));
    // Control byte i names the source byte for result byte i, so 7 down to 0 reverses the word.
    std::copy_n(std::initializer_list<std::uint8_t>{7, 6, 5, 4, 3, 2, 1, 0}.begin(), 8, reverse.steps[0].control);
    EXPECT_EQ(reverse.extract(0x1122334455667788), 0x8877665544332211u);
    // Control bytes with the top bit set clear their byte; those naming no byte do too.
    reverse.steps[0].control[0] = 0x80;
    reverse.steps[0].control[7] = 9;
    // Result byte 0 is cleared by the top bit of 0x80 and byte 7 by the index 9, which a word of 8
    // bytes does not have. The six between still arrive reversed.
    EXPECT_EQ(reverse.extract(0x1122334455667788), 0x0077665544332200u);

    BitFieldExtractor twelveBits;
    // Bit 11 is the sign of a 12-bit field. 0x0FFF has it set and extends to -1; 0x07FF does not
    // and stays 2047.
    twelveBits.steps.push_back(step(0x0FFF, 0x0800));
    EXPECT_EQ(static_cast<std::int64_t>(twelveBits.extract(0x0FFF)), -1);
    EXPECT_EQ(twelveBits.extract(0x07FF), 2047u);
    // Bits above the field are masked off before the sign is looked at, so they cannot make the
    // value negative.
    EXPECT_EQ(twelveBits.extract(0xF7FF), 2047u);

    // Shifts are taken modulo 64, and steps run in order.
    BitFieldExtractor shifted;
    // Masking comes before shifting: 0xAB00 passes the mask, then left by 68 modulo 64 = 4 and
    // right by 8 gives 0xAB0. The second step keeps 0xB0 and, with bit 7 set, extends the sign.
    shifted.steps.push_back(step(0xFF00, 0, 64 + 4, 8));
    shifted.steps.push_back(step(0xFF, 0x80));
    EXPECT_EQ(shifted.extract(0xAB00), 0xFFFFFFFFFFFFFFB0u);
}

TEST(BitFieldExtractor, ValueClassesGiveTheTypes)
{
    // The half cases cover 1, -2, the smallest subnormal 2^-24 and infinity. At width 32 the upper
    // half of the word is ignored, and a width that is no real format, such as 24, gives a quiet
    // NaN in double precision. The signed class adds 128 to a plain integer code, so 4 becomes
    // 132.
    struct Case { std::int32_t valueClass; std::int32_t width; TypedRaw in; TypedRaw out; } cases[] = {
        // Reals take their width: a half is widened to single precision.
        {3, 16, {0x3C00, 2}, {std::bit_cast<std::uint32_t>(1.0f), 0x44}},
        {3, 16, {0xC000, 2}, {std::bit_cast<std::uint32_t>(-2.0f), 0x44}},
        {3, 16, {0x0001, 2}, {std::bit_cast<std::uint32_t>(0x1p-24f), 0x44}},
        {3, 16, {0x7C00, 2}, {0x7F800000, 0x44}},
        {3, 32, {0xFFFFFFFF3F800000, 4}, {0x3F800000, 0x44}},
        {3, 64, {std::bit_cast<std::uint64_t>(2.5), 8}, {std::bit_cast<std::uint64_t>(2.5), 0x48}},
        {3, 24, {0x3C00, 4}, {QuietNaN, 0x48}},
        // The signed class marks integer codes signed, not those that already say what they are.
        {2, 64, {5, 4}, {5, 132}},
        {2, 64, {5, 0x44}, {5, 0x44}},
        {2, 64, {5, 0x21}, {5, 0x21}},
        {2, 64, {5, 136}, {5, 136}},
        {0, 64, {5, 4}, {5, 4}},
    };
    for (const Case& c : cases) {
        BitFieldExtractor extractor;
        extractor.valueClass = c.valueClass;
        extractor.realWidth = c.width;
        EXPECT_EQ(extractor.toTyped(c.in), c.out) << c.valueClass << "/" << c.width << " " << c.in.value;
    }
}

TEST(SampleBlock, DecodesEveryStorageCode)
{
    // Bytes are read little-endian. 3-byte integers have no code of their own and come out as
    // 4-byte ones: 3 gives code 4, and 131 gives 132 with the sign extended. Codes from 32769 to
    // 32776 mean code - 32768 raw bytes per element, delivered zero-extended as code 8.
    struct Case { std::int32_t code; std::vector<std::uint8_t> raw; std::vector<Sample> samples; } cases[] = {
        {1, {0xFF, 0x01}, {Sample::make(1, 0xFF), Sample::make(1, 1)}},
        {129, {0xFF, 0x01}, {Sample::make(1, 0xFF), Sample::make(1, 1)}},
        {2, {0x34, 0x12, 0xFF, 0xFF}, {Sample::make(2, 0x1234), Sample::make(2, 0xFFFF)}},
        {3, {0xFF, 0xFF, 0xFF, 1, 0, 0}, {Sample::make(4, 0xFFFFFF), Sample::make(4, 1)}},
        {4, {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}, {Sample::make(4, 0xFFFFFFFF), Sample::make(4, 2)}},
        {8, {1, 0, 0, 0, 0, 0, 0, 0x80}, {Sample::make(8, 0x8000000000000001)}},
        {68, {0, 0, 0x80, 0x3F}, {Sample::real32(1.0f)}},
        {130, {0xFE, 0xFF, 2, 0}, {Sample::make(130, static_cast<std::uint64_t>(-2)), Sample::make(130, 2)}},
        {131, {0xFF, 0xFF, 0xFF, 3, 0, 0}, {Sample::make(132, ~std::uint64_t{0}), Sample::make(132, 3)}},
        {132, {0xFB, 0xFF, 0xFF, 0xFF}, {Sample::make(132, static_cast<std::uint64_t>(-5))}},
        {136, {0xFA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {Sample::make(136, static_cast<std::uint64_t>(-6))}},
        {32769, {7, 8}, {Sample::make(8, 7), Sample::make(8, 8)}},
        {32771, {1, 2, 3, 4, 5, 6}, {Sample::make(8, 0x030201), Sample::make(8, 0x060504)}},
        {32776, {1, 0, 0, 0, 0, 0, 0, 1}, {Sample::make(8, 0x0100000000000001)}},
    };
    for (const Case& c : cases) {
        SampleBlock block = blockOver(c.code, c.raw, c.samples.size());
        block.decode();
        EXPECT_EQ(block.values, c.samples) << c.code;
    }

    // The signed form of code 129 comes from the extractor.
    SampleBlock signedBytes = blockOver(129, {0xFF, 0x7F}, 2);
    signedBytes.format.valueClass = BitFieldExtractor::SignedClass;
    // Code 129 on its own yields unsigned bytes of code 1. The step extends bit 7 so that 0xFF
    // becomes -1, and the class turns code 1 into 0x81; both are needed for a proper signed
    // sample.
    signedBytes.format.steps.push_back(step(0xFF, 0x80));
    signedBytes.decode();
    EXPECT_EQ(signedBytes.values, (std::vector<Sample>{Sample::make(0x81, ~std::uint64_t{0}), Sample::make(0x81, 0x7F)}));
}

TEST(SampleBlock, DecodesFieldsOfStoredRecords)
{
    // Records of 5 bytes with a 2-byte field at offset 1.
    SampleBlock block = blockOver(32768, {9, 0x34, 0x12, 9, 9, 9, 0xFF, 0xFF, 9, 9}, 2);
    // Record 1 starts at byte 5 and its field at byte 6, so the filler bytes of 9 would show in
    // the result if stride or offset were misapplied.
    block.recordStride = 5;
    block.format.recordFieldOffset = 1;
    block.format.recordFieldLength = 2;
    block.decode();
    EXPECT_EQ(block.values, (std::vector<Sample>{Sample::make(8, 0x1234), Sample::make(8, 0xFFFF)}));

    // A field longer than 8 bytes is 0 of code 0, then typed by the value class.
    struct Case { std::int32_t valueClass; std::int32_t width; Sample sample; } cases[] = {
        {0, 64, Sample::make(0, 0)},
        {BitFieldExtractor::SignedClass, 64, Sample::make(0x80, 0)},
        {BitFieldExtractor::RealClass, 32, Sample::real32(0.0f)},
        {BitFieldExtractor::RealClass, 64, Sample::real(0.0)},
    };
    for (const Case& c : cases) {
        // The record is filled with 0xAB, so a result of 0 proves that none of the field's bytes
        // were used.
        SampleBlock wide = blockOver(32768, std::vector<std::uint8_t>(9, 0xAB), 1);
        wide.recordStride = 9;
        wide.format.recordFieldLength = 9;
        wide.format.valueClass = c.valueClass;
        wide.format.realWidth = c.width;
        wide.decode();
        EXPECT_EQ(wide.values.front(), c.sample) << c.valueClass << "/" << c.width;
    }
}

TEST(SampleBlock, DecodesOnlyWhatTheAreasHold)
{
    const Sample marker = Sample::make(0x77, 0x7777);
    // An unknown storage code writes nothing.
    for (const std::int32_t code : {0, 5, 16, 72, 133, 32767, 32777, -1}) {
        // Sixteen bytes suffice for two elements of up to 8 bytes, so it is the code and not a
        // lack of data that stops the decoding.
        SampleBlock block = blockOver(code, std::vector<std::uint8_t>(16, 1), 2);
        block.decode();
        EXPECT_EQ(block.values, std::vector<Sample>(2, marker)) << code;
    }
    // Elements beyond the raw area, and beyond the values area, are not decoded.
    SampleBlock partial = blockOver(2, {1, 0, 2, 0, 3}, 4);
    partial.decode();
    EXPECT_EQ(partial.values, (std::vector<Sample>{Sample::make(2, 1), Sample::make(2, 2), marker, marker}));
    SampleBlock crowded = blockOver(1, {1, 2, 3, 4}, 4);
    // elementCount still says 4 here, so the decoder has to respect the size of the values area as
    // well.
    crowded.values.resize(2);
    crowded.decode();
    EXPECT_EQ(crowded.values, (std::vector<Sample>{Sample::make(1, 1), Sample::make(1, 2)}));

    // Records whose field ends past the raw area, or lies where no offset can reach.
    SampleBlock records = blockOver(32768, {1, 2, 3, 4, 5}, 3);
    records.recordStride = 2;
    records.format.recordFieldLength = 2;
    records.decode();
    EXPECT_EQ(records.values, (std::vector<Sample>{Sample::make(8, 0x0201), Sample::make(8, 0x0403), marker}));
    // Record 1 would start at 2^64 - 1, and adding the field length of 2 wraps to 1, which looks
    // like a valid end. Record 0 starts at 0 whatever the stride and still decodes.
    records.recordStride = ~std::uint64_t{0};
    records.values.assign(3, marker);
    records.decode();
    EXPECT_EQ(records.values, (std::vector<Sample>{Sample::make(8, 0x0201), marker, marker}));

    // A field of no bytes reads 0, even from an empty raw area.
    SampleBlock nothing = blockOver(32768, {}, 2);
    nothing.decode();
    EXPECT_EQ(nothing.values, (std::vector<Sample>(2, Sample::make(8, 0))));

    // Clearing frees the three areas.
    records.clear();
    // Capacity is checked because a vector emptied with its own clear would keep its memory.
    EXPECT_EQ(records.raw.capacity(), 0u);
    EXPECT_EQ(records.values.capacity(), 0u);
    EXPECT_EQ(records.startIndex, -1);
}

TEST(SampleBlock, RawCellsOnlyForElementsALayoutHolds)
{
    struct Case
    {
        std::uint64_t elementSize;
        std::uint64_t cell1;
        bool hasCells;
    };
    // Bytes 0, 1, 2, ... : cell 1 starts at byte elementSize.
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    // With 3-byte elements cell 1 covers bytes 3 to 5, little-endian 0x050403. For sizes 9 and 16
    // the 32 bytes do contain a cell 1, so the refusal comes from the width; refused sizes read as
    // 0.
    for (const Case c : {Case{1, 0x01, true}, Case{3, 0x050403, true}, Case{8, 0x0F0E0D0C0B0A0908, true},
                         Case{0, 0, false}, Case{9, 0, false}, Case{16, 0, false}, Case{~std::uint64_t{0}, 0, false}}) {
        SampleBlock block;
        block.raw = bytes;
        block.elementSize = c.elementSize;
        EXPECT_EQ(block.hasRawCells(), c.hasCells) << c.elementSize;
        EXPECT_EQ(block.rawCell(1), c.cell1) << c.elementSize;
    }
    // The maximum itself is still allowed; the first refused size is one above it.
    EXPECT_TRUE(SampleBlock::holdsElementSize(SampleBlock::MaxElementSize));
    EXPECT_FALSE(SampleBlock::holdsElementSize(SampleBlock::MaxElementSize + 1));
}

TEST(HighestSetBit, IndexesOfTheTopBit)
{
    // Zero gives 0, the same as the value 1, so a caller that must tell them apart has to test for
    // zero itself. Values around bit 32 check that both halves of the word are searched.
    struct Case { std::uint64_t value; unsigned bit; } cases[] = {
        {0, 0}, {1, 0}, {2, 1}, {3, 1}, {0xFFFFFFFF, 31}, {std::uint64_t{1} << 32, 32},
        {std::uint64_t{1} << 63, 63}, {~std::uint64_t{0}, 63}, {0x80000001, 31}, {0x123456789, 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlx::highestSetBit(c.value), c.bit) << c.value;
    // Bit 0 is set as well, so a search that returned the lowest set bit would fail from bit 1 on.
    for (unsigned bit = 0; bit < 64; ++bit)
        EXPECT_EQ(vlx::highestSetBit((std::uint64_t{1} << bit) | 1), bit);
}
