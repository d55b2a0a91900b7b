// Header adapters beside the cells: the strip they take from the cell area, their items kept in
// step with the column axis (at once and after a raised width), and their lifetime.
#include "test_abstractgrid_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kelm::GuardedPtr;
using kelm::gui::wx::GridHeader;
using testgrid::GridFrame;

// Stands in for a real header widget and records what the grid pushes to it. The tests keep a raw
// pointer while the grid owns the object, so the records may be read only while the header is
// still alive.
class FakeHeader : public GridHeader
{
public:
    // Sizes start at 0, so an item the grid has not sized yet stands out. The flag behind
    // destroyed must outlive the header, since the destructor writes to it; null means nobody is
    // watching.
    FakeHeader(int items, wxSize size, bool* destroyed) : sizes(static_cast<std::size_t>(items), 0), m_size(size), m_destroyed(destroyed) {}
    ~FakeHeader() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }
    wxWindow* window() override { return nullptr; }
    int orientation() override { return wxHORIZONTAL; }
    wxSize headerSize() override { return m_size; }
    void setGeometry(const wxRect& rect) override { placed = rect; }
    void scrollTo(int pixels) override { scrollOffset = pixels; }
    int itemCount() override { return static_cast<int>(sizes.size()); }
    // The call is counted before the index is checked, so an index out of range still raises
    // itemCalls but writes nothing. The fraction of a size is cut off, not rounded.
    void setItemSize(int index, float size) override
    {
        ++itemCalls;
        if (index >= 0 && index < itemCount())
            sizes[static_cast<std::size_t>(index)] = static_cast<int>(size);
    }
    void setUniformItemSize(double size) override { sizes.assign(sizes.size(), static_cast<int>(size)); }
    void setItemAlignment(int index, int alignment) override { alignments.emplace_back(index, alignment); }

    std::vector<int> sizes;
    wxRect placed;
    // Stays at -1 until scrollTo is called.
    int scrollOffset = -1;
    int itemCalls = 0;
    std::vector<std::pair<int, int>> alignments;

private:
    wxSize m_size;
    bool* m_destroyed;
};

TEST(AbstractGridHeaders, ColumnHeaderFollowsTheAxis)
{
    // Declared outside the inner block because the header's destructor sets it when the frame, and
    // the grid with it, goes at the end of that block.
    bool destroyed = false;
    {
        GridFrame f(wxSize(400, 160));
        auto& grid = *f.grid;
        grid.setColumnCount(3);
        for (int c = 0; c < 3; ++c)
            grid.setColWidth(c, 100);
        auto* const header = new FakeHeader(3, wxSize(0, 20), &destroyed);
        grid.setColumnHeader(GuardedPtr<GridHeader>(header));
        EXPECT_EQ(header->sizes, (std::vector<int>{100, 100, 100}));
        EXPECT_EQ(header->placed, wxRect(0, 0, 400, 20));
        // The header asks for height 20 and width 0, and gets the full width of 400. The cells
        // keep the remaining 160 - 20 = 140 pixels, starting at y 20.
        EXPECT_EQ(grid.cellAreaRect(), wxRect(0, 20, 400, 140));
        EXPECT_EQ(grid.viewportRect(), wxRect(0, 20, 400, 140));

        grid.setColWidth(1, 150);
        EXPECT_EQ(header->sizes, (std::vector<int>{100, 150, 100}));

        // A width below the floor: the header hears the raised width at once and is
        // synchronised once more after the current event.
        grid.setColWidth(0, 3);
        EXPECT_EQ(header->sizes[0], 10);
        // The sizes are already right at this point and could not show a second synchronisation,
        // so the test compares the number of calls before and after the pending events.
        const int calls = header->itemCalls;
        testsupport::runPendingEvents();
        EXPECT_GT(header->itemCalls, calls);
        EXPECT_EQ(header->sizes, (std::vector<int>{10, 150, 100}));

        // The grid takes the alignment first and the column second, while the header takes the
        // index first: alignment 2 for column 1 arrives as the pair {1, 2}.
        grid.setColumnAlignment(2, 1);
        EXPECT_EQ(header->alignments, (std::vector<std::pair<int, int>>{{1, 2}}));
        EXPECT_EQ(grid.columnAlignment(1), 2);
        EXPECT_EQ(grid.columnAlignment(0), 0);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed) << "the grid deletes its adapters";
}

// Widths given all at once, measured or as fractions, reach the header as single ones do.
TEST(AbstractGridHeaders, ColumnHeaderFollowsWidthsGivenAtOnce)
{
    GridFrame f(wxSize(400, 160));
    auto& grid = *f.grid;
    grid.setColumnCount(3);
    for (int c = 0; c < 3; ++c)
        grid.setColWidth(c, 100);
    auto* const header = new FakeHeader(3, wxSize(0, 20), nullptr);
    grid.setColumnHeader(GuardedPtr<GridHeader>(header));
    const int pixels[] = {30, 140, 60};
    grid.setColWidthsFromContent(pixels, 3);
    EXPECT_EQ(header->sizes, (std::vector<int>{30, 140, 60}));
    // Fractions are shares of the cell area's width: of 400 pixels, 0.25 gives 100 and 0.5 gives
    // 200.
    const float fractions[] = {0.25f, 0.5f, 0.25f};
    grid.setRelativeColWidths(fractions, 3);
    EXPECT_EQ(header->sizes, (std::vector<int>{100, 200, 100}));
}

TEST(AbstractGridHeaders, UniformRowAxisSetsEveryItem)
{
    GridFrame f(wxSize(400, 160));
    auto& grid = *f.grid;
    grid.setRowHeight(18);
    grid.setRowCount(4);
    auto* const header = new FakeHeader(4, wxSize(30, 0), nullptr);
    grid.setRowHeader(GuardedPtr<GridHeader>(header));
    EXPECT_EQ(header->sizes, (std::vector<int>(4, 18)));
    EXPECT_EQ(header->placed, wxRect(0, 0, 30, 160));
    // The row header takes its 30 pixels from the left, which leaves 400 - 30 = 370 for the cells
    // at full height.
    EXPECT_EQ(grid.cellAreaRect(), wxRect(30, 0, 370, 160));
}

// The grid owns what it shows: a header replaced or removed is deleted then, not left behind
// until the grid goes; the one installed again is kept.
TEST(AbstractGridHeaders, ReplacedHeadersAreDeleted)
{
    GridFrame f(wxSize(400, 160));
    auto& grid = *f.grid;
    grid.setColumnCount(2);
    bool firstGone = false, secondGone = false, rowsGone = false;
    auto* const first = new FakeHeader(2, wxSize(0, 24), &firstGone);
    auto* const second = new FakeHeader(2, wxSize(0, 30), &secondGone);
    auto* const rows = new FakeHeader(2, wxSize(40, 0), &rowsGone);
    grid.setColumnHeader(GuardedPtr<GridHeader>(first));
    grid.setRowHeader(GuardedPtr<GridHeader>(rows));

    grid.setColumnHeader(GuardedPtr<GridHeader>(second));
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    EXPECT_FALSE(rowsGone);
    EXPECT_EQ(grid.columnHeader(), second);
    // Both strips come off the client: 40 on the left for the row header and 30 on top for the new
    // column header, not the 24 of the one it replaced.
    EXPECT_EQ(grid.cellAreaRect(), wxRect(40, 30, 360, 130));

    // Here the old and the new header are the same object, so deleting the old one on replacement
    // would destroy the header being installed.
    grid.setColumnHeader(GuardedPtr<GridHeader>(second));
    EXPECT_FALSE(secondGone);
    grid.setColWidth(1, 70);
    EXPECT_EQ(second->sizes[1], 70) << "still connected";

    grid.setColumnHeader(GuardedPtr<GridHeader>());
    grid.setRowHeader(GuardedPtr<GridHeader>());
    EXPECT_TRUE(secondGone);
    EXPECT_TRUE(rowsGone);
    EXPECT_EQ(grid.cellAreaRect(), wxRect(0, 0, 400, 160));
}

TEST(AbstractGridHeaders, ADeletedAdapterCountsAsNoHeader)
{
    GridFrame f(wxSize(400, 160));
    auto& grid = *f.grid;
    grid.setColumnCount(2);
    auto* const header = new FakeHeader(2, wxSize(0, 24), nullptr);
    grid.setColumnHeader(GuardedPtr<GridHeader>(header));
    ASSERT_EQ(grid.cellAreaRect().y, 24);
    // From here on the local pointer dangles, so the remaining checks look at the grid alone. The
    // cell area must be right even before relayoutAll is called.
    delete header;
    EXPECT_EQ(grid.cellAreaRect(), wxRect(0, 0, 400, 160));
    grid.setColWidth(0, 60);   // no adapter to reach, nothing to crash
    grid.relayoutAll();
    testsupport::runPendingEvents();
    EXPECT_EQ(grid.viewportRect(), wxRect(0, 0, 400, 160));
}

} // namespace
