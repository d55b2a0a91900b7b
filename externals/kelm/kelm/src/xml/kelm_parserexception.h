// The errors of the parser framework that every text language shares. A lexer built without
// a reporter throws them at the first problem; each carries the problem record it reported.
#pragma once

#include "base/kelm_exception.h"
#include "xml/kelm_parserdiagnostics.h"

#include <string>
#include <string_view>

namespace kelm::parsers {

// Text that has no UTF-8 form (a surrogate, a value beyond U+10FFFF). Its text is
// "EncodingError: " followed by the UTF-8 message.
class EncodingException : public Exception
{
public:
    explicit EncodingException(const std::string& message);

    // The message without its prefix, as given.
    const std::string& encodingMessage() const noexcept { return m_encodingMessage; }

private:
    std::string m_encodingMessage;
};

// A located problem: its text is locatedMessage of the location and message.
class ErrorException : public Exception
{
public:
    ErrorException(const Location& location, const std::string& message, ErrorCode code);
    explicit ErrorException(Token token);

    const Token& token() const noexcept { return m_token; }

private:
    Token m_token;
};

// The message is "SyntaxError: " followed by the given one, in the held record too.
class SyntaxError : public ErrorException
{
public:
    SyntaxError(const Location& location, const std::string& message, ErrorCode code = errors::Syntax);
};

// "Illegal Identifier: " and the identifier in double quotes, code 3011.
class IllegalIdentifierError : public SyntaxError
{
public:
    IllegalIdentifierError(const Location& location, const std::string& identifier);
};

// "including file: " and the file name in double quotes, with the code of the failure (3000 or
// 3001).
class IncludeError : public ErrorException
{
public:
    IncludeError(const Location& location, ErrorCode code, const std::string& fileName);

    const std::string& fileName() const noexcept { return m_fileName; }

private:
    std::string m_fileName;
};

// What ThrowingReporter throws: at the token's location, errorCodeText of its code, ": " and
// its message, with its code; keeps the token as reported.
class ReporterError : public ErrorException
{
public:
    explicit ReporterError(const Token& token);

    const Token& reported() const noexcept { return m_reported; }

private:
    Token m_reported;
};

// The messages of the symbol errors. A language names its symbols with symbolName(Symbol),
// found next to its symbol enumeration.
template <class Symbol>
std::string expectedSymbolMessage(Symbol expected, Symbol found, std::string_view foundText)
{
    if (foundText.empty())
        return "Expected " + std::string(symbolName(expected));
    return "Unexpected symbol: " + std::string(symbolName(found)) + " \"" + std::string(foundText) +
           "\". Expected " + std::string(symbolName(expected));
}

template <class Symbol>
std::string unexpectedSymbolMessage(Symbol found, std::string_view foundText)
{
    return "Unexpected symbol: " + std::string(symbolName(found)) + " \"" + std::string(foundText) + "\".";
}

// An expected symbol was missing (code 1001); keeps both symbols and the text found.
template <class Symbol>
class ExpectedSymbolError : public SyntaxError
{
public:
    ExpectedSymbolError(const Location& location, Symbol expected, Symbol found, std::string_view foundText)
        : SyntaxError(location, expectedSymbolMessage(expected, found, foundText), errors::UnexpectedSymbol)
        , m_expected(expected)
        , m_found(found)
        , m_foundText(foundText)
    {
    }

    Symbol expected() const noexcept { return m_expected; }
    Symbol found() const noexcept { return m_found; }
    const std::string& foundText() const noexcept { return m_foundText; }

private:
    Symbol m_expected;
    Symbol m_found;
    std::string m_foundText;
};

// A symbol that fits nowhere (code 1001); keeps the symbol and its text.
template <class Symbol>
class UnexpectedSymbolError : public SyntaxError
{
public:
    UnexpectedSymbolError(const Location& location, Symbol found, std::string_view foundText)
        : SyntaxError(location, unexpectedSymbolMessage(found, foundText), errors::UnexpectedSymbol)
        , m_found(found)
        , m_foundText(foundText)
    {
    }

    Symbol found() const noexcept { return m_found; }
    const std::string& foundText() const noexcept { return m_foundText; }

private:
    Symbol m_found;
    std::string m_foundText;
};

} // namespace kelm::parsers
