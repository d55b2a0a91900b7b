// The status bar's fields and where its children sit in them, window-free: field 0 takes the
// rest of the width, the three fixed fields are 6 pixels wider than sixteen eights in the
// bar's font, and the children are inset by a gap that follows the screen's resolution.
#pragma once

#include <wx/gdicmn.h>

#include <array>

namespace statusbar {

inline constexpr int FieldCount = 4;
// The text whose width, plus the margin, every fixed field takes.
inline constexpr const wchar_t* FieldSample = L"8888888888888888";
inline constexpr int FieldMargin = 6;

std::array<int, FieldCount> fieldWidths(int sampleWidth);

// 5 pixels at 96 dots per inch, in the integer steps of the screen's scale in percent.
int childGap(int dpi);

struct ChildPlaces
{
    wxRect label;          // field 0 moved right by the gap
    wxPoint gauge;         // field 1's corner, 3 right and 1 down; the gauge keeps its size
    wxRect attached;       // field 2 moved right by the gap
    wxRect setupCheck;     // field 3 shrunk by 3 at the sides and 1 at the top and bottom
};

ChildPlaces childPlaces(const std::array<wxRect, FieldCount>& fields, int gap);

} // namespace statusbar
