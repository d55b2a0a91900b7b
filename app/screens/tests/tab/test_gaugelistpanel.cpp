// The palette of gauge kinds and the layout-lock banner in a frame on the display, with the main
// window's actions made first (the banner toggles their layout lock).
#include "tab/screens_gaugelistpanel.h"
#include "tab/screens_layoutlockedwarning.h"

#include "support/actions_testresources.h"
#include "support/test_gaugegridpage.h"

#include "registry/actions_hooks.h"
#include "registry/actions_registry.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugekinds.h"

#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"
#include "model/kelm_modelselection.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/dataobj.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test a frame, the main window's actions and a grid page whose display definition
// lists the gauge kinds. Tests call makeList, hand it the setup and then read rows by kind code,
// or put a LayoutLockedWarning into the same frame. The frame owns these windows, and the registry
// holds the layout lock that the banner follows. For this reason the destructor takes down the
// frame first and the registry after it.
class GaugeListFixture : public ::testing::Test
{
protected:
    GaugeListFixture()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        // The frame comes first because the registry is constructed with a reference to it.
        m_frame = std::make_unique<kelm::gui::wx::Frame>(nullptr, L"list", wxSize(600, 300), wxDEFAULT_FRAME_STYLE);
        m_registry = std::make_unique<actions::ActionRegistry>(*m_frame, m_handlers);
        m_frame->Show();
        testsupport::runPendingEvents();
    }
    ~GaugeListFixture() override
    {
        // Reset by hand, as the members' own reverse order would destroy the registry before the
        // frame, while a banner in the frame may still follow its layout lock.
        m_frame.reset();
        m_registry.reset();
        testsupport::runPendingEvents();
    }

    // Each call makes another panel and points m_list at it. The frame owns the panels, so a test
    // that makes several destroys the former one itself.
    GaugeListPanel& makeList()
    {
        m_list = new GaugeListPanel(m_frame.get());
        m_list->SetSize(m_frame->GetClientSize());
        testsupport::runPendingEvents();
        return *m_list;
    }
    std::vector<std::uint16_t> listedCodes()
    {
        std::vector<std::uint16_t> codes;
        for (int row = 0; row < m_list->model().rowCount(); ++row)
            codes.push_back(m_list->model().codeAt(row));
        return codes;
    }
    // Selects the kind's row, as a click on its cell does.
    void selectRow(int row)
    {
        // The index belongs to the list's model, not to the grid, which lays the kinds out through
        // its reflow proxy. The model is passed along so that the grid can map it.
        m_list->grid().setSelectionFromModel(kelm::ModelSelection(m_list->model().index(row, 0, kelm::ModelIndex::invalid())), &m_list->model());
    }
    bool lockChecked() const { return (m_registry->lockLayout.flags & kelm::gui::wx::Action::Checked) != 0; }

    std::unique_ptr<kelm::gui::wx::Frame> m_frame;
    actions::AppMainFrameHandlers m_handlers;
    std::unique_ptr<actions::ActionRegistry> m_registry;
    GaugeListPanel* m_list = nullptr;
    setuptest::GaugeGridPage m_grid;
};

TEST_F(GaugeListFixture, TheListHoldsTheDisplaysKindsInItsOrderLeavingOutWhatCannotBeMade)
{
    // A copy, because the loop below overwrites the definition's list; the last line puts it back.
    const std::vector<std::uint16_t> supported = m_grid.definition().supportedGaugeTypes;
    ASSERT_FALSE(supported.empty());
    // Codes listed for the display that make no gauge object (the hidden kinds) have no row.
    std::vector<std::uint16_t> made;
    for (const std::uint16_t code : supported) {
        if (gaugeTypeMakesGauge(code))
            made.push_back(code);
    }
    // At least one listed code must make no gauge, or the first case could not show that such
    // codes are left out.
    ASSERT_LT(made.size(), supported.size());
    struct Case
    {
        const char* name;
        std::vector<std::uint16_t> listed;
        std::vector<std::uint16_t> expected;
    };
    const std::uint16_t first = made.front();
    const std::uint16_t last = made.back();
    const std::vector<Case> cases = {
        {"the definition's own list", supported, made},
        {"no kinds", {}, {}},
        // 60000 names no kind: no sample gauge, no row; the rest stay in the list's order.
        {"an unknown code between two", {last, 60000, first}, {last, first}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_grid.definition().supportedGaugeTypes = c.listed;
        // A new panel for each case: one that already has this setup keeps its rows and would not
        // read the changed definition.
        GaugeListPanel& list = makeList();
        list.setSetup(m_grid.model);
        EXPECT_EQ(listedCodes(), c.expected);
        for (int row = 0; row < list.model().rowCount(); ++row) {
            const GaugeInfoPtr& info = list.model().rowAt(row);
            EXPECT_FALSE(list.model().displayText(list.model().index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).isEmpty());
            // Samples are made away from the user's setup.
            EXPECT_NE(&info->gauge->setup(), m_grid.model.get());
        }
        // The same setup again costs nothing: the very rows stay.
        const auto rowsBefore = list.model().rows();
        list.setSetup(m_grid.model);
        // The rows hold pointers, so equality means the very same objects, not just the same kinds
        // made again.
        EXPECT_EQ(list.model().rows(), rowsBefore);
        // m_list points to a deleted panel from here until the next makeList.
        m_list->Destroy();
        testsupport::runPendingEvents();
    }
    m_grid.definition().supportedGaugeTypes = supported;
}

TEST_F(GaugeListFixture, TheKindsTitleComesFromItsHelpEntryAndTheDragTextNamesItsCode)
{
    GaugeListPanel& list = makeList();
    list.setSetup(m_grid.model);
    ASSERT_GT(list.model().rowCount(), 0);
    const GaugeInfoPtr info = list.model().rowAt(0);
    const kelm::HelpIdData& entry = kelm::helpEntryForId(info->gauge->classId().toUtf8());
    // The title falls back to "Gauge" when the help entry for the kind's class has none, so a kind
    // is never without a name.
    EXPECT_EQ(gaugeKindTitle(*info), entry.title.isEmpty() ? kelm::String(L"Gauge") : entry.title);
    EXPECT_EQ(list.model().displayText(list.model().index(0, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::EditText), entry.tip);

    // Without a selected kind nothing is dragged.
    kelm::gui::wx::DragInfo info0;
    // The panel has rows but no selection, so beginDrag leaves the text null and currentKind
    // answers 0, the value for no kind.
    list.beginDrag(info0);
    EXPECT_EQ(list.dragText(), nullptr);
    EXPECT_EQ(list.currentKind(), 0);

    // One known kind makes the drag text below predictable.
    m_grid.definition().supportedGaugeTypes = {6};
    // The setup is taken away first; given again without this, it would count as the same one and
    // the old rows would stay.
    list.setSetup(nullptr);
    EXPECT_EQ(list.model().rowCount(), 0);
    list.setSetup(m_grid.model);
    ASSERT_EQ(listedCodes(), std::vector<std::uint16_t>{6});
    selectRow(0);
    EXPECT_EQ(list.currentKind(), 6);
    list.beginDrag(info0);
    ASSERT_NE(list.dragText(), nullptr);
    // The text carries the kind's code as a decimal number in the type attribute.
    EXPECT_EQ(list.dragText()->GetText().ToStdString(), "<sm:create_gauge type=\"6\"/>");
    EXPECT_TRUE(list.dragPicture().IsOk());
    EXPECT_EQ(list.dragPicture().GetWidth(), list.cellSize());
    // The picture follows the pointer 16 pixels to its right.
    ASSERT_NE(list.dragImageWindow(), nullptr);
    info0.point = wxPoint(300, 200);
    list.dragMoved(info0);
    EXPECT_EQ(list.dragImageWindow()->GetPosition(), wxPoint(316, 200));
    // The end of the drag releases both the text and the picture's window, so nothing is left on
    // the screen or for a later drop.
    list.dragEnded(false, info0);
    EXPECT_EQ(list.dragText(), nullptr);
    EXPECT_EQ(list.dragImageWindow(), nullptr);
}

TEST_F(GaugeListFixture, ColumnsFitTheWidthWithAtLeastOne)
{
    m_frame->SetClientSize(wxSize(1200, 300));
    GaugeListPanel& list = makeList();
    list.setSetup(m_grid.model);
    const int cell = list.cellSize();
    const int kinds = list.model().rowCount();
    // More than three kinds are needed for the three-column case to wrap and to differ from the
    // last case, where all stand in one row.
    ASSERT_GT(kinds, 3);
    // What the grid's window keeps off its client (a reserved scroll bar) holds no cell.
    const int inset = list.grid().GetSize().GetWidth() - list.grid().GetClientSize().GetWidth();
    struct Case
    {
        int width;
        int columns;
    };
    // Half a cell too much still gives 3 columns, a width below one cell and a width of 0 give 1,
    // and room for all kinds gives one row of them.
    for (const Case c : {Case{cell * 3 + cell / 2 + inset, 3}, Case{cell - 1, 1}, Case{0, 1},
                         Case{cell * kinds + inset, kinds}}) {
        SCOPED_TRACE(c.width);
        // The screens tab gives the list the width it fits the columns to.
        list.SetSize(c.width, 300);
        testsupport::runPendingEvents();
        // The width returned is that of the whole columns, not the width offered: with cells of 64
        // and no inset, 224 is offered and 3 * 64 = 192 comes back.
        EXPECT_EQ(list.fitColumns(c.width), c.columns * cell);
        testsupport::runPendingEvents();
        // The grid's own reflow at that width agrees.
        EXPECT_EQ(list.grid().reflowProxy().reflowColumns(), c.columns);
        // The division rounds up to whole rows before the cell size is applied: 10 kinds in 3
        // columns are (10 + 2) / 3 = 4 rows.
        EXPECT_EQ(list.neededHeight(), (kinds + c.columns - 1) / c.columns * cell);
    }
}

TEST_F(GaugeListFixture, SelectingAndActivatingAKindAreAnnounced)
{
    GaugeListPanel& list = makeList();
    list.setSetup(m_grid.model);
    int changes = 0;
    std::vector<std::uint16_t> activated;
    list.selectionChanged.connect(&list, [&changes] { ++changes; });
    list.kindActivated.connect(&list, [&activated](std::uint16_t code) { activated.push_back(code); });
    selectRow(1);
    // One or more announcements are accepted, since the selection may change in several steps;
    // what counts is that it is announced at all.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(list.currentKind(), list.model().codeAt(1));
    // Emits the grid's own signal with the grid's own index, so the panel has to turn a reflowed
    // cell back into the kind's code.
    list.grid().activated.emit(list.grid().selection().at(0));
    EXPECT_EQ(activated, std::vector<std::uint16_t>{list.model().codeAt(1)});
    changes = 0;
    list.clearSelection();
    EXPECT_GE(changes, 1);
    EXPECT_EQ(list.currentKind(), 0);
}

TEST_F(GaugeListFixture, TheBannerFollowsAndTogglesTheLayoutLock)
{
    // Locked before the banner exists, so the checks that follow show that it reads the state when
    // it is made and does not wait for a change.
    kelm::gui::wx::setActionChecked(m_registry->lockLayout, true);
    auto* banner = new LayoutLockedWarning(m_frame.get());
    EXPECT_TRUE(banner->locked());
    EXPECT_TRUE(banner->label().IsShown());
    EXPECT_TRUE(banner->unlockLink().IsShown());
    EXPECT_EQ(banner->lockButton().GetBackgroundColour(), wxColour(230, 196, 12));
    EXPECT_STREQ(banner->imageName(), "layout-lock-black.png");

    // A click on the image flips the action, and the banner follows.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    banner->onLockClicked(press);
    EXPECT_FALSE(lockChecked());
    EXPECT_FALSE(banner->locked());
    EXPECT_FALSE(banner->label().IsShown());
    EXPECT_FALSE(banner->unlockLink().IsShown());
    // Unlocked, the button takes the banner's own background, so the coloured patch disappears.
    EXPECT_EQ(banner->lockButton().GetBackgroundColour(), banner->GetBackgroundColour());
    EXPECT_STREQ(banner->imageName(), "layout-lock.png");
    banner->onLockClicked(press);
    EXPECT_TRUE(lockChecked());
    EXPECT_TRUE(banner->locked());

    // The link only unlocks.
    banner->unlockLink().clicked.emit();
    EXPECT_FALSE(lockChecked());
    EXPECT_FALSE(banner->locked());
    // Called while already unlocked: the lock stays off, which a toggle would have turned on
    // again.
    banner->onUnlockClicked();
    EXPECT_FALSE(lockChecked());

    // A new banner starts in the action's state.
    auto* second = new LayoutLockedWarning(m_frame.get());
    EXPECT_FALSE(second->locked());
    second->Destroy();
    banner->Destroy();
}

TEST_F(GaugeListFixture, Screenshots)
{
    m_frame->SetClientSize(wxSize(420, 80));
    GaugeListPanel& list = makeList();
    list.setSetup(m_grid.model);
    list.SetSize(m_frame->GetClientSize());
    selectRow(2);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&list, "gaugelist");
    kelm::gui::wx::setActionChecked(m_registry->lockLayout, true);
    // The palette and the banner share the frame, so the list is hidden before the banner is made
    // and captured.
    list.Hide();
    auto* banner = new LayoutLockedWarning(m_frame.get());
    banner->SetSize(banner->GetBestSize());
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(banner, "layoutlocked");
}

} // namespace
