// The byte code of maths on logged data: instruction codes (the maths language's one
// numbering, so an operator read by the parser is its own instruction) and the instruction
// record the machine dispatches on.
#pragma once

#include "units/kelm_units.h"
#include "maths/language/vlx_mathfunction.h"
#include "maths/language/vlx_mathvalue.h"

#include <cstdint>
#include <vector>

namespace vlx {

class ChannelSampleCursor;

// The operators, pushes and layer codes are the parser's own; the rest exist only as
// instructions.
struct MathCode
{
    enum : std::int32_t
    {
        Error = 1,  // payload: index of a recorded compile error
        Halt = 2,  // stops a run; never emitted by the compiler
        Negate = code(MathOp::UnaryMinus),
        LogicalNot = code(MathOp::LogicalNot),
        BitwiseNot = code(MathOp::BitwiseNot),
        Add = code(MathOp::Plus),
        Subtract = code(MathOp::Minus),
        Multiply = code(MathOp::Multiply),
        Divide = code(MathOp::Divide),
        ShiftLeft = code(MathOp::ShiftLeft),
        ShiftRight = code(MathOp::ShiftRight),
        Remainder = code(MathOp::Remainder),
        Power = code(MathOp::Power),
        BitwiseAnd = code(MathOp::BitwiseAnd),
        BitwiseOr = code(MathOp::BitwiseOr),
        BitwiseXor = code(MathOp::BitwiseXor),
        LogicalAnd = code(MathOp::LogicalAnd),
        LogicalOr = code(MathOp::LogicalOr),
        Equal = code(MathOp::Equal),
        NotEqual = code(MathOp::NotEqual),
        Greater = code(MathOp::Greater),
        Less = code(MathOp::Less),
        GreaterEqual = code(MathOp::GreaterEqual),
        LessEqual = code(MathOp::LessEqual),
        PushInteger = code(MathOp::Integer),  // payload: signed 64-bit value
        PushUnsigned = code(MathOp::Unsigned),  // payload: unsigned 64-bit value
        PushReal = code(MathOp::Real),  // payload: IEEE double
        PushChannel = code(MathOp::Channel),  // payload: index into the channel names
        PushCursor = 29,  // payload: a bound ChannelSampleCursor
        ConvertUnits = code(MathOp::Units),  // payload: index into the units texts
        PushVariable = code(MathOp::Variable),  // payload: index into the variable names
        PushInputVariable = code(MathOp::InputVariable),  // payload: the input number ($1 is 0)
        // payload: the MathFunction; extra, low 32 bits: the argument count
        Call = code(MathOp::FunctionCall),
        MultiplyBy = 34,  // payload: double k; x × k
        AddConstant = 35,  // payload: double k; x + k
        SubtractFrom = 36,  // payload: double k; k − x
        DivideInto = 37,  // payload: double k; k ÷ x
        Assign = code(MathOp::Assign),
        AddAssign = code(MathOp::AddAssign),
        SubtractAssign = code(MathOp::SubtractAssign),
        MultiplyAssign = code(MathOp::MultiplyAssign),
        DivideAssign = code(MathOp::DivideAssign),
        ShiftLeftAssign = code(MathOp::ShiftLeftAssign),
        ShiftRightAssign = code(MathOp::ShiftRightAssign),
        RemainderAssign = code(MathOp::RemainderAssign),
        AndAssign = code(MathOp::AndAssign),
        OrAssign = code(MathOp::OrAssign),
        XorAssign = code(MathOp::XorAssign),
        ScaleUnits = 49,  // payload: one ConversionPair, or 0 for none
        ScaleUnitsPerLayer = 50,  // payload: a std::vector<ConversionPair>, one per layer
        EnterLayer = code(MathOp::Layer),  // pops the layer number, pushes nothing
        LeaveLayer = code(MathOp::LeaveLayer),
        End = code(MathOp::End),
    };

    static constexpr std::int32_t Count = 54;
};

// The handler is the machine's routine for the code, filled in when the program is linked;
// until then its routine is empty and its word -1. The operand's kind is the code.
struct MathInstruction
{
    MathHandler handler{nullptr, nullptr, -1};
    MathValue operand;

    std::int32_t code() const noexcept { return operand.kind; }

    // Call: the called record and the call's own argument count.
    const MathFunction* function() const noexcept { return fromPayload<const MathFunction>(); }
    std::int32_t argumentCount() const noexcept { return static_cast<std::int32_t>(operand.extra & 0xFFFFFFFFu); }
    // PushCursor.
    ChannelSampleCursor* cursor() const noexcept { return fromPayload<ChannelSampleCursor>(); }
    // ScaleUnits (null: no conversion) and ScaleUnitsPerLayer.
    const kelm::units::ConversionPair* factors() const noexcept
    {
        return fromPayload<const kelm::units::ConversionPair>();
    }
    const std::vector<kelm::units::ConversionPair>* layerFactors() const noexcept
    {
        return fromPayload<const std::vector<kelm::units::ConversionPair>>();
    }

    template <class T>
    void setPayload(T* pointer) noexcept
    {
        operand.payload = reinterpret_cast<std::uintptr_t>(pointer);
    }

private:
    template <class T>
    T* fromPayload() const noexcept
    {
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(operand.payload));
    }
};

} // namespace vlx
