// CanId is header-only; this unit checks the header stands alone.
#include "data/kelm_canid.h"

namespace kelm {

static_assert(CanId::none().isNone() && !CanId::none().isExtended() && CanId::none().hasExtendedFlag());
static_assert(CanId::extended(0x1FFFFFFF).value() == 0x3FFFFFFF);
static_assert(CanId(0xC0000123).standardForm() == CanId(0xC0000123));

} // namespace kelm
