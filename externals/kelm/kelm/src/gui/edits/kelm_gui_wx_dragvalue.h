// Dragging a handle window (the label in front of a number edit) up or down changes the
// number: one pixel is one step of the control, Shift and Ctrl make it coarser or finer. The
// pointer is hidden and put back after every motion, so a drag never meets the screen edge.
#pragma once

#include "core/kelm_signal.h"
#include "gui/edits/kelm_gui_wx_longtextedit.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace kelm::gui::wx {

// The value a motion of dy pixels (down positive) makes of value: value - dy * step, the
// step times 10 with Shift, 100 with Shift and Ctrl, 0.1 with Ctrl alone; above the maximum
// it becomes the maximum, else at least the minimum. A value that is no number counts as 0;
// a step that is not finite moves nothing.
double draggedValue(double value, int dy, const BuddyRange& range, bool shift, bool control);

// What a drag does to the pointer, apart so tests can watch it without a real pointer.
class DragPointer
{
public:
    virtual ~DragPointer() = default;
    // Moves the pointer to at, in window's client coordinates.
    virtual void warp(wxWindow& window, const wxPoint& at) = 0;
    // True when window holds the mouse afterwards.
    virtual bool capture(wxWindow& window) = 0;
    virtual void release(wxWindow& window) = 0;
    virtual bool hasCapture(const wxWindow& window) const = 0;

protected:
    DragPointer() = default;
    DragPointer(const DragPointer&) = default;
    DragPointer& operator=(const DragPointer&) = default;
};

// The pointer drags use; the real one unless another is set.
DragPointer& dragPointer();
// Null puts the real pointer back. Gives the one used before.
DragPointer* setDragPointer(DragPointer* pointer);

// Emitted when a drag of any controller starts and when it ends, always in pairs.
const Signal<>& dragStarted();
const Signal<>& dragFinished();

class DragValueController : public EventCallback
{
public:
    // Binds the mouse of handle, which owns the controller from then on and destroys it
    // with itself; handle shows the vertical-resize cursor.
    static DragValueController* attach(wxWindow* handle);
    ~DragValueController() override;
    DragValueController(const DragValueController&) = delete;
    DragValueController& operator=(const DragValueController&) = delete;

    // A null buddy forgets the window too. True when a buddy is set.
    bool setBuddy(wxWindow* window, Buddyable* buddy);
    // Ends a drag in progress: cursor back, pointer back to the start, capture released,
    // dragFinished. Nothing otherwise.
    void endDrag();

    void onMouse(wxMouseEvent& event);
    // The handle's mouse, capture loss and destruction, through EventProxy.
    void handleEvent(wxEvent& event) override;

    bool dragging() const noexcept { return m_dragging; }
    wxPoint start() const noexcept { return {m_startX, m_startY}; }

private:
    explicit DragValueController(wxWindow* handle);
    void onHandleDestroyed(wxWindowDestroyEvent& event);
    bool buddyUsable() const;
    // A spin box answers its range through its own edit.
    const Buddyable& rangeSource() const;

    wxWindow* m_handle;
    int m_startX = 0;
    int m_startY = 0;
    bool m_dragging = false;
    wxWeakRef<wxWindow> m_buddyWindow;
    Buddyable* m_buddy = nullptr;
};

// Only a control that is a Buddyable gets a controller; null otherwise.
DragValueController* attachDragValueController(wxWindow* handle, wxWindow* control);

} // namespace kelm::gui::wx
