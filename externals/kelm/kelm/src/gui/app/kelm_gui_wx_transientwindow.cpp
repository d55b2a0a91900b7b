#include "gui/app/kelm_gui_wx_transientwindow.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_latemap.h"

#include <wx/display.h>
#include <wx/event.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

constexpr int EscapeKey = WXK_ESCAPE;   // 27
constexpr int CancelKey = WXK_CANCEL;   // 303

// The application copies its hook list before it calls the hooks, so a hook that destroyed
// another transient window leaves that window's entry in the copy: only a context that is
// still registered is touched.
bool hookRegistered(void* context, App::EventHook hook)
{
    const App* const app = App::instance();
    if (app == nullptr)
        return false;
    const auto& hooks = app->eventHooks();
    return std::find(hooks.begin(), hooks.end(), App::EventHookEntry(context, hook)) != hooks.end();
}

bool isButtonPress(wxEventType type)
{
    return type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN;
}

bool isButtonDoubleClick(wxEventType type)
{
    return type == wxEVT_LEFT_DCLICK || type == wxEVT_MIDDLE_DCLICK || type == wxEVT_RIGHT_DCLICK;
}

bool isHookedMouseEvent(wxEventType type)
{
    return isButtonPress(type) || isButtonDoubleClick(type) || type == wxEVT_LEFT_UP || type == wxEVT_MIDDLE_UP ||
           type == wxEVT_RIGHT_UP || type == wxEVT_MOTION || type == wxEVT_ENTER_WINDOW || type == wxEVT_LEAVE_WINDOW ||
           type == wxEVT_MOUSEWHEEL;
}

// The event's object when it is a window. Not wxDynamicCast: that casts the object to a
// window before it checks, which is undefined for an object that is none.
wxWindow* eventWindow(const wxEvent& event)
{
    return dynamic_cast<wxWindow*>(event.GetEventObject());
}

// The mouse event's position on the screen, through the window it was sent to.
wxPoint screenPosition(const wxMouseEvent& event)
{
    if (const wxWindow* const window = eventWindow(event))
        return window->ClientToScreen(event.GetPosition());
    return event.GetPosition();
}

// The window itself or one of its descendants.
bool isWithin(const wxWindow& outer, const wxWindow* window)
{
    return window != nullptr && (window == &outer || outer.IsDescendant(const_cast<wxWindow*>(window)));
}

bool isApplicationDeactivation(const wxEvent& event)
{
    return event.GetEventType() == wxEVT_ACTIVATE_APP && !static_cast<const wxActivateEvent&>(event).GetActive();
}

bool isCaptureChangeOrSizing(const wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    return type == wxEVT_MOUSE_CAPTURE_CHANGED || type == wxEVT_SIZE;
}

} // namespace

wxRect popupPlacement(const wxRect& area, const wxRect& anchor, int height, int currentWidth)
{
    const int above = anchor.y - area.y;
    const int below = area.y + area.height - (anchor.y + anchor.height - 1);
    const bool placeBelow = below >= above;
    const int popupHeight = std::max(std::min(height, placeBelow ? below : above), 0);
    const int width = std::max({currentWidth, anchor.width, MinimumPopupWidth});
    int x = anchor.x;
    if (anchor.x + width > area.x + area.width - 1)
        x = area.x + area.width - 1 - width;
    x = std::max(x, area.x);
    const int y = placeBelow ? anchor.y + anchor.height - 1 : anchor.y - popupHeight;
    return {x, y, width, popupHeight};
}

void popupAt(wxWindow& window, int height, const wxRect& anchor)
{
    int index = wxDisplay::GetFromPoint(anchor.GetTopLeft());
    if (index == wxNOT_FOUND)
        index = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    window.SetSize(popupPlacement(area, anchor, height, window.GetSize().x));
    if (window.GetSizer() != nullptr)
        window.Layout();
}

// --- TransientWindow ---

TransientWindow::TransientWindow(wxWindow* owner, wxWindow* parent)
    : wxPopupWindow(parent, wxBORDER_SIMPLE | wxWANTS_CHARS), m_owner(owner)
{
    initialise();
}

TransientWindow::TransientWindow(wxWindow* parent, long style) : wxPopupWindow(parent, style)
{
    initialise();
}

void TransientWindow::initialise()
{
    m_focusScope = this;
    Bind(wxEVT_KEY_DOWN, &TransientWindow::onKey, this);
    Bind(wxEVT_KEY_UP, &TransientWindow::onKey, this);
    Bind(wxEVT_CHAR, &TransientWindow::onKey, this);
}

TransientWindow::~TransientWindow()
{
    stopWatching();
}

void TransientWindow::stopWatching()
{
    m_focusConnection.disconnect();
    m_focusConnection = SignalConnection();
    if (App* const app = App::instance())
        app->removeEventHook(this, &TransientWindow::eventHook);
    m_watching = false;
}

void TransientWindow::popup()
{
    Show(true);
    if (App* const app = App::instance()) {
        app->addEventHook(this, &TransientWindow::eventHook);
        m_focusConnection.disconnect();
        m_focusConnection = app->focusChanged.connect(this, &TransientWindow::onFocusChanged);
        m_watching = true;
    }
}

void TransientWindow::dismiss()
{
    if (HasCapture())
        ReleaseMouse();
    stopWatching();
    Hide();
    if (m_onDismiss != nullptr)
        m_onDismiss(m_dismissContext);
}

int TransientWindow::eventHook(void* context, wxEvent& event)
{
    if (!hookRegistered(context, &TransientWindow::eventHook))
        return -1;
    return static_cast<TransientWindow*>(context)->onHookEvent(event);
}

int TransientWindow::onHookEvent(wxEvent& event)
{
    // Hidden by its user without a dismissal: nothing is left to close.
    if (!IsShown())
        return -1;
    const wxEventType type = event.GetEventType();
    if (isButtonPress(type)) {
        if (!GetScreenRect().Contains(screenPosition(static_cast<wxMouseEvent&>(event))))
            dismiss();
    } else if (isApplicationDeactivation(event)) {
        dismiss();
    } else if (isCaptureChangeOrSizing(event)) {
        if (!isWithin(*this, eventWindow(event)))
            dismiss();
    }
    return -1;
}

void TransientWindow::onFocusChanged(wxWindow* /*lost*/, wxWindow* gained)
{
    const wxWindow* const scope = m_focusScope.get();
    if (gained == nullptr || scope == nullptr || !IsShown())
        return;
    if (!isWithin(*scope, gained))
        dismiss();
}

void TransientWindow::onKey(wxKeyEvent& event)
{
    // Skipped unless the owner handles it.
    event.Skip();
    if (wxWindow* const owner = m_owner.get())
        owner->GetEventHandler()->ProcessEvent(event);
    if (event.GetSkipped() && event.GetKeyCode() == EscapeKey) {
        event.Skip(false);
        dismiss();
    }
}

// --- TransientFrame ---

TransientFrame::TransientFrame(wxWindow* parent, long style)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style, L"frame")
{
    // GTK's form of a window that never becomes active: it refuses the focus and is not
    // focused when mapped, so the opener keeps the keyboard.
    if (GtkWidget* const widget = GetHandle(); widget != nullptr && GTK_IS_WINDOW(widget)) {
        gtk_window_set_accept_focus(GTK_WINDOW(widget), FALSE);
        gtk_window_set_focus_on_map(GTK_WINDOW(widget), FALSE);
    }
    Bind(wxEVT_CLOSE_WINDOW, &TransientFrame::onClose, this);
    keepHiddenAfterLateMap(*this);
}

TransientFrame::~TransientFrame()
{
    // A parent deletes its child frames directly, past Destroy: a shown frame still goes away.
    emitClosed();
    installHook(false);
}

void TransientFrame::installHook(bool install)
{
    if (install == m_hookInstalled)
        return;
    App* const app = App::instance();
    if (app == nullptr) {
        m_hookInstalled = false;
        return;
    }
    if (install)
        app->addEventHook(this, &TransientFrame::eventHook);
    else
        app->removeEventHook(this, &TransientFrame::eventHook);
    m_hookInstalled = install;
}

void TransientFrame::emitClosed()
{
    if (!IsShown() || m_closedSent)
        return;
    m_closedSent = true;
    closed.emit(this);
}

bool TransientFrame::Show(bool show)
{
    if (!show)
        emitClosed();
    else if (!IsShown())
        m_closedSent = false;
    const bool changed = wxFrame::Show(show);
    installHook(show);
    return changed;
}

bool TransientFrame::Destroy()
{
    emitClosed();
    installHook(false);
    return wxFrame::Destroy();
}

void TransientFrame::closeFrame()
{
    if (Close(false))
        installHook(false);
}

void TransientFrame::onClose(wxCloseEvent&)
{
    emitClosed();
    if (m_destroyOnClose)
        Destroy();
    else
        Hide();
}

int TransientFrame::onHookMouse(wxMouseEvent&)
{
    return -1;
}

int TransientFrame::onHookKeyDown(wxKeyEvent&)
{
    return -1;
}

int TransientFrame::onHookKeyUp(wxKeyEvent&)
{
    return -1;
}

int TransientFrame::eventHook(void* context, wxEvent& event)
{
    if (!hookRegistered(context, &TransientFrame::eventHook))
        return -1;
    return static_cast<TransientFrame*>(context)->onHookEvent(event);
}

int TransientFrame::onHookEvent(wxEvent& event)
{
    if (!IsShown())
        return -1;
    const wxEventType type = event.GetEventType();
    if (isHookedMouseEvent(type)) {
        auto& mouse = static_cast<wxMouseEvent&>(event);
        if ((isButtonPress(type) || isButtonDoubleClick(type)) && !GetScreenRect().Contains(screenPosition(mouse))) {
            closeFrame();
            return -1;
        }
        return onHookMouse(mouse);
    }
    if (type == wxEVT_KEY_DOWN) {
        auto& key = static_cast<wxKeyEvent&>(event);
        if (key.GetKeyCode() == EscapeKey || key.GetKeyCode() == CancelKey) {
            closeFrame();
            return 1;
        }
        return onHookKeyDown(key);
    }
    if (type == wxEVT_KEY_UP)
        return onHookKeyUp(static_cast<wxKeyEvent&>(event));
    if (isApplicationDeactivation(event)) {
        closeFrame();
        return -1;
    }
    if (isCaptureChangeOrSizing(event) && !isWithin(*this, eventWindow(event)))
        closeFrame();
    return -1;
}

} // namespace kelm::gui::wx
