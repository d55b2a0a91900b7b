// The geometry of the message layout view without its window: the grid area, its nine
// columns (the byte label, then bits 7 to 0) and its rows, one per data byte, stretched by the
// zoom; and the cell map of the last paint, which tells a click which signal it hit.
#pragma once

#include "layout/can_bitrange.h"

#include <array>
#include <cstdint>
#include <vector>

// The part of a signal inside one row, as the painter draws it.
struct CanCellRun
{
    int byte = 0;
    CanBitRun bits;
    int leftColumn = 0;  // the column of the highest bit
    int rightColumn = 0; // the column of the lowest bit
    bool holdsLsb = false;
    bool holdsMsb = false;
};

class CanMessageLayout
{
public:
    static constexpr int Columns = 9;
    static constexpr int ClassicRows = 8;
    static constexpr int FdRows = CanBitRange::MaxBytes;
    static constexpr int Cells = FdRows * 8;
    // Zoom units per row.
    static constexpr int RowUnits = 32;

    CanMessageLayout();

    // The grid leaves room for the scroll bar at the right and for the closing lines.
    void setClientSize(int width, int height, int scrollBarWidth) noexcept;
    int gridWidth() const noexcept { return m_width; }
    int gridHeight() const noexcept { return m_height; }

    // 8 rows, or 64 for a CAN FD message; the zoom keeps its visible fraction and position.
    void setCanFd(bool canFd) noexcept;
    int rows() const noexcept { return m_rows; }
    int totalUnits() const noexcept { return m_rows * RowUnits; }
    // The zoom scroll bar's visible page and position in units of totalUnits().
    void setZoom(int page, int position) noexcept;

    int contentHeight() const noexcept;
    int verticalOffset() const noexcept;
    int columnX(int column) const noexcept;
    int columnWidth(int column) const noexcept { return columnX(column + 1) - columnX(column); }
    int rowTop(int row) const noexcept;
    int rowHeight(int row) const noexcept { return rowTop(row + 1) - rowTop(row); }
    // The height one row has on average: what the zoom limits are kept on.
    int averageRowHeight() const noexcept { return contentHeight() / m_rows; }

    // Empties the map, as each paint begins.
    void clearCells() noexcept;
    // Records `index` in every cell of the range's bits inside the rows, and answers the runs
    // to draw, one per row, byte 0 first.
    std::vector<CanCellRun> insertSignalIndex(int index, const CanBitRange& range);
    // The index a cell holds; -1 for none or outside the rows.
    int cell(int row, int bitColumn) const noexcept;

    // The signal index drawn last over (x, y); -1 outside the bit cells or over none.
    int hitTest(int x, int y) const noexcept;

    struct PageLimits
    {
        int minimum;
        int maximum;
    };
    // Rows at most 8 and at least 1.5 character heights high, in zoom units.
    static PageLimits pageLimits(int gridHeight, int rows, int charHeight) noexcept;
    // The visible fraction after `steps` wheel notches towards the screen; unchanged where
    // the step would not leave a positive fraction.
    static double zoomedFraction(double fraction, int steps) noexcept;
    // The position after `steps` wheel notches.
    static int scrolledPosition(int position, int steps) noexcept { return position - steps; }

private:
    int m_width = 0;
    int m_height = 0;
    int m_rows = ClassicRows;
    int m_page = ClassicRows * RowUnits;
    int m_position = 0;
    std::array<int, Cells> m_cells;
};
