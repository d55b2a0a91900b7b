/*
 * Ties a slot's callability to its receiver's lifetime.
 */
#include "core/kelm_slot.h"

namespace kelm {

// Null takes the unguarded branch, so receiver-less slots still get called.
BasicSlot::BasicSlot(GuardedObject* receiver)
    : m_receiver(receiver != nullptr ? GuardedPtr<GuardedObject>(receiver)
                                     : GuardedPtr<GuardedObject>::unguarded(nullptr))
{
}

BasicSlot::~BasicSlot() = default;

} // namespace kelm
