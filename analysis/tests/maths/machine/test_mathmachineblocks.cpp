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
