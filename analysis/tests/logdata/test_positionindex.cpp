/*
 * Checks a sparse index that maps rising sample values to sample positions, so that a search can
 * start near a value instead of at the first sample. Block counts are checked first, then the
 * entries built from a channel, then searches by value in built and hand-written indexes. One test
 * also installs an index in its channel and asks the channel itself for hints.
 */
#include "logdata/vlx_positionindex.h"

#include "support/inmemorylogdatasource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using test::InMemoryLogDataSource;
using vlx::PositionIndex;

namespace {

kelm::NumberValue real(double value)
{
    return kelm::NumberValue::fromDouble(value);
}

// The source lives only for this call, so the returned index has to be usable without it. Samples
// are taken by value, which lets a caller change its own vector and build again.
PositionIndex indexOf(std::vector<vlx::Sample> samples)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    PositionIndex index;
    vlx::buildStepIndex(index, source.addFixedRate(L"d", 1000, std::move(samples)));
    return index;
}

} // namespace

TEST(PositionIndex, EntryCountFollowsTheSampleCount)
{
    struct Case { std::int64_t samples; std::int64_t entries; };
    // One entry per 64 full samples, capped at 1024: 65535 / 64 rounds down to 1023, while 70000 /
    // 64 would give 1093 and is held at 1024.
    for (const Case c : {Case{0, 0}, Case{63, 0}, Case{64, 1}, Case{100, 1}, Case{640, 10},
                         Case{65535, 1023}, Case{65536, 1024}, Case{70000, 1024}, Case{10000000, 1024}}) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(vlx::stepBlockCount(c.samples), c.entries);
    }
}

TEST(PositionIndex, RisingChannelGetsOneEntryPerStep)
{
    for (const std::size_t count : {std::size_t{63}, std::size_t{100}, std::size_t{640}, std::size_t{70000}}) {
        SCOPED_TRACE(count);
        const PositionIndex index = indexOf(InMemoryLogDataSource::ramp(count));
        const std::int64_t entries = vlx::stepBlockCount(static_cast<std::int64_t>(count));
        ASSERT_EQ(static_cast<std::int64_t>(index.size()), entries);
        // Above the cap the step grows instead of the count: 70000 / 1024 gives 68, so the last
        // entry is at 1023 * 68 = 69564. With 63 samples there are no entries, and the check
        // avoids dividing by zero.
        const std::int64_t step = entries > 0 ? static_cast<std::int64_t>(count) / entries : 0;
        for (std::size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(index[i].position, static_cast<std::int64_t>(i) * step);
            EXPECT_EQ(index[i].value, real(static_cast<double>(index[i].position)));
        }
    }
}

TEST(PositionIndex, StopsBeforeTheFirstFall)
{
    // A time channel that restarts at sample 300: steps of 64 reach 320, already after it.
    std::vector<vlx::Sample> samples = InMemoryLogDataSource::ramp(640);
    // Sample 320 now holds 20, below the 256 stored for position 256, so the entries end at 0, 64,
    // 128, 192 and 256.
    for (std::size_t i = 300; i < samples.size(); ++i)
        samples[i] = vlx::Sample::real(static_cast<double>(i - 300));
    const PositionIndex index = indexOf(samples);
    // Must be an ASSERT: back() on an empty index would be undefined.
    ASSERT_EQ(index.size(), 5u);
    EXPECT_EQ(index.back().position, 256);
    EXPECT_EQ(vlx::findStepPosition(index, real(1e9)), 256);
}

TEST(PositionIndex, FindAnswersTheEntryAtOrBeforeTheValue)
{
    const PositionIndex index = {{real(0), 0}, {real(10), 64}, {real(20), 128}, {real(30), 192}};
    struct Case { double value; std::int64_t position; };
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{5, 0}, Case{10, 64}, Case{15, 64},
                         Case{20, 128}, Case{29.9, 128}, Case{30, 192}, Case{1e9, 192}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(vlx::findStepPosition(index, real(c.value)), c.position);
    }
    // With no entries the answer is position 0, the same as for a value below the first entry.
    EXPECT_EQ(vlx::findStepPosition({}, real(3)), 0);
}

TEST(PositionIndex, PlateausStayAndTheChannelAnswersHintsFromItsIndex)
{
    // Rises to 200 and then stays: equal values are no fall, so every step is indexed; a
    // value on the plateau answers the plateau's first entry.
    std::vector<vlx::Sample> samples = InMemoryLogDataSource::ramp(640);
    for (std::size_t i = 200; i < samples.size(); ++i)
        samples[i] = vlx::Sample::real(200.0);
    // The source stays in scope here because the channel is still queried after the index is
    // built.
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addFixedRate(L"d", 1000, std::move(samples));
    PositionIndex index;
    vlx::buildStepIndex(index, channel);
    ASSERT_EQ(index.size(), 10u);
    EXPECT_EQ(index.back().position, 576);
    // Entries 256 to 576 all hold 200, and an equal value picks the first of them. 199 lies
    // between the entries 192 and 200, so it answers 192.
    EXPECT_EQ(vlx::findStepPosition(index, real(200)), 256);
    EXPECT_EQ(vlx::findStepPosition(index, real(199)), 192);

    EXPECT_EQ(channel->positionHint(real(150)), 0) << "no index installed yet";
    // Building only fills the local index; the channel's hints change once it is installed here.
    channel->setPositionIndex(index);
    EXPECT_TRUE(channel->hasPositionIndex());
    EXPECT_EQ(channel->positionHint(real(150)), 128);
    EXPECT_EQ(channel->positionHint(real(-1)), 0);
    // A value above the whole plateau answers the last entry, unlike 200 itself, which answers
    // 256.
    EXPECT_EQ(channel->positionHint(real(1e9)), 576);
}

TEST(PositionIndex, ValuesThatCannotBeOrderedEndTheIndex)
{
    // A NaN would make the entries unsearchable: the index ends before it as before a fall.
    std::vector<vlx::Sample> samples = InMemoryLogDataSource::ramp(640);
    // 192 is 3 * 64, a step position, so only the entries at 0, 64 and 128 remain.
    samples[192] = vlx::Sample::real(std::nan(""));
    const PositionIndex index = indexOf(samples);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index.back().position, 128);
    EXPECT_EQ(vlx::findStepPosition(index, real(500)), 128);

    samples[192] = vlx::Sample{};
    EXPECT_EQ(indexOf(samples).size(), 3u) << "an empty sample";
    samples[0] = vlx::Sample::real(std::nan(""));
    EXPECT_TRUE(indexOf(samples).empty()) << "a NaN first sample";
}

TEST(PositionIndex, TypedValuesOfMixedKindsCompareByValue)
{
    // Integer distances, then reals: the index compares values, not their kinds.
    std::vector<vlx::Sample> samples;
    // Positions 0, 64 and 128 hold integers, 192 and 256 hold the reals 192.5 and 256.5, so the
    // change of kind falls between two entries.
    for (int i = 0; i < 320; ++i)
        samples.push_back(i < 160 ? vlx::Sample::signedInteger(i) : vlx::Sample::real(i + 0.5));
    const PositionIndex index = indexOf(samples);
    ASSERT_EQ(index.size(), 5u);
    EXPECT_EQ(vlx::findStepPosition(index, real(130)), 128);
    EXPECT_EQ(vlx::findStepPosition(index, kelm::NumberValue::fromInt64(192)), 128) << "192.5 is above 192";
    EXPECT_EQ(vlx::findStepPosition(index, real(192.5)), 192);
}
