/*
 * Checks the typed bit set built over an enum: asking for bits, changing them, combining sets and
 * ordering them. The cases use single bits, a two-bit mask, the top bit of the word and bits that
 * no enumerator names, and compare the raw word wherever the exact result matters.
 */
#include "base/kelm_flags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

enum class Bit : unsigned int
{
    None = 0,
    Low = 0x1,
    Second = 0x2,
    Pair = 0x3,   // a mask of the two above
    Mid = 0x100,
    Top = 0x80000000u,
};

using Bits = kelm::Flags<Bit, unsigned int>;
KELM_FLAGS_OPERATORS(Bits)

// A signed underlying type must still give an unsigned word.
enum class SignedBit : int
{
    High = 0x40000000,
};

// The enum is based on int, yet the word must be unsigned so that shifts, complements and
// comparisons do not involve a sign.
static_assert(std::is_same_v<kelm::Flags<SignedBit>::Word, unsigned int>);
static_assert(sizeof(Bits) == sizeof(std::uint32_t));
static_assert((Bit::Low | Bit::Mid).word() == 0x101u, "usable in constant expressions");

TEST(Flags, HasAsksForEveryBitOfTheEnumerator)
{
    struct Case
    {
        Bits set;
        Bit probe;
        bool want;
    } cases[] = {
        {Bit::Low, Bit::Low, true},
        {Bit::Low, Bit::Second, false},
        {Bit::Low, Bit::Pair, false},
        {Bit::Low | Bit::Second, Bit::Pair, true},
        {Bit::Top, Bit::Top, true},
        {Bits(), Bit::None, true},
        {Bits(), Bit::Top, false},
    };
    // Asking for a mask needs all of its bits: Low alone is 0x1, and 0x1 & 0x3 is not 0x3, so Pair
    // is absent. None asks for nothing and is therefore present even in an empty set.
    for (const Case& c : cases)
        EXPECT_EQ(c.set.has(c.probe), c.want) << std::hex << c.set.word() << " has " << unsigned(c.probe);
}

TEST(Flags, AnyAndAllOfASet)
{
    const Bits held = Bit::Low | Bit::Top;
    EXPECT_TRUE(held.hasAny(Bit::Second | Bit::Top));
    EXPECT_FALSE(held.hasAny(Bit::Second | Bit::Mid));
    // An empty argument gives opposite answers: no bit of it can be found, so hasAny is false,
    // while no bit of it is missing, so hasAll is true.
    EXPECT_FALSE(held.hasAny(Bits()));
    EXPECT_TRUE(held.hasAll(Bit::Low | Bit::Top));
    EXPECT_FALSE(held.hasAll(Bit::Low | Bit::Mid));
    EXPECT_TRUE(held.hasAll(Bits()));
}

TEST(Flags, SetAndClearTouchOnlyTheirBits)
{
    Bits flags = Bits::fromWord(0xFFFFFFFFu);
    flags.clear(Bit::Pair);
    EXPECT_EQ(flags.word(), 0xFFFFFFFCu);
    flags.clear(Bit::Top);
    EXPECT_EQ(flags.word(), 0x7FFFFFFCu);
    // From 0x7FFFFFFC, setting Second gives 0x7FFFFFFE, setting Top gives 0xFFFFFFFE, and set with
    // false clears Mid, which leaves 0xFFFFFEFE.
    flags.set(Bit::Second).set(Bit::Top, true).set(Bit::Mid, false);
    EXPECT_EQ(flags.word(), 0xFFFFFEFEu);
}

TEST(Flags, OperatorsKeepBitsNoEnumeratorNames)
{
    const Bits stored = Bits::fromWord(0x00F00001u);
    EXPECT_EQ((stored | Bit::Mid).word(), 0x00F00101u);
    EXPECT_EQ((stored & Bits::fromWord(0x00100000u)).word(), 0x00100000u);
    EXPECT_EQ((stored ^ Bit::Low).word(), 0x00F00000u);
    EXPECT_EQ((~stored).word(), 0xFF0FFFFEu);
    EXPECT_EQ(Bits::fromWord(0xFFFFFFFFu) & ~Bits(Bit::Mid), Bits::fromWord(0xFFFFFEFFu));

    Bits flags;
    EXPECT_TRUE(flags.isEmpty());
    EXPECT_FALSE(flags);
    flags |= Bit::Top;
    EXPECT_TRUE(flags);
    EXPECT_EQ(flags, Bit::Top);
    flags &= Bit::Low;
    EXPECT_TRUE(flags.isEmpty());
}

TEST(Flags, OrderedByTheUnsignedWord)
{
    // The top bit sorts last: the word is compared unsigned, not as a negative number.
    std::map<Bits, std::string> byFlags{{Bit::Top, "top"}, {Bit::Low, "low"}, {Bits(), "none"}, {Bit::Mid, "mid"}};
    std::string order;
    for (const auto& [flags, name] : byFlags)
        order += name + " ";
    EXPECT_EQ(order, "none low mid top ");
    EXPECT_LT(Bits(Bit::Mid), Bits(Bit::Top));
}

} // namespace
