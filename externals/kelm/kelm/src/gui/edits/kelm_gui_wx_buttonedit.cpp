/*
 * Builds a panel with a text field that takes the spare width and a button sized to its label.
 * Text calls go straight to the field, while font and tool tip changes are applied to the panel
 * first and then handed on to the children.
 */
#include "gui/edits/kelm_gui_wx_buttonedit.h"

#include "gui/app/kelm_gui_wx_metrics.h"

#include <wx/sizer.h>
#include <wx/tooltip.h>

namespace kelm::gui::wx {

// With a character height of 16, a label 10 wide gives 24 x 24 and one 40 wide gives 48 x 24, so a
// short label still gets a square button.
wxSize buttonEditButtonMinSize(int charHeight, int labelWidth)
{
    return {std::max(charHeight, labelWidth) + 8, charHeight + 8};
}

wxSize buttonEditFieldMinSize(int charHeight)
{
    return {2, charHeight + 8};
}

ButtonEdit::ButtonEdit(wxWindow* parent, const String& text, const String& buttonLabel, long style)
    : Panel(parent, 0)
{
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    edit = new TextEdit(this, text, style);
    row->Add(edit, 1, wxEXPAND);
    edit->setMargins(2, 2, 0, 0);
    button = new Button(this, buttonLabel, wxBU_EXACTFIT);
    row->Add(button, 0, wxEXPAND);

    ScreenDCWithGuiFont dc;
    const int h = defaultGuiFontHeight();
    const int w = textWidth(dc, buttonLabel);
    // The minimum sizes must be set before SetSizeHints, which derives the panel's own minimum
    // from them.
    button->SetMinSize(buttonEditButtonMinSize(h, w));
    edit->SetMinSize(buttonEditFieldMinSize(h));
    button->InvalidateBestSize();
    edit->InvalidateBestSize();
    button->SetSize(button->GetBestSize());
    InvalidateBestSize();
    row->SetSizeHints(this);
    SetSizer(row);
}

void ButtonEdit::setValue(const String& text)
{
    edit->setValue(text);
}

void ButtonEdit::showMultipleValues()
{
    edit->showMultipleValues();
}

String ButtonEdit::text() const
{
    return edit->value();
}

bool ButtonEdit::SetFont(const wxFont& font)
{
    // A font the panel does not take, such as the one it already has, leaves the children alone.
    if (!Panel::SetFont(font))
        return false;
    edit->SetFont(font);
    button->SetFont(font);
    return true;
}

void ButtonEdit::DoSetToolTip(wxToolTip* tip)
{
    // The text is copied before the base class takes over the tip object. The field then gets a
    // tip of its own, since one wxToolTip belongs to one window.
    const wxString text = tip != nullptr ? tip->GetTip() : wxString();
    Panel::DoSetToolTip(tip);
    if (text.empty())
        edit->UnsetToolTip();
    else
        edit->SetToolTip(text);
}

void ButtonEdit::DoSetToolTipText(const wxString& tip)
{
    Panel::DoSetToolTipText(tip);
    if (tip.empty())
        edit->UnsetToolTip();
    else
        edit->SetToolTip(tip);
}

} // namespace kelm::gui::wx
