// kelm::PolicyProperty: a typed property as the editor of its value policy sees it, whatever
// the constness of the value type the owner hands out, the property's editability and the
// undo wrapping of the policy. It is also the seam through which the editor toolkit gives
// the policies their editors: one factory per (value, policy) pair, installed when the
// toolkit starts. A program without the toolkit installs none, and its properties make no
// editors.
#pragma once

#include "core/kelm_guardedobject.h"
#include "model/kelm_property.h"

#include <cstdint>
#include <functional>

namespace kelm {

template <class P>
class UndoPropertyPolicy;

// The policy whose editor serves a property: the wrapped one for an undo-scoped policy, whose
// stores the property's own set path scopes.
template <class P>
struct EditorPolicyOf
{
    using type = P;
};
template <class P>
struct EditorPolicyOf<UndoPropertyPolicy<P>>
{
    using type = P;
};
template <class P>
using EditorPolicyOf_t = typename EditorPolicyOf<P>::type;

// The window styles of the two editor forms, as the toolkit spells them (wxBORDER_NONE for
// the cell form, wxBORDER_THEME elsewhere); the toolkit checks they match.
inline constexpr long EditorStyleCell = 0x00200000;
inline constexpr long EditorStyleThemed = 0x10000000;

// What a factory is given besides the property.
struct EditorContext
{
    Model* model = nullptr;
    wxWindow* parent = nullptr;
    long style = 0;
    bool inCell = false;
};

template <class V, class P>
class PolicyProperty : public Property
{
public:
    using Value = V;
    using EditorPolicy = P;
    // Makes the control, owned by the context's parent, and binds it to the property.
    using EditorFactory = wxWindow* (*)(PolicyProperty& property, const EditorContext& context);

    // Replaces the factory of every property of this pair; null removes it.
    static void installEditorFactory(EditorFactory factory) noexcept { s_factory = factory; }
    static EditorFactory editorFactory() noexcept { return s_factory; }

    // The value as stored, for code that reaches the property through this layer.
    Value value() const { return storedValue(); }
    virtual Value storedValue() const = 0;
    virtual const P& editorPolicy() const = 0;
    // The store step of the property's policy: applyValue, or the undo-scoped store.
    virtual void storeValue(const Value& value) = 0;
    virtual void applyValue(const Value& value) = 0;
    virtual void setIfDifferent(const Value& value) = 0;
    virtual bool holdsValue(const Value& value) const = 0;
    // The callable follows the value-changed signal until receiver is destroyed.
    virtual void connectValueChanged(GuardedObject* receiver, std::function<void(const Value&)> callable) = 0;

protected:
    PolicyProperty() = default;

    wxWindow* makeEditor(const EditorContext& context)
    {
        return s_factory != nullptr ? s_factory(*this, context) : nullptr;
    }

private:
    static inline EditorFactory s_factory = nullptr;
};

} // namespace kelm
