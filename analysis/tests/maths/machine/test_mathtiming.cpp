/*
 * Runs small maths programs over in-memory channels and checks what the timing, rate, lap,
 * distance and layer functions give for single samples and for batches. The fixture holds one
 * source and one machine. Expression texts are evaluated on that source, and the channels a text
 * names settle which sample times the functions see. Tests that need laps, a distance channel or a
 * second layer set these up first and then compile and run. Expected values follow from the sample
 * spacing, so sample 45 of a 100 Hz channel lies at 450 ms.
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
using vlx::MathKind;
using vlx::MathValue;
using vlx::MathVM;

namespace {

// Source times count nanoseconds, so 10 * Ms between two samples gives 100 Hz.
constexpr std::int64_t Ms = 1000000;

std::vector<vlx::Sample> zeros(std::size_t count)
{
    return std::vector<vlx::Sample>(count, vlx::Sample::real(0.0));
}

// 'z': 100 Hz zeros, 'x' 100 Hz 0, 1, 2, ..., 'w': zeros at irregular times. A program adds a
// zero channel to make that channel its time base.
class MathTiming : public ::testing::Test
{
protected:
    MathTiming()
    {
        // 100 samples 10 ms apart end at 990 ms; the laps in the tests below are laid out within
        // that second.
        m_source->addFixedRate(L"z", 10 * Ms, zeros(100));
        m_source->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(100));
        // The odd nanoseconds test the cutting to whole units: sample 2 comes 1 ns after sample 1,
        // and sample 4 lies 999 ns past 2 s, just short of the next microsecond.
        m_source->addTimed(L"w", {0, 1500400000, 1500400001, 2 * 1000 * Ms, 2 * 1000 * Ms + 999}, zeros(5));
    }

    MathValue at(const String& text, std::int64_t sample) { return test::valueAt(m_machine, text, m_source, sample); }
    double real(const String& text, std::int64_t sample) { return test::reals({at(text, sample)}).at(0); }

    // Each test gets a fresh fixture, so laps and channels that one test adds to the source are
    // not seen by the next.
    kelm::RCPtr<InMemoryLogDataSource> m_source = kelm::makeRC<InMemoryLogDataSource>();
    MathVM m_machine;
};

} // namespace

TEST_F(MathTiming, TimesOfTheSampleInSecondsAndWholeMilliAndMicroseconds)
{
    // Each row is a text, a sample index and the expected real. Sample 1 of 'w' lies at 1 500 400
    // 000 ns: 1.5004 s, but 1500 whole milliseconds because the remaining 0.4 is cut off. A
    // channel argument asks about that channel instead of the time base, so rate_hz('w') gives -1,
    // the answer for irregular times, even on the 100 Hz base of 'z'.
    test::expectRealsAt(m_machine, m_source,
                        {
                            {L"seconds() + 'w'", 1, 1.5004},
                            {L"msecs() + 'w'", 1, 1500.0},
                            {L"usecs() + 'w'", 1, 1500400.0},
                            {L"usecs() + 'w'", 2, 1500400.0},
                            {L"msecs() + 'w'", 4, 2000.0},
                            {L"seconds() + 'z'", 0, 0.0},
                            {L"seconds() + 'z'", 37, 0.37},
                            {L"sample_pos() + 'z'", 37, 37.0},
                            {L"sample_count() + 'z'", 5, 100.0},
                            {L"sample_count() + 'w'", 0, 5.0},
                            {L"sample_count('w') + 'z'", 9, 5.0},
                            {L"rate_hz() + 'z'", 0, 100.0},
                            {L"rate_seconds() + 'z'", 0, 0.01},
                            {L"rate_hz() + 'w'", 0, -1.0},
                            {L"rate_seconds() + 'w'", 0, -1.0},
                            {L"rate_hz('w') + 'z'", 3, -1.0},
                            {L"rate_seconds('x') + 'w'", 3, 0.01},
                            {L"rate_hz('x') + 'w'", 3, 100.0},
                        },
                        1e-9);

    // The kinds of the results.
    EXPECT_EQ(at(L"sample_pos()", 0).kind, MathKind::Integer);
    // Comparing whole values checks the kind along with the number; a real 100.0 would not do.
    EXPECT_EQ(at(L"sample_count('x')", 0), MathValue::integer(100));
    EXPECT_EQ(at(L"seconds()", 0).kind, MathKind::Real);
}

TEST_F(MathTiming, EverySlotOfABatchHasItsOwnSample)
{
    // Sample p lies at 10 * p ms, so the program gives 1000 * p + 10 * p = 1010 * p. A slot that
    // took the position or the time of its neighbour would show.
    const auto program = test::compileProgram(L"sample_pos() * 1000 + msecs() + 'z'", m_source);
    // 70 samples in batches of 64 take one full batch and a short one of 6, starting away from
    // sample 0.
    const auto values = test::runSamples(m_machine, *program, 10, 70, 64);
    // Without this check an empty result would skip the loop and pass.
    ASSERT_EQ(values.size(), 70u);
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_DOUBLE_EQ(values[k].asReal(), (10.0 + static_cast<double>(k)) * 1010.0) << k;
}

TEST_F(MathTiming, WithoutChannelsThereIsOneSampleAndNoRate)
{
    // No time base gives a rate of 0, unlike the -1 for a channel with irregular times.
    EXPECT_EQ(test::valueOf(L"rate_seconds()"), MathValue::real(0.0));
    EXPECT_EQ(test::valueOf(L"rate_hz()"), MathValue::real(0.0));
    EXPECT_EQ(test::valueOf(L"sample_count()"), MathValue::integer(1));
    EXPECT_EQ(test::valueOf(L"seconds()"), MathValue::real(0.0));
}

TEST_F(MathTiming, TheChannelFormsRefuseValuesThatAreNoChannel)
{
    // The argument has to be a channel itself. Even 'x' * 1 is refused, since the multiplication
    // has already turned the channel into a number.
    EXPECT_EQ(test::runError(L"rate_seconds(2.0)"), String(L"Invalid argument passed to rate_seconds"));
    // Of its own type, so that callers can tell a wrong argument from a failed evaluation.
    for (const wchar_t* text : {L"rate_seconds(2.0)", L"rate_hz('x' * 1)", L"sample_count(1u)"})
        EXPECT_THROW(at(text, 0), vlx::MathVMInvalidArgument) << String(text).ToStdString();
    EXPECT_EQ(test::runError(L"rate_hz(1i)"), String(L"Invalid argument passed to rate_hz"));
    // An invalid value raises the error too; it does not pass through as an invalid result.
    EXPECT_EQ(test::runError(L"sample_count(invalid())"), String(L"Invalid argument passed to sample_count"));
    // A channel read into a number is no channel either.
    EXPECT_EQ(test::mathError([&] { at(L"sample_count('x' + 0)", 0); }),
              String(L"Invalid argument passed to sample_count"));
}

TEST_F(MathTiming, WithoutLapsNothingIsALap)
{
    EXPECT_EQ(at(L"lap()", 5), MathValue::integer(-1));
    EXPECT_EQ(at(L"is_lap_start()", 0), MathValue::integer(0));
    // Durations are NaN for the current lap and for any index named, negative or large.
    for (const wchar_t* text : {L"lap_duration_seconds() + 'z'", L"lap_duration_seconds(-1) + 'z'",
                                L"lap_duration_seconds(0) + 'z'", L"lap_duration_seconds(1000) + 'z'"})
        EXPECT_TRUE(std::isnan(real(text, 5))) << text;
    // The lap start falls back to 0 s, so lap_seconds is the sample's own time, 0.05 s for sample
    // 5. The start in metres falls back to -1 instead.
    EXPECT_EQ(real(L"lap_start_seconds() + 'z'", 5), 0.0);
    EXPECT_EQ(real(L"lap_seconds() + 'z'", 5), 0.05);
    EXPECT_EQ(real(L"lap_start_metres() + 'z'", 5), -1.0);
}

TEST_F(MathTiming, LapsDistancesAndLayersOfEachSample)
{
    // Laps from 0, 300 ms and 705 ms (between samples 70 and 71); 2 m per sample.
    std::vector<vlx::Sample> metres;
    for (int i = 0; i < 100; ++i)
        metres.push_back(vlx::Sample::real(2.0 * i));
    m_source->addFixedRate(L"dist", 10 * Ms, metres);
    m_source->setDistanceChannel(L"dist");
    // Each lap is given as duration, start and end: the second lasts 405 ms, from 300 to 705 ms.
    m_source->setLaps({{300 * Ms, 0, 300 * Ms}, {405 * Ms, 300 * Ms, 705 * Ms}, {285 * Ms, 705 * Ms, 990 * Ms}});

    // Sample 45 lies at 450 ms in lap 1, which gives 0.45 - 0.3 = 0.15 s into the lap. Lap 1
    // starts at sample 30, at 60 m. Its end at 705 ms falls midway between 140 m and 142 m, so the
    // distance is interpolated to 141 m. A lap index with a fraction is cut, so 0.9 means lap 0.
    test::expectRealsAt(m_machine, m_source,
                        {
                            {L"lap() + 'z'", 0, 0},
                            {L"lap() + 'z'", 29, 0},
                            {L"lap() + 'z'", 30, 1},
                            {L"lap() + 'z'", 70, 1},
                            {L"lap() + 'z'", 71, 2},
                            {L"lap_start_seconds() + 'z'", 45, 0.3},
                            {L"lap_end_seconds() + 'z'", 45, 0.705},
                            {L"lap_seconds() + 'z'", 45, 0.15},
                            {L"lap_duration_seconds() + 'z'", 45, 0.405},
                            {L"lap_duration_seconds(2) + 'z'", 0, 0.285},
                            {L"lap_duration_seconds(0.9) + 'z'", 0, 0.3},
                            {L"metres_abs() + 'z'", 45, 90},
                            {L"lap_start_metres() + 'z'", 45, 60},
                            {L"lap_end_metres() + 'z'", 45, 141},
                            {L"lap_metres() + 'z'", 45, 30},
                            {L"layer_metres() + 'z'", 45, 90},
                            {L"layer_seconds() + 'z'", 45, 0.45},
                        },
                        1e-9);
    // The laps are numbered 0 to 2, so 3 names none.
    EXPECT_TRUE(std::isnan(real(L"lap_duration_seconds(3) + 'z'", 0)));

    // A lap starts at its first sample, also when its start lies between two samples.
    const auto program = test::compileProgram(L"is_lap_start() + 'z'", m_source);
    // With batches of 64 the start at sample 71 falls inside the second batch, not on its first
    // slot.
    const auto values = test::runSamples(m_machine, *program, 0, 100, 64);
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (values[k].asReal() != 0.0)
            starts.push_back(k);
    // Sample 71, at 710 ms, is the first one at or after 705 ms.
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 30, 71}));
}

TEST_F(MathTiming, ALayerReadsItsOwnLapsAtItsOwnTimes)
{
    // Layer 2 runs 20 ms ahead and has a lap from 100 ms; the main layer has no laps. Every
    // layer has the channels a layered program names.
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    second->addFixedRate(L"z", 10 * Ms, zeros(100));
    second->setLaps({{100 * Ms, 0, 100 * Ms}, {900 * Ms, 100 * Ms, 1000 * Ms}});
    vlx::MathLayerInput shifted = vlx::makeLayerInput(second);
    // Sample p of the time base now reads the second layer at 10 * p + 20 ms.
    shifted.timeShift = 20 * Ms;
    // The order sets the numbers: layer(1) is the main source and layer(2) the shifted one.
    const std::vector<vlx::MathLayerInput> layers{vlx::makeLayerInput(m_source), shifted};
    const auto run = [&](const String& text) {
        const auto program = test::compileProgram(text, m_source, layers);
        return test::reals(test::runSamples(m_machine, *program, 5, 5, 64));
    };
    // Samples 5 to 9 read layer 2 at 70 to 110 ms, so its second lap, from 100 ms, begins at
    // sample 8, the fourth value.
    EXPECT_EQ(run(L"(layer(2) lap()) + 'z'"), (std::vector<double>{0, 0, 0, 1, 1}));
    EXPECT_EQ(run(L"(layer(2) is_lap_start()) + 'z'"), (std::vector<double>{0, 0, 0, 1, 0}));
    EXPECT_EQ(run(L"(layer(1) lap()) + 'z'"), (std::vector<double>{-1, -1, -1, -1, -1}));
    // Seconds from the layer's own start: the shift is taken out again.
    const std::vector<double> seconds = run(L"(layer(2) layer_seconds()) + 'z'");
    for (std::size_t k = 0; k < seconds.size(); ++k)
        EXPECT_NEAR(seconds[k], 0.05 + 0.01 * static_cast<double>(k), 1e-12) << k;
    // Lap time does count the shift: sample 9 reads the layer at 110 ms, 10 ms after the lap's
    // start.
    EXPECT_NEAR(run(L"(layer(2) lap_seconds()) + 'z'").at(4), 0.01, 1e-12);
}

TEST_F(MathTiming, BeforeTheFirstLapStartsTheSampleCountsAsInTheFirstLap)
{
    // Laps from 200 ms and 500 ms; the samples before 200 ms lie before every lap.
    m_source->setLaps({{300 * Ms, 200 * Ms, 500 * Ms}, {400 * Ms, 500 * Ms, 900 * Ms}});
    // Sample 10, at 100 ms, reports a lap start of 0.2 s, which is later than the sample itself.
    // Sample 99, at 990 ms, lies after the last lap's end at 900 ms and still counts as lap 1.
    test::expectRealsAt(m_machine, m_source,
                        {
                            {L"lap() + 'z'", 0, 0},
                            {L"lap() + 'z'", 19, 0},
                            {L"lap() + 'z'", 20, 0},
                            {L"lap() + 'z'", 49, 0},
                            {L"lap() + 'z'", 50, 1},
                            {L"lap() + 'z'", 99, 1},
                            {L"lap_start_seconds() + 'z'", 10, 0.2},
                            {L"lap_duration_seconds() + 'z'", 60, 0.4},
                        },
                        1e-9);
}
