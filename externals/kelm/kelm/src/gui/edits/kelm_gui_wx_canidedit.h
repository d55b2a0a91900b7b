// The edit of one CAN identifier: a text edit showing it in hexadecimal or decimal (the user
// setting "app/hex_can_ids"), an S/E button switching between the standard and the extended
// form, and, where the field allows none, a clear button. The rules live in CanIdEditState.
#pragma once

#include "core/kelm_signal.h"
#include "data/kelm_canid.h"
#include "gui/edits/kelm_gui_canidlogic.h"
#include "gui/app/kelm_gui_wx_panel.h"

class wxBoxSizer;

namespace kelm::gui::wx {

class Button;
class SettingsChangedEvent;
class TextEdit;

class CanIdEdit : public Panel
{
public:
    CanIdEdit(wxWindow* parent, CanId id, unsigned displayFlags, long editStyle = 0);

    Signal<CanId> canIdChanged;   // the user changed the identifier
    Signal<CanId> enterPressed;   // Enter, after the text was taken over

    CanId canId() const noexcept { return m_state.canId(); }
    // No signal; true when the identifier changed.
    bool setCanId(CanId id);
    void setCanIdByUser(CanId id);
    void setDisplayFlags(unsigned flags);
    unsigned displayFlags() const noexcept { return m_state.displayFlags(); }
    void setClearable();
    void setStandardOnly();
    void selectAll();
    void showMultipleValues();

    // The user paths.
    void parseText(const String& text);
    void toggleExtended();
    void clear();

    // Hexadecimal unless the user setting "app/hex_can_ids" is false; InternalException
    // "App pointer invalid" without an application.
    static unsigned defaultDisplayFlags();

    TextEdit* edit() const noexcept { return m_edit; }
    Button* markerButton() const noexcept { return m_markerButton; }
    Button* clearButton() const noexcept { return m_clearButton; }
    const CanIdEditState& state() const noexcept { return m_state; }

    void onSettingsChanged(SettingsChangedEvent& event);
    void onEnterPressed();

protected:
    void DoSetToolTip(wxToolTip* tip) override;

private:
    void updateDisplay();
    // False when a slot destroyed the edit.
    bool report(bool changed);

    CanIdEditState m_state;
    Button* m_markerButton = nullptr;
    Button* m_clearButton = nullptr;
    TextEdit* m_edit = nullptr;
    wxBoxSizer* m_sizer = nullptr;
};

} // namespace kelm::gui::wx
