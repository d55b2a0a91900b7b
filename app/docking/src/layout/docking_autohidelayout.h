// The rectangles of auto-hide windows as plain functions: the tabs of a strip, the place of
// the slid-out panel, its sash and content, the limits of its sash, and how the docked area
// is clipped while a panel covers one edge. Edges are the DockPosition values 1 to 4 (top,
// left, right, bottom); strips of edges 1 and 4 are horizontal.
#pragma once

#include <wx/gdicmn.h>

#include <vector>

namespace docking {

inline bool isHorizontalEdge(int edge) noexcept { return edge == 1 || edge == 4; }

// One entry of a docked window's window list as a strip sees it: hidden entries get an empty
// rectangle so that rectangles keep their list positions.
struct StripTabEntry
{
    bool shown = true;
    // Title width + icon room + 3, measured by the caller.
    int length = 0;
};

// One auto-hidden docked window; shownCount 0 gives one empty rectangle per entry.
struct StripTabGroup
{
    std::vector<StripTabEntry> entries;
};

// The tab band: 2 pixels thinner than the client on the side away from the window edge.
wxRect stripBandRect(int edge, const wxRect& client);

// The tab rectangles of every group, in order, each group's list one rectangle per entry.
std::vector<std::vector<wxRect>> stripTabRects(int edge, const wxRect& client,
                                               const std::vector<StripTabGroup>& groups);

// Index of the entry hit in one group's rectangles, or -1; only when the rectangle count
// equals entryCount.
int stripHitIndex(const std::vector<wxRect>& rects, std::size_t entryCount, const wxPoint& point);

// Where the auto-hide panel of an edge goes inside the available rectangle. minExtent is the
// panel's own minimum across the edge, autoHideExtent the docked window's remembered one;
// while animating, the extent is multiplied by step.
wxRect autoHidePanelRect(int edge, const wxRect& available, int minExtent, int autoHideExtent,
                         bool animating, int step);

struct AutoHideChildRects
{
    wxRect sash;
    wxRect content;
    // The auto-hide extents to store (at least 100 each); only meaningful when not animating.
    wxSize extents;
};

// The sash and content inside the panel's client. autoHide is the docked window's
// (horizontal, vertical) auto-hide extents.
AutoHideChildRects autoHideChildRects(int edge, const wxSize& client, const wxSize& sashMin,
                                      const wxSize& autoHide, bool animating);

// The sash position a drag may reach: 106 pixels from the dock area's edge and 107 from the
// far one along the axis that crosses the edge; the other coordinate unchanged.
wxPoint limitAutoHideSash(int edge, const wxRect& dockScreen, const wxPoint& point);

// The panel's rectangle after its sash moved from sashPos to point.
wxRect autoHideRectAfterSash(int edge, const wxRect& panel, const wxPoint& sashPos,
                             const wxPoint& point);

struct DockedAreaRects
{
    wxRect outer;   // the clipping panel, in the main panel's client
    wxRect inner;   // the host window, inside the clipping panel
};

// The clipped docked area: with a panel of panelSize open at edge (0: none), the outer panel
// loses the covered band and the inner one moves back by it so nothing moves on screen.
DockedAreaRects dockedAreaRects(const wxRect& available, int edge, const wxSize& panelSize);

// What the idle pass does about the close timer while a panel is open.
enum class AutoHideIdle
{
    Nothing,     // the pointer did not move since the last pass
    StopTimer,   // focus, pointer or the panel's own strip button keep it open
    ArmTimer,    // start the close timer unless it runs
};

struct AutoHideIdleState
{
    bool focusInPanel = false;      // the focused window is the panel or inside it
    bool pointerMoved = true;       // differs from the last pass's position
    bool nodeActive = false;        // the shown node holds the focus
    bool ownButtonUnderPointer = false;
    bool pointerInPanel = false;    // the panel's screen rectangle holds the pointer
};

AutoHideIdle autoHideIdleDecision(const AutoHideIdleState& state);

} // namespace docking
