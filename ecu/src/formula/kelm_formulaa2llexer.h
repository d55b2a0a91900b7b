// The tokens of the enable-rule formula language: C-like expressions over numbers, input
// variables, references to definition objects, system constants and a fixed function library.
// The lexer sits on the parser framework's lexer: it reports into a Reporter when given one and
// throws the framework's exceptions otherwise.
#pragma once

#include "xml/kelm_lexer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm::parsers::lang_formula_a2l {

// Token kinds; the same numbers are the instruction codes of the formula program.
enum Symbol : std::int32_t
{
    Undefined,
    EndInclude,
    Comment,
    IntLiteral,
    DoubleLiteral,
    StringLiteral,
    Identifier,
    OPERATOR_MIN,
    BRACKET_OPERATOR_MIN,
    LeftParen,
    RightParen,
    BRACKET_OPERATOR_MAX,
    ShiftRight,
    ShiftLeft,
    LogicalAnd,
    LogicalOr,
    LeOp,
    GeOp,
    EqOp,
    NeOp,
    Comma,
    Colon,
    And,
    Bang,
    Minus,
    Plus,
    Star,
    Slash,
    Percent,
    LtOp,
    GtOp,
    Xor,
    BitOr,
    Question,
    OPERATOR_MAX,
    KEYWORD_MIN,
    Sysc,
    OptionReference,
    TableReference,
    MapReference,
    ChannelReference,
    Exists,
    KEYWORD_MAX,
    FunctionCall,
    InputVariable,
    ObjectReference,
    Negate,
    LogicalNot,
    Number,
    Expression,
    ArgumentList,
    JumpIfZero,
    Jump,
    LAST,
};

// The name of a symbol as messages spell it; empty outside the enumeration.
std::string_view symbolName(Symbol symbol);

// The 24 operator texts and the six keywords (case-sensitive); built once at start-up and only
// read afterwards.
const SymbolTrie& operators();
const SymbolTrie& keywords();

class Lexer final : public parsers::Lexer<Symbol>
{
public:
    using Token = parsers::Lexer<Symbol>::Token;

    enum class CommentKind
    {
        None,
        Line,
        Block,
    };

    // Scans the first token; with a null reporter problems are thrown.
    Lexer(SourceReader& reader, Reporter* reporter);

    // The token being examined and the one consumed last.
    const Token& token() const noexcept { return m_lookahead; }
    const Token& previous() const noexcept { return m_current; }
    // The decoded text of a string literal, the source text of any other token.
    static std::string_view text(const Token& token) { return token.text(StringLiteral); }
    CommentKind commentKind() const noexcept { return m_commentKind; }

    // Consumes the token being examined and scans the next; false when nothing was scanned.
    bool nextToken() { return next(); }

    // Where the token being examined stands.
    Location tokenLocation() const;

    using LexerCore::reportError;
    using LexerCore::syntaxError;
    using parsers::Lexer<Symbol>::raiseExpectedSymbol;

private:
    bool scan() override;
    bool take();

    void readDivideOrComment();
    void readString();
    void readNumber();
    void readIdentifier();
    void readOperator();

    CommentKind m_commentKind = CommentKind::None;
};

} // namespace kelm::parsers::lang_formula_a2l
