/*
 * Draws the tabs of one edge's auto-hidden windows into a buffer and slides a window out when its
 * tab is hovered or pressed. Drawing also yields the tab rectangles, so hit tests and painting
 * both go through ensureDrawn(), which redraws if something has marked the strip dirty. Mouse
 * handlers record the hovered entry and its docked window; the hover timer or a press then leads
 * to showHovered(), which asks the main panel to open the auto-hide panel. Docked windows are held
 * by guarded pointers and may vanish at any time, so each use checks for null.
 */
#include "main/docking_autohidestrip.h"

#include "docked/docking_dockedwindow.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "layout/docking_autohidelayout.h"
#include "main/docking_autohidepanel.h"
#include "main/docking_maindockpanel.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>

namespace docking {

namespace wxk = kelm::gui::wx;

namespace {

// Room beside an icon in a tab, and the tab's padding.
constexpr int IconRoom = 7;
constexpr int NoIconRoom = 3;
constexpr int TabPadding = 3;
// The 7 pixels of icon room are the 3 of padding before the icon plus this gap of 4 after it, so a
// change to one of them needs the other to follow.
constexpr int IconTextGap = 4;

// The tab outline sits one pixel toward the window edge the strip lies on.
wxPoint towardEdge(int edge)
{
    // An edge value other than top, left or right is treated as bottom.
    switch (edge) {
    case DockTop:
        return {0, -1};
    case DockLeft:
        return {-1, 0};
    case DockRight:
        return {1, 0};
    default:
        return {0, 1};
    }
}

// Extents in the window's pixels, as the rest of the strip measures.
int logicalWidth(const wxBitmap& bitmap)
{
    return static_cast<int>(bitmap.GetLogicalWidth());
}

int logicalHeight(const wxBitmap& bitmap)
{
    return static_cast<int>(bitmap.GetLogicalHeight());
}

} // namespace

DockAutoHideStrip::DockAutoHideStrip(MainDockPanelDocking* mainPanel, int edge)
    : Panel(mainPanel), m_mainPanel(mainPanel), m_edge(edge), m_hoverTimer(this)
{
    // With this style the system does not erase the background before a paint; onPaint covers the
    // client area from the buffer instead, which avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const int thickness = wxk::gridHeaderHeight(this);
    SetMinSize(isHorizontalEdge(edge) ? wxSize(-1, thickness) : wxSize(thickness, -1));
    Bind(wxEVT_SIZE, &DockAutoHideStrip::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &DockAutoHideStrip::onLeftDown, this);
    Bind(wxEVT_MOTION, &DockAutoHideStrip::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &DockAutoHideStrip::onLeave, this);
    Bind(wxEVT_TIMER, &DockAutoHideStrip::onHoverTimer, this, m_hoverTimer.GetId());
}

DockAutoHideStrip::~DockAutoHideStrip()
{
    m_hoverTimer.Stop();
}

// Only sets the flag and queues a paint, so several changes in a row cost one redraw. Callers may
// therefore change their state after this call and still see it painted.
void DockAutoHideStrip::markDirty()
{
    m_dirty = true;
    Refresh(false);
}

void DockAutoHideStrip::add(kelm::GuardedPtr<DockedWindow> window)
{
    if (window.get() == nullptr || contains(window.get()))
        return;
    m_groups.push_back({std::move(window), {}});
    markDirty();
}

void DockAutoHideStrip::remove(DockComponent* node)
{
    // Removing a hovered window must also drop the hovered entry, or a running hover timer would
    // still have something to open.
    std::erase_if(m_groups, [node](const StripGroup& group) { return group.window.get() == node; });
    if (m_hoveredGroup.get() == node) {
        m_hoveredGroup.reset();
        m_hovered.reset();
    }
    markDirty();
}

void DockAutoHideStrip::clear()
{
    m_groups.clear();
    m_hoveredGroup.reset();
    m_hovered.reset();
    markDirty();
}

bool DockAutoHideStrip::dropExpiredGroups()
{
    const std::size_t erased = std::erase_if(m_groups, [](const StripGroup& group) { return group.window.get() == nullptr; });
    if (erased == 0)
        return false;
    // Once the hovered docked window has gone, its entry is dropped too, although the counted
    // reference would keep that entry alive.
    if (m_hoveredGroup.get() == nullptr)
        m_hovered.reset();
    markDirty();
    return true;
}

bool DockAutoHideStrip::contains(DockComponent* node) const
{
    return node != nullptr &&
           std::ranges::any_of(m_groups, [node](const StripGroup& group) { return group.window.get() == node; });
}

int DockAutoHideStrip::shownWindowCount() const
{
    int count = 0;
    for (const StripGroup& group : m_groups)
        if (const DockedWindow* window = group.window.get())
            count += static_cast<int>(window->windowList().shownCount());
    return count;
}

// Throws std::out_of_range for a group index past the end. The reference is into the group, so the
// next redraw changes its contents and a change to the group list can invalidate it.
const std::vector<wxRect>& DockAutoHideStrip::tabRects(std::size_t group)
{
    ensureDrawn();
    return m_groups.at(group).rects;
}

DockAutoHideStrip::Hit DockAutoHideStrip::hitAt(const wxPoint& clientPoint)
{
    // The rectangles may be stale or empty after a change, so they are brought up to date before
    // the test.
    ensureDrawn();
    for (const StripGroup& group : m_groups) {
        DockedWindow* window = group.window.get();
        if (window == nullptr)
            continue;
        const auto& entries = window->windowList().windows();
        // Rectangle i belongs to entry i of the window list, hidden entries included, so the index
        // found in one serves for the other. The entry count is passed because the list may have
        // changed since the last redraw.
        const int index = stripHitIndex(group.rects, entries.size(), clientPoint);
        if (index >= 0)
            return {window, entries[static_cast<std::size_t>(index)]};
    }
    return {};
}

DockedWindow* DockAutoHideStrip::componentAtScreenPoint(const wxPoint& screenPoint)
{
    return hitAt(ScreenToClient(screenPoint)).window;
}

kelm::GuardedPtr<DockedWindow> DockAutoHideStrip::dockedWindowHolding(const wxWindow* window) const
{
    if (window == nullptr)
        return {};
    for (const StripGroup& group : m_groups) {
        DockedWindow* docked = group.window.get();
        if (docked == nullptr)
            continue;
        for (const InfoPtr& info : docked->windowList().windows())
            if (info->targetWindow() == window)
                return group.window;
    }
    return {};
}

void DockAutoHideStrip::ensureDrawn()
{
    if (m_dirty)
        redraw();
}

void DockAutoHideStrip::redraw()
{
    // The flag is cleared even when the strip has no area. The old rectangles are cleared as well,
    // so nothing can be hit then; the next size event marks the strip dirty again.
    m_dirty = false;
    const wxSize size = GetClientSize();
    for (StripGroup& group : m_groups)
        group.rects.clear();
    if (size.x <= 0 || size.y <= 0)
        return;
    // The buffer is reused while the size stays the same. Its pixels follow the scale factor: a
    // size of 200 x 20 at factor 2 gives 400 x 40 pixels, while drawing still uses the 200 x 20
    // coordinates.
    if (!m_buffer.IsOk() || m_buffer.GetDIPSize() != size)
        m_buffer.CreateWithDIPSize(size, GetContentScaleFactor());

    wxMemoryDC dc(m_buffer);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetTextForeground(GetForegroundColour());
    dc.SetFont(GetFont());

    // Measured first: the rectangles come from the plain tab geometry.
    std::vector<StripTabGroup> measured;
    // The icons fetched for measuring are kept for the drawing pass, so the bitmap drawn is the
    // one the tab's length was computed from.
    std::vector<std::vector<wxBitmap>> bitmaps;
    measured.reserve(m_groups.size());
    for (const StripGroup& group : m_groups) {
        StripTabGroup tabs;
        std::vector<wxBitmap> icons;
        if (const DockedWindow* window = group.window.get()) {
            const bool anyShown = window->windowList().shownCount() > 0;
            for (const InfoPtr& info : window->windowList().windows()) {
                StripTabEntry entry;
                entry.shown = anyShown && !info->hidden;
                wxBitmap icon;
                if (entry.shown) {
                    icon = info->icon.bitmapForWindow(this);
                    const int room = icon.IsOk() ? logicalWidth(icon) + IconRoom : NoIconRoom;
                    // A title 60 pixels wide with a 16-pixel icon gives 60 + 16 + 7 + 3 = 86;
                    // without an icon it gives 60 + 3 + 3 = 66. The title's width is used on
                    // vertical strips too, since the text is turned there.
                    entry.length = dc.GetTextExtent(info->title).x + room + TabPadding;
                }
                // Hidden entries are added as well, with no length and an invalid icon, to keep
                // the indices in step with the window list.
                tabs.entries.push_back(entry);
                icons.push_back(icon);
            }
        }
        measured.push_back(std::move(tabs));
        bitmaps.push_back(std::move(icons));
    }

    const wxRect client(GetClientAreaOrigin(), size);
    const std::vector<std::vector<wxRect>> rects = stripTabRects(m_edge, client, measured);
    const wxRect band = stripBandRect(m_edge, client);
    const wxColour shadow = wxk::systemColour(wxSYS_COLOUR_BTNSHADOW);
    dc.SetPen(wxPen(shadow, 1));
    const wxPoint shift = towardEdge(m_edge);
    const bool horizontal = isHorizontalEdge(m_edge);

    for (std::size_t g = 0; g < m_groups.size() && g < rects.size(); ++g) {
        StripGroup& group = m_groups[g];
        group.rects = rects[g];
        const DockedWindow* window = group.window.get();
        if (window == nullptr)
            continue;
        const auto& entries = window->windowList().windows();
        for (std::size_t i = 0; i < entries.size() && i < group.rects.size(); ++i) {
            const wxRect& tab = group.rects[i];
            // An entry without a tab has an empty rectangle and is not drawn.
            if (tab.IsEmpty())
                continue;
            const std::array<wxPoint, 4> outline = {tab.GetTopLeft() + shift, tab.GetTopRight() + shift,
                                                    tab.GetBottomRight() + shift, tab.GetBottomLeft() + shift};
            dc.SetBrush(entries[i] == m_hovered ? wxBrush(shadow) : *wxTRANSPARENT_BRUSH);
            dc.DrawPolygon(static_cast<int>(outline.size()), outline.data());

            const wxBitmap& icon = bitmaps[g][i];
            const kelm::String& title = entries[i]->title;
            if (horizontal) {
                int textX = tab.x + TabPadding;
                if (icon.IsOk()) {
                    // The icon is centred across the band: a 16-pixel icon in a band of 20 starts
                    // 2 pixels in. The title then starts at 3 + 16 + 4 = 23 from the tab's left,
                    // and at 60 wide ends at 83 of 86.
                    dc.DrawBitmap(icon, tab.x + TabPadding, band.y + (band.height - logicalHeight(icon)) / 2, true);
                    textX += logicalWidth(icon) + IconTextGap;
                }
                dc.DrawText(title, textX, tab.y + TabPadding);
            } else {
                int textY = tab.y + TabPadding;
                if (icon.IsOk()) {
                    // The icon is turned clockwise to match the title. The trip through wxImage
                    // loses the scale factor, so it is set again; otherwise a high-resolution icon
                    // would be measured and drawn too large.
                    wxBitmap turned(icon.ConvertToImage().Rotate90(true));
                    turned.SetScaleFactor(icon.GetScaleFactor());
                    dc.DrawBitmap(turned, band.x + (band.width - logicalWidth(turned)) / 2, tab.y + TabPadding, true);
                    textY += logicalHeight(turned) + IconTextGap;
                }
                const int textHeight = dc.GetTextExtent(title).y;
                // Angles run counter-clockwise, so 270 makes the title read from top to bottom,
                // with its lines extending left from the start point. That is why the text height
                // is added: with a height of 14 the start is at tab.x + 17 and the glyphs cover 3
                // to 17.
                dc.DrawRotatedText(title, tab.x + textHeight + TabPadding, textY, 270);
            }
        }
    }
}

void DockAutoHideStrip::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    ensureDrawn();
    if (m_buffer.IsOk())
        dc.DrawBitmap(m_buffer, 0, 0);
}

void DockAutoHideStrip::onEraseBackground(wxEraseEvent& /*event*/) {}

void DockAutoHideStrip::onSize(wxSizeEvent& event)
{
    markDirty();
    event.Skip();
}

void DockAutoHideStrip::onMotion(wxMouseEvent& event)
{
    const Hit hit = hitAt(event.GetPosition());
    // Compared before m_hovered is replaced, so that moving within one tab does not cause a
    // redraw.
    const bool changed = hit.entry != m_hovered;
    if (changed)
        markDirty();
    // A timer already running is left alone here: when it fires, showHovered() finds no hovered
    // entry and does nothing.
    if (!hit.entry) {
        m_hovered.reset();
        return;
    }
    // While no panel is open, each move over a tab restarts the delay, so the pointer has to rest
    // for the full 400 ms. With a panel open, only a change of tab starts it.
    if (changed || m_mainPanel->autoHidePanel() == nullptr) {
        m_hoveredGroup = hit.window;
        m_hovered = hit.entry;
        m_hoverTimer.StartOnce(HoverDelayMs);
    }
}

void DockAutoHideStrip::onLeftDown(wxMouseEvent& event)
{
    const Hit hit = hitAt(event.GetPosition());
    if (!hit.entry)
        return;
    m_hoveredGroup = hit.window;
    m_hovered = hit.entry;
    // This counted reference keeps the entry alive for setFocus() even if m_hovered changes while
    // the panel opens. The focus comes last because the window has to be slid out first.
    const InfoPtr entry = hit.entry;
    showHovered();
    entry->setFocus();
}

void DockAutoHideStrip::onLeave(wxMouseEvent& /*event*/)
{
    // Without this stop, a timer started just before the pointer left would still run to its end
    // for nothing.
    m_hoverTimer.Stop();
    if (!m_hovered)
        return;
    m_hovered.reset();
    markDirty();
}

void DockAutoHideStrip::onHoverTimer(wxTimerEvent& /*event*/)
{
    m_hoverTimer.Stop();
    showHovered();
}

void DockAutoHideStrip::showHovered()
{
    // A press can arrive before the hover delay has passed; stopping the timer keeps it from
    // opening the same panel a second time.
    m_hoverTimer.Stop();
    DockedWindow* window = m_hoveredGroup.get();
    // The docked window may have gone during the delay, which the guarded pointer reports as null.
    if (!m_hovered || window == nullptr)
        return;
    const DockAutoHidePanel* open = m_mainPanel->autoHidePanel();
    // A panel open on another edge does not count, so the new one slides; on the same edge the
    // windows are swapped in place.
    m_animate = open == nullptr || open->edge() != m_edge;
    // The entry is made the active one before the panel opens, so that the panel comes out with
    // the chosen window in front.
    window->windowList().activate(m_hovered);
    m_mainPanel->openAutoHidePanel(window, m_edge, m_animate);
}

} // namespace docking
