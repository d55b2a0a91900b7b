// The maths language's lexer over the parser framework: blanks, comments, identifiers and the
// "layer" keyword, variables, quoted channel names, bracketed units, operators and numbers.
// Problems are code-1000 records through the framework; the parser converts literal values.
#pragma once

#include "base/kelm_string.h"
#include "maths/language/vlx_mathop.h"
#include "xml/kelm_lexer.h"

#include <string_view>

namespace kelm::parsers {

// The 38 operators and the one keyword; filled at start-up and only read afterwards, so lexers
// on several threads share them.
const SymbolTrie& mathOperators();
const SymbolTrie& mathKeywords();

// A channel name escaped for the inside of the language's quotes, so that this lexer reads the
// same name back: a quote or a backslash in it cannot end the quoted text or start an escape.
kelm::String escapeQuotedName(const kelm::String& name);

class MathLexer final : public Lexer<vlx::MathOp>
{
public:
    using Token = LexToken<vlx::MathOp>;

    // Scans the first look-ahead; with a null reporter problems are thrown.
    MathLexer(SourceReader& reader, Reporter* reporter);

    const Token& lookahead() const noexcept { return m_lookahead; }
    const Token& current() const noexcept { return m_current; }

    // Where a token stands in the text. Quoted and bracketed tokens keep an empty view (their
    // text is their decoded value), so they carry their whole span, delimiters included, apart.
    SourceView lookaheadSpan() const noexcept { return m_lookaheadSpan.empty() ? m_lookahead.view : m_lookaheadSpan; }
    SourceView currentSpan() const noexcept { return m_currentSpan.empty() ? m_current.view : m_currentSpan; }

    // Accepts the look-ahead and scans the next one.
    bool advance();

    // The decoded value of quoted and bracketed tokens, the source text of every other.
    static std::string_view text(const Token& token) noexcept
    {
        return token.text(vlx::MathOp::DoubleQuotedString);
    }

    // Nothing is left to read: no look-ahead and no character waiting.
    bool atEnd() const;
    // The reader has no character left (a look-ahead may still be pending).
    bool readerAtEnd() const { return m_ch == 0 && reader().atEnd(); }

    using Lexer::expected;
    using LexerCore::syntaxError;

private:
    bool scan() override;

    // Adds the character being examined to the look-ahead's view and reads the next one.
    bool take();

    void scanComment();
    void scanIdentifier();
    void scanVariable();
    void scanQuoted(vlx::MathOp kind);
    void scanUnits();
    void scanOperator();
    void scanNumber();

    SourceView m_lookaheadSpan;
    SourceView m_currentSpan;
};

} // namespace kelm::parsers
