/*
 * Shows one tag as a bordered label with a close button. A click on the button only emits
 * closeClicked with this panel; removing the tag is left to whoever is connected.
 */
#include "editors/tags_tagbutton.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/sizer.h>

namespace tags {

using namespace kelm::gui::wx;

TagButton::TagButton(wxWindow* parent, const kelm::String& name)
    : Panel(parent, wxTAB_TRAVERSAL | wxBORDER_SIMPLE), m_name(name)
{
    // Smart colours follow changes of the system's window colours.
    setBackgroundColour(SmartColour(5));
    setForegroundColour(SmartColour(8));
    m_label = new Label(this, name);
    m_close = new Button(this, findIcon("close.png"), kelm::String(), wxBU_EXACTFIT);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int margin = dpiScale(this, 5);
    row->Add(m_label, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, margin);
    row->Add(m_close, 0, wxEXPAND);
    SetSizerAndFit(row);
    m_close->clicked.connect(this, [this] { closeClicked.emit(this); });
}

void TagButton::setTag(const kelm::String& name)
{
    // An unchanged name skips the new layout.
    if (name == m_name)
        return;
    m_name = name;
    m_label->SetLabel(name);
    // The new label may be wider or narrower, so the minimum size and the panel are fitted again
    // before Layout places the children.
    GetSizer()->SetSizeHints(this);
    Layout();
}

} // namespace tags
