// Layouts written as one expression: gaps given by the enclosing level, proportions, flags
// and borders, the uncentred variants, null windows, the window's own sizer, spacers of
// each shape, the spacer builder and the right-aligned row; grids of rows and columns with
// their growable tracks, the page root, and the rule that a description is built once.

#include "gui/layout/kelm_gui_wx_layout.h"

#include "test_gui_app.h"

#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/app/kelm_gui_wx_metrics.h"

#include "base/kelm_exception.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Describes layouts with boxes, grids, rows and the spacer builder, installs most of them on a
// panel and reads back window positions or the flags, borders and gaps of the resulting wx sizers.
// Pointers handed in for boxes and items are read after the description is installed, and the
// described box is then item 0 of an outer sizer on the panel. Gaps are extra spacer items inside
// a BoxSizer, so tests that look at the remaining items first filter with isGapSpacer. Tests that
// compare positions call layOut() first.
class LayoutTest : public testing::Test
{
protected:
    // A child of the frame's panel with a fixed minimum size.
    wxWindow* block(int width, int height)
    {
        // The panel is the parent and owns the window. It has to be this panel, because a sizer
        // places children of the window it is installed on.
        auto* const window = new wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(width, height));
        // Sizers start from a window's minimum size, so fixing it makes the expected pixel
        // positions predictable.
        window->SetMinSize(wxSize(width, height));
        return window;
    }

    // The explicit Layout() places the children even if the panel already has the requested size.
    // At the default width of 300 the last pixel column is 299, the right edge several tests
    // expect.
    void layOut(const wxSize& size = wxSize(300, 200))
    {
        panel->SetSize(size);
        panel->Layout();
    }

    // Declared before panel, whose initializer uses the frame: members are initialized in this
    // order.
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"layout")};
    wxPanel* panel = new wxPanel(frame.get());
};

TEST_F(LayoutTest, GapsComeFromTheBoxOrTheEnclosingLevel)
{
    // A box gap of -1 means none of its own, so the gap given to setOnWindow applies. 0 is a real
    // gap and wins over the given 8.
    const struct
    {
        const char* what;
        int boxGap;
        int givenGap;
        int expected;
    } cases[] = {
        {"taken from the evaluation", -1, 8, 8},
        {"edge to edge", 0, 8, 0},
        {"own gap wins", 3, 8, 3},
        {"none given", -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* const a = block(20, 10);
        wxWindow* const b = block(30, 10);
        wxWindow* const d = block(10, 10);
        Layout::setOnWindow(panel, LayoutBox(wxHORIZONTAL, c.boxGap).add(a).add(b).add(d), c.givenGap);
        layOut();
        // GetRight() is the last pixel inside the rectangle, hence the - 1. With a gap of 8, a
        // covers x 0 ... 19 and b starts at 28: 28 - 19 - 1 = 8.
        EXPECT_EQ(b->GetPosition().x - a->GetRect().GetRight() - 1, c.expected);
        EXPECT_EQ(d->GetPosition().x - b->GetRect().GetRight() - 1, c.expected);
        // The blocks are children of the shared panel, so they are removed before the next case
        // adds its own.
        a->Destroy();
        b->Destroy();
        d->Destroy();
    }
}

TEST_F(LayoutTest, NestedBoxesTakeTheGapOfTheBoxAroundThem)
{
    wxWindow* const a = block(20, 10);
    wxWindow* const b = block(20, 10);
    wxWindow* const c = block(20, 10);
    wxWindow* const d = block(20, 10);
    // The outer box has its own gap 6, so the given 8 is used nowhere. The first row has none and
    // inherits 6, not 8; the second keeps its 1.
    Layout::setOnWindow(panel,
                        LayoutBox(wxVERTICAL, 6)
                            .add(LayoutBox(wxHORIZONTAL).add(a).add(b))
                            .add(LayoutBox(wxHORIZONTAL, 1).add(c).add(d)),
                        8);
    layOut();
    EXPECT_EQ(b->GetPosition().x - a->GetRect().GetRight() - 1, 6);
    EXPECT_EQ(d->GetPosition().x - c->GetRect().GetRight() - 1, 1);
    // The vertical gap between the rows: a ends at y 9 and c starts at 16, which leaves 6 pixels.
    EXPECT_EQ(c->GetPosition().y - a->GetRect().GetBottom() - 1, 6);
}

TEST_F(LayoutTest, ItemsKeepProportionFlagsAndBorderAndUncentredClearsVerticalCentring)
{
    wxWindow* const a = block(20, 10);
    wxWindow* const b = block(20, 10);
    wxSizerItem* itemA = nullptr;
    wxSizerItem* itemB = nullptr;
    // Centring is kept where it is valid (a row) and cleared where wxEXPAND would fight it.
    Layout::setOnWindow(panel, LayoutBox(wxVERTICAL)
                                   .add(LayoutBox(wxHORIZONTAL).add(a, 2, wxALIGN_CENTRE_VERTICAL | wxLEFT, 7, &itemA))
                                   .addUncentred(b, 1, wxEXPAND | wxALIGN_CENTRE_VERTICAL | wxTOP, 4, &itemB));
    ASSERT_NE(itemA, nullptr);
    ASSERT_NE(itemB, nullptr);
    EXPECT_EQ(itemA->GetProportion(), 2);
    EXPECT_EQ(itemA->GetBorder(), 7);
    // Compared whole, so a flag added or lost on the plain entry would show.
    EXPECT_EQ(itemA->GetFlag(), wxALIGN_CENTRE_VERTICAL | wxLEFT);
    EXPECT_EQ(itemB->GetProportion(), 1);
    EXPECT_EQ(itemB->GetBorder(), 4);
    // Masked, because only the centring bit has to go; the next check makes sure that wxEXPAND and
    // wxTOP survive.
    EXPECT_EQ(itemB->GetFlag() & wxALIGN_CENTRE_VERTICAL, 0);
    EXPECT_EQ(itemB->GetFlag() & (wxEXPAND | wxTOP), wxEXPAND | wxTOP);
    EXPECT_EQ(itemB->GetWindow(), b);
}

TEST_F(LayoutTest, NullWindowsAppendNothing)
{
    wxSizer* box = nullptr;
    wxWindow* const a = block(20, 10);
    // The casts pick an overload: add() takes windows as well as sizers, and a bare nullptr would
    // fit both.
    Layout::setOnWindow(panel, LayoutBox(wxHORIZONTAL, 5, &box).add(static_cast<wxWindow*>(nullptr)).add(a).add(static_cast<wxWindow*>(nullptr)));
    ASSERT_NE(box, nullptr);
    // The count includes gap spacers, so 1 also shows that the null entries leave no gap of 5
    // beside the window.
    EXPECT_EQ(box->GetItemCount(), 1u);
    // The typed zero selects lookup by index; a literal 0 could also be read as a null window or
    // sizer pointer.
    EXPECT_EQ(box->GetItem(std::size_t{0})->GetWindow(), a);
}

TEST_F(LayoutTest, SetOnWindowReplacesTheSizerAndSetsSizeHints)
{
    // An ordinary sizer goes in first so that there is one to replace.
    panel->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    wxSizer* const old = panel->GetSizer();
    wxSizer* box = nullptr;
    Layout::setOnWindow(panel, LayoutBox(wxHORIZONTAL, 0, &box).add(block(40, 30)));
    wxSizer* const installed = panel->GetSizer();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed, old);
    ASSERT_EQ(installed->GetItemCount(), 1u);
    wxSizerItem* const item = installed->GetItem(std::size_t{0});
    EXPECT_EQ(item->GetSizer(), box);
    EXPECT_EQ(item->GetProportion(), 1);
    EXPECT_EQ(item->GetFlag(), wxEXPAND);
    EXPECT_NE(dynamic_cast<BoxSizer*>(box), nullptr);
    // The minimum size comes from the content, here the one 40 x 30 block, without a layout pass.
    EXPECT_EQ(panel->GetMinSize(), wxSize(40, 30));

    // The bordered form: wxEXPAND | wxALL with the border round the box.
    Layout::setOnWindow(panel, 6, LayoutBox(wxHORIZONTAL, 0, &box).add(block(40, 30)));
    wxSizerItem* const bordered = panel->GetSizer()->GetItem(std::size_t{0});
    EXPECT_EQ(bordered->GetFlag(), wxEXPAND | wxALL);
    EXPECT_EQ(bordered->GetBorder(), 6);
    // The border counts on both sides: 40 + 2 * 6 = 52 and 30 + 2 * 6 = 42. The block of the first
    // layout is still a child of the panel but no longer in its sizer, so it adds nothing.
    EXPECT_EQ(panel->GetMinSize(), wxSize(52, 42));
}

TEST_F(LayoutTest, SpacerShapesAndStretch)
{
    wxSizer* box = nullptr;
    wxWindow* const right = block(10, 10);
    Layout::setOnWindow(panel,
                        LayoutBox(wxHORIZONTAL, 0, &box).space(7).spaceAcross(9).spaceDown(11).stretch().add(right));
    std::vector<wxSizerItem*> items;
    for (wxSizerItem* item : box->GetChildren())
        if (!dynamic_cast<BoxSizer*>(box)->isGapSpacer(item))
            items.push_back(item);
    // Four spacers and the window; the stretch is a spacer too, of size 0 with proportion 1.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->GetSpacer(), wxSize(7, 7));
    EXPECT_EQ(items[1]->GetSpacer(), wxSize(9, 1));
    EXPECT_EQ(items[2]->GetSpacer(), wxSize(1, 11));
    EXPECT_EQ(items[3]->GetSpacer(), wxSize(0, 0));
    EXPECT_EQ(items[3]->GetProportion(), 1);
    layOut(wxSize(300, 50));
    // The fixed widths are 7 + 9 + 1 + 10 = 27, so the stretch gets 273 of the 300 pixels and the
    // window covers 290 ... 299.
    EXPECT_EQ(right->GetRect().GetRight(), 299);   // the stretch takes the free space
}

TEST_F(LayoutTest, SizerBuilderAppendsSquareSpacersToOneBox)
{
    SizerBuilder builder;
    wxSizer* const first = builder.addItem(4, 10, 1, wxEXPAND, 2);
    // The box exists since the first call, so the gap 99 has no effect and the same sizer comes
    // back.
    wxSizer* const second = builder.addItem(99, 5);
    EXPECT_EQ(first, second);
    auto* const box = dynamic_cast<BoxSizer*>(first);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->gap(), 4);   // the gap given on first use
    EXPECT_EQ(box->GetOrientation(), wxHORIZONTAL);
    // Ownership moves to owned, while box goes on pointing at the same sizer and may be used as
    // long as owned lives.
    std::unique_ptr<wxSizer> owned = builder.release();
    std::vector<wxSize> spacers;
    for (wxSizerItem* item : owned->GetChildren())
        if (!box->isGapSpacer(item))
            spacers.push_back(item->GetSpacer());
    EXPECT_EQ(spacers, (std::vector<wxSize>{{10, 10}, {5, 5}}));
    // A gap given to the constructor wins over the one in the first addItem call, 2 over 9.
    SizerBuilder ownGap(2);
    EXPECT_EQ(dynamic_cast<BoxSizer*>(ownGap.addItem(9, 1))->gap(), 2);
}

TEST_F(LayoutTest, MakeRowPutsItsWindowsAtTheRightEnd)
{
    wxWindow* const b = block(30, 20);
    Layout::setOnWindow(panel, MakeRow(nullptr, b));
    layOut();
    wxSizer* const row = panel->GetSizer()->GetItem(std::size_t{0})->GetSizer();
    // Only windows are counted, since the row may hold spacers as well; the null first argument
    // must add no window.
    std::size_t windows = 0;
    for (wxSizerItem* item : row->GetChildren())
        windows += item->IsWindow() ? 1 : 0;
    EXPECT_EQ(windows, 1u);
    EXPECT_EQ(b->GetRect().GetRight(), 299);

    wxWindow* const a = block(40, 20);
    wxWindow* const c = block(30, 20);
    Layout::setOnWindow(panel, MakeRow(a, c));
    layOut();
    EXPECT_EQ(c->GetRect().GetRight(), 299);
    EXPECT_EQ(c->GetPosition().x - a->GetRect().GetRight() - 1, standardPadding());
    EXPECT_EQ(dynamic_cast<BoxSizer*>(panel->GetSizer()->GetItem(std::size_t{0})->GetSizer())->gap(), standardPadding());
}

// The items of box that are not the gap spacers between them.
std::vector<wxSizerItem*> ownItems(wxSizer* box)
{
    // box must be a BoxSizer, because the result of the cast is used without a check.
    std::vector<wxSizerItem*> items;
    for (wxSizerItem* item : box->GetChildren())
        if (!dynamic_cast<BoxSizer*>(box)->isGapSpacer(item))
            items.push_back(item);
    return items;
}

TEST_F(LayoutTest, NullEntriesHandNullToTheirOutPointersAndZeroSpacersStillCount)
{
    wxSizer* box = nullptr;
    // A non-null marker that is never dereferenced: the null found below can then only have been
    // written by the layout code.
    wxSizerItem* nullWindow = reinterpret_cast<wxSizerItem*>(1);
    wxSizerItem* nullSizer = reinterpret_cast<wxSizerItem*>(1);
    wxSizerItem* window = nullptr;
    wxWindow* const a = block(20, 10);
    Layout::setOnWindow(panel, LayoutBox(wxVERTICAL, 0, &box)
                                   .add(static_cast<wxWindow*>(nullptr), 0, 0, 0, &nullWindow)
                                   .add(static_cast<wxSizer*>(nullptr), 0, 0, 0, &nullSizer)
                                   .space(0)
                                   .add(a, 0, 0, 0, &window));
    EXPECT_EQ(nullWindow, nullptr);
    EXPECT_EQ(nullSizer, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWindow(), a);
    const std::vector<wxSizerItem*> items = ownItems(box);
    ASSERT_EQ(items.size(), 2u);   // the spacer of size 0, then the window
    EXPECT_TRUE(items[0]->IsSpacer());
    EXPECT_EQ(items[0]->GetSpacer(), wxSize(0, 0));
    EXPECT_EQ(items[1], window);
}

TEST_F(LayoutTest, UncentredEntriesOfEveryKindDropVerticalCentring)
{
    wxSizer* box = nullptr;
    wxSizerItem* items[5] = {};
    // A plain wx sizer, to cover the entry kind that takes a ready-made sizer next to windows,
    // boxes and grids.
    auto* const nestedSizer = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxTOP | wxALIGN_CENTRE_VERTICAL;
    // The box is horizontal, where vertical centring is valid, so the flag goes because of the
    // method called and not because of the direction.
    LayoutBox layout(wxHORIZONTAL, 0, &box);
    layout.addUncentred(block(5, 5), 0, flags, 0, &items[0])
        .addUncentred(static_cast<wxSizer*>(nestedSizer), 0, flags, 0, &items[1])
        .addUncentred(LayoutBox(wxHORIZONTAL).add(block(5, 5)), 0, flags, 0, &items[2])
        .addUncentred(LayoutGrid(1, 1).add(block(5, 5)), 0, flags, 0, &items[3])
        .add(block(5, 5), 0, flags, 0, &items[4]);
    layout.spaceUncentred(3, 0, flags);
    Layout::setOnWindow(panel, layout);
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(items[k], nullptr) << k;
        EXPECT_EQ(items[k]->GetFlag(), wxTOP) << k;
    }
    EXPECT_EQ(items[4]->GetFlag(), flags);   // the plain kind keeps its flags
    const std::vector<wxSizerItem*> all = ownItems(box);
    // Four uncentred entries, the plain one and the spacer added last.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_TRUE(all.back()->IsSpacer());
    EXPECT_EQ(all.back()->GetFlag(), wxTOP);
}

TEST_F(LayoutTest, GridsTakeTheGivenGapGrowAfterFillingAndSkipMinusOne)
{
    // -1 stands for "not given": as a gap it lets the 7 from setOnWindow through, as a growable
    // index it makes no track grow.
    struct Case
    {
        const char* what;
        int rowGap, columnGap;
        int growColumn, growRow;
        int wantRowGap, wantColumnGap;
    };
    const Case cases[] = {
        {"both gaps given", -1, -1, 1, 0, 7, 7},
        {"own gaps", 2, 3, 1, -1, 2, 3},
        {"nothing grows", -1, 4, -1, -1, 7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxFlexGridSizer* grid = nullptr;
        wxSizerItem* nested = nullptr;
        LayoutGrid form(2, 2, c.rowGap, c.columnGap, &grid);
        // Four entries fill the 2 x 2 grid row by row, so the nested box sits in the second row
        // and second column.
        form.add(block(10, 10)).add(block(20, 10)).add(block(10, 10)).add(LayoutBox(wxHORIZONTAL).add(block(5, 5)),
                                                                            0, wxEXPAND, 0, &nested);
        form.growableColumn(c.growColumn, 1).growableRow(c.growRow, 1);
        // The surrounding box has no gap either and hands the 7 on to the grid.
        Layout::setOnWindow(panel, LayoutBox(wxVERTICAL).add(form, 1, wxEXPAND), 7);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(form.rowGap(), c.rowGap);   // a grid keeps -1 in its description
        EXPECT_EQ(grid->GetVGap(), c.wantRowGap);
        EXPECT_EQ(grid->GetHGap(), c.wantColumnGap);
        EXPECT_EQ(grid->GetItemCount(), 4u);
        ASSERT_NE(nested, nullptr);
        EXPECT_TRUE(nested->IsSizer());
        // The expectation follows from the case: for growColumn -1 the comparison is false, so
        // column 1 must not grow.
        EXPECT_EQ(grid->IsColGrowable(1), c.growColumn == 1);
        EXPECT_EQ(grid->IsRowGrowable(0), c.growRow == 0);
        EXPECT_FALSE(grid->IsColGrowable(0));
    }
}

TEST_F(LayoutTest, BoxesWriteTheResolvedGapBackAndPageRootsTakeTheStandardSpacing)
{
    LayoutBox box(wxVERTICAL);
    box.add(block(10, 10)).add(block(10, 10));
    EXPECT_EQ(box.gap(), -1);
    Layout::pageRootLayout(panel, box);
    // Unlike a grid, a box replaces its -1 by the gap it was built with, so the description must
    // still be readable after the call.
    EXPECT_EQ(box.gap(), standardPadding());
    wxSizerItem* const root = panel->GetSizer()->GetItem(std::size_t{0});
    EXPECT_EQ(root->GetFlag(), wxEXPAND | wxALL);
    EXPECT_EQ(root->GetBorder(), standardPadding());
    EXPECT_EQ(root->GetProportion(), 1);
}

TEST_F(LayoutTest, ADescriptionIsBuiltOnlyOnce)
{
    wxWindow* const a = block(10, 10);
    LayoutBox box(wxHORIZONTAL);
    box.add(a);
    Layout::setOnWindow(panel, box);
    EXPECT_THROW(Layout::setOnWindow(panel, box), kelm::InternalException);
    // The refused second attempt leaves the first layout in place: a still belongs to the box on
    // the panel.
    EXPECT_EQ(a->GetContainingSizer(), panel->GetSizer()->GetItem(std::size_t{0})->GetSizer());

    LayoutGrid grid(1, 1);
    grid.add(block(10, 10));
    // The grid is evaluated directly, without a window, and the first result is kept while the
    // second call is refused.
    auto first = grid.evaluate(0, 0, 0, 0);
    EXPECT_THROW(grid.evaluate(0, 0, 0, 0), kelm::InternalException);
}

} // namespace
