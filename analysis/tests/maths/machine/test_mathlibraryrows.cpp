/*
 * Evaluates short texts of the maths language and holds the results against numbers worked out by
 * hand or by a second implementation in the test itself. Tables of cases go through expectCases,
 * which evaluates each text with test::valueOf and leaves the comparison to expectValue. Tests
 * that need channels fill an InMemoryLogDataSource, compile a program against it and run a range
 * of samples through a MathVM in batches of a given size. The tests share no state, so what a
 * machine carries over passes only between runs inside one test.
 */
#include "maths/language/vlx_mathexception.h"
#include "maths/language/vlx_mathfunction.h"
#include "maths/machine/vlx_mathlibraryrows.h"
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

using kelm::String;
using test::InMemoryLogDataSource;
using vlx::MathValue;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t Integer = 25;
constexpr std::int32_t Unsigned = 26;
// Has to equal the kind that MathValue::real gives its values, because expectValue chooses the
// tolerant comparison by it. With another number, reals would be compared by payload and fail on
// the last bit.
constexpr std::int32_t Real = 27;

// The text is a bare pointer that the case does not own, so it must outlive the case; the string
// literals in the tables do.
struct Case
{
    const wchar_t* text;
    MathValue expected;
};

MathValue real(double value)
{
    return MathValue::real(value);
}

MathValue integer(std::int64_t value)
{
    return MathValue::integer(value);
}

MathValue unsignedValue(std::uint64_t value)
{
    return MathValue::unsignedInteger(value);
}

// Checks the kind first, since equal payloads mean little under different kinds. A failed
// ASSERT_EQ leaves only this function, so expectCases still goes on with the next case.
void expectValue(const MathValue& got, const MathValue& want, const wchar_t* text)
{
    SCOPED_TRACE(String(text).ToStdString());
    ASSERT_EQ(got.kind, want.kind);
    // Integers are compared by their 64-bit payloads, because a trip through double loses digits:
    // 2^53 and 2^53 + 1 would look alike.
    if (want.kind != Real) {
        EXPECT_EQ(got.payload, want.payload);
        return;
    }
    const double value = got.asReal();
    // NaN is unequal to itself, so it needs a check of its own, which accepts a NaN of whatever
    // bits. Finite reals other than zero may differ by up to 4 units in the last place.
    if (std::isnan(want.asReal()))
        EXPECT_TRUE(std::isnan(value)) << value;
    else if (want.asReal() == 0.0 || std::isinf(want.asReal()))
        EXPECT_EQ(got.payload, want.payload) << value;  // the sign of a zero or an infinity counts
    else
        EXPECT_DOUBLE_EQ(value, want.asReal());
}

void expectCases(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        expectValue(test::valueOf(c.text), c.expected, c.text);
}

} // namespace

// The NaN cases show the direction of the fold. max(invalid(), 1) starts with 1, then meets NaN
// and gives NaN; max(1, invalid()) starts with NaN, then meets 1 and gives 1. That fits a fold in
// which the running value stays only if it wins the comparison, and a comparison with NaN is never
// won. An empty call gives 0.0, and avg_nonzero divides by the non-zero arguments alone: 6 / 2 =
// 3, where avg gives 6 / 4 = 1.5.
TEST(MathLibraryRows, FunctionsOfAnyNumberOfArgumentsFoldFromTheLast)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectCases({
        {L"max(1, 2, 3)", real(3.0)},
        {L"min(1, 2, 3)", real(1.0)},
        {L"max(2, 3i, 1)", real(3.0)},
        {L"max()", real(0.0)},
        {L"avg()", real(0.0)},
        {L"max(invalid(), 1)", real(nan)},
        {L"max(1, invalid())", real(1.0)},
        {L"min(invalid(), 1)", real(nan)},
        {L"min(1, invalid())", real(1.0)},
        {L"avg_nonzero(0, 4, 0, 2)", real(3.0)},
        {L"avg_nonzero(0, 0)", real(0.0)},
        {L"avg(0, 4, 0, 2)", real(1.5)},
        {L"max(7)", real(7.0)},
    });
}

// Results of mask are 32 bits wide: 8 bits moved up by 28 leave only the top four, 0xF0000000 or
// 4026531840. The combine functions cut the low part to its width, so combine8 keeps 0x56 of
// 0x3456 and puts 0x12 above it.
TEST(MathLibraryRows, BitAndRawValueFunctions)
{
    // reinterpret_float64 first turns 1.0 into the integer 1 and reads those bits as a double,
    // which is the smallest denormal. complement reads the top bit of the given width as a sign:
    // 255 in 8 bits is 255 - 256 = -1, while 127 stays. log2 gives the whole exponent as an
    // integer, and 0 for 0 instead of minus infinity.
    expectCases({
        {L"mask(4)", unsignedValue(15)},
        {L"mask(4, 4)", unsignedValue(240)},
        {L"mask(32)", unsignedValue(4294967295u)},
        {L"mask(0)", unsignedValue(4294967295u)},
        {L"mask(33)", unsignedValue(1)},
        {L"mask(8, 28)", unsignedValue(4026531840u)},
        {L"combine(1, 511, 8)", unsignedValue(0x1FF)},
        {L"combine8(0x12, 0x3456)", unsignedValue(0x1256)},
        {L"combine16(0x12, 0x3456)", unsignedValue(0x123456)},
        {L"combine16_float32(0x3F80, 0)", real(1.0)},
        {L"reinterpret_float32(0x3F800000)", real(1.0)},
        {L"reinterpret_float64(1.0)", real(std::numeric_limits<double>::denorm_min())},
        {L"reinterpret_int(-1.0)", integer(-1)},
        {L"reinterpret_uint(-1.0)", unsignedValue(~std::uint64_t{0})},
        {L"complement(255, 8)", integer(-1)},
        {L"complement(127, 8)", integer(127)},
        {L"complement(0x8000, 16)", integer(-32768)},
        {L"eswap16(0x1234i)", integer(0x3412)},
        {L"eswap32(0x12345678i)", integer(0x78563412)},
        {L"eswap64(1i)", integer(std::int64_t{1} << 56)},
        {L"bitrev8(1i)", integer(128)},
        {L"bitrev16(1i)", integer(32768)},
        {L"bitrev32(1i)", integer(std::int64_t{1} << 31)},
        {L"bitrev64(1u)", unsignedValue(std::uint64_t{1} << 63)},
        {L"log2(8.9)", integer(3)},
        {L"log2(0)", integer(0)},
        {L"log2(1)", integer(0)},
        {L"log2(1024)", integer(10)},
    });
}

// near and not_near both give 0 for NaN, so one is not the negation of the other. In if, NaN
// counts as true, and the chosen argument keeps its kind, so the 2i comes back as an integer;
// clamp gives a real even for 2i. The result of rational1 agrees with (3 * 2 + 1) / (1 * 2 - 1) =
// 7.
TEST(MathLibraryRows, SignsComparisonsAndSelection)
{
    expectCases({
        {L"sgn(-2.5)", integer(-1)},
        {L"sgn(0.0)", integer(0)},
        {L"sgn(invalid())", integer(0)},
        {L"sgn(-7i)", integer(-1)},
        {L"sgn(0u)", unsignedValue(0)},
        {L"sgn(5u)", unsignedValue(1)},
        {L"abs(-3i)", integer(3)},
        {L"abs(-0.0)", real(0.0)},
        {L"abs(-2.5)", real(2.5)},
        {L"abs(7u)", unsignedValue(7)},
        {L"near(0.5, 1)", integer(1)},
        {L"near(-2, 1)", integer(0)},
        {L"not_near(-2, 1)", integer(1)},
        {L"near(invalid(), 1)", integer(0)},
        {L"not_near(invalid(), 1)", integer(0)},
        {L"clamp(5, 0, 3)", real(3.0)},
        {L"clamp(-1, 0, 3)", real(0.0)},
        {L"clamp(2i, 0, 3)", real(2.0)},
        {L"if(invalid(), 1, 2)", real(1.0)},
        {L"if(0, 1, 2)", real(2.0)},
        {L"if(0i, 1, 2i)", integer(2)},
        {L"is_valid(invalid())", integer(0)},
        {L"is_valid(1)", integer(1)},
        {L"rational1(2, 3, 1, 1, -1)", real(7.0)},
        {L"atan2(1, -1)", real(3.0 * std::atan(1.0))},
        {L"ln(0)", real(-Infinity)},
    });
    // The smallest 64-bit integer has no positive counterpart, so abs gives it back unchanged.
    EXPECT_EQ(test::valueOf(L"abs(reinterpret_int(9223372036854775808u))"),
              integer(std::numeric_limits<std::int64_t>::min()));
    // Compares the bits, because a NaN check would also accept a NaN with the sign bit set.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(test::valueOf(L"invalid()").asReal()), 0x7FF8000000000000u);
}

TEST(MathLibraryRows, NoiseIsAFunctionOfTheSeed)
{
    expectCases({
        {L"noise(0)", real(-0.2817909838631749)},
        {L"noise(1)", real(-0.2263730512931943)},
        {L"noise_gaussian(0)", real(-1.3336548378321569)},
        {L"noise_gaussian(1)", real(-0.2972803274344759)},
    });
    // The fraction of a seed is dropped before hashing, and 4294967298 is 2^32 + 2. Both calls
    // therefore hash 2 and must match exactly, with no tolerance.
    EXPECT_EQ(test::valueOf(L"noise(2.7)"), test::valueOf(L"noise(2)"));
    EXPECT_EQ(test::valueOf(L"noise(4294967298)"), test::valueOf(L"noise(2)"));  // the low 32 bits
}

TEST(MathLibraryRows, InverseHyperbolicFunctionsRefuseTheirDomainAndGiveInfinityAtThePoles)
{
    expectCases({
        {L"asinh(0)", real(0.0)},
        {L"acosh(1)", real(0.0)},
        {L"atanh(0.5)", real(std::atanh(0.5))},
        {L"atanh(1)", real(Infinity)},
        {L"atanh(-1)", real(-Infinity)},
        {L"atanh(0.99999999999999999)", real(Infinity)},
        {L"acosh(1 / 0)", real(Infinity)},
        {L"asinh(1 / 0)", real(Infinity)},
        {L"asinh(-(1 / 0))", real(-Infinity)},
    });
    EXPECT_EQ(test::runError(L"atanh(2)"), L"Invalid value passed to atanh function");
    EXPECT_EQ(test::runError(L"atanh(invalid())"), L"Invalid value passed to atanh function");
    EXPECT_EQ(test::runError(L"acosh(0.5)"), L"Invalid value passed to acosh function");
    EXPECT_EQ(test::runError(L"asinh(invalid())"), L"Invalid value passed to asinh function");
}

TEST(MathLibraryRows, GeodeticDistanceOnTheAuthalicSphere)
{
    // Coordinates are in radians, and an arc of one radian is as long as the radius. From (0, 0) a
    // step of 1 in either coordinate therefore gives the radius itself.
    EXPECT_DOUBLE_EQ(test::valueOf(L"gps_haversine_metres(0, 0, 1, 0)").asReal(), 6371072.0);
    EXPECT_DOUBLE_EQ(test::valueOf(L"gps_haversine_metres(0, 0, 0, 1)").asReal(), 6371072.0);
    EXPECT_EQ(test::valueOf(L"gps_haversine_metres(0.3, 0.2, 0.3, 0.2)"), real(0.0));
}

TEST(MathLibraryRows, HaversineDeltaCarriesThePreviousPointAcrossBatchesAndJumps)
{
    // Longitudes step by 0.001 rad along the equator, one step of 0.01 rad at sample 6.
    std::vector<vlx::Sample> lon;
    double at = 0.0;
    for (int i = 0; i < 12; ++i) {
        // The single large step is ten ordinary ones, about 63711 m, which is beyond the limit of
        // 20000 passed below; an ordinary step of about 6371 m is within it.
        at += i == 6 ? 0.01 : 0.001;
        lon.push_back(vlx::Sample::real(at));
    }
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"lon", 10000000, lon);
    source->addFixedRate(L"lat", 10000000, InMemoryLogDataSource::reals({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const double step = 0.001 * 6371072.0;
    // 64 puts the twelve samples in one batch, 1 makes each sample need the point of the run
    // before, and 5 puts batch borders before samples 5 and 10 with the large step inside the
    // second batch.
    for (const std::size_t batch : {64u, 1u, 5u}) {
        SCOPED_TRACE(batch);
        // Program and machine are made anew for each batch size, so no earlier point is left over
        // from the previous pass.
        const auto program = test::compileProgram(L"gps_haversine_delta('lon', 'lat', 20000)", source);
        vlx::MathVM machine;
        const std::vector<MathValue> values = test::runSamples(machine, *program, 0, 12, batch);
        ASSERT_EQ(values.size(), 12u);
        // The first sample has no point before it, so its distance is 0.
        EXPECT_EQ(values[0], real(0.0));
        for (std::size_t i = 1; i < values.size(); ++i)
            EXPECT_NEAR(values[i].asReal(), i == 6 ? 0.0 : step, 1e-6) << i;  // 10 steps: over the limit
        // A jump back reads the point before the batch again.
        EXPECT_NEAR(test::runSamples(machine, *program, 3, 1, 1).at(0).asReal(), step, 1e-6);
    }
}

// The arguments are the measured vector, the vector at rest and an angle. A rest vector already
// pointing up, or one of zero length, which has no direction, leaves the measurement unchanged.
// With rest (0, 0, -1) the vector (1, 2, 3) becomes (-1, 2, -3).
TEST(MathLibraryRows, GSensorCorrectionRotatesTheRestVectorUp)
{
    EXPECT_EQ(test::valueOf(L"g_correct_x(0.25, 2, 3, 0, 0, 1, 0)"), real(0.25));
    EXPECT_EQ(test::valueOf(L"g_correct_y(0.25, 2, 3, 0, 0, 0, 0)"), real(2.0));
    // Upside down: a half turn about the y axis.
    EXPECT_NEAR(test::valueOf(L"g_correct_x(1, 2, 3, 0, 0, -1, 0)").asReal(), -1.0, 1e-12);
    EXPECT_NEAR(test::valueOf(L"g_correct_y(1, 2, 3, 0, 0, -1, 0)").asReal(), 2.0, 1e-12);
    EXPECT_NEAR(test::valueOf(L"g_correct_z(1, 2, 3, 0, 0, -1, 0)").asReal(), -3.0, 1e-12);
    // A quarter turn about the vertical after levelling.
    EXPECT_NEAR(test::valueOf(L"g_correct_y(1, 0, 0, 0, 0, 1, PI / 2)").asReal(), 1.0, 1e-12);
}

TEST(MathLibraryRows, LayerIsNeverCalled)
{
    // The machine has run no program, so the error has to come from the handler itself.
    vlx::MathVM machine;
    EXPECT_EQ(test::mathError([&machine] { vlx::builtin::layer(machine); }), L"Unhandled Instruction.");
}

// Every row has its own handler, and a call with its declared argument count (several counts for
// the rows of any count) compiles and runs over a log with laps and a distance, with ordinary and
// hostile argument values: values or a MathVMException, nothing else.
TEST(MathLibraryRows, EveryRowHasAHandlerAndRunsWithItsDeclaredArgumentCount)
{
    constexpr std::int64_t Ms = 1000000;
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(200));
    source->addFixedRate(L"dist", 10 * Ms, InMemoryLogDataSource::ramp(200));
    source->setDistanceChannel(L"dist");
    // In each lap the first number is the last less the second, as in 1500 = 2000 - 500. Together
    // the laps cover the 200 samples, which end at 1990 ms.
    source->setLaps({{500 * Ms, 0, 500 * Ms}, {1500 * Ms, 500 * Ms, 2000 * Ms}});
    // Includes NaN, infinity, the ends of integer ranges and reals far too large for a 64-bit
    // integer, so conversions and index arithmetic meet values they cannot represent.
    const wchar_t* const fillers[] = {L"1", L"0", L"-1", L"1e300", L"-1e300", L"invalid()", L"1 / 0",
                                      L"-2147483648i", L"9223372036854775807i", L"4294967295u"};

    // Pins the size of the table, so a change in the number of rows has to be made here as well.
    ASSERT_EQ(vlx::builtinMathFunctionCount(), 125u);
    for (std::size_t i = 0; i < vlx::builtinMathFunctionCount(); ++i) {
        const vlx::MathFunction& function = vlx::builtinMathFunctionAt(i);
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << ": " << function.signature().ToStdString());
        EXPECT_NE(function.handler().routine, nullptr);
        // The braces make a list of one element holding the count, not a vector of that size. A
        // negative count marks a function that takes any number of arguments.
        std::vector<std::int32_t> counts{function.argCount()};
        if (function.argCount() < 0)
            counts = {0, 1, 3};
        for (const std::int32_t count : counts) {
            for (const wchar_t* filler : fillers) {
                std::wstring text = function.name().ToStdWstring();
                if (text == L"layer") {
                    // layer is a keyword: the parser makes layer instructions, never a call.
                    text = L"layer(1) 'x'";
                } else {
                    text += L"(";
                    // The first argument is the channel and the rest are the filler: three
                    // arguments with 1e300 give ('x', 1e300, 1e300), and a count of 0 gives an
                    // empty pair of brackets.
                    for (std::int32_t a = 0; a < count; ++a)
                        text += a == 0 ? L"'x'" : std::wstring(L", ") + filler;
                    text += L")";
                }
                SCOPED_TRACE(String(text).ToStdString());
                const auto program = test::compileProgram(String(text), source);
                vlx::MathVM machine;
                // The message is ignored, since an error is as good as a value here. Samples 190
                // to 199 lie in the second lap; the next run jumps back to the first lap on the
                // same machine, so state kept by a handler meets a break in the sample order.
                test::mathError([&] { test::runSamples(machine, *program, 190, 10, 4); });
                test::mathError([&] { test::runSamples(machine, *program, 0, 3, 64); });
            }
        }
    }
}

namespace {

// The noise functions written out from their definitions, in wrapping 32-bit arithmetic.
std::uint32_t referenceHash(std::uint32_t s)
{
    // For seed 0, m is 0 and the sum wraps to -771171059, which the mask turns into 1376312589.
    // Then 1 - 1376312589 / 2^30 is about -0.2818, the value expected of noise(0).
    const std::uint32_t m = s ^ (s << 13);
    return (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
}

// Draws points in the square from -1 to 1 until one falls inside the unit circle, then applies the
// polar method for normal deviates. Each attempt chains two hashes and hands the second on as the
// next seed.
double referenceGaussian(std::uint32_t s)
{
    double u = 0.0;
    double v = 0.0;
    double r = 0.0;
    bool inside = false;
    for (int attempt = 0; attempt < 11 && !inside; ++attempt) {
        const std::uint32_t k1 = referenceHash(s);
        const std::uint32_t k2 = referenceHash(k1);
        // The hash runs from 0 to 2^31 - 1, so u and v lie above -1 and reach 1 at most.
        u = 1.0 - k1 / 1073741824.0;
        v = 1.0 - k2 / 1073741824.0;
        r = u * u + v * v;
        inside = r < 1.0;
        s = k2;
    }
    // After 11 misses the last point is scaled instead. Here r is at least 1, so the division is
    // defined, and r becomes v * 0.5 + 0.5, which lies above 0 and at most at 1, keeping the
    // logarithm from turning positive.
    if (!inside) {
        const double c = (v * 0.5 + 0.5) / r;
        u *= c;
        r *= c;
    }
    // If u and v are both 0, the logarithm and the division by r would fail, so the result is 0.
    return r > 0.0 ? u * std::sqrt(-2.0 * std::log(r) / r) : r * u;
}

} // namespace

TEST(MathLibraryRows, NoiseFollowsItsHashForEverySeed)
{
    // Seeds 0 to 2999, then the extremes of the low 32 bits of negative and large values.
    std::vector<double> seeds;
    for (int s = 0; s < 3000; ++s)
        seeds.push_back(s);
    for (const double s : {-1.0, -2.0, -2147483648.0, 2147483647.0, 4294967295.0, 4294967296.0 + 7, -1e15})
        seeds.push_back(s);
    std::vector<vlx::Sample> samples;
    for (const double s : seeds)
        samples.push_back(vlx::Sample::real(s));
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"s", 10000000, samples);
    vlx::MathVM machine;
    const auto uniform = test::compileProgram(L"noise('s')", source);
    const auto gaussian = test::compileProgram(L"noise_gaussian('s')", source);
    const auto uniformValues = test::reals(test::runSamples(machine, *uniform, 0, seeds.size(), 64));
    const auto gaussianValues = test::reals(test::runSamples(machine, *gaussian, 0, seeds.size(), 64));
    ASSERT_EQ(uniformValues.size(), seeds.size());
    ASSERT_EQ(gaussianValues.size(), seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // The step through a signed 64-bit integer is needed because casting a negative double
        // straight to unsigned is undefined. It keeps the low 32 bits: -1 becomes 4294967295, and
        // 2^32 + 7 becomes 7.
        const auto seed = static_cast<std::uint32_t>(static_cast<std::int64_t>(seeds[i]));
        EXPECT_EQ(vlx::noiseHash(seed), referenceHash(seed)) << seeds[i];
        // A 31-bit hash fits a double and dividing by 2^30 is exact, so equality can be demanded.
        // The gaussian goes through a logarithm and a root and gets a tolerance.
        EXPECT_EQ(uniformValues[i], 1.0 - referenceHash(seed) / 1073741824.0) << seeds[i];
        EXPECT_DOUBLE_EQ(gaussianValues[i], referenceGaussian(seed)) << seeds[i];
    }
}

TEST(MathLibraryRows, MaskOfEveryBitCount)
{
    for (std::uint32_t n = 0; n < 100; ++n) {
        // The count works modulo 32, with 0 acting as 32: n - 1 wraps to 2^32 - 1, whose remainder
        // is 31, so m is the top bit and the mask is full. For 33 the remainder is 0 and the mask
        // is 1. Building it from m avoids a shift by 32, which is undefined.
        const std::uint32_t m = std::uint32_t{1} << ((n - 1) % 32);
        EXPECT_EQ(vlx::mask32(n), m | (m - 1)) << n;
    }
}

TEST(MathLibraryRows, SelectionAndFoldsWorkSlotBySlotWithConstantsOnAnySide)
{
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10000000, InMemoryLogDataSource::ramp(10));
    // Each text gets a fresh machine and a batch size larger than its ten samples, so the slots of
    // one block are worked on together.
    const auto valuesOf = [&](const wchar_t* text) {
        const auto program = test::compileProgram(text, source);
        vlx::MathVM machine;
        return test::runSamples(machine, *program, 0, 10, 64);
    };
    const auto reals = [](std::initializer_list<double> list) {
        std::vector<MathValue> out;
        for (const double value : list)
            out.push_back(MathValue::real(value));
        return out;
    };
    EXPECT_EQ(valuesOf(L"if(1, 'x', 0)"), reals({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(valuesOf(L"if(0, 'x', -1)"), reals({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(valuesOf(L"if('x' > 5, 1, 2)"), reals({2, 2, 2, 2, 2, 2, 1, 1, 1, 1}));
    // Whatever is not zero selects the second argument, negative numbers included, so only x = 3
    // gives 7.
    EXPECT_EQ(valuesOf(L"if('x' - 3, 'x', 7)"), reals({0, 1, 2, 7, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(valuesOf(L"if('x' > 5, 'x' * 2, 'x' - 1)"), reals({-1, 0, 1, 2, 3, 4, 12, 14, 16, 18}));
    // The functions of any number of arguments, slot by slot, with constants among them.
    EXPECT_EQ(valuesOf(L"max(3, 'x', 5)"), reals({5, 5, 5, 5, 5, 5, 6, 7, 8, 9}));
    EXPECT_EQ(valuesOf(L"min('x', 3)"), reals({0, 1, 2, 3, 3, 3, 3, 3, 3, 3}));
    // The number of non-zero arguments differs from slot to slot: x = 0 leaves only -1, x = 1
    // leaves only 1, and x = 2 averages 2 and 1 to 1.5.
    EXPECT_EQ(valuesOf(L"avg_nonzero('x', 0, 'x' - 1)"), reals({-1, 1, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5}));
    EXPECT_EQ(valuesOf(L"avg(0, 'x')"), reals({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5}));
}
