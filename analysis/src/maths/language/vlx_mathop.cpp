/*
 * Turns the shared numeric codes into the text that messages show: operators and punctuation give
 * their source spelling, while kinds without one fixed spelling, such as numbers and identifiers,
 * give a descriptive phrase. Both overloads end in the same switch, so a token's raw code and its
 * enumerator get the same name. The views point at string literals and stay valid for the whole
 * run.
 */
#include "maths/language/vlx_mathop.h"

namespace vlx {

std::string_view mathOpName(std::int32_t value) noexcept
{
    // The enum has a fixed 32-bit underlying type, so casting any value is well defined and
    // unlisted ones simply reach the default: 13 gives "**", 29 gives "Symbol".
    switch (static_cast<MathOp>(value)) {
    case MathOp::Invalid: return "INVALID";
    case MathOp::LogicalNot: return "!";
    case MathOp::BitwiseNot: return "~";
    case MathOp::Plus: return "+";
    case MathOp::Minus: return "-";
    case MathOp::Multiply: return "*";
    case MathOp::Divide: return "/";
    case MathOp::ShiftLeft: return "<<";
    case MathOp::ShiftRight: return ">>";
    case MathOp::Remainder: return "%";
    // Power is spelled with two stars because "^" belongs to BitwiseXor.
    case MathOp::Power: return "**";
    case MathOp::BitwiseAnd: return "&";
    case MathOp::BitwiseOr: return "|";
    case MathOp::BitwiseXor: return "^";
    case MathOp::LogicalAnd: return "&&";
    case MathOp::LogicalOr: return "||";
    case MathOp::Equal: return "==";
    case MathOp::NotEqual: return "!=";
    case MathOp::Greater: return ">";
    case MathOp::Less: return "<";
    case MathOp::GreaterEqual: return ">=";
    case MathOp::LessEqual: return "<=";
    case MathOp::Integer: return "Integer";
    case MathOp::Unsigned: return "Unsigned Integer";
    case MathOp::Real: return "Real Number";
    case MathOp::Channel: return "Channel";
    case MathOp::Variable: return "Variable";
    case MathOp::InputVariable: return "Input Variable";
    case MathOp::FunctionCall: return "Function Call";
    case MathOp::Assign: return "=";
    case MathOp::AddAssign: return "+=";
    case MathOp::SubtractAssign: return "-=";
    case MathOp::MultiplyAssign: return "*=";
    case MathOp::DivideAssign: return "/=";
    case MathOp::ShiftLeftAssign: return "<<=";
    case MathOp::ShiftRightAssign: return ">>=";
    case MathOp::RemainderAssign: return "%=";
    case MathOp::AndAssign: return "&=";
    case MathOp::OrAssign: return "|=";
    case MathOp::XorAssign: return "^=";
    case MathOp::Layer: return "layer";
    case MathOp::Expression: return "Expression";
    case MathOp::LeftParen: return "(";
    case MathOp::RightParen: return ")";
    case MathOp::Comma: return ",";
    case MathOp::Comment: return "Comment";
    case MathOp::Identifier: return "Identifier";
    case MathOp::SingleQuotedString: return "Single Quoted String";
    case MathOp::DoubleQuotedString: return "Double Quoted String";
    case MathOp::Colon: return ":";
    case MathOp::Semicolon: return ";";
    case MathOp::Question: return "?";
    case MathOp::ArgumentList: return "Argument List";
    // Also reached by enumerators without a case, such as UnaryMinus (3), Units (30) and End (53).
    default: return "Symbol";
    }
}

std::string_view mathOpName(MathOp op) noexcept
{
    return mathOpName(code(op));
}

} // namespace vlx
