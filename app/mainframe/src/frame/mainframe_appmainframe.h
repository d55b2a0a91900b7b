// AppMainFrame: the designer's one main window, reached through a process-wide pointer while
// it exists. It owns the action registry with its menus and tool bar, the docking panel, the
// user-task delegate that writes setups, and the one current setup; it is the only place where
// a setup becomes current (setSetup), announced to every tab through setupChanged.
#pragma once

#include "registry/actions_hooks.h"
#include "registry/actions_registry.h"

#include "tracks/displaytasks_tracklibrary.h"

#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_frame.h"

#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Setup;
class SetupItem;
class wxCloseEvent;
class wxMenu;
class wxUpdateUIEvent;
class wxBitmap;

namespace kelm {
class Archive;
class CacheContextDefault;
}
namespace kelm::gui::wx {
class AnimTimer;
class AuiToolBar;
class Dialog;
class Hyperlink;
class MenuBar;
class Notification;
class SettingsChangedEvent;
class SplashFrame;
}
namespace actions {
class ActionConfigDialog;
}
namespace docking {
class MainDockPanelDocking;
}
namespace mainframe {
class OpenFileServer;
struct OpenFileRequest;
struct OpenFileServerSettings;
}
class AppPanel;
class ConfigureTab;
class PreferencesDialog;
class UnitPreferencesDialog;
class DefaultUserTaskDelegate;
class StatusBar;
namespace Display {
class DriverController;
}

class AppMainFrame : public kelm::gui::wx::Frame, public SetupUpdateListener, public actions::AppMainFrameHandlers
{
public:
    static constexpr int DefaultWidth = 500;
    static constexpr int DefaultHeight = 430;

    // What the application object knows of this run: given before startup.
    struct StartOptions
    {
        bool startedByAutomation = false;
        // The file arguments of the command line: neither the program's path nor its
        // switches.
        std::vector<kelm::String> arguments;
        // Help generation offers fewer display types for new setups.
        bool helpGeneration = false;
    };

    // ---- Frame: construction, start-up, shut-down, drops (frame/mainframe_appmainframe.cpp)

    // Construction steps in order; the action registry needs the help texts and icons loaded.
    AppMainFrame();
    // Tolerates every member already released by the close handler; ends with the clean-exit
    // mark.
    ~AppMainFrame() override;

    // The living main frame, or null.
    static AppMainFrame* instance() noexcept;

    void setStartOptions(StartOptions options);
    // First show, recent files, shortcuts, the command-line file, the start-up choice.
    void startup();

    void attachSplash(kelm::gui::wx::SplashFrame* splash);
    kelm::gui::wx::SplashFrame* splash() const noexcept { return m_splash.get(); }
    void destroySplash();

    // Closed and waiting for its destruction: drops and open requests are ignored.
    bool closedForGood() const;
    // Opens or imports the first file; nothing while a modal loop runs (depth 2 or more), nor
    // once the frame is closed for good.
    void dropFiles(int x, int y, const std::vector<kelm::String>& paths);

    // The event loops running on the GUI thread: 1 in the main loop, more under a modal
    // dialog. The application object tells of every loop entered (again) and left
    // (mainframe::RunningLoops counts what is open).
    static int nestingDepth() noexcept;
    static void enterEventLoop(const void* loop);
    static void leaveEventLoop(const void* loop);

    // The current setup's display type, 0 without one; for a new setup that, else the first
    // offered type.
    std::uint16_t currentDisplayType() const;
    std::uint16_t displayTypeForNew() const;

    // The start-up choice dialog, shown again while the chosen action answers false.
    void startupChoiceDialog(const kelm::String& title, const kelm::String& message);
    // The last setup of the workspace settings; false while there is none to open.
    bool openLastSetup();

    // The 16 × 16 fully transparent icon of menu items without one.
    static const wxBitmap& emptyMenuIcon();

    void onAbout() override;

    bool startupDone() const noexcept { return m_startupDone; }
    bool quitting() const noexcept { return m_quitting; }
    actions::ActionRegistry& actions() noexcept { return *m_actions; }
    docking::MainDockPanelDocking* dockPanel() const noexcept { return m_dockPanel.get(); }
    kelm::gui::wx::AuiToolBar* toolBar() const noexcept { return m_toolBar; }
    DefaultUserTaskDelegate& userTaskDelegate() noexcept { return *m_userTaskDelegate; }
    // The one owner of the display link; null once the frame has closed.
    Display::DriverController* driverController() const noexcept { return m_driverController.get(); }
    // Null once destroyed.
    ConfigureTab* configureTab() const noexcept { return m_configureTab.get(); }
    StatusBar* statusBar() const noexcept { return m_statusBar.get(); }

    // ---- Workspace and frame settings (frame/mainframe_appmainframe_workspace.cpp)

    // "workspace2.xml" read at start-up; a file that cannot be read gives the default layout.
    void loadWorkspace();
    void saveWorkspace();
    // One path for both directions: the element "workspace" around the docking panel's
    // "layout". Reading a file without either resets the layout to the configure tab.
    void serializeWorkspace(kelm::Archive& archive);
    // Every docked window goes but the configure tab's, docked again at the root.
    void clearWorkspace();
    void setupDefaultWorkspace();
    void doResetWorkspace();
    // Asks first.
    void resetWorkspace() override;
    // The user settings read once by the constructor: geometry and the three checked options.
    void loadSettings();
    // Geometry and display written at close, then the settings files.
    void saveSettings();
    void onOpenLastToggled(bool open);
    // Writes only a change.
    void onBetaChannelToggled(bool beta);
    void onOpenLastSetupAtStartup(bool checked, kelm::gui::wx::ActionEventArgs& args) override;
    void onUpdateUseBetaChannel(bool checked, kelm::gui::wx::ActionEventArgs& args) override;

    // ---- Open-file socket (frame/mainframe_appmainframe_ipc.cpp)

    // Binds the frame's endpoint; without one the frame lives on, the reason logged. Tests
    // give the server another peer check or silence limit.
    void startOpenFileServer();
    void startOpenFileServer(const mainframe::OpenFileServerSettings& settings);
    void stopOpenFileServer();
    // On the GUI thread: 1226 opens the path after the save prompt (not while a dialog runs),
    // 1227 only raises.
    void onOpenFileRequest(const mainframe::OpenFileRequest& request);
    // The endpoint's path, empty without one.
    kelm::String openFileSocketPath() const;

    // ---- Setup commands (frame/mainframe_appmainframe_setup.cpp)

    std::shared_ptr<Setup> currentSetup() const { return m_setup; }
    // Emitted by setSetup with the new current setup (empty when none).
    kelm::Signal<std::shared_ptr<Setup>> setupChanged;

    bool openSetup() override;
    bool openSetupFile(const kelm::String& path);
    bool openSetup_i(const kelm::String& path);
    // openSetup_i's steps; what fails throws.
    bool openSetupOrThrow(const kelm::String& path);
    bool newSetup(std::uint16_t displayType);
    bool newSetupDialog();
    bool onMenuNewSetup() override;
    bool closeSetup() override;
    bool doCloseSetup();
    bool checkAndPromptSaveSetup();
    enum PromptOption : int { OfferDiscard = 1, OfferSkip = 2 };
    bool promptSaveSetup(int options);
    bool saveSetup() override;
    bool saveSetup(const kelm::String& path);
    bool saveSetupAs() override;
    bool saveSetupNewVersion() override;
    bool saveScreenPackage(const std::shared_ptr<Setup>& content);
    void importScreenPackage(const kelm::String& path);
    void convertSetup() override;
    void setSetup(const std::shared_ptr<Setup>& setup);
    void initSetupCheckPanel();

    // ---- Menus, tool bar, enabling (frame/mainframe_appmainframe_menus.cpp)

    void buildToolBar();
    void buildMenuBar();
    void buildFileMenu();
    void buildConfigureMenu();
    void updateRecentFilesMenu(bool reregister);
    void enableTopMenu(wxMenu* menu, bool enable);
    void updateActionStates();
    // On the one main frame, when there is one.
    static void updateMainFrameActionStates();
    // Applies the action handler's pending changes to every menu and tool bar.
    static void refreshActions();
    // Help generation (dumping the windows for the manual) leaves Edit Obsidia out of the File
    // menu. Set before the frame is made: its construction builds the menus.
    static void setHelpGeneration(bool on) noexcept;
    static bool helpGeneration() noexcept;

    // ---- Display commands (frame/mainframe_appmainframe_display.cpp)

    // Each opens its dialog modelessly, or shows the one still open. Uploading needs an open
    // display or locked setup; the others need nothing.
    void onUploadToDisplay() override;
    void onDownloadFromDisplay() override;
    void onProgramClock() override;
    void onUploadFirmware() override;
    void onTrackDatabase() override;
    // The library the track database dialog shows; "actions/trackDB" is held until one is
    // installed. Process-wide, as the program installs it once at start-up.
    static void setTrackLibraryFactory(displaytasks::TrackLibraryFactory factory);
    // The open dialogs; null when none is.
    wxDialog* uploadSetupDialog() const;
    wxDialog* downloadSetupDialog() const;
    wxDialog* programClockDialog() const;
    wxDialog* uploadFirmwareDialog() const;
    wxDialog* trackDbDialog() const;

    // ---- Frame commands (frame/mainframe_appmainframe_commands.cpp)

    void requestTitleUpdate();
    void updateTitle();
    void refreshFrame();
    void addRecentFile(const kelm::String& path);
    void onSetupSaved(std::shared_ptr<Setup> setup);
    void onCommandHistoryChanged(int position);
    void onUndo() override;
    void onRedo() override;
    void toggleLockLayout(bool checked, kelm::gui::wx::ActionEventArgs& args) override;
    void setFullScreen(bool on);
    void toggleFullScreen();
    void onToggleFullscreen() override;
    bool hexCanIds() const;
    void setHexCanIds(bool hex);
    static bool mainFrameHexCanIds();
    static void setMainFrameHexCanIds(bool hex);
    void onHexCanIds() override;
    void toggleDarkTheme();
    void onDarkTheme(bool checked, kelm::gui::wx::ActionEventArgs& args) override;
    void onHelp() override;
    bool showHelp();
    kelm::String findHelpFile() const;
    void onQuit() override;
    void onRecentFile(bool checked, kelm::gui::wx::ActionEventArgs& args) override;
    void onRecentFileIndex(int index);
    void onValueAdjustBegin();
    void onValueAdjustEnd();
    void setStatusText(const kelm::String& text);
    void onArchiveWarning(const kelm::String& text);
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item);
    // False without an open setup; else the configure tab's showChannelItem.
    bool showChannelItem(const kelm::RCPtr<SetupItem>& item);
    void showEventsPage();
    void editInTqh();
    void onEditObsidia() override;
    // The shortcut dialog, modeless: a second trigger shows and raises the one already open.
    void onActionConfig() override;
    // Export and import through the XML layer's hooks (transfer/mainframe_xmltransfer.h).
    void exportSetupXml();
    void importSetupXml();
    void onExportXml() override { exportSetupXml(); }
    void onImportXml() override { importSetupXml(); }
    // The dependency audit page of the open setup, under the command guard; nothing without one.
    void writeAuditReport();
    void onAudit() override { writeAuditReport(); }
    // ---- Windows the frame keeps (frame/mainframe_appmainframe_windows.cpp)

    // Brings the docked undo history forward, or docks it at the right (made on first use).
    void onUndoHistory() override;
    // Shows the docked "Setup Check" panel: the one panel, made and docked below the tabs on
    // first use.
    void onSetupCheck() override;
    // The one preferences dialog: made and shown, or the open one shown and raised as it was.
    void displayPreferences() override;
    void onUnitPreferences() override;
    // The Unique Fonts dialog of the open setup, modeless: a second request shows and raises
    // the one open. Nothing without a setup or before an opener is installed.
    void onUniqueFonts() override;
    // Makes the dialog over the setup, the frame its parent; the dialogs' library installs it
    // at start-up, since the frame cannot include it. Returns the one installed before.
    using UniqueFontsOpener = std::function<wxWindow*(AppMainFrame& frame, const std::shared_ptr<Setup>& setup)>;
    static UniqueFontsOpener setUniqueFontsOpener(UniqueFontsOpener opener);
    // Null while none is open.
    wxWindow* uniqueFontsDialog() const { return m_uniqueFonts.get(); }
    // The open setup's unit preferences in the one dialog; without a setup the open dialog
    // is closed instead.
    void showUnitPreferences();
    void destroyUnitPreferencesDialog();
    // Null while none is open.
    PreferencesDialog* preferencesDialog() const;
    UnitPreferencesDialog* unitPreferencesDialog() const;

    // The AppPanel that holds the keyboard focus in this frame or is around it, else null
    // (the configure tab's current page answers here once the tab exists).
    AppPanel* focusedPanel() const;

    // SetupUpdateListener: nothing to do at either end of an update.
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool /*changed*/) override {}

private:
    // ---- Windows the frame keeps (frame/mainframe_appmainframe_windows.cpp)
    wxWeakRef<PreferencesDialog> m_preferences;
    wxWeakRef<UnitPreferencesDialog> m_unitPreferences;
    wxWeakRef<wxWindow> m_uniqueFonts;

    // ---- Frame
    void onClose(wxCloseEvent& event);
    void onUpdateUI(wxUpdateUIEvent& event);
    void onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event);
    void onSplashDestroyed();
    void placeInitially();
    // Start-up goes no further: the frame is gone (self null), closed for good or quitting.
    static bool startupStopped(const kelm::GuardedPtr<AppMainFrame>& self);
    void createCacheContext();
    bool openDemoSetup();
    // The recent-files list's last file while it exists; else empty.
    kelm::String lastSetupPath() const;
    // clearWorkspace without its log line.
    void clearDockedWindows();
    // Called when the beta choice changed: the application's update feed is chosen anew.
    void chooseUpdateFeed();
    // Inert until the CAN page exists to take the database.
    void importCanDatabaseFile(const kelm::String& path);
    // The steps the close handler and the destructor share; each tolerates its member gone.
    void releaseSetup();
    // Stops the display link's thread and drops the device list.
    void releaseDriverController();
    void destroyDisplayDialogs();
    void releaseAnimTimer();
    void shutDownDockPanel();
    void unbindToolBar();

    StartOptions m_startOptions;
    bool m_startedWithFiles = false;
    bool m_startupDone = false;
    // A close asked for while the frame is built (a session end, or the user, during a question
    // the constructor asks) waits for its end: closing tears down what the rest of it uses.
    class CloseHold;
    int m_closeHolds = 0;
    bool m_closeWhenFree = false;
    bool m_quitting = false;
    kelm::GuardedPtr<kelm::gui::wx::SplashFrame> m_splash;
    // Before the cache context, whose deliveries run at its ticks: the context goes first.
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_animTimer;
    std::unique_ptr<kelm::CacheContextDefault> m_cacheContext;
    kelm::SignalConnection m_commandHistoryConnection;
    kelm::SignalConnection m_valueDragStartedConnection;
    kelm::SignalConnection m_valueDragEndedConnection;
    // Child windows: the toolkit owns them; the guarded references read null once destroyed.
    wxWeakRef<docking::MainDockPanelDocking> m_dockPanel;
    kelm::gui::wx::AuiToolBar* m_toolBar = nullptr;
    wxWeakRef<StatusBar> m_statusBar;
    wxWeakRef<ConfigureTab> m_configureTab;
    std::unique_ptr<DefaultUserTaskDelegate> m_userTaskDelegate;
    // After the delegate, which it asks, and destroyed before it and before the setup.
    std::unique_ptr<Display::DriverController> m_driverController;
    // Destroyed with the members, before the window itself goes: the actions name the frame
    // as their window.
    std::unique_ptr<actions::ActionRegistry> m_actions;

    // ---- Open-file socket
    std::unique_ptr<mainframe::OpenFileServer> m_openFileServer;

    // ---- Setup commands
    std::shared_ptr<Setup> m_setup;

    // ---- Display commands: the frame's children, read null once destroyed.
    kelm::GuardedPtr<kelm::gui::wx::Dialog> m_uploadSetupDialog;
    kelm::GuardedPtr<kelm::gui::wx::Dialog> m_downloadSetupDialog;
    kelm::GuardedPtr<kelm::gui::wx::Dialog> m_programClockDialog;
    kelm::GuardedPtr<kelm::gui::wx::Dialog> m_uploadFirmwareDialog;
    kelm::GuardedPtr<kelm::gui::wx::Dialog> m_trackDbDialog;

    // ---- Menus, tool bar, enabling
    kelm::gui::wx::Hyperlink* m_hyperlink = nullptr;
    wxMenu* m_fileMenu = nullptr;
    wxMenu* m_recentFilesMenu = nullptr;
    wxMenu* m_screenMenu = nullptr;
    wxMenu* m_configureMenu = nullptr;

    // ---- Frame commands
    // Construction makes focusedPanel the panel the edit and screen actions reach and gives
    // every AppPanel the frame's setupChanged; destruction takes the panels' hooks back.
    void installPanelHooks();
    void removePanelHooks();

    bool m_titleUpdatePending = false;
    bool m_shownModified = false;
    // Posted by requestTitleUpdate, emitted on a later turn of the event loop.
    kelm::Signal<> m_titleRequest;
    std::shared_ptr<kelm::gui::wx::Notification> m_fullScreenNotification;
    wxWeakRef<actions::ActionConfigDialog> m_actionConfig;
};

// On the process-wide main frame; nothing without one.
void showStatusMessage(const kelm::String& text);
bool saveScreenPackageFromMainFrame(const std::shared_ptr<Setup>& content);
