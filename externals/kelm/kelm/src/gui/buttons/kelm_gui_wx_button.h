// The push button of every window: text, or an icon with an optional label, drawn by the
// button base in the application's colours; clicks go to its signal, or on to the parent
// when nothing is connected. The standard OK and Cancel buttons of dialogs.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/buttons/kelm_gui_wx_buttonbase.h"
#include "gui/icons/kelm_gui_wx_icon.h"

namespace kelm::gui::wx {

class Button : public ButtonBase, public GuardedObject
{
public:
    Button(wxWindow* parent, const String& label, long style = 0, wxWindowID id = wxID_ANY);
    // An empty label gives an icon-only button (wxBU_NOTEXT); the icon's disabled version
    // becomes the disabled-state bitmap.
    Button(wxWindow* parent, const Icon& icon, const String& label, long style = 0, wxWindowID id = wxID_ANY);
    ~Button() override;

    // Emitted for each click; while it has no slot, the click goes on to the parent.
    Signal<> clicked;

    bool focusable = true;
    bool AcceptsFocus() const override { return focusable; }
    bool AcceptsFocusFromKeyboard() const override { return focusable && ButtonBase::AcceptsFocusFromKeyboard(); }

    // Icon and label: margins (-3, -3); the dark theme: colours 18 on 15.
    void applyTheme();

protected:
    virtual void onClicked(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

// Set by the application at start-up; empty until then.
extern Icon okButtonIcon;
extern Icon cancelButtonIcon;

// Icon buttons while the icons are set, text buttons otherwise; ids wxID_OK and wxID_CANCEL.
Button* createOkButton(wxWindow* parent, const String& label);
Button* createCancelButton(wxWindow* parent, const String& label);
// With the translated "&Ok" and "&Cancel".
Button* createOkButton(wxWindow* parent);
Button* createCancelButton(wxWindow* parent);

// Whether signal has a slot; the entries of dead receivers are swept first.
bool hasSlots(const Signal<>& signal);

} // namespace kelm::gui::wx
