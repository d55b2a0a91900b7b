/*
 * Carries out the shortcut and scheme commands on a working copy of the action groups and on the
 * scheme files. Each command follows the same path: check the row or name, ask through
 * ShortcutAnswers, change the file, then update the list and emit its signals, so a refusal or a
 * failed move or delete leaves the rows as they were. The working copy's schemeName links the
 * commands: assigning keys clears it, while loading or saving a scheme sets it. Import and export
 * also share a remembered folder, read by startFolder() and written by rememberFolder().
 */
#include "dialogs/actions_shortcutdecisions.h"

#include "schemes/actions_userfile.h"

#include "settings_usersettings.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/commands/kelm_gui_actionlabels.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileidentity.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"
#include "system/kelm_scanfolder.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/defs.h>
#include <wx/filedlg.h>

#include <exception>

namespace actions {

namespace {

using kelm::String;
using kelm::translate;
namespace msgbox = kelm::gui::wx::msgbox;

// The window name the file dialogs of Import and Export carry.
constexpr const wchar_t* FileDialogName = L"filedlg";

bool suppressed()
{
    // Read at the moment of each question, not when boxAnswers() builds its functions, so
    // suppression switched on later still counts.
    return msgbox::messageBoxSuppression() > 0;
}

String schemePath(const String& name)
{
    // Adds the extension without checking the name: "Track" becomes "Track.kelmsmact" in the
    // scheme folder. Callers test the name with isSafeSchemeName() first; only import lets the
    // empty name through.
    return kelm::JoinPath(actionSchemesFolder(), name + SchemeExtension);
}

// The file name less ".kelmsmact"; the file ".kelmsmact" is the scheme of the empty name.
String schemeNameOf(const String& path)
{
    const String file = kelm::FileNameOf(path);
    const String extension(SchemeExtension);
    // The extension is compared without regard to case: "Track.KELMSMACT" has 15 characters, the
    // extension 10, so the left 5 remain, "Track". A name without the extension is returned whole.
    if (file.size() >= extension.size() && file.Right(extension.size()).IsSameAs(extension, false))
        return String(file.Left(file.size() - extension.size()));
    return file;
}

// The row whose file is path, or -1.
int rowOfFile(const ActionSchemeList& list, const String& path)
{
    for (int row = 0; row < list.rowCount(); ++row) {
        // Plain string comparison, so it finds rows whose path is spelled as schemePath() spells
        // it.
        if (list.rowAt(row).path == path)
            return row;
    }
    return -1;
}

// The user's text of an error met while reading a scheme file.
String errorText(const std::exception& error)
{
    // The library's own exceptions carry a String message; for others what() is taken as UTF-8.
    if (const auto* const own = dynamic_cast<const kelm::Exception*>(&error))
        return own->message();
    return String::fromUtf8(error.what());
}

} // namespace

ActionSchemeTraits::ActionSchemeTraits()
{
    auto& column = addColumn(String());
    column.displayText = [](const ActionScheme& scheme) { return scheme.name; };
}

String ActionSchemeTraits::getDisplayText(const ActionScheme& row, int /*column*/) const
{
    return row.name;
}

std::optional<CapturedKeys> capturedKeys(int keyCode, bool ctrl, bool shift, bool alt, bool super)
{
    // Pressing Ctrl on the way to Ctrl+K arrives as a key press of its own; recording it would end
    // the capture too early.
    if (keyCode == WXK_SHIFT || keyCode == WXK_ALT || keyCode == WXK_CONTROL)
        return std::nullopt;
    // A key the toolkit cannot name (code 0, or a character such as 0xE9 it parses but never
    // writes) would be stored as no shortcut and silently clear the row: keep waiting instead.
    if (!kelm::gui::wx::isAcceleratorKeyWritable(keyCode))
        return std::nullopt;
    // The toolkit's accelerators on this platform have no Super modifier: SuperKeyFlag would be
    // written as the bare key and bound to it (Super+E firing on E), so such a press is not
    // taken either.
    if (super)
        return std::nullopt;
    int flags = 0;
    if (ctrl)
        flags |= wxACCEL_CTRL;
    if (shift)
        flags |= wxACCEL_SHIFT;
    if (alt)
        flags |= wxACCEL_ALT;
    // Ctrl+Shift+K gives flags 2 | 4 = 6 with the key code of K; an unmodified key gives flags 0.
    return CapturedKeys{flags, keyCode};
}

bool isSafeSchemeName(const String& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (const wxUniChar c : name) {
        // With a separator, "a/b" would become "b.kelmsmact" in a sub-folder "a"; a NUL would cut
        // the path short where it is passed on as a C string.
        if (c == L'/' || c == L'\\' || c == 0U)
            return false;
    }
    return true;
}

std::vector<ActionScheme> schemesInFolder(const String& folder)
{
    std::vector<String> paths;
    if (!kelm::findFiles(folder, String(L"*") + SchemeExtension, paths))
        return {};
    std::vector<ActionScheme> schemes;
    schemes.reserve(paths.size());
    for (const String& path : paths)
        schemes.push_back(ActionScheme{schemeNameOf(path), path});
    return schemes;
}

SchemeBoxEntry schemeBoxEntry(const ActionGroupModel& workingCopy)
{
    // The name is tested first, so a loaded scheme shows its name even when all of its rows equal
    // the defaults.
    if (!workingCopy.schemeName.empty())
        return SchemeBoxEntry::Named;
    return workingCopy.isAllDefault() ? SchemeBoxEntry::Default : SchemeBoxEntry::Custom;
}

bool schemeRowButtonsEnabled(const ActionSchemeList& list, int selectedRow)
{
    return list.isValidRow(selectedRow);
}

ShortcutAnswers boxAnswers(wxWindow* parent)
{
    // The functions below hold parent as a plain pointer, so the window must exist for as long as
    // they may be called.
    ShortcutAnswers answers;
    answers.ask = [parent](const String& message, long flags) {
        if (suppressed()) {
            msgbox::setLastErrorText(message);
            // Callers go on only for wxID_YES, so Cancel acts as a refusal and no file is
            // overwritten or deleted unattended.
            return static_cast<int>(wxID_CANCEL);
        }
        return msgbox::AppMessageBox(message, flags, parent);
    };
    answers.report = [parent](const String& message, long flags) {
        if (suppressed()) {
            msgbox::setLastErrorText(message);
            return;
        }
        msgbox::AppMessageBox(message, flags, parent);
    };
    answers.askText = [parent](const String& message, const String& caption, const String& value) {
        // An empty text is how callers recognise Cancel. Unlike ask and report, the prompt leaves
        // the last error text alone.
        if (suppressed())
            return String();
        return msgbox::AppGetTextFromUser(message, value, kelm::gui::wx::Icon(), parent, caption);
    };
    answers.chooseFile = [parent](const SchemeFileRequest& request) -> std::optional<String> {
        if (suppressed())
            return std::nullopt;
        // When saving, the file dialog itself asks before an existing file is replaced, which is
        // why exportScheme() asks nothing more.
        const long style = request.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        wxFileDialog dialog(parent, request.title, request.folder, String(), translate(SchemeFileFilter), style,
                            wxDefaultPosition, wxDefaultSize, FileDialogName);
        // GTK's file dialog puts a name of its own over the one it is given; automation
        // finds the dialog by this one.
        dialog.SetName(FileDialogName);
        if (kelm::gui::wx::presentModal(dialog) != wxID_OK)
            return std::nullopt;
        return String(dialog.GetPath());
    };
    return answers;
}

SchemeSettings userSchemeSettings()
{
    return SchemeSettings{[]() -> kelm::ISettings* { return &UserSettings::instance(); },
                          [] { UserSettings::instance().save(); }};
}

ShortcutDecisions::ShortcutDecisions(ActionGroupModel& workingCopy, ShortcutAnswers answers,
                                     SchemeSettings settings)
    : m_workingCopy(workingCopy), m_answers(std::move(answers)), m_settings(std::move(settings))
{
}

bool ShortcutDecisions::assignShortcut(ActionInfo& selected, const CapturedKeys& keys)
{
    const AcceleratorMatch found = m_workingCopy.findByAccelerator(keys.flags, keys.keyCode);
    if (found) {
        const String question =
            translate(L"The shortcut \"%1\" is in use by the action: %2 > %3.\n\n"
                      L"Clear the existing entry and set up this item?")
                .arg(kelm::gui::wx::acceleratorDisplayText(wxAcceleratorEntry(keys.flags, keys.keyCode)))
                .arg(found.group->name())
                .arg(kelm::gui::wx::plainLabelText(found.row->action->label));
        if (m_answers.ask(question, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxID_YES)
            return false;
        // Cleared before the new keys are set, because the row found may be selected itself; the
        // other order would wipe the keys just assigned.
        found.row->clearShortcut();
    }
    selected.setShortcut(keys.flags, keys.keyCode);
    // The copy no longer matches its scheme file, so schemeBoxEntry() now answers Custom or
    // Default instead of the old name.
    m_workingCopy.schemeName.clear();
    return true;
}

bool ShortcutDecisions::chooseSchemeEntry(int entry, const ActionSchemeList& list)
{
    if (entry == 1) {
        m_workingCopy.resetToDefaults();
        return true;
    }
    // Two fixed entries come before the schemes, so entry 3 is row 1. Entry 0 gives -2, which is
    // no valid row, and so ends here with nothing changed.
    if (!list.isValidRow(entry - 2))
        return true;
    const ActionScheme& scheme = list.rowAt(entry - 2);
    if (!m_workingCopy.load(scheme.path))
        return false;
    // Set after load(), which takes a name from the file; the name in the list, made from the file
    // name, wins.
    m_workingCopy.schemeName = scheme.name;
    return true;
}

std::optional<int> ShortcutDecisions::saveNew(ActionSchemeList& list)
{
    const String name =
        m_answers.askText(translate(L"Please provide a name for the new scheme"), translate(L"New Scheme"), String());
    if (name.empty())
        return std::nullopt;
    if (!isSafeSchemeName(name)) {
        m_answers.report(translate(L"Invalid scheme name"), wxOK | wxICON_WARNING);
        return std::nullopt;
    }
    const String path = schemePath(name);
    // The empty second path says that no file is the scheme's own, so an existing file at path
    // needs the question.
    if (kelm::replacesOtherFile(path.toUtf8(), std::string()) && !allowReplacing(name))
        return std::nullopt;
    m_workingCopy.save(path, name);
    // A scheme saved over another takes its row: one file, one row.
    const int replaced = rowOfFile(list, path);
    if (replaced >= 0) {
        list.rowAt(replaced) = ActionScheme{name, path};
        // Only the name and path of the row are new; its position stays, so the index emitted is
        // the one returned.
        list.emitChanged(kelm::ModelSelection(list.index(replaced, 0, kelm::ModelIndex::invalid())));
        return replaced;
    }
    list.rows().push_back(ActionScheme{name, path});
    // The signals follow the insertion, so listeners find the row in place. With three rows
    // before, the new one is row 3.
    const int row = list.rowCount() - 1;
    list.rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    list.emitReset();
    return row;
}

bool ShortcutDecisions::save(ActionSchemeList& list, int row)
{
    if (!list.isValidRow(row))
        return false;
    if (m_answers.ask(translate(L"Overwrite selected scheme?"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxID_YES)
        return false;
    // Both name and path come from the row, so saving keeps the file where it is and asks for no
    // name.
    const ActionScheme scheme = list.rowAt(row);
    m_workingCopy.save(scheme.path, scheme.name);
    // The working copy now equals this file, so the scheme box shows it by name, even if it was
    // Custom before.
    m_workingCopy.schemeName = scheme.name;
    return true;
}

bool ShortcutDecisions::rename(ActionSchemeList& list, int row)
{
    if (!list.isValidRow(row))
        return false;
    // Taken by value, so the old name and path stay available after the prompt and for the
    // comparison with schemeName below.
    const ActionScheme old = list.rowAt(row);
    const String name =
        m_answers.askText(translate(L"Please provide a new name for the scheme"), translate(L"New Scheme"), old.name);
    // Cancel and an unchanged name both end quietly, without a warning.
    if (name.empty() || name == old.name)
        return false;
    if (!isSafeSchemeName(name)) {
        m_answers.report(translate(L"Invalid scheme name"), wxOK | wxICON_WARNING);
        return false;
    }
    const String path = schemePath(name);
    // Whether "track" is the scheme's own file or another's is the file system's answer.
    if (kelm::replacesOtherFile(path.toUtf8(), old.path.toUtf8()) && !allowReplacing(name))
        return false;
    // The row keeps the old file while the file stays where it was.
    if (!kelm::FileMove(old.path, path, false))
        return false;
    // Reached only after the move succeeded. A working copy that belongs to another scheme, or to
    // none, keeps its name.
    if (m_workingCopy.schemeName == old.name)
        m_workingCopy.schemeName = name;
    list.rowAt(row) = ActionScheme{name, path};
    list.emitChanged(kelm::ModelSelection(list.index(row, 0, kelm::ModelIndex::invalid())));
    // The scheme replaced has no file left: its row goes.
    for (int other = list.rowCount() - 1; other >= 0; --other) {
        // Going from the last row down, a removal shifts only rows already visited, so no
        // remaining index is skipped. The renamed row has the same path by now and is spared by
        // its number.
        if (other != row && list.rowAt(other).path == path)
            list.removeRow(other);
    }
    return true;
}

bool ShortcutDecisions::allowReplacing(const String& name)
{
    const String question = translate(L"A scheme called \"%1\" already exists.  Overwrite?").arg(name);
    return m_answers.ask(question, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) == wxID_YES;
}

bool ShortcutDecisions::remove(ActionSchemeList& list, int row)
{
    if (!list.isValidRow(row))
        return false;
    if (m_answers.ask(translate(L"This will permanently delete the selected scheme.  Continue?"),
                      wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxID_YES)
        return false;
    // The file goes first: if that fails, the row stays and still stands for an existing file.
    if (!kelm::FileDelete(list.rowAt(row).path)) {
        m_answers.report(translate(L"Failed to delete the scheme"), wxOK | wxICON_WARNING);
        return false;
    }
    list.removeRow(row);
    return true;
}

bool ShortcutDecisions::importScheme()
{
    const std::optional<String> chosen =
        m_answers.chooseFile(SchemeFileRequest{translate(L"Import Action Scheme"), startFolder(), false});
    if (!chosen)
        return false;
    // Remembered as soon as a file is chosen, so the next dialog starts there even when the import
    // fails.
    rememberFolder(*chosen);
    try {
        // Reading the file may throw; the handler turns the exception into a message, so button
        // handlers need none of their own.
        return importFrom(*chosen);
    } catch (const std::exception& error) {
        m_answers.report(translate(L"Failed to import scheme: %1").arg(errorText(error)), wxOK | wxICON_WARNING);
        return false;
    }
}

bool ShortcutDecisions::importFrom(const String& path)
{
    // The file is read into a separate model over the same registry, which proves it readable and
    // yields its name without touching the working copy.
    ActionGroupModel imported(m_workingCopy.registry());
    if (!imported.load(path)) {
        m_answers.report(translate(L"Failed to open the file"), wxOK | wxICON_WARNING);
        return false;
    }
    // A root name that is no file name would put the file outside the scheme folder or
    // nowhere; the chosen file's own name serves instead. The empty name is kept: its file is
    // ".kelmsmact", inside the folder.
    String name = imported.schemeName;
    // A root name "a/b" inside "Track.kelmsmact" is dropped in favour of "Track".
    if (!name.empty() && !isSafeSchemeName(name))
        name = schemeNameOf(path);
    // The file's own name can fail as well: "..kelmsmact" less its 10-character extension leaves
    // ".", which is refused.
    if (!name.empty() && !isSafeSchemeName(name)) {
        m_answers.report(translate(L"Failed to import the file"), wxOK | wxICON_WARNING);
        return false;
    }
    const String target = schemePath(name);
    if (kelm::replacesOtherFile(target.toUtf8(), std::string()) &&
        m_answers.ask(translate(L"A scheme with the same name is already installed.  Overwite?"),
                      wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxID_YES)
        return false;
    // The chosen file is copied as it stands, not written from the model. Overwriting is allowed
    // because the question above has already been answered.
    if (!kelm::FileCopy(path, target, true)) {
        m_answers.report(translate(L"Failed to import the file"), wxOK | wxICON_WARNING);
        return false;
    }
    m_answers.report(translate(L"Scheme has been imported."), wxOK | wxICON_INFORMATION);
    return true;
}

bool ShortcutDecisions::exportScheme(const ActionSchemeList& list, int row)
{
    if (!list.isValidRow(row))
        return false;
    const ActionScheme scheme = list.rowAt(row);
    // A row without a path has no file to copy, so this is settled before the file dialog opens.
    if (scheme.path.empty()) {
        m_answers.report(translate(L"The selected scheme is empty - nothing to export."), wxOK | wxICON_WARNING);
        return false;
    }
    const std::optional<String> chosen =
        m_answers.chooseFile(SchemeFileRequest{translate(L"Export Action Scheme"), startFolder(), true});
    if (!chosen)
        return false;
    rememberFolder(*chosen);
    // The true permits replacing the target, which the save dialog has already confirmed.
    return kelm::FileCopy(scheme.path, *chosen, true);
}

String ShortcutDecisions::startFolder()
{
    String folder;
    // An unset store function and one that returns null are treated alike: nothing is remembered
    // and the fallback folder is used.
    if (kelm::ISettings* const store = m_settings.store ? m_settings.store() : nullptr) {
        // The property reads and writes the local variable through its two functions; load()
        // passes the stored value to the second, which fills folder.
        kelm::SettingsPropertyLambda property(
            LastSchemeFolderKey, [&folder] { return kelm::Variant(folder); },
            [&folder](const kelm::Variant& value) { folder = value.toString(); });
        property.load(*store);
    }
    // A remembered folder may have been deleted or unmounted since, so it is used only if it is
    // still there.
    if (!folder.empty() && kelm::IsDirectory(folder))
        return folder;
    return kelm::DocumentsPath(L"export", true);
}

void ShortcutDecisions::rememberFolder(const String& chosenPath)
{
    kelm::ISettings* const store = m_settings.store ? m_settings.store() : nullptr;
    if (store == nullptr)
        return;
    String folder = kelm::ParentFolder(chosenPath);
    // The same key and pair of functions as in startFolder(), so the value is written in the form
    // it is read; here save() takes it from the first function.
    kelm::SettingsPropertyLambda property(
        LastSchemeFolderKey, [&folder] { return kelm::Variant(folder); },
        [&folder](const kelm::Variant& value) { folder = value.toString(); });
    property.save(*store);
    // The property has only reached the store so far; this call writes the store out, and is
    // skipped when no function was given.
    if (m_settings.save)
        m_settings.save();
}

} // namespace actions
