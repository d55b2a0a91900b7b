/*
 * Follows a mouse press from the application's top window and turns it into a drag inside the
 * program, telling the windows under the pointer as it enters and leaves them. startDrag chains
 * the one shared handler onto that window and takes the mouse; the poll timer and mouse motion
 * then both go through checkDragStart until the press qualifies. Release, Escape, a lost capture
 * and the destruction of the window or the drag's handler lead to finishDrag, which frees the
 * window first and then reports to handler, target and source. A set m_handler marks a drag as
 * active, m_started one past its threshold, and m_finishing keeps a drag from being started or
 * ended again while its end runs.
 */
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "core/kelm_scopedflag.h"
#include "gui/dragdrop/kelm_gui_dragstart.h"

#include <wx/app.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace kelm::gui::wx {

// In this order, at start-up.
wxDEFINE_EVENT(dragOverEvent, DragDropEvent);
wxDEFINE_EVENT(dropEvent, DragDropEvent);
wxDEFINE_EVENT(dragEnterEvent, DragDropEvent);
wxDEFINE_EVENT(dragLeaveEvent, DragDropEvent);

namespace {

// The values equal the toolkit's own button numbers, because onButtonUp compares them with
// GetButton.
constexpr int LeftButton = 1;
constexpr int MiddleButton = 2;
constexpr int RightButton = 3;

// The handler while it exists, for the destructors of handlers and sources, which may run
// before it is made or after it is gone at exit.
DragEventHandler* g_liveHandler = nullptr;

bool isChainedTo(const wxWindow& window, const wxEvtHandler& handler)
{
    // The walk starts at the handler pushed last and ends at the window itself, so a handler
    // buried under others is found too.
    for (const wxEvtHandler* h = window.GetEventHandler(); h != nullptr; h = h->GetNextHandler())
        if (h == &handler)
            return true;
    return false;
}

wxWindow* windowAt(const wxPoint& screenPoint)
{
    return wxFindWindowAtPoint(screenPoint);
}

int sendTo(wxEventType type, const DragInfo& info, wxWindow* window)
{
    if (window == nullptr)
        return wxDragNone;
    DragDropEvent event(type, &info);
    event.SetEventObject(window);
    // Listeners run before ProcessEvent returns, so the event can live on the stack and its result
    // can be read right after.
    window->GetEventHandler()->ProcessEvent(event);
    return event.result();
}

// Runs step; its exception is kept as the first one when there is none yet, so that every
// step of ending a drag runs.
template <typename Step>
void runKeepingFirstError(std::exception_ptr& error, Step&& step)
{
    try {
        step();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
}

// A drag ended where nothing may leave: its errors are logged.
template <typename End>
void endLogged(const wchar_t* what, End&& end) noexcept
{
    try {
        end();
    } catch (const std::exception& e) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, what, L": ", e.what());
    } catch (...) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, what);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Handlers, sources and events

IDragHandler::~IDragHandler()
{
    // The derived part of the handler is already destroyed here, so handlerDestroyed may compare
    // the address but must not call the handler back.
    if (g_liveHandler != nullptr)
        g_liveHandler->handlerDestroyed(*this);
}

IDragSource::~IDragSource()
{
    if (g_liveHandler != nullptr)
        g_liveHandler->sourceDestroyed(*this);
}

bool IDragSource::hasFormat(const wxDataFormat& format) const
{
    const wxDataObject* const data = dragData();
    return data != nullptr && data->IsSupported(format, wxDataObject::Get);
}

// A plain wxEvent does not propagate to parent windows, so a parent that wants drops over its
// children has to listen on them. The info is only borrowed and must outlive the event.
DragDropEvent::DragDropEvent(wxEventType type, const DragInfo* info) : wxEvent(0, type), m_info(info) {}

wxEvent* DragDropEvent::Clone() const
{
    // The toolkit owns and deletes clones.
    return new DragDropEvent(*this);
}

bool DragDropEvent::sourceHasFormat(const wxDataFormat& format) const
{
    return m_info != nullptr && m_info->source != nullptr && m_info->source->hasFormat(format);
}

wxDataObject* DragDropEvent::sourceData() const
{
    return m_info != nullptr && m_info->source != nullptr ? m_info->source->dragData() : nullptr;
}

String DragDropEvent::sourceText() const
{
    // Empty text stands for no source, no text format and a failed transfer as well as for a
    // source whose text is empty; a caller that must tell them apart asks sourceHasFormat first.
    if (!sourceHasFormat(wxDataFormat(wxDF_TEXT)) && !sourceHasFormat(wxDataFormat(wxDF_UNICODETEXT)))
        return {};
    wxTextDataObject text;
    if (!transferDataObject(sourceData(), &text))
        return {};
    return String(text.GetText());
}

// ---------------------------------------------------------------------------------------------
// The handler

DragEventHandler& DragEventHandler::instance()
{
    static DragEventHandler handler;
    return handler;
}

DragEventHandler::DragEventHandler() : m_timer(this), m_clock(&systemClockSource())
{
    // Apart from the timer, whose owner is this object, these bindings see events only while the
    // handler is chained onto a window.
    Bind(wxEVT_TIMER, &DragEventHandler::onDragTimer, this, m_timer.GetId());
    Bind(wxEVT_MOTION, &DragEventHandler::onMotion, this);
    for (const wxEventType type : {wxEVT_LEFT_UP, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &DragEventHandler::onButtonUp, this);
    // Keys go to the focused window, not to the one holding the mouse; the hook passes by
    // every window up to the top one, so Escape is seen wherever the focus is.
    Bind(wxEVT_KEY_DOWN, &DragEventHandler::onKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, &DragEventHandler::onKeyDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &DragEventHandler::onCaptureLost, this);
    g_liveHandler = this;
}

DragEventHandler::~DragEventHandler()
{
    // Cleared first, so that a handler or source destroyed from here on no longer calls into this
    // object.
    g_liveHandler = nullptr;
    m_timer.Stop();
    // forgetDrag and not finishDrag: at exit the handler, source and target must not be called any
    // more.
    if (m_handler != nullptr)
        forgetDrag();
    for (const wxWeakRef<wxWindow>& buried : m_buriedCaptures)
        if (wxWindow* const window = buried.get()) {
            window->Unbind(wxEVT_IDLE, &DragEventHandler::onBuriedCaptureIdle, this);
            window->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &DragEventHandler::onBuriedCaptureLost, this);
        }
}

void DragEventHandler::handlerDestroyed(const IDragHandler& handler)
{
    if (m_handler != &handler)
        return;
    m_handlerGone = true;
    // An end already running skips the handler's remaining calls.
    if (!m_finishing)
        endLogged(L"A drag ended by its handler's destruction failed", [this] { finishDrag(true); });
}

void DragEventHandler::sourceDestroyed(const IDragSource& source)
{
    // finishDrag then skips dragFinished, and enter or leave events sent later in the drag report
    // no data.
    if (m_info.source == &source)
        m_info.source = nullptr;
}

void DragEventHandler::takeCapture(wxWindow& window)
{
    // A capture buried by an earlier drag is still on the toolkit's stack, so it is taken over
    // instead of capturing the window a second time.
    if (adoptBuriedCapture(window)) {
        m_captured = true;
        return;
    }
    // A capture the window holds already is its owner's to release.
    m_captured = !window.HasCapture();
    if (m_captured)
        window.CaptureMouse();
}

void DragEventHandler::releaseCapture(wxWindow& window)
{
    // Clearing the flag makes a repeated call do nothing: onButtonUp and onKeyDown release the
    // mouse, and finishDrag then asks for it again.
    if (!std::exchange(m_captured, false))
        return;
    // Only the window on top can release the mouse. If another window captured it later, this
    // one's capture is watched until it comes back on top; if nobody holds the mouse, there is
    // nothing left to release.
    if (window.HasCapture())
        window.ReleaseMouse();
    else if (wxWindow::GetCapture() != nullptr)
        watchBuriedCapture(window);   // another window took the mouse over it
}

void DragEventHandler::watchBuriedCapture(wxWindow& window)
{
    // Windows destroyed while they were watched read as null and are dropped here, which keeps the
    // list from growing.
    std::erase_if(m_buriedCaptures, [](const wxWeakRef<wxWindow>& w) { return w.get() == nullptr; });
    // One entry and one pair of bindings per window, because adoptBuriedCapture removes exactly
    // one of each.
    if (std::any_of(m_buriedCaptures.begin(), m_buriedCaptures.end(),
                    [&](const wxWeakRef<wxWindow>& w) { return w.get() == &window; }))
        return;
    m_buriedCaptures.emplace_back(&window);
    window.Bind(wxEVT_IDLE, &DragEventHandler::onBuriedCaptureIdle, this);
    // When the toolkit empties its capture stack the window is told, and must answer.
    window.Bind(wxEVT_MOUSE_CAPTURE_LOST, &DragEventHandler::onBuriedCaptureLost, this);
}

// Ends the watch on window and passes the duty to release on to the caller: takeCapture carries it
// into the new drag, the idle handler releases at once, and the lost handler has nothing left to
// release. False when the window was not watched.
bool DragEventHandler::adoptBuriedCapture(wxWindow& window)
{
    const auto found = std::find_if(m_buriedCaptures.begin(), m_buriedCaptures.end(),
                                    [&](const wxWeakRef<wxWindow>& w) { return w.get() == &window; });
    if (found == m_buriedCaptures.end())
        return false;
    m_buriedCaptures.erase(found);
    window.Unbind(wxEVT_IDLE, &DragEventHandler::onBuriedCaptureIdle, this);
    window.Unbind(wxEVT_MOUSE_CAPTURE_LOST, &DragEventHandler::onBuriedCaptureLost, this);
    return true;
}

void DragEventHandler::onBuriedCaptureIdle(wxIdleEvent& event)
{
    event.Skip();
    auto* const window = wxDynamicCast(event.GetEventObject(), wxWindow);
    // The order of the tests matters: adopting ends the watch, so it comes last, once the window
    // really has the mouse again.
    if (window != nullptr && window->HasCapture() && adoptBuriedCapture(*window))
        window->ReleaseMouse();
}

void DragEventHandler::onBuriedCaptureLost(wxMouseCaptureLostEvent& event)
{
    auto* const window = wxDynamicCast(event.GetEventObject(), wxWindow);
    // A watched capture is answered by forgetting it; any other loss goes on to the window's own
    // handlers.
    if (window == nullptr || !adoptBuriedCapture(*window))
        event.Skip();
}

ClockSource* DragEventHandler::setClockSource(ClockSource* clock)
{
    // Null puts back the system clock, so m_clock is never null. Change the clock between drags,
    // since m_startMilliseconds holds a reading of the clock that was set when the drag began.
    return std::exchange(m_clock, clock != nullptr ? clock : &systemClockSource());
}

std::uint32_t DragEventHandler::elapsedMilliseconds() const
{
    // The difference is taken modulo 2^32, so it survives a wrap of the counter: a start at
    // 4294967290 and a reading of 10 give 16.
    return m_clock->timerMilliseconds() - m_startMilliseconds;
}

void DragEventHandler::startDrag(IDragHandler* handler, int button, const wxPoint& start, IDragSource* source)
{
    // A press during a drag, or while one is ending, is ignored without an error;
    // isActiveDragHandler tells a caller whether its handler was taken.
    if (m_handler != nullptr || m_finishing || handler == nullptr)
        return;
    wxWindow* const window = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (window == nullptr)
        return;
    // Chained anywhere, pushing it again would corrupt both chains.
    if (isChainedTo(*window, *this) || !IsUnlinked())
        throw Exception(L"Drag event handler already registered with window");
    const DragInfo info{start, start, button, source};
    // Asked before anything is taken, so that a handler that throws leaves nothing armed.
    const bool atOnce = handler->startsAtOnce(info);

    m_handler = handler;
    m_info = info;
    m_moved = false;
    m_started = false;
    m_window = window;
    window->PushEventHandler(this);
    // On the window itself: its destruction reaches the window after this handler.
    window->Bind(wxEVT_DESTROY, &DragEventHandler::onWindowDestroyed, this);
    takeCapture(*window);
    m_startMilliseconds = m_clock->timerMilliseconds();
    // A handler that starts at once needs no poll, as checkDragStart asks it again on the first
    // motion.
    if (!atOnce)
        m_timer.Start(DragPollMilliseconds, wxTIMER_CONTINUOUS);
}

void DragEventHandler::checkDragStart(const wxPoint& point)
{
    if (m_handler == nullptr || m_started)
        return;
    // Stored before the question, because startsAtOnce, the enter event and beginDrag all read the
    // pointer from m_info.
    m_info.point = point;
    if (!m_handler->startsAtOnce(m_info)) {
        wxWindow* const window = m_window.get();
        const int systemX = wxSystemSettings::GetMetric(wxSYS_DRAG_X, window);
        const int systemY = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, window);
        // With a press at (100, 100), the pointer at (103, 105) and system distances of 4, the 5
        // pixels down are enough once 200 ms have passed; the 3 across alone would not be.
        if (!dragStartReached(elapsedMilliseconds(), point.x - m_info.start.x, point.y - m_info.start.y, systemX,
                              systemY))
            return;
    }
    // Set before the enter event, so that a target ending the drag from there leads to dropAt and
    // not to releasedWithoutDrag. In that case dropAt comes without a beginDrag before it.
    m_started = true;
    // Kept for comparison after the call. m_started is tested as well, since the same handler may
    // have armed a new press by then, which leaves the flag false.
    IDragHandler* const handler = m_handler;
    setDropTarget(windowAt(m_info.point));
    // The target's enter may have ended the drag.
    if (m_handler == handler && m_started)
        handler->beginDrag(m_info);
}

void DragEventHandler::onDragTimer(wxTimerEvent& /*event*/)
{
    if (m_handler == nullptr) {
        m_timer.Stop();
        return;
    }
    // Ticks come every 50 ms and the delay must be exceeded, so a tick at exactly 200 ms still
    // waits and the next one checks. That single check catches a pointer that moved during the
    // delay and now rests, for which no further motion event would come.
    if (!dragPollFinished(elapsedMilliseconds()))
        return;
    m_timer.Stop();
    if (!m_started)
        checkDragStart(wxGetMousePosition());
}

void DragEventHandler::onMotion(wxMouseEvent& event)
{
    if (m_handler == nullptr) {
        event.Skip();
        return;
    }
    wxWindow* const capture = wxWindow::GetCapture();
    // Another window has taken the mouse since. The drag ends as not cancelled, so a started one
    // still gets dropAt with cancel false.
    if (capture != nullptr && capture != m_window.get()) {
        finishDrag(false);
        return;
    }
    auto* const origin = wxDynamicCast(event.GetEventObject(), wxWindow);
    wxWindow* const from = origin != nullptr ? origin : m_window.get();
    // The event's position is relative to the window that raised it, so that window converts it to
    // the screen; m_window stands in when the event names none.
    m_info.point = from != nullptr ? from->ClientToScreen(event.GetPosition()) : event.GetPosition();
    if (!m_started) {
        checkDragStart(m_info.point);
        return;
    }
    // The motion that starts the drag returns above, so m_moved tells of movement after the start
    // only.
    m_moved = true;
    IDragHandler* const handler = m_handler;
    handler->dragMoved(m_info);
    // A handler that ended the drag there gets no new target.
    if (m_handler == handler && m_started)
        setDropTarget(windowAt(m_info.point));
}

void DragEventHandler::onButtonUp(wxMouseEvent& event)
{
    // A drag started with button 0 ends on the release of any button; otherwise releases of other
    // buttons are passed on and the drag continues.
    if (m_handler == nullptr || (m_info.button != 0 && event.GetButton() != m_info.button)) {
        event.Skip();
        return;
    }
    if (wxWindow* const window = m_window.get())
        releaseCapture(*window);
    finishDrag(false);
}

void DragEventHandler::onKeyDown(wxKeyEvent& event)
{
    if (m_handler == nullptr) {
        event.Skip();
        return;
    }
    // Other keys stop here while the mouse is held.
    if (event.GetKeyCode() != WXK_ESCAPE)
        return;
    if (wxWindow* const window = m_window.get())
        releaseCapture(*window);
    finishDrag(true);
}

void DragEventHandler::onCaptureLost(wxMouseCaptureLostEvent& event)
{
    if (m_handler == nullptr) {
        event.Skip();
        return;
    }
    // The toolkit has already forgotten a capture it reports lost.
    if (wxWindow* const window = m_window.get(); window != nullptr && !window->HasCapture())
        m_captured = false;
    finishDrag(true);
}

void DragEventHandler::onWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (m_window.get() == nullptr || event.GetEventObject() != m_window.get())
        return;   // a child's, on its way up
    // The window's children (the handler among them, often) still exist here, and the handler
    // must be unchained before the window's destruction completes.
    endLogged(L"A drag ended by its window's destruction failed", [this] { finishDrag(true); });
}

void DragEventHandler::onTargetDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (m_dropTarget == nullptr || event.GetEventObject() != m_dropTarget)
        return;
    // m_dropTarget is a plain pointer, so it must be dropped before the window is gone. No leave
    // event is sent to a window being destroyed.
    m_dropTarget->Unbind(wxEVT_DESTROY, &DragEventHandler::onTargetDestroyed, this);
    m_dropTarget = nullptr;
}

void DragEventHandler::setDropTarget(wxWindow* window)
{
    // A pointer moving within one window causes no repeated enter. On a change the old target gets
    // its leave before the new one gets its enter, and null only leaves.
    if (window == m_dropTarget)
        return;
    // The state changes before each event goes out, so a target that throws leaves it true.
    if (wxWindow* const old = std::exchange(m_dropTarget, nullptr)) {
        old->Unbind(wxEVT_DESTROY, &DragEventHandler::onTargetDestroyed, this);
        sendTo(dragLeaveEvent, m_info, old);
    }
    if (window == nullptr)
        return;
    m_dropTarget = window;
    window->Bind(wxEVT_DESTROY, &DragEventHandler::onTargetDestroyed, this);
    sendTo(dragEnterEvent, m_info, window);
}

// Drops all state of the drag and unchains from the window without calling handler, source or
// target. It serves where no one can be told any more: in the destructor, and when the window has
// vanished.
void DragEventHandler::forgetDrag()
{
    if (m_dropTarget != nullptr)
        m_dropTarget->Unbind(wxEVT_DESTROY, &DragEventHandler::onTargetDestroyed, this);
    m_dropTarget = nullptr;
    if (wxWindow* const window = m_window.get()) {
        window->Unbind(wxEVT_DESTROY, &DragEventHandler::onWindowDestroyed, this);
        window->RemoveEventHandler(this);
    }
    m_window = nullptr;
    m_handler = nullptr;
    m_handlerGone = false;
    m_captured = false;
    m_info.source = nullptr;
    m_started = false;
}

void DragEventHandler::finishDrag(bool cancel)
{
    m_timer.Stop();
    // A handler or target that ends the drag again from inside its end finds it ending.
    if (m_handler == nullptr || m_finishing)
        return;
    wxWindow* const window = m_window.get();
    if (window == nullptr) {
        forgetDrag();
        return;
    }
    // While m_finishing is set, startDrag refuses, a nested end returns at once and
    // handlerDestroyed only notes the loss. m_handler can therefore stay set through the calls
    // below.
    const ScopedFlag finishing(m_finishing);
    // The mouse and the handler chain are given back before the first callback, so a handler that
    // throws or opens a dialog finds the window free.
    releaseCapture(*window);
    window->Unbind(wxEVT_DESTROY, &DragEventHandler::onWindowDestroyed, this);
    // Removed wherever it sits: a handler pushed after it stays.
    window->RemoveEventHandler(this);
    m_window = nullptr;

    IDragHandler* const handler = m_handler;
    std::exception_ptr error;
    // A press that never became a drag, a vanished handler and a dropAt that throws all reach
    // dragFinished and dragEnded as failed.
    bool failed = true;
    runKeepingFirstError(error, [&] {
        if (m_handlerGone)
            return;
        if (m_started) {
            m_started = false;
            failed = !handler->dropAt(cancel, m_info);
        } else if (!cancel) {
            handler->releasedWithoutDrag(m_info);
        }
    });
    m_started = false;
    // The leave follows dropAt and precedes the clearing of the source, so a target can still read
    // the data while it is being left.
    runKeepingFirstError(error, [&] { setDropTarget(nullptr); });
    // Taken out of m_info before the call, so the source is told once, may destroy itself there,
    // and no longer appears in the info dragEnded gets.
    if (IDragSource* const source = std::exchange(m_info.source, nullptr))
        runKeepingFirstError(error, [&] { source->dragFinished(failed); });
    // Asked again, because each of the calls above may have destroyed the handler.
    if (!m_handlerGone)
        runKeepingFirstError(error, [&] { handler->dragEnded(failed, m_info); });
    // Cleared after the last callback and before the error leaves, so the handler counts as active
    // throughout its end and a failed end does not block the next drag.
    m_handler = nullptr;
    m_handlerGone = false;
    if (error)
        std::rethrow_exception(error);
}

// ---------------------------------------------------------------------------------------------
// Free functions

void beginDragDrop(IDragHandler* handler, int button, const wxPoint& start, IDragSource* source)
{
    DragEventHandler::instance().startDrag(handler, button, start, source);
}

void endDragDrop(bool cancel)
{
    // Does nothing without an active drag. The first error thrown by a handler, target or source
    // during the end reaches the caller.
    DragEventHandler::instance().finishDrag(cancel);
}

bool isActiveDragHandler(const IDragHandler* handler)
{
    // Null is answered here, so that it does not match the idle state.
    return handler != nullptr && DragEventHandler::instance().handler() == handler;
}

int pressedButton(const wxMouseState& state)
{
    // With several buttons down the order left, middle, right decides: left and right together
    // give 1. The 0 for none, passed on to beginDragDrop, lets any release end the drag.
    if (state.LeftIsDown())
        return LeftButton;
    if (state.MiddleIsDown())
        return MiddleButton;
    if (state.RightIsDown())
        return RightButton;
    return 0;
}

int queryDragOver(const DragInfo& info, wxWindow* window)
{
    // The drag itself sends only enter and leave events. Over and drop events go out through these
    // functions, so a drag's handler has to call them, for instance from dragMoved and dropAt.
    return sendTo(dragOverEvent, info, window);
}

int sendDrop(const DragInfo& info, wxWindow* window)
{
    return sendTo(dropEvent, info, window);
}

int dragOverAt(const DragInfo& info, const wxPoint& screenPoint)
{
    return queryDragOver(info, windowAt(screenPoint));
}

int dropAtPoint(const DragInfo& info, const wxPoint& screenPoint)
{
    return sendDrop(info, windowAt(screenPoint));
}

bool canDropAt(const DragInfo& info, const wxPoint& screenPoint)
{
    return isDropAccepted(dragOverAt(info, screenPoint));
}

bool isDropAccepted(int result)
{
    // wxDragNone, wxDragCancel and wxDragError all count as a refusal.
    return result == wxDragCopy || result == wxDragMove || result == wxDragLink;
}

bool transferDataObject(const wxDataObject* from, wxDataObject* to)
{
    if (from == nullptr || to == nullptr)
        return false;
    const std::size_t count = from->GetFormatCount(wxDataObject::Get);
    if (count == 0)
        return false;
    std::vector<wxDataFormat> offered(count);
    from->GetAllFormats(offered.data(), wxDataObject::Get);

    // The receiver's preferred format wins when it is offered. Otherwise the source's order
    // decides among the formats the receiver takes: with A, B, C offered and C, B taken, B is
    // used.
    const wxDataFormat preferred = to->GetPreferredFormat(wxDataObject::Set);
    auto format = std::find(offered.begin(), offered.end(), preferred);
    if (format == offered.end()) {
        std::vector<wxDataFormat> taken(to->GetFormatCount(wxDataObject::Set));
        if (!taken.empty())
            to->GetAllFormats(taken.data(), wxDataObject::Set);
        format = std::find_first_of(offered.begin(), offered.end(), taken.begin(), taken.end());
        if (format == offered.end())
            return false;
    }

    const std::size_t size = from->GetDataSize(*format);
    if (size == static_cast<std::size_t>(-1))
        return false;   // the object's own "cannot say"
    // One byte more: an object may write a terminator beyond the size it gave.
    std::vector<char> bytes(size + 1, '\0');
    if (!from->GetDataHere(*format, bytes.data()))
        return false;
    // The receiver is told the stated size without the spare byte: 5 bytes of data travel in a
    // buffer of 6.
    return to->SetData(*format, size, bytes.data());
}

} // namespace kelm::gui::wx
