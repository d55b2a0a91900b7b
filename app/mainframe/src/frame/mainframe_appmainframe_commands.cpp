#include "frame/mainframe_appmainframe.h"

#include "frame/mainframe_commanddecisions.h"
#include "panel/mainframe_apppanel.h"
#include "panel/mainframe_panelframe.h"
#include "services/mainframe_commandguard.h"
#include "services/mainframe_lockedsetupautosave.h"
#include "tab/mainframe_configuretab.h"
#include "transfer/mainframe_auditpage.h"
#include "transfer/mainframe_xmltransfer.h"

#include "options/automation_fileoptions.h"
#include "settings_appservices.h"
#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_postsignal.h"
#include "data/kelm_variant.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_auitoolbar.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/popups/kelm_gui_wx_notification.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_path.h"
#include "system/kelm_process.h"
#include "system/kelm_shell.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

#include <utility>

namespace {

namespace gui = kelm::gui::wx;
namespace msgbox = kelm::gui::wx::msgbox;

constexpr const wchar_t* HexCanIdsKey = L"app/hex_can_ids";
constexpr bool HexCanIdsDefault = true;
// Full screen keeps only the menu bar.
constexpr long FullScreenStyle = wxFULLSCREEN_NOTOOLBAR | wxFULLSCREEN_NOSTATUSBAR | wxFULLSCREEN_NOBORDER |
                                 wxFULLSCREEN_NOCAPTION;
static_assert(FullScreenStyle == 30);

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

// Every setup of the designer is a setup model; the title and the editor need its file.
const SetupModel* modelOf(const std::shared_ptr<Setup>& setup)
{
    return dynamic_cast<const SetupModel*>(setup.get());
}

} // namespace

// ---- Construction

void AppMainFrame::installPanelHooks()
{
    // Through the process-wide pointer: once this frame is gone no panel is current.
    actions::setCurrentPanelProvider([]() -> actions::AppPanelHooks* {
        const AppMainFrame* const frame = instance();
        return frame != nullptr ? frame->focusedPanel() : nullptr;
    });
    PanelFrameHooks hooks;
    hooks.setupChanged = &setupChanged;
    hooks.focusedPanel = [this] { return focusedPanel(); };
    hooks.updateActionStates = [this] { updateActionStates(); };
    setPanelFrameHooks(std::move(hooks));
}

void AppMainFrame::removePanelHooks()
{
    // Another frame's hooks stay: only this frame's signal may be forgotten.
    if (panelFrameHooks().setupChanged == &setupChanged)
        setPanelFrameHooks(PanelFrameHooks());
}

// ---- Title

void AppMainFrame::requestTitleUpdate()
{
    if (m_titleUpdatePending)
        return;
    m_titleUpdatePending = true;
    kelm::postSignal(m_titleRequest);
}

void AppMainFrame::updateTitle()
{
    m_titleUpdatePending = false;
    const SetupModel* const model = modelOf(m_setup);
    const bool modified = model != nullptr && model->isModified();
    m_shownModified = modified;
    const kelm::String title = mainframe::windowTitle(m_setup != nullptr, model != nullptr ? model->fileName() : kelm::String(),
                                                      modified, applicationDisplayName());
    if (GetTitle() != title)
        SetTitle(title);
}

void AppMainFrame::refreshFrame()
{
    requestTitleUpdate();
    Refresh();
    Update();
}

// ---- Recent files, saves, history

void AppMainFrame::addRecentFile(const kelm::String& path)
{
    if ((automation::currentFileOptions() & automation::updateRecentFiles) == 0)
        return;
    RecentFileList::instance().add(path);
    updateRecentFilesMenu(true);
}

void AppMainFrame::onSetupSaved(std::shared_ptr<Setup> setup)
{
    if (const SetupModel* const model = modelOf(setup)) {
        const kelm::String path = model->filePath();
        addRecentFile(path);
        autoSaveLockedSetupAfterSave(path);
    }
    refreshFrame();
}

void AppMainFrame::onCommandHistoryChanged(int position)
{
    gui::setActionEnabled(m_actions->undo, position > 0);
    gui::setActionEnabled(m_actions->redo, kelm::CommandHistory::instance().canRedo());
    refreshActions();
    requestTitleUpdate();
}

void AppMainFrame::onUndo()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onUndo");
    const wxWindowUpdateLocker frozen(this);
    kelm::CommandHistory::instance().undo();
}

void AppMainFrame::onRedo()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onRedo");
    const wxWindowUpdateLocker frozen(this);
    kelm::CommandHistory::instance().redo();
}

void AppMainFrame::onValueAdjustBegin()
{
    if (m_setup)
        m_setup->beginValueAdjust();
}

void AppMainFrame::onValueAdjustEnd()
{
    if (m_setup)
        m_setup->endValueAdjust();
}

// ---- View

void AppMainFrame::toggleLockLayout(bool checked, gui::ActionEventArgs& /*args*/)
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::toggleLockLayout");
    // The lock itself is the action's checked state, which the editors read.
    gui::setActionLabel(m_actions->lockLayout, checked ? L"Unlock Layout" : L"Lock Layout");
}

void AppMainFrame::setFullScreen(bool on)
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::setFullScreen: ", on ? 1 : 0);
    ShowFullScreen(on, FullScreenStyle);
    if (m_toolBar != nullptr) {
        wxSizer* const sizer = GetSizer();
        if (sizer == nullptr || !sizer->Show(m_toolBar, !on, true))
            m_toolBar->Show(!on);
    }
    Layout();
    if (!on) {
        if (const auto notification = std::exchange(m_fullScreenNotification, nullptr))
            notification->close();
        return;
    }
    if (msgbox::messageBoxSuppression() > 0 || m_fullScreenNotification)
        return;
    m_fullScreenNotification =
        gui::Notification::info(mainframe::fullScreenNotice(gui::actionAcceleratorText(m_actions->toggleFullscreen)));
}

void AppMainFrame::toggleFullScreen()
{
    setFullScreen(!IsFullScreen());
}

void AppMainFrame::onToggleFullscreen()
{
    toggleFullScreen();
}

// ---- Hexadecimal CAN identifiers

bool AppMainFrame::hexCanIds() const
{
    return mainFrameHexCanIds();
}

void AppMainFrame::setHexCanIds(bool hex)
{
    if (hex == hexCanIds())
        return;
    UserSettings::instance().setValue(HexCanIdsKey, kelm::Variant(hex));
    // Checking the action runs its handler, which finds the setting stored already.
    gui::setActionChecked(m_actions->hexCanIDs, hex);
    // Every window hears it before this returns: the CAN views show the new form at once.
    gui::SettingsChangedEvent::broadcast();
}

// A setting: readable without a main frame.
bool AppMainFrame::mainFrameHexCanIds()
{
    return UserSettings::instance().value(HexCanIdsKey, kelm::Variant(HexCanIdsDefault)).toBool();
}

void AppMainFrame::setMainFrameHexCanIds(bool hex)
{
    if (AppMainFrame* const frame = instance())
        frame->setHexCanIds(hex);
}

void AppMainFrame::onHexCanIds()
{
    setHexCanIds((m_actions->hexCanIDs.flags & gui::Action::Checked) != 0);
}

// ---- Theme

void AppMainFrame::toggleDarkTheme()
{
    const kelm::String question =
        kelm::translate(L"Changing the theme will require restarting %0\n\nContinue?").arg(applicationDisplayName());
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(question);
        return;
    }
    if (msgbox::AppMessageBox(question, wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;
    gui::App* const app = gui::App::instance();
    const bool dark = app != nullptr && app->theme() != 0;
    setDarkTheme(!dark);
    // Closes the top window; when that is not vetoed the program starts again as it exits.
    if (app != nullptr)
        app->requestRestart();
}

void AppMainFrame::onDarkTheme(bool /*checked*/, gui::ActionEventArgs& /*args*/)
{
    toggleDarkTheme();
}

// ---- Help, quitting

void AppMainFrame::onHelp()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onHelp");
    showHelp();
}

bool AppMainFrame::showHelp()
{
    const kelm::String path = findHelpFile();
    if (path.empty()) {
        msgbox::showErrorBox(mainframe::helpFileMissingText(kelm::DefaultFolder()), this);
        return false;
    }
    return kelm::OpenWithShell(path);
}

// The executable's folder is the installation folder here: one place to look.
kelm::String AppMainFrame::findHelpFile() const
{
    return mainframe::helpFileIn(kelm::DefaultFolder());
}

// Through the close event, so the frame's close handling runs.
void AppMainFrame::onQuit()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onQuit");
    m_quitting = true;
    Close(true);
}

void AppMainFrame::onRecentFile(bool /*checked*/, gui::ActionEventArgs& args)
{
    onRecentFileIndex(m_actions->recentFileIndex(args.action));
}

void AppMainFrame::onRecentFileIndex(int index)
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onRecentFile");
    if (index < 0 || index >= static_cast<int>(actions::ActionRegistry::RecentFileCount))
        return;
    const kelm::String path = recentFile(index);
    if (!path.empty())
        openSetupFile(path);
}

// ---- Forwarders

void AppMainFrame::setStatusText(const kelm::String& text)
{
    if (wxStatusBar* const bar = GetStatusBar())
        bar->SetStatusText(text, 0);
}

void AppMainFrame::onArchiveWarning(const kelm::String& text)
{
    logLine(kelm::logging::Level::Warning, "AppMainFrame::onArchiveWarning: ", text);
}

// The configure tab holds the pages that show items; until it exists no item can be shown.
bool AppMainFrame::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    if (!m_setup || !item || !item->isAttached() || !m_configureTab)
        return false;
    return m_configureTab->showSetupItem(item);
}

bool AppMainFrame::showChannelItem(const kelm::RCPtr<SetupItem>& item)
{
    if (!m_setup || !m_configureTab)
        return false;
    return m_configureTab->showChannelItem(item);
}

void AppMainFrame::showEventsPage()
{
    if (m_configureTab)
        m_configureTab->showEventsPage();
}

// ---- Storage-file editor

void AppMainFrame::editInTqh()
{
    const SetupModel* model = modelOf(m_setup);
    if (model == nullptr)
        return;
    // Looked for first: without the editor there is nothing to save the setup for.
    const kelm::String tool = mainframe::tqhToolIn(kelm::DefaultFolder());
    if (tool.empty())
        return;
    // The editor reads the file: what it gets must be what the user sees.
    if (model->isModified() || !model->hasFile()) {
        if (!saveSetupAs())
            return;
        model = modelOf(m_setup);
        if (model == nullptr || !model->hasFile())
            return;
    }
    // The path is one argument of its own; nothing goes through a shell.
    kelm::startDetached(tool, {model->filePath()});
}

// The handler of the menu: a tool that will not start is told, not left to end the program.
void AppMainFrame::onEditObsidia()
{
    try {
        editInTqh();
    } catch (const kelm::Exception& e) {
        msgbox::showErrorBox(e.message(), this);
    }
}

// ---- XML transfer, audit

void AppMainFrame::exportSetupXml()
{
    const SetupModel* const model = modelOf(m_setup);
    mainframe::exportSetupXml({this, GetTitle(), m_setup, model != nullptr ? model->filePath() : kelm::String(), {}, {}});
}

void AppMainFrame::importSetupXml()
{
    mainframe::importSetupXml({this, GetTitle(), m_setup, {}, [this] { return checkAndPromptSaveSetup(); },
                               [this](const std::shared_ptr<Setup>& setup) { setSetup(setup); }});
}

// The page's folder or file may fail to be made: that is told, not left to the event loop.
void AppMainFrame::writeAuditReport()
{
    if (!m_setup)
        return;
    const SetupModel* const model = modelOf(m_setup);
    const kelm::String path = model != nullptr ? model->filePath() : kelm::String();
    mainframe::runCommandReportingErrors(
        [&] {
            mainframe::writeAuditReport(m_setup.get(), path);
            return true;
        },
        this);
}

// ---- Focus

AppPanel* AppMainFrame::focusedPanel() const
{
    wxWindow* const focus = wxWindow::FindFocus();
    bool inFrame = false;
    for (const wxWindow* window = focus; window != nullptr && !inFrame; window = window->GetParent())
        inFrame = window == this;
    if (AppPanel* const panel = inFrame ? nearestAppPanel(focus) : nullptr)
        return panel;
    return m_configureTab ? m_configureTab->currentPagePanel() : nullptr;
}
