/*
 * Checks how bit fields are cut out of a 64-bit CAN message built from four 16-bit words, and how
 * quaternions and direction vectors are combined. The decoding is tested twice: through compiled
 * expressions, with literal arguments and with channels that change per sample, and through direct
 * calls of the word and signal functions. The rotation tests call their functions directly and
 * compare with values worked out by hand.
 */
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_candecode.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_rotation.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"

#include <gtest/gtest.h>

#include <cmath>

using kelm::String;
using test::InMemoryLogDataSource;
using vlx::MathValue;
using vlx::Quaternion;
using vlx::Sample;
using vlx::Vector3;

namespace {

// Compares component by component, so the sign matters: q and -q describe the same rotation but do
// not match here.
void expectNear(const Quaternion& got, const Quaternion& want)
{
    EXPECT_NEAR(got.w, want.w, 1e-12);
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
    EXPECT_NEAR(got.z, want.z, 1e-12);
}

} // namespace

TEST(CanDecode, SignalsOfBothByteOrders)
{
    // First row: the words form 0x78563412, a shift by 8 and a mask of 16 bits leave 0x5634. With
    // the last argument 1 the bytes of each word are swapped first, giving 0x56781234 and so
    // 0x7812. Fractions are cut off: 4.7, 8.2 and 0.2 act as 4, 8 and 0, and 0x1234 shifted by 4
    // ends in 0x23.
    struct Case { const wchar_t* text; std::uint64_t value; } cases[] = {
        {L"can_decode_le(8, 16, 0x3412, 0x7856, 0, 0, 0)", 0x5634},
        {L"can_decode_le(8, 16, 0x3412, 0x7856, 0, 0, 1)", 0x7812},
        {L"can_decode_le(0, 64, 0x1111, 0x2222, 0x3333, 0x4444, 0)", 0x4444333322221111},
        {L"can_decode_le(0, 64, 0x1111, 0x2222, 0x3333, 0xF444, 0)", 0xF444333322221111},
        // Offsets wrap modulo 64; words keep their low 16 bits.
        {L"can_decode_le(70, 4, 0xFFC0, 0, 0, 0, 0)", 0xF},
        {L"can_decode_le(6, 4, 0xFFC0, 0, 0, 0, 0)", 0xF},
        {L"can_decode_le(0, 8, 0x12345, 0, 0, 0, 0)", 0x45},
        {L"can_decode_le(4.7, 8.2, 0x1234, 0, 0, 0, 0.2)", 0x23},
        // Motorola: offset 7 with 8 bits is the first byte of the message.
        {L"can_decode_be(7, 8, 0x3412, 0x7856, 0, 0, 0)", 0x12},
        {L"can_decode_be(7, 8, 0x3412, 0x7856, 0, 0, 1)", 0x34},
        {L"can_decode_be(7, 16, 0x3412, 0x7856, 0, 0, 0)", 0x1234},
        {L"can_decode_be(15, 8, 0x3412, 0x7856, 0, 0, 0)", 0x34},
        {L"can_decode_be(3, 4, 0x00A5, 0, 0, 0, 0)", 0x5},
        {L"can_decode_be(7, 4, 0x00A5, 0, 0, 0, 0)", 0xA},
        {L"can_decode_be(7, 64, 0x2211, 0x4433, 0x6655, 0x8877, 0)", 0x1122334455667788},
    };
    // The cast keeps the bit pattern, so a 64-bit signal with its top bit set, such as
    // 0xF444333322221111, is expected as a negative integer.
    for (const Case& c : cases)
        EXPECT_EQ(test::valueOf(c.text), MathValue::integer(static_cast<std::int64_t>(c.value))) << String(c.text);

    // 64 bits is the widest signal accepted above; 65 and 0 must both end in an error that names
    // the count.
    EXPECT_EQ(test::runError(L"can_decode_le(0, 65, 1, 2, 3, 4, 0)"), String(L"Invalid CAN bit count (65)"));
    EXPECT_EQ(test::runError(L"can_decode_be(0, 0, 1, 2, 3, 4, 0)"), String(L"Invalid CAN bit count (0)"));
    // The bit count's low 16 bits count.
    EXPECT_EQ(test::valueOf(L"can_decode_le(0, 0x10008, 0x1FF, 0, 0, 0, 0)"), MathValue::integer(0xFF));
}

TEST(CanDecode, EverySlotDecodesItsOwnMessage)
{
    constexpr std::int64_t Ms = 1000000;
    const auto source = kelm::makeRC<InMemoryLogDataSource>();
    const auto words = [](std::initializer_list<std::int64_t> values) {
        std::vector<Sample> out;
        for (const std::int64_t value : values)
            out.push_back(Sample::make(2, static_cast<std::uint64_t>(value)));
        return out;
    };
    // Sample 1 forms 0x03040102, which shifted by 8 gives 0x0401 in 16 bits. Sample 2 takes 8 bits
    // of 0xFFFF, so 0xFF. Sample 3 has a count of 65 and is left out of the first run.
    source->addFixedRate(L"w1", 10 * Ms, words({0x3412, 0x0102, 0xFFFF, 0x00F0}));
    source->addFixedRate(L"w2", 10 * Ms, words({0x7856, 0x0304, 0, 0}));
    source->addFixedRate(L"bits", 10 * Ms, words({16, 16, 8, 65}));
    vlx::MathVM machine;
    const auto program = test::compileProgram(L"can_decode_le(8, 'bits', 'w1', 'w2', 0, 0, 0)", source);
    EXPECT_EQ(test::runSamples(machine, *program, 0, 3, 64),
              (std::vector<MathValue>{MathValue::integer(0x5634), MathValue::integer(0x0401), MathValue::integer(0xFF)}));
    // A bad count anywhere in the batch ends the run.
    program->seekTimeBase(0);
    try {
        machine.run(*program, 4);
        ADD_FAILURE() << "a bit count of 65 was decoded";
    } catch (const vlx::MathVMException& e) {
        EXPECT_EQ(e.message(), String(L"Invalid CAN bit count (65)"));
    }
}

TEST(CanDecode, MessageWordsAndSignals)
{
    // The first word is the least significant one. Swapping turns the bytes within each word but
    // leaves the order of the words alone.
    EXPECT_EQ(vlx::canMessageWord(0x3412, 0x7856, 0xBC9A, 0xF0DE, false), 0xF0DEBC9A78563412u);
    EXPECT_EQ(vlx::canMessageWord(0x3412, 0x7856, 0xBC9A, 0xF0DE, true), 0xDEF09ABC56781234u);
    EXPECT_EQ(vlx::canMessageWord(0xFFFF0001, 0, 0, 0, false), 1u);
    EXPECT_EQ(vlx::canSignalIntel(0x8000000000000000u, 63, 1), 1u);
    // Offset 127 wraps to 63, so it reads the same top bit as the line above.
    EXPECT_EQ(vlx::canSignalIntel(0x8000000000000000u, 127, 1), 1u);
    // A Motorola signal goes on from bit 0 of a byte to bit 7 of the next one.
    EXPECT_EQ(vlx::canSignalMotorola(0x00000000000000FFu, 0, 2), 2u);
    // Bit 0 of the first byte and bit 7 of the second, which is bit 15 of the message, are both
    // set: binary 11. In the case before, the second byte is 0, hence binary 10.
    EXPECT_EQ(vlx::canSignalMotorola(0x0000000000008001u, 0, 2), 3u);
    EXPECT_EQ(vlx::canSignalMotorola(0x0100000000000000u, 56, 1), 1u);
    // Past the last byte the shift count wraps modulo 64: what is left is the first byte's top
    // bit.
    EXPECT_EQ(vlx::canSignalMotorola(0x0100000000000080u, 56, 2), 1u);
}

TEST(Rotations, QuaternionProductAndNormalisation)
{
    const Quaternion i{0, 1, 0, 0};
    const Quaternion j{0, 0, 1, 0};
    // The product does not commute: swapping the factors flips the sign of the z component.
    EXPECT_EQ(vlx::quaternionProduct(i, j), (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(vlx::quaternionProduct(j, i), (Quaternion{0, 0, 0, -1}));
    EXPECT_EQ(vlx::quaternionProduct(i, i), (Quaternion{-1, 0, 0, 0}));
    EXPECT_EQ(vlx::quaternionProduct({2, 0, 0, 0}, {1, 2, 3, 4}), (Quaternion{2, 4, 6, 8}));

    EXPECT_EQ(vlx::normalizeVector({3, 4, 0}), (Vector3{0.6, 0.8, 0}));
    EXPECT_EQ(vlx::normalizeVector({0, 0, 0}), (Vector3{0, 0, 0}));
    // A vector this short counts as having no direction and comes back unchanged, while 5e-16 is
    // still long enough to be scaled to length 1.
    EXPECT_EQ(vlx::normalizeVector({1e-17, 0, 0}), (Vector3{1e-17, 0, 0}));
    EXPECT_EQ(vlx::normalizeVector({0, -5e-16, 0}), (Vector3{0, -1, 0}));
}

TEST(Rotations, ShortestArcBetweenDirections)
{
    // In doubles this is about 6e-17 rather than 0. A quarter turn has h as both the cosine and
    // the sine of its half angle, whatever the lengths of the two vectors.
    const double c = std::cos(3.141592653589793 / 2);
    const double h = std::sqrt(0.5);
    struct Case { Vector3 from; Vector3 to; Vector3 axis; Quaternion q; } cases[] = {
        {{1, 2, 3}, {2, 4, 6}, {}, {1, 0, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {}, {h, 0, 0, h}},
        {{0, 0, 5}, {0, 3, 0}, {}, {h, -h, 0, 0}},
        // Opposite directions: a half turn about the given axis, as given.
        {{0, 0, -1}, {0, 0, 1}, {}, {c, 0, 1, 0}},
        {{0, 0, -1}, {0, 0, 1}, {2, 0, 0}, {c, 2, 0, 0}},
        {{-1, 0, 0}, {1, 0, 0}, {}, {c, 0, 0, 1}},
        {{0, 3, 0}, {0, -1, 0}, {}, {c, 0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from.x << "," << k.from.y << "," << k.from.z << " to " << k.to.x << ","
                                        << k.to.y << "," << k.to.z);
        expectNear(vlx::rotationBetween(k.from, k.to, k.axis), k.q);
    }
    // Nearly opposite is opposite.
    const Quaternion near = vlx::rotationBetween({0, 0, 1}, {0, 1e-3, -1}, {});
    // The exact arc would have a w of about 5e-4, far outside the tolerance, so this passes only
    // if the pair is treated as a full half turn.
    expectNear(near, {c, 0, -1, 0});
}
