/*
 * Puts the choice about an existing file to the user, or settles it from option bits, and returns
 * only the answer. askFileConflict turns a FileConflict into a task dialog configuration, runs it
 * and passes back the chosen id. checkFileOverwrite narrows the case step by step, from the
 * suppression counter through the file's presence and the options to a question, and records a
 * reason when it refuses.
 */
#include "gui/messages/kelm_gui_wx_fileconflict.h"

#include "base/kelm_stringarg.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "system/kelm_filename.h"
#include "system/kelm_path.h"

#include <wx/weakref.h>

#include <sys/stat.h>

namespace kelm::gui::wx::msgbox {

namespace {

// Something is at path itself: "*" and "?" are ordinary characters of a name here, and a
// link counts even when it points nowhere, since writing through it would create its
// target.
bool somethingAt(const String& path)
{
    // Any lstat failure reads as nothing there, for instance when a directory of the path is
    // missing.
    struct stat status {};
    return !path.empty() && ::lstat(systemPath(path).c_str(), &status) == 0;
}

} // namespace

// The copy name and content are computed once here; assigning another path later does not update
// them.
FileConflict::FileConflict(const String& path)
    : path(path),
      copyPath(UniqueFileName(path)),
      title(applicationTitle()),
      heading(translate(L"The destination file already exists")),
      content(FileNameOf(path))
{
}

int askFileConflict(const FileConflict& conflict, wxWindow* parent, bool* applyToAll)
{
    TaskDialog::Config config;
    config.title = conflict.title;
    config.mainInstruction = conflict.heading;
    config.content = conflict.content;
    config.icon = conflict.dialogIcon;
    addTaskButton(config.commandLinks, wxID_REPLACE, translate(L"Replace the file in the destination"), 1, 0,
                  conflict.replaceIcon, translate(L"The existing file will be overwritten."));
    addTaskButton(config.commandLinks, wxID_COPY, translate(L"Keep both files"), 0, 0, conflict.keepBothIcon,
                  translate(L"The copied file will be called \"%0\".").arg(FileNameOf(conflict.copyPath)));
    if (conflict.allowSkip != 0)
        addTaskButton(config.commandLinks, wxID_IGNORE, translate(L"Skip this file"), 1, 0, conflict.skipIcon);
    addTaskButton(config.buttons, wxID_CANCEL, translate(L"Cancel"), 0, wxALIGN_CENTER);
    if (applyToAll != nullptr)
        config.checkBoxText = translate(L"Apply to all conflicts");

    // Held weakly because the dialog may be destroyed during its modal loop; applyToAll then
    // receives false.
    const wxWeakRef<TaskDialog> dialog(new TaskDialog(parent, config));
    const int id = presentModal(*dialog);
    if (applyToAll != nullptr)
        *applyToAll = dialog && dialog->checkBoxValue();
    if (dialog)
        dialog->Destroy();
    return id;
}

bool checkFileOverwrite(const String& path, int fileOptions)
{
    // The counter is tested first, so outside automation the file system is not consulted.
    if (messageBoxSuppression() == 0 || !somethingAt(path))
        return true;
    // Tested before the silent bit, so options 2 still refuse; 3 passes without a question and 1
    // asks.
    if ((fileOptions & allowFileOverwrite) == 0) {
        setLastErrorText(
            translate(L"File already exists and overwrites are not allowed by the file options (OverwriteAllow == false).\n") +
            path);
        return false;
    }
    if ((fileOptions & silentFileOverwrite) != 0)
        return true;
    const int answer =
        AppMessageBox(translate(L"Save Project: Overwrite file?\n%0").arg(path), wxYES | wxNO | wxICON_QUESTION);
    // Only Yes permits the write; any other result counts as a refusal.
    if (answer == wxID_YES)
        return true;
    if (lastErrorText().empty())
        setLastErrorText(translate(L"User did not allow file overwrite."));
    return false;
}

} // namespace kelm::gui::wx::msgbox
