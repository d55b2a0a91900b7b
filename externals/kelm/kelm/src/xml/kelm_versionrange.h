// Version-range expressions state which firmware or definition versions a feature applies to
// (">= 01?23", "<2 | >=5", "1.*"), and test a version text against them.
//
//   expression = term, then And or Or and an expression (right-associative), or a further
//                expression joined with And
//   term       = "!" term | "(" expression ")" | comparison
//   comparison = ["<=" | ">=" | "=" | "<" | ">"] matcher        (no operator means "=")
//   matcher    = components (numbers, texts, "?") ended early by "*"
#pragma once

#include "xml/kelm_lexer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelm {

namespace parsers::lang_version_range {

enum Symbol : std::int32_t
{
    Undefined,   // end of input
    EndInclude,
    StringLiteral,
    IntLiteral,   // a run of decimal digits
    Text,         // a quoted text or a run of other characters
    LeftParen,
    RightParen,
    LOGICAL_BEGIN,
    And,
    Or,
    LOGICAL_END,
    COMPARISON_BEGIN,
    Le,
    Ge,
    Eq,
    Lt,
    Gt,
    COMPARISON_END,
    Not,
    Optional,
    Wild,
    // Names of expectations in messages.
    Expression,
    VersionMatcher,
    LAST,
};

std::string_view symbolName(Symbol symbol);

// "(", ")", "&", "|", "<=", ">=", "=", "!", "<", ">", "?", "*", filled once on first use and
// matched longest first.
const SymbolTrie& operators();

// The tokens of an expression, one at a time. White space between tokens is skipped; a quoted
// text keeps its blanks and resolves \" \' \\ (a backslash before anything else drops both),
// while an unquoted text runs up to the next digit, operator character or quote.
class VersionRangeLexer final : public parsers::Lexer<Symbol>
{
public:
    using Token = parsers::Lexer<Symbol>::Token;

    // Lexes the first token at once.
    explicit VersionRangeLexer(SourceReader& reader, Reporter* reporter = nullptr);

    // The look-ahead becomes current() and the token after it is lexed; false at the end.
    using parsers::Lexer<Symbol>::next;
    const Token& lookahead() const noexcept { return m_lookahead; }
    const Token& current() const noexcept { return m_current; }
    static std::string_view tokenText(const Token& token) { return token.text(StringLiteral); }

    using parsers::Lexer<Symbol>::raiseExpectedSymbol;
    using parsers::Lexer<Symbol>::raiseUnexpectedSymbol;
    using parsers::LexerCore::syntaxError;

private:
    bool scan() override;
    void scanQuoted(char32_t quote);
};

} // namespace parsers::lang_version_range

// The parsed expression with its source text.
class VersionRangeExprPrivate;

// A parsed expression, shared by its copies. An empty one (default, or from a text that holds
// no token) matches nothing.
class VersionRangeExpr
{
public:
    // Parentheses nest at most this deep; deeper is a syntax error.
    static constexpr int MaxNesting = 100;

    VersionRangeExpr() = default;
    // Problems go to the reporter (the expression then matches nothing), or are thrown as the
    // parser framework's exceptions when none is given: a missing part as
    // ExpectedSymbolError<lang_version_range::Symbol> (code 1001).
    explicit VersionRangeExpr(std::string_view text, parsers::Reporter* reporter = nullptr);

    // The version text, without its leading white space and cut at its first zero byte,
    // against the expression.
    bool matches(std::string_view version) const;
    // The source text; empty for an empty expression.
    std::string text() const;
    bool isEmpty() const noexcept { return m_private == nullptr; }

private:
    std::shared_ptr<const VersionRangeExprPrivate> m_private;
};

} // namespace kelm
