/*
 * Gives a panel its own scroll bars and, on top of that, a scrolled view measured in units per
 * axis. The panel creates, places and destroys the bars and reports a client area reduced by them
 * and by the border it paints itself. The scrolled window keeps the position, line count and page
 * size per axis; AdjustScrollbars recomputes them whenever the client size, content size or rate
 * changes. Bar and wheel input both arrive as window scroll events, which scrollTarget turns into
 * a clamped position, after which the bar is updated and the contents are moved. Bars that appear
 * or vanish send a size event synchronously, so AdjustScrollbars is written to be re-entered.
 */
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"

#include "gui/app/kelm_gui_wx_editframe.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/layout/kelm_gui_wx_scrollbar.h"
#include "gui/layout/kelm_gui_wx_scrollbarskin.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dc.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kelm::gui::wx {

namespace {

// Any of these bits makes the panel draw its own border and shrink its client area to match.
constexpr long BorderedStyles = wxBORDER_SIMPLE | wxBORDER_RAISED | wxBORDER_SUNKEN | wxBORDER_THEME;
constexpr int ButtonFace = 15;
constexpr int ButtonShadow = 16;
// Equal to the Background entry of the dark palette, so border and bars share one colour.
const wxColour DarkBorder(62, 62, 66);
// A bar that comes or goes changes the client size, which may make the other bar come or go:
// settles in two passes, the rest is a guard.
constexpr int MaxAdjustPasses = 4;

// Read by both the corner panel and paintBackground, so the corner looks the same whichever of
// them drew it.
const wxColour& scrollBarBackgroundColour()
{
    return ScrollBarColours::instance()[ScrollBarColours::Background];
}

struct EventPair
{
    wxEventType bar;
    wxEventType window;
};

// The bar events in list order, each with the window event of the same place.
const EventPair& eventPairAt(std::size_t i)
{
    // There is no entry for the changed event, which has no window counterpart. The index is not
    // checked, so EventPairCount has to be kept equal to the number of rows.
    static const EventPair pairs[] = {
        {wxEVT_SCROLL_TOP, wxEVT_SCROLLWIN_TOP},
        {wxEVT_SCROLL_BOTTOM, wxEVT_SCROLLWIN_BOTTOM},
        {wxEVT_SCROLL_LINEUP, wxEVT_SCROLLWIN_LINEUP},
        {wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLLWIN_LINEDOWN},
        {wxEVT_SCROLL_PAGEUP, wxEVT_SCROLLWIN_PAGEUP},
        {wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLLWIN_PAGEDOWN},
        {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLLWIN_THUMBTRACK},
        {wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLLWIN_THUMBRELEASE},
    };
    return pairs[i];
}
constexpr std::size_t EventPairCount = 8;

} // namespace

// --- ScrolledWindowPanel ---

wxBEGIN_EVENT_TABLE(ScrolledWindowPanel, wxPanel)
    EVT_SIZE(ScrolledWindowPanel::onSize)
    EVT_ERASE_BACKGROUND(ScrolledWindowPanel::onEraseBackground)
    EVT_SCROLL_TOP(ScrolledWindowPanel::onScrollBarEvent)
    EVT_SCROLL_BOTTOM(ScrolledWindowPanel::onScrollBarEvent)
    EVT_SCROLL_LINEUP(ScrolledWindowPanel::onScrollBarEvent)
    EVT_SCROLL_LINEDOWN(ScrolledWindowPanel::onScrollBarEvent)
    EVT_SCROLL_PAGEUP(ScrolledWindowPanel::onScrollBarEvent)
    EVT_SCROLL_PAGEDOWN(ScrolledWindowPanel::onScrollBarEvent)
    EVT_SCROLL_THUMBTRACK(ScrolledWindowPanel::onScrollBarEvent)
    EVT_SCROLL_THUMBRELEASE(ScrolledWindowPanel::onScrollBarEvent)
    EVT_SCROLL_CHANGED(ScrolledWindowPanel::onScrollBarEvent)
wxEND_EVENT_TABLE()

ScrolledWindowPanel::~ScrolledWindowPanel()
{
    // Runs before the base destructor deletes the child windows: wxWidgets requires that a window
    // no longer holds the mouse capture when it is destroyed, and a bar holds it during a drag.
    for (WindowScrollBar* bar : {m_horizontalBar, m_verticalBar})
        if (bar != nullptr && bar->HasCapture())
            bar->ReleaseMouse();
}

bool ScrolledWindowPanel::create(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&, long style,
                                 const wxString& name)
{
    m_alwaysShowVertical = (style & wxALWAYS_SHOW_SB) != 0;
    m_bordered = (style & BorderedStyles) != 0;
    // The caller's id, position and size are not used; the panel starts with wxID_ANY and the
    // defaults. Clipping children keeps the window's own painting from drawing over the bars.
    const bool made = wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      (style & KeptStyleMask) | wxCLIP_CHILDREN, name);
    if (!made || !m_ownScrollBars)
        return made;
    // The always-show style brings the vertical bar even without wxVSCROLL; it has no such effect
    // on the horizontal one.
    if ((style & (wxVSCROLL | wxALWAYS_SHOW_SB)) != 0)
        m_verticalBar = new WindowScrollBar(this, wxVERTICAL);
    if ((style & wxHSCROLL) != 0)
        m_horizontalBar = new WindowScrollBar(this, wxHORIZONTAL);
    if (m_verticalBar != nullptr || m_horizontalBar != nullptr)
        layoutScrollBars();
    return made;
}

// Turning this on creates nothing by itself: bars come with create or with the next SetScrollbar
// that needs one. Turning it off removes existing bars and the corner at once, and the size event
// lets the contents take over the freed space. Called with false before create, it keeps create
// from making any bars.
void ScrolledWindowPanel::setOwnScrollBars(bool own)
{
    m_ownScrollBars = own;
    if (own)
        return;
    const bool hadBar = m_verticalBar != nullptr || m_horizontalBar != nullptr;
    destroyBar(m_verticalBar);
    destroyBar(m_horizontalBar);
    destroyCorner();
    if (hadBar) {
        Refresh();
        sendSizeEvent();
    }
}

WindowScrollBar* ScrolledWindowPanel::scrollBar(int orientation) const noexcept
{
    return orientation == wxVERTICAL ? m_verticalBar : m_horizontalBar;
}

int ScrolledWindowPanel::verticalBarWidth() const
{
    return m_verticalBar != nullptr ? m_verticalBar->GetSize().x : 0;
}

int ScrolledWindowPanel::horizontalBarHeight() const
{
    return m_horizontalBar != nullptr ? m_horizontalBar->GetSize().y : 0;
}

// Takes the member by reference so that it is null on return. The width and height queries then
// count the bar as 0, which the layout and client size that follow depend on.
void ScrolledWindowPanel::destroyBar(WindowScrollBar*& bar)
{
    if (bar == nullptr)
        return;
    if (bar->HasCapture())
        bar->ReleaseMouse();
    bar->Destroy();
    bar = nullptr;
}

void ScrolledWindowPanel::destroyCorner()
{
    if (m_cornerPanel == nullptr)
        return;
    m_cornerPanel->Destroy();
    m_cornerPanel = nullptr;
}

// Handled before this returns. The window's size is the same as before; what changed is the client
// area, and the size handlers are the place where the layout reacts to that.
void ScrolledWindowPanel::sendSizeEvent()
{
    wxSizeEvent event(GetSize(), GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

// Bars and corner are placed in window pixels, outside the client area the origin shifts.
void ScrolledWindowPanel::layoutScrollBars()
{
    // With a window of 300 × 200 and bars 17 thick, the vertical bar gets (283, 0) at 17 × 183,
    // the horizontal one (0, 183) at 283 × 17 and the corner (283, 183) at 17 × 17.
    const wxSize full = GetSize();
    const int hb = horizontalBarHeight();
    const int vw = verticalBarWidth();
    if (m_verticalBar != nullptr) {
        // In a window narrower than its bar the computed coordinate can be -1, which SetSize would
        // take as "keep the current value" without wxSIZE_ALLOW_MINUS_ONE.
        m_verticalBar->SetSize(full.x - vw, 0, vw, std::max(full.y - hb, 0), wxSIZE_NO_ADJUSTMENTS | wxSIZE_ALLOW_MINUS_ONE);
        m_verticalBar->Raise();
    }
    if (m_horizontalBar != nullptr) {
        m_horizontalBar->SetSize(0, full.y - hb, std::max(full.x - vw, 0), hb, wxSIZE_NO_ADJUSTMENTS | wxSIZE_ALLOW_MINUS_ONE);
        m_horizontalBar->Raise();
    }
    // The corner panel exists only while both bars do; it covers the square that neither bar
    // reaches.
    if (m_verticalBar != nullptr && m_horizontalBar != nullptr) {
        if (m_cornerPanel == nullptr) {
            m_cornerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxTAB_TRAVERSAL | wxBORDER_NONE, L"panel");
            m_cornerPanel->SetBackgroundColour(scrollBarBackgroundColour());
        }
        m_cornerPanel->SetSize(full.x - vw, full.y - hb, vw, hb, wxSIZE_NO_ADJUSTMENTS | wxSIZE_ALLOW_MINUS_ONE);
        m_cornerPanel->Raise();
    } else {
        destroyCorner();
    }
    for (WindowScrollBar* bar : {m_verticalBar, m_horizontalBar})
        if (bar != nullptr)
            bar->Refresh();
}

// Client (0, 0) lies inside the painted border, so children and drawing start past it. This has to
// agree with GetWindowBorderSize and DoGetClientSize, which take the border off on both sides.
wxPoint ScrolledWindowPanel::GetClientAreaOrigin() const
{
    const wxPoint origin = wxPanel::GetClientAreaOrigin();
    return m_bordered ? origin + wxPoint(BorderWidth, BorderWidth) : origin;
}

wxSize ScrolledWindowPanel::GetWindowBorderSize() const
{
    return m_bordered ? wxSize(2 * BorderWidth, 2 * BorderWidth) : wxSize(0, 0);
}

void ScrolledWindowPanel::SetScrollbar(int orientation, int position, int pageSize, int range, bool refresh)
{
    // Reported, then taken as given: the bar copes with an oversized page.
    if (pageSize > range)
        wxOnAssert("kelm_gui_wx_scrolledwindow", __LINE__, "kelm::gui::wx::ScrolledWindowPanel::SetScrollbar",
                   "pageSize <= range", "page size can't be greater than range");

    const bool vertical = orientation == wxVERTICAL;
    // A reference to the member, so that creating or destroying the bar below updates the panel's
    // state directly.
    WindowScrollBar*& bar = vertical ? m_verticalBar : m_horizontalBar;
    // A range of 100 with a page of 20 needs a bar; a page of 20 in a range of 20 shows everything
    // and needs none, and neither does an empty range.
    const bool needed = range != 0 && pageSize < range;
    bool changed = false;
    if (needed) {
        if (bar == nullptr && m_ownScrollBars) {
            bar = new WindowScrollBar(this, vertical ? wxVERTICAL : wxHORIZONTAL);
            layoutScrollBars();
            changed = true;
        } else if (bar != nullptr && m_alwaysShowVertical) {
            // Undoes the Disable below, which an always-shown bar gets while there is nothing to
            // scroll.
            bar->Enable();
        }
        if (bar != nullptr)
            bar->SetScrollbar(position, pageSize, range, pageSize, refresh);
    } else if (bar != nullptr) {
        // An always-shown vertical bar stays in place, disabled, so the client width does not
        // change as content grows and shrinks.
        if (vertical && m_alwaysShowVertical) {
            bar->SetScrollbar(position, pageSize, range, pageSize, refresh);
            bar->Disable();
        } else {
            destroyBar(bar);
            changed = true;
            if (m_verticalBar != nullptr || m_horizontalBar != nullptr)
                layoutScrollBars();
        }
    }
    if (m_cornerPanel != nullptr && m_verticalBar == nullptr && m_horizontalBar == nullptr)
        destroyCorner();
    // Sent last, when bar, values and layout are settled, because the handlers run at once and
    // read the new client size. In a ScrolledWindow this leads back into AdjustScrollbars.
    if (changed) {
        Refresh();
        sendSizeEvent();
    }
}

// The bar sends its changed event when this moves it. onScrollBarEvent passes that event on
// without scrolling, so setting the position from scrolling code does not loop.
void ScrolledWindowPanel::SetScrollPos(int orientation, int position, bool)
{
    if (WindowScrollBar* const bar = scrollBar(orientation))
        bar->SetThumbPosition(position);
}

int ScrolledWindowPanel::GetScrollPos(int orientation) const
{
    const WindowScrollBar* const bar = scrollBar(orientation);
    return bar != nullptr ? bar->GetThumbPosition() : 0;
}

int ScrolledWindowPanel::GetScrollThumb(int orientation) const
{
    const WindowScrollBar* const bar = scrollBar(orientation);
    return bar != nullptr ? bar->GetThumbSize() : 0;
}

int ScrolledWindowPanel::GetScrollRange(int orientation) const
{
    const WindowScrollBar* const bar = scrollBar(orientation);
    return bar != nullptr ? bar->GetRange() : 0;
}

// GTK's own window scroll shifts every child through its container's offset, the bars with
// them; here only the contents move and the client area is drawn again.
void ScrolledWindowPanel::ScrollWindow(int dx, int dy, const wxRect*)
{
    if (dx == 0 && dy == 0)
        return;
    WindowScrollBar* const bars[] = {m_verticalBar, m_horizontalBar};
    for (WindowScrollBar* bar : bars)
        if (bar != nullptr)
            bar->setFrozen(true);
    // Besides bars and corner, top-level children such as dialogs stay put: they are placed on the
    // screen, not in the contents. The rectangle argument has no effect; the whole window is
    // redrawn.
    for (wxWindow* child : GetChildren()) {
        if (child == m_verticalBar || child == m_horizontalBar || child == m_cornerPanel || child->IsTopLevel())
            continue;
        child->Move(child->GetPosition() + wxPoint(dx, dy));
    }
    for (WindowScrollBar* bar : bars)
        if (bar != nullptr) {
            bar->setFrozen(false);
            bar->Refresh();
        }
    if (m_verticalBar != nullptr || m_horizontalBar != nullptr)
        layoutScrollBars();
    Refresh();
    // Paints now instead of at the next idle time, so the contents keep up with a thumb being
    // dragged.
    Update();
}

wxHitTest ScrolledWindowPanel::DoHitTest(wxCoord x, wxCoord y) const
{
    const wxSize full = GetSize();
    const bool inside = x >= 0 && y >= 0 && x < full.x && y < full.y;
    if (!inside)
        return wxPanel::DoHitTest(x, y);
    // Compares against the full window size, as the bars lie outside the client area. With 300 ×
    // 200 and bars of 17, (290, 50) is on the vertical bar and (290, 190) satisfies both tests, so
    // the corner has to be asked first.
    const bool onVertical = m_verticalBar != nullptr && x >= full.x - verticalBarWidth();
    const bool onHorizontal = m_horizontalBar != nullptr && y >= full.y - horizontalBarHeight();
    if (onVertical && onHorizontal)
        return wxHT_WINDOW_CORNER;
    if (onVertical)
        return wxHT_WINDOW_VERT_SCROLLBAR;
    if (onHorizontal)
        return wxHT_WINDOW_HORZ_SCROLLBAR;
    return wxHT_WINDOW_INSIDE;
}

// The window has neither native bars nor a native border, so its full size is the base
// client size; wxGTK's own client size would subtract GetWindowBorderSize a second time.
void ScrolledWindowPanel::DoGetClientSize(int* width, int* height) const
{
    int w = 0;
    int h = 0;
    DoGetSize(&w, &h);
    const int border = m_bordered ? 2 * BorderWidth : 0;
    // A 300 × 200 window without a border and with two 17-pixel bars has a client area of 283 ×
    // 183. The limit at 0 covers a window smaller than its bars.
    if (width != nullptr)
        *width = std::max(w - verticalBarWidth() - border, 0);
    if (height != nullptr)
        *height = std::max(h - horizontalBarHeight() - border, 0);
}

void ScrolledWindowPanel::DoSetClientSize(int width, int height)
{
    // The inverse of DoGetClientSize: adds back what that one takes off, for the bars present at
    // this moment.
    const int border = m_bordered ? 2 * BorderWidth : 0;
    SetSize(width + border + verticalBarWidth(), height + border + horizontalBarHeight());
}

void ScrolledWindowPanel::onSize(wxSizeEvent& event)
{
    // In a ScrolledWindow this runs after onScrolledSize, so the bars that AdjustScrollbars
    // decided on are the ones placed here.
    event.Skip();
    if (m_verticalBar != nullptr || m_horizontalBar != nullptr)
        layoutScrollBars();
}

void ScrolledWindowPanel::onEraseBackground(wxEraseEvent& event)
{
    // The event is not skipped, so no default erase follows and paints over the border.
    if (wxDC* const dc = event.GetDC())
        paintBackground(*dc);
}

void ScrolledWindowPanel::paintBackground(wxDC& dc)
{
    // A colour nobody set follows the theme's button face, as the window class gives it
    // where the design comes from; GTK's own default would not follow the dark theme.
    wxColour colour;
    if (HasTransparentBackground() && GetParent() != nullptr)
        colour = GetParent()->GetBackgroundColour();
    else if (UseBgCol())
        colour = GetBackgroundColour();
    if (!colour.IsOk())
        colour = systemColour(ButtonFace);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();

    int cw = 0;
    int ch = 0;
    DoGetClientSize(&cw, &ch);
    if (m_bordered) {
        // Four filled strips rather than an outline: Cairo would blend a stroked corner.
        const int w = cw + 2 * BorderWidth;
        const int h = ch + 2 * BorderWidth;
        dc.SetBrush(wxBrush(isDarkTheme() ? DarkBorder : systemColour(ButtonShadow)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, 0, w, BorderWidth);
        dc.DrawRectangle(0, h - BorderWidth, w, BorderWidth);
        dc.DrawRectangle(0, 0, BorderWidth, h);
        dc.DrawRectangle(w - BorderWidth, 0, BorderWidth, h);
    }
    if (m_verticalBar != nullptr && m_horizontalBar != nullptr) {
        const wxSize full = GetSize();
        const wxPoint origin = GetClientAreaOrigin();
        const int b = m_bordered ? BorderWidth : 0;
        const int x = cw + origin.x;
        const int y = ch + origin.y;
        dc.SetBrush(wxBrush(scrollBarBackgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(x, y, full.x - x - b + 1, full.y - y - b + 1);
    }
}

void ScrolledWindowPanel::onScrollBarEvent(wxScrollEvent& event)
{
    // Scroll events of any other control inside the window rise here too; they are its own.
    wxObject* const source = event.GetEventObject();
    if (source == nullptr || (source != m_verticalBar && source != m_horizontalBar)) {
        event.Skip();
        return;
    }
    const wxEventType type = event.GetEventType();
    for (std::size_t i = 0; i < EventPairCount; ++i) {
        if (eventPairAt(i).bar != type)
            continue;
        // The bar's event is replaced by a window event with the same position and orientation,
        // and is itself consumed. ProcessWindowEvent also offers the new one to handlers pushed
        // onto the window.
        wxScrollWinEvent windowEvent(eventPairAt(i).window, event.GetPosition(), event.GetOrientation());
        windowEvent.SetEventObject(this);
        ProcessWindowEvent(windowEvent);
        return;
    }
    event.Skip();   // changed
}

// --- ScrolledWindow ---

wxBEGIN_EVENT_TABLE(ScrolledWindow, ScrolledWindowPanel)
    EVT_SCROLLWIN(ScrolledWindow::onScrollWin)
    EVT_SIZE(ScrolledWindow::onScrolledSize)
    EVT_MOUSEWHEEL(ScrolledWindow::onMouseWheel)
wxEND_EVENT_TABLE()

ScrolledWindow::ScrolledWindow() = default;

ScrolledWindow::ScrolledWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
{
    create(parent, id, pos, size, style, name);
}

bool ScrolledWindow::create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                            const wxString& name)
{
    // Has to come before the base create, which derives from the style whether a border is drawn.
    style = darkModeBorderStyle(style);
    // A caller who names no scroll direction gets both.
    if ((style & (wxHSCROLL | wxVSCROLL)) == 0)
        style |= wxHSCROLL | wxVSCROLL;
    if (!ScrolledWindowPanel::create(parent, id, pos, size, style, name))
        return false;
    themeNativeBorder(this);
    return true;
}

void ScrolledWindow::SetScrollRate(int xStep, int yStep)
{
    // The view start in units stays, as the toolkit's helper keeps it (a grid whose rows
    // grow keeps its top row); the contents move to the new pixel origin.
    const wxPoint before = viewOriginPixels();
    m_pixelsPerUnit = wxPoint(std::max(xStep, 0), std::max(yStep, 0));
    // An axis with rate 0 does not scroll, so no position may remain on it.
    if (m_pixelsPerUnit.x == 0)
        m_position.x = 0;
    if (m_pixelsPerUnit.y == 0)
        m_position.y = 0;
    const wxPoint after = viewOriginPixels();
    // At position 10, going from 5 to 8 pixels per unit shifts the origin from 50 to 80 and the
    // contents by -30. This comes before AdjustScrollbars, which only moves the contents for
    // changes it makes to the position itself.
    movePixels(before.x - after.x, before.y - after.y);
    AdjustScrollbars();
}

void ScrolledWindow::SetScrollbars(int pixelsPerUnitX, int pixelsPerUnitY, int unitsX, int unitsY, int xPos,
                                   int yPos, bool noRefresh)
{
    m_pixelsPerUnit = wxPoint(std::max(pixelsPerUnitX, 0), std::max(pixelsPerUnitY, 0));
    // In pixels the content may exceed an int: it stops at the largest.
    const auto extent = [](int units, int ppu) {
        return static_cast<int>(std::min<long long>(static_cast<long long>(std::max(units, 0)) * ppu, INT_MAX));
    };
    // Calls the base version past this class's own override, which would adjust the bars a second
    // time.
    wxPanel::DoSetVirtualSize(extent(unitsX, m_pixelsPerUnit.x), extent(unitsY, m_pixelsPerUnit.y));
    // Fills in the line counts and page sizes that maxPosition needs for the clamping below.
    AdjustScrollbars();
    // The new position is taken as it is, the contents are drawn again rather than moved.
    m_position = wxPoint(std::clamp(xPos, 0, maxPosition(0)), std::clamp(yPos, 0, maxPosition(1)));
    SetScrollPos(wxHORIZONTAL, m_position.x);
    SetScrollPos(wxVERTICAL, m_position.y);
    if (!noRefresh)
        GetTargetWindow()->Refresh();
}

void ScrolledWindow::GetScrollPixelsPerUnit(int* x, int* y) const
{
    if (x != nullptr)
        *x = m_pixelsPerUnit.x;
    if (y != nullptr)
        *y = m_pixelsPerUnit.y;
}

void ScrolledWindow::GetViewStart(int* x, int* y) const
{
    if (x != nullptr)
        *x = m_position.x;
    if (y != nullptr)
        *y = m_position.y;
}

int ScrolledWindow::maxPosition(int axis) const
{
    if (pixelsPerUnit(axis) <= 0)
        return 0;
    // 50 lines with a page of 12 allow positions 0 to 38. Content that fits gives 0.
    return std::max(m_lines[axis] - m_pageSize[axis], 0);
}

void ScrolledWindow::DoScroll(int x, int y)
{
    const wxPoint from = m_position;
    // -1 leaves an axis where it is; any other value is clamped, so a too large position scrolls
    // to the end.
    if (x != -1)
        m_position.x = std::clamp(x, 0, maxPosition(0));
    if (y != -1)
        m_position.y = std::clamp(y, 0, maxPosition(1));
    if (m_position == from)
        return;
    if (m_position.x != from.x)
        SetScrollPos(wxHORIZONTAL, m_position.x);
    if (m_position.y != from.y)
        SetScrollPos(wxVERTICAL, m_position.y);
    // Comes after the position and the bars are updated: ScrollWindow paints at once, and that
    // painting reads the new position.
    moveView(from);
}

void ScrolledWindow::moveView(const wxPoint& from)
{
    const auto pixels = [](int fromUnits, int toUnits, int ppu) {
        // Scrolling from unit 3 to unit 5 at 10 pixels per unit gives -20: the contents move
        // against the scroll direction.
        return static_cast<int>(std::clamp<long long>((static_cast<long long>(fromUnits) - toUnits) * ppu, INT_MIN, INT_MAX));
    };
    movePixels(pixels(from.x, m_position.x, m_pixelsPerUnit.x), pixels(from.y, m_position.y, m_pixelsPerUnit.y));
}

void ScrolledWindow::movePixels(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    wxWindow* const target = GetTargetWindow();
    // An axis with scrolling disabled still changes its position, but its pixels must not be
    // shifted, so the target is redrawn as a whole. This also applies when only one of two moving
    // axes is disabled.
    if ((dx != 0 && !m_scrollingEnabled[0]) || (dy != 0 && !m_scrollingEnabled[1]))
        target->Refresh();
    else
        target->ScrollWindow(dx, dy);
}

void ScrolledWindow::CalcScrolledPosition(int x, int y, int* xx, int* yy) const
{
    // With the view 120 pixels down, content y 150 appears at client y 30; CalcUnscrolledPosition
    // turns 30 back into 150. Either output pointer may be null.
    const wxPoint origin = viewOriginPixels();
    if (xx != nullptr)
        *xx = x - origin.x;
    if (yy != nullptr)
        *yy = y - origin.y;
}

wxPoint ScrolledWindow::CalcScrolledPosition(const wxPoint& pt) const
{
    return pt - viewOriginPixels();
}

void ScrolledWindow::CalcUnscrolledPosition(int x, int y, int* xx, int* yy) const
{
    const wxPoint origin = viewOriginPixels();
    if (xx != nullptr)
        *xx = x + origin.x;
    if (yy != nullptr)
        *yy = y + origin.y;
}

wxPoint ScrolledWindow::CalcUnscrolledPosition(const wxPoint& pt) const
{
    return pt + viewOriginPixels();
}

void ScrolledWindow::DoPrepareDC(wxDC& dc)
{
    const wxPoint origin = dc.GetDeviceOrigin();
    // Subtracts from the origin the DC already has, so preparing the same DC twice would shift it
    // twice.
    dc.SetDeviceOrigin(origin.x - viewOriginPixels().x, origin.y - viewOriginPixels().y);
}

void ScrolledWindow::SetTargetWindow(wxWindow* target)
{
    if (wxWindow* const old = m_target.get()) {
        old->Unbind(wxEVT_SIZE, &ScrolledWindow::onTargetSize, this);
        old->Unbind(wxEVT_MOUSEWHEEL, &ScrolledWindow::onMouseWheel, this);
    }
    // The window itself is stored as null. Binding to it as well would run the size and wheel
    // handlers twice, since the event table already covers this window.
    m_target = target == this ? nullptr : target;
    // The target's client gives the page, so its size changes re-adjust as the window's own
    // do; the wheel over the target scrolls, as over a window that is its own target.
    if (wxWindow* const now = m_target.get()) {
        now->Bind(wxEVT_SIZE, &ScrolledWindow::onTargetSize, this);
        now->Bind(wxEVT_MOUSEWHEEL, &ScrolledWindow::onMouseWheel, this);
    }
}

// As the toolkit's helper: whole wheel deltas become line steps (the event's lines per
// action each) or one page step, sent as window scroll events so that every path scrolls alike;
// the rest of the rotation waits for the next event.
void ScrolledWindow::onMouseWheel(wxMouseEvent& event)
{
    // Over the window itself while another window's contents scroll: nothing to scroll here.
    if (event.GetEventObject() != GetTargetWindow() || event.GetWheelDelta() <= 0) {
        event.Skip();
        return;
    }
    const int delta = event.GetWheelDelta();
    const long long rotation = static_cast<long long>(m_wheelRotation) + event.GetWheelRotation();
    long long steps = rotation / delta;
    // With a delta of 120, three turns of 50 add up to 150: one step, and 30 is kept. Truncation
    // towards zero makes the opposite direction mirror this, -150 giving -1 and -30.
    m_wheelRotation = static_cast<int>(rotation - steps * delta);
    if (steps == 0)
        return;
    const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    if (horizontal)
        steps = -steps;   // rotation to the right scrolls right
    const int orientation = horizontal ? wxHORIZONTAL : wxVERTICAL;
    // A page scroll moves one page however many steps have gathered.
    if (event.IsPageScroll()) {
        wxScrollWinEvent page(steps > 0 ? wxEVT_SCROLLWIN_PAGEUP : wxEVT_SCROLLWIN_PAGEDOWN, 0, orientation);
        page.SetEventObject(this);
        ProcessWindowEvent(page);
        return;
    }
    const wxEventType type = steps > 0 ? wxEVT_SCROLLWIN_LINEUP : wxEVT_SCROLLWIN_LINEDOWN;
    // More steps than the content has lines change nothing further.
    const long long lines = std::min<long long>(std::llabs(steps) * std::max(event.GetLinesPerAction(), 1),
                                                std::max(GetScrollLines(orientation), 0) + 1LL);
    for (long long i = 0; i < lines; ++i) {
        wxScrollWinEvent line(type, 0, orientation);
        line.SetEventObject(this);
        ProcessWindowEvent(line);
    }
}

void ScrolledWindow::onTargetSize(wxSizeEvent& event)
{
    event.Skip();
    AdjustScrollbars();
}

wxWindow* ScrolledWindow::GetTargetWindow() const
{
    wxWindow* const target = m_target.get();
    return target != nullptr ? target : const_cast<ScrolledWindow*>(this);
}

void ScrolledWindow::AdjustScrollbars()
{
    // SetScrollbar below may create or destroy a bar, whose size event ends up here again. That
    // inner call only asks for another pass, so the loop takes up the new client size without
    // recursion.
    if (m_adjusting) {
        m_adjustAgain = true;
        return;
    }
    m_adjusting = true;
    // Remembered across all passes, so the contents move once, by the total change, and not for
    // each intermediate position.
    const wxPoint from = m_position;
    for (int pass = 0; pass < MaxAdjustPasses; ++pass) {
        m_adjustAgain = false;
        const wxSize client = GetTargetWindow()->GetClientSize();
        const wxSize content(std::max(m_virtualSize.x, 0), std::max(m_virtualSize.y, 0));
        for (int axis = 0; axis < 2; ++axis) {
            const int orientation = axis == 0 ? wxHORIZONTAL : wxVERTICAL;
            const int ppu = pixelsPerUnit(axis);
            int& pos = axis == 0 ? m_position.x : m_position.y;
            if (ppu <= 0) {
                m_lines[axis] = 0;
                m_pageSize[axis] = 0;
                pos = 0;
                // A page and range of 0 remove the bar, or disable a vertical one that is always
                // shown.
                SetScrollbar(orientation, 0, 0, 0);
                continue;
            }
            const int extent = axis == 0 ? content.x : content.y;
            const int visible = axis == 0 ? client.x : client.y;
            // Rounds up so that a partly filled last unit can be reached: 1005 pixels at 10 per
            // unit are 101 lines.
            m_lines[axis] = static_cast<int>((static_cast<long long>(extent) + ppu - 1) / ppu);
            // Content that fits needs no scrolling even when neither size is a whole number
            // of units (a stretched last column fills the client to the pixel).
            m_pageSize[axis] = extent <= visible ? m_lines[axis]
                                                 : std::min(std::max(visible / ppu, 1), m_lines[axis]);
            // Content that shrank or a client that grew may leave the old position past the new
            // end.
            pos = std::clamp(pos, 0, maxPosition(axis));
            SetScrollbar(orientation, pos, m_pageSize[axis], m_lines[axis]);
        }
        if (!m_adjustAgain)
            break;
    }
    // Cleared before the contents move, so a size change caused by the move is adjusted for
    // normally.
    m_adjusting = false;
    moveView(from);
}

void ScrolledWindow::EnableScrolling(bool xScrolling, bool yScrolling)
{
    m_scrollingEnabled[0] = xScrolling;
    m_scrollingEnabled[1] = yScrolling;
}

int ScrolledWindow::GetScrollPageSize(int orientation) const
{
    return m_pageSize[axisIndex(orientation)];
}

void ScrolledWindow::SetScrollPageSize(int orientation, int pageSize)
{
    // Lasts until the next AdjustScrollbars, which computes the page again; the bar is not told.
    m_pageSize[axisIndex(orientation)] = pageSize;
}

int ScrolledWindow::GetScrollLines(int orientation) const
{
    return m_lines[axisIndex(orientation)];
}

bool ScrolledWindow::ScrollLines(int lines)
{
    const int before = m_position.y;
    Scroll(-1, static_cast<int>(std::clamp<long long>(static_cast<long long>(before) + lines, 0, INT_MAX)));
    return m_position.y != before;
}

bool ScrolledWindow::ScrollPages(int pages)
{
    const int before = m_position.y;
    // With a page of 12, two pages down from 5 asks for 29; DoScroll then limits it to the last
    // position.
    const long long wanted = static_cast<long long>(before) + static_cast<long long>(pages) * m_pageSize[1];
    Scroll(-1, static_cast<int>(std::clamp<long long>(wanted, 0, INT_MAX)));
    return m_position.y != before;
}

wxPoint ScrolledWindow::viewOriginPixels() const
{
    // Saturating: a new, larger rate meets the position of the old one before it is clamped.
    const auto pixels = [](int units, int ppu) {
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(units) * ppu, INT_MIN, INT_MAX));
    };
    return wxPoint(pixels(m_position.x, m_pixelsPerUnit.x), pixels(m_position.y, m_pixelsPerUnit.y));
}

int ScrolledWindow::scrollTarget(const wxScrollWinEvent& event) const
{
    const int axis = axisIndex(event.GetOrientation());
    const int pos = position(axis);
    // Only the thumb events carry a position that counts; for the others the target follows from
    // the current position. The final clamp makes a line up at the top return the position
    // unchanged.
    const wxEventType type = event.GetEventType();
    long long wanted = pos;
    if (type == wxEVT_SCROLLWIN_TOP)
        wanted = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        wanted = maxPosition(axis);
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        wanted = pos - 1LL;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        wanted = pos + 1LL;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        wanted = static_cast<long long>(pos) - m_pageSize[axis];
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        wanted = static_cast<long long>(pos) + m_pageSize[axis];
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        wanted = event.GetPosition();
    return static_cast<int>(std::clamp<long long>(wanted, 0, maxPosition(axis)));
}

void ScrolledWindow::onScrollWin(wxScrollWinEvent& event)
{
    const int axis = axisIndex(event.GetOrientation());
    const int wanted = scrollTarget(event);
    // Nothing to scroll, for example at the end of the contents: the event is passed on so that
    // other handlers can use it.
    if (wanted == position(axis)) {
        event.Skip();
        return;
    }
    if (axis == 0)
        Scroll(wanted, -1);
    else
        Scroll(-1, wanted);
}

void ScrolledWindow::onScrolledSize(wxSizeEvent& event)
{
    // Lets the panel's own size handler run next and place the bars.
    event.Skip();
    AdjustScrollbars();
}

void ScrolledWindow::DoSetVirtualSize(int x, int y)
{
    // Stores the size first, as AdjustScrollbars reads it from the base class.
    ScrolledWindowPanel::DoSetVirtualSize(x, y);
    AdjustScrollbars();
}

void ScrolledWindow::DoSetToolTip(wxToolTip* tip)
{
    // The target receives the text and not the tip object, because a window owns its wxToolTip and
    // two windows cannot share one. A null tip is passed on as empty text.
    const wxString text = tip != nullptr ? tip->GetTip() : wxString();
    ScrolledWindowPanel::DoSetToolTip(tip);
    wxWindow* const target = m_target.get();
    if (target != nullptr && target != this)
        target->SetToolTip(text);
}

void ScrolledWindow::DoSetToolTipText(const wxString& tip)
{
    ScrolledWindowPanel::DoSetToolTipText(tip);
    // A separate target covers the area the mouse rests on, so a tip set on this window alone
    // would not appear there.
    wxWindow* const target = m_target.get();
    if (target != nullptr && target != this)
        target->SetToolTip(tip);
}

} // namespace kelm::gui::wx
