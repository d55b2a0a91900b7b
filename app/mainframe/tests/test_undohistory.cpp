// The undo history panel over the process-wide command history of a real setup with three
// edits: selecting a row moves the history there in one move, the history's moves select the
// row again, and the frame's command docks one panel at the right.
#include "frame/mainframe_appmainframe.h"
#include "tab/mainframe_configuretab.h"
#include "history/mainframe_undohistorypanel.h"
#include "preferences/mainframe_preferencesdialog.h"
#include "preferences/mainframe_unitpreferencesdialog.h"
#include "support/mainframe_testframe.h"

#include "settings_usersettings.h"

#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "main/docking_maindockpanel.h"
#include "main/docking_windowglue.h"

#include "channels/setup_unitpreferences.h"
#include "document/setup_windowregistry.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelselection.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The one instance outlives every test in the process, so steps left in it would shift the
// positions the next test counts on. The tests here empty it before or after they use it.
kelm::CommandHistory& history()
{
    return kelm::CommandHistory::instance();
}

// Rows number states, not edits: row 0 is the setup before any edit and row n the state after n
// steps, so the selected row equals undoPosition(). Only the first selected index is read; an
// empty selection gives -1, which matches no row.
int selectedRow(const UndoHistoryPanel& panel)
{
    const kelm::ModelSelection& selection = panel.grid()->selection();
    return selection.isEmpty() ? -1 : selection.begin()->row();
}

// Every docked window of the tree under node.
void collectDocked(docking::DockComponent* node, std::vector<docking::DockedWindow*>& out)
{
    // Ends the walk on an empty tree or child slot, so a caller may pass a root without checking
    // it.
    if (node == nullptr)
        return;
    // A docked window is recorded and its children are still visited, so nested ones are found
    // too. Parents come before their children in out.
    if (docking::DockedWindow* const docked = node->asDockedWindow())
        out.push_back(docked);
    std::vector<docking::DockComponent*> children;
    node->collectChildren(children);
    for (docking::DockComponent* const child : children)
        collectDocked(child, out);
}

// Counts the history's moves while it lives; a kept connection never disconnects by itself.
struct MoveCounter
{
    MoveCounter()
    {
        // The slot writes through this, so the counter must stay at one address until the
        // destructor disconnects it.
        connection = history().positionChanged.connect([this](const kelm::ModelSelection&) { ++moves; });
    }
    ~MoveCounter() { connection.disconnect(); }
    // A copy would leave the slot counting into the original, and the first of the two to die
    // would disconnect the signal for both.
    MoveCounter(const MoveCounter&) = delete;
    MoveCounter& operator=(const MoveCounter&) = delete;

    int moves = 0;
    kelm::SignalConnection connection;
};

class UndoHistoryTest : public testing::Test
{
protected:
    UndoHistoryTest()
    {
        // Emptied before the setup is attached, so the three edits below are steps 1 to 3 and
        // nothing from an earlier test lies under them.
        history().clearUndo();
        m_frame->setSetup(m_setup);
        // Three steps: the US preset, auto-apply off, the SI preset.
        UnitPreferences& preferences = *m_setup->unitPreferences();
        preferences.setPresetUS();
        preferences.setAutoApply(false);
        preferences.setPresetSI();
    }
    // The frame lets go of the setup and the history drops its commands while m_setup still lives;
    // the members are destroyed only after this body.
    ~UndoHistoryTest() override
    {
        m_frame->setSetup(nullptr);
        history().clearUndo();
    }

    UnitPreferences& preferences() { return *m_setup->unitPreferences(); }
    // The preference is looked up by its fixed ID, which contains kph whatever unit is chosen; the
    // text returned is the chosen unit, for example speed:mph after the US preset. A missing
    // preference gives an empty string, so a comparison fails instead of reading through null.
    kelm::String speedUnit()
    {
        const UnitPreference* const speed = preferences().model()->findPreference(kelm::units::UnitID(L"speed:kph"));
        return speed != nullptr ? speed->units().toString() : kelm::String();
    }
    kelm::ModelSelection row(int r) const { return kelm::ModelSelection(history().index(r, 0, kelm::ModelIndex::invalid())); }

    // Declared before the frame, hence destroyed after it.
    std::shared_ptr<SetupModel> m_setup = newSetupModel(1);
    mainframe::test::TestFrame m_frame;
};

TEST_F(UndoHistoryTest, ThePanelStartsOnTheCurrentRowAndARowAwayUndoesEveryStepInOneMove)
{
    ASSERT_EQ(history().undoPosition(), 3U);
    ASSERT_EQ(speedUnit(), L"speed:kph");
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame.get());
    EXPECT_EQ(panel->GetName(), "UndoHistoryPanel");
    // The panel is made after the edits, so no signal tells it the position: it must read 3 from
    // the history itself.
    EXPECT_EQ(selectedRow(*panel), 3);

    MoveCounter counter;
    const int& moves = counter.moves;
    // Emitting the grid's own signal takes the path of a user's click. From 3 to 1 undoes the SI
    // preset, then the auto-apply change, and leaves the US preset in force.
    panel->grid()->selectionChanged.emit(row(1));
    EXPECT_EQ(history().undoPosition(), 1U);
    // The state after the first edit: US units, auto-apply as the new setup had it.
    EXPECT_EQ(speedUnit(), L"speed:mph");
    EXPECT_TRUE(preferences().autoApply());
    EXPECT_EQ(selectedRow(*panel), 1);
    // Freeze and Thaw calls nest in wxWidgets, so one Thaw too few during the jump would leave the
    // grid without repainting.
    EXPECT_FALSE(panel->grid()->IsFrozen());

    // Forward again past both steps, to the end.
    panel->grid()->selectionChanged.emit(row(3));
    EXPECT_EQ(history().undoPosition(), 3U);
    EXPECT_EQ(speedUnit(), L"speed:kph");
    EXPECT_FALSE(preferences().autoApply());
    EXPECT_EQ(selectedRow(*panel), 3);
    // A lower bound for both jumps together, 3 to 1 and 1 to 3; further signals are accepted.
    EXPECT_GE(moves, 2);
}

TEST_F(UndoHistoryTest, SelectingTheCurrentRowOrNothingChangesNothing)
{
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame.get());
    MoveCounter counter;
    const int& moves = counter.moves;
    // A history move selects a row in the grid, so a handler that moved again for the current row
    // could answer its own selection.
    panel->onSelectionChanged(row(3));
    panel->onSelectionChanged(kelm::ModelSelection());
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(history().undoPosition(), 3U);
    EXPECT_EQ(speedUnit(), L"speed:kph");
}

TEST_F(UndoHistoryTest, UndoAndRedoFromTheMenuMoveTheGridsSelection)
{
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame.get());
    m_frame->onUndo();
    EXPECT_EQ(selectedRow(*panel), 2);
    m_frame->onUndo();
    EXPECT_EQ(selectedRow(*panel), 1);
    m_frame->onRedo();
    EXPECT_EQ(selectedRow(*panel), 2);
    EXPECT_EQ(history().undoPosition(), 2U);
}

TEST_F(UndoHistoryTest, TheCommandTwiceDocksOnePanelAtTheRightWithTheOpenSetup)
{
    m_frame.show();
    m_frame->onUndoHistory();
    UndoHistoryPanel* const panel = UndoHistoryPanel::existing();
    ASSERT_NE(panel, nullptr);
    docking::DockedWindow* const docked = docking::findDockedWindow(panel);
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(docked->title(), L"Undo History");
    // The global qualifier is needed: inside a TEST_F body plain Setup would find a private member
    // that GoogleTest declares to catch a misspelt SetUp.
    EXPECT_EQ(panel->setup(), std::static_pointer_cast<::Setup>(m_setup));

    m_frame->onUndoHistory();
    EXPECT_EQ(UndoHistoryPanel::existing(), panel);
    EXPECT_EQ(docking::findDockedWindow(panel), docked);
    std::vector<docking::DockedWindow*> all;
    collectDocked(m_frame->dockPanel()->root(), all);
    EXPECT_EQ(std::count(all.begin(), all.end(), docked), 1);
    // Counts the docked windows that hold the panel, which would also show it listed in a second
    // window beside the one found above.
    int holding = 0;
    for (docking::DockedWindow* const node : all)
        holding += node->findWindowInfo(panel) ? 1 : 0;
    EXPECT_EQ(holding, 1);
    // Right of the configure tab.
    EXPECT_EQ(docked->dockEdge(), docking::DockRight);

    // A setup made current later reaches the panel too.
    const std::shared_ptr<SetupModel> other = newSetupModel(1);
    m_frame->setSetup(other);
    EXPECT_EQ(panel->setup(), std::static_pointer_cast<::Setup>(other));
}

// The frame as a user first sees it (the dark theme) after three edits, with the history docked
// at the right.
TEST(UndoHistoryScreenshot, TheFrameWithTheHistoryDockedAfterThreeEdits)
{
    const int theme = testsupport::testApp().theme();
    {
        // A store made without a theme file turns the application dark.
        const UserSettings settings;
    }
    {
        mainframe::test::TestFrame frame;
        // Start-up shows the tabs' pages; its questions are left unanswered.
        auto presenter = kelm::gui::wx::setModalPresenter([](wxDialog&) { return static_cast<int>(wxID_CANCEL); });
        frame.show();
        frame->startup();
        // Put back straight after start-up, so the cancelling answer applies to no later dialog.
        kelm::gui::wx::setModalPresenter(std::move(presenter));
        const std::shared_ptr<SetupModel> setup = newSetupModel(1);
        frame->setSetup(setup);
        UnitPreferences& preferences = *setup->unitPreferences();
        preferences.setPresetUS();
        preferences.setAutoApply(false);
        preferences.setPresetSI();
        frame->onUndoHistory();
        ASSERT_NE(docking::findDockedWindow(UndoHistoryPanel::existing()), nullptr);
        testsupport::showAndSaveScreenshot(frame.get(), "mainframe-undohistory");
        frame->setSetup(nullptr);
    }
    history().clearUndo();
    testsupport::testApp().setTheme(theme);
    for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
        kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
}

TEST_F(UndoHistoryTest, AnotherParentTakesTheOnePanelOutOfItsSizerAndADestroyedPanelIsMadeAgain)
{
    // The frame deletes its child windows, so neither parent is freed here.
    auto* const first = new wxPanel(m_frame.get());
    auto* const second = new wxPanel(m_frame.get());
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(first);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    first->SetSizer(sizer);

    EXPECT_EQ(UndoHistoryPanel::instance(first), panel);
    EXPECT_EQ(panel->GetContainingSizer(), sizer);
    // Reparenting a wxWidgets window does not take it out of its sizer, so the panel must be
    // detached too, or the first parent's sizer would go on laying out a window that is no longer
    // its child.
    EXPECT_EQ(UndoHistoryPanel::instance(second), panel);
    EXPECT_EQ(panel->GetParent(), second);
    EXPECT_EQ(panel->GetContainingSizer(), nullptr);
    EXPECT_EQ(sizer->GetItemCount(), 0U);

    delete panel;
    EXPECT_EQ(UndoHistoryPanel::existing(), nullptr);
    UndoHistoryPanel* const made = UndoHistoryPanel::instance(second);
    // Not compared with the deleted panel, because the new one may be given the same address.
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(UndoHistoryPanel::existing(), made);
}

// The three released actions reach the frame's commands from the menus.
TEST_F(UndoHistoryTest, TheActionsOpenTheirWindows)
{
    actions::ActionRegistry& registry = m_frame->actions();
    const struct
    {
        kelm::gui::wx::Action* action;
        std::function<bool()> opened;
    } cases[] = {
        {&registry.undoHistory, [] { return docking::findDockedWindow(UndoHistoryPanel::existing()) != nullptr; }},
        {&registry.preferences, [this] { return m_frame->preferencesDialog() != nullptr; }},
        {&registry.unitPreferences, [this] { return m_frame->unitPreferencesDialog() != nullptr; }},
    };
    // Each check runs before and after the trigger, so a window left open by an earlier case
    // cannot pass for this one's result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action->idText.toUtf8());
        ASSERT_FALSE(c.opened());
        kelm::gui::wx::ActionEventArgs args(c.action);
        EXPECT_TRUE(kelm::gui::wx::ActionHandler::instance().trigger(args));
        EXPECT_TRUE(c.opened());
    }
}

TEST_F(UndoHistoryTest, ASavedLayoutNamingThePanelFindsTheOneInstance)
{
    auto& registry = windowRegistry<wxWindow, wxWindow*>();
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame.get());
    EXPECT_EQ(registry.nameOf(*panel), L"UndoHistoryPanel");
    // The name is given in lower case although nameOf returns mixed case, so the lookup must
    // ignore case. It must also return the existing panel, since a second one would break the rule
    // of one instance.
    EXPECT_EQ(registry.create(L"undohistorypanel", 0), panel);
}

} // namespace
