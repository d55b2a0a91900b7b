#include "formula/kelmcom_formulavm.h"

#include "formula/kelmcom_formulaobjects.h"
#include "formula/kelmcom_formulaparser.h"

#include "xml/kelm_parsersource.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace kelmcom {

namespace formula {

using namespace kelm::parsers::lang_formula_a2l;

namespace {

constexpr std::array<FunctionInfo, 25> Functions{{
    {"sin", 1},   {"cos", 1},   {"tan", 1},   {"asin", 1},  {"acos", 1},  {"atan", 1},  {"atan2", 2},
    {"sinh", 1},  {"cosh", 1},  {"tanh", 1},  {"asinh", 1}, {"acosh", 1}, {"atanh", 1}, {"exp", 1},
    {"log", 1},   {"log10", 1}, {"sqrt", 1},  {"abs", 1},   {"pow", 2},   {"hex", 1},   {"phy", 1},
    {"min", 1},   {"max", 1},   {"arg", 1},   {"interp", 2},
}};

constexpr double QuietNaN = std::numeric_limits<double>::quiet_NaN();

double truth(bool value)
{
    return value ? 1.0 : 0.0;
}

} // namespace

Instruction Instruction::number(double value)
{
    return {Number, std::bit_cast<std::uint64_t>(value)};
}

Instruction Instruction::object(MetaObject* object)
{
    return {ObjectReference, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object))};
}

Instruction Instruction::call(std::uint32_t function, std::uint32_t arguments)
{
    return {FunctionCall, (static_cast<std::uint64_t>(function) << 32) | arguments};
}

double Instruction::asNumber() const
{
    return std::bit_cast<double>(operand);
}

int functionNumber(std::string_view name)
{
    for (std::size_t i = 0; i < Functions.size(); ++i)
        if (Functions[i].name == name)
            return static_cast<int>(i);
    return -1;
}

const FunctionInfo& functionInfo(std::uint32_t number)
{
    return Functions.at(number);
}

std::int64_t toInt64(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double past the range; every double below it truncates into range.
    constexpr double Limit = 9223372036854775808.0;
    if (value >= Limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -Limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace formula

using namespace kelm::parsers::lang_formula_a2l;
using formula::Instruction;

bool FormulaA2LVM::compile(Holder& holder, std::string_view text, ICalibration* calibration,
                           kelm::parsers::Reporter* reporter)
{
    if (!holder)
        holder = std::make_unique<FormulaA2LVM>();
    FormulaA2LVM& program = *holder;
    program.m_calibration = calibration;
    program.m_instructions.clear();
    program.m_referenced.clear();
    program.m_sourceText = std::string(text);
    try {
        kelm::parsers::SourceReader reader;
        reader.pushText(std::vector<char>(text.begin(), text.end()), "formula");
        Lexer lexer(reader, reporter);
        Parser parser(program, calibration, reporter);
        const bool parsed = parser.parse(lexer);
        if (parsed && lexer.ok() && !parser.reported())
            return true;
    } catch (...) {
        program.m_instructions.clear();
        throw;
    }
    program.m_instructions.clear();
    return false;
}

void FormulaA2LVM::addReferenced(MetaObject* object)
{
    if (std::find(m_referenced.begin(), m_referenced.end(), object) == m_referenced.end())
        m_referenced.push_back(object);
}

double FormulaA2LVM::run(FormulaA2LVM& program)
{
    if (program.m_instructions.empty())
        return formula::QuietNaN;
    return program.execute();
}

Instruction& FormulaA2LVM::top()
{
    if (m_stack.empty())
        throw FormulaA2LVMException(L"Expected value");
    return m_stack.back();
}

Instruction FormulaA2LVM::pop()
{
    Instruction value = top();
    m_stack.pop_back();
    return value;
}

double FormulaA2LVM::execute()
{
    m_stack.clear();
    const std::size_t count = m_instructions.size();
    m_next = 0;
    while (m_next < count) {
        const Instruction& instruction = m_instructions[m_next];
        // Jumps go to the instruction named; the parser only ever jumps forward.
        if (instruction.code == Jump) {
            m_next = instruction.operand;
            continue;
        }
        if (instruction.code == JumpIfZero) {
            if (valueOf(pop()) == 0.0) {
                m_next = instruction.operand;
                continue;
            }
            ++m_next;
            continue;
        }
        step(instruction);
        ++m_next;
    }
    return m_stack.empty() ? formula::QuietNaN : valueOf(m_stack.back());
}

void FormulaA2LVM::step(const Instruction& instruction)
{
    const auto binaryOp = [this](auto combine) {
        const Instruction b = pop();
        Instruction& a = top();
        a = Instruction::number(combine(valueOf(a), b));
    };
    const auto unaryOp = [this](auto change) {
        Instruction& a = top();
        a = Instruction::number(change(valueOf(a)));
    };
    const auto arithmetic = [&](auto combine) {
        binaryOp([&](double a, const Instruction& b) { return combine(a, valueOf(b)); });
    };
    const auto bitwise = [&](auto combine) {
        arithmetic([&](double a, double b) {
            return static_cast<double>(combine(formula::toInt64(a), formula::toInt64(b)));
        });
    };
    switch (instruction.code) {
    case Number:
    case InputVariable:
    case ObjectReference:
        m_stack.push_back(instruction);
        return;
    case Negate: unaryOp([](double a) { return -a; }); return;
    case LogicalNot: unaryOp([](double a) { return formula::truth(a == 0.0); }); return;
    case Plus: arithmetic([](double a, double b) { return a + b; }); return;
    case Minus: arithmetic([](double a, double b) { return a - b; }); return;
    case Star: arithmetic([](double a, double b) { return a * b; }); return;
    case Slash: arithmetic([](double a, double b) { return a / b; }); return;
    case Percent: arithmetic([](double a, double b) { return std::fmod(a, b); }); return;
    case LtOp: arithmetic([](double a, double b) { return formula::truth(a < b); }); return;
    case GtOp: arithmetic([](double a, double b) { return formula::truth(a > b); }); return;
    case LeOp: arithmetic([](double a, double b) { return formula::truth(a <= b); }); return;
    case GeOp: arithmetic([](double a, double b) { return formula::truth(a >= b); }); return;
    case EqOp: arithmetic([](double a, double b) { return formula::truth(a == b); }); return;
    case NeOp: arithmetic([](double a, double b) { return formula::truth(a != b); }); return;
    case LogicalAnd:
        // A decided left side leaves the right side unread.
        binaryOp([this](double a, const Instruction& b) { return a == 0.0 ? 0.0 : formula::truth(valueOf(b) != 0.0); });
        return;
    case LogicalOr:
        binaryOp([this](double a, const Instruction& b) { return a != 0.0 ? 1.0 : formula::truth(valueOf(b) != 0.0); });
        return;
    case And: bitwise([](std::int64_t a, std::int64_t b) { return a & b; }); return;
    case BitOr: bitwise([](std::int64_t a, std::int64_t b) { return a | b; }); return;
    case Xor: bitwise([](std::int64_t a, std::int64_t b) { return a ^ b; }); return;
    case ShiftLeft:
        // The count is taken modulo 64 as a bit pattern, so a negative count is no undefined shift.
        bitwise([](std::int64_t a, std::int64_t b) {
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (static_cast<std::uint64_t>(b) & 63));
        });
        return;
    case ShiftRight:
        bitwise([](std::int64_t a, std::int64_t b) { return a >> (static_cast<std::uint64_t>(b) & 63); });
        return;
    case FunctionCall: break;
    default: return;
    }

    const std::uint32_t function = instruction.function();
    if (function == formula::FunctionInterp) {
        const std::uint32_t count = instruction.argumentCount();
        if (count < 2)
            throw FormulaA2LVMException(L"Too few arguments for interp()");
        if (count > 1 + formula::MaxAxes)
            throw FormulaA2LVMException(L"Too many arguments for interp()");
        if (m_stack.size() < count)
            throw FormulaA2LVMException(L"Expected value");
        const std::size_t first = m_stack.size() - count;
        const Instruction target = m_stack[first];
        if (target.code != ObjectReference || target.asObject() == nullptr)
            throw FormulaA2LVMException(L"Object reference is null");
        std::vector<double> coordinates;
        for (std::size_t i = first + 1; i < m_stack.size(); ++i)
            coordinates.push_back(valueOf(m_stack[i]));
        const double value = formula::interpolate(*target.asObject(), coordinates, formula::ValueKind::Physical);
        m_stack.resize(first);
        m_stack.push_back(Instruction::number(value));
        return;
    }
    Instruction& argument = top();
    const bool object = argument.code == ObjectReference && argument.asObject() != nullptr;
    double result = 0.0;
    switch (function) {
    case formula::FunctionHex: result = rawValueOf(argument); break;
    case formula::FunctionMin:
    case formula::FunctionMax:
        result = object ? formula::extreme(*argument.asObject(), function == formula::FunctionMax) : valueOf(argument);
        break;
    case formula::FunctionArg: {
        const double at = valueOf(argument);
        const std::int64_t index = formula::toInt64(at);
        // Outside the inputs the value has code 0, which reads as 0.
        argument = index >= 0 && static_cast<std::uint64_t>(index) < m_inputs.size()
                       ? m_inputs[static_cast<std::size_t>(index)]
                       : Instruction{};
        return;
    }
    case 6:
    case 18: {
        const double second = valueOf(pop());
        const double base = valueOf(top());
        top() = Instruction::number(function == 6 ? std::atan2(base, second) : std::pow(base, second));
        return;
    }
    default: {
        const double x = valueOf(argument);
        switch (function) {
        case 0: result = std::sin(x); break;
        case 1: result = std::cos(x); break;
        case 2: result = std::tan(x); break;
        case 3: result = std::asin(x); break;
        case 4: result = std::acos(x); break;
        case 5: result = std::atan(x); break;
        case 7: result = std::sinh(x); break;
        case 8: result = std::cosh(x); break;
        case 9: result = std::tanh(x); break;
        case 10: result = std::asinh(x); break;
        case 11: result = std::acosh(x); break;
        case 12: result = std::atanh(x); break;
        case 13: result = std::exp(x); break;
        case 14: result = std::log(x); break;
        case 15: result = std::log10(x); break;
        case 16: result = std::sqrt(x); break;
        case 17: result = std::fabs(x); break;
        default: result = x; break;
        }
    }
    }
    top() = Instruction::number(result);
}

double FormulaA2LVM::valueOf(const Instruction& value) const
{
    const Instruction* at = &value;
    // An input may itself be an input variable; following it visits each input at most once.
    for (std::size_t hops = 0; at->code == InputVariable; ++hops) {
        if (at->operand >= m_inputs.size() || hops > m_inputs.size())
            throw FormulaA2LVMException(L"Input variable index out of range");
        at = &m_inputs[static_cast<std::size_t>(at->operand)];
    }
    switch (at->code) {
    case Number: return at->asNumber();
    case ObjectReference:
        if (at->asObject() == nullptr)
            throw FormulaA2LVMException(L"Object reference is null");
        return formula::objectValue(*at->asObject(), formula::ValueKind::Physical);
    default: return 0.0;
    }
}

double FormulaA2LVM::rawValueOf(const Instruction& value) const
{
    if (value.code == ObjectReference && value.asObject() != nullptr)
        return formula::objectValue(*value.asObject(), formula::ValueKind::Raw);
    return valueOf(value);
}

} // namespace kelmcom
