// The byte code of maths on logged data: instruction codes (the maths language's one
// numbering, so an operator read by the parser is its own instruction) and the instruction
// record the machine dispatches on.
#pragma once

#include "units/kelm_units.h"
#include "vlx_mathfunction.h"
#include "vlx_mathvalue.h"

#include <cstdint>
#include <vector>

namespace vlx {

class ChannelSampleCursor;

struct MathCode
{
    enum : std::int32_t
    {
        Error = 1,              // payload: index of a recorded compile error
        Halt = 2,               // stops a run; never emitted by the compiler
        Negate = 3,
        LogicalNot = 4,
        BitwiseNot = 5,
        Add = 6,
        Subtract = 7,
        Multiply = 8,
        Divide = 9,
        ShiftLeft = 10,
        ShiftRight = 11,
        Remainder = 12,
        Power = 13,
        BitwiseAnd = 14,
        BitwiseOr = 15,
        BitwiseXor = 16,
        LogicalAnd = 17,
        LogicalOr = 18,
        Equal = 19,
        NotEqual = 20,
        Greater = 21,
        Less = 22,
        GreaterEqual = 23,
        LessEqual = 24,
        PushInteger = 25,       // payload: signed 64-bit value
        PushUnsigned = 26,      // payload: unsigned 64-bit value
        PushReal = 27,          // payload: IEEE double
        PushChannel = 28,       // payload: index into the channel names
        PushCursor = 29,        // payload: a bound ChannelSampleCursor
        ConvertUnits = 30,      // payload: index into the units texts
        PushVariable = 31,      // payload: index into the variable names
        PushInputVariable = 32, // payload: the input number ($1 is 0)
        Call = 33,              // payload: the MathFunction; extra, low 32 bits: argument count
        MultiplyBy = 34,        // payload: double k; x × k
        AddConstant = 35,       // payload: double k; x + k
        SubtractFrom = 36,      // payload: double k; k − x
        DivideInto = 37,        // payload: double k; k ÷ x
        Assign = 38,
        AddAssign = 39,
        SubtractAssign = 40,
        MultiplyAssign = 41,
        DivideAssign = 42,
        ShiftLeftAssign = 43,
        ShiftRightAssign = 44,
        RemainderAssign = 45,
        AndAssign = 46,
        OrAssign = 47,
        XorAssign = 48,
        ScaleUnits = 49,        // payload: one ConversionPair, or 0 for none
        ScaleUnitsPerLayer = 50, // payload: a std::vector<ConversionPair>, one per layer
        EnterLayer = 51,        // pops the layer number, pushes nothing
        LeaveLayer = 52,
        End = 53,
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
