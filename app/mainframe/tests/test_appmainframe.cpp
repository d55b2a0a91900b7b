// The main window under the display: how it is built and placed, its parts and their layout,
// its start-up, close and destruction with the clean-exit mark, the about box and the
// shortcut dialog, and its drop target's answers and hand-over. The screenshot "mainframe"
// shows it with a new setup open.
#include "support/mainframe_framefixture.h"

#include "dialogs/mainframe_aboutbox.h"
#include "frame/mainframe_appdroptarget.h"
#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_framedecisions.h"

#include "dialogs/actions_actionconfigdialog.h"

#include "main/docking_maindockpanel.h"

#include "settings_usersettings.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "cache/kelm_cachecontext.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/buttons/kelm_gui_wx_auitoolbar.h"
#include "gui/popups/kelm_gui_wx_notification.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <memory>
#include <string>
#include <vector>

using kelm::String;
using testing::HasSubstr;
using testsupport::runEventLoopUntil;

namespace {

class AppMainFrameTest : public mainframe_test::FrameFixture
{
protected:
    std::string marker() const { return testsupport::readFile(m_dir / "shutdown_check.txt"); }
};

TEST_F(AppMainFrameTest, TitleNameStyleAndFirstPlacement)
{
    auto* const frame = new AppMainFrame;
    EXPECT_EQ(AppMainFrame::instance(), frame);
    EXPECT_EQ(frame->GetTitle(), L"KELM Screen Mill");
    EXPECT_EQ(frame->GetName(), L"KelmScreenMill");
    EXPECT_EQ(frame->GetWindowStyleFlag() & 0x20441E40, 0x20441E40);
    EXPECT_NE(frame->GetExtraStyle() & wxWS_EX_PROCESS_UI_UPDATES, 0);
    EXPECT_NE(frame->GetExtraStyle() & wxWS_EX_PROCESS_IDLE, 0);
    EXPECT_NE(dynamic_cast<AppDropTarget*>(frame->GetDropTarget()), nullptr);
    EXPECT_FALSE(frame->IsShown());

    // On the primary display, as the window-free rule places it.
    const wxRect want = mainframe::initialPlacement(wxDisplay().GetClientArea());
    EXPECT_EQ(frame->GetSize(), want.GetSize());
    EXPECT_EQ(frame->GetMinSize(), wxSize(200, 200));

    // The application shows the frame before its start-up, as a user sees it.
    frame->Show();
    frame->startup();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(logged("AppMainFrame::startup"));
    EXPECT_TRUE(logged("AppMainFrame::startup (2)"));
    // Where the window manager's decorations allow.
    const wxPoint at = frame->GetScreenRect().GetPosition();
    EXPECT_NEAR(at.x, want.x, 40);
    EXPECT_NEAR(at.y, want.y, 60);

    delete frame;
    EXPECT_EQ(AppMainFrame::instance(), nullptr);
}

TEST_F(AppMainFrameTest, TheToolBarSitsAboveTheDockPanelWhichTakesTheRest)
{
    auto* const frame = new AppMainFrame;
    frame->startup();
    kelm::gui::wx::AuiToolBar* const toolBar = frame->toolBar();
    docking::MainDockPanelDocking* const dockPanel = frame->dockPanel();
    ASSERT_NE(toolBar, nullptr);
    ASSERT_NE(dockPanel, nullptr);
    EXPECT_EQ(toolBar->GetParent(), frame);
    EXPECT_EQ(dockPanel->GetParent(), frame);

    wxSizer* const sizer = frame->GetSizer();
    ASSERT_NE(sizer, nullptr);
    ASSERT_EQ(sizer->GetItemCount(), 2U);
    EXPECT_EQ(sizer->GetItem(std::size_t{0})->GetWindow(), toolBar);
    EXPECT_EQ(sizer->GetItem(std::size_t{0})->GetProportion(), 0);
    EXPECT_EQ(sizer->GetItem(std::size_t{1})->GetWindow(), dockPanel);
    EXPECT_EQ(sizer->GetItem(std::size_t{1})->GetProportion(), 1);

    frame->SendSizeEvent();
    const wxSize client = frame->GetClientSize();
    EXPECT_EQ(toolBar->GetPosition().y, 0);
    EXPECT_EQ(dockPanel->GetPosition().y, toolBar->GetSize().y);
    EXPECT_EQ(dockPanel->GetSize().x, client.x);
    EXPECT_EQ(dockPanel->GetPosition().y + dockPanel->GetSize().y, client.y);
}

TEST_F(AppMainFrameTest, TheFrameOwnsWhatHangsFromIt)
{
    auto* const frame = new AppMainFrame;
    EXPECT_EQ(kelm::gui::wx::NotificationController::instance().mainWindow(), frame);
    EXPECT_NE(kelm::CacheContext::current(), nullptr);
    // Nothing to undo yet.
    EXPECT_EQ(frame->actions().undo.flags & kelm::gui::wx::Action::Enabled, 0U);
    EXPECT_EQ(frame->actions().redo.flags & kelm::gui::wx::Action::Enabled, 0U);
    delete frame;
    EXPECT_EQ(kelm::gui::wx::NotificationController::instance().mainWindow(), nullptr);
    EXPECT_EQ(kelm::CacheContext::current(), nullptr);
}

// As a fresh installation starts: the user settings choose the dark theme before the frame.
// The frame's own ground is the workspace colour, its tool bar and dock panel the button face.
TEST_F(AppMainFrameTest, TheMainWindowAsAUserSeesIt)
{
    const int theme = testsupport::testApp().theme();
    {
        const UserSettings settings;
    }
    ASSERT_EQ(testsupport::testApp().theme(), 1);
    auto* const frame = new AppMainFrame;
    frame->Show();
    frame->startup();
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(frame->toolBar()->GetBackgroundColour(), wxColour(0x2D, 0x2D, 0x30));
    EXPECT_EQ(frame->toolBar()->GetForegroundColour(), wxColour(0xF1, 0xF1, 0xF1));
    EXPECT_EQ(frame->dockPanel()->GetBackgroundColour(), wxColour(0x2D, 0x2D, 0x30));
    EXPECT_NE(frame->currentSetup(), nullptr);
    testsupport::saveScreenshot(frame, "mainframe");
    delete frame;
    testsupport::testApp().setTheme(theme);
    for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
        kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
}

TEST_F(AppMainFrameTest, ClosingDestroysTheFrameAndMarksTheCleanExit)
{
    EXPECT_THAT(marker(), testing::Not(testing::IsEmpty()));
    auto* const frame = new AppMainFrame;
    frame->startup();
    const kelm::GuardedPtr<AppMainFrame> guarded(frame);
    EXPECT_TRUE(frame->Close(false));
    // The close let go of the parts; only the destructor marks the clean end.
    EXPECT_EQ(frame->dockPanel(), nullptr);
    EXPECT_EQ(frame->toolBar(), nullptr);
    EXPECT_EQ(frame->currentSetup(), nullptr);
    EXPECT_EQ(actions::ActionRegistry::current(), nullptr);
    EXPECT_THAT(marker(), testing::Not(testing::IsEmpty()));
    ASSERT_TRUE(runEventLoopUntil([&] { return guarded.get() == nullptr; }));
    EXPECT_EQ(AppMainFrame::instance(), nullptr);

    std::vector<std::string> order;
    for (const std::string& line : m_log->lines) {
        for (const char* text : {"AppMainFrame::onClose", "AppMainFrame::onClose DestroyChildren",
                                 "AppMainFrame::~AppMainFrame: DestroyChildren",
                                 "AppMainFrame::~AppMainFrame: SetShutdownOK"}) {
            if (line.size() >= std::string(text).size() &&
                line.compare(line.size() - std::string(text).size(), std::string::npos, text) == 0)
                order.push_back(text);
        }
    }
    EXPECT_THAT(order, testing::ElementsAre("AppMainFrame::onClose", "AppMainFrame::onClose DestroyChildren",
                                            "AppMainFrame::~AppMainFrame: DestroyChildren",
                                            "AppMainFrame::~AppMainFrame: SetShutdownOK"));
    EXPECT_TRUE(logged("AppMainFrame::~AppMainFrame"));
    EXPECT_EQ(marker(), "");
}

// The destructor's steps meet the members the close handler already let go of.
TEST_F(AppMainFrameTest, DestroyedRightAfterItsCloseOrWithoutOne)
{
    for (const bool close : {true, false}) {
        auto* const frame = new AppMainFrame;
        frame->startup();
        // A setup the frame made, held beyond the frame.
        const auto kept = std::dynamic_pointer_cast<SetupModel>(frame->currentSetup());
        ASSERT_NE(kept, nullptr);
        if (close) {
            EXPECT_TRUE(frame->Close(true));
        }
        delete frame;
        // Its updates reach no listener that is gone (the sanitizer sees a call into the frame).
        kept->setUndoHandler(nullptr);
        kept->setNotes(L"edited after the frame");
        EXPECT_EQ(AppMainFrame::instance(), nullptr) << close;
        EXPECT_EQ(actions::ActionRegistry::current(), nullptr) << close;
        EXPECT_EQ(kelm::gui::wx::ActionHandler::instance().findAction(wxID_EXIT), nullptr) << close;
        EXPECT_EQ(marker(), "") << close;
        testsupport::runPendingEvents();
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(markerPath());
        kelm::ShutdownChecker::SetShutdownOK(false);
    }
}

TEST_F(AppMainFrameTest, TheFrameOwnsTheActionRegistryAndItsCommandsReachIt)
{
    ASSERT_EQ(actions::ActionRegistry::current(), nullptr);
    auto* const frame = new AppMainFrame;
    actions::ActionRegistry& registry = frame->actions();
    EXPECT_EQ(actions::ActionRegistry::current(), &registry);
    EXPECT_EQ(registry.find(L"actions/exit"), &registry.exit);
    EXPECT_EQ(registry.exit.window, frame);
    EXPECT_EQ(registry.recentFiles[9].window, frame);
    frame->startup();

    // Exit goes through the frame's close, as the window's own close button does.
    const kelm::GuardedPtr<AppMainFrame> guarded(frame);
    kelm::gui::wx::ActionEventArgs args(&registry.exit);
    EXPECT_TRUE(kelm::gui::wx::ActionHandler::instance().trigger(args));
    ASSERT_TRUE(runEventLoopUntil([&] { return guarded.get() == nullptr; }));
    EXPECT_TRUE(logged("AppMainFrame::onClose"));
    EXPECT_EQ(actions::ActionRegistry::current(), nullptr);
    EXPECT_EQ(kelm::gui::wx::ActionHandler::instance().findAction(wxID_EXIT), nullptr);
}

// A close that the save prompt cancels keeps the frame whole.
TEST_F(AppMainFrameTest, ACloseCancelledAtTheSavePromptKeepsEverything)
{
    auto* const frame = new AppMainFrame;
    frame->startup();
    ASSERT_NE(frame->currentSetup(), nullptr);
    // Any edit will do: the notes of the setup.
    auto model = std::dynamic_pointer_cast<SetupModel>(frame->currentSetup());
    ASSERT_NE(model, nullptr);
    model->setNotes(L"changed");
    ASSERT_TRUE(model->isModified());
    answerWith([](wxDialog&, const mainframe_test::Presented&) { return static_cast<int>(wxID_CANCEL); });

    EXPECT_FALSE(frame->Close(false));
    EXPECT_NE(frame->dockPanel(), nullptr);
    EXPECT_NE(frame->toolBar(), nullptr);
    EXPECT_EQ(frame->currentSetup(), model);
    EXPECT_EQ(actions::ActionRegistry::current(), &frame->actions());
    EXPECT_FALSE(logged("AppMainFrame::onClose DestroyChildren"));
    testsupport::runPendingEvents();
    EXPECT_EQ(AppMainFrame::instance(), frame);
}

TEST_F(AppMainFrameTest, TheDisplayTypeForANewSetupFollowsTheCurrentOne)
{
    auto* const frame = new AppMainFrame;
    const std::vector<int>& offered = offeredDisplayTypes(false);
    ASSERT_GE(offered.size(), 2U);
    EXPECT_EQ(frame->currentDisplayType(), 0);
    EXPECT_EQ(frame->displayTypeForNew(), offered.front());

    const auto second = static_cast<std::uint16_t>(offered[1]);
    frame->setSetup(newSetupModel(second));
    EXPECT_EQ(frame->currentDisplayType(), second);
    EXPECT_EQ(frame->displayTypeForNew(), second);
}

// The update handler notices an edit the title does not show yet and asks for an update.
TEST_F(AppMainFrameTest, AnUpdateAfterAnEditPutsTheModifiedMarkInTheTitle)
{
    auto* const frame = new AppMainFrame;
    frame->startup();
    auto model = std::dynamic_pointer_cast<SetupModel>(frame->currentSetup());
    ASSERT_NE(model, nullptr);
    testsupport::runPendingEvents();
    ASSERT_EQ(frame->GetTitle(), L"Untitled - KELM Screen Mill");

    const auto sendUpdate = [frame] {
        wxUpdateUIEvent update(frame->GetId());
        update.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(update);
    };
    // Nothing changed: the title stays as it is.
    sendUpdate();
    testsupport::runPendingEvents();
    EXPECT_EQ(frame->GetTitle(), L"Untitled - KELM Screen Mill");

    // Away from the command history, whose moves ask for a title update of their own: only
    // the update handler can notice this edit.
    model->setUndoHandler(nullptr);
    model->setNotes(L"changed");
    ASSERT_TRUE(model->isModified());
    sendUpdate();
    ASSERT_TRUE(runEventLoopUntil([frame] { return frame->GetTitle() != L"Untitled - KELM Screen Mill"; }));
    EXPECT_EQ(frame->GetTitle(), L"*Untitled [Modified] - KELM Screen Mill");
}

TEST(AppMainFrameMenuIcon, SixteenSquareAndFullyTransparent)
{
    const wxBitmap& icon = AppMainFrame::emptyMenuIcon();
    EXPECT_EQ(&icon, &AppMainFrame::emptyMenuIcon());
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetSize(), wxSize(16, 16));
    EXPECT_EQ(icon.GetDepth(), 32);
    const wxImage image = icon.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(image.GetAlpha(x, y), 0) << x << "," << y;
            ASSERT_EQ(image.GetRed(x, y) | image.GetGreen(x, y) | image.GetBlue(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(AppMainFrameTest, StatusMessagesGoToTheStatusBarWhenThereIsOne)
{
    showStatusMessage(L"no frame");
    auto* const frame = new AppMainFrame;
    wxStatusBar* const bar = frame->GetStatusBar();
    ASSERT_NE(bar, nullptr) << "the frame makes its bar itself";
    frame->SetStatusBar(nullptr);
    showStatusMessage(L"no bar");
    frame->SetStatusBar(bar);
    EXPECT_NE(bar->GetStatusText(0), L"no bar") << "a message without a bar goes nowhere";
    bar->SetStatusText(L"second", 1);
    showStatusMessage(L"Saved");
    EXPECT_EQ(bar->GetStatusText(0), L"Saved");
    EXPECT_EQ(bar->GetStatusText(1), L"second");
}

TEST_F(AppMainFrameTest, AboutShowsTheAboutBoxOnceAndDestroysIt)
{
    auto* const frame = new AppMainFrame;
    wxWeakRef<AboutBox> shown;
    answerWith([&shown](wxDialog& dialog, const mainframe_test::Presented&) {
        shown = dynamic_cast<AboutBox*>(&dialog);
        return static_cast<int>(wxID_OK);
    });
    // The toolkit's About command reaches the frame as the menu item does.
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    about.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(about);
    ASSERT_EQ(m_presented.size(), 1U);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetParent(), frame);
    EXPECT_TRUE(logged("AppMainFrame::onAbout"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !shown; }));
}

// The shortcut command opens one modeless dialog; triggering it again raises that one, and
// once it has ended the next trigger opens a new one.
TEST_F(AppMainFrameTest, TheShortcutCommandKeepsOneDialog)
{
    auto* const frame = new AppMainFrame;
    frame->startup();
    const auto dialogs = [frame] {
        std::vector<actions::ActionConfigDialog*> found;
        for (wxWindow* const child : frame->GetChildren()) {
            if (auto* const dialog = dynamic_cast<actions::ActionConfigDialog*>(child))
                found.push_back(dialog);
        }
        return found;
    };
    kelm::gui::wx::ActionEventArgs args(&frame->actions().keyboardShortcuts);
    EXPECT_TRUE(kelm::gui::wx::ActionHandler::instance().trigger(args));
    EXPECT_EQ(countLogged("AppMainFrame::onActionConfig"), 1U);
    ASSERT_EQ(dialogs().size(), 1U);
    const wxWeakRef<actions::ActionConfigDialog> first = dialogs().front();
    EXPECT_TRUE(first->IsShown());
    EXPECT_FALSE(first->IsModal());

    // (Hiding it would close it: the dialog destroys itself then.)
    frame->onActionConfig();
    EXPECT_EQ(dialogs().size(), 1U);
    EXPECT_EQ(dialogs().front(), first.get());
    EXPECT_TRUE(first->IsShown());

    // Cancel ends it; a trigger before its destruction at idle time already gets a new one.
    first->endDialog(kelm::gui::wx::Dialog::CancelId);
    frame->onActionConfig();
    ASSERT_TRUE(runEventLoopUntil([&] { return first.get() == nullptr; }));
    ASSERT_EQ(dialogs().size(), 1U);
    EXPECT_TRUE(dialogs().front()->IsShown());
    delete frame;
}

TEST(AppDropTargetAnswer, LinkOnlyOutsideModalLoops)
{
    const struct
    {
        bool frame;
        int depth;
        wxDragResult suggested;
        wxDragResult want;
    } cases[] = {
        {true, 0, wxDragCopy, wxDragLink},  {true, 1, wxDragCopy, wxDragLink}, {true, 2, wxDragCopy, wxDragNone},
        {true, 5, wxDragMove, wxDragNone},  {false, 1, wxDragCopy, wxDragCopy}, {false, 3, wxDragMove, wxDragMove},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dropDragResult(c.frame, c.depth, c.suggested), c.want) << c.frame << " " << c.depth;
}

TEST_F(AppMainFrameTest, ADropIsHandedOverAfterTheDropReturns)
{
    auto* const frame = new AppMainFrame;
    auto* const target = dynamic_cast<AppDropTarget*>(frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->OnDragOver(3, 4, wxDragCopy), wxDragLink);

    std::vector<std::vector<String>> heard;
    target->dropped.connect([&heard](int x, int y, const std::vector<String>& paths) {
        EXPECT_EQ(x, 10);
        EXPECT_EQ(y, 20);
        heard.push_back(paths);
    });
    wxArrayString names;
    names.Add(L"/setups/a.ksm");
    names.Add(L"/setups/b.ksm");
    EXPECT_TRUE(target->OnDropFiles(10, 20, names));
    EXPECT_TRUE(heard.empty()) << "delivered inside the drop";
    ASSERT_TRUE(runEventLoopUntil([&] { return !heard.empty(); }));
    EXPECT_THAT(heard.front(), testing::ElementsAre(String(L"/setups/a.ksm"), String(L"/setups/b.ksm")));

    // A drop whose frame (and with it the drop target) is gone by delivery time reaches
    // nobody.
    heard.clear();
    EXPECT_TRUE(target->OnDropFiles(1, 2, names));
    delete frame;
    testsupport::runPendingEvents();
    EXPECT_TRUE(heard.empty());
}

TEST(AppMainFrameLoops, TheNestingDepthCountsRunningLoops)
{
    const int before = AppMainFrame::nestingDepth();
    const int main = 0;
    const int dialog = 0;
    AppMainFrame::enterEventLoop(&main);
    AppMainFrame::enterEventLoop(&dialog);
    EXPECT_EQ(AppMainFrame::nestingDepth(), before + 2);
    AppMainFrame::leaveEventLoop(&dialog);
    // The toolkit makes the outer loop the active one again: it was counted already.
    AppMainFrame::enterEventLoop(&main);
    EXPECT_EQ(AppMainFrame::nestingDepth(), before + 1);
    AppMainFrame::leaveEventLoop(&main);
    EXPECT_EQ(AppMainFrame::nestingDepth(), before);
}

} // namespace
