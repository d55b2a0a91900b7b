// The toolkit's scroll bar. A GTK scroll bar cannot be painted over, so this is a control of our
// own that offers the wxScrollBar calls its users make and sends the same events; it draws the
// shared skin in the palette of the theme, so behaviour, events and geometry are one code path
// in both themes. WindowScrollBar is the form a scrolled window places beside its content.
#pragma once

#include "core/kelm_guardedobject.h"
#include "gui/layout/kelm_gui_wx_scrollbarskin.h"

#include <wx/control.h>
#include <wx/event.h>
#include <wx/scrolbar.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

namespace kelm::gui::wx {

// A timer that runs its function on every tick; deleting it stops it.
class ScrollTimer : public wxTimer
{
public:
    explicit ScrollTimer(std::function<void()> onTick) : m_onTick(std::move(onTick)) {}
    void Notify() override
    {
        if (m_onTick)
            m_onTick();
    }

private:
    std::function<void()> m_onTick;
};

class ScrollBar;

// The control's state: the skin plus the press and drag.
struct ScrollBarImpl
{
    static constexpr int RepeatMilliseconds = 100;

    explicit ScrollBarImpl(int orientation)
    {
        skin.orientation = orientation;
        skin.page = 100;
    }

    ScrollBarSkin skin;
    bool pressed = false;
    bool draggingThumb = false;
    int dragStartCoord = 0;
    int dragStartPosition = 0;
    std::unique_ptr<ScrollTimer> repeatTimer;
    // The last point the bar saw the mouse at (client coordinates): while the button is down
    // the bar holds the capture, so every motion reaches it.
    wxPoint lastMouse;

    // A click on an arrow or page area: scrolls one step and, when no repeat runs, starts one
    // that repeats the step while the mouse stays in that part.
    static void handleClick(ScrollBar& bar, const wxPoint& point);
    // While the thumb is pressed: moves it by delta pixels along the axis from where the drag
    // began, keeping it inside the track, and tracks the position to it.
    static void dragThumb(ScrollBar& bar, int delta);
};

class ScrollBar : public wxControl, public GuardedObject
{
public:
    // Vertical for wxSB_VERTICAL, else horizontal.
    explicit ScrollBar(wxWindow* parent, long style = wxSB_HORIZONTAL, wxWindowID id = wxID_ANY);
    ~ScrollBar() override;
    ScrollBar(const ScrollBar&) = delete;
    ScrollBar& operator=(const ScrollBar&) = delete;

    // --- As wxScrollBar. Negative sizes count as 0; the position is limited to [0, maxPosition].
    // Like wxScrollBar's, this replaces the window's own (orientation-first) form.
    void SetScrollbar(int position, int thumbSize, int range, int pageSize, bool refresh = true) override;
    int GetThumbPosition() const { return m_impl->skin.position; }
    // Sends changed when the position moved.
    void SetThumbPosition(int position);
    int GetThumbSize() const { return m_thumbSize; }
    int GetPageSize() const { return m_pageSize; }
    int GetRange() const { return m_range; }
    bool IsVertical() const { return m_impl->skin.isVertical(); }
    bool ScrollLines(int lines) override;

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // range − page size.
    int maxPosition() const { return m_range - m_pageSize; }
    // Stores p limited to [0, maxPosition] and refreshes; false when nothing changed.
    bool setPositionClamped(int position);
    // setPositionClamped, and thumb track when it moved.
    void trackTo(int position);
    // By lines or pages: changed when it moved, then the line or page event.
    void scrollBy(int lines);
    void scrollPages(int pages);
    // A wxEVT_SCROLL_* type: see the window-bar flag.
    void sendScrollEvent(wxEventType type);

    // Set by WindowScrollBar: every event but changed goes as the matching wxScrollWinEvent
    // to the parent; changed, and every event of a stand-alone bar, as a wxScrollEvent of
    // this control.
    bool isWindowScrollBar() const noexcept { return m_windowScrollBar; }

    // The palette drawn with: ScrollBarColours::instance() unless set.
    void setColours(const ScrollBarColours& colours);

    ScrollBarImpl& impl() noexcept { return *m_impl; }
    const ScrollBarImpl& impl() const noexcept { return *m_impl; }
    // The skin from the wxWidgets values and the client size.
    void syncSkin();

    // --- Event handlers, bound at construction; tests call them directly.
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    // Paints the skin onto any DC (the paint handler's buffer, a test's memory DC).
    void paintTo(wxDC& dc);

protected:
    wxSize DoGetBestClientSize() const override;
    void setWindowScrollBar(bool on) noexcept { m_windowScrollBar = on; }

private:
    void stopTracking();
    void refreshNow();

    std::unique_ptr<ScrollBarImpl> m_impl;
    ScrollBarColours m_colours;
    int m_thumbSize = 1;
    int m_pageSize = 1;
    int m_range = 2;
    bool m_windowScrollBar = false;
};

// The bar of a scrolled window: sends its events to the window, may lie outside the window's
// client area, and is frozen by its owner around a window scroll.
class WindowScrollBar : public ScrollBar
{
public:
    // wxHORIZONTAL or wxVERTICAL.
    WindowScrollBar(wxWindow* parent, int orientation);

    // Freezes (true) or thaws (false) the bar; nothing when the flag is already so.
    void setFrozen(bool frozen);
    bool isFrozen() const noexcept { return m_frozen; }

    bool CanBeOutsideClientArea() const override { return true; }

private:
    // Passed on while frozen, consumed otherwise.
    void onSizeOrMove(wxEvent& event);

    bool m_frozen = false;
};

} // namespace kelm::gui::wx
