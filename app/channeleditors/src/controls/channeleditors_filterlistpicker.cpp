/*
 * Shows a chain's summary in a read-only field and manages one modeless dialog over that chain.
 * Update-UI events drive refreshSummary, so the text follows the chain without a notification from
 * it, while the button drives showDialog. The dialog is held by a weak reference and looked up
 * through dialog(), which also hides a window on its way out. Until setChain is called both paths
 * do nothing.
 */
#include "controls/channeleditors_filterlistpicker.h"

#include "controls/channeleditors_filterlistpanel.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

// Between the font's character height and the field's height, in pixels.
constexpr int FieldExtraHeight = 6;

} // namespace

// The caller's border goes to the text field and not to the picker's own window. With style
// 0x08000000 the panel gets 0x200000 and the field 0x08000010, the border bit plus ReadOnly.
ChannelFilterListPicker::ChannelFilterListPicker(wxWindow* parent, long style)
    : Panel(parent, kelm::String(L"kelmpanel"), (style & ~BorderBits) | NoBorder)
{
    m_text = new gui::TextEdit(this, kelm::String(), (style & FieldBits) | ReadOnly);
    m_button = new gui::Button(this, kelm::String(L"\u2026"));
    const int height = gui::defaultGuiFontHeight() + FieldExtraHeight;
    const wxSize textSize(gui::dpiScale(this, TextWidth), height);
    m_text->SetMinSize(textSize);
    m_text->SetSize(textSize);
    m_button->SetMinSize(wxSize(height, height));
    m_button->SetSize(wxSize(height, height));

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 1, wxEXPAND);
    sizer->Add(m_button, 0, wxEXPAND);
    SetSizer(sizer);

    m_button->clicked.connect(this, [this] { showDialog(); });
    Bind(wxEVT_UPDATE_UI, &ChannelFilterListPicker::onUpdateUI, this);
    Bind(wxEVT_SHOW, &ChannelFilterListPicker::onShow, this);
}

ChannelFilterListPicker::ChannelFilterListPicker(wxWindow* parent, const InputModifierChain& chain, long style)
    : ChannelFilterListPicker(parent, style)
{
    setChain(chain);
}

ChannelFilterListPicker::~ChannelFilterListPicker()
{
    // A dialog under a parent of its own outlives the picker; one under the picker would go
    // with it anyway, but now, before the chain it lists.
    if (!m_dialogParent)
        destroyDialog();
}

ChannelFilterListDialog* ChannelFilterListPicker::dialog() const
{
    // A dialog waiting for its deferred destruction is gone already.
    ChannelFilterListDialog* open = m_dialog.get();
    // Destroy on a top-level window is deferred to idle time, so the weak reference stays set for
    // a while; without this test showDialog could raise a window about to vanish.
    const bool going = open != nullptr && (open->IsBeingDeleted() ||
                                           (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(open)));
    return going ? nullptr : open;
}

void ChannelFilterListPicker::destroyDialog()
{
    if (ChannelFilterListDialog* open = dialog())
        open->Destroy();
}

void ChannelFilterListPicker::showDialog()
{
    if (!m_chain)
        return;
    ChannelFilterListDialog* open = dialog();
    if (open == nullptr) {
        // A dialog parent that has died reads as null here, and the picker takes its place.
        wxWindow* parent = m_dialogParent ? m_dialogParent.get() : static_cast<wxWindow*>(this);
        open = new ChannelFilterListDialog(parent, *m_chain);
        // Closed by the user, it goes; the next press makes another.
        open->setDestroyOnClose(true);
        // Set after construction, so that the picker's kind replaces whatever the panel started
        // with. A dialog that is merely raised keeps its own.
        open->panel()->setDefaultFilterKind(m_defaultKind);
        open->panel()->changed.connect(this, [this] { changed.emit(); });
        m_dialog = open;
    }
    open->Show();
    open->Raise();
}

void ChannelFilterListPicker::refreshSummary()
{
    if (!m_chain)
        return;
    const kelm::String label = m_chain->summaryLabel();
    // Update events come often; comparing first leaves the field alone while the label is
    // unchanged.
    if (kelm::String(m_text->GetValue()) == label)
        return;
    m_text->setValue(label);
    const kelm::String tip = m_chain->summaryText();
    m_text->SetToolTip(tip);
    Panel::SetToolTip(tip);
}

void ChannelFilterListPicker::onUpdateUI(wxUpdateUIEvent& event)
{
    refreshSummary();
    event.Skip();
}

void ChannelFilterListPicker::onShow(wxShowEvent& event)
{
    // IsShownOnScreen also takes hidden ancestors into account, not just the picker's own state.
    if (dialog() != nullptr && !IsShownOnScreen())
        destroyDialog();
    event.Skip();
}
