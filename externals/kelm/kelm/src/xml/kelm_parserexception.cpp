#include "xml/kelm_parserexception.h"

namespace kelm::parsers {

EncodingException::EncodingException(const std::string& message)
    : Exception(String(L"EncodingError: ") + String::fromUtf8(message))
{
}

} // namespace kelm::parsers
