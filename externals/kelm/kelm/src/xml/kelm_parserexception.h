// The errors of the parser framework that every text language shares.
#pragma once

#include "base/kelm_exception.h"

#include <string>

namespace kelm::parsers {

// Text that has no UTF-8 form (a surrogate, a value beyond U+10FFFF). Its text is
// "EncodingError: " followed by the UTF-8 message.
class EncodingException : public Exception
{
public:
    explicit EncodingException(const std::string& message);
};

} // namespace kelm::parsers
