// The machine's blocks of plain numbers against what it gave before them, the block reads of
// cursors it stands on, and the batches of up to 1024 samples.
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"
#include "test_randomprograms.h"
#include "test_randomprograms_recorded.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

using kelm::String;
using test::InMemoryLogDataSource;
using vlx::MathBlock;
using vlx::MathKind;
using vlx::MathValue;
using vlx::MathVM;
using vlx::Sample;

namespace {

constexpr std::int64_t Ms = 1000000;

// Samples in memory that only copies can read, as channels that decode them do.
class CopyingChannel : public test::InMemoryChannel
{
public:
    using InMemoryChannel::InMemoryChannel;
    std::span<const Sample> samplesInPlace(std::int64_t, std::int64_t) override { return {}; }
};

// A logged sample as the value it holds; a type code no result has reads as kind 0.
MathValue valueOfSample(const Sample& sample)
{
    switch (sample.type) {
    case Sample::Real64:
        return {MathKind::Real, sample.bits(), 0};
    case Sample::Signed64:
        return {MathKind::Integer, sample.bits(), 0};
    case Sample::Unsigned64:
        return {MathKind::Unsigned, sample.bits(), 0};
    default:
        return {0, sample.bits(), sample.type};
    }
}

// One batch as the log channels logged a run's result before the machine made samples
// itself: every slot of runBlock's block through MathValue::toSample, a slot beyond it a NaN.
std::vector<MathValue> samplesOfRunBlock(MathVM& machine, vlx::MathProgram& program, std::int64_t first,
                                         std::size_t count)
{
    program.seekTimeBase(first);
    const MathBlock& block = machine.runBlock(program, count);
    std::vector<MathValue> values;
    for (std::size_t i = 0; i < count; ++i) {
        MathValue value;
        if (i < block.size())
            value = block.isNumbers() ? MathValue{block.kind, block.bits[i], 0} : block.valueAt(i);
        const MathValue::SampleBits bits = value.toSample();
        values.push_back(valueOfSample(Sample::make(bits.type, bits.bits)));
    }
    return values;
}

// One batch through runSamples, into samples that start as none a result makes.
std::vector<MathValue> samplesOfRunSamples(MathVM& machine, vlx::MathProgram& program, std::int64_t first,
                                           std::size_t count)
{
    std::vector<Sample> samples(count, Sample::make(0x5A, 0x5A5A5A5A5A5A5A5Au));
    program.seekTimeBase(first);
    machine.runSamples(program, samples);
    std::vector<MathValue> values;
    for (const Sample& sample : samples)
        values.push_back(valueOfSample(sample));
    return values;
}

// One batch of the runs after another.
struct BatchRun
{
    std::int64_t first;
    std::size_t count;
};

// The stored samples three ways: as they are ("x"), scaled ("s") and through a channel that
// only copies them ("c").
kelm::RCPtr<InMemoryLogDataSource> sourceOfStored(const std::vector<Sample>& stored)
{
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, stored);
    auto scaled = source->addFixedRate(L"s", 10 * Ms, stored);
    scaled->info()->scale = 0.5;
    scaled->info()->offset = -2.0;
    auto copied = std::make_shared<vlx::LogChannelInfo>(*source->channel(L"x")->info());
    copied->name = L"c";
    source->addChannel(kelm::makeRC<CopyingChannel>(copied, stored, std::vector<std::int64_t>{}));
    return source;
}

// Each program's runs into samples give, run after run, the samples of its runs into blocks.
template <std::size_t Texts, std::size_t Runs>
void expectSamplesOfBlocks(const wchar_t* const (&texts)[Texts], const BatchRun (&runs)[Runs],
                           const kelm::RCPtr<InMemoryLogDataSource>& source)
{
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(String(text).ToStdString());
        const auto reference = test::compileProgram(text, source);
        const auto sampled = test::compileProgram(text, source);
        MathVM referenceMachine;
        MathVM machine;
        for (const BatchRun& run : runs) {
            SCOPED_TRACE(std::to_string(run.first) + " for " + std::to_string(run.count));
            const std::vector<MathValue> want = samplesOfRunBlock(referenceMachine, *reference, run.first, run.count);
            const std::vector<MathValue> got = samplesOfRunSamples(machine, *sampled, run.first, run.count);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t k = 0; k < got.size(); ++k)
                ASSERT_EQ(got[k], want[k]) << k;
        }
    }
}

} // namespace

TEST(MathMachineBlocks, RandomProgramsGiveTheRecordedValuesInAnyBatchingAndOrder)
{
    const auto source = test::randomProgramSource();
    test::RandomPrograms programs(test::RecordedProgramsSeed);
    for (const test::RecordedProgram& recorded : test::RecordedPrograms) {
        const std::string text = programs.next();
        SCOPED_TRACE(text);
        for (const std::size_t batch : {1u, 7u, 64u, 1024u}) {
            for (const bool jumbled : {false, true}) {
                MathVM machine;
                const test::ProgramOutcome outcome =
                    test::runRandomProgram(machine, String(text.c_str()), source, batch, jumbled);
                const std::string how = std::to_string(batch) + (jumbled ? " jumbled" : " in order");
                EXPECT_EQ(outcome.error, String(recorded.error)) << how;
                EXPECT_EQ(outcome.values.size(), recorded.count) << how;
                EXPECT_EQ(test::hashOfValues(outcome.values), recorded.hash) << how;
            }
        }
    }
}

// The samples the machine makes for its owner are those made from its blocks before: the same
// values and kinds slot for slot, the same errors ending the same runs.
TEST(MathMachineBlocks, RandomProgramsRunIntoSamplesGiveTheSamplesOfTheirBlocks)
{
    const auto source = test::randomProgramSource();
    test::RandomPrograms programs(test::RecordedProgramsSeed);
    for (const test::RecordedProgram& recorded : test::RecordedPrograms) {
        const std::string text = programs.next();
        SCOPED_TRACE(text);
        for (const std::size_t batch : {1u, 7u, 64u, 1024u}) {
            // Batches of one jumbled add nothing the ordered ones and the wider jumbled ones miss.
            for (const bool jumbled : {false, batch > 1}) {
                const std::string how = std::to_string(batch) + (jumbled ? " jumbled" : " in order");
                MathVM blocks;
                MathVM samples;
                const test::ProgramOutcome want =
                    test::runRandomProgram(blocks, String(text.c_str()), source, batch, jumbled, samplesOfRunBlock);
                const test::ProgramOutcome got =
                    test::runRandomProgram(samples, String(text.c_str()), source, batch, jumbled, samplesOfRunSamples);
                EXPECT_EQ(got.error, String(recorded.error)) << how;
                EXPECT_EQ(got.values.size(), recorded.count) << how;
                EXPECT_EQ(got.error, want.error) << how;
                EXPECT_TRUE(got.values == want.values) << how;
            }
        }
    }
}

// An integral that is the program's last step writes its totals as samples itself, over
// samples as stored and over a scaled channel: the same samples as its block gives, in batches
// that carry on, batches that jump back and forth, and programs that go on from the integral,
// give no reals or leave nothing.
TEST(MathMachineBlocks, IntegralsRunIntoSamplesGiveTheSamplesOfTheirBlocks)
{
    std::vector<Sample> stored;
    for (std::size_t i = 0; i < 3000; ++i)
        stored.push_back(i % 500 == 7 ? Sample::real32(static_cast<float>(i) * 0.25f)
                                      : Sample::real(std::sin(static_cast<double>(i) * 0.02) * 30.0 + 1.0));
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, stored);
    auto scaled = source->addFixedRate(L"s", 10 * Ms, stored);
    scaled->info()->scale = 0.5;
    scaled->info()->offset = -2.0;
    // Carrying on, at the end, jumping back, onto a checkpoint and just after one.
    constexpr BatchRun runs[] = {{0, 1024}, {1024, 1024}, {2048, 952}, {1500, 7}, {1507, 1024},
                            {0, 1}, {1, 1024}, {2047, 64}, {2111, 889}};
    const wchar_t* const texts[] = {L"integrate('x')", L"integrate_add('x')", L"integrate_sum('x')",
                                    L"integrate('s')", L"integrate('x') * 2", L"integrate('x') + integrate('s')",
                                    L"integrate('x') > 10", L"integrate('x', 'x' > 20)", L"$a = integrate('x')"};
    expectSamplesOfBlocks(texts, runs, source);
}

TEST(MathMachineBlocks, EveryChannelIsReadOncePerBatchHoweverOftenTheProgramNamesIt)
{
    // Channels that copy their samples, so that every request is counted.
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    const auto copying = [&](const wchar_t* name) {
        auto info = std::make_shared<vlx::LogChannelInfo>();
        info->name = name;
        info->rate = {vlx::RateSpec::Fixed, 10 * Ms, vlx::RateSpec::NanosecondsPerSecond};
        info->sampleCount = 4096;
        info->rawType = Sample::Real64;
        auto channel = kelm::makeRC<CopyingChannel>(info, InMemoryLogDataSource::ramp(4096), std::vector<std::int64_t>{});
        source->addChannel(channel);
        return channel;
    };
    const auto x = copying(L"x");
    const auto y = copying(L"y");
    const auto readsFor = [&](const wchar_t* text) {
        const auto program = test::compileProgram(text, source);
        MathVM machine;
        program->seekTimeBase(1000);
        const int before = x->reads + y->reads;
        machine.run(*program, 1024);
        return x->reads + y->reads - before;
    };
    const int once = readsFor(L"'x' + 'y'");
    EXPECT_LE(once, 3);
    EXPECT_EQ(readsFor(L"'x' * 'x' + sin('x') / ('x' + 'y') - 'y' * 'x' * 'y'"), once);
    // Raw integers are a read of their own.
    EXPECT_EQ(readsFor(L"if('x' > 'y', 'x' + 0, 'y' * 2) + raw('x') + 'x'"), once + 1);
}

TEST(MathMachineBlocks, BlocksHoldNumbersOfOneKindWhereTheValuesAllowIt)
{
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(2000));
    std::vector<Sample> integers;
    for (int i = 0; i < 2000; ++i)
        integers.push_back(Sample::signedInteger(i % 7));
    source->addFixedRate(L"n", 10 * Ms, integers);
    struct Case
    {
        const wchar_t* text;
        std::int32_t kind;  // MathBlock::Tagged where the slots differ
    } cases[] = {
        {L"'x' * 2 + 10", MathKind::Real},
        {L"'n' & 3i", MathKind::Integer},
        {L"uint('x')", MathKind::Unsigned},
        {L"'x' > 1000", MathKind::Integer},
        {L"if('x' > 1000, 'x' * 1, 'n' + 0)", MathKind::Real},
        // A channel in one branch stays a reference until it is read: the slots differ.
        {L"if('x' > 1000, 'x', 'n' + 0)", MathBlock::Tagged},
        {L"if('x' > 1000, 1i, 2.5)", MathBlock::Tagged},
        {L"integrate('x') + filter_lp('x', 5)", MathKind::Real},
    };
    MathVM machine;
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).ToStdString());
        const auto program = test::compileProgram(c.text, source);
        program->seekTimeBase(0);
        const MathBlock& block = machine.runBlock(*program, MathVM::runBatchSizeFor(*program));
        EXPECT_EQ(block.kind, c.kind);
        ASSERT_EQ(block.size(), 1024u);
        // Each slot is the value a run of that one sample gives.
        const auto whole = test::runSamples(machine, *program, 0, 1024, 1024);
        for (const std::size_t i : {0u, 1u, 500u, 1001u, 1023u}) {
            const auto single = test::runSamples(machine, *program, static_cast<std::int64_t>(i), 1, 1);
            ASSERT_EQ(single.size(), 1u);
            EXPECT_EQ(whole.at(i), single[0]) << i;
        }
    }
}

TEST(MathMachineBlocks, OwnersRunProgramsWithoutVariablesInTheWidestBatches)
{
    EXPECT_EQ(MathVM::runBatchSizeFor(*test::compileProgram(L"1 + 2")), MathVM::MaxBatchSize);
    EXPECT_EQ(MathVM::runBatchSizeFor(*test::compileProgram(L"$a = 1; $a + 2")), 1u);
    // A batch is never wider than the machine's blocks.
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(3000));
    const auto program = test::compileProgram(L"'x' + 1", source);
    program->seekTimeBase(0);
    MathVM machine;
    EXPECT_EQ(machine.run(*program, 5000).count, static_cast<std::int64_t>(MathVM::MaxBatchSize));
    EXPECT_EQ(machine.run(*program, 5000).values[1023], MathValue::real(1024.0));
}

// The cursor reads the machine takes a batch at a time agree with seeking to each sample.
TEST(MathMachineBlocks, BlockReadsOfCursorsAgreeWithSeekingEverySample)
{
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    std::vector<Sample> mixed;
    for (int i = 0; i < 700; ++i)
        mixed.push_back(i % 3 == 0 ? Sample::signedInteger(-i) : i % 3 == 1 ? Sample::real32(0.5f * static_cast<float>(i))
                                                                            : Sample::unsignedInteger(~0ull - static_cast<std::uint64_t>(i)));
    auto scaled = source->addFixedRate(L"s", 10 * Ms, mixed);
    scaled->info()->scale = 0.25;
    scaled->info()->offset = -3.0;
    source->addFixedRate(L"c", 10 * Ms, InMemoryLogDataSource::reals({7.5}));
    source->addTimed(L"t", {0, 3, 9, 9, 20, 41}, InMemoryLogDataSource::reals({1, 2, 3, 4, 5, 6}));
    auto copied = std::make_shared<vlx::LogChannelInfo>(*scaled->info());
    copied->name = L"copied";
    source->addChannel(kelm::makeRC<CopyingChannel>(copied, mixed, std::vector<std::int64_t>{}));
    for (const wchar_t* name : {L"s", L"c", L"t", L"copied"}) {
        SCOPED_TRACE(String(name).ToStdString());
        vlx::ChannelSampleCursor cursor(source->channel(name));
        vlx::ChannelSampleCursor reference(source->channel(name));
        cursor.seek(3);
        const std::int64_t position = cursor.position();
        for (const std::int64_t first : {-5ll, 0ll, 250ll, 299ll, 690ll}) {
            std::vector<double> values(300);
            std::vector<Sample> entries(300);
            std::vector<std::int64_t> times(300);
            cursor.readValues(first, values);
            cursor.readEntries(first, entries);
            cursor.timesAt(first, times);
            // The position stays where it was.
            EXPECT_EQ(cursor.position(), position);
            for (std::size_t i = 0; i < values.size(); ++i) {
                const std::int64_t index = first + static_cast<std::int64_t>(i);
                reference.seek(index);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(values[i]),
                          std::bit_cast<std::uint64_t>(reference.currentSample().toDouble()))
                    << index;
                EXPECT_EQ(entries[i], reference.currentEntry()) << index;
                EXPECT_EQ(times[i], reference.timeAt(index)) << index;
            }
        }
        const std::vector<std::int64_t> at = {-1, 0, 4, 9, 10, 35, 41, 50, 5000};
        std::vector<double> values(at.size());
        std::vector<Sample> entries(at.size());
        cursor.readValuesAt(at, values);
        cursor.readEntriesAt(at, entries);
        for (std::size_t i = 0; i < at.size(); ++i) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(values[i]),
                      std::bit_cast<std::uint64_t>(reference.readBlock(at[i]).toDouble()))
                << at[i];
            reference.load(at[i]);
            EXPECT_EQ(entries[i], reference.currentEntry()) << at[i];
        }
    }
}

// Operators whose result takes a constant next are done in one pass with it, and divisions two
// slots at a time: each slot is still the value of the steps one by one, with every zero
// divisor (either sign) giving +infinity, and NaN and infinities passing through.
TEST(MathMachineBlocks, OperatorsChainedWithConstantsGiveEachStepsValue)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double special[] = {0.0, -0.0, 2.5, -3.0, Inf, -Inf, NaN, 1e-310, 7.0};
    std::vector<Sample> xs;
    std::vector<Sample> zs;
    std::vector<double> x;
    std::vector<double> z;
    for (std::size_t i = 0; i < 1030; ++i) {
        x.push_back(i % 5 == 0 ? special[i % 9] : 0.25 * static_cast<double>(i) - 100.0);
        z.push_back(i % 3 == 0 ? special[(i / 3) % 9] : 1.0 + static_cast<double>(i % 17));
        xs.push_back(Sample::real(x.back()));
        zs.push_back(Sample::real(z.back()));
    }
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, xs);
    source->addFixedRate(L"z", 10 * Ms, zs);
    const auto over = [](double l, double r) { return r == 0.0 ? std::numeric_limits<double>::infinity() : l / r; };
    struct Case
    {
        const wchar_t* text;
        std::function<double(double, double)> want;
    } cases[] = {
        {L"'x' * 2 + 10", [](double a, double) { return a * 2.0 + 10.0; }},
        {L"('x' - 'z') * 0.5 - 3", [](double a, double b) { return (a - b) * 0.5 - 3.0; }},
        {L"2 - 'x' * 'z' + 1", [](double a, double b) { return 2.0 - a * b + 1.0; }},
        {L"'x' / 'z'", [&](double a, double b) { return over(a, b); }},
        {L"'x' / 'z' * 3 + 1", [&](double a, double b) { return over(a, b) * 3.0 + 1.0; }},
        {L"10 / 'z' - 1", [&](double, double b) { return over(10.0, b) - 1.0; }},
        {L"sqrt(abs('x')) + 4", [](double a, double) { return std::sqrt(std::fabs(a)) + 4.0; }},
        {L"'x' + 'z' * 0.25", [](double a, double b) { return a + b * 0.25; }},
    };
    MathVM machine;
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).ToStdString());
        const auto program = test::compileProgram(c.text, source);
        for (const std::size_t batch : {1u, 7u, 1024u}) {
            const std::vector<double> got = test::reals(test::runSamples(machine, *program, 0, x.size(), batch));
            ASSERT_EQ(got.size(), x.size());
            for (std::size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(c.want(x[i], z[i])))
                    << batch << " " << i << " " << x[i] << " " << z[i];
        }
    }
}

// An integral over a channel's samples as stored runs its total over them directly when a
// batch carries on from the one before: the totals are the trapezoids of each sample, in
// order, the first time and again once the checkpoints are stored, whatever the batches; a
// scaled channel, read into its block first, the same over its scaled values.
TEST(MathMachineBlocks, IntegralsOverStoredSamplesGiveTheTrapezoidOfEverySample)
{
    std::vector<Sample> stored;
    for (std::size_t i = 0; i < 3000; ++i)
        stored.push_back(i % 700 == 13 ? Sample::real32(static_cast<float>(i) * 0.5f)
                                       : Sample::real(std::sin(static_cast<double>(i) * 0.01) * 40.0));
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, stored);
    auto scaled = source->addFixedRate(L"s", 10 * Ms, stored);
    scaled->info()->scale = 0.5;
    scaled->info()->offset = 2.0;
    for (const wchar_t* name : {L"x", L"s"}) {
        const bool isScaled = name == std::wstring(L"s");
        std::vector<double> want(stored.size());
        double total = 0.0;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const double v = isScaled ? 0.5 * stored[i].toDouble() + 2.0 : stored[i].toDouble();
            if (i > 0) {
                const double before = isScaled ? 0.5 * stored[i - 1].toDouble() + 2.0 : stored[i - 1].toDouble();
                total += 0.01 * (v + before) * 0.5;
            }
            want[i] = total;
        }
        const auto program = test::compileProgram(String(L"integrate('") + name + L"')", source);
        MathVM machine;
        for (const std::size_t batch : {1024u, 7u, 1024u}) {
            SCOPED_TRACE(String(name).ToStdString() + " " + std::to_string(batch));
            const std::vector<double> got = test::reals(test::runSamples(machine, *program, 0, stored.size(), batch));
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i])) << i;
        }
    }
}

// The checkpoints an integral's batch meets are taken from the cache together: batches that
// start at, before or after a checkpoint, and batches whose checkpoints are stored only up to
// where an earlier pass stopped, still give the trapezoid of every sample, bit for bit, over
// samples as stored and over a scaled channel read into its block.
TEST(MathMachineBlocks, IntegralsMeetingStoredCheckpointsGiveTheSequentialTotals)
{
    std::vector<Sample> stored;
    for (std::size_t i = 0; i < 3000; ++i)
        stored.push_back(Sample::real(std::cos(static_cast<double>(i) * 0.013) * 25.0 + static_cast<double>(i % 7)));
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, stored);
    auto scaled = source->addFixedRate(L"s", 10 * Ms, stored);
    scaled->info()->scale = 0.25;
    scaled->info()->offset = -1.0;
    struct Run
    {
        std::int64_t first;
        std::size_t count;
        std::size_t batch;
    };
    // In order on one machine: a first pass that stops mid-period, a batch reaching past the
    // checkpoints it stored, jumps onto and next to checkpoints, and passes over stored ones.
    constexpr Run runs[] = {{0, 1000, 1024}, {700, 1000, 1024}, {1280, 300, 1024}, {1281, 700, 7},
                            {2560, 440, 1024}, {0, 3000, 1024}, {130, 2000, 1024}, {2047, 300, 64}};
    for (const wchar_t* name : {L"x", L"s"}) {
        const bool isScaled = name == std::wstring(L"s");
        const auto valueOf = [&](std::size_t i) {
            return isScaled ? 0.25 * stored[i].toDouble() + -1.0 : stored[i].toDouble();
        };
        std::vector<double> want(stored.size());
        double total = 0.0;
        for (std::size_t i = 1; i < stored.size(); ++i) {
            total += 0.01 * (valueOf(i) + valueOf(i - 1)) * 0.5;
            want[i] = total;
        }
        const auto program = test::compileProgram(String(L"integrate('") + name + L"')", source);
        MathVM machine;
        for (const Run& run : runs) {
            SCOPED_TRACE(String(name).ToStdString() + " from " + std::to_string(run.first) + " by " +
                         std::to_string(run.batch));
            const std::vector<double> got =
                test::reals(test::runSamples(machine, *program, run.first, run.count, run.batch));
            ASSERT_EQ(got.size(), run.count);
            for (std::size_t k = 0; k < run.count; ++k)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]),
                          std::bit_cast<std::uint64_t>(want[static_cast<std::size_t>(run.first) + k]))
                    << run.first + static_cast<std::int64_t>(k);
        }
    }
}

// A step of a constant and a channel's stored samples (with the constant after it) reads the
// samples as it goes and, as the program's last step, writes its results as samples itself:
// the same samples as its block gives, over samples of every number type, a scaled channel, a
// channel that only copies, a channel named twice, batches that end past the last sample and
// programs that go on from the step or give no reals.
TEST(MathMachineBlocks, ConstantStepsRunIntoSamplesGiveTheSamplesOfTheirBlocks)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const double special[] = {0.0, -0.0, Inf, -Inf, std::numeric_limits<double>::quiet_NaN(), 1e-310, -7.25};
    std::vector<Sample> stored;
    for (std::size_t i = 0; i < 3000; ++i) {
        if (i % 97 == 5)
            stored.push_back(Sample::real32(static_cast<float>(i) * 0.25f));
        else if (i % 211 == 3)
            stored.push_back(Sample::signedInteger(-static_cast<std::int64_t>(i)));
        else if (i % 389 == 1)
            stored.push_back(Sample::unsignedInteger(~0ull - i));
        else if (i % 50 == 9)
            stored.push_back(Sample::real(special[(i / 50) % std::size(special)]));
        else
            stored.push_back(Sample::real(std::sin(static_cast<double>(i) * 0.02) * 30.0 + 1.0));
    }
    const auto source = sourceOfStored(stored);
    // Whole batches, one sample, pieces that do not fill the last one, and past the end.
    constexpr BatchRun runs[] = {{0, 1024}, {1024, 1024}, {0, 1}, {5, 7}, {1500, 65}, {2048, 952}, {2990, 64}};
    const wchar_t* const texts[] = {
        L"'x' * 2 + 10", L"'x' * 2", L"10 + 'x'", L"3 - 'x' * 0.5", L"sqr('x') - 1", L"sin('x')",
        L"'s' * 2 + 10", L"'c' * 2 + 10", L"'x' * 2 + 'x'", L"('x' * 2 + 10) * 'x'", L"'x' * 2 + 10 > 5",
        L"$a = 'x' * 2 + 10", L"7 * 3 + 1",
    };
    expectSamplesOfBlocks(texts, runs, source);
}

// A constant step over a channel's stored samples that ends the program, with or without the
// constant step after it, goes from the stored samples to the owner's samples in one pass: the
// same values and kinds, slot for slot, as the general path gives through the block, in
// batches of 1, 7, 64 and 1024 one after the other. Beside it the programs without the pattern:
// a scaled channel and one that only copies, steps that do not end the program and other
// functions of the samples.
TEST(MathMachineBlocks, ConstantStepsFromStoredSamplesGiveTheSamplesOfTheGeneralPath)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0, -0.0, Inf, -Inf, std::numeric_limits<double>::quiet_NaN(), 4.9e-324, 1.7e308};
    std::vector<Sample> stored;
    for (std::size_t i = 0; i < 2100; ++i) {
        // Mostly reals whose products with the constants below are inexact, so that a product
        // and a sum rounded once would differ.
        if (i % 97 == 5)
            stored.push_back(Sample::real32(static_cast<float>(i) * 0.3f));
        else if (i % 211 == 3)
            stored.push_back(Sample::signedInteger(-static_cast<std::int64_t>(i) * 1000003));
        else if (i % 389 == 1)
            stored.push_back(Sample::unsignedInteger(~0ull - i));
        else if (i % 61 == 9)
            stored.push_back(Sample::real(edges[(i / 61) % std::size(edges)]));
        else
            stored.push_back(Sample::real(std::sin(static_cast<double>(i) * 0.37) * 1234.5678 + 0.1));
    }
    const auto source = sourceOfStored(stored);
    const wchar_t* const texts[] = {
        // The pattern: one step, or two.
        L"'x' * 2 + 10", L"'x' * 0.1 + 0.3", L"'x' * 0.1 - 0.7", L"0.7 - 'x' * 0.1", L"('x' + 0.25) * 7.1",
        L"1.5 - 'x'", L"'x' * 1.1 * -3.3", L"'x' / 4 + 1", L"'x' * 1e300 * 1e10", L"'x' + 0.1", L"-0.0 - 'x'",
        L"'x' * (1 / 0) - 1", L"'x' * 0.1 + 0.3 + 0.5",
        // Without it.
        L"'s' * 0.1 + 0.3", L"'c' * 0.1 + 0.3", L"('x' * 0.1 + 0.3) * 'x'", L"'x' * 0.1 + 0.3 > 5",
        L"'x' + 'x' * 0.1", L"sin('x') + 1", L"-'x' * 2", L"'x' / 3 + 1",
    };
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(String(text).ToStdString());
        for (const std::size_t batch : {1u, 7u, 64u, 1024u}) {
            SCOPED_TRACE(batch);
            const auto reference = test::compileProgram(text, source);
            const auto sampled = test::compileProgram(text, source);
            MathVM referenceMachine;
            MathVM machine;
            // One sample at a time over the part where every type and edge value appears.
            const std::size_t end = batch == 1 ? 400 : stored.size();
            for (std::size_t first = 0; first < end; first += batch) {
                const auto at = static_cast<std::int64_t>(first);
                const std::vector<MathValue> want = samplesOfRunBlock(referenceMachine, *reference, at, batch);
                const std::vector<MathValue> got = samplesOfRunSamples(machine, *sampled, at, batch);
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t k = 0; k < got.size(); ++k)
                    ASSERT_EQ(got[k], want[k]) << first + k;
            }
        }
    }
}
