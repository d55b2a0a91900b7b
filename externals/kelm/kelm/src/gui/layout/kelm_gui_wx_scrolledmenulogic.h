// The decisions of the scrolled menu that need no window: which row a point hits, where a
// key moves the keyboard position, how far the view scrolls to show a row, and the menu's
// preferred width.
#pragma once

#include <wx/colour.h>

namespace kelm::gui::wx {

// The row under y (client pixels) with the view scrolled down by viewStart pixels; -1
// outside the rows or with no usable row height.
int scrolledMenuHitRow(int y, int viewStart, int itemHeight, int count);

enum class ScrolledMenuKey
{
    Home,
    End,
    Up,
    Down,
    PageUp,
    PageDown,
};

// The keyboard position after key: Home goes to 0, the others move and are clamped to the
// rows; -1 in an empty menu.
int scrolledMenuMove(ScrolledMenuKey key, int current, int count, int page);

// Rows per page: client height / itemHeight (0 without a usable row height).
int scrolledMenuPage(int clientHeight, int itemHeight);

// The first visible row after bringing row into view: unchanged when the row is shown whole,
// else the smaller move that puts the row at the top or at the bottom of the view.
int scrolledMenuFirstRowShowing(int row, int firstRow, int visibleRows);

// max(minimum, text + scroll bar + padding).
int scrolledMenuWidth(int minimum, int textWidth, int scrollBarWidth, int padding);

// Per channel a + (b - a) × fraction, opaque.
wxColour blendColour(const wxColour& a, const wxColour& b, double fraction);

} // namespace kelm::gui::wx
