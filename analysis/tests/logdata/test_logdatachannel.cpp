/*
 * Exercises a log channel: how it replaces its shared information record, walks its samples for
 * limits, finds units and source bindings, and takes its lock relative to the source's lock. Tests
 * build a channel over literal samples, call one operation, then compare info() pointers and
 * infoRevision(): an equal pointer means nothing was installed, a different one means a new record
 * was. Counters in RecordingSource and RecordingHost show which notifications left the channel.
 * ChangeFixture and informationChanges() supply one table of changing operations that the copy
 * test and the lock order test both run. Where a host is used it is declared before the source
 * that points to it, so the source is destroyed first.
 */
#include "logdata/vlx_logdatachannel.h"

#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logdatasource.h"
#include "logdata/vlx_mathlayerinput.h"
#include "logdata/test_logdatafixture.h"
#include "support/inmemorylogdatasource.h"
#include "maths/language/vlx_mathinfo.h"

#include "base/kelm_exception.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

using vlx::LogChannelInfo;
using vlx::Sample;

namespace {

using test::MemoryChannel;
using test::RecordingSource;
using test::reals;

// Wraps 16 raw bytes in an otherwise default record. Taking the array by reference fixes the
// length at compile time, so a shorter buffer does not compile and the copy cannot run past its
// input.
std::shared_ptr<LogChannelInfo> withIdentifier(const std::uint8_t (&bytes)[16])
{
    auto info = std::make_shared<LogChannelInfo>();
    std::copy(std::begin(bytes), std::end(bytes), info->identifier.data());
    return info;
}

// Built straight from an information record, for tests that look at the record and not at samples.
// Reads deliver 0 samples and reset nextIndex to 0.
class NoSamples : public test::RateChannel
{
public:
    using test::RateChannel::RateChannel;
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
    // The text is "~{" followed by two uppercase hexadecimal digits for each byte in array order:
    // byte 0 gives 00, byte 10 gives 0A, byte 15 gives 0F.
    EXPECT_EQ(kelm::makeRC<NoSamples>(withIdentifier(counting))->idText(),
              kelm::String(L"~{000102030405060708090A0B0C0D0E0F"));
}

TEST(LogChannelBase, ChannelLockAfterTheSourceLockIsALockOrderViolation)
{
    test::ScopedSource<RecordingSource> source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1, 2}), &source);
    const auto before = channel->info();
    {
        // The second argument selects the exclusive hold; false, as further down, is a shared one.
        // With the exclusive lock already on this thread, setLimits must throw when it reaches for
        // the channel lock, because another thread taking the two locks the other way round could
        // deadlock with it.
        kelm::RwMutexGuard exclusive(source.rwMutex(), true);
        try {
            channel->setLimits(0, 1, 0.5, 0.5, 0, true);
            FAIL() << "no exception";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message(), kelm::String(L"Lock ordering violation"));
        }
    }
    // The same pointer proves the exception came before a new record was installed, and the zero
    // count below that the source was not told of a change that never happened.
    EXPECT_EQ(channel->info(), before);
    EXPECT_EQ(source.limitsChanges, 0);
    // A shared hold of the source's lock is not detected, and in the right order it works.
    kelm::RwMutexGuard shared(source.rwMutex(), false);
    // The lock guard works on the channel itself, which offers lock and unlock. Getting through
    // this line without an exception is the check.
    std::lock_guard lock(*channel);
}

TEST(LogChannelBase, DecimalsFollowTheFractions)
{
    struct Case { std::vector<double> values; std::int32_t decimals; };
    // The answer is the longest fraction seen: 0.5, 0.25 and 0.125 need 1, 2 and 3 decimals, so 3.
    // NaN adds nothing. 1e-10 turns the answer to -1, and a later 0.25 does not bring it back,
    // while 1e-13 is so small that it counts as a whole number and gives 0.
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
        // The estimator accumulates over its calls to add, so each case needs a new one; a -1 from
        // an earlier case would otherwise stick.
        vlx::DecimalsEstimator estimator;
        for (const double value : c.values)
            estimator.add(value);
        EXPECT_EQ(estimator.decimals(), c.decimals) << testing::PrintToString(c.values);
    }
}

TEST(LogChannelBase, ComputeLimitsStoresRangeMeanDeviationAndDecimals)
{
    test::ScopedSource<RecordingSource> source;
    // Without the NaN there are 8 values with sum 40, so the mean is 5. Their squared distances
    // add up to 32, and 32 / 8 = 4 gives a deviation of 2. Dividing by 7, as for a sample
    // estimate, would give about 2.14, so the data tells the two formulas apart.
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
    // Three ways to have nothing to measure: no samples, NaN alone, and default-constructed
    // samples. All must end in zeros, not in NaN from a division by a zero count or in the
    // starting extremes of the search.
    for (const auto& samples : {std::vector<Sample>{}, reals({std::nan(""), std::nan("")}),
                                std::vector<Sample>{Sample{}, Sample{}}}) {
        // Made without a source, so computeLimits must also cope with having nobody to cancel a
        // task at or to notify.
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
    // Closing comes before the walk here; ClosingChannel further down covers closing in the middle
    // of one. Had the walk finished, the limits would be 1.5 and a new record would be installed.
    channel->close();
    channel->computeLimits();
    EXPECT_EQ(channel->info(), before);
}

TEST(LogChannelBase, SetLimitsReplacesOnAnySingleDifference)
{
    test::ScopedSource<RecordingSource> source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
    channel->setLimits(0, 10, 5, 1, 2, true);
    ASSERT_EQ(source.limitsChanges, 1);

    // The revision goes up with each installed record, so an unchanged revision shows that the
    // equal values were dropped before any copy was installed.
    const std::int32_t revision = channel->infoRevision();
    channel->setLimits(0, 10, 5, 1, 2, true);
    EXPECT_EQ(source.limitsChanges, 1) << "the same values change nothing";
    EXPECT_EQ(channel->infoRevision(), revision);

    channel->setLimits(0, 10, 6, 1, 2, true);
    EXPECT_EQ(source.limitsChanges, 2);
    EXPECT_EQ(channel->info()->mean, 6.0);

    // The first NaN call replaces the mean 6. The second passes the same arguments, but NaN
    // compares unequal even to itself, so the record is replaced again and the count goes from 2
    // to 4.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    channel->setLimits(0, 10, nan, 1, 2, true);
    channel->setLimits(0, 10, nan, 1, 2, true);
    EXPECT_EQ(source.limitsChanges, 4) << "NaN differs from everything";

    // With the last argument false the bounds are not kept as a computed range. The computed
    // maximum shows it: it would be 10 if the flag were ignored, while the computed minimum is 0
    // either way.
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
    // The outputs start with the opposite of what is expected, so the checks show that the call
    // writes all three even when there is no message to give.
    kelm::String first = L"x";
    kelm::String second = L"y";
    bool empty = false;
    channel->definitionTexts(first, second, empty);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(empty);

    // An installed record is shared with whoever called info(), so a change is made on a clone
    // that is then installed, never by writing to the current record.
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
    test::ScopedSource<RecordingSource> source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
    channel->requestLimits();
    EXPECT_TRUE(channel->info()->hasFlag(LogChannelInfo::LimitsRequested));
    // The second request finds the flag already set and installs nothing, yet still asks the
    // source: the revision stays while prioritised reaches 2. Skipping the second call to the
    // source would lose a repeated wish for priority.
    const std::int32_t revision = channel->infoRevision();
    channel->requestLimits();
    EXPECT_EQ(channel->infoRevision(), revision);
    EXPECT_EQ(source.prioritised, 2);
    channel->computeLimits();
    EXPECT_EQ(source.cancelled, 1) << "computing drops the queued task";
}

TEST(LogChannelBase, PeakDataInstallsAdvanceTheGeneration)
{
    test::ScopedSource<RecordingSource> source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
    // The generation starts at 1, not 0. The lock order test further down relies on this value to
    // show that no peak data was installed.
    EXPECT_EQ(channel->peakGeneration(), 1);
    auto peak = std::make_unique<vlx::PeakData>();
    peak->bucketWidth = 32;
    // The call exchanges the caller's data with the channel's. The pointer is dereferenced
    // afterwards, so the channel must hand back a real object even on the first install; here it
    // is the initial one with bucket width 0.
    channel->setPeakData(peak);
    EXPECT_EQ(channel->peakGeneration(), 2);
    EXPECT_EQ(channel->peakBucketWidth(), 32);
    EXPECT_EQ(peak->bucketWidth, 0) << "the caller receives the old data";
    EXPECT_EQ(source.peakChanges, 1);
    channel->clearPeakData();
    EXPECT_EQ(channel->peakBucketWidth(), 0);
}

namespace {

// A host that counts the units notifications and hands out a maths information.
class RecordingHost : public vlx::LogDataSourceHost
{
public:
    // Detaching has to happen in this destructor. Once the base destructor runs, the members below
    // are gone and virtual calls no longer reach the overrides of this class.
    ~RecordingHost() override { detachSources(); }
    kelm::RCPtr<vlx::MathInfo> getMathInfo() override { return mathInfo; }
    kelm::RCPtr<vlx::MathInfo> cachedMathInfo() override { return mathInfo; }
    void collectLogFiles(std::vector<vlx::LogFile*>&) override {}
    kelm::Signal<>& mathInfoChanged() override { return m_changed; }
    void requestMathsRecompute() override {}
    void notifyChannelChanged(vlx::LogChannel*) override {}
    // Appends without a lock, so this host suits tests in which notifications come from one
    // thread.
    void notifyBaseUnitsChanged(vlx::LogChannel* channel) override { unitsChanged.push_back(channel); }
    void notifyLimitsChanged(vlx::LogChannel*) override {}
    void notifyPeakDataChanged(vlx::LogChannel*) override {}
    kelm::RCPtr<vlx::LogDataLapInfo> lapInfo() override { return nullptr; }
    kelm::String filePath() override { return {}; }

    // Null until a test sets it, and both getters hand it out as it is. Channels therefore meet a
    // host that has no maths information, which is one of the cases under test.
    kelm::RCPtr<vlx::MathInfo> mathInfo;
    // Borrowed pointers in order of notification, compared by address. They do not keep the
    // channels alive.
    std::vector<vlx::LogChannel*> unitsChanged;

private:
    kelm::Signal<> m_changed;
};

// Sets the OwnRate flag together with the rate and the count. The rest stays at its default, and
// callers add what they need, as the sparse cases do with a script.
std::shared_ptr<LogChannelInfo> infoWithRate(vlx::RateSpec rate, std::int64_t count)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate;
    info->rate = rate;
    info->sampleCount = count;
    return info;
}

// In nanoseconds, as it is passed to RateSpec::fromNanoseconds.
constexpr std::int64_t Interval = 1000;

} // namespace

TEST(LogChannelBase, BaseSlotsAnswerTheirDefaultsAndChangeNothing)
{
    test::ScopedSource<RecordingSource> source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1, 2}), &source);
    const auto before = channel->info();
    const std::int32_t revision = channel->infoRevision();

    EXPECT_FALSE(channel->onNameChanged(L"Speed"));
    EXPECT_EQ(channel->compiledRevision(), 0u);
    EXPECT_FALSE(channel->isStale());
    EXPECT_FALSE(channel->needsRefresh());
    const vlx::MathParseResult status = channel->compile();
    EXPECT_TRUE(status.ok);
    // The list already holds the channel itself. A size of 1 afterwards shows that a plain channel
    // adds no dependencies, not even a second entry for itself.
    std::vector<kelm::RCPtr<vlx::LogChannel>> dependencies{channel};
    channel->collectDependencies(dependencies);
    EXPECT_EQ(dependencies.size(), 1u);

    channel->notifyChanged();
    channel->refreshMathInfo();
    channel->setMathInfo(kelm::makeRC<vlx::MathInfo>());
    channel->resetEvaluation();
    // A layer input made from a null pointer and an arbitrary revision: the base slot must accept
    // both and leave no trace in the information.
    channel->setInputs({vlx::makeLayerInput(nullptr)}, 7);
    channel->clearInputs();
    EXPECT_EQ(channel->info(), before);
    EXPECT_EQ(channel->infoRevision(), revision);
    // The counters start at zero and count upwards, so one sum of zero proves that none of them
    // moved.
    EXPECT_EQ(source.limitsChanges + source.peakChanges + source.queued + source.prioritised + source.cancelled, 0);
}

TEST(LogChannelBase, IndexAtTimeHelperAnswersMinusOneWhenTheSlotGivesNone)
{
    // No samples: the slot answers false.
    auto empty = kelm::makeRC<MemoryChannel>(std::vector<Sample>{});
    // An arbitrary start value that is no valid answer here, so a write by the slot would show.
    // The one-argument form then turns the false answer into -1.
    std::int64_t index = 42;
    EXPECT_FALSE(empty->indexAtTime(5, index));
    EXPECT_EQ(index, 42) << "a false answer leaves the index alone";
    EXPECT_EQ(empty->indexAtTime(std::int64_t{5}), -1);

    // MemoryChannel has a sample every 1000 ns; its rate answers clamp into the samples.
    const kelm::RCPtr<vlx::LogChannel> channel = kelm::makeRC<MemoryChannel>(reals({1, 2, 3}));
    struct Case { std::int64_t time; std::int64_t index; };
    // 1999 / 1000 truncates to sample 1 and 2000 reaches sample 2. -5000 is held at the first
    // sample and 99000 at the last, index 2.
    for (const Case c : {Case{-5000, 0}, Case{0, 0}, Case{1999, 1}, Case{2000, 2}, Case{99000, 2}})
        EXPECT_EQ(channel->indexAtTime(c.time), c.index) << c.time;
}

TEST(NullChannel, SlotsFollowTheIntervalAndTheCount)
{
    auto channel = kelm::makeRC<vlx::NullChannel>(infoWithRate(vlx::RateSpec::fromNanoseconds(Interval), 10));
    struct Case { std::int64_t time; bool found; std::int64_t index; };
    // Truncated toward zero: less than one interval before the start is sample 0.
    const Case cases[] = {
        {-Interval, false, 0}, {-Interval / 2, true, 0}, {0, true, 0},
        {9 * Interval + 999, true, 9}, {10 * Interval, false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t index = 0;
        EXPECT_EQ(channel->indexAtTime(c.time, index), c.found) << c.time;
        if (c.found) {
            EXPECT_EQ(index, c.index) << c.time;
        }
    }
    EXPECT_EQ(channel->timeAtIndex(4), 4 * Interval);
    // Count times interval: 10000, one interval past the time of the last sample at index 9.
    EXPECT_EQ(channel->duration(), 10 * Interval);
    EXPECT_TRUE(channel->hasSamples());
    EXPECT_FALSE(channel->isComputed());
    EXPECT_FALSE(channel->onChannelChanged(channel.get()));
    // Both start at 5 so that the zeros below prove the call wrote them. It answers true although
    // the window it gives is empty.
    std::int64_t first = 5;
    std::int64_t last = 5;
    EXPECT_TRUE(channel->timeWindow(first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);

    // A rate without an interval gives no index; an empty one no samples.
    auto timeless = kelm::makeRC<vlx::NullChannel>(infoWithRate(vlx::RateSpec{vlx::RateSpec::Constant, 0, 1}, 3));
    std::int64_t index = 0;
    EXPECT_FALSE(timeless->indexAtTime(0, index));
    EXPECT_FALSE(kelm::makeRC<vlx::NullChannel>(infoWithRate(vlx::RateSpec::fromNanoseconds(Interval), 0))
                     ->hasSamples());
}

TEST(LogChannelBase, InformationQueriesReadTheCurrentInformation)
{
    struct Case { vlx::RateSpec rate; std::int64_t count; bool sparse; };
    // A constant rate needs both an interval and at least two samples to count as not sparse: one
    // sample is sparse, and so are 100 samples without an interval. A variable rate is not sparse
    // even with a single sample.
    const Case cases[] = {
        {vlx::RateSpec::fromNanoseconds(Interval), 2, false},
        {vlx::RateSpec::fromNanoseconds(Interval), 1, true},
        {vlx::RateSpec{vlx::RateSpec::Constant, 0, 1}, 100, true},
        {vlx::RateSpec{vlx::RateSpec::Variable, 0, 1}, 1, false},
    };
    for (const Case& c : cases) {
        auto information = infoWithRate(c.rate, c.count);
        information->script = L"'a' * 2";
        auto channel = kelm::makeRC<NoSamples>(information);
        EXPECT_EQ(channel->isSparse(), c.sparse) << static_cast<int>(c.rate.kind) << " " << c.count;
        EXPECT_EQ(channel->rateSpec().kind, c.rate.kind);
        EXPECT_EQ(channel->expression(), kelm::String(L"'a' * 2"));
    }
}

TEST(LogChannelBase, UnitSystemIsTheSourcesMathsUnitsElseOneDefault)
{
    auto alone = kelm::makeRC<MemoryChannel>(reals({1}));
    // Compared by pointer from here on: the point is that channels share one default object, not
    // that they hold equal units.
    const auto defaults = alone->unitSystem();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(kelm::makeRC<MemoryChannel>(reals({2}))->unitSystem(), defaults) << "one shared default";

    RecordingHost host;
    test::ScopedSource<RecordingSource> source(&host);
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
    EXPECT_EQ(channel->unitSystem(), defaults) << "a host without maths information";
    // Units are looked up through host, maths information and units model in turn. The test fills
    // in one link at a time, and until the last is there the channel must fall back to the default
    // instead of following a null pointer.
    host.mathInfo = kelm::makeRC<vlx::MathInfo>();
    EXPECT_EQ(channel->unitSystem(), defaults) << "maths information without units";
    const auto own = std::make_shared<const kelm::units::UnitsModel>();
    host.mathInfo->setUnits(own);
    EXPECT_EQ(channel->unitSystem(), own);
}

TEST(LogChannelBase, CursorsConvertThroughTheChannelsUnitSystem)
{
    const kelm::units::UnitID kmh(kelm::String(L"km/h"), kelm::String(L"speed"));
    const kelm::units::UnitID ms(kelm::String(L"m/s"), kelm::String(L"speed"));
    RecordingHost host;
    test::ScopedSource<RecordingSource> source(&host);
    auto channel = kelm::makeRC<MemoryChannel>(reals({36}), &source);
    // Gives the channel a unit to convert from. The result is asserted because without a unit the
    // scales below would say nothing about the unit system.
    ASSERT_TRUE(channel->setUnitsIfMissing(kmh));

    // The built-in units know both.
    vlx::ChannelSampleCursor builtIn(channel);
    builtIn.convertTo(ms);
    // 36 km/h is 10 m/s, so the factor is 1 / 3.6, about 0.278.
    EXPECT_NEAR(builtIn.scale(), 1 / 3.6, 1e-12);

    // A source whose maths units know no speed leaves the values as they are.
    host.mathInfo = kelm::makeRC<vlx::MathInfo>();
    host.mathInfo->setUnits(std::make_shared<const kelm::units::UnitsModel>());
    vlx::ChannelSampleCursor sourceUnits(channel);
    sourceUnits.convertTo(ms);
    // A scale of 1 and an offset of 0 leave the stored 36 as it is. This also shows that the
    // source's own units replace the built-in ones completely: the cursor does not go back to the
    // default model for a unit that the source lacks.
    EXPECT_EQ(sourceUnits.scale(), 1.0);
    EXPECT_EQ(sourceUnits.offset(), 0.0);
}

TEST(LogChannelBase, AdoptedUnitsFillOnlyMissingUnitsOnACopy)
{
    RecordingHost host;
    test::ScopedSource<RecordingSource> source(&host);
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
    const kelm::units::UnitID speed(kelm::String(L"km/h"), kelm::String(L"speed"));
    const auto before = channel->info();
    const std::int32_t revision = channel->infoRevision();

    EXPECT_TRUE(channel->adoptUnits(speed));
    // Adopted units go into unitsOverride, and effectiveUnits picks them up from there. The
    // channel's own units field stays free for units that really belong to it.
    EXPECT_EQ(channel->info()->unitsOverride, speed);
    EXPECT_EQ(channel->info()->effectiveUnits(), speed);
    EXPECT_EQ(channel->infoRevision(), revision + 1);
    EXPECT_TRUE(before->unitsOverride.isEmpty()) << "a reader of the old information sees it unchanged";
    // Comparing the whole list checks at once that there was one notification and that it named
    // this channel.
    EXPECT_EQ(host.unitsChanged, (std::vector<vlx::LogChannel*>{channel.get()}));

    // Units are shown now: nothing more is adopted, nobody is told.
    EXPECT_FALSE(channel->adoptUnits(kelm::units::UnitID(kelm::String(L"m/s"), kelm::String(L"speed"))));
    EXPECT_EQ(channel->info()->unitsOverride, speed);
    EXPECT_EQ(host.unitsChanged.size(), 1u);

    // A channel with units of its own, or only a quantity, keeps them.
    for (const auto& own : {kelm::units::UnitID(kelm::String(L"rpm"), kelm::String()),
                            kelm::units::UnitID(kelm::String(), kelm::String(L"speed"))}) {
        auto other = kelm::makeRC<MemoryChannel>(reals({1}), &source);
        auto information = LogChannelInfo::clone(*other->info());
        information->units = own;
        other->setInfo(information);
        EXPECT_FALSE(other->setUnitsIfMissing(speed));
        // The pointer is the very record passed to setInfo: setInfo installs what it is given
        // without copying, and the refused call installs nothing on top.
        EXPECT_EQ(other->info(), information);
    }

    // Without a source the units change, and nobody is told.
    auto alone = kelm::makeRC<MemoryChannel>(reals({1}));
    EXPECT_TRUE(alone->adoptUnits(speed));
    EXPECT_EQ(host.unitsChanged.size(), 1u);
}

TEST(LogChannelBase, MarkAsDistanceInstallsAFlaggedCopy)
{
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}));
    const auto before = channel->info();
    channel->markAsDistance();
    EXPECT_TRUE(channel->info()->hasFlag(LogChannelInfo::Distance));
    EXPECT_FALSE(before->hasFlag(LogChannelInfo::Distance)) << "the old information is not changed";
    EXPECT_EQ(channel->info()->name, before->name);
    // A new channel starts at revision 0, so 1 means a single install.
    EXPECT_EQ(channel->infoRevision(), 1);
}

TEST(LogChannelBase, BoundSourceFollowsTheSourceChannelsInformation)
{
    auto sourceChannel = kelm::makeRC<MemoryChannel>(reals({1}), nullptr, L"Raw");
    auto derivedInfo = std::make_shared<LogChannelInfo>();
    derivedInfo->name = L"Scaled";
    derivedInfo->setSourceChannel(sourceChannel->info());
    auto derived = kelm::makeRC<NoSamples>(derivedInfo);

    // Replaces the fixed link to one record by a binding to the channel, which needs a new record
    // for the derived channel. From then on its sourceChannel() follows whatever information the
    // source channel currently has.
    derived->bindSource(*sourceChannel);
    EXPECT_NE(derived->info(), derivedInfo);
    EXPECT_EQ(derived->infoRevision(), 1);

    // The source channel gets a new information: the bound copy reads that one, the old
    // record still its old link (held here, as the source's state holds it).
    const auto original = sourceChannel->info();
    auto renamed = LogChannelInfo::clone(*sourceChannel->info());
    renamed->name = L"Raw 2";
    sourceChannel->setInfo(renamed);
    ASSERT_NE(derived->info()->sourceChannel(), nullptr);
    EXPECT_EQ(derived->info()->sourceChannel()->name, kelm::String(L"Raw 2"));
    ASSERT_NE(derivedInfo->sourceChannel(), nullptr);
    EXPECT_EQ(derivedInfo->sourceChannel()->name, kelm::String(L"Raw"));

    // A channel of another identifier is refused and nothing is installed.
    auto stranger = kelm::makeRC<MemoryChannel>(reals({1}), nullptr, L"Other");
    // Keeps the record from the valid binding, so that the refused one can be shown to have left
    // both the pointer and the revision alone.
    const auto bound = derived->info();
    EXPECT_THROW(derived->bindSource(*stranger), kelm::Exception);
    EXPECT_EQ(derived->info(), bound);
    EXPECT_EQ(derived->infoRevision(), 1);
}

TEST(LogChannelBase, ComputeLimitsWalksEveryBlockInTypedOrder)
{
    struct Case { const char* what; std::vector<Sample> samples; double low; double high; std::int32_t decimals; };
    // The extremes sit at 9000 and 5000, far from the start, and all other values are 1. A walk
    // that stopped early, or started its extremes anew for each block, would report the wrong
    // range.
    std::vector<Sample> long_(10000, Sample::real(1.0));
    long_[9000] = Sample::real(-3.0);
    long_[5000] = Sample::real(1000.0);
    long_[4096] = Sample::real(std::nan(""));
    const std::vector<Case> cases = {
        {"extremes in later blocks", long_, -3.0, 1000.0, 0},
        {"fractions", reals({0.5, 0.25, 0.125}), 0.125, 0.5, 3},
        {"a tiny value", reals({1, 1e-10}), 1e-10, 1.0, -1},
        {"mixed types",
         {Sample::unsignedInteger(5), Sample::signedInteger(-7), Sample::real32(2.5f), Sample::real(-6.5)},
         -7.0, 5.0, 1},
        {"whole numbers", reals({3, -2, 8}), -2.0, 8.0, 0},
    };
    for (const Case& c : cases) {
        auto channel = kelm::makeRC<MemoryChannel>(c.samples);
        channel->computeLimits();
        const auto info = channel->info();
        EXPECT_EQ(info->minimum, c.low) << c.what;
        EXPECT_EQ(info->maximum, c.high) << c.what;
        EXPECT_EQ(info->computedMinimum, c.low) << c.what;
        EXPECT_EQ(info->decimals, c.decimals) << c.what;
        // The mean of the valid samples, against a plain sum.
        double sum = 0.0;
        int n = 0;
        for (const Sample& sample : c.samples)
            if (!std::isnan(sample.toDouble())) {
                sum += sample.toDouble();
                ++n;
            }
        // Each case has at least two valid samples, so n is not zero. The tolerance allows for
        // rounding when the channel adds up in another way than this plain loop.
        EXPECT_NEAR(info->mean, sum / n, 1e-9) << c.what;
    }
}

TEST(LogChannelBase, ComputeLimitsConvertsTheRangeButNotTheMean)
{
    // Engineering value = 2 × stored + 3; without a valid sample the range is {offset, offset}.
    for (const auto& [samples, low, high, mean] :
         {std::tuple{reals({1, 2}), 5.0, 7.0, 1.5}, std::tuple{reals({std::nan("")}), 3.0, 3.0, 0.0}}) {
        auto channel = kelm::makeRC<MemoryChannel>(samples);
        auto information = LogChannelInfo::clone(*channel->info());
        information->scale = 2.0;
        information->offset = 3.0;
        channel->setInfo(information);
        channel->computeLimits();
        EXPECT_EQ(channel->info()->minimum, low);
        EXPECT_EQ(channel->info()->maximum, high);
        // The mean stays in stored units: (1 + 2) / 2 = 1.5, where a converted mean would be 6.
        // Whoever shows it next to the range has to convert it.
        EXPECT_EQ(channel->info()->mean, mean);
    }
}

TEST(LogChannelBase, ComputeLimitsTakesOnlyTheSamplesAChannelDelivers)
{
    // The information promises 10 000 samples; the channel delivers the first 5 000.
    std::vector<Sample> samples(5000, Sample::real(2.0));
    // Puts the maximum in the last delivered sample. The mean must be 10006 / 5000 = 2.0012;
    // dividing by the promised 10000 would give about half of that.
    samples[4999] = Sample::real(8.0);
    auto channel = kelm::makeRC<MemoryChannel>(samples);
    auto information = LogChannelInfo::clone(*channel->info());
    information->sampleCount = 10000;
    channel->setInfo(information);
    channel->computeLimits();
    EXPECT_EQ(channel->info()->minimum, 2.0);
    EXPECT_EQ(channel->info()->maximum, 8.0);
    EXPECT_DOUBLE_EQ(channel->info()->mean, (4999 * 2.0 + 8.0) / 5000);
}

TEST(LogChannelBase, BindingOutlivesTheSourceChannelsReplacedInformation)
{
    // Nobody but the source channel holds its information: replacing it (as every limits
    // result or units change does) ends the old record, and the binding must stay.
    auto sourceChannel = kelm::makeRC<MemoryChannel>(reals({1, 2}), nullptr, L"Raw");
    // The lambda keeps the derived record local, so after it returns no variable of the test holds
    // that record or the source's, and the binding cannot survive by accident.
    auto derived = [&] {
        auto information = std::make_shared<LogChannelInfo>();
        information->name = L"Scaled";
        information->setSourceChannel(sourceChannel->info());
        return kelm::makeRC<NoSamples>(information);
    }();
    derived->bindSource(*sourceChannel);

    // Two replacements in a row: the record that was bound is gone, and so is the one that came
    // after it.
    sourceChannel->setLimits(1, 2, 1.5, 0.5, 0, true);
    sourceChannel->markAsDistance();
    const auto bound = derived->info()->sourceChannel();
    ASSERT_NE(bound, nullptr) << "the binding disappeared with the old information";
    EXPECT_EQ(bound, sourceChannel->info());
    EXPECT_EQ(bound->computedMaximum, 2.0);
    EXPECT_EQ(derived->info()->rootSource(), sourceChannel->info());

    // Copies the derived channel makes of its own information keep the binding too.
    derived->setLimits(0, 4, 2, 1, 0, true);
    EXPECT_EQ(derived->info()->sourceChannel(), sourceChannel->info());
}

namespace {

// A channel of a source with a host, derived from a raw channel it is not bound to yet: every
// change of the information can be tried on it.
struct ChangeFixture
{
    // Links the channel to raw's first record and then moves raw on to a renamed one. That gap is
    // what gives bindSource something to change.
    ChangeFixture()
    {
        auto information = LogChannelInfo::clone(*channel->info());
        information->setSourceChannel(linked);
        channel->setInfo(information);
        // The raw channel moved on since: binding shows its current information.
        auto renamed = LogChannelInfo::clone(*linked);
        renamed->name = L"Raw 2";
        raw->setInfo(renamed);
        // Read last, because installing the linked record above has already raised the revision.
        revision = channel->infoRevision();
    }

    RecordingHost host;
    test::ScopedSource<RecordingSource> source{&host};
    kelm::RCPtr<MemoryChannel> raw = kelm::makeRC<MemoryChannel>(reals({1}), nullptr, L"Raw");
    // Keeps raw's first record alive after raw has moved on, so the channel's old link still
    // resolves and can be compared before and after a change.
    std::shared_ptr<LogChannelInfo> linked = raw->info();
    kelm::RCPtr<MemoryChannel> channel = kelm::makeRC<MemoryChannel>(reals({1, 2, 3}), &source);
    std::int32_t revision = 0;
};

// What the changes below touch of an information record.
auto changeableFields(const LogChannelInfo& info)
{
    return std::tuple(info.flags, info.unitsOverride.toString(), info.minimum, info.maximum, info.computedMinimum,
                      info.computedMaximum, info.mean, info.deviation, info.decimals, info.sourceChannel());
}

// One named operation that can be applied to a fresh fixture. The name goes into the failure
// trace.
struct InfoChange
{
    const char* what;
    std::function<void(ChangeFixture&)> apply;
};

// Each entry, run on a new ChangeFixture, must change one of the values in changeableFields and
// install exactly one record; a new entry has to meet both conditions. The units are captured by
// value because the functions outlive this call.
std::vector<InfoChange> informationChanges()
{
    const kelm::units::UnitID speed(kelm::String(L"km/h"), kelm::String(L"speed"));
    return {
        {"setLimits", [](ChangeFixture& f) { f.channel->setLimits(1, 3, 2, 1, 0, true); }},
        {"requestLimits", [](ChangeFixture& f) { f.channel->requestLimits(); }},
        {"markAsDistance", [](ChangeFixture& f) { f.channel->markAsDistance(); }},
        {"setUnitsIfMissing", [speed](ChangeFixture& f) { f.channel->setUnitsIfMissing(speed); }},
        {"adoptUnits", [speed](ChangeFixture& f) { f.channel->adoptUnits(speed); }},
        {"bindSource", [](ChangeFixture& f) { f.channel->bindSource(*f.raw); }},
        {"computeLimits", [](ChangeFixture& f) { f.channel->computeLimits(); }},
    };
}

} // namespace

TEST(LogChannelBase, EveryInformationChangeInstallsACopyAndLeavesReadersTheirOwn)
{
    for (const InfoChange& change : informationChanges()) {
        SCOPED_TRACE(change.what);
        // A fresh fixture for each change. On a shared one adoptUnits would find the units that
        // setUnitsIfMissing had just filled in and would do nothing.
        ChangeFixture f;
        const auto before = f.channel->info();
        const auto fields = changeableFields(*before);
        change.apply(f);
        const auto after = f.channel->info();
        EXPECT_NE(after, before) << "changed in place";
        EXPECT_NE(changeableFields(*after), fields) << "nothing changed";
        EXPECT_EQ(changeableFields(*before), fields) << "a reader's information changed under it";
        // Exactly one install: a change carried out in two steps would let readers see a
        // half-changed record in between.
        EXPECT_EQ(f.channel->infoRevision(), f.revision + 1);
        EXPECT_EQ(after->identifier, before->identifier);
        EXPECT_EQ(after->name, before->name);
    }
}

TEST(LogChannelBase, EveryChannelLockUnderTheSourcesExclusiveLockThrowsAndChangesNothing)
{
    // Extends the shared list with operations that touch channel state outside the information
    // record. They cannot go into informationChanges(), because the copy test expects a new record
    // from each entry there.
    std::vector<InfoChange> operations = informationChanges();
    operations.push_back({"setPeakData", [](ChangeFixture& f) {
        auto peak = std::make_unique<vlx::PeakData>();
        peak->bucketWidth = 16;
        f.channel->setPeakData(peak);
    }});
    operations.push_back({"setPositionIndex", [](ChangeFixture& f) {
        vlx::PositionIndex index = {{kelm::NumberValue::fromDouble(1), 0}};
        f.channel->setPositionIndex(index);
    }});
    operations.push_back({"positionHint", [](ChangeFixture& f) {
        f.channel->positionHint(kelm::NumberValue::fromDouble(1));
    }});
    for (const InfoChange& operation : operations) {
        SCOPED_TRACE(operation.what);
        ChangeFixture f;
        const auto before = f.channel->info();
        {
            kelm::RwMutexGuard exclusive(f.source.rwMutex(), true);
            try {
                operation.apply(f);
                // Records the failure without leaving the test, so the remaining operations are
                // still tried.
                ADD_FAILURE() << "no exception";
            } catch (const kelm::Exception& error) {
                EXPECT_EQ(error.message(), kelm::String(L"Lock ordering violation"));
            }
        }
        EXPECT_EQ(f.channel->info(), before);
        EXPECT_EQ(f.channel->infoRevision(), f.revision);
        EXPECT_EQ(f.channel->peakGeneration(), 1);
        EXPECT_EQ(f.channel->peakBucketWidth(), 0);
        EXPECT_FALSE(f.channel->hasPositionIndex());
        // The cancelled counter is left out of the sum, since computeLimits drops the queued task
        // even where it ends up storing nothing.
        EXPECT_EQ(f.source.limitsChanges + f.source.peakChanges + f.source.prioritised + f.source.queued, 0);
        EXPECT_TRUE(f.host.unitsChanged.empty());
        // The lock was left as it was found: the channel takes its lock again at once.
        f.channel->lockChannel();
        f.channel->unlockChannel();
    }
}

TEST(LogChannelBaseThread, AnotherThreadsExclusiveHoldIsNoLockOrderViolation)
{
    test::ScopedSource<RecordingSource> source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1, 2}), &source);
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool done = false;
    std::thread writer([&] {
        // The source's lock is taken before held is set, so whoever sees held knows that the lock
        // is taken. Waiting on the condition gives up the mutex but not the source's lock.
        kelm::RwMutexGuard exclusive(source.rwMutex(), true);
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    // Runs while the other thread surely has the exclusive lock. The call must neither throw nor
    // wait for that lock: the writer lets go after done is set below, so waiting here would hang
    // the test.
    EXPECT_NO_THROW(channel->setLimits(0, 1, 0.5, 0.5, 0, true));
    EXPECT_EQ(source.limitsChanges, 1);
    {
        // Setting done under the mutex keeps the writer from testing its condition, missing the
        // notification and then sleeping for good.
        const std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    writer.join();
}

TEST(LogChannelBaseThread, ReadersKeepAWholeInformationWhileItIsReplaced)
{
    // A reader's record never changes under it, and every record it sees is one that was
    // installed whole: its mean is always its minimum plus one.
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto info = channel->info();
                const double minimum = info->minimum;
                const double mean = info->mean;
                // The record a channel starts with has both values at 0 and so breaks the rule;
                // the second half lets it pass for readers that start before the first setLimits.
                if (mean != minimum + 1 && !(minimum == 0 && mean == 0))
                    ++torn;
                // Reads the same record a second time. A difference would mean that it was written
                // in place while this reader held it.
                if (info->minimum != minimum || info->mean != mean)
                    ++torn;
            }
        });
    for (int i = 1; i <= 2000; ++i)
        channel->setLimits(i, i + 2, i + 1, 1, 0, true);
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
    // The values differ in each round, so none of the 2000 calls is dropped as unchanged.
    EXPECT_EQ(channel->infoRevision(), 2000);
}

TEST(LogChannelBase, SetLimitsReplacesTheRecordOnEachSingleDifference)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; double low, high, mean, deviation; std::int32_t decimals; bool computed; bool replaced; };
    // The cases vary one argument at a time from the starting values 0, 10, 5, 1, 2, true, so a
    // comparison that forgets a field fails under that field's name.
    const Case cases[] = {
        {"the same values", 0, 10, 5, 1, 2, true, false},
        {"the lower bound", -1, 10, 5, 1, 2, true, true},
        {"the upper bound", 0, 11, 5, 1, 2, true, true},
        {"the mean", 0, 10, 6, 1, 2, true, true},
        {"the deviation", 0, 10, 5, 2, 2, true, true},
        {"the decimals", 0, 10, 5, 1, 3, true, true},
        {"the computed range only", 0, 10, 5, 1, 2, false, true},
        {"a NaN bound", nan, 10, 5, 1, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedSource<RecordingSource> source;
        auto channel = kelm::makeRC<MemoryChannel>(reals({1}), &source);
        channel->setLimits(0, 10, 5, 1, 2, true);
        const auto before = channel->info();
        // Storing the starting values already counted once, so the counter is reset to count the
        // second call alone.
        source.limitsChanges = 0;
        channel->setLimits(c.low, c.high, c.mean, c.deviation, c.decimals, c.computed);
        EXPECT_EQ(source.limitsChanges, c.replaced ? 1 : 0);
        EXPECT_EQ(channel->info() != before, c.replaced);
        if (!c.replaced)
            continue;
        const auto info = channel->info();
        // NaN cannot be checked with an equality test, so the lower bound is compared by whether
        // it is NaN.
        EXPECT_EQ(std::isnan(info->minimum), std::isnan(c.low));
        EXPECT_EQ(info->maximum, c.high);
        EXPECT_EQ(info->mean, c.mean);
        EXPECT_EQ(info->deviation, c.deviation);
        EXPECT_EQ(info->decimals, c.decimals);
        EXPECT_EQ(info->computedMaximum, c.computed ? c.high : 0.0);
        // A new record starts with the stamp at -1 and does not take over a stamp from the record
        // it replaces.
        EXPECT_EQ(info->limitsStamp().load(), -1);
    }
}

namespace {

// Closes itself when a read starts at or after a sample: a channel that leaves its source
// while its limits are walked.
class ClosingChannel : public MemoryChannel
{
public:
    ClosingChannel(std::vector<Sample> samples, std::int64_t closeAt)
        : MemoryChannel(std::move(samples)), m_closeAt(closeAt)
    {
    }
    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        // The block is still delivered after closing, so the walk gets good data and has to notice
        // the closed state by itself. With a limit of 4096 the read at 0 passes, and the first
        // read starting at 4096 or later closes the channel.
        if (block.startIndex >= m_closeAt)
            close();
        return MemoryChannel::readSamples(block, nextIndex);
    }

private:
    // A sample index, compared with the start of a block and not with the samples inside it.
    std::int64_t m_closeAt;
};

// Works on a clone, so a record that is already installed keeps its flags. Clearing comes last: a
// bit given in both masks ends up cleared.
std::shared_ptr<LogChannelInfo> withFlags(const LogChannelInfo& info, std::uint32_t set, std::uint32_t cleared)
{
    auto copy = LogChannelInfo::clone(info);
    copy->flags = (copy->flags | set) & ~cleared;
    return copy;
}

} // namespace

TEST(LogChannelBase, ComputeLimitsEdgeCases)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case { const char* what; std::vector<Sample> samples; double low, high, mean, deviation; std::int32_t decimals; };
    // The largest unsigned 64-bit value is 2^64 - 1, which rounds to 2^64 as a double; with 0
    // beside it the mean and the deviation are both 2^63. In the last case -3 must stay below an
    // unsigned 3, which a comparison converted to unsigned would get wrong.
    const std::vector<Case> cases = {
        {"one sample", reals({2.5}), 2.5, 2.5, 2.5, 0, 1},
        {"a constant channel", std::vector<Sample>(9000, Sample::real(-7)), -7, -7, -7, 0, 0},
        {"NaN and empty samples around one value", {Sample::real(nan), Sample{}, Sample::real(4), Sample{}}, 4, 4, 4, 0, 0},
        {"the largest unsigned value", {Sample::unsignedInteger(~std::uint64_t{0}), Sample::unsignedInteger(0)},
         0, 18446744073709551616.0, 9223372036854775808.0, 9223372036854775808.0, 0},
        {"signed and unsigned integers", {Sample::signedInteger(-3), Sample::unsignedInteger(3)}, -3, 3, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto channel = kelm::makeRC<MemoryChannel>(c.samples);
        channel->computeLimits();
        const auto info = channel->info();
        EXPECT_EQ(info->minimum, c.low);
        EXPECT_EQ(info->maximum, c.high);
        EXPECT_EQ(info->computedMinimum, c.low);
        EXPECT_EQ(info->computedMaximum, c.high);
        EXPECT_DOUBLE_EQ(info->mean, c.mean);
        EXPECT_DOUBLE_EQ(info->deviation, c.deviation);
        EXPECT_EQ(info->decimals, c.decimals);
    }

    // Infinities are values: they bound the range.
    auto infinite = kelm::makeRC<MemoryChannel>(reals({1, inf, -inf, 3}));
    // The mean and the deviation are not checked, since adding inf and -inf gives NaN.
    infinite->computeLimits();
    EXPECT_EQ(infinite->info()->minimum, -inf);
    EXPECT_EQ(infinite->info()->maximum, inf);
}

TEST(LogChannelBase, ComputeLimitsOnlyForAnAutoRangedChannelWithoutAValidRange)
{
    test::ScopedSource<RecordingSource> source;
    // Not auto-ranged: the queued task is dropped all the same, nothing is computed.
    auto fixedRange = kelm::makeRC<MemoryChannel>(reals({1, 5}), &source);
    // Clears AutoRange and sets nothing, which makes the range one that computeLimits must leave
    // alone.
    fixedRange->setInfo(withFlags(*fixedRange->info(), 0, LogChannelInfo::AutoRange));
    const auto before = fixedRange->info();
    fixedRange->computeLimits();
    EXPECT_EQ(fixedRange->info(), before);
    EXPECT_EQ(source.cancelled, 1);
    EXPECT_EQ(source.limitsChanges, 0);

    // A constant channel's range is no valid range: it is walked again, and its values are
    // the same, so nothing is replaced.
    auto constant = kelm::makeRC<MemoryChannel>(reals({4, 4}), &source);
    constant->computeLimits();
    EXPECT_EQ(source.limitsChanges, 1);
    const auto computed = constant->info();
    // Minimum and maximum are both 4, so the walk runs again and ends in setLimits with equal
    // values, which keeps the record and stays silent.
    constant->computeLimits();
    EXPECT_EQ(constant->info(), computed);
    EXPECT_EQ(source.limitsChanges, 1);
}

TEST(LogChannelBase, ComputeLimitsOrdersAConvertedRange)
{
    // Engineering value = -2 × stored + 1: the largest stored value gives the lower bound.
    auto channel = kelm::makeRC<MemoryChannel>(reals({1, 3}));
    auto information = LogChannelInfo::clone(*channel->info());
    information->scale = -2.0;
    information->offset = 1.0;
    channel->setInfo(information);
    channel->computeLimits();
    // Stored 1 becomes -1 and stored 3 becomes -5, so the bounds have to change places after the
    // conversion. The mean stays at the stored 2.
    EXPECT_EQ(channel->info()->minimum, -5.0);
    EXPECT_EQ(channel->info()->maximum, -1.0);
    EXPECT_EQ(channel->info()->mean, 2.0);
}

TEST(LogChannelBase, ClosedWhileItsLimitsAreWalkedStoresNothing)
{
    test::ScopedSource<RecordingSource> source;
    for (const std::int64_t closeAt : {std::int64_t{4096}, std::int64_t{8192}}) {
        SCOPED_TRACE(closeAt);
        std::vector<Sample> samples(20000, Sample::real(1));
        // An extreme behind both closing points. A walk that ignored the closing would find 9, and
        // one that stored its partial result would install a range from 1 to 1; both would replace
        // the record.
        samples[19000] = Sample::real(9);
        auto channel = kelm::makeRC<ClosingChannel>(samples, closeAt);
        const auto before = channel->info();
        channel->computeLimits();
        EXPECT_EQ(channel->info(), before);
        EXPECT_EQ(channel->infoRevision(), 0);
    }
}

TEST(LogChannelBase, IdTextIsTheIdentifierTheChannelWasMadeWith)
{
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
    auto channel = kelm::makeRC<NoSamples>(withIdentifier(bytes));
    const kelm::String text = channel->idText();
    EXPECT_EQ(text, kelm::String(L"~{F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF"));
    // A later information of another identity leaves the channel's own.
    channel->setInfo(std::make_shared<LogChannelInfo>());
    // The text belongs to the identifier taken at construction. Reading it from the current record
    // would change it here, as the new record has a default identifier.
    EXPECT_EQ(channel->idText(), text);
}

TEST(LogChannelBase, ChannelLockIsRecursiveOnItsThread)
{
    // A holder of the channel lock calls the operations that take it again.
    test::ScopedSource<RecordingSource> source;
    auto channel = kelm::makeRC<MemoryChannel>(reals({1, 2}), &source);
    {
        // The calls below take the channel lock again while it is held here; with a lock that is
        // not recursive the first of them would block forever.
        const std::lock_guard outer(*channel);
        channel->markAsDistance();
        channel->setLimits(1, 2, 1.5, 0.5, 0, true);
        vlx::PositionIndex index = {{kelm::NumberValue::fromDouble(1), 7}};
        channel->setPositionIndex(index);
        // The index has a single entry, position 1 at sample 7. Position 5 lies past it, so the
        // hint is the sample of the last entry before it.
        EXPECT_EQ(channel->positionHint(kelm::NumberValue::fromDouble(5)), 7);
    }
    // The flag was set before setLimits installed its own copy, so this also shows that the copy
    // carried it over.
    EXPECT_TRUE(channel->info()->hasFlag(LogChannelInfo::Distance));
    EXPECT_EQ(source.limitsChanges, 1);
}

TEST(LogChannelBase, DefinitionTextsTakeTheRootSourcesMessage)
{
    // A chain of three records, own to middle to root, with the message in the last one. Looking
    // just one step up would find middle, which has none. The locals keep the linked records
    // alive.
    auto root = std::make_shared<LogChannelInfo>();
    root->messageText = L"Unknown channel 'x'";
    auto middle = std::make_shared<LogChannelInfo>();
    middle->setSourceChannel(root);
    auto own = std::make_shared<LogChannelInfo>();
    own->setSourceChannel(middle);
    auto channel = kelm::makeRC<NoSamples>(own);
    kelm::String first;
    kelm::String second;
    bool empty = true;
    channel->definitionTexts(first, second, empty);
    EXPECT_EQ(first, kelm::String(L"Unknown channel 'x'"));
    EXPECT_EQ(second, first);
    EXPECT_FALSE(empty);

    // A message of its own comes first.
    auto information = LogChannelInfo::clone(*channel->info());
    information->messageText = L"Own";
    channel->setInfo(information);
    channel->definitionTexts(first, second, empty);
    EXPECT_EQ(first, kelm::String(L"Own"));
}

TEST(LogChannelBase, ClearedPeakDataHasNoEntries)
{
    auto channel = kelm::makeRC<MemoryChannel>(reals({1}));
    auto peak = std::make_unique<vlx::PeakData>();
    peak->bucketWidth = 16;
    // The storage is sized before it is written; write then takes the first index, the entries and
    // their number.
    peak->entries.create(2);
    const vlx::PeakEntry entries[2] = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    peak->entries.write(0, entries, 2);
    channel->setPeakData(peak);
    vlx::PeakEntry read[2];
    // Asserted, because the next line looks at an entry that is filled only if both were read.
    ASSERT_EQ(channel->readPeakData(0, read, 2), 2u);
    EXPECT_EQ(read[1].high, 4.0f);
    // Five entries are asked for, more than the buffer holds, but starting at index 1 of 2 just
    // one is left to copy. Start 2 is the end and gives 0 instead of an error.
    EXPECT_EQ(channel->readPeakData(1, read, 5), 1u) << "reads stop at the end";
    EXPECT_EQ(channel->readPeakData(2, read, 5), 0u);
    channel->clearPeakData();
    EXPECT_EQ(channel->peakBucketWidth(), 0);
    EXPECT_EQ(channel->readPeakData(0, read, 2), 0u);
}

TEST(LogChannelBase, CopiesOfADerivedInformationDoNotPileUpAtItsSource)
{
    // Every change of a derived channel installs a copy; its source info must not keep each
    // of them for as long as it lives.
    auto raw = kelm::makeRC<MemoryChannel>(reals({1}), nullptr, L"Raw");
    auto information = std::make_shared<LogChannelInfo>();
    information->setSourceChannel(raw->info());
    auto derived = kelm::makeRC<NoSamples>(information);
    // Drops the test's own hold, so the first derived record can end as soon as the channel
    // replaces it.
    information.reset();
    for (int i = 0; i < 100; ++i)
        derived->setLimits(i, i + 1, i, 0, 0, true);
    // 100 installs leave at most two records listed, while a list that kept them all would have
    // about a hundred. The record in use must still be among them, as the next check shows.
    EXPECT_LE(raw->info()->derivedInfos().size(), 2u);
    EXPECT_TRUE(raw->info()->hasDerived(derived->info().get()));
}

TEST(LogChannelBaseThread, DerivedChannelsOfOneSourceChangeTheirInformationsAtOnce)
{
    // Two limits workers store the limits of two channels derived from one source at the
    // same time: each installs copies that are listed at the shared source info.
    auto raw = kelm::makeRC<MemoryChannel>(reals({1}), nullptr, L"Raw");
    std::vector<kelm::RCPtr<NoSamples>> derived;
    for (int i = 0; i < 4; ++i) {
        auto information = std::make_shared<LogChannelInfo>();
        information->setSourceChannel(raw->info());
        derived.push_back(kelm::makeRC<NoSamples>(information));
    }
    std::vector<std::thread> workers;
    // Copying the channel pointer into the thread gives each worker its own reference, independent
    // of the loop variable.
    for (const auto& channel : derived)
        workers.emplace_back([channel] {
            for (int i = 0; i < 2000; ++i)
                channel->setLimits(i, i + 1, i, 0, 0, true);
        });
    for (std::thread& worker : workers)
        worker.join();
    const auto source = raw->info();
    // One listed record for each of the four derived channels: entries of replaced records must be
    // gone, and none may be lost when several threads change the list together.
    EXPECT_EQ(source->derivedInfos().size(), derived.size());
    for (const auto& channel : derived) {
        EXPECT_TRUE(source->hasDerived(channel->info().get()));
        // The last round has i = 1999 and passes 2000 as the upper bound.
        EXPECT_EQ(channel->info()->computedMaximum, 2000.0);
    }
}

TEST(LogChannelBase, ForwardingOperationsReachTheSourceOnlyWhenThereIsOne)
{
    // The counter is looked up through the fixture because one of the notifications ends at the
    // host and the others at the source.
    struct Case { const char* what; std::function<void(vlx::LogChannel&)> call; std::function<int(const ChangeFixture&)> count; };
    const Case cases[] = {
        {"notifyUnitsChanged", [](vlx::LogChannel& c) { c.notifyUnitsChanged(); },
         [](const ChangeFixture& f) { return static_cast<int>(f.host.unitsChanged.size()); }},
        {"notifyLimitsChanged", [](vlx::LogChannel& c) { c.notifyLimitsChanged(); },
         [](const ChangeFixture& f) { return f.source.limitsChanges; }},
        {"notifyPeakDataChanged", [](vlx::LogChannel& c) { c.notifyPeakDataChanged(); },
         [](const ChangeFixture& f) { return f.source.peakChanges; }},
        {"queueOwnLimits", [](vlx::LogChannel& c) { c.queueOwnLimits(); },
         [](const ChangeFixture& f) { return f.source.queued; }},
        {"cancelOwnLimits", [](vlx::LogChannel& c) { c.cancelOwnLimits(); },
         [](const ChangeFixture& f) { return f.source.cancelled; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeFixture f;
        c.call(*f.channel);
        // A count of exactly 1 also means that building the fixture, which installs records with
        // setInfo, raises none of these counters.
        EXPECT_EQ(c.count(f), 1);
        // The raw channel has no source: nothing to tell, nothing changes.
        const auto before = f.raw->info();
        c.call(*f.raw);
        // Still the count from the first call, so the second one on raw reached neither the source
        // nor the host.
        EXPECT_EQ(c.count(f), 1);
        EXPECT_EQ(f.raw->info(), before);
    }
}

TEST(LogChannelBase, IndexAtTimeOfTimedSamplesAtTheEndsAndPastThem)
{
    test::ScopedSource<test::InMemoryLogDataSource> source;
    const kelm::RCPtr<vlx::LogChannel> channel = source.addTimed(L"Timed", {10, 20, 40, 40, 90}, reals({1, 2, 3, 4, 5}));
    struct Case { std::int64_t time; std::int64_t index; };
    // The sample at or before the time; before the first one, the first; after the last, the last.
    for (const Case c : {Case{-100, 0}, Case{9, 0}, Case{10, 0}, Case{19, 0}, Case{20, 1}, Case{39, 1},
                         Case{40, 3}, Case{89, 3}, Case{90, 4}, Case{1000000, 4}}) {
        SCOPED_TRACE(c.time);
        std::int64_t index = -7;
        EXPECT_TRUE(channel->indexAtTime(c.time, index));
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(channel->indexAtTime(c.time), c.index);
    }
    // The time of the last sample, not the span of 80 between the first and the last.
    EXPECT_EQ(channel->duration(), 90);
    EXPECT_EQ(source.addTimed(L"Empty", {}, {})->indexAtTime(std::int64_t{5}), -1);
}
