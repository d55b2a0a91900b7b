#include "xml/kelm_lexer.h"

namespace kelm::parsers {

LexerCore::LexerCore(SourceReader& reader, Reporter* reporter)
    : m_reader(reader)
    , m_reporter(reporter)
    , m_throwOnError(reporter == nullptr)
{
    readChar();
}

bool LexerCore::readChar()
{
    if (!m_pendingInclude.empty()) {
        const std::string name = std::exchange(m_pendingInclude, std::string());
        const ErrorCode code = m_reader.include(name);
        includeResolved();
        if (code != errors::None)
            includeError(code, name);
    }
    // After a problem the reader is abandoned and nothing more is read.
    if (!m_active) {
        m_consumedEnd = m_charEnd;
        m_ch = 0;
        return false;
    }
    const char32_t taken = m_reader.current();
    const char* position = m_reader.currentPosition();
    const char* end = m_reader.readPosition();
    const SourceFile* file = m_reader.currentFile();
    m_reader.advance();
    m_consumedEnd = m_charEnd;
    if (!m_reader.atEnd() || taken != 0) {
        m_ch = taken;
        m_charPosition = position;
        m_charEnd = end;
        m_charFile = file;
        return true;
    }
    m_ch = 0;
    return false;
}

void LexerCore::report(Token problem)
{
    m_lastProblem = std::move(problem);
    m_active = false;
    m_reader.abandon();
    m_ch = 0;
    if (m_reporter != nullptr)
        m_reporter->report(m_lastProblem);
}

void LexerCore::reportError(Token problem)
{
    report(problem);
    if (!m_throwOnError)
        return;
    switch (problem.code) {
    case errors::Syntax:
        throw SyntaxError(problem.location, problem.message, problem.code);
    case errors::IllegalIdentifier:
        throw IllegalIdentifierError(problem.location, problem.message);
    default:
        throw ErrorException(std::move(problem));
    }
}

void LexerCore::syntaxError(const std::string& message, const Location& location)
{
    report(Token{errors::Syntax, location, message});
    if (m_throwOnError)
        throw SyntaxError(location, message, errors::Syntax);
}

void LexerCore::includeError(ErrorCode code, const std::string& fileName)
{
    const Location at = location(m_charPosition);
    report(Token{code, at, "including file: \"" + fileName + "\""});
    if (m_throwOnError)
        throw IncludeError(at, code, fileName);
}

} // namespace kelm::parsers
