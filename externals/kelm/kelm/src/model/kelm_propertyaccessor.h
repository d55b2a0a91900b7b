// How a bound property reaches its value: the accessor, held by value inside the property.
// Each kind gives
//   Value                   the value type as the getter hands it out
//   Writable                1 when set writes, 0 for the read-only kinds (whose set does nothing)
//   get() const, set(v)     the raw read and write
//   ownerGone() const       whether the owner the accessor watches is gone
// An accessor never keeps its owner alive: member-function accessors watch the owner through
// a guarded pointer (a plain pointer for owners that are no guarded objects, which counts as
// gone only when null); the captures of function objects are not watched at all.
#pragma once

#include "base/kelm_miscexceptions.h"
#include "core/kelm_guardedobject.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace kelm {

namespace property_detail {

template <class Getter>
struct MemberGetter;

template <class R, class C>
struct MemberGetter<R (C::*)() const>
{
    using Result = R;
};

template <class R, class C>
struct MemberGetter<R (C::*)() const noexcept>
{
    using Result = R;
};

template <class Owner>
GuardedPtr<Owner> watchOwner(Owner* owner)
{
    if constexpr (std::is_base_of_v<GuardedObject, Owner>)
        return GuardedPtr<Owner>(owner);
    else
        return GuardedPtr<Owner>::unguarded(owner);
}

// The owner, or ObjectExpiredException ("Object Expired") when it is gone.
template <class Owner>
Owner& liveOwner(const GuardedPtr<Owner>& owner)
{
    Owner* const live = owner.get();
    if (live == nullptr)
        throw ObjectExpiredException();
    return *live;
}

} // namespace property_detail

// A getter and a setter, member functions of the owner class or of one of its bases.
template <class Owner, class Getter, class Setter>
class PropertyAccessorMfn
{
public:
    using Value = typename property_detail::MemberGetter<Getter>::Result;
    static constexpr int Writable = 1;

    // Throws EBadGuardedPtr when the owner's watcher count is full.
    PropertyAccessorMfn(Owner* owner, Getter getter, Setter setter)
        : m_owner(property_detail::watchOwner(owner)), m_getter(getter), m_setter(setter)
    {
    }

    Value get() const { return (property_detail::liveOwner(m_owner).*m_getter)(); }
    // Throws ObjectExpiredException when the owner is gone; the setter's own exceptions pass.
    void set(const std::remove_cvref_t<Value>& value) { (property_detail::liveOwner(m_owner).*m_setter)(value); }
    bool ownerGone() const noexcept { return m_owner.get() == nullptr; }

private:
    GuardedPtr<Owner> m_owner;
    Getter m_getter;
    Setter m_setter;
};

template <class Owner, class Getter>
class PropertyAccessorMfnReadOnly
{
public:
    using Value = typename property_detail::MemberGetter<Getter>::Result;
    static constexpr int Writable = 0;

    PropertyAccessorMfnReadOnly(Owner* owner, Getter getter) : m_owner(property_detail::watchOwner(owner)), m_getter(getter)
    {
    }

    Value get() const { return (property_detail::liveOwner(m_owner).*m_getter)(); }
    void set(const std::remove_cvref_t<Value>& /*value*/) {}
    bool ownerGone() const noexcept { return m_owner.get() == nullptr; }

private:
    GuardedPtr<Owner> m_owner;
    Getter m_getter;
};

// A getter without arguments and a setter taking the value: lambdas, delegates or standard
// function objects, copied into the property with their captures.
template <class Getter, class Setter>
class PropertyAccessor
{
public:
    using Value = std::invoke_result_t<const Getter&>;
    static constexpr int Writable = 1;

    PropertyAccessor(Getter getter, Setter setter) : m_getter(std::move(getter)), m_setter(std::move(setter)) {}

    Value get() const { return m_getter(); }
    void set(const std::remove_cvref_t<Value>& value) { m_setter(value); }
    bool ownerGone() const noexcept { return false; }

private:
    Getter m_getter;
    Setter m_setter;
};

template <class Getter>
class PropertyAccessorReadOnly
{
public:
    using Value = std::invoke_result_t<const Getter&>;
    static constexpr int Writable = 0;

    explicit PropertyAccessorReadOnly(Getter getter) : m_getter(std::move(getter)) {}

    Value get() const { return m_getter(); }
    void set(const std::remove_cvref_t<Value>& /*value*/) {}
    bool ownerGone() const noexcept { return false; }

private:
    Getter m_getter;
};

// One value held by the property itself, handed out by reference. Whatever the value refers
// to is not watched: only detaching the property makes it detached.
template <class V>
class PropertyAccessorValueReadOnly
{
public:
    using Value = const V&;
    static constexpr int Writable = 0;

    explicit PropertyAccessorValueReadOnly(V value) : m_value(std::move(value)) {}

    const V& get() const noexcept { return m_value; }
    void set(const V& /*value*/) {}
    bool ownerGone() const noexcept { return false; }

private:
    V m_value;
};

} // namespace kelm
