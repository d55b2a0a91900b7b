/*
 * Carries the current setup through opening, creating, saving and replacing. Opening and creating
 * first pass doCloseSetup, which may prompt to save; if it answers false, the current setup stays.
 * A new model then goes to setSetup, the one place here that changes m_setup and tells the tabs,
 * the driver controller and the status bar. Saves run through the user task delegate under the
 * command guard and return true only when the delegate proceeds.
 */
#include "frame/mainframe_appmainframe.h"

#include "checks/mainframe_setupcheckframe.h"
#include "frame/mainframe_setupdecisions.h"
#include "services/mainframe_commandguard.h"
#include "services/mainframe_promptchoice.h"
#include "statusbar/mainframe_statusbar.h"
#include "tab/mainframe_configuretab.h"
#include "tasks/display_usertask.h"
#include "usertask/mainframe_usertaskdelegate.h"

#include "controller/display_drivercontroller.h"

#include "dialogs/mainframe_newsetupdialog.h"

#include "filebrowser_browserules.h"
#include "filebrowser_browsesetupdialog.h"
#include "main/docking_maindockpanel.h"
#include "options/automation_fileoptions.h"
#include "settings_appservices.h"
#include "status/setupcheck_statuspanel.h"
#include "view/setupcheck_setupcheckview.h"

#include "catalogue/setup_displaytypes.h"
#include "document/setup_checkmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include <wx/utils.h>
#include <wx/weakref.h>

#include <functional>

// promptSaveSetup hands its options to savePromptChoices as a plain int, so the flags must have
// the same values on both sides.
static_assert(AppMainFrame::OfferDiscard == mainframe::SavePromptOfferDiscard);
static_assert(AppMainFrame::OfferSkip == mainframe::SavePromptOfferSkip);

namespace {

using kelm::gui::wx::msgbox::showErrorBox;

template <typename... Args>
void logInfo(const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Info, args...);
}

// Null both for no setup and for a setup of another class; the callers then find nothing to save.
SetupModel* modelOf(const std::shared_ptr<Setup>& setup)
{
    return dynamic_cast<SetupModel*>(setup.get());
}

// One save command: the request named after the command, the delegate's answer under the
// command guard; saved exactly when the delegate proceeded.
bool saveThroughDelegate(AppMainFrame& frame, const wchar_t* name, const std::shared_ptr<Setup>& setup,
                         const std::function<UserTaskAnswer(UserTaskDelegate&, const UserTaskContext&)>& save)
{
    // The context is built inside the guarded call, so a failure there is handled like a failure
    // of the save itself.
    return mainframe::runCommandReportingErrors(
        [&] {
            const UserTaskContext context(&frame, kelm::translate(name), setup);
            return save(frame.userTaskDelegate(), context) == UserTaskAnswer::Proceed;
        },
        &frame);
}

} // namespace

bool AppMainFrame::openSetup()
{
    logInfo("AppMainFrame::openSetup");
    namespace gui = kelm::gui::wx;
    // The frame is the dialog's parent and can take it down during the modal loop. The weak
    // reference then reads null, and the command ends without touching the dialog.
    const wxWeakRef<gui::BrowseSetupDialog> dialog(
        new gui::BrowseSetupDialog(this, kelm::translate(L"Open Setup"), kelm::BrowseMode::OpenSetup, kelm::String(), 0));
    const int id = gui::presentModal(*dialog);
    if (!dialog)
        return false;
    kelm::String chosen;
    if (id == wxID_OK) {
        setLastSetupFolder(dialog->currentFolder());
        // Settings that can't be saved are logged and do not stop the setup from opening.
        mainframe::runLoggingErrors("saveUserSettings", [] { saveUserSettings(); });
        chosen = dialog->selectedPath();
    }
    // Needed on Cancel as well as OK. The chosen path was copied out before, since the dialog must
    // not be read after this.
    dialog->Destroy();
    if (id != wxID_OK)
        return false;
    return openSetupFile(chosen);
}

bool AppMainFrame::openSetupFile(const kelm::String& path)
{
    if (path.empty())
        return false;
    // Tested before doCloseSetup, so a missing file does not first make the user answer the save
    // prompt.
    if (!kelm::PathExists(path)) {
        kelm::gui::wx::msgbox::showWarningBox(kelm::translate(L"Selected file does not exist"), wxOK, this);
        return false;
    }
    if (!doCloseSetup())
        return false;
    return openSetup_i(path);
}

// Neither checks the path nor prompts: the caller must have had true from doCloseSetup, or unsaved
// changes are lost without a question.
bool AppMainFrame::openSetup_i(const kelm::String& path)
{
    logInfo("AppMainFrame::openSetup_i: ", path);
    return mainframe::runCommandReportingErrors([&] { return openSetupOrThrow(path); }, this);
}

// Throws instead of reporting, so the caller chooses how the user hears of it: openSetup_i uses
// the command guard, onOpenFileRequest the message list.
bool AppMainFrame::openSetupOrThrow(const kelm::String& path)
{
    const wxBusyCursor busy;
    const std::shared_ptr<SetupModel> model = openSetupModel(path);
    // Loading and this check come before setSetup, so a file that fails either leaves the current
    // setup in place and does not enter the recent files.
    if (!mainframe::isEditableSetupKind(model->setupKind()))
        throw kelm::Exception(kelm::translate(L"\"%0\" is not an editable display setup.").arg(kelm::FileNameOf(path)));
    setSetup(model);
    addRecentFile(path);
    return true;
}

bool AppMainFrame::newSetup(std::uint16_t displayType)
{
    logInfo("AppMainFrame::newSetup");
    if (!doCloseSetup())
        return false;
    // Set after the prompt, so the user does not answer it under a busy cursor.
    const wxBusyCursor busy;
    setSetup(newSetupModel(displayType));
    return true;
}

bool AppMainFrame::newSetupDialog()
{
    logInfo("AppMainFrame::newSetupDialog");
    const std::vector<int>& offered = offeredDisplayTypes(false);
    // With a single type on offer there is nothing to choose, so the dialog is skipped.
    if (offered.size() == 1)
        return newSetup(static_cast<std::uint16_t>(offered.front()));

    const wxWeakRef<NewSetupDialog> dialog(new NewSetupDialog(this, kelm::translate(L"New Setup")));
    dialog->selectDisplayType(displayTypeForNew());
    const int id = kelm::gui::wx::presentModal(*dialog);
    // 0 stands for no choice: a dialog destroyed during its modal loop gives 0, and the test below
    // ends the command even if id was wxID_OK.
    const std::uint16_t chosen = dialog ? dialog->selectedDisplayType() : 0;
    if (dialog)
        dialog->Destroy();
    if (id != wxID_OK || chosen == 0)
        return false;
    return newSetup(chosen);
}

bool AppMainFrame::onMenuNewSetup()
{
    logInfo("AppMainFrame::onMenuNewSetup");
    return newSetupDialog();
}

// Closing puts a new setup in place of the old one rather than leaving the frame empty. newSetup
// does the prompting, and its false means the old setup is still current.
bool AppMainFrame::closeSetup()
{
    logInfo("AppMainFrame::closeSetup");
    // Taken before the prompt: the replacement keeps the display type of the setup it replaces.
    const std::uint16_t displayType = displayTypeForNew();
    return newSetup(displayType);
}

// Makes ready for a replacement but leaves m_setup set: the caller follows up with setSetup. If
// loading the next file fails in between, the old setup simply stays current. True also when there
// is no setup.
bool AppMainFrame::doCloseSetup()
{
    logInfo("AppMainFrame::doCloseSetup");
    if (!m_setup)
        return true;
    // The busy cursor follows the prompt rather than covering it.
    if (!checkAndPromptSaveSetup())
        return false;
    logInfo("AppMainFrame::doCloseSetup (1)");
    const wxBusyCursor busy;
    if (docking::MainDockPanelDocking* const panel = dockPanel())
        panel->prune();
    // The simulator page's running simulation is stopped here once it exists.
    destroyUnitPreferencesDialog();
    return true;
}

bool AppMainFrame::checkAndPromptSaveSetup()
{
    logInfo("AppMainFrame::checkAndPromptSaveSetup");
    const SetupModel* const model = modelOf(m_setup);
    if (model == nullptr || !model->isModified())
        return true;
    return promptSaveSetup(OfferDiscard);
}

// True means the caller may go on, whether or not anything was saved; false means it must stop and
// keep the setup.
bool AppMainFrame::promptSaveSetup(int options)
{
    logInfo("AppMainFrame::promptSaveSetup");
    // The current file options can settle the matter without a dialog, either way.
    switch (mainframe::savePromptStart(automation::currentFileOptions())) {
    case mainframe::SavePromptStart::GoOn:
        return true;
    case mainframe::SavePromptStart::Refuse:
        return false;
    case mainframe::SavePromptStart::Ask:
        break;
    }

    kelm::gui::wx::TaskDialog::Config config;
    config.title = kelm::translate(L"Save Changes?");
    config.mainInstruction = kelm::translate(L"The setup has unsaved modifications.");
    config.commandLinks = mainframe::taskButtonsOf(mainframe::savePromptChoices(options));
    kelm::gui::wx::addTaskButton(config.buttons, wxID_CANCEL, {});
    // Asked again until a save goes through or the user takes an answer that saves nothing.
    for (;;) {
        // Each round needs a new dialog, as the last one was destroyed after its answer.
        const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(this, config));
        const int id = kelm::gui::wx::presentModal(*dialog);
        if (dialog)
            dialog->Destroy();
        switch (mainframe::savePromptReply(id)) {
        case mainframe::SavePromptReply::SaveAs:
            if (saveSetupAs())
                return true;
            // Leaves the switch, not the loop. If the user picks Save As and then cancels it,
            // saveSetupAs returns false and the prompt comes up again; a Stop reply there returns
            // false, doCloseSetup returns false, and newSetup ends with the setup untouched.
            break;
        case mainframe::SavePromptReply::GoOn:
            return true;
        case mainframe::SavePromptReply::Stop:
            return false;
        }
    }
}

bool AppMainFrame::saveSetup()
{
    logInfo("AppMainFrame::saveSetup");
    return mainframe::runCommandReportingErrors(
        [&] {
            const SetupModel* const model = modelOf(m_setup);
            if (model == nullptr)
                return false;
            // Never saved, or it must be renamed: Save As.
            if (!model->hasFile())
                return saveSetupAs();
            return saveThroughDelegate(*this, L"Save Setup", m_setup,
                                       [](UserTaskDelegate& delegate, const UserTaskContext& context) {
                                           return delegate.saveSetup(context);
                                       });
        },
        this);
}

// Unlike saveSetup(), this does not ask whether the setup has a file, since the given path is the
// destination.
bool AppMainFrame::saveSetup(const kelm::String& path)
{
    logInfo("AppMainFrame::saveSetup: ", path);
    return saveThroughDelegate(*this, L"Save Setup", m_setup,
                               [&path](UserTaskDelegate& delegate, const UserTaskContext& context) {
                                   return delegate.saveSetupTo(context, path);
                               });
}

bool AppMainFrame::saveSetupAs()
{
    logInfo("AppMainFrame::saveSetupAs");
    return saveThroughDelegate(*this, L"Save Setup As", m_setup,
                               [](UserTaskDelegate& delegate, const UserTaskContext& context) {
                                   return delegate.saveSetupAs(context);
                               });
}

bool AppMainFrame::saveSetupNewVersion()
{
    logInfo("AppMainFrame::saveSetupNewVersion");
    return saveThroughDelegate(*this, L"Save Setup As New Version", m_setup,
                               [](UserTaskDelegate& delegate, const UserTaskContext& context) {
                                   return delegate.saveSetupAsNewVersion(context);
                               });
}

// Saves the content passed in, not m_setup, so the current setup plays no part.
bool AppMainFrame::saveScreenPackage(const std::shared_ptr<Setup>& content)
{
    logInfo("AppMainFrame::saveScreenPackage");
    return saveThroughDelegate(*this, L"Save Screen Package", content,
                               [](UserTaskDelegate& delegate, const UserTaskContext& context) {
                                   return delegate.saveScreenPackage(context);
                               });
}

void AppMainFrame::importScreenPackage(const kelm::String& path)
{
    mainframe::runCommandReportingErrors(
        [&] {
            if (!m_setup)
                return true;
            // Tested before the package is loaded, so a locked setup is refused without reading
            // the file.
            if (m_setup->setupKind() == 2) {
                showErrorBox(kelm::translate(L"Can't import into a locked setup."), this);
                return false;
            }
            const std::shared_ptr<SetupModel> package = openSetupModel(path);
            // The kind is taken from the loaded model, not from the file's name: a setup of kind 0
            // is refused here.
            if (package->setupKind() != 1) {
                showErrorBox(kelm::translate(L"File does not appear to be a screen package."), this);
                return false;
            }
            // The destination is the page shown by the configure tab's Screens or Design page;
            // until those pages exist no page can receive the package.
            showErrorBox(kelm::translate(L"Can only drop screen packages on either the Screens or Design pages."), this);
            return false;
        },
        this);
}

void AppMainFrame::convertSetup()
{
    logInfo("AppMainFrame::convertSetup");
    // Held, with its action disabled, until setups can be converted to another display type.
}

// Takes null too, which leaves the frame with no setup. Given the setup that is already current,
// it removes the listener and adds it again, so the frame is not registered twice.
void AppMainFrame::setSetup(const std::shared_ptr<Setup>& setup)
{
    // Kept until the end: the tabs may still be looking at it while they are told.
    const std::shared_ptr<Setup> old = m_setup;
    kelm::CommandHistory& history = kelm::CommandHistory::instance();
    if (old) {
        old->removeUpdateListener(this);
        // Its commands must not stay undoable once another setup is current.
        if (old->undoHandler() == &history)
            old->setUndoHandler(nullptr);
    }
    // Its preferences would outlive the setup in the dialog.
    destroyUnitPreferencesDialog();

    m_setup = setup;
    // Reads m_setup, so it must follow the assignment.
    initSetupCheckPanel();
    if (m_setup) {
        m_setup->addUpdateListener(this);
        m_setup->setDeferViewUpdates(true);
        m_setup->setUndoHandler(&history);
        // The setup check's handler is connected here once the check exists.
    }
    // The history is one shared object. Clearing it after the switch drops the old setup's
    // commands, and the new setup starts with nothing to undo.
    history.clearUndo();

    if (m_configureTab)
        m_configureTab->setSetup(m_setup);
    if (m_driverController)
        m_driverController->setSetup(m_setup);
    // The fonts-in-use dialog receives the setup here once it exists.
    if (StatusBar* const bar = m_statusBar.get())
        if (SetupCheckStatusPanel* const status = bar->setupCheckPanel())
            status->setModel(m_setup ? &m_setup->setupCheckModel() : nullptr);
    // Sent after the frame's own parts have been told, so a receiver that looks at the tabs or the
    // driver controller finds them on the new setup.
    setupChanged.emit(m_setup);
    refreshFrame();
}

void AppMainFrame::initSetupCheckPanel()
{
    // Only a panel that already exists is updated; none is created here.
    SetupCheckFrame* const panel = SetupCheckFrame::existing();
    if (panel == nullptr)
        return;
    panel->setSetup(m_setup);
    // The callback stays with the panel's view and may run after the frame is gone, so it holds a
    // weak reference and then does nothing.
    const wxWeakRef<AppMainFrame> frame(this);
    panel->view()->setLocationCallback([frame](const SetupLocation& location) {
        // showSetupItem does nothing without a setup or for an empty or detached item.
        if (AppMainFrame* const live = frame.get())
            live->showSetupItem(location.item);
    });
}
