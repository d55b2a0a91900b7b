// In-place cell editors for the fields of a traits model's rows: a getter and a setter of one
// field become a temporary property, and the property an edit control over the cell whose
// commit writes the field, tells the model and closes the editor.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_property2.h"
#include "model/kelm_valuepolicies.h"

#include <functional>
#include <type_traits>
#include <utility>

class wxWindow;

namespace kelm::gui::wx {

namespace field_detail {
template <class T>
struct FieldPolicy;
template <>
struct FieldPolicy<String>
{
    using Type = StringPropertyPolicy;
};
template <>
struct FieldPolicy<unsigned int>
{
    using Type = UnsignedIntPolicy<unsigned int>;
};
} // namespace field_detail

class FieldDelegates
{
public:
    template <class T>
    using PropertyOf = TPropertyBase<T, typename field_detail::FieldPolicy<T>::Type>;

    // A property reading getter(row) and writing setter(row, value). It refers to row, which
    // must outlive it: the grid closes its editor, and with it the property, before a row goes.
    template <class T, class Row, class Getter, class Setter>
    static RCPtr<PropertyOf<T>> createProperty(Row& row, Getter getter, Setter setter)
    {
        using Policy = typename field_detail::FieldPolicy<T>::Type;
        Row* const target = &row;
        auto get = [target, getter]() -> T { return static_cast<T>(std::invoke(getter, *target)); };
        auto set = [target, setter](const T& value) { std::invoke(setter, *target, value); };
        using Property = TProperty<decltype(get), decltype(set), Policy>;
        return RCPtr<PropertyOf<T>>(
            makeRC<Property>(PropertyAccessor(std::move(get), std::move(set)), nullptr, Policy{}));
    }

    // The text editor of the cell; its slots hold the property and a copy of params.
    static wxWindow* createStringEditor(RCPtr<PropertyOf<String>> property, const FieldTraitsEditorParams& params,
                                        long style);
    // The unsigned editor showing the value in base.
    static wxWindow* createUInt32Editor(RCPtr<PropertyOf<unsigned int>> property,
                                        const FieldTraitsEditorParams& params, int base, long style);

    template <class Row, class Getter, class Setter>
    static std::function<wxWindow*(Row&, const FieldTraitsEditorParams&)> stringEditorFactory(Getter getter,
                                                                                              Setter setter,
                                                                                              long style = 0)
    {
        return [getter, setter, style](Row& row, const FieldTraitsEditorParams& params) {
            return createStringEditor(createProperty<String>(row, getter, setter), params, style);
        };
    }

    template <class Row, class Getter, class Setter>
    static std::function<wxWindow*(Row&, const FieldTraitsEditorParams&)> uint32EditorFactory(Getter getter,
                                                                                              Setter setter,
                                                                                              int base = 10,
                                                                                              long style = 0)
    {
        return [getter, setter, base, style](Row& row, const FieldTraitsEditorParams& params) {
            return createUInt32Editor(createProperty<unsigned int>(row, getter, setter), params, base, style);
        };
    }
};

} // namespace kelm::gui::wx
