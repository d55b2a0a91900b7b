// kelm::PropertyBase2: the typed layer of every property. It does what depends only on the
// value type and the value policy: text and variant forms through the policy, storing only a
// value that differs from the current one, reporting a failed store, announcing changes, the
// default and save rules and comparing two properties. Where the value lives is its
// subclasses' business (Property2 reads and writes an owner through an accessor).
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_multiproperty.h"
#include "model/kelm_policyproperty.h"
#include "model/kelm_property.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_propertyexception.h"
#include "model/kelm_propertypolicy.h"

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kelm {

template <class Tag, class T, class Policy>
class PropertyBase2;

// T is the value type as the owner hands it out (it may be a reference to const); N is 1 for
// an editable property and 0 for a display-only one.
template <int N, class T, class Policy>
class PropertyBase2<IntToType<N>, T, Policy>
    : public PolicyProperty<std::remove_cvref_t<T>, EditorPolicyOf_t<Policy>>,
      public Policy
{
    using Core = PolicyProperty<std::remove_cvref_t<T>, EditorPolicyOf_t<Policy>>;

    static_assert(N == 0 || N == 1, "a property is editable (1) or display-only (0)");
    static_assert(std::is_base_of_v<PropertyPolicy, Policy>, "every value policy is a PropertyPolicy");

public:
    using ValueType = T;
    // What is stored, compared and handed to setValue.
    using Value = std::remove_cvref_t<T>;
    static constexpr bool Editable = N == 1;

    // Emitted with the value after every store, also after a failed one; editors follow the
    // property through it.
    Signal<T> valueChangedSignal;

    const String& name() const override { return m_description->name; }
    const String& label() const override { return m_description->label; }
    const String& description() const override { return m_description->description; }

    String valueText() const override { return valuePolicy().textOf(value()); }

    // Text the policy cannot read may be ignored, replaced by a default or refused with the
    // policy's exception before anything is stored. Nothing for a display-only property.
    void setValueText(const String& text) override
    {
        if constexpr (Editable) {
            if (isDetached())
                return;
            if (std::optional<Value> candidate = valuePolicy().parseText(text))
                setIfDifferent(*candidate);
        }
    }

    Variant toVariant() const override { return valuePolicy().variantOf(value()); }

    void setFromVariant(const Variant& variant) override
    {
        if constexpr (Editable) {
            if (isDetached())
                return;
            if (std::optional<Value> candidate = valuePolicy().parseVariant(variant))
                setIfDifferent(*candidate);
        }
    }

    // A policy whose display text loses part of the value (a real's six digits) saves its
    // stored text instead, which its text reading takes as it takes the display text, so
    // older files still read. A policy that reads or writes its texts as bytes (the policy
    // contract) does so where the archive hands bytes over, to the same values and the same
    // file: a subclass that gives its value another text overrides serialize too. Otherwise
    // the base form.
    void serialize(Archive& archive) override
    {
        if (Property::isSaving(archive)) {
            if constexpr (requires(const Policy& policy, const Value& v) {
                              { policy.storedTextOf(v) } -> std::convertible_to<String>;
                          }) {
                if constexpr (WritesPlainStoredText<Policy, Value>) {
                    if (Property::takesPlainValue(archive)) {
                        PlainText buffer;
                        const Value current = value();
                        const std::optional<std::string_view> bytes = valuePolicy().plainStoredTextOf(current, buffer);
                        if (bytes) {
                            Property::savePlainValue(archive, *bytes);
                            return;
                        }
                        Property::saveValueText(archive, valuePolicy().storedTextOf(current));
                        return;
                    }
                }
                Property::saveValueText(archive, valuePolicy().storedTextOf(value()));
                return;
            } else if constexpr (WritesPlainText<Policy, Value>) {
                if (Property::takesPlainValue(archive)) {
                    PlainText buffer;
                    if (const std::optional<std::string_view> bytes = valuePolicy().plainTextOf(value(), buffer)) {
                        Property::savePlainValue(archive, *bytes);
                        return;
                    }
                }
            }
        } else if constexpr (Editable && ReadsPlainText<Policy, Value>) {
            // As setValueText takes the attribute's text; a text the bytes do not decide, and
            // a missing attribute, go the text's way.
            if (const std::optional<std::string_view> bytes = Property::loadPlainValue(archive)) {
                if (isDetached())
                    return;
                if (const std::optional<Value> candidate = valuePolicy().parsePlain(*bytes)) {
                    setIfDifferent(*candidate);
                    return;
                }
            }
        }
        Property::serialize(archive);
    }

    // The factory installed for the policy (null without one), with the policy's style.
    wxWindow* createEditor(Model* model, wxWindow* parent) override
    {
        return this->makeEditor(EditorContext{model, parent, this->editorStyle, false});
    }
    // Borderless in a grid cell, themed elsewhere; a policy without a cell form gives the
    // form above.
    wxWindow* createEditor(const EditorRequest& request) override
    {
        if constexpr (requires { requires !Policy::HasCellEditor; })
            return createEditor(request.model, request.parent);
        else
            return this->makeEditor(EditorContext{request.model, request.parent,
                                                  request.inCell ? EditorStyleCell : EditorStyleThemed,
                                                  request.inCell});
    }

    // Inherited, else the policy's default rule; without one only an inherited value is the
    // default.
    bool isDefault() const override
    {
        if (this->isInherited())
            return true;
        if constexpr (requires(const Policy& policy, const Value& v) {
                          { policy.isDefaultValue(v) } -> std::convertible_to<bool>;
                      })
            return valuePolicy().isDefaultValue(value());
        else
            return false;
    }

    bool shouldSerialize() const override
    {
        switch (this->saveMode) {
        case PropertyPolicy::SaveUnlessDefault:
            return !isDefault();
        case PropertyPolicy::SaveAlways:
            return true;
        default:
            return false;
        }
    }

    bool isEditable() const override { return Editable; }

    // The signal with the value, then the change listeners, while the property lives. A
    // detached property has no value to announce.
    void notifyValueChanged() override
    {
        if (isDetached())
            return;
        const GuardedPtr<Property> self(this);
        valueChangedSignal.emit(value());
        if (self)
            this->notifyChanged();
    }

    bool isDetached() const override { return m_detached; }
    // For good: every later store is skipped.
    void detach() override { m_detached = true; }

    // A MultiProperty over this instantiation, or null (kelm_multiproperty.h).
    RCPtr<Property> makeMultiProperty(std::span<Property* const> properties) override
    {
        return MultiProperty<PropertyBase2>::make(*this, properties);
    }

    // Same instantiation and equal values; a NaN equals nothing.
    bool hasSameValue(const Property* other) const override
    {
        const auto* same = dynamic_cast<const PropertyBase2*>(other);
        return same != nullptr && value() == same->value();
    }

    // PolicyProperty: what the policy's editor reaches.
    Value storedValue() const override { return value(); }
    const EditorPolicyOf_t<Policy>& editorPolicy() const override { return *this; }
    void storeValue(const Value& newValue) override { valuePolicy().set(*this, newValue); }
    void connectValueChanged(GuardedObject* receiver, std::function<void(const Value&)> callable) override
    {
        valueChangedSignal.connect(receiver, std::move(callable));
    }

    // The raw write and read of the value where it lives. setValue announces nothing; callers
    // go through the set path (setIfDifferent, applyValue).
    virtual void setValue(const Value& value) = 0;
    virtual T value() const = 0;

    // The store step: write, then announce while the property lives. A standard exception
    // from the write is reported once and swallowed, and the property announces the value it
    // really holds; other exceptions pass.
    void applyValue(const Value& newValue) override
    {
        if (isDetached())
            return;
        // The write may destroy the property.
        const GuardedPtr<Property> self(this);
        try {
            setValue(newValue);
        } catch (const std::exception& error) {
            HandlePropertyException(error);
            if (self)
                notifyValueChanged();
            return;
        }
        if (self)
            notifyValueChanged();
    }

    // Whether storing value would change nothing: the current value equals it (a NaN equals
    // nothing). A multi-property asks each of its members, since its own value is only the
    // first member's.
    bool holdsValue(const Value& value) const override { return this->value() == value; }

    // Stores through the policy's store step only when the value differs from the current
    // one (holdsValue).
    void setIfDifferent(const Value& newValue) override
    {
        if (isDetached() || holdsValue(newValue))
            return;
        valuePolicy().set(*this, newValue);
    }

    const Policy& valuePolicy() const noexcept { return *this; }
    const std::shared_ptr<PropertyDescription>& propertyDescription() const noexcept { return m_description; }

protected:
    // A missing description reads as empty texts.
    PropertyBase2(std::shared_ptr<PropertyDescription> description, const Policy& policy)
        : Policy(policy)
        , m_description(description ? std::move(description) : std::make_shared<PropertyDescription>())
    {
    }

private:
    std::shared_ptr<PropertyDescription> m_description;
    bool m_detached = false;
};

} // namespace kelm
