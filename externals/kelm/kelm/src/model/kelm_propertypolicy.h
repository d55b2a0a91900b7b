// The base of every value policy: the small record given to a typed property when it is made,
// carrying the settings of one kind of value and the rules that turn the value into text and
// variants and back. The policy is a base class of the property, so its settings are part of
// the property object.
//
// A policy P for the value type V (the value without const and reference) supplies:
//   String textOf(const V&) const                         the value's text
//   Variant variantOf(const V&) const                     the value's variant
//   std::optional<V> parseText(const String&) const       a candidate from text; none to
//   std::optional<V> parseVariant(const Variant&) const   ignore the input (editable only)
//   bool isDefaultValue(const V&) const                   optional: the policy's default rule
// and inherits set from PropertyPolicy, the store step, which UndoPropertyPolicy replaces.
// Values compare with their operator==; for reals a NaN equals nothing.
#pragma once

#include <cstdint>

namespace kelm {

// 1: the property is editable; 0: it is display-only.
template <int N>
struct IntToType
{
    static constexpr int value = N;
};

struct PropertyPolicy
{
    enum SaveMode : std::int32_t
    {
        SaveNever = 0,
        SaveAlways = 1,
        SaveUnlessDefault = 2,
    };

    std::int32_t saveMode = SaveUnlessDefault;
    // The window style bits the property's editor is made with.
    std::int32_t editorStyle = 0;

    // The store step of a set that changes the value: write, announce, report a failure.
    template <class TypedProperty, class V>
    void set(TypedProperty& property, const V& value) const
    {
        property.applyValue(value);
    }
};

} // namespace kelm
