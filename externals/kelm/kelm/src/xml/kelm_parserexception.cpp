#include "xml/kelm_parserexception.h"

#include <utility>

namespace kelm::parsers {

EncodingException::EncodingException(const std::string& message)
    : Exception(String(L"EncodingError: ") + String::fromUtf8(message))
    , m_encodingMessage(message)
{
}

ErrorException::ErrorException(const Location& location, const std::string& message, ErrorCode code)
    : ErrorException(Token{code, location, message})
{
}

ErrorException::ErrorException(Token token)
    : Exception(String::fromUtf8(locatedMessage(token.location, token.message)))
    , m_token(std::move(token))
{
}

SyntaxError::SyntaxError(const Location& location, const std::string& message, ErrorCode code)
    : ErrorException(location, "SyntaxError: " + message, code)
{
}

IllegalIdentifierError::IllegalIdentifierError(const Location& location, const std::string& identifier)
    : SyntaxError(location, "Illegal Identifier: \"" + identifier + "\"", errors::IllegalIdentifier)
{
}

IncludeError::IncludeError(const Location& location, ErrorCode code, const std::string& fileName)
    : ErrorException(location, "including file: \"" + fileName + "\"", code)
    , m_fileName(fileName)
{
}

ReporterError::ReporterError(const Token& token)
    : ErrorException(token.location, errorCodeText(token.code) + ": " + token.message, token.code)
    , m_reported(token)
{
}

} // namespace kelm::parsers
