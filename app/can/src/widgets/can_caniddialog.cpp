/*
 * Builds the identifier prompt in the constructor and reads the answer from the edit on request,
 * so a caller must call canId() before the dialog is destroyed.
 */
#include "widgets/can_caniddialog.h"

#include "model/setup_setupfactory.h"

#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/layout/kelm_gui_wx_layout.h"

namespace gw = kelm::gui::wx;

CanIdDialog::CanIdDialog(wxWindow* parent, const kelm::String& prompt)
    : Dialog(parent, applicationDisplayName(), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, L"CanIdDialog")
{
    m_prompt = new gw::Label(this, prompt);
    m_edit = new gw::CanIdEdit(this, kelm::CanId::standard(0), gw::CanIdEdit::defaultDisplayFlags(), wxBORDER_THEME);
    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);
    // The identifier the signal carries is ignored, because canId() reads the edit itself.
    m_edit->enterPressed.connect(this, [this](kelm::CanId) { accept(); });

    const int s = gw::standardPadding();
    gw::Layout::setOnWindow(this, s,
                            gw::LayoutBox(wxVERTICAL, s)
                                .addUncentred(m_prompt, 0, wxEXPAND)
                                .addUncentred(m_edit, 0, wxEXPAND)
                                .add(gw::MakeRow(m_ok, m_cancel), 0, wxEXPAND));
    // Comes after the layout is set, since the window takes its size from the layout's children.
    Fit();
}

kelm::CanId CanIdDialog::canId() const
{
    return m_edit->canId();
}
