#include "drag/docking_drophint.h"

#include "tree/docking_component.h"
#include "tree/docking_splitter.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace docking {

namespace {

struct Span
{
    long long start;
    long long extent;
};

// One axis of a rectangle inside bounds, in 64 bits so that records near the ends of int
// neither wrap nor escape.
Span fitSpan(long long start, long long extent, long long boundsStart, long long boundsExtent)
{
    // A target reaching past the end of int is cut there: the hint must stay an int rectangle.
    const long long boundsEnd = std::min<long long>(boundsStart + std::max(boundsExtent, 0LL), INT_MAX);
    const long long first = std::clamp(start, boundsStart, boundsEnd);
    const long long last = std::clamp(start + std::max(extent, 0LL), first, boundsEnd);
    return {first, last - first};
}

void placeAxis(DockAxisInfo& axis, long long start, long long extent, const DockAxisInfo& bounds)
{
    const Span span = fitSpan(start, extent, bounds.position, bounds.size);
    axis.position = static_cast<int>(span.start);
    axis.size = static_cast<int>(span.extent);
}

void placeInside(DockSizeInfo& out, const wxRect& area, const DockSizeInfo& bounds)
{
    placeAxis(out.horz, area.x, area.width, bounds.horz);
    placeAxis(out.vert, area.y, area.height, bounds.vert);
}

wxRect recordRect(const DockSizeInfo& info)
{
    return {info.horz.position, info.vert.position, info.horz.size, info.vert.size};
}

} // namespace

DockSizeInfo computeDropHint(const kelm::gui::wx::DragInfo& drag, const DockSizeInfo& carried, DockComponent& target,
                             DockPosition position)
{
    if (position < DockTop || position > DockInsert)
        throw std::out_of_range("computeDropHint: not a drop position");
    const DockSizeInfo bounds = target.sizeInfo;
    DockSizeInfo out = carried;
    placeInside(out, recordRect(bounds), bounds);

    if (position == DockInside)
        return out;
    if (position == DockInsert) {
        wxRect offered;
        if (target.canDock(DockInsert, drag, &offered) && offered.width > 0 && offered.height > 0) {
            placeAxis(out.horz, static_cast<long long>(bounds.horz.position) + offered.x, offered.width, bounds.horz);
            placeAxis(out.vert, static_cast<long long>(bounds.vert.position) + offered.y, offered.height, bounds.vert);
        }
        return out;
    }

    // The trial splitter has no dock panel and so no sash: the two stand-ins share the whole
    // length as a real drop would share it.
    const auto targetStandIn = makeDockNode<DummyHudDockComponent>();
    targetStandIn->sizeInfo = bounds;
    const auto carriedStandIn = makeDockNode<DummyHudDockComponent>();
    carriedStandIn->sizeInfo = carried;
    const auto trial = makeDockNode<DockSplitter>();
    trial->setRect(out.horz.position, out.vert.position, out.horz.size, out.vert.size, 0);
    trial->setChild(targetStandIn);
    trial->insert(carriedStandIn, position);
    out = carriedStandIn->sizeInfo;
    placeInside(out, recordRect(carriedStandIn->sizeInfo), bounds);
    return out;
}

} // namespace docking
