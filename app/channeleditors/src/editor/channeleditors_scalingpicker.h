// ChannelScalingPicker and ChannelScalingPickerDialog: how a CAN signal's conversion is edited.
// The picker is a read-only field naming the kind of the signal channel's scaling, with "..."
// that opens a modeless dialog holding a channel editor in scaling mode on that channel. Every
// edit in the dialog is an ordinary undoable change of the channel; the dialog has no OK or
// Cancel. One dialog per picker: a second press shows the open one again.
#pragma once

#include "channels/setup_channel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/edits/kelm_gui_wx_buttonedit.h"

#include <wx/weakref.h>

#include <functional>

class ChannelEditor;

class ChannelScalingPickerDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr const wchar_t* GeometryKey = L"ChannelScalingPickerDialog/geometry";
    // Minimum and initial size in pixels at 96 DPI.
    static constexpr int Width = 800;
    static constexpr int Height = 600;

    // Built, not shown, with the editor on the channel. A channel without a setup, or whose
    // setup is no longer shared, throws std::bad_weak_ptr before any window is made.
    ChannelScalingPickerDialog(wxWindow* parent, const kelm::GuardedPtr<Channel>& channel, int mode,
                               const kelm::String& title);
    // Saves the geometry.
    ~ChannelScalingPickerDialog() override;

    ChannelEditor* editor() const noexcept { return m_editor; }

private:
    ChannelEditor* m_editor = nullptr;
};

class ChannelScalingPicker : public kelm::gui::wx::ButtonEdit
{
public:
    // The editor's mode in the dialog: scaling mode.
    static constexpr int Mode = 1;
    // The channel of the signal the picker edits, asked at each use: the owner's signal may
    // change its channel while the picker lives.
    using ChannelSource = std::function<kelm::GuardedPtr<Channel>()>;

    ChannelScalingPicker(wxWindow* parent, ChannelSource source, const kelm::String& title);

    // The name of the kind of the channel's scaling; "None" without a live channel.
    static kelm::String scalingText(const ChannelSource& source);
    static kelm::String scalingText(const kelm::GuardedPtr<Channel>& channel);

    // "...": makes the dialog when none is open and the channel belongs to a live unified
    // channel, then shows whichever dialog exists. A setup that has gone is shown as an error
    // in the message box and makes no dialog.
    void onButtonClicked();
    // The field's text again from the channel.
    void refreshText();

    ChannelScalingPickerDialog* dialog() const noexcept { return m_dialog.get(); }
    const kelm::String& title() const noexcept { return m_title; }

private:
    ChannelSource m_source;
    kelm::String m_title;
    wxWeakRef<ChannelScalingPickerDialog> m_dialog;
};
