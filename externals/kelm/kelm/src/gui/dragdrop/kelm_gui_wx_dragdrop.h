// Drag and drop inside the application, without the desktop's drag and drop: one process-wide
// DragEventHandler follows the mouse from a press to its release. It decides when the press
// becomes a drag, reports the pointer to the IDragHandler that armed it, tells the windows
// under the pointer with DragDropEvents that they became or stopped being the drop target,
// and finally tells the handler and the IDragSource how the drag ended. Beside it, small
// helpers that move data between wxDataObjects.
//
// GUI thread only. All points are screen coordinates.
#pragma once

#include "base/kelm_string.h"
#include "system/kelm_clock.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/event.h>
#include <wx/mousestate.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

namespace kelm::gui::wx {

class IDragSource;

// The running drag as its handler and the drop targets see it.
struct DragInfo
{
    wxPoint point;                   // the pointer now
    wxPoint start;                   // where the button went down
    int button = 0;                  // 1 left, 2 middle, 3 right, 0 any
    IDragSource* source = nullptr;   // not owned; may be absent
};

// What a drag reports to the code that armed it. Every operation has an empty default.
// A handler destroyed during its drag ends it as cancelled and is not called again.
class IDragHandler
{
public:
    virtual ~IDragHandler();

    virtual void beginDrag(const DragInfo& /*info*/) {}
    virtual void dragMoved(const DragInfo& /*info*/) {}
    // The drag ends here; true when the drop was accepted.
    virtual bool dropAt(bool /*cancelled*/, const DragInfo& /*info*/) { return false; }
    // Always the last call of a drag, however it ended.
    virtual void dragEnded(bool /*failed*/, const DragInfo& /*info*/) {}
    // True makes the drag start at the first motion, without delay or distance.
    virtual bool startsAtOnce(const DragInfo& /*info*/) { return false; }
    // The button went up before the drag began.
    virtual void releasedWithoutDrag(const DragInfo& /*info*/) {}
};

// What is dragged. A source destroyed during its drag is forgotten by it; the drag goes on.
class IDragSource
{
public:
    virtual ~IDragSource();

    // Called once when the drag ends.
    virtual void dragFinished(bool /*failed*/) {}
    // The source's data, owned by the source; null when it has none.
    virtual wxDataObject* dragData() const { return nullptr; }

    // dragData offers format among the formats it can give.
    bool hasFormat(const wxDataFormat& format) const;
};

// Sent to the window under the pointer: entering and leaving it as the drop target, asking
// what a drop there would do, and the drop. A target answers with setResult.
class DragDropEvent : public wxEvent
{
public:
    explicit DragDropEvent(wxEventType type = wxEVT_NULL, const DragInfo* info = nullptr);

    wxEvent* Clone() const override;

    // The running drag; null in an event made without one.
    const DragInfo* info() const noexcept { return m_info; }
    // A wxDragResult: wxDragNone (1) until a target sets it.
    int result() const noexcept { return m_result; }
    void setResult(int result) noexcept { m_result = result; }

    // False, null or empty without a source.
    bool sourceHasFormat(const wxDataFormat& format) const;
    wxDataObject* sourceData() const;
    // The source's text when its data offers plain or Unicode text, else the empty text.
    String sourceText() const;

private:
    const DragInfo* m_info;
    int m_result = wxDragNone;
};

wxDECLARE_EVENT(dragOverEvent, DragDropEvent);
wxDECLARE_EVENT(dropEvent, DragDropEvent);
wxDECLARE_EVENT(dragEnterEvent, DragDropEvent);
wxDECLARE_EVENT(dragLeaveEvent, DragDropEvent);

// Follows the one drag of the process. While armed it sits at the front of the top window's
// event handlers, holding the mouse capture there, and sees that window's mouse and key events
// before the window does.
class DragEventHandler : public wxEvtHandler
{
public:
    // Made on first use, destroyed at exit.
    static DragEventHandler& instance();

    DragEventHandler(const DragEventHandler&) = delete;
    DragEventHandler& operator=(const DragEventHandler&) = delete;

    // Arms a drag for handler; ignored while a drag runs, without a handler or without a top
    // window. Throws Exception "Drag event handler already registered with window" when this
    // handler is already chained to a window, and arms nothing then.
    void startDrag(IDragHandler* handler, int button, const wxPoint& start, IDragSource* source);
    // Ends the drag: a started one with dropAt (cancel), one that never started with
    // releasedWithoutDrag unless cancelled; then the source's dragFinished and the handler's
    // dragEnded. Always leaves the handler idle with the capture it took released (one the
    // window held before stays); an exception of the handler, the source or a target comes
    // out afterwards.
    void finishDrag(bool cancel);

    // Null when idle.
    IDragHandler* handler() const noexcept { return m_handler; }
    const DragInfo& info() const noexcept { return m_info; }
    bool isStarted() const noexcept { return m_started; }
    // A started drag has seen motion.
    bool hasMoved() const noexcept { return m_moved; }
    // The window the handler is chained to; null when idle.
    wxWindow* window() const { return m_window.get(); }
    wxWindow* dropTarget() const noexcept { return m_dropTarget; }
    bool isTimerRunning() const { return m_timer.IsRunning(); }

    // The poll, public so tests can tick it: until the start delay is over a drag can only
    // start through motion; the first tick after it looks at the pointer once more.
    void onDragTimer(wxTimerEvent& event);

    // The clock of the start delay (the system's by default; null puts it back). Returns the
    // one used before. Set it while no drag runs.
    ClockSource* setClockSource(ClockSource* clock);

private:
    friend class IDragHandler;
    friend class IDragSource;

    DragEventHandler();
    ~DragEventHandler() override;

    void handlerDestroyed(const IDragHandler& handler);
    void sourceDestroyed(const IDragSource& source);

    // The mouse capture the drag holds on window, paired whatever ends the drag.
    void takeCapture(wxWindow& window);
    void releaseCapture(wxWindow& window);
    void watchBuriedCapture(wxWindow& window);
    bool adoptBuriedCapture(wxWindow& window);
    void onBuriedCaptureIdle(wxIdleEvent& event);
    void onBuriedCaptureLost(wxMouseCaptureLostEvent& event);

    void checkDragStart(const wxPoint& point);
    void setDropTarget(wxWindow* window);
    std::uint32_t elapsedMilliseconds() const;
    // Back to idle without a call to handler or source: both may have gone with the window.
    void forgetDrag();

    void onMotion(wxMouseEvent& event);
    void onButtonUp(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onWindowDestroyed(wxWindowDestroyEvent& event);
    void onTargetDestroyed(wxWindowDestroyEvent& event);

    IDragHandler* m_handler = nullptr;
    wxWeakRef<wxWindow> m_window;
    DragInfo m_info;
    bool m_moved = false;
    bool m_started = false;
    bool m_finishing = false;
    // The handler was destroyed during the drag: it gets no more calls.
    bool m_handlerGone = false;
    // The drag took the mouse capture on m_window (not so when the window held it already).
    bool m_captured = false;
    // Windows whose capture an ended drag could not release because another window had taken
    // the mouse over it: wx hands the capture back to them when that one lets go, and it is
    // released then.
    std::vector<wxWeakRef<wxWindow>> m_buriedCaptures;
    wxTimer m_timer;
    ClockSource* m_clock;
    std::uint32_t m_startMilliseconds = 0;
    // Watched: its destruction clears it.
    wxWindow* m_dropTarget = nullptr;
};

// --- The drag. ---
// startDrag on the instance.
void beginDragDrop(IDragHandler* handler, int button, const wxPoint& start, IDragSource* source = nullptr);
// finishDrag on the instance.
void endDragDrop(bool cancel);
bool isActiveDragHandler(const IDragHandler* handler);
// 1 when the left button is down, else 2 for the middle, 3 for the right, 0 for none.
int pressedButton(const wxMouseState& state);

// --- Asking targets. Each answers a wxDragResult; wxDragNone (1) without a window. ---
int queryDragOver(const DragInfo& info, wxWindow* window);
int sendDrop(const DragInfo& info, wxWindow* window);
// The same for the window under screenPoint.
int dragOverAt(const DragInfo& info, const wxPoint& screenPoint);
int dropAtPoint(const DragInfo& info, const wxPoint& screenPoint);
// The window under screenPoint would take a copy, a move or a link.
bool canDropAt(const DragInfo& info, const wxPoint& screenPoint);
// wxDragCopy, wxDragMove or wxDragLink.
bool isDropAccepted(int result);

// Copies from's data into to in the first format from can give that is to's preferred one,
// else the first that to takes at all. False when either is null, there is no such format or
// reading fails; otherwise to's answer.
bool transferDataObject(const wxDataObject* from, wxDataObject* to);

} // namespace kelm::gui::wx
