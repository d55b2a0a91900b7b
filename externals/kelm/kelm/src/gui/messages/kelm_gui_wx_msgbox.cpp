/*
 * Shows message boxes and text prompts, choosing between the native box and CustomDialog, and
 * keeps the state they share. AppMessageBox logs, then takes the native path or builds icon and
 * buttons from the flags for the custom one. Each box closes the splash when there is an
 * application object, runs modally under a weak reference and is destroyed afterwards. The
 * application title and last error text are shared by all threads under one mutex, while the
 * suppression counter belongs to each thread.
 */
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/messages/kelm_gui_wx_customdialog.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <memory>
#include <mutex>

namespace kelm::gui::wx::msgbox {

namespace {

// A function-local static is built on first use, so this also works when called while other
// statics are being initialised. The one mutex guards both the title and the error text.
std::mutex& textMutex()
{
    static std::mutex mutex;
    return mutex;
}

String& titleStore()
{
    // Hands out a reference, so use it only while holding textMutex; the same goes for
    // lastErrorStore.
    static String title;
    return title;
}

String& lastErrorStore()
{
    static String text;
    return text;
}

constexpr int DetailedWidth = 540;
constexpr int DetailedHeight = 320;
constexpr int RowBorder = 5;

void log(const LogLine& line)
{
    // Without a logger instance the line is dropped.
    if (const std::shared_ptr<logging::Logger> logger = logging::Logger::instance())
        logger->log(line.level, line.text);
}

// With an application object its splash goes first and a missing parent becomes the top
// window.
wxWindow* prepareParent(wxWindow* parent)
{
    App* const app = App::instance();
    if (app == nullptr)
        return parent;
    app->closeSplash();
    if (parent == nullptr && wxTheApp != nullptr)
        parent = wxTheApp->GetTopWindow();
    return parent;
}

// The native box takes Yes only with No, and OK not with them.
bool nativeBoxCanShow(long flags)
{
    const bool yes = (flags & wxYES) != 0;
    const bool no = (flags & wxNO) != 0;
    // wxYES | wxNO passes, and so does wxOK | wxCANCEL, where yes and no are both false. wxYES
    // alone fails the comparison, and wxYES | wxNO | wxOK fails the second test.
    return yes == no && !(yes && (flags & wxOK) != 0);
}

int nativeMessageBox(const String& message, long flags, wxWindow* parent)
{
    parent = prepareParent(parent);
    const wxWeakRef<wxMessageDialog> dialog(new wxMessageDialog(parent, message, applicationTitle(), flags));
    int result = wxID_CANCEL;
    {
        // The inner block ends the disabler as soon as the modal loop returns, so the other
        // windows are enabled again before the dialog is destroyed.
        const wxWindowDisabler disabler(dialog.get(), parent);
        result = presentModal(*dialog);
    }
    if (dialog)
        dialog->Destroy();
    return result;
}

} // namespace

String applicationTitle()
{
    // The result is copied while the lock is held, so the caller's string is unaffected by a later
    // setApplicationTitle.
    const std::lock_guard lock(textMutex());
    return titleStore();
}

void setApplicationTitle(const String& title)
{
    const std::lock_guard lock(textMutex());
    titleStore() = title;
}

int& messageBoxSuppression()
{
    // One counter per thread: an automation call on one thread does not change what
    // checkFileOverwrite sees on another. The reference lets AutomationScope count it up and down.
    thread_local int counter = 0;
    return counter;
}

String lastErrorText()
{
    const std::lock_guard lock(textMutex());
    return lastErrorStore();
}

void setLastErrorText(const String& text)
{
    const std::lock_guard lock(textMutex());
    lastErrorStore() = text;
}

AutomationScope::AutomationScope()
{
    // Only the outermost scope clears the text. Going from 0 to 1 clears it; a nested scope going
    // from 1 to 2 keeps an error already recorded by the same call. The destructor leaves the text
    // in place, so it can be read after the scope ends.
    if (messageBoxSuppression() == 0)
        setLastErrorText(String());
    ++messageBoxSuppression();
}

AutomationScope::~AutomationScope()
{
    --messageBoxSuppression();
}

const std::vector<StandardButton>& standardButtons()
{
    // The row order is the order of the buttons in a box. A default bit of 0 means the flags
    // cannot make that button the default.
    static const std::vector<StandardButton> table = {
        {wxYES, wxID_YES, 0, L"&Yes"},
        {wxOK, wxID_OK, 0, L"&OK"},
        {wxNO, wxID_NO, wxNO_DEFAULT, L"&No"},
        {wxCANCEL, wxID_CANCEL, static_cast<long>(wxCANCEL_DEFAULT), L"&Cancel"},
        {wxAPPLY, wxID_APPLY, 0, L"&Apply"},
        {wxCLOSE, wxID_CLOSE, 0, L"&Close"},
        {wxHELP, wxID_HELP, 0, L"&Help"},
        {wxFORWARD, wxID_FORWARD, 0, L"&Forward"},
        {wxBACKWARD, wxID_BACKWARD, 0, L"&Back"},
        {wxRESET, wxID_RESET, 0, L"&Reset"},
        {wxMORE, wxID_MORE, 0, L"&More"},
        {wxSETUP, wxID_SETUP, 0, L"&Setup"},
    };
    return table;
}

TaskDialog::Buttons buttonsForFlags(long flags)
{
    TaskDialog::Buttons buttons;
    for (const StandardButton& row : standardButtons()) {
        if ((flags & row.flag) == 0)
            continue;
        // wxYES | wxNO | wxNO_DEFAULT gives Yes with flags 0 and No with DefaultFlag. Without a
        // default bit no button is marked, and addButton then sets no default.
        const bool isDefault = row.defaultBit != 0 && (flags & row.defaultBit) != 0;
        // Stock ids take wxWidgets' own label with its mnemonic; the table's name is translated
        // only for other ids.
        buttons.push_back({row.id, wxIsStockID(row.id) ? String(wxGetStockLabel(row.id, wxSTOCK_WITH_MNEMONIC)) : translate(row.name),
                           isDefault ? TaskDialog::Button::DefaultFlag : 0, wxALIGN_RIGHT, Icon(), String()});
    }
    return buttons;
}

std::string iconNameForFlags(long flags)
{
    struct Row
    {
        long flag;
        const char* name;
    };
    static constexpr Row rows[] = {
        {wxICON_WARNING, "warning.48x48.png"},   {wxICON_ERROR, "error.48x48.png"},
        {wxICON_QUESTION, "question.48x48.png"}, {wxICON_INFORMATION, "info.48x48.png"},
        {wxICON_AUTH_NEEDED, "lock.48x48.png"},  {wxICON_NONE, ""},
    };
    // The first matching row wins, so warning beats error when both are set. wxICON_NONE yields an
    // empty name, which iconForFlags turns into an empty icon.
    for (const Row& row : rows)
        if ((flags & row.flag) != 0)
            return row.name;
    // With no icon flag at all, a box that has a Yes button counts as a question.
    return (flags & wxYES) != 0 ? "question.48x48.png" : "info.48x48.png";
}

Icon iconForFlags(long flags)
{
    const std::string name = iconNameForFlags(flags);
    return name.empty() ? Icon() : findIcon(name);
}

LogLine messageBoxLogLine(const String& message, long flags)
{
    // Error is tested before warning, so flags with both log as an error; question and plain boxes
    // log as information.
    if ((flags & wxICON_ERROR) != 0)
        return {logging::Level::Error, String(L"AppMessageBox: Error: ") + message};
    if ((flags & wxICON_WARNING) != 0)
        return {logging::Level::Warning, String(L"AppMessageBox: Warning: ") + message};
    return {logging::Level::Info, String(L"AppMessageBox: Message: ") + message};
}

String customBoxTitle(const String& caption)
{
    const String title = applicationTitle();
    if (caption.empty())
        return title;
    // Avoids naming the application twice. With the title "Kelm", "Export" becomes "Export - Kelm"
    // while "Kelm Viewer" stays as it is. AppMessageBox passes the title itself as caption and
    // relies on this.
    if (caption.Contains(title))
        return caption;
    return caption + L" - " + title;
}

String promptTitle(const String& caption)
{
    const String title = applicationTitle();
    return caption.empty() ? title : caption + L" - " + title;
}

int AppMessageBox(const String& message, long flags, wxWindow* parent)
{
    // Logged before the choice of box; on the custom path AppCustomMessageBox writes a second line
    // of its own.
    log(messageBoxLogLine(message, flags));
    // Buttons the native box refuses still get a box with exactly those buttons.
    if (isThemeOne() || !nativeBoxCanShow(flags))
        return AppCustomMessageBox(message, iconForFlags(flags), buttonsForFlags(flags), parent, applicationTitle());
    return nativeMessageBox(message, flags, parent);
}

int AppCustomMessageBox(const String& message, const Icon& icon, const TaskDialog::Buttons& buttons,
                        wxWindow* parent, const String& caption)
{
    log({logging::Level::Info, String(L"AppCustomMessageBox: ") + caption + L": " + message});
    parent = prepareParent(parent);
    const wxWeakRef<CustomDialog> dialog(new CustomDialog(parent, customBoxTitle(caption), message));
    // Must precede addButtons, which otherwise would place and size the buttons in the plain
    // style.
    dialog->applyTaskStyle();
    dialog->setIcon(icon);
    dialog->addButtons(buttons);
    dialog->CentreOnParent(wxBOTH);
    const int id = dialog->ShowModal();
    if (dialog)
        dialog->Destroy();
    return id;
}

int AppDetailedMessageBox(const String& message, const String& details, const Icon& icon,
                          const TaskDialog::Buttons& buttons)
{
    log({logging::Level::Info, String(L"AppDetailedMessageBox: ") + message});
    wxWindow* parent = nullptr;
    if (App* const app = App::instance()) {
        app->closeSplash();
        if (wxTheApp != nullptr)
            parent = wxTheApp->GetTopWindow();
    }
    const wxWeakRef<CustomDialog> dialog(new CustomDialog(parent, applicationTitle(), message));
    dialog->setIcon(icon);
    // Empty details add no row, leaving only the icon and message above the buttons.
    if (!details.empty()) {
        dialog->newRow(1, wxEXPAND | wxALL);
        auto* const edit = new RichTextEdit(dialog.get(), details, wxRE_MULTILINE | wxRE_READONLY);
        dialog->addToRow(edit, 1, wxEXPAND | wxALL, RowBorder);
    }
    dialog->addButtons(buttons);
    // Without this ShowModal would fit the dialog to its content and discard the size set next.
    dialog->fitOnShow = false;
    dialog->SetSize(dpiScaleSize(dialog.get(), wxSize(DetailedWidth, DetailedHeight)));
    if (parent != nullptr)
        dialog->CentreOnParent(wxBOTH);
    else
        dialog->CentreOnScreen(wxBOTH);
    const int id = dialog->ShowModal();
    if (dialog)
        dialog->Destroy();
    return id;
}

int showDetailedMessage(const String& message, const String& details, const TaskDialog::Buttons& buttons)
{
    return AppDetailedMessageBox(message, details, messageBoxArtIcon(wxICON_ERROR), buttons);
}

namespace {

// The frame both prompts share; addEdit fills the edit row and returns the edit.
template <class AddEdit>
String promptForText(const String& message, const Icon& icon, wxWindow* parent, const String& caption,
                     AddEdit addEdit)
{
    // Builds the rows from top to bottom: message, edit, stretch, divider. The edit's row has to
    // be current when addEdit runs, because addEdit puts its controls in through addToRow.
    parent = prepareParent(parent);
    const wxWeakRef<CustomDialog> dialog(new CustomDialog(parent, promptTitle(caption), message));
    if (!icon.isEmpty())
        dialog->setIcon(icon);
    dialog->newRow(1, wxEXPAND | wxALL);
    TextEdit* const edit = addEdit(*dialog);
    dialog->newRow(0, wxEXPAND | wxALL);
    dialog->addStretch();
    dialog->newRow(0, wxEXPAND | wxALL);
    dialog->addToRow(new LabelDivider(dialog.get(), String()), 1, wxALL, 0);
    dialog->addButtons({{wxID_OK, String(), TaskDialog::Button::DefaultFlag, wxALIGN_CENTER, Icon(), String()},
                        {wxID_CANCEL, String(), 0, wxALIGN_CENTER, Icon(), String()}});

    // Once the loop runs, so that the selection is not undone by the dialog's own focus.
    const GuardedPtr<TextEdit> guarded(edit);
    MessageDelegateServer::instance().post(makeMessageDelegate([guarded] {
        if (TextEdit* const target = guarded.get()) {
            target->SetFocus();
            target->SelectAll();
        }
    }));
    CustomDialog* const target = dialog.get();
    // Enter takes the same way out as the OK button: accept ends the dialog with the id compared
    // with wxID_OK below.
    edit->enterPressed.connect(target, [target] { target->accept(); });

    const int id = dialog->ShowModal();
    String text;
    // Any result other than OK returns an empty string, just as OK on an empty edit does, so
    // callers cannot tell the two apart.
    if (guarded) {
        if (id == wxID_OK)
            text = guarded->GetValue();
        // The dialog lingers until it is deleted at idle time; a password must not linger
        // in its edit meanwhile (the entry wipes the text it drops).
        guarded->ChangeValue(String());
    }
    if (dialog)
        dialog->Destroy();
    return text;
}

} // namespace

String AppGetTextFromUser(const wxString& message, const wxString& defaultValue, const Icon& icon,
                          wxWindow* parent, const String& caption)
{
    // Capturing by reference is enough, since promptForText calls the lambda before it returns and
    // does not keep it.
    return promptForText(message, icon, parent, caption, [&defaultValue](CustomDialog& dialog) {
        return dialog.addToRow(new TextEdit(&dialog, defaultValue), 1, wxALL, RowBorder);
    });
}

String AppGetPasswordFromUser(wxWindow* parent, const String& message, const Icon& icon, const String& caption)
{
    return promptForText(message, icon, parent, caption, [](CustomDialog& dialog) {
        TextEdit* const edit = dialog.addToRow(new TextEdit(&dialog, String()), 1, wxALL, RowBorder);
        // True is the hidden state: the Show box passes the inverse of its check, so ticking it
        // reveals the text and clearing it hides the text again.
        edit->showPassword(true);
        CheckBox* const show = dialog.addToRow(new CheckBox(&dialog, translate(L"Show")), 0,
                                               wxRIGHT | wxTOP | wxBOTTOM, RowBorder);
        show->toggled.connect(edit, [edit](bool checked) { edit->showPassword(!checked); });
        return edit;
    });
}

String askText(const wxString& message, wxWindow* parent)
{
    // An empty caption makes promptTitle use the application title alone.
    return AppGetTextFromUser(message, wxString(), messageBoxArtIcon(wxICON_QUESTION), parent, String());
}

} // namespace kelm::gui::wx::msgbox
