#include "core/kelm_rcobject.h"

namespace kelm {

template class RCObjectBase<thread::Atomic<int>>;

RefCountedGuardedObject::~RefCountedGuardedObject()
{
}

} // namespace kelm
