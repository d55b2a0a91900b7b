/*
 * Shows which stretch of a content is visible and lets the mouse change it. Setters and drags
 * replace m_view with a normalized view, and painting and hit testing derive the part rectangles
 * from it. A press on the track steps the view at once and then by timer; a press on the thumb or
 * a grip starts a drag, whose moves build on the part and the range recorded at the press. Slots
 * may destroy the bar, so handlers that go on after emitting check a guarded pointer first.
 */
#include "gui/layout/kelm_gui_wx_zoomscrollbar.h"

#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"
#include "gui/app/kelm_gui_wx_dpi.h"

#include <wx/dcclient.h>

namespace kelm::gui::wx {

namespace {

// Ticks reach the bar through a guarded pointer: nothing happens once it is gone.
class RepeatTimer : public wxTimer
{
public:
    explicit RepeatTimer(ZoomScrollBar2* bar) : m_bar(bar) {}
    void Notify() override
    {
        if (ZoomScrollBar2* const bar = m_bar.get())
            bar->onRepeatTick();
    }

private:
    GuardedPtr<ZoomScrollBar2> m_bar;
};

} // namespace

ZoomScrollBar2::ZoomScrollBar2(wxWindow* parent)
    : Panel(parent, String(L"kelmpanel"), wxNO_BORDER | wxTAB_TRAVERSAL),
      m_colours(ScrollBarColours::forTheme(isDarkTheme())),
      m_minThumbLength(dpiScale(this, 17)),
      m_gripLength(dpiScale(this, 6))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(dpiScaleSize(this, wxSize(16, 18)));
    Bind(wxEVT_MOTION, &ZoomScrollBar2::onMotion, this);
    Bind(wxEVT_LEFT_DOWN, &ZoomScrollBar2::onLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &ZoomScrollBar2::onLeftDoubleClick, this);
    Bind(wxEVT_LEFT_UP, &ZoomScrollBar2::onLeftUp, this);
    Bind(wxEVT_ENTER_WINDOW, &ZoomScrollBar2::onEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &ZoomScrollBar2::onLeave, this);
    Bind(wxEVT_SIZE, &ZoomScrollBar2::onSizeChanged, this);
}

ZoomScrollBar2::~ZoomScrollBar2() = default;

bool ZoomScrollBar2::setView(std::int64_t start, std::int64_t length, std::int64_t total)
{
    // Comparing after normalizing means that a request which clamps to the current view neither
    // repaints nor, through setStart, emits.
    const ZoomView next = normalizedView({start, length, total}, m_bounds);
    if (next == m_view)
        return false;
    m_view = next;
    Refresh();
    return true;
}

void ZoomScrollBar2::setStart(std::int64_t start)
{
    setStart(start, m_view.length, m_view.total);
}

void ZoomScrollBar2::setStart(std::int64_t start, std::int64_t length, std::int64_t total)
{
    if (setView(start, length, total))
        emitViewChanged();
}

std::int64_t ZoomScrollBar2::clampLength(std::int64_t length) const
{
    return wx::clampLength(length, m_bounds);
}

// The current view stays as it is; the bounds act from the next setView, setRelative or drag on. A
// negative bound sets no limit.
void ZoomScrollBar2::setLengthBounds(std::int64_t minimum, std::int64_t maximum)
{
    m_bounds = {minimum, maximum};
}

void ZoomScrollBar2::setRelative(double zoom, double position, std::int64_t total)
{
    const ZoomView next = relativeView(zoom, position, total, m_bounds);
    setStart(next.start, next.length, next.total);
}

void ZoomScrollBar2::stepBy(int pixels)
{
    setStart(steppedStart(m_view, pixels, GetClientSize().x));
}

std::int64_t ZoomScrollBar2::pixelsToUnits(std::int64_t pixels) const
{
    return wx::pixelsToUnits(m_view, pixels, GetClientSize().x);
}

void ZoomScrollBar2::setHasGrips(bool hasGrips)
{
    m_hasGrips = hasGrips;
    Refresh();
}

// Painting and hit testing share these metrics, so what is drawn and what can be grabbed move
// together when the bar is resized.
ZoomBarMetrics ZoomScrollBar2::metrics() const
{
    return {GetClientSize(), m_crossMargin, m_minThumbLength, m_gripLength, m_hasGrips};
}

void ZoomScrollBar2::emitViewChanged()
{
    viewChanged.emit(m_view.start, m_view.length, m_view.total);
}

void ZoomScrollBar2::paint(wxDC& dc)
{
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_colours[ScrollBarColours::Background]));
    dc.DrawRectangle(0, 0, client.x, client.y);

    const int inset = dpiScale(this, 3);
    const bool dragging = isActiveDragHandler(this);
    for (const int part : {ZoomBarThumb, ZoomBarStartGrip, ZoomBarEndGrip}) {
        wxRect rect = partRect(part);
        // Only the drawing is inset, not the hit area: with an inset of 3, a thumb at x 1 with
        // width 14 is drawn from 4 with width 8.
        rect.x += inset;
        rect.width -= 2 * inset;
        if (rect.width <= 0 || rect.height <= 0)
            continue;
        ScrollBarColours::Entry colour = ScrollBarColours::Thumb;
        if (part == m_hoveredPart) {
            if (dragging)
                colour = ScrollBarColours::ThumbDragged;
            else if (m_mouseInside)
                colour = ScrollBarColours::ThumbHover;
        }
        dc.SetBrush(wxBrush(m_colours[colour]));
        dc.DrawRectangle(rect);
    }

    // Lines in the background colour mark where the thumb's body meets the grips.
    if (m_gripLength > 2) {
        const wxRect thumb = thumbRect();
        dc.SetPen(wxPen(m_colours[ScrollBarColours::Background]));
        const int top = thumb.y + m_gripLength;
        const int bottom = thumb.GetBottom() - m_gripLength;
        dc.DrawLine(thumb.x, top, thumb.x + thumb.width, top);
        dc.DrawLine(thumb.x, bottom, thumb.x + thumb.width, bottom);
    }
}

void ZoomScrollBar2::onPaint(wxPaintEvent&)
{
    BufferedPaintDC dc(m_buffer, this);
    paint(dc);
}

// Erasing nothing avoids flicker, as paint covers the whole client area itself.
void ZoomScrollBar2::onEraseBackground(wxEraseEvent&) {}

void ZoomScrollBar2::setHoveredPart(int part)
{
    if (part == m_hoveredPart)
        return;
    m_hoveredPart = part;
    Refresh();
}

void ZoomScrollBar2::onMotion(wxMouseEvent& event)
{
    const int part = hitTest(event.GetPosition());
    // A drag keeps the part it grabbed.
    if (!isActiveDragHandler(this))
        setHoveredPart(part);
    switch (part) {
    case ZoomBarThumb:
        SetCursor(wxCursor(wxCURSOR_HAND));
        break;
    case ZoomBarStartGrip:
    case ZoomBarEndGrip:
        SetCursor(wxCursor(wxCURSOR_SIZENS));
        break;
    default:
        SetCursor(wxNullCursor);
        break;
    }
    event.Skip();
}

void ZoomScrollBar2::pressTrack(const wxPoint& point)
{
    // A press above the thumb steps towards the start, one below it towards the end.
    m_step = point.y < thumbRect().y ? -TrackStep : TrackStep;
    // The guarded tick may run after stepBy's slots destroyed the bar: look it up again.
    GuardedPtr<ZoomScrollBar2> self(this);
    stepBy(m_step);
    if (!self)
        return;
    m_repeatTimer = std::make_unique<RepeatTimer>(this);
    m_repeatTimer->Start(RepeatMilliseconds);
}

void ZoomScrollBar2::onLeftDown(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    setHoveredPart(hitTest(point));
    if (m_hoveredPart == ZoomBarTrack) {
        GuardedPtr<ZoomScrollBar2> self(this);
        pressTrack(point);
        if (self)
            event.Skip();
        return;
    }
    // dragMoved computes from the range at the press and not from the previous move, so the range
    // has to be stored before the drag begins.
    m_dragStartThumb = thumbRect();
    m_dragStart = {m_view.start, m_view.start + m_view.length};
    beginDragDrop(this, 1, ClientToScreen(point));
    event.Skip();
}

// The second press of a quick pair arrives here instead of in onLeftDown, so a track press has to
// step and repeat here too. doubleClicked goes out for a double click on any part, before the part
// is even determined.
void ZoomScrollBar2::onLeftDoubleClick(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    GuardedPtr<ZoomScrollBar2> self(this);
    doubleClicked.emit(point);
    if (!self)
        return;
    setHoveredPart(hitTest(point));
    if (m_hoveredPart == ZoomBarThumb) {
        thumbDoubleClicked.emit(point);
        if (!self)
            return;
    } else if (m_hoveredPart == ZoomBarTrack) {
        pressTrack(point);
        if (!self)
            return;
    }
    event.Skip();
}

void ZoomScrollBar2::stopRepeat()
{
    m_repeatTimer.reset();
}

void ZoomScrollBar2::onLeftUp(wxMouseEvent& event)
{
    stopRepeat();
    event.Skip();
}

void ZoomScrollBar2::onEnter(wxMouseEvent& event)
{
    m_mouseInside = true;
    Refresh();
    event.Skip();
}

void ZoomScrollBar2::onLeave(wxMouseEvent& event)
{
    // pressTrack captures no mouse, so a release outside the bar may not reach onLeftUp; without
    // this the repeat could run on.
    stopRepeat();
    m_mouseInside = false;
    Refresh();
    event.Skip();
}

void ZoomScrollBar2::onSizeChanged(wxSizeEvent& event)
{
    event.Skip();
    Refresh();
}

void ZoomScrollBar2::onRepeatTick()
{
    stepBy(m_step);
}

bool ZoomScrollBar2::startsAtOnce(const DragInfo&)
{
    return true;
}

void ZoomScrollBar2::dragMoved(const DragInfo& info)
{
    const int dy = info.point.y - info.start.y;
    const std::optional<ZoomView> next =
        draggedView(m_view, m_hoveredPart, dy, GetClientSize().y, m_minThumbLength, m_dragStart, m_bounds);
    // No result means that the bar is too short or that the current part is the track; the view
    // then stays and nothing is emitted. A result is already normalized, so it is stored without
    // setView.
    if (!next)
        return;
    m_view = *next;
    GuardedPtr<ZoomScrollBar2> self(this);
    // viewChanged goes out before the signal of the dragged part, and m_view is already new for
    // both. Both are sent even when clamping left the view unchanged.
    emitViewChanged();
    if (!self)
        return;
    const Signal<std::int64_t, std::int64_t, std::int64_t>* moved = nullptr;
    switch (m_hoveredPart) {
    case ZoomBarThumb:
        moved = &thumbMoved;
        break;
    case ZoomBarStartGrip:
        moved = &startGripMoved;
        break;
    // draggedView returned nothing for the track, so only the end grip is left here.
    default:
        moved = &endGripMoved;
        break;
    }
    moved->emit(m_view.start, m_view.length, m_view.total);
    if (!self)
        return;
    Refresh();
    // Painting at once keeps the thumb close to the mouse while further moves are queued.
    Update();
}

void ZoomScrollBar2::dragEnded(bool, const DragInfo&)
{
    // The thumb's colour depends on whether a drag is active.
    Refresh();
}

} // namespace kelm::gui::wx
