/*
 * Checks the pass that folds constants and fuses them into immediate instructions. Compiled
 * programs are written out by listing and compared with expected strings, and sameValues then
 * compares what folded and unfolded programs give over the same samples, bit for bit. The last
 * tests feed hand-made instruction lists straight to optimise, and check that a function failing
 * on constant arguments fails the compile. The fixture's channels are chosen so that some can be
 * folded and others must stay.
 */
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_mathoptimiser.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"
#include "support/mathprogramtesting.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>

using kelm::String;
using test::InMemoryLogDataSource;
using vlx::MathCode;
using vlx::MathInstruction;
using vlx::MathKind;
using vlx::MathProgram;
using vlx::MathValue;
using vlx::MathVM;
using vlx::Sample;

namespace {

constexpr std::int64_t Ms = 1000000;

// The instructions as "code:operand" words: the value of pushes and immediates, nothing for
// the others.
std::string listing(const MathProgram& program)
{
    std::ostringstream out;
    for (const MathInstruction& instruction : program.instructions()) {
        // An empty stream is at position 0, so the first word gets no leading space.
        if (out.tellp() > 0)
            out << ' ';
        const MathValue& operand = instruction.operand;
        switch (instruction.code()) {
        case MathCode::PushInteger: out << "int:" << operand.asInteger(); break;
        case MathCode::PushUnsigned: out << "uint:" << operand.asUnsigned(); break;
        case MathCode::PushReal: out << "real:" << operand.asReal(); break;
        case MathCode::PushCursor: out << "cursor"; break;
        case MathCode::PushChannel: out << "channel"; break;
        case MathCode::MultiplyBy: out << "mul:" << operand.asReal(); break;
        // Reals print with the stream's default six significant digits, so expected values in the
        // tables should stay short enough to show exactly.
        case MathCode::AddConstant: out << "add:" << operand.asReal(); break;
        case MathCode::SubtractFrom: out << "from:" << operand.asReal(); break;
        case MathCode::DivideInto: out << "into:" << operand.asReal(); break;
        case MathCode::End: out << "end"; break;
        // Other instructions appear as bare numbers in the expected strings: 9 is a division, 33 a
        // call, 38 an assignment, 49 a unit scale, and 51 and 52 enter and leave a layer.
        default: out << instruction.code(); break;
        }
    }
    return out.str();
}

bool sameValues(const std::vector<MathValue>& left, const std::vector<MathValue>& right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Two real NaNs match whatever their bits. For other values kind and payload must agree,
        // so a folding that turned 0.0 into -0.0 would be caught.
        const bool nans = left[i].kind == MathKind::Real && right[i].kind == MathKind::Real &&
                          std::isnan(left[i].asReal()) && std::isnan(right[i].asReal());
        if (left[i].kind != right[i].kind || (!nans && left[i].payload != right[i].payload))
            return false;
    }
    return true;
}

// Holds a log source with four channels: x varies, n has two integer samples, c has a single real
// sample and k a single integer sample with a scale. Only c qualifies as a constant for folding.
class MathOptimiser : public ::testing::Test
{
protected:
    MathOptimiser()
    {
        std::vector<Sample> mixed;
        // Every fifth sample is 0, which makes 8 / 'x' and 0 / 'x' meet a zero divisor; the others
        // run from -14.25 to 14.25 and cover both signs.
        for (int i = 0; i < 40; ++i)
            mixed.push_back(Sample::real(i % 5 == 0 ? 0.0 : (i - 20) * 0.75));
        m_source->addFixedRate(L"x", 10 * Ms, mixed);
        m_source->addFixedRate(L"n", 10 * Ms, {Sample::signedInteger(-8), Sample::signedInteger(3)});
        m_source->addFixedRate(L"c", 10 * Ms, InMemoryLogDataSource::reals({6.5}));
        m_source->addFixedRate(L"k", 10 * Ms, {Sample::signedInteger(9)})->info()->scale = 0.5;
        // A source unit gives 'x' [m/s] a real conversion to do, so a scale instruction remains.
        m_source->channel(L"x")->info()->units = kelm::units::UnitID(String(L"km/h"));
    }

    std::unique_ptr<MathProgram> compile(const String& text) { return test::compileProgram(text, m_source); }

    kelm::RCPtr<InMemoryLogDataSource> m_source = kelm::makeRC<InMemoryLogDataSource>();
};

} // namespace

TEST_F(MathOptimiser, FoldsConstantsAndFusesImmediates)
{
    // Immediates keep operand order where it matters: 'x' - 1 becomes adding -1, but 2 - 'x' needs
    // SubtractFrom. 'x' / 4 turns into a multiplication because 0.25 is exact, and 1/3 is not.
    // Chains fold in steps: in 'x' * (2 + 3) - sqrt(4) the bracket gives 5, the root gives 2, and
    // two immediates are left. A unit on an integer constant still makes it a real, as (5i)[km]
    // shows.
    struct Case { const wchar_t* text; const char* listing; } cases[] = {
        {L"2 * 3 + 1", "real:7 end"},
        {L"2i * 3i + 1i", "real:7 end"},
        {L"2i << 1i | 1i", "int:5 end"},
        {L"'x' * 2", "cursor mul:2 end"},
        {L"2 * 'x'", "cursor mul:2 end"},
        {L"2 - 'x'", "cursor from:2 end"},
        {L"'x' / 4", "cursor mul:0.25 end"},
        {L"'x' - 1", "cursor add:-1 end"},
        {L"1u + 'x'", "cursor add:1 end"},
        {L"8 / 'x'", "cursor into:8 end"},
        {L"~0", "uint:18446744073709551615 end"},
        {L"sqrt(16)", "real:4 end"},
        {L"sqrt(8 + 8) * 'x'", "cursor mul:4 end"},
        {L"seconds()", "33 end"},
        {L"'x' * (2 + 3) - sqrt(4)", "cursor mul:5 add:-2 end"},
        // The machine's own values and kinds.
        {L"-8i >> 1i", "int:9223372036854775804 end"},
        {L"0.5 && 1", "int:0 end"},
        {L"7i % 2.5", "int:1 end"},
        {L"2u < 3u", "int:1 end"},
        {L"5i % 0i", "int:-9223372036854775808 end"},
        // Division by zero, or by a value whose reciprocal is not exact, stays a division.
        {L"'x' / 0", "cursor real:0 9 end"},
        {L"'x' / 3", "cursor real:3 9 end"},
        // A constant channel is read once; a scaled or integer one stays a channel.
        {L"'c' * 2", "real:13 end"},
        {L"'k' * 2", "cursor mul:2 end"},
        {L"'n' + 'c'", "cursor add:6.5 end"},
        // Conversions of constants fold; one that only gives a unit is dropped.
        {L"(5)[km]", "real:5 end"},
        {L"(5i)[km]", "real:5 end"},
        {L"(5)[km] [m]", "real:5000 end"},
        {L"'x' [m/s]", "cursor 49 end"},
        // Assignments are never folded.
        {L"5 = 3", "real:5 real:3 38 end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing(*compile(c.text)), c.listing) << String(c.text);
}

TEST_F(MathOptimiser, FoldedProgramsGiveTheValuesOfUnfoldedRuns)
{
    // The second layer reuses the channel names with other contents, so reading from the wrong
    // layer changes the result: c is 1.0 here and 6.5 in the fixture.
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    second->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(40));
    second->addFixedRate(L"n", 10 * Ms, {Sample::signedInteger(5)});
    second->addFixedRate(L"c", 10 * Ms, InMemoryLogDataSource::reals({1.0}));
    second->addFixedRate(L"k", 10 * Ms, InMemoryLogDataSource::reals({2.0}));
    // Layers are numbered from 1 in the order given, so layer(2) is the second source.
    const std::vector<vlx::MathLayerInput> layers{vlx::makeLayerInput(m_source),
                                                          vlx::makeLayerInput(second)};
    // The texts mix folded, fused and untouched parts. Those with -0.0 matter because a fused
    // constant with the wrong sign of zero would show in the payload.
    const wchar_t* const texts[] = {
        L"'x' * 2 + 1", L"2 - 'x' / 4", L"8 / 'x'", L"0 / 'x'", L"'x' / 0", L"-'x' / 0", L"'x' / 3",
        L"('x' - 1) * (3 + 'x')", L"1u + 'x' * 2i", L"'x' % 2.5", L"7i % 'x'", L"'n' << 1i",
        L"'n' >> (1i + 0i)", L"('x' > 2) && ('x' < 10)", L"sqrt(2) * 'x'", L"round('x' / 2)",
        L"'c' * 'x'", L"'k' | 1i", L"raw('k') + 'x'", L"raw('c') * 2i", L"('x')[m/s] * 2", L"(2i)[km] % 'x'",
        L"('n')[km] | 0i", L"-(-0.0) * 'x'", L"'x' - (-0.0)", L"(layer(2) 3) + 'x' * 2",
        L"1 + (layer(2) 3)", L"2 * (layer(2) 'x')", L"(layer(2) 'x') / 2 - 1", L"$v = 'x' * 2; $v - 1",
        L"$v = 3; 12 / $v + 'x'", L"can_decode_le(0, 8, 'x', 0, 0, 0, 0) + 2 * 3",
    };
    for (const wchar_t* text : texts) {
        // A machine for each text, shared by its two runs.
        MathVM machine;
        const auto folded = test::compileProgram(text, m_source, layers);
        // The batch size is asked for each program separately, so the two runs need not use the
        // same one, and the values must not depend on it.
        const auto foldedValues = test::runSamples(machine, *folded, 0, 40, MathVM::batchSizeFor(*folded));
        // Must come after the folded compile, as it also affects the compile that follows.
        const test::WithoutFolding unfolded;
        const auto plain = test::compileProgram(text, m_source, layers);
        const auto plainValues = test::runSamples(machine, *plain, 0, 40, MathVM::batchSizeFor(*plain));
        EXPECT_TRUE(sameValues(foldedValues, plainValues)) << String(text);
        // Equal sizes are allowed, since a text such as 'x' / 0 leaves nothing to shorten.
        EXPECT_LE(folded->instructions().size(), plain->instructions().size()) << String(text);
    }
}

TEST_F(MathOptimiser, ConstantsOfLayerBlocksAreNotFoldedAgain)
{
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    second->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(40));
    const std::vector<vlx::MathLayerInput> layers{vlx::makeLayerInput(m_source),
                                                          vlx::makeLayerInput(second)};
    // A layer block's value is not the push before the next operator: it is not folded with
    // a constant, and a fused constant on its left goes without the block's layer number.
    const auto program = test::compileProgram(L"1 + (layer(2) 3)", m_source, layers);
    // LeaveLayer (52) stands between the 3 and the addition, so 1 and 3 are not added at compile
    // time; the outer 1 moves behind the block as add:1.
    EXPECT_EQ(listing(*program), "real:2 51 real:3 52 add:1 end");
    EXPECT_EQ(listing(*test::compileProgram(L"(layer(2) 3) * 2", m_source, layers)),
              "real:2 51 real:3 52 mul:2 end");
    MathVM machine;
    EXPECT_EQ(machine.run(*program, 1).values[0], MathValue::real(4.0));
}

TEST_F(MathOptimiser, RefusesInstructionsItCannotHaveMet)
{
    // Runs the pass on a raw instruction list, without parser or compile, and returns the message
    // of the error or an empty string.
    const auto run = [](std::vector<MathInstruction> code) {
        MathProgram program(test::machineInfo());
        program.instructions() = std::move(code);
        return test::mathError([&] { vlx::optimise(program); });
    };
    const auto make = [](std::int32_t code, std::uint64_t payload = 0) {
        return MathInstruction{{}, MathValue{code, payload, 0}};
    };
    // Conversions must have been resolved into scales before this pass runs, so one still present
    // is an error.
    EXPECT_EQ(run({make(MathCode::PushReal), make(MathCode::ConvertUnits), make(MathCode::End)}),
              String(L"Unresolved Units."));
    for (const std::int32_t code : {0, 1, 2, 99})
        EXPECT_EQ(run({make(code), make(MathCode::End)}), String(L"Unhandled Instruction.")) << code;
    // Operators without operands, and operands without End, leave the rest to the machine.
    EXPECT_EQ(run({make(MathCode::Add), make(MathCode::Negate), make(MathCode::Call), make(MathCode::Assign),
                   make(MathCode::LeaveLayer), make(MathCode::EnterLayer), make(MathCode::End)}),
              String());
    EXPECT_EQ(run({make(MathCode::PushReal), make(MathCode::PushReal)}), String());
    // Only what comes up to End is kept.
    MathProgram program(test::machineInfo());
    program.instructions() = {make(MathCode::PushInteger, 3), make(MathCode::End), make(MathCode::PushReal)};
    // The result counts End: the integer push and End make 2, and the real push behind them is
    // dropped.
    EXPECT_EQ(vlx::optimise(program), 2u);
}

TEST_F(MathOptimiser, FunctionsThrowingOnConstantsFailTheCompile)
{
    // can_decode_le with a bit count of 0 is wrong whatever the sample: the compile says so.
    EXPECT_EQ(test::mathError([&] { compile(L"can_decode_le(0, 0, 1, 2, 3, 4, 0)"); }), String(L"Invalid CAN bit count (0)"));
    // Eight bits starting at bit 8 of 0x1234 are 0x12, which is 18. With constant arguments the
    // call itself disappears.
    EXPECT_EQ(listing(*compile(L"can_decode_le(8, 8, 0x1234, 0, 0, 0, 0)")), "int:18 end");
}
