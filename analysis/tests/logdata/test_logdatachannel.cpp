#include "logdata/vlx_logdatachannel.h"

#include "logdata/vlx_logdatasource.h"
#include "logdata/test_logdatafixture.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

using vlx::LogChannelInfo;
using vlx::Sample;

namespace {

using test::MemoryChannel;
using test::RecordingSource;
using test::reals;

std::shared_ptr<LogChannelInfo> withIdentifier(const std::uint8_t (&bytes)[16])
{
    auto info = std::make_shared<LogChannelInfo>();
    std::copy(std::begin(bytes), std::end(bytes), info->identifier.data());
    return info;
}

class NoSamples : public vlx::LogChannel
{
public:
    using vlx::LogChannel::LogChannel;
    std::int64_t readSamples(vlx::SampleBlock&, std::int64_t& nextIndex) override
    {
        nextIndex = 0;
        return 0;
    }
};

} // namespace

TEST(LogChannelBase, IdTextIsEmptyForANullIdentifier)
{
    const std::uint8_t zeros[16] = {};
    std::uint8_t counting[16];
    for (int i = 0; i < 16; ++i)
        counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(kelm::makeRC<NoSamples>(withIdentifier(zeros))->idText(), kelm::String());
    EXPECT_EQ(kelm::makeRC<NoSamples>(withIdentifier(counting))->idText(),
              kelm::String(L"~{000102030405060708090A0B0C0D0E0F"));
}

TEST(LogChannelBase, ChannelLockAfterTheSourceLockIsALockOrderViolation)
{
    RecordingSource source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1, 2}), &source);
    const auto before = channel->info();
    {
        kelm::RwMutexGuard exclusive(source.rwMutex(), true);
        try {
            channel->setLimits(0, 1, 0.5, 0.5, 0, true);
            FAIL() << "no exception";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message(), kelm::String(L"Lock ordering violation"));
        }
    }
    EXPECT_EQ(channel->info(), before);
    EXPECT_EQ(source.limitsChanges, 0);
    // A shared hold of the source's lock is not detected, and in the right order it works.
    kelm::RwMutexGuard shared(source.rwMutex(), false);
    std::lock_guard lock(*channel);
}

TEST(LogChannelBase, DecimalsFollowTheFractions)
{
    struct Case { std::vector<double> values; std::int32_t decimals; };
    const std::vector<Case> cases = {
        {{}, 0},
        {{1, 2, 3, 100, -7}, 0},
        {{0.5}, 1},
        {{0.5, 0.25, 0.125}, 3},
        {{0.125, 0.125, std::nan("")}, 3},
        {{1e-10}, -1},
        {{0.5, 1e-10, 0.25}, -1},
        {{1e-13}, 0},
        // Infinities have no fraction to count.
        {{std::numeric_limits<double>::infinity()}, 0},
        {{0.5, -std::numeric_limits<double>::infinity(), 0.25}, 2},
    };
    for (const Case& c : cases) {
        vlx::DecimalsEstimator estimator;
        for (const double value : c.values)
            estimator.add(value);
        EXPECT_EQ(estimator.decimals(), c.decimals) << testing::PrintToString(c.values);
    }
}

TEST(LogChannelBase, ComputeLimitsStoresRangeMeanDeviationAndDecimals)
{
    RecordingSource source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({2, 4, std::nan(""), 4, 4, 5, 5, 7, 9}), &source);
    channel->computeLimits();
    const auto info = channel->info();
    EXPECT_EQ(info->minimum, 2.0);
    EXPECT_EQ(info->maximum, 9.0);
    EXPECT_EQ(info->computedMinimum, 2.0);
    EXPECT_EQ(info->computedMaximum, 9.0);
    EXPECT_DOUBLE_EQ(info->mean, 5.0);
    EXPECT_DOUBLE_EQ(info->deviation, 2.0);
    EXPECT_EQ(info->decimals, 0);
    EXPECT_EQ(source.limitsChanges, 1);

    // A valid computed range is not computed again.
    channel->computeLimits();
    EXPECT_EQ(source.limitsChanges, 1);
}

TEST(LogChannelBase, ComputeLimitsWithoutAValidSample)
{
    for (const auto& samples : {std::vector<Sample>{}, reals({std::nan(""), std::nan("")}),
                                std::vector<Sample>{Sample{}, Sample{}}}) {
        auto channel = kelm::makeRC<MemoryChannel>(samples);
        channel->computeLimits();
        const auto info = channel->info();
        EXPECT_EQ(info->minimum, 0.0);
        EXPECT_EQ(info->maximum, 0.0);
        EXPECT_EQ(info->mean, 0.0);
        EXPECT_EQ(info->deviation, 0.0);
        EXPECT_EQ(info->decimals, 0);
    }
}

TEST(LogChannelBase, CancelledChannelStoresNoLimits)
{
    std::vector<Sample> samples(10000, Sample::real(1.5));
    auto channel = kelm::makeRC<MemoryChannel>(samples);
    const auto before = channel->info();
    channel->close();
    channel->computeLimits();
    EXPECT_EQ(channel->info(), before);
}

TEST(LogChannelBase, SetLimitsReplacesOnAnySingleDifference)
{
    RecordingSource source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
    channel->setLimits(0, 10, 5, 1, 2, true);
    ASSERT_EQ(source.limitsChanges, 1);

    const std::int32_t revision = channel->infoRevision();
    channel->setLimits(0, 10, 5, 1, 2, true);
    EXPECT_EQ(source.limitsChanges, 1) << "the same values change nothing";
    EXPECT_EQ(channel->infoRevision(), revision);

    channel->setLimits(0, 10, 6, 1, 2, true);
    EXPECT_EQ(source.limitsChanges, 2);
    EXPECT_EQ(channel->info()->mean, 6.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    channel->setLimits(0, 10, nan, 1, 2, true);
    channel->setLimits(0, 10, nan, 1, 2, true);
    EXPECT_EQ(source.limitsChanges, 4) << "NaN differs from everything";

    channel->setLimits(0, 10, nan, 1, 2, false);
    EXPECT_EQ(channel->info()->computedMinimum, 0.0);
    EXPECT_EQ(channel->info()->computedMaximum, 0.0);
}

TEST(LogChannelBase, InvalidateWithoutASourceOnlyEmptiesThePositionIndex)
{
    auto channel = kelm::makeRC<MemoryChannel>(reals({1, 2}));
    vlx::PositionIndex index = {{kelm::NumberValue::fromDouble(1), 0}};
    channel->setPositionIndex(index);
    ASSERT_TRUE(channel->hasPositionIndex());
    const auto before = channel->info();
    channel->invalidate();
    EXPECT_FALSE(channel->hasPositionIndex());
    EXPECT_EQ(channel->info(), before);
}

TEST(LogChannelBase, DefinitionTextsFallBackToTheRootSource)
{
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}));
    kelm::String first = L"x";
    kelm::String second = L"y";
    bool empty = false;
    channel->definitionTexts(first, second, empty);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(empty);

    auto information = LogChannelInfo::clone(*channel->info());
    information->messageText = L"Syntax error";
    channel->setInfo(information);
    channel->definitionTexts(first, second, empty);
    EXPECT_EQ(first, kelm::String(L"Syntax error"));
    EXPECT_EQ(second, first);
    EXPECT_FALSE(empty);
}

TEST(LogChannelBase, RequestLimitsMarksTheInformationOnceAndAsksTheSource)
{
    RecordingSource source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
    channel->requestLimits();
    EXPECT_TRUE(channel->info()->hasFlag(LogChannelInfo::LimitsRequested));
    const std::int32_t revision = channel->infoRevision();
    channel->requestLimits();
    EXPECT_EQ(channel->infoRevision(), revision);
    EXPECT_EQ(source.prioritised, 2);
    channel->computeLimits();
    EXPECT_EQ(source.cancelled, 1) << "computing drops the queued task";
}

TEST(LogChannelBase, PeakDataInstallsAdvanceTheGeneration)
{
    RecordingSource source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
    EXPECT_EQ(channel->peakGeneration(), 1);
    auto peak = std::make_unique<vlx::PeakData>();
    peak->bucketWidth = 32;
    channel->setPeakData(peak);
    EXPECT_EQ(channel->peakGeneration(), 2);
    EXPECT_EQ(channel->peakBucketWidth(), 32);
    EXPECT_EQ(peak->bucketWidth, 0) << "the caller receives the old data";
    EXPECT_EQ(source.peakChanges, 1);
    channel->clearPeakData();
    EXPECT_EQ(channel->peakBucketWidth(), 0);
}
