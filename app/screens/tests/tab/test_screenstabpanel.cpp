// The Design page in a frame on the display over the 800 x 480 test page of 60 gauges (page 3),
// with the main window's actions made first (the layout lock) and the settings in the test's own
// store.
#include "tab/screens_screenstabpanel.h"

#include "canvas/screens_screenpanel.h"
#include "editor/screens_screeneditor.h"
#include "tab/screens_gaugelistpanel.h"
#include "tab/screens_gaugetreepanel.h"
#include "tab/screens_layoutlockedwarning.h"

#include "support/actions_testresources.h"
#include "support/test_gaugegridpage.h"

#include "registry/actions_hooks.h"
#include "registry/actions_registry.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugeselection.h"
#include "document/setup_modelicons.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "gui/properties/kelm_gui_propertyeditors.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "core/kelm_command.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_property.h"
#include "xml/kelm_settingsproperty.h"
#include "xml/kelm_settingsstore.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using kelm::String;

// Runs a ScreensTabPanel over the grid page with the settings redirected to a store of the test's
// own. showGridPage makes the tab if there is none, gives it the setup and turns to the 60-gauge
// page; tests then act on the palette, the tree, the canvas or the lock and look at the effect on
// the others. The tree and the canvas share the page's GaugeModel and its selection, and changes
// land in m_grid.history, where steps() and lastStep() read them. At most one tab exists at a
// time.
class ScreensTabFixture : public ::testing::Test
{
protected:
    ScreensTabFixture()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        kelm::gui::wx::installPropertyEditors();
        m_previousStore = kelm::applicationSettings();
        // Replaced before a tab exists, because a tab takes its splitter positions from the
        // application's settings.
        kelm::setApplicationSettings(&m_store);
        m_frame = std::make_unique<kelm::gui::wx::Frame>(nullptr, L"design", wxSize(1300, 800), wxDEFAULT_FRAME_STYLE);
        m_registry = std::make_unique<actions::ActionRegistry>(*m_frame, m_handlers);
        m_frame->Show();
    }
    ~ScreensTabFixture() override
    {
        // The tab goes first, while the store, the frame and the actions are all still there. The
        // former store is put back last, so whatever the windows save on their way out lands in
        // the test's store.
        destroyTab();
        m_frame.reset();
        m_registry.reset();
        testsupport::runPendingEvents();
        kelm::setApplicationSettings(m_previousStore);
    }

    ScreensTabPanel& makeTab()
    {
        // A former tab is fully gone before the new one is built, so the new one finds the state
        // the former one saved.
        destroyTab();
        m_tab = new ScreensTabPanel(m_frame.get());
        m_tab->SetSize(m_frame->GetClientSize());
        m_tab->Layout();
        testsupport::runPendingEvents();
        return *m_tab;
    }
    void destroyTab()
    {
        if (m_tab == nullptr)
            return;
        m_tab->Destroy();
        m_tab = nullptr;
        // Anything the tab left posted is handled now, not in the middle of the next step of a
        // test.
        testsupport::runPendingEvents();
    }
    ScreensTabPanel& showGridPage()
    {
        // Keeps a tab that is already there, so a reference from an earlier makeTab stays valid.
        ScreensTabPanel& tab = m_tab != nullptr ? *m_tab : makeTab();
        EXPECT_TRUE(m_grid.ok());
        tab.setSetup(m_grid.model);
        tab.switchPage(setuptest::GaugeGridPage::PageNumber);
        testsupport::runPendingEvents();
        return tab;
    }
    void setLocked(bool locked) { kelm::gui::wx::setActionChecked(m_registry->lockLayout, locked); }
    // Asked from the canvas each time, since every page has its own selection. A tab with a page
    // shown is required.
    GaugeSelection& selection() { return *m_tab->canvas().selection(); }
    void selectListRow(int row)
    {
        GaugeListPanel& list = m_tab->gaugeList();
        list.grid().setSelectionFromModel(kelm::ModelSelection(list.model().index(row, 0, kelm::ModelIndex::invalid())), &list.model());
    }

    // The steps done, and the name of the last of them.
    std::uint32_t steps() const { return m_grid.history.undoPosition(); }
    std::string lastStep() const
    {
        // undoPosition counts the steps done, so the last of them is the entry before it: after 3
        // steps, entry 2. With no step there is no entry to ask for, and the name is empty.
        const kelm::Command* const done =
            steps() == 0 ? nullptr : m_grid.history.entryCommand(static_cast<std::size_t>(steps() - 1));
        return done != nullptr ? done->text().toUtf8() : std::string();
    }

    kelm::Settings m_store;
    kelm::ISettings* m_previousStore = nullptr;
    std::unique_ptr<kelm::gui::wx::Frame> m_frame;
    actions::AppMainFrameHandlers m_handlers;
    std::unique_ptr<actions::ActionRegistry> m_registry;
    ScreensTabPanel* m_tab = nullptr;
    setuptest::GaugeGridPage m_grid;
};

TEST_F(ScreensTabFixture, TheLayoutLockSwapsThePaletteForTheBannerAndDisarmsTheCanvas)
{
    setLocked(false);
    ScreensTabPanel& tab = showGridPage();
    EXPECT_TRUE(tab.gaugeList().IsShown());
    EXPECT_FALSE(tab.lockedBanner().locked());
    selectListRow(1);
    const std::uint16_t kind = tab.gaugeList().currentKind();
    ASSERT_NE(kind, 0);
    // Choosing a kind in the palette arms the canvas with it, so that the next placing makes a
    // gauge of this kind.
    EXPECT_EQ(tab.canvas().armedGaugeKind(), kind);

    setLocked(true);
    EXPECT_FALSE(tab.gaugeList().IsShown());
    EXPECT_TRUE(tab.lockedBanner().locked());
    // The lock disarms the canvas but does not clear the palette's choice, which is why the same
    // kind can be armed again after unlocking.
    EXPECT_EQ(tab.canvas().armedGaugeKind(), 0);

    // The link unlocks: the palette comes back with its kind armed again.
    tab.lockedBanner().onUnlockClicked();
    EXPECT_EQ(m_registry->lockLayout.flags & kelm::gui::wx::Action::Checked, 0U);
    EXPECT_TRUE(tab.gaugeList().IsShown());
    EXPECT_EQ(tab.canvas().armedGaugeKind(), kind);
}

TEST_F(ScreensTabFixture, APlacedKindClearsThePaletteAndAnActivatedOneLandsBelowTheSelection)
{
    setLocked(false);
    ScreensTabPanel& tab = showGridPage();
    GaugeModel& model = *m_grid.page->gaugeModel();
    const int before = model.root().childCount();
    selectListRow(0);
    ASSERT_NE(tab.canvas().armedGaugeKind(), 0);
    // Emits the canvas's signal as if a gauge had been placed; the palette's choice and the armed
    // kind must go together, or the next click would place another one.
    tab.canvas().gaugePlaced.emit();
    EXPECT_EQ(tab.gaugeList().currentKind(), 0);
    EXPECT_EQ(tab.canvas().armedGaugeKind(), 0);

    // Activating a kind adds it at the last selected gauge's bottom row.
    const std::shared_ptr<Gauge> last = m_grid.gauge(7);
    // Cleared so that gauge 7 is the last selected one, whose place decides where the new gauge
    // goes.
    selection().clear();
    selection().select(last);
    const std::uint16_t code = tab.gaugeList().model().codeAt(0);
    tab.gaugeList().kindActivated.emit(code);
    ASSERT_EQ(model.root().childCount(), before + 1);
    // The added gauge becomes the selection, so it is found as the last selected.
    const std::shared_ptr<Gauge> added = selection().last();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->typeCode(), code);
    EXPECT_EQ(added->rectangle().position.x, last->rectangle().position.x);
    // The bottom row is still inside the gauge: one at y 80 with height 80 covers 80 to 159, and
    // the new gauge starts at 80 + 80 - 1 = 159.
    EXPECT_EQ(added->rectangle().position.y, last->rectangle().position.y + last->rectangle().size.height - 1);
}

TEST_F(ScreensTabFixture, TheTreeAndTheCanvasKeepOneSelection)
{
    ScreensTabPanel& tab = showGridPage();
    GaugeTreePanel& tree = tab.gaugeTree();
    ASSERT_EQ(tree.gaugeModel(), m_grid.page->gaugeModel());
    GaugeModel& model = *m_grid.page->gaugeModel();

    // Two rows chosen in the tree select their gauges, one undo step.
    const std::uint32_t before = steps();
    kelm::ModelSelection rows;
    rows.add(model.index(2, 0, kelm::ModelIndex::invalid()));
    rows.add(model.index(5, 0, kelm::ModelIndex::invalid()));
    // Both rows are given in one call, which is why the history gains one step and not one for
    // each gauge.
    tree.grid().setSelectionFromModel(rows, &model);
    EXPECT_EQ(selection().size(), 2U);
    EXPECT_TRUE(selection().contains(m_grid.gauge(2).get()));
    EXPECT_TRUE(selection().contains(m_grid.gauge(5).get()));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Selection change");
    // Two selected gauges can be grouped; the single one selected below cannot.
    EXPECT_TRUE(tree.canGroup());

    // Selecting on the canvas moves the rows.
    selection().clear();
    selection().select(m_grid.gauge(9));
    ASSERT_EQ(tree.grid().selectionInModel(&model).size(), 1U);
    // Gauge 9 is row 9, as the page's gauges stand ungrouped in the model in the order they are
    // numbered.
    EXPECT_EQ(tree.grid().selectionInModel(&model).at(0).row(), 9);
    // The row is drawn selected.
    EXPECT_TRUE(tree.grid().isCellSelected(9, 0));
    EXPECT_FALSE(tree.grid().isCellSelected(8, 0));
    EXPECT_FALSE(tree.canGroup());

    // After a page change, the old page's selection no longer reaches the tree.
    tab.switchPage(1);
    EXPECT_EQ(tree.pageNumber(), 1);
    // The page's model is still held by m_grid, so its selection can be changed after the tab has
    // left the page. The tree must have stopped listening to it.
    GaugeSelection& old = *model.selection();
    old.clear();
    old.select(m_grid.gauge(4));
    EXPECT_TRUE(tree.grid().selection().isEmpty());
    EXPECT_FALSE(tree.grid().isCellSelected(4, 0));
}

TEST_F(ScreensTabFixture, TheTreeDrawsThroughThePagesModelWithEachGaugesIcon)
{
    // The icon look-up the program installs at start-up, for this test only.
    struct IconLookup
    {
        IconLookup()
        {
            setNamedIconLookup([](const std::string& name) {
                return kelm::gui::wx::iconToVariant(kelm::gui::wx::findIcon(name));
            });
        }
        // Cleared in a destructor because a failing ASSERT leaves the test early, and the look-up
        // would otherwise remain for later tests.
        ~IconLookup() { setNamedIconLookup({}); }
    } const lookup;
    ScreensTabPanel& tab = showGridPage();
    kelm::gui::wx::TreeGrid& grid = tab.gaugeTree().grid();
    GaugeModel& model = *m_grid.page->gaugeModel();
    const auto* renderer = dynamic_cast<kelm::gui::wx::ModelTraitsRenderer*>(grid.cellRenderer());
    ASSERT_NE(renderer, nullptr);
    // The renderer is tied to one page's model, so it has to change whenever the tree's page does.
    EXPECT_EQ(renderer->model(), &model);

    // Every kind of the page shows its own small icon, at the grid's scale.
    for (int cell = 0; cell < static_cast<int>(std::size(setuptest::GaugeGridPage::Kinds)); ++cell) {
        const std::shared_ptr<Gauge> gauge = m_grid.gauge(cell);
        SCOPED_TRACE(gauge->typeCode());
        const wxBitmap picture = model.cellPicture(model.indexOf(*gauge), false, &grid, wxDefaultSize);
        ASSERT_TRUE(picture.IsOk());
        const wxBitmap icon =
            kelm::gui::wx::findIcon(gauge->icon(String(L".16x16")).toUtf8()).bitmapForWindow(&grid);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(picture.GetSize(), icon.GetSize());
    }
    // A row the model has no gauge for gets no picture.
    EXPECT_FALSE(model.cellPicture(kelm::ModelIndex::invalid(), false, &grid, wxDefaultSize).IsOk());
    // Refresh only marks the grid for painting; Update paints it at once, so the screenshot has
    // the icons.
    grid.Refresh();
    grid.Update();
    testsupport::saveScreenshot(&tab.gaugeTree(), "gaugetree-icons");

    // The next page's model draws its rows; without a page the grid draws plain cells again.
    tab.switchPage(1);
    ASSERT_NE(tab.gaugeTree().gaugeModel(), nullptr);
    // Fetched again, as the grid may have let go of the former page's renderer when the page
    // changed.
    renderer = dynamic_cast<kelm::gui::wx::ModelTraitsRenderer*>(grid.cellRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->model(), tab.gaugeTree().gaugeModel());
    EXPECT_NE(renderer->model(), &model);
    // There is no page 999, so the tree is left without a model and the grid without the renderer
    // that draws through one.
    tab.gaugeTree().setPage(999);
    EXPECT_EQ(dynamic_cast<kelm::gui::wx::ModelTraitsRenderer*>(grid.cellRenderer()), nullptr);
}

TEST_F(ScreensTabFixture, ARowDraggedIntoAGroupMovesInOneStep)
{
    ScreensTabPanel& tab = showGridPage();
    GaugeModel& model = *m_grid.page->gaugeModel();
    // Gauges 0 and 1 grouped; the group is the last row.
    selection().clear();
    selection().select(m_grid.gauge(0));
    selection().select(m_grid.gauge(1));
    selection().group();
    // Counted after the grouping: two gauges left the root and one group came, so 60 rows have
    // become 59.
    const int rowsNow = model.root().childCount();
    const std::shared_ptr<Gauge> group = selection().first();
    ASSERT_TRUE(group && group->asGroup() != nullptr);
    const std::shared_ptr<Gauge> moved = m_grid.gauge(10);
    // Both indexes are taken after the grouping, which moved the rows of the root.
    const kelm::ModelIndex groupIndex = model.indexOf(*group);
    const kelm::ModelIndex movedIndex = model.indexOf(*moved);
    // Only a group accepts a drop; a plain gauge refuses it.
    EXPECT_TRUE(model.canDropOnto(groupIndex));
    EXPECT_FALSE(model.canDropOnto(movedIndex));
    const std::uint32_t before = steps();
    EXPECT_TRUE(model.dropRows(GaugeModel::DropInto, groupIndex, kelm::ModelSelection(movedIndex), nullptr));
    // The dragged gauge leaves the root for the group, so the root has one row fewer, 58 after 59.
    EXPECT_EQ(model.root().childCount(), rowsNow - 1);
    EXPECT_EQ(moved->parentGauge(), group.get());
    // Leaving the root and entering the group are one step, so a single undo brings the gauge
    // back.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Insert Gauge Selection");
    (void)tab;
}

// The names of the form's rows, category by category; a row whose property went is "?".
std::vector<std::string> formRows(const kelm::gui::wx::PropertyForm& form)
{
    std::vector<std::string> names;
    for (const auto& category : form.categories()) {
        for (const auto& row : category->rows) {
            const kelm::Property* const property = row->property.get();
            names.push_back(property != nullptr ? property->name().toUtf8() : std::string("?"));
        }
    }
    return names;
}

TEST_F(ScreensTabFixture, TheFormShowsThePageOrWhatTheSelectedGaugesShare)
{
    ScreensTabPanel& tab = showGridPage();
    ASSERT_NE(tab.canvasProperties(), nullptr);
    // With nothing selected the form shows the model of the canvas's own properties, and its rows
    // are kept as `page` for the comparison at the end.
    EXPECT_EQ(tab.propertyForm().model(), &tab.canvasProperties()->model());
    const std::vector<std::string> page = formRows(tab.propertyForm());
    ASSERT_FALSE(page.empty());

    selection().select(m_grid.gauge(0));
    const std::vector<std::string> one = formRows(tab.propertyForm());
    EXPECT_NE(one, page);
    // A "?" would be a row left over from the page's properties after the form moved to the
    // gauge's.
    EXPECT_EQ(std::count(one.begin(), one.end(), "?"), 0);

    // A value gauge and a bar share fewer rows than the value gauge has alone.
    selection().select(m_grid.gauge(1));
    const std::vector<std::string> two = formRows(tab.propertyForm());
    EXPECT_FALSE(two.empty());
    // Only properties that both gauges have stay in the form, so adding a gauge can shorten the
    // list.
    EXPECT_LT(two.size(), one.size());

    selection().clear();
    EXPECT_EQ(formRows(tab.propertyForm()), page);
}

TEST_F(ScreensTabFixture, ShowSetupItemRevealsGaugesAndPagesOnly)
{
    ScreensTabPanel& tab = showGridPage();
    // Starts on another page, so the first case has to change the page as well as select the
    // gauge.
    tab.switchPage(1);
    const kelm::RCPtr<SetupItem> gaugeItem = m_grid.gauge(6)->item();
    const kelm::RCPtr<SetupItem> pageItem = m_grid.page->pageItem();
    struct Case
    {
        const char* name;
        kelm::RCPtr<SetupItem> item;
        bool shown;
        std::uint16_t page;
        std::size_t selected;
    };
    // The cases run in order on one tab. The setup item is not revealed and changes nothing, so
    // its page 3 and its empty selection are those the case before it left.
    const std::vector<Case> cases = {
        {"a gauge of page 3", gaugeItem, true, 3, 1},
        {"page 3 itself", pageItem, true, 3, 0},
        {"the setup item", m_grid.model->setupItem(), false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tab.showSetupItem(c.item), c.shown);
        EXPECT_EQ(tab.canvas().pageNumber(), c.page);
        EXPECT_EQ(tab.gaugeTree().pageNumber(), c.page);
        // Revealing the page itself clears the gauge selected by the case before: 1 becomes 0.
        EXPECT_EQ(selection().size(), c.selected);
    }
    EXPECT_TRUE(selection().isEmpty());
    tab.setSetup(nullptr);
    // Without a setup even a gauge's item, found a moment ago, is not revealed.
    EXPECT_FALSE(tab.showSetupItem(gaugeItem));
}

TEST_F(ScreensTabFixture, SelectNoneInTheFormGivesTheFocusBackToTheEditor)
{
    ScreensTabPanel& tab = showGridPage();
    selection().select(m_grid.gauge(3));
    // Without focus in the form the tab answers the panel default: nothing to do.
    tab.canvas().SetFocus();
    testsupport::runPendingEvents();
    EXPECT_FALSE(tab.canSelectNone());
    // Return on the canvas moves the focus into the form.
    tab.canvas().returnPressed.emit();
    testsupport::runPendingEvents();
    // Focus is granted by the display, which may refuse it to the test's window. The rest of the
    // test has no meaning then, so it is skipped and not failed.
    if (!tab.focusInPropertyForm())
        GTEST_SKIP() << "the display gave no focus to the form";
    EXPECT_TRUE(tab.canSelectNone());
    tab.selectNone();
    testsupport::runPendingEvents();
    EXPECT_FALSE(tab.focusInPropertyForm());
    // The gauge is still selected: with the focus in the form, selectNone gives up the focus and
    // leaves the canvas's selection alone.
    EXPECT_EQ(selection().size(), 1U);
}

TEST_F(ScreensTabFixture, CommandsReachTheCanvasAndNeedAPage)
{
    ScreensTabPanel& tab = makeTab();
    // Without a setup.
    EXPECT_FALSE(tab.canCut());
    EXPECT_FALSE(tab.canCopy());
    EXPECT_FALSE(tab.canDelete());
    // Some commands answer true even with no page, so a true answer here does not promise that
    // there is anything to act on. The tree is stricter than the tab about clearing the screen.
    EXPECT_TRUE(tab.canSelectAll());
    EXPECT_FALSE(tab.gaugeTree().canCut());
    EXPECT_FALSE(tab.gaugeTree().canDelete());
    EXPECT_TRUE(tab.gaugeTree().canSelectAll());
    EXPECT_TRUE(tab.gaugeTree().canSelectNone());
    EXPECT_FALSE(tab.gaugeTree().canClearScreen());
    EXPECT_TRUE(tab.canClearScreen());
    EXPECT_TRUE(tab.canImportScreen());
    EXPECT_TRUE(tab.canExportScreen());

    // Reuses the tab made above, so `tab` stays valid while the setup arrives.
    showGridPage();
    tab.selectAll();
    EXPECT_EQ(selection().size(), static_cast<std::size_t>(setuptest::GaugeGridPage::Columns * setuptest::GaugeGridPage::Rows));
    EXPECT_TRUE(tab.canCut());
    EXPECT_TRUE(tab.canGroup());
    EXPECT_TRUE(tab.gaugeTree().canClearScreen());
    // Selecting all on the canvas reaches the tree too: it has as many rows selected as there are
    // gauges.
    EXPECT_EQ(tab.gaugeTree().grid().selectionInModel(tab.gaugeTree().gaugeModel()).size(), selection().size());
}

TEST_F(ScreensTabFixture, TheSplittersComeBackAndBadStatesLeaveTheDefaults)
{
    ScreensTabPanel& first = makeTab();
    // The default position, measured on a tab made with an empty store; the broken states below
    // must lead back to it.
    const int side = first.leftSplitter().firstPosition();
    EXPECT_GT(side, 0);
    // Moves the left splitter's first sash and the main splitter's second, the same two that are
    // compared with the default below.
    first.leftSplitter().setSashPositions(310, -1);
    first.mainSplitter().setSashPositions(-1, 330);
    first.Layout();
    const String left = first.leftSplitter().stateText();
    const String main = first.mainSplitter().stateText();
    // The state has to be in the store by the time the tab is gone, as the next tab reads it from
    // there.
    destroyTab();
    ScreensTabPanel& second = makeTab();
    EXPECT_EQ(second.leftSplitter().stateText(), left);
    EXPECT_EQ(second.mainSplitter().stateText(), main);
    // Destroyed before the broken values are written. A tab still alive would save its own good
    // state over them when the next makeTab takes it down.
    destroyTab();

    // Covers an empty text, a text without a comma, a comma without numbers, letters in place of
    // numbers, and numbers beyond a 32-bit int, whose largest value is 2147483647.
    for (const wchar_t* broken : {L"", L"garbage", L",", L"a,b", L"99999999999,99999999999"}) {
        SCOPED_TRACE(String(broken).toUtf8());
        m_store.setValue(ScreensTabPanel::LeftSplitterKey, kelm::Variant(String(broken)));
        m_store.setValue(ScreensTabPanel::MainSplitterKey, kelm::Variant(String(broken)));
        ScreensTabPanel& tab = makeTab();
        EXPECT_EQ(tab.leftSplitter().firstPosition(), side);
        // The main splitter's second position has the same default as the left one's first, so one
        // measured value serves for both.
        EXPECT_EQ(tab.mainSplitter().secondPosition(), side);
        // Gone before the next round writes its values, for the same reason as above the loop.
        destroyTab();
    }
}

TEST_F(ScreensTabFixture, Screenshots)
{
    setLocked(false);
    ScreensTabPanel& tab = showGridPage();
    testsupport::saveScreenshot(&tab, "designtab");
    selection().select(m_grid.gauge(0));
    selection().select(m_grid.gauge(11));
    selection().select(m_grid.gauge(22));
    testsupport::runPendingEvents();
    // Makes sure the tree follows the canvas before the picture is taken, so both show the same
    // three gauges.
    EXPECT_EQ(tab.gaugeTree().grid().selectionInModel(tab.gaugeTree().gaugeModel()).size(), 3U);
    testsupport::saveScreenshot(&tab, "designtab-selection");
    // The selection is kept, so this picture differs from the one before by the lock alone.
    setLocked(true);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&tab, "designtab-locked");
}

} // namespace
