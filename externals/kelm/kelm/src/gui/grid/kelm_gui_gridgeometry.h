// The rules of the owner-drawn grid that need no window: where a cell's label and check box go,
// which colours a cell gets, what a render after a scroll must repaint, and the rectangles of
// cells, rows and grid lines over two axes. The grid and its renderers draw what these say.
#pragma once

#include "base/kelm_string.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace kelm::gui {

// Cell state bits shared by the grids, the colour rules and the renderers.
namespace CellState {
inline constexpr int Current = 0x02;
inline constexpr int CheckBox = 0x04;
inline constexpr int Checked = 0x08;
inline constexpr int Undetermined = 0x10;
inline constexpr int Disabled = 0x20;
inline constexpr int Selected = 0x40;
inline constexpr int Hovered = 0x80;
} // namespace CellState

// ---------------------------------------------------------------------------------------------
// Label and check-box placement

// Where a label goes: the rectangle and alignment flags handed to the DC's label drawing, and the
// text, ellipsized when the grid asks for it.
struct CellLabelLayout
{
    String text;
    wxRect rect;
    int flags = 0;
    // The text starts at rect's top-left corner, so a single line can be drawn there without
    // measuring it again.
    bool exact = true;
};

// Alignments are 0 left/top, 1 centre, 2 right/bottom. A centred text wider than r keeps r when
// ellipsizing (so it is cut to r rather than overflowing both sides); right-aligned text ends one
// pixel before r's right edge. textHeight is read only for vertical alignments 1 and 2.
CellLabelLayout layoutCellLabel(String text, wxRect r, int horizontal, int vertical, bool ellipsize,
                                int textHeight, const wx::TextMeasurer& measure);

// A rectangle of size box centred in rect, by integer halves of the differences.
wxRect centredRect(const wxRect& rect, const wxSize& box);
// The check box of a cell: centred in the cell for a centred column, else padding from its left.
wxRect checkBoxRect(wxRect rect, int alignment, int padding, const wxSize& box);
// The content rectangle after a check box at the left: box width and two paddings taken off.
wxRect contentRectAfterCheckBox(wxRect content, int padding, const wxSize& box);
// 1 checked, 2 undetermined, 0 unchecked.
int checkBoxKind(int state);
// The native renderer's flags for a check box of kind in a cell of state.
int checkBoxFlags(int kind, int state);

// ---------------------------------------------------------------------------------------------
// Cell colours

// Per channel (int)((a - b) * 0.5 + b), opaque.
wxColour halfwayMix(const wxColour& a, const wxColour& b);

struct GridColours
{
    wxColour background, text, alternateRow;
    wxColour selection, selectionText;
    wxColour disabledBackground, disabledText;
    wxColour disabledSelection, disabledSelectionText;
};

struct GridColourFlags
{
    bool normalLook = true;   // false: the disabled look of a disabled grid
    bool alternateRows = false;
    bool hasFocus = false;
    bool dimSelectionWhenUnfocused = true;
    bool hideSelectionWhenUnfocused = false;
};

// (background, text) of a cell, both opaque.
std::pair<wxColour, wxColour> cellColourRule(const GridColours& colours, const GridColourFlags& flags,
                                             int row, int state);

// ---------------------------------------------------------------------------------------------
// Rendering after a scroll or resize

struct RenderInput
{
    int ox = 0, oy = 0;             // scroll offset now
    int lastX = 0, lastY = 0;       // scroll offset of the last render
    int cw = 0, ch = 0;             // client size now
    int heldWidth = 0, heldHeight = 0;   // client size the buffer holds (0 without one)
    int bufferWidth = 0, bufferHeight = 0;   // largest client size so far
    bool fullRepaint = false;
    bool haveDirtyCells = false;
};

// One paintRect: the rectangle in content coordinates and whether it is a full repaint (cleared,
// every cell drawn) or only the dirty cells.
struct RenderStep
{
    wxRect rect;
    bool full = false;
    friend bool operator==(const RenderStep&, const RenderStep&) = default;
};

struct RenderPlan
{
    bool full = false;          // one full repaint of the visible area
    bool shift = false;         // move the kept picture by (-dx, -dy) first
    int dx = 0, dy = 0;
    bool recreate = false;      // the buffer is made again at (bufferWidth, bufferHeight)
    bool keepPicture = false;   // ... with the old picture copied to its origin
    int bufferWidth = 0, bufferHeight = 0;
    std::vector<RenderStep> steps;
};

RenderPlan planRender(const RenderInput& in);

// ---------------------------------------------------------------------------------------------
// Rectangles over two axes. Axis is any type with count(), position(i), indexAt(pos), total()
// and lineWidth(); spans come from the grid (0: covered by the cell to the left or above).

// index + span without overflow: spans come from derived grids and may reach far past the count.
inline int spanEnd(int index, int span) noexcept
{
    const long long end = static_cast<long long>(index) + span;
    return static_cast<int>(std::clamp<long long>(end, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

template <class ColAxis, class RowAxis>
wxRect spannedCellRect(const ColAxis& cols, const RowAxis& rows, int row, int column, int columnSpan,
                       int rowSpan)
{
    row = std::max(row, 0);
    column = std::max(column, 0);
    const int x = cols.position(column);
    const int y = rows.position(row);
    return {x, y, cols.position(spanEnd(column, columnSpan)) - cols.lineWidth() - x,
            rows.position(spanEnd(row, rowSpan)) - rows.lineWidth() - y};
}

template <class ColAxis, class RowAxis>
wxRect spannedRowRect(const ColAxis& cols, const RowAxis& rows, int row, int rowSpan)
{
    if (row < 0)
        return {};
    const int y = rows.position(row);
    const long long lines = static_cast<long long>(rowSpan) * rows.lineWidth();
    const long long height = static_cast<long long>(rows.position(spanEnd(row, rowSpan))) - lines - y;
    return {0, y, cols.total(),
            static_cast<int>(std::clamp<long long>(height, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))};
}

// The cell owning content point (x, y): the axes' indexes, then left while the column span is 0
// and up while the row span is 0. Either output may be null.
template <class ColAxis, class RowAxis, class ColumnSpan, class RowSpan>
void cellAtPoint(const ColAxis& cols, const RowAxis& rows, int x, int y, const ColumnSpan& columnSpan,
                 const RowSpan& rowSpan, int* rowOut, int* columnOut)
{
    int column = cols.indexAt(x);
    int row = rows.indexAt(y);
    if (columnOut) {
        while (column >= 0 && columnSpan(row, column) == 0)
            --column;
        *columnOut = column;
    }
    if (rowOut) {
        while (row >= 0 && rowSpan(row, column) == 0)
            --row;
        *rowOut = row;
    }
}

// The grid-line rectangles to fill for rect: each line in the last pixels of its entry, the
// closing lines after the last entry, nothing beyond the content. r0 and c0 are the first row and
// column touched by rect (negative taken as 0).
template <class ColAxis, class RowAxis>
std::vector<wxRect> gridLineRects(const ColAxis& cols, const RowAxis& rows, const wxRect& rect, int r0,
                                  int c0)
{
    std::vector<wxRect> out;
    if (cols.count() <= 0 || rows.count() <= 0)
        return out;
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    const int lc = cols.lineWidth(), lr = rows.lineWidth();
    const int wt = cols.total(), ht = rows.total();
    if (lc > 0) {
        for (int j = c0; j < cols.count(); ++j) {
            const int x = cols.position(j);
            if (ht >= rect.y)
                out.emplace_back(x - lc, rect.y, lc, ht - rect.y);
            if (rect.x + rect.width < x)
                break;
        }
    }
    if (lr > 0) {
        for (int i = r0; i < rows.count(); ++i) {
            const int y = rows.position(i);
            if (wt >= rect.x)
                out.emplace_back(rect.x, y - lr, wt - rect.x, lr);
            if (rect.y + rect.height < y)
                break;
        }
    }
    if (lc > 0 && wt - lc < rect.x + rect.width)
        out.emplace_back(wt - lc, rect.y, lc, ht - rect.y);
    if (lr > 0 && ht - lr < rect.y + rect.height)
        out.emplace_back(rect.x, ht - lr, wt - rect.x, lr);
    return out;
}

// The stretch column's width: the cell area less every other column with its line, accumulated
// as float and truncated after each addition, less one line; at least 5.
template <class ColAxis>
int stretchColumnWidth(const ColAxis& cols, int column, int cellAreaWidth)
{
    const int line = cols.lineWidth();
    int sum = 0;
    for (int j = 0; j < cols.count(); ++j) {
        if (j != column)
            sum = static_cast<int>(static_cast<float>(sum) + cols.size(j) + static_cast<float>(line));
    }
    return std::max(cellAreaWidth - line - sum, 5);
}

} // namespace kelm::gui
