#include "maths/machine/vlx_mathoptimiser.h"

#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathconvert.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_mathprogramlink.h"

#include <bit>
#include <cmath>
#include <optional>
#include <vector>

namespace vlx {

namespace {

// What the machine's stack would hold at this point: a value known at compile time, or not.
struct Entry
{
    MathValue value;
    bool constant = false;
};

bool isConstantPush(std::int32_t code) noexcept
{
    return code == MathCode::PushInteger || code == MathCode::PushUnsigned || code == MathCode::PushReal;
}

double realOf(const MathValue& value)
{
    switch (value.kind) {
    case MathKind::Integer:
        return integerToReal(value.asInteger());
    case MathKind::Unsigned:
        return unsignedToReal(value.asUnsigned());
    case MathKind::Real:
        return value.asReal();
    default:
        throw MathVMException(L"Optimizer internal error");
    }
}

MathValue immediateOperand(std::int32_t code, double k)
{
    return MathValue{code, std::bit_cast<std::uint64_t>(k), 0};
}

// 1 / r when multiplying by it gives exactly what dividing by r gives (r a power of two whose
// reciprocal is a double); otherwise none, and the division stays.
std::optional<double> exactReciprocal(double r)
{
    int exponent = 0;
    if (!std::isfinite(r) || std::fabs(std::frexp(r, &exponent)) != 0.5)
        return std::nullopt;
    const double reciprocal = 1.0 / r;
    if (!std::isfinite(reciprocal) || reciprocal * r != 1.0)
        return std::nullopt;
    return reciprocal;
}

class Optimiser
{
public:
    explicit Optimiser(MathProgram& program) : m_code(program.instructions()) {}

    std::size_t run()
    {
        for (m_p = 0; m_p < m_code.size(); ++m_p)
            if (!handle(m_code[m_p]))
                return m_p + 1;
        return m_code.size();
    }

private:
    // False after End.
    bool handle(MathInstruction& instruction)
    {
        const std::int32_t code = instruction.code();
        switch (code) {
        case MathCode::PushInteger:
        case MathCode::PushUnsigned:
        case MathCode::PushReal:
            m_stack.push_back({instruction.operand, true});
            return true;
        case MathCode::PushChannel:
        case MathCode::PushVariable:
        case MathCode::PushInputVariable:
            m_stack.push_back({instruction.operand, false});
            return true;
        case MathCode::PushCursor:
            pushCursor(instruction);
            return true;
        case MathCode::ConvertUnits:
            throw MathVMException(L"Unresolved Units.");
        case MathCode::Call:
            foldCall(instruction);
            return true;
        case MathCode::ScaleUnits:
            scaleUnits();
            return true;
        case MathCode::ScaleUnitsPerLayer:
            scaleUnitsPerLayer(instruction);
            return true;
        case MathCode::EnterLayer:
            pop(1);
            return true;
        case MathCode::LeaveLayer:
            // Its value is not the push right before the next operator.
            markTopComputed();
            return true;
        case MathCode::End:
            return false;
        default:
            break;
        }
        if (code == MathCode::Negate || code == MathCode::LogicalNot || code == MathCode::BitwiseNot ||
            (code >= MathCode::MultiplyBy && code <= MathCode::DivideInto)) {
            if (topIsConstant(1))
                foldByMachine(1, standardMathMachineLink().routines[static_cast<std::size_t>(code)].routine);
            else
                markTopComputed();
            return true;
        }
        if (code >= MathCode::Add && code <= MathCode::LessEqual) {
            foldBinary(instruction);
            return true;
        }
        if (code >= MathCode::Assign && code <= MathCode::XorAssign) {
            // Never folded: the machine refuses an assignment to a constant.
            pop(1);
            markTopComputed();
            return true;
        }
        throw MathVMException(L"Unhandled Instruction.");
    }

    bool topIsConstant(std::size_t count) const
    {
        if (m_stack.size() < count)
            return false;
        for (std::size_t i = m_stack.size() - count; i < m_stack.size(); ++i)
            if (!m_stack[i].constant)
                return false;
        return true;
    }

    void pop(std::size_t count)
    {
        m_stack.resize(m_stack.size() - std::min(count, m_stack.size()));
    }

    // A value computed at run time; pushed when the stack is empty.
    void markTopComputed()
    {
        if (m_stack.empty())
            m_stack.emplace_back();
        m_stack.back() = Entry{};
    }

    // n operands become one computed value.
    void consumeComputed(std::size_t operands)
    {
        if (operands == 0) {
            m_stack.emplace_back();
            return;
        }
        pop(operands - 1);
        markTopComputed();
    }

    // A constant channel is read once, here, where its real value is what every read at run
    // time gives: unscaled, and not of an integer sample type, which integer operators and raw
    // would read as its raw integer.
    void pushCursor(MathInstruction& instruction)
    {
        ChannelSampleCursor* cursor = instruction.cursor();
        const std::int32_t type = cursor ? cursor->sampleType() : 0;
        if (!cursor || !cursor->isConstant() || cursor->scale() != 1.0 || cursor->offset() != 0.0 ||
            (type != 0 && type != Sample::Real32 && type != Sample::Real64)) {
            m_stack.push_back({instruction.operand, false});
            return;
        }
        cursor->seek(0);
        instruction.operand = MathValue::real(cursor->currentSample().toDouble());
        m_stack.push_back({instruction.operand, true});
    }

    // Runs the machine's routine on the top count constants, each a block of one value, and
    // replaces their instructions and the one at p by a push of the result.
    void foldByMachine(std::size_t count, MathRoutine routine)
    {
        m_scratch.prepareScratch(m_code[m_p]);
        for (std::size_t i = m_stack.size() - count; i < m_stack.size(); ++i)
            m_scratch.push(m_stack[i].value);
        routine(m_scratch);
        pop(count);
        if (m_scratch.stackDepth() == 0 || m_scratch.top().size() == 0) {
            m_stack.emplace_back();
            return;
        }
        const MathValue result = m_scratch.top().values[0];
        m_stack.push_back({result, MathKind::isNumber(result.kind)});
        if (m_stack.back().constant)
            foldReplace(count);
    }

    void foldReplace(std::size_t count)
    {
        if (m_stack.empty() || !m_stack.back().constant)
            throw MathVMException(L"Optimizer: unexpected fold of non-const result.");
        if (count > m_p)
            throw MathVMException(L"Optimizer: unexpected fold of non-const expression.");
        for (std::size_t k = 1; k <= count; ++k)
            if (!isConstantPush(m_code[m_p - k].code()))
                throw MathVMException(L"Optimizer: unexpected fold of non-const expression.");
        const std::size_t first = m_p - count;
        m_code[first] = MathInstruction{};
        m_code[first].operand = m_stack.back().value;
        m_code.erase(m_code.begin() + static_cast<std::ptrdiff_t>(first + 1),
                     m_code.begin() + static_cast<std::ptrdiff_t>(m_p + 1));
        m_p = first;
    }

    void foldCall(const MathInstruction& instruction)
    {
        const MathFunction* function = instruction.function();
        const std::size_t count = static_cast<std::size_t>(std::max(instruction.argumentCount(), 0));
        // Functions that read the sample timing or other samples have no compile-time value,
        // and a function without a handler cannot run.
        if (!function || function->hasRequirement(MathFunction::TimeBase) ||
            function->hasRequirement(MathFunction::ArgumentHistory) || !function->handler().routine ||
            !topIsConstant(count)) {
            consumeComputed(count);
            return;
        }
        foldByMachine(count, function->handler().routine);
    }

    // A conversion of a constant is folded; one that only gives a unit is folded too (the push
    // of a real stays as it was). After any other value even that one stays: the machine makes
    // the value a real there, which an integer operator or a raw read after it would see.
    void scaleUnits()
    {
        if (topIsConstant(1))
            foldByMachine(1, standardMathMachineLink().routines[MathCode::ScaleUnits].routine);
        else
            markTopComputed();
    }

    void scaleUnitsPerLayer(const MathInstruction& instruction)
    {
        const std::vector<kelm::units::ConversionPair>* pairs = instruction.layerFactors();
        bool same = pairs && !pairs->empty() && topIsConstant(1);
        for (std::size_t i = 1; same && i < pairs->size(); ++i)
            same = (*pairs)[i].m == pairs->front().m && (*pairs)[i].c == pairs->front().c;
        if (!same) {
            // A constant left unconverted here would be folded later as if it were converted.
            markTopComputed();
            return;
        }
        const kelm::units::ConversionPair& pair = pairs->front();
        m_stack.back() = {MathValue::real(pair.m * realOf(m_stack.back().value) + pair.c), true};
        foldReplace(1);
    }

    void foldBinary(MathInstruction& instruction)
    {
        if (m_stack.size() < 2) {
            consumeComputed(2);
            return;
        }
        const std::int32_t code = instruction.code();
        const bool fusable = code == MathCode::Multiply || code == MathCode::Divide || code == MathCode::Add ||
                             code == MathCode::Subtract;
        const Entry& left = m_stack[m_stack.size() - 2];
        const Entry& right = m_stack.back();
        if (left.constant && right.constant)
            foldByMachine(2, standardMathMachineLink().routines[static_cast<std::size_t>(code)].routine);
        else if (fusable && right.constant && fuseRight(code))
            return;
        else if (fusable && left.constant && fuseLeft(code))
            return;
        else
            consumeComputed(2);
    }

    // x op k: the push of k becomes the fused instruction and the operator goes.
    bool fuseRight(std::int32_t code)
    {
        if (m_p == 0 || !isConstantPush(m_code[m_p - 1].code()))
            return false;
        const double r = realOf(m_stack.back().value);
        MathValue fused;
        switch (code) {
        case MathCode::Multiply:
            fused = immediateOperand(MathCode::MultiplyBy, r);
            break;
        case MathCode::Divide:
            // Only where multiplying gives the quotient bit for bit; a zero divisor keeps /.
            if (const std::optional<double> reciprocal = exactReciprocal(r))
                fused = immediateOperand(MathCode::MultiplyBy, *reciprocal);
            else
                return false;
            break;
        case MathCode::Add:
            fused = immediateOperand(MathCode::AddConstant, r);
            break;
        default:
            fused = immediateOperand(MathCode::AddConstant, -r);
            break;
        }
        m_code[m_p - 1].operand = fused;
        m_code.erase(m_code.begin() + static_cast<std::ptrdiff_t>(m_p));
        --m_p;
        pop(1);
        markTopComputed();
        return true;
    }

    // k op x: the operator becomes the fused instruction and the push of k goes.
    bool fuseLeft(std::int32_t code)
    {
        const std::optional<std::size_t> start = MathProgram::findSubexpressionStart(m_code, m_p - 1);
        if (!start || *start == 0 || !isConstantPush(m_code[*start - 1].code()))
            return false;
        const double l = realOf(m_stack[m_stack.size() - 2].value);
        std::int32_t fused = MathCode::AddConstant;
        if (code == MathCode::Multiply)
            fused = MathCode::MultiplyBy;
        else if (code == MathCode::Divide)
            fused = MathCode::DivideInto;
        else if (code == MathCode::Subtract)
            fused = MathCode::SubtractFrom;
        m_code[m_p].operand = immediateOperand(fused, l);
        m_code.erase(m_code.begin() + static_cast<std::ptrdiff_t>(*start - 1));
        --m_p;
        m_stack.erase(m_stack.end() - 2);
        markTopComputed();
        return true;
    }

    std::vector<MathInstruction>& m_code;
    std::vector<Entry> m_stack;
    std::size_t m_p = 0;
    MathVM m_scratch;
};

} // namespace

std::size_t optimise(MathProgram& program)
{
    return Optimiser(program).run();
}

} // namespace vlx
