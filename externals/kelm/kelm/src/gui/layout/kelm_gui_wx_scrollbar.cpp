/*
 * A scroll bar that draws itself and turns mouse input into positions and scroll events. A press
 * on the thumb starts a drag that follows the pointer; a press elsewhere takes a step at once and
 * repeats it from a timer until the button is released or the capture is lost. Both routes end in
 * setPositionClamped(), which keeps the position in range and reports whether it moved. The skin
 * holds the position and the geometry, and syncSkin() must refresh it before a hit test or a
 * paint. Events go to the bar's own handlers or, for a window's bar, mostly to the parent as
 * window scroll events.
 */
#include "gui/layout/kelm_gui_wx_scrollbar.h"

#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/module.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <climits>

namespace kelm::gui::wx {

namespace {

// One paint buffer per orientation for every bar of the process. A module frees them while
// the toolkit still runs, not among the static destructors after it.
class ScrollBarBuffers : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        // The array itself lives until the process ends, so the bitmaps are emptied here and its
        // destructor finds nothing left to free.
        for (wxBitmap& buffer : buffers())
            buffer = wxBitmap();
    }

    static std::array<wxBitmap, 2>& buffers()
    {
        static std::array<wxBitmap, 2> shared;
        return shared;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(ScrollBarBuffers);
};

wxIMPLEMENT_DYNAMIC_CLASS(ScrollBarBuffers, wxModule);

// Compared one by one because event types are numbers assigned at run time and cannot be case
// labels. A type without a window counterpart, such as wxEVT_SCROLL_CHANGED, gives wxEVT_NULL.
wxEventType windowEventType(wxEventType type)
{
    if (type == wxEVT_SCROLL_TOP)
        return wxEVT_SCROLLWIN_TOP;
    if (type == wxEVT_SCROLL_BOTTOM)
        return wxEVT_SCROLLWIN_BOTTOM;
    if (type == wxEVT_SCROLL_LINEUP)
        return wxEVT_SCROLLWIN_LINEUP;
    if (type == wxEVT_SCROLL_LINEDOWN)
        return wxEVT_SCROLLWIN_LINEDOWN;
    if (type == wxEVT_SCROLL_PAGEUP)
        return wxEVT_SCROLLWIN_PAGEUP;
    if (type == wxEVT_SCROLL_PAGEDOWN)
        return wxEVT_SCROLLWIN_PAGEDOWN;
    if (type == wxEVT_SCROLL_THUMBTRACK)
        return wxEVT_SCROLLWIN_THUMBTRACK;
    if (type == wxEVT_SCROLL_THUMBRELEASE)
        return wxEVT_SCROLLWIN_THUMBRELEASE;
    return wxEVT_NULL;
}

int axisCoordinate(const ScrollBarSkin& skin, const wxPoint& point)
{
    return skin.isVertical() ? point.y : point.x;
}

// Lines win over pages if both are set; a step of zero does nothing.
void applyStep(ScrollBar& bar, ScrollBarStep step)
{
    if (step.lines != 0)
        bar.scrollBy(step.lines);
    else if (step.pages != 0)
        bar.scrollPages(step.pages);
}

} // namespace

// Needs a synced skin, as onLeftDown() provides. The part and step found here stay fixed for all
// repeats of this press.
void ScrollBarImpl::handleClick(ScrollBar& bar, const wxPoint& point)
{
    ScrollBarImpl& impl = bar.impl();
    const ScrollBarPart part = impl.skin.partAt(axisCoordinate(impl.skin, point));
    const ScrollBarStep step = clickStep(part);
    if (step == ScrollBarStep{})
        return;
    applyStep(bar, step);
    if (impl.repeatTimer)
        return;
    // The timer runs handlers of the program through the scroll events, so it holds the bar by a
    // guarded pointer and checks it on every tick.
    impl.repeatTimer = std::make_unique<ScrollTimer>([guarded = GuardedPtr<ScrollBar>(&bar), part, step] {
        ScrollBar* const target = guarded.get();
        if (target == nullptr)
            return;
        target->syncSkin();
        const ScrollBarImpl& state = target->impl();
        // Repeats while the pointer is still over the part first pressed. Once paging has brought
        // the thumb under it the ticks do nothing, so the thumb does not run past the pointer.
        // Only the coordinate along the bar counts; drifting sideways does not interrupt the
        // repeat.
        if (state.skin.partAt(axisCoordinate(state.skin, state.lastMouse)) == part)
            applyStep(*target, step);
    });
    impl.repeatTimer->Start(RepeatMilliseconds);
}

void ScrollBarImpl::dragThumb(ScrollBar& bar, int delta)
{
    ScrollBarImpl& impl = bar.impl();
    if (!impl.pressed || !impl.draggingThumb)
        return;
    bar.syncSkin();
    ScrollBarSkin& skin = impl.skin;
    // Pixel of the last position. With maximum 100 and page 10 that is position 91; the 64-bit sum
    // cannot overflow.
    const int last = skin.posToPixel(std::int64_t{skin.maximum} - skin.page + 1);
    // Measured from where the drag began, not from the previous motion, so rounding between pixels
    // and positions does not add up.
    const long long wanted = static_cast<long long>(skin.posToPixel(impl.dragStartPosition)) + delta;
    const int pixel = static_cast<int>(std::clamp<long long>(wanted, 0, std::max(last, 0)));
    skin.thumbPixel = pixel;
    const int position = skin.pixelToPos(pixel);
    // Several pixels can stand for one position, so the thumb may move without an event being
    // sent.
    if (position != skin.position)
        bar.trackTo(position);
    bar.Refresh(false);
    bar.Update();
}

ScrollBar::ScrollBar(wxWindow* parent, long style, wxWindowID id)
    : m_impl(std::make_unique<ScrollBarImpl>((style & wxSB_VERTICAL) != 0 ? ScrollBarSkin::Vertical : ScrollBarSkin::Horizontal)),
      m_colours(ScrollBarColours::instance())
{
    // The toolkit then leaves the background alone, and paintTo() has to cover the whole area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const bool vertical = m_impl->skin.isVertical();
    const long orientationStyle = vertical ? wxSB_VERTICAL : wxSB_HORIZONTAL;
    // Only the orientation is taken from the caller's style; other bits are dropped.
    Create(parent, id, wxDefaultPosition, wxDefaultSize, orientationStyle | static_cast<long>(wxBORDER_NONE),
           wxDefaultValidator, L"control");
    const int thickness = wxSystemSettings::GetMetric(vertical ? wxSYS_VSCROLL_X : wxSYS_HSCROLL_Y, this);
    // Fixes the thickness and leaves the length to the layout.
    SetMinSize(vertical ? wxSize(thickness, -1) : wxSize(-1, thickness));
    syncSkin();

    Bind(wxEVT_PAINT, &ScrollBar::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &ScrollBar::onEraseBackground, this);
    // No double-click binding: GTK reports the second press of a double click as a press as
    // well, and handling both would step twice for one click.
    Bind(wxEVT_LEFT_DOWN, &ScrollBar::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ScrollBar::onLeftUp, this);
    Bind(wxEVT_MOTION, &ScrollBar::onMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ScrollBar::onCaptureLost, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
        event.Skip();
        refreshNow();
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        event.Skip();
        refreshNow();
    });
}

ScrollBar::~ScrollBar()
{
    // No tick may reach a bar being torn down, and the toolkit expects a window to have given up
    // the mouse before it is destroyed.
    m_impl->repeatTimer.reset();
    if (HasCapture())
        ReleaseMouse();
}

wxSize ScrollBar::DoGetBestClientSize() const
{
    const bool vertical = m_impl->skin.isVertical();
    const int thickness = wxSystemSettings::GetMetric(vertical ? wxSYS_VSCROLL_X : wxSYS_HSCROLL_Y, this);
    return vertical ? wxSize(thickness, 4 * thickness) : wxSize(4 * thickness, thickness);
}

void ScrollBar::setColours(const ScrollBarColours& colours)
{
    m_colours = colours;
    Refresh(false);
}

// Copies range, page, client size and drag state into the skin. The position is not copied, since
// the skin holds the only one.
void ScrollBar::syncSkin()
{
    ScrollBarSkin& skin = m_impl->skin;
    skin.minimum = 0;
    skin.maximum = m_range;
    skin.page = m_pageSize;
    skin.rect = wxRect(wxPoint(0, 0), GetClientSize());
    skin.thumbDragged = m_impl->pressed && m_impl->draggingThumb;
    skin.present = true;
}

// Negative sizes count as 0. The new values are stored before the limit is asked for, and the
// position is then clamped to it. No scroll event is sent.
void ScrollBar::SetScrollbar(int position, int thumbSize, int range, int pageSize, bool refresh)
{
    thumbSize = std::max(thumbSize, 0);
    range = std::max(range, 0);
    pageSize = std::max(pageSize, 0);
    const int oldPosition = m_impl->skin.position;
    const bool changed =
        thumbSize != m_thumbSize || range != m_range || pageSize != m_pageSize;
    m_thumbSize = thumbSize;
    m_range = range;
    m_pageSize = pageSize;
    const int top = std::max(maxPosition(), 0);
    m_impl->skin.position = std::clamp(position, 0, top);
    syncSkin();
    if (refresh && (changed || m_impl->skin.position != oldPosition))
        Refresh(false);
}

bool ScrollBar::setPositionClamped(int position)
{
    const int top = maxPosition();
    // With top 91, 120 becomes 91 and -5 becomes 0. A negative top gives 0, a case std::clamp
    // would not allow.
    const int next = top >= position ? std::max(position, 0) : std::max(top, 0);
    if (next == m_impl->skin.position)
        return false;
    m_impl->skin.position = next;
    Refresh(false);
    return true;
}

void ScrollBar::SetThumbPosition(int position)
{
    if (setPositionClamped(position))
        sendScrollEvent(wxEVT_SCROLL_CHANGED);
}

// Sends at most wxEVT_SCROLL_CHANGED, without the line event of scrollBy(), and returns false when
// already at the end.
bool ScrollBar::ScrollLines(int lines)
{
    const long long wanted = static_cast<long long>(GetThumbPosition()) + lines;
    const int next = static_cast<int>(std::clamp<long long>(wanted, 0, std::max(maxPosition(), 0)));
    if (next == GetThumbPosition())
        return false;
    SetThumbPosition(next);
    return true;
}

void ScrollBar::trackTo(int position)
{
    if (setPositionClamped(position))
        sendScrollEvent(wxEVT_SCROLL_THUMBTRACK);
}

// The position is set first, so the line event carries the new one. That event is sent even at the
// end of the range, where nothing moves; wxEVT_SCROLL_CHANGED precedes it only after a real move.
void ScrollBar::scrollBy(int lines)
{
    const long long wanted = static_cast<long long>(GetThumbPosition()) + lines;
    SetThumbPosition(static_cast<int>(std::clamp<long long>(wanted, INT_MIN, INT_MAX)));
    sendScrollEvent(lines >= 0 ? wxEVT_SCROLL_LINEDOWN : wxEVT_SCROLL_LINEUP);
}

void ScrollBar::scrollPages(int pages)
{
    // Position 50 with page size 10 and -2 pages gives 30. The wide type keeps the product from
    // overflowing.
    const long long wanted = static_cast<long long>(GetThumbPosition()) + static_cast<long long>(pages) * m_pageSize;
    SetThumbPosition(static_cast<int>(std::clamp<long long>(wanted, INT_MIN, INT_MAX)));
    sendScrollEvent(pages >= 0 ? wxEVT_SCROLL_PAGEDOWN : wxEVT_SCROLL_PAGEUP);
}

void ScrollBar::sendScrollEvent(wxEventType type)
{
    const int orientation = IsVertical() ? wxVERTICAL : wxHORIZONTAL;
    // wxEVT_SCROLL_CHANGED has no window form, so even a window's bar sends it through its own
    // handlers below.
    if (m_windowScrollBar && type != wxEVT_SCROLL_CHANGED) {
        const wxEventType windowType = windowEventType(type);
        wxWindow* const parent = GetParent();
        if (windowType == wxEVT_NULL || parent == nullptr)
            return;
        wxScrollWinEvent event(windowType, GetThumbPosition(), orientation);
        event.SetEventObject(this);
        parent->GetEventHandler()->ProcessEvent(event);
        return;
    }
    wxScrollEvent event(type, GetId(), GetThumbPosition(), orientation);
    event.SetEventObject(this);
    HandleWindowEvent(event);
}

void ScrollBar::paintTo(wxDC& dc)
{
    syncSkin();
    dc.SetBackground(wxBrush(m_colours[ScrollBarColours::Background]));
    dc.Clear();
    m_impl->skin.paint(dc, this, m_colours);
}

void ScrollBar::onPaint(wxPaintEvent&)
{
    wxBitmap& buffer = ScrollBarBuffers::buffers()[IsVertical() ? 1 : 0];
    BufferedPaintDC dc(buffer, this);
    paintTo(dc);
}

// Left empty and without Skip(), so the event counts as handled and nothing is erased ahead of the
// buffered paint.
void ScrollBar::onEraseBackground(wxEraseEvent&)
{
}

void ScrollBar::refreshNow()
{
    Refresh(false);
    Update();
}

void ScrollBar::onLeftDown(wxMouseEvent& event)
{
    // With the mouse captured, motion and release still arrive when the pointer leaves the bar.
    if (!HasCapture())
        CaptureMouse();
    syncSkin();
    ScrollBarImpl& impl = *m_impl;
    const wxPoint point = event.GetPosition();
    impl.lastMouse = point;
    if (impl.skin.partAt(point) == ScrollBarPart::Thumb) {
        // pressed marks a press on the thumb alone; onLeftUp() relies on it to decide whether a
        // release is reported.
        impl.pressed = true;
        impl.draggingThumb = true;
        impl.dragStartCoord = axisCoordinate(impl.skin, point);
        impl.dragStartPosition = impl.skin.position;
        impl.skin.thumbPixel = impl.skin.posToPixel(impl.skin.position);
    } else {
        impl.pressed = false;
        ScrollBarImpl::handleClick(*this, point);
    }
    refreshNow();
}

// Leaves pressed as it is; both callers clear it themselves. Calling it with no drag or repeat
// under way is harmless.
void ScrollBar::stopTracking()
{
    m_impl->repeatTimer.reset();
    m_impl->skin.thumbPixel = -1;
    m_impl->draggingThumb = false;
    if (HasCapture())
        ReleaseMouse();
}

void ScrollBar::onLeftUp(wxMouseEvent& event)
{
    m_impl->lastMouse = event.GetPosition();
    const bool onThumb = m_impl->pressed;
    stopTracking();
    m_impl->pressed = false;
    // Sent after a press on the thumb even if it did not move, the release before the final
    // change.
    if (onThumb) {
        sendScrollEvent(wxEVT_SCROLL_THUMBRELEASE);
        sendScrollEvent(wxEVT_SCROLL_CHANGED);
    }
    refreshNow();
}

void ScrollBar::onMotion(wxMouseEvent& event)
{
    ScrollBarImpl& impl = *m_impl;
    impl.lastMouse = event.GetPosition();
    if (impl.draggingThumb)
        ScrollBarImpl::dragThumb(*this, axisCoordinate(impl.skin, impl.lastMouse) - impl.dragStartCoord);
    refreshNow();
}

// Ends the drag without release or change events; the thumb stays at the last tracked position.
// The toolkit requires a window that captures the mouse to handle this event.
void ScrollBar::onCaptureLost(wxMouseCaptureLostEvent&)
{
    stopTracking();
    m_impl->pressed = false;
    refreshNow();
}

WindowScrollBar::WindowScrollBar(wxWindow* parent, int orientation)
    : ScrollBar(parent, orientation == wxVERTICAL ? wxSB_VERTICAL : wxSB_HORIZONTAL)
{
    setWindowScrollBar(true);
    Bind(wxEVT_SIZE, &WindowScrollBar::onSizeOrMove, this);
    Bind(wxEVT_MOVE, &WindowScrollBar::onSizeOrMove, this);
}

void WindowScrollBar::setFrozen(bool frozen)
{
    // Freeze() and Thaw() are counted by the toolkit, so repeated calls with the same value must
    // not reach them.
    if (frozen == m_frozen)
        return;
    m_frozen = frozen;
    if (frozen)
        Freeze();
    else
        Thaw();
}

void WindowScrollBar::onSizeOrMove(wxEvent& event)
{
    // Passed on to further handlers only while frozen; otherwise handling ends here.
    event.Skip(m_frozen);
}

} // namespace kelm::gui::wx
