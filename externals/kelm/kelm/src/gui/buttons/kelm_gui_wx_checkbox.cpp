#include "gui/buttons/kelm_gui_wx_checkbox.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/settings.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

namespace kelm::gui::wx {

// --- CheckBox. ---

CheckBox::CheckBox(wxWindow* parent, const String& label, long style)
{
    Create(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, L"check");
    Bind(wxEVT_CHECKBOX, &CheckBox::onCheckBox, this);
}

void CheckBox::onCheckBox(wxCommandEvent& /*event*/)
{
    toggled.emit(Get3StateValue() == wxCHK_CHECKED);
}

void CheckBox::SetValue(bool value)
{
    if (m_setting) {
        wxCheckBox::SetValue(value);
        return;
    }
    Set3StateValue(value ? wxCHK_CHECKED : wxCHK_UNCHECKED);
}

void CheckBox::DoSet3StateValue(wxCheckBoxState state)
{
    if (state == Get3StateValue())
        return;
    m_setting = true;
    wxCheckBox::DoSet3StateValue(state);
    m_setting = false;
    valueChanged.emit(state == wxCHK_CHECKED);
}

SettingsPropertyCheckBox::SettingsPropertyCheckBox(CheckBox* checkBox, const String& key)
    : SettingsProperty(key), m_checkBox(checkBox)
{
}

void SettingsPropertyCheckBox::apply(const Variant& value)
{
    CheckBox* const box = m_checkBox.get();
    if (box == nullptr || value.kind() == VariantKind::Null || value.kind() == VariantKind::Empty)
        return;
    if (value.kind() == VariantKind::Bool) {
        box->SetValue(value.toBool());
        return;
    }
    bool ok = false;
    const std::int64_t state = value.toInt64(&ok);
    if (!ok || state < 0 || state > 2)
        return;
    if (state == 2 && !box->Is3State())
        return;
    box->Set3StateValue(static_cast<wxCheckBoxState>(state));
}

Variant SettingsPropertyCheckBox::value()
{
    // A gone box has nothing to give: the empty value leaves the stored one alone (a null
    // would remove the key).
    CheckBox* const box = m_checkBox.get();
    if (box == nullptr)
        return Variant();
    if (box->Get3StateValue() == wxCHK_UNDETERMINED)
        return Variant(std::int32_t{2});
    return Variant(box->GetValue());
}

std::shared_ptr<SettingsPropertyCheckBox> checkBoxSetting(CheckBox* checkBox, const String& key)
{
    return std::make_shared<SettingsPropertyCheckBox>(checkBox, key);
}

// --- RadioButton. ---

RadioButton::RadioButton(wxWindow* parent, const String& label, long style)
{
    Create(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, L"radioButton");
    SetForegroundColour(systemColour(wxSYS_COLOUR_BTNTEXT));
    Bind(wxEVT_RADIOBUTTON, &RadioButton::onRadioButton, this);
}

void RadioButton::onRadioButton(wxCommandEvent& event)
{
    event.Skip();
    clicked.emit();
    toggled.emit(GetValue());
}

void RadioButton::SetValue(bool value)
{
    if (value == GetValue())
        return;
    wxRadioButton::SetValue(value);
    valueChanged.emit(GetValue());
}

bool RadioButton::Enable(bool enable)
{
    const bool changed = wxRadioButton::Enable(enable);
    if (changed)
        Refresh();
    return changed;
}

// --- ToggleButton. ---

ToggleButton::ToggleButton(wxWindow* parent, const Icon& icon, const String& label) : Button(parent, icon, label, 0) {}

void ToggleButton::onClicked(wxCommandEvent& /*event*/)
{
    const GuardedPtr<GuardedObject> self(this);
    m_value = !m_value;
    valueChanged.emit(m_value);
    if (self.get() == nullptr)
        return;
    Refresh();
    wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, GetId());
    toggle.SetEventObject(this);
    toggle.SetInt(m_value ? 1 : 0);
    // A command event: handlers of the button see it first, then it climbs to the parents.
    HandleWindowEvent(toggle);
    if (self.get() != nullptr)
        toggled.emit(GetValue());
}

void ToggleButton::SetValue(bool value)
{
    if (value != m_value) {
        m_value = value;
        valueChanged.emit(value);
    }
    Refresh();
}

void ToggleButton::Command(wxCommandEvent& event)
{
    SetValue(event.GetInt() != 0);
    HandleWindowEvent(event);
}

void ToggleButton::UpdateWindowUI(long flags)
{
    Button::UpdateWindowUI(flags);
    if (!IsShown())
        return;
    if (GetTLWParentIfNotBeingDeleted(this) == nullptr)
        return;
    wxUpdateUIEvent event(GetId());
    event.SetEventObject(this);
    if (GetEventHandler()->ProcessEvent(event) && event.GetSetChecked())
        SetValue(event.GetChecked());
}

} // namespace kelm::gui::wx
