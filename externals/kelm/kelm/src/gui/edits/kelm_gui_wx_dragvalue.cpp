/*
 * Turns vertical mouse drags on a handle window into value changes of a control. The handle's
 * events arrive in handleEvent, which starts, continues or ends a drag; draggedValue computes the
 * new number and the buddy receives it. A started drag finishes through endDrag, whether by button
 * release, capture loss, an unusable buddy or destruction. Warps and captures go through one
 * replaceable pointer object, and the two drag signals are shared by all controllers.
 */
#include "gui/edits/kelm_gui_wx_dragvalue.h"

#include "gui/edits/kelm_gui_wx_spinbox.h"

#include <wx/cursor.h>

#include <cmath>

namespace kelm::gui::wx {

double draggedValue(double value, int dy, const BuddyRange& range, bool shift, bool control)
{
    if (std::isnan(value))
        value = 0;
    if (!std::isfinite(range.step))
        return value;
    // Window y grows downward, so dragging up raises the value: value 5, step 0.5 and dy -3 give
    // delta -1.5 and the result 6.5; with Ctrl alone delta is -0.15 and the result 5.15.
    double delta = dy * range.step;
    if (shift)
        delta *= control ? 100 : 10;
    else if (control)
        delta *= 0.1;
    const double moved = value - delta;
    if (std::isnan(moved))
        return value;   // an infinite value moved by an infinite delta
    if (moved > range.maximum)
        return range.maximum;
    // A NaN minimum leaves the value as it is.
    return moved < range.minimum ? range.minimum : moved;
}

namespace {

class SystemPointer final : public DragPointer
{
public:
    void warp(wxWindow& window, const wxPoint& at) override { window.WarpPointer(at.x, at.y); }
    bool capture(wxWindow& window) override
    {
        // Captures and releases must pair up, so a window already holding the mouse is not
        // captured again. CaptureMouse returns nothing, hence the check afterwards.
        if (!window.HasCapture())
            window.CaptureMouse();
        return window.HasCapture();
    }
    void release(wxWindow& window) override { window.ReleaseMouse(); }
    bool hasCapture(const wxWindow& window) const override { return window.HasCapture(); }
};

SystemPointer g_systemPointer;
// Not owned: an object set here must stay alive until another replaces it.
DragPointer* g_pointer = &g_systemPointer;

} // namespace

DragPointer& dragPointer()
{
    return *g_pointer;
}

DragPointer* setDragPointer(DragPointer* pointer)
{
    DragPointer* const previous = g_pointer;
    g_pointer = pointer != nullptr ? pointer : &g_systemPointer;
    return previous;
}

const Signal<>& dragStarted()
{
    static const Signal<> signal;
    return signal;
}

const Signal<>& dragFinished()
{
    static const Signal<> signal;
    return signal;
}

DragValueController* DragValueController::attach(wxWindow* handle)
{
    if (handle == nullptr)
        return nullptr;
    // Owned by handle through the binding's user data below.
    return new DragValueController(handle);
}

namespace {

// The handle's other bindings reach the controller through this; the capture-loss binding
// owns the controller itself, and all are deleted together with the handle's bindings.
class DragValueRelay : public EventCallback
{
public:
    explicit DragValueRelay(EventCallback& target) : m_target(target) {}
    void handleEvent(wxEvent& event) override { m_target.handleEvent(event); }

private:
    // Used only to forward events, not on destruction, so relay and controller may be deleted in
    // either order.
    EventCallback& m_target;
};

} // namespace

DragValueController::DragValueController(wxWindow* handle) : m_handle(handle)
{
    EventProxy::bind(*handle, wxEVT_MOUSE_CAPTURE_LOST, this);
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
        EventProxy::bind(*handle, wxEventTypeTag<wxMouseEvent>(type), new DragValueRelay(*this));
    // Sent while the handle is still a window; by the time the bindings (and so this) are
    // deleted, it is not any more.
    EventProxy::bind(*handle, wxEVT_DESTROY, new DragValueRelay(*this));
    handle->SetCursor(wxCursor(wxCURSOR_SIZENS));
}

void DragValueController::handleEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOUSE_CAPTURE_LOST)
        endDrag();
    else if (type == wxEVT_DESTROY)
        onHandleDestroyed(static_cast<wxWindowDestroyEvent&>(event));
    else if (auto* const mouse = dynamic_cast<wxMouseEvent*>(&event))
        onMouse(*mouse);
    else
        event.Skip();
}

DragValueController::~DragValueController()
{
    endDrag();
}

bool DragValueController::setBuddy(wxWindow* window, Buddyable* buddy)
{
    m_buddy = buddy;
    // The weak reference goes null when the window is destroyed, which tells buddyUsable that the
    // raw m_buddy pointer must no longer be used.
    m_buddyWindow = buddy != nullptr ? window : nullptr;
    return buddy != nullptr;
}

bool DragValueController::buddyUsable() const
{
    return m_buddy != nullptr && m_buddyWindow && m_buddyWindow->IsEnabled();
}

const Buddyable& DragValueController::rangeSource() const
{
    // Only the range comes from the inner edit; the value is still read and written through
    // m_buddy.
    if (const auto* const box = dynamic_cast<const SpinBoxBase*>(m_buddyWindow.get()))
        if (const auto* const inner = dynamic_cast<const Buddyable*>(box->textEdit()))
            return *inner;
    return *m_buddy;
}

void DragValueController::onHandleDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != m_handle)
        return;   // a child's, on its way up
    // Must run while m_handle is still set, so that cursor and capture are restored; once it is
    // null, the destructor's endDrag touches no window.
    endDrag();
    m_handle = nullptr;
}

void DragValueController::endDrag()
{
    if (!m_dragging)
        return;
    // Cleared first, so a nested call returns at once and dragFinished is emitted once per drag.
    m_dragging = false;
    if (m_handle != nullptr) {
        m_handle->SetCursor(wxCursor(wxCURSOR_SIZENS));
        DragPointer& pointer = dragPointer();
        pointer.warp(*m_handle, start());
        // After a capture loss the handle no longer holds the mouse, and wxWidgets treats a
        // release without a capture as an error.
        if (pointer.hasCapture(*m_handle))
            pointer.release(*m_handle);
    }
    dragFinished().emit();
}

void DragValueController::onMouse(wxMouseEvent& event)
{
    if (m_handle == nullptr)
        return;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN && !m_dragging) {
        // Only a drag that really starts is announced: its end always follows.
        if (!buddyUsable())
            return;
        m_startX = event.GetX();
        m_startY = event.GetY();
        m_dragging = true;
        m_handle->SetCursor(wxCursor(wxCURSOR_BLANK));
        if (!dragPointer().capture(*m_handle)) {
            m_dragging = false;
            m_handle->SetCursor(wxCursor(wxCURSOR_SIZENS));
            return;
        }
        dragStarted().emit();
        return;
    }
    if (!m_dragging) {
        event.Skip();
        return;
    }
    // A buddy gone or disabled mid-drag ends the drag rather than leaving it open.
    if (type == wxEVT_LEFT_UP || !buddyUsable()) {
        endDrag();
        return;
    }
    if (type != wxEVT_MOTION)
        return;
    const int dy = event.GetY() - m_startY;
    if (dy == 0)
        return;
    const double value = m_buddy->buddyValue();
    const double current = std::isnan(value) ? 0 : value;
    // With the pointer back at the start, the next dy again counts only new movement. A motion
    // event caused by the warp itself has dy 0 and is dropped above.
    dragPointer().warp(*m_handle, start());
    const double next = draggedValue(current, dy, rangeSource().buddyRange(), event.ShiftDown(), event.ControlDown());
    // A value already at its limit is not written again: at maximum 100, dragging further up gives
    // 100 once more.
    if (next != current)
        m_buddy->setBuddyValue(next);
}

DragValueController* attachDragValueController(wxWindow* handle, wxWindow* control)
{
    auto* const buddy = dynamic_cast<Buddyable*>(control);
    if (handle == nullptr || buddy == nullptr)
        return nullptr;
    DragValueController* const controller = DragValueController::attach(handle);
    controller->setBuddy(control, buddy);
    return controller;
}

} // namespace kelm::gui::wx
