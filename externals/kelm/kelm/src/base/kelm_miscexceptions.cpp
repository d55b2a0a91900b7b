#include "base/kelm_miscexceptions.h"

namespace kelm {

// Shown as it is: the text never passes through translate.
OperationAbortedException::OperationAbortedException() : Exception(String(L"Operation Aborted")) {}

DomXmlException::DomXmlException(std::int32_t line, std::int32_t column)
    : Exception(translate(L"Parse failed at line: %1, column: %2").arg(line).arg(column))
{
}

DomXmlException::DomXmlException(const String& message) : Exception(message) {}

ObjectExpiredException::ObjectExpiredException() : Exception(String(L"Object Expired")) {}

VariantTypeException::VariantTypeException() : Exception(translate(L"Invalid variant type")) {}

} // namespace kelm
