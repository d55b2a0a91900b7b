// The grid's painting through its back buffer, counted by a recording renderer: what a scroll,
// a hover move, a locked update and a failing renderer redraw; where grid lines go; which
// colours selected and disabled cells get.
#include "test_abstractgrid_support.h"

#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <cairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using kelm::RCPtr;
using kelm::gui::wx::GridCellRenderInfo;
using testgrid::GridFrame;
using testgrid::RecordingRenderer;
// As the column of a ModelIndex it names the whole row.
constexpr int AbstractGridAllColumns = kelm::gui::wx::AbstractGrid::AllColumns;

// 3 columns of 80 and rows of 16 in a 300 × 160 client: ten whole rows on screen.
struct PaintedGrid
{
    // Builds the grid, renders it once and then forgets what was recorded. A test therefore starts
    // from a finished buffer, and what the recorder holds afterwards was caused by the test's own
    // changes.
    explicit PaintedGrid(int rows = 100, int columns = 3) : renderer(new RecordingRenderer)
    {
        auto& grid = *f.grid;
        grid.setCellRenderer(renderer);
        grid.setRowHeight(16);
        grid.setColumnCount(columns);
        for (int c = 0; c < columns; ++c)
            grid.setColWidth(c, 80);
        grid.setRowCount(rows);
        grid.SetClientSize(300, 160);
        grid.relayoutAll();
        f.render();
        renderer->cells.clear();
    }

    // Being a set, this hides a cell drawn twice and the order of drawing; a test that cares about
    // repeats has to look at the size of renderer->cells as well.
    std::set<std::pair<int, int>> drawn() const
    {
        std::set<std::pair<int, int>> out;
        for (const auto& c : renderer->cells)
            out.insert({c.row, c.column});
        return out;
    }

    GridFrame f;
    // A reference of the fixture's own, so the recorder stays readable even when a test gives the
    // grid another renderer.
    RCPtr<RecordingRenderer> renderer;
};

// The expected set for whole rows: each given row with columns 0 to columns - 1.
std::set<std::pair<int, int>> rowsOf(std::initializer_list<int> rows, int columns = 3)
{
    std::set<std::pair<int, int>> out;
    for (int r : rows)
        for (int c = 0; c < columns; ++c)
            out.insert({r, c});
    return out;
}

TEST(AbstractGridPainting, ScrollingOneRowDrawsOneRow)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    ASSERT_EQ(grid.viewport()->GetClientSize().y, 160);
    // One scroll unit is 16 pixels, the height of one row. The view moves from rows 0..9 to rows
    // 1..10, so nine rows can be kept and row 10 is the one to draw; scrolling back exposes row 0
    // in the same way.
    grid.Scroll(0, 1);
    p.f.render();
    EXPECT_EQ(p.drawn(), rowsOf({10}));
    p.renderer->cells.clear();
    grid.Scroll(0, 0);
    p.f.render();
    EXPECT_EQ(p.drawn(), rowsOf({0}));
}

TEST(AbstractGridPainting, ScrollingAScreenOrMoreDrawsEverything)
{
    // Ten units are 160 pixels, exactly the client's height, so no part of the old picture is left
    // to keep; 25 units go well past that boundary.
    for (int units : {10, 25}) {
        PaintedGrid p;
        auto& grid = *p.f.grid;
        grid.Scroll(0, units);
        p.f.render();
        // The visible area reaches one pixel past the client: row units + 10 starts there.
        std::set<std::pair<int, int>> want;
        for (int r = units; r <= units + 10; ++r)
            for (int c = 0; c < 3; ++c)
                want.insert({r, c});
        EXPECT_EQ(p.drawn(), want) << units;
    }
}

// Fills each cell with a colour of its row, so the buffer shows which row sits where.
class RowColourRenderer : public kelm::gui::wx::BasicGridCellRenderer
{
public:
    // Neighbouring rows differ by 7 in red, and as 7 and 256 share no factor, no two of the first
    // 256 rows get the same colour. Row 37, for example, gives 259 % 256 = 3.
    static wxColour of(int row) { return {static_cast<unsigned char>(row * 7 % 256), 40, 200}; }
    void draw(GridCellRenderInfo& info) override
    {
        info.dc->SetBrush(wxBrush(of(info.row)));
        // Without a pen the rectangle is filled evenly up to its edge, so a sampled pixel is never
        // an outline's colour.
        info.dc->SetPen(*wxTRANSPARENT_PEN);
        info.dc->DrawRectangle(info.cellRect);
    }
};

TEST(AbstractGridPainting, ScrollingOneUnitRightDrawsTheExposedColumn)
{
    PaintedGrid p(100, 4);
    auto& grid = *p.f.grid;
    // With columns of 100, column 3 starts at 300, just outside the client. The strip that the
    // scroll exposes then touches that column and no other.
    for (int c = 0; c < 4; ++c)
        grid.setColWidth(c, 100);
    grid.invalidate();
    p.f.render();
    p.renderer->cells.clear();
    grid.Scroll(1, 0);   // 16 pixels: the strip 300..315 lies in column 3
    p.f.render();
    std::set<std::pair<int, int>> want;
    // Ten rows, not the eleven of a full render: the exposed strip is as high as the client, and
    // row 10 starts just below it.
    for (int r = 0; r < 10; ++r)
        want.insert({r, 3});
    EXPECT_EQ(p.drawn(), want);
    p.renderer->cells.clear();
    grid.Scroll(0, 0);   // back: the strip 0..15 lies in column 0
    p.f.render();
    want.clear();
    for (int r = 0; r < 10; ++r)
        want.insert({r, 0});
    EXPECT_EQ(p.drawn(), want);
}

TEST(AbstractGridPainting, RefreshingCellsDrawsOnlyThoseCells)
{
    using kelm::ModelIndex;
    using kelm::ModelSelection;
    const auto selectionOf = [](std::initializer_list<ModelIndex> indexes) {
        ModelSelection s;
        for (const auto& i : indexes)
            s.add(i);
        return s;
    };
    struct Case {
        const char* name;
        ModelSelection cells;
        std::set<std::pair<int, int>> drawn;
    } cases[] = {
        {"one cell", selectionOf({ModelIndex(3, 2)}), {{3, 2}}},
        {"a whole row", selectionOf({ModelIndex(4, AbstractGridAllColumns)}), rowsOf({4})},
        {"cells out of view", selectionOf({ModelIndex(50, 0), ModelIndex(1, 1)}), {{1, 1}}},
        {"nothing named: everything", ModelSelection(), {}},
    };
    for (auto& c : cases) {
        // A new grid for each case, so that dirty cells or records of one case cannot reach the
        // next.
        PaintedGrid p;
        auto& grid = *p.f.grid;
        grid.refreshCells(c.cells);
        p.f.render();
        if (c.cells.isEmpty()) {
            // An empty selection asks for everything: the visible area reaches one pixel past the
            // client, so rows 0 to 10 are drawn, and 11 rows of 3 columns make 33 cells.
            EXPECT_EQ(p.drawn().size(), 33u) << c.name;
        } else {
            EXPECT_EQ(p.drawn(), c.drawn) << c.name;
        }
        EXPECT_TRUE(grid.dirtyCells().isEmpty()) << c.name << ": the set empties, out-of-view cells too";
        p.renderer->cells.clear();
        p.f.render();
        EXPECT_TRUE(p.renderer->cells.empty()) << c.name << ": nothing left for the next paint";
    }
}

TEST(AbstractGridPainting, AGrownClientDrawsOnlyTheNewStrip)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    // The viewport takes its new size while the pending events run, so the size is checked after
    // them. The ASSERT leaves only this lambda, not the test. Records are cleared just before the
    // render, so earlier draws do not count.
    const auto resizeAndRender = [&](int height) {
        grid.SetClientSize(300, height);
        testsupport::runPendingEvents();
        ASSERT_EQ(grid.viewport()->GetClientSize().y, height);
        p.renderer->cells.clear();
        p.f.render();
    };
    // Rows of 16: 160..199 holds rows 10 to 12.
    resizeAndRender(200);
    EXPECT_EQ(p.drawn(), rowsOf({10, 11, 12}));
    // Remembered to show that the buffer keeps its size when the client shrinks to 160 and when it
    // grows back to 200.
    const wxSize grown = grid.backBuffer().GetSize();
    resizeAndRender(160);
    EXPECT_TRUE(p.renderer->cells.empty()) << "shrinking draws nothing";
    EXPECT_EQ(grid.backBuffer().GetSize(), grown) << "the buffer only grows";
    // The larger buffer still holds old pixels for 160..199, but nothing kept them current while
    // they were hidden, so rows 10 to 12 must be drawn afresh.
    resizeAndRender(200);
    EXPECT_EQ(p.drawn(), rowsOf({10, 11, 12})) << "the strip is drawn again, not taken as kept";
    EXPECT_EQ(grid.backBuffer().GetSize(), grown);
}

// Fills each cell with a colour of its row and column, so any cell drawn out of place shows.
class CellColourRenderer : public kelm::gui::wx::BasicGridCellRenderer
{
public:
    void draw(GridCellRenderInfo& info) override
    {
        // Red tells the row and green the column (0, 50, 100, 150 and 200 for columns 0 to 4).
        // Blue falls from 200 to 90 when state bit 0x80 is set, the bit that the hover tests find
        // on the hovered row, so a stale highlight changes pixels too.
        info.dc->SetBrush(wxBrush(wxColour(static_cast<unsigned char>(info.row * 7 % 256),
                                           static_cast<unsigned char>(info.column * 50 % 256),
                                           (info.state & 0x80) != 0 ? 90 : 200)));
        info.dc->SetPen(*wxTRANSPARENT_PEN);
        info.dc->DrawRectangle(info.cellRect);
    }
};

// Compares pictures rather than lists of drawn cells: whatever is kept, shifted or drawn in part
// must end up equal, pixel for pixel, to a render from scratch in the same state.
TEST(AbstractGridPainting, IncrementalRendersMatchAFullOne)
{
    PaintedGrid p(100, 5);
    auto& grid = *p.f.grid;
    grid.setCellRenderer(new CellColourRenderer);
    grid.setRowHeight(16);
    grid.setGridLineWidth(1);
    for (int c = 0; c < 5; ++c)
        grid.setColWidth(c, 90);
    // Spanned cells cut by a strip are drawn whole, from their owner.
    for (const int row : {5, 11, 14}) {
        // A span of 3 on column 1 and 0 on columns 2 and 3 makes one cell of the three; 0 marks a
        // cell that another one covers.
        grid.spans[{row, 1}] = 3;
        grid.spans[{row, 2}] = 0;
        grid.spans[{row, 3}] = 0;
    }
    // This cell covers x 0..179. At a view start of 6 units, which is 96 pixels, column 0 (0..89)
    // is out of view while the cell it owns still shows.
    grid.spans[{8, 0}] = 2;   // starts left of the view once scrolled right
    grid.spans[{8, 1}] = 0;
    // And ones reaching down over three rows of columns 0 and 4.
    for (const int column : {0, 4}) {
        grid.rowSpans[{20, column}] = 3;
        grid.rowSpans[{21, column}] = 0;
        grid.rowSpans[{22, column}] = 0;
    }
    grid.invalidate();
    p.f.render();
    // The part of the buffer the client shows.
    const auto picture = [&] {
        // The buffer may be larger than the client once the client has shrunk. Pixels beyond the
        // client are not kept current, so they must stay out of the comparison.
        const wxSize client = grid.viewport()->GetClientSize();
        const wxImage image = grid.backBuffer().ConvertToImage().GetSubImage(wxRect(client));
        return std::vector<unsigned char>(image.GetData(), image.GetData() + client.x * client.y * 3);
    };
    // Renders as a paint would, then in full, and names the first pixel that differs.
    const auto incrementalMatchesFull = [&]() -> testing::AssertionResult {
        p.f.render();
        // The picture has to be copied before invalidate, because the full render overwrites the
        // same buffer. That full render is also the base for the next step, so a wrong pixel is
        // reported where it arises and not carried along.
        const auto incremental = picture();
        grid.invalidate();
        p.f.render();
        const auto full = picture();
        if (incremental == full)
            return testing::AssertionSuccess();
        // The offset counts bytes, three to a pixel. At a width of 300, byte 1815 belongs to pixel
        // 605, which is x = 605 % 300 = 5 and y = 605 / 300 = 2.
        std::size_t at = 0;
        while (at < full.size() && full[at] == incremental[at])
            ++at;
        const int width = grid.viewport()->GetClientSize().x;
        return testing::AssertionFailure() << "first differing pixel " << at / 3 % width << "," << at / 3 / width;
    };
    ASSERT_GE(grid.backBuffer().GetWidth(), 300);
    // (x, y) view starts in units of 16: down, down more, right, up and left together.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 1}, {0, 4}, {1, 4}, {3, 2}, {2, 9}, {0, 23}, {0, 21}, {0, 22}, {1, 20}, {0, 0}}) {
        // The starts are chosen for their differences. From row 9 to row 23 nothing overlaps. From
        // 23 back to 21 the strip shows rows 21 and 22, the lower parts of cells owned by row 20,
        // which lies above the view.
        grid.Scroll(x, y);
        EXPECT_TRUE(incrementalMatchesFull()) << "view start " << x << "," << y;
    }
    // Hover moves between the scrolls: dirty rows and exposed strips in the same render.
    grid.hoverHighlight = true;
    // With this unit the hover marks whole rows, so dirty rows run across the spanned cells set up
    // above.
    grid.setSelectionUnit(1);
    struct Hover { int x, y, row; } hovers[] = {{0, 1, 4}, {1, 3, 5}, {0, 2, 14}, {2, 12, 13}, {2, 12, 11}, {6, 2, 8}, {6, 2, 9}, {6, 3, 8}};
    for (const auto& h : hovers) {
        // The hover is set before the scroll and nothing is rendered in between, so a single
        // render must cope with both. Where the view start repeats, as in the two steps at {2,
        // 12}, the hover change is tested alone.
        grid.setHoverCell(h.row, 0);
        grid.Scroll(h.x, h.y);
        EXPECT_TRUE(incrementalMatchesFull()) << "hover " << h.row << ", view start " << h.x << "," << h.y;
    }
    // The client grows and shrinks, alone and together with a scroll.
    struct Step { int width, height, x, y; } steps[] = {
        {340, 200, 2, 12}, {340, 230, 2, 13}, {300, 150, 2, 13}, {360, 240, 1, 10}, {360, 240, 0, 0}};
    for (const auto& st : steps) {
        grid.SetClientSize(st.width, st.height);
        // The events let the viewport take the new size before the scroll position is set. Both
        // changes then meet in the next render, as from 340 x 200 at row 12 to 340 x 230 at row
        // 13.
        testsupport::runPendingEvents();
        grid.Scroll(st.x, st.y);
        EXPECT_TRUE(incrementalMatchesFull()) << st.width << "x" << st.height << " at " << st.x << "," << st.y;
    }
}

// The pixels an X drawable (an off-screen pixmap made like the viewport's window, so nothing can
// cover it) holds at its top left.
std::vector<unsigned char> drawablePixels(cairo_surface_t* drawable, const wxSize& size)
{
    // The drawable is copied into an image surface first, because its pixels live in the X server
    // and cannot be read through a pointer.
    cairo_surface_t* const image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.x, size.y);
    cairo_t* const cr = cairo_create(image);
    // SOURCE replaces the image's pixels, alpha included; the default operator would blend the
    // drawable over the empty image.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, drawable, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(image);
    std::vector<unsigned char> rgb;
    const unsigned char* const data = cairo_image_surface_get_data(image);
    // Rows may be padded, so a row's start is found by the stride and not by 4 * width.
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // An ARGB32 pixel is one 32-bit number in the machine's byte order with alpha on top.
            // Reading it whole and shifting gives red, green and blue on either byte order. Alpha
            // is dropped, which leaves the same RGB layout that wxImage uses.
            std::uint32_t argb = 0;
            std::memcpy(&argb, data + y * stride + 4 * x, 4);
            rgb.push_back(static_cast<unsigned char>(argb >> 16));
            rgb.push_back(static_cast<unsigned char>(argb >> 8));
            rgb.push_back(static_cast<unsigned char>(argb));
        }
    cairo_surface_destroy(image);
    return rgb;
}

TEST(AbstractGridPainting, TheBlitPutsTheBufferOnTheWindow)
{
    // The picture goes to an X drawable through images kept between paints: a client that grows
    // needs larger ones, a smaller grid after it uses part of one; every time the drawable shows
    // the client's part of the buffer, nothing of the picture before, and outside a paint's clip
    // nothing of the buffer.
    PaintedGrid p(100, 5);
    auto& grid = *p.f.grid;
    grid.setCellRenderer(new CellColourRenderer);
    grid.setGridLineWidth(1);
    for (int c = 0; c < 5; ++c)
        grid.setColWidth(c, 90);
    struct Step {
        wxSize client;
        int top;
        wxRect clip;   // empty: none
    } steps[] = {
        {{300, 160}, 0, {}}, {{420, 260}, 7, {}}, {{200, 100}, 30, {}}, {{300, 160}, 2, {}},
        {{300, 160}, 5, {17, 33, 120, 40}}, {{420, 260}, 9, {0, 200, 500, 100}},
    };
    // A magenta that the cell renderer cannot produce, as its blue is 90 or 200. Where it shows
    // after the blit, the cells' picture did not reach.
    const unsigned char before[] = {255, 0, 255};
    for (const Step& step : steps) {
        grid.SetClientSize(step.client);
        testsupport::runPendingEvents();
        grid.Scroll(0, step.top);
        grid.invalidate();
        const wxSize client = grid.viewport()->GetClientSize();
        wxMemoryDC memory;
        // This selects the back buffer into the DC, which keeps hold of it through render and blit
        // until the null bitmap is selected below.
        grid.prepareBufferDC(memory);
        grid.renderToBuffer(memory);

        wxClientDC window(grid.viewport());
        auto* const windowCairo = static_cast<cairo_t*>(window.GetGraphicsContext()->GetNativeContext());
        // The test relies on an X11 window: only then is the similar surface made below a drawable
        // in the X server, the kind of target this blit is about.
        ASSERT_EQ(cairo_surface_get_type(cairo_get_target(windowCairo)), CAIRO_SURFACE_TYPE_XLIB);
        // One pixel more than the client each way, because the visible area that the grid draws
        // reaches one pixel past it.
        cairo_surface_t* const drawable = cairo_surface_create_similar(
            cairo_get_target(windowCairo), CAIRO_CONTENT_COLOR_ALPHA, client.x + 1, client.y + 1);
        {
            // The block ends the life of the target DC, and with it any drawing it still holds
            // back, before the drawable is flushed and read.
            cairo_t* const cr = cairo_create(drawable);
            cairo_set_source_rgb(cr, before[0] / 255.0, before[1] / 255.0, before[2] / 255.0);
            cairo_paint(cr);
            wxGCDC target(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
            cairo_destroy(cr);   // the graphics context holds its own reference
            if (!step.clip.IsEmpty())
                target.SetClippingRegion(step.clip);
            grid.blitBuffer(memory, target);
        }
        cairo_surface_flush(drawable);
        // The bitmap is released from the DC before its pixels are converted; a bitmap should not
        // be read while it is selected for drawing.
        memory.SelectObject(wxNullBitmap);
        const wxImage buffer = grid.backBuffer().ConvertToImage().GetSubImage(wxRect(client));
        // Starts as the client's part of the buffer and then takes the fill colour wherever the
        // clip excludes a pixel. For the clip {17, 33, 120, 40} only x 17..136 and y 33..72 keep
        // the buffer's colours.
        std::vector<unsigned char> want(buffer.GetData(), buffer.GetData() + client.x * client.y * 3);
        if (!step.clip.IsEmpty())
            for (int y = 0; y < client.y; ++y)
                for (int x = 0; x < client.x; ++x)
                    if (!step.clip.Contains(x, y))
                        std::copy(before, before + 3, want.begin() + 3 * (y * client.x + x));
        EXPECT_TRUE(want == drawablePixels(drawable, client)) << client.x << "x" << client.y << " top " << step.top;
        cairo_surface_destroy(drawable);
    }
}

TEST(AbstractGridPainting, GridsInTwoWindowsBlittingInTurnEachShowTheirOwnPicture)
{
    // The kept upload images serve every grid: grids of other sizes in other windows, painting
    // in turn, whole or clipped, each leave on their window their own picture of the moment and
    // nothing of the other's.
    PaintedGrid a(100, 5), b(60, 3);
    const wxSize clients[] = {{300, 160}, {180, 260}};
    PaintedGrid* const grids[] = {&a, &b};
    // The drawable is filled once and then drawn on by several steps, so want is a running account
    // of what it should show by now, not the result of a single blit.
    struct Target {
        cairo_surface_t* drawable = nullptr;
        std::vector<unsigned char> want;
        wxSize client;
    } targets[2];
    for (int g = 0; g < 2; ++g) {
        auto& grid = *grids[g]->f.grid;
        grid.setCellRenderer(new CellColourRenderer);
        grid.setGridLineWidth(1);
        grid.SetClientSize(clients[g]);
        testsupport::runPendingEvents();
        targets[g].client = grid.viewport()->GetClientSize();
        wxClientDC window(grid.viewport());
        auto* const windowCairo = static_cast<cairo_t*>(window.GetGraphicsContext()->GetNativeContext());
        targets[g].drawable = cairo_surface_create_similar(cairo_get_target(windowCairo), CAIRO_CONTENT_COLOR_ALPHA,
                                                           targets[g].client.x + 1, targets[g].client.y + 1);
        cairo_t* const cr = cairo_create(targets[g].drawable);
        cairo_set_source_rgb(cr, 1, 0, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Matches the magenta just painted, so pixels that no step has reached yet are compared as
        // well.
        for (int i = 0; i < targets[g].client.x * targets[g].client.y; ++i)
            targets[g].want.insert(targets[g].want.end(), {255, 0, 255});
    }
    const struct {
        int grid;
        int top;
        wxRect clip;   // empty: none
    } steps[] = {
        {0, 0, {}}, {1, 3, {}}, {0, 11, {20, 30, 100, 50}}, {1, 7, {0, 100, 90, 90}},
        {0, 2, {150, 0, 200, 20}}, {0, 4, {5, 5, 10, 10}}, {1, 0, {}}, {0, 9, {}},
    };
    for (const auto& step : steps) {
        auto& grid = *grids[step.grid]->f.grid;
        Target& target = targets[step.grid];
        grid.Scroll(0, step.top);
        grid.invalidate();
        wxMemoryDC memory;
        grid.prepareBufferDC(memory);
        grid.renderToBuffer(memory);
        {
            // A new context for each step, on the same drawable: clips and other state do not
            // carry over, while the pixels already there do.
            cairo_t* const cr = cairo_create(target.drawable);
            wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
            cairo_destroy(cr);
            if (!step.clip.IsEmpty())
                dc.SetClippingRegion(step.clip);
            grid.blitBuffer(memory, dc);
        }
        cairo_surface_flush(target.drawable);
        memory.SelectObject(wxNullBitmap);
        const wxImage buffer = grid.backBuffer().ConvertToImage().GetSubImage(wxRect(target.client));
        // Only the clipped part of the expectation is brought up to date. Outside it the drawable
        // must still show an earlier step's picture, even though the buffer has scrolled on since.
        for (int y = 0; y < target.client.y; ++y)
            for (int x = 0; x < target.client.x; ++x)
                if (step.clip.IsEmpty() || step.clip.Contains(x, y))
                    std::copy(buffer.GetData() + 3 * (y * target.client.x + x),
                              buffer.GetData() + 3 * (y * target.client.x + x) + 3,
                              target.want.begin() + 3 * (y * target.client.x + x));
        // Both windows are compared after each blit, not just the one painted, so a blit that
        // disturbed the other grid's window fails at that step.
        for (int g = 0; g < 2; ++g)
            EXPECT_TRUE(targets[g].want == drawablePixels(targets[g].drawable, targets[g].client))
                << "grid " << g << " after grid " << step.grid << " at " << step.top;
    }
    for (Target& target : targets)
        cairo_surface_destroy(target.drawable);
}

TEST(AbstractGridPainting, TheBlitOntoATransformedDCMatchesTheDCsOwnBlit)
{
    // A DC the caller moved, scaled or set to another raster operation gets the picture as its
    // own blit puts it there.
    PaintedGrid p(100, 5);
    auto& grid = *p.f.grid;
    grid.setCellRenderer(new CellColourRenderer);
    grid.setGridLineWidth(1);
    grid.SetClientSize(260, 140);
    testsupport::runPendingEvents();
    grid.invalidate();
    const struct {
        const char* name;
        wxPoint deviceOrigin;
        double scale;
        double logicalScale;
        wxRasterOperationMode function;
    } cases[] = {
        {"moved", {9, 4}, 1.0, 1.0, wxCOPY},
        {"doubled", {0, 0}, 2.0, 1.0, wxCOPY},
        {"halved", {0, 0}, 0.5, 1.0, wxCOPY},
        {"a third larger and moved", {-5, 3}, 4.0 / 3.0, 1.0, wxCOPY},
        {"logically doubled", {0, 0}, 1.0, 2.0, wxCOPY},
        {"inverted", {0, 0}, 1.0, 1.0, wxINVERT},
    };
    const wxSize client = grid.viewport()->GetClientSize();
    // Room for the largest picture, twice the client each way, plus 20 pixels for a moved origin.
    // Pixels landing outside the expected place are then still compared.
    const wxSize area(2 * client.x + 20, 2 * client.y + 20);
    for (const auto& c : cases) {
        wxMemoryDC memory;
        grid.prepareBufferDC(memory);
        grid.renderToBuffer(memory);
        wxClientDC window(grid.viewport());
        auto* const windowCairo = static_cast<cairo_t*>(window.GetGraphicsContext()->GetNativeContext());
        // Makes the same drawable, fill and DC settings for both ways of blitting, so the two
        // results can differ only by the blit itself.
        const auto blitted = [&](bool throughGrid) {
            cairo_surface_t* const drawable =
                cairo_surface_create_similar(cairo_get_target(windowCairo), CAIRO_CONTENT_COLOR_ALPHA, area.x, area.y);
            {
                cairo_t* const cr = cairo_create(drawable);
                // A known fill matters twice here: pixels left untouched are compared, and
                // wxINVERT works on what the target already holds.
                cairo_set_source_rgb(cr, 1, 0, 1);
                cairo_paint(cr);
                wxGCDC target(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
                cairo_destroy(cr);
                target.SetDeviceOrigin(c.deviceOrigin.x, c.deviceOrigin.y);
                target.SetUserScale(c.scale, c.scale);
                target.SetLogicalScale(c.logicalScale, c.logicalScale);
                target.SetLogicalFunction(c.function);
                if (throughGrid)
                    grid.blitBuffer(memory, target);
                else {
                    // Rendering may leave the memory DC with a moved origin. The reference blit
                    // has to read from the buffer's top left, so the origin is set back first.
                    memory.SetDeviceOrigin(0, 0);
                    // Copies one pixel more than the client each way, as far as the visible area
                    // goes. When the picture is scaled, that edge is visible on the larger
                    // drawable.
                    target.Blit(0, 0, client.x + 1, client.y + 1, &memory, 0, 0, wxCOPY);
                }
            }
            cairo_surface_flush(drawable);
            std::vector<unsigned char> pixels = drawablePixels(drawable, area);
            cairo_surface_destroy(drawable);
            return pixels;
        };
        EXPECT_TRUE(blitted(true) == blitted(false)) << c.name;
        memory.SelectObject(wxNullBitmap);
    }
}

TEST(AbstractGridPainting, TranslucentPixelsOfAPictureGoOnTheWindowAsTheDCsOwnBlitPutsThem)
{
    // A picture whose pixels are opaque, half covering and clear, blitted to a window that
    // already shows something: the picture is laid over it, not put in its place.
    PaintedGrid p;
    auto& grid = *p.f.grid;
    const wxSize client = grid.viewport()->GetClientSize();
    const wxSize size(client.x + 1, client.y + 1);
    wxImage image(size);
    image.InitAlpha();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Green follows x, so a picture shifted sideways would differ from the reference.
            image.SetRGB(x, y, 200, static_cast<unsigned char>(x % 256), 40);
            // The picture falls into three bands. With a height of 161, rows 0..52 are opaque,
            // rows 53..106 have alpha 128 and the rest is clear. In the middle band red 200 over
            // the backdrop's 0 comes out near 100; in the last one the backdrop must show
            // unchanged.
            image.SetAlpha(x, y, y < size.y / 3 ? 255 : y < 2 * size.y / 3 ? 128 : 0);
        }
    // Depth 32 keeps the alpha channel in the bitmap.
    wxBitmap picture(image, 32);
    wxClientDC window(grid.viewport());
    auto* const windowCairo = static_cast<cairo_t*>(window.GetGraphicsContext()->GetNativeContext());
    const auto blitted = [&](bool throughGrid) {
        cairo_surface_t* const drawable =
            cairo_surface_create_similar(cairo_get_target(windowCairo), CAIRO_CONTENT_COLOR_ALPHA, size.x, size.y);
        {
            cairo_t* const cr = cairo_create(drawable);
            // An opaque backdrop with colours of its own, so laying the picture over it and
            // replacing it give different results.
            cairo_set_source_rgb(cr, 0, 0.5, 1);
            cairo_paint(cr);
            wxGCDC target(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
            cairo_destroy(cr);
            wxMemoryDC memory(picture);
            if (throughGrid)
                grid.blitBuffer(memory, target);
            else
                target.Blit(0, 0, size.x, size.y, &memory, 0, 0, wxCOPY);
        }
        cairo_surface_flush(drawable);
        std::vector<unsigned char> pixels = drawablePixels(drawable, client);
        cairo_surface_destroy(drawable);
        return pixels;
    };
    // The DC's blit goes through the bitmap's unpremultiplied pixels: a level apart at most.
    const std::vector<unsigned char> got = blitted(true);
    const std::vector<unsigned char> want = blitted(false);
    ASSERT_EQ(got.size(), want.size());
    // The bytes are promoted to int before the subtraction, so a difference below zero is kept and
    // abs works on it.
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::abs(got[i] - want[i]), 1) << "pixel " << i / 3 % client.x << ", " << i / 3 / client.x;
}

TEST(AbstractGridPainting, TheKeptPictureMovesWithTheScroll)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    grid.setCellRenderer(new RowColourRenderer);
    grid.setRowHeight(16);
    grid.invalidate();
    p.f.render();
    // Down by one row and by three, then up by two: shifts in both directions overlap.
    for (const int top : {1, 4, 2}) {
        // Each step renders from the picture the last one left, so an error in moving the kept
        // part would stay visible in the following steps.
        grid.Scroll(0, top);
        p.f.render();
        const wxImage image = grid.backBuffer().ConvertToImage();
        for (int r = 0; r < 10; ++r) {
            // The sample sits in the middle of the row and of column 0, clear of the edges. After
            // scrolling to 4, view row 3 shows row 7, so red must be 7 * 7 = 49.
            const int y = r * 16 + 8;
            EXPECT_EQ(wxColour(image.GetRed(40, y), image.GetGreen(40, y), image.GetBlue(40, y)),
                      RowColourRenderer::of(top + r))
                << "view row " << r << " after scrolling to " << top;
        }
    }
}

TEST(AbstractGridPainting, NothingWithoutRowsOrColumns)
{
    for (const auto& [rows, columns] : {std::pair{0, 3}, std::pair{5, 0}}) {
        PaintedGrid p(rows, columns);
        auto& grid = *p.f.grid;
        // Lines are switched on so that any drawn for an axis without entries would show up
        // against the background.
        grid.setGridLineWidth(1);
        grid.invalidate();
        p.f.render();
        EXPECT_TRUE(p.renderer->cells.empty());
        const wxImage image = grid.backBuffer().ConvertToImage();
        ASSERT_TRUE(image.IsOk());
        const wxColour background = grid.backgroundColour();
        int other = 0;
        // Samples every third pixel each way and counts those that are not background, so a
        // failure also tells how much was drawn.
        for (int y = 0; y < 160; y += 3)
            for (int x = 0; x < 300; x += 3)
                other += wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != background;
        EXPECT_EQ(other, 0) << rows << "x" << columns << ": only the cleared background";
    }
}

TEST(AbstractGridPainting, NegativeCountsDrawNothing)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    grid.setGridLineWidth(1);
    grid.setRowCount(-3);
    grid.setColumnCount(-2);
    EXPECT_LE(grid.rowAxis().count(), 0);
    EXPECT_LE(grid.colAxis().count(), 0);
    grid.invalidate();
    p.f.render();
    EXPECT_TRUE(p.renderer->cells.empty());
    // Both start at the same value, so if visibleRows left them untouched the check last < first
    // would fail.
    int first = 7, last = 7;
    grid.visibleRows(&first, &last);
    EXPECT_LT(last, first) << "no visible rows";
}

TEST(AbstractGridPainting, GridLinesInTheLastPixelOfEachEntry)
{
    PaintedGrid p(3);
    auto& grid = *p.f.grid;
    grid.setGridLineWidth(1);
    grid.invalidate();
    p.f.render();
    const wxImage image = grid.backBuffer().ConvertToImage();
    const wxColour background = grid.backgroundColour();
    const auto at = [&](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
    for (int j = 0; j < 3; ++j) {
        // With columns of 80 the lines are expected at x 79, 159 and 239. The samples at y 5 lie
        // inside row 0, above its own line at y 15.
        const int x = grid.colAxis().position(j + 1) - 1;
        EXPECT_NE(at(x, 5), background) << "line of column " << j;
        EXPECT_EQ(at(x - 1, 5), background) << "inside column " << j;
        // Three rows of 16 end at 48, so y 60 is below the content and a column line must not
        // reach it.
        EXPECT_EQ(at(x, 60), background) << "no line below the last row";
    }
    EXPECT_NE(at(40, 15), background) << "row line";
    EXPECT_EQ(at(260, 5), background) << "nothing right of the last column";
}

TEST(AbstractGridPainting, HoverMoveRedrawsTheTwoRows)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    grid.hoverHighlight = true;
    grid.setSelectionUnit(1);
    // Nothing was hovered before, so only the new row is marked. The move to row 5 then has two
    // rows to redraw: the one losing the highlight and the one gaining it.
    grid.setHoverCell(2, 1);
    p.f.render();
    EXPECT_EQ(p.drawn(), rowsOf({2}));
    p.renderer->cells.clear();
    grid.setHoverCell(5, 0);
    p.f.render();
    EXPECT_EQ(p.drawn(), rowsOf({2, 5}));
    for (const auto& c : p.renderer->cells)
        EXPECT_EQ((c.state & 0x80) != 0, c.row == 5) << c.row << "," << c.column;
    EXPECT_TRUE(grid.dirtyCells().isEmpty());
}

TEST(AbstractGridPainting, HoverAndScrollInOneRender)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    grid.hoverHighlight = true;
    grid.setSelectionUnit(1);
    grid.setHoverCell(3, 0);
    // Row 3 is marked before the scroll and moves from y 48 to y 32 with it. Keeping its old
    // pixels would leave it without the highlight, so it must be drawn at its new place.
    grid.Scroll(0, 1);
    p.f.render();
    // The hovered row where it now is, and the row the scroll brought in.
    EXPECT_EQ(p.drawn(), rowsOf({3, 10}));
    EXPECT_TRUE(grid.dirtyCells().isEmpty());
    p.renderer->cells.clear();
    grid.setHoverCell(-1, -1);   // leaving the viewport redraws the row without highlight
    p.f.render();
    EXPECT_EQ(p.drawn(), rowsOf({3}));
    for (const auto& c : p.renderer->cells)
        EXPECT_EQ(c.state & 0x80, 0);
}

TEST(AbstractGridPainting, HoverOfOneCellWithCellSelection)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    grid.hoverHighlight = true;
    // The selection unit is left as it is, so the hover concerns single cells: moving from (2, 1)
    // to (2, 2) redraws those two and leaves (2, 0) alone.
    grid.setHoverCell(2, 1);
    p.f.render();
    grid.setHoverCell(2, 2);
    p.renderer->cells.clear();
    p.f.render();
    EXPECT_EQ(p.drawn(), (std::set<std::pair<int, int>>{{2, 1}, {2, 2}}));
}

TEST(AbstractGridPainting, HiddenDirtyCellsAreDroppedUndrawn)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    // Cell (3, 0) covers (3, 1). Marking the covered cell draws neither it nor its owner, yet it
    // must leave the dirty set, or it would stay there for later paints.
    grid.spans[{3, 0}] = 2;
    grid.spans[{3, 1}] = 0;
    kelm::ModelSelection cells;
    cells.add(kelm::ModelIndex(3, 1));
    cells.add(kelm::ModelIndex(4, 2));
    grid.markCellsDirty(cells);
    p.f.render();
    EXPECT_EQ(p.drawn(), (std::set<std::pair<int, int>>{{4, 2}}));
    EXPECT_TRUE(grid.dirtyCells().isEmpty());
}

TEST(AbstractGridPainting, DrawingCellsInARectReachesCellsSpanningIntoIt)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    // The rectangle covers x 100..199 and y 50..89, hence columns 1 and 2 of rows 3 to 5. In row 4
    // both belong to the cell at column 0, left of the rectangle, so that row adds (4, 0) and the
    // total is 2 + 1 + 2 = 5.
    grid.spans[{4, 0}] = 3;
    grid.spans[{4, 1}] = 0;
    grid.spans[{4, 2}] = 0;
    wxBitmap bitmap(300, 160, 32);
    wxMemoryDC dc(bitmap);
    // Columns 1 and 2 of rows 3 to 5 (columns of 80, rows of 16).
    grid.drawCellsIn(dc, wxRect(100, 50, 100, 40));
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(p.drawn(), (std::set<std::pair<int, int>>{{3, 1}, {3, 2}, {4, 0}, {5, 1}, {5, 2}}));
    EXPECT_EQ(p.renderer->cells.size(), 5u) << "the spanning cell once";
}

TEST(AbstractGridPainting, LockedUpdatesKeepThePicture)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    grid.lockUpdates(true);
    grid.invalidate();
    grid.Scroll(0, 3);
    // A render under the lock draws nothing and must not use up the pending invalidation either,
    // since the render after unlocking has no other reason to draw.
    p.f.render();
    EXPECT_TRUE(p.renderer->cells.empty());
    grid.lockUpdates(false);
    p.f.render();
    EXPECT_FALSE(p.renderer->cells.empty());
}

TEST(AbstractGridPainting, AThrowingRendererLeavesTheGridPaintable)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    p.renderer->throwOnDraw = true;
    grid.invalidate();
    EXPECT_THROW(p.f.render(), std::runtime_error);
    // The buffer was given back: another DC can take it.
    {
        // A bitmap can be selected into only one DC at a time. If the exception had left the
        // buffer selected in the painting DC, this one could not take it properly.
        wxMemoryDC other;
        wxBitmap buffer = grid.backBuffer();
        other.SelectObject(buffer);
        EXPECT_TRUE(other.IsOk());
        other.SelectObject(wxNullBitmap);
    }
    p.renderer->throwOnDraw = false;
    p.f.render();
    // No new invalidate is made before this render, so all 33 cells appear only if the failed
    // attempt did not count as done.
    EXPECT_EQ(p.drawn().size(), 33u) << "the next render starts over";
}

// Counts the draws that failed, so a test can wait for a real paint to have run.
class FailingRenderer : public RecordingRenderer
{
public:
    void draw(GridCellRenderInfo& info) override
    {
        // Counted before the base class is called, because its draw throws and nothing after it
        // would run.
        if (throwOnDraw)
            ++failures;
        RecordingRenderer::draw(info);
    }
    int failures = 0;
};

TEST(AbstractGridPainting, AThrowingRendererInARealPaintEvent)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    RCPtr<FailingRenderer> renderer(new FailingRenderer);
    grid.setCellRenderer(renderer);
    grid.setRowHeight(16);
    // Refresh merely asks for a paint; the event loop delivers it. The condition ends the wait,
    // and a false result tells that no such paint came.
    const auto paintUntil = [&](const std::function<bool()>& done) {
        grid.viewport()->Refresh();
        return testsupport::runEventLoopUntil(done);
    };
    renderer->throwOnDraw = true;
    grid.invalidate();
    // The failure stays inside the paint handler: nothing escapes, nothing asserts.
    ASSERT_TRUE(paintUntil([&] { return renderer->failures > 0; }));
    renderer->throwOnDraw = false;
    // Whatever was recorded before is dropped, so the wait below ends on cells drawn after the
    // renderer stopped failing.
    renderer->cells.clear();
    ASSERT_TRUE(paintUntil([&] { return !renderer->cells.empty(); }));
    std::set<std::pair<int, int>> drawn;
    for (const auto& c : renderer->cells)
        drawn.insert({c.row, c.column});
    // The frame gives its only child its whole client area: every row reaching into it.
    const int height = grid.viewport()->GetClientSize().y;
    std::set<std::pair<int, int>> want;
    // The last row is the one holding the pixel just past the client: a height of 160 gives row
    // 10, a height of 200 gives row 12. Row 99 is the last of the grid's 100 rows.
    for (int r = 0; r <= std::min(99, height / 16); ++r)
        for (int c = 0; c < 3; ++c)
            want.insert({r, c});
    EXPECT_EQ(drawn, want) << "the next paint starts over";
}

TEST(AbstractGridPainting, SelectedRowColours)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    grid.selectedRows = {1};
    // Repaints everything and returns the background and text colour of the row's first cell. The
    // explicit invalidate is needed because the tests set the selection flags directly, with no
    // setter to ask for a repaint. If the row was not drawn, both colours are invalid.
    const auto coloursOf = [&](int row) {
        p.renderer->cells.clear();
        grid.invalidate();
        p.f.render();
        for (const auto& c : p.renderer->cells)
            if (c.row == row && c.column == 0)
                return std::pair{c.background, c.text};
        return std::pair{wxColour(), wxColour()};
    };
    const auto unselected = coloursOf(0);
    grid.dimSelectionWhenUnfocused = false;
    const auto highlight = coloursOf(1);
    EXPECT_NE(highlight.first, unselected.first);
    grid.dimSelectionWhenUnfocused = true;
    // The dimmed and hidden looks apply only without focus, so the checks below mean nothing if
    // the grid has it.
    ASSERT_FALSE(grid.hasFocusFlag());
    const auto dimmed = coloursOf(1);
    EXPECT_EQ(dimmed.first, kelm::gui::halfwayMix(highlight.first, unselected.first));
    EXPECT_EQ(dimmed.second, highlight.second);
    // Dimming is still switched on here, so this also shows that hiding wins over it.
    grid.hideSelectionWhenUnfocused = true;
    EXPECT_EQ(coloursOf(1), unselected);
}

TEST(AbstractGridPainting, FocusChangesRepaintTheSelection)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    auto* const other = new wxTextCtrl(p.f.frame(), wxID_ANY, L"elsewhere", wxPoint(0, 300));
    grid.selectedRows = {1};
    const wxColour highlight = kelm::gui::wx::rgbaToColour(kelm::gui::wx::SmartColour(13).value());
    const wxColour window = grid.backgroundColour();
    // Gives an invalid colour when no cell of row 1 was recorded, so a missing repaint fails the
    // comparison instead of passing unseen.
    const auto selectedBackground = [&] {
        for (const auto& c : p.renderer->cells)
            if (c.row == 1)
                return c.background;
        return wxColour();
    };
    grid.viewport()->SetFocus();
    // Focus arrives through events, so the test waits for the grid's own flag before it looks at
    // the colours.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return grid.hasFocusFlag(); }));
    p.renderer->cells.clear();
    p.f.render();   // the focus change alone asked for the repaint
    EXPECT_EQ(selectedBackground(), highlight);
    other->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !grid.hasFocusFlag(); }));
    p.renderer->cells.clear();
    p.f.render();
    EXPECT_EQ(selectedBackground(), kelm::gui::halfwayMix(highlight, window));
}

TEST(AbstractGridPainting, AlternateRowsTakeTheirColourOnOddRows)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    // One colour per row; a later cell of the same row overwrites an earlier one. Its size is the
    // number of rows drawn, 11 for a full repaint of rows 0 to 10.
    const auto backgroundsByRow = [&] {
        std::map<int, wxColour> out;
        for (const auto& c : p.renderer->cells)
            out[c.row] = c.background;
        return out;
    };
    grid.setAlternateRows(true);
    p.f.render();   // switching them on repaints
    auto rows = backgroundsByRow();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], grid.backgroundColour());
    EXPECT_NE(rows[1], rows[0]);
    EXPECT_EQ(rows[3], rows[1]);
    p.renderer->cells.clear();
    grid.setAlternateRowColour(kelm::gui::wx::SmartColour(wxColour(1, 99, 7)));
    p.f.render();   // a new colour while they are on repaints too
    rows = backgroundsByRow();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[1], wxColour(1, 99, 7));
    EXPECT_EQ(rows[2], grid.backgroundColour());
    p.renderer->cells.clear();
    // Row 1 must go back to the plain background, although the alternate colour set above is not
    // taken away.
    grid.setAlternateRows(false);
    p.f.render();
    rows = backgroundsByRow();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[1], grid.backgroundColour());
}

TEST(AbstractGridPainting, DisablingTheParentRepaintsInTheDisabledLook)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    auto* const frame = p.f.frame();
    // Only the parent is disabled and the grid is not invalidated by the test, so the render
    // itself has to find out that the look has changed.
    frame->Enable(false);
    p.f.render();
    EXPECT_EQ(p.drawn().size(), 33u) << "the look changed with the parent";
    ASSERT_FALSE(p.renderer->cells.empty());
    EXPECT_EQ(p.renderer->cells.front().background, grid.backgroundColour());
    p.renderer->cells.clear();
    frame->Enable(true);
    p.f.render();
    EXPECT_EQ(p.drawn().size(), 33u) << "and back";
    // The toolkit repaints the grid of its own accord when the parent changes.
    p.renderer->cells.clear();
    frame->Enable(false);
    // Waits for a paint from the event loop, with neither render nor Refresh called by the test.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !p.renderer->cells.empty(); }));
    frame->Enable(true);
}

TEST(AbstractGridPainting, DisabledGridPaintsButtonFaceOnGreyText)
{
    PaintedGrid p;
    auto& grid = *p.f.grid;
    // Alternate rows are on to show that the disabled look overrides them: odd and even rows get
    // the same background.
    grid.setAlternateRows(true);
    grid.Enable(false);
    grid.invalidate();
    p.f.render();
    const wxColour face = kelm::gui::wx::rgbaToColour(kelm::gui::wx::SmartColour(15).value());
    const wxColour grey = kelm::gui::wx::rgbaToColour(kelm::gui::wx::SmartColour(17).value());
    ASSERT_FALSE(p.renderer->cells.empty());
    for (const auto& c : p.renderer->cells) {
        EXPECT_EQ(c.background, face) << c.row;
        EXPECT_EQ(c.text, grey) << c.row;
    }
    EXPECT_EQ(grid.backgroundColour(), face);
    // The grid stays disabled but goes back to its ordinary colours. No invalidate follows, so
    // this call has to ask for the repaint itself.
    grid.disableDisabledLook();
    p.renderer->cells.clear();
    p.f.render();
    ASSERT_FALSE(p.renderer->cells.empty());
    EXPECT_NE(p.renderer->cells.front().background, face);
    grid.Enable(true);
}

TEST(AbstractGridPainting, ColoursGivenBySourcesAreFollowed)
{
    // Each setter takes a colour that follows another; changing that one repaints the cells in it.
    using kelm::gui::wx::SmartColour;
    PaintedGrid p;
    auto& grid = *p.f.grid;
    SmartColour background(wxColour(10, 20, 30));
    SmartColour text(wxColour(200, 210, 220));
    // Built from a pointer to a source, the grid's colour follows background instead of holding a
    // value of its own, so the test can change the source later without calling the grid.
    grid.setBackgroundColour(SmartColour(static_cast<kelm::gui::wx::IColourSource*>(&background)));
    grid.setTextColour(SmartColour(static_cast<kelm::gui::wx::IColourSource*>(&text)));
    p.f.render();
    p.renderer->cells.clear();
    // Only the sources change here. The full repaint expected below must come from the grid
    // hearing of it.
    background.setFixedColour(kelm::gui::wx::colourToRgba(wxColour(40, 50, 60)));
    text.setFixedColour(kelm::gui::wx::colourToRgba(wxColour(1, 2, 3)));
    p.f.render();
    EXPECT_EQ(p.drawn().size(), 33u) << "a followed colour's change repaints everything";
    ASSERT_FALSE(p.renderer->cells.empty());
    EXPECT_EQ(p.renderer->cells.front().background, wxColour(40, 50, 60));
    EXPECT_EQ(p.renderer->cells.front().text, wxColour(1, 2, 3));
    EXPECT_EQ(grid.backgroundColour(), wxColour(40, 50, 60));
    // The wx setters wrap the colour and keep the window's own background in step.
    grid.SetBackgroundColour(wxColour(90, 0, 0));
    EXPECT_EQ(grid.backgroundColour(), wxColour(90, 0, 0));
    // The viewport is a wx window with a background colour of its own, which has to follow the
    // grid's or the two would disagree.
    EXPECT_EQ(grid.viewport()->GetBackgroundColour(), wxColour(90, 0, 0));
    grid.SetForegroundColour(wxColour(0, 90, 0));
    EXPECT_EQ(grid.textColour(), wxColour(0, 90, 0));
}

} // namespace
