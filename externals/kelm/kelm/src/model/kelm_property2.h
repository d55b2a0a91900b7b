// kelm::Property2: a typed property whose value lives in an owner object and is read and
// written through an accessor (kelm_propertyaccessor.h). It adds the accessor to the typed
// core and nothing else; it never keeps the owner alive.
#pragma once

#include "base/kelm_miscexceptions.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertybase2.h"

#include <memory>
#include <utility>

namespace kelm {

template <class Accessor, class Policy>
class Property2 : public PropertyBase2<IntToType<Accessor::Writable>, typename Accessor::Value, Policy>
{
    using Base = PropertyBase2<IntToType<Accessor::Writable>, typename Accessor::Value, Policy>;

public:
    using typename Base::Value;
    using typename Base::ValueType;

    // Copying a member-function accessor throws EBadGuardedPtr when the owner's watcher count
    // is full; no property is made then.
    Property2(Accessor accessor, std::shared_ptr<PropertyDescription> description, const Policy& policy)
        : Base(std::move(description), policy), m_accessor(std::move(accessor))
    {
    }

    // Detached for good, or the watched owner is gone.
    bool isDetached() const override { return Base::isDetached() || m_accessor.ownerGone(); }

    // ObjectExpiredException ("Object Expired") when detached.
    ValueType value() const override
    {
        if (isDetached())
            throw ObjectExpiredException();
        return m_accessor.get();
    }

    // The raw write: through a gone owner ObjectExpiredException; nothing for the read-only
    // kinds.
    void setValue(const Value& value) override { m_accessor.set(value); }

private:
    Accessor m_accessor;
};

// The editable typed core over T, and the property whose value a getter and a setter
// function object reach.
template <class T, class Policy>
using TPropertyBase = PropertyBase2<IntToType<1>, T, Policy>;
template <class Getter, class Setter, class Policy>
using TProperty = Property2<PropertyAccessor<Getter, Setter>, Policy>;

// A new property over the owner's getter and setter member functions (a panel's title),
// held by the one strong reference returned. The owner ends with exactly one more watcher,
// the property's; a null owner gives a property whose accessor is empty (always detached).
// A full watcher count throws EBadGuardedPtr before the property is allocated; the
// description is released then.
template <class Owner, class Getter, class Setter, class Policy>
RCPtr<Property> makePropertyMfn(Owner* owner, Getter getter, Setter setter,
                                std::shared_ptr<PropertyDescription> description, const Policy& policy)
{
    using Accessor = PropertyAccessorMfn<Owner, Getter, Setter>;
    Accessor accessor(owner, getter, setter);
    return makeRC<Property2<Accessor, Policy>>(std::move(accessor), std::move(description), policy);
}

} // namespace kelm
