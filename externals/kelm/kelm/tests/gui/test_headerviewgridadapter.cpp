// The header view as a grid's column header: the panel around it, the model and widths it
// follows both ways, scrolling along with the cells, sorting through a proxy, its lifetime,
// and screenshots of a sorted grid.
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"

#include "data/kelm_variant.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_model.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_modelproxysort.h"
#include "test_drawnimage.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_headersupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using kelm::CloseEditorAction;
using kelm::GuardedPtr;
using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSortMode;
using kelm::RefCountedGuardedPtr;
using kelm::String;
using kelm::gui::wx::AbstractGrid;
using kelm::gui::wx::createGridHeaderPanel;
using kelm::gui::wx::GridHeader;
using kelm::gui::wx::HeaderView;
using kelm::gui::wx::HeaderViewGridAdapter;
using kelm::gui::wx::KelmWxHeaderItem;
using kelm::gui::wx::KelmWxHeaderSort;
using kelm::gui::wx::ModelEditorFactory;
using kelm::gui::wx::ModelEditorStyle;
using kelm::gui::wx::ModelGrid;

namespace {

// Rows of texts under column titles.
class TableModel : public Model
{
public:
    TableModel(std::vector<String> titles, std::vector<std::vector<String>> rows)
        : titles(std::move(titles)), rows(std::move(rows))
    {
    }

    using Model::rowCount;
    // The using line above keeps the base's other rowCount overloads visible. This override would
    // hide them otherwise, and displayText calls rowCount() without a parent.
    int rowCount(const ModelIndex& parent) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no rows below them.
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const ModelIndex& /*parent*/) const override { return static_cast<int>(titles.size()); }
    String columnTitle(int column, const ModelIndex& /*parent*/) const override
    {
        return column >= 0 && static_cast<std::size_t>(column) < titles.size() ? titles[column] : String();
    }
    String displayText(const ModelIndex& index, int /*role*/) const override
    {
        // The column is checked against the length of its own row, so a row with fewer texts than
        // there are titles gives empty cells.
        if (index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
            static_cast<std::size_t>(index.column()) >= rows[index.row()].size())
            return {};
        return rows[index.row()][index.column()];
    }

    std::vector<String> titles;
    std::vector<std::vector<String>> rows;
};

// The rows are in neither ascending nor descending order of column 0, so a sort in either
// direction visibly changes them.
TableModel channels()
{
    return TableModel({L"Channel", L"Value", L"Unit"}, {{L"Oil pressure", L"4.2", L"bar"},
                                                       {L"Engine speed", L"5200", L"rpm"},
                                                       {L"Throttle", L"38", L"%"},
                                                       {L"Coolant temperature", L"91", L"°C"},
                                                       {L"Battery", L"13.8", L"V"}});
}

// The least a grid needs to open an editor: a plain text control that reads nothing from the
// model.
class TextFactory : public ModelEditorFactory
{
public:
    bool editsRootModel() const override { return false; }
    wxWindow* createEditor(wxWindow* parent, Model&, const ModelIndex&, const ModelEditorStyle&,
                           kelm::ModelEditorHost*) override
    {
        // The parent window owns the control, so neither the factory nor the test deletes it.
        return new wxTextCtrl(parent, wxID_ANY);
    }
};

String itemText(const HeaderView& view, int index)
{
    KelmWxHeaderItem item;
    item.mask = KelmWxHeaderItem::MaskText;
    return view.GetItem(index, item) ? item.text : String(L"<none>");
}

int itemFormat(const HeaderView& view, int index)
{
    KelmWxHeaderItem item;
    item.mask = KelmWxHeaderItem::MaskFormat;
    // -1 marks a failed GetItem, so a missing item is not mistaken for one with a valid format.
    return view.GetItem(index, item) ? item.format : -1;
}

std::vector<int> itemWidths(const HeaderView& view)
{
    std::vector<int> widths;
    for (int i = 0; i < view.itemCount(); ++i)
        widths.push_back(view.GetItemWidth(i));
    return widths;
}

// The grid's widths are floats and the header's are whole pixels. Tests compare the two lists
// separately to see where a fraction is kept and where it is cut.
std::vector<float> columnWidths(AbstractGrid& grid)
{
    std::vector<float> widths;
    for (int i = 0; i < grid.colAxis().count(); ++i)
        widths.push_back(grid.colAxis().size(i));
    return widths;
}

// A shown model grid with a header view over the channel table.
class HeaderViewGridAdapterTest : public ::testing::Test
{
protected:
    // The grid gets its model before the header panel is made, so every test starts with a header
    // that took over a model already set. The client size of 400 by 200 is the base of the pixel
    // numbers in the tests.
    HeaderViewGridAdapterTest()
        : frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(60, 60), wxSize(600, 400)))
    {
        grid = new ModelGrid(frame.get());
        frame->Show();
        grid->SetClientSize(wxSize(400, 200));
        grid->setModel(&model);
        adapter = createGridHeaderPanel(*grid);
        // The view is a child window of the adapter's panel, so this plain pointer is good for as
        // long as the adapter lives.
        view = adapter->headerView();
        testsupport::runPendingEvents();
    }

    ~HeaderViewGridAdapterTest() override
    {
        // Takes the model away while grid, header and model are all still alive, and then lets
        // pending events run before the members go.
        if (grid != nullptr)
            grid->setModel(nullptr);
        testsupport::runPendingEvents();
    }

    // A press on column's right divider, moved by dx and released there, in the header's
    // own coordinates.
    void dragDivider(int dividerX, int dx)
    {
        testgui::sendMouse(view, wxEVT_LEFT_DOWN, dividerX, 5, true);
        // The drag goes by way of the halfway point, so the grid answers a width change in the
        // middle of the gesture. dragDivider(100, 40) presses at 100, moves to 120 and 140, and
        // releases at 140.
        testgui::sendMouse(view, wxEVT_MOTION, dividerX + dx / 2, 5, true);
        testgui::sendMouse(view, wxEVT_MOTION, dividerX + dx, 5, true);
        testgui::sendMouse(view, wxEVT_LEFT_UP, dividerX + dx, 5);
        testsupport::runPendingEvents();
    }

    // The model is declared first and so destroyed last, after the frame and the grid that
    // displays it.
    TableModel model = channels();
    testgui::Owned<wxFrame> frame;
    ModelGrid* grid = nullptr;
    RefCountedGuardedPtr<HeaderViewGridAdapter> adapter;
    HeaderView* view = nullptr;
};

TEST_F(HeaderViewGridAdapterTest, TheHeaderSitsInAPanelAboveASeparatorAndTheCells)
{
    kelm::gui::wx::HeaderViewGridAdapterPanel* const panel = adapter->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(grid->columnHeader(), adapter.get());
    EXPECT_EQ(adapter->window(), panel);
    EXPECT_EQ(panel->GetParent(), grid);
    EXPECT_EQ(view->GetParent(), panel);
    EXPECT_EQ(adapter->orientation(), wxHORIZONTAL);
    EXPECT_FALSE(panel->AcceptsFocus());
    EXPECT_FALSE(panel->AcceptsFocusFromKeyboard());
    panel->setFocusOverride(0);
    EXPECT_FALSE(panel->AcceptsFocus()) << "never, whatever the panel is told";

    // The strip is as tall as a header; the header view leaves the separator free under it.
    const int separator = kelm::gui::wx::dpiScale(panel, HeaderViewGridAdapter::SeparatorHeight);
    const wxSize strip = adapter->headerSize();
    EXPECT_EQ(strip, panel->GetSize());
    // The panel as a whole has the header's best height. The view gets that height less the
    // separator, so the separator is taken from the header and adds nothing to the strip.
    EXPECT_EQ(strip.y, view->GetBestSize().y);
    EXPECT_EQ(panel->GetRect(), wxRect(0, 0, 400, strip.y));
    EXPECT_EQ(view->GetRect(), wxRect(0, 0, 400, strip.y - separator));
    // The cells begin right below the strip and get what remains of the 200 pixels.
    EXPECT_EQ(grid->cellAreaRect(), wxRect(0, strip.y, 400, 200 - strip.y));
    // The view does not cover the separator, so the panel's own background shows there and gives
    // the line its colour.
    EXPECT_EQ(panel->GetBackgroundColour(), kelm::gui::wx::systemColour(wxSYS_COLOUR_BTNSHADOW));

    EXPECT_EQ(adapter->itemCount(), 3);
    EXPECT_EQ(itemText(*view, 0), L"Channel");
    EXPECT_EQ(itemText(*view, 2), L"Unit");
    EXPECT_EQ(itemWidths(*view), (std::vector<int>(3, static_cast<int>(grid->colAxis().defaultSize()))));
}

TEST_F(HeaderViewGridAdapterTest, AHeaderViewInASizerMovesIntoThePanelAtItsSize)
{
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(sizer);
    auto* const loose = new HeaderView(frame.get());
    sizer->Add(loose, 0, wxEXPAND);
    loose->SetSize(10, 10, 250, 26);
    // Constructed directly and not through createGridHeaderPanel, so the grid never takes this
    // adapter as its column header, and the pointer here is what keeps it alive.
    RefCountedGuardedPtr<HeaderViewGridAdapter> other(new HeaderViewGridAdapter(*grid, *loose));
    // The old sizer has to let go of the view. It would otherwise keep laying out a window that
    // now has a different parent.
    EXPECT_EQ(sizer->GetItemCount(), 0u);
    EXPECT_EQ(loose->GetParent(), other->panel());
    EXPECT_EQ(loose->GetContainingSizer(), other->panel()->GetSizer());
    // The panel takes over the size of 250 by 26 that the view had in the frame.
    EXPECT_EQ(other->headerSize(), wxSize(250, 26));
    const wxWeakRef<wxWindow> panel(other->panel());
    // Drops the last reference, which deletes the adapter. The weak reference to the panel becomes
    // null when the window is destroyed, so it can be tested afterwards.
    other.reset();
    EXPECT_FALSE(panel) << "the windows go with the adapter";
    EXPECT_EQ(grid->columnHeader(), adapter.get());
}

TEST_F(HeaderViewGridAdapterTest, ANewModelRetitlesTheSameHeader)
{
    // A width other than the default is set before the switch, so that the comparison further down
    // also covers a column that was resized.
    grid->setColWidth(1, 130);
    TableModel other({L"Name", L"Min", L"Max", L"Step"}, {{L"Rpm", L"0", L"9000", L"100"}});
    grid->setModel(&other);
    EXPECT_EQ(grid->columnHeader(), adapter.get());
    EXPECT_EQ(view->model(), &other);
    ASSERT_EQ(view->itemCount(), 4);
    EXPECT_EQ(itemText(*view, 0), L"Name");
    EXPECT_EQ(itemText(*view, 3), L"Step");
    // Every column, the one the new model adds too, is as wide as the grid has it.
    const std::vector<float> grown = columnWidths(*grid);
    ASSERT_EQ(grown.size(), 4u);
    // Building an int vector from the floats truncates each one, which is the rounding the header
    // uses.
    EXPECT_EQ(itemWidths(*view), std::vector<int>(grown.begin(), grown.end()));
    // Column 3 did not exist in the first model, so this shows that the width of an added column
    // is followed too.
    grid->setColWidth(3, 55);
    EXPECT_EQ(view->GetItemWidth(3), 55);

    grid->setModel(nullptr);
    EXPECT_EQ(view->model(), nullptr);
    EXPECT_EQ(view->itemCount(), 0);
    // The grid goes back to the fixture's model here, so it no longer refers to the local one when
    // the test ends.
    grid->setModel(&model);
    EXPECT_EQ(itemText(*view, 1), L"Value");
}

TEST_F(HeaderViewGridAdapterTest, DividerDragsGoThroughTheStretchRuleAndGridWidthsMoveTheDividers)
{
    grid->setStretchLastColumn(true);
    grid->setColWidth(0, 100);
    grid->setColWidth(1, 100);
    testsupport::runPendingEvents();
    // The grid is 400 wide and the first two columns take 200, so the stretched last column gets
    // the other 200.
    ASSERT_EQ(columnWidths(*grid), (std::vector<float>{100, 100, 200}));
    ASSERT_EQ(itemWidths(*view), (std::vector<int>{100, 100, 200}));

    // Column 0 wider: the last column gives up the difference.
    dragDivider(100, 40);
    // Column 0 grows by 40 to 140, and the last column shrinks to 400 - 140 - 100 = 160. Header
    // and grid must agree on both.
    EXPECT_EQ(columnWidths(*grid), (std::vector<float>{140, 100, 160}));
    EXPECT_EQ(itemWidths(*view), (std::vector<int>{140, 100, 160}));

    // The last column is the one that stretches: dragging it changes nothing.
    dragDivider(400, -50);
    testsupport::runPendingEvents();
    EXPECT_EQ(columnWidths(*grid), (std::vector<float>{140, 100, 160}));
    EXPECT_EQ(itemWidths(*view), (std::vector<int>{140, 100, 160}));

    // A width the grid sets moves the divider, and the stretched column's too.
    grid->setColWidth(1, 150);
    testsupport::runPendingEvents();
    // The last column is left with 400 - 140 - 150 = 110 although only column 1 was set, so the
    // header must hear of both changes.
    EXPECT_EQ(itemWidths(*view), (std::vector<int>{140, 150, 110}));
    EXPECT_EQ(columnWidths(*grid), (std::vector<float>{140, 150, 110}));
}

TEST_F(HeaderViewGridAdapterTest, WidthsAreTruncatedToWholePixels)
{
    // 80.7 becomes 80 and is not rounded up to 81.
    adapter->setUniformItemSize(80.7);
    EXPECT_EQ(itemWidths(*view), (std::vector<int>{80, 80, 80}));

    // Converting a NaN or a number too large for int has no defined result in C++, so such widths
    // need handling of their own: NaN and negative widths become 0, and 1e12 becomes the largest
    // int. Ordinary widths lose their fraction, so 120.99 becomes 120 and 0.4 becomes 0.
    struct Case
    {
        double width;
        int want;
    } cases[] = {
        {120.99, 120}, {0.4, 0}, {-3.0, 0}, {std::nan(""), 0}, {1e12, std::numeric_limits<int>::max()}, {75.0, 75},
    };
    for (const Case& c : cases) {
        adapter->setItemSize(2, static_cast<float>(c.width));
        EXPECT_EQ(view->GetItemWidth(2), c.want) << c.width;
    }
}

TEST(HeaderViewGridAdapterWidths, TheGridsFractionalWidthsAreShownTruncatedAndKept)
{
    // Columns that share the width hold fractions; the header reports every width it takes,
    // and the grid's own widths must not come back to it cut.
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(60, 60), wxSize(600, 400)));
    TableModel model = channels();
    auto* const grid = new kelm::gui::wx::ModelGridAuto(frame.get());
    frame->Show();
    grid->SetClientSize(wxSize(400, 200));
    grid->setModel(&model);
    const RefCountedGuardedPtr<HeaderViewGridAdapter> adapter = createGridHeaderPanel(*grid);
    testsupport::runPendingEvents();
    const std::vector<float> shared = columnWidths(*grid);
    ASSERT_EQ(shared.size(), 3u);
    // With whole widths a truncated copy would look the same as the original, and the test would
    // pass without checking anything.
    ASSERT_NE(shared[0], std::trunc(shared[0])) << "the test needs fractional widths";
    const std::vector<int> truncated(shared.begin(), shared.end());
    EXPECT_EQ(itemWidths(*adapter->headerView()), truncated);

    // Makes the header take and report widths that differ from the grid's. If the grid accepted
    // those reports as if a user had dragged, it would lose its fractions, and the comparison
    // after the new layout would fail.
    adapter->setUniformItemSize(80.7);
    grid->relayoutAll();
    testsupport::runPendingEvents();
    EXPECT_EQ(columnWidths(*grid), shared);
    // The model is declared after the frame and so destroyed before it; the grid has to let go of
    // it first.
    grid->setModel(nullptr);
}

// The header in the dark theme, whose items draw their dividers in the button shadow colour,
// made distinct here.
class ScrolledHeaderTest : public HeaderViewGridAdapterTest
{
protected:
    // The body runs after the base fixture has built the header and after the two scoped members
    // have set colours and theme, so the divider colour is laid over theirs.
    ScrolledHeaderTest() { kelm::gui::wx::setSystemColourOverride(wxSYS_COLOUR_BTNSHADOW, Divider); }

    // The x of every divider the panel draws in its first 380 pixels (the frame may
    // widen the grid later), once it shows want or the time is up.
    std::vector<int> dividersOnScreen(const std::vector<int>& want)
    {
        std::vector<int> seen;
        // Painting may need several rounds of the event loop, so the check is repeated until the
        // wanted positions show or the time runs out.
        testsupport::runEventLoopUntil([&] {
            // Paints what is still pending, so that the image below is not from before the last
            // scroll.
            view->Update();
            const wxImage image = testgui::drawnImage(adapter->panel());
            // Each round starts from an empty list. An image that is not valid leaves it empty and
            // counts as no match yet.
            seen.clear();
            // Looks along one row of pixels, y = 5, which crosses the header items above the
            // separator.
            for (int x = 0; image.IsOk() && x < std::min(image.GetWidth(), 380); ++x)
                if (image.GetRed(x, 5) == Divider.red && image.GetGreen(x, 5) == Divider.green &&
                    image.GetBlue(x, 5) == Divider.blue)
                    seen.push_back(x);
            return seen == want;
        });
        // Returns what was last seen even when it is not the wanted list, so a failed check prints
        // the real positions.
        return seen;
    }

    void scrollGridTo(int x)
    {
        grid->scrollToPoint(wxPoint(x, 0));
        testsupport::runPendingEvents();
    }

    // The pixels are compared exactly, so this has to be a colour that nothing else in the header
    // draws.
    static constexpr kelm::gui::wx::Rgba Divider{250, 0, 120, 255};
    const testgui::ScopedDesktopColours colours{true};
    const testgui::ScopedTheme dark{1};
};

TEST_F(ScrolledHeaderTest, ScrollingTheGridShiftsTheHeaderByThePixels)
{
    // Wider than the frame the grid may grow to: the cells scroll at every grid size.
    for (int c = 0; c < 3; ++c)
        grid->setColWidth(c, 300);
    // The scroll position moves in steps of 10 pixels, so the tests scroll to multiples of 10.
    grid->SetScrollRate(10, 10);
    testsupport::runPendingEvents();
    // Column 0 covers pixels 0 to 299 and draws its divider in the last one. The next divider, at
    // 599, lies beyond the 380 pixels looked at.
    ASSERT_EQ(dividersOnScreen({299}), std::vector<int>{299});

    scrollGridTo(30);
    int x = 0;
    grid->scrollOffset(&x, nullptr);
    ASSERT_EQ(x, 30);
    // The offset is the grid's scroll position with its sign reversed: the items are drawn 30
    // pixels further left.
    EXPECT_EQ(view->horizontalOffset(), -30);
    EXPECT_EQ(view->GetPosition(), wxPoint(0, 0)) << "the window stays; its items move";
    EXPECT_EQ(view->GetSize().x, adapter->panel()->GetClientSize().x);
    EXPECT_EQ(dividersOnScreen({269}), std::vector<int>{269}) << "30 pixels to the left";
    // Hit tests have to include the shift. Position 268 is 298 in the unscrolled header and
    // belongs to column 0, while 270 is 300 and belongs to column 1.
    EXPECT_EQ(view->HitTest(wxPoint(268, 5)), 0);
    EXPECT_EQ(view->HitTest(wxPoint(270, 5)), 1);

    // A new layout of the panel keeps the shift.
    grid->SetClientSize(wxSize(380, 200));
    testsupport::runPendingEvents();
    EXPECT_EQ(view->horizontalOffset(), -30);
    // The view still reaches the panel's right edge. Had the window been moved instead of its
    // items, a gap of 30 pixels would open there.
    EXPECT_EQ(view->GetRect().GetRight(), adapter->panel()->GetClientSize().x - 1);

    // Column 0's divider shows 270 pixels from the panel's left: a drag there resizes it.
    dragDivider(270, 20);
    // The drag adds its 20 pixels to the full width of 300, not to the 270 that are visible.
    EXPECT_EQ(grid->colAxis().size(0), 320.0f);
    EXPECT_EQ(view->GetItemWidth(0), 320);

    scrollGridTo(0);
    EXPECT_EQ(view->horizontalOffset(), 0);
    EXPECT_EQ(view->GetRect().x, 0);
    EXPECT_EQ(view->GetSize().x, adapter->panel()->GetClientSize().x);
    EXPECT_EQ(dividersOnScreen({319}), std::vector<int>{319});
}

// Far beyond the size a toolkit window or drawing surface may have (32767 pixels): the
// header still shows the columns under the cells, and the window still draws.
TEST_F(ScrolledHeaderTest, AGridScrolledFarShowsTheHeaderOfTheColumnsInView)
{
    // The columns add up to 102200 pixels. The wide last column leaves enough room on the right
    // for the grid to scroll as far as 100000.
    grid->setColWidth(0, 100000);
    grid->setColWidth(1, 200);
    grid->setColWidth(2, 2000);
    grid->SetScrollRate(10, 10);
    testsupport::runPendingEvents();
    scrollGridTo(100000);
    int x = 0;
    grid->scrollOffset(&x, nullptr);
    ASSERT_EQ(x, 100000);
    EXPECT_EQ(view->horizontalOffset(), -100000);
    // Column 1 starts exactly at the left edge after the scroll, so the divider of its 200 pixels
    // is drawn at 199.
    EXPECT_EQ(dividersOnScreen({199}), std::vector<int>{199});
    EXPECT_EQ(view->HitTest(wxPoint(100, 5)), 1);
    dragDivider(199, 11);
    // The new width is 200 + 11. At this distance the drag still has to work out widths from the
    // shifted item positions.
    EXPECT_EQ(grid->colAxis().size(1), 211.0f);
}

TEST_F(HeaderViewGridAdapterTest, AlignmentChangesOnlyTheTextFormat)
{
    // The sort indicator and an unusual width are set first, so that the loop can show that a new
    // alignment leaves both alone.
    view->setSortIndicator(1, KelmWxHeaderSort::Descending);
    grid->setColWidth(1, 123);
    // The low two bits decide the format: 0 is left, 1 centre and 2 right. Centre wins when both
    // are set, as in 3. The values 4 and 6 show that the next bit has no effect on the title: 4
    // gives left like 0, and 6 gives right like 2.
    struct Case
    {
        int alignment;
        int format;
    } cases[] = {
        {0, KelmWxHeaderItem::FormatLeft},   {1, KelmWxHeaderItem::FormatCentre}, {2, KelmWxHeaderItem::FormatRight},
        {3, KelmWxHeaderItem::FormatCentre}, {4, KelmWxHeaderItem::FormatLeft},   {6, KelmWxHeaderItem::FormatRight},
    };
    for (const Case& c : cases) {
        grid->setColumnAlignment(c.alignment, 1);
        EXPECT_EQ(itemFormat(*view, 1), c.format) << c.alignment;
        EXPECT_EQ(itemText(*view, 1), L"Value");
        EXPECT_EQ(view->GetItemWidth(1), 123);
        EXPECT_EQ(view->GetSortIndicator(1), KelmWxHeaderSort::Descending) << c.alignment;
    }
    adapter->setItemAlignment(7, 1);   // no such column: nothing to change
    EXPECT_EQ(view->itemCount(), 3);
}

// The base fixture with a sort proxy between the table and the grid. The adapter was made for the
// plain model, so these tests also run with a header that has changed models.
class HeaderViewSortTest : public HeaderViewGridAdapterTest
{
protected:
    HeaderViewSortTest()
    {
        sort.setSourceModel(&model);
        grid->setModel(&sort);
    }
    ~HeaderViewSortTest() override
    {
        // The proxy is a member of this class and is destroyed before the base destructor runs, so
        // the grid has to give it up here; the base's own setModel(nullptr) would come too late.
        grid->setModel(nullptr);
        // A test may have set a factory that was local to its body, so the grid's pointer to it is
        // cleared as well.
        grid->setEditorFactory(nullptr);
    }

    std::vector<String> column0()
    {
        std::vector<String> texts;
        // Reads through the proxy, so the texts come in sorted order; the source model keeps its
        // own.
        for (int row = 0; row < sort.rowCount(); ++row)
            texts.push_back(sort.displayText(sort.index(row, 0, ModelIndex()), 0));
        return texts;
    }

    kelm::ModelProxySort sort;
};

TEST_F(HeaderViewSortTest, ASortRequestSortsTheProxyThenClosesTheEditor)
{
    // Setting the proxy also turns sorting on in the view, so a caller need not call
    // enableSorting.
    EXPECT_EQ(adapter->setSortProxy(sort), view);
    EXPECT_TRUE(view->sortingEnabled());

    TextFactory factory;
    grid->setEditorFactory(&factory);
    const wxWeakRef<wxWindow> editor(grid->beginEdit(2, 0, 0));
    ASSERT_TRUE(editor);
    std::vector<std::pair<CloseEditorAction, ModelSortMode>> closings;
    // Records the proxy's sort mode at the moment the editor closes. An entry with None would mean
    // that the editor closed before the sort.
    grid->editorClosing.connect([&](wxWindow*, CloseEditorAction action, bool&, bool&) {
        closings.emplace_back(action, sort.sortMode());
    });

    testgui::leftClick(view, 40, 40);
    EXPECT_EQ(sort.sortColumn(), 0);
    EXPECT_EQ(sort.sortMode(), ModelSortMode::Ascending);
    EXPECT_EQ(column0(), (std::vector<String>{L"Battery", L"Coolant temperature", L"Engine speed", L"Oil pressure",
                                              L"Throttle"}));
    EXPECT_FALSE(grid->editor());
    // One entry means that the editor closed once, and Commit that its text was to be kept and not
    // dropped.
    EXPECT_EQ(closings, (std::vector<std::pair<CloseEditorAction, ModelSortMode>>{
                            {CloseEditorAction::Commit, ModelSortMode::Ascending}}))
        << "the proxy is sorted before the editor closes";
    EXPECT_EQ(view->GetSortIndicator(0), KelmWxHeaderSort::Ascending);

    // The second click on the same column goes on in the indicator's cycle from ascending to
    // descending, which puts the last name in the alphabet on top.
    testgui::leftClick(view, 40, 40);
    EXPECT_EQ(sort.sortMode(), ModelSortMode::Descending);
    EXPECT_EQ(column0().front(), L"Throttle");
}

TEST_F(HeaderViewSortTest, TheIndicatorStartsFromTheProxysState)
{
    struct Case
    {
        int column;
        ModelSortMode mode;
        KelmWxHeaderSort want;
    } cases[] = {
        {1, ModelSortMode::Descending, KelmWxHeaderSort::Descending},
        {2, ModelSortMode::Ascending, KelmWxHeaderSort::Ascending},
        {0, ModelSortMode::None, KelmWxHeaderSort::None},
        {1, static_cast<ModelSortMode>(7), KelmWxHeaderSort::None},
    };
    for (const Case& c : cases) {
        // The proxy lives for one pass of the loop, so each later setSortProxy call replaces a
        // proxy that has already been destroyed.
        kelm::ModelProxySort proxy;
        proxy.setSourceModel(&model);
        proxy.setSort(c.column, c.mode);
        // Clears the indicator of the case before, so that what is checked below can come from
        // setSortProxy alone. The -1 stands for no column.
        view->SetSortColumn(-1, KelmWxHeaderSort::None);
        adapter->setSortProxy(proxy);
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(view->GetSortIndicator(column), column == c.column ? c.want : KelmWxHeaderSort::None)
                << c.column << " " << static_cast<int>(c.mode);
    }
    // Every proxy above is gone; the one set now is the only one that hears the header.
    adapter->setSortProxy(sort);
    // Computed from the actual widths, so the click lands in column 1 whatever the grid's default
    // width is.
    const int middleOfColumn1 = view->GetItemWidth(0) + view->GetItemWidth(1) / 2;
    testgui::leftClick(view, middleOfColumn1, middleOfColumn1);
    EXPECT_EQ(sort.sortColumn(), 1);
}

TEST(HeaderViewGridAdapterLifetime, TheGridKeepsTheAdapterUntilItIsDestroyed)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(60, 60), wxSize(500, 300)));
    TableModel model = channels();
    auto* const grid = new ModelGrid(frame.get());
    frame->Show();
    grid->setModel(&model);
    GuardedPtr<HeaderViewGridAdapter> watched;
    {
        // The inner block ends the life of the returned pointer, after which the grid's own
        // reference is the one that keeps the adapter alive.
        const RefCountedGuardedPtr<HeaderViewGridAdapter> adapter = createGridHeaderPanel(*grid);
        watched = adapter.guarded();
    }
    ASSERT_TRUE(watched) << "the returned pointer may be dropped";
    EXPECT_EQ(grid->columnHeader(), watched.get());
    const wxWeakRef<wxWindow> panel(watched->panel());
    grid->setModel(nullptr);
    // Destroy deletes a child window at once, so the adapter and its panel can be checked on the
    // next lines without running events.
    grid->Destroy();
    EXPECT_FALSE(watched);
    EXPECT_FALSE(panel);
}

TEST(HeaderViewGridAdapterLifetime, ADeletedAdapterTakesItsPanelFromTheGrid)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(60, 60), wxSize(500, 300)));
    auto* const grid = new ModelGrid(frame.get());
    frame->Show();
    grid->SetClientSize(wxSize(300, 150));
    // The counted pointer is a temporary and is gone after this statement. The plain pointer stays
    // valid because the grid holds the adapter.
    HeaderViewGridAdapter* const adapter = createGridHeaderPanel(*grid).get();
    ASSERT_GT(grid->cellAreaRect().y, 0);
    const wxWeakRef<wxWindow> panel(adapter->panel());
    // Deletes the adapter while the grid still refers to it. The grid has to end up with no column
    // header and not with a pointer to freed memory.
    delete adapter;
    EXPECT_FALSE(panel);
    EXPECT_EQ(grid->columnHeader(), nullptr);
    grid->relayoutAll();
    // Without a header the cells get the whole client area of 300 by 150 back, starting at y = 0.
    EXPECT_EQ(grid->cellAreaRect(), wxRect(0, 0, 300, 150));
}

// The grid owns the header it shows: a replaced one goes at once with its panel, also while its
// creator still holds the pointer it was given.
TEST(HeaderViewGridAdapterLifetime, AReplacedAdapterGoesWithItsPanel)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(60, 60), wxSize(500, 300)));
    TableModel model = channels();
    auto* const grid = new ModelGrid(frame.get());
    frame->Show();
    grid->setModel(&model);
    const RefCountedGuardedPtr<HeaderViewGridAdapter> first = createGridHeaderPanel(*grid);
    const GuardedPtr<HeaderViewGridAdapter> watched = first.guarded();
    const wxWeakRef<wxWindow> panel(first->panel());
    // Giving the grid a second header deletes the first one, although the pointer above still
    // counts a reference. Code that keeps such a pointer has to expect it to become empty once the
    // grid takes another header.
    const RefCountedGuardedPtr<HeaderViewGridAdapter> second = createGridHeaderPanel(*grid);
    EXPECT_FALSE(watched);
    EXPECT_FALSE(panel);
    EXPECT_EQ(grid->columnHeader(), second.get());
    grid->setModel(nullptr);
}

void shootSortedGrid(bool dark)
{
    // Colours and theme are set before any window is created, so that the frame, the grid and the
    // header all start with them.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Header view", wxPoint(60, 60), wxSize(460, 220)));
    TableModel model = channels();
    kelm::ModelProxySort sort;
    sort.setSourceModel(&model);
    // Sorted before the proxy reaches the adapter, so the indicator in the picture comes from the
    // proxy's state and not from a click.
    sort.setSort(0, ModelSortMode::Descending);
    auto* const grid = new ModelGrid(frame.get());
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 8);
    frame->SetSizer(sizer);
    grid->setGridLineWidth(1);
    grid->setAlternateRows(true);
    grid->setModel(&sort);
    const RefCountedGuardedPtr<HeaderViewGridAdapter> adapter = createGridHeaderPanel(*grid);
    adapter->setSortProxy(sort);
    // The first two columns have fixed widths, and the stretched last column takes whatever the
    // frame leaves.
    grid->setColWidth(0, 180);
    grid->setColWidth(1, 90);
    grid->setColumnAlignment(2, 1);   // the values right-aligned, the title too
    grid->setStretchLastColumn(true);
    frame->Show();
    // A failed ASSERT returns from this helper, which is why the helper returns void. The wait is
    // needed because a window that is not yet on the screen gives no useful picture.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    frame->Layout();
    testsupport::runPendingEvents();
    grid->Refresh();
    testsupport::runPendingEvents();
    EXPECT_EQ(adapter->headerView()->GetSortIndicator(0), KelmWxHeaderSort::Descending);
    // saveScreenshot returns an empty result when it could not save, so a missing picture fails
    // the test.
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("headerviewgrid_") + (dark ? "dark" : "light"))
                     .empty());
    // The proxy and the model are declared after the frame and are destroyed before it, so the
    // grid is taken off them while they still exist.
    grid->setModel(nullptr);
}

TEST(HeaderViewGridAdapterScreenshots, SortedGridLight)
{
    shootSortedGrid(false);
}

TEST(HeaderViewGridAdapterScreenshots, SortedGridDark)
{
    shootSortedGrid(true);
}

} // namespace
