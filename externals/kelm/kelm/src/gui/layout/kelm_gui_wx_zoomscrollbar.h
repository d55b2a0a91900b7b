// A vertical scroll bar whose thumb can also be resized: dragging the thumb's body scrolls,
// dragging the grip at either end changes how much of the content is visible. The view is
// length units starting at start within total units; the arithmetic is in
// kelm_gui_wx_zoomscrollbargeometry.h.
#pragma once

#include "core/kelm_signal.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/layout/kelm_gui_wx_scrollbarskin.h"
#include "gui/layout/kelm_gui_wx_zoomscrollbargeometry.h"

#include <wx/bitmap.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>

namespace kelm::gui::wx {

class ZoomScrollBar2 : public Panel, public IDragHandler
{
public:
    // The pixels one track press or repeat moves by, and the repeat's period.
    static constexpr int TrackStep = 5;
    static constexpr int RepeatMilliseconds = 100;

    explicit ZoomScrollBar2(wxWindow* parent);
    ~ZoomScrollBar2() override;
    ZoomScrollBar2(const ZoomScrollBar2&) = delete;
    ZoomScrollBar2& operator=(const ZoomScrollBar2&) = delete;

    // Stores the clamped view and refreshes; false when nothing changed. Emits nothing.
    bool setView(std::int64_t start, std::int64_t length, std::int64_t total);
    // setView, then viewChanged when something changed.
    void setStart(std::int64_t start);
    void setStart(std::int64_t start, std::int64_t length, std::int64_t total);
    std::int64_t clampLength(std::int64_t length) const;
    void setLengthBounds(std::int64_t minimum, std::int64_t maximum);
    // Fractions in [0, 1] of the total; viewChanged when the view changed.
    void setRelative(double zoom, double position, std::int64_t total);
    void setRelative(double zoom, double position) { setRelative(zoom, position, m_view.total); }
    double zoomFraction() const { return wx::zoomFraction(m_view); }
    double positionFraction() const { return wx::positionFraction(m_view); }
    void stepBy(int pixels);
    std::int64_t pixelsToUnits(std::int64_t pixels) const;

    std::int64_t start() const noexcept { return m_view.start; }
    std::int64_t length() const noexcept { return m_view.length; }
    std::int64_t total() const noexcept { return m_view.total; }
    int hoveredPart() const noexcept { return m_hoveredPart; }
    bool mouseInside() const noexcept { return m_mouseInside; }
    int step() const noexcept { return m_step; }
    bool repeating() const { return m_repeatTimer != nullptr && m_repeatTimer->IsRunning(); }
    int minThumbLength() const noexcept { return m_minThumbLength; }
    int gripLength() const noexcept { return m_gripLength; }
    void setHasGrips(bool hasGrips);
    bool hasGrips() const noexcept { return m_hasGrips; }
    ZoomBarMetrics metrics() const;
    wxRect thumbRect() const { return zoomThumbRect(m_view, metrics()); }
    wxRect partRect(int part) const { return zoomPartRect(m_view, metrics(), part); }
    int hitTest(const wxPoint& point) const { return zoomHitTest(m_view, metrics(), point); }

    // The bar's drawing on any DC, in client coordinates.
    void paint(wxDC& dc);

    // --- Event handlers; tests call them directly.
    void onMotion(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftDoubleClick(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onSizeChanged(wxSizeEvent& event);
    // One tick of the track repeat.
    void onRepeatTick();

    // --- IDragHandler
    bool startsAtOnce(const DragInfo& info) override;
    void dragMoved(const DragInfo& info) override;
    void dragEnded(bool failed, const DragInfo& info) override;

    Signal<std::int64_t, std::int64_t, std::int64_t> viewChanged;
    Signal<std::int64_t, std::int64_t, std::int64_t> startGripMoved;
    Signal<std::int64_t, std::int64_t, std::int64_t> thumbMoved;
    Signal<std::int64_t, std::int64_t, std::int64_t> endGripMoved;
    Signal<wxPoint> thumbDoubleClicked;
    Signal<wxPoint> doubleClicked;

protected:
    void onEraseBackground(wxEraseEvent& event) override;
    void onPaint(wxPaintEvent& event) override;

private:
    void emitViewChanged();
    void pressTrack(const wxPoint& point);
    void stopRepeat();
    void setHoveredPart(int part);

    int m_orientation = wxVERTICAL;
    ScrollBarColours m_colours;
    ZoomView m_view;
    ZoomLengthBounds m_bounds;
    ZoomDragStart m_dragStart;
    int m_hoveredPart = ZoomBarTrack;
    wxRect m_dragStartThumb;
    bool m_mouseInside = false;
    int m_crossMargin = 0;
    int m_minThumbLength = 17;
    int m_gripLength = 6;
    bool m_hasGrips = true;
    int m_step = 0;
    std::unique_ptr<wxTimer> m_repeatTimer;
    wxBitmap m_buffer;
};

} // namespace kelm::gui::wx
