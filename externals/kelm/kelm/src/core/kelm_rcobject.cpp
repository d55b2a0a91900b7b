#include "core/kelm_rcobject.h"

namespace kelm {

template class RCObjectBase<thread::Atomic<int>>;

RefCountedGuardedObject::~RefCountedGuardedObject()
{
    guard::strongCountOf(m_word).fetch_or(guard::EndedBit, std::memory_order_acq_rel);
}

} // namespace kelm
