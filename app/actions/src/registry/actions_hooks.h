// What the main window's actions call: the frame's command handlers and the command hooks of
// the panel that has the focus. The registry knows both only through these interfaces, so the
// main frame and its panels can sit above the registry that their constructors build.
#pragma once

#include <functional>

namespace kelm::gui::wx {
struct ActionEventArgs;
}

namespace actions {

// The command hooks of a focused panel. A panel overrides those it offers; the others do
// nothing and answer false (not handled).
class AppPanelHooks
{
public:
    virtual ~AppPanelHooks() = default;

    virtual void cut() {}
    virtual void copy() {}
    virtual void paste() {}
    // True when something was deleted; the Delete action reports it as handled.
    virtual bool deleteSelection() { return false; }
    virtual void selectAll() {}
    virtual void selectNone() {}
    virtual void group() {}
    virtual void ungroup() {}
    virtual void raise() {}
    virtual void lower() {}
    virtual void raiseToTop() {}
    virtual void lowerToBottom() {}
    virtual void selectPrevious() {}
    virtual void selectNext() {}
    virtual void clearScreen() {}
    virtual void moveScreen() {}
    virtual void duplicateScreen() {}
    virtual void importScreen() {}
    virtual void exportScreen() {}
    virtual void selectScreen() {}
    virtual void enableScreen() {}

    // Context hooks: the answer becomes the event's handled flag.
    virtual bool configureAction(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
    virtual bool renameTitle(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
    virtual bool copyScreenshot(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
    virtual bool copySensor(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
    virtual bool pasteSensor(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) { return false; }
};

// The panel the P and C actions reach: the main frame installs the provider (the nearest
// panel around the focus, else the one its docking area shows). Without a provider, or when
// it answers null, those actions find no panel.
using CurrentPanelProvider = std::function<AppPanelHooks*()>;
void setCurrentPanelProvider(CurrentPanelProvider provider);
AppPanelHooks* currentAppPanel();

// The main window's command handlers, one per frame action, in the registry's order. Every one
// does nothing here; the main frame overrides them. The registry calls them only while the
// frame it was built for lives. The setup commands answer whether they went through; the
// actions ignore that answer, other callers of the frame use it.
class AppMainFrameHandlers
{
public:
    virtual ~AppMainFrameHandlers() = default;

    virtual bool onMenuNewSetup() { return false; }
    virtual bool openSetup() { return false; }
    virtual bool saveSetup() { return false; }
    virtual bool saveSetupAs() { return false; }
    virtual bool saveSetupNewVersion() { return false; }
    virtual void onUploadToDisplay() {}
    virtual void onDownloadFromDisplay() {}
    virtual void onExportSetupBinary() {}
    virtual void onExportRawSetup() {}
    virtual void onExportLockedSetup() {}
    virtual void onExportLoggerSetup() {}
    virtual void onExportXml() {}
    virtual void onImportXml() {}
    // checked: the layout is now locked.
    virtual void toggleLockLayout(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) {}
    virtual void onAudit() {}
    // Starts the storage-file editor on the setup's file. It must run only a program of the
    // program folder or one an explicit setting names, with the path as one argument of its
    // own (never through a shell): the folders shared by all users are writable by others.
    virtual void onEditObsidia() {}
    virtual void convertSetup() {}
    // True when a new setup replaced the old one.
    virtual bool closeSetup() { return false; }
    // args.action is one of the registry's recent-file actions (ActionRegistry::recentFileIndex).
    virtual void onRecentFile(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) {}
    virtual void onQuit() {}
    virtual void onUndo() {}
    virtual void onRedo() {}
    virtual void onUndoHistory() {}
    virtual void resetWorkspace() {}
    virtual void onToggleFullscreen() {}
    // The action is checkable: its checked flag has already turned when this runs.
    virtual void onHexCanIds() {}
    virtual void onSetupCheck() {}
    virtual void onProgramClock() {}
    virtual void onUploadFirmware() {}
    virtual void onUniqueFonts() {}
    virtual void onTrackDatabase() {}
    virtual void onUnitPreferences() {}
    virtual void displayPreferences() {}
    virtual void onActionConfig() {}
    virtual void onDarkTheme(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) {}
    virtual void onOpenLastSetupAtStartup(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) {}
    virtual void onHelp() {}
    virtual void onAbout() {}
    virtual void onCheckForUpdate() {}
    virtual void onCheckForUpdateTest() {}
    virtual void onUpdateUseBetaChannel(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/) {}
};

} // namespace actions
