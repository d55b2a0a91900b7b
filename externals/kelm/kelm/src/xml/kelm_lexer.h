// The lexer base of the parser framework: it takes code points one at a time from a
// SourceReader, keeps one token of look-ahead, and reports problems. A lexer built with a
// reporter records its first problem, stops reading and lets the parser unwind through false
// results; one built without throws the framework's exceptions at the first problem.
#pragma once

#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_parserexception.h"
#include "xml/kelm_parsersource.h"
#include "xml/kelm_symboltrie.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kelm::parsers {

// A token of a language: its symbol (0: none), its range in the text and the decoded text of
// quoted strings.
template <class Symbol>
struct LexToken
{
    Symbol kind{};
    SourceView view;
    std::string value;

    // The decoded value when it is not empty or the kind is the language's string kind,
    // otherwise the text of the view.
    std::string_view text(Symbol stringKind) const
    {
        if (!value.empty() || kind == stringKind)
            return value;
        return view.text();
    }
};

// What does not depend on the language's symbols: the character being examined, the problem
// record and the reporting.
class LexerCore
{
public:
    LexerCore(const LexerCore&) = delete;
    LexerCore& operator=(const LexerCore&) = delete;

    // True until the first problem is reported.
    bool ok() const noexcept { return m_active; }
    bool throwOnError() const noexcept { return m_throwOnError; }
    // Without a reporter and without throwing, problems are only recorded.
    void setThrowOnError(bool throwOnError) noexcept { m_throwOnError = throwOnError; }
    // The problem reported last; code 0 when there was none.
    const Token& lastProblem() const noexcept { return m_lastProblem; }
    SourceReader& reader() const noexcept { return m_reader; }

    Location location(const char* position) const { return m_reader.location(position); }
    Location location(SourceView view) const { return m_reader.location(view); }
    // Where the character being examined is.
    Location charLocation() const { return location(m_charPosition); }

protected:
    // Takes the first character from the reader; throws on errors when no reporter is given.
    LexerCore(SourceReader& reader, Reporter* reporter);
    ~LexerCore() = default;

    // Takes the next character into m_ch (resolving a pending include first); false, with
    // m_ch 0, at the end of the input.
    bool readChar();
    // The include read before the next character, relative to the folder of the text read.
    void requestInclude(std::string name) { m_pendingInclude = std::move(name); }

    // Records the problem and stops: the reader is abandoned, m_ch becomes 0, and the reporter
    // (when there is one) receives the record. Never throws by itself.
    void report(Token problem);
    // report, then, when throwing: SyntaxError for 1000, IllegalIdentifierError for 3011 (the
    // message being the identifier), ErrorException for any other code.
    void reportError(Token problem);
    // A problem of code 1000.
    void syntaxError(const std::string& message, const Location& location);
    void includeError(ErrorCode code, const std::string& fileName);

    // Called whenever a pending include has been resolved, so the language can clear the
    // token it is scanning.
    virtual void includeResolved() {}

    // The character being examined, where its bytes start and one past them.
    char32_t m_ch = 0;
    const char* m_charPosition = nullptr;
    const char* m_charEnd = nullptr;
    // One past the last character left behind by readChar: where a token that ends before
    // m_ch ends, also when an included text ended in between.
    const char* m_consumedEnd = nullptr;
    // The text that holds it: its end bounds a longest match.
    const SourceFile* m_charFile = nullptr;

private:
    SourceReader& m_reader;
    Reporter* m_reporter;
    std::string m_pendingInclude;
    Token m_lastProblem;
    bool m_active = true;
    bool m_throwOnError;
};

// The lexer base over a language's symbol enumeration. A language names its symbols with
// symbolName(Symbol), found next to the enumeration.
template <class Symbol>
class Lexer : public LexerCore
{
protected:
    using Token = LexToken<Symbol>;

    Lexer(SourceReader& reader, Reporter* reporter, Symbol endInclude)
        : LexerCore(reader, reporter)
        , m_endInclude(endInclude)
    {
    }
    virtual ~Lexer() = default;

    // Accepts the look-ahead as the current token and scans a new look-ahead; false when
    // nothing more can be scanned. An end-of-include marker becomes the language's end-of-include
    // symbol with an empty view.
    bool next()
    {
        m_current = std::move(m_lookahead);
        m_lookahead = Token{};
        if (!ok())
            return false;
        if (m_ch == 0 && !readChar())
            return false;
        if (m_ch != EndOfIncludeMarker)
            return scan();
        m_lookahead.kind = m_endInclude;
        m_lookahead.view = SourceView(m_charPosition, m_charPosition);
        readChar();
        return true;
    }

    // The language's scan hook: m_ch is a character to start from (not 0, not the marker);
    // fills m_lookahead and answers whether a token was scanned.
    virtual bool scan() = 0;

    // Adds the character being examined to the view.
    void extendView(SourceView& view) const
    {
        if (view.empty())
            view = SourceView(m_charPosition, m_charEnd);
        else
            view.setLast(m_charEnd);
    }

    // The longest entry of the table at the character being examined, consumed into the
    // look-ahead's view; 0, consuming nothing, when none starts here.
    std::int32_t matchLongest(const SymbolTrie& table)
    {
        if (m_charFile == nullptr)
            return 0;
        const auto [entry, end] = table.longestMatch(m_charPosition, m_charFile->end());
        if (entry == nullptr)
            return 0;
        while (m_ch != 0 && std::less<const char*>()(m_charPosition, end)) {
            extendView(m_lookahead.view);
            if (!readChar())
                break;
        }
        return entry->symbol();
    }

    // The expected-symbol problem against the look-ahead: the text found is its view's, the
    // position the character being examined.
    void expected(Symbol wanted)
    {
        raiseExpectedSymbol(wanted, m_lookahead.kind, m_lookahead.view.text(), location(m_charPosition));
    }

    // Records "Expected ..." or "Unexpected symbol: ... Expected ..." with code 1001; when
    // throwing, throws ExpectedSymbolError.
    void raiseExpectedSymbol(Symbol wanted, Symbol found, std::string_view foundText, const Location& at)
    {
        report(parsers::Token{errors::UnexpectedSymbol, at, expectedSymbolMessage(wanted, found, foundText)});
        if (throwOnError())
            throw ExpectedSymbolError<Symbol>(at, wanted, found, foundText);
    }

    // Records "Unexpected symbol: ..." with code 1001; when throwing, throws
    // UnexpectedSymbolError.
    void raiseUnexpectedSymbol(Symbol found, std::string_view foundText, const Location& at)
    {
        report(parsers::Token{errors::UnexpectedSymbol, at, unexpectedSymbolMessage(found, foundText)});
        if (throwOnError())
            throw UnexpectedSymbolError<Symbol>(at, found, foundText);
    }

    void includeResolved() override
    {
        m_lookahead.view = SourceView();
        m_lookahead.value.clear();
    }

    // The token being scanned, and the one accepted by next.
    Token m_lookahead;
    Token m_current;

private:
    Symbol m_endInclude;
};

} // namespace kelm::parsers
