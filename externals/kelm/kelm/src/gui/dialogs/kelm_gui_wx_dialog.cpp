/*
 * Leads a dialog from a button, key or close request to its end. Escape, Cancel and closing arrive
 * at reject, the affirmative button at accept, and both call endDialog, which ends the modal loop
 * or hides the window and emits the outcome. Hiding a shown, self-destroying modeless dialog sends
 * a close event, so onClose can run inside endDialog; m_ending tells that pass from a user's
 * request. Slots may delete the dialog, so a GuardedPtr is checked after signals before members
 * are used again.
 */
#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_buttonbase.h"
#include "gui/app/kelm_gui_wx_geometrysetting.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/anybutton.h>
#include <wx/display.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>

namespace kelm::gui::wx {

namespace {

// The client area of display index, display 0 when the index names none.
wxRect displayClientArea(int index)
{
    const unsigned count = wxDisplay::GetCount();
    if (index < 0 || static_cast<unsigned>(index) >= count)
        index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

// The focused window handles Enter itself: our buttons click, the platform's buttons
// activate, text entries that ask for Enter (text fields, combo boxes, spin controls) and
// multi-line texts keep it.
bool takesEnter(const wxWindow* focused)
{
    if (focused == nullptr)
        return false;
    if (dynamic_cast<const ButtonBase*>(focused) != nullptr || dynamic_cast<const wxAnyButton*>(focused) != nullptr)
        return true;
    if (const auto* text = dynamic_cast<const wxTextCtrl*>(focused); text != nullptr && text->IsMultiLine())
        return true;
    const bool entry =
        dynamic_cast<const wxTextEntry*>(focused) != nullptr || dynamic_cast<const wxSpinCtrlBase*>(focused) != nullptr;
    return entry && focused->HasFlag(wxTE_PROCESS_ENTER);
}

} // namespace

wxPoint centreOverPosition(const wxSize& size, const wxRect& over, const wxRect& clientArea)
{
    // Over a window at x 1700 and 300 wide, a dialog 400 wide starts at 1700 + (300 - 400) / 2 =
    // 1650. Its right edge, 2050, passes an area ending at 1920 by 130, so x becomes 1520.
    int x = over.x + (over.width - size.x) / 2;
    int y = over.y + (over.height - size.y) / 2;
    const int areaRight = clientArea.x + clientArea.width;
    const int areaBottom = clientArea.y + clientArea.height;
    if (x + size.x > areaRight)
        x -= x + size.x - areaRight;
    if (y + size.y > areaBottom)
        y -= y + size.y - areaBottom;
    // The left and top edges are checked last, so a dialog larger than the area keeps its top left
    // corner visible.
    if (x < clientArea.x)
        x = clientArea.x;
    if (y < clientArea.y)
        y = clientArea.y;
    return wxPoint(x, y);
}

Dialog::Dialog(wxWindow* parent, const String& title, long style, const String& name)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style, name)
{
    Centre(wxBOTH);
    Bind(wxEVT_CHAR_HOOK, &Dialog::onCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &Dialog::onClose, this);
    Bind(wxEVT_BUTTON, &Dialog::onButton, this);
    wxDialog::SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));
    wxDialog::SetForegroundColour(systemColour(wxSYS_COLOUR_BTNTEXT));
    applyTitleBarTheme(this);
}

Dialog::~Dialog() = default;

void Dialog::endDialog(int code)
{
    if (m_ending)
        return;
    const GuardedPtr<Dialog> alive(this);
    ScopedFlag ending(m_ending);
    m_ended = true;

    // Read before EndModal, after which the dialog may no longer report itself as modal.
    const bool modal = IsModal();
    if (modal)
        EndModal(code);
    else
        SetReturnCode(code);
    if (code == m_cancelId)
        rejected.emit();
    else if (code == m_okId)
        accepted.emit();
    if (!alive) {
        // m_ending went away with the dialog, so the ScopedFlag must not write to it when it
        // leaves scope.
        ending.release();
        return;
    }
    // The ShowModal call is still waiting to return into this object, so a modal dialog is neither
    // hidden nor destroyed here.
    if (modal)
        return;

    Show(false);
    if (!alive) {
        ending.release();
        return;
    }
    // Needed when the dialog was already hidden, because Show(false) then sends no close event.
    // After a close that did destroy it, the object normally still exists here, since wx defers
    // deleting top-level windows.
    if (m_destroyOnClose)
        Destroy();
}

void Dialog::accept()
{
    endDialog(m_okId);
}

void Dialog::reject()
{
    endDialog(m_cancelId);
}

void Dialog::onButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The button's id only chooses the route; the return code is m_okId or m_cancelId, whatever id
    // the button has.
    if (id == GetAffirmativeId()) {
        accept();
    } else if (id == ApplyId) {
        if (Validate())
            TransferDataFromWindow();
    } else if (id == GetEscapeId() || (id == CancelId && GetEscapeId() == wxID_ANY)) {
        reject();
    } else {
        event.Skip();
    }
}

void Dialog::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && onEscape())
        return;
    if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) &&
        event.GetModifiers() == wxMOD_NONE && onEnter())
        return;
    event.Skip();
}

bool Dialog::onEnter()
{
    if (takesEnter(FindFocus()))
        return false;
    wxWindow* target = GetTmpDefaultItem();
    if (target == nullptr)
        target = GetDefaultItem();
    // Enter must not trigger a default button the user could not click; the key is passed on
    // instead.
    if (target == nullptr || !target->IsEnabled() || !target->IsShownOnScreen())
        return false;
    if (auto* const button = dynamic_cast<ButtonBase*>(target)) {
        button->click();
        return true;
    }
    if (dynamic_cast<wxAnyButton*>(target) == nullptr)
        return false;
    // A platform button is clicked by sending the event it would send itself, with its id and
    // object set, so onButton handles it like a mouse click.
    wxCommandEvent click(wxEVT_BUTTON, target->GetId());
    click.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(click);
    return true;
}

bool Dialog::onEscape()
{
    reject();
    return true;
}

void Dialog::onClose(wxCloseEvent& event)
{
    // Outside an ending, the request becomes a reject, and the event is not skipped, so wx's
    // default close handling does not run as well.
    if (!m_ending) {
        reject();
        return;
    }
    const GuardedPtr<Dialog> alive(this);
    // When endDialog caused this close, m_ended is normally set already, which keeps rejected from
    // being emitted on top of the real outcome.
    if (!m_ended) {
        m_ended = true;
        rejected.emit();
    }
    if (!alive)
        return;
    closed.emit();
    if (!alive)
        return;
    // A close that cannot be vetoed has to destroy the dialog even without destroyOnClose.
    if (m_destroyOnClose || !event.CanVeto())
        Destroy();
    else
        event.Skip();
}

bool Dialog::Show(bool show)
{
    if (show) {
        m_ended = false;
        return wxDialog::Show(true);
    }
    // The IsShown test keeps a second hide from closing again. If the hide comes from outside
    // endDialog, Close leads through onClose to reject and endDialog; its own Show(false) finds
    // the dialog hidden, and endDialog then destroys it.
    if (m_destroyOnClose && !IsModal() && IsShown()) {
        const GuardedPtr<Dialog> alive(this);
        const bool result = wxDialog::Show(false);
        if (alive)
            Close(false);
        return result;
    }
    return wxDialog::Show(false);
}

std::shared_ptr<SettingsProperty> Dialog::geometrySetting(const String& key)
{
    return GeometrySetting(key, this);
}

void Dialog::centreOver(wxWindow* window)
{
    int display = window != nullptr ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect clientArea = displayClientArea(display);
    const bool sized = window != nullptr && window->GetSize().x > 0 && window->GetSize().y > 0;
    const wxRect over = sized ? window->GetScreenRect() : clientArea;
    // Uses the size at the time of the call, so the content should be laid out first; later growth
    // does not centre the dialog again.
    SetPosition(centreOverPosition(GetSize(), over, clientArea));
}

} // namespace kelm::gui::wx
