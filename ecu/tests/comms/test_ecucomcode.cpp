// EcuComCode: the three packed forms, data references, and NumberValue's code kinds.
#include "comms/kelmcom_ecucomcode.h"

#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

using kelmcom::DataRef;
using kelmcom::EcuComCode;

// Bit 13 picks the size, clear for one byte and set for two, and the thirteen bits below it are
// the address. So 0x2123 gives address 0x123 with flags 2. The text code 0x7F05 has bit 13 set
// too, yet it comes out as address 5 with size 1, so it has to be recognised before the ordinary
// split is made.
TEST(EcuComCode, FromThe13BitForm)
{
    struct Case
    {
        std::uint16_t code;
        std::uint32_t address;
        std::uint8_t flags;
    } cases[] = {
        {0x0000, 0, 0},
        {0x0123, 0x123, 1},
        {0x2123, 0x123, 2},
        {0x7F05, 5, EcuComCode::TextCodeFlag | 1},
        {0xC123, 0x123, 1},   // bits 14 and 15 are ignored
        {0xE123, 0x123, 2},
        {0x4000, 0, 1},       // no address bits, but not the empty code
        {0x1FFF, 0x1FFF, 1},
    };
    // Bits 14 and 15 do not reach the address or flags, but they still count when the code is
    // tested for emptiness: 0x4000 is a one-byte code at address 0, while 0x0000 has no size.
    for (const Case& c : cases) {
        const EcuComCode code = EcuComCode::fromComCode13(c.code);
        EXPECT_EQ(code.address(), c.address) << std::hex << c.code;
        EXPECT_EQ(code.flags(), c.flags) << std::hex << c.code;
    }
    EXPECT_TRUE(EcuComCode::fromComCode13(0).isEmpty());
    EXPECT_EQ(EcuComCode(), EcuComCode::fromComCode13(0));
}

// The text flag lives outside the fields that the wide forms store. Only address 5 and size code 1
// are packed, so decoding 0x010005 again gives an ordinary one-byte code at address 5. The data
// reference has no address to offer and uses 0xFFFFFFFF in its place.
TEST(EcuComCode, TextCodesLoseTheirFlagInTheWideForms)
{
    const EcuComCode text = EcuComCode::fromComCode13(0x7F05);
    bool ok = true;
    EXPECT_EQ(text.comCode13(&ok), 0x7F05);
    EXPECT_TRUE(ok) << "left alone";
    EXPECT_EQ(text.toDataRef(), (DataRef{0xFFFFFFFF, 1, 0}));
    EXPECT_EQ(text.packed24(), 0x010005u);
    EXPECT_EQ(text.packed(), 0x01000005u);
    EXPECT_FALSE(EcuComCode::fromPacked24(text.packed24()).isTextCode());
    EXPECT_FALSE(EcuComCode::fromPacked(text.packed()).isTextCode());
}

TEST(EcuComCode, The13BitFormReportsWhatItCannotHold)
{
    struct Case
    {
        std::uint32_t address;
        std::uint32_t bytes;
        std::uint16_t want;
        // Whether the size fits, which is the one thing the flag reports. Sizes above two bytes go
        // out with bit 13 set like a two-byte code and turn the flag false.
        bool ok;
    } cases[] = {
        {0x100, 1, 0x0100, true},
        {0x100, 2, 0x2100, true},
        {0x100, 4, 0x2100, false},
        {0x100, 32, 0x2100, false},
        {0x12345, 1, 0x0345, true},   // cut to 13 bits without a report
    };
    for (const Case& c : cases) {
        EcuComCode code(c.address, 0);
        code.setByteSize(c.bytes);
        // Starting from the opposite of the expected result proves that comCode13 writes the flag
        // in both directions.
        bool ok = !c.ok;
        EXPECT_EQ(code.comCode13(&ok), c.want) << c.address << " " << c.bytes;
        EXPECT_EQ(ok, c.ok) << c.address << " " << c.bytes;
    }
    bool untouched = true;
    // Without a size the address 0x55 is dropped as well, and this does not count as a failure.
    EXPECT_EQ(EcuComCode(0x55, 0).comCode13(&untouched), 0) << "no size: the empty code";
    EXPECT_TRUE(untouched);
}

// Size codes 0 to 4 equal the byte count; 5, 6 and 7 stand for 8, 16 and 32 bytes. Other counts
// are refused and the code keeps the size it had.
TEST(EcuComCode, ByteSizes)
{
    struct Case
    {
        std::uint32_t count;
        bool ok;
        std::uint8_t sizeCode;
    } cases[] = {
        {0, true, 0}, {1, true, 1}, {3, true, 3}, {4, true, 4}, {8, true, 5}, {16, true, 6}, {32, true, 7},
        {5, false, 2}, {7, false, 2}, {64, false, 2}, {0xFFFFFFFF, false, 2},
    };
    for (const Case& c : cases) {
        // Size code 2 is the one that no accepted row produces, so finding it afterwards means
        // that nothing was changed. The bits of 0x38 lie above the three size bits and must
        // survive both outcomes.
        EcuComCode code(0x10, 0x38 | 2);
        bool ok = !c.ok;
        code.setByteSize(c.count, &ok);
        EXPECT_EQ(ok, c.ok) << c.count;
        EXPECT_EQ(code.sizeCode(), c.sizeCode) << c.count;
        EXPECT_EQ(code.flags() & 0x38, 0x38) << "the other flags stay";
        if (c.ok) {
            EXPECT_EQ(code.byteSize(), c.count);
        }
    }
}

TEST(EcuComCode, WideFormsCarryTheirFlags)
{
    const EcuComCode code(0xABCD, 0x28 | 5);   // flag bits 3 and 5, 8 bytes
    // The two halves of the flags are packed apart: size code 5 goes to bit 16, and 0x28 shifted
    // down by three is 5 again and goes to bit 21, which gives 0xA5ABCD. The 32-bit form does the
    // same at bits 24 and 29, giving 0xA500ABCD.
    EXPECT_EQ(code.packed24(), 0xABCDu | (5u << 16) | (5u << 21));
    EXPECT_EQ(code.packed(), 0xABCDu | (5u << 24) | (5u << 29));
    EXPECT_EQ(EcuComCode::fromPacked24(code.packed24()), code);
    EXPECT_EQ(EcuComCode::fromPacked(code.packed()), code);
    // Bits 19-20 and 27-28 are not read.
    EXPECT_EQ(EcuComCode::fromPacked24(0x180001), EcuComCode(1, 0));
    EXPECT_EQ(EcuComCode::fromPacked(0x18000001), EcuComCode(1, 0));

    bool ok = true;
    // This address is one above the largest that 24 bits hold. Its bit 24 has to be cut off, or it
    // would run into the size code stored there.
    const std::uint32_t packed = EcuComCode(0x1000000, 1).packed(&ok);
    EXPECT_EQ(packed & 0xFFFFFF, 0u);
    EXPECT_FALSE(ok);
    // The flag is still false from the call before, so the true seen next was written by this one.
    EXPECT_EQ(EcuComCode(0xFFFFFF, 1).packed(&ok), 0x01FFFFFFu);
    EXPECT_TRUE(ok);
    EXPECT_EQ(EcuComCode(0x12345, 1).packed24(), 0x012345u & 0x1FFFF) << "cut to 16 bits";
}

TEST(EcuComCode, DataReferences)
{
    // The address is tested before the size: size 7 is accepted here and throws with address 0x10.
    // The trip back is not symmetric, since an empty code turns into address 0 and size 0, not
    // into 0xFFFFFFFF.
    EXPECT_TRUE(EcuComCode::fromDataRef(DataRef{0xFFFFFFFF, 7, 0}).isEmpty()) << "the size is not looked at";
    EXPECT_THROW(EcuComCode::fromDataRef(DataRef{0x10, 7, 0}), std::domain_error);
    // A call that did not throw would pass through this block unnoticed; the EXPECT_THROW above
    // covers that case.
    try {
        EcuComCode::fromDataRef(DataRef{0x10, 7, 0});
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "EcuComCode::fromDataRef: Invalid size");
    }
    const EcuComCode code = EcuComCode::fromDataRef(DataRef{0x123456, 16, 9});
    EXPECT_EQ(code, EcuComCode(0x123456, 6));
    EXPECT_EQ(code.toDataRef(), (DataRef{0x123456, 16, 0})) << "the extension is dropped";
    EXPECT_EQ(EcuComCode().toDataRef(), (DataRef{0, 0, 0}));
}

TEST(EcuComCode, NumberValueCodeKindsConvertThroughCodes)
{
    // Both tests that convert values install the conversion themselves, so either one can run
    // alone, and installing it twice in one process must do no harm.
    kelmcom::installCodeConversion();
    kelm::NumberValue value(0x2123, kelm::NumberValue::Code16);
    value.convertTo(kelm::NumberValue::Code32);
    EXPECT_EQ(value.payload(), 0x02000123u);
    kelm::NumberValue direct = value;
    direct.convertTo(kelm::NumberValue::Code16);
    EXPECT_EQ(direct.payload(), 0x2123u);
    // Size code 2 moves from bit 24 down to bit 16 while address 0x123 stays, so the number itself
    // changes from 0x02000123 to 0x020123.
    value.convertTo(kelm::NumberValue::Code24);
    EXPECT_EQ(value.payload(), 0x020123u);
    value.convertTo(kelm::NumberValue::Code16);
    EXPECT_EQ(value.payload(), 0x2123u);

    kelm::NumberValue text(0x7F05, kelm::NumberValue::Code16);
    text.convertTo(kelm::NumberValue::Code32);
    EXPECT_EQ(text.payload(), 0x01000005u);

    // Other kinds keep their integer's low bytes.
    kelm::NumberValue plain(0x12345678, kelm::NumberValue::UInt32);
    plain.convertTo(kelm::NumberValue::Code16);
    EXPECT_EQ(plain.payload(), 0x5678u);
    // The fraction is cut off, not rounded: 300.7 gives 300.
    kelm::NumberValue floating = kelm::NumberValue::fromDouble(300.7);
    floating.convertTo(kelm::NumberValue::Code24);
    EXPECT_EQ(floating.payload(), 300u);
}

// Between the code kinds a value is a code: decoded from its own form, packed into the other's.
TEST(EcuComCode, CodeKindsConvertInEveryDirection)
{
    kelmcom::installCodeConversion();
    using kelm::NumberValue;
    // A value passes through address, size and flags on its way, so whatever the target form has
    // no room for is lost. For 0x038123 the size is 3 and the address 0x8123; thirteen bits keep
    // 0x0123, and bit 13 marks more than one byte, hence 0x2123.
    struct Case
    {
        std::uint64_t value;
        int from;
        int to;
        std::uint64_t want;
    } cases[] = {
        {0x7F05, NumberValue::Code16, NumberValue::Code24, 0x010005},        // the text flag is lost
        {0xC123, NumberValue::Code16, NumberValue::Code32, 0x01000123},      // bits 14 and 15 ignored
        {0x0000, NumberValue::Code16, NumberValue::Code32, 0},
        {0x038123, NumberValue::Code24, NumberValue::Code16, 0x2123},        // 3 bytes: sent as 2, 13 bits
        {0x038123, NumberValue::Code24, NumberValue::Code32, 0x03008123},
        {0xF98123, NumberValue::Code24, NumberValue::Code32, 0xE1008123},    // carried flags, not bits 19-20
        {0xE5001234, NumberValue::Code32, NumberValue::Code24, 0xE51234},
        {0x05ABCDEF, NumberValue::Code32, NumberValue::Code24, 0x05CDEF},    // address cut to 16 bits
        {0x18000123, NumberValue::Code32, NumberValue::Code16, 0},           // no size: the empty code
        {0x02000010, NumberValue::Code32, NumberValue::Code16, 0x2010},
    };
    for (const Case& c : cases) {
        NumberValue value(c.value, c.from);
        value.convertTo(c.to);
        EXPECT_EQ(value.type(), c.to) << std::hex << c.value;
        EXPECT_EQ(value.payload(), c.want) << std::hex << c.value << " " << c.from << " -> " << c.to;
    }
}
