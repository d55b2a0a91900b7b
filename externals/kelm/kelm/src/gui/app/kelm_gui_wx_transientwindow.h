// The bases of the toolkit's drop-downs and pop-ups: they close when the user turns elsewhere
// without taking the activation from the window that opened them. While shown, both watch every
// event of the application through its event hooks. popupAt puts either kind next to an anchor
// inside the display that holds the anchor.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/popupwin.h>
#include <wx/weakref.h>

class wxEvent;
class wxKeyEvent;
class wxMouseEvent;

namespace kelm::gui::wx {

// Where a popup of the given height and current width goes beside anchor (screen
// coordinates) inside area, a display's client area: below the anchor, overlapping its last
// row, when there is at least as much room below as above, else above it; the height cut to
// the room on that side; at least the anchor's width and 200 pixels wide; moved left to stay
// one pixel short of the area's last column, never left of the area.
wxRect popupPlacement(const wxRect& area, const wxRect& anchor, int height, int currentWidth);
inline constexpr int MinimumPopupWidth = 200;

// popupPlacement over the client area of the display that holds the anchor's top-left corner
// (the first display when none does); sets position and size at once and lays out the sizer.
void popupAt(wxWindow& window, int height, const wxRect& anchor);

class TransientWindow : public wxPopupWindow, public GuardedObject
{
public:
    using DismissFunction = void (*)(void* context);

    // A child of parent with a simple border that receives all keys; its key events go to
    // owner's event handler (when there is one).
    TransientWindow(wxWindow* owner, wxWindow* parent);
    // The style from the caller; no owner.
    TransientWindow(wxWindow* parent, long style);
    // Removes the hook before the window goes.
    ~TransientWindow() override;
    TransientWindow(const TransientWindow&) = delete;
    TransientWindow& operator=(const TransientWindow&) = delete;

    void popupAt(int height, const wxRect& anchor) { wx::popupAt(*this, height, anchor); }
    // Shows the window and starts watching the application's events and focus.
    void popup();
    // Releases the capture, stops watching, hides, then calls the dismiss function.
    void dismiss();

    wxWindow* owner() const { return m_owner.get(); }
    // Focus moving outside scope (and its descendants) dismisses; the popup itself at first.
    void setFocusScope(wxWindow* scope) noexcept { m_focusScope = scope; }
    wxWindow* focusScope() const { return m_focusScope.get(); }
    void setOnDismiss(void* context, DismissFunction function) noexcept
    {
        m_dismissContext = context;
        m_onDismiss = function;
    }
    bool isWatching() const noexcept { return m_watching; }

    // The application's event hook, acting only while shown; always lets the event go on.
    static int eventHook(void* context, wxEvent& event);
    void onFocusChanged(wxWindow* lost, wxWindow* gained);
    void onKey(wxKeyEvent& event);

private:
    void initialise();
    void stopWatching();
    int onHookEvent(wxEvent& event);

    // Weak: the owner or the scope may go before the popup; then it counts as none.
    wxWeakRef<wxWindow> m_owner;
    wxWeakRef<wxWindow> m_focusScope;
    DismissFunction m_onDismiss = nullptr;
    void* m_dismissContext = nullptr;
    SignalConnection m_focusConnection;
    bool m_watching = false;
};

class TransientFrame : public wxFrame, public GuardedObject
{
public:
    // Never takes the focus from the window that opened it (GTK: it refuses focus and is not
    // focused when mapped).
    TransientFrame(wxWindow* parent, long style);
    // Emits closed when still shown and removes the hook before the window goes.
    ~TransientFrame() override;
    TransientFrame(const TransientFrame&) = delete;
    TransientFrame& operator=(const TransientFrame&) = delete;

    void popupAt(int height, const wxRect& anchor) { wx::popupAt(*this, height, anchor); }

    // Hiding a shown frame emits closed first; the hook is registered while shown.
    bool Show(bool show = true) override;
    // Emits closed when shown, then destroys.
    bool Destroy() override;
    // Asks the frame to close; unless vetoed the hook goes.
    void closeFrame();
    void setDestroyOnClose() noexcept { m_destroyOnClose = true; }
    bool destroyOnClose() const noexcept { return m_destroyOnClose; }
    bool hookInstalled() const noexcept { return m_hookInstalled; }

    // Emitted once per showing, when the frame goes away (hidden, closed or destroyed).
    Signal<TransientFrame*> closed;

    static int eventHook(void* context, wxEvent& event);

protected:
    // −1 lets the event go on (the default), 0 ignores it, 1 marks it processed.
    virtual int onHookMouse(wxMouseEvent& event);
    virtual int onHookKeyDown(wxKeyEvent& event);
    virtual int onHookKeyUp(wxKeyEvent& event);

private:
    void onClose(wxCloseEvent& event);
    void installHook(bool install);
    void emitClosed();
    int onHookEvent(wxEvent& event);

    bool m_hookInstalled = false;
    bool m_destroyOnClose = false;
    bool m_closedSent = false;
};

} // namespace kelm::gui::wx
