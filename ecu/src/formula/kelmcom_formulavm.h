// FormulaA2LVM: a formula text compiled against a calibration into a flat list of stack
// instructions, and the machine that runs it to a double. Names resolve once, in the compile;
// a run only reads the current values of the objects found, so a rule is cheap to run again
// whenever those values change.
#pragma once

#include "formula/kelm_formulaa2llexer.h"

#include "base/kelm_exception.h"
#include "xml/kelm_parserdiagnostics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelmcom {

class ICalibration;
class MetaObject;

// Raised by a run: "Expected value", "Input variable index out of range", "Object reference is
// null", "Too few arguments for interp()", "Too many arguments for interp()", "Object too large".
KELM_DECLARE_EXCEPTION(FormulaA2LVMException, kelm::Exception);

namespace formula {

using Symbol = kelm::parsers::lang_formula_a2l::Symbol;

// The problem codes of a compile beside the framework's syntax and expected-symbol codes.
inline constexpr kelm::parsers::ErrorCode NotFound = 2005;
inline constexpr kelm::parsers::ErrorCode Recursion = 3013;

// An instruction of a program, and likewise a value on the machine's stack: a symbol code and
// a 64-bit operand (a double for Number, an index for InputVariable and the jumps, an object
// pointer for ObjectReference, function number and argument count for FunctionCall).
struct Instruction
{
    std::int32_t code = 0;
    std::uint64_t operand = 0;

    static Instruction number(double value);
    static Instruction object(MetaObject* object);
    static Instruction call(std::uint32_t function, std::uint32_t arguments);

    double asNumber() const;
    MetaObject* asObject() const { return reinterpret_cast<MetaObject*>(static_cast<std::uintptr_t>(operand)); }
    std::uint32_t function() const { return static_cast<std::uint32_t>(operand >> 32); }
    std::uint32_t argumentCount() const { return static_cast<std::uint32_t>(operand); }
};

// The function library: name, number (its place in the table) and argument count; "interp"
// takes at least two.
struct FunctionInfo
{
    std::string_view name;
    std::uint32_t arguments;
};
inline constexpr std::uint32_t FunctionHex = 19;
inline constexpr std::uint32_t FunctionPhy = 20;
inline constexpr std::uint32_t FunctionMin = 21;
inline constexpr std::uint32_t FunctionMax = 22;
inline constexpr std::uint32_t FunctionArg = 23;
inline constexpr std::uint32_t FunctionInterp = 24;
// The number of a function name, or -1.
int functionNumber(std::string_view name);
const FunctionInfo& functionInfo(std::uint32_t number);

// A double as a signed 64-bit integer without an out-of-range cast: truncated toward zero and
// saturated, NaN giving 0.
std::int64_t toInt64(double value) noexcept;

} // namespace formula

class FormulaA2LVM
{
public:
    using Holder = std::unique_ptr<FormulaA2LVM>;
    using Instruction = formula::Instruction;

    // Objects with more elements than this are refused by min and max.
    static constexpr std::int64_t MaxScannedElements = 1048576;

    // Creates the program in an empty holder, then compiles the text against the calibration's
    // definition. Problems go to the reporter (or are thrown when it is null); false when any was
    // found, the instructions then empty. Text after a complete expression is ignored.
    static bool compile(Holder& holder, std::string_view text, ICalibration* calibration,
                        kelm::parsers::Reporter* reporter);
    // The value of the program; a quiet NaN without instructions. Throws FormulaA2LVMException.
    static double run(FormulaA2LVM& program);
    static void reset(Holder& holder) noexcept { holder.reset(); }

    ICalibration* calibration() const noexcept { return m_calibration; }
    const std::vector<Instruction>& instructions() const noexcept { return m_instructions; }
    // Every object a reference resolved to, each once, in order of first reference.
    const std::vector<MetaObject*>& referencedObjects() const noexcept { return m_referenced; }
    const std::string& sourceText() const noexcept { return m_sourceText; }

    // Used by the parser.
    std::size_t emit(Instruction instruction)
    {
        m_instructions.push_back(instruction);
        return m_instructions.size() - 1;
    }
    void patch(std::size_t at, std::uint64_t target) { m_instructions[at].operand = target; }
    void addReferenced(MetaObject* object);

private:
    double execute();
    void step(const Instruction& instruction);
    // The value of a stack value.
    double valueOf(const Instruction& value) const;
    double rawValueOf(const Instruction& value) const;
    Instruction& top();
    Instruction pop();

    ICalibration* m_calibration = nullptr;
    std::vector<Instruction> m_instructions;
    std::vector<Instruction> m_stack;
    // Values of the input variables; nothing fills them, so every input variable fails to read.
    std::vector<Instruction> m_inputs;
    std::vector<MetaObject*> m_referenced;
    std::uint64_t m_next = 0;
    std::string m_sourceText;
};

} // namespace kelmcom
