/*
 * Answers the questions a user task raises on its way: whether the setup is saved, whether a
 * display is there, and whether to go on despite a mismatch, an update or lost data. Each question
 * comes back as Proceed, Skip or Cancel. The save methods funnel into saveSetupTo, which writes
 * through writeReported and emits setupSaved; a screen package uses writeReported directly. The
 * confirm methods build a dialog with questionConfig, show it through ask and map the pressed
 * button's id to an answer. Dialogs are held by weak reference, since they can vanish while their
 * modal loop runs.
 */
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
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_filename.h"
#include "system/kelm_path.h"
#include "text/kelm_valuetext.h"

#include <wx/utils.h>
#include <wx/weakref.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using kelm::gui::wx::msgbox::showErrorBox;

// The same key is read in screenPackageFolder and stored in saveScreenPackage, so the folder is
// remembered apart from that of ordinary setups.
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
    // The weak reference does not own the dialog. The caller has to Destroy it on every path, and
    // must test the reference after anything that runs an event loop.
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
    // The parameter is a plain reference and would dangle if the dialog were destroyed while
    // shown, so this second handle tells whether it still exists.
    const wxWeakRef<kelm::gui::wx::BrowseSetupDialog> alive(&dialog);
    for (;;) {
        // The order matters: alive is tested after the modal loop has ended and before
        // selectedPath touches the dialog.
        if (kelm::gui::wx::presentModal(dialog) != wxID_OK || !alive)
            return std::nullopt;
        const kelm::String chosen = dialog.selectedPath();
        const kelm::String target = fix(chosen);
        // An unchanged name was already confirmed in the dialog, so asking again would put the
        // same question twice. A fix that returns its argument, as the screen package's does, ends
        // the loop here at the first OK.
        if (target == chosen || !kelm::PathExists(target))
            return target;
        const kelm::String question =
            kelm::translate(L"\"%0\" already exists.  Overwrite?").arg(kelm::FileNameOf(target));
        if (kelm::gui::wx::msgbox::AppMessageBox(question, wxYES_NO | wxICON_QUESTION, parent) == wxID_YES)
            return target;
        // After "No" the loop would show the dialog again, and it may have gone while the question
        // was open.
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
    // The reason comes from the storage's last error, so this has to run right after the failed
    // saveAs, before another storage operation can replace it.
    return kelm::translate(L"The setup could not be saved to\n%0\n\n%1")
        .arg(path)
        .arg(kelm::String::fromUtf8(model.storage().lastErrorString()));
}

// saveAs under the command guard: true when written; a false answer of the engine is
// reported with its own last error, as any exception is.
bool writeReported(SetupModel& model, const kelm::String& path, wxWindow* parent, bool busy)
{
    // Tells the two kinds of failure apart. An exception leaves this empty and is reported by the
    // guard; a false answer from saveAs fills it and is reported below. One failure thus gives one
    // box, and the result is false in the second case because the lambda returned false.
    kelm::String refusal;
    const bool written = mainframe::runCommandReportingErrors(
        [&] {
            // Optional, because a wxBusyCursor is active for as long as it exists. It ends with
            // the lambda, on a return as on an exception, so the refusal box appears with the
            // normal cursor.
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

// Read and stored by confirmEraseLog; a missing value counts as true, so the warning appears until
// the user turns it off.
constexpr const wchar_t* ShowLogEraseSetting = L"ShowLogEraseMessages";
// The maker as the legacy-bootloader prompt names it.
constexpr const wchar_t* MakerShortName = L"KELM";
// The prompts' own command-button ids beside OK (5100) and Cancel (5101).
constexpr int ContinueWithoutUpdateId = 5117;

kelm::gui::wx::TaskDialog::Button commandButton(int id, const kelm::String& label, const char* icon,
                                                const kelm::String& note)
{
    kelm::gui::wx::TaskDialog::Button button;
    button.id = id;
    button.label = label;
    button.icon = kelm::gui::wx::findIcon(icon);
    button.note = note;
    return button;
}

// An ordinary button for config.buttons, while the choices with an icon and a note go to
// config.commandLinks. Its id is the one the confirm methods turn into Cancel.
kelm::gui::wx::TaskDialog::Button plainCancelButton()
{
    kelm::gui::wx::TaskDialog::Button button;
    button.id = wxID_CANCEL;
    button.label = kelm::translate(L"Cancel");
    return button;
}

// The heading is passed untranslated and translated here. The text has to arrive translated, since
// callers have already filled in its values.
kelm::gui::wx::TaskDialog::Config questionConfig(const UserTaskContext& context, const wchar_t* heading,
                                                 const kelm::String& text, const char* icon)
{
    kelm::gui::wx::TaskDialog::Config config;
    config.title = context.name;
    config.mainInstruction = kelm::translate(heading);
    config.content = text;
    config.icon = kelm::gui::wx::findIcon(icon);
    return config;
}

struct QuestionResult
{
    // Starts as Cancel, so a result that was never filled in cannot be taken for consent.
    int id = wxID_CANCEL;
    bool checked = false;
};

// Shows the dialog through the modal presenter and destroys it; before showing, prepare may
// wire the dialog up.
QuestionResult ask(const UserTaskContext& context, const kelm::gui::wx::TaskDialog::Config& config,
                   const std::function<void(kelm::gui::wx::TaskDialog&)>& prepare = {})
{
    const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(context.parent, config));
    // Runs before the modal loop starts, because nothing after presentModal is reached until the
    // dialog has closed. waitForDisplayConnection connects its signal here.
    if (prepare)
        prepare(*dialog);
    QuestionResult result;
    result.id = kelm::gui::wx::presentModal(*dialog);
    // The check box has to be read before Destroy. If the dialog is already gone, checked stays
    // false and only the id counts.
    if (dialog) {
        result.checked = dialog->checkBoxValue();
        dialog->Destroy();
    }
    return result;
}

// "Update PX2 Firmware to 16x01" with the installed version as its note.
kelm::gui::wx::TaskDialog::Button updateButton(const Display::DeviceInfo& device, const FirmwareImage& image,
                                               bool withNote)
{
    // The button carries wxID_OK, so accepting the update falls into the Proceed branch of both
    // firmware questions. With withNote false the note is empty, for a device whose version could
    // not be read.
    const kelm::String model = kelm::String::fromUtf8(device.modelName());
    const kelm::String note = withNote ? kelm::translate(L"From current version: %0")
                                             .arg(kelm::String::fromUtf8(device.firmwareVersion().text()))
                                       : kelm::String();
    return commandButton(wxID_OK,
                         kelm::translate(L"Update %0 Firmware to %1")
                             .arg(model)
                             .arg(kelm::String::fromUtf8(image.version.text())),
                         "tick.png", note);
}

} // namespace

UserTaskAnswer DefaultUserTaskDelegate::ensureSetupSaved(const UserTaskContext& context)
{
    // A missing model or window throws here, while the save methods below answer Cancel for a
    // missing model: this method needs both, the window as the parent of its prompt.
    SetupModel* const model = modelOf(context);
    if (model == nullptr)
        throw std::domain_error("Invalid setup pointer");
    if (context.parent == nullptr)
        throw std::domain_error("Invalid window pointer");

    // The decision is made from the modified flag and the current file options. Three of the four
    // steps return from inside the switch; only Ask goes on to the prompt below it.
    switch (mainframe::saveFirstStep(model->isModified(), automation::currentFileOptions())) {
    case mainframe::SaveFirstStep::Proceed:
        return UserTaskAnswer::Proceed;
    case mainframe::SaveFirstStep::Skip:
        return UserTaskAnswer::Skip;
    case mainframe::SaveFirstStep::SaveSilently: {
        // Saving without a prompt still needs a name. A setup without a path gets one built from
        // the last setup folder and the model's expected extension; any other keeps its path with
        // the extension fixed.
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
    // The choices depend on whether the setup has a file, and the file's name is handed over for
    // their texts.
    config.commandLinks = mainframe::taskButtonsOf(mainframe::saveFirstChoices(model->hasFile(), model->fileName()));
    config.footer = false;
    const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(context.parent, config));
    const int id = kelm::gui::wx::presentModal(*dialog);
    if (dialog)
        dialog->Destroy();
    // The answer of the chosen save is passed on, so cancelling the file dialog or failing to
    // write also stops the task. Any id other than the two save ids counts as Cancel.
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
    // A path alone is not enough to save in place: the model must also report a file, and the
    // path's extension must match.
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
    // The option bit decides whether this dialog may be shown at all. Without it the answer is
    // Cancel, and so it is for saveSetup and saveSetupAsNewVersion when they come here for a setup
    // without a path.
    if (model == nullptr || (automation::currentFileOptions() & automation::promptSaveModified) == 0)
        return UserTaskAnswer::Cancel;

    // The dialog starts with the fixed name, so a user who simply accepts it gets a target that
    // already has the right extension. A setup without a path starts with nothing preselected.
    const kelm::String initial = model->filePath().empty() ? kelm::String() : model->ensureExtension(model->filePath());
    const wxWeakRef<kelm::gui::wx::BrowseSetupDialog> dialog =
        saveDialog(context.parent, L"Save Setup", kelm::BrowseMode::SaveSetup, initial, *model);
    // The fix runs on the chosen path in each round, so a name typed with another extension is
    // corrected before it is checked for an existing file.
    const std::optional<kelm::String> target = chooseSaveTarget(
        *dialog, context.parent, [model](const kelm::String& chosen) { return model->ensureExtension(chosen); });
    // Both are tested, because a target can come back although the dialog has meanwhile gone; its
    // folder and notes could then no longer be read. When only the target is missing, the dialog
    // still has to be destroyed.
    if (!target || !dialog) {
        if (dialog)
            dialog->Destroy();
        return UserTaskAnswer::Cancel;
    }
    setLastSetupFolder(dialog->currentFolder());
    mainframe::runLoggingErrors("saveUserSettings", [] { saveUserSettings(); });
    // The notes go into the model before the write, so the saved file contains them. They stay in
    // the model if the write then fails.
    takeNotes(*model, dialog->notes());
    dialog->Destroy();
    return saveSetupTo(context, *target);
}

// Saves beside the current file under a numbered name without showing a dialog. Only a setup
// without a path goes through saveSetupAs, because there is no name to number.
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

// The common last step of the setup saves. Callers pass the final path: neither the extension nor
// an existing file is checked here, and a file at that path is not asked about.
UserTaskAnswer DefaultUserTaskDelegate::saveSetupTo(const UserTaskContext& context, const kelm::String& path)
{
    SetupModel* const model = modelOf(context);
    if (model == nullptr)
        return UserTaskAnswer::Cancel;
    // A refused write answers Cancel: a save prompt that went on would let the unsaved setup
    // be replaced.
    if (!writeReported(*model, path, context.parent, true))
        return UserTaskAnswer::Cancel;
    // Emitted only after a successful write, so listeners can rely on the file being there.
    setupSaved.emit(context.setup);
    return UserTaskAnswer::Proceed;
}

// Follows the steps of saveSetupAs but ends in writeReported instead of saveSetupTo. setupSaved is
// therefore not emitted for a package, and the write shows no busy cursor. It also does not
// consult the file options.
UserTaskAnswer DefaultUserTaskDelegate::saveScreenPackage(const UserTaskContext& context)
{
    SetupModel* const model = modelOf(context);
    if (model == nullptr)
        return UserTaskAnswer::Cancel;

    // The initial path is a folder here, not a file, so no package name is preselected from the
    // setup's own file.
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
    // The folder and the notes are read while the dialog still exists; Destroy follows them and
    // comes before the write, so an error box does not appear on top of it.
    UserSettings::instance().setLastFolder(ScreenPackageFolderName, dialog->currentFolder());
    mainframe::runLoggingErrors("saveUserSettings", [] { saveUserSettings(); });
    takeNotes(*model, dialog->notes());
    dialog->Destroy();
    if (!writeReported(*model, *target, context.parent, false))
        return UserTaskAnswer::Cancel;
    return UserTaskAnswer::Proceed;
}

// Waits with a dialog whose one button is Cancel. The other way out is the connected signal, whose
// slot accepts the dialog and so leads to Proceed. It waits for a signal and does not look at the
// present state, so a display that connected before the call does not close the dialog.
UserTaskAnswer DefaultUserTaskDelegate::waitForDisplayConnection(const UserTaskContext& context,
                                                                 kelm::Signal<>& connected)
{
    auto config = questionConfig(context, L"Waiting for Display Connection...",
                                 kelm::translate(L"A display must be connected to this PC before continuing."),
                                 "connect.48x48.png");
    config.commandLinks.push_back(
        commandButton(wxID_CANCEL, kelm::translate(L"Cancel"), "cross.png", kelm::translate(L"Cancel the operation.")));
    config.footer = false;
    // Declared outside the lambda so that the connection outlives the prepare step and can be cut
    // once the dialog has closed.
    kelm::SignalConnection closer;
    const QuestionResult result = ask(context, config, [&closer, &connected](kelm::gui::wx::TaskDialog& dialog) {
        const wxWeakRef<kelm::gui::wx::TaskDialog> alive(&dialog);
        // The slot captures the weak reference by value, because it can still be called after the
        // lambda's parameter has gone out of scope, or after the dialog itself has gone.
        closer = connected.connect([alive] {
            if (alive)
                alive->accept();
        });
    });
    // Without this a later connection would still call the slot of a wait that is over.
    closer.disconnect();
    return result.id == wxID_CANCEL ? UserTaskAnswer::Cancel : UserTaskAnswer::Proceed;
}

UserTaskAnswer DefaultUserTaskDelegate::confirmEraseLog(const UserTaskContext& context)
{
    // Once the user has turned the message off, the log is erased without a question: the answer
    // is Proceed straight away.
    if (!UserSettings::instance().value(ShowLogEraseSetting, kelm::Variant(true)).toBool())
        return UserTaskAnswer::Proceed;
    auto config =
        questionConfig(context, L"Logged data will be erased",
                       kelm::translate(L"This operation will erase all logged data from the device.  Continue?"),
                       "connect.48x48.png");
    config.commandLinks.push_back(
        commandButton(wxID_OK, kelm::translate(L"Erase Log"), "delete.png", kelm::translate(L"Erase the log and continue.")));
    config.buttons.push_back(plainCancelButton());
    config.checkBoxText = kelm::translate(L"Don't show this message again");
    const QuestionResult result = ask(context, config);
    // Returns before the setting is stored, so a ticked box counts only together with "Erase Log".
    // Otherwise cancelling once could silence the warning for later erasures.
    if (result.id == wxID_CANCEL)
        return UserTaskAnswer::Cancel;
    // The stored value is the opposite of the box: ticked stores false and skips the question next
    // time, unticked stores true and keeps it.
    UserSettings::instance().setValue(ShowLogEraseSetting, kelm::Variant(!result.checked));
    return UserTaskAnswer::Proceed;
}

UserTaskAnswer DefaultUserTaskDelegate::confirmDisplayType(const UserTaskContext& context,
                                                           const Display::DeviceInfo& device,
                                                           std::uint16_t setupDisplayType)
{
    const kelm::String model = kelm::String::fromUtf8(device.modelName());
    // A type that is not in the catalogue gives null. The text then names just the connected
    // display, since there is no model name for the setup.
    const DisplayTypeEntry* const known = findDisplayType(setupDisplayType);
    const kelm::String text =
        known != nullptr
            ? kelm::String(kelm::translate(L"The %0 setup may not be compatible with the %1 display.").arg(known->model).arg(model))
            : kelm::String(kelm::translate(L"The setup may not be compatible with the %0 display.").arg(model));
    auto config = questionConfig(context, L"The display type does not match the setup", text, "warning.48x48.png");
    config.commandLinks.push_back(commandButton(wxID_OK, kelm::translate(L"Continue Anyway"), "warning.png",
                                                kelm::translate(L"The setup will be uploaded but may not function correctly.")));
    config.buttons.push_back(plainCancelButton());
    // The mismatch is a warning, not a barrier: going on answers Proceed exactly as if the types
    // had matched.
    return ask(context, config).id == wxID_CANCEL ? UserTaskAnswer::Cancel : UserTaskAnswer::Proceed;
}

UserTaskAnswer DefaultUserTaskDelegate::confirmFirmwareUpdate(const UserTaskContext& context,
                                                              const Display::DeviceInfo& device,
                                                              const FirmwareImage& image)
{
    auto config = questionConfig(context, L"Firmware update available",
                                 kelm::translate(L"A firmware update is recommended to ensure correct operation"),
                                 "cog.48x48.png");
    config.commandLinks.push_back(updateButton(device, image, true));
    config.commandLinks.push_back(commandButton(ContinueWithoutUpdateId, kelm::translate(L"Continue Without Update"),
                                                "warning.png", kelm::translate(L"Some setup features may not work correctly")));
    config.buttons.push_back(plainCancelButton());
    // The one question here with three answers. The update button's wxID_OK reaches the default
    // and means Proceed with the update, while Skip tells the caller to go on without it, so the
    // two must not be merged.
    switch (ask(context, config).id) {
    case ContinueWithoutUpdateId:
        return UserTaskAnswer::Skip;
    case wxID_CANCEL:
        return UserTaskAnswer::Cancel;
    default:
        return UserTaskAnswer::Proceed;
    }
}

UserTaskAnswer DefaultUserTaskDelegate::confirmRequiredFirmwareUpdate(const UserTaskContext& context,
                                                                      const Display::DeviceInfo& device,
                                                                      const FirmwareImage& image)
{
    // A legacy bootloader reports no version: nothing to name as the current one.
    const bool versionRead = device.firmwareVersion().letter() != 0;
    const kelm::String legacyText =
        kelm::translate(L"The display is running a legacy bootloader version which means\nthat %0 can not detect the "
                        L"current firmware version.\n\nThe firmware will reprogrammed following this operation.\n\nTo "
                        L"avoid this message, the bootloader can be upgraded by %1.")
            .arg(applicationDisplayName())
            .arg(kelm::String(MakerShortName));
    // The version test drives both the text and the button's note. With a version letter of 0 the
    // long explanation is shown and the note is left out, as there is no current version to print.
    // There is no button to go on without the update, so the answer is Proceed or Cancel.
    const kelm::String text = versionRead ? kelm::translate(L"A firmware update is required") : legacyText;
    auto config = questionConfig(context, L"Firmware will be updated", text, "cog.48x48.png");
    config.commandLinks.push_back(updateButton(device, image, versionRead));
    config.buttons.push_back(plainCancelButton());
    return ask(context, config).id == wxID_CANCEL ? UserTaskAnswer::Cancel : UserTaskAnswer::Proceed;
}

// Shows the two sizes but does not compare them, so the caller decides when the question is due.
UserTaskAnswer DefaultUserTaskDelegate::confirmSetupSize(const UserTaskContext& context, std::uint64_t requiredBytes,
                                                         std::uint64_t availableBytes)
{
    const kelm::String text =
        kelm::translate(L"This setup may require more memory (%0)\nthan the display has available (%1)\n\nConsider "
                        L"reducing the number of unique fonts/sizes used in the setup.")
            .arg(kelm::formatByteSize(requiredBytes))
            .arg(kelm::formatByteSize(availableBytes));
    auto config = questionConfig(context, L"Setup may exceed available RAM", text, "warning.48x48.png");
    config.commandLinks.push_back(commandButton(wxID_OK, kelm::translate(L"Proceed Anyway"), "upload.png",
                                                kelm::translate(L"This may cause unpredictable behaviour on some pages.")));
    config.buttons.push_back(plainCancelButton());
    // Here only wxID_OK proceeds and every other id cancels, the stricter form of the test used by
    // the other questions.
    return ask(context, config).id == wxID_OK ? UserTaskAnswer::Proceed : UserTaskAnswer::Cancel;
}

// Asks nothing and shows nothing; neither parameter is used, and the task simply continues.
UserTaskAnswer DefaultUserTaskDelegate::obdScanFinished(const UserTaskContext& /*context*/,
                                                        const kelm::String& /*logFile*/)
{
    return UserTaskAnswer::Proceed;
}

// Needs only the task's name, so it also works with a context that has no setup or window.
void DefaultUserTaskDelegate::reportSetupNotOpen(const UserTaskContext& context)
{
    showErrorBox(kelm::translate(L"%0: Setup not open").arg(context.name));
}

void DefaultUserTaskDelegate::reportError(const UserTaskContext& context, const kelm::String& message)
{
    // The name Upload and the message No display give "Upload: No display". The message is shown
    // as passed in, so the caller has to translate it.
    showErrorBox(kelm::translate(L"%0: %1").arg(context.name).arg(message));
}
