/*
 * Moves and resizes a node, first recording where it sat within its parent as a pair of fractions
 * per axis.
 */
#include "tree/docking_component.h"

namespace docking {

namespace {

void axisFractions(DockAxisInfo& axis, int leading, int extent, int parentExtent)
{
    // The last pixel of the parent is fraction 1: a node filling the parent spans 0 to 1.
    const double span = static_cast<double>(parentExtent) - 1.0;
    if (span <= 0.0) {
        axis.frac1 = 0;
        axis.frac2 = 0;
        return;
    }
    // With a parent 101 wide, span is 100: a node at 20 with width 30 gets 20 / 100 = 0.2 and (20
    // + 30 - 1) / 100 = 0.49.
    axis.frac1 = static_cast<double>(leading) / span;
    axis.frac2 = (static_cast<double>(leading) + extent - 1.0) / span;
}

} // namespace

void placementFractions(DockSizeInfo& info, const wxRect& rect, const wxRect& parent)
{
    axisFractions(info.horz, rect.x, rect.width, parent.width);
    axisFractions(info.vert, rect.y, rect.height, parent.height);
}

void DockComponent::setPosition(const wxPoint& point)
{
    // Must run before the new position is stored, since rect() reads the same record. A node
    // without parent keeps the fractions it has.
    if (const DockComponent* const holder = parent())
        placementFractions(sizeInfo, rect(), holder->rect());
    sizeInfo.horz.position = point.x;
    sizeInfo.vert.position = point.y;
    layout();
}

void DockComponent::setSize(const wxSize& size)
{
    if (const DockComponent* const holder = parent())
        placementFractions(sizeInfo, rect(), holder->rect());
    sizeInfo.horz.size = size.x;
    sizeInfo.vert.size = size.y;
    layout();
}

} // namespace docking
