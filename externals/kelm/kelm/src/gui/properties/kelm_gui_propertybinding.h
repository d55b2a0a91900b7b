// The two directions that keep a property's editor and the property in step. An updater
// follows the property's value-changed signal and shows the value in the control, or the
// control's mixed state while the selected objects disagree; a setter follows the control's
// value signal and stores the edited value through the property's set path unless the
// property already holds it. The store makes the property emit, the updater shows the same
// value, and any control signal that raises ends at the setter's equality test.
//
// Every setter holds its property through a guarded pointer or a counted reference, never a
// plain one, so a control signal that comes after the property is gone does nothing.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_colourrgba.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/colours/kelm_gui_wx_colourpicker.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/edits/kelm_gui_wx_knobedit.h"
#include "gui/edits/kelm_gui_wx_longtextedit.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_multiproperty.h"
#include "model/kelm_policyproperty.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kelm::gui::wx {

// The shared end of every setter: nothing for a gone or detached property, nothing when every
// member holds the value already, else the policy's store step. A multi-property reads as its
// first member, so comparing with value() alone would leave the other members unchanged when
// the first one's value is picked.
template <class V, class P>
void storeEdited(PolicyProperty<V, P>* property, const V& value)
{
    if (property == nullptr || property->isDetached())
        return;
    if (property->holdsValue(value))
        return;
    property->storeValue(value);
}

// The mixed state of a combo box: no text, without a text event, and the "{Multiple}" hint.
void showComboMultiple(ComboBox& combo);
// The mixed state of a check box: undetermined.
void showCheckMultiple(CheckBox& box);

// A setter over a guarded pointer: edits after the property is gone change nothing. Convert
// brings the control's value to the property's.
template <class V, class P>
class GuardedSetter
{
public:
    explicit GuardedSetter(PolicyProperty<V, P>* property) : m_property(property) {}

    template <class Incoming>
    void operator()(const Incoming& incoming) const
    {
        storeEdited(m_property.get(), static_cast<V>(incoming));
    }

private:
    GuardedPtr<PolicyProperty<V, P>> m_property;
};

// The integer edits' setter: holds the property by counted reference while the edit lives,
// and keeps the low bits of the edit's 64-bit value that fit the property's type.
template <class V, class P>
class PropertySetter
{
public:
    explicit PropertySetter(PolicyProperty<V, P>* property) : m_property(property) {}

    template <class Wide>
    void operator()(Wide value) const
    {
        storeEdited(m_property.get(), static_cast<V>(value));
    }

private:
    RCPtr<PolicyProperty<V, P>> m_property;
};

// Hands a text to the property's own text reading, which stores only a changed value.
class PropertyConverter
{
public:
    explicit PropertyConverter(Property* property) : m_property(property) {}

    void operator()(const String& text) const
    {
        if (!m_property->isDetached())
            m_property->setValueText(text);
    }

private:
    RCPtr<Property> m_property;
};

// The string map's setter: the stored text of the first entry shown exactly as text, else the
// empty stored text.
template <class P>
class StringMapConverter
{
public:
    explicit StringMapConverter(PolicyProperty<String, P>* property) : m_property(property) {}

    void operator()(const String& shown) const
    {
        PolicyProperty<String, P>* const property = m_property.get();
        if (property == nullptr || property->isDetached())
            return;
        String stored;
        for (const auto& [key, text] : property->editorPolicy().entries) {
            if (text == shown) {
                stored = key;
                break;
            }
        }
        storeEdited(property, stored);
    }

private:
    GuardedPtr<PolicyProperty<String, P>> m_property;
};

// The colour picker's setter: the colour's present bytes (a colour that follows a source is
// stored as the value it has now).
template <class P>
class ColourSetter
{
public:
    explicit ColourSetter(PolicyProperty<ColourRgba<unsigned char>, P>* property) : m_property(property) {}

    void operator()(const SmartColour& colour) const { storeEdited(m_property.get(), colour.colour()); }

private:
    GuardedPtr<PolicyProperty<ColourRgba<unsigned char>, P>> m_property;
};

// The mixed state of a colour picker: the default colour and the "{Multiple}" hint.
void showColourMultiple(ColourPicker& picker);

// What every updater shares: the guarded control and property, and the uniformity test.
template <class Control, class V, class P>
class EditorUpdaterBase
{
public:
    EditorUpdaterBase(Control* control, PolicyProperty<V, P>* property) : m_control(control), m_property(property)
    {
    }

protected:
    // Both still exist; the property may be read.
    bool live() const { return m_control.get() != nullptr && m_property.get() != nullptr && !m_property->isDetached(); }

    GuardedPtr<Control> m_control;
    GuardedPtr<PolicyProperty<V, P>> m_property;
};

template <class P>
class BoolEditorUpdater : EditorUpdaterBase<CheckBox, bool, P>
{
public:
    using EditorUpdaterBase<CheckBox, bool, P>::EditorUpdaterBase;

    void operator()(bool value) const
    {
        if (!this->live())
            return;
        if (this->m_property->isValueUniform())
            this->m_control->SetValue(value);
        else
            showCheckMultiple(*this->m_control);
    }
};

// Text edits: the property's text only where the edit shows another, so that caret and
// selection stay; an editable edit then selects all. Mixed: the edit's own display, or the
// "{Multiple}" text itself in a read-only edit.
template <class V, class P>
class TextEditPropertyUpdater : EditorUpdaterBase<TextEdit, V, P>
{
public:
    using EditorUpdaterBase<TextEdit, V, P>::EditorUpdaterBase;

    // The value is read again from the property.
    void operator()(const V& /*emitted*/) const
    {
        if (!this->live())
            return;
        TextEdit& edit = *this->m_control;
        if (!this->m_property->isValueUniform()) {
            if (edit.IsEditable()) {
                // Emptying the text is no edit: the setter would store the empty text into
                // every member.
                const SignalBlocker quiet(edit.valueChanged);
                edit.showMultipleValues();
            } else
                edit.setValue(multipleValuesVariant());
            return;
        }
        const String text = this->m_property->valueText();
        if (text == String(edit.GetValue()))
            return;
        const GuardedPtr<TextEdit> guard(&edit);
        edit.setValue(text);
        if (guard.get() != nullptr && edit.IsEditable())
            edit.SelectAll();
    }
};

// The integer edits, in their own base: Wide is the edit's 64-bit number type.
template <class Edit, class Wide, class V, class P>
class IntEditorUpdater : EditorUpdaterBase<Edit, V, P>
{
public:
    using EditorUpdaterBase<Edit, V, P>::EditorUpdaterBase;

    // The value is read again from the property.
    void operator()(const V& /*emitted*/) const
    {
        if (!this->live())
            return;
        if (this->m_property->isValueUniform())
            this->m_control->setValue(static_cast<Wide>(this->m_property->value()));
        else
            this->m_control->showMultipleValues();
    }
};

// The spin box, clamped to its range, without a uniformity test. The box's value signal is
// held back meanwhile: a value beyond the range is shown as its nearest bound without being
// written back into the property as though the user had chosen it.
class BoundedIntEditorUpdater
{
public:
    explicit BoundedIntEditorUpdater(SpinBox* spinBox) : m_spinBox(spinBox) {}

    template <class V>
    void operator()(const V& value) const
    {
        SpinBox* const box = m_spinBox.get();
        if (box == nullptr)
            return;
        const SignalBlocker quiet(box->valueChanged);
        box->setValue(static_cast<int>(value));
    }

private:
    GuardedPtr<SpinBox> m_spinBox;
};

// Combo boxes of a policy's choices: the first choice text of the value, which selects its
// row (or none).
template <class V, class P>
class ChoiceEditorUpdater : EditorUpdaterBase<ComboBox, V, P>
{
public:
    using EditorUpdaterBase<ComboBox, V, P>::EditorUpdaterBase;

    void operator()(const V& value) const
    {
        if (!this->live())
            return;
        if (this->m_property->isValueUniform())
            this->m_control->setValueText(this->m_property->editorPolicy().textOf(value));
        else
            showComboMultiple(*this->m_control);
    }
};

// Enumeration combo boxes: the row carrying the value, compared at the enumeration's width.
template <class E, class P>
class EnumEditorUpdater : EditorUpdaterBase<ComboBox, E, P>
{
public:
    using EditorUpdaterBase<ComboBox, E, P>::EditorUpdaterBase;

    void operator()(const E& value) const
    {
        if (!this->live())
            return;
        if (this->m_property->isValueUniform()) {
            if (!this->m_control->selectValue(value))
                this->m_control->setSelection(-1);
        } else {
            showComboMultiple(*this->m_control);
        }
    }
};

// The string map: the property's display text.
template <class P>
class StringMapEditorUpdater : EditorUpdaterBase<ComboBox, String, P>
{
public:
    using EditorUpdaterBase<ComboBox, String, P>::EditorUpdaterBase;

    // The value is read again from the property.
    void operator()(const String& /*emitted*/) const
    {
        if (!this->live())
            return;
        if (this->m_property->isValueUniform())
            this->m_control->setValueText(this->m_property->valueText());
        else
            showComboMultiple(*this->m_control);
    }
};

// The decimal edit: the property's text, which the edit reads as its number.
template <class P>
class RealEditorUpdater : EditorUpdaterBase<DoubleEdit, double, P>
{
public:
    using EditorUpdaterBase<DoubleEdit, double, P>::EditorUpdaterBase;

    // The value is read again from the property.
    void operator()(const double& /*emitted*/) const
    {
        if (!this->live())
            return;
        DoubleEdit& edit = *this->m_control;
        if (!this->m_property->isValueUniform()) {
            edit.showMultipleValues();
            return;
        }
        const String text = this->m_property->valueText();
        if (text != String(edit.GetValue()))
            edit.setValue(text);
    }
};

// The spin knob: its value, which its target reads from the property.
template <class P>
class RealKnobEditorUpdater : EditorUpdaterBase<AbstractKnobEdit, double, P>
{
public:
    using EditorUpdaterBase<AbstractKnobEdit, double, P>::EditorUpdaterBase;

    // The value is read again from the property.
    void operator()(const double& /*emitted*/) const
    {
        if (!this->live())
            return;
        if (this->m_property->isValueUniform())
            this->m_control->setValue(this->m_property->value());
        else
            this->m_control->edit()->showMultipleValues();
    }
};

// The long-text and rich-text edits: the text (and, with the tool-tip option, the tool tip)
// where it changed.
template <class Edit, class P>
class LongTextEditorUpdater : EditorUpdaterBase<Edit, String, P>
{
public:
    LongTextEditorUpdater(Edit* edit, PolicyProperty<String, P>* property, bool toolTip)
        : EditorUpdaterBase<Edit, String, P>(edit, property), m_toolTip(toolTip)
    {
    }

    void operator()(const String& text) const
    {
        if (!this->live())
            return;
        Edit& edit = *this->m_control;
        if (!this->m_property->isValueUniform()) {
            // As for the text edit: the emptied text is stored nowhere.
            if constexpr (requires { edit.edit->valueChanged; }) {
                const SignalBlocker quiet(edit.edit->valueChanged);
                edit.showMultipleValues();
            } else {
                edit.showMultipleValues();
            }
            return;
        }
        if (m_toolTip)
            edit.SetToolTip(text);
        if (textOf(edit) != text)
            edit.setValue(text);
    }

private:
    static String textOf(const Edit& edit)
    {
        if constexpr (requires { edit.text(); })
            return edit.text();
        else
            return String(edit.GetValue());
    }

    bool m_toolTip;
};

// The colour picker: a fixed colour of the property's bytes.
template <class P>
class ColourEditorUpdater : EditorUpdaterBase<ColourPicker, ColourRgba<unsigned char>, P>
{
public:
    using EditorUpdaterBase<ColourPicker, ColourRgba<unsigned char>, P>::EditorUpdaterBase;

    // The value is read again from the property.
    void operator()(const ColourRgba<unsigned char>& /*emitted*/) const
    {
        if (!this->live())
            return;
        if (this->m_property->isValueUniform())
            this->m_control->applyColour(SmartColour(this->m_property->value()));
        else
            showColourMultiple(*this->m_control);
    }
};

} // namespace kelm::gui::wx
