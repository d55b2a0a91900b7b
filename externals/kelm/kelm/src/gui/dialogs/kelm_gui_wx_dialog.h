// The base of every dialog: OK and Cancel with accept and reject, three signals that report
// how the dialog ended, Escape, one guarded end for modal and modeless dialogs alike,
// optional self-destruction of modeless dialogs and the toolkit's colours. Derived dialogs
// are created first and then build their content in a constructor(parent, ...) member.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <wx/dialog.h>

#include <memory>

namespace kelm {
class SettingsProperty;
}

namespace kelm::gui::wx {

// Where a dialog of size goes to be centred over the rectangle over, kept inside clientArea:
// an overflow past the right or bottom edge moves it left or up, then one past the left or
// top edge moves it right or down to that edge.
wxPoint centreOverPosition(const wxSize& size, const wxRect& over, const wxRect& clientArea);

class Dialog : public wxDialog, public GuardedObject
{
public:
    static constexpr int OkId = wxID_OK;           // 5100
    static constexpr int CancelId = wxID_CANCEL;   // 5101
    static constexpr int ApplyId = wxID_APPLY;     // 5102

    // Any id, default position and size, centred on the parent.
    Dialog(wxWindow* parent, const String& title, long style = wxDEFAULT_DIALOG_STYLE,
           const String& name = wxDialogNameStr);
    ~Dialog() override;

    Signal<> accepted;   // ended with okId
    Signal<> rejected;   // ended with cancelId, or closed before it ended
    Signal<> closed;     // a close request completed while the dialog was ending

    int okId() const noexcept { return m_okId; }
    int cancelId() const noexcept { return m_cancelId; }

    // A modeless dialog with this set destroys itself when it is hidden or closed.
    bool destroyOnClose() const noexcept { return m_destroyOnClose; }
    void setDestroyOnClose(bool destroy) noexcept { m_destroyOnClose = destroy; }
    // Set when the dialog ends, cleared whenever it is shown.
    bool hasEnded() const noexcept { return m_ended; }

    // Every ending goes through here. A modal dialog ends its loop with code; a modeless one
    // keeps code as its return code, then hides and, with destroyOnClose, destroys itself.
    // cancelId emits rejected, okId accepted, other codes nothing. A slot may destroy the
    // dialog: nothing more happens then. An end requested during an end is ignored.
    void endDialog(int code);
    virtual void accept();
    virtual void reject();

    // The setting that stores and restores this dialog's placement under key.
    std::shared_ptr<SettingsProperty> geometrySetting(const String& key);

    // Centres the dialog over window's screen rectangle (over its display's client area when
    // it has no positive size), inside that display's client area; the size stays.
    void centreOver(wxWindow* window);

    // Showing starts over (not ended); hiding a shown modeless dialog with destroyOnClose
    // also closes it, which destroys it.
    bool Show(bool show = true) override;

protected:
    // Buttons: the affirmative id accepts; Apply validates and transfers, never closes; the
    // escape id, or Cancel while the escape id is -1, rejects; others are skipped.
    virtual void onButton(wxCommandEvent& event);
    virtual void onCharHook(wxKeyEvent& event);
    // Called for Escape; rejects and consumes the key.
    virtual bool onEscape();
    // Called for Enter unless the focused window takes it itself: clicks the temporary
    // default button, else the default item. Whether the key was used.
    virtual bool onEnter();
    // A close request is a Cancel; the close that ending causes emits closed and destroys.
    virtual void onClose(wxCloseEvent& event);

    int m_okId = OkId;
    int m_cancelId = CancelId;

private:
    bool m_destroyOnClose = false;
    bool m_ended = false;
    bool m_ending = false;
};

} // namespace kelm::gui::wx
