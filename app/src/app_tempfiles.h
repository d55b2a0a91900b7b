// The designer's temporary folder at start-up: its clean-up, its check and the storage
// engine's share of it.
#pragma once

#include "base/kelm_string.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include <functional>

class wxWindow;

namespace app {

class InstanceLock;

// Logs "APP_DeleteTempFiles"; then, only while no other instance runs (the instance lock
// taken exclusively without waiting), moves the temporary folder to the trash, or deletes it
// where the trash refuses it. Another instance, or no instance lock at all, keeps the folder
// (logged): its files may be in use. An empty folder path removes nothing. Never throws.
void deleteTempFiles(InstanceLock& lock);

// The commands of the temporary-folder dialog: the toolkit's OK, DEFAULT and IGNORE.
inline constexpr int SelectTempFolderId = 5100;
inline constexpr int UseSystemTempFolderId = 5108;
inline constexpr int ContinueAnywayId = 5117;

// "Temporary Folder Problem": the folder, the problems and the three commands, with the
// check box "Don't show this message again.".
kelm::gui::wx::TaskDialog::Config temporaryFolderProblemDialog(const kelm::String& folder, const kelm::String& problems);

// Acts on the command that closed the dialog and answers whether to check again. Continue
// anyway stores the check box under "dont_show_tempdir_problems" and stops; a new folder is
// asked of chooseFolder (empty: cancelled, nothing changes) and the system's temporary
// folder is taken as it is; any other id (closed without a choice) checks again.
bool applyTemporaryFolderChoice(int id, bool dontShowAgain, const std::function<kelm::String()>& chooseFolder);

// Logs "OnTempDirError: <folder> : <problems>"; then, with a parent and unless the user asked
// not to be told again, closes the splash and asks the user in the dialog above. Answers
// whether to check again.
bool showTemporaryFolderProblem(wxWindow* parent, const kelm::String& folder, const kelm::String& problems);

// checkTemporaryFolder, shown over frame while it reports a problem and the user asks to
// check again.
void runTemporaryFolderCheck(wxWindow* frame);

// Gives the storage engine the designer's temporary folder as its global temporary folder.
void setStorageTempFolder();

} // namespace app
