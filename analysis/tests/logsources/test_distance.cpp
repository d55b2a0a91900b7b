// The distance channel of a source (found by name or built by maths) and the conversions
// between times and distances over it.
#include "logsources/vlx_distance.h"

#include "logdata/vlx_logdatacursor.h"

#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_positionindex.h"
#include "support/inmemorylogdatasource.h"
#include "support/quietlogdatasource.h"

#include "core/kelm_rwmutex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test::InMemoryChannel;
using test::InMemoryLogDataSource;
using vlx::Sample;

// A source whose state holds the channels a test gives it.
class DistanceSource : public test::QuietLogDataSource
{
public:
    ~DistanceSource() override { closeFile(); }

    // Builds a variable-rate channel of 64-bit reals and publishes it in a new state. Sample i
    // lies at time i * 100, so {0, 10, 20} has the times 0, 100 and 200. An empty list gives a
    // channel with a sample count of 0.
    kelm::RCPtr<InMemoryChannel> add(const kelm::String& name, const kelm::String& units, std::vector<double> values)
    {
        auto info = std::make_shared<vlx::LogChannelInfo>();
        info->name = name;
        info->flags |= vlx::LogChannelInfo::OwnRate;
        info->rate = vlx::RateSpec{vlx::RateSpec::Variable, 1, 1};
        info->sampleCount = static_cast<std::int64_t>(values.size());
        info->rawType = Sample::Real64;
        info->sampleWidth = 8;
        // With an empty name the record keeps no units of its own, which is the case where the
        // settings' units have to step in.
        if (!units.empty())
            info->setUnits(kelm::units::UnitID(units));
        std::vector<Sample> samples;
        std::vector<std::int64_t> times;
        for (std::size_t i = 0; i < values.size(); ++i) {
            samples.push_back(Sample::real(values[i]));
            times.push_back(static_cast<std::int64_t>(i) * 100);
        }
        auto channel = kelm::makeRC<InMemoryChannel>(std::move(info), std::move(samples), std::move(times));
        // Held from the copy to the publishing, so another change made under this lock cannot slip
        // in between and be lost.
        const kelm::RwMutexGuard lock(rwMutex(), true);
        // The channel goes into a copy, so a state acquired earlier keeps its own list. The copy
        // is reindexed before it is published, so that readers do not meet a channel list and an
        // index that disagree.
        auto state = copyState();
        state->dataChannels.push_back(channel);
        state->reindex();
        publishState(state);
        return channel;
    }
};

// Distance and speed channels are switched off, which leaves positions as the one way to a
// distance. Positions without units count as degrees.
vlx::DistanceSettings gpsOnly()
{
    vlx::DistanceSettings settings;
    settings.useDistanceChannel = false;
    settings.useSpeedChannel = false;
    settings.useGps = true;
    settings.latitudeNames = {L"GPS Latitude"};
    settings.longitudeNames = {L"GPS Longitude"};
    settings.validityNames = {L"GPS Valid"};
    settings.positionUnits = L"deg";
    return settings;
}

// Leaves the use switches at their defaults, under which a logged distance channel comes before a
// speed channel. No validity names are given, and positions without units would count as radians.
vlx::DistanceSettings everything()
{
    vlx::DistanceSettings settings;
    settings.distanceNames = {L"Distance", L"Odometer"};
    settings.speedNames = {L"Ground Speed"};
    settings.latitudeNames = {L"GPS Latitude"};
    settings.longitudeNames = {L"GPS Longitude"};
    settings.distanceUnits = L"km";
    settings.speedUnits = L"km/h";
    settings.positionUnits = L"rad";
    return settings;
}

TEST(DistanceChannel, SpeedChannelsIntegrateInMetresPerSecond)
{
    struct Case
    {
        const wchar_t* units;
        const wchar_t* expression;
    };
    // The first bracket names the units the samples are in, the second the units to convert to. A
    // channel already in m/s needs no conversion and gets a single bracket.
    const Case cases[] = {
        {L"km/h", L"integrate('Ground Speed'[km/h][m/s])"},
        {L"m/s", L"integrate('Ground Speed'[m/s])"},
        // Without units of its own the settings' speed units count.
        {L"", L"integrate('Ground Speed'[km/h][m/s])"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(kelm::String(each.units).toUtf8());
        // A new source per case, so a distance channel built for earlier units cannot be kept.
        auto source = kelm::makeRC<DistanceSource>();
        source->add(L"Ground Speed", each.units, {0, 10, 20});
        const auto distance = vlx::buildDistanceChannel(*source, everything());
        ASSERT_TRUE(distance);
        EXPECT_EQ(distance->expression(), kelm::String(each.expression));
        EXPECT_EQ(distance->name(), kelm::String(L"Calculated Distance"));
        const auto info = distance->info();
        EXPECT_TRUE(info->hasFlag(vlx::LogChannelInfo::Distance | vlx::LogChannelInfo::CacheAlways));
        // Integrating metres per second over time yields metres, whatever units the speed was
        // logged in.
        EXPECT_EQ(info->units, kelm::units::UnitID(kelm::String(L"m"), kelm::String(L"distance")));
        const auto state = source->acquireState();
        // A built channel fills both places in the state; a logged one leaves
        // calculatedDistanceChannel null.
        EXPECT_EQ(state->distanceChannel, distance);
        EXPECT_EQ(state->calculatedDistanceChannel, distance);
        EXPECT_EQ(source->channel(L"Calculated Distance"), distance) << "the built channel is enumerated";
    }
    // Called directly, with no settings to fall back on, empty units are taken as m/s.
    EXPECT_EQ(vlx::speedDistanceExpression(L"V", L""), kelm::String(L"integrate('V'[m/s])"));
}

TEST(DistanceChannel, GpsPositionsSumTheirDistances)
{
    struct Case
    {
        // Whether the source gets a "GPS Valid" channel; without one the sum takes every step.
        bool validity;
        const wchar_t* units;
        const wchar_t* expression;
    };
    // With a validity channel, a step counts when the previous validity value holds and adds 0
    // otherwise. Positions in rad are used as they are; those without units take deg from
    // gpsOnly() and are converted to rad.
    const Case cases[] = {
        {true, L"rad",
         L"integrate_sum(if(prev('GPS Valid'),gps_haversine_delta('GPS Longitude'[rad],'GPS Latitude'[rad],1000),0))"},
        {false, L"rad", L"integrate_sum(gps_haversine_delta('GPS Longitude'[rad],'GPS Latitude'[rad],1000))"},
        {false, L"",
         L"integrate_sum(gps_haversine_delta('GPS Longitude'[deg][rad],'GPS Latitude'[deg][rad],1000))"},
    };
    for (const Case& each : cases) {
        auto source = kelm::makeRC<DistanceSource>();
        source->add(L"GPS Longitude", each.units, {0.1, 0.2});
        source->add(L"GPS Latitude", each.units, {0.5, 0.6});
        if (each.validity)
            source->add(L"GPS Valid", L"", {1, 1});
        const auto distance = vlx::buildDistanceChannel(*source, gpsOnly());
        ASSERT_TRUE(distance);
        EXPECT_EQ(distance->expression(), kelm::String(each.expression));
    }
}

TEST(DistanceChannel, AnUnchangedBuildKeepsTheCalculatedChannelAndPublishesNothing)
{
    auto source = kelm::makeRC<DistanceSource>();
    source->add(L"Ground Speed", L"km/h", {0, 10, 20});
    const auto first = vlx::buildDistanceChannel(*source, everything());
    // Taken between the two builds. Comparing state pointers shows that the second build published
    // nothing, since publishing would put another state in place.
    const auto state = source->acquireState();
    const auto second = vlx::buildDistanceChannel(*source, everything());
    EXPECT_EQ(second, first);
    EXPECT_EQ(source->acquireState(), state);
    EXPECT_FALSE(first->isClosed());

    // A logged distance channel appears: it replaces the calculated one, which is cancelled.
    source->add(L"Odometer", L"m", {0, 5, 9});
    const auto logged = vlx::buildDistanceChannel(*source, everything());
    EXPECT_EQ(logged, source->channel(L"Odometer"));
    // The first pointer still owns the calculated channel, so its closing can be seen after the
    // source has let go of it.
    EXPECT_TRUE(first->isClosed());
    EXPECT_EQ(source->acquireState()->calculatedDistanceChannel, nullptr);
}

TEST(DistanceChannel, ALoggedChannelWinsEvenWithoutSamples)
{
    auto source = kelm::makeRC<DistanceSource>();
    source->add(L"Ground Speed", L"km/h", {0, 10, 20});
    // Has the right name but no samples. It still blocks the speed channel, so the build returns
    // null instead of falling back to integration.
    source->add(L"Distance", L"m", {});
    EXPECT_EQ(vlx::buildDistanceChannel(*source, everything()), nullptr);
    const auto state = source->acquireState();
    EXPECT_EQ(state->distanceChannel, nullptr);
    EXPECT_EQ(state->calculatedDistanceChannel, nullptr);

    // Switched off, the speed channel is used.
    auto settings = everything();
    // Only the switch changes; the empty "Distance" channel stays in the source and is now passed
    // over.
    settings.useDistanceChannel = false;
    ASSERT_TRUE(vlx::buildDistanceChannel(*source, settings));
    // Nothing switched on: null, and the calculated channel is cancelled.
    const auto calculated = source->acquireState()->calculatedDistanceChannel;
    // Needed as a real channel, because the last line asks it whether it was closed.
    ASSERT_TRUE(calculated);
    settings.useSpeedChannel = false;
    settings.useGps = false;
    // Null here also means the earlier result is withdrawn: the channel built a few lines above
    // does not outlive the settings that asked for it.
    EXPECT_EQ(vlx::buildDistanceChannel(*source, settings), nullptr);
    EXPECT_TRUE(calculated->isClosed());
}

TEST(DistanceChannel, ALoggedChannelWithoutUnitsTakesTheSettingsUnits)
{
    auto source = kelm::makeRC<DistanceSource>();
    const auto bare = source->add(L"Odometer", L"", {0, 1, 2});
    // The logged channel itself is returned, not a maths channel wrapped around it.
    EXPECT_EQ(vlx::buildDistanceChannel(*source, everything()), bare);
    const auto info = bare->info();
    // The channel had no units, so km comes from the settings, and the build also marks it as a
    // distance.
    EXPECT_EQ(info->effectiveUnits(), kelm::units::UnitID(kelm::String(L"km"), kelm::String(L"distance")));
    EXPECT_TRUE(info->hasFlag(vlx::LogChannelInfo::Distance));

    auto other = kelm::makeRC<DistanceSource>();
    const auto metres = other->add(L"Distance", L"ft", {0, 1, 2});
    vlx::buildDistanceChannel(*other, everything());
    // A channel with its own units keeps them: ft stays although the settings say km.
    EXPECT_EQ(metres->info()->effectiveUnits().unit, kelm::String(L"ft"));
}

TEST(CursorPair, ConvertsBetweenTimesAndDistances)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto distance =
        source.addTimed(L"Distance", {0, 100, 200, 300}, InMemoryLogDataSource::reals({0.0, 10.0, 20.0, 30.0}));
    vlx::CursorPair pair;
    pair.setSource(distance);
    // A pair starts without an upper limit on its bound.
    EXPECT_EQ(pair.bound, std::numeric_limits<std::int64_t>::max());

    struct Case
    {
        double value;
        std::int64_t time;
        std::int64_t stepTime;
    };
    // Distance grows by 10 per 100 units of time. 15.0 lies halfway between the samples at 100 and
    // 200, so interpolation gives 150 and the step search the earlier sample, 100. 2.5 gives 25
    // and 0. 45.0 is past the last value, so both searches stop at 300.
    const Case cases[] = {{15.0, 150, 100}, {20.0, 200, 200}, {0.0, 0, 0}, {29.0, 290, 200}, {45.0, 300, 300}, {2.5, 25, 0}};
    for (const Case& each : cases) {
        EXPECT_EQ(pair.timeAtValue(each.value), each.time) << each.value;
        EXPECT_EQ(pair.timeAtValueStep(each.value), each.stepTime) << each.value;
    }
    EXPECT_DOUBLE_EQ(pair.valueAtTime(150), 15.0);
    EXPECT_DOUBLE_EQ(pair.valueAtTime(300), 30.0);
    EXPECT_DOUBLE_EQ(pair.valueAtTime(5000), 30.0) << "after the last sample: the last value";

    vlx::CursorPair empty;
    // Set to something other than 0 to show that a pair without a channel ignores it: the fallback
    // is for a channel that has no samples.
    empty.defaultValue = 4.0;
    EXPECT_EQ(empty.valueAtTime(100), 0.0);
    EXPECT_EQ(empty.timeAtValue(10.0), 0);
    EXPECT_EQ(empty.seekGuess(10.0), 0);

    // A cancelled channel answers nothing either.
    distance->close();
    // The pair still refers to the closed channel, yet it answers 0 as if it had none.
    EXPECT_EQ(pair.valueAtTime(150), 0.0);
    EXPECT_EQ(pair.timeAtValue(15.0), 0);
}

TEST(CursorPair, SearchesStartFromThePositionIndex)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    std::vector<std::int64_t> times;
    for (std::int64_t i = 0; i < 1000; ++i)
        times.push_back(i * 10);
    const auto distance = source.addTimed(L"Distance", times, InMemoryLogDataSource::ramp(1000));
    // Value i lies at time i * 10, so a value v is found at time 10 * v.
    vlx::PositionIndex index;
    vlx::buildStepIndex(index, distance);
    ASSERT_EQ(index.size(), 15u);
    // The index is handed to the channel, not to the pair; the pair reaches it through its channel
    // when it makes a guess.
    distance->setPositionIndex(index);

    vlx::CursorPair pair;
    pair.setSource(distance);
    // The guess is a sample index and must not pass the sample wanted. Sample 500 is the last one
    // at or before 500.5, so a guess above 500 would start the search too far on.
    const std::int64_t guess = pair.seekGuess(500.5);
    EXPECT_GT(guess, 400);
    EXPECT_LE(guess, 500);
    // Halfway between sample 500 at 5000 and sample 501 at 5010.
    EXPECT_EQ(pair.timeAtValue(500.5), 5005);
    // Backwards from there: the search starts again from the index.
    EXPECT_EQ(pair.timeAtValue(20.0), 200);
    // Sample 998 at 9980 is the last one not above 998.9. Interpolating would have given 9989.
    EXPECT_EQ(pair.timeAtValueStep(998.9), 9980);
    EXPECT_DOUBLE_EQ(pair.valueAtTime(5005), 500.5);
}

TEST(CursorPair, DistancesInOtherUnitsAreSearchedInMetres)
{
    // Logged in km: the pair answers in metres, and its guess turns metres back into km
    // before asking the position index.
    test::ScopedSource<InMemoryLogDataSource> source;
    std::vector<std::int64_t> times;
    for (std::int64_t i = 0; i < 1000; ++i)
        times.push_back(i * 10);
    const auto distance = source.addTimed(L"Distance", times, InMemoryLogDataSource::ramp(1000));
    // The units are changed on a clone that then replaces the record, so holders of the old record
    // do not see it change.
    auto info = vlx::LogChannelInfo::clone(*distance->info());
    info->setUnits(kelm::units::UnitID(kelm::String(L"km"), kelm::String(L"distance")));
    distance->setInfo(info);
    vlx::PositionIndex index;
    // Built after the units are set, from the channel as the pair will see it.
    vlx::buildStepIndex(index, distance);
    distance->setPositionIndex(index);

    vlx::CursorPair pair;
    pair.setSource(distance);
    // At time 5005 the logged value is 500.5 km, which the pair returns as 500500 m.
    EXPECT_DOUBLE_EQ(pair.valueAtTime(5005), 500500.0);
    const std::int64_t guess = pair.seekGuess(500500.0);
    // These are the bounds of the test with plain units: 500500 m must lead to the same samples as
    // 500.5 did there. Metres given to the index unconverted would lie far past its last value.
    EXPECT_GT(guess, 400);
    EXPECT_LE(guess, 500);
    // 20000 m is 20 km, found at time 200, and 998000 m is sample 998 at 9980. -5 m lies before
    // the first sample and gives that sample's time, 0.
    struct Case
    {
        double metres;
        std::int64_t time;
    };
    // Forwards, backwards and forwards again: each search finds its sample wherever the last
    // one ended.
    for (const Case& each : {Case{500500.0, 5005}, Case{20000.0, 200}, Case{998000.0, 9980}, Case{-5.0, 0}})
        EXPECT_EQ(pair.timeAtValue(each.metres), each.time) << each.metres;
}

TEST(CursorPair, AChannelWithoutSamplesGivesTheFallback)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto distance = source.addTimed(L"Distance", {}, {});
    vlx::CursorPair pair;
    pair.setSource(distance);
    pair.defaultValue = 7.5;
    // A channel without samples answers with the pair's defaultValue, whereas a pair with no
    // channel answers 0.
    EXPECT_EQ(pair.valueAtTime(100), 7.5);
    // A search for a time has no such fallback and gives 0.
    EXPECT_EQ(pair.timeAtValue(3.0), 0);

    vlx::CursorPair other;
    const auto second = source.addTimed(L"Other", {0, 10}, InMemoryLogDataSource::reals({0.0, 1.0}));
    other.setSource(second);
    other.defaultValue = 1.5;
    // The swap carries the fallback along with the channel: afterwards 7.5 belongs to other,
    // together with the empty channel.
    pair.swap(other);
    EXPECT_EQ(pair.channel(), second);
    EXPECT_EQ(other.channel(), distance);
    EXPECT_EQ(other.defaultValue, 7.5);
    // Halfway between 0.0 at time 0 and 1.0 at time 10. The pair now reads the channel it received
    // and not what it held before.
    EXPECT_DOUBLE_EQ(pair.valueAtTime(5), 0.5);
}

} // namespace
