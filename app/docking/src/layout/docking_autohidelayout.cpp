#include "layout/docking_autohidelayout.h"

#include <algorithm>

namespace docking {

namespace {

int nonNegative(int value) noexcept { return std::max(value, 0); }

// The smallest auto-hide extent kept, so a panel shrunk to nothing can still be grabbed.
constexpr int MinAutoHideExtent = 100;
// How close the sash of a panel may come to either end of the dock area.
constexpr int SashNearLimit = 106;
constexpr int SashFarLimit = 107;
// The room between the tabs of two docked windows on one strip.
constexpr int GroupGap = 4;

} // namespace

wxRect stripBandRect(int edge, const wxRect& client)
{
    if (isHorizontalEdge(edge))
        return wxRect(client.x, client.y + (edge == 4 ? 2 : 0), nonNegative(client.width),
                      nonNegative(client.height - 2));
    return wxRect(client.x + (edge == 3 ? 2 : 0), client.y, nonNegative(client.width - 2),
                  nonNegative(client.height));
}

std::vector<std::vector<wxRect>> stripTabRects(int edge, const wxRect& client,
                                               const std::vector<StripTabGroup>& groups)
{
    const bool horizontal = isHorizontalEdge(edge);
    wxRect cursor = client;
    // Tabs take the strip's whole thickness, which a window not yet sized may report negative.
    cursor.width = nonNegative(cursor.width);
    cursor.height = nonNegative(cursor.height);
    std::vector<std::vector<wxRect>> out;
    out.reserve(groups.size());
    for (const StripTabGroup& group : groups) {
        std::vector<wxRect>& rects = out.emplace_back();
        rects.reserve(group.entries.size());
        const bool anyShown = std::any_of(group.entries.begin(), group.entries.end(),
                                          [](const StripTabEntry& e) { return e.shown; });
        for (const StripTabEntry& entry : group.entries) {
            if (!anyShown || !entry.shown) {
                rects.emplace_back();
                continue;
            }
            if (horizontal) {
                const wxRect tab(cursor.x, cursor.y,
                                 nonNegative(std::min(entry.length, cursor.width)), cursor.height);
                // Neighbouring tabs share their outline's pixel.
                const int step = nonNegative(tab.width - 1);
                cursor.x += step;
                cursor.width -= step;
                rects.push_back(tab);
            } else {
                const wxRect tab(cursor.x, cursor.y, cursor.width,
                                 nonNegative(std::min(entry.length, cursor.height)));
                const int step = nonNegative(tab.height - 1);
                cursor.y += step;
                cursor.height -= step;
                rects.push_back(tab);
            }
        }
        if (horizontal) {
            cursor.x += GroupGap;
            cursor.width -= GroupGap;
        } else {
            cursor.y += GroupGap;
            cursor.height -= GroupGap;
        }
    }
    return out;
}

int stripHitIndex(const std::vector<wxRect>& rects, std::size_t entryCount, const wxPoint& point)
{
    // A list that changed since the last paint has no rectangles to trust.
    if (rects.size() != entryCount)
        return -1;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].Contains(point))
            return static_cast<int>(i);
    }
    return -1;
}

wxRect autoHidePanelRect(int edge, const wxRect& available, int minExtent, int autoHideExtent,
                         bool animating, int step)
{
    int extent = std::max(minExtent + autoHideExtent + 1, MinAutoHideExtent);
    if (animating)
        extent *= step;
    const wxRect& r = available;
    // Along the edge the panel spans the area, which is never less than nothing.
    const int along = nonNegative(isHorizontalEdge(edge) ? r.width : r.height);
    switch (edge) {
    case 1:
        return wxRect(r.x, r.y, along, nonNegative(std::min(extent, r.height - 1)));
    case 2:
        return wxRect(r.x, r.y, nonNegative(std::min(extent, r.width - 1)), along);
    case 3: {
        const int w = nonNegative(std::min(extent, r.width - 1));
        return wxRect(r.x + r.width - w, r.y, w, along);
    }
    case 4: {
        const int h = nonNegative(std::min(extent, r.height - 1));
        return wxRect(r.x, r.y + r.height - h, along, h);
    }
    default:
        return r;
    }
}

AutoHideChildRects autoHideChildRects(int edge, const wxSize& client, const wxSize& sashMin,
                                      const wxSize& autoHide, bool animating)
{
    const int cw = client.GetWidth();
    const int ch = client.GetHeight();
    const int sw = sashMin.GetWidth();
    const int sh = sashMin.GetHeight();
    AutoHideChildRects out;
    switch (edge) {
    case 1:
        out.sash = wxRect(0, ch - sh - 1, cw, sh);
        out.content = animating ? wxRect(0, ch - sh - 1 - autoHide.GetHeight(), cw, autoHide.GetHeight())
                                : wxRect(0, 0, cw, nonNegative(ch - sh - 1));
        break;
    case 2:
        out.sash = wxRect(cw - sw - 1, 0, sw, ch);
        out.content = animating ? wxRect(cw - sw - 1 - autoHide.GetWidth(), 0, autoHide.GetWidth(), ch)
                                : wxRect(0, 0, nonNegative(cw - sw - 1), ch);
        break;
    case 3:
        out.sash = wxRect(1, 0, sw, ch);
        out.content = wxRect(sw + 1, 0, animating ? autoHide.GetWidth() : std::max(cw - sw - 1, 1), ch);
        break;
    case 4:
        out.sash = wxRect(0, 1, cw, sh);
        out.content = wxRect(0, sh + 1, cw, animating ? autoHide.GetHeight() : std::max(ch - sh - 1, 1));
        break;
    default:
        out.content = wxRect(wxPoint(0, 0), client);
        break;
    }
    out.sash.width = nonNegative(out.sash.width);
    out.sash.height = nonNegative(out.sash.height);
    out.content.width = nonNegative(out.content.width);
    out.content.height = nonNegative(out.content.height);
    out.extents = wxSize(std::max(out.content.width, MinAutoHideExtent),
                         std::max(out.content.height, MinAutoHideExtent));
    return out;
}

wxPoint limitAutoHideSash(int edge, const wxRect& dockScreen, const wxPoint& point)
{
    wxPoint out = point;
    // Raised to the near bound first, then lowered to the far one: in a dock area too small
    // for both the far bound wins, which keeps the sash inside the area.
    if (isHorizontalEdge(edge)) {
        out.y = std::max(out.y, dockScreen.y + SashNearLimit);
        out.y = std::min(out.y, dockScreen.y + dockScreen.height - SashFarLimit);
    } else if (edge == 2 || edge == 3) {
        out.x = std::max(out.x, dockScreen.x + SashNearLimit);
        out.x = std::min(out.x, dockScreen.x + dockScreen.width - SashFarLimit);
    }
    return out;
}

wxRect autoHideRectAfterSash(int edge, const wxRect& panel, const wxPoint& sashPos,
                             const wxPoint& point)
{
    wxRect r = panel;
    const int dx = point.x - sashPos.x;
    const int dy = point.y - sashPos.y;
    switch (edge) {
    case 1:
        r.height = nonNegative(r.height + dy);
        break;
    case 2:
        r.width = nonNegative(r.width + dx);
        break;
    case 3: {
        // The far edge stays where it is.
        const int right = r.x + r.width;
        r.width = nonNegative(r.width - dx);
        r.x = right - r.width;
        break;
    }
    case 4: {
        const int bottom = r.y + r.height;
        r.height = nonNegative(r.height - dy);
        r.y = bottom - r.height;
        break;
    }
    default:
        break;
    }
    return r;
}

DockedAreaRects dockedAreaRects(const wxRect& available, int edge, const wxSize& panelSize)
{
    wxRect r = available;
    int dx = 0;
    int dy = 0;
    const int pw = panelSize.GetWidth();
    const int ph = panelSize.GetHeight();
    switch (edge) {
    case 1:
        r.y += ph;
        r.height -= ph;
        dy = -ph;
        break;
    case 2:
        r.x += pw;
        r.width -= pw;
        dx = -pw;
        break;
    case 3:
        r.width -= pw;
        break;
    case 4:
        r.height -= ph;
        break;
    default:
        break;
    }
    r.width = nonNegative(r.width);
    r.height = nonNegative(r.height);
    return {r, wxRect(dx, dy, nonNegative(available.width), nonNegative(available.height))};
}

AutoHideIdle autoHideIdleDecision(const AutoHideIdleState& state)
{
    // Focus inside the panel keeps it open even while the pointer rests elsewhere.
    if (state.focusInPanel)
        return AutoHideIdle::StopTimer;
    if (!state.pointerMoved)
        return AutoHideIdle::Nothing;
    if (state.nodeActive || state.ownButtonUnderPointer || state.pointerInPanel)
        return AutoHideIdle::StopTimer;
    return AutoHideIdle::ArmTimer;
}

} // namespace docking
