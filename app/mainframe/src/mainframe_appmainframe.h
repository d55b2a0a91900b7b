// AppMainFrame: the designer's one main window, reached through a process-wide pointer while
// it exists. So far the frame itself: its title, name, size and place, the drop target, the
// start-up entry, the close and the clean-exit mark of its destruction; and its action
// registry, whose commands reach the frame through the handlers below.
#pragma once

#include "registry/actions_hooks.h"
#include "registry/actions_registry.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/kelm_gui_wx_frame.h"

#include <wx/weakref.h>

#include <memory>
#include <vector>

class wxCloseEvent;

namespace kelm::gui::wx {
class SplashFrame;
}

namespace actions {
class ActionConfigDialog;
}

class AppMainFrame : public kelm::gui::wx::Frame, public actions::AppMainFrameHandlers
{
public:
    static constexpr int DefaultWidth = 500;
    static constexpr int DefaultHeight = 430;

    // Builds the action registry (the help texts and icons must be loaded) before anything
    // that shows the actions.
    AppMainFrame();
    // Logs "AppMainFrame::~AppMainFrame", marks the run as cleanly ended and logs
    // "AppMainFrame::~AppMainFrame: SetShutdownOK".
    ~AppMainFrame() override;

    // The living main frame, or null.
    static AppMainFrame* instance() noexcept;

    // Logs "AppMainFrame::startup" and shows the frame.
    void startup();

    // The start-up splash while it lasts; the frame forgets it when it closes.
    void attachSplash(kelm::gui::wx::SplashFrame* splash);
    kelm::gui::wx::SplashFrame* splash() const noexcept { return m_splash.get(); }

    // Files dropped on the frame, delivered later on the GUI thread. Ignored while a modal
    // loop runs (nesting depth 2 or more) and for an empty list; opening them comes with the
    // setup commands.
    void dropFiles(int x, int y, const std::vector<kelm::String>& paths);

    // The event loops running on the GUI thread: 1 in the main loop, more under a modal
    // dialog. The application object counts them.
    static int nestingDepth() noexcept;
    static void enterEventLoop() noexcept;
    static void leaveEventLoop() noexcept;

    actions::ActionRegistry& actions() noexcept { return *m_actions; }

    // The actions' handlers. Only onQuit acts so far: it asks the frame to close.
    bool onMenuNewSetup() override { return false; }
    bool openSetup() override { return false; }
    bool saveSetup() override { return false; }
    bool saveSetupAs() override { return false; }
    bool saveSetupNewVersion() override { return false; }
    void onUploadToDisplay() override {}
    void onDownloadFromDisplay() override {}
    void onExportSetupBinary() override {}
    void onExportRawSetup() override {}
    void onExportLockedSetup() override {}
    void onExportLoggerSetup() override {}
    void onExportXml() override {}
    void onImportXml() override {}
    void toggleLockLayout(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) override {}
    void onAudit() override {}
    void onEditObsidia() override {}
    void convertSetup() override {}
    void closeSetup() override {}
    void onRecentFile(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) override {}
    void onQuit() override;
    void onUndo() override {}
    void onRedo() override {}
    void onUndoHistory() override {}
    void resetWorkspace() override {}
    void onToggleFullscreen() override {}
    void onHexCanIds() override {}
    void onSetupCheck() override {}
    void onProgramClock() override {}
    void onUploadFirmware() override {}
    void onUniqueFonts() override {}
    void onTrackDatabase() override {}
    void onUnitPreferences() override {}
    void displayPreferences() override {}
    // The shortcut dialog, modeless: a second trigger shows and raises the one already open.
    void onActionConfig() override;
    void onDarkTheme(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) override {}
    void onOpenLastSetupAtStartup(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) override {}
    void onHelp() override {}
    void onAbout() override {}
    void onCheckForUpdate() override {}
    void onCheckForUpdateTest() override {}
    void onUpdateUseBetaChannel(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) override {}

private:
    void onClose(wxCloseEvent& event);
    void onSplashDestroyed();

    kelm::GuardedPtr<kelm::gui::wx::SplashFrame> m_splash;
    wxWeakRef<actions::ActionConfigDialog> m_actionConfig;
    // Destroyed with the members, before the window itself goes: the actions name the frame
    // as their window.
    std::unique_ptr<actions::ActionRegistry> m_actions;
};
