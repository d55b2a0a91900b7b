// The first main window under the display: its shape, start-up, close and destruction with the
// clean-exit mark, and its drop target's answers and hand-over. The screenshot
// "mainframe-first" shows it as a user first sees it.
#include "mainframe_appdroptarget.h"
#include "mainframe_appmainframe.h"

#include "settings_usersettings.h"

#include "dialogs/actions_actionconfigdialog.h"

#include "gui/kelm_gui_wx_action.h"
#include "gui/kelm_gui_wx_actionhandler.h"
#include "gui/kelm_gui_wx_systemcolour.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/display.h>

#include <memory>
#include <string>
#include <vector>

using kelm::String;
using testing::HasSubstr;
using testsupport::runEventLoopUntil;

namespace {

class AppMainFrameTest : public testing::Test
{
protected:
    AppMainFrameTest() : m_logger(testsupport::recordingLogger(m_log))
    {
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(String::fromUtf8((m_dir / "shutdown_check.txt").string()));
        kelm::ShutdownChecker::SetShutdownOK(false);
    }
    ~AppMainFrameTest() override
    {
        if (AppMainFrame* const frame = AppMainFrame::instance())
            delete frame;
        kelm::ShutdownChecker::resetForTests();
    }

    bool logged(const std::string& text) const
    {
        for (const std::string& line : m_log->lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    testsupport::TempDir m_dir;
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger;
};

TEST_F(AppMainFrameTest, TitleNameSizeAndPlace)
{
    auto* const frame = new AppMainFrame;
    EXPECT_EQ(AppMainFrame::instance(), frame);
    EXPECT_EQ(frame->GetTitle(), L"KELM Screen Mill");
    EXPECT_EQ(frame->GetName(), L"KelmScreenMill");
    EXPECT_EQ(frame->GetSize(), wxSize(AppMainFrame::DefaultWidth, AppMainFrame::DefaultHeight));
    EXPECT_TRUE(frame->GetChildren().empty());
    EXPECT_NE(dynamic_cast<AppDropTarget*>(frame->GetDropTarget()), nullptr);
    EXPECT_FALSE(frame->IsShown());

    frame->startup();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(logged("AppMainFrame::startup"));
    // Centred on its display, within the window manager's decorations.
    const wxRect area = wxDisplay(wxDisplay::GetFromWindow(frame)).GetClientArea();
    const wxPoint centre = frame->GetScreenRect().GetPosition() + frame->GetSize() / 2;
    const wxPoint areaCentre = area.GetPosition() + area.GetSize() / 2;
    EXPECT_NEAR(centre.x, areaCentre.x, 40);
    EXPECT_NEAR(centre.y, areaCentre.y, 60);

    delete frame;
    EXPECT_EQ(AppMainFrame::instance(), nullptr);
}

// As a fresh installation starts: the user settings choose the dark theme before the frame.
TEST_F(AppMainFrameTest, TheFirstWindowAsAUserSeesIt)
{
    const int theme = testsupport::testApp().theme();
    {
        const UserSettings settings;
    }
    ASSERT_EQ(testsupport::testApp().theme(), 1);
    auto* const frame = new AppMainFrame;
    frame->startup();
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(0x2D, 0x2D, 0x30));
    testsupport::saveScreenshot(frame, "mainframe-first");
    delete frame;
    testsupport::testApp().setTheme(theme);
    for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
        kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
}

TEST_F(AppMainFrameTest, ClosingDestroysTheFrameAndMarksTheCleanExit)
{
    EXPECT_THAT(testsupport::readFile(m_dir / "shutdown_check.txt"), testing::Not(testing::IsEmpty()));
    auto* const frame = new AppMainFrame;
    frame->startup();
    const kelm::GuardedPtr<AppMainFrame> guarded(frame);
    EXPECT_TRUE(frame->Close(false));
    ASSERT_TRUE(runEventLoopUntil([&] { return guarded.get() == nullptr; }));
    EXPECT_EQ(AppMainFrame::instance(), nullptr);

    std::vector<std::string> order;
    for (const std::string& line : m_log->lines) {
        for (const char* text : {"AppMainFrame::onClose", "AppMainFrame::~AppMainFrame: SetShutdownOK"}) {
            if (line.find(text) != std::string::npos)
                order.push_back(text);
        }
    }
    EXPECT_THAT(order, testing::ElementsAre("AppMainFrame::onClose", "AppMainFrame::~AppMainFrame: SetShutdownOK"));
    EXPECT_TRUE(logged("AppMainFrame::~AppMainFrame"));
    EXPECT_EQ(testsupport::readFile(m_dir / "shutdown_check.txt"), "");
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
    AppMainFrame::enterEventLoop();
    AppMainFrame::enterEventLoop();
    EXPECT_EQ(AppMainFrame::nestingDepth(), before + 2);
    AppMainFrame::leaveEventLoop();
    AppMainFrame::leaveEventLoop();
    EXPECT_EQ(AppMainFrame::nestingDepth(), before);
}

} // namespace
