// Small members of the Exception family raised by the property framework, the XML reader
// and the variant and guarded-object code.
#pragma once

#include "base/kelm_exception.h"

#include <cstdint>

namespace kelm {

// A step of a long operation asked for it to stop.
class OperationAbortedException : public Exception
{
public:
    OperationAbortedException();
};

// A value a property cannot take or give.
KELM_DECLARE_EXCEPTION(PropertyError, Exception);

class DomXmlException : public Exception
{
public:
    DomXmlException(std::int32_t line, std::int32_t column);
    explicit DomXmlException(const String& message);
};

// The object behind a guarded reference has gone.
class ObjectExpiredException : public Exception
{
public:
    ObjectExpiredException();
};

// A variant holds a kind the requested conversion cannot accept.
class VariantTypeException : public Exception
{
public:
    VariantTypeException();
};

} // namespace kelm
