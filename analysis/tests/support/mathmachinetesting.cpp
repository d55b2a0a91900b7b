/*
 * Takes the text of a maths program through parsing, compiling and running, and hands back values
 * or error messages for tests to compare. The helpers build on one another: single values come
 * from compileProgram followed by a run, and the case checker goes through valueAt. Failed
 * expectations are recorded without stopping the helper, so it still returns something after a
 * failure. Exceptions pass through to the caller unless mathError wraps the call.
 */
#include "mathmachinetesting.h"

#include "maths/language/kelm_mathparser.h"
#include "mathprogramtesting.h"
#include "units/kelm_units.h"
#include "maths/language/vlx_mathexception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace test {

namespace {

// Replaces a call's arguments by one result, so the instructions after it find the stack as they
// expect. With three arguments it pops two and overwrites the third; with none it has to push a
// value.
bool notYetBuilt(vlx::MathVM& machine)
{
    const std::int32_t count = machine.instruction().argumentCount();
    if (count == 0) {
        machine.push(vlx::MathValue::real(std::numeric_limits<double>::quiet_NaN()));
        return true;
    }
    machine.pop(static_cast<std::size_t>(count - 1));
    machine.top() = {};
    machine.top().count = static_cast<std::int64_t>(machine.batchSize());
    return true;
}

} // namespace

const kelm::RCPtrConst<vlx::ConstMathFunctionModel>& machineFunctionList()
{
    // Built on the first call and shared by all later ones.
    static const kelm::RCPtrConst<vlx::ConstMathFunctionModel> list =
        builtinFunctionList([](const vlx::MathFunction& builtin) -> vlx::MathRoutine {
            return builtin.handler().routine ? builtin.handler().routine : &notYetBuilt;
        });
    return list;
}

kelm::RCPtr<vlx::MathInfo> machineInfo()
{
    auto info = kelm::makeRC<vlx::MathInfo>();
    info->setFunctions(machineFunctionList());
    info->setUnits(std::make_shared<const kelm::units::UnitsModel>(kelm::units::builtinUnits()));
    return info;
}

std::unique_ptr<vlx::MathProgram> compileProgram(const kelm::String& text,
                                                 const kelm::RCPtr<vlx::LogDataSource>& source,
                                                 std::vector<vlx::MathLayerInput> layers,
                                                 std::int32_t alignment)
{
    // One information serves all programs compiled here, so the function list and units are set up
    // only once.
    static const kelm::RCPtr<vlx::MathInfo> info = machineInfo();
    auto program = std::make_unique<vlx::MathProgram>(info);
    const vlx::MathParseResult parsed = kelm::parsers::MathParser::parse(text, *program, nullptr, info);
    EXPECT_TRUE(parsed.ok) << text << ": " << parsed.message;
    // source matters only when no layers are passed; given layers are used as they are.
    if (layers.empty())
        layers.push_back(vlx::makeLayerInput(source));
    EXPECT_TRUE(program->compile(layers, nullptr, alignment)) << text;
    return program;
}

vlx::MathValue valueOf(const kelm::String& text)
{
    const auto program = compileProgram(text);
    vlx::MathVM machine;
    const vlx::MathValueBlock& result = machine.run(*program, 1);
    EXPECT_EQ(result.count, 1) << text;
    // Returned by value, because result is a reference obtained from a machine that ends with this
    // function.
    return result.values[0];
}

// Only a MathVMException is turned into text; any other exception reaches the caller.
kelm::String mathError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const vlx::MathVMException& e) {
        return e.message();
    }
    return {};
}

kelm::String runError(const kelm::String& text)
{
    // A parse that fails without throwing yields no message here; it shows up as a failed
    // expectation in compileProgram.
    return mathError([&text] { valueOf(text); });
}

// With first 5, count 10 and batch 4 it seeks to 5, 9 and 13 and runs 4, 4 and 2 samples. batch
// must be above zero, or the loop would never advance; a count of zero runs nothing.
std::vector<vlx::MathValue> runSamples(vlx::MathVM& machine, vlx::MathProgram& program, std::int64_t first,
                                       std::size_t count, std::size_t batch)
{
    std::vector<vlx::MathValue> values;
    for (std::size_t done = 0; done < count;) {
        const std::size_t now = std::min(batch, count - done);
        program.seekTimeBase(first + static_cast<std::int64_t>(done));
        const vlx::MathValueBlock& result = machine.run(program, now);
        // Copied out before the next run on the same machine.
        values.insert(values.end(), result.values.begin(), result.values.begin() + static_cast<std::ptrdiff_t>(result.size()));
        done += now;
    }
    return values;
}

std::vector<double> reals(const std::vector<vlx::MathValue>& values)
{
    std::vector<double> out;
    for (const vlx::MathValue& value : values) {
        EXPECT_EQ(value.kind, vlx::MathKind::Real);
        out.push_back(value.asReal());
    }
    return out;
}

vlx::MathValue valueAt(vlx::MathVM& machine, const kelm::String& text, const kelm::RCPtr<vlx::LogDataSource>& source,
                       std::int64_t sample)
{
    const auto program = compileProgram(text, source);
    const auto values = runSamples(machine, *program, sample, 1, 1);
    EXPECT_EQ(values.size(), 1u) << text;
    // If the run gave no value, the expectation above has recorded it and a default value keeps
    // front() from reading an empty vector.
    return values.empty() ? vlx::MathValue{} : values.front();
}

void expectRealsAt(vlx::MathVM& machine, const kelm::RCPtr<vlx::LogDataSource>& source,
                   std::initializer_list<RealAtSample> cases, double tolerance)
{
    // Each case gets a newly compiled program, but all share the caller's machine. A NaN result
    // fails the comparison whatever the tolerance.
    for (const RealAtSample& c : cases) {
        const vlx::MathValue value = valueAt(machine, c.text, source, c.sample);
        EXPECT_EQ(value.kind, vlx::MathKind::Real) << c.text;
        EXPECT_NEAR(value.asReal(), c.want, tolerance) << c.text << " at " << c.sample;
    }
}

} // namespace test
