// The start-up splash handed to the main frame: the frame holds it while it lasts, forgets it
// when it closes, and closes it itself for the start-up question and when the frame goes.
#include "frame/mainframe_appmainframe.h"

#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/app/kelm_gui_wx_splash.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/weakref.h>

using kelm::String;
using kelm::gui::wx::SplashFrame;
using testsupport::runEventLoopUntil;

namespace {

class SplashHandOffTest : public testing::Test
{
protected:
    SplashHandOffTest()
    {
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(String::fromUtf8((m_dir / "shutdown_check.txt").string()));
    }
    ~SplashHandOffTest() override
    {
        if (SplashFrame* const splash = m_splash.get()) {
            splash->close();
            runEventLoopUntil([this] { return !m_splash; });
        }
        delete AppMainFrame::instance();
        kelm::ShutdownChecker::resetForTests();
    }

    static wxBitmap card()
    {
        wxImage image(40, 30);
        image.SetRGB(wxRect(0, 0, 40, 30), 22, 29, 31);
        image.InitAlpha();
        return wxBitmap(image, 32);
    }

    testsupport::TempDir m_dir;
    wxWeakRef<SplashFrame> m_splash{new SplashFrame(card(), wxRect(0, 0, 800, 600))};
};

TEST_F(SplashHandOffTest, TheFrameHoldsTheSplashUntilItCloses)
{
    auto* const frame = new AppMainFrame;
    EXPECT_EQ(frame->splash(), nullptr);
    frame->attachSplash(m_splash.get());
    EXPECT_EQ(frame->splash(), m_splash.get());

    // Asked to close before its minimum time, the splash stays, and so does the hold.
    EXPECT_FALSE(m_splash->Destroy());
    EXPECT_EQ(frame->splash(), m_splash.get());

    EXPECT_TRUE(m_splash->close());
    EXPECT_EQ(frame->splash(), nullptr);
    ASSERT_TRUE(runEventLoopUntil([this] { return !m_splash; }));
    EXPECT_EQ(AppMainFrame::instance(), frame);
}

// A splash the frame no longer holds outlives it and closes without reaching it.
TEST_F(SplashHandOffTest, ASplashOutlivingTheFrameClosesWithoutIt)
{
    auto* const frame = new AppMainFrame;
    frame->attachSplash(m_splash.get());
    frame->attachSplash(nullptr);
    delete frame;
    ASSERT_TRUE(m_splash);
    int closed = 0;
    m_splash->closed.connect([&closed] { ++closed; });
    EXPECT_TRUE(m_splash->close());
    EXPECT_EQ(closed, 1);
}

// The splash the frame holds closes with the frame, at once: not after its minimum time.
TEST_F(SplashHandOffTest, TheFrameClosesItsSplashWhenItGoes)
{
    auto* const frame = new AppMainFrame;
    frame->attachSplash(m_splash.get());
    int closed = 0;
    m_splash->closed.connect([&closed] { ++closed; });
    delete frame;
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(runEventLoopUntil([this] { return !m_splash; }));
}

TEST_F(SplashHandOffTest, DestroySplashClosesTheHeldSplashOnce)
{
    auto* const frame = new AppMainFrame;
    frame->destroySplash();
    frame->attachSplash(m_splash.get());
    int closed = 0;
    m_splash->closed.connect([&closed] { ++closed; });
    frame->destroySplash();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(frame->splash(), nullptr);
    frame->destroySplash();
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(runEventLoopUntil([this] { return !m_splash; }));
}

// The start-up question must not sit behind the splash.
TEST_F(SplashHandOffTest, TheStartupChoiceClosesTheSplashFirst)
{
    auto* const frame = new AppMainFrame;
    frame->attachSplash(m_splash.get());
    bool splashAtQuestion = true;
    const auto previous = kelm::gui::wx::setModalPresenter([&](wxDialog&) {
        splashAtQuestion = frame->splash() != nullptr;
        return 5006;   // Exit
    });
    frame->startupChoiceDialog(L"Select Display Setup", L"Select from the following options");
    kelm::gui::wx::setModalPresenter(previous);
    EXPECT_FALSE(splashAtQuestion);
    EXPECT_TRUE(frame->quitting());
}

TEST_F(SplashHandOffTest, NoSplashIsNoHold)
{
    auto* const frame = new AppMainFrame;
    frame->attachSplash(nullptr);
    EXPECT_EQ(frame->splash(), nullptr);
}

} // namespace
