#include "layout/can_messagelayout.h"

#include "base/kelm_exception.h"

#include <algorithm>

CanMessageLayout::CanMessageLayout()
{
    clearCells();
}

void CanMessageLayout::setClientSize(int width, int height, int scrollBarWidth) noexcept
{
    m_width = std::max(0, width - scrollBarWidth - 2);
    m_height = std::max(0, height - 1);
}

void CanMessageLayout::setCanFd(bool canFd) noexcept
{
    // The visible fraction and the relative position stay; only the units change.
    const int oldTotal = totalUnits();
    m_rows = canFd ? FdRows : ClassicRows;
    setZoom(static_cast<int>(std::int64_t{m_page} * totalUnits() / oldTotal),
            static_cast<int>(std::int64_t{m_position} * totalUnits() / oldTotal));
}

void CanMessageLayout::setZoom(int page, int position) noexcept
{
    m_page = std::clamp(page, 1, totalUnits());
    m_position = std::clamp(position, 0, totalUnits() - m_page);
}

int CanMessageLayout::contentHeight() const noexcept
{
    return static_cast<int>(std::int64_t{m_height} * totalUnits() / m_page);
}

int CanMessageLayout::verticalOffset() const noexcept
{
    if (m_page == totalUnits())
        return 0;
    return -static_cast<int>(std::int64_t{contentHeight()} * m_position / totalUnits());
}

int CanMessageLayout::columnX(int column) const noexcept
{
    return column * m_width / Columns;
}

int CanMessageLayout::rowTop(int row) const noexcept
{
    return verticalOffset() + static_cast<int>(std::int64_t{row} * contentHeight() / m_rows);
}

void CanMessageLayout::clearCells() noexcept
{
    m_cells.fill(-1);
}

std::vector<CanCellRun> CanMessageLayout::insertSignalIndex(int index, const CanBitRange& range)
{
    std::vector<CanCellRun> runs;
    const std::int64_t msb = range.msbIndex();
    for (int byte = 0; byte < m_rows; ++byte) {
        const CanBitRun bits = range.intersect(byte);
        if (bits.empty())
            continue;
        const int high = bits.first + bits.count - 1;
        if (bits.first / 8 != high / 8)
            throw kelm::InternalException(L"insertSignalIndex: Can't handle multi-byte ranges");
        for (int bit = bits.first; bit <= high; ++bit)
            m_cells[static_cast<std::size_t>(byte * 8 + 7 - bit % 8)] = index;
        runs.push_back({byte, bits, 8 - high % 8, 8 - bits.first % 8,
                        static_cast<std::uint32_t>(bits.first) == range.start(), high == msb});
    }
    return runs;
}

int CanMessageLayout::cell(int row, int bitColumn) const noexcept
{
    if (row < 0 || row >= m_rows || bitColumn < 1 || bitColumn > 8)
        return -1;
    return m_cells[static_cast<std::size_t>(row * 8 + bitColumn - 1)];
}

int CanMessageLayout::hitTest(int x, int y) const noexcept
{
    const int content = contentHeight();
    if (m_width <= 0 || content <= 0 || x < 0)
        return -1;
    const int column = static_cast<int>(std::int64_t{x} * Columns / m_width);
    if (column == 0 || column > 8)
        return -1;
    const std::int64_t fromTop = std::int64_t{y} - verticalOffset();
    if (fromTop < 0)
        return -1;
    const std::int64_t row = fromTop * m_rows / content;
    if (row >= m_rows)
        return -1;
    return cell(static_cast<int>(row), column);
}

CanMessageLayout::PageLimits CanMessageLayout::pageLimits(int gridHeight, int rows, int charHeight) noexcept
{
    const std::int64_t total = std::int64_t{rows} * RowUnits;
    if (charHeight <= 0 || rows <= 0)
        return {static_cast<int>(total), static_cast<int>(total)};
    const std::int64_t minimum = 4 * std::int64_t{gridHeight} / charHeight;
    const std::int64_t maximum = std::int64_t{gridHeight} * total / (std::int64_t{3 * charHeight / 2} * rows);
    return {static_cast<int>(std::clamp<std::int64_t>(minimum, 1, total)),
            static_cast<int>(std::clamp<std::int64_t>(maximum, 1, total))};
}

double CanMessageLayout::zoomedFraction(double fraction, int steps) noexcept
{
    const double factor = 1 - 0.125 * steps;
    return factor > 0 ? fraction * factor : fraction;
}
