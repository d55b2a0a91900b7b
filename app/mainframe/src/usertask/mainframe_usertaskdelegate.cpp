#include "usertask/mainframe_usertaskdelegate.h"

#include "services/mainframe_commandguard.h"
#include "services/mainframe_promptchoice.h"
#include "usertask/mainframe_usertaskrules.h"

#include "options/automation_fileoptions.h"
#include "settings_appservices.h"
#include "settings_usersettings.h"

#include "filebrowser_browserules.h"
#include "filebrowser_browsesetupdialog.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_filename.h"
#include "system/kelm_path.h"

#include <wx/utils.h>
#include <wx/weakref.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using kelm::gui::wx::msgbox::showErrorBox;

constexpr const wchar_t* ScreenPackageFolderName = L"last_screen_pkg";

SetupModel* modelOf(const UserTaskContext& context)
{
    return dynamic_cast<SetupModel*>(context.setup.get());
}

std::uint16_t displayTypeOf(const SetupModel& model)
{
    return model.displayDefinition().displayTypeId;
}

// The remembered folder of screen packages, else the documents' "Setups/Screens".
kelm::String screenPackageFolder()
{
    return UserSettings::instance().readLastFolderSetting(ScreenPackageFolderName, L"Setups/Screens");
}

// The setup browser for a save: preselected, with the setup's notes in its editor.
wxWeakRef<kelm::gui::wx::BrowseSetupDialog> saveDialog(wxWindow* parent, const wchar_t* title, int mode,
                                                      const kelm::String& initialPath, const SetupModel& model)
{
    const wxWeakRef<kelm::gui::wx::BrowseSetupDialog> dialog(new kelm::gui::wx::BrowseSetupDialog(
        parent, kelm::translate(title), mode, initialPath, displayTypeOf(model)));
    dialog->setNotes(model.notes());
    return dialog;
}

// Shows the save dialog until the user cancels it or settles on a file. The dialog asks
// before a file is overwritten; the extension fix may still change the name afterwards, so a
// fixed name that differs and exists is asked about here, and "No" shows the dialog again.
// The file to write; nothing when cancelled.
std::optional<kelm::String> chooseSaveTarget(kelm::gui::wx::BrowseSetupDialog& dialog, wxWindow* parent,
                                             const std::function<kelm::String(const kelm::String&)>& fix)
{
    const wxWeakRef<kelm::gui::wx::BrowseSetupDialog> alive(&dialog);
    for (;;) {
        if (kelm::gui::wx::presentModal(dialog) != wxID_OK || !alive)
            return std::nullopt;
        const kelm::String chosen = dialog.selectedPath();
        const kelm::String target = fix(chosen);
        if (target == chosen || !kelm::PathExists(target))
            return target;
        const kelm::String question =
            kelm::translate(L"\"%0\" already exists.  Overwrite?").arg(kelm::FileNameOf(target));
        if (kelm::gui::wx::msgbox::AppMessageBox(question, wxYES_NO | wxICON_QUESTION, parent) == wxID_YES)
            return target;
        if (!alive)
            return std::nullopt;
    }
}

// The notes typed in the dialog; unchanged notes add no undo step.
void takeNotes(SetupModel& model, const kelm::String& notes)
{
    if (notes != model.notes())
        model.setNotes(notes);
}

kelm::String saveFailureText(const SetupModel& model, const kelm::String& path)
{
    return kelm::translate(L"The setup could not be saved to\n%0\n\n%1")
        .arg(path)
        .arg(kelm::String::fromUtf8(model.storage().lastErrorString()));
}

// saveAs under the command guard: true when written; a false answer of the engine is
// reported with its own last error, as any exception is.
bool writeReported(SetupModel& model, const kelm::String& path, wxWindow* parent, bool busy)
{
    kelm::String refusal;
    const bool written = mainframe::runCommandReportingErrors(
        [&] {
            std::optional<wxBusyCursor> cursor;
            if (busy)
                cursor.emplace();
            if (model.saveAs(path))
                return true;
            refusal = saveFailureText(model, path);
            return false;
        },
        parent);
    if (!refusal.empty())
        showErrorBox(refusal, parent);
    return written;
}

} // namespace

UserTaskAnswer UserTaskDelegate::requireOpenSetup(const UserTaskContext& context)
{
    if (context.setup)
        return UserTaskAnswer::Proceed;
    reportSetupNotOpen(context);
    return UserTaskAnswer::Cancel;
}

UserTaskAnswer DefaultUserTaskDelegate::ensureSetupSaved(const UserTaskContext& context)
{
    SetupModel* const model = modelOf(context);
    if (model == nullptr)
        throw std::domain_error("Invalid setup pointer");
    if (context.parent == nullptr)
        throw std::domain_error("Invalid window pointer");

    switch (mainframe::saveFirstStep(model->isModified(), automation::currentFileOptions())) {
    case mainframe::SaveFirstStep::Proceed:
        return UserTaskAnswer::Proceed;
    case mainframe::SaveFirstStep::Skip:
        return UserTaskAnswer::Skip;
    case mainframe::SaveFirstStep::SaveSilently: {
        const kelm::String path = model->filePath().empty()
                                      ? mainframe::untitledSetupPath(lastSetupFolder(), model->expectedExtension())
                                      : model->ensureExtension(model->filePath());
        return saveSetupTo(context, path);
    }
    case mainframe::SaveFirstStep::Ask:
        break;
    }

    kelm::gui::wx::TaskDialog::Config config;
    config.title = context.name;
    config.mainInstruction = kelm::translate(L"Save Setup?");
    config.content = kelm::translate(L"The setup must be saved before continuing.");
    config.icon = kelm::gui::wx::findIcon("save.48x48.png");
    config.commandLinks = mainframe::taskButtonsOf(mainframe::saveFirstChoices(model->hasFile(), model->fileName()));
    config.footer = false;
    const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(context.parent, config));
    const int id = kelm::gui::wx::presentModal(*dialog);
    if (dialog)
        dialog->Destroy();
    switch (id) {
    case mainframe::SaveFirstSaveId:
        return saveSetup(context);
    case mainframe::SaveFirstSaveAsId:
        return saveSetupAs(context);
    default:
        return UserTaskAnswer::Cancel;
    }
}

UserTaskAnswer DefaultUserTaskDelegate::saveSetup(const UserTaskContext& context)
{
    const SetupModel* const model = modelOf(context);
    if (model == nullptr)
        return UserTaskAnswer::Cancel;
    const kelm::String& path = model->filePath();
    // A file of an earlier per-model editor, or one upgraded from the first format when it
    // opened (the setup must be renamed), is saved under a new name chosen by the user: the
    // older program keeps reading the file it wrote.
    if (!model->hasFile() || model->extensionMismatch(path))
        return saveSetupAs(context);
    return saveSetupTo(context, path);
}

UserTaskAnswer DefaultUserTaskDelegate::saveSetupAs(const UserTaskContext& context)
{
    SetupModel* const model = modelOf(context);
    if (model == nullptr || (automation::currentFileOptions() & automation::promptSaveModified) == 0)
        return UserTaskAnswer::Cancel;

    const kelm::String initial = model->filePath().empty() ? kelm::String() : model->ensureExtension(model->filePath());
    const wxWeakRef<kelm::gui::wx::BrowseSetupDialog> dialog =
        saveDialog(context.parent, L"Save Setup", kelm::BrowseMode::SaveSetup, initial, *model);
    const std::optional<kelm::String> target = chooseSaveTarget(
        *dialog, context.parent, [model](const kelm::String& chosen) { return model->ensureExtension(chosen); });
    if (!target || !dialog) {
        if (dialog)
            dialog->Destroy();
        return UserTaskAnswer::Cancel;
    }
    setLastSetupFolder(dialog->currentFolder());
    mainframe::runLoggingErrors("saveUserSettings", [] { saveUserSettings(); });
    takeNotes(*model, dialog->notes());
    dialog->Destroy();
    return saveSetupTo(context, *target);
}

UserTaskAnswer DefaultUserTaskDelegate::saveSetupAsNewVersion(const UserTaskContext& context)
{
    const SetupModel* const model = modelOf(context);
    if (model == nullptr)
        return UserTaskAnswer::Cancel;
    if (model->filePath().empty())
        return saveSetupAs(context);
    // Numbered after the extension fix, so the new version is free under the name it gets.
    return saveSetupTo(context, kelm::NumberedFileName(model->ensureExtension(model->filePath())));
}

UserTaskAnswer DefaultUserTaskDelegate::saveSetupTo(const UserTaskContext& context, const kelm::String& path)
{
    SetupModel* const model = modelOf(context);
    if (model == nullptr)
        return UserTaskAnswer::Cancel;
    // A refused write answers Cancel: a save prompt that went on would let the unsaved setup
    // be replaced.
    if (!writeReported(*model, path, context.parent, true))
        return UserTaskAnswer::Cancel;
    setupSaved.emit(context.setup);
    return UserTaskAnswer::Proceed;
}

UserTaskAnswer DefaultUserTaskDelegate::saveScreenPackage(const UserTaskContext& context)
{
    SetupModel* const model = modelOf(context);
    if (model == nullptr)
        return UserTaskAnswer::Cancel;

    const wxWeakRef<kelm::gui::wx::BrowseSetupDialog> dialog =
        saveDialog(context.parent, L"Save Screen Package", kelm::BrowseMode::SaveScreenPackage, screenPackageFolder(),
                   *model);
    // The dialog names the package with its own extension unless the chosen file exists: a
    // package's type is read from its name, so one without it could never be opened again.
    const std::optional<kelm::String> target =
        chooseSaveTarget(*dialog, context.parent, [](const kelm::String& chosen) { return chosen; });
    if (!target || !dialog) {
        if (dialog)
            dialog->Destroy();
        return UserTaskAnswer::Cancel;
    }
    UserSettings::instance().setLastFolder(ScreenPackageFolderName, dialog->currentFolder());
    mainframe::runLoggingErrors("saveUserSettings", [] { saveUserSettings(); });
    takeNotes(*model, dialog->notes());
    dialog->Destroy();
    if (!writeReported(*model, *target, context.parent, false))
        return UserTaskAnswer::Cancel;
    return UserTaskAnswer::Proceed;
}

void DefaultUserTaskDelegate::reportSetupNotOpen(const UserTaskContext& context)
{
    showErrorBox(kelm::translate(L"%0: Setup not open").arg(context.name));
}

void DefaultUserTaskDelegate::reportError(const UserTaskContext& context, const kelm::String& message)
{
    showErrorBox(kelm::translate(L"%0: %1").arg(context.name).arg(message));
}
