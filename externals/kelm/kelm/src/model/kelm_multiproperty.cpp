/*
 * Looks the marker text up through translate on each call.
 */
#include "model/kelm_multiproperty.h"

#include "base/kelm_stringarg.h"

namespace kelm {

String multipleValuesVariant()
{
    return translate(String(L"{Multiple}"));
}

} // namespace kelm
