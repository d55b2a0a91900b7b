/*
 * Runs the filter and declick functions as compiled expressions over small in-memory logs and
 * compares the results with values worked out by hand or with a simpler expression. The helpers
 * build the channels, compile a text and collect its samples as doubles. Many tests repeat an
 * evaluation with other batch sizes or sample orders, because a result must depend on the sample
 * index alone and not on what was asked before. The rest cover limits, error texts and input that
 * is not finite.
 */
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kelm::String;
using test::InMemoryLogDataSource;
using vlx::MathValue;
using vlx::Sample;

namespace {

constexpr std::int64_t Interval = 10000000;  // 100 Hz
constexpr std::size_t Count = 80;

// Wraps plain numbers as real samples, so expected values and channel contents can be built from
// the same vectors.
std::vector<Sample> samplesOf(const std::vector<double>& values)
{
    std::vector<Sample> samples;
    for (const double value : values)
        samples.push_back(Sample::real(value));
    return samples;
}

// Takes a plain function pointer, so a lambda passed here must not capture anything.
std::vector<double> valuesOf(std::size_t count, double (*f)(std::size_t))
{
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(f(i));
    return values;
}

// 'c' is constant 2, 's' a wave with a slope, 'v' of variable rate.
kelm::RCPtr<InMemoryLogDataSource> source()
{
    auto made = kelm::makeRC<InMemoryLogDataSource>();
    made->addFixedRate(L"c", Interval, samplesOf(std::vector<double>(Count, 2.0)));
    // The slope makes the samples near the start and the end differ in level, so a filter that
    // reads shifted or wrong positions shows up.
    made->addFixedRate(L"s", Interval, samplesOf(valuesOf(Count, [](std::size_t i) {
                           return std::sin(static_cast<double>(i)) + 0.1 * static_cast<double>(i);
                       })));
    made->addTimed(L"v", {0, 5, 20}, InMemoryLogDataSource::reals({1, 2, 3}));
    return made;
}

// Compiles the text afresh and uses a new machine for each call, so nothing remembered by an
// earlier evaluation can reach the result. Tests of such memory must build their own program and
// machine instead. The default batch of 64 is smaller than the 80 samples of the log.
std::vector<double> run(const String& text, const kelm::RCPtr<InMemoryLogDataSource>& data, std::size_t batch = 64,
                        std::int64_t first = 0, std::size_t count = Count)
{
    const auto program = test::compileProgram(text, data);
    vlx::MathVM machine;
    std::vector<double> values;
    for (const MathValue& value : test::runSamples(machine, *program, first, count, batch))
        values.push_back(value.asReal());
    return values;
}

// The unfiltered channel read through the same path as the filters, which makes a comparison with
// tolerance 0 meaningful.
std::vector<double> signal(const kelm::RCPtr<InMemoryLogDataSource>& data)
{
    return run(L"'s'", data);
}

// A tolerance of 0 asks for equal values. A NaN on either side fails the comparison, so tests that
// expect NaN check it separately.
void expectNearAll(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-12)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << i;
}

} // namespace

TEST(MathFilters, EveryFilterRefusesAVariableRate)
{
    const auto data = source();
    for (const wchar_t* text : {L"filter_lp('v', 5)", L"filter_hp('v', 5, 11)", L"filter_bs('v', 5, 10)",
                                L"filter_bp('v', 5, 10, 11)", L"filter_gaussian('v')", L"filter_avg('v', 3)"}) {
        // Compiling must succeed: it stands outside mathError, and the refusal is expected from
        // the run.
        const auto program = test::compileProgram(text, data);
        vlx::MathVM machine;
        EXPECT_EQ(test::mathError([&] { machine.run(*program, 1); }),
                  L"Cannot filter variable rate maths.  Channels can be resampled to enable filtering features.")
            << String(text).ToStdString();
    }
}

TEST(MathFilters, CutoffsOutsideTheSpectrumPassOrStop)
{
    const auto data = source();
    const std::vector<double> s = signal(data);
    const std::vector<double> zero(Count, 0.0);
    // Holds a reference to the expected vector, so s and zero must outlive the cases; both are
    // declared before the loop for that.
    struct Case
    {
        const wchar_t* text;
        const std::vector<double>& expected;
    };
    // Nyquist is 50 Hz.
    for (const Case& c : {Case{L"filter_lp('s', 50)", s}, Case{L"filter_lp('s', 80)", s},
                          Case{L"filter_lp('s', 0)", zero}, Case{L"filter_lp('s', -3)", zero},
                          Case{L"filter_hp('s', 50)", zero}, Case{L"filter_hp('s', 0)", s},
                          Case{L"filter_bs('s', 60, 70)", s}, Case{L"filter_bp('s', 70, 60)", zero},
                          Case{L"filter_bs('s', -2, -1)", s}, Case{L"filter_bs('s', 0, 50)", zero},
                          Case{L"filter_bp('s', 50, -1)", s}, Case{L"filter_bp('s', 50, 60)", zero},
                          Case{L"filter_bs('s', 60, 50)", s}, Case{L"filter_bp('s', -5, 80)", s}}) {
        // The edges of a band may come in either order and are limited to 0 to 50 Hz. The band 50
        // to -1 thus covers the whole spectrum, which band-pass passes and band-stop empties,
        // while 60 to 70 covers none of it and has the opposite effect.
        SCOPED_TRACE(String(c.text).ToStdString());
        expectNearAll(run(c.text, data), c.expected, 0.0);
    }
}

TEST(MathFilters, MovingAverageIsPaddedWithZerosAtTheEnds)
{
    const std::vector<double> values = run(L"filter_avg('c')", source());
    ASSERT_EQ(values.size(), Count);
    // The default is 5 taps. At sample 0 two of them fall before the log and count as 0, but the
    // divisor stays 5: 3 * 2 / 5 = 1.2. Sample 1 loses one tap and gives 1.6.
    EXPECT_DOUBLE_EQ(values[0], 2.0 * 3.0 / 5.0);
    EXPECT_DOUBLE_EQ(values[1], 2.0 * 4.0 / 5.0);
    for (std::size_t i = 2; i + 2 < Count; ++i)
        EXPECT_DOUBLE_EQ(values[i], 2.0) << i;
    EXPECT_DOUBLE_EQ(values[Count - 2], 2.0 * 4.0 / 5.0);
    EXPECT_DOUBLE_EQ(values[Count - 1], 2.0 * 3.0 / 5.0);
    // 50 taps become 51.
    EXPECT_DOUBLE_EQ(run(L"filter_avg('c', 50)", source()).at(0), 2.0 * 26.0 / 51.0);
}

TEST(MathFilters, TapCountsAreMadeOddAndANegativeCountIsTheDefault)
{
    const auto data = source();
    // The default of filter_lp equals what 50 taps give once made odd, so it is 51. For
    // filter_gaussian a count of 4 becomes the default of 5.
    const std::vector<double> standard = run(L"filter_lp('s', 5)", data);
    expectNearAll(run(L"filter_lp('s', 5, 50)", data), standard, 0.0);
    expectNearAll(run(L"filter_lp('s', 5, -1)", data), standard, 0.0);
    expectNearAll(run(L"filter_gaussian('s')", data), run(L"filter_gaussian('s', 4)", data), 0.0);
    // One tap passes the signal.
    expectNearAll(run(L"filter_avg('s', 0)", data), signal(data));
    // The limit is 2^20 and one above it is refused. The error names the function and the sample
    // at which it arose.
    EXPECT_EQ(test::mathError([&] { run(L"filter_lp('s', 5, 1048577)", data); }),
              L"Maximum filter size of 1048576 exceeded in filter_lp() at sample 0");
}

TEST(MathFilters, KernelsKeepAConstantInsideTheLog)
{
    const auto data = source();
    for (const wchar_t* text : {L"filter_lp('c', 5)", L"filter_bs('c', 10, 20)", L"filter_gaussian('c', 9)"}) {
        const std::vector<double> values = run(text, data);
        // 51 taps reach 25 samples to each side, so of the 80 samples just 25 to 54 see no zero
        // padding. Sample 40, used for the high-pass below, lies in that range.
        for (std::size_t i = 25; i + 25 < Count; ++i)
            EXPECT_NEAR(values[i], 2.0, 1e-12) << String(text).ToStdString() << " at " << i;
    }
    const std::vector<double> high = run(L"filter_hp('c', 5)", data);
    EXPECT_NEAR(high[40], 0.0, 1e-12);
}

TEST(MathFilters, BatchesJumpsAndExpressionsGiveTheSameValues)
{
    const auto data = source();
    for (const wchar_t* text : {L"filter_lp('s', 12)", L"filter_bp('s', 5, 20, 11)", L"filter_avg('s' * 2 + 1, 7)"}) {
        SCOPED_TRACE(String(text).ToStdString());
        const std::vector<double> whole = run(text, data);
        expectNearAll(run(text, data, 1), whole);
        expectNearAll(run(text, data, 7), whole);
        // From the middle, without a window of the samples before.
        const std::vector<double> tail = run(text, data, 64, 17, Count - 17);
        expectNearAll(tail, std::vector<double>(whole.begin() + 17, whole.end()));
    }
    // A hand-computed average over a slope.
    const std::vector<double> s = signal(data);
    const std::vector<double> averaged = run(L"filter_avg('s', 3)", data);
    EXPECT_NEAR(averaged[10], (s[9] + s[10] + s[11]) / 3.0, 1e-12);
}

namespace {

// A curve rather than a line, so a straight bridge over a gap differs from the samples it replaces
// and can be told from untouched input.
std::vector<double> squares()
{
    return valuesOf(30, [](std::size_t i) { return static_cast<double>(i * i); });
}

// Builds the 30-sample channels of the declick tests: spike, step and ramp carry the disturbances,
// sq is the clean curve, and early, middle and late are conditions that hold for three samples
// each.
kelm::RCPtr<InMemoryLogDataSource> clicks()
{
    auto made = kelm::makeRC<InMemoryLogDataSource>();
    std::vector<double> spike(30, 1.0);
    spike[10] = 11.0;
    std::vector<double> step(30, 1.0);
    for (std::size_t i = 10; i < step.size(); ++i)
        step[i] = 11.0;
    std::vector<double> ramp(30);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<double>(i * i);
    // Both samples rise by the same amount, so the click has one jump up before 20 and one down
    // after 21. The undisturbed curve climbs by at most 57 per sample, well under the threshold of
    // 200 used on it.
    ramp[20] += 500.0;
    ramp[21] += 500.0;
    made->addFixedRate(L"spike", Interval, samplesOf(spike));
    made->addFixedRate(L"step", Interval, samplesOf(step));
    made->addFixedRate(L"ramp", Interval, samplesOf(ramp));
    made->addFixedRate(L"sq", Interval, samplesOf(squares()));
    std::vector<double> early(30, 0.0);
    // These runs differ in their neighbours: the first has no sample before it, the second has one
    // on both sides, and the last has none after it.
    early[0] = early[1] = early[2] = 1.0;
    std::vector<double> middle(30, 0.0);
    middle[5] = middle[6] = middle[7] = 1.0;
    std::vector<double> late(30, 0.0);
    for (std::size_t i = 27; i < late.size(); ++i)
        late[i] = 1.0;
    made->addFixedRate(L"early", Interval, samplesOf(early));
    made->addFixedRate(L"middle", Interval, samplesOf(middle));
    made->addFixedRate(L"late", Interval, samplesOf(late));
    return made;
}

} // namespace

TEST(MathDeclick, SpikesAreBridgedAndStepsKept)
{
    const auto data = clicks();
    for (const std::size_t batch : {64u, 1u, 4u}) {
        SCOPED_TRACE(batch);
        const std::vector<double> flat(30, 1.0);
        // The jump of 10 exceeds the threshold of 5 and is undone within the width of 2, so the
        // spike goes. Negative arguments count by magnitude, a width of 0 passes the input, and
        // the step stays because its level does not return.
        expectNearAll(run(L"declick('spike', 5, 2)", data, batch, 0, 30), flat);
        expectNearAll(run(L"declick('spike', -5, -2)", data, batch, 0, 30), flat);
        expectNearAll(run(L"declick('spike', 5, 0)", data, batch, 0, 30), run(L"'spike'", data, 64, 0, 30));
        expectNearAll(run(L"declick('step', 5, 2)", data, batch, 0, 30), run(L"'step'", data, 64, 0, 30));
        // Two samples lifted off a curve: a line in time between the edges at 19 and 22.
        std::vector<double> bridged = squares();
        // The edges are 19 * 19 = 361 and 22 * 22 = 484. A third of the difference is 41, so the
        // bridge runs through 402 and 443 in place of 900 and 941.
        bridged[20] = 361.0 + (484.0 - 361.0) / 3.0;
        bridged[21] = 361.0 + 2.0 * (484.0 - 361.0) / 3.0;
        expectNearAll(run(L"declick('ramp', 200, 3)", data, batch, 0, 30), bridged, 1e-9);
    }
}

TEST(MathDeclick, ABatchReachingPastTheLogReadsNothingBeyondIt)
{
    const auto data = clicks();
    const auto program = test::compileProgram(
        L"declick('spike', 5, 2) + filter_avg('spike', 5) + declick_if('spike', 1 - 'early')", data);
    vlx::MathVM machine;
    // Just samples 27 to 29 exist, yet ten are requested. The block may hold more than three
    // values, and the test reads those inside the log.
    program->seekTimeBase(27);
    const vlx::MathValueBlock block = machine.run(*program, 10);
    ASSERT_GE(block.size(), 3u);
    // At 27 the average still has all five samples and gives 1. At 29 two taps lie past the end,
    // leaving 3/5. The condition 1 - 'early' holds from sample 3 to the end, so its bridge takes
    // the value 1 of sample 2.
    EXPECT_DOUBLE_EQ(block.values[0].asReal(), 1.0 + 1.0 + 1.0);
    EXPECT_DOUBLE_EQ(block.values[2].asReal(), 1.0 + 3.0 / 5.0 + 1.0);
}

TEST(MathDeclick, RefusesAWindowAboveTheLimit)
{
    const auto data = clicks();
    EXPECT_EQ(test::mathError([&] { run(L"declick('spike', 5, 1048577)", data, 64, 0, 30); }),
              L"Maximum window size of 1048576 exceeded in declick() at sample 0");
    // The width is judged by magnitude, and the error carries the sample being evaluated, here 3
    // because the run starts there.
    EXPECT_EQ(test::mathError([&] { run(L"declick('spike', 5, -1048577)", data, 64, 3, 1); }),
              L"Maximum window size of 1048576 exceeded in declick() at sample 3");
}

TEST(MathDeclickIf, BridgesRunsWhereTheConditionHolds)
{
    const auto data = clicks();
    const std::vector<double> x = squares();
    for (const std::size_t batch : {64u, 1u, 2u}) {
        SCOPED_TRACE(batch);
        std::vector<double> early = x;
        // A run at the start has no left neighbour and takes the first value after it, here 9.
        early[0] = early[1] = early[2] = x[3];
        const auto squared = [&](const wchar_t* condition) {
            return run(String(L"declick_if('sq', '") + condition + L"')", data, batch, 0, 30);
        };
        expectNearAll(squared(L"early"), early);
        std::vector<double> middle = x;
        // The neighbours are 16 at sample 4 and 64 at sample 8, so the bridge rises by 12 per
        // sample: 28, 40, 52.
        for (int i = 5; i <= 7; ++i)
            middle[static_cast<std::size_t>(i)] = 16.0 + (i - 4) / 4.0 * (64.0 - 16.0);
        expectNearAll(squared(L"middle"), middle);
        std::vector<double> late = x;
        // A run reaching the end holds the last value before it, 26 * 26 = 676.
        for (std::size_t i = 27; i < 30; ++i)
            late[i] = x[26];
        expectNearAll(squared(L"late"), late);
    }
}

TEST(MathDeclickIf, AConditionNeverFalseIsReportedOnce)
{
    const auto data = clicks();
    const auto program = test::compileProgram(L"declick_if('spike', 1)", data);
    vlx::MathVM machine;
    // With no sample where the condition is false there is nothing to bridge from, and the first
    // evaluation raises this error.
    EXPECT_EQ(test::mathError([&] { test::runSamples(machine, *program, 0, 30, 64); }),
              L"declick_if: condition is never true");
    std::vector<double> values;
    // The same machine and program are used again on purpose: the error must not come a second
    // time, and the input is passed on unchanged. A new pair would raise it afresh.
    for (const MathValue& value : test::runSamples(machine, *program, 0, 30, 64))
        values.push_back(value.asReal());
    expectNearAll(values, run(L"'spike'", data, 64, 0, 30), 0.0);
    // The opposite case, a condition that holds nowhere, has no runs to bridge and raises no
    // error.
    expectNearAll(run(L"declick_if('spike', 0)", data, 64, 0, 30), run(L"'spike'", data, 64, 0, 30), 0.0);
}

TEST(MathFilters, CutoffsAndTapsThatChangeFromSampleToSampleAreEachHonoured)
{
    // 'h' alternates between 5 and 20 Hz, 't' between 3 and 9 taps: every sample must be filtered
    // with its own design, as if the other never occurred.
    auto data = source();
    // A filter that kept one sample's kernel for the next would fail here, since neighbouring
    // samples mostly ask for different designs.
    data->addFixedRate(L"h", Interval, samplesOf(valuesOf(Count, [](std::size_t i) { return i % 2 ? 20.0 : 5.0; })));
    data->addFixedRate(L"t", Interval, samplesOf(valuesOf(Count, [](std::size_t i) { return i % 3 ? 9.0 : 3.0; })));
    struct Case
    {
        const wchar_t* varying;
        const wchar_t* even;  // the form for the samples where the index test is 0
        const wchar_t* odd;
        // Index modulo period equal to 0 selects the even form and all other samples the odd one.
        // With period 3 the odd form therefore covers two samples of three.
        std::size_t period;
    } cases[] = {
        {L"filter_lp('s', 'h')", L"filter_lp('s', 5)", L"filter_lp('s', 20)", 2},
        {L"filter_bp('s', 'h', 30)", L"filter_bp('s', 5, 30)", L"filter_bp('s', 20, 30)", 2},
        {L"filter_avg('s', 't')", L"filter_avg('s', 3)", L"filter_avg('s', 9)", 3},
        {L"filter_gaussian('s', 't')", L"filter_gaussian('s', 3)", L"filter_gaussian('s', 9)", 3},
        {L"filter_hp('s', 10, 't')", L"filter_hp('s', 10, 3)", L"filter_hp('s', 10, 9)", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.varying).ToStdString());
        const std::vector<double> even = run(c.even, data);
        const std::vector<double> odd = run(c.odd, data);
        // Within a batch of 64 the design changes between samples of one call, with a batch of 1
        // it changes between calls.
        for (const std::size_t batch : {64u, 1u}) {
            const std::vector<double> got = run(c.varying, data, batch);
            ASSERT_EQ(got.size(), Count);
            for (std::size_t i = 0; i < Count; ++i)
                EXPECT_NEAR(got[i], i % c.period == 0 ? even[i] : odd[i], 1e-12) << i;
        }
    }
}

TEST(MathFilters, HostileTapsAndCutoffsNeitherCrashNorReadOutsideTheLog)
{
    const auto data = source();
    // The low 32 bits: 2^32 + 3 is 3 taps; the smallest integer is negative, so the default.
    expectNearAll(run(L"filter_avg('s', 4294967299)", data), run(L"filter_avg('s', 3)", data));
    // The lowest 32-bit integer is the extreme case of a negative count and must lead to the
    // default of 51 taps.
    expectNearAll(run(L"filter_lp('s', 5, -2147483648i)", data), run(L"filter_lp('s', 5)", data));
    // The largest 32-bit integer is odd already and far above the limit, so it must be refused
    // before a kernel of that size is built.
    EXPECT_EQ(test::mathError([&] { run(L"filter_gaussian('s', 2147483647i)", data, 64, 3, 1); }),
              L"Maximum filter size of 1048576 exceeded in filter_gaussian() at sample 3");
    // NaN cutoffs and NaN or infinite input give NaN, never a crash.
    for (const wchar_t* text : {L"filter_lp('s', invalid())", L"filter_bs('s', invalid(), 10)",
                                L"filter_avg('s' * invalid())", L"filter_gaussian('s' + 1 / 0)"}) {
        const std::vector<double> values = run(text, data);
        ASSERT_EQ(values.size(), Count) << String(text).ToStdString();
        // Sample 40 lies well inside the log, so its value comes from real input and not from the
        // padding. The check accepts an infinity as well as a NaN.
        EXPECT_FALSE(std::isfinite(values[40])) << String(text).ToStdString();
    }
}

TEST(MathDeclick, TheWidthLimitIsOnTheMagnitudeOfTheLow32Bits)
{
    const auto data = clicks();
    const std::vector<double> flat(30, 1.0);
    // The limit itself is allowed and the window stays inside the log.
    expectNearAll(run(L"declick('spike', 5, 1048576)", data, 64, 0, 30), flat);
    // 2^32 + 2 is 2; 2^32 is 0, which passes the input.
    expectNearAll(run(L"declick('spike', 5, 4294967298)", data, 64, 0, 30), flat);
    expectNearAll(run(L"declick('spike', 5, 4294967296)", data, 64, 0, 30), run(L"'spike'", data, 64, 0, 30));
    // The magnitude of this value, 2147483648, does not fit a signed 32-bit integer; it must still
    // count as above the limit.
    EXPECT_EQ(test::mathError([&] { run(L"declick('spike', 5, -2147483648i)", data, 64, 12, 1); }),
              L"Maximum window size of 1048576 exceeded in declick() at sample 12");
    // A NaN threshold finds no edge; NaN input is passed on.
    expectNearAll(run(L"declick('spike', invalid(), 2)", data, 64, 0, 30), run(L"'spike'", data, 64, 0, 30));
    // The run starts at sample 10, so at(0) is the value where the spike stands.
    EXPECT_TRUE(std::isnan(run(L"declick('spike' * invalid(), 5, 2)", data, 64, 10, 1).at(0)));
}

TEST(MathDeclickIf, EveryRunIsBridgedBetweenItsOwnNeighboursInAnyOrder)
{
    // True at 0-1, 5-7, 12 and 26-29 of the squares.
    auto data = clicks();
    std::vector<double> condition(30, 0.0);
    for (const std::size_t i : {0, 1, 5, 6, 7, 12, 26, 27, 28, 29})
        condition[i] = 1.0;
    data->addFixedRate(L"runs", Interval, samplesOf(condition));
    std::vector<double> want = squares();
    // The first run takes 2 * 2 = 4 from sample 2, and the last one 25 * 25 = 625 from sample 25.
    // The lone sample 12 becomes the mean of 121 and 169, which is 145 instead of 144, so the
    // tight tolerance still tells a bridge from plain input.
    want[0] = want[1] = 4.0;
    for (int i = 5; i <= 7; ++i)
        want[static_cast<std::size_t>(i)] = 16.0 + (i - 4) / 4.0 * (64.0 - 16.0);
    want[12] = (121.0 + 169.0) / 2;
    for (std::size_t i = 26; i < 30; ++i)
        want[i] = 625.0;

    for (const std::size_t batch : {64u, 1u, 3u})
        expectNearAll(run(L"declick_if('sq', 'runs')", data, batch, 0, 30), want, 1e-9);
    // One program asked for its samples backwards, then from the middle outwards.
    const auto program = test::compileProgram(L"declick_if('sq', 'runs')", data);
    vlx::MathVM machine;
    // The order enters runs from their right end, from the middle and after jumps. Bounds
    // remembered from one run must not be applied to a sample that belongs to another.
    for (const std::int64_t i : {29, 28, 27, 26, 25, 12, 7, 6, 5, 1, 0, 13, 6, 27, 0, 12}) {
        const auto values = test::runSamples(machine, *program, i, 1, 1);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_NEAR(values[0].asReal(), want[static_cast<std::size_t>(i)], 1e-9) << i;
    }
}

TEST(MathDeclick, SamplesAskedInAnyOrderGiveTheSequentialValues)
{
    // Spikes of one and two samples, up and down, on a slow wave, and a step that stays.
    std::vector<double> values = valuesOf(200, [](std::size_t i) { return std::sin(0.05 * static_cast<double>(i)); });
    // Every lift is well above the threshold of 4 used below, while the wave moves by no more than
    // 0.05 per sample. The widest disturbance, 60 to 62, still fits a width of 4.
    for (const std::size_t i : {3, 40, 41, 90, 150})
        values[i] += 8.0;
    for (const std::size_t i : {60, 61, 62})
        values[i] -= 9.0;
    for (std::size_t i = 170; i < 200; ++i)
        values[i] += 20.0;
    auto data = kelm::makeRC<InMemoryLogDataSource>();
    data->addFixedRate(L"w", Interval, samplesOf(values));
    // The second text puts two windowed functions with different arguments into one program, so
    // what one remembers must not disturb the other.
    for (const wchar_t* text : {L"declick('w', 4, 4)", L"filter_gaussian('w', 7) + declick('w' * 2, 6, 2)"}) {
        SCOPED_TRACE(String(text).ToStdString());
        const std::vector<double> forward = run(text, data, 64, 0, 200);
        ASSERT_EQ(forward.size(), 200u);
        // The spikes are gone and the step is kept.
        if (String(text) == L"declick('w', 4, 4)") {
            // A bridge is a straight line between the edges and the wave is curved, hence the
            // loose tolerance. Left in place, a spike would be off by 8 or 9.
            for (const std::size_t i : {3, 40, 41, 60, 61, 62, 90, 150})
                EXPECT_LT(std::fabs(forward[i] - std::sin(0.05 * static_cast<double>(i))), 0.2) << i;
            // Sample 180 lies on the raised level away from any bridge, so it must come through
            // bit for bit.
            EXPECT_EQ(forward[180], values[180]);
        }
        const auto program = test::compileProgram(text, data);
        vlx::MathVM machine;
        // Several starts lie on or just beside a spike, such as 150, 40 and 61. Three samples in
        // batches of two split each request, and 197 + 3 ends exactly at the end of the log.
        for (const std::int64_t first : {150, 40, 197, 0, 61, 120, 2, 89, 170, 60}) {
            const auto got = test::runSamples(machine, *program, first, 3, 2);
            ASSERT_EQ(got.size(), 3u);
            for (std::size_t k = 0; k < got.size(); ++k)
                EXPECT_NEAR(got[k].asReal(), forward[static_cast<std::size_t>(first) + k], 1e-12)
                    << first + static_cast<std::int64_t>(k);
        }
    }
}

// A program with variables is evaluated a sample at a time: filters that read their argument
// at other samples read a variable there as they read its channel.
TEST(MathFilters, ArgumentsReadingVariablesGiveTheirChannelsValuesInAnyOrder)
{
    auto data = clicks();
    std::vector<double> condition(30, 0.0);
    for (const std::size_t i : {0, 1, 5, 6, 7, 12, 26, 27, 28, 29})
        condition[i] = 1.0;
    data->addFixedRate(L"runs", Interval, samplesOf(condition));
    // The # stands for the argument and is replaced twice: by the channel itself for the expected
    // values and by $v for the program under test. All else in the call is the same, so a
    // difference can come just from reading through the variable.
    for (const wchar_t* call : {L"filter_avg(#, 7)", L"filter_lp(#, 12)", L"filter_gaussian(#)", L"declick(#, 4, 4)",
                                L"declick_if(#, 'runs')"}) {
        const String text(call);
        SCOPED_TRACE(text.ToStdString());
        String direct = text;
        direct.Replace(L"#", L"'ramp'");
        String throughVariable = text;
        throughVariable.Replace(L"#", L"$v");
        const std::vector<double> want = run(direct, data, 64, 0, 30);
        // The assignment comes first in the program, so $v holds the ramp value of the sample
        // being evaluated. A filter needs it at neighbouring samples too: filter_avg with 7 taps
        // at sample 12 reads 9 to 15.
        const auto program = test::compileProgram(L"$v = 'ramp'; " + throughVariable, data);
        vlx::MathVM machine;
        // One machine serves all the jumps, including 20 and 21, where the ramp is lifted, so
        // values of $v kept from an earlier position would show.
        for (const std::int64_t i : {29, 12, 5, 27, 0, 13, 21, 6, 20, 1, 28}) {
            const auto values = test::runSamples(machine, *program, i, 1, 1);
            ASSERT_EQ(values.size(), 1u);
            EXPECT_NEAR(values[0].asReal(), want[static_cast<std::size_t>(i)], 1e-9) << i;
        }
    }
}
