// kelm::MultiProperty: one typed property standing for the like properties of several selected
// objects. It reads as its first member, tells whether the members agree, and writes a new
// value to every member through the member's own set path, so each member keeps its checks,
// notifications and undo recording. It does not listen to its members; the holder makes a new
// one when the selection changes.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_property.h"

#include <span>
#include <vector>

namespace kelm {

// "{Multiple}", translated: what editors show while the selected objects hold different
// values.
String multipleValuesVariant();

// B is a PropertyBase2 instantiation.
template <class B>
class MultiProperty final : public B
{
    struct Key
    {
        explicit Key() = default;
    };

public:
    using typename B::Value;
    using typename B::ValueType;

    // Null when receiver's description forbids multi-editing, when properties is empty or when
    // one of them is no B. Otherwise the first property's description (shared) and a copy of
    // its policy; members are the properties in order, those of a listed multi-property in
    // its stead, nothing de-duplicated.
    static RCPtr<Property> make(const B& receiver, std::span<Property* const> properties)
    {
        if (receiver.propertyDescription()->noMultiEdit() || properties.empty())
            return nullptr;
        for (Property* const property : properties) {
            if (dynamic_cast<B*>(property) == nullptr)
                return nullptr;
        }
        const B& first = *dynamic_cast<B*>(properties.front());
        RCPtr<MultiProperty> multi = makeRC<MultiProperty>(Key(), first);
        for (Property* const property : properties)
            multi->addMember(*dynamic_cast<B*>(property));
        return multi;
    }

    bool isEnabled() const override
    {
        for (const RCPtr<B>& member : m_members) {
            if (!member->isEnabled())
                return false;
        }
        return true;
    }

    bool isMultiProperty() const override { return true; }

    // Every member's value equals the first's by the value type's equality (a NaN equals
    // nothing). A member whose owner is gone raises ObjectExpiredException.
    bool isValueUniform() const override
    {
        const RCPtr<B> first = m_members.front();
        for (std::size_t i = 1; i < m_members.size(); ++i) {
            if (!(m_members[i]->value() == first->value()))
                return false;
        }
        return true;
    }

    // Every member that still reaches its owner holds value already: a set would change
    // nothing.
    bool holdsValue(const Value& value) const override
    {
        for (const RCPtr<B>& member : m_members) {
            if (!member->isDetached() && !(member->value() == value))
                return false;
        }
        return true;
    }

    // Each live member that does not hold the value already is set through its own set path;
    // a detached multi-property sets nothing.
    void setValue(const Value& value) override
    {
        for (const RCPtr<B>& member : m_members) {
            if (B::isDetached())
                return;
            if (member->isDetached() || member->value() == value)
                continue;
            member->valuePolicy().set(*member, value);
        }
    }

    ValueType value() const override { return m_members.front()->value(); }

    // Reached only through make.
    MultiProperty(Key /*key*/, const B& first) : B(first.propertyDescription(), first.valuePolicy()) {}

    const std::vector<RCPtr<B>>& members() const noexcept { return m_members; }

private:
    void addMember(B& property)
    {
        if (auto* const multi = dynamic_cast<MultiProperty*>(&property)) {
            for (const RCPtr<B>& member : multi->m_members)
                addMember(*member);
            return;
        }
        m_members.emplace_back(&property);
    }

    std::vector<RCPtr<B>> m_members;
};

} // namespace kelm
