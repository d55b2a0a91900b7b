// The main window's title: the text for each state of the current setup, and the update that
// any number of requests in one turn of the event loop make once, later, and never for a frame
// destroyed before its turn.
#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_commanddecisions.h"

#include "support/mainframe_setupfixture.h"
#include "support/mainframe_testframe.h"

#include "options/automation_fileoptions.h"
#include "settings_recentfilelist.h"

#include "model/setup_setupfactory.h"

#include "gui/app/kelm_gui_wx_signalqueue.h"
#include "model/kelm_commandhistory.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <memory>

using kelm::String;

namespace {

constexpr const wchar_t* AppName = L"KELM Screen Mill";

TEST(WindowTitle, FromTheSetupsStateAndName)
{
    const struct
    {
        bool hasSetup;
        const wchar_t* fileName;
        bool modified;
        const wchar_t* want;
    } cases[] = {
        {false, L"", false, L"KELM Screen Mill"},
        // Without a setup its name and state are not shown.
        {false, L"race.px76.ksm", true, L"KELM Screen Mill"},
        {true, L"", false, L"Untitled - KELM Screen Mill"},
        {true, L"", true, L"*Untitled [Modified] - KELM Screen Mill"},
        {true, L"race.px76.ksm", false, L"race.px76.ksm - KELM Screen Mill"},
        {true, L"race.px76.ksm", true, L"*race.px76.ksm [Modified] - KELM Screen Mill"},
        {true, L"Fahrzeug \u00FC.ksm", true, L"*Fahrzeug \u00FC.ksm [Modified] - KELM Screen Mill"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mainframe::windowTitle(c.hasSetup, c.fileName, c.modified, AppName), String(c.want))
            << c.hasSetup << " " << String(c.fileName) << " " << c.modified;
}

class FrameTitleTest : public testing::Test
{
protected:
    // Outlives the frame and with it the setup recording into it.
    kelm::CommandHistory m_history;
    testsupport::TempDir m_dir;
    mainframe::test::TestFrame m_frame;

    String titleAfterUpdate()
    {
        m_frame->requestTitleUpdate();
        testsupport::runPendingEvents();
        return m_frame->GetTitle();
    }
};

TEST_F(FrameTitleTest, FollowsTheSetupFromNoneToNewToModifiedToSaved)
{
    EXPECT_EQ(titleAfterUpdate(), L"KELM Screen Mill");

    const std::shared_ptr<SetupModel> setup = newSetupModel(1);
    m_frame->setSetup(setup);
    setup->setUndoHandler(&m_history);
    EXPECT_EQ(titleAfterUpdate(), L"Untitled - KELM Screen Mill");

    setup->setNotes(L"front wing 3");
    ASSERT_TRUE(setup->isModified());
    EXPECT_EQ(titleAfterUpdate(), L"*Untitled [Modified] - KELM Screen Mill");

    ASSERT_TRUE(setup->saveAs(String::fromUtf8((m_dir / "race.px76.ksm").string())));
    EXPECT_EQ(titleAfterUpdate(), L"race.px76.ksm - KELM Screen Mill");

    m_frame->setSetup(nullptr);
    EXPECT_EQ(titleAfterUpdate(), L"KELM Screen Mill");
}

TEST_F(FrameTitleTest, RequestsInOneTurnGiveOneLaterUpdate)
{
    kelm::gui::wx::SignalQueue& queue = testsupport::testApp().signalQueue();
    testsupport::runPendingEvents();
    m_frame->setSetup(newSetupModel(1));
    testsupport::runPendingEvents();
    m_frame->SetTitle(L"stale");

    const std::size_t before = queue.counts().pending;
    m_frame->requestTitleUpdate();
    m_frame->requestTitleUpdate();
    m_frame->requestTitleUpdate();
    EXPECT_EQ(queue.counts().pending, before + 1);
    EXPECT_EQ(m_frame->GetTitle(), L"stale") << "updated at once";

    testsupport::runPendingEvents();
    EXPECT_EQ(m_frame->GetTitle(), L"Untitled - KELM Screen Mill");

    // The update done, the next request posts again.
    const std::size_t after = queue.counts().pending;
    m_frame->requestTitleUpdate();
    EXPECT_EQ(queue.counts().pending, after + 1);
    testsupport::runPendingEvents();
}

// An edit moves the process history, whose move asks for the title: no update of the window's
// interface is needed, and the title follows at the next turn, not at once.
TEST_F(FrameTitleTest, AnEditInTheHistoryShowsAtTheNextTurn)
{
    kelm::CommandHistory& history = kelm::CommandHistory::instance();
    history.clearUndo();
    const std::shared_ptr<SetupModel> setup = newSetupModel(1);
    m_frame->setSetup(setup);
    setup->setUndoHandler(&history);
    testsupport::runPendingEvents();
    ASSERT_EQ(m_frame->GetTitle(), L"Untitled - KELM Screen Mill");

    setup->setNotes(L"front wing 3");
    EXPECT_EQ(m_frame->GetTitle(), L"Untitled - KELM Screen Mill");
    testsupport::runPendingEvents();
    EXPECT_EQ(m_frame->GetTitle(), L"*Untitled [Modified] - KELM Screen Mill");
    // The history's commands refer to the setup: gone before it is.
    history.clearUndo();
}

// A save reported by the user-task delegate refreshes the title and puts the file first in
// the recent files.
TEST_F(FrameTitleTest, ASavedSetupRefreshesTheTitleAndLeadsTheRecentFiles)
{
    RecentFileList::instance().load(String::fromUtf8((m_dir / "recent_files.xml").string()));
    const automation::FileOptionsScope interactive(automation::interactiveFileOptions);
    const std::shared_ptr<SetupModel> setup = newSetupModel(1);
    m_frame->setSetup(setup);
    testsupport::runPendingEvents();
    const String path = String::fromUtf8((m_dir / "race.px76.ksm").string());
    ASSERT_TRUE(setup->saveAs(path));
    m_frame->onSetupSaved(setup);
    testsupport::runPendingEvents();
    EXPECT_EQ(m_frame->GetTitle(), L"race.px76.ksm - KELM Screen Mill");
    EXPECT_EQ(RecentFileList::instance().entry(0), path);
    EXPECT_EQ(RecentFileList::instance().lastFile(), path);
    RecentFileList::instance().load(String::fromUtf8((m_dir / "none.xml").string()));
}

// A frame can go while its title update is still posted: the update must find no frame.
TEST(FrameTitleUpdate, ARequestOfAFrameDestroyedBeforeItsTurnRunsNowhere)
{
    for (int requests = 1; requests <= 3; ++requests) {
        mainframe::test::TestFrame frame;
        frame->setSetup(newSetupModel(mainframetest::offeredType()));
        for (int i = 0; i < requests; ++i)
            frame->requestTitleUpdate();
        delete frame.get();
        EXPECT_EQ(frame.get(), nullptr);
        testsupport::runPendingEvents();
    }
    EXPECT_EQ(AppMainFrame::instance(), nullptr);
}

} // namespace
