/*
 * Runs small math expressions over in-memory logs and checks the functions whose result at one
 * sample depends on others: integrals, derivatives, differences, previous values and reads at a
 * given sample or time. An expression is compiled against a log source into a program, the machine
 * evaluates a range of samples in batches, and the results are compared with closed formulas or
 * with a sequential run. What has been worked out stays with the program, so a test of late entry
 * compiles a fresh one, while a test of jumps keeps one program and depends on the order of its
 * calls. Two file-wide counters record how often an argument is evaluated; a test must clear them
 * before the run it measures. The last two tests use a time base long enough for a cache file and
 * therefore install a process-wide file namer.
 */
#include "base/kelm_exception.h"
#include "logdata/vlx_samplecachestore.h"
#include "maths/language/kelm_mathparser.h"
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <vector>

using kelm::String;
using test::InMemoryLogDataSource;
using vlx::MathValue;
using vlx::MathVM;
using vlx::Sample;

namespace {

// Log times are in nanoseconds, so this is one millisecond: at the 10 ms spacing used below, 1.5 s
// is 1,500,000,000 units, or sample 150.
constexpr std::int64_t Ms = 1000000;
// Sample numbers run from 0 to 999, which puts the last sample at 9.99 s.
constexpr std::size_t Samples = 1000;

std::vector<Sample> repeated(std::size_t count, double value)
{
    return std::vector<Sample>(count, Sample::real(value));
}

// How many samples counted(x) has passed on, and in how many blocks, since the counts were last
// cleared.
std::int64_t countedSamples = 0;
// Samples and blocks are counted apart because the same number of samples can arrive in
// differently sized pieces: 65 samples may be one block of 64 and one of 1.
std::int64_t countedBlocks = 0;

// The argument is left on top of the machine's stack, where it serves as the result, so wrapping
// an expression in counted() changes no value.
bool counted(MathVM& machine)
{
    // One call handles a whole block, so the sample count grows by the size of the block and not
    // by one.
    countedSamples += machine.top().count;
    ++countedBlocks;
    return true;
}

// The built-in functions and counted(x), which passes its argument on and counts the samples
// it was evaluated for: how often history functions re-evaluate their arguments.
kelm::RCPtr<vlx::MathInfo> countingInfo()
{
    // The rows are copied into a new list so that counted is added here without changing the list
    // that test::machineFunctionList() returned.
    auto list = kelm::makeRC<vlx::ConstMathFunctionModel>();
    for (const auto& row : test::machineFunctionList()->rows())
        list->append(row);
    list->append(kelm::makeRC<vlx::MathFunction>(vlx::MathHandler{&counted, nullptr, 0}, L"counted",
                                                 L"counted(x)", 1, L"", 0));
    auto info = test::machineInfo();
    info->setFunctions(kelm::RCPtrConst<vlx::ConstMathFunctionModel>(list));
    return info;
}

// Over 1000 samples 10 ms apart: 'z' zeros, 'x' 0, 1, 2, ..., 'r' a reset condition; 'eq' has
// two samples at one time.
class MathHistory : public ::testing::Test
{
protected:
    // The channels are built once per test, as gtest makes a new fixture for each; a test may add
    // channels or laps without affecting another.
    MathHistory()
    {
        // Adding 'z' to an expression such as integrate(1), which reads no channel itself, gives
        // it samples to run over and leaves its values as they are.
        m_source->addFixedRate(L"z", 10 * Ms, repeated(Samples, 0.0));
        m_source->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(Samples));
        std::vector<Sample> reset = repeated(Samples, 0.0);
        for (const std::size_t at : {10, 20, 21, 22})
            reset[at] = Sample::real(1.0);
        // A value that is neither 0 nor 1 shows where the reset condition begins to hold: 0.5 must
        // not restart an integral.
        reset[15] = Sample::real(0.5);
        m_source->addFixedRate(L"r", 10 * Ms, reset);
        // Samples 1 and 2 share the time 10 ms, so the step between them is zero.
        m_source->addTimed(L"eq", {0, 10 * Ms, 10 * Ms, 30 * Ms}, repeated(4, 1.0));
    }

    // Compiles a new program on each call, so nothing remembered by one run reaches the next. With
    // first above 0 the program has to work through the earlier samples it needs. Tests of
    // remembered values call test::runSamples on a program they keep.
    std::vector<double> run(const String& text, std::int64_t first, std::size_t count, std::size_t batch = 64)
    {
        const auto program = test::compileProgram(text, m_source);
        return test::reals(test::runSamples(m_machine, *program, first, count, batch));
    }

    kelm::RCPtr<InMemoryLogDataSource> m_source = kelm::makeRC<InMemoryLogDataSource>();
    MathVM m_machine;
};

} // namespace

// The closed forms tell the rules apart. For 'x' at sample 3, integrate is trapezoidal and gives
// 0.01 * 9 / 2 = 0.045, integrate_add takes the later value of each step and gives 0.01 * (1 + 2 +
// 3) = 0.06, and integrate_sum leaves time out and gives 6. Sample 0 is 0 in each case, even for
// integrate_sum(1).
TEST_F(MathHistory, IntegralsFromTheFirstSample)
{
    struct Case
    {
        const wchar_t* text;
        double (*want)(double n);
    } cases[] = {
        {L"integrate(1) + 'z'", [](double n) { return n * 0.01; }},
        {L"integrate_sum(1) + 'z'", [](double n) { return n; }},
        {L"integrate('x')", [](double n) { return 0.01 * n * n / 2; }},
        {L"integrate_add('x')", [](double n) { return 0.01 * n * (n + 1) / 2; }},
        {L"integrate_sum('x')", [](double n) { return n * (n + 1) / 2; }},
    };
    for (const Case& c : cases) {
        // In batches, and a sample at a time.
        for (const std::size_t batch : {64u, 1u}) {
            // 300 samples in batches of 64 cross four batch boundaries, so the running total has
            // to be carried from one batch to the next.
            const std::vector<double> values = run(c.text, 0, 300, batch);
            ASSERT_EQ(values.size(), 300u);
            EXPECT_EQ(values[0], 0.0) << c.text;
            for (std::size_t n = 0; n < values.size(); ++n)
                EXPECT_NEAR(values[n], c.want(static_cast<double>(n)), 1e-9) << c.text << " at " << n;
        }
    }
}

TEST_F(MathHistory, IntegralsRestartWhereTheResetHolds)
{
    // The integral is 0 at a reset sample itself and grows from there: sample 15 counts from 10
    // and gives 0.05, sample 23 counts from 22 and gives 0.01.
    const auto expected = [](std::size_t n) {
        // Reset at 10 and 20 to 22; 0.5 at 15 is no reset.
        if (n == 10 || (n >= 20 && n <= 22))
            return 0.0;
        // Samples 20 to 22 have already returned, so the last branch is reached only from 23 on.
        const std::size_t from = n < 10 ? 0 : n < 20 ? 10 : 22;
        return static_cast<double>(n - from) * 0.01;
    };
    // Batches of 7 end after samples 6, 13 and 20, so one boundary falls inside the run of resets
    // at 20 to 22.
    for (const std::size_t batch : {64u, 7u, 1u}) {
        const std::vector<double> values = run(L"integrate(1, 'r') + 'z'", 0, 100, batch);
        ASSERT_EQ(values.size(), 100u);
        for (std::size_t n = 0; n < values.size(); ++n)
            EXPECT_NEAR(values[n], expected(n), 1e-9) << "at " << n << " in batches of " << batch;
    }
    // Entering after the resets catches up through them.
    const std::vector<double> late = run(L"integrate(1, 'r') + 'z'", 300, 1);
    EXPECT_NEAR(late.at(0), (300 - 22) * 0.01, 1e-9);
}

TEST_F(MathHistory, IntegralsRestartAtLapStarts)
{
    // The second lap starts at 300 ms, exactly on sample 30. The third starts at 705 ms, between
    // samples 70 and 71, so the integral restarts at 71, the first sample not before it.
    m_source->setLaps({{300 * Ms, 0, 300 * Ms}, {405 * Ms, 300 * Ms, 705 * Ms}, {3000 * Ms, 705 * Ms, 9990 * Ms}});
    const std::vector<double> values = run(L"integrate_lap(1) + 'z'", 0, 200);
    ASSERT_EQ(values.size(), 200u);
    for (std::size_t n = 0; n < values.size(); ++n) {
        const std::size_t start = n < 30 ? 0 : n < 71 ? 30 : 71;
        EXPECT_NEAR(values[n], static_cast<double>(n - start) * 0.01, 1e-9) << n;
    }
    // A fresh program entering at sample 500 must still find the lap start at 71: 429 steps of 10
    // ms make 4.29.
    EXPECT_NEAR(run(L"integrate_lap(1) + 'z'", 500, 1).at(0), (500 - 71) * 0.01, 1e-9);
}

TEST_F(MathHistory, SamplesOutOfTimeOrderCannotBeIntegrated)
{
    // The three texts cover a constant integrand, a sum that uses no time step in its value, and
    // an integral with a reset condition that does not hold. Each has to reject the two samples at
    // 10 ms. In the second run the batch is sample 3 alone, and the pair is met while catching up.
    for (const wchar_t* text : {L"integrate(1) + 'eq'", L"integrate_sum('eq')", L"integrate(1, 0) + 'eq'"}) {
        EXPECT_EQ(test::mathError([&] { run(text, 0, 4); }), String(L"Integration time ordering error.")) << text;
        // Also when the batch starts after them.
        EXPECT_EQ(test::mathError([&] { run(text, 3, 1); }), String(L"Integration time ordering error.")) << text;
    }
}

TEST_F(MathHistory, DerivativesAndDifferences)
{
    // Each row is an expression, a sample number and the value expected there. Derivatives are per
    // second, so a step of 1 in 10 ms is 100. Window 0 takes the slope from the sample before,
    // which sample 0 lacks, hence 0.0. For the square at sample 5, delta is 25 - 16 = 9. A sample
    // number or time before the log reads sample 0. At 0.055 s, halfway between samples 5 and 6,
    // 'x' * 2 interpolates to 11.
    test::expectRealsAt(m_machine, m_source,
                        {
                            {L"derivative('x', 0)", 0, 0.0},
                            {L"derivative('x', 0)", 1, 100.0},
                            {L"derivative('x')", 0, 100.0},
                            {L"derivative('x')", 500, 100.0},
                            // Only the slopes that exist at the ends of the log.
                            {L"derivative('x' * 'x', 1)", 999, 100.0 * (998 + 999)},
                            {L"derivative('x' * 'x', 1)", 0, 100.0},
                            {L"derivative('x' * 'x')", 500, 100.0 * 1000},
                            // A window of -3i is 3; only its low 32 bits count.
                            {L"derivative('x' * 'x', -3i)", 500, 100.0 * 1000},
                            {L"derivative('x' * 'x', 0x100000003)", 500, 100.0 * 1000},
                            {L"delta('x')", 0, 0.0},
                            {L"delta('x' * 'x')", 5, 9.0},
                            {L"abs_delta(-'x' * 'x')", 5, 9.0},
                            {L"prev('x' + 5)", 0, 0.0},
                            {L"prev('x' + 5)", 1, 5.0},
                            {L"at_sample('x', -5)", 40, 0.0},
                            {L"at_sample('x', 7)", 40, 7.0},
                            {L"at_sample('x', 'x' - 2)", 40, 38.0},
                            {L"at_seconds('x', 1.5)", 3, 150.0},
                            {L"at_seconds('x', -1)", 3, 0.0},
                            {L"at_seconds_lerp('x' * 2, 0.055)", 3, 11.0},
                            // Past the last sample nothing is interpolated.
                            {L"at_seconds_lerp('x', 9.995)", 3, 999.0},
                        },
                        1e-6);
    // In a batch the neighbours come from the batch itself and from the samples before it.
    const std::vector<double> deltas = run(L"delta('x' * 'x')", 60, 10);
    // n * n - (n - 1) * (n - 1) is 2n - 1, so the first value, at sample 60, is 119 and needs
    // sample 59 from before the batch.
    for (std::size_t k = 0; k < deltas.size(); ++k)
        EXPECT_EQ(deltas[k], 2.0 * (60 + static_cast<double>(k)) - 1) << k;
    EXPECT_EQ(run(L"prev('x')", 60, 10), (std::vector<double>{59, 60, 61, 62, 63, 64, 65, 66, 67, 68}));
}

TEST_F(MathHistory, PrevKeepsTheKindOfItsArgument)
{
    // The argument is an integer, yet the value at sample 0 is a real 0.0, because no earlier
    // sample exists there. From sample 1 on the integers must come through as integers, which
    // comparing plain doubles would not show.
    const auto program = test::compileProgram(L"prev(int('x'))", m_source);
    const auto values = test::runSamples(m_machine, *program, 0, 3, 64);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], MathValue::real(0.0));
    EXPECT_EQ(values[1], MathValue::integer(0));
    EXPECT_EQ(values[2], MathValue::integer(1));
}

TEST_F(MathHistory, PrevWithoutArgumentsIsTheProgramsOwnPreviousValue)
{
    // Each sample adds 1 to the one before, from 0 before the first.
    for (const std::size_t batch : {64u, 1u}) {
        // prev() depends on the sample just before, even inside one batch, so a batch of 64 must
        // give the same chain 1, 2, 3, ... as 64 batches of one.
        const std::vector<double> values = run(L"prev() + 1 + 'z'", 0, 150, batch);
        ASSERT_EQ(values.size(), 150u);
        for (std::size_t n = 0; n < values.size(); ++n)
            EXPECT_EQ(values[n], static_cast<double>(n + 1)) << n;
    }
    // A fresh program asked for a later sample first works its way up to it.
    // out(n) = 2 out(n - 1) + n: 0, 1, 4, 11, 26, 57, 120, 247, 502, 1013, 2036.
    EXPECT_EQ(run(L"prev() * 2 + 'x'", 10, 1).at(0), 2036.0);
}

TEST_F(MathHistory, ABatchEvaluatedTwiceGivesTheSameValues)
{
    // One sum holds every way of looking back, so state left wrong by any of them shows in the
    // total.
    const String text = L"integrate('x') + derivative('x' * 'x', 3) + delta('x') + prev('x') + prev() * 0.5 + "
                        L"at_sample('x', 'x' / 2) + at_seconds_lerp('x', 'x' / 300)";
    const auto program = test::compileProgram(text, m_source);
    const auto sequential = test::runSamples(m_machine, *program, 0, 300, 64);
    // The sequential run ended at sample 299, so this is a jump back. 192 is 3 * 64, which gives
    // the batch the same bounds as the fourth one of that run.
    const auto again = test::runSamples(m_machine, *program, 192, 64, 64);
    const auto twice = test::runSamples(m_machine, *program, 192, 64, 64);
    EXPECT_EQ(again, twice);
    EXPECT_EQ(again, std::vector<MathValue>(sequential.begin() + 192, sequential.begin() + 256));
    // A fresh program entering there agrees too.
    const auto fresh = test::compileProgram(text, m_source);
    // Nothing is remembered yet in this program, so samples 0 to 191 are worked through before the
    // batch.
    EXPECT_EQ(test::runSamples(m_machine, *fresh, 192, 64, 64), again);
}

TEST_F(MathHistory, AJumpBackIntoAnIntegralCatchesUpFromTheCheckpointBefore)
{
    // The program is assembled by hand because counted(x) is known only through this info; it goes
    // to both the program and the parser.
    const auto info = countingInfo();
    vlx::MathProgram program(info);
    ASSERT_TRUE(kelm::parsers::MathParser::parse(L"integrate(counted('x'))", program, nullptr, info).ok);
    ASSERT_TRUE(program.compile({vlx::makeLayerInput(m_source)}, nullptr, 0));

    // Cleared after parsing and compiling, so that only evaluations made by the run are counted.
    countedSamples = 0;
    const auto forward = test::reals(test::runSamples(m_machine, program, 0, Samples, 64));
    // Consecutive batches evaluate each sample once.
    EXPECT_EQ(countedSamples, static_cast<std::int64_t>(Samples));
    // One program serves all the jumps, after the forward run has passed every sample. 383 and 255
    // each lie 127 past a multiple of 128, while 640 lies exactly on one.
    for (const std::int64_t back : {900, 640, 383, 255, 1}) {
        countedSamples = 0;
        const auto values = test::reals(test::runSamples(m_machine, program, back, 64, 64));
        // The bound is a catch-up of at most 127 samples plus the batch of 64. Starting over from
        // sample 0 would exceed it for 900, 640, 383 and 255.
        EXPECT_LE(countedSamples, 127 + 64) << back;
        // Compared exactly: resuming from a checkpoint must repeat the same additions as the
        // forward run, not just come close.
        EXPECT_EQ(values, std::vector<double>(forward.begin() + back, forward.begin() + back + 64)) << back;
    }
}

TEST_F(MathHistory, HostileArgumentsStayInsideTheLog)
{
    // Sample numbers and times far outside the log, windows of every size.
    for (const wchar_t* text :
         {L"at_sample('x', 1e300)", L"at_sample('x', -1e300)", L"at_sample('x', invalid())", L"at_seconds('x', 1e300)",
          L"at_seconds('x', invalid())", L"at_seconds_lerp('x', 1e300)", L"at_seconds_lerp('x', invalid())",
          L"derivative('x', 1e12)", L"derivative('x', -2147483648i)", L"derivative('x', invalid())"}) {
        // Samples 990 to 999 are the last of the log, where a wide window also reaches past the
        // end. Only the number of values is checked: the call has to finish and give one value per
        // sample.
        const std::vector<double> values = run(text, 990, 10);
        EXPECT_EQ(values.size(), 10u) << text;
    }
    // Beyond the end a sample has no value.
    EXPECT_TRUE(std::isnan(run(L"at_sample('x', 5000)", 3, 1).at(0)));
    // An invalid time gives 0.0, the value 'x' has at sample 0, whereas a sample number past the
    // end gives NaN.
    EXPECT_EQ(run(L"at_seconds('x', invalid())", 3, 1).at(0), 0.0);
}

TEST_F(MathHistory, NestedHistoryCallsEnteredLateAgreeWithASequentialRun)
{
    // An inner history call has to be caught up before the outer one can use it, so entering at
    // sample 900 exercises one catch-up within another.
    for (const wchar_t* text : {L"integrate(prev()) + 'z'", L"prev(prev('x'))", L"derivative(integrate('x'))",
                                L"integrate(integrate(1) + 'z') + prev()", L"at_sample(prev() + 'x', 'x' - 1)"}) {
        const auto program = test::compileProgram(text, m_source);
        const auto fresh = test::runSamples(m_machine, *program, 900, 64, 64);
        // A second program keeps the sequential run independent of anything the first one
        // remembered. The batch bounds differ as well, since 900 is not a multiple of 64, and the
        // values must still be equal.
        const auto other = test::compileProgram(text, m_source);
        const auto sequential = test::runSamples(m_machine, *other, 0, 964, 64);
        EXPECT_EQ(fresh, std::vector<MathValue>(sequential.begin() + 900, sequential.end())) << text;
    }
}

TEST_F(MathHistory, CatchUpReadsTheArgumentInBlocksOf64FromTheCheckpointBefore)
{
    const auto info = countingInfo();
    // Each case on a fresh program, then the same sample again after a run up to a later one.
    struct Case
    {
        // For sample 300 the catch-up covers samples 0 to 299 in four blocks of 64 and one of 44;
        // the batch of one adds a sixth block and the 301st sample. For sample 65 it is 64, 1 and
        // 1.
        std::int64_t first;
        std::int64_t samples;  // the catch-up and the batch of one
        std::int64_t blocks;
    } fresh[] = {{1, 2, 2}, {64, 65, 2}, {65, 66, 3}, {300, 301, 6}};
    for (const Case& c : fresh) {
        SCOPED_TRACE(c.first);
        vlx::MathProgram program(info);
        ASSERT_TRUE(kelm::parsers::MathParser::parse(L"integrate(counted('x'))", program, nullptr, info).ok);
        ASSERT_TRUE(program.compile({vlx::makeLayerInput(m_source)}, nullptr, 0));
        countedSamples = countedBlocks = 0;
        const auto value = test::reals(test::runSamples(m_machine, program, c.first, 1, 1));
        // This is the trapezoidal integral of the ramp: at sample 300, 0.01 * 90000 / 2 = 450.
        EXPECT_DOUBLE_EQ(value.at(0), 0.01 * static_cast<double>(c.first * c.first) / 2);
        EXPECT_EQ(countedSamples, c.samples);
        EXPECT_EQ(countedBlocks, c.blocks);
        // The catch-up left checkpoints behind it: back to 300 from 256 is 44 samples.
        if (c.first == 300) {
            // Moves the program on past 300, so that asking for 300 again is a jump back and not
            // the next step.
            test::runSamples(m_machine, program, 400, 1, 1);
            countedSamples = countedBlocks = 0;
            test::runSamples(m_machine, program, 300, 1, 1);
            EXPECT_EQ(countedSamples, 300 - 256 + 1);
            // Samples 256 to 299 fit in one block of 44, and sample 300 is the other block.
            EXPECT_EQ(countedBlocks, 2);
        }
    }
}

TEST_F(MathHistory, NaNAndInfinitiesFlowThroughTheHistory)
{
    const double inf = std::numeric_limits<double>::infinity();
    // NaN at sample 1 and infinity at sample 3 have ordinary values around them, so it shows how
    // far each one spreads.
    m_source->addFixedRate(L"bad", 10 * Ms, InMemoryLogDataSource::reals({1, std::nan(""), 3, inf, 5, 6}));
    const auto nan = [](double v) { return std::isnan(v); };
    const std::vector<double> integral = run(L"integrate('bad')", 0, 6);
    EXPECT_EQ(integral.at(0), 0.0);
    // A running total never recovers from NaN, so the integral is still NaN at sample 5, although
    // 'bad' is finite there.
    EXPECT_TRUE(nan(integral.at(1)) && nan(integral.at(5)));
    const std::vector<double> deltas = run(L"delta('bad')", 0, 6);
    // NaN reaches the two differences that use sample 1. Later ones are free of it: inf - 3 is inf
    // at sample 3, and 6 - 5 is 1 at sample 5.
    EXPECT_TRUE(nan(deltas.at(1)) && nan(deltas.at(2)));
    EXPECT_EQ(deltas.at(3), inf);
    EXPECT_EQ(deltas.at(5), 1.0);
    EXPECT_EQ(run(L"prev('bad')", 0, 6).at(4), inf);
    EXPECT_TRUE(nan(run(L"at_sample('bad', 1)", 0, 1).at(0)));
    // Only samples 4 and 5 enter this slope: (6 - 5) / 0.01 s = 100.
    EXPECT_EQ(run(L"derivative('bad', 0)", 5, 1).at(0), 100.0);
}

TEST_F(MathHistory, EveryIntegralAgreesWithASequentialRunAfterJumps)
{
    // Lap starts fall at sample 30 and, as 1705 ms lies between two samples, at 171.
    m_source->setLaps({{300 * Ms, 0, 300 * Ms}, {1405 * Ms, 300 * Ms, 1705 * Ms}, {3000 * Ms, 1705 * Ms, 9990 * Ms}});
    std::vector<Sample> resets = repeated(Samples, 0.0);
    // Several resets sit on or beside multiples of 128 (127 to 129, 255, 640), where a resumed
    // integral could miss a reset or apply it twice.
    for (const std::size_t at : {0, 127, 128, 129, 255, 400, 401, 640})
        resets[at] = Sample::real(1.0);
    m_source->addFixedRate(L"rr", 10 * Ms, resets);
    for (const wchar_t* text : {L"integrate('x')", L"integrate('x', 'rr')", L"integrate_lap('x')",
                                L"integrate_add('x')", L"integrate_sum('x')"}) {
        SCOPED_TRACE(String(text).ToStdString());
        const std::vector<double> forward = run(text, 0, 800, 64);
        // The same program goes through the whole list, so each entry starts from what the earlier
        // ones left behind. The order of the list is part of the test.
        const auto program = test::compileProgram(text, m_source);
        for (const auto& [first, count, batch] : std::initializer_list<std::tuple<std::int64_t, std::size_t, std::size_t>>{
                 {700, 50, 64}, {129, 3, 1}, {0, 2, 64}, {400, 70, 7}, {127, 130, 64}, {639, 3, 2}, {255, 1, 1},
                 {10, 300, 64}, {799, 1, 1}, {128, 1, 1}}) {
            const std::vector<double> values = test::reals(test::runSamples(m_machine, *program, first, count, batch));
            ASSERT_EQ(values.size(), count);
            // The tolerance grows with the value because integrate_sum reaches 319600 at sample
            // 799, while the other integrals stay far smaller.
            for (std::size_t k = 0; k < count; ++k)
                EXPECT_NEAR(values[k], forward[static_cast<std::size_t>(first) + k], 1e-6 * (1 + std::fabs(values[k])))
                    << "at " << first + static_cast<std::int64_t>(k);
        }
    }
}

TEST_F(MathHistory, WindowsAndInterpolationNearTheEndsOfTheLog)
{
    // With a window wider than the log, the mean of all 999 slopes is the total rise over the
    // total time: 999 * 999 / 9.99 s = 99900. Window 0 at sample 999 is the last slope alone, (998
    // + 999) * 100 = 199700.
    test::expectRealsAt(m_machine, m_source,
                        {
                            // Window 3 at sample 1: the slopes 0-1 to 3-4, (1 + 3 + 5 + 7) / 4 per 10 ms.
                            {L"derivative('x' * 'x', 3)", 1, 400.0},
                            // A window wider than the log: every slope of the log, from both ends.
                            {L"derivative('x' * 'x', 1000)", 500, 99900.0},
                            {L"derivative('x' * 'x', 1000)", 999, 99900.0},
                            {L"derivative('x' * 'x', 0)", 999, 199700.0},
                            {L"at_seconds_lerp('x', 0.015)", 3, 1.5},
                            // At the last sample itself and beyond it: the last value.
                            {L"at_seconds_lerp('x', 9.99)", 3, 999.0},
                            {L"at_seconds_lerp('x' * 3, 9.999)", 3, 2997.0},
                            {L"at_seconds('x', 9.99)", 3, 999.0},
                            {L"at_sample('x', 999)", 3, 999.0},
                            {L"at_sample('x' + 1, 0)", 999, 1.0},
                        },
                        1e-6);
}

TEST_F(MathHistory, ProgramsOwnPreviousValueIsWorkedOutOncePerSample)
{
    const auto info = countingInfo();
    vlx::MathProgram program(info);
    // counted('x') * 0 adds nothing to the value, so the result at sample n is n + 1 while every
    // evaluation is still counted.
    ASSERT_TRUE(kelm::parsers::MathParser::parse(L"prev() + counted('x') * 0 + 1", program, nullptr, info).ok);
    ASSERT_TRUE(program.compile({vlx::makeLayerInput(m_source)}, nullptr, 0));
    struct Case
    {
        // The counts hold only in this order, on one program. Asking for 301 works out and
        // remembers 300, so 500 later needs 301 to 499, which is 199 samples, and then itself:
        // 200.
        std::int64_t first;
        std::int64_t evaluated;  // samples counted(x) saw
    } cases[] = {
        {300, 301},  // every sample before once, then the sample itself
        {100, 1},    // 99 is remembered
        {301, 2},    // a batch's own output is not remembered: 300 is worked out
        {299, 1},
        {500, 200},
        {0, 1},
    };
    for (const Case& c : cases) {
        countedSamples = 0;
        const auto values = test::reals(test::runSamples(m_machine, program, c.first, 1, 1));
        EXPECT_EQ(values.at(0), static_cast<double>(c.first + 1)) << c.first;
        EXPECT_EQ(countedSamples, c.evaluated) << c.first;
    }
}

TEST_F(MathHistory, NeighbourReadingFunctionsAgreeInAnyBatchingAndOrder)
{
    // The arguments vary from sample to sample: windows of 0 to 3, reads that run backwards from
    // sample 999, and times that move faster than the log, such as 'x' / 50, which at sample 50
    // reads sample 100.
    for (const wchar_t* text : {L"derivative('x' * 'x', 'x' % 4)", L"derivative(sin('x'))", L"delta(sin('x'))",
                                L"abs_delta(sin('x' * 0.3))", L"prev(sin('x'))", L"at_sample(sin('x'), 999 - 'x')",
                                L"at_seconds(cos('x'), 'x' / 50)", L"at_seconds_lerp(cos('x'), 9.98 - 'x' / 97)"}) {
        SCOPED_TRACE(String(text).ToStdString());
        const std::vector<double> forward = run(text, 0, 300, 64);
        // Exact equality is required, so how the samples are split into batches must not change
        // even the rounding.
        EXPECT_EQ(run(text, 0, 300, 1), forward);
        EXPECT_EQ(run(text, 0, 300, 5), forward);
        const auto program = test::compileProgram(text, m_source);
        // Ten samples in batches of 3 leave a last batch of one. The highest start, 290, ends
        // exactly at the 300 samples of the forward run.
        for (const std::int64_t first : {250, 3, 0, 120, 119, 64, 290, 1}) {
            const std::vector<double> values = test::reals(test::runSamples(m_machine, *program, first, 10, 3));
            EXPECT_EQ(values, std::vector<double>(forward.begin() + first, forward.begin() + first + 10)) << first;
        }
    }
}

// A program with variables runs a sample at a time, and its variables hold one sample's
// values; every catch-up over an argument that reads a variable must keep to that.
TEST_F(MathHistory, ArgumentsReadingVariablesCatchUpFromAnySample)
{
    const auto square = [](std::int64_t n) { return 0.005 * static_cast<double>(n * n); };
    std::vector<std::int64_t> jumbled;
    // 149 has no common factor with 400, so this visits each sample from 0 to 399 once, in a
    // scattered order: 211, 360, 109 and so on.
    for (std::int64_t n = 0; n < 400; ++n)
        jumbled.push_back((n * 149 + 211) % 400);
    const auto program = test::compileProgram(L"$v = 'x'; integrate($v)", m_source);
    // The first request, at 157, has to catch up from the start of the log; each later one is the
    // next sample.
    for (std::int64_t n = 157; n < 300; ++n)
        EXPECT_NEAR(test::reals(test::runSamples(m_machine, *program, n, 1, 1)).at(0), square(n), 1e-9) << n;
    // A new program, so that the scattered order does not profit from what the loop above made the
    // other one remember.
    const auto fresh = test::compileProgram(L"$v = 'x'; integrate($v)", m_source);
    for (const std::int64_t n : jumbled)
        EXPECT_NEAR(test::reals(test::runSamples(m_machine, *fresh, n, 1, 1)).at(0), square(n), 1e-9) << n;

    // Every history function, entered late and in a jumbled order, agrees with its call on
    // the channel itself.
    m_source->setLaps({{300 * Ms, 0, 300 * Ms}, {1405 * Ms, 300 * Ms, 1705 * Ms}, {3000 * Ms, 1705 * Ms, 9990 * Ms}});
    // # stands for the argument, replaced once by the channel and once by the variable. The direct
    // form runs in batches of 64 and supplies the values that the variable form must reach a
    // sample at a time.
    for (const wchar_t* call :
         {L"integrate(#)", L"integrate(#, 'r')", L"integrate_lap(#)", L"integrate_add(#)", L"integrate_sum(#)",
          L"derivative(#)", L"derivative(#, 3)", L"delta(#)", L"abs_delta(-#)", L"prev(#)", L"at_sample(#, 7)",
          L"at_seconds(#, 1.5)", L"at_seconds_lerp(#, 0.055)"}) {
        const String text(call);
        SCOPED_TRACE(text.ToStdString());
        String direct = text;
        direct.Replace(L"#", L"'x'");
        String throughVariable = text;
        throughVariable.Replace(L"#", L"$v");
        const auto reference = test::compileProgram(direct, m_source);
        const std::vector<double> want = test::reals(test::runSamples(m_machine, *reference, 0, 400, 64));
        const auto program = test::compileProgram(L"$v = 'x'; " + throughVariable, m_source);
        for (const std::int64_t n : jumbled)
            EXPECT_NEAR(test::reals(test::runSamples(m_machine, *program, n, 1, 1)).at(0),
                        want[static_cast<std::size_t>(n)], 1e-9)
                << n;
    }
}

// Above 116 508 samples the values a history function remembers go to a cache file, named by
// the installed namer: here one into the sandbox.
TEST(MathHistoryFiles, ALongTimeBaseRemembersItsValuesInACacheFile)
{
    const testsupport::TempDir folder;
    const std::filesystem::path where = folder.path();
    // The namer holds its own copy of the folder path and puts every cache file there, so the test
    // can look for the files by listing the folder.
    vlx::setTempFileNamer([where](const kelm::String& stem) {
        return kelm::String::fromUtf8((where / (stem.toUtf8() + ".tmp")).string());
    });
    constexpr std::size_t Long = 120000;
    const auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"long", 10 * Ms, InMemoryLogDataSource::ramp(Long));
    {
        // The inner scope ends the life of the program and the machine before the folder is
        // checked for being empty.
        MathVM machine;
        // Its own previous value plus 1: the count of samples up to each.
        const auto program = test::compileProgram(L"prev() + 1 + 'long' * 0", source);
        // Entering three samples before the end makes the program work through nearly the whole
        // log, so the file is really filled and read.
        const std::vector<double> values = test::reals(test::runSamples(machine, *program, Long - 3, 3, 64));
        // Long is a constant expression, so the braces accept it as a double without a narrowing
        // error.
        EXPECT_EQ(values, (std::vector<double>{Long - 2, Long - 1, Long}));
        // Checked while the program is still alive: exactly one file exists at this point.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(where), std::filesystem::directory_iterator()), 1);
    }
    EXPECT_TRUE(std::filesystem::is_empty(where)) << "the file goes with the program";

    // Without a namer there is nowhere to put them.
    vlx::setTempFileNamer({});
    MathVM machine;
    const auto program = test::compileProgram(L"prev() + 1 + 'long' * 0", source);
    // Starts with a text that no error carries, so a run that does not throw fails the comparison
    // below and is not passed over.
    std::string message = "no error";
    try {
        // Sample 0 has no earlier value to remember, yet asking for it alone must already report
        // the missing file name. Compiling stands outside the try block, as the error belongs to
        // the run.
        test::runSamples(machine, *program, 0, 1, 64);
    } catch (const kelm::Exception& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Failed to generate temporary file name");
}

// The history functions remember the same values in a cache file as in memory: a long time base
// (beyond 116 508 samples, a file) and a shorter one (in memory) of the same samples agree
// wherever both reach, read in order and after jumps back and forth.
TEST(MathHistoryFiles, ACacheFileRemembersWhatMemoryWould)
{
    const testsupport::TempDir folder;
    const std::filesystem::path where = folder.path();
    // Numbers the files so that two with the same stem do not collide, and shows at the end that
    // some were made.
    int made = 0;
    // The namer refers to the local variable made, so it must be removed before that goes out of
    // scope, also when an ASSERT leaves the test early. Being declared after made and folder, this
    // object is destroyed before them.
    struct Uninstall
    {
        ~Uninstall() { vlx::setTempFileNamer({}); }
    } uninstall;
    vlx::setTempFileNamer([where, &made](const kelm::String& stem) {
        return kelm::String::fromUtf8((where / (stem.toUtf8() + "-" + std::to_string(++made) + ".tmp")).string());
    });
    constexpr std::size_t Long = 120000;
    constexpr std::int64_t Short = 100000;
    std::vector<Sample> wave;
    // A sine plus a short sawtooth gives neighbouring samples different values with fractional
    // parts, so a value read from the wrong place is likely to show.
    for (std::size_t i = 0; i < Long; ++i)
        wave.push_back(Sample::real(std::sin(static_cast<double>(i) * 0.01) * 100.0 + static_cast<double>(i % 7)));
    const auto longSource = kelm::makeRC<InMemoryLogDataSource>();
    longSource->addFixedRate(L"w", 10 * Ms, wave);
    const auto shortSource = kelm::makeRC<InMemoryLogDataSource>();
    shortSource->addFixedRate(L"w", 10 * Ms, std::vector<Sample>(wave.begin(), wave.begin() + Short));

    // Results are compared bit by bit, so a value must come back from the file without any
    // rounding; this also tells 0.0 from -0.0 and lets equal NaNs match. Comparison stops at
    // sample 99991, so a window of 3 there does not reach the end of the shorter log.
    for (const wchar_t* text : {L"prev() * 0.5 + 'w'", L"derivative('w', 3)", L"delta('w')", L"prev('w') + 1"}) {
        SCOPED_TRACE(String(text).ToStdString());
        MathVM machine;
        const auto inFile = test::compileProgram(text, longSource);
        const auto inMemory = test::compileProgram(text, shortSource);
        // The jumps are made in the same order in both programs, back from 99999 to 50000 and from
        // 98999 to 1, so values are read again after later ones were written.
        for (const auto& [first, count, batch] : std::initializer_list<std::tuple<std::int64_t, std::size_t, std::size_t>>{
                 {0, 300, 64}, {99000, 1000, 64}, {50000, 3, 1}, {98999, 2, 1}, {1, 700, 7}, {99990, 10, 3}}) {
            const std::vector<double> fromFile = test::reals(test::runSamples(machine, *inFile, first, count, batch));
            const std::vector<double> fromMemory = test::reals(test::runSamples(machine, *inMemory, first, count, batch));
            ASSERT_EQ(fromFile.size(), count);
            ASSERT_EQ(fromMemory.size(), count);
            // Windows near the end of the shorter log see its end.
            for (std::size_t k = 0; k < count && first + static_cast<std::int64_t>(k) < Short - 8; ++k)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(fromFile[k]), std::bit_cast<std::uint64_t>(fromMemory[k]))
                    << "at " << first + static_cast<std::int64_t>(k) << ": " << fromFile[k] << " and " << fromMemory[k];
        }
    }
    // Without this the test could pass with both programs working in memory.
    EXPECT_GT(made, 0) << "the long time base kept cache files";
    EXPECT_TRUE(std::filesystem::is_empty(where)) << "the files go with the programs";
}
