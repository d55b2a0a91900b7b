// AddChannelDialog: a new logic or notification channel, set up in the logic editor inside a
// modal dialog, then kept as one undo step "Add Channel <name>" (OK) or removed again with
// every edit made in the dialog (Cancel). Undo inside the dialog stops before the channel's
// creation. The logic editor lives in a library above this one: it installs itself through
// setAddChannelEditorFactory; until then the dialog refuses every type.
#pragma once

#include "channels/setup_channel.h"

#include "registry/actions_registry.h"

#include "core/kelm_guardedobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <cstdint>
#include <functional>
#include <memory>

class Setup;

// The editor shown in the dialog for the new channel, and the function that binds it to no
// channel when the dialog goes.
struct AddChannelEditor
{
    wxWindow* window = nullptr;
    std::function<void()> unbind;
};
using AddChannelEditorFactory =
    std::function<AddChannelEditor(wxWindow* parent, const kelm::GuardedPtr<Channel>& channel)>;

// Replaces the editor factory; returns the one installed before.
AddChannelEditorFactory setAddChannelEditorFactory(AddChannelEditorFactory factory);

class AddChannelDialog : public kelm::gui::wx::Dialog
{
public:
    // The channel types the dialog makes.
    static constexpr int LogicType = 8;
    static constexpr int NotificationType = 9;

    // Modal: the new channel when the user accepted it, else empty. The refusals ("Channel
    // type not supported", "Could not create channel") pass as kelm::Exception, and leave the
    // setup as it was.
    static kelm::GuardedPtr<Channel> exec(wxWindow* parent, const std::shared_ptr<Setup>& setup, int type);

    // Built, not shown: the channel made in the setup, the editor bound to it.
    AddChannelDialog(wxWindow* parent, const std::shared_ptr<Setup>& setup, int type);
    ~AddChannelDialog() override;

    // One step back, never past the channel's creation.
    void onUndo();
    void onRedo();
    // Every step since the dialog opened becomes "Add Channel <name>"; ends with OK.
    void accept() override;
    // Back to the setup as it was when the dialog opened; ends with Cancel.
    void reject() override;

    const kelm::GuardedPtr<Channel>& channel() const noexcept { return m_channel; }
    std::int32_t openingPosition() const noexcept { return m_openingPosition; }
    wxWindow* editor() const noexcept { return m_editor.window; }

private:
    std::shared_ptr<Setup> m_setup;
    kelm::GuardedPtr<Channel> m_channel;
    std::int32_t m_openingPosition = -1;
    AddChannelEditor m_editor;
    // Registered from construction to destruction, also when construction fails.
    actions::RegisteredAction m_undo;
    actions::RegisteredAction m_redo;
};
