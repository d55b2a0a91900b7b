// A one-line field for texts that may be long: its "…" button opens a resizable dialog with a
// multi-line editor, the two stay in step, and accepting the dialog is a user edit of the
// field. EventProxy, the one handler through which window events reach plain callback
// objects, lives here too.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/edits/kelm_gui_wx_buttonedit.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <wx/event.h>

namespace kelm::gui::wx {

class RichTextEdit;

// What a binding made through EventProxy calls. The binding owns it as its user data and
// deletes it with itself.
class EventCallback : public wxObject
{
public:
    virtual void handleEvent(wxEvent& event) = 0;
};

// One process-wide handler without state: every binding names its receiver as user data.
class EventProxy : public wxEvtHandler
{
public:
    static EventProxy& instance();

    // Calls the binding's callback with event; an event without one is skipped.
    void forward(wxEvent& event);

    // Binds type of source (ids first..last) to forward, with callback (owned by the binding).
    template <class Tag>
    static void bind(wxEvtHandler& source, const Tag& type, EventCallback* callback, int first = wxID_ANY,
                     int last = wxID_ANY)
    {
        source.Bind(type, &EventProxy::forward, &instance(), first, last, callback);
    }

private:
    EventProxy() = default;
};

class LongTextEditDialog : public Dialog
{
public:
    LongTextEditDialog(wxWindow* parent, const String& title);

    String text() const;
    void setText(const String& text);

    RichTextEdit* edit() const noexcept { return m_edit; }

private:
    RichTextEdit* m_edit = nullptr;
};

class LongTextEdit : public ButtonEdit
{
public:
    static constexpr const wchar_t* ButtonLabel = L"\u2026";

    explicit LongTextEdit(wxWindow* parent, const String& text = String(), long style = 0);
    ~LongTextEdit() override;

    void setValue(const String& text) override;

    // Empty: the translated "Edit Text".
    void setDialogTitle(const String& title) { m_dialogTitle = title; }
    String dialogTitle() const;

    // Null until the first click, and again once the dialog is gone.
    LongTextEditDialog* dialog() const { return m_dialog.get(); }

    void openDialog();

protected:
    // Makes an existing dialog flash when it is opened again.
    virtual void requestAttention(LongTextEditDialog& dialog);

private:
    void syncDialog();
    void applyDialogText();
    bool dialogShown() const;

    String m_dialogTitle;
    GuardedPtr<LongTextEditDialog> m_dialog;
    bool m_updating = false;
};

} // namespace kelm::gui::wx
