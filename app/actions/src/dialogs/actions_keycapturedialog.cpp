/*
 * Records one key press as a shortcut by watching events ahead of the focused window. run() clears
 * the last result, installs the hook and blocks in the modal loop. Meanwhile hook() hands events
 * to onAnyEvent(), which stores the first usable press and ends the loop with OK. m_captured
 * carries the result out, and m_hooked keeps installing and removing the hook in pairs.
 */
#include "dialogs/actions_keycapturedialog.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/event.h>
#include <wx/sizer.h>

namespace actions {

namespace {

constexpr int MessageBorder = 5;
// The button text's colour, which the dark theme overrides.
constexpr int ButtonTextColour = 18;
// The event filter's "go on as usual".
constexpr int PassEventOn = -1;

} // namespace

KeyCaptureDialog::KeyCaptureDialog(wxWindow* parent)
    : Dialog(parent, kelm::translate(L"Waiting For Key Sequence"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_message = new kelm::gui::wx::IconLabel(
        this, kelm::gui::wx::findIcon("info.png"),
        kelm::translate(L"Press the key sequence you require for the selected action."));
    m_message->SetForegroundColour(kelm::gui::wx::systemColour(ButtonTextColour));
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_message, 1, wxEXPAND | wxALL, MessageBorder);
    SetSizerAndFit(sizer);
    centreOver(parent);
}

KeyCaptureDialog::~KeyCaptureDialog()
{
    removeHook();
}

std::optional<CapturedKeys> KeyCaptureDialog::run()
{
    m_captured.reset();
    if (auto* const app = kelm::gui::wx::App::instance()) {
        app->addEventHook(this, &KeyCaptureDialog::hook);
        m_hooked = true;
    }
    struct HookScope
    {
        // A destructor removes the hook on each way out of run(), including an exception from
        // presentModal.
        KeyCaptureDialog& dialog;
        ~HookScope() { dialog.removeHook(); }
    } scope{*this};
    const int answer = kelm::gui::wx::presentModal(*this);
    if (answer != wxID_OK)
        return std::nullopt;
    return m_captured;
}

void KeyCaptureDialog::onAnyEvent(wxEvent& event)
{
    // One press can arrive as both char hook and key-down; once m_captured is set the second form
    // is ignored, so the dialog is not ended twice.
    if (m_captured || (event.GetEventType() != wxEVT_KEY_DOWN && event.GetEventType() != wxEVT_CHAR_HOOK))
        return;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    // For Ctrl+K, the Ctrl press gives none and waiting continues; K then arrives with
    // ControlDown() true and is stored.
    m_captured = capturedKeys(key.GetKeyCode(), key.ControlDown(), key.ShiftDown(), key.AltDown(), key.MetaDown());
    if (m_captured)
        endDialog(OkId);
}

bool KeyCaptureDialog::onEscape()
{
    // The hook lets the event go on, so the Escape just recorded still arrives here; the base
    // handler must not see it.
    if (m_captured)
        return true;
    return Dialog::onEscape();
}

int KeyCaptureDialog::hook(void* context, wxEvent& event)
{
    static_cast<KeyCaptureDialog*>(context)->onAnyEvent(event);
    return PassEventOn;
}

void KeyCaptureDialog::removeHook()
{
    if (!m_hooked)
        return;
    // Clearing the flag makes the destructor's call harmless after run() has already removed the
    // hook.
    m_hooked = false;
    if (auto* const app = kelm::gui::wx::App::instance())
        app->removeEventHook(this, &KeyCaptureDialog::hook);
}

} // namespace actions
