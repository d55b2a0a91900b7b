#include "frame/mainframe_appmainframe.h"

#include "dialogs/mainframe_aboutbox.h"
#include "frame/mainframe_appdroptarget.h"
#include "frame/mainframe_framedecisions.h"
#include "ipc/mainframe_demosetup.h"
#include "ipc/mainframe_openfileserver.h"
#include "menus/mainframe_toolbarart.h"
#include "services/mainframe_lockedsetupautosave.h"
#include "statusbar/mainframe_attacheddisplaypanel.h"
#include "statusbar/mainframe_statusbar.h"
#include "tab/mainframe_configuretab.h"
#include "usertask/mainframe_usertaskdelegate.h"
#include "workspace/mainframe_windowarchive.h"

#include "dialogs/actions_actionconfigdialog.h"
#include "schemes/actions_userfile.h"

#include "main/docking_maindockpanel.h"

#include "filebrowser_favourites.h"

#include "settings_appservices.h"
#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "controller/display_drivercontroller.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_cachecontextdefault.h"
#include "data/kelm_variant.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/buttons/kelm_gui_wx_auitoolbar.h"
#include "gui/edits/kelm_gui_wx_dragvalue.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/popups/kelm_gui_wx_notification.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/app/kelm_gui_wx_splash.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileio.h"
#include "system/kelm_path.h"
#include "system/kelm_shutdownchecker.h"

#include <wx/display.h>
#include <wx/event.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textwrapper.h>
#include <wx/utils.h>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

using kelm::String;
namespace msgbox = kelm::gui::wx::msgbox;

namespace {

// The toolkit's frame style, and every key for the frame (wxWANTS_CHARS).
constexpr long FrameStyle = wxDEFAULT_FRAME_STYLE | wxWANTS_CHARS;
static_assert(FrameStyle == 0x20441E40);
constexpr const wchar_t* WindowName = L"KelmScreenMill";
// The frame's icon, reported under the name the program's resources give it.
constexpr const char* FrameIconName = "kelm_logo_150.png";
// The configure tab answers the frame's own help entry (its id ends with a tab character).
constexpr const char* ConfigureTabHelpId = "AppMainFrame/main\t";
constexpr const char* FrameIconResource = "IDI_MAIN";
constexpr int EmptyMenuIconSize = 16;

// The toolkit's theme colours by their system numbers.
constexpr int AppWorkspaceColour = wxSYS_COLOUR_APPWORKSPACE;   // 12
constexpr int ButtonFaceColour = wxSYS_COLOUR_BTNFACE;          // 15
constexpr int ButtonTextColour = wxSYS_COLOUR_BTNTEXT;          // 18

AppMainFrame* g_mainFrame = nullptr;

mainframe::RunningLoops& runningLoops()
{
    static mainframe::RunningLoops loops;
    return loops;
}

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

bool isModified(const Setup* setup)
{
    const auto* const model = dynamic_cast<const SetupModel*>(setup);
    return model != nullptr && model->isModified();
}

std::uint16_t firstOfferedType(bool helpGeneration)
{
    const std::vector<int>& offered = offeredDisplayTypes(helpGeneration);
    return offered.empty() ? 0 : static_cast<std::uint16_t>(offered.front());
}

// The first line of an unreadable file is empty like that of an empty one: neither names a
// setup.
// Word-wrapped lines joined by line feeds, as a command link's note takes them.
class NoteWrapper : public wxTextWrapper
{
public:
    String wrap(wxWindow* window, const String& text, int width)
    {
        m_text.clear();
        Wrap(window, text, width);
        return m_text;
    }

protected:
    void OnOutputLine(const wxString& line) override { m_text += line; }
    void OnNewLine() override { m_text += L'\n'; }

private:
    String m_text;
};

// The last setup's path in the command link breaks at its spaces, at four and a half average
// characters.
constexpr int LastSetupNoteWidthPercent = 450;

String demoSetupLineOf(const String& file)
{
    if (!kelm::PathExists(file) || kelm::IsDirectory(file))
        return {};
    return mainframe::demoSetupLine(kelm::ReadFileBytes(file));
}

} // namespace

class AppMainFrame::CloseHold
{
public:
    explicit CloseHold(AppMainFrame& frame) : m_frame(&frame) { ++frame.m_closeHolds; }
    CloseHold(const CloseHold&) = delete;
    CloseHold& operator=(const CloseHold&) = delete;
    ~CloseHold()
    {
        AppMainFrame* const frame = m_frame.get();
        if (frame == nullptr || --frame->m_closeHolds > 0 || !std::exchange(frame->m_closeWhenFree, false))
            return;
        // At the next event pass: the frame's own caller finishes with it first.
        frame->CallAfter([frame] { frame->Close(false); });
    }

private:
    kelm::GuardedPtr<AppMainFrame> m_frame;
};

AppMainFrame::AppMainFrame()
    : Frame(nullptr, applicationDisplayName(), wxSize(DefaultWidth, DefaultHeight), FrameStyle, WindowName)
{
    const CloseHold hold(*this);
    Bind(wxEVT_CLOSE_WINDOW, &AppMainFrame::onClose, this);
    Bind(kelm::gui::wx::settingsChangedEventType, &AppMainFrame::onSettingsChanged, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { onAbout(); }, wxID_ABOUT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { showHelp(); }, wxID_HELP_CONTENTS);

    // The signals are members, ready before the body.
    kelm::gui::wx::NotificationController::instance().setMainWindow(this);
    // The toolkit owns the drop target from here on.
    SetDropTarget(new AppDropTarget(this));
    SetBackgroundColour(kelm::gui::wx::systemColour(AppWorkspaceColour));
    logLine(kelm::logging::Level::Info, "AppMainFrame::AppMainFrame()");
    // Drive AutoPlay is a question no Linux desktop asks: nothing to register.
    createCacheContext();
    m_titleRequest.connect(this, &AppMainFrame::updateTitle);
    m_actions = std::make_unique<actions::ActionRegistry>(*this, *this);
    m_userTaskDelegate = std::make_unique<DefaultUserTaskDelegate>();
    m_userTaskDelegate->setupSaved.connect(this, &AppMainFrame::onSetupSaved);
    Bind(wxEVT_UPDATE_UI, &AppMainFrame::onUpdateUI, this, GetId());
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE | wxWS_EX_PROCESS_UI_UPDATES);
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    {
        const wxBitmap bitmap = kelm::gui::wx::findPngIcon(FrameIconName, FrameIconResource).bitmapForWindow(this);
        wxIconBundle icons;
        if (bitmap.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(bitmap);
            icons.AddIcon(icon);
        }
        SetIcons(icons);
    }

    g_mainFrame = this;
    installPanelHooks();
    // The docked panels of the workspace file are read and written through the frame's form.
    mainframe::installWindowArchive();
    // A throw from here on must not leave the process-wide pointer on a frame never built.
    try {
        auto* const dockPanel = new docking::MainDockPanelDocking(this);   // the frame's child
        dockPanel->SetBackgroundColour(kelm::gui::wx::systemColour(ButtonFaceColour));
        m_dockPanel = dockPanel;

        m_toolBar = new kelm::gui::wx::AuiToolBar(this);   // the frame's child
        m_toolBar->SetArtProvider(new CustomToolBarArt);   // the tool bar owns its art
        m_toolBar->SetBackgroundColour(kelm::gui::wx::systemColour(ButtonFaceColour));
        m_toolBar->SetForegroundColour(kelm::gui::wx::systemColour(ButtonTextColour));
        buildToolBar();
        buildMenuBar();

        auto* const sizer = new wxBoxSizer(wxVERTICAL);   // the frame owns its sizer
        sizer->Add(m_toolBar, 0, wxEXPAND);
        sizer->Add(dockPanel, 1, wxEXPAND);
        SetSizer(sizer);

        auto* const statusBar = new StatusBar(this);   // the frame's child
        m_statusBar = statusBar;
        SetStatusBar(statusBar);
        m_configureTab = new ConfigureTab(this, dockPanel);   // the frame's child, docked
        // The display link, asking the delegate made above; the status bar follows the
        // display it finds.
        m_driverController = std::make_unique<Display::DriverController>(
            this, *m_userTaskDelegate,
            [](const kelm::String& path) { return lockedSetupService().requestForProgramming(path); });
        statusBar->attachedDisplay()->followDeviceModel(&m_driverController->deviceModel());
        setStatusText(L"Ready");
        placeInitially();
        requestTitleUpdate();
        setupDefaultWorkspace();
        Layout();
        logLine(kelm::logging::Level::Info, "AppMainFrame::AppMainFrame():loadSettings");
        loadSettings();

        kelm::gui::wx::setActionEnabled(m_actions->undo, false);
        kelm::gui::wx::setActionEnabled(m_actions->redo, false);
        kelm::CommandHistory& history = kelm::CommandHistory::instance();
        m_commandHistoryConnection = history.positionChanged.connect(this, [this](const kelm::ModelSelection&) {
            onCommandHistoryChanged(static_cast<int>(kelm::CommandHistory::instance().undoPosition()));
        });
        refreshActions();
        // Sizes the tool-tip window for the longest tip a frame shows before any tip is due.
        SetToolTip(String(47, L'8') + L"\n");
        SetToolTip(String());

        logLine(kelm::logging::Level::Info, "AppMainFrame::AppMainFrame():CreateIPCFrame");
        startOpenFileServer();
        // The animation timer is held since the cache context took its ticks.
        m_valueDragStartedConnection = kelm::gui::wx::dragStarted().connect(this, &AppMainFrame::onValueAdjustBegin);
        m_valueDragEndedConnection = kelm::gui::wx::dragFinished().connect(this, &AppMainFrame::onValueAdjustEnd);
        kelm::gui::wx::AssignHelpId(ConfigureTabHelpId, m_configureTab.get());
    } catch (...) {
        removePanelHooks();
        g_mainFrame = nullptr;
        throw;
    }
    logLine(kelm::logging::Level::Info, "AppMainFrame ctor finished");
}

AppMainFrame::~AppMainFrame()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::~AppMainFrame");
    removePanelHooks();
    destroySplash();
    stopOpenFileServer();

    releaseAnimTimer();
    shutDownDockPanel();
    unbindToolBar();
    kelm::gui::wx::ActionHandler::instance().removeHandler(this);
    // The modeless dialogs of the frame's commands are its children, destroyed with them.

    releaseDriverController();
    logLine(kelm::logging::Level::Info, "AppMainFrame::~AppMainFrame: DestroyChildren");
    DestroyChildren();
    releaseSetup();
    m_actions.reset();
    kelm::gui::wx::ActionHandler::instance().removeHandler(this);
    m_commandHistoryConnection.disconnect();
    m_valueDragStartedConnection.disconnect();
    m_valueDragEndedConnection.disconnect();

    try {
        kelm::ShutdownChecker::SetShutdownOK(true);
    } catch (const std::exception& e) {
        logLine(kelm::logging::Level::Error, "AppMainFrame::~AppMainFrame: ", e.what());
    }
    logLine(kelm::logging::Level::Info, "AppMainFrame::~AppMainFrame: SetShutdownOK");
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

AppMainFrame* AppMainFrame::instance() noexcept
{
    return g_mainFrame;
}

void AppMainFrame::createCacheContext()
{
    // The cache delivers its results at the shared animation clock's ticks.
    m_animTimer = kelm::gui::wx::AnimTimer::shared();
    try {
        m_cacheContext = std::make_unique<kelm::CacheContextDefault>(m_animTimer->tick);
        kelm::CacheContext::setCurrent(m_cacheContext.get());
    } catch (const kelm::Exception& e) {
        // Pictures are then made afresh each time; the designer works on.
        logLine(kelm::logging::Level::Warning, "AppMainFrame: no cache: ", e.message());
    }
}

void AppMainFrame::placeInitially()
{
    const wxRect rect = mainframe::initialPlacement(wxDisplay().GetClientArea());
    SetSize(rect.GetSize());
    SetPosition(rect.GetPosition());
    SetMinSize(wxSize(mainframe::MinimumFrameWidth, mainframe::MinimumFrameHeight));
}

void AppMainFrame::setStartOptions(StartOptions options)
{
    m_startOptions = std::move(options);
}

bool AppMainFrame::startupStopped(const kelm::GuardedPtr<AppMainFrame>& self)
{
    // The frame may have been destroyed at an idle pass of a box's own loop: only self is
    // looked at until it says the frame is there.
    const AppMainFrame* const frame = self.get();
    return frame == nullptr || frame->closedForGood() || frame->m_quitting;
}

void AppMainFrame::startup()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::startup");
    // Every event pass from here may close the frame (a close asked for while it was built
    // comes at the first, the session's end may come while any box is up): each step after
    // one looks whether the frame still lives, and start-up stops quietly when it does not.
    const kelm::GuardedPtr<AppMainFrame> self(this);
    if (startupStopped(self))
        return;
    Refresh(true);
    wxSafeYield(this, false);
    if (startupStopped(self))
        return;
    Update();
    logLine(kelm::logging::Level::Info, "AppMainFrame::startup (2)");

    m_startedWithFiles = !m_startOptions.arguments.empty();
    {
        const wxBusyCursor busy;
        try {
            loadRecentFiles();
            updateRecentFilesMenu(false);
            actions::loadUserActions(*m_actions);
            loadWorkspace();
            if (startupStopped(self))
                return;

            if (m_startedWithFiles) {
                dropFiles(0, 0, {m_startOptions.arguments.front()});
                if (startupStopped(self))
                    return;
            }

            if (!m_startOptions.startedByAutomation) {
                const String title = kelm::translate(L"Select Display Setup");
                if (!kelm::ShutdownChecker::lastShutdownWasOK()) {
                    startupChoiceDialog(
                        title, kelm::translate(L"It looks like %0 did not shut down correctly last time it was used")
                                   .arg(applicationDisplayName()));
                    if (startupStopped(self))
                        return;
                } else {
                    const bool firstRun = RecentFileList::instance().count() == 0;
                    const bool demoOpened = firstRun && openDemoSetup();
                    if (startupStopped(self))
                        return;
                    if (!firstRun || !demoOpened) {
                        const bool openLast =
                            UserSettings::instance().value(L"open_last_file_at_startup", kelm::Variant(true)).toBool();
                        if (!m_setup) {
                            if (openLast)
                                openLastSetup();
                            else
                                startupChoiceDialog(title, kelm::translate(L"Select from the following options"));
                            if (startupStopped(self))
                                return;
                        }
                    }
                }
            }
        } catch (const kelm::Exception& e) {
            if (startupStopped(self))
                return;
            msgbox::showWarningBox(kelm::translate(L"An error occured during startup:\n%1").arg(e.message()), wxOK,
                                   this);
        }
    }
    if (startupStopped(self))
        return;
    if (!m_setup && !m_startOptions.startedByAutomation) {
        newSetup(displayTypeForNew());
        if (startupStopped(self))
            return;
    }
    m_startupDone = true;
    if (m_configureTab)
        m_configureTab->showScreensPage();
}

bool AppMainFrame::openDemoSetup()
{
    const String file = kelm::JoinPath(kelm::AppDataFolder(), mainframe::DemoSetupFileName);
    const String path =
        mainframe::demoSetupPath(demoSetupLineOf(file), kelm::DocumentsPath(mainframe::DemoSetupsFolderName, false));
    if (path.empty() || !kelm::PathExists(path))
        return false;
    return openSetupFile(path);
}

void AppMainFrame::startupChoiceDialog(const String& title, const String& message)
{
    if (startupStopped(kelm::GuardedPtr<AppMainFrame>(this)))
        return;
    destroySplash();
    if (msgbox::messageBoxSuppression() > 0) {
        if (!openLastSetup())
            newSetup(firstOfferedType(m_startOptions.helpGeneration));
        return;
    }

    const std::vector<mainframe::StartupChoice> choices = mainframe::startupChoices(
        lastSetupPath(), offeredDisplayTypes(m_startOptions.helpGeneration).size(), applicationDisplayName());
    kelm::gui::wx::TaskDialog::Config config;
    config.title = title;
    config.mainInstruction = message;
    config.footer = false;
    for (const mainframe::StartupChoice& choice : choices) {
        kelm::gui::wx::TaskDialog::Button button;
        button.id = choice.id;
        button.label = choice.label;
        button.note = choice.id == mainframe::LoadLastSetupChoice
                          ? NoteWrapper().wrap(this, choice.note, GetCharWidth() * LastSetupNoteWidthPercent / 100)
                          : choice.note;
        button.icon = kelm::gui::wx::findIcon(choice.iconName);
        config.commandLinks.push_back(std::move(button));
    }

    const kelm::GuardedPtr<AppMainFrame> self(this);
    for (;;) {
        // A frame closed meanwhile (the session's end while a box was up) gets no new box, and
        // the answer of one it had up is no longer acted on.
        if (startupStopped(self))
            return;
        int answer = wxID_CANCEL;
        {
            const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(this, config));
            answer = kelm::gui::wx::presentModal(*dialog);
            if (dialog)
                dialog->Destroy();
        }
        if (startupStopped(self))
            return;
        bool done = false;
        switch (mainframe::startupActionFor(answer)) {
        case mainframe::StartupAction::LoadLastSetup:
            done = openLastSetup();
            break;
        case mainframe::StartupAction::OpenSetup:
            done = openSetup();
            break;
        case mainframe::StartupAction::Quit:
            onQuit();
            done = true;
            break;
        case mainframe::StartupAction::NewSetupDialog:
            done = newSetupDialog();
            break;
        }
        if (done || !self)
            return;
    }
}

void AppMainFrame::onActionConfig()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onActionConfig");
    // A dialog that ended waits for its destruction at idle time: a new one takes its place.
    actions::ActionConfigDialog* dialog = m_actionConfig.get();
    if (dialog == nullptr || dialog->IsBeingDeleted() || dialog->hasEnded()) {
        dialog = new actions::ActionConfigDialog(this, *m_actions);   // the frame's child
        m_actionConfig = dialog;
    }
    dialog->Show();
    dialog->Raise();
}

void AppMainFrame::attachSplash(kelm::gui::wx::SplashFrame* splash)
{
    m_splash = splash;
    if (splash != nullptr)
        splash->closed.connect(this, &AppMainFrame::onSplashDestroyed);
}

void AppMainFrame::onSplashDestroyed()
{
    m_splash.reset();
}

void AppMainFrame::destroySplash()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::destroySplash");
    if (g_mainFrame == nullptr)
        return;
    if (kelm::gui::wx::SplashFrame* const splash = m_splash.get())
        splash->close();
}

bool AppMainFrame::closedForGood() const
{
    // Once its close went through, the frame has let go of its setup, its actions and its tabs
    // and waits for the next idle to be destroyed: a drop or request posted meanwhile has
    // nothing to open into and no window to bring forward.
    return IsBeingDeleted() || (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(const_cast<AppMainFrame*>(this)));
}

void AppMainFrame::dropFiles(int /*x*/, int /*y*/, const std::vector<String>& paths)
{
    if (closedForGood())
        return;
    const mainframe::DropRoute route = mainframe::routeDrop(paths, nestingDepth(), kelm::resolveShortcutPath);
    if (route.action == mainframe::DropAction::None)
        return;
    Raise();
    switch (route.action) {
    case mainframe::DropAction::OpenSetup:
        openSetupFile(route.path);
        break;
    case mainframe::DropAction::ImportCanDatabase:
        importCanDatabaseFile(route.path);
        break;
    case mainframe::DropAction::ImportScreenPackage:
        importScreenPackage(route.path);
        break;
    case mainframe::DropAction::Refuse:
        msgbox::showWarningBox(mainframe::dropRefusalText(route.extension, applicationDisplayName()), wxOK, this);
        break;
    case mainframe::DropAction::Ignore:
    case mainframe::DropAction::None:
        break;
    }
}

void AppMainFrame::importCanDatabaseFile(const String& /*path*/)
{
    // The CAN page that imports the database comes with the CAN configuration.
}

void AppMainFrame::onClose(wxCloseEvent& event)
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onClose");
    if (m_closeHolds > 0 && event.CanVeto()) {
        event.Veto();
        m_closeWhenFree = true;
        return;
    }
    if (!checkAndPromptSaveSetup()) {
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // The default handling destroys the frame; the last top window gone ends the main loop.
    event.Skip();
    const wxBusyCursor busy;
    releaseAnimTimer();
    saveWorkspace();
    saveSettings();
    shutDownDockPanel();
    unbindToolBar();
    kelm::gui::wx::ActionHandler::instance().removeHandler(this);
    releaseDriverController();
    logLine(kelm::logging::Level::Info, "AppMainFrame::onClose DestroyChildren");
    DestroyChildren();
    releaseSetup();
    m_actions.reset();
}

void AppMainFrame::releaseSetup()
{
    // A setup held elsewhere beyond the frame must not keep calling a frame that is gone.
    if (m_setup)
        m_setup->removeUpdateListener(this);
    m_setup.reset();
}

void AppMainFrame::releaseDriverController()
{
    if (!m_driverController)
        return;
    // The display dialogs work on the controller until their last destructor: they go first,
    // at once, the closed ones still waiting for idle time among them.
    destroyDisplayDialogs();
    if (StatusBar* const bar = m_statusBar.get())
        bar->attachedDisplay()->followDeviceModel(nullptr);
    m_driverController.reset();
}

void AppMainFrame::releaseAnimTimer()
{
    // Other holders keep the shared clock running; the frame only lets go of it.
    m_animTimer = kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer>();
}

void AppMainFrame::shutDownDockPanel()
{
    if (docking::MainDockPanelDocking* const dockPanel = m_dockPanel.get())
        dockPanel->clear();
    m_dockPanel = nullptr;
}

void AppMainFrame::unbindToolBar()
{
    if (m_toolBar != nullptr)
        kelm::gui::wx::ActionHandler::instance().unbind(m_toolBar);
    m_toolBar = nullptr;
}

void AppMainFrame::onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event)
{
    event.Skip();
    refreshActions();
}

int AppMainFrame::nestingDepth() noexcept
{
    return runningLoops().depth();
}

void AppMainFrame::enterEventLoop(const void* loop)
{
    runningLoops().entered(loop);
}

void AppMainFrame::leaveEventLoop(const void* loop)
{
    runningLoops().left(loop);
}

std::uint16_t AppMainFrame::currentDisplayType() const
{
    return m_setup ? m_setup->displayDefinition().displayTypeId : std::uint16_t{0};
}

std::uint16_t AppMainFrame::displayTypeForNew() const
{
    const std::uint16_t current = currentDisplayType();
    return current != 0 ? current : firstOfferedType(m_startOptions.helpGeneration);
}

const wxBitmap& AppMainFrame::emptyMenuIcon()
{
    static const wxBitmap icon = [] {
        wxImage image(EmptyMenuIconSize, EmptyMenuIconSize);
        image.Clear(0);
        image.InitAlpha();
        std::fill_n(image.GetAlpha(), EmptyMenuIconSize * EmptyMenuIconSize, static_cast<unsigned char>(0));
        return wxBitmap(image, 32);
    }();
    return icon;
}

void AppMainFrame::onAbout()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onAbout");
    const wxWeakRef<AboutBox> box(new AboutBox(this));
    kelm::gui::wx::presentModal(*box);
    if (box)
        box->Destroy();
}

void AppMainFrame::onUpdateUI(wxUpdateUIEvent& /*event*/)
{
    // The close handler has let go of the actions while the frame waits for its destruction.
    if (!m_actions)
        return;
    updateActionStates();
    if (isModified(m_setup.get()) != m_shownModified)
        requestTitleUpdate();
}

void showStatusMessage(const String& text)
{
    AppMainFrame* const frame = AppMainFrame::instance();
    wxStatusBar* const bar = frame != nullptr ? frame->GetStatusBar() : nullptr;
    if (bar == nullptr)
        return;
    bar->SetStatusText(text, 0);
    bar->Refresh(true);
    bar->Update();
}

bool saveScreenPackageFromMainFrame(const std::shared_ptr<Setup>& content)
{
    AppMainFrame* frame = AppMainFrame::instance();
    return frame != nullptr && frame->saveScreenPackage(content);
}
