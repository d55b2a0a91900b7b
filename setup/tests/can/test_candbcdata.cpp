// Signal layouts and frames read back from CAN receive definitions: the plain and protected
// layout values, the older compatible mask, the identifiers of both forms, the multiplexer,
// rate and OBDII PID of a frame; and a raw value packed into a frame's bytes.
#include "can/setup_candbcdata.h"

#include "can/test_canfixture.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "data/kelm_variant.h"

#include "sdb_database.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Fixture for the tests that need setup items. Each call of source adds a further child under the
// same setup item, so one test can hold several definitions at once.
class CanDbcDataTest : public CanSetupTest
{
protected:
    // A receive definition holding what fill writes.
    kelm::RCPtr<SetupItem> source(const std::function<void(SetupItem&)>& fill)
    {
        // edit passes on what the lambda returns, so the new item stays reachable through the
        // counted pointer after the edit has ended.
        return edit([&] {
            kelm::RCPtr<SetupItem> item(setupItem().insertChild(TID_SOURCE, -1).get());
            fill(*item);
            return item;
        });
    }
};

TEST_F(CanDbcDataTest, PlainAndProtectedLayoutValues)
{
    const kelm::RCPtr<SetupItem> plain = source([](SetupItem& item) {
        item.insertValueT(VID_BOOL, std::uint8_t{1});
        item.insertValueT(VID_CAN_DBC_START_BIT, std::uint8_t{12});
        item.insertValueT(VID_CAN_DBC_LENGTH, std::uint8_t{4});
        item.insertValueT(VID_CAN_DBC_DATA_TYPE, std::uint8_t{1});
    });
    CanDbcData layout;
    ASSERT_TRUE(layout.read(*plain));
    // The braces hold start bit, length, data type, little-endian flag and multiplex value, here
    // and in the tests below. The true comes from VID_BOOL 1.
    EXPECT_EQ(layout, (CanDbcData{12, 4, 1, true, 0}));
    CanDbcData notProtected;
    // readProtected looks at the protected values alone: the plain ones do not make it succeed.
    EXPECT_FALSE(notProtected.readProtected(*plain));

    // No byte order is stored with these values; the layout then comes out with a false
    // little-endian flag.
    const kelm::RCPtr<SetupItem> hidden = source([](SetupItem& item) {
        item.insertValueT(VID_PROTECTED_CAN_DBC_START_BIT, std::uint8_t{40});
        item.insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{16});
        item.insertValueT(VID_PROTECTED_CAN_DBC_DATA_TYPE, std::uint8_t{0});
    });
    EXPECT_TRUE(hasProtectedLayout(*hidden));
    EXPECT_FALSE(hasProtectedLayout(*plain));
    CanDbcData any;
    // read refuses an item that has protected values only; readAny on the same object then finds
    // them.
    EXPECT_FALSE(any.read(*hidden));
    ASSERT_TRUE(any.readAny(*hidden));
    EXPECT_EQ(any, (CanDbcData{40, 16, 0, false, 0}));

    // None of these values is zero, so a failed read that cleared the fields would show.
    CanDbcData untouched{3, 5, 2, true, 9};
    const kelm::RCPtr<SetupItem> empty = source([](SetupItem&) {});
    EXPECT_FALSE(untouched.readAny(*empty));
    EXPECT_EQ(untouched.startBit, 3);
    EXPECT_EQ(untouched.length, 5);
}

TEST_F(CanDbcDataTest, TheCompatibleMaskGivesStartLengthAndType)
{
    // Each mask bit names a byte and the kind gives length and data type. 0x30 is bytes 4 and 5:
    // 16 bits from bit 32. In Motorola order the start bit lies in the last byte: 0x03 gives 8,
    // and 0x02 with a 32-bit kind covers bytes 1 to 4 and gives 4 * 8 = 32. An empty mask gives
    // start bit 64, just past the eight bytes. The last row shows that 0x10400 reads like 0x400.
    const struct
    {
        std::uint8_t mask;
        std::uint32_t kind;
        bool littleEndian;
        CanDbcData want;
    } cases[] = {
        {0x30, 0x000, true, {32, 16, 1, true, 0}},  {0x10, 0x000, true, {32, 8, 1, true, 0}},
        {0x00, 0x000, true, {64, 8, 1, true, 0}},   {0x03, 0x000, false, {8, 16, 1, false, 0}},
        {0x01, 0x100, true, {0, 32, 2, true, 0}},   {0x01, 0x200, true, {0, 64, 3, true, 0}},
        {0x02, 0x300, false, {32, 32, 1, false, 0}}, {0x01, 0x400, true, {0, 64, 1, true, 0}},
        {0x04, 0x10400, true, {16, 64, 1, true, 0}},
    };
    for (const auto& c : cases) {
        const kelm::RCPtr<SetupItem> item = source([&](SetupItem& s) {
            s.insertValueT(VID_BOOL, std::uint8_t{c.littleEndian});
            s.insertValueT(VID_CANMASK, c.mask);
            s.insertValueT(VID_CAN_DATA_TYPE, c.kind);
        });
        CanDbcData layout;
        // The item has no start bit value, so read has to fall back on the mask. The cast to int
        // makes the message show a number, since a std::uint8_t would print as a character.
        ASSERT_TRUE(layout.read(*item)) << int(c.mask);
        EXPECT_EQ(layout, c.want) << "mask " << int(c.mask) << " kind " << c.kind;
    }
    // An unknown kind leaves the length as it was.
    const kelm::RCPtr<SetupItem> odd = source([](SetupItem& s) {
        s.insertValueT(VID_CANMASK, std::uint8_t{0x01});
        s.insertValueT(VID_CAN_DATA_TYPE, std::uint32_t{0x700});
    });
    // No kind in the table above gives a length of 12, so finding it afterwards proves that it was
    // not written. The read itself still succeeds.
    CanDbcData layout{0, 12, 0, true, 0};
    ASSERT_TRUE(layout.readLegacy(*odd));
    EXPECT_EQ(layout.length, 12);
    CanDbcData none;
    // Without a mask value there is nothing to read, and readLegacy says so.
    EXPECT_FALSE(none.readLegacy(*source([](SetupItem&) {})));
}

TEST_F(CanDbcDataTest, FramesReadTheirIdentifierInEitherForm)
{
    const kelm::RCPtr<SetupItem> standard = source([](SetupItem& s) {
        // The 11 bits of a standard identifier sit at the top of the 16-bit value: 0x123 << 5 is
        // stored as 0x2460, and reading shifts it back.
        s.insertValueT(VID_CAN_OUTPUT, static_cast<std::uint16_t>(0x123 << 5));
        s.insertValueT(VID_CAN_DBC_START_BIT, std::uint8_t{0});
        s.insertValueT(VID_ABS_RATE, std::uint8_t{4});
        s.insertValueT(VID_CAN_DBC_MULTIPLEX_INDEX, std::uint32_t{7});
        s.insertValueT(VID_CAN_MULTIPLEX_START_BIT, std::uint8_t{56});
        s.insertValueT(VID_CAN_MULTIPLEX_LENGTH, std::uint8_t{8});
        s.insertValueT(VID_OBDII_PID, std::uint8_t{0x0C});
    });
    CanFrameLayout frame;
    ASSERT_TRUE(frame.read(*standard));
    EXPECT_EQ(frame.canIdWord, 0x123u);
    EXPECT_EQ(frame.rate, 4);
    EXPECT_TRUE(frame.multiplexed);
    EXPECT_EQ(frame.multiplexValue, 7u);
    EXPECT_EQ(frame.multiplexorStart, 56);
    EXPECT_EQ(frame.multiplexorLength, 8);
    EXPECT_TRUE(frame.hasObdiiPid);
    EXPECT_EQ(frame.obdiiPid, 0x0C);
    // The frame remembers the item it was read from.
    EXPECT_EQ(frame.source, standard);
    ASSERT_EQ(frame.signals.size(), 1u);
    // The multiplex index goes to the frame and to its one signal as well.
    EXPECT_EQ(frame.signals[0].multiplexValue, 7u);

    const kelm::RCPtr<SetupItem> extended = source([](SetupItem& s) {
        // An extended identifier has 29 bits and is stored shifted by 3, which fills the 32 bits:
        // 0x12345678 becomes 0x91A2B3C0.
        s.insertValueT(VID_EXT_CAN_OUTPUT, std::uint32_t{0x12345678u << 3});
        s.insertValueT(VID_CAN_DBC_START_BIT, std::uint8_t{8});
    });
    CanFrameLayout wide;
    ASSERT_TRUE(wide.readAny(*extended));
    // Bit 29 of the identifier word marks the extended form, so the word read is 0x32345678. A
    // standard identifier leaves that bit clear.
    EXPECT_EQ(wide.canIdWord, 0x12345678u | 0x20000000u);
    // A definition without a rate value gets rate 1.
    EXPECT_EQ(wide.rate, 1);
    EXPECT_FALSE(wide.multiplexed);
    EXPECT_FALSE(wide.hasObdiiPid);

    // The protected forms keep their bytes swapped.
    const std::uint32_t shifted = 0x12345678u << 3;
    // Swaps the two bytes within each 16-bit half, while the halves keep their places: 0x91A2B3C0
    // becomes 0xA291C0B3.
    const std::uint32_t swappedHalves = (shifted >> 8 & 0x00FF00FF) | (shifted & 0x00FF00FF) << 8;
    const kelm::RCPtr<SetupItem> hiddenWide = source([&](SetupItem& s) {
        s.insertValueT(VID_PROTECTED_EXT_CAN_CODE, swappedHalves);
        s.insertValueT(VID_PROTECTED_CAN_DBC_START_BIT, std::uint8_t{0});
        s.insertValueT(VID_PROTECTED_CAN_DBC_MULTIPLEX_INDEX, std::uint32_t{2});
    });
    CanFrameLayout secret;
    ASSERT_TRUE(secret.readAny(*hiddenWide));
    EXPECT_EQ(secret.canIdWord, 0x12345678u | 0x20000000u);
    EXPECT_TRUE(secret.multiplexed);
    const std::uint16_t code = static_cast<std::uint16_t>(0x7E0 << 5);
    const kelm::RCPtr<SetupItem> hiddenShort = source([&](SetupItem& s) {
        // 0x7E0 << 5 is 0xFC00, stored swapped as 0x00FC. The operands are promoted to int, so the
        // cast is what drops the bits that code << 8 pushes above bit 15.
        s.insertValueT(VID_PROTECTED_CANCODE, static_cast<std::uint16_t>(code >> 8 | code << 8));
        s.insertValueT(VID_PROTECTED_CAN_DBC_START_BIT, std::uint8_t{0});
    });
    CanFrameLayout secretShort;
    ASSERT_TRUE(secretShort.readProtected(*hiddenShort));
    EXPECT_EQ(secretShort.canIdWord, 0x7E0u);

    // Without an identifier the frame stays as it was.
    CanFrameLayout kept;
    kept.canIdWord = 99;
    // A start bit alone is not enough: the read fails before it adds a signal or touches the
    // identifier.
    EXPECT_FALSE(kept.read(*source([](SetupItem& s) { s.insertValueT(VID_CAN_DBC_START_BIT, std::uint8_t{0}); })));
    EXPECT_EQ(kept.canIdWord, 99u);
    EXPECT_TRUE(kept.signals.empty());
}

TEST_F(CanDbcDataTest, OneSignalFramesAndAddedSignals)
{
    // The key lends a new frame its multiplex value and its PID. The identifier and the first
    // signal are passed separately.
    CanFrameLayout key;
    key.multiplexed = true;
    key.multiplexValue = 3;
    key.hasObdiiPid = true;
    key.obdiiPid = 0x0D;
    key.rate = 9;
    const CanDbcData first{0, 8, 1, true, 0};
    CanFrameLayout frame(0x456, key, first);
    EXPECT_EQ(frame.canIdWord, 0x456u);
    EXPECT_TRUE(frame.multiplexed);
    EXPECT_EQ(frame.multiplexValue, 3u);
    EXPECT_EQ(frame.obdiiPid, 0x0D);
    // The key's rate of 9 is not taken over; the new frame has rate 1.
    EXPECT_EQ(frame.rate, 1);
    // addSignal keeps the smaller of the frame's rate and the one passed in: 1 against 5 stays 1,
    // and further down 6 against 2 becomes 2.
    frame.addSignal({8, 8, 1, true, 0}, 5);
    EXPECT_EQ(frame.rate, 1);
    frame.rate = 6;
    frame.addSignal({16, 8, 1, true, 0}, 2);
    EXPECT_EQ(frame.rate, 2);
    EXPECT_EQ(frame.signals.size(), 3u);
}

TEST(CanDbcDataPacking, RawValuesLandOnTheSignalsBits)
{
    std::uint64_t frame = 0;
    // The start bit is that of the least significant bit, also for Motorola. So 0xCD goes to byte
    // 1 and 0xAB to byte 0, where byte 0 is the lowest byte of the 64-bit frame word.
    const CanDbcData motorola{8, 16, CanDbcData::UnsignedInteger, false, 0};
    const std::uint64_t bits = motorola.packRaw(frame, 0xABCD);
    EXPECT_EQ(frame & 0xFF, 0xABu);
    EXPECT_EQ(frame >> 8 & 0xFF, 0xCDu);
    // packRaw returns the mask of the frame bits that belong to the signal, here bytes 0 and 1.
    EXPECT_EQ(bits, 0xFFFFu);

    // The other bits stay; bits past the signal's length are cut.
    frame = ~std::uint64_t{0};
    const CanDbcData intel{12, 4, CanDbcData::UnsignedInteger, true, 0};
    // Four bits of 0x35 leave 5, which lands at bit 12 as 0x5000. Starting from all ones shows
    // that the signal's old bits are cleared first and not merely combined with the new ones.
    EXPECT_EQ(intel.packRaw(frame, 0x35), std::uint64_t{0xF000});
    EXPECT_EQ(frame, ~std::uint64_t{0xF000} | std::uint64_t{0x5000});

    frame = 0;
    // The full width is an edge case of its own: shifting a 64-bit value by 64 is undefined in
    // C++, so a mask for 64 bits cannot come from a plain shift by the length.
    const CanDbcData whole{0, 64, CanDbcData::UnsignedInteger, true, 0};
    whole.packRaw(frame, 0x0102030405060708);
    EXPECT_EQ(frame, 0x0102030405060708u);
    frame = 0;
    // A Motorola signal of all 64 bits has its least significant bit in byte 7.
    const CanDbcData wholeMotorola{56, 64, CanDbcData::UnsignedInteger, false, 0};
    wholeMotorola.packRaw(frame, 0x0102030405060708);
    // The raw value's lowest byte, 0x08, ends in byte 7 and its highest, 0x01, in byte 0, so the
    // word reads reversed.
    EXPECT_EQ(frame, 0x0807060504030201u) << "byte 0 the most significant";

    frame = 7;
    // A start bit of 64 lies outside the frame word: nothing is written, and the returned mask is
    // empty.
    const CanDbcData beyond{64, 8, CanDbcData::UnsignedInteger, true, 0};
    EXPECT_EQ(beyond.packRaw(frame, 0xFF), 0u);
    EXPECT_EQ(frame, 7u);
}

TEST(CanDbcDataPacking, ValuesBecomeRawByDataType)
{
    const kelm::Variant minusTwo(std::int32_t{-2});
    // The raw value is sign-extended to 64 bits and not yet cut to the signal's 8 bits; packRaw
    // does the cutting, which would leave 0xFE.
    EXPECT_EQ((CanDbcData{0, 8, CanDbcData::SignedInteger, true, 0}.rawFromValue(minusTwo)),
              static_cast<std::uint64_t>(-2));
    EXPECT_EQ((CanDbcData{0, 8, CanDbcData::UnsignedInteger, true, 0}.rawFromValue(kelm::Variant(std::uint32_t{200}))),
              200u);
    // A float signal takes the bit pattern of the value as a float, in the low 32 bits with zeros
    // above. 1.5 is exact in both widths, so no rounding blurs the comparison.
    EXPECT_EQ((CanDbcData{0, 32, CanDbcData::Float32, true, 0}.rawFromValue(kelm::Variant(1.5))),
              std::uint64_t{std::bit_cast<std::uint32_t>(1.5f)});
    EXPECT_EQ((CanDbcData{0, 64, CanDbcData::Float64, true, 0}.rawFromValue(kelm::Variant(-0.25))),
              std::bit_cast<std::uint64_t>(-0.25));
    // A data type outside the known ones gives 0 and does not throw.
    EXPECT_EQ((CanDbcData{0, 8, 9, true, 0}.rawFromValue(kelm::Variant(5.0))), 0u);
}

TEST(CanDbcDataPacking, MotorolaStartBitsToTheLeastSignificantBit)
{
    // DBC files give a Motorola signal's start as its most significant bit. From bit 15 a 12-bit
    // signal takes bits 15 to 8 of byte 1, then 23 to 20 of byte 2, so its least significant bit
    // is 20.
    const struct
    {
        std::int32_t start;
        std::int32_t length;
        std::int32_t lsb;
    } cases[] = {{7, 8, 0}, {7, 16, 8}, {3, 4, 0}, {15, 12, 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(toLeastSignificantBit(c.start, c.length, true), c.lsb) << c.start << "/" << c.length;
        // With the flag false the start bit is already the least significant one and comes back
        // unchanged.
        EXPECT_EQ(toLeastSignificantBit(c.start, c.length, false), c.start);
    }
}

} // namespace

namespace {

// The multiplex value is fixed at 6, which no other field uses, so that each expected layout also
// shows it was carried over.
sdb::dbc::SignalInfo dbcSignal(std::uint16_t start, std::uint16_t length, bool bigEndian, std::uint8_t valueType,
                               bool isSigned = false)
{
    sdb::dbc::SignalInfo info;
    info.startBit = start;
    info.length = length;
    info.bigEndian = bigEndian;
    info.valueType = valueType;
    info.isSigned = isSigned;
    info.multiplexValue = 6;
    return info;
}

} // namespace

TEST(CanDbcDataFromSignal, LayoutsOfDatabaseSignals)
{
    // The big-endian row turns start bit 7 with 16 bits into 8, the least significant bit. Value
    // type 0 follows the signed flag, 1 gives Float32 and 2 gives Float64; 9 gives Float64 too,
    // even with the signed flag set.
    const struct
    {
        sdb::dbc::SignalInfo info;
        CanDbcData want;
    } cases[] = {
        {dbcSignal(12, 4, false, 0), {12, 4, CanDbcData::UnsignedInteger, true, 6}},
        {dbcSignal(7, 16, true, 0, true), {8, 16, CanDbcData::SignedInteger, false, 6}},
        {dbcSignal(0, 32, false, 1), {0, 32, CanDbcData::Float32, true, 6}},
        {dbcSignal(0, 64, false, 2), {0, 64, CanDbcData::Float64, true, 6}},
        {dbcSignal(0, 64, false, 9, true), {0, 64, CanDbcData::Float64, true, 6}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanDbcData::fromSignal(c.info), c.want) << c.info.startBit << "/" << c.info.length;
}

TEST_F(CanDbcDataTest, TheCompatibleMaskOfEachLayout)
{
    // Up to 8 bits name the byte that holds the start bit: 12 / 8 is byte 1, mask 0x02. 16 bits
    // name a pair of bytes from an even one: bit 24 lies in bytes 2 and 3, mask 0x0C. Longer
    // values name their first byte. 40 bits have no kind of their own and take the 64-bit one.
    const struct
    {
        CanDbcData layout;
        std::uint8_t mask;
        std::uint32_t kind;
    } cases[] = {
        {{12, 4, 1, true, 0}, 0x02, 0x000},
        {{8, 16, 1, true, 0}, 0x03, 0x000},    // the aligned word, not bytes 1 and 2
        {{8, 16, 1, false, 0}, 0x03, 0x000},
        {{24, 16, 0, true, 0}, 0x0C, 0x000},
        {{0, 40, 0, true, 0}, 0x01, 0x400},
        {{0, 64, 3, true, 0}, 0x01, 0x200},
        {{32, 32, 1, true, 0}, 0x10, 0x300},
        {{56, 32, 2, false, 0}, 0x10, 0x100},  // the value's first byte is byte 4
        {{8, 32, 1, false, 0}, 0x01, 0x300},   // before bit 24: byte 0
        {{64, 8, 1, true, 0}, 0x00, 0x000},    // past byte 7
        {{200, 16, 1, true, 0}, 0x00, 0x000},
    };
    for (const auto& c : cases) {
        const kelm::RCPtr<SetupItem> item = source([&](SetupItem& s) { c.layout.insertCompatibleCanMask(s); });
        EXPECT_EQ(item->storedValueTP<std::uint8_t>(VID_CANMASK), c.mask) << c.layout.startBit << "/" << c.layout.length;
        EXPECT_EQ(item->storedValueTP<std::uint32_t>(VID_CAN_DATA_TYPE), c.kind) << c.layout.startBit;
    }
    const kelm::RCPtr<SetupItem> untouched = source([](SetupItem&) {});
    // Data type 7 has no kind, so the call throws and leaves neither of the two values on the
    // item.
    EXPECT_THROW(edit([&] { CanDbcData{0, 8, 7, true, 0}.insertCompatibleCanMask(*untouched); }), kelm::InternalException);
    EXPECT_FALSE(untouched->hasValue(VID_CANMASK));
    EXPECT_FALSE(untouched->hasValue(VID_CAN_DATA_TYPE));
}

// Whatever the compatible mask can hold comes back from it: every byte-aligned value of 8 and
// 32 bits, and the 16-bit values of an aligned word, in both byte orders and every kind.
TEST_F(CanDbcDataTest, TheCompatibleMaskGivesItsLayoutBack)
{
    int checked = 0;
    for (const bool littleEndian : {true, false}) {
        for (const std::uint16_t length : {8, 16, 32}) {
            for (std::uint16_t byte = 0; byte < 8; ++byte) {
                // The least significant bit of a Motorola value lies in its last byte.
                const int first = littleEndian ? byte : byte - (length / 8 - 1);
                if (first < 0 || byte + (littleEndian ? length / 8 - 1 : 0) > 7)
                    continue;
                if (length == 16 && first % 2 != 0)
                    continue;   // the mask names aligned words only
                for (const std::uint8_t type : {CanDbcData::SignedInteger, CanDbcData::UnsignedInteger, CanDbcData::Float32}) {
                    // A Float32 has 32 bits, so the shorter lengths are paired with the integer
                    // types only.
                    if (type == CanDbcData::Float32 && length != 32)
                        continue;
                    const CanDbcData layout{static_cast<std::uint16_t>(byte * 8), length, type, littleEndian, 0};
                    const kelm::RCPtr<SetupItem> item = source([&](SetupItem& s) { layout.insertCompatibleCanMask(s); });
                    CanDbcData back;
                    // The order has to be set before the read, because one mask stands for
                    // different start bits: 0x03 is bit 0 in Intel order and bit 8 in Motorola
                    // order.
                    back.littleEndian = littleEndian;
                    ASSERT_TRUE(back.readLegacy(*item));
                    EXPECT_EQ(back.startBit, layout.startBit) << (littleEndian ? "LE " : "BE ") << length << " at " << byte;
                    EXPECT_EQ(back.length, length) << (littleEndian ? "LE " : "BE ") << length << " at " << byte;
                    ++checked;
                }
            }
        }
    }
    // Guards against the skips above emptying the test. As they stand, each byte order gives 16
    // layouts of 8 bits, 8 of 16 bits and 15 of 32 bits, 78 in all.
    EXPECT_GT(checked, 30);
}

TEST(CanFrameCoverage, TheBytesAFrameUsesComeInPairs)
{
    // Builds a frame from signals and an optional multiplexor and returns its coverage: a mask
    // with one bit for each byte, and a byte count.
    const auto coverage = [](std::vector<CanDbcData> signals, bool multiplexed = false, std::uint8_t muxStart = 0,
                             std::uint8_t muxLength = 0) {
        CanFrameLayout frame;
        frame.signals = std::move(signals);
        frame.multiplexed = multiplexed;
        frame.multiplexorStart = muxStart;
        frame.multiplexorLength = muxLength;
        return frame.byteCoverage();
    };
    // An odd count is made even by adding the lowest free byte. Byte 2 alone (0x04) gets byte 0
    // and becomes 0x05.
    EXPECT_EQ(coverage({{16, 8, 1, true, 0}}), (ByteCoverage{0x05, 2})) << "byte 0 added";
    EXPECT_EQ(coverage({{8, 16, 1, true, 0}}), (ByteCoverage{0x06, 2}));
    EXPECT_EQ(coverage({{8, 16, 1, false, 0}}), (ByteCoverage{0x03, 2})) << "Motorola: bytes 0 and 1";
    // Bits 20 to 23 fill the upper half of byte 2, and the other eight bits lie in byte 1.
    EXPECT_EQ(coverage({{20, 12, 1, false, 0}}), (ByteCoverage{0x06, 2}));
    // The multiplexor counts as used as well: bytes 0, 2 and 7 make three, so byte 1 joins them
    // and 0x85 becomes 0x87.
    EXPECT_EQ(coverage({{0, 8, 1, true, 0}, {16, 8, 1, true, 0}}, true, 56, 8), (ByteCoverage{0x87, 4}));
    EXPECT_EQ(coverage({{0, 64, 1, true, 0}}), (ByteCoverage{0xFF, 8}));
    EXPECT_EQ(coverage({}), (ByteCoverage{0, 0}));
    // A signal of length 0 uses no byte, not even the one its start bit lies in.
    EXPECT_EQ(coverage({{0, 0, 1, true, 0}}), (ByteCoverage{0, 0}));
    // A CAN FD frame names its bytes past 31 where they are, not folded onto others.
    EXPECT_EQ(coverage({{400, 8, 1, true, 0}, {0, 16, 1, true, 0}}), (ByteCoverage{(std::uint64_t{1} << 50) | 0x03, 2}));
    EXPECT_EQ(coverage({{504, 8, 1, false, 0}}), (ByteCoverage{std::uint64_t{1} << 63, 0}));
    // A Motorola signal reaching before byte 0 uses the bytes it has.
    EXPECT_EQ(coverage({{0, 16, 1, false, 0}}), (ByteCoverage{0x03, 2}));

    std::uint64_t mask = 0;
    // The arguments are the first and the last byte, both included. A last byte before the first
    // marks nothing, and a last byte past 63 is cut to 63, so that no shift leaves the 64-bit
    // mask.
    markBytes(mask, 3, 1);
    EXPECT_EQ(mask, 0u);
    markBytes(mask, 62, 255);
    EXPECT_EQ(mask, std::uint64_t{3} << 62);
}
