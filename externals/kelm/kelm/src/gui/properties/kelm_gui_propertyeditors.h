// The editors of the library's value policies: for each policy the control a property form or
// grid shows, made with the current value, in its mixed state while the selected objects
// disagree, and bound to the property both ways (kelm_gui_propertybinding.h). The policies
// stay window-free; installPropertyEditors gives their properties these editors.
#pragma once

#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_enumnametable.h"
#include "gui/properties/kelm_gui_propertybinding.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/edits/kelm_gui_wx_realpropertyeditortarget.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_policyproperty.h"
#include "model/kelm_valuepolicies.h"

#include <wx/defs.h>
#include <wx/sizer.h>

#include <cstdint>
#include <type_traits>

namespace kelm::gui::wx {

static_assert(EditorStyleCell == wxBORDER_NONE && EditorStyleThemed == wxBORDER_THEME);

// Installs the editor factory of every library policy over the value types the library uses;
// the application calls it once when the toolkit starts (tests in their fixtures). Calling it
// again changes nothing.
void installPropertyEditors();

// An enumeration combo box: the names of E's table in the table's order (ascending without
// regard to case), each translated, carrying its value; the row of value selected, none when
// no name has it.
template <class E>
DataBoundComboBox<E>* createEnumComboBox(wxWindow* parent, const E& value, long style)
{
    auto* const combo = new DataBoundComboBox<E>(parent, style);
    for (const auto& [name, entry] : EnumNameTable<E>::instance().byName())
        combo->appendValue(translate(name), entry);
    combo->selectValue(value);
    return combo;
}

// What the factories share.
namespace editor_detail {

// A text edit made borderless for a grid cell sets its borderless margins once more, after
// its construction settled its layout.
void settleBorderless(TextEdit& edit, long style);

// The panel a grid cell's editor sits in ("panel", borderless, tab traversal).
Panel* cellPanel(wxWindow* parent);

template <class T, class V, class P>
DataBoundComboBox<T>* bindChoices(DataBoundComboBox<T>* combo, PolicyProperty<V, P>& property)
{
    if (!property.isValueUniform())
        showComboMultiple(*combo);
    property.connectValueChanged(combo, ChoiceEditorUpdater<V, P>(combo, &property));
    combo->valueChanged.connect(combo, GuardedSetter<V, P>(&property));
    return combo;
}

} // namespace editor_detail

// The factory of the properties of one policy; Value is their value type.
template <class P>
struct PropertyEditorFor;

template <>
struct PropertyEditorFor<BoolPropertyPolicy>
{
    using Value = bool;
    static wxWindow* create(PolicyProperty<bool, BoolPropertyPolicy>& property, const EditorContext& context);
};

template <>
struct PropertyEditorFor<YesNoPolicy>
{
    using Value = bool;
    static wxWindow* create(PolicyProperty<bool, YesNoPolicy>& property, const EditorContext& context);
};

template <>
struct PropertyEditorFor<StringPropertyPolicy>
{
    using Value = String;
    static wxWindow* create(PolicyProperty<String, StringPropertyPolicy>& property, const EditorContext& context);
};

template <>
struct PropertyEditorFor<ReadOnlyStringPolicy>
{
    using Value = String;
    static wxWindow* create(PolicyProperty<String, ReadOnlyStringPolicy>& property, const EditorContext& context);
};

template <>
struct PropertyEditorFor<LongStringPropertyPolicy>
{
    using Value = String;
    static wxWindow* create(PolicyProperty<String, LongStringPropertyPolicy>& property,
                            const EditorContext& context);
};

template <>
struct PropertyEditorFor<RealPropertyPolicy>
{
    using Value = double;
    static wxWindow* create(PolicyProperty<double, RealPropertyPolicy>& property, const EditorContext& context);
};

template <>
struct PropertyEditorFor<StringMapPolicy<String>>
{
    using Value = String;
    static wxWindow* create(PolicyProperty<String, StringMapPolicy<String>>& property, const EditorContext& context);
};

template <>
struct PropertyEditorFor<ColourPropertyPolicy>
{
    using Value = ColourRgba<unsigned char>;
    static wxWindow* create(PolicyProperty<Value, ColourPropertyPolicy>& property, const EditorContext& context);
};

template <class T>
struct PropertyEditorFor<BoundedIntPolicy<T>>
{
    using Value = T;
    static wxWindow* create(PolicyProperty<T, BoundedIntPolicy<T>>& property, const EditorContext& context)
    {
        const BoundedIntPolicy<T>& policy = property.editorPolicy();
        wxWindow* const parent = context.inCell ? editor_detail::cellPanel(context.parent) : context.parent;
        auto* const spin = new SpinBox(parent, policy.minimum, policy.maximum, static_cast<int>(property.value()),
                                       context.style);
        spin->selectAll();
        spin->valueChanged.connect(spin, GuardedSetter<T, BoundedIntPolicy<T>>(&property));
        if (!property.isValueUniform()) {
            // "?" is no number: the value stays and so does the text.
            spin->edit()->SetValue(L"?");
            spin->commitText();
        }
        property.connectValueChanged(spin, BoundedIntEditorUpdater(spin));
        if (!context.inCell)
            return spin;
        parent->SetBackgroundColour(systemColour(wxSYS_COLOUR_WINDOW));
        auto* const sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(spin, 1, wxLEFT | wxTOP, 2);
        parent->SetSizer(sizer);
        return parent;
    }
};

template <class T>
struct PropertyEditorFor<SignedIntPolicy<T>>
{
    using Value = T;
    static wxWindow* create(PolicyProperty<T, SignedIntPolicy<T>>& property, const EditorContext& context)
    {
        auto* const edit = new IntEdit(context.parent, static_cast<std::int64_t>(property.value()),
                                       property.editorPolicy().base, context.style);
        editor_detail::settleBorderless(*edit, context.style);
        if (!property.isValueUniform())
            edit->showMultipleValues();
        edit->SelectAll();
        edit->valueChanged.connect(edit, PropertySetter<T, SignedIntPolicy<T>>(&property));
        property.connectValueChanged(
            edit, IntEditorUpdater<IntEdit, std::int64_t, T, SignedIntPolicy<T>>(edit, &property));
        return edit;
    }
};

template <class T>
struct PropertyEditorFor<UnsignedIntPolicy<T>>
{
    using Value = T;
    static wxWindow* create(PolicyProperty<T, UnsignedIntPolicy<T>>& property, const EditorContext& context)
    {
        const UnsignedIntPolicy<T>& policy = property.editorPolicy();
        const auto value = static_cast<std::uint64_t>(property.value());
        if (policy.hexOption) {
            auto* const edit = new UIntEditWithHexOption(context.parent, value, Panel::DefaultStyle);
            edit->setHex(policy.base == 16);
            edit->valueChanged.connect(edit, PropertySetter<T, UnsignedIntPolicy<T>>(&property));
            property.connectValueChanged(
                edit, IntEditorUpdater<UIntEditWithHexOption, std::uint64_t, T, UnsignedIntPolicy<T>>(edit, &property));
            return edit;
        }
        auto* const edit = new UIntEdit(context.parent, value, policy.base, context.style);
        editor_detail::settleBorderless(*edit, context.style);
        if (!property.isValueUniform())
            edit->showMultipleValues();
        edit->SelectAll();
        edit->valueChanged.connect(edit, PropertySetter<T, UnsignedIntPolicy<T>>(&property));
        property.connectValueChanged(
            edit, IntEditorUpdater<UIntEdit, std::uint64_t, T, UnsignedIntPolicy<T>>(edit, &property));
        return edit;
    }
};

template <class T>
struct PropertyEditorFor<ChoicePolicy<T>>
{
    using Value = T;
    static wxWindow* create(PolicyProperty<T, ChoicePolicy<T>>& property, const EditorContext& context)
    {
        auto* const combo = new DataBoundComboBox<T>(context.parent, context.style);
        for (const auto& [text, value] : property.editorPolicy().entries)
            combo->appendValue(text, value);
        combo->selectValue(property.value());
        return editor_detail::bindChoices(combo, property);
    }
};

template <class T>
struct PropertyEditorFor<EnumChoicePolicy<T>>
{
    using Value = T;
    static wxWindow* create(PolicyProperty<T, EnumChoicePolicy<T>>& property, const EditorContext& context)
    {
        auto* const combo = new DataBoundComboBox<T>(context.parent, context.style);
        for (const auto& [text, value] : property.editorPolicy().entries)
            combo->appendValue(text, value);
        combo->selectValue(property.value());
        return editor_detail::bindChoices(combo, property);
    }
};

template <class E>
struct PropertyEditorFor<EnumPolicy<E>>
{
    using Value = E;
    static wxWindow* create(PolicyProperty<E, EnumPolicy<E>>& property, const EditorContext& context)
    {
        DataBoundComboBox<E>* const combo = createEnumComboBox<E>(context.parent, property.value(), context.style);
        if (!property.isValueUniform())
            showComboMultiple(*combo);
        property.connectValueChanged(combo, EnumEditorUpdater<E, EnumPolicy<E>>(combo, &property));
        combo->valueChanged.connect(combo, GuardedSetter<E, EnumPolicy<E>>(&property));
        return combo;
    }
};

// Gives the properties of policy P (plain or undo-scoped) P's editor.
template <class P>
void installPropertyEditor()
{
    using Value = typename PropertyEditorFor<P>::Value;
    PolicyProperty<Value, P>::installEditorFactory(&PropertyEditorFor<P>::create);
}

} // namespace kelm::gui::wx
