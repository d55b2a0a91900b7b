/*
 * Checks two numeric conversions: narrow_cast, which returns the value or throws an error naming
 * the exact instance, and saturatingCast, which never reports loss but truncates and clamps. The
 * narrow_cast tests mainly hand checkInstance a signature, the values that must survive and the
 * values that must not; failureOf turns a throw into text that can be compared. The saturatingCast
 * test runs one table of doubles against four integer targets.
 */
#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace {

constexpr double QuietNan = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t I64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();
// Up to 2^53 every integer has an exact double. 2^53 + 1 is the first that has none and rounds
// back to 2^53, which makes it the smallest lossy input for the double tests.
constexpr std::int64_t Two53 = std::int64_t{1} << 53;

// T is named by the caller and S is deduced, so the argument's own type selects the instance and
// with it the signature in the message.
template <typename T, typename S>
std::string failureOf(S value)
{
    // Only narrow_cast_error is turned into text; another exception type escapes and fails the
    // test.
    try {
        kelm::narrow_cast<T>(value);
    } catch (const kelm::narrow_cast_error& e) {
        return e.what();
    }
    // A cast that wrongly succeeds yields this text, which matches no signature, so the comparison
    // in the caller fails.
    return "<no exception>";
}

// One instance: values that come back unchanged and what they become, then values that do
// not, each of which must raise the instance's signature followed by " failed".
template <typename T, typename S>
void checkInstance(const char* signature, std::initializer_list<std::pair<S, T>> exact,
                   std::initializer_list<S> lossy)
{
    // A throw in this loop is not caught, so a value wrongly rejected ends the whole test rather
    // than failing one line.
    for (const auto& [from, want] : exact)
        EXPECT_EQ(kelm::narrow_cast<T>(from), want) << signature << " of " << from;
    for (const S from : lossy)
        EXPECT_EQ(failureOf<T>(from), std::string(signature) + " failed") << "of " << from;
}

} // namespace

static_assert(std::is_base_of_v<std::runtime_error, kelm::narrow_cast_error>);
static_assert(!std::is_base_of_v<kelm::Exception, kelm::narrow_cast_error>, "never logged, never translated");

TEST(NarrowCast, ToBool)
{
    // Being nonzero is not enough: 2 becomes true, which converts back to 1, so the value is lost.
    checkInstance<bool, std::int64_t>("bool __cdecl kelm::narrow_cast<bool,__int64>(__int64)",
                                      {{0, false}, {1, true}}, {2, -1, I64Min});
    checkInstance<bool, std::uint64_t>("bool __cdecl kelm::narrow_cast<bool,unsigned __int64>(unsigned __int64)",
                                       {{0, false}, {1, true}}, {2, U64Max});
    // -0.0 compares equal to 0.0 and passes although its sign is gone. NaN equals nothing, itself
    // included, so it cannot survive.
    checkInstance<bool, double>("bool __cdecl kelm::narrow_cast<bool,double>(double)",
                                {{0.0, false}, {1.0, true}, {-0.0, false}}, {0.5, 2.0, -1.0, QuietNan, Infinity});
}

TEST(NarrowCast, ToUnsignedChar)
{
    // The lossy values sit just outside the range or wrap to a plausible byte: 256 and -256 would
    // both give 0, and -1 would give 255.
    checkInstance<unsigned char, int>("unsigned char __cdecl kelm::narrow_cast<unsigned char,int>(int)",
                                      {{0, 0}, {255, 255}}, {256, -1, -256});
    checkInstance<unsigned char, std::uint16_t>(
        "unsigned char __cdecl kelm::narrow_cast<unsigned char,unsigned short>(unsigned short)", {{255, 255}},
        {256, 65535});
    checkInstance<unsigned char, std::uint32_t>(
        "unsigned char __cdecl kelm::narrow_cast<unsigned char,unsigned int>(unsigned int)", {{255, 255}},
        {256, 0xFFFFFFFFu});
    checkInstance<unsigned char, std::uint64_t>(
        "unsigned char __cdecl kelm::narrow_cast<unsigned char,unsigned __int64>(unsigned __int64)", {{255, 255}},
        {256, U64Max});
}

TEST(NarrowCast, ToUnsignedShort)
{
    checkInstance<std::uint16_t, int>("unsigned short __cdecl kelm::narrow_cast<unsigned short,int>(int)",
                                      {{0, 0}, {65535, 65535}}, {65536, -1});
    checkInstance<std::uint16_t, std::uint32_t>(
        "unsigned short __cdecl kelm::narrow_cast<unsigned short,unsigned int>(unsigned int)", {{65535, 65535}},
        {65536});
    // -1 would become 65535 and come back as 65535, because the unsigned 16-bit value widens
    // without a sign.
    checkInstance<std::uint16_t, std::int64_t>(
        "unsigned short __cdecl kelm::narrow_cast<unsigned short,__int64>(__int64)", {{65535, 65535}},
        {65536, -1});
    checkInstance<std::uint16_t, std::uint64_t>(
        "unsigned short __cdecl kelm::narrow_cast<unsigned short,unsigned __int64>(unsigned __int64)",
        {{65535, 65535}}, {65536, U64Max});
    // -0.5 and 1.5 truncate to 0 and 1, which are in range, so only comparing with the source
    // shows the loss. The other lossy values do not fit the target at all, and C++ leaves such a
    // conversion from floating point undefined.
    checkInstance<std::uint16_t, double>("unsigned short __cdecl kelm::narrow_cast<unsigned short,double>(double)",
                                         {{65535.0, 65535}, {0.0, 0}},
                                         {65536.0, -1.0, -0.5, 1.5, QuietNan, Infinity, 1e300});
}

// For the unsigned source the way back sign-extends. 0x80000000 becomes the lowest int and returns
// as 0xFFFFFFFF80000000, so it fails, while 0xFFFFFFFF80000000 itself returns unchanged and
// passes.
TEST(NarrowCast, ToInt)
{
    checkInstance<int, std::int64_t>("int __cdecl kelm::narrow_cast<int,__int64>(__int64)",
                                     {{-2147483648LL, std::numeric_limits<int>::min()}, {2147483647, 2147483647}},
                                     {2147483648LL, -2147483649LL, I64Max});
    // Round trips that change the sign pass: all ones is -1.
    checkInstance<int, std::uint64_t>("int __cdecl kelm::narrow_cast<int,unsigned __int64>(unsigned __int64)",
                                      {{U64Max, -1},
                                       {0xFFFFFFFF80000000u, std::numeric_limits<int>::min()},
                                       {0x7FFFFFFFu, 2147483647}},
                                      {0x80000000u, 0xFFFFFFFFu, 0x100000000u});
    // A double holds every 32-bit integer exactly, so both bounds pass as they are and their
    // neighbours one step outside must fail.
    checkInstance<int, double>("int __cdecl kelm::narrow_cast<int,double>(double)",
                               {{-2147483648.0, std::numeric_limits<int>::min()}, {2147483647.0, 2147483647}, {-3.0, -3}},
                               {2.5, -0.5, 2147483648.0, -2147483649.0, QuietNan, Infinity, -Infinity});
}

TEST(NarrowCast, ToUnsignedInt)
{
    // Unlike the cast from all ones to int, -1 fails here: it becomes 0xFFFFFFFF, which widens
    // back to 4294967295.
    checkInstance<std::uint32_t, std::int64_t>("unsigned int __cdecl kelm::narrow_cast<unsigned int,__int64>(__int64)",
                                               {{0xFFFFFFFFLL, 0xFFFFFFFFu}}, {-1, 0x100000000LL});
    checkInstance<std::uint32_t, std::uint64_t>(
        "unsigned int __cdecl kelm::narrow_cast<unsigned int,unsigned __int64>(unsigned __int64)",
        {{0xFFFFFFFFu, 0xFFFFFFFFu}}, {0x100000000u, U64Max});
    checkInstance<std::uint32_t, double>("unsigned int __cdecl kelm::narrow_cast<unsigned int,double>(double)",
                                         {{4294967295.0, 0xFFFFFFFFu}}, {4294967296.0, -1.0, 0.5, QuietNan});
}

// The Windows long instances: 32-bit there, so code here says int32_t and uint32_t.
TEST(NarrowCast, WindowsLongTargetsUseThirtyTwoBitTypes)
{
    // The expected text says int, not long, since the alias names the same type as int and so the
    // same instance.
    checkInstance<std::int32_t, std::uint64_t>("int __cdecl kelm::narrow_cast<int,unsigned __int64>(unsigned __int64)",
                                               {{5, 5}}, {0x80000000u});
    checkInstance<std::uint32_t, std::uint64_t>(
        "unsigned int __cdecl kelm::narrow_cast<unsigned int,unsigned __int64>(unsigned __int64)", {{5, 5}},
        {0x100000000u});
    // A 64-bit long is the Windows __int64.
    EXPECT_EQ(failureOf<int>(static_cast<long>(I64Max)), "int __cdecl kelm::narrow_cast<int,__int64>(__int64) failed");
}

TEST(NarrowCast, ToChar32)
{
    // Only the width counts, not whether the value is a Unicode code point: 0x10FFFF is the last
    // of those, yet 0xFFFFFFFF passes too.
    checkInstance<char32_t, std::uint64_t>(
        "char32_t __cdecl kelm::narrow_cast<char32_t,unsigned __int64>(unsigned __int64)",
        {{0x10FFFFu, U'\U0010FFFF'}, {0xFFFFFFFFu, static_cast<char32_t>(0xFFFFFFFFu)}}, {0x100000000u, U64Max});
}

TEST(NarrowCast, ToDouble)
{
    // The lowest value is a power of two and therefore exact. The highest rounds up to 2^63, which
    // no longer fits the source type, yet it must still be reported as lossy.
    checkInstance<double, std::int64_t>("double __cdecl kelm::narrow_cast<double,__int64>(__int64)",
                                        {{Two53, 9007199254740992.0}, {-Two53, -9007199254740992.0}, {I64Min, -0x1p63}},
                                        {Two53 + 1, I64Max});
    // 2^63 passes although it is far above 2^53, because it has a single significant bit. The
    // maximum would round up to 2^64.
    checkInstance<double, std::uint64_t>(
        "double __cdecl kelm::narrow_cast<double,unsigned __int64>(unsigned __int64)",
        {{0, 0.0}, {std::uint64_t{1} << 63, 0x1p63}}, {Two53 + 1, U64Max});
    // Nothing narrows from a double to a double: even a NaN passes.
    EXPECT_EQ(kelm::narrow_cast<double>(2.5), 2.5);
    EXPECT_EQ(kelm::narrow_cast<double>(-Infinity), -Infinity);
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm it.
    EXPECT_TRUE(std::isnan(kelm::narrow_cast<double>(QuietNan)));
}

TEST(SaturatingCast, TruncatesTowardZeroAndSaturatesAtTheBounds)
{
    constexpr std::int32_t I32Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t I32Min = std::numeric_limits<std::int32_t>::min();
    // One input with its expected result per target. The targets saturate independently: 2^63 is
    // one too many for int64 but fits uint64 unchanged.
    struct Case { double value; std::int64_t int64; std::int32_t int32; std::uint64_t uint64; std::uint32_t uint32; };
    // Truncation and clamping meet at the edges: 4294967295.5 truncates to the uint32 maximum,
    // while 4294967296.0 is clamped to it. Doubles just below 2^64 are 2048 apart, so 2^64 - 2048
    // is the largest one there and gives U64Max - 2047. NaN gives 0 for each target, and negative
    // inputs give 0 for the unsigned ones.
    const Case cases[] = {
        {2.9, 2, 2, 2, 2},
        {-2.9, -2, -2, 0, 0},
        {-0.5, 0, 0, 0, 0},
        {QuietNan, 0, 0, 0, 0},
        {Infinity, I64Max, I32Max, U64Max, 0xFFFFFFFFu},
        {-Infinity, I64Min, I32Min, 0, 0},
        // The first values beyond each bound, and values just inside it.
        {0x1p63, I64Max, I32Max, std::uint64_t{1} << 63, 0xFFFFFFFFu},
        {-0x1p63, I64Min, I32Min, 0, 0},
        {0x1p64, I64Max, I32Max, U64Max, 0xFFFFFFFFu},
        {0x1p64 - 2048.0, I64Max, I32Max, U64Max - 2047, 0xFFFFFFFFu},
        {2147483647.9, 2147483647, I32Max, 2147483647, 2147483647},
        {-2147483648.9, -2147483648, I32Min, 0, 0},
        {-2147483649.0, -2147483649, I32Min, 0, 0},
        {4294967295.5, 4294967295, I32Max, 4294967295, 0xFFFFFFFFu},
        {4294967296.0, 4294967296, I32Max, 4294967296, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kelm::saturatingCast<std::int64_t>(c.value), c.int64) << c.value;
        EXPECT_EQ(kelm::saturatingCast<std::int32_t>(c.value), c.int32) << c.value;
        EXPECT_EQ(kelm::saturatingCast<std::uint64_t>(c.value), c.uint64) << c.value;
        EXPECT_EQ(kelm::saturatingCast<std::uint32_t>(c.value), c.uint32) << c.value;
    }
    // Narrower sources convert the same way.
    EXPECT_EQ(kelm::saturatingCast<std::int32_t>(3e10f), I32Max);
    // -1000000 is below the 16-bit range, so the result is -32768 and not the low 16 bits of the
    // integer.
    EXPECT_EQ(kelm::saturatingCast<std::int16_t>(-1e6f), std::numeric_limits<std::int16_t>::min());
}
