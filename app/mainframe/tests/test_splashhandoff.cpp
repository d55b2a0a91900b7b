// The start-up splash handed to the main frame: the frame holds it while it lasts and forgets
// it when it closes, in whichever order the two go.
#include "mainframe_appmainframe.h"

#include "gui/kelm_gui_wx_splash.h"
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

TEST_F(SplashHandOffTest, ASplashOutlivingTheFrameClosesWithoutIt)
{
    auto* const frame = new AppMainFrame;
    frame->attachSplash(m_splash.get());
    delete frame;
    int closed = 0;
    m_splash->closed.connect([&closed] { ++closed; });
    EXPECT_TRUE(m_splash->close());
    EXPECT_EQ(closed, 1);
}

TEST_F(SplashHandOffTest, NoSplashIsNoHold)
{
    auto* const frame = new AppMainFrame;
    frame->attachSplash(nullptr);
    EXPECT_EQ(frame->splash(), nullptr);
}

} // namespace
