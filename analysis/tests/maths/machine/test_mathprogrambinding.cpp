/*
 * Compiles small maths expressions against in-memory log sources and checks what the compiled
 * program is bound to: cursors, time base, layers, laps, unit factors and run state. The tests
 * share a fixture whose source supplies the channels; a program is parsed from text, compiled on
 * one or more layers and then inspected through its accessors. Channels must be in the source
 * before compile runs, because that is when names are looked up. Later tests move or reset a
 * program and compare it with its clone, to show which state belongs to the program and which
 * channels both read.
 */
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathprogram.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathprogramtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kelm::String;
using test::InMemoryLogDataSource;
using vlx::LogChannelInfo;
using vlx::MathCode;
using vlx::MathProgram;
using vlx::RateSpec;

namespace {

// Times and intervals are in nanoseconds, so this is one millisecond: a channel at 10 * Ms is
// expected to report 100 Hz.
constexpr std::int64_t Ms = 1000000;

// Sample times start at 0, so count samples span (count - 1) * step: ten samples every 30000 ns
// end at 270000, not 300000. The interval and length expectations for variable-rate channels
// depend on this.
std::vector<std::int64_t> timesEvery(std::int64_t step, std::size_t count)
{
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < count; ++i)
        times.push_back(static_cast<std::int64_t>(i) * step);
    return times;
}

// GoogleTest builds a new fixture for each test, so channels added in one test are not seen in the
// next. Several tests replace m_source midway; the helpers read the member at the time of the call
// and so follow the replacement.
class MathBinding : public ::testing::Test
{
protected:
    // Parsed and compiled on the given layers (default: the source as the only layer).
    std::unique_ptr<MathProgram> compile(const String& text, vlx::LogChannel* owner = nullptr,
                                         std::vector<vlx::MathLayerInput> layers = {})
    {
        // An empty list stands for the default here, so this helper cannot compile a program with
        // no layers. A test of that case has to call compile on the parsed program itself.
        if (layers.empty())
            layers.push_back(vlx::makeLayerInput(m_source));
        auto program = test::parseProgram(text, m_info);
        // A compile that returns false is recorded as a test failure but does not stop the test,
        // so the caller still gets a program. Tests that expect false, such as the one with the
        // broken maths channel, bypass this helper.
        EXPECT_TRUE(program->compile(layers, owner, 0)) << text;
        return program;
    }
    // The message compile throws, or "" when it does not throw.
    String failure(const String& text, vlx::LogChannel* owner = nullptr,
                   std::vector<vlx::MathLayerInput> layers = {})
    {
        // Exceptions of other types are not caught and fail the test. An empty result means that
        // compile did not throw; if it returned false, the expectation inside compile has already
        // marked the test as failed.
        try {
            compile(text, owner, std::move(layers));
        } catch (const vlx::MathVMException& e) {
            return e.message();
        }
        return {};
    }
    static String timeBaseName(const MathProgram& program)
    {
        // The null check matters because a program of constants has no time base, and "(none)"
        // lets the case tables expect that like a channel name.
        return program.timeBase() ? program.timeBase()->channel()->info()->name : String(L"(none)");
    }
    void addFixed(const wchar_t* name, std::int64_t interval, std::size_t count)
    {
        m_source->addFixedRate(name, interval, InMemoryLogDataSource::ramp(count));
    }
    void addVariable(const wchar_t* name, std::size_t count)
    {
        m_source->addTimed(name, timesEvery(Ms, count), InMemoryLogDataSource::ramp(count));
    }

    kelm::RCPtr<InMemoryLogDataSource> m_source = kelm::makeRC<InMemoryLogDataSource>();
    kelm::RCPtr<vlx::MathInfo> m_info = test::mathInfo();
};

} // namespace

// Channel lookup in the source respects case, while reuse of a cursor already bound in the program
// does not. In 'x' + 'X' * 'x' the first reference binds x and 'X' then matches it, although the
// source has no channel of that name.
TEST_F(MathBinding, OneCursorPerChannelWhateverTheCaseOfItsName)
{
    addFixed(L"x", 10 * Ms, 5);
    const auto program = compile(L"'x' + 'X' * 'x'");
    ASSERT_EQ(program->cursors().size(), 1u);
    // Operands come before their operators, so the first three instructions are the three channel
    // reads, and they must hold the same cursor pointer.
    const auto& instructions = program->instructions();
    EXPECT_EQ(instructions[0].code(), MathCode::PushCursor);
    EXPECT_EQ(instructions[1].cursor(), instructions[0].cursor());
    EXPECT_EQ(instructions[2].cursor(), instructions[0].cursor());
    std::set<String> referenced;
    program->copyReferencedChannels(referenced);
    EXPECT_EQ(referenced, std::set<String>{L"x"});
    EXPECT_TRUE(program->readsChannel(m_source->channel(L"x").get()));
    std::vector<kelm::RCPtr<vlx::LogChannel>> bound;
    program->boundChannels(bound);
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0], m_source->channel(L"x"));

    // The case-insensitive reuse needs the name as written first to exist.
    EXPECT_EQ(failure(L"'X' + 'x'"), String(L"Layer '1' does not have a channel named 'X'"));
    EXPECT_EQ(failure(L"'q'"), String(L"Layer '1' does not have a channel named 'q'"));
}

// Reading a maths channel compiles that channel first, which is where a cycle shows up. The chain
// A to B and back to A is reported under the name at which it closes, so starting from B names B
// instead.
TEST_F(MathBinding, MathsChannelsCompileWhenReadAndStopRecursion)
{
    addFixed(L"x", Ms, 4);
    const auto self = m_source->addMaths(L"M", L"'M' + 1", m_info);
    const auto twice = m_source->addMaths(L"twice", L"'x' * 2", m_info);
    const auto a = m_source->addMaths(L"A", L"'B' + 1", m_info);
    m_source->addMaths(L"B", L"'A' * 2", m_info);
    m_source->addMaths(L"broken", L"1 +", m_info);

    // The inner handler checks the message and then throws again, so the outer macro can still
    // verify that an exception of the right type was thrown. Without the rethrow a passing message
    // check would look like no exception.
    EXPECT_THROW(
        {
            try {
                self->compile();
            } catch (const vlx::MathVMException& e) {
                EXPECT_EQ(e.message(), String(L"Recursive channel reference [M]"));
                throw;
            }
        },
        vlx::MathVMException);
    EXPECT_EQ(failure(L"'A'"), String(L"Recursive channel reference [A]"));
    EXPECT_EQ(failure(L"'B'"), String(L"Recursive channel reference [B]"));
    // The failed compile left nothing behind: it fails the same way again.
    EXPECT_THROW(a->compile(), vlx::MathVMException);

    const auto program = compile(L"'twice' + 1");
    EXPECT_EQ(twice->compiles, 1);
    EXPECT_TRUE(program->isUpToDate());
    // A second reader finds the channel already compiled, so the counter stays at 1. Changing the
    // expression afterwards makes the earlier program out of date, because it was bound to the old
    // result.
    compile(L"'twice' - 1");
    EXPECT_EQ(twice->compiles, 1);
    twice->setExpression(L"'x' * 3");
    EXPECT_FALSE(program->isUpToDate());

    // A channel that cannot be made ready fails the binding instead of throwing.
    auto reading = test::parseProgram(L"'broken' * 2", m_info);
    // The text '1 +' is incomplete, so the channel cannot be compiled. The reader's compile
    // reports this by returning false, and the layer set must not keep argument ranges from the
    // failed attempt.
    EXPECT_FALSE(reading->compile({vlx::makeLayerInput(m_source)}, nullptr, 0));
    EXPECT_TRUE(reading->layerSet().argumentRanges.empty());
}

// The channels meet in the order in which the text reads them, and the result can depend on that
// order. 'v8' + 'f3' gives f3 because a fixed rate displaces a variable one, while 'f3' + 'v8'
// gives v8 because 8 samples beat 3. With equal rate and count, as for f5 and g5, the first one
// stays.
TEST_F(MathBinding, TimeBaseContestInBindingOrder)
{
    addVariable(L"v5", 5);
    addVariable(L"v8", 8);
    addFixed(L"f3", 10 * Ms, 3);
    addFixed(L"f5", 10 * Ms, 5);
    addFixed(L"g5", 10 * Ms, 5);
    addFixed(L"f9", 20 * Ms, 9);
    addFixed(L"short3", 5 * Ms, 3);
    addFixed(L"c", 10 * Ms, 1);
    addVariable(L"v1", 1);
    // A rate of -1 means that there is no fixed rate to report, either because the time base is
    // variable or because there is none. Otherwise the rate is one second over the interval: 10 ms
    // gives 100, 20 ms gives 50 and 5 ms gives 200.
    struct Case { const wchar_t* text; const wchar_t* timeBase; double rate; } cases[] = {
        {L"'v5' + 'v8'", L"v8", -1.0},
        {L"'v8' + 'v5'", L"v8", -1.0},
        // A fixed rate beats a variable one even with fewer samples...
        {L"'v8' + 'f3'", L"f3", 100.0},
        // ... but a later channel with more samples wins in any case.
        {L"'f3' + 'v8'", L"v8", -1.0},
        // Of two fixed rates the later wins only with more samples or a shorter interval.
        {L"'f5' + 'g5'", L"f5", 100.0},
        {L"'f5' + 'f9'", L"f9", 50.0},
        {L"'f5' + 'short3'", L"short3", 200.0},
        {L"'short3' + 'f5'", L"f5", 100.0},
        // A constant channel never drives the timing.
        {L"'c' + 'v5'", L"v5", -1.0},
        {L"'c' * 2", L"(none)", -1.0},
        // One sample at an irregular time is not constant.
        {L"'c' + 'v1'", L"v1", -1.0},
        {L"1 + 2", L"(none)", -1.0},
    };
    for (const Case& c : cases) {
        const auto program = compile(c.text);
        EXPECT_EQ(timeBaseName(*program), String(c.timeBase)) << c.text;
        EXPECT_EQ(program->timeBaseRate(), c.rate) << c.text;
    }
    // A program without a time base counts as having one sample, at time 0 whatever the index.
    // There is no cursor to move, so seeking fails even for index 0.
    const auto constant = compile(L"1 + 2");
    EXPECT_EQ(constant->timeBaseSampleCount(), 1);
    EXPECT_FALSE(constant->seekTimeBase(0));
    EXPECT_EQ(constant->timeAt(3), 0);
    EXPECT_TRUE(constant->isUpToDate());
}

// seconds() needs timing but reads no channel, so candidates come from the source. Disabled
// channels, those with their own rate and constant ones are passed over even with 50 samples. Here
// the two-sample channel at 100 Hz wins over the three-sample one at the same rate, and the one at
// 50 Hz does not displace it.
TEST_F(MathBinding, TimingCallsWithoutChannelsSearchTheSourceForATimeBase)
{
    // The samples are stored 1 ms apart whatever rate is given; rate and flags are then
    // overwritten in the channel's info. The lambda captures the fixture, not the source, so calls
    // made after m_source is replaced add to the new one.
    const auto channel = [this](const wchar_t* name, RateSpec rate, std::int64_t count, std::uint32_t clear,
                                std::uint32_t set) {
        auto added = m_source->addFixedRate(name, Ms, InMemoryLogDataSource::ramp(static_cast<std::size_t>(count)));
        const auto info = added->info();
        info->rate = rate;
        // OwnRate is cleared first in every case and comes back only when the caller passes it in
        // set. This keeps a flag left by addFixedRate from excluding a channel by accident.
        info->flags = (info->flags & ~(clear | LogChannelInfo::OwnRate)) | set;
    };
    // The two numbers are a period as a fraction of a second: 10/1000 is 10 ms, or 100 Hz. The
    // 1/100 used below is the same rate written differently, so rates have to be compared by
    // value.
    const RateSpec fixed10{RateSpec::Fixed, 10, 1000};
    channel(L"disabled", fixed10, 50, LogChannelInfo::Enabled, 0);
    channel(L"own rate", fixed10, 50, 0, LogChannelInfo::OwnRate);
    channel(L"constant", {RateSpec::Constant, 1, 1}, 50, 0, 0);
    channel(L"variable", {RateSpec::Variable, 1, 1}, 4, 0, 0);
    channel(L"fixed", fixed10, 3, 0, 0);
    channel(L"same rate", {RateSpec::Fixed, 1, 100}, 2, 0, 0);
    channel(L"other rate", {RateSpec::Fixed, 20, 1000}, 2, 0, 0);

    const auto program = compile(L"seconds()");
    EXPECT_EQ(timeBaseName(*program), String(L"same rate"));
    EXPECT_EQ(program->timeBaseRate(), 100.0);
    // Without a timing call nothing is searched.
    EXPECT_EQ(timeBaseName(*compile(L"abs(1)")), String(L"(none)"));

    auto more = kelm::makeRC<InMemoryLogDataSource>();
    // The same two channels are now added with the fixed one first. The variable channel follows
    // with 4 samples against 3 and wins, although a variable channel lost when it came before the
    // fixed one.
    m_source = more;
    channel(L"fixed", fixed10, 3, 0, 0);
    channel(L"variable", {RateSpec::Variable, 1, 1}, 4, 0, 0);
    EXPECT_EQ(timeBaseName(*compile(L"seconds()")), String(L"variable"));
}

// A filter over irregular samples needs even spacing, so the program makes a fixed-rate channel to
// run on, provided it has an owner. The interval comes from the shortest average spacing among the
// channels read, and the count from the longest duration divided by that interval.
TEST_F(MathBinding, FiltersOverVariableRatesGetARegularTimeBaseOfTheirOwn)
{
    m_source->addTimed(L"dense", timesEvery(30000, 10), InMemoryLogDataSource::ramp(10));
    m_source->addTimed(L"sparse", timesEvery(2 * Ms, 10), InMemoryLogDataSource::ramp(10));
    m_source->addTimed(L"stuck", std::vector<std::int64_t>(4, 0), InMemoryLogDataSource::ramp(4));
    addFixed(L"fixed", 2 * Ms, 10);
    const auto owner = m_source->addMaths(L"out", L"", m_info);

    // For 'dense', 270000 ns over 10 samples is 27000 ns, which becomes 10000, and 270000 / 10000
    // gives 27 samples. For 'sparse', 18 ms over 10 samples is 1.8 ms, limited to 100000, which
    // gives 180. Read together, the dense interval and the sparse duration combine to 1800.
    struct Case { const wchar_t* text; std::int64_t interval; std::int64_t count; } cases[] = {
        // 27 µs a sample: 10 µs.
        {L"filter_avg('dense')", 10000, 27},
        // Never slower than 100 µs.
        {L"filter_avg('sparse')", 100000, 180},
        {L"filter_avg('sparse') + 'dense'", 10000, 1800},
        // Samples without a time span: 1 ms.
        {L"filter_avg('stuck')", Ms, 0},
    };
    for (const Case& c : cases) {
        const auto program = compile(c.text, owner.get());
        ASSERT_TRUE(program->ownChannel()) << c.text;
        const auto info = program->ownChannel()->info();
        EXPECT_EQ(info->idText, String(L"{8D858F0F-7FFD-4c9f-B6EB-94B76740F91A}"));
        EXPECT_EQ(info->rate.kind, RateSpec::Fixed);
        EXPECT_EQ(info->rate.toNanoseconds(), c.interval) << c.text;
        EXPECT_EQ(info->sampleCount, c.count) << c.text;
        EXPECT_EQ(info->flags, LogChannelInfo::DefaultFlags & 0xFFF3FFDDu);
        ASSERT_NE(program->timeBase(), nullptr);
        EXPECT_EQ(program->timeBase()->channel(), program->ownChannel());
        // A time base without two samples is a constant channel.
        EXPECT_EQ(program->timeBaseRate(), c.count < 2 ? 0.0 : 1e9 / static_cast<double>(c.interval)) << c.text;
    }
    // The time base without data still has its samples and their times.
    const auto regular = compile(L"filter_avg('dense')", owner.get());
    // Index 26 is the last of 27 samples, at 26 * 10000 = 260000 ns. A time between two samples
    // maps to the earlier one, so 265000 gives 26, and seeking to 27 fails.
    ASSERT_TRUE(regular->seekTimeBase(26));
    EXPECT_EQ(regular->timeAt(26), 260000);
    EXPECT_EQ(regular->indexAt(265000), 26);
    EXPECT_FALSE(regular->seekTimeBase(27));

    // A regular channel, no owner, or no filter: no time base of its own.
    EXPECT_FALSE(compile(L"filter_avg('fixed')", owner.get())->ownChannel());
    EXPECT_FALSE(compile(L"filter_avg('dense')")->ownChannel());
    EXPECT_FALSE(compile(L"abs('dense')", owner.get())->ownChannel());

    // An owner that asks for a fixed rate gets its period, also for regular channels.
    auto fixedOutput = LogChannelInfo::clone(*owner->info());
    fixedOutput->flags |= LogChannelInfo::FixedOutputRate;
    fixedOutput->requestedPeriod = 2.5;
    owner->setInfo(fixedOutput);
    auto program = compile(L"'fixed' * 2", owner.get());
    ASSERT_TRUE(program->ownChannel());
    EXPECT_EQ(program->ownChannel()->info()->rate.toNanoseconds(), 2500000);
    // The period is in milliseconds. A fixed-rate channel lasts count times interval, here 10 * 2
    // ms = 20 ms, and 20 / 2.5 gives 8 samples. For a variable channel the span up to the last
    // sample counts instead.
    EXPECT_EQ(program->ownChannel()->info()->sampleCount, 8);
    // A period that is not one falls back to the computed interval.
    for (const double period : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        fixedOutput->requestedPeriod = period;
        program = compile(L"'fixed' * 2", owner.get());
        ASSERT_TRUE(program->ownChannel()) << period;
        EXPECT_EQ(program->ownChannel()->info()->rate.toNanoseconds(), 100000) << period;
    }
    // Without channels the source's duration is the length.
    m_source->setDuration(5 * Ms);
    fixedOutput->requestedPeriod = 1.0;
    EXPECT_EQ(compile(L"1", owner.get())->ownChannel()->info()->sampleCount, 5);
}

// When the owner's info names a source channel, $1 is bound as a read of that channel. It then has
// a cursor, appears in the channel names and can drive the timing, just as if the text had named
// it.
TEST_F(MathBinding, DerivedChannelsReadTheirSourceThroughTheirInputs)
{
    addFixed(L"speed", Ms, 3);
    const auto owner = m_source->addMaths(L"speed x2", L"", m_info);
    auto info = LogChannelInfo::clone(*owner->info());
    info->setSourceChannel(m_source->channel(L"speed")->info());
    owner->setInfo(info);

    const auto program = compile(L"$1 * 2", owner.get());
    EXPECT_EQ(program->channelNames(), std::vector<String>{L"speed"});
    EXPECT_EQ(program->instructions()[0].code(), MathCode::PushCursor);
    EXPECT_EQ(timeBaseName(*program), String(L"speed"));
    // Without a derived owner the input stays an input.
    EXPECT_EQ(compile(L"$1 * 2")->instructions()[0].code(), MathCode::PushInputVariable);
}

// Caching is expected for a call that looks at neighbouring samples, for laps, for layer blocks
// and for long programs. The two sums bracket the length limit: 16 ones make 32 instructions and
// are not cached, while 17 ones make 34 and are.
TEST_F(MathBinding, ResultsAreCachedForLongHistoryDistanceLapsAndLayers)
{
    addFixed(L"a", Ms, 4);
    struct Case { const wchar_t* text; bool cached; } cases[] = {
        {L"'a' + 1", false},
        {L"derivative('a')", true},
        {L"lap()", true},
        {L"(layer(1) 'a') + 1", true},
        // 16 literals, 15 additions and End.
        {L"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", false},
        {L"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compile(c.text)->cacheResults(), c.cached) << c.text;
}

// Layer numbers are counted from 1 in expressions and messages but from 0 in the program's
// methods. Whether a channel must exist in the other layers depends on where it is read: 'x' after
// a layer block is needed in both, 'x' before it in the first one only.
TEST_F(MathBinding, EveryLayerMustOfferTheChannelsALayeredProgramReads)
{
    addFixed(L"x", Ms, 4);
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    second->addFixedRate(L"y", Ms, InMemoryLogDataSource::ramp(3));
    auto third = kelm::makeRC<InMemoryLogDataSource>();
    third->addFixedRate(L"x", Ms, InMemoryLogDataSource::ramp(3));
    // The fixture's source is the main layer and the argument the second one. Passing nullptr
    // gives a layer input without a source, which compile must report by layer number.
    const auto layers = [this](const kelm::RCPtr<InMemoryLogDataSource>& other) {
        return std::vector<vlx::MathLayerInput>{vlx::makeLayerInput(m_source),
                                                        vlx::makeLayerInput(other)};
    };

    // The parsed program is compiled directly because the fixture's helper would replace the empty
    // layer list with the default source.
    auto program = test::parseProgram(L"1", m_info);
    try {
        program->compile({}, nullptr, 0);
        ADD_FAILURE() << "compiled without layers";
    } catch (const vlx::MathVMException& e) {
        EXPECT_EQ(e.message(), String(L"Invalid layer: '1'"));
    }

    // 'x' after the layer block is read in every layer, so every layer must have it.
    EXPECT_EQ(failure(L"(layer(2) 1) + 'x'", nullptr, layers(second)),
              String(L"Layer '2' does not have a channel named 'x'"));
    EXPECT_EQ(failure(L"(layer(2) 1) + 'x'", nullptr, layers(nullptr)), String(L"Layer '2' has no source"));
    // Before the first layer block a reference reads the main layer only.
    EXPECT_EQ(failure(L"'x' + (layer(2) 1)", nullptr, layers(second)), String());
    EXPECT_EQ(failure(L"'x' + 1", nullptr, layers(second)), String());

    program = compile(L"(layer(2) 1) + 'x'", nullptr, layers(third));
    EXPECT_TRUE(program->usesLayers());
    // Instruction 4 is the read of 'x' after the block. It is a PushChannel instead of a
    // PushCursor because one fixed cursor cannot serve several layers; channelOf(0) takes the
    // cursor from the table of the selected layer.
    EXPECT_EQ(program->instructions()[4].code(), MathCode::PushChannel);
    ASSERT_NE(program->layer(0).cursors[0], nullptr);
    ASSERT_NE(program->layer(1).cursors[0], nullptr);
    EXPECT_EQ(program->layer(1).cursors[0]->channel(), third->channel(L"x"));
    program->selectLayer(1);
    EXPECT_EQ(program->currentLayerIndex(), 1);
    EXPECT_EQ(program->channelOf(0), program->layer(1).cursors[0]);

    // Both selectLayer and layer check the lower and the upper bound. Index -1 is reported as
    // layer 0 and index 2 as layer 3. The texts are compared exactly, including the different
    // wording that selectLayer uses for a negative index.
    struct Bad { std::int32_t layer; bool select; const wchar_t* message; } bad[] = {
        {-1, true, L"Invalid layer '0'."},
        {2, true, L"Invalid layer: '3'"},
        {2, false, L"Invalid layer: '3'"},
        {-1, false, L"Invalid layer: '0'"},
    };
    for (const Bad& b : bad) {
        try {
            if (b.select)
                program->selectLayer(b.layer);
            else
                program->layer(b.layer);
            ADD_FAILURE() << b.layer;
        } catch (const vlx::MathVMException& e) {
            EXPECT_EQ(e.message(), String(b.message));
        }
    }
    // A rejected selection must leave the earlier one in place, so layer 1 is still current after
    // the failures.
    EXPECT_EQ(program->currentLayerIndex(), 1);
}

// The main layer covers 10 m in 10 ms and the second source 5 m in the same time. Alignment finds
// the distance at which a layer starts, the time at which that layer reaches it, and the offset of
// that time from the main layer's start.
TEST_F(MathBinding, LayersAreAlignedByDistance)
{
    m_source->addFixedRate(L"dist", 10 * Ms, InMemoryLogDataSource::reals({0.0, 10.0, 20.0, 30.0}));
    m_source->setDistanceChannel(L"dist");
    // Each lap is given as duration, start and end. The second lap runs from 10 ms to 30 ms, which
    // on this distance channel is 10 m to 30 m.
    m_source->setLaps({{10 * Ms, 0, 10 * Ms}, {20 * Ms, 10 * Ms, 30 * Ms}});
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    second->addFixedRate(L"dist", 10 * Ms, InMemoryLogDataSource::reals({0.0, 5.0, 10.0, 15.0, 20.0}));
    second->setDistanceChannel(L"dist");
    auto noDistance = kelm::makeRC<InMemoryLogDataSource>();

    vlx::MathLayerInput main = vlx::makeLayerInput(m_source);
    main.referenceTime = 2 * Ms;
    vlx::MathLayerInput shifted = vlx::makeLayerInput(second);
    shifted.referenceTime = 2 * Ms;
    shifted.distanceShift = 10.0;
    // The reference time stays at its default of 0, so the 10 ms time shift alone moves the start.
    // The source has covered 5 m by then, and the offset is 10 ms minus the main layer's 2 ms, or
    // 8 ms.
    vlx::MathLayerInput delayed = vlx::makeLayerInput(second);
    delayed.timeShift = 10 * Ms;

    const auto program = compile(L"metres_abs()", nullptr, {main, shifted, delayed});
    EXPECT_TRUE(program->usesDistance());
    EXPECT_TRUE(program->cacheResults());
    ASSERT_NE(program->distanceCursor(), nullptr);
    EXPECT_EQ(program->distanceCursor()->distanceMark(), 1);
    EXPECT_EQ(program->distanceCursor()->channel(), m_source->channel(L"dist"));
    // Without other timing the distance drives the run.
    EXPECT_EQ(program->timeBase(), program->distanceCursor());
    // The main layer is at 2 m after 2 ms and has offset 0. The shifted layer is at 1 m after 2
    // ms; adding 10 m gives 11 m, reached at 22 ms, and 22 - 2 leaves an offset of 20 ms.
    struct Want { double startDistance; std::int64_t alignedStart; std::int64_t offset; } want[] = {
        {2.0, 2 * Ms, 0},
        // 1 m at 2 ms; 11 m is reached at 22 ms.
        {11.0, 22 * Ms, 20 * Ms},
        {5.0, 10 * Ms, 8 * Ms},
    };
    for (std::int32_t i = 0; i < 3; ++i) {
        const vlx::MathLayer& layer = program->layer(i);
        EXPECT_EQ(layer.startDistance, want[i].startDistance) << i;
        EXPECT_EQ(layer.alignedStartTime, want[i].alignedStart) << i;
        EXPECT_EQ(layer.timeOffset, want[i].offset) << i;
    }

    program->selectLayer(0);
    ASSERT_NE(program->lapTable(), nullptr);
    EXPECT_EQ(program->lapTable()->size(), 2u);
    EXPECT_EQ(program->lapStartDistance(1), 10.0);
    EXPECT_EQ(program->lapEndDistance(1), 30.0);
    // Lap distances are filled in when asked for, with -1 marking one not yet worked out. Only lap
    // 1 was queried, so the entry for lap 0 still holds the mark.
    EXPECT_EQ(program->layer(0).lapEndDistances, (std::vector<double>{-1.0, 30.0}));
    // The table has two laps, so the valid indexes are 0 and 1. Indexes outside it give 0 on
    // either side, as does a layer without a lap table.
    EXPECT_EQ(program->lapStartDistance(2), 0.0);
    EXPECT_EQ(program->lapStartDistance(-1), 0.0);
    EXPECT_EQ(program->distanceAt(15 * Ms), 15.0);
    program->selectLayer(1);
    EXPECT_EQ(program->lapTable(), nullptr);
    EXPECT_EQ(program->lapStartDistance(0), 0.0);

    // A distance shift needs a distance channel; NaN is a shift too.
    for (const double shift : {5.0, std::nan("")}) {
        vlx::MathLayerInput lost = vlx::makeLayerInput(noDistance);
        lost.distanceShift = shift;
        EXPECT_EQ(failure(L"metres_abs()", nullptr, {main, lost}), String(L"Invalid distance channel on layer 2"))
            << shift;
    }
    EXPECT_EQ(failure(L"metres_abs()", nullptr, {main, vlx::makeLayerInput(noDistance)}), String());
    // Only programs that use distance are aligned.
    vlx::MathLayerInput lost = vlx::makeLayerInput(noDistance);
    lost.distanceShift = 5.0;
    EXPECT_EQ(failure(L"seconds()", nullptr, {main, lost}), String());

    // Laps not known yet and no table to learn them from.
    vlx::MathLayerInput unknown = vlx::makeLayerInput(noDistance);
    // This layer has entries for two laps but no lap table, so the distance cannot be worked out.
    // The unknown mark -1 comes back unchanged instead of the 0 given for an index out of range.
    unknown.lapStartDistances = {-1.0, -1.0};
    const auto withUnknown = compile(L"metres_abs()", nullptr, {unknown});
    EXPECT_EQ(withUnknown->lapStartDistance(1), -1.0);
}

// Cursor positions and per-call states belong to a run and start at -1. A reset returns both to
// that value but keeps the binding, so the program stays up to date and needs no new compile.
TEST_F(MathBinding, RunStateIsDroppedOnReset)
{
    addFixed(L"x", 10 * Ms, 600);
    const auto program = compile(L"derivative('x')");
    ASSERT_NE(program->timeBase(), nullptr);
    EXPECT_EQ(program->timeBase()->position(), -1);
    EXPECT_EQ(program->timeBaseSampleCount(), 600);
    ASSERT_TRUE(program->seekTimeBase(300));
    EXPECT_EQ(program->timeBase()->position(), 300);
    EXPECT_EQ(program->timeAt(3), 30 * Ms);
    // A time of 45 ms lies between samples 4 and 5 of the 10 ms channel, and the earlier index is
    // returned.
    EXPECT_EQ(program->indexAt(45 * Ms), 4);
    EXPECT_FALSE(program->seekTimeBase(600));

    // Call states are looked up by the address of the instruction, so the pointer has to refer to
    // the element in the program's own list, not to a copy. Index 1 is the derivative call, after
    // the read of 'x'.
    const vlx::MathInstruction* call = &program->instructions()[1];
    program->callState(call).lastIndex = 9;
    EXPECT_EQ(program->callState(call).lastIndex, 9);
    ASSERT_TRUE(program->seekTimeBase(2));
    program->resetState();
    EXPECT_EQ(program->callState(call).lastIndex, -1);
    EXPECT_EQ(program->timeBase()->position(), -1);
    EXPECT_TRUE(program->isUpToDate());
}

// Source channels are shared between a program and its clone, while cursors, the generated time
// base channel, unit factors and call states are separate. The expression combines a unit
// conversion, a filter over a variable rate and a distance call so that one program has all of
// these.
TEST_F(MathBinding, ClonesShareNothingThatARunChanges)
{
    const auto speed = m_source->addTimed(L"speed", timesEvery(30000, 10), InMemoryLogDataSource::ramp(10));
    speed->info()->units = kelm::units::UnitID(String(L"km/h"));
    m_source->addFixedRate(L"dist", Ms, InMemoryLogDataSource::ramp(10));
    m_source->setDistanceChannel(L"dist");
    const auto owner = m_source->addMaths(L"out", L"", m_info);

    const auto program = compile(L"'speed' [m/s] + derivative(filter_avg('speed')) + metres_abs()", owner.get());
    ASSERT_TRUE(program->ownChannel());
    ASSERT_NE(program->distanceCursor(), nullptr);
    const auto copy = program->clone();

    const auto& mine = program->instructions();
    const auto& theirs = copy->instructions();
    ASSERT_EQ(theirs.size(), mine.size());
    ASSERT_EQ(copy->cursors().size(), program->cursors().size());
    // Both cursor lists are walked side by side, which relies on the clone keeping their order.
    // Cursors must differ by address but read the same channel, except for the one on the
    // generated time base, which must point to the clone's own channel.
    auto original = program->cursors().begin();
    for (const vlx::ChannelSampleCursor& cursor : copy->cursors()) {
        EXPECT_NE(&cursor, &*original);
        if (original->channel() == program->ownChannel())
            EXPECT_EQ(cursor.channel(), copy->ownChannel());
        else
            EXPECT_EQ(cursor.channel(), original->channel());
        ++original;
    }
    // Ownership is tested by address. A pointer left over from the source program would lead to
    // the same channel and values, so comparing those would not reveal it.
    const auto ownedByCopy = [&copy](const vlx::ChannelSampleCursor* cursor) {
        for (const vlx::ChannelSampleCursor& own : copy->cursors())
            if (&own == cursor)
                return true;
        return false;
    };
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        EXPECT_EQ(theirs[i].code(), mine[i].code()) << i;
        if (theirs[i].code() == MathCode::PushCursor) {
            EXPECT_TRUE(ownedByCopy(theirs[i].cursor())) << i;
        }
        if (theirs[i].code() == MathCode::ScaleUnits) {
            ASSERT_NE(theirs[i].factors(), nullptr);
            // The instruction refers to its factor pair by pointer, so cloning has to redirect it
            // to the clone's list. Copying the instruction alone would leave it tied to the
            // original program.
            EXPECT_EQ(theirs[i].factors(), &copy->unitFactors().front());
        }
    }

    // Its own time base channel, its own distance cursor, its own factor pairs.
    ASSERT_TRUE(copy->ownChannel());
    EXPECT_NE(copy->ownChannel(), program->ownChannel());
    EXPECT_EQ(copy->ownChannel()->info()->idText, program->ownChannel()->info()->idText);
    EXPECT_NE(copy->ownChannel()->info(), program->ownChannel()->info());
    ASSERT_TRUE(ownedByCopy(copy->timeBase()));
    EXPECT_EQ(copy->timeBase()->channel(), copy->ownChannel());
    ASSERT_TRUE(ownedByCopy(copy->distanceCursor()));
    EXPECT_EQ(copy->distanceCursor()->distanceMark(), 1);
    // The value is read before the original is changed. If both programs used one pair, the 99
    // written to the original would show up in the clone.
    const double factor = copy->unitFactors().front().m;
    program->unitFactors().front().m = 99.0;
    EXPECT_EQ(copy->unitFactors().front().m, factor);
    EXPECT_EQ(copy->timeBaseRate(), program->timeBaseRate());
    EXPECT_EQ(copy->cacheResults(), program->cacheResults());
    EXPECT_EQ(copy->usesDistance(), program->usesDistance());

    // Layer records without cursors, layer 0 selected, argument ranges of its own.
    EXPECT_EQ(copy->currentLayerIndex(), 0);
    // The cursor table keeps its size but its entries are null, because pointers into the original
    // would make both programs move the same cursors. They are bound again when a layer is read.
    const auto& table = copy->layer(0).cursors;
    EXPECT_EQ(table.size(), program->layer(0).cursors.size());
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](const auto* cursor) { return cursor == nullptr; }));
    EXPECT_EQ(copy->layer(0).distance.channel(), m_source->channel(L"dist"));
    const auto call = std::find_if(theirs.begin(), theirs.end(), [](const vlx::MathInstruction& i) {
        return i.code() == MathCode::Call && i.function()->name() == L"derivative";
    });
    ASSERT_NE(call, theirs.end());
    // The argument range is asked for with the clone's own call and must lie in the clone's
    // instructions. It ends directly before the call, since arguments are evaluated before the
    // function that takes them.
    const vlx::MathArgumentRange range = copy->argumentRange(&*call);
    EXPECT_EQ(range.last, &*(call - 1));
    EXPECT_GE(range.first, theirs.data());
    // Per-call states are not copied.
    program->callState(&mine[0]).lastIndex = 4;
    EXPECT_EQ(copy->callState(&theirs[0]).lastIndex, -1);
}

// After a layer block a unit conversion holds one factor pair for each layer, here two. The clone
// must point to its own list with equal values, and its cursors appear when a layer is first read.
TEST_F(MathBinding, ClonesOfLayeredProgramsKeepTheirPerLayerFactors)
{
    const auto speed = m_source->addFixedRate(L"speed", Ms, InMemoryLogDataSource::ramp(3));
    speed->info()->units = kelm::units::UnitID(String(L"km/h"));
    const auto program = compile(L"(layer(1) 0) + 'speed' [m/s]", nullptr,
                                 {vlx::makeLayerInput(m_source), vlx::makeLayerInput(m_source)});
    const auto copy = program->clone();
    const auto scale = std::find_if(copy->instructions().begin(), copy->instructions().end(),
                                    [](const auto& i) { return i.code() == MathCode::ScaleUnitsPerLayer; });
    ASSERT_NE(scale, copy->instructions().end());
    EXPECT_EQ(scale->layerFactors(), &copy->layerUnitFactors().front());
    EXPECT_NE(scale->layerFactors(), &program->layerUnitFactors().front());
    ASSERT_EQ(scale->layerFactors()->size(), 2u);
    EXPECT_EQ(scale->layerFactors()->at(1).m, program->layerUnitFactors().front().at(1).m);
    // A clone binds its own cursors when it first reads a layer, once.
    copy->selectLayer(1);
    // The first call creates the cursor for layer 1 and stores it; the second returns the same
    // pointer. The count grows by one, which shows that repeated reads do not add cursors.
    const vlx::ChannelSampleCursor* bound = copy->channelOf(0);
    EXPECT_EQ(bound->channel(), speed);
    EXPECT_EQ(copy->channelOf(0), bound);
    EXPECT_EQ(copy->cursors().size(), program->cursors().size() + 1);
}

// Needs come from the functions called and from layer blocks, and each one listed here also turns
// on caching. lap_start_metres() needs both laps and distance, and a layer block brings in
// distance along with layers.
TEST_F(MathBinding, CallsAndLayerBlocksSetTheProgramsNeeds)
{
    addFixed(L"a", Ms, 4);
    struct Case { const wchar_t* text; bool laps; bool distance; bool layers; bool regular; } cases[] = {
        {L"'a' + seconds()", false, false, false, false},
        {L"lap()", true, false, false, false},
        {L"metres_abs()", false, true, false, false},
        {L"lap_start_metres()", true, true, false, false},
        {L"integrate_lap('a')", true, false, false, false},
        {L"filter_avg('a')", false, false, false, true},
        {L"layer(1) 'a'", false, true, true, false},
    };
    for (const Case& c : cases) {
        const auto program = compile(c.text);
        EXPECT_EQ(program->usesLaps(), c.laps) << c.text;
        EXPECT_EQ(program->usesDistance(), c.distance) << c.text;
        EXPECT_EQ(program->usesLayers(), c.layers) << c.text;
        EXPECT_EQ(program->needsRegularTimeBase(), c.regular) << c.text;
        EXPECT_EQ(program->cacheResults(), c.laps || c.distance || c.layers || c.regular) << c.text;
    }
    // A reference before the first layer block reads the main layer through its cursor.
    const auto program = compile(L"'a' + (layer(1) 'a')");
    // Index 0 is the read before the block and index 3 the one inside it. The same channel thus
    // gets two kinds of access within one program.
    EXPECT_EQ(program->instructions()[0].code(), MathCode::PushCursor);
    EXPECT_EQ(program->instructions()[3].code(), MathCode::PushChannel);

    // Only alignment 1 aligns by distance.
    for (const std::int32_t alignment : {0, 1, 2, -1}) {
        auto aligned = test::parseProgram(L"layer(1) 'a'", m_info);
        ASSERT_TRUE(aligned->compile({vlx::makeLayerInput(m_source)}, nullptr, alignment));
        EXPECT_EQ(aligned->alignByDistance(), alignment == 1) << alignment;
    }
}

// Three results are kept apart: a positive rate in hertz, 0 for a constant time base and -1 where
// no fixed rate can be given. A single sample makes a fixed-rate channel constant but leaves an
// undefined rate at -1, and a period of zero gives -1 instead of a division by zero.
TEST_F(MathBinding, TimeBaseRateFollowsTheTimeBasesRate)
{
    struct Case { RateSpec rate; std::size_t count; double hertz; } cases[] = {
        {{RateSpec::Fixed, 10, 1000}, 4, 100.0},
        {{RateSpec::Burst, 20, 1000}, 4, 50.0},
        {{RateSpec::Variable, 1, 1}, 4, -1.0},
        {{RateSpec::Undefined, 1, 1}, 4, -1.0},
        {{RateSpec::Undefined, 1, 1}, 1, -1.0},
        {{RateSpec::Constant, 1, 1}, 4, 0.0},
        {{RateSpec::Fixed, 10, 1000}, 1, 0.0},
        {{RateSpec::Off, 1, 1}, 4, 0.0},
        {{RateSpec::Fixed, 0, 1000}, 4, -1.0},
    };
    for (const Case& c : cases) {
        m_source = kelm::makeRC<InMemoryLogDataSource>();
        // The samples are added 10 ms apart and the declared rate is replaced afterwards. The
        // expected 50 Hz for the 20/1000 burst shows that the declared rate decides, not the
        // spacing given to addFixedRate.
        m_source->addFixedRate(L"dist", 10 * Ms, InMemoryLogDataSource::ramp(c.count))->info()->rate = c.rate;
        m_source->setDistanceChannel(L"dist");
        // The distance drives a program that reads no other channel, constant or not.
        const auto program = compile(L"metres_abs()");
        ASSERT_NE(program->timeBase(), nullptr);
        EXPECT_EQ(program->timeBase(), program->distanceCursor());
        EXPECT_EQ(program->timeBaseRate(), c.hertz) << int(c.rate.kind) << " " << c.count;
    }
}

// Rounding is done on the exponent, so the boundary lies at half a power of ten. 10 to the 4.5 is
// about 31622.8, so 31622 goes down to 10000 and 31623 up to 100000. Likewise 3 becomes 1 and 5
// becomes 10.
TEST_F(MathBinding, OwnTimeBaseIntervalIsRoundedToAPowerOfTenSeconds)
{
    // A variable-rate channel makes the filter want a regular time base; the fixed one sets the
    // shortest interval.
    m_source->addTimed(L"sparse", timesEvery(2 * Ms, 10), InMemoryLogDataSource::ramp(10));
    const auto owner = m_source->addMaths(L"out", L"", m_info);
    struct Case { std::int64_t shortest; std::int64_t interval; } cases[] = {
        {31622, 10000}, {31623, 100000}, {3162, 1000}, {3163, 10000}, {99999, 100000},
        // Never longer than 100 µs.
        {100001, 100000}, {5000000, 100000},
        {5, 10}, {3, 1}, {1, 1},
    };
    for (const Case& c : cases) {
        m_source->addFixedRate(L"shortest", c.shortest, InMemoryLogDataSource::ramp(10));
        const auto program = compile(L"filter_avg('sparse') + 'shortest'", owner.get());
        ASSERT_TRUE(program->ownChannel()) << c.shortest;
        const auto info = program->ownChannel()->info();
        EXPECT_EQ(info->rate.toNanoseconds(), c.interval) << c.shortest;
        // The longest of the channels read, in the new interval.
        EXPECT_EQ(info->sampleCount, std::max<std::int64_t>(18 * Ms, 10 * c.shortest) / c.interval) << c.shortest;
        EXPECT_EQ(program->timeBase()->channel(), program->ownChannel());
        EXPECT_EQ(program->timeBaseRate(), 1e9 / static_cast<double>(c.interval)) << c.shortest;
        // A new source is started so that the next case again has a single channel called
        // 'shortest'. 'sparse' must be added again with it, while the owner stays alive through
        // its own pointer.
        m_source = kelm::makeRC<InMemoryLogDataSource>();
        m_source->addTimed(L"sparse", timesEvery(2 * Ms, 10), InMemoryLogDataSource::ramp(10));
    }
}

TEST_F(MathBinding, OwnTimeBaseOfAnEndlessLogHasABoundedLength)
{
    // A logged file's times are outside bytes: two samples 190 years apart at a 1 µs time base
    // would otherwise make a channel no walk over its samples could finish.
    constexpr std::int64_t farAway = 6'000'000'000'000'000'000;
    m_source->addTimed(L"sparse", {0, farAway}, InMemoryLogDataSource::ramp(2));
    m_source->addFixedRate(L"shortest", 1000, InMemoryLogDataSource::ramp(10));
    const auto owner = m_source->addMaths(L"out", L"", m_info);
    const auto program = compile(L"filter_avg('sparse') + 'shortest'", owner.get());
    ASSERT_TRUE(program->ownChannel());
    EXPECT_EQ(program->ownChannel()->info()->rate.toNanoseconds(), 1000);
    EXPECT_EQ(program->ownChannel()->info()->sampleCount, vlx::MaxFixedRateSamples);
}

// A layer input can be made from a null source and is then empty. With laps, the start and end
// lists get one entry for each lap, set to -1 until the distance is worked out; shifts and
// reference time start at 0.
TEST_F(MathBinding, LayerInputsFromASource)
{
    const vlx::MathLayerInput none = vlx::makeLayerInput(nullptr);
    EXPECT_EQ(none.source, nullptr);
    EXPECT_EQ(none.lapTable, nullptr);
    EXPECT_TRUE(none.lapStartDistances.empty() && none.lapEndDistances.empty());

    const vlx::MathLayerInput noLaps = vlx::makeLayerInput(m_source);
    EXPECT_EQ(noLaps.source, m_source);
    EXPECT_EQ(noLaps.lapTable, nullptr);
    EXPECT_TRUE(noLaps.lapStartDistances.empty() && noLaps.lapEndDistances.empty());

    m_source->setLaps({{1, 0, 1}, {2, 1, 3}, {4, 3, 7}});
    const vlx::MathLayerInput laps = vlx::makeLayerInput(m_source);
    EXPECT_EQ(laps.lapTable, m_source->lapTable());
    EXPECT_EQ(laps.lapStartDistances, (std::vector<double>{-1.0, -1.0, -1.0}));
    EXPECT_EQ(laps.lapEndDistances, (std::vector<double>{-1.0, -1.0, -1.0}));
    EXPECT_EQ(laps.link, 0u);
    EXPECT_EQ(laps.referenceTime, 0);
    EXPECT_EQ(laps.timeShift, 0);
    EXPECT_EQ(laps.distanceShift, 0.0);

    EXPECT_EQ(vlx::globalLayerPath(), String(L"vlx:/global_layer"));
    EXPECT_EQ(vlx::globalLayerPath().length(), 17u);
}

// A program and its clone can be at different samples at the same time. Seeking or resetting one
// must not move the other, and clearing the original must leave the clone's cursors usable.
TEST_F(MathBinding, ClonesMoveTheirOwnCursors)
{
    addFixed(L"x", 10 * Ms, 50);
    const auto program = compile(L"derivative('x') + $1");
    const auto copy = program->clone();
    std::set<String> referenced;
    copy->copyReferencedChannels(referenced);
    EXPECT_EQ(referenced, std::set<String>{L"x"});
    EXPECT_TRUE(copy->callsFunction(L"derivative"));
    EXPECT_EQ(copy->inputVariableName(0), String(L"$1"));
    EXPECT_EQ(copy->sourceText(), program->sourceText());
    EXPECT_EQ(copy->channelNames(), program->channelNames());

    ASSERT_TRUE(program->seekTimeBase(30));
    EXPECT_EQ(copy->timeBase()->position(), -1);
    ASSERT_TRUE(copy->seekTimeBase(7));
    EXPECT_EQ(program->timeBase()->position(), 30);
    copy->resetState();
    EXPECT_EQ(program->timeBase()->position(), 30);
    EXPECT_EQ(copy->timeBase()->position(), -1);
    // The copy still runs after its source is gone.
    const vlx::ChannelSampleCursor* cursor = copy->instructions()[0].cursor();
    program->clear();
    ASSERT_TRUE(copy->seekTimeBase(9));
    EXPECT_EQ(cursor->position(), 9);
}
