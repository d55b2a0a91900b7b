// A text field with a small push button at its right end: the base of the pickers, which
// open their chooser from the button and write the chosen value's text into the field.
#pragma once

#include "base/kelm_string.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

class wxToolTip;

namespace kelm::gui::wx {

// Minimum sizes for a character height and a button label width: the button (max(h, w) +
// 8) x (h + 8), the field 2 x (h + 8).
wxSize buttonEditButtonMinSize(int charHeight, int labelWidth);
wxSize buttonEditFieldMinSize(int charHeight);

class ButtonEdit : public Panel
{
public:
    // style goes to the field.
    ButtonEdit(wxWindow* parent, const String& text, const String& buttonLabel, long style = 0);

    virtual void setValue(const String& text);
    String text() const;
    void showMultipleValues();

    bool SetFont(const wxFont& font) override;

    TextEdit* edit = nullptr;
    Button* button = nullptr;

protected:
    // Both forms of a tool tip reach the field: a text set while a tip is shown already takes
    // the second path, which leaves the tip object alone.
    void DoSetToolTip(wxToolTip* tip) override;
    void DoSetToolTipText(const wxString& tip) override;
};

} // namespace kelm::gui::wx
