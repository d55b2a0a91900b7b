/*
 * Turns a property into the control that edits it, with a create function per value policy. A
 * create fills the control with the property's current value, usually puts it in its mixed state
 * when the selected objects disagree, and then connects control and property. Where a control's
 * change signal is connected here, the control was filled before, so the first value shown is not
 * written back as if the user had typed it. installPropertyEditors hands the create functions to
 * the property classes and has to run before a property can make these controls.
 */
#include "gui/properties/kelm_gui_propertyeditors.h"

#include "gui/edits/kelm_gui_wx_validator.h"
#include "model/kelm_enumnames.h"

#include <wx/font.h>

#include <cmath>
#include <vector>

namespace kelm::gui::wx {

namespace editor_detail {

// Compares the whole style instead of testing a bit: wxBORDER_NONE combined with another flag
// leaves the margins as they are. Callers therefore pass the plain context.style, even when the
// control itself was made with more flags.
void settleBorderless(TextEdit& edit, long style)
{
    if (style == wxBORDER_NONE)
        edit.useBorderlessMargins();
}

// Used for a bounded integer in a grid cell, where the spin box becomes a child of this panel and
// the panel is returned as the editor. The parent window owns it; tab traversal lets the keyboard
// reach the child.
Panel* cellPanel(wxWindow* parent)
{
    return new Panel(parent, L"panel", wxBORDER_NONE | wxTAB_TRAVERSAL);
}

} // namespace editor_detail

wxWindow* PropertyEditorFor<BoolPropertyPolicy>::create(PolicyProperty<bool, BoolPropertyPolicy>& property,
                                                        const EditorContext& context)
{
    // The three-state style is what lets the box show "undetermined" for objects that disagree.
    // Without wxCHK_ALLOW_3RD_STATE_FOR_USER a click still only switches between checked and
    // unchecked.
    auto* const box = new CheckBox(context.parent, property.label(), context.style | wxCHK_3STATE);
    box->SetValue(property.value());
    // Has to follow SetValue, which would replace the mixed state with a plain checked or
    // unchecked one.
    if (!property.isValueUniform())
        showCheckMultiple(*box);
    box->toggled.connect(box, GuardedSetter<bool, BoolPropertyPolicy>(&property));
    property.connectValueChanged(box, BoolEditorUpdater<BoolPropertyPolicy>(box, &property));
    return box;
}

wxWindow* PropertyEditorFor<YesNoPolicy>::create(PolicyProperty<bool, YesNoPolicy>& property,
                                                 const EditorContext& context)
{
    // Read-only: a typed text that is no choice would be stored as "No" on its first key.
    auto* const combo = new ComboBox(context.parent, property.valueText(),
                                     {translate(String(L"No")), translate(String(L"Yes"))},
                                     context.style | wxCB_READONLY);
    combo->setValueText(property.valueText());
    // The signal carries the translated text, not a bool, so the converter maps it back to a value
    // before it reaches the property.
    combo->currentTextChanged.connect(combo, PropertyConverter(&property));
    return combo;
}

wxWindow* PropertyEditorFor<StringPropertyPolicy>::create(PolicyProperty<String, StringPropertyPolicy>& property,
                                                          const EditorContext& context)
{
    auto* const edit = new TextEdit(context.parent, property.valueText(), context.style);
    editor_detail::settleBorderless(*edit, context.style);
    if (!property.isValueUniform())
        edit->showMultipleValues();
    edit->valueChanged.connect(edit, GuardedSetter<String, StringPropertyPolicy>(&property));
    property.connectValueChanged(edit, TextEditPropertyUpdater<String, StringPropertyPolicy>(edit, &property));
    return edit;
}

// The result is a panel with a borderless edit inside, so callers hold the panel while the updater
// works on the edit. Both take the parent's background, which makes the text look like part of the
// form.
wxWindow* PropertyEditorFor<ReadOnlyStringPolicy>::create(PolicyProperty<String, ReadOnlyStringPolicy>& property,
                                                          const EditorContext& context)
{
    auto* const panel = new Panel(context.parent, L"panel", wxBORDER_NONE | wxTAB_TRAVERSAL);
    const wxColour background = context.parent->GetBackgroundColour();
    panel->SetBackgroundColour(background);
    auto* const edit = new TextEdit(panel, property.valueText(), wxBORDER_NONE);
    edit->useBorderlessMargins();
    // Not editable, yet not disabled either: the text can still be selected and copied. No signal
    // leads from the edit to the property, so data flows one way.
    edit->SetEditable(false);
    edit->SetBackgroundColour(background);
    wxFont font = edit->GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    edit->SetFont(font);
    if (!property.isValueUniform())
        edit->setValue(multipleValuesVariant());
    auto* const sizer = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 stretches the edit over the panel's width; vertically it keeps its own height
    // and is centred.
    sizer->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
    panel->SetSizer(sizer);
    property.connectValueChanged(edit, TextEditPropertyUpdater<String, ReadOnlyStringPolicy>(edit, &property));
    return panel;
}

// Chooses between two controls by policy.richText. They differ in when they store: the rich text
// edit on editingFinished, the plain one on valueChanged of its inner edit.
wxWindow* PropertyEditorFor<LongStringPropertyPolicy>::create(
    PolicyProperty<String, LongStringPropertyPolicy>& property, const EditorContext& context)
{
    const LongStringPropertyPolicy& policy = property.editorPolicy();
    const long readOnly = policy.readOnly ? wxTE_READONLY : 0;
    const String text = property.valueText();
    if (policy.richText) {
        auto* const edit = new RichTextEdit(context.parent, text, context.style | wxTE_MULTILINE | readOnly);
        // Reserves height for the wanted lines plus 8 pixels and leaves the width open with -1.
        // With 3 lines and a character height of 16 that is 3 * 16 + 8 = 56. A count of 0 or less
        // sets no minimum here.
        if (policy.lines > 0)
            edit->SetMinSize(wxSize(-1, policy.lines * edit->GetCharHeight() + 8));
        if (!property.isValueUniform())
            edit->showMultipleValues();
        edit->editingFinished.connect(edit, GuardedSetter<String, LongStringPropertyPolicy>(&property));
        property.connectValueChanged(
            edit, LongTextEditorUpdater<RichTextEdit, LongStringPropertyPolicy>(edit, &property, policy.editorOption));
        return edit;
    }
    auto* const edit = new LongTextEdit(context.parent, text, context.style | readOnly);
    // With editorOption set the whole text is also the tooltip; the updater gets the same option
    // along with the control.
    if (policy.editorOption)
        edit->SetToolTip(text);
    if (!property.isValueUniform())
        edit->showMultipleValues();
    // The change signal comes from the edit inside the LongTextEdit, while the updater below is
    // bound to the outer control, which is also what is returned.
    edit->edit->valueChanged.connect(edit, GuardedSetter<String, LongStringPropertyPolicy>(&property));
    property.connectValueChanged(
        edit, LongTextEditorUpdater<LongTextEdit, LongStringPropertyPolicy>(edit, &property, policy.editorOption));
    return edit;
}

// A knobRange other than 0 selects the knob, and allowEmpty and formatter then play no part; with
// 0 a plain number edit is made.
wxWindow* PropertyEditorFor<RealPropertyPolicy>::create(PolicyProperty<double, RealPropertyPolicy>& property,
                                                        const EditorContext& context)
{
    using Property = PolicyProperty<double, RealPropertyPolicy>;
    const RealPropertyPolicy& policy = property.editorPolicy();
    if (policy.knobRange != 0) {
        auto* const knob = new SpinKnobEdit(context.parent, wxID_ANY, context.style);
        knob->setMinimum(policy.knobMinimum);
        // The range goes in as a span counted from the minimum, not as an upper limit: minimum -1
        // with range 2 ends at 1.
        knob->setSpan(policy.knobRange);
        knob->setValidator(makeRC<DoubleValidator>());
        // The knob reaches the property through this target instead of a signal connection, so the
        // only connection made below runs from property to knob.
        knob->setTarget(makeRC<RealPropertyEditorTarget<Property>>(&property, policy.knobMinimum, policy.knobRange,
                                                                   policy.decimals));
        if (!property.isValueUniform())
            knob->edit()->showMultipleValues();
        property.connectValueChanged(knob, RealKnobEditorUpdater<RealPropertyPolicy>(knob, &property));
        return knob;
    }
    auto* const edit = new DoubleEdit(context.parent, property.value(), context.style | wxTE_PROCESS_ENTER);
    editor_detail::settleBorderless(*edit, context.style);
    edit->setAllowEmpty(policy.allowEmpty);
    edit->setRoundDigits(policy.decimals);
    edit->setFormatter(policy.formatter);
    // Sets the content again from the property's text, now that digits, formatter and the empty
    // rule are in place; the constructor had only the bare number. The mixed state must come after
    // this, or the text would replace it.
    edit->setValue(property.valueText());
    if (!property.isValueUniform())
        edit->showMultipleValues();
    edit->SelectAll();
    // Here the property is itself the receiver and its own setIfDifferent the slot; the other
    // editors connect a setter object along with the control.
    edit->valueChanged.connect(static_cast<Property*>(&property), &Property::setIfDifferent);
    property.connectValueChanged(edit, RealEditorUpdater<RealPropertyPolicy>(edit, &property));
    return edit;
}

wxWindow* PropertyEditorFor<StringMapPolicy<String>>::create(PolicyProperty<String, StringMapPolicy<String>>& property,
                                                             const EditorContext& context)
{
    // The combo box is given only the texts, in the order of the entries. The keys stay in the
    // policy, so the converter connected below has to get from the chosen text back to its key.
    std::vector<String> texts;
    for (const auto& [key, text] : property.editorPolicy().entries)
        texts.push_back(text);
    // Read-only: a typed text that is no entry would store the empty key on its first key and
    // wipe what is being typed.
    auto* const combo = new ComboBox(context.parent, property.valueText(), texts, context.style | wxCB_READONLY);
    combo->setValueText(property.valueText());
    if (!property.isValueUniform())
        showComboMultiple(*combo);
    combo->currentTextChanged.connect(combo, StringMapConverter<StringMapPolicy<String>>(&property));
    property.connectValueChanged(combo, StringMapEditorUpdater<StringMapPolicy<String>>(combo, &property));
    return combo;
}

wxWindow* PropertyEditorFor<ColourPropertyPolicy>::create(PolicyProperty<Value, ColourPropertyPolicy>& property,
                                                          const EditorContext& context)
{
    auto* const picker = new ColourPicker(context.parent, context.style);
    // The property holds plain RGBA bytes, the picker works with a SmartColour; ColourSetter is
    // the way back.
    picker->setColour(SmartColour(property.value()));
    if (!property.isValueUniform())
        showColourMultiple(*picker);
    picker->colourChanged.connect(picker, ColourSetter<ColourPropertyPolicy>(&property));
    property.connectValueChanged(picker, ColourEditorUpdater<ColourPropertyPolicy>(picker, &property));
    return picker;
}

// The factory is installed per policy and value type, so BoundedIntPolicy<short> and
// BoundedIntPolicy<unsigned short> need a line each. A new policy needs both a PropertyEditorFor
// specialisation and a line here.
void installPropertyEditors()
{
    installPropertyEditor<BoolPropertyPolicy>();
    installPropertyEditor<YesNoPolicy>();
    installPropertyEditor<StringPropertyPolicy>();
    installPropertyEditor<ReadOnlyStringPolicy>();
    installPropertyEditor<LongStringPropertyPolicy>();
    installPropertyEditor<RealPropertyPolicy>();
    installPropertyEditor<StringMapPolicy<String>>();
    installPropertyEditor<BoundedIntPolicy<unsigned char>>();
    installPropertyEditor<BoundedIntPolicy<short>>();
    installPropertyEditor<BoundedIntPolicy<unsigned short>>();
    installPropertyEditor<SignedIntPolicy<short>>();
    installPropertyEditor<UnsignedIntPolicy<unsigned short>>();
    installPropertyEditor<UnsignedIntPolicy<unsigned int>>();
    installPropertyEditor<ChoicePolicy<unsigned char>>();
    installPropertyEditor<ChoicePolicy<unsigned short>>();
    installPropertyEditor<EnumPolicy<YesNoDefault>>();
    installPropertyEditor<EnumPolicy<Direction>>();
    installPropertyEditor<EnumPolicy<BitGaugeDirection>>();
    installPropertyEditor<EnumPolicy<ShapeGaugeThickness>>();
    installPropertyEditor<EnumPolicy<CrossHairType>>();
    installPropertyEditor<EnumPolicy<EID_cid_enum>>();
    installPropertyEditor<EnumPolicy<FilterResetTrigger>>();
    installPropertyEditor<EnumPolicy<GaugeDirection>>();
    installPropertyEditor<EnumPolicy<GaugeJustify>>();
    installPropertyEditor<EnumChoicePolicy<ValueColourMode>>();
    installPropertyEditor<ColourPropertyPolicy>();
}

} // namespace kelm::gui::wx
