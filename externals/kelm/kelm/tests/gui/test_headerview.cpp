/*
 * Drives a header view with made-up mouse events and checks the items, widths, indicators and
 * signals that result. ColumnModel supplies titles and tips, and a test that edits them calls
 * emitReset to make the header read them again. HeaderViewTest records the header's signals in
 * vectors, so a test acts, compares a whole vector and clears it before the next step. Mouse
 * positions rest on the default item width of 80 pixels, which puts the dividers at 80, 160 and
 * 240. The tests outside that fixture build their own frame, because they destroy the header
 * themselves or need colours set before it is created.
 */
#include "gui/header/kelm_gui_wx_headerview.h"

#include "test_gui_app.h"
#include "test_gui_colours.h"
#include "test_headersupport.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using kelm::GuardedPtr;
using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSortMode;
using kelm::String;
using kelm::Variant;
using kelm::gui::wx::HeaderView;
using kelm::gui::wx::KelmWxHeaderItem;
using kelm::gui::wx::KelmWxHeaderSort;
using testgui::HeaderFrame;
using testgui::leftClick;
using testgui::sendMouse;

namespace {

constexpr KelmWxHeaderSort None = KelmWxHeaderSort::None;
constexpr KelmWxHeaderSort Up = KelmWxHeaderSort::Ascending;
constexpr KelmWxHeaderSort Down = KelmWxHeaderSort::Descending;

// Columns titled by a list, with tool tips by column.
class ColumnModel : public Model
{
public:
    explicit ColumnModel(std::vector<String> titles, std::vector<String> tips = {})
        : titles(std::move(titles)), tips(std::move(tips))
    {
    }

    // Counts the titles as they are now. Editing the vector announces nothing, so the header
    // learns of a new count at the next emitReset.
    int columnCount(const ModelIndex& /*parent*/) const override { return static_cast<int>(titles.size()); }
    String columnTitle(int column, const ModelIndex& /*parent*/) const override
    {
        // A column out of range gives an empty title instead of reading past the vector.
        // ItemsFollowTheModelsColumns needs this: it cuts the titles to two while the header still
        // has four items and asks for all of them.
        return column >= 0 && static_cast<std::size_t>(column) < titles.size() ? titles[column] : String();
    }
    Variant headerData(const ModelIndex& index, int role) const override
    {
        const int column = index.column();
        // The tips may be fewer than the titles. With three titles and the tips {first, ""},
        // column 1 answers with an empty text and column 2 with an empty Variant, and the header
        // has to treat both as no tip.
        if (role != HeaderView::ToolTipRole || column < 0 || static_cast<std::size_t>(column) >= tips.size())
            return Variant();
        return Variant(tips[column]);
    }

    std::vector<String> titles;
    std::vector<String> tips;
};

// Counts the tool tips it is given.
class CountingHeaderView : public HeaderView
{
public:
    using HeaderView::HeaderView;
    // Holds one entry for each call of applyToolTip, empty texts included, so a tip set again
    // without need shows up as an extra entry.
    std::vector<String> toolTips;

protected:
    void applyToolTip(const String& text) override
    {
        toolTips.push_back(text);
        // The base still has to run, since the tests also read the text back through
        // GetToolTipText.
        HeaderView::applyToolTip(text);
    }
};

String itemText(const HeaderView& header, int index)
{
    KelmWxHeaderItem item;
    // GetItem fills the fields named in the mask, so the text has to be asked for.
    item.mask = KelmWxHeaderItem::MaskText;
    // The marker keeps a failed GetItem apart from an item whose title is empty, which is a valid
    // result in these tests.
    return header.GetItem(index, item) ? item.text : String(L"<none>");
}

// Fixture with one header in an unshown frame. Tests that send mouse events call show() first;
// those that work through the methods alone do without it.
class HeaderViewTest : public testgui::SystemColourTest
{
protected:
    void SetUp() override
    {
        SystemColourTest::SetUp();
        // The panel is the parent and owns the header, so the fixture keeps a plain pointer and
        // does not delete it.
        m_header = new CountingHeaderView(m_frame.panel());
        // The recorders are connected before a test can set a model or add slots of its own, so
        // the vectors miss no signal from the test's steps.
        m_header->columnResized.connect([this](int column, int width) { resized.emplace_back(column, width); });
        m_header->columnClicked.connect([this](int column) { clicked.push_back(column); });
        m_header->columnRightClicked.connect([this](int column) { rightClicked.push_back(column); });
        m_header->sortIndicatorChanged.connect(
            [this](int column, KelmWxHeaderSort sort) { indicators.emplace_back(column, sort); });
        m_header->sortModeChanged.connect([this](int column, ModelSortMode mode) { modes.emplace_back(column, mode); });
    }

    CountingHeaderView* header() const { return m_header; }
    // At 500 pixels wide, three default columns end at 240 and leave an empty area to their right,
    // which the tool tip and right click tests use.
    bool show() { return m_frame.show(m_header, wxSize(500, 24)); }
    // Clicks the middle of a column: column 2 gives 2 * 80 + 40 = 200. This holds while the
    // columns up to the one clicked are still 80 pixels wide.
    void clickColumn(int column) { leftClick(m_header, column * 80 + 40, column * 80 + 40); }

    // The recorder vectors are declared before m_frame. Members are destroyed in reverse order, so
    // the frame goes first and a signal sent during its destruction would still find the vectors
    // alive.
    std::vector<std::pair<int, int>> resized;
    std::vector<int> clicked;
    std::vector<int> rightClicked;
    std::vector<std::pair<int, KelmWxHeaderSort>> indicators;
    std::vector<std::pair<int, ModelSortMode>> modes;

private:
    HeaderFrame m_frame;
    CountingHeaderView* m_header = nullptr;
};

TEST_F(HeaderViewTest, TheHeaderIsNamedAndNeverTakesTheFocus)
{
    EXPECT_EQ(header()->GetName(), L"headerCtrl");
    EXPECT_FALSE(header()->AcceptsFocus());
    EXPECT_FALSE(header()->AcceptsFocusFromKeyboard());
    EXPECT_EQ(header()->itemCount(), 0);
}

TEST(HeaderViewTheme, TheDarkHeaderTakesTheWindowColours)
{
    // The theme and both colours have to be in place before the header is constructed, since the
    // test checks the colours it has straight after construction.
    const testgui::ScopedTheme dark(1);
    // The checks below show the use of the two indices: 5 becomes the header's background and 8
    // its text colour.
    kelm::gui::wx::setSystemColourOverride(5, {11, 22, 33, 255});
    kelm::gui::wx::setSystemColourOverride(8, {210, 220, 230, 255});
    HeaderFrame frame;
    auto* const header = new HeaderView(frame.panel());
    EXPECT_EQ(header->GetBackgroundColour(), wxColour(11, 22, 33));
    EXPECT_EQ(header->GetForegroundColour(), wxColour(210, 220, 230));
    // The overrides are not tied to a scope object, so they are set back by hand. The checks above
    // are EXPECTs, which do not return early, so a failed one still reaches these lines.
    kelm::gui::wx::setSystemColourOverride(5, {0, 0, 0, 0});
    kelm::gui::wx::setSystemColourOverride(8, {0, 0, 0, 0});
}

TEST_F(HeaderViewTest, ItemsFollowTheModelsColumns)
{
    ColumnModel model({L"Name", L"Size", L"Date"});
    // The model is a local and dies before the fixture's header does. GuardedPtr lets the header
    // notice that, so the tests need not take the model away at their end.
    header()->setModel(GuardedPtr<Model>(&model));
    ASSERT_EQ(header()->itemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(itemText(*header(), i), model.titles[i]) << i;
        EXPECT_EQ(header()->GetItemWidth(i), 80) << i;
    }

    // A reset renames in place: the user's width stays.
    header()->SetItemWidth(1, 133);
    // Changing the title alone leaves the item as it was; the reset below makes the header read
    // it.
    model.titles[1] = L"Bytes";
    model.emitReset();
    EXPECT_EQ(itemText(*header(), 1), L"Bytes");
    EXPECT_EQ(header()->GetItemWidth(1), 133);
    EXPECT_EQ(header()->itemCount(), 3);

    // A further column is appended; fewer columns never remove items while a model is set.
    model.titles.push_back(L"Type");
    model.emitReset();
    ASSERT_EQ(header()->itemCount(), 4);
    EXPECT_EQ(itemText(*header(), 3), L"Type");
    model.titles.resize(2);
    model.emitReset();
    EXPECT_EQ(header()->itemCount(), 4);
    EXPECT_EQ(itemText(*header(), 3), L"") << "retitled from the model, which has no such column";

    header()->setModel(GuardedPtr<Model>());
    EXPECT_EQ(header()->itemCount(), 0);
    EXPECT_EQ(header()->model(), nullptr);
    // Three titles are put back so that a reset the header still heard could show as a count other
    // than zero.
    model.titles = {L"A", L"B", L"C"};
    model.emitReset();
    EXPECT_EQ(header()->itemCount(), 0) << "the old model is no longer heard";
}

TEST_F(HeaderViewTest, ANewModelReplacesTheOldOnesSignal)
{
    ColumnModel first({L"A"});
    ColumnModel second({L"X", L"Y"});
    header()->setModel(GuardedPtr<Model>(&first));
    header()->setModel(GuardedPtr<Model>(&second));
    // The swap retitles item 0 from A to X and appends an item for Y.
    EXPECT_EQ(itemText(*header(), 0), L"X");
    EXPECT_EQ(header()->itemCount(), 2);
    first.titles = {L"changed"};
    first.emitReset();
    EXPECT_EQ(itemText(*header(), 0), L"X");
}

TEST_F(HeaderViewTest, AModelThatDiesLeavesNoItemsAtTheNextRefresh)
{
    // Held by a unique_ptr so that the test can end the model while the header lives; the
    // GuardedPtr given to the header does not keep it alive.
    auto model = std::make_unique<ColumnModel>(std::vector<String>{L"A", L"B"});
    header()->setModel(GuardedPtr<Model>(model.get()));
    ASSERT_EQ(header()->itemCount(), 2);
    model.reset();
    // The model's death by itself does not remove the items. Refresh is where the header finds its
    // pointer empty and drops them.
    header()->Refresh();
    EXPECT_EQ(header()->itemCount(), 0);
    EXPECT_EQ(header()->model(), nullptr);
    sendMouse(header(), wxEVT_MOTION, 10, 5);   // asks no model
    header()->Refresh();
    EXPECT_EQ(header()->itemCount(), 0);
}

TEST_F(HeaderViewTest, ClicksCycleTheSortIndicatorFromTheColumnsDefault)
{
    ColumnModel model({L"A", L"B", L"C"});
    header()->setModel(GuardedPtr<Model>(&model));
    header()->enableSorting();
    ASSERT_TRUE(show());
    // Each case gives the indicators expected from three clicks on one column. The default decides
    // the first step: None and Up both start with Up, while Down starts with Down and then goes to
    // Up. The third click ends at None, so the next case starts with no indicator set and records
    // no signal left over from the column before.
    const struct
    {
        int column;
        KelmWxHeaderSort columnDefault;
        std::vector<KelmWxHeaderSort> cycle;
    } cases[] = {
        {0, None, {Up, Down, None}},
        {1, Up, {Up, Down, None}},
        {2, Down, {Down, Up, None}},
    };
    for (const auto& c : cases) {
        // Column 0 is left untouched, so its case also checks that a column whose default was
        // never set reports None.
        if (c.columnDefault != None)
            header()->setColumnDefaultSort(c.column, c.columnDefault);
        EXPECT_EQ(header()->columnDefaultSort(c.column), c.columnDefault);
        indicators.clear();
        modes.clear();
        clicked.clear();
        for (const KelmWxHeaderSort expected : c.cycle) {
            clickColumn(c.column);
            EXPECT_EQ(header()->GetSortIndicator(c.column), expected) << "column " << c.column;
        }
        std::vector<std::pair<int, KelmWxHeaderSort>> wantIndicators;
        std::vector<std::pair<int, ModelSortMode>> wantModes;
        for (const KelmWxHeaderSort sort : c.cycle) {
            wantIndicators.emplace_back(c.column, sort);
            // The cast needs KelmWxHeaderSort and ModelSortMode to give None, Ascending and
            // Descending the same numbers. Renumbering one of them breaks this test.
            wantModes.emplace_back(c.column, static_cast<ModelSortMode>(sort));
        }
        // Whole vectors are compared, so a signal sent twice or for another column fails as well
        // as a missing one.
        EXPECT_EQ(indicators, wantIndicators) << "column " << c.column;
        EXPECT_EQ(modes, wantModes) << "column " << c.column;
        EXPECT_EQ(clicked, std::vector<int>(3, c.column));
    }
}

TEST_F(HeaderViewTest, AClickMovesTheIndicatorAndWithoutSortingOnlyReportsTheClick)
{
    ColumnModel model({L"A", L"B", L"C"});
    header()->setModel(GuardedPtr<Model>(&model));
    ASSERT_TRUE(show());
    // An indicator can be set from code while sorting is off. The call sends signals itself, which
    // is why the recorders are cleared before the click.
    header()->setSortIndicator(0, Up);
    indicators.clear();
    modes.clear();

    clickColumn(2);
    EXPECT_EQ(clicked, std::vector<int>{2});
    EXPECT_TRUE(indicators.empty()) << "sorting is off";
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(header()->GetSortIndicator(0), Up);

    header()->enableSorting();
    clickColumn(2);
    // At most one column shows an indicator. The click clears column 0 and starts column 2 at Up,
    // since that column has no default of its own.
    EXPECT_EQ(header()->GetSortIndicator(0), None);
    EXPECT_EQ(header()->GetSortIndicator(2), Up);
    EXPECT_EQ(clicked, (std::vector<int>{2, 2}));
}

TEST_F(HeaderViewTest, SetSortIndicatorSignalsOnlyAChange)
{
    ColumnModel model({L"A", L"B", L"C"});
    header()->setModel(GuardedPtr<Model>(&model));
    header()->setSortIndicator(1, Down);
    // The same column and order again: this call must add nothing to the recorders.
    header()->setSortIndicator(1, Down);
    header()->setSortIndicator(2, ModelSortMode::Ascending);
    // Three calls give two entries. When the indicator moves from column 1 to column 2, the signal
    // names the new column and none is sent for the one that loses it.
    EXPECT_EQ(indicators, (std::vector<std::pair<int, KelmWxHeaderSort>>{{1, Down}, {2, Up}}));
    EXPECT_EQ(modes, (std::vector<std::pair<int, ModelSortMode>>{{1, ModelSortMode::Descending},
                                                                 {2, ModelSortMode::Ascending}}));
    EXPECT_EQ(header()->GetSortIndicator(1), None);
    header()->setColumnDefaultSort(0, ModelSortMode::Descending);
    EXPECT_EQ(header()->columnDefaultSort(0), Down);
    header()->setColumnDefaultSort(0, Up);
    EXPECT_EQ(header()->columnDefaultSort(0), Up) << "a later default overwrites";
    // Asking for a column that does not exist is allowed and gives None.
    EXPECT_EQ(header()->columnDefaultSort(7), None);
}

TEST_F(HeaderViewTest, SetColumnWidthSignalsAChangeOnceAndIsNotReentered)
{
    ColumnModel model({L"A", L"B"});
    header()->setModel(GuardedPtr<Model>(&model));
    header()->setColumnWidth(0, 80);
    EXPECT_TRUE(resized.empty()) << "the width it has already";
    header()->setColumnWidth(5, 100);
    EXPECT_TRUE(resized.empty()) << "no such column";

    // A grid answering the signal by setting the width back.
    header()->columnResized.connect([this](int column, int width) { header()->setColumnWidth(column, width + 7); });
    // The slot above asks for 127 while the signal for 120 is still being sent. That nested call
    // must do nothing: if it went through, it would signal 127, the slot would ask for 134, and so
    // on without end. Hence one entry and a width of 120.
    header()->setColumnWidth(0, 120);
    EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{0, 120}}));
    EXPECT_EQ(header()->GetItemWidth(0), 120);
}

TEST_F(HeaderViewTest, EveryStepOfADividerDragReachesTheSignal)
{
    ColumnModel model({L"A", L"B"});
    header()->setModel(GuardedPtr<Model>(&model));
    ASSERT_TRUE(show());
    // x = 80 is the divider between columns 0 and 1. Column 0 starts at 0, so its new width equals
    // the mouse position.
    sendMouse(header(), wxEVT_LEFT_DOWN, 80, 5, true);
    sendMouse(header(), wxEVT_MOTION, 90, 5, true);
    sendMouse(header(), wxEVT_MOTION, 70, 5, true);
    sendMouse(header(), wxEVT_LEFT_UP, 70, 5);
    // The two moves give 90 and 70, and the release reports the final width once more, even though
    // it has not changed.
    EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{0, 90}, {0, 70}, {0, 70}}));
    EXPECT_TRUE(clicked.empty());

    // Column 0 is 70 wide after the drag, so column 1 now covers 70 to 149 and holds x = 100. At x
    // = 400 there is no column, which is reported as -1.
    sendMouse(header(), wxEVT_RIGHT_UP, 100, 5);
    sendMouse(header(), wxEVT_RIGHT_UP, 400, 5);
    EXPECT_EQ(rightClicked, (std::vector<int>{1, -1}));
}

TEST_F(HeaderViewTest, TheToolTipChangesOnlyWhenItsTextDoes)
{
    ColumnModel model({L"A", L"B", L"C"}, {L"shared", L"shared", L"own"});
    header()->setModel(GuardedPtr<Model>(&model));
    ASSERT_TRUE(show());
    for (const int x : {10, 60, 100, 150})   // columns 0 and 1
        sendMouse(header(), wxEVT_MOTION, x, 5);
    // Four moves over two columns set the tip once, because the header compares the text and not
    // the column.
    EXPECT_EQ(header()->toolTips, std::vector<String>{L"shared"});
    EXPECT_EQ(header()->GetToolTipText(), L"shared");
    // Both positions lie in column 2, which covers 160 to 239, so its own tip is set once.
    sendMouse(header(), wxEVT_MOTION, 170, 5);
    sendMouse(header(), wxEVT_MOTION, 200, 5);
    EXPECT_EQ(header()->toolTips, (std::vector<String>{L"shared", L"own"}));
}

// The empty area right of the last column and a column without a tip have no tool tip, and
// crossing them sets it once each way.
TEST_F(HeaderViewTest, TheToolTipGoesOverTheEmptyAreaAndComesBack)
{
    ColumnModel model({L"A", L"B", L"C"}, {L"first", L""});
    header()->setModel(GuardedPtr<Model>(&model));
    ASSERT_TRUE(show());
    // Traced by position: 10 sets first; 300 clears it and 310 changes nothing; 20 sets it again;
    // 100 is over column 1 with its empty tip and clears it; 110 and 170 stay without a tip; 30
    // sets it once more. Eight moves make five changes.
    for (const int x : {10, 300, 310, 20, 100, 110, 170, 30})
        sendMouse(header(), wxEVT_MOTION, x, 5);
    EXPECT_EQ(header()->toolTips, (std::vector<String>{L"first", L"", L"first", L"", L"first"}));
    EXPECT_EQ(header()->GetToolTipText(), L"first");
}

TEST_F(HeaderViewTest, ThousandsOfColumnsWithLongTitlesDraw)
{
    std::vector<String> titles;
    // At 80 pixels each, 3000 columns make a header 240000 pixels wide, and each title is far
    // longer than its item can show.
    for (int i = 0; i < 3000; ++i)
        titles.push_back(String(std::wstring(4000, L'a' + i % 26)));
    ColumnModel model(titles);
    header()->setModel(GuardedPtr<Model>(&model));
    ASSERT_EQ(header()->itemCount(), 3000);
    ASSERT_TRUE(show());
    header()->Refresh();
    // Update paints at once, and the pending events are run as well, so the drawing has happened
    // before the last check.
    header()->Update();
    testsupport::runPendingEvents();
    EXPECT_EQ(itemText(*header(), 2999), titles[2999]) << "the item keeps its whole title";
}

// Whichever of header and model goes first, the other is left with no call into it.
TEST(HeaderViewLifetime, AHeaderThatGoesFirstIsNotCalledByItsModel)
{
    HeaderFrame frame;
    ColumnModel model({L"A", L"B"});
    auto* const header = new HeaderView(frame.panel());
    header->setModel(GuardedPtr<Model>(&model));
    ASSERT_EQ(header->itemCount(), 2);
    // Deleted directly, while the model still has the header as its listener. The header has to
    // cut that connection in its destructor.
    delete header;
    model.titles.push_back(L"C");
    model.emitReset();   // reaches no header
    // There is no result to compare: the test passes when the reset returns without calling into
    // the deleted header.
    SUCCEED();
}

TEST_F(HeaderViewTest, AModelThatDiesWhileSetIsNeverCalledAgain)
{
    auto model = std::make_unique<ColumnModel>(std::vector<String>{L"A", L"B", L"C"},
                                               std::vector<String>{L"tip A", L"tip B", L"tip C"});
    header()->setModel(GuardedPtr<Model>(model.get()));
    header()->enableSorting();
    ASSERT_TRUE(show());
    sendMouse(header(), wxEVT_MOTION, 10, 5);
    ASSERT_EQ(header()->GetToolTipText(), L"tip A");
    model.reset();

    // Before the next refresh the items stay and work without the model.
    sendMouse(header(), wxEVT_MOTION, 100, 5);
    // The mouse is over column 1 by now, yet the old text stays. Without a model the tip is left
    // alone instead of being cleared.
    EXPECT_EQ(header()->GetToolTipText(), L"tip A") << "no model to ask";
    clickColumn(1);
    EXPECT_EQ(clicked, std::vector<int>{1});
    // The sort order is kept in the header's own items, so a click still moves the indicator with
    // no model behind it.
    EXPECT_EQ(header()->GetSortIndicator(1), Up);
    header()->setColumnWidth(2, 50);
    EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{2, 50}}));

    header()->Refresh();
    EXPECT_EQ(header()->itemCount(), 0);
    // The same position as before, but Refresh has dropped the items, so the click finds no column
    // and sends nothing.
    clickColumn(1);
    EXPECT_EQ(clicked, std::vector<int>{1}) << "no item to click";

    // A later model builds the items again.
    ColumnModel next({L"X"});
    header()->setModel(GuardedPtr<Model>(&next));
    EXPECT_EQ(header()->itemCount(), 1);
    EXPECT_EQ(itemText(*header(), 0), L"X");
}

// Slots that take the items away while the header is still handling the mouse.
TEST_F(HeaderViewTest, SlotsThatRemoveTheModelMidGestureLeaveAQuietHeader)
{
    ColumnModel model({L"A", L"B", L"C"});
    header()->setModel(GuardedPtr<Model>(&model));
    header()->enableSorting();
    ASSERT_TRUE(show());
    // Setting an empty model removes the items at once, here from inside a signal the header is
    // sending. After the signal returns, the header may not rely on an item index it took before.
    const auto dropModel = [this] { header()->setModel(GuardedPtr<Model>()); };

    // A sort slot: the click is still reported, once.
    auto sortConnection = kelm::SignalConnection(header()->sortModeChanged.connect(
        [&](int, ModelSortMode) { dropModel(); }));
    clickColumn(1);
    EXPECT_EQ(header()->itemCount(), 0);
    EXPECT_EQ(clicked, std::vector<int>{1});
    // The slot refers to locals of this test, while the header belongs to the fixture and lives
    // longer, so the slot is disconnected once its part is done.
    sortConnection.disconnect();

    // A resize slot in the middle of a divider drag: the drag ends without further events.
    header()->setModel(GuardedPtr<Model>(&model));
    ASSERT_EQ(header()->itemCount(), 3);
    resized.clear();
    auto resizeConnection =
        kelm::SignalConnection(header()->columnResized.connect([&](int, int) { dropModel(); }));
    sendMouse(header(), wxEVT_LEFT_DOWN, 80, 5, true);
    // This move signals width 90 and the slot takes the items away. The move to 100 and the
    // release then find no drag in progress, so {0, 90} stays the one entry.
    sendMouse(header(), wxEVT_MOTION, 90, 5, true);
    sendMouse(header(), wxEVT_MOTION, 100, 5, true);
    sendMouse(header(), wxEVT_LEFT_UP, 100, 5);
    resizeConnection.disconnect();
    EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{0, 90}}));
    EXPECT_EQ(header()->itemCount(), 0);
    EXPECT_EQ(header()->resizingItem(), -1);
    // A header that kept the mouse capture would go on receiving the mouse input meant for other
    // windows.
    EXPECT_FALSE(header()->HasCapture());
}

// The re-entrancy guard of setColumnWidth outlives neither a slot's exception nor the header.
TEST_F(HeaderViewTest, SetColumnWidthRecoversFromAThrowingSlot)
{
    ColumnModel model({L"A", L"B"});
    header()->setModel(GuardedPtr<Model>(&model));
    bool throwOnce = true;
    header()->columnResized.connect([&](int, int) {
        // std::exchange returns the old value and stores false, so the first signal throws and
        // later ones pass. That lets the second setColumnWidth show whether the guard was
        // released.
        if (std::exchange(throwOnce, false))
            throw std::runtime_error("slot failed");
    });
    EXPECT_THROW(header()->setColumnWidth(0, 120), std::runtime_error);
    // The exception does not undo the change: the new width is already in the item when the slot
    // throws.
    EXPECT_EQ(header()->GetItemWidth(0), 120);
    resized.clear();
    header()->setColumnWidth(1, 60);
    EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{1, 60}})) << "the next call is not taken for a nested one";
    EXPECT_EQ(header()->GetItemWidth(1), 60);
}

// A grid that goes away on the header's signal takes the header with it.
TEST(HeaderViewLifetime, ASlotMayDestroyTheHeader)
{
    // Each case pairs a signal with the call that sends it. The cases share the slot below, which
    // destroys the header while that call is still running.
    const struct
    {
        const char* what;
        std::function<void(HeaderView&, const std::function<void()>&)> connect;
        std::function<void(HeaderView&)> trigger;
    } cases[] = {
        {"columnResized from setColumnWidth",
         [](HeaderView& h, const std::function<void()>& slot) { h.columnResized.connect([slot](int, int) { slot(); }); },
         [](HeaderView& h) { h.setColumnWidth(0, 120); }},
        {"sortIndicatorChanged from setSortIndicator",
         [](HeaderView& h, const std::function<void()>& slot) {
             h.sortIndicatorChanged.connect([slot](int, KelmWxHeaderSort) { slot(); });
         },
         [](HeaderView& h) { h.setSortIndicator(1, Down); }},
    };
    for (const auto& c : cases) {
        HeaderFrame frame;
        ColumnModel model({L"A", L"B"});
        auto* const header = new HeaderView(frame.panel());
        header->setModel(GuardedPtr<Model>(&model));
        int calls = 0;
        c.connect(*header, [&] {
            ++calls;
            // For a child window Destroy deletes the object at once. When the slot returns, the
            // calling method is running on a header that no longer exists and may not touch its
            // members.
            header->Destroy();
        });
        c.trigger(*header);
        EXPECT_EQ(calls, 1) << c.what;
        // An empty panel shows that the header really went during the call and was not merely
        // marked for later.
        EXPECT_EQ(frame.panel()->GetChildren().GetCount(), 0u) << c.what;
    }
}

// For people to look at: five columns, a sort indicator, a hot item and a divider dragged.
TEST(HeaderViewScreenshots, BothThemes)
{
    // Dark system colours of the kind the dark theme gives (the run's reader has test values).
    const std::vector<std::pair<int, kelm::gui::wx::Rgba>> dark{
        {5, {32, 32, 32, 255}},   {8, {222, 222, 222, 255}}, {13, {0, 96, 180, 255}}, {14, {255, 255, 255, 255}},
        {15, {56, 56, 56, 255}},  {16, {84, 84, 84, 255}},   {17, {128, 128, 128, 255}}, {18, {235, 235, 235, 255}},
    };
    for (const int theme : {0, 1}) {
        const testgui::ScopedTheme scoped(theme);
        // The light pass writes zeros to the same indices, so the dark colours apply in the second
        // pass alone.
        for (const auto& [index, colour] : dark)
            kelm::gui::wx::setSystemColourOverride(index, theme == 1 ? colour : kelm::gui::wx::Rgba{0, 0, 0, 0});
        HeaderFrame frame(wxSize(520, 40));
        auto* const header = new HeaderView(frame.panel());
        ColumnModel model({L"Name", L"Size", L"Modified", L"Type with a title too long to fit", L"Centred"});
        header->setModel(GuardedPtr<Model>(&model));
        KelmWxHeaderItem centred;
        // The mask limits SetItem to text and format, so item 4 keeps its width of 80. The call
        // comes after setModel because the item does not exist earlier.
        centred.mask = KelmWxHeaderItem::MaskText | KelmWxHeaderItem::MaskFormat;
        centred.text = L"Centred";
        centred.format = KelmWxHeaderItem::FormatCentre;
        header->SetItem(4, centred);
        header->setSortIndicator(3, Down);
        ASSERT_TRUE(frame.show(header, wxSize(500, 26)));
        sendMouse(header, wxEVT_MOTION, 330, 10);   // item 4 hot
        // Item 1 covers 80 to 159, so 160 is its right divider. The move to 200 makes it 120 wide.
        sendMouse(header, wxEVT_LEFT_DOWN, 160, 10, true);
        sendMouse(header, wxEVT_MOTION, 200, 10, true);   // item 1 dragged wider
        EXPECT_EQ(header->resizingItem(), 1);
        // Taken before the release, so that the picture shows the drag in progress.
        testsupport::saveScreenshot(frame.frame(), theme == 0 ? "headerview_light" : "headerview_dark");
        sendMouse(header, wxEVT_LEFT_UP, 200, 10);
    }
    for (const auto& entry : dark)
        kelm::gui::wx::setSystemColourOverride(entry.first, {0, 0, 0, 0});
}

} // namespace
