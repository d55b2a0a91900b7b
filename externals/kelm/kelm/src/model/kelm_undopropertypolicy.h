// UndoPropertyPolicy<P>: the policy P with every store run inside an undo scope of the
// document the property's owner lives in, so that each set of a setup value is one named undo
// step. It behaves as P in everything else.
#pragma once

#include "base/kelm_exception.h"
#include "model/kelm_property.h"
#include "model/kelm_propertyundoscope.h"
#include "model/kelm_undotarget.h"

namespace kelm {

template <class P>
class UndoPropertyPolicy : public P
{
public:
    UndoPropertyPolicy() = default;
    explicit UndoPropertyPolicy(const P& policy) : P(policy) {}

    // Not owned. Null until the property set that makes the property fills it in; copied
    // with the policy.
    UndoTarget* undoTarget() const noexcept { return m_undoTarget; }
    void setUndoTarget(UndoTarget* target) noexcept { m_undoTarget = target; }

    // InternalException "No setup object for undo scope." without a target.
    PropertyUndoScope undoScope(Property& property) const
    {
        if (m_undoTarget == nullptr)
            throw InternalException(L"No setup object for undo scope.");
        return PropertyUndoScope(*m_undoTarget, property);
    }

    // The store step of P's properties, inside the scope: nothing is written for a detached
    // property, and a failed write is reported and swallowed as the plain store step does.
    template <class TypedProperty, class V>
    void set(TypedProperty& property, const V& value) const
    {
        PropertyUndoScope scope = undoScope(property);
        property.applyValue(value);
        scope.end();
    }

private:
    UndoTarget* m_undoTarget = nullptr;
};

} // namespace kelm
