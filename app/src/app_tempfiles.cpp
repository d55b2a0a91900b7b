/*
 * Looks after the temporary folder: it removes old files, checks the folder and hands its path to
 * the storage engine. runTemporaryFolderCheck drives the check; each problem goes to
 * showTemporaryFolderProblem, which asks the user and passes the answer to
 * applyTemporaryFolderChoice. That function changes UserSettings, and its result decides whether
 * the loop checks again. Windows may be destroyed while a modal dialog runs, so they are held by
 * weak references and tested afterwards.
 */
#include "app_tempfiles.h"

#include "app_constants.h"
#include "app_instancelock.h"

#include "settings_usersettings.h"

#include "document/setup_tempfolder.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/weakref.h>

#include <obsidia5/obsidia5.h>

#include <string>

namespace app {

namespace {

// Without a logger instance the message is dropped, so callers need no test of their own.
template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

constexpr const wchar_t* DontShowSetting = L"dont_show_tempdir_problems";

// An empty result means the user cancelled, which applyTemporaryFolderChoice takes as "keep the
// present folder".
kelm::String chooseTempFolder(wxWindow* parent)
{
    wxDirDialog chooser(parent, kelm::translate(L"Select Temporary Folder"), tempBaseFolder().ToStdWstring());
    if (kelm::gui::wx::presentModal(chooser) != wxID_OK)
        return {};
    return kelm::String(chooser.GetPath());
}

// A window destroyed, or closed and waiting for its destruction, while a box was up (the
// session's end): no box is shown over it any more.
bool gone(const wxWeakRef<wxWindow>& window)
{
    // The null test has to come first, because the other two use the window.
    return !window || window->IsBeingDeleted() || (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(window.get()));
}

} // namespace

void deleteTempFiles(InstanceLock& lock)
{
    using kelm::logging::Level;
    // The try block covers the logging and the path look-up as well as the deletion, so an
    // exception from any of them ends here.
    try {
        logLine(Level::Info, "APP_DeleteTempFiles");
        const kelm::String folder = tempFolderPath();
        // This has to stay ahead of DeletePath, which must not be handed an empty path.
        if (folder.empty())
            return;
        if (!lock.aloneForAMoment()) {
            logLine(Level::Info, "APP_DeleteTempFiles: another instance may use ", folder, ": kept");
            return;
        }
        // A file system without a trash (usual for /tmp) refuses the move; Windows deletes
        // outright where there is no recycle bin.
        if (!kelm::DeletePath(folder, true) && !kelm::DeletePath(folder, false))
            logLine(Level::Warning, "APP_DeleteTempFiles: could not remove ", folder);
    } catch (...) {
        // The clean-up never stops start-up.
    }
}

// Only builds the description and shows nothing. The problems are appended after %0 and %1 have
// been filled in, so a percent sign in them is not taken for a placeholder.
kelm::gui::wx::TaskDialog::Config temporaryFolderProblemDialog(const kelm::String& folder, const kelm::String& problems)
{
    using kelm::gui::wx::addTaskButton;
    using kelm::gui::wx::findIcon;
    using kelm::translate;
    kelm::gui::wx::TaskDialog::Config config;
    config.title = translate(L"Temporary Folder Problem");
    config.mainInstruction = translate(L"You need to fix a problem with the temporary folder setup.");
    config.content = kelm::String(translate(L"%0 requires a working temporary folder with sufficient free space\n"
                                            L"for correct operation.\n\nTemporary folder path:\n%1\n\n"
                                            L"Specific error(s):\n")
                                      .arg(app::FolderName)
                                      .arg(folder)) +
                     problems;
    config.icon = kelm::gui::wx::FindPng("big_warning.png");
    // "folder_open.png" and "windows.png" have no picture yet: their buttons show none.
    addTaskButton(config.commandLinks, SelectTempFolderId, translate(L"Select a new temporary folder"), 0, 0,
                  findIcon("folder_open.png"), translate(L"Manually select a new folder and recheck it for problems."));
    addTaskButton(config.commandLinks, UseSystemTempFolderId, translate(L"Use the system default temporary folder"), 0, 0,
                  findIcon("windows.png"), translate(L"Select the system's default temporary folder and re-check."));
    addTaskButton(config.commandLinks, ContinueAnywayId, translate(L"Continue anyway"), 0, 0, findIcon("cross.png"),
                  translate(L"The temporary folder will not be changed.\nThis may result in %0 functioning incorrectly.\n"
                            L"Only choose this option if you are absolutely sure it is OK.")
                      .arg(app::FolderName));
    config.checkBoxText = translate(L"Don't show this message again.");
    return config;
}

// True means "check again", even when nothing was changed: a cancelled folder choice brings the
// same problem up once more. The check box counts only with ContinueAnywayId. For example, 5117
// with the box ticked stores true and returns false, and later problems are then logged without a
// dialog; 5100 with the box ticked stores no such flag.
bool applyTemporaryFolderChoice(int id, bool dontShowAgain, const std::function<kelm::String()>& chooseFolder)
{
    switch (id) {
    case ContinueAnywayId:
        if (dontShowAgain)
            UserSettings::instance().setValue(DontShowSetting, kelm::Variant(true));
        return false;
    case SelectTempFolderId:
        if (const kelm::String chosen = chooseFolder(); !chosen.empty())
            UserSettings::instance().setTempFolder(chosen);
        return true;
    case UseSystemTempFolderId:
        if (const kelm::String system = kelm::TempFolder(); !system.empty())
            UserSettings::instance().setTempFolder(system);
        return true;
    default:
        return true;
    }
}

bool showTemporaryFolderProblem(wxWindow* parent, const kelm::String& folder, const kelm::String& problems)
{
    // Logged before the tests below, so a problem the user has silenced still leaves a trace.
    logLine(kelm::logging::Level::Info, "OnTempDirError: ", folder, " : ", problems);
    if (parent == nullptr || UserSettings::instance().value(DontShowSetting, kelm::Variant(false)).toBool())
        return false;

    const kelm::gui::wx::TaskDialog::Config config = temporaryFolderProblemDialog(folder, problems);
    // The splash stays on top: it would hide the dialog.
    if (kelm::gui::wx::App* const app = kelm::gui::wx::App::instance())
        app->closeSplash();
    const wxWeakRef<wxWindow> owner(parent);
    const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(parent, config));
    const int id = kelm::gui::wx::presentModal(*dialog);
    // The box is read before Destroy. If the dialog vanished while it was up, the answer counts as
    // unticked.
    const bool dontShowAgain = dialog && dialog->checkBoxValue();
    if (dialog)
        dialog->Destroy();
    // Must precede the choice, since the lambda uses the raw parent pointer for the folder dialog.
    if (gone(owner))
        return false;
    return applyTemporaryFolderChoice(id, dontShowAgain, [parent] { return chooseTempFolder(parent); });
}

// Ends when the check finds no problem, the user continues anyway, the message is silenced or the
// frame is gone. A null frame gets a single check: the problem is logged and
// showTemporaryFolderProblem returns false.
void runTemporaryFolderCheck(wxWindow* frame)
{
    const wxWeakRef<wxWindow> owner(frame);
    for (;;) {
        if (frame != nullptr && gone(owner))
            return;
        const kelm::String problems = checkTemporaryFolder();
        if (problems.empty())
            return;
        if (!showTemporaryFolderProblem(frame, tempBaseFolder(), problems))
            return;
    }
}

// The path is read at the moment of the call, so a folder chosen in the dialog above is passed on
// only if this runs after the check.
void setStorageTempFolder()
{
    const std::wstring folder = tempFolderPath().ToStdWstring();
    OB5_setGlobalTempDir(folder.c_str());
}

} // namespace app
