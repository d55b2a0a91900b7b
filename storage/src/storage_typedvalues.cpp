/*
 * Throws the InternalException for a typed read or write whose size differs from the declared one.
 */
#include "storage_typedvalues.h"

#include "base/kelm_exception.h"

namespace Obsidia5::detail {

void throwGetValueSizeMismatch()
{
    throw kelm::InternalException(L"ValueInterface::getValueTP: incorrect sizeof");
}

void throwInsertValueSizeMismatch()
{
    throw kelm::InternalException(L"ValueInterface::insertValueT: incorrect sizeof");
}

} // namespace Obsidia5::detail
