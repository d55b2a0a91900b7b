// ChannelFilterListPicker: the compact form of a channel input's filter list: a read-only
// text with the chain's summary (its tool tip the summary's longer text) and "…", which
// opens the modeless "Input Filter" dialog over the chain, or raises the one it opened. The
// dialog goes when the picker leaves the screen, and with the picker unless it was given a
// parent of its own.
#pragma once

#include "channels/setup_inputmodifierchain.h"

#include "storage_ids.h"

#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/weakref.h>

#include <cstdint>
#include <optional>

class ChannelFilterListDialog;
class wxShowEvent;
class wxUpdateUIEvent;

namespace kelm::gui::wx {
class Button;
class TextEdit;
} // namespace kelm::gui::wx

class ChannelFilterListPicker : public kelm::gui::wx::Panel
{
public:
    // In pixels at 96 DPI.
    static constexpr int TextWidth = 120;
    // The border bits of a style, which the picker's own window leaves out.
    static constexpr long BorderBits = 0x1F000000;
    static constexpr long NoBorder = 0x200000;
    static constexpr long FieldBits = 0x1F200000;
    static constexpr long ReadOnly = 0x10;

    explicit ChannelFilterListPicker(wxWindow* parent, long style = 0);
    ChannelFilterListPicker(wxWindow* parent, const InputModifierChain& chain, long style = 0);
    ~ChannelFilterListPicker() override;

    void setChain(const InputModifierChain& chain) { m_chain = chain; }
    const std::optional<InputModifierChain>& chain() const noexcept { return m_chain; }

    // The window the dialog is made under instead of the picker; null: the picker.
    void setDialogParent(wxWindow* parent) { m_dialogParent = parent; }
    // What the dialog's Add creates; TID_AVERAGE at first.
    void setDefaultFilterKind(std::uint16_t sensorTid) noexcept { m_defaultKind = sensorTid; }
    std::uint16_t defaultFilterKind() const noexcept { return m_defaultKind; }

    // Every change the open dialog's list tells of.
    kelm::Signal<> changed;

    // "…": the dialog, made when none is open, shown and raised. Nothing without a chain.
    void showDialog();
    // The open dialog; null when none.
    ChannelFilterListDialog* dialog() const;

    // The summary into the text when it says something else; the update event's work.
    void refreshSummary();

    kelm::gui::wx::TextEdit* textField() const noexcept { return m_text; }
    kelm::gui::wx::Button* button() const noexcept { return m_button; }

private:
    void onUpdateUI(wxUpdateUIEvent& event);
    void onShow(wxShowEvent& event);
    void destroyDialog();

    std::optional<InputModifierChain> m_chain;
    kelm::gui::wx::TextEdit* m_text = nullptr;
    kelm::gui::wx::Button* m_button = nullptr;
    wxWeakRef<ChannelFilterListDialog> m_dialog;
    wxWeakRef<wxWindow> m_dialogParent;
    std::uint16_t m_defaultKind = TID_AVERAGE;
};
