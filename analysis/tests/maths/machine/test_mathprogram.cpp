/*
 * Checks how an expression text becomes an instruction list and what compile then does to that
 * list. Parsing emits instructions in postfix order and records unresolved names instead of
 * throwing; compile binds channels, resolves units, throws for recorded errors, folds, links
 * handlers and stores argument ranges for the functions that re-evaluate their arguments. Many
 * tests compare the numeric codes of the instructions, so these numbers are part of what is fixed
 * here. Others build programs by hand to reach lists the parser does not produce, or look at what
 * clear keeps and drops.
 */
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathprogram.h"
#include "maths/machine/vlx_mathprogramlink.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathprogramtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using kelm::String;
using vlx::MathCode;
using vlx::MathInstruction;
using vlx::MathProgram;
using vlx::MathValue;

namespace {

// The codes of a program's instructions, joined by spaces.
std::string codes(const MathProgram& program)
{
    std::string out;
    for (const MathInstruction& instruction : program.instructions())
        out += (out.empty() ? "" : " ") + std::to_string(instruction.code());
    return out;
}

// Compiles a program that reads no channel; the message of what it throws, else "".
String compileMessage(MathProgram& program)
{
    try {
        // A single layer with a null source is enough, since these programs bind no channels. The
        // returned bool is ignored, so an empty message means only that nothing was thrown.
        program.compile({vlx::makeLayerInput(nullptr)}, nullptr, 0);
    } catch (const vlx::MathVMException& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(MathProgram, ConstantsAndLiteralsEmitTheirValues)
{
    const auto info = test::mathInfo();
    const auto program = test::parseProgram(L"PI + true - 2u * 3i", info);
    // Operands come before their operator and * binds tighter than -: PI (27), true (25), + (6),
    // 2u (26), 3i (25), * (8), - (7), then End (53).
    EXPECT_EQ(codes(*program), "27 25 6 26 25 8 7 53");
    const auto& instructions = program->instructions();
    EXPECT_EQ(instructions[0].operand, MathValue::real(3.141592653589793));
    EXPECT_EQ(instructions[1].operand, MathValue::integer(1));
    EXPECT_EQ(instructions[3].operand, MathValue::unsignedInteger(2));
    // Parsing leaves the handlers unset, with a null routine and word -1; linking during compile
    // fills them in.
    for (const MathInstruction& instruction : instructions) {
        EXPECT_EQ(instruction.handler.routine, nullptr);
        EXPECT_EQ(instruction.handler.word, -1);
    }
    EXPECT_EQ(program->sourceText(), String(L"PI + true - 2u * 3i"));

    // A constant of the caller's named like a built-in one wins.
    info->setConstants({{L"PI", MathValue::integer(3), {}}});
    EXPECT_EQ(test::parseProgram(L"PI", info)->instructions()[0].operand, MathValue::integer(3));
}

TEST(MathProgram, UnresolvedNamesAreRecordedAndCompileThrowsTheFirst)
{
    const auto info = test::mathInfo();
    // Names are case-sensitive: PI and sin exist, pi and Sin do not. The arguments of a failing
    // call are still emitted and Error (1) takes the place of the call, so mask(1, 2, 3) gives
    // three pushes and one Error. In Cos(pi) the argument is emitted before the call, which makes
    // pi the first error although Cos stands first in the text. Offsets and lengths mark the name
    // only: Sin in "1 + Sin(1)" starts at 4 and is 3 long.
    struct Case { const wchar_t* text; const char* codes; const wchar_t* message; std::int32_t offset; std::int32_t length; } cases[] = {
        {L"pi", "1 53", L"Undefined constant: 'pi'.", 0, 2},
        {L"1 + Sin(1)", "27 27 1 6 53", L"Undefined function: 'Sin'.", 4, 3},
        {L"mask(1, 2, 3)", "27 27 27 1 53", L"Invalid number of arguments for function: 'mask'. Between 1 and 2 arguments expected.", 0, 4},
        {L"sin(1, 2)", "27 27 1 53", L"Invalid number of arguments for function: 'sin'. 1 expected.", 0, 3},
        {L"sample_count(1, 2)", "27 27 1 53", L"Invalid number of arguments for function: 'sample_count'. Between 0 and 1 arguments expected.", 0, 12},
        // The first Error in instruction order is the one thrown.
        {L"Cos(pi)", "1 1 53", L"Undefined constant: 'pi'.", 4, 2},
    };
    for (const Case& c : cases) {
        const auto program = test::parseProgram(c.text, info);
        EXPECT_EQ(codes(*program), c.codes) << c.text;
        // The first Error instruction names the first recorded error.
        const auto firstError = std::find_if(program->instructions().begin(), program->instructions().end(),
                                             [](const MathInstruction& i) { return i.code() == MathCode::Error; });
        // Has to stop the test here, because the next line dereferences the iterator.
        ASSERT_NE(firstError, program->instructions().end()) << c.text;
        // The payload of an Error instruction is the index of its entry in the program's error
        // list.
        const vlx::MathParseResult& error = program->errorAt(firstError->operand.payload);
        EXPECT_FALSE(error.ok);
        EXPECT_EQ(error.message, String(c.message)) << c.text;
        EXPECT_EQ(error.errorOffset, c.offset) << c.text;
        EXPECT_EQ(error.errorLength, c.length) << c.text;
        EXPECT_EQ(compileMessage(*program), String(c.message)) << c.text;
    }

    // Without a function list every call is undefined; without a context constants still
    // resolve.
    const kelm::RCPtr<vlx::MathInfo> bare = kelm::makeRC<vlx::MathInfo>();
    EXPECT_EQ(compileMessage(*test::parseProgram(L"sin(1)", bare)), String(L"Undefined function: 'sin'."));
    MathProgram direct({});
    direct.addConstant(L"E", 0, {});
    direct.addFunctionCall(L"abs", 1, 0, {});
    ASSERT_EQ(direct.instructions().size(), 2u);
    EXPECT_EQ(direct.instructions()[0].operand, MathValue::real(2.718281828459045));
    // Index 0 is the call's error, which also shows that looking up E recorded none.
    EXPECT_EQ(direct.errorAt(0).message, String(L"Undefined function: 'abs'."));
}

TEST(MathProgram, CallsBindToTheRecordOfTheirArgumentCount)
{
    const auto info = test::mathInfo();
    // mask has one record for each argument count, and the count in the text picks between them.
    // max and avg have a single record each that takes a varying number of arguments, even none.
    struct Case { const wchar_t* text; const wchar_t* signature; std::int32_t arguments; } cases[] = {
        {L"max()", L"max(x1 [, x2...,xN])", 0},
        {L"avg(1, 2, 3, 4, 5, 6, 7, 8)", L"avg(value1 [,value2...,valueN])", 8},
        {L"mask(4)", L"mask(nbits)", 1},
        {L"mask(4, 2)", L"mask(nbits,shl)", 2},
        {L"sample_count()", L"sample_count()", 0},
    };
    for (const Case& c : cases) {
        const auto program = test::parseProgram(c.text, info);
        const auto& instructions = program->instructions();
        ASSERT_GE(instructions.size(), 2u) << c.text;
        // The last instruction is End, so the outermost call is the one before it. The size check
        // above keeps the subtraction from wrapping.
        const MathInstruction& call = instructions[instructions.size() - 2];
        ASSERT_EQ(call.code(), MathCode::Call) << c.text;
        ASSERT_NE(call.function(), nullptr);
        EXPECT_EQ(call.function()->signature(), String(c.signature)) << c.text;
        // The count lives on the instruction because a record such as avg's does not fix it;
        // getArity has to use it to know how many values the call pops.
        EXPECT_EQ(call.argumentCount(), c.arguments) << c.text;
        EXPECT_EQ(MathProgram::getArity(call), c.arguments);
        EXPECT_TRUE(program->callsFunction(call.function()->name()));
    }
    EXPECT_FALSE(test::parseProgram(L"max(1)", info)->callsFunction(L"min"));
    // A called name is remembered even when it does not resolve to a function.
    EXPECT_TRUE(test::parseProgram(L"Sin(1)", info)->callsFunction(L"Sin"));
}

TEST(MathProgram, NamesAreListedOnceExceptInputsAndUnits)
{
    const auto program = test::parseProgram(L"'a' + 'b' * 'a' + $v + $v + $1 + $1 + y + (2)[km] + (3)[km]", test::mathInfo());
    const auto& instructions = program->instructions();
    // Positions follow first use: a is 0 and b is 1, and the second 'a' reuses 0. Inputs are
    // listed under generated names counted from 0, so $1 becomes "$0" at 2 and again at 3, and y
    // becomes "$1" at 4.
    EXPECT_EQ(program->channelNames(), (std::vector<String>{L"a", L"b", L"$0", L"$0", L"$1"}));
    // The instructions start with 'a', 'b', 'a' because the product is emitted before the first
    // sum. Instructions 0 and 2 therefore carry the same channel index, 0.
    EXPECT_EQ(instructions[0].operand, (MathValue{MathCode::PushChannel, 0, 0}));
    EXPECT_EQ(instructions[2].operand, (MathValue{MathCode::PushChannel, 0, 0}));
    EXPECT_EQ(program->variableNames(), (std::vector<String>{L"$v"}));
    // The input's second use reserves a second entry and is the one the input maps to.
    EXPECT_EQ(program->inputVariableChannels().at(0), 3u);
    EXPECT_EQ(program->inputVariableChannels().at(1), 4u);
    EXPECT_EQ(program->inputVariableName(0), String(L"$1"));
    EXPECT_EQ(program->inputVariableName(1), String(L"y"));
    // An index with no input gives an empty name and does not throw.
    EXPECT_TRUE(program->inputVariableName(7).empty());
    EXPECT_EQ(program->unitsTexts(), (std::vector<String>{L"km", L"km"}));
    // Each use emits its own push: two for $1 and one for y.
    EXPECT_EQ(std::count_if(instructions.begin(), instructions.end(),
                            [](const MathInstruction& i) { return i.code() == MathCode::PushInputVariable; }),
              3);
}

TEST(MathProgram, UnknownUnitsAreRecordedAfterTheirConversion)
{
    const auto program = test::parseProgram(L"(1)[no_such_unit] + (2)[km]", test::mathInfo());
    // The conversion (30) is emitted even for an unknown unit, and its Error (1) follows it. The
    // known unit in the second operand adds no Error.
    EXPECT_EQ(codes(*program), "27 30 1 27 30 6 53");
    EXPECT_EQ(program->errorAt(0).message, String(L"Undefined units: 'no_such_unit'."));
    // The units pass meets the conversion before the recorded error.
    EXPECT_EQ(compileMessage(*program), String(L"Invalid Unit Reference [no_such_unit]"));
    // Without a context nothing is looked up at parse time.
    MathProgram direct({});
    direct.addUnits(L"no_such_unit", 0, {});
    EXPECT_EQ(direct.errors().size(), 0u);
}

TEST(MathProgram, ArityOfEveryCode)
{
    // The pops column by code; -1: no arity. Call's own count is 0 in the code-only form.
    const std::int32_t column[54] = {
        -1, 0, -1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0,
        0,  0, 1,  0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 0, -1,
    };
    for (std::int32_t code = 0; code < 54; ++code) {
        if (column[code] < 0)
            EXPECT_THROW(MathProgram::getArity(code), vlx::MathVMException) << code;
        else
            EXPECT_EQ(MathProgram::getArity(code), column[code]) << code;
    }
    // The table above checks by number; this one checks by name, so renumbering a code without
    // moving its arity shows up.
    struct Case { std::int32_t code; std::int32_t pops; } cases[] = {
        {MathCode::Error, 0},       {MathCode::Negate, 1},      {MathCode::BitwiseNot, 1},  {MathCode::Add, 2},
        {MathCode::LessEqual, 2},   {MathCode::PushInteger, 0}, {MathCode::PushCursor, 0},  {MathCode::ConvertUnits, 1},
        {MathCode::PushVariable, 0}, {MathCode::PushInputVariable, 0}, {MathCode::MultiplyBy, 1},
        {MathCode::DivideInto, 1},  {MathCode::Assign, 2},      {MathCode::XorAssign, 2},   {MathCode::ScaleUnits, 1},
        {MathCode::ScaleUnitsPerLayer, 1}, {MathCode::EnterLayer, 1}, {MathCode::LeaveLayer, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MathProgram::getArity(c.code), c.pops) << c.code;
    // 54 and -1 lie just outside the range of codes and must be refused like the codes without an
    // arity.
    for (const std::int32_t code : std::initializer_list<std::int32_t>{0, MathCode::Halt, MathCode::End, 54, -1}) {
        try {
            MathProgram::getArity(code);
            // Reached only if no exception came, which would otherwise pass unnoticed.
            ADD_FAILURE() << code << " has an arity";
        } catch (const vlx::MathVMException& e) {
            EXPECT_EQ(e.message(), String(L"MathProgram::getArity unhandled instruction type"));
        }
    }
}

TEST(MathProgram, ArgumentRangesOfHistoryCallsAndOfTheWholeProgram)
{
    const auto source = kelm::makeRC<test::InMemoryLogDataSource>();
    source->addFixedRate(L"a", 1000000, test::InMemoryLogDataSource::ramp(4));
    source->addFixedRate(L"b", 1000000, test::InMemoryLogDataSource::ramp(4));
    // call and first are instruction indexes after folding. For integrate(-'a', 'b' > 1) the list
    // is 'a', negate, 'b', 1, greater, call: the call is at 5 and its two arguments start at 0.
    struct Case { const wchar_t* text; std::size_t call; std::size_t first; } cases[] = {
        {L"derivative('a' + 'b')", 3, 0},
        // Folded into 'a', MultiplyBy 2, 5, the call, AddConstant 1 before the ranges are recorded.
        {L"1 + derivative('a' * 2, 5)", 3, 0},
        {L"integrate(-'a', 'b' > 1)", 5, 0},
    };
    for (const Case& c : cases) {
        auto program = test::parseProgram(c.text, test::mathInfo());
        ASSERT_TRUE(program->compile({vlx::makeLayerInput(source)}, nullptr, 0)) << c.text;
        const auto& instructions = program->instructions();
        ASSERT_EQ(instructions[c.call].code(), MathCode::Call) << c.text;
        // A range is a pair of pointers into the program's own instruction vector, with both ends
        // included. It is looked up by the address of the call, so it holds only while that vector
        // is left unchanged.
        EXPECT_EQ(program->argumentRange(&instructions[c.call]),
                  (vlx::MathArgumentRange{&instructions[c.first], &instructions[c.call - 1]}))
            << c.text;
        // The address of the first instruction stands for the whole program, which ends just
        // before End.
        EXPECT_EQ(program->argumentRange(&instructions.front()),
                  (vlx::MathArgumentRange{&instructions.front(), &instructions[instructions.size() - 2]}));
        // Calls that do not re-evaluate their arguments have none.
        EXPECT_EQ(program->argumentRange(&instructions.back()), vlx::MathArgumentRange{});
    }
    auto plain = test::parseProgram(L"sin('a')", test::mathInfo());
    ASSERT_TRUE(plain->compile({vlx::makeLayerInput(source)}, nullptr, 0));
    EXPECT_EQ(plain->argumentRange(&plain->instructions()[1]), vlx::MathArgumentRange{});
    // The start of a subexpression can be computed for sin too, although no range is stored for
    // it.
    EXPECT_EQ(plain->subexpressionStart(1), 0u);
}

TEST(MathProgram, LinkingTakesTheMachinesRoutinesAndTheCalledRecordsHandlers)
{
    // Records without handlers cannot be linked.
    const auto bare = kelm::makeRC<vlx::MathInfo>();
    // Gives the same function list, but with a null routine for each record, so the name resolves
    // while parsing and the failure comes only at linking.
    bare->setFunctions(test::builtinFunctionList([](const vlx::MathFunction&) -> vlx::MathRoutine { return nullptr; }));
    EXPECT_EQ(compileMessage(*test::parseProgram(L"abs(1)", bare)), String(L"Unresolved function call"));

    // Static so that the lambda below can name it without a capture; a lambda with captures would
    // not convert to a plain function pointer.
    static bool added = false;
    vlx::MathMachineLink link;
    // Only two codes get an entry. The third member is the word expected to turn up in the linked
    // handlers further down.
    link.routines[MathCode::Add] = {[](vlx::MathVM&) { return added = true; }, nullptr, 6};
    link.routines[MathCode::PushReal] = {nullptr, nullptr, 27};
    // A pass that folds the whole program into its first push and End.
    link.optimize = [](MathProgram& program) -> std::size_t {
        auto& instructions = program.instructions();
        instructions[1] = instructions.back();
        return 2;
    };
    const vlx::MathMachineLink& before = vlx::mathMachineLink();
    vlx::installMathMachineLink(link);
    auto folded = test::parseProgram(L"1 + 2", test::mathInfo());
    const String folding = compileMessage(*folded);
    auto called = test::parseProgram(L"abs(1) + 2", test::mathInfo());
    // Clearing the pass after installing the link is enough to turn it off: the next compile keeps
    // all five instructions. The installed link is thus this local object and not a copy, so it
    // has to stay alive and unchanged while a compile may use it.
    link.optimize = nullptr;
    const String calling = compileMessage(*called);
    // The earlier link is put back before the first check. A failing ASSERT returns from the test
    // at once, and otherwise the installed link would refer to a local that is gone.
    vlx::installMathMachineLink(before);

    EXPECT_TRUE(folding.empty());
    EXPECT_EQ(codes(*folded), "27 53");
    // The word shows that the push was linked from the table after the pass ran, not before.
    EXPECT_EQ(folded->instructions()[0].handler.word, 27);
    EXPECT_TRUE(calling.empty());
    const auto& instructions = called->instructions();
    EXPECT_EQ(codes(*called), "27 33 27 6 53");
    // A call takes its routine from the record of the called function, not from the table by code.
    EXPECT_EQ(instructions[1].handler.routine, instructions[1].function()->handler().routine);
    EXPECT_NE(instructions[1].handler.routine, nullptr);
    ASSERT_NE(instructions[3].handler.routine, nullptr);
    EXPECT_EQ(instructions[3].handler.word, 6);
    // The table has no routine for End, so its handler stays null.
    EXPECT_EQ(instructions[4].handler.routine, nullptr);
}

TEST(MathProgram, ClearKeepsTheNameListsOnly)
{
    auto program = test::parseProgram(L"'a' + $v + Sin(1) + (1)[km]", test::mathInfo());
    // The misspelt Sin provides an error, so that the empty list after clear means something.
    ASSERT_FALSE(program->errors().empty());
    program->clear();
    EXPECT_TRUE(program->instructions().empty());
    EXPECT_TRUE(program->errors().empty());
    EXPECT_TRUE(program->unitsTexts().empty());
    // The set of called names goes with the instructions, unlike the channel and variable names.
    EXPECT_FALSE(program->callsFunction(L"Sin"));
    EXPECT_EQ(program->channelNames(), std::vector<String>{L"a"});
    EXPECT_EQ(program->variableNames(), std::vector<String>{L"$v"});
    // -1 is the rate of a program without a time base.
    EXPECT_EQ(program->timeBaseRate(), -1.0);
    EXPECT_EQ(program->timeBase(), nullptr);
    EXPECT_TRUE(program->cursors().empty());
}

TEST(MathProgram, CodesTheParserNeverEmitsAreRefused)
{
    // Adding such a code does not fail; the refusal comes with compile. The real and End around it
    // make the rest of the list ordinary.
    for (const std::int32_t code : std::initializer_list<std::int32_t>{MathCode::Halt, 0, 77}) {
        MathProgram program(test::mathInfo());
        program.addReal(1.0);
        program.addOperator(code);
        program.addOperator(MathCode::End);
        EXPECT_EQ(compileMessage(program), String(L"Unhandled Instruction.")) << code;
    }
    // A stream that pops more than it pushed is no crash either.
    MathProgram program(test::mathInfo());
    // Nothing has been pushed at this point, so Add, the conversion, the three-argument call and
    // EnterLayer all find too few operands. Compile has to cope with that when it works out where
    // operands begin.
    program.addOperator(MathCode::Add);
    program.addUnits(L"km", 0, {});
    program.addFunctionCall(L"max", 3, 0, test::mathInfo());
    program.addOperator(MathCode::EnterLayer);
    program.addOperator(MathCode::End);
    EXPECT_EQ(compileMessage(program), String());
}

TEST(MathProgram, OperatorsEmitTheirInstructionCodes)
{
    // Variables are used as operands because each is a single push (31), which leaves the
    // operator's code easy to pick out. These programs are only parsed, so nothing is folded or
    // fused. A layer block emits its number first, then EnterLayer (51), the value and LeaveLayer
    // (52).
    struct Case { const wchar_t* text; const char* codes; } cases[] = {
        {L"-$v", "31 3 53"},          {L"!$v", "31 4 53"},          {L"~$v", "31 5 53"},
        {L"$v + $w", "31 31 6 53"},   {L"$v - $w", "31 31 7 53"},   {L"$v * $w", "31 31 8 53"},
        {L"$v / $w", "31 31 9 53"},   {L"$v << $w", "31 31 10 53"}, {L"$v >> $w", "31 31 11 53"},
        {L"$v % $w", "31 31 12 53"},  {L"$v ** $w", "31 31 13 53"}, {L"$v & $w", "31 31 14 53"},
        {L"$v | $w", "31 31 15 53"},  {L"$v ^ $w", "31 31 16 53"},  {L"$v && $w", "31 31 17 53"},
        {L"$v || $w", "31 31 18 53"}, {L"$v == $w", "31 31 19 53"}, {L"$v != $w", "31 31 20 53"},
        {L"$v > $w", "31 31 21 53"},  {L"$v < $w", "31 31 22 53"},  {L"$v >= $w", "31 31 23 53"},
        {L"$v <= $w", "31 31 24 53"}, {L"$v = $w", "31 31 38 53"},  {L"$v += $w", "31 31 39 53"},
        {L"$v -= $w", "31 31 40 53"}, {L"$v *= $w", "31 31 41 53"}, {L"$v /= $w", "31 31 42 53"},
        {L"$v <<= $w", "31 31 43 53"}, {L"$v >>= $w", "31 31 44 53"}, {L"$v %= $w", "31 31 45 53"},
        {L"$v &= $w", "31 31 46 53"}, {L"$v |= $w", "31 31 47 53"}, {L"$v ^= $w", "31 31 48 53"},
        {L"layer($v) $w", "31 51 31 52 53"},
        {L"'c' + $1 + (2)[km] + abs(1u)", "28 32 6 27 30 6 26 33 6 53"},
    };
    for (const Case& c : cases) {
        const auto program = test::parseProgram(c.text, test::mathInfo());
        EXPECT_EQ(codes(*program), c.codes) << c.text;
        // Operators have no operand: payload and extra are 0.
        for (const MathInstruction& instruction : program->instructions()) {
            const std::int32_t code = instruction.code();
            // Codes 3 to 24, and those from Assign (38) on, carry no operand. The codes between
            // them are skipped, as pushes, calls, conversions and immediates may hold one.
            if ((code >= MathCode::Negate && code <= MathCode::LessEqual) || code >= MathCode::Assign) {
                EXPECT_EQ(instruction.operand, (MathValue{code, 0, 0})) << c.text;
            }
        }
    }
    EXPECT_TRUE(test::parseProgram(L"layer(1) 2", test::mathInfo())->usesLayers());
    EXPECT_FALSE(test::parseProgram(L"$v + 2", test::mathInfo())->usesLayers());
}

TEST(MathProgram, CompileReportsTheFirstProblemInItsOwnOrder)
{
    const auto source = kelm::makeRC<test::InMemoryLogDataSource>();
    source->addFixedRate(L"a", 1000000, test::InMemoryLogDataSource::ramp(4));
    // Compile binds channels first and then walks the instructions, handling units until it meets
    // an Error. In (1)[km] [kPa] + pi the bad conversion comes before the Error for pi and wins;
    // with the sides swapped, pi wins. In the last row max(1) is valid, so mask() is the first
    // failure even though pi is wrong too.
    struct Case { const wchar_t* text; const wchar_t* message; } cases[] = {
        // Channels are bound before any recorded error is met.
        {L"Sin(1) + 'q'", L"Layer '1' does not have a channel named 'q'"},
        // A units problem before the first recorded error is reported instead of it...
        {L"(1)[km] [kPa] + pi", L"Cannot convert between quantities: [distance] and [pressure]"},
        {L"(1)[no_unit] + pi", L"Invalid Unit Reference [no_unit]"},
        // ... and nothing after the first recorded error is looked at.
        {L"pi + (1)[km] [kPa]", L"Undefined constant: 'pi'."},
        {L"Sin(1) + pi", L"Undefined function: 'Sin'."},
        {L"pi + (1)[no_unit]", L"Undefined constant: 'pi'."},
        {L"'a' + max(1) + mask() + pi", L"Invalid number of arguments for function: 'mask'. Between 1 and 2 arguments expected."},
    };
    for (const Case& c : cases) {
        auto program = test::parseProgram(c.text, test::mathInfo());
        // Starts empty for each case, so a compile that throws nothing fails the comparison.
        String message;
        try {
            program->compile({vlx::makeLayerInput(source)}, nullptr, 0);
        } catch (const vlx::MathVMException& e) {
            message = e.message();
        }
        EXPECT_EQ(message, String(c.message)) << c.text;
    }
}

TEST(MathProgram, ArgumentRangesFollowEveryArity)
{
    const auto source = kelm::makeRC<test::InMemoryLogDataSource>();
    source->addFixedRate(L"a", 1000000, test::InMemoryLogDataSource::ramp(4));
    source->addFixedRate(L"b", 1000000, test::InMemoryLogDataSource::ramp(4));
    // calls: index of a history call and the first instruction of its arguments; -1: no range.
    struct Call { std::size_t at; int first; };
    // The layer number is an operand like any other, so layer(2) compiles although only one layer
    // is given. In the nested case the list is 2, enter, 1, enter, 'a', leave, 'b', add, leave,
    // call: walking back from the call at 9 has to match each LeaveLayer with its own EnterLayer
    // to arrive at 0. In the last case the leading 'b' is at 0 and belongs to the product, so the
    // range starts at 1, where 1 + 'b' begins with its channel.
    struct Case { const wchar_t* text; std::vector<Call> calls; } cases[] = {
        // A call among the arguments counts its own arguments.
        {L"derivative(max('a', 'b', 1))", {{3, -1}, {4, 0}}},
        // A conversion (a scale after the units pass) belongs to its operand.
        {L"derivative('a' [m/s])", {{2, 0}}},
        // A history call inside another history call's argument has its own range.
        {L"derivative(integrate('a') * 'b')", {{1, 0}, {4, 0}}},
        {L"'b' + at_sample('a' - 'b', 2)", {{5, 1}}},
        // A history function without arguments gets none.
        {L"'b' + prev()", {{1, -1}}},
        // A layer block is one operand: its layer number, EnterLayer, its value and LeaveLayer.
        {L"derivative(layer(2) 'a')", {{4, 0}}},
        {L"derivative((layer(2) 'a') - 'b')", {{6, 0}}},
        {L"derivative(layer(2) ((layer(1) 'a') + 'b'))", {{9, 0}}},
        {L"at_sample(layer(2) 'a', 1)", {{5, 0}}},
        {L"at_sample('a', layer(2) 1)", {{5, 0}}},
        {L"'b' * derivative(layer(1 + 'b') 'a')", {{6, 1}}},
    };
    for (const Case& c : cases) {
        auto program = test::parseProgram(c.text, test::mathInfo());
        ASSERT_TRUE(program->compile({vlx::makeLayerInput(source)}, nullptr, 0)) << c.text;
        const auto& instructions = program->instructions();
        for (const Call& call : c.calls) {
            ASSERT_LT(call.at, instructions.size()) << c.text;
            ASSERT_EQ(instructions[call.at].code(), MathCode::Call) << c.text << " " << call.at;
            // An empty range is the expected answer for calls marked -1; the end of the others is
            // the instruction just before the call.
            const vlx::MathArgumentRange want =
                call.first < 0 ? vlx::MathArgumentRange{}
                               : vlx::MathArgumentRange{&instructions[static_cast<std::size_t>(call.first)],
                                                        &instructions[call.at - 1]};
            EXPECT_EQ(program->argumentRange(&instructions[call.at]), want) << c.text << " " << call.at;
        }
    }

    // prev() alone: the whole program without End is the call itself.
    auto alone = test::parseProgram(L"prev()", test::mathInfo());
    ASSERT_TRUE(alone->compile({vlx::makeLayerInput(source)}, nullptr, 0));
    const auto& instructions = alone->instructions();
    // The call is also the first instruction, so its address finds the whole-program range. In 'b'
    // + prev() the same call stands at 1 and finds nothing.
    EXPECT_EQ(alone->argumentRange(&instructions[0]), (vlx::MathArgumentRange{&instructions[0], &instructions[0]}));
    // A program that is only its End has no range at all.
    MathProgram empty(test::mathInfo());
    empty.addOperator(MathCode::End);
    ASSERT_TRUE(empty.compile({vlx::makeLayerInput(source)}, nullptr, 0));
    // Leaving out End leaves no instruction to point at, so no entry is stored, not even for the
    // whole program.
    EXPECT_TRUE(empty.layerSet().argumentRanges.empty());
    EXPECT_EQ(empty.argumentRange(&empty.instructions()[0]), vlx::MathArgumentRange{});
}

TEST(MathProgram, ClearAfterCompileKeepsNamesAndFactorsAndDropsTheRest)
{
    const auto source = kelm::makeRC<test::InMemoryLogDataSource>();
    const auto speed = source->addFixedRate(L"speed", 1000000, test::InMemoryLogDataSource::ramp(4));
    // A unit that differs from m/s makes the conversion need a factor, which is checked for after
    // clear.
    speed->info()->units = kelm::units::UnitID(String(L"km/h"));
    source->addFixedRate(L"dist", 1000000, test::InMemoryLogDataSource::ramp(4));
    source->setDistanceChannel(L"dist");
    // The function lap_start_metres needs laps and a distance channel, and using it is what sets
    // the distance and lap flags of the program.
    source->setLaps({{1, 0, 1}, {2, 1, 3}});
    auto program = test::parseProgram(L"derivative('speed' [m/s]) + lap_start_metres()", test::mathInfo());
    ASSERT_TRUE(program->compile({vlx::makeLayerInput(source)}, nullptr, 0));
    // Instruction 0 reads the channel, 1 scales it and 2 is the derivative call. Writing to its
    // state creates something for clear to drop.
    program->callState(&program->instructions()[2]).lastIndex = 3;
    // These must hold before clear, or the negative checks afterwards would pass on a program that
    // had used none of this.
    ASSERT_TRUE(program->usesDistance() && program->usesLaps() && program->cacheResults());
    ASSERT_NE(program->layer(0).lapTable, nullptr);

    program->clear();
    EXPECT_TRUE(program->instructions().empty());
    EXPECT_TRUE(program->cursors().empty());
    EXPECT_EQ(program->timeBase(), nullptr);
    EXPECT_EQ(program->distanceCursor(), nullptr);
    EXPECT_EQ(program->timeBaseRate(), -1.0);
    EXPECT_FALSE(program->usesDistance() || program->usesLaps() || program->usesLayers() ||
                 program->needsRegularTimeBase() || program->cacheResults());
    EXPECT_TRUE(program->layerSet().callStates.empty());
    EXPECT_TRUE(program->layerSet().argumentRanges.empty());
    // The layer entry can still be reached after clear, but its contents are reset, including the
    // lap table and the distance cursor.
    const vlx::MathLayer& layer = program->layer(0);
    EXPECT_TRUE(layer.cursors.empty());
    EXPECT_EQ(layer.lapTable, nullptr);
    EXPECT_TRUE(layer.lapStartDistances.empty());
    EXPECT_EQ(layer.distance.channel(), nullptr);
    EXPECT_FALSE(program->callsFunction(L"derivative"));
    // Kept: the channel names, the factor pairs and the names binding referenced.
    EXPECT_EQ(program->channelNames(), std::vector<String>{L"speed"});
    EXPECT_EQ(program->unitFactors().size(), 1u);
    std::set<String> referenced;
    // Only the channel named in the text is listed; "dist", which was used as the distance
    // channel, is not.
    program->copyReferencedChannels(referenced);
    EXPECT_EQ(referenced, std::set<String>{L"speed"});
}
