/*
 * Lets the user edit a field's text in a larger, non-modal dialog and keeps the two in step. While
 * the dialog is shown, changes to the field flow into it through syncDialog or setValue; the
 * dialog's text comes back only when it is accepted, through applyDialogText. m_updating marks
 * changes made by this class, so that syncDialog does not answer them. EventProxy stands apart
 * from this and passes an event to the callback stored as its user data.
 */
#include "gui/edits/kelm_gui_wx_longtextedit.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"

#include <wx/sizer.h>

namespace kelm::gui::wx {

EventProxy& EventProxy::instance()
{
    static EventProxy proxy;
    return proxy;
}

void EventProxy::forward(wxEvent& event)
{
    // The cast gives null both for an event without user data and for one whose data is of another
    // type. Such an event is skipped so that other handlers still get it.
    auto* const callback = dynamic_cast<EventCallback*>(event.GetEventUserData());
    if (callback == nullptr) {
        event.Skip();
        return;
    }
    callback->handleEvent(event);
}

namespace {
constexpr int DialogWidth = 500;
constexpr int DialogHeight = 400;
}

LongTextEditDialog::LongTextEditDialog(wxWindow* parent, const String& title)
    : Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    // The dialog destroys itself on closing, so the field fetches and tests m_dialog anew before
    // each use.
    setDestroyOnClose(true);
    m_edit = new RichTextEdit(this, String(), wxTE_MULTILINE);
    Button* const ok = createOkButton(this);
    Button* const cancel = createCancelButton(this);
    const int gap = standardPadding();
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_edit, 1, wxEXPAND | wxALL, gap);
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer(1);
    row->Add(ok, 0, wxEXPAND);
    row->AddSpacer(gap);
    row->Add(cancel, 0, wxEXPAND);
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(column);
    SetSize(dpiScaleSize(this, wxSize(DialogWidth, DialogHeight)));
}

String LongTextEditDialog::text() const
{
    return m_edit != nullptr ? m_edit->text() : String();
}

void LongTextEditDialog::setText(const String& text)
{
    if (m_edit != nullptr)
        m_edit->setValue(text);
}

LongTextEdit::LongTextEdit(wxWindow* parent, const String& text, long style)
    : ButtonEdit(parent, text, ButtonLabel, style)
{
    button->clicked.connect(this, [this] { openDialog(); });
    edit->textChanged.connect(this, [this](const String&) { syncDialog(); });
}

LongTextEdit::~LongTextEdit()
{
    // The dialog writes into this field, so it must not outlive it.
    if (LongTextEditDialog* const open = m_dialog.get()) {
        m_dialog = nullptr;
        open->Destroy();
    }
}

void LongTextEdit::setValue(const String& text)
{
    // A slot of the field's signals may destroy the field.
    const GuardedPtr<LongTextEdit> self(this);
    ScopedFlag updating(m_updating);
    edit->setValue(text);
    if (!self) {
        // The flag lives in the destroyed field, so the guard must let go of it instead of
        // resetting it on return.
        updating.release();
        return;
    }
    // A dialog that is not shown needs no update, because openDialog loads the field's text each
    // time.
    if (dialogShown())
        m_dialog->setText(text);
}

String LongTextEdit::dialogTitle() const
{
    return m_dialogTitle.empty() ? translate(L"Edit Text") : m_dialogTitle;
}

bool LongTextEdit::dialogShown() const
{
    const LongTextEditDialog* const open = m_dialog.get();
    return open != nullptr && open->IsShown();
}

void LongTextEdit::openDialog()
{
    LongTextEditDialog* open = m_dialog.get();
    const bool existed = open != nullptr;
    if (!existed) {
        open = new LongTextEditDialog(this, dialogTitle());
        m_dialog = open;
        // Connected only when the dialog is created; doing so on every click would apply the text
        // several times on one accept.
        open->accepted.connect(this, [this] { applyDialogText(); });
    }
    {
        ScopedFlag updating(m_updating);
        // Clicking the button again while the dialog is open also replaces its content with the
        // field's text, including edits not yet accepted.
        open->setText(text());
    }
    open->Show();
    open->Raise();
    if (existed)
        requestAttention(*open);
}

void LongTextEdit::requestAttention(LongTextEditDialog& dialog)
{
    dialog.RequestUserAttention(wxUSER_ATTENTION_INFO);
}

void LongTextEdit::syncDialog()
{
    // setValue and applyDialogText change the field with the flag set: the first updates the
    // dialog itself, the second has just read its text from there.
    if (m_updating || !dialogShown())
        return;
    ScopedFlag updating(m_updating);
    m_dialog->setText(text());
}

void LongTextEdit::applyDialogText()
{
    LongTextEditDialog* const open = m_dialog.get();
    if (open == nullptr)
        return;
    // Listeners of the field may destroy it on either signal.
    const GuardedPtr<LongTextEdit> self(this);
    // Kept to tell whether the field announces the new text by itself. Accepting an unaltered text
    // changes nothing, so textChanged is then emitted by hand below.
    const String before = text();
    {
        ScopedFlag updating(m_updating);
        edit->setValue(open->text());
        if (!self) {
            updating.release();
            return;
        }
    }
    // A changed text was announced by the field itself; once is enough.
    const String now = text();
    if (now == before) {
        edit->textChanged.emit(now);
        if (!self)
            return;
    }
    // Comes after textChanged, as the commit of the new text. Nothing of the field is touched
    // afterwards, so a slot may destroy it here without another check.
    edit->editingFinished.emit(now);
}

} // namespace kelm::gui::wx
