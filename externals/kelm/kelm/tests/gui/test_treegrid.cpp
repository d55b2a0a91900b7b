// The tree grid over a property tree: indentation and expander geometry, presses on the
// expander, scrolling to shown children, double clicks and Left/Right, driven by handlers.
#include "gui/grid/kelm_gui_wx_treegrid.h"

#include "gui/grid/kelm_gui_treegeometry.h"
#include "model/kelm_modelproxy.h"
#include "model/kelm_propertymodel.h"
#include "test_gui_app.h"
#include "test_propertysupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::PropertyModel;
using kelm::gui::TreeCellGeometry;
using kelm::gui::TreeCellMetrics;
using kelm::gui::treeCellGeometry;
using kelm::gui::wx::AbstractGrid;
using kelm::gui::wx::GridCellEvent;
using kelm::gui::wx::GridCellRenderInfo;
using kelm::gui::wx::TreeGrid;
using testgui::addTestProperty;

namespace {

TEST(TreeCellGeometryTest, IndentExpanderAndContent)
{
    const TreeCellMetrics m{10, 3, 3, wxSize(9, 9)};
    struct Case
    {
        wxRect cell;
        int depth;
        int indentedX, indentedWidth, expanderX, expanderY, contentX, contentWidth;
    } cases[] = {
        {wxRect(0, 0, 100, 21), 0, 0, 100, 3, 6, 14, 86},
        {wxRect(0, 0, 100, 21), 2, 20, 80, 23, 6, 34, 66},     // 2*10 + 3 + 9 + 3 - 1
        {wxRect(50, 40, 100, 21), 1, 60, 90, 63, 46, 74, 76},
        {wxRect(0, 0, 100, 5), 0, 0, 100, 3, 0, 14, 86},       // glyph taller than the row
        {wxRect(0, 0, 15, 21), 2, 20, -5, 23, 6, 34, 0},       // narrower than its indentation
    };
    for (const Case& c : cases) {
        const TreeCellGeometry g = treeCellGeometry(c.cell, c.depth, m);
        EXPECT_EQ(g.indented.x, c.indentedX) << c.depth;
        EXPECT_EQ(g.indented.width, c.indentedWidth) << c.depth;
        EXPECT_EQ(g.expander.GetPosition(), wxPoint(c.expanderX, c.expanderY)) << c.depth;
        EXPECT_EQ(g.expander.GetSize(), m.glyph);
        EXPECT_EQ(g.content.x, c.contentX) << c.depth;
        EXPECT_EQ(g.content.width, c.contentWidth) << c.depth;
    }
}

TEST(TreeCellGeometryTest, ExpanderHitHasThreePixelTolerance)
{
    const TreeCellMetrics m{10, 3, 3, wxSize(9, 9)};
    const wxRect cell(0, 0, 100, 21);   // expander (3, 6) 9 x 9
    struct Case { wxPoint p; bool hit; } cases[] = {
        {{3, 6}, true}, {{1, 10}, true}, {{0, 10}, true}, {{14, 10}, true}, {{15, 10}, false},
        {{7, 3}, true}, {{7, 2}, false}, {{7, 17}, true}, {{7, 18}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::gui::hitsExpander(cell, 0, m, c.p), c.hit) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(kelm::gui::hitsExpander(wxRect(0, 0, 15, 21), 2, m, wxPoint(24, 10))) << "no room, no expander";
}

// Records the decorations drawn.
class RecordingTreeGrid : public TreeGrid
{
public:
    using TreeGrid::TreeGrid;
    void drawExpanderBackground(GridCellRenderInfo& info, const wxRect& rect) override
    {
        ++backgrounds;
        TreeGrid::drawExpanderBackground(info, rect);
    }
    void drawExpander(GridCellRenderInfo& info, const wxRect& rect, bool expanded) override
    {
        ++expanders;
        TreeGrid::drawExpander(info, rect, expanded);
    }
    int backgrounds = 0;
    int expanders = 0;
};

// One column only, stacked on the tree proxy.
class OneColumnProxy : public kelm::ForwardingModelProxy
{
public:
    int columnCount(const ModelIndex& /*parent*/) const override { return 1; }
};

class TreeGridTest : public ::testing::Test
{
public:
    // Category "A" (row 0) holds p (row 1), which holds q; categories B.. follow collapsed.
    TreeGridTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Tree", wxPoint(80, 80), wxSize(500, 400)))
    {
        kelm::PropertyCategory* a = model.category(L"A", L"A");
        p = addTestProperty(model, L"p", a);
        q = addTestProperty(model, L"q", p);
        for (int i = 0; i < 4; ++i) {
            kelm::PropertyCategory* c = model.category(kelm::String::Format(L"C%d", i), L"C");
            c->setExpanded(false);
            for (int j = 0; j < childrenPerCategory; ++j)
                addTestProperty(model, kelm::String::Format(L"c%d_%d", i, j), c);
        }
        grid = new RecordingTreeGrid(frame.get());
        frame->Show();
        grid->SetClientSize(wxSize(300, 200));
        grid->setModel(&model);
        testsupport::runPendingEvents();
    }

    int rowOf(const kelm::String& name)
    {
        for (int row = 0; row < grid->rowAxis().count(); ++row) {
            if (model.propertyAt(grid->mapToRoot(grid->indexOf(row, 0)))->name() == name)
                return row;
        }
        return -1;
    }

    GridCellEvent press(int row, int column, wxPoint position)
    {
        GridCellEvent e;
        e.row = row;
        e.column = column;
        e.position = position;
        return e;
    }

    static constexpr int childrenPerCategory = 3;
    PropertyModel model;
    testgui::TestProperty* p = nullptr;
    testgui::TestProperty* q = nullptr;
    testgui::Owned<wxFrame> frame;
    RecordingTreeGrid* grid = nullptr;
};

TEST_F(TreeGridTest, DepthTwoRowIsIndentedInColumnZeroOnly)
{
    grid->expandByKey(grid->indexOf(rowOf(L"p"), 0), true);
    const int row = rowOf(L"q");
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->depth(grid->indexOf(row, 0)), 2);
    const TreeCellMetrics& m = grid->treeMetrics();
    const wxRect full = grid->AbstractGrid::cellRect(row, 0);
    EXPECT_EQ(grid->cellRect(row, 0).x - full.x, 2 * m.indent + m.expanderGap + m.glyph.x + m.contentGap - 1);
    EXPECT_EQ(grid->cellRect(row, 0).GetRight(), full.GetRight());
    EXPECT_EQ(grid->cellRect(row, 1), grid->AbstractGrid::cellRect(row, 1)) << "other columns are not indented";
}

TEST_F(TreeGridTest, NarrowCellGetsNoExpanderAndNoContentWidth)
{
    wxBitmap bitmap(400, 100);
    wxMemoryDC dc(bitmap);
    const int row = rowOf(L"p");   // has a child
    const auto draw = [&] {
        GridCellRenderInfo info(*grid, dc, grid->AbstractGrid::cellRect(row, 0), row, 0, 0);
        grid->drawCell(info);
        return info;
    };
    draw();
    EXPECT_EQ(grid->expanders, 1);
    EXPECT_EQ(grid->backgrounds, 1);

    grid->setColWidth(0, 8.0f);   // below one indentation step
    grid->expanders = grid->backgrounds = 0;
    const GridCellRenderInfo info = draw();
    EXPECT_EQ(grid->expanders, 0);
    EXPECT_EQ(grid->backgrounds, 0);
    EXPECT_EQ(info.cellRect.width, 0);
    EXPECT_EQ(grid->cellRect(row, 0).width, 0);
}

TEST_F(TreeGridTest, PressJustOutsideTheExpanderTogglesInColumnZeroOnly)
{
    std::vector<bool> changes;
    grid->expandedChanged.connect([&](const ModelIndex&, bool expanded) { changes.push_back(expanded); });
    const int row = rowOf(L"C0");
    const TreeCellGeometry g = grid->cellGeometry(row);
    const wxPoint spot(g.expander.x - 2, g.expander.y + g.expander.height / 2);
    GridCellEvent column1 = press(row, 1, wxPoint(grid->AbstractGrid::cellRect(row, 1).x + spot.x, spot.y));
    grid->onCellMouseDown(column1);
    EXPECT_FALSE(grid->isExpanded(grid->indexOf(row, 0)));
    GridCellEvent column0 = press(row, 0, spot);
    grid->onCellMouseDown(column0);
    EXPECT_TRUE(grid->isExpanded(grid->indexOf(row, 0)));
    EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(TreeGridTest, ExpandingScrollsChildrenIntoViewButKeepsTheRowAtTheTop)
{
    const int rowHeight = static_cast<int>(grid->rowAxis().defaultSize());
    grid->SetClientSize(wxSize(300, rowHeight * 5 + rowHeight / 2));
    testsupport::runPendingEvents();
    const int row = rowOf(L"C2");
    grid->toggleExpanded(grid->indexOf(row, 0));
    int first = 0, last = 0;
    grid->visibleRows(&first, &last);
    EXPECT_GE(last, row + childrenPerCategory) << "the last child shows";
    EXPECT_LE(first, row);

    // Many children: the row goes to the top, not past it.
    for (int j = 0; j < 20; ++j)
        addTestProperty(model, kelm::String::Format(L"more%d", j), model.findProperty(L"C3"));
    model.emitReset();
    testsupport::runPendingEvents();
    const int row3 = rowOf(L"C3");
    grid->toggleExpanded(grid->indexOf(row3, 0));
    grid->visibleRows(&first, &last);
    EXPECT_EQ(first, row3);
}

TEST_F(TreeGridTest, DoubleClickActivatesBeforeToggling)
{
    std::vector<std::string> order;
    grid->activated.connect([&](const ModelIndex&) { order.push_back("activated"); });
    grid->expandedChanged.connect([&](const ModelIndex&, bool e) { order.push_back(e ? "expanded" : "collapsed"); });
    const int row = rowOf(L"C1");
    GridCellEvent e = press(row, 1, grid->AbstractGrid::cellRect(row, 1).GetPosition());
    grid->onCellDoubleClick(e);
    EXPECT_EQ(order, (std::vector<std::string>{"activated", "expanded"}));
}

TEST_F(TreeGridTest, RightExpandsInOneColumnAndMovesTheCursorInTwo)
{
    const auto right = [&] {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_RIGHT;
        grid->onKeyDown(key);
    };
    const int row = rowOf(L"C0");
    grid->setSelection(ModelSelection(grid->indexOf(row, 0)));
    right();
    EXPECT_FALSE(grid->isExpanded(grid->indexOf(row, 0)));
    ASSERT_FALSE(grid->selection().isEmpty());
    EXPECT_EQ(grid->selection().at(0).column(), 1) << "the cursor moved";

    OneColumnProxy outer;
    grid->setViewModel(&outer);
    ASSERT_EQ(grid->colAxis().count(), 1);
    grid->setSelection(ModelSelection(grid->indexOf(row, 0)));
    right();
    EXPECT_TRUE(grid->isExpanded(grid->indexOf(row, 0)));
    grid->setViewModel(nullptr);
}

TEST_F(TreeGridTest, ModelDestroyedWhileBoundLeavesAnEmptyGrid)
{
    auto doomed = std::make_unique<PropertyModel>();
    kelm::PropertyCategory* c = doomed->category(L"X", L"X");
    addTestProperty(*doomed, L"x", c);
    grid->setModel(doomed.get());
    EXPECT_EQ(grid->rowAxis().count(), 2);
    doomed.reset();
    testsupport::runPendingEvents();
    GridCellEvent e = press(0, 0, wxPoint(5, 5));
    grid->onCellMouseDown(e);
    grid->onCellDoubleClick(e);
    wxBitmap bitmap(100, 100);
    wxMemoryDC dc(bitmap);
    GridCellRenderInfo info(*grid, dc, wxRect(0, 0, 100, 20), 0, 0, 0);
    grid->drawTreeDecorations(info);
    EXPECT_EQ(grid->expanders, 0);
}

} // namespace
