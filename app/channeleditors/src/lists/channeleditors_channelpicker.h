// ChannelPicker: the one-line control that binds a setting to a channel. A text field shows the
// picked channel (its plain name while the field has the focus, its name with units otherwise)
// and completes typed names from the offered channels; "…" opens the "Channel Selection" dialog;
// channels dragged from a channel list drop onto it; an optional properties button tells the
// owner of its clicks. It offers the channels of one ChannelFilterModel and always stores the
// unified channel of what was picked; typing alone never picks.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_channelpickermodel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_modelproxyhide.h"
#include "model/kelm_modelproxysort.h"

#include <memory>

class ChannelFilterModel;
class ChannelSelectionDialog;
class SetupItem;
class wxKeyEvent;
class wxMouseEvent;

namespace kelm::gui::wx {
class AutoCompleteHandler;
class Button;
class DragDropEvent;
class TextEdit;
} // namespace kelm::gui::wx

class ChannelPicker : public kelm::gui::wx::Panel
{
public:
    // Construction flags.
    static constexpr int IconPropertiesButton = 0x1;
    // A properties button labelled "Properties"; wins over the icon one.
    static constexpr int TextPropertiesButton = 0x2;
    // No blank "none" entry to choose.
    static constexpr int NoNoneEntry = 0x4;
    // The system highlight colour the text field takes while channels are dragged over it.
    static constexpr int DropHighlightColour = 13;

    ChannelPicker(wxWindow* parent, int flags = 0, long style = wxBORDER_THEME);
    ~ChannelPicker() override;

    // The picked (unified) channel changed, by the user or by code.
    kelm::Signal<kelm::GuardedPtr<Channel>> channelChanged;
    // The properties button was clicked.
    kelm::Signal<> propertiesClicked;

    // The channels offered, followed from now on; the picked channel stays.
    void setModel(const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model);
    ChannelFilterModel* model() const { return m_model.get(); }

    // Stores the channel's unified channel. The same channel again only shows its text anew and
    // emits nothing.
    void setChannel(const kelm::GuardedPtr<Channel>& channel);
    void clearChannel() { setChannel({}); }
    // The offered channel of exactly that name, else none.
    void setChannelByName(const kelm::String& name);
    // The channel of a setup item; a reference to a channel that is gone still shows the name
    // the item stores.
    void setChannelFromItem(const kelm::RCPtr<SetupItem>& item);

    // The stored unified channel; null when none is picked or it is gone.
    kelm::GuardedPtr<Channel> pickedChannel() const { return m_picked; }
    // What editors store: the picked channel's numeric output part as its setup channel; null
    // when it has none.
    kelm::GuardedPtr<Channel> channel() const;
    // The setup item of channel(); null without one.
    kelm::RCPtr<SetupItem> channelItem() const;
    // The channel's first part the model's filter admits; null without a model.
    kelm::GuardedPtr<Channel> admittedPart(const kelm::GuardedPtr<Channel>& channel) const;

    // A channel the lists leave out (the one being edited); null offers every channel.
    void setExcludedChannel(const kelm::GuardedPtr<Channel>& channel);
    // No text and the hint "{Multiple}", for edited objects whose channels differ; nothing is
    // picked.
    void showMultiple();
    // From now on the picker is disabled while its picked channel is not among the offered ones.
    void setDisableWhenUnlisted();

    // The selection dialog, modal: its result, or Cancel without a model.
    int runSelectionDialog();
    // The selection dialog, modeless; nothing without a model. The "…" button's action.
    virtual void showSelectionDialog();
    // Picks the channel that many rows further down (up, for a negative count) the offered,
    // sorted list, stopping at its ends.
    virtual void step(int steps);

    // The wanted state; the window is disabled too while the rule of setDisableWhenUnlisted
    // says so. Whether the window's state changed.
    bool Enable(bool enable = true) override;
    // To the text field.
    void SetFocus() override;

    kelm::gui::wx::TextEdit* textField() const noexcept { return m_text; }
    kelm::gui::wx::Button* browseButton() const noexcept { return m_browse; }
    kelm::gui::wx::Button* propertiesButton() const noexcept { return m_properties; }
    kelm::gui::wx::AutoCompleteHandler& completion() noexcept { return *m_completion; }
    // The open (or cancelled, not yet replaced) selection dialog; null when none.
    ChannelSelectionDialog* selectionDialog() const;
    const ChannelPickerModel& listModel() const noexcept { return m_list; }
    // The offered channels as the completion lists them: sorted, the excluded one hidden.
    kelm::Model& offeredChannels() noexcept { return m_hide; }

    // The drag-and-drop handlers; the in-application drag sends them.
    void onDragOver(kelm::gui::wx::DragDropEvent& event);
    void onDragLeave(kelm::gui::wx::DragDropEvent& event);
    void onDrop(kelm::gui::wx::DragDropEvent& event);
    void onWheel(wxMouseEvent& event);

protected:
    void DoSetToolTipText(const wxString& tip) override;

private:
    void refreshText();
    void refreshEnabled();
    void onFocusGained();
    void onFocusLost();
    void onTextEdited(const kelm::String& text);
    void onCompletionChosen(const kelm::ModelIndex& index);
    void onKeyDown(wxKeyEvent& event);
    void onDialogAccepted();
    bool openSelectionDialog();
    void setTextFieldBackground(bool highlighted);
    // The row of the offered list showing the picked channel; -1 when it does not show.
    int offeredRowOfPicked() const;

    kelm::gui::wx::TextEdit* m_text = nullptr;
    kelm::gui::wx::Button* m_browse = nullptr;
    kelm::gui::wx::Button* m_properties = nullptr;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> m_model;
    // The chain the completion and step read: the list, sorted, the excluded channel hidden.
    ChannelPickerModel m_list;
    kelm::ModelProxySort m_sort;
    kelm::ModelProxyHide m_hide;
    kelm::GuardedPtr<ChannelSelectionDialog> m_dialog;
    bool m_allowNone = true;
    bool m_disableWhenUnlisted = false;
    bool m_wantEnabled = true;
    bool m_focused = false;
    int m_wheelRest = 0;
    kelm::GuardedPtr<Channel> m_picked;
    kelm::GuardedPtr<Channel> m_excluded;
    // After the models: it lists m_hide and goes first.
    std::unique_ptr<kelm::gui::wx::AutoCompleteHandler> m_completion;
};
