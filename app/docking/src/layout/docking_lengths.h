// The length arithmetic of a splitter: how the main-axis length of its rectangle is shared
// between its two children. Plain functions over numbers and size records, so that every
// rule is checked without a window. All results are whole pixels, truncated toward zero
// where a product is taken.
#pragma once

#include <climits>

#include "layout/docking_types.h"

namespace docking {

// a + b held at the ends of int: size records come from files and may hold any int.
constexpr int saturatingAdd(int a, int b) noexcept
{
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

// a - b held the same way; unlike saturatingAdd(a, -b) it is defined for b = INT_MIN.
constexpr int saturatingSub(int a, int b) noexcept
{
    const long long difference = static_cast<long long>(a) - b;
    return difference > INT_MAX ? INT_MAX : difference < INT_MIN ? INT_MIN : static_cast<int>(difference);
}

struct SplitLengths
{
    int size1 = 1;
    int size2 = 1;

    bool operator==(const SplitLengths&) const = default;
};

// size1 / (size1 + size2), kept within 0 to 1. A zero sum (no room at all) keeps previous,
// so the share a splitter had survives a collapse to nothing.
double splitProportion(SplitLengths lengths, double previous);

// available × proportion truncated, the rest to the second child.
SplitLengths lengthsFromProportion(double proportion, int available);

// Fits the lengths into available: no negative length, a child's minimum (when not negative)
// honoured first for the first child, then for the second, and neither length beyond the
// available one. Maximums play no part.
SplitLengths clampSplitLengths(SplitLengths lengths, int available, int firstMin, int secondMin);

// A change of the main-axis extent from oldExtent to newExtent. Mode 2 gives the whole change
// to the child at the edge that moved (the first when the leading edge moved); any other mode
// gives it to the child of the higher priority, or shares the new length by proportion when
// the priorities are equal.
struct ResizeShare
{
    SplitLengths lengths;
    double proportion = 0.5;
};
ResizeShare shareResize(SplitLengths lengths, double proportion, int oldExtent, int newExtent, int sashThickness,
                        int mode, bool leadingEdgeMoved, int firstPriority, int secondPriority);

// The starting lengths when a splitter takes two children. current: its lengths now; the
// children's main-axis records and priorities decide. A child without extent takes its best
// length when it has one; on a new split the lower-priority child takes its best length
// (also when that is -1) and the other the rest of the previous total.
SplitLengths partLengths(SplitLengths current, const DockSizeInfo& first, const DockSizeInfo& second, int split,
                         bool newSplit);

// The lengths a sash dropped at main-axis coordinate position gives, for a splitter whose
// main axis starts at origin and is extent long.
SplitLengths sashLengths(int position, int origin, int extent, int sashThickness);

// The nearest main-axis coordinate a sash may take: no closer to the leading edge than the
// first child's minimum, no closer to the trailing edge than the second's (a negative
// minimum asks for nothing); the lower bound wins when the two cross.
int limitSashCoordinate(int position, int origin, int extent, int sashThickness, int firstMin, int secondMin);

// The rectangle's extent after the node's limits: a minimum below 3 counts as 2, a maximum
// of 2 or less is no maximum.
int clampExtent(int extent, const DockAxisInfo& axis);

} // namespace docking
