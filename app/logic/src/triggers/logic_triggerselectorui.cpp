/*
 * Builds a row of clear button, link and summary label for one channel's trigger and refills it
 * from the setup on each setTrigger. setTrigger resolves the channel to its setup and main channel
 * item, makes a TriggerSummary from them, and lets the display mode decide whether link or label
 * carries the text. Link, clear button and the reset command all resolve the same pair first and
 * do nothing when either is gone. The clear button's visibility doubles as the state: isEmpty and
 * clear read it instead of a separate flag. At most one dialog is tracked, through m_dialog.
 */
#include "triggers/logic_triggerselectorui.h"

#include "triggers/logic_triggerselectordialog.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"
#include "events/setup_triggersummary.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

// The hover colour: the link's own, 30 % of the way to white.
constexpr double HoverBlend = 0.3;

// Shows or hides the window; true when that changed anything.
bool showIfDifferent(wxWindow* window, bool shown)
{
    if (window == nullptr || window->IsShown() == shown)
        return false;
    // The return value lets callers lay out the sizer again just when something really appeared or
    // vanished.
    window->Show(shown);
    return true;
}

} // namespace

TriggerSelectorUI::TriggerSelectorUI(wxWindow* parent, std::uint8_t effectKind, wxWindow* ownerLabel,
                                     const kelm::String& name)
    : m_effectKind(effectKind), m_ownerLabel(ownerLabel), m_name(name)
{
    // The label's text is copied once here, so m_name does not follow later changes of the label.
    if (m_name.empty() && ownerLabel != nullptr)
        m_name = kelm::String(ownerLabel->GetLabel());
    m_clearButton = new gui::Button(parent, gui::findIcon("cross.png"), kelm::String());
    m_clearButton->Hide();
    m_link = new gui::Hyperlink(parent, kelm::translate(L"configure..."));
    const wxColour normal = m_link->GetNormalColour();
    m_link->SetVisitedColour(normal);
    m_link->SetHoverColour(gui::BlendColour(normal, *wxWHITE, HoverBlend));
    m_summaryLabel = new gui::Label(parent, kelm::String());
    m_summaryLabel->SetFont(m_summaryLabel->GetFont().Italic());
    m_summaryLabel->SetForegroundColour(normal);
    m_summaryLabel->Hide();
    m_link->SetCursor(wxCursor(wxCURSOR_HAND));
    m_clearButton->SetCursor(wxCursor(wxCURSOR_HAND));

    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    const int gap = gui::standardPadding();
    m_sizer->Add(m_clearButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_sizer->Add(m_link, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_sizer->Add(m_summaryLabel, 0, wxALIGN_CENTER_VERTICAL);

    m_link->clicked.connect(this, [this] { onConfigureLink(); });
    m_clearButton->clicked.connect(this, [this] { onClearButton(); });
}

TriggerSelectorUI::~TriggerSelectorUI()
{
    // The dialog was given a reference to this object, so it has to go before the members do.
    closeDialog();
    m_channel = nullptr;
    m_dialog = nullptr;
}

TriggerSelectorDialog* TriggerSelectorUI::dialog() const
{
    return m_dialog.get();
}

Setup* TriggerSelectorUI::setup() const
{
    const Channel* channel = m_channel.get();
    return channel != nullptr ? channel->setup() : nullptr;
}

kelm::RCPtr<SetupItem> TriggerSelectorUI::mainChannelItem() const
{
    Channel* channel = m_channel.get();
    if (channel == nullptr)
        return {};
    const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel();
    return main ? main->item() : kelm::RCPtr<SetupItem>();
}

void TriggerSelectorUI::setTrigger(const kelm::GuardedPtr<Channel>& channel)
{
    // Must run before m_channel is replaced, because an open dialog reads the channel through this
    // object.
    if (channel.get() != m_channel.get())
        closeDialog();
    m_channel = channel;
    Setup* const owner = setup();
    const kelm::RCPtr<SetupItem> item = mainChannelItem();
    if (owner == nullptr || !item) {
        clear();
        return;
    }
    const kelm::GuardedPtr<SetupChannel> main = m_channel->mainChannel();
    const TriggerDisplayMode mode = triggerDisplayMode(*owner, main ? main->kindFlags() : ChannelFilterFlags());
    const TriggerSummary summary(*owner, *item, m_effectKind);
    const kelm::String line = summary.summaryText();

    if (mode == TriggerDisplayMode::Label) {
        if (kelm::String(m_summaryLabel->GetLabel()) != line)
            m_summaryLabel->SetLabel(line);
        // No endless recursion: setShown(true) calls setTrigger, but the setShown(false) reached
        // from here returns without calling it again.
        if (line.empty() && isShown())
            setShown(false);
    } else {
        if (line.empty()) {
            // clear returns early when the clear button is already hidden, which is why the link's
            // visibility is handled separately below.
            clear();
            // Coming from label mode the link was hidden: the user must reach the dialog.
            if (showIfDifferent(m_link, true))
                m_sizer->Layout();
            return;
        }
        if (kelm::String(m_link->GetLabel()) != line)
            m_link->SetLabel(line);
        m_link->SetToolTip(summary.detailsText());
        m_summaryLabel->SetLabel(wxString());
    }

    const TriggerView view = triggerView(mode, line, {});
    // The call stands left of || in the next two lines so that it runs even when changed is
    // already true; the other way round, short-circuiting would leave a control in its old state.
    bool changed = showIfDifferent(m_link, view.linkShown);
    changed = showIfDifferent(m_clearButton, view.clearShown) || changed;
    changed = showIfDifferent(m_summaryLabel, view.labelShown) || changed;
    if (changed)
        m_sizer->Layout();

    if (TriggerSelectorDialog* open = dialog())
        open->reload();
}

void TriggerSelectorUI::clear()
{
    if (!m_clearButton->IsShown())
        return;
    m_clearButton->Hide();
    m_summaryLabel->Hide();
    m_link->SetLabel(kelm::translate(L"configure..."));
    m_link->UnsetToolTip();
    m_sizer->Layout();
}

void TriggerSelectorUI::setShown(bool shown)
{
    if (wxWindow* label = m_ownerLabel.get())
        label->Show(shown);
    if (!shown) {
        closeDialog();
        m_sizer->ShowItems(false);
        return;
    }
    // Which of the items show depends on the trigger: showing every one would offer the clear
    // button of an empty trigger.
    m_link->Show();
    // Passing the channel already held keeps an open dialog and just refreshes texts and
    // visibility.
    setTrigger(m_channel);
    m_sizer->Layout();
}

bool TriggerSelectorUI::isShown() const
{
    if (const wxWindow* label = m_ownerLabel.get())
        return label->IsShown();
    return m_link->IsShown();
}

bool TriggerSelectorUI::isEmpty() const
{
    return !m_clearButton->IsShown();
}

void TriggerSelectorUI::closeDialog()
{
    if (TriggerSelectorDialog* open = dialog()) {
        // Forgotten before reject, so code that reject runs sees no open dialog and a nested
        // closeDialog does nothing.
        m_dialog = nullptr;
        open->reject();
    }
}

void TriggerSelectorUI::onConfigureLink()
{
    if (!setup() || !mainChannelItem())
        return;
    if (TriggerSelectorDialog* open = dialog()) {
        open->Raise();
        return;
    }
    wxWindow* const owner = m_ownerLabel.get();
    wxWindow* const parent = owner != nullptr ? owner->GetParent() : m_link->GetParent();
    auto* const made = new TriggerSelectorDialog(parent, *this);
    m_dialog = made;
    // The dialog frees itself when closed; this class never deletes it and holds it through a
    // guarded pointer.
    made->setDestroyOnClose(true);
    // While the owner label exists its current text is the title, and m_name serves otherwise. A
    // label "Start" gives "Select Start Trigger".
    const kelm::String title = owner != nullptr ? kelm::String(owner->GetLabel()) : m_name;
    made->SetTitle(kelm::translate(L"Select %0 Trigger").arg(title));
    made->Show();
}

void TriggerSelectorUI::onClearButton()
{
    Setup* const owner = setup();
    const kelm::RCPtr<SetupItem> item = mainChannelItem();
    if (owner == nullptr || !item)
        return;
    // The controls are not touched here; they change when the owner calls setTrigger after the
    // setup has changed.
    clearTrigger(*owner, *item, m_effectKind);
}

// The call inside needs its leading ::, since the plain name would find this member and not the
// free function.
void TriggerSelectorUI::setTimerTriggerKey()
{
    Setup* const owner = setup();
    const kelm::RCPtr<SetupItem> item = mainChannelItem();
    if (owner == nullptr || !item)
        return;
    ::setTimerTriggerKey(*owner, *item, m_effectKind);
}
