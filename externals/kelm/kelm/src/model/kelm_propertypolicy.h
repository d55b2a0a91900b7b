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
// A policy whose texts are mostly short ASCII may also read and write them as bytes, which the
// XML document archive hands over without making a text (both optional, both all or nothing):
//   std::optional<V> parsePlain(std::string_view ascii) const
//       the value parseText gives for the text of those bytes, or none to leave the text to
//       parseText (which alone decides on odd texts, refusals and texts it ignores)
//   std::optional<std::string_view> plainTextOf(const V&, PlainText&) const
//       textOf's text as ASCII bytes without NUL in the buffer, or none to leave it to textOf
//   std::optional<std::string_view> plainStoredTextOf(const V&, PlainText&) const
//       the same for a policy's storedTextOf
// Each counts only where the class that declares it declares its text form too: a policy
// derived from another that reads or writes its texts its own way does not inherit bytes
// that would mean something else.
// Values compare with their operator==; for reals a NaN equals nothing.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace kelm {

// 1: the property is editable; 0: it is display-only.
template <int N>
struct IntToType
{
    static constexpr int value = N;
};

// Where plainTextOf puts its bytes: enough for any number, colour or short name.
struct PlainText
{
    static constexpr std::size_t Capacity = 64;
    char bytes[Capacity];
};

namespace policy_detail {

// The class that declares a const member function.
template <class F>
struct DeclaringClass;
template <class C, class R, class... A>
struct DeclaringClass<R (C::*)(A...) const>
{
    using type = C;
};

} // namespace policy_detail

template <class P, class V>
concept ReadsPlainText = requires(const P& policy, std::string_view ascii) {
    { policy.parsePlain(ascii) } -> std::same_as<std::optional<V>>;
    &P::parseText;
} && std::is_same_v<typename policy_detail::DeclaringClass<decltype(&P::parsePlain)>::type,
                    typename policy_detail::DeclaringClass<decltype(&P::parseText)>::type>;

template <class P, class V>
concept WritesPlainText = requires(const P& policy, const V& value, PlainText& buffer) {
    { policy.plainTextOf(value, buffer) } -> std::same_as<std::optional<std::string_view>>;
    &P::textOf;
} && std::is_same_v<typename policy_detail::DeclaringClass<decltype(&P::plainTextOf)>::type,
                    typename policy_detail::DeclaringClass<decltype(&P::textOf)>::type>;

template <class P, class V>
concept WritesPlainStoredText = requires(const P& policy, const V& value, PlainText& buffer) {
    { policy.plainStoredTextOf(value, buffer) } -> std::same_as<std::optional<std::string_view>>;
    &P::storedTextOf;
} && std::is_same_v<typename policy_detail::DeclaringClass<decltype(&P::plainStoredTextOf)>::type,
                    typename policy_detail::DeclaringClass<decltype(&P::storedTextOf)>::type>;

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
