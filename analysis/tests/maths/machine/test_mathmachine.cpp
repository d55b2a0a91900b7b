/*
 * Runs compiled programs on a MathVM and checks what each sample gives, across batches, channel
 * rates, variables, layers, units and evaluation at other samples. The fixture supplies a log with
 * channels of different rates and kinds, and its compile binds a text to that log. A run starts at
 * the sample where the program's time base stands, so tests seek the program first and then run
 * it, directly or through test::runSamples. Variables belong to the machine and outlive a run;
 * tests that need an empty table use a new MathVM.
 */
#include "maths/language/kelm_mathparser.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"
#include "support/mathprogramtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using kelm::String;
using test::InMemoryLogDataSource;
using test::reals;
using vlx::MathCode;
using vlx::MathKind;
using vlx::MathProgram;
using vlx::MathValue;
using vlx::MathValueBlock;
using vlx::MathVM;
using vlx::Sample;

namespace {

// Times are in nanoseconds, so this is one millisecond.
constexpr std::int64_t Ms = 1000000;

std::vector<Sample> integers(std::initializer_list<std::int64_t> values)
{
    std::vector<Sample> out;
    for (const std::int64_t value : values)
        out.push_back(Sample::signedInteger(value));
    return out;
}

// A program of count pushes of a channel added together, built without the parser's limits.
std::unique_ptr<MathProgram> sumOfPushes(const kelm::RCPtr<InMemoryLogDataSource>& source, std::size_t count)
{
    // All the pushes come before the first Add, so the stack grows to count blocks. A parsed sum
    // would add as it goes and stay shallow. It takes count - 1 additions to leave one value.
    auto program = std::make_unique<MathProgram>(test::machineInfo());
    for (std::size_t i = 0; i < count; ++i)
        program->addChannel(L"x", 0, {});
    for (std::size_t i = 1; i < count; ++i)
        program->addOperator(MathCode::Add);
    program->addOperator(MathCode::End);
    EXPECT_TRUE(program->compile({vlx::makeLayerInput(source)}, nullptr, 0));
    return program;
}

class MathMachine : public ::testing::Test
{
protected:
    MathMachine()
    {
        // Sample i has the value i and the time i * 10 ms, so the expected numbers in the tests
        // can be read as sample indices.
        m_source->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(100));
        // Another interval, a variable rate and a scaled integer channel.
        m_source->addFixedRate(L"y", 20 * Ms, InMemoryLogDataSource::reals({5, -1, 8, 2.5, 4, 0, 7, 3, 9, 1}));
        m_source->addTimed(L"v", {0, 35 * Ms, 90 * Ms, 400 * Ms}, InMemoryLogDataSource::reals({1, 2, 3, 4}));
        // Readings of n are raw * 0.5 + 1, so the raw 20 at sample 1 is read as 11. The raw
        // integers stay in the log for the tests that ask for them.
        auto scaled = m_source->addFixedRate(L"n", 10 * Ms, integers({10, 20, 30, 40, 50}));
        scaled->info()->scale = 0.5;
        scaled->info()->offset = 1.0;
        m_source->addFixedRate(L"c", 10 * Ms, InMemoryLogDataSource::reals({42}));
    }

    std::unique_ptr<MathProgram> compile(const String& text) { return test::compileProgram(text, m_source); }

    // The test framework builds a new fixture for each test, so channels added or rescaled in one
    // test and variables left in the machine do not reach another.
    kelm::RCPtr<InMemoryLogDataSource> m_source = kelm::makeRC<InMemoryLogDataSource>();
    MathVM m_machine;
};

} // namespace

TEST_F(MathMachine, ProgramsThatLeaveNothingGiveTheEmptyBlock)
{
    // This program is never compiled, yet running it must give an empty block, not an error.
    MathProgram never(test::machineInfo());
    EXPECT_EQ(m_machine.run(never, 64).count, 0);

    MathProgram onlyEnd(test::machineInfo());
    onlyEnd.addOperator(MathCode::End);
    // A program with no channel compiles even against a null data source. Its run has to clear the
    // first slot too, which is checked against a default value.
    ASSERT_TRUE(onlyEnd.compile({vlx::makeLayerInput(nullptr)}, nullptr, 0));
    const MathValueBlock empty = m_machine.run(onlyEnd, 64);
    EXPECT_EQ(empty.count, 0);
    EXPECT_FALSE(empty.uniform);
    EXPECT_EQ(empty.values[0], MathValue{});
}

// 511 pushes fit and the 512th fails. Samples 3 and 4 hold 3 and 4, so the two slots must be 511
// times those values; a lost or doubled push would change the sum.
TEST_F(MathMachine, TheStackHoldsAtMost511Blocks)
{
    const auto fits = sumOfPushes(m_source, 511);
    const auto overflows = sumOfPushes(m_source, 512);
    fits->seekTimeBase(3);
    const MathValueBlock sum = m_machine.run(*fits, 2);
    EXPECT_EQ(sum.values[0], MathValue::real(511 * 3.0));
    EXPECT_EQ(sum.values[1], MathValue::real(511 * 4.0));
    EXPECT_EQ(test::mathError([&] { m_machine.run(*overflows, 1); }), String(L"Stack overflow error"));
    // The machine stays usable.
    fits->seekTimeBase(1);
    // The failed run stopped with a full stack. Had its blocks stayed there, these 511 pushes
    // would overflow as well.
    EXPECT_EQ(m_machine.run(*fits, 1).values[0], MathValue::real(511.0));
}

TEST_F(MathMachine, BatchesGiveTheValuesOfSingleSampleRuns)
{
    // The texts mix channels of unequal rate, timed samples, a scaled channel, a constant one, raw
    // integers and shifts, so reading a block at once is compared with reading sample by sample in
    // each of these cases.
    const wchar_t* const texts[] = {
        L"'x' * 2 + sin('x')",
        L"'y' - 'x' / 3",
        L"'v' * 'x'",
        L"'n' + 'x' + 'c'",
        L"raw('n') * 2i + ('x' > 50)",
        L"('x' << 2i) | 1i",
    };
    for (const wchar_t* text : texts) {
        const auto program = compile(text);
        EXPECT_EQ(MathVM::batchSizeFor(*program), 64u);
        const auto batched = test::runSamples(m_machine, *program, 0, 100, 64);
        const auto single = test::runSamples(m_machine, *program, 0, 100, 1);
        EXPECT_EQ(batched, single) << String(text);
        EXPECT_EQ(batched.size(), 100u);
    }
    // Reads by index leave the time base where the batch started.
    const auto program = compile(L"'x' + 1");
    program->seekTimeBase(7);
    m_machine.run(*program, 64);
    EXPECT_EQ(program->timeBase()->position(), 7);
}

TEST_F(MathMachine, ChannelsAreReadAtTheBatchTimes)
{
    // The time base x every 10 ms; y every 20 ms, read at the same times; v at its own times.
    const auto program = compile(L"'y' + 100 * 'v' + 0 * 'x'");
    // The term 0 * 'x' adds nothing to the values but brings in x, whose 10 ms interval gives the
    // time base.
    program->seekTimeBase(0);
    const MathValueBlock block = m_machine.run(*program, 10);
    // Channels hold their last sample between two samples. At 40 ms y is 8 and v is 2 since 35 ms,
    // giving 208; at 80 ms y is 4, giving 204; at 90 ms v changes to 3 while y holds, giving 304.
    const std::vector<double> want = {105, 105, 99, 99, 208, 208, 202.5, 202.5, 204, 304};
    EXPECT_EQ(reals({block.values.begin(), block.values.begin() + 10}), want);
    // Scaled samples become reals; constant channels read their one sample everywhere.
    const auto scaled = compile(L"'n' + 'c'");
    scaled->seekTimeBase(1);
    const MathValueBlock values = m_machine.run(*scaled, 2);
    EXPECT_EQ(values.values[0], MathValue::real(0.5 * 20 + 1 + 42));
    EXPECT_EQ(values.values[1], MathValue::real(0.5 * 30 + 1 + 42));
}

TEST_F(MathMachine, IntegerChannelsKeepTheirRawSamplesWhereIntegersAreWanted)
{
    // The value lies above the signed range and needs more digits than a double has, so a detour
    // through either would change it.
    m_source->addFixedRate(L"u", 10 * Ms, {Sample::unsignedInteger(0xFFFFFFFFFFFFFFF0u)});
    // At sample 1 the stored value is 2.5. Scaled it is 5.0, while raw takes the stored number and
    // truncates it to 2.
    m_source->addFixedRate(L"f", 10 * Ms, InMemoryLogDataSource::reals({1.5, 2.5, 3.5}))->info()->scale = 2.0;
    struct Case { const wchar_t* text; MathValue value; } cases[] = {
        {L"raw('n')", MathValue::integer(20)},
        {L"'n' + 0", MathValue::real(11.0)},
        {L"'n' | 0i", MathValue::integer(20)},
        {L"raw('u')", MathValue::unsignedInteger(0xFFFFFFFFFFFFFFF0u)},
        // A real channel read through its cursor gives its stored sample, unscaled.
        {L"raw('f')", MathValue::integer(2)},
        {L"'f' + 0", MathValue::real(5.0)},
    };
    for (const Case& c : cases) {
        const auto program = compile(c.text);
        // At sample 1 the raw value of n is 20. The bitwise operator gets that 20, while the
        // addition gets 0.5 * 20 + 1 = 11.
        program->seekTimeBase(1);
        EXPECT_EQ(m_machine.run(*program, 1).values[0], c.value) << String(c.text);
    }
}

TEST_F(MathMachine, VariablesHoldValuesAndChannelsBetweenStatements)
{
    const auto program = compile(L"$a = 'x'; $b = $a * 2; $b + $a");
    // Programs that use variables run one sample at a time, because an assignment must take effect
    // before the next sample is evaluated.
    EXPECT_EQ(MathVM::batchSizeFor(*program), 1u);
    // At sample 5, $a is 5 and $b is 10, so the sum is 15; each later sample adds 3.
    EXPECT_EQ(reals(test::runSamples(m_machine, *program, 5, 3, 1)), (std::vector<double>{15, 18, 21}));

    // A new MathVM has an empty table, so no value left in m_machine can hide the error. Giving $w
    // a value does not give $v one.
    EXPECT_EQ(test::mathError([&] { MathVM().run(*compile(L"$v + 1"), 1); }), String(L"Variable '$v' does not have a value"));
    EXPECT_EQ(test::mathError([&] { MathVM().run(*compile(L"$w = 1; $v + $w"), 1); }),
              String(L"Variable '$v' does not have a value"));
    EXPECT_EQ(test::mathError([&] { MathVM().run(*compile(L"$1 + 1"), 1); }), String(L"Variable '$1' does not have a value"));

    // A variable assigned a channel keeps the channel and reads it when it is used; one
    // assigned a value keeps the value. The table lives on between runs.
    const auto reader = compile(L"$a + 0 * 'x'");
    for (const wchar_t* text : {L"$a = 'x'", L"$a = 'x' + 0"}) {
        const auto writer = compile(text);
        writer->seekTimeBase(2);
        m_machine.run(*writer, 1);
        reader->seekTimeBase(5);
        const double read = m_machine.run(*reader, 1).values[0].asReal();
        // The writer ran at sample 2 and the reader at sample 5. The kept channel is read at 5,
        // while adding 0 had already turned it into the number 2 before the assignment.
        EXPECT_EQ(read, String(text) == L"$a = 'x'" ? 5.0 : 2.0) << String(text);
    }
}

TEST_F(MathMachine, AssignmentNeedsAVariable)
{
    // Plain and compound assignments check their target separately, and each has its own message.
    // A channel on the left is refused just as a number is.
    EXPECT_EQ(test::mathError([&] { m_machine.run(*compile(L"5 = 3"), 1); }),
              String(L"operator=: assignment to a non-variable is not allowed."));
    EXPECT_EQ(test::mathError([&] { m_machine.run(*compile(L"'x' = 3"), 1); }),
              String(L"operator=: assignment to a non-variable is not allowed."));
    EXPECT_EQ(test::mathError([&] { m_machine.run(*compile(L"5 += 3"), 1); }),
              String(L"Internal error: assigning to non-variable."));
    // An assignment's value is its variable.
    EXPECT_EQ(m_machine.run(*compile(L"($a = 4) * 2"), 1).values[0], MathValue::real(8.0));
}

TEST_F(MathMachine, CompoundAssignmentsCombineEachSlot)
{
    auto a = m_source->addFixedRate(L"a", 10 * Ms, integers({1, 2, 4, 8}));
    auto b = m_source->addFixedRate(L"b", 10 * Ms, integers({3, 3, 5, 5}));
    // Forced to a batch: each slot's variable value meets that slot's right operand.
    const auto program = compile(L"$x = 'a'; $x ^= 'b'");
    program->seekTimeBase(0);
    // The batch size is given by hand here, although the program uses a variable. The slots are 1
    // ^ 3 = 2, 2 ^ 3 = 1, 4 ^ 5 = 1 and 8 ^ 5 = 13; using one slot's variable for the whole batch
    // would show at once.
    const MathValueBlock block = m_machine.run(*program, 4);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(block.values[i], MathValue::integer(std::vector<std::int64_t>{2, 1, 1, 13}[i])) << i;
}

TEST_F(MathMachine, LayersReadTheirOwnDataAtAlignedTimes)
{
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    std::vector<Sample> tens;
    for (int i = 0; i < 100; ++i)
        tens.push_back(Sample::real(10.0 * i));
    second->addFixedRate(L"x", 10 * Ms, tens);
    vlx::MathLayerInput shifted = vlx::makeLayerInput(second);
    // A shift of 20 ms is two samples, so main sample i meets sample i + 2 of this layer, whose
    // value is 10 * (i + 2).
    shifted.timeShift = 20 * Ms;
    const std::vector<vlx::MathLayerInput> layers{vlx::makeLayerInput(m_source), shifted};

    // Layer 2 is read at t + 20 ms, the main layer at t.
    const auto program = test::compileProgram(L"(layer(2) 'x') - 'x'", m_source, layers);
    const auto values = reals(test::runSamples(m_machine, *program, 0, 5, 64));
    EXPECT_EQ(values, (std::vector<double>{20 - 0, 30 - 1, 40 - 2, 50 - 3, 60 - 4}));
    // Leaving the layer block must switch back to the main layer, or later reads would come from
    // the wrong log.
    EXPECT_EQ(program->currentLayerIndex(), 0);
    // Layers nest; leaving the inner one returns to the outer one.
    const auto nested = test::compileProgram(L"layer(2) ((layer(1) 'x') + 'x')", m_source, layers);
    // At sample 1 the inner layer gives 1 and the outer one, shifted by two samples, gives 10 * 3
    // = 30.
    EXPECT_EQ(reals(test::runSamples(m_machine, *nested, 1, 1, 1)), (std::vector<double>{1 + 30}));

    // Layers are numbered from 1 in the text, so with two of them both 0 and 3 are out of range;
    // each end of the range has its own message.
    EXPECT_EQ(test::mathError([&] { m_machine.run(*test::compileProgram(L"layer(0) 'x'", m_source, layers), 1); }),
              String(L"Invalid layer '0'."));
    EXPECT_EQ(test::mathError([&] { m_machine.run(*test::compileProgram(L"layer(3) 'x'", m_source, layers), 1); }),
              String(L"Invalid layer: '3'"));
    // Layer 1 is the main layer itself.
    EXPECT_EQ(reals(test::runSamples(m_machine, *test::compileProgram(L"layer(1) 'x'", m_source, layers), 4, 1, 1)),
              (std::vector<double>{4}));
}

TEST_F(MathMachine, LayersAlignedByDistance)
{
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    second->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(100));
    std::vector<Sample> twice;
    for (int i = 0; i < 100; ++i)
        twice.push_back(Sample::real(2.0 * i));
    second->addFixedRate(L"dist", 10 * Ms, twice);
    second->setDistanceChannel(L"dist");
    // The inputs are built again for each compile, so each set is made after the latest change of
    // a distance channel.
    const auto layers = [&] {
        return std::vector<vlx::MathLayerInput>{vlx::makeLayerInput(m_source),
                                                        vlx::makeLayerInput(second)};
    };

    // The main layer has no distance channel yet.
    EXPECT_EQ(test::mathError([&] { m_machine.run(*test::compileProgram(L"layer(2) 'x'", m_source, layers(), 1), 1); }),
              String(L"Invalid distance channel on main layer"));
    m_source->addFixedRate(L"dist", 10 * Ms, InMemoryLogDataSource::ramp(100));
    m_source->setDistanceChannel(L"dist");
    // The second layer covers twice the distance in the same time: it is read at half the time.
    const auto program = test::compileProgram(L"layer(2) 'x'", m_source, layers(), 1);
    // At main sample 3 the distance is 3, which the second log reaches at 15 ms. That lies between
    // its samples 1 and 2, so sample 1 is held and the value is 1.
    EXPECT_EQ(reals(test::runSamples(m_machine, *program, 0, 6, 64)), (std::vector<double>{0, 0, 1, 1, 2, 2}));

    // A layer without a distance channel cannot be aligned.
    second->setDistanceChannel(L"none");
    // Compiling happens outside the checked call, so the error has to be raised by the run.
    auto without = test::compileProgram(L"layer(2) 'x'", m_source, layers(), 1);
    EXPECT_EQ(test::mathError([&] { m_machine.run(*without, 1); }), String(L"Invalid distance channel on layer 2"));
}

TEST_F(MathMachine, UnitsScaleTheValues)
{
    m_source->channel(L"x")->info()->units = kelm::units::UnitID(String(L"km/h"));
    const auto program = compile(L"'x' [m/s]");
    // Sample 36 holds 36, and 36 km/h is 10 m/s.
    program->seekTimeBase(36);
    EXPECT_NEAR(m_machine.run(*program, 1).values[0].asReal(), 10.0, 1e-12);
    // A conversion that only gives the unit converts to a real.
    EXPECT_EQ(test::valueOf(L"(5i)[km]"), MathValue::real(5.0));
    // Stays in force to the end of the test, so the second evaluation runs under it and must give
    // the same real as the first.
    const test::WithoutFolding unfolded;
    EXPECT_EQ(test::valueOf(L"(5i)[km]"), MathValue::real(5.0));
}

TEST_F(MathMachine, SubEvaluationAtOtherSamples)
{
    // next(expr): the argument at the following sample, as the history functions evaluate.
    static const vlx::MathRoutine next = [](MathVM& machine) {
        // Finds the instructions that compute the argument of the call being executed, so they can
        // be run again at another sample.
        const vlx::MathArgumentRange range = machine.program()->argumentRange(&machine.instruction());
        const std::int64_t here = machine.currentIndex();
        // The argument has already been evaluated at this sample. Its block is dropped here and
        // replaced by the push below, so the call still leaves one value.
        machine.pop();
        MathValueBlock later;
        {
            // Puts the variables back at the end of the block. For sample 3 the argument assigns 4
            // to $a, yet the $a after the call must still be 3.
            const MathVM::VariablesGuard guard(machine);
            machine.seek(here + 1);
            machine.evaluateInto(range, later, machine.batchSize());
            // Must happen while the machine stands at the next sample and the guard is alive. The
            // value of an assignment is its variable, so resolving it after the guard ends would
            // read this sample's value instead.
            machine.resolveNumbers(later);
        }
        // The rest of the program belongs to this sample; without the seek back, its channels
        // would be read one sample too late.
        machine.seek(here);
        machine.push(later);
        return true;
    };
    // Program and parser get the same info, with a function list that holds next, so the parser
    // can resolve the name and the program can run its handler.
    auto info = test::machineInfo();
    auto list = kelm::makeRC<vlx::ConstMathFunctionModel>();
    list->append(kelm::makeRC<vlx::MathFunction>(vlx::MathHandler{next, nullptr, 0}, L"next", L"next(expr)", 1,
                                                 L"", vlx::MathFunction::ArgumentHistory));
    info->setFunctions(kelm::RCPtrConst<vlx::ConstMathFunctionModel>(list));
    MathProgram program(info);
    ASSERT_TRUE(kelm::parsers::MathParser::parse(L"next($a = 'x' + 0) + $a", program, nullptr, info).ok);
    ASSERT_TRUE(program.compile({vlx::makeLayerInput(m_source)}, nullptr, 0));
    // The assignment made at the next sample does not leak out of it: $a keeps this sample's.
    EXPECT_EQ(reals(test::runSamples(m_machine, program, 3, 2, 1)), (std::vector<double>{4 + 3, 5 + 4}));
    // Two runs of one sample started at 3, so the base must stand at 4 and not at 5, where the
    // handler last sought.
    EXPECT_EQ(program.timeBase()->position(), 4);

    // A layer block as the argument is evaluated whole, in its own layer.
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    std::vector<Sample> tens;
    for (int i = 0; i < 10; ++i)
        tens.push_back(Sample::real(10.0 * i));
    second->addFixedRate(L"x", 10 * Ms, tens);
    MathProgram layered(info);
    ASSERT_TRUE(kelm::parsers::MathParser::parse(L"next(layer(2) 'x') - 'x'", layered, nullptr, info).ok);
    ASSERT_TRUE(layered.compile({vlx::makeLayerInput(m_source), vlx::makeLayerInput(second)}, nullptr, 0));
    // At sample 3 the second layer is read at sample 4, giving 40, and the main x is still 3.
    EXPECT_EQ(reals(test::runSamples(m_machine, layered, 3, 2, 1)), (std::vector<double>{40 - 3, 50 - 4}));

    // A range that reaches End ends the program.
    const auto constant = test::compileProgram(L"1i | 2i");
    // The constant expression was folded, so the code starts with a single push of 3 followed by
    // End.
    const auto& code = constant->instructions();
    MathValueBlock three;
    // A range includes both its ends, so naming the front twice runs one instruction. The constant
    // fills each of the three slots.
    EXPECT_TRUE(m_machine.evaluateInto({&code.front(), &code.front()}, three, 3));
    EXPECT_EQ(three.count, 3);
    EXPECT_EQ(three.values[2], MathValue::integer(3));
    EXPECT_EQ(test::mathError([&] { m_machine.evaluate({&code.front(), &code.back()}, 1); }),
              String(L"Unexpected program termination"));
}

TEST_F(MathMachine, TimingAndChannelAccess)
{
    const auto program = compile(L"'v' + 'x'");
    // No program has run on this machine yet, so there is no time base to move.
    EXPECT_FALSE(m_machine.seek(0));
    program->seekTimeBase(4);
    m_machine.run(*program, 64);
    EXPECT_EQ(m_machine.currentIndex(), 4);
    EXPECT_EQ(m_machine.currentTime(), 40 * Ms);
    EXPECT_EQ(m_machine.timeOfSample(0), 40 * Ms);
    // Offsets count from the current sample: 4 + 3 is sample 7, at 70 ms.
    EXPECT_EQ(m_machine.timeOfSample(3), 70 * Ms);
    EXPECT_EQ(m_machine.timeOfValue(3), 70 * Ms);
    EXPECT_TRUE(m_machine.seek(9));
    EXPECT_EQ(m_machine.currentTime(), 90 * Ms);
    // x has samples 0 to 99, so 100 is past the end and the seek reports failure.
    EXPECT_FALSE(m_machine.seek(100));
    EXPECT_EQ(test::mathError([&] { m_machine.channelOfValue(MathValue::real(1.0), 0); }),
              String(L"Failure to get channel from non-channel instruction"));
    // The operand of the first instruction refers to a channel, and looking it up has to give the
    // very cursor that the instruction owns.
    EXPECT_EQ(m_machine.channelOfValue(program->instructions()[0].operand, 0), program->instructions()[0].cursor());
}

TEST(MathValueBlock, UniformOnlyWhileKindsAndReferencesAgree)
{
    MathValueBlock block;
    block.count = 3;
    block.uniform = true;
    block.values[0] = block.values[1] = block.values[2] = MathValue::real(1.0);
    // Slots with different numbers stay uniform as long as their kind is the same.
    block.values[2] = MathValue::real(2.0);
    MathVM::checkUniform(block);
    EXPECT_TRUE(block.uniform);
    // The kind agrees, but this slot refers to another variable than the first two, and that is
    // enough to clear the flag.
    block.values[2] = MathValue{MathKind::Variable, 1, 0};
    block.values[0] = block.values[1] = MathValue{MathKind::Variable, 0, 0};
    MathVM::checkUniform(block);
    EXPECT_FALSE(block.uniform);
    // Values beyond the count do not count.
    block.uniform = true;
    // The differing third slot is now outside the block. The flag was set again by hand because
    // the check before had cleared it.
    block.count = 2;
    MathVM::checkUniform(block);
    EXPECT_TRUE(block.uniform);
}

// The copy takes over $a = 7, which gives 14, and from then on has a table of its own. After it
// assigns 1 it reads 2, while the original still reads 14; a shared table would give 2 for both.
TEST(MathVMCopies, CopiesKeepTheirOwnVariables)
{
    MathVM original;
    const auto writer = test::compileProgram(L"$a = 7i");
    original.run(*writer, 1);
    MathVM copy = original;
    const auto reader = test::compileProgram(L"$a * 2");
    EXPECT_EQ(copy.run(*reader, 1).values[0], MathValue::real(14.0));
    const auto other = test::compileProgram(L"$a = 1i");
    copy.run(*other, 1);
    EXPECT_EQ(original.run(*reader, 1).values[0], MathValue::real(14.0));
    EXPECT_EQ(copy.run(*reader, 1).values[0], MathValue::real(2.0));
}
