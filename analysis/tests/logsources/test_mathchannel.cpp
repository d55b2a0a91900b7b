/*
 * Tests how a MathChannel turns its expression into a program, when it becomes stale, and which
 * rate, samples and dependencies a compile gives it. The usual path is addMaths, compile, then
 * readOnce; edits, new inputs, arriving maths information and changes of a channel it reads make
 * it stale again, and the next compile clears that, even when it fails. The fixture's channel x
 * holds its own index as value, so 'x' * 2 reads as 0, 2, 4. GateChannel stops a compile halfway
 * so that an edit can land inside it, and the last tests cover the lock rule and
 * DerivedMathChannel.
 */
#include "logsources/vlx_mathchannel.h"

#include "logsources/test_mathchannelfixture.h"
#include "logdata/vlx_logdatacursor.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace {

using kelm::String;
using test::Ms;
using test::readOnce;
using test::realsOf;
using vlx::LogChannelInfo;
using vlx::MathChannel;
using vlx::MathStatus;
using vlx::RateSpec;

// A data channel whose first compile waits until the test lets it go, so that a maths
// channel's compile that binds it stands still in the middle.
class GateChannel : public test::InMemoryChannel
{
public:
    using test::InMemoryChannel::InMemoryChannel;

    // The exchange returns the old value, so only the first caller signals and waits. Later calls
    // pass straight through, which also keeps entered from being counted below zero, something a
    // latch does not allow.
    vlx::MathParseResult compile() override
    {
        // Counted before the wait, so the call that is held up is included.
        ++compiles;
        if (!m_passed.exchange(true)) {
            entered.count_down();
            proceed.wait();
        }
        return {};
    }

    // One-shot signals in opposite directions: entered tells the test that the compile is inside,
    // proceed lets it go on. A test that never counts proceed down leaves the compiling thread
    // waiting for good.
    std::latch entered{1};
    std::latch proceed{1};
    std::atomic<int> compiles{0};

private:
    std::atomic<bool> m_passed{false};
};

class MathChannelCompile : public test::MathChannelTest
{
};

// Each row breaks one condition: a reference to itself, a flag taken away, no maths information,
// bad syntax, an unknown name. A failed compile still clears the stale mark, so the same failure
// is not worked out again until something changes.
TEST_F(MathChannelCompile, FailuresLeaveAStatusAndNoSamples)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* expression;
        std::uint32_t clearedFlags;
        bool withInfo;
        const wchar_t* message;   // null: the parser's own
    } cases[] = {
        {L"M", L"'M' + 1", 0, true, L"Recursive channel reference [M]"},
        {L"N", L"'x' * 2", LogChannelInfo::MathsAllowed, true, L"Maths is not allowed on this file"},
        {L"W", L"'x' * 2", 0, false, L"Waiting for maths context..."},
        {L"P", L"'x' * (", 0, true, nullptr},
        {L"U", L"'nothere' + 1", 0, true, nullptr},
    };
    for (const Case& c : cases) {
        auto info = std::make_shared<LogChannelInfo>();
        info->name = c.name;
        info->script = c.expression;
        // A row with 0 keeps all the flags, since the mask is then all ones; only N loses
        // MathsAllowed.
        info->flags &= ~c.clearedFlags;
        auto channel = kelm::makeRC<MathChannel>(info, m_source.get());
        if (c.withInfo)
            channel->setMathInfo(test::MathChannelFunctions::info());
        // Added before the compile so that 'M' can be found by name and turns out to be the
        // channel itself.
        m_source->addChannel(channel);
        m_maths.push_back(channel);

        const MathStatus status = channel->compile();
        EXPECT_FALSE(status.ok) << c.name;
        // The fixed messages concern the channel as a whole and point to no place in the
        // expression, hence offset -1. For the parser's own errors only the failure is checked.
        if (c.message) {
            EXPECT_EQ(status.message, String(c.message)) << c.name;
            EXPECT_EQ(status.errorOffset, -1) << c.name;
        }
        EXPECT_FALSE(channel->isStale()) << c.name;
        EXPECT_FALSE(channel->hasSamples()) << c.name;
        EXPECT_TRUE(readOnce(*channel, 0, 10).samples.empty()) << c.name;
        // Nothing moved on: the stored status comes back without a second attempt.
        EXPECT_EQ(channel->compile().message, status.message) << c.name;
    }
}

// Neither channel can compile first, as each needs the other. The message in B names A, the
// reference that leads back into the loop; for A only the failure is pinned down.
TEST_F(MathChannelCompile, MutualReferencesFailWithoutHanging)
{
    const auto a = addMaths(L"A", L"'B' + 1");
    const auto b = addMaths(L"B", L"'A' + 1");
    EXPECT_FALSE(a->compile().ok);
    EXPECT_FALSE(b->compile().ok);
    EXPECT_EQ(b->status().message, String(L"Recursive channel reference [A]"));
    EXPECT_TRUE(readOnce(*a, 0, 5).samples.empty());
}

// Channels that compiled on their own and are then edited into a cycle: the compile that
// closes it fails as recursive, and walking the dependencies ends.
TEST_F(MathChannelCompile, AnEditThatClosesACycleFailsAsRecursive)
{
    // Names differ between the cases: the source keeps every channel made.
    const struct Case
    {
        const wchar_t* name;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> chain;   // name, expression
    } cases[] = {
        {L"two", {{L"A", L"'x' + 1"}, {L"B", L"'A' * 2"}}},
        {L"three", {{L"P", L"'x' + 1"}, {L"Q", L"'P' * 2"}, {L"R", L"'Q' - 'x'"}}},
    };
    // In "two" the edit turns A into 'B' + 1, so A and B read each other. In "three" P becomes 'R'
    // + 1 and the loop runs P, R, Q, P. Each step compiles before the edit, so the failure can
    // come only from closing the loop.
    for (const Case& c : cases) {
        std::vector<kelm::RCPtr<MathChannel>> chain;
        for (const auto& [name, expression] : c.chain) {
            chain.push_back(addMaths(name, expression));
            ASSERT_TRUE(chain.back()->compile().ok) << c.name;
        }
        // The first now reads the last.
        chain.front()->setExpression(L"'" + chain.back()->name() + L"' + 1");
        // The second round shows that the refusal is stable: compiling the others again must not
        // let the first one through.
        for (int round = 0; round < 2; ++round) {
            for (const auto& channel : chain)
                channel->compile();
            const MathStatus status = chain.front()->status();
            EXPECT_FALSE(status.ok) << c.name;
            EXPECT_EQ(status.message, L"Recursive channel reference [" + chain.front()->name() + L"]") << c.name;
            EXPECT_TRUE(readOnce(*chain.front(), 0, 5).samples.empty()) << c.name;
        }
        for (const auto& channel : chain) {
            std::vector<kelm::RCPtr<vlx::LogChannel>> dependencies;
            channel->collectDependencies(dependencies);
            // The cycle was refused: no channel reaches itself.
            for (const auto& dependency : dependencies)
                EXPECT_NE(dependency.get(), channel.get()) << c.name;
        }
        for (const auto& channel : chain)
            channel->clearInputs();
        // The local chain still holds the channels, so they live at least until this pass ends.
        m_maths.clear();
    }
}

TEST_F(MathChannelCompile, MathInfoArrivingLaterLetsTheNextCompileSucceed)
{
    // The last argument leaves the maths information out. The failed compile clears the stale
    // mark, so setMathInfo has to set it again; otherwise the next compile would just return the
    // stored status.
    const auto channel = addMaths(L"M", L"'x' * 2", 0, false);
    EXPECT_EQ(channel->compile().message, String(L"Waiting for maths context..."));
    EXPECT_FALSE(channel->isStale());

    channel->setMathInfo(test::MathChannelFunctions::info());
    EXPECT_TRUE(channel->isStale());
    EXPECT_TRUE(channel->compile().ok);
    EXPECT_EQ(realsOf(readOnce(*channel, 0, 3).samples), (std::vector<double>{0, 2, 4}));
}

TEST_F(MathChannelCompile, ResultTakesTheRateOfWhatItReads)
{
    // With no rate of its own the channel takes interval and sample count from x, and its duration
    // is the product of the two.
    const auto follows = addMaths(L"F", L"'x' * 2");
    ASSERT_TRUE(follows->compile().ok);
    const auto info = follows->info();
    EXPECT_EQ(info->rateSpec().kind, RateSpec::Fixed);
    EXPECT_EQ(info->rateSpec().toNanoseconds(), Interval);
    EXPECT_EQ(info->sampleCount, static_cast<std::int64_t>(Count));
    EXPECT_TRUE(follows->hasSamples());
    EXPECT_EQ(follows->duration(), static_cast<std::int64_t>(Count) * Interval);
    EXPECT_EQ(follows->timeAtIndex(7), 7 * Interval);

    // Truncated toward zero, compared unsigned.
    struct Case
    {
        // The rows fit an interval of 10 ms and 200 samples. A time of -1 ns divides to 0 and
        // finds the first sample, while -10 ms gives -1, which is huge as an unsigned number and
        // so out of range. 15 ms gives 1, 1999 ms gives 199, and 2000 ms gives 200, one past the
        // end.
        std::int64_t time;
        bool found;
        std::int64_t index;
    } cases[] = {
        {-Interval, false, 0}, {-1, true, 0},       {0, true, 0}, {15 * Ms, true, 1},
        {1999 * Ms, true, 199}, {2000 * Ms, false, 0},
    };
    for (const Case& c : cases) {
        // The index is compared only when a sample is found.
        std::int64_t index = -5;
        EXPECT_EQ(follows->indexAtTime(c.time, index), c.found) << c.time;
        if (c.found) {
            EXPECT_EQ(index, c.index) << c.time;
        }
    }

    // No channel read: a constant channel with one sample.
    const auto constant = addMaths(L"C", L"2 * 3");
    ASSERT_TRUE(constant->compile().ok);
    EXPECT_EQ(constant->info()->rateSpec().kind, RateSpec::Constant);
    EXPECT_EQ(constant->info()->sampleCount, 1);
    // Four samples are asked for, but the channel has one, at time 0.
    const auto read = readOnce(*constant, 0, 4, true);
    EXPECT_EQ(realsOf(read.samples), std::vector<double>{6});
    EXPECT_EQ(read.times, std::vector<std::int64_t>{0});
}

// A cursor made on a channel that has not compiled yet compiles it and takes the shape the
// compile gives, not the one from before: a channel that reads another is no constant.
TEST_F(MathChannelCompile, ACursorOnAChannelNotYetCompiledTakesTheCompiledShape)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* expression;
        bool constant;
        std::vector<double> values;
    } cases[] = {
        {L"F", L"'x' * 2", false, {0, 2, 4, 6, 8}},
        {L"C", L"2 * 3", true, {6, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        const auto channel = addMaths(c.name, c.expression);
        ASSERT_TRUE(channel->isStale()) << c.expression;
        // Nothing compiles the channel before this line, so the constructor has to do it before it
        // decides whether the channel is constant.
        vlx::ChannelSampleCursor cursor(channel, 4);
        EXPECT_FALSE(channel->isStale()) << c.expression;
        EXPECT_EQ(cursor.isConstant(), c.constant) << c.expression;
        std::vector<double> values(c.values.size());
        // Both are asked for five values. F has a sample for each; C has a single one, which the
        // cursor must repeat.
        cursor.readValues(0, values);
        EXPECT_EQ(values, c.values) << c.expression;
    }
}

TEST_F(MathChannelCompile, ConstructionMarksACopyOfTheInformation)
{
    // Type, width and rate are set to values the channel must replace, which shows that it changes
    // its own copy and leaves the given object alone.
    auto given = std::make_shared<LogChannelInfo>();
    given->name = L"F";
    given->script = L"untouched";
    given->rawType = 2;
    given->sampleWidth = 2;
    given->rate = RateSpec::fromNanoseconds(Interval);
    // With this flag the expression is built from the filter settings and not from the script:
    // base x, the average filter and 0 taps give filter_avg('x').
    given->flags |= LogChannelInfo::Adjustment;
    given->adjustmentBase = L"x";
    given->adjustmentOffset = kelm::NumberValue();
    given->filter = vlx::LogFilterKind::Average;
    given->filterTaps = 0;
    const auto channel = kelm::makeRC<MathChannel>(given, m_source.get());
    m_maths.push_back(channel);

    const auto own = channel->info();
    EXPECT_NE(own.get(), given.get());
    EXPECT_EQ(given->script, String(L"untouched"));
    EXPECT_EQ(given->rawType, 2);
    EXPECT_EQ(own->rawType, 0x48);
    EXPECT_EQ(own->sampleWidth, 8);
    EXPECT_TRUE(own->hasFlag(LogChannelInfo::OwnRate));
    // The given rate is dropped; a usable one comes only from a compile.
    EXPECT_EQ(own->rate.kind, RateSpec::Undefined);
    EXPECT_TRUE(own->sensorInfo());
    EXPECT_EQ(channel->expression(), String(L"filter_avg('x')"));
    EXPECT_EQ(own->identifier, given->identifier);
    EXPECT_TRUE(channel->isStale());
    EXPECT_TRUE(channel->isComputed());
}

// The order is the point: the compile starts on 'g' + 1 and stops in the gate, the text becomes
// 'g' * 10, and only then does the gate open. The one compile call must notice the edit and go
// round again.
TEST_F(MathChannelCompile, AnEditDuringACompileIsCompiledBeforeItReturns)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->name = L"g";
    info->flags |= LogChannelInfo::OwnRate;
    info->rate = RateSpec::fromNanoseconds(Interval);
    info->sampleCount = 5;
    info->rawType = vlx::Sample::Real64;
    info->sampleWidth = 8;
    const auto gate = kelm::makeRC<GateChannel>(info, test::InMemoryLogDataSource::ramp(5), std::vector<std::int64_t>{});
    m_source->addChannel(gate);
    const auto channel = addMaths(L"M", L"'g' + 1");

    MathStatus status;
    // The thread writes status and the test reads it only after join, so the two accesses cannot
    // overlap.
    std::thread compiling([&] { status = channel->compile(); });
    // Without this wait the edit could arrive before the compile began, and the test would prove
    // nothing.
    gate->entered.wait();
    // Must return while the compile is still held up: the gate is opened only on the next line, so
    // a setter that waited for the compile would hang the test.
    channel->setExpression(L"'g' * 10");
    gate->proceed.count_down();
    compiling.join();

    EXPECT_TRUE(status.ok) << status.message;
    EXPECT_FALSE(channel->isStale());
    // The text in compile when the edit came was not applied: the samples are the new text's.
    EXPECT_EQ(realsOf(readOnce(*channel, 0, 3).samples), (std::vector<double>{0, 10, 20}));
    // One pass for the old text and one for the new, both within the same call.
    EXPECT_EQ(gate->compiles.load(), 2);
}

TEST_F(MathChannelCompile, InputsAndChangesOfOtherChannels)
{
    const auto channel = addMaths(L"M", L"'x' + 1");
    ASSERT_TRUE(channel->compile().ok);

    // The same revision with the same bindings changes nothing.
    const std::vector<vlx::MathLayerInput> none;
    channel->setInputs(none, 0);
    EXPECT_FALSE(channel->isStale());
    // A new revision with a new layer makes the channel stale; repeating the same pair below does
    // not.
    channel->setInputs({vlx::makeLayerInput(m_source)}, 3);
    EXPECT_TRUE(channel->isStale());
    ASSERT_TRUE(channel->compile().ok);
    channel->setInputs({vlx::makeLayerInput(m_source)}, 3);
    EXPECT_FALSE(channel->isStale());

    const auto other = m_source->addFixedRate(L"y", Interval, test::InMemoryLogDataSource::ramp(3));
    // A channel does not react to its own change, nor to y, which its expression does not read.
    EXPECT_FALSE(channel->onChannelChanged(channel.get()));
    EXPECT_FALSE(channel->onChannelChanged(other.get()));
    EXPECT_FALSE(channel->isStale());
    EXPECT_FALSE(channel->onNameChanged(L"y"));
    EXPECT_TRUE(channel->onChannelChanged(m_x.get()));
    EXPECT_TRUE(channel->isStale());
    ASSERT_TRUE(channel->compile().ok);
    // The expression refers to x by name, so news about that name makes it stale even though the
    // channel object is the same.
    EXPECT_TRUE(channel->onNameChanged(L"x"));
    EXPECT_TRUE(channel->isStale());

    std::vector<kelm::RCPtr<vlx::LogChannel>> dependencies;
    // The name change left the channel stale, so it is compiled again before its dependencies are
    // asked for.
    ASSERT_TRUE(channel->compile().ok);
    channel->collectDependencies(dependencies);
    ASSERT_FALSE(dependencies.empty());
    EXPECT_EQ(dependencies.front().get(), m_x.get());
}

TEST_F(MathChannelCompile, DependenciesOfDependenciesAreCollected)
{
    const auto inner = addMaths(L"I", L"'x' * 2");
    const auto outer = addMaths(L"O", L"'I' + 1");
    // Only the outer channel is compiled by the test; the inner one gets ready through it. At
    // index 2 the result is 2 * 2 + 1 = 5, at index 3 it is 7.
    ASSERT_TRUE(outer->compile().ok);
    EXPECT_EQ(realsOf(readOnce(*outer, 2, 2).samples), (std::vector<double>{5, 7}));
    std::vector<kelm::RCPtr<vlx::LogChannel>> dependencies;
    outer->collectDependencies(dependencies);
    ASSERT_EQ(dependencies.size(), 2u);
    // The channel read directly comes first, then what that one reads.
    EXPECT_EQ(dependencies[0].get(), inner.get());
    EXPECT_EQ(dependencies[1].get(), m_x.get());
}

TEST_F(MathChannelCompile, UpdatingTheDefinition)
{
    const auto channel = addMaths(L"M", L"'x' + 1");
    ASSERT_TRUE(channel->compile().ok);

    // Unchanged settings: nothing to do.
    EXPECT_FALSE(channel->updateDefinition(*channel->info()));
    EXPECT_FALSE(channel->isStale());

    struct Case
    {
        const char* what;
        void (*edit)(LogChannelInfo&);
        // Changes to format, range or units are stored but leave the compiled program valid;
        // expression, name and period need a new compile.
        bool recompiles;
    } cases[] = {
        {"expression", [](LogChannelInfo& i) { i.script = L"'x' + 2"; }, true},
        {"name", [](LogChannelInfo& i) { i.name = L"Renamed"; }, true},
        {"format", [](LogChannelInfo& i) { i.formatText = L"%.2f"; }, false},
        {"range", [](LogChannelInfo& i) { i.maximum = 99.0; }, false},
        {"units", [](LogChannelInfo& i) { i.scale = 3.0; }, false},
        {"period", [](LogChannelInfo& i) { i.requestedPeriod = 5.0; }, true},
    };
    for (const Case& c : cases) {
        // Each row starts from the current information, so the edits add up: the new name and the
        // maximum of 99 are still there after the loop.
        auto edited = LogChannelInfo::clone(*channel->info());
        c.edit(*edited);
        EXPECT_TRUE(channel->updateDefinition(*edited)) << c.what;
        EXPECT_EQ(channel->isStale(), c.recompiles) << c.what;
        // The same definition a second time finds nothing to change, which shows that the first
        // call stored it.
        EXPECT_FALSE(channel->updateDefinition(*edited)) << c.what << " again";
        // Clears the stale mark, so the next row sees only the effect of its own edit.
        ASSERT_TRUE(channel->compile().ok) << c.what;
    }
    EXPECT_EQ(channel->info()->name, String(L"Renamed"));
    EXPECT_EQ(channel->info()->maximum, 99.0);

    // A filtered definition answers by its filter settings and takes its expression from them.
    auto filtered = LogChannelInfo::clone(*channel->info());
    // From here the filter settings decide: lowpass on x at 5 Hz gives filter_lp('x',5), and the 0
    // taps do not appear in the text. The cloned script is not used.
    filtered->flags |= LogChannelInfo::Adjustment;
    filtered->adjustmentBase = L"x";
    filtered->adjustmentOffset = kelm::NumberValue();
    filtered->filter = vlx::LogFilterKind::Lowpass;
    filtered->filterHz1 = 5.0;
    filtered->filterTaps = 0;
    EXPECT_TRUE(channel->updateDefinition(*filtered));
    EXPECT_EQ(channel->expression(), String(L"filter_lp('x',5)"));
    EXPECT_FALSE(channel->updateDefinition(*filtered));
}

TEST_F(MathChannelCompile, EvaluationErrorsAreKeptAsTexts)
{
    const auto channel = addMaths(L"M", L"'x' + 1");
    ASSERT_TRUE(channel->compile().ok);
    // The compile succeeded, so this failure belongs to evaluation. It comes back through the two
    // texts, while the status only says not ok, with an empty message and a zero position.
    channel->recordEvaluationError(L"Broke", L"here");
    String text, detail;
    MathStatus status;
    channel->definitionTexts(text, detail, status);
    EXPECT_EQ(text, String(L"Broke"));
    EXPECT_EQ(detail, String(L"here"));
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.errorOffset, 0);
    EXPECT_EQ(status.errorLength, 0);
    EXPECT_TRUE(status.message.empty());
    // Preset to the opposite, so the false must have been written by the call.
    bool empty = true;
    channel->definitionTexts(text, detail, empty);
    EXPECT_FALSE(empty);

    // A new compile empties them.
    channel->setExpression(L"'x' + 2");
    ASSERT_TRUE(channel->compile().ok);
    channel->definitionTexts(text, detail, empty);
    EXPECT_TRUE(empty);
}

// A thread that already holds the channel's lock gets an exception at once from these calls. Code
// that needs one of them has to let go of the lock first.
TEST_F(MathChannelCompile, WritePathsRefuseAThreadHoldingTheChannelLock)
{
    const auto channel = addMaths(L"M", L"'x' + 1");
    // The channel itself is the lockable object. The guard is declared after it and so unlocks
    // before the channel is released.
    const std::lock_guard<MathChannel> held(*channel);
    try {
        channel->clearInputs();
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), String(L"Lock ordering violation"));
    }
    EXPECT_THROW(channel->resetEvaluation(), kelm::Exception);
    EXPECT_THROW(channel->compile(), kelm::Exception);
}

TEST_F(MathChannelCompile, DerivedChannelFollowsItsMathsSource)
{
    const auto maths = addMaths(L"M", L"'x' * 2");
    // The qualified name calls the base class's version directly, whatever the fixture's source
    // does in its own; the removal at the end of the test goes the same way.
    m_source->vlx::LogDataSource::addChannel(maths);
    ASSERT_TRUE(maths->compile().ok);

    auto derivedInfo = std::make_shared<LogChannelInfo>();
    derivedInfo->name = L"D";
    // This link is how the derived channel finds its maths source; its samples, duration and
    // sample count are then those of M.
    derivedInfo->setSourceChannel(maths->info());
    const auto derived = kelm::makeRC<vlx::DerivedMathChannel>(m_source.get(), derivedInfo);
    EXPECT_EQ(derived->mathsSource(), maths->identifier());
    EXPECT_EQ(realsOf(readOnce(*derived, 1, 2).samples), (std::vector<double>{2, 4}));
    EXPECT_EQ(derived->duration(), maths->duration());
    EXPECT_TRUE(derived->hasSamples());

    // M reads x, but the derived channel reacts only to M itself and leaves changes further down
    // to it.
    EXPECT_FALSE(derived->onChannelChanged(m_x.get()));
    EXPECT_TRUE(derived->onChannelChanged(maths.get()));
    EXPECT_EQ(derived->info()->sampleCount, static_cast<std::int64_t>(Count));

    // Without a maths source up the chain it has nothing.
    const auto orphan = kelm::makeRC<vlx::DerivedMathChannel>(m_source.get(), std::make_shared<LogChannelInfo>());
    // The read starts at 3 and next stays 3: nothing was read, so the position does not move.
    const auto read = readOnce(*orphan, 3, 2);
    EXPECT_TRUE(read.samples.empty());
    EXPECT_EQ(read.next, 3);
    EXPECT_FALSE(orphan->hasSamples());
    EXPECT_EQ(orphan->duration(), 0);
    m_source->vlx::LogDataSource::removeChannel(maths);
}

} // namespace
