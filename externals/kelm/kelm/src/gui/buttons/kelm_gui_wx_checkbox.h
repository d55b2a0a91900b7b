// Two-state controls whose signals tell a user's change from one made by code: the check
// box (with the undetermined state of mixed multi-selections) and its settings property,
// the radio button, and the toggle button that stays pressed while on.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <memory>

namespace kelm::gui::wx {

class CheckBox : public wxCheckBox, public GuardedObject
{
public:
    // Window name "check".
    CheckBox(wxWindow* parent, const String& label, long style = 0);

    Signal<bool> toggled;        // a user click; true when now checked
    Signal<bool> valueChanged;   // code changed the state; true when now checked

    // A code change of the two states; reported as any other.
    void SetValue(bool value) override;

    // The handler of the user's click.
    void onCheckBox(wxCommandEvent& event);

protected:
    void DoSet3StateValue(wxCheckBoxState state) override;

private:
    // wxWidgets' three-state setter calls SetValue itself.
    bool m_setting = false;
};

// Stores a check box's state: undetermined as int 2, else a bool.
class SettingsPropertyCheckBox : public SettingsProperty
{
public:
    SettingsPropertyCheckBox(CheckBox* checkBox, const String& key);

    // Null or a gone box: nothing. A bool sets the box; 0, 1 and 2 set the three states;
    // anything else is ignored.
    void apply(const Variant& value) override;
    // Empty once the box is gone.
    Variant value() override;

private:
    GuardedPtr<CheckBox> m_checkBox;
};

std::shared_ptr<SettingsPropertyCheckBox> checkBoxSetting(CheckBox* checkBox, const String& key);

class RadioButton : public wxRadioButton
{
public:
    // Window name "radioButton".
    RadioButton(wxWindow* parent, const String& label, long style = 0);

    Signal<> clicked;            // the user selected the button
    Signal<bool> toggled;        // right after clicked, with the value
    Signal<bool> valueChanged;   // code changed the value

    void SetValue(bool value) override;
    bool Enable(bool enable = true) override;

    void onRadioButton(wxCommandEvent& event);
};

// A push button that stays drawn pressed while on.
class ToggleButton : public Button
{
public:
    ToggleButton(wxWindow* parent, const Icon& icon, const String& label);

    Signal<bool> toggled;        // after a user click, with the new value
    Signal<bool> valueChanged;   // the value changed, by click or by code

    void SetValue(bool value);
    bool GetValue() const noexcept { return m_value; }
    // Sets the value from the event's integer, then processes the command.
    void Command(wxCommandEvent& event) override;
    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

    bool isPushed() const override { return m_value || ButtonBase::isPushed(); }

protected:
    void onClicked(wxCommandEvent& event) override;

private:
    bool m_value = false;
};

} // namespace kelm::gui::wx
