// The setup check in the main window: the docked "Setup Check" panel (one per process, its
// view, its default size, its place in saved layouts and the grid state it keeps between
// frames), the status bar's summary of the current setup's messages, and the Setup Check
// command from the menu and from a double click; activating a message shows its item through
// the configure tab's pages. The setup's messages are posted by an owner of the test.
#include "checks/mainframe_setupcheckframe.h"
#include "frame/mainframe_appmainframe.h"
#include "statusbar/mainframe_statusbar.h"
#include "tab/mainframe_configurepages.h"
#include "tab/mainframe_configuretab.h"
#include "support/mainframe_setupfixture.h"
#include "support/mainframe_testframe.h"
#include "support/actions_testresources.h"

#include "status/setupcheck_statuspanel.h"
#include "view/setupcheck_setupcheckview.h"

#include "settings_usersettings.h"

#include "docked/docking_dockedwindow.h"
#include "main/docking_maindockpanel.h"
#include "main/docking_windowglue.h"

#include "document/setup_checkmodel.h"
#include "document/setup_windowregistry.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/header/kelm_gui_wx_headerctrl.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "model/kelm_modelselection.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// The owner of what the tests post into a setup's check model.
class TestOwner final : public SetupCheckAlgorithm
{
public:
    // Posts nothing, so a refresh that runs this owner does not bring the tests' messages back.
    void run() override {}
};

// The first page of a setup; a new setup numbers its pages from one of the display's.
kelm::RCPtr<SetupItem> firstPage(const SetupModel& setup)
{
    // Tries the numbers 0 to 255 and stops at the first that has a page; the pointer stays null
    // when none does.
    kelm::RCPtr<SetupItem> page;
    for (int number = 0; number < 256 && !page; ++number)
        page = setup.page(number);
    return page;
}

// Each call opens a scope of its own for the same owner, and the messages of earlier calls stay:
// postThree ends with three rows. A severity that is neither Error nor Warning is posted as
// information, and without an item the message has nothing to show when activated.
void post(SetupCheckModel& model, int severity, const kelm::String& text, const kelm::RCPtr<SetupItem>& item = {})
{
    SetupLocation location;
    location.item = item;
    SetupCheckScope scope(model, model.algorithm<TestOwner>());
    if (severity == SetupCheckSeverity::Error)
        model.addError(text, location, 1);
    else if (severity == SetupCheckSeverity::Warning)
        model.addWarning(text, location, 1);
    else
        model.addInfo(text, location);
    scope.end();
}

// A page that takes every item it is asked to show and notes it.
class RecordingPage : public AppPanel
{
public:
    RecordingPage(wxWindow* parent, std::vector<kelm::RCPtr<SetupItem>>& shown) : AppPanel(parent), m_shown(shown) {}
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override
    {
        m_shown.push_back(item);
        return true;
    }

private:
    std::vector<kelm::RCPtr<SetupItem>>& m_shown;
};

class SetupCheckInFrame : public testing::Test
{
protected:
    SetupCheckInFrame()
    {
        actions_test::loadShippedIcons();
        // Every page records; the tab asks the first page it builds.
        for (const configure::PageEntry& entry : configure::pageTable()) {
            if (entry.id == configure::FileInfoPage)
                continue;
            // The factory holds this fixture's pointer, so the destructor has to replace it before
            // the fixture is gone. wxWidgets deletes the page together with its parent tab.
            ConfigureTab::registerPage(entry.name, [this](ConfigureTab& tab) -> wxWindow* {
                return new RecordingPage(&tab, shown);   // the tab's child
            });
        }
        // Made only after the recorders are registered, so that the tab of this frame builds them
        // instead of the real pages.
        m_frame.emplace();
        // Drops a state an earlier test may have left; no panel is open yet, so the first one
        // starts with the default columns.
        storeGridState(std::nullopt);
    }
    ~SetupCheckInFrame() override
    {
        // The frame goes first: its pages still refer to shown, and its panel writes the grid
        // state as it closes.
        m_frame.reset();
        // An empty function takes the place of each recorder, which would otherwise point at a
        // destroyed fixture in the next test.
        for (const configure::PageEntry& entry : configure::pageTable())
            ConfigureTab::registerPage(entry.name, {});
        // Only now does the removal last; done before the frame went, the closing panel would
        // write the entry again.
        storeGridState(std::nullopt);
    }

    // The view's stored grid state, in the store and in its file, which a new frame reads.
    static void storeGridState(const std::optional<kelm::String>& text)
    {
        UserSettings& settings = UserSettings::instance();
        if (text)
            settings.setValue(GridKey, kelm::Variant(*text));
        else
            settings.remove(GridKey);
        settings.save();
    }

    // Valid only while m_frame holds a frame. After a reset, neither this nor the helpers built on
    // it may be called before the next emplace.
    AppMainFrame& frame() { return *m_frame->get(); }
    SetupCheckStatusPanel& status() { return *frame().statusBar()->setupCheckPanel(); }
    // Goes through the fixture's setup, not the frame's, so it works with no setup in the frame
    // and even with no frame.
    SetupCheckModel& checks() { return setup->setupCheckModel(); }
    SetupCheckView& view()
    {
        // The panel has to be open. Returning a reference, this helper can report its absence but
        // not leave early, so tests open the panel first.
        EXPECT_NE(SetupCheckFrame::existing(), nullptr);
        return *SetupCheckFrame::existing()->view();
    }
    gui::AbstractModelGrid& grid() { return *view().grid(); }
    int rows() { return grid().model()->rowCount(kelm::ModelIndex::invalid()); }
    kelm::String toolTip() { return kelm::String(status().GetToolTipText().ToStdWstring()); }
    int dockedCount()
    {
        // Walks the whole dock tree with an explicit stack and counts the docked windows that
        // contain the panel. One is the expected result; two would mean that a second command
        // docked it again instead of finding it.
        std::vector<docking::DockComponent*> open{frame().dockPanel()->root()};
        int count = 0;
        while (!open.empty()) {
            docking::DockComponent* const node = open.back();
            open.pop_back();
            if (node == nullptr)
                continue;
            if (docking::DockedWindow* const docked = node->asDockedWindow())
                count += docked->findWindowInfo(SetupCheckFrame::existing()) ? 1 : 0;
            std::vector<docking::DockComponent*> children;
            node->collectChildren(children);
            open.insert(open.end(), children.begin(), children.end());
        }
        return count;
    }
    void clickHeader(int column)
    {
        gui::HeaderView* const header = view().editor().header();
        gui::KelmWxHeaderEvent event(gui::EVT_HEADER_CLICK, header->GetId());
        event.column = column;
        event.SetEventObject(header);
        header->GetEventHandler()->ProcessEvent(event);
    }
    void pressReturn()
    {
        // Keys go to the viewport when the grid has one, otherwise to the grid itself; the casts
        // give both branches one type.
        wxWindow* const keys =
            grid().viewport() != nullptr ? static_cast<wxWindow*>(grid().viewport()) : static_cast<wxWindow*>(&grid());
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = WXK_RETURN;
        event.SetEventObject(keys);
        keys->GetEventHandler()->ProcessEvent(event);
    }

    // An error, a warning and an information, the first two about items.
    void postThree()
    {
        // Posted first, second and third: the error about the setup's own item, the warning about
        // its first page, the information about no item. The activation test relies on which
        // message has which item.
        post(checks(), SetupCheckSeverity::Error, L"Reference to missing channel \"Absent\" from \"Plain\".",
             setup->setupItem());
        post(checks(), SetupCheckSeverity::Warning, L"Removed unreferenced auto sensor \"Spare\".", firstPage(*setup));
        post(checks(), SetupCheckSeverity::Info, L"Upgraded the setup from an older version.");
    }

    static constexpr const wchar_t* GridKey = L"SetupCheckFrame/view/grid";

    std::vector<kelm::RCPtr<SetupItem>> shown;
    std::shared_ptr<SetupModel> setup = newSetupModel(mainframetest::offeredType());
    // Optional, so that a test can destroy the frame and make another; declared after shown, it is
    // also destroyed before it.
    std::optional<mainframe::test::TestFrame> m_frame;
};

TEST_F(SetupCheckInFrame, TheStatusFieldSummarisesTheSetupsMessagesTintedAtFirst)
{
    // A clock the test moves by hand, so the tint does not depend on real time. It starts at 5000
    // and is set before any message reaches the field.
    std::int64_t now = 5000;
    status().setClock([&now] { return now; });
    for (int i = 0; i < 3; ++i)
        post(checks(), SetupCheckSeverity::Error, kelm::String(L"error ") + kelm::String(std::to_wstring(i)));
    post(checks(), SetupCheckSeverity::Warning, L"warning 0");
    post(checks(), SetupCheckSeverity::Warning, L"warning 1");
    frame().setSetup(setup);
    EXPECT_EQ(status().model(), &checks());
    // While there are errors the field counts only those: the two warnings appear neither in the
    // text nor in the tip.
    EXPECT_EQ(status().text(), L"3 Error(s)");
    EXPECT_EQ(status().iconName(), L"error.png");
    EXPECT_EQ(toolTip(), SetupCheckStatusPanel::registeredTip() + L"\n\nerror 0\nerror 1\nerror 2\n");
    EXPECT_EQ(status().fillColour(), wxColour(170, 127, 127));
    EXPECT_EQ(gui::helpIdOf(&status()), "StatusBar/SetupCheck");

    m_frame->show();
    testsupport::saveScreenshot(frame().statusBar(), "setupcheck-status-errors");

    // After the tint, with nothing left: "No Issues" with the tick on the plain background.
    checks().clear();
    testsupport::runPendingEvents();
    // Time 6001 is 1001 past the last update, by which the tint is over; the next timer call
    // leaves the plain background and stops listening.
    now += 1001;
    status().onTimer();
    EXPECT_EQ(status().text(), L"No Issues");
    EXPECT_EQ(status().iconName(), L"tick.png");
    EXPECT_EQ(status().fillColour(), status().backgroundColour());
    EXPECT_FALSE(status().listensToTimer());
    testsupport::saveScreenshot(frame().statusBar(), "setupcheck-status-clear");

    // Closing the setup leaves the field without a model.
    frame().setSetup(nullptr);
    EXPECT_EQ(status().model(), nullptr);
    EXPECT_EQ(toolTip(), SetupCheckStatusPanel::registeredTip());
    // The clock refers to the local now, so it is taken away before that goes out of scope.
    status().setClock({});
}

TEST_F(SetupCheckInFrame, TwentyPostsInOneOperationUpdateTheFieldOnceAfterIt)
{
    frame().setSetup(setup);
    // Runs the update that setting the setup queued, so it is not counted among those the posts
    // cause.
    testsupport::runPendingEvents();
    const std::uint64_t before = status().updateCount();
    for (int i = 0; i < 20; ++i)
        post(checks(), SetupCheckSeverity::Warning, kelm::String(L"warning ") + kelm::String(std::to_wstring(i)));
    // Posting only queues an update. All twenty share the one that runs with the pending events.
    EXPECT_EQ(status().updateCount(), before);
    testsupport::runPendingEvents();
    EXPECT_EQ(status().updateCount(), before + 1);
    EXPECT_EQ(status().text(), L"20 Warning(s)");
}

TEST_F(SetupCheckInFrame, TheMenusRefreshClearsTheStickyNotices)
{
    postThree();
    frame().setSetup(setup);
    ASSERT_EQ(checks().rowCount(), 3);
    const std::unique_ptr<gui::MenuPopup> menu = status().makeContextMenu();
    auto* const item = dynamic_cast<gui::MenuItem*>(menu->FindItemByPosition(0));
    ASSERT_NE(item, nullptr);
    // Called directly, without showing the menu. The model is empty at once, the field is checked
    // only after the pending events.
    item->handler();
    EXPECT_EQ(checks().rowCount(), 0) << "no check of this setup finds anything now";
    testsupport::runPendingEvents();
    EXPECT_EQ(status().text(), L"No Issues");
}

TEST_F(SetupCheckInFrame, ADoubleClickOpensOnePanelAndTheCommandShowsTheSameAgain)
{
    frame().setSetup(setup);
    m_frame->show();
    ASSERT_EQ(SetupCheckFrame::existing(), nullptr);
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(&status());
    status().GetEventHandler()->ProcessEvent(click);
    SetupCheckFrame* const panel = SetupCheckFrame::existing();
    ASSERT_NE(panel, nullptr);
    docking::DockedWindow* const docked = docking::findDockedWindow(panel);
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(docked->title(), L"Setup Check");
    EXPECT_EQ(dockedCount(), 1);
    // Docking must leave no Freeze without its Thaw, or the frame would stop repainting.
    EXPECT_FALSE(frame().IsFrozen());

    frame().onSetupCheck();
    EXPECT_EQ(SetupCheckFrame::existing(), panel);
    EXPECT_EQ(docking::findDockedWindow(panel), docked);
    EXPECT_EQ(dockedCount(), 1);
    EXPECT_EQ(view().model(), &checks());
}

TEST_F(SetupCheckInFrame, ActivatingARowShowsItsItemAndAnEmptyOrDetachedItemNothing)
{
    postThree();
    kelm::RCPtr<SetupItem> detached;
    {
        const std::shared_ptr<SetupModel> gone = newSetupModel(mainframetest::offeredType());
        // The item outlives its setup: gone is destroyed at the end of the block, and the counted
        // pointer alone keeps the now unattached item.
        detached = gone->setupItem();
    }
    ASSERT_FALSE(detached->isAttached());
    post(checks(), SetupCheckSeverity::Warning, L"about an item that went", detached);
    frame().setSetup(setup);
    m_frame->show();
    frame().onSetupCheck();
    ASSERT_EQ(rows(), 4);
    // Sorted by message, descending: the rows no longer stand where the model has them.
    clickHeader(1);
    clickHeader(1);
    // The shown order is now Upgraded, Removed, Reference, about. The lower-case message stands
    // last, so case does not count in the sort.
    ASSERT_EQ(grid().cellText(0, 1), L"Upgraded the setup from an older version.");
    ASSERT_EQ(grid().cellText(2, 1), L"Reference to missing channel \"Absent\" from \"Plain\".");

    // Row 2 as shown is the error, posted first. Taken as a place in posting order, 2 would be the
    // information without an item, and shown would stay empty.
    grid().activated.emit(grid().model()->index(2, 0, kelm::ModelIndex::invalid()));
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0], setup->setupItem());
    grid().setSelection(kelm::ModelSelection(grid().model()->index(1, 1, kelm::ModelIndex::invalid())));
    pressReturn();
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[1], firstPage(*setup));

    // No item, and an item that went: nothing reaches the pages.
    view().onRowActivated(0);
    view().onRowActivated(3);
    EXPECT_EQ(shown.size(), 2U);
    // Nor without a setup.
    frame().setSetup(nullptr);
    EXPECT_EQ(rows(), 0);
    // The list is empty now, so the row number points at nothing and must be ignored.
    view().onRowActivated(0);
    EXPECT_EQ(shown.size(), 2U);
}

TEST_F(SetupCheckInFrame, WithoutASetupTheCommandIsOnAndShowsAnEmptyListThatOpeningFills)
{
    frame().setSetup(nullptr);
    frame().updateActionStates();
    actions::ActionRegistry& registry = frame().actions();
    EXPECT_NE(registry.setupCheck.flags & gui::Action::Enabled, 0);
    EXPECT_FALSE(registry.setupCheck.icon.isEmpty());
    gui::ActionEventArgs args(&registry.setupCheck);
    // Goes through the action handler instead of calling the frame, so the command's connection is
    // tested too.
    EXPECT_TRUE(gui::ActionHandler::instance().trigger(args));
    ASSERT_NE(SetupCheckFrame::existing(), nullptr);
    EXPECT_EQ(view().model(), nullptr);
    EXPECT_EQ(rows(), 0);

    postThree();
    frame().setSetup(setup);
    frame().updateActionStates();
    EXPECT_NE(registry.setupCheck.flags & gui::Action::Enabled, 0);
    // The panel opened without a setup follows the frame to the new one without being opened
    // again.
    EXPECT_EQ(view().model(), &checks());
    EXPECT_EQ(rows(), 3);
}

// The docked panel with an error, a warning and an information, for a person to look at.
TEST_F(SetupCheckInFrame, Screenshot)
{
    postThree();
    frame().setSetup(setup);
    m_frame->show();
    frame().SetSize(wxSize(1000, 700));
    frame().onSetupCheck();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&frame(), "setupcheck-frame");
}

TEST_F(SetupCheckInFrame, TheGridStateComesBackInANewFrame)
{
    const auto open = [this] {
        m_frame->show();
        frame().SetSize(wxSize(1000, 700));
        frame().onSetupCheck();
        testsupport::runPendingEvents();
    };
    frame().setSetup(setup);
    postThree();
    open();
    clickHeader(1);
    clickHeader(1);
    // Remembered rather than written out, so the test compares with whatever order two clicks
    // give; None would take the meaning from the comparison below.
    const gui::KelmWxHeaderSort sorted = view().editor().header()->GetSortIndicator(1);
    ASSERT_NE(sorted, gui::KelmWxHeaderSort::None);
    grid().colAxis().setSize(0, 150.0F);

    // The frame goes with its panel, which keeps the state in the user settings.
    frame().setSetup(nullptr);
    m_frame.reset();
    EXPECT_EQ(SetupCheckFrame::existing(), nullptr);
    const kelm::String stored = UserSettings::instance().value(GridKey, kelm::Variant()).toString();
    EXPECT_NE(stored.find(L"sortcol=\"1\""), kelm::String::npos) << stored;

    m_frame.emplace();
    // No setup this time: the stored sort and width apply to an empty list too.
    open();
    EXPECT_EQ(view().editor().header()->GetSortIndicator(1), sorted);
    EXPECT_EQ(view().editor().header()->GetSortIndicator(0), gui::KelmWxHeaderSort::None);
    EXPECT_FLOAT_EQ(grid().colAxis().size(0), 150.0F);

    // A stored text that does not parse leaves the defaults.
    m_frame.reset();
    // Stored only after the frame is gone, because its closing panel would overwrite the broken
    // text with its own state.
    storeGridState(kelm::String(L"<ge sortcol="));
    m_frame.emplace();
    open();
    EXPECT_EQ(view().editor().header()->GetSortIndicator(1), gui::KelmWxHeaderSort::None);
    EXPECT_NE(grid().colAxis().size(0), 150.0F);
}

// A layout naming the panel makes it again in the next frame, following that frame's setup
// and showing the items of its messages.
TEST_F(SetupCheckInFrame, ThePanelOfASavedLayoutComesBackShowingItems)
{
    frame().onSetupCheck();
    frame().saveWorkspace();
    m_frame.reset();
    ASSERT_EQ(SetupCheckFrame::existing(), nullptr);

    post(checks(), SetupCheckSeverity::Error, L"about the setup", setup->setupItem());
    m_frame.emplace();
    // Set before the layout is loaded, so the panel that the layout makes has to pick up the
    // current setup by itself, with no change signal to help.
    frame().setSetup(setup);
    frame().loadWorkspace();
    ASSERT_NE(SetupCheckFrame::existing(), nullptr);
    EXPECT_NE(frame().dockPanel()->findDockComponent(SetupCheckFrame::existing()), nullptr);
    EXPECT_EQ(view().model(), &checks());
    view().onRowActivated(0);
    EXPECT_EQ(shown, std::vector<kelm::RCPtr<SetupItem>>{setup->setupItem()});
}

class SetupCheckPanelTest : public testing::Test
{
protected:
    mainframe::test::TestFrame m_frame;
};

TEST_F(SetupCheckPanelTest, OnePanelWithItsViewRegisteredForLayoutsAndEmptyWithoutASetup)
{
    SetupCheckFrame* const panel = SetupCheckFrame::instance(m_frame.get());
    EXPECT_EQ(panel->GetName(), L"SetupCheckFrame");
    EXPECT_EQ(SetupCheckFrame::instance(m_frame.get()), panel);
    ASSERT_NE(panel->view(), nullptr);
    EXPECT_EQ(panel->view()->GetParent(), panel);
    EXPECT_EQ(gui::helpIdOf(panel->view()), "SetupCheckFrame/view");
    panel->setSetup(nullptr);
    EXPECT_EQ(panel->view()->model(), nullptr);
    EXPECT_EQ(panel->view()->grid()->model()->rowCount(kelm::ModelIndex::invalid()), 0);

    auto& registry = windowRegistry<wxWindow, wxWindow*>();
    EXPECT_EQ(registry.nameOf(*panel), L"SetupCheckFrame");
    // The lower-case name still finds the panel, and create hands back the existing one instead of
    // making a second.
    EXPECT_EQ(registry.create(L"setupcheckframe", 0), panel);

    // Deleting the panel also clears the process-wide pointer, which the next test needs in order
    // to get a panel of its own.
    delete panel;
    EXPECT_EQ(SetupCheckFrame::existing(), nullptr);
}

TEST_F(SetupCheckPanelTest, TheDefaultSizeIs480SquareScaledToTheScreen)
{
    // 480 is meant for 96 dpi: at 144 dpi the side is 480 * 144 / 96 = 720.
    const struct
    {
        unsigned dpi;
        int side;
    } cases[] = {{96, 480}, {144, 720}};
    for (const auto& c : cases) {
        const unsigned before = gui::setDpiOverride(c.dpi);
        auto* const panel = new SetupCheckFrame(m_frame.get());
        EXPECT_EQ(panel->GetSize(), wxSize(c.side, c.side)) << c.dpi;
        // Gone before the next pass, since there is to be one panel per process; the dpi is then
        // put back for later tests.
        delete panel;
        gui::setDpiOverride(before);
    }
}

} // namespace
