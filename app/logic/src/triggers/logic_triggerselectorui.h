// The small control with which an editor shows and edits the trigger of one effect kind of a
// channel: a clear button, a "configure..." link that carries the one-line summary (its tool
// tip the full list) and opens the trigger dialog, and, for a channel the display itself
// provides on a display whose screens cannot be chosen, a read-only label instead. It keeps
// no copy of the trigger: its owner calls setTrigger whenever the channel or the setup
// changes, and the texts are made again from the setup.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>

class Setup;
class TriggerSelectorDialog;
class wxBoxSizer;

namespace kelm::gui::wx {
class Button;
class Hyperlink;
class Label;
} // namespace kelm::gui::wx

class TriggerSelectorUI : public kelm::GuardedObject
{
public:
    // The controls are windows of parent; the owner puts sizer() in its layout. The name
    // titles the dialog; empty, the owner label's text does.
    TriggerSelectorUI(wxWindow* parent, std::uint8_t effectKind, wxWindow* ownerLabel, const kelm::String& name);
    // Closes an open dialog.
    ~TriggerSelectorUI() override;
    TriggerSelectorUI(const TriggerSelectorUI&) = delete;
    TriggerSelectorUI& operator=(const TriggerSelectorUI&) = delete;

    wxBoxSizer* sizer() const noexcept { return m_sizer; }

    // Shows the trigger of the channel; another channel than the one shown closes the dialog,
    // an open dialog reloads the pages it has not shown yet.
    void setTrigger(const kelm::GuardedPtr<Channel>& channel);
    // The empty link-mode state: "configure..." alone.
    void clear();
    // Shows or hides the controls and the owner label; hiding closes the dialog, showing
    // shows the items the trigger needs.
    void setShown(bool shown);
    // The owner label, else the link, is shown.
    bool isShown() const;
    // No trigger shown: the clear button is hidden.
    bool isEmpty() const;
    void closeDialog();

    // The channel's setup; null when the channel is gone.
    Setup* setup() const;
    // The setup item of the channel's main channel, whose trigger this is; null when gone.
    kelm::RCPtr<SetupItem> mainChannelItem() const;

    // Opens the dialog, modeless; an open one is raised instead.
    void onConfigureLink();
    // Clears the trigger in one undo step.
    void onClearButton();
    // The default timer trigger: the reset button's click, long click and hold on page 0.
    void setTimerTriggerKey();

    std::uint8_t effectKind() const noexcept { return m_effectKind; }
    const kelm::GuardedPtr<Channel>& channel() const noexcept { return m_channel; }
    const kelm::String& name() const noexcept { return m_name; }
    kelm::gui::wx::Hyperlink* link() const noexcept { return m_link; }
    kelm::gui::wx::Button* clearButton() const noexcept { return m_clearButton; }
    kelm::gui::wx::Label* summaryLabel() const noexcept { return m_summaryLabel; }
    wxWindow* ownerLabel() const { return m_ownerLabel.get(); }
    TriggerSelectorDialog* dialog() const;

private:
    std::uint8_t m_effectKind;
    kelm::gui::wx::Hyperlink* m_link = nullptr;
    kelm::gui::wx::Button* m_clearButton = nullptr;
    kelm::gui::wx::Label* m_summaryLabel = nullptr;
    wxBoxSizer* m_sizer = nullptr;
    wxWeakRef<wxWindow> m_ownerLabel;
    kelm::GuardedPtr<Channel> m_channel;
    kelm::GuardedPtr<TriggerSelectorDialog> m_dialog;
    kelm::String m_name;
};
