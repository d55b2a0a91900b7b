// Signal placements of any setup file over the message layout: every run lies in one byte,
// the cell map holds only indexes of the list, and every position inside the grid answers the
// signal drawn last over its cell, worked out here from the runs alone, or -1.
#include "fuzz_support.h"

#include "layout/can_messagelayout.h"

#include <array>
#include <vector>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Client size (two 16-bit words), scroll-bar width, CAN FD flag, zoom page and position,
    // then signals of start (16 bits), length (16 bits) and byte order.
    return {Bytes{0x20, 0x03, 0x91, 0x01, 18, 0, 0, 1, 0, 0, 8, 0, 16, 0, 1, 4, 0, 8, 0, 0},
            Bytes{0x20, 0x03, 0xB0, 0x04, 18, 1, 0, 2, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0xFF, 0x01, 1, 0, 0},
            Bytes{1, 0, 1, 0, 40, 0, 0x80, 0, 0x40, 0, 0, 0, 0, 0, 0}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const int width = input.value<std::uint16_t>() % 4096;
    const int height = input.value<std::uint16_t>() % 4096;
    const int scrollBar = input.byte();
    CanMessageLayout layout;
    layout.setClientSize(width, height, scrollBar);
    layout.setCanFd(input.flag());
    const int page = input.value<std::uint16_t>();
    const int position = input.value<std::uint16_t>();
    layout.setZoom(page, position);

    std::array<int, CanMessageLayout::Cells> expected;
    expected.fill(-1);
    int count = 0;
    while (!input.empty() && count < 2000) {
        const std::uint32_t start = input.value<std::uint16_t>();
        const std::uint32_t length = input.value<std::uint16_t>();
        const CanBitRange range(start, length, input.flag());
        for (int byte = 0; byte < CanBitRange::MaxBytes; ++byte) {
            const CanBitRun run = range.intersect(byte);
            if (run.empty())
                continue;
            FUZZ_CHECK(run.first / 8 == byte && (run.first + run.count - 1) / 8 == byte,
                       "a run leaves the byte it was asked about");
            if (byte < layout.rows())
                for (int bit = run.first; bit < run.first + run.count; ++bit)
                    expected[static_cast<std::size_t>(byte * 8 + 7 - bit % 8)] = count;
        }
        layout.insertSignalIndex(count, range);
        ++count;
    }

    for (int row = 0; row < layout.rows(); ++row)
        for (int column = 1; column <= 8; ++column) {
            const int held = layout.cell(row, column);
            FUZZ_CHECK(held >= -1 && held < count, "the cell map holds an index outside the list");
            FUZZ_CHECK(held == expected[static_cast<std::size_t>(row * 8 + column - 1)],
                       "a cell holds another signal than the one drawn last over it");
        }

    // A click inside a cell the painter draws at least two pixels each way answers that
    // cell's signal; in thinner cells the rounding of the spans may shift it by one.
    for (int row = 0; row < layout.rows(); ++row)
        for (int column = 1; column <= 8; ++column) {
            const int w = layout.columnWidth(column), h = layout.rowHeight(row);
            if (w < 2 || h < 2)
                continue;
            const int x = layout.columnX(column) + w / 2, y = layout.rowTop(row) + h / 2;
            FUZZ_CHECK(layout.hitTest(x, y) == expected[static_cast<std::size_t>(row * 8 + column - 1)],
                       "a click inside a cell answers another signal than the one drawn over it");
        }
    FUZZ_CHECK(layout.hitTest(layout.columnX(0), layout.rowTop(0)) == -1, "the byte labels answer a signal");
    return 0;
}
