// The one numbering of the maths language: token kinds, the operator codes handed to a program
// builder, and (later) the byte-code instructions share it, so a code read from a token can be
// passed on unchanged.
#pragma once

#include <cstdint>
#include <string_view>

namespace vlx {

enum class MathOp : std::int32_t
{
    Invalid = 0,
    UnaryMinus = 3,
    LogicalNot = 4,
    BitwiseNot = 5,
    Plus = 6,
    Minus = 7,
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
    Integer = 25,
    Unsigned = 26,
    Real = 27,
    Channel = 28,
    Units = 30,
    Variable = 31,
    InputVariable = 32,
    FunctionCall = 33,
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
    Layer = 51,
    LeaveLayer = 52,
    End = 53,
    Expression = 63,
    LeftParen = 64,
    RightParen = 65,
    Comma = 66,
    Comment = 67,
    Identifier = 68,
    SingleQuotedString = 69,
    DoubleQuotedString = 70,
    Colon = 71,
    Semicolon = 72,
    Question = 73,
    ArgumentList = 74,
    EndInclude = 75,
};

constexpr std::int32_t code(MathOp op) noexcept
{
    return static_cast<std::int32_t>(op);
}

// The name error messages print; "Symbol" for a value without one.
std::string_view mathOpName(MathOp op) noexcept;
std::string_view mathOpName(std::int32_t value) noexcept;

// The parser framework finds a language's symbol names under this name.
inline std::string_view symbolName(MathOp op) noexcept
{
    return mathOpName(op);
}

} // namespace vlx
