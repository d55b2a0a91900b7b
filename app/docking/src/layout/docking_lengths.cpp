#include "layout/docking_lengths.h"

#include <algorithm>

namespace docking {

double splitProportion(SplitLengths lengths, double previous)
{
    const double sum = static_cast<double>(lengths.size1) + lengths.size2;
    if (sum == 0)
        return previous;
    // 0 over a negative sum is -0, which the clamp keeps and a layout file would show as "-0.0".
    return std::clamp(lengths.size1 / sum, 0.0, 1.0) + 0.0;
}

SplitLengths lengthsFromProportion(double proportion, int available)
{
    // Truncated, but a proportion taken from whole lengths gives those lengths back: the
    // product of s / n and n may fall a hair below s in floating point.
    constexpr double Slack = 1e-9;
    const int first = static_cast<int>(available * proportion + (available >= 0 ? Slack : -Slack));
    return {first, saturatingSub(available, first)};
}

SplitLengths clampSplitLengths(SplitLengths lengths, int available, int firstMin, int secondMin)
{
    lengths.size1 = std::max(lengths.size1, 0);
    lengths.size2 = std::max(lengths.size2, 0);
    if (firstMin >= 0 && lengths.size1 < firstMin) {
        lengths.size1 = firstMin;
        lengths.size2 = saturatingSub(available, lengths.size1);
    } else if (secondMin >= 0 && lengths.size2 < secondMin) {
        lengths.size2 = secondMin;
        lengths.size1 = saturatingSub(available, lengths.size2);
    }
    lengths.size1 = std::max(lengths.size1, 0);
    lengths.size2 = std::max(lengths.size2, 0);
    const int room = std::max(available, 0);
    if (lengths.size2 > room)
        lengths = {0, room};
    else if (lengths.size1 > room)
        lengths = {room, 0};
    return lengths;
}

ResizeShare shareResize(SplitLengths lengths, double proportion, int oldExtent, int newExtent, int sashThickness,
                        int mode, bool leadingEdgeMoved, int firstPriority, int secondPriority)
{
    const int delta = saturatingSub(newExtent, oldExtent);
    const int available = saturatingSub(newExtent, sashThickness);
    const auto firstTakes = [&] {
        lengths.size1 = saturatingAdd(lengths.size1, delta);
        lengths.size2 = saturatingSub(available, lengths.size1);
    };
    const auto secondTakes = [&] {
        lengths.size2 = saturatingAdd(lengths.size2, delta);
        lengths.size1 = saturatingSub(available, lengths.size2);
    };
    if (mode == 2) {
        if (leadingEdgeMoved)
            firstTakes();
        else
            secondTakes();
    } else if (firstPriority == secondPriority) {
        lengths = lengthsFromProportion(proportion, available);
    } else if (firstPriority > secondPriority) {
        firstTakes();
    } else {
        secondTakes();
    }
    return {lengths, splitProportion(lengths, proportion)};
}

SplitLengths partLengths(SplitLengths current, const DockSizeInfo& first, const DockSizeInfo& second, int split,
                         bool newSplit)
{
    const DockAxisInfo& a = first.axis(split);
    const DockAxisInfo& b = second.axis(split);
    SplitLengths lengths = current;
    if (a.size <= 0 && a.best >= 0)
        lengths.size1 = a.best;
    if (b.size <= 0 && b.best >= 0)
        lengths.size2 = b.best;
    if (newSplit) {
        const int total = saturatingAdd(current.size1, current.size2);
        if (first.priority > second.priority)
            lengths = {saturatingSub(total, b.best), b.best};
        else if (second.priority > first.priority)
            lengths = {a.best, saturatingSub(total, a.best)};
    }
    return lengths;
}

SplitLengths sashLengths(int position, int origin, int extent, int sashThickness)
{
    const int first = saturatingSub(position, origin);
    return {first, saturatingSub(saturatingSub(extent, sashThickness), first)};
}

int limitSashCoordinate(int position, int origin, int extent, int sashThickness, int firstMin, int secondMin)
{
    const int lower = saturatingAdd(origin, std::max(firstMin, 0));
    int upper = saturatingAdd(origin, saturatingSub(extent, sashThickness));
    if (secondMin >= 0)
        upper = saturatingSub(upper, secondMin);
    if (position > upper)
        position = upper;
    if (position < lower)
        position = lower;
    return position;
}

int clampExtent(int extent, const DockAxisInfo& axis)
{
    const int lo = axis.min < NoMaximumBelow ? 2 : axis.min;
    extent = std::max(extent, lo);
    if (axis.max >= NoMaximumBelow)
        extent = std::min(extent, axis.max);
    return extent;
}

} // namespace docking
