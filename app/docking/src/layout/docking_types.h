// The value types every part of the dock layout shares: node states, drop positions, split
// directions and the size record each node carries. Positions and sizes are client
// coordinates of the dock panel's host window.
#pragma once

#include "data/kelm_enumnametable.h"

#include <cstdint>

namespace docking {

// The texts are the ones the workspace file stores.
enum DockState : std::int32_t
{
    Docked = 0,     // part of the split layout
    Dragging = 1,   // taken out of the layout while the user drags it
    Floating = 2,   // outside the split layout, still shown
    Hidden = 3,     // closed by the user; the remembered state says where it goes back
    AutoHide = 4,   // collapsed to a button on an auto-hide strip
};

// Where a dragged node goes relative to a target node; 1 to 4 also name the auto-hide edges.
enum DockPosition : std::int32_t
{
    DockNone = 0,
    DockTop = 1,
    DockLeft = 2,
    DockRight = 3,
    DockBottom = 4,
    DockInside = 5,   // join the target's tab group
    DockInsert = 6,   // hand the drop to the target's window
};

// A splitter's direction, stored as text.
enum DockSplit : std::int32_t
{
    SplitNone = 0,
    SplitVertical = 1,     // children stacked, first on top
    SplitHorizontal = 2,   // side by side, first on the left
};

void fillEnumNames(kelm::EnumNameTable<DockState>& table);
void fillEnumNames(kelm::EnumNameTable<DockSplit>& table);

// Translucency (of 255) of the docking framework's helper frames.
inline constexpr int SashHintAlpha = 127;
inline constexpr int DropHintAlpha = 159;
inline constexpr int DragFrameAlpha = 191;

// A maximum of this or less means no maximum.
inline constexpr std::int32_t NoMaximumBelow = 3;
inline constexpr std::int32_t DefaultMaximum = 3000;

// One axis of a node's size record.
struct DockAxisInfo
{
    std::int32_t position = 0;   // leading edge
    std::int32_t size = 0;       // extent
    double frac1 = 0;            // leading edge as a fraction of the available extent (carried, never laid out)
    double frac2 = 0;            // trailing edge as the same fraction
    std::int32_t min = 0;        // below 3 counts as 2 when clamped; negative: none
    std::int32_t max = DefaultMaximum;   // 2 or less: no maximum
    std::int32_t autohide = -1;  // extent while shown from an auto-hide strip
    std::int32_t best = -1;      // preferred extent; negative: none
    std::int32_t priority = 0;   // stored per axis; layout reads the record's priority

    bool operator==(const DockAxisInfo&) const = default;
};

struct DockSizeInfo
{
    DockAxisInfo horz;
    DockAxisInfo vert;
    // The child of a splitter with the higher value absorbs size changes.
    std::int32_t priority = 0;

    bool operator==(const DockSizeInfo&) const = default;

    // The main axis of a splitter of that direction (vert for vertical, else horz).
    DockAxisInfo& axis(int split) { return split == SplitVertical ? vert : horz; }
    const DockAxisInfo& axis(int split) const { return split == SplitVertical ? vert : horz; }
    DockAxisInfo& crossAxis(int split) { return split == SplitVertical ? horz : vert; }
};

} // namespace docking
