// The GUI part of the test support itself: the test program ends at once without a display,
// the test application is the application object, the loop delivers posted calls, and
// screenshots land in the build tree and stay there.

#include "testsupport_gui.h"

#include "test_gui_app.h"

#include "cache/kelm_pngfile.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "system/kelm_path.h"
#include "system/kelm_process.h"
#include "testsupport.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using kelm::String;
using testgui::Owned;
using testsupport::runPendingEvents;
using testsupport::testApp;

namespace {

// This test program run again with the arguments; its exit code and standard error.
struct ChildRun
{
    std::uint32_t exitCode = 0;
    std::string error;
};

ChildRun runSelf(const std::vector<String>& arguments)
{
    kelm::Process process;
    process.setSynchronous(true);
    process.start(kelm::ModulePath(), arguments);
    process.waitForEnd();
    return ChildRun{process.exitCode(), process.readStandardError()};
}

TEST(TestSupportGui, WithoutADisplayTheProgramPrintsOneLineAndExitsWithTwo)
{
    const testsupport::ScopedEnv noX("DISPLAY", nullptr);
    const testsupport::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const ChildRun run = runSelf({L"--gtest_filter=TestSupportGui.*"});
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.error, std::string("The tests could not start: ") + testsupport::NeedDisplayText + "\n");
}

TEST(TestSupportGui, TheTestApplicationIsTheApplicationObject)
{
    EXPECT_EQ(wxTheApp, &testApp());
    EXPECT_EQ(kelm::gui::wx::App::instance(), &testApp());
    EXPECT_TRUE(testApp().IsGUI());
    EXPECT_EQ(&testApp().userSettings(), &testApp().settings());
    const std::filesystem::path temp = kelm::systemPath(testApp().tempFileName(L"stem"));
    EXPECT_EQ(temp.string().rfind(testsupport::sandboxRoot().string(), 0), 0u) << temp;
    EXPECT_NE(testApp().tempFileName(L"stem"), testApp().tempFileName(L"stem"));
}

TEST(TestSupportGui, RunPendingEventsDeliversAPostedCall)
{
    int calls = 0;
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([&calls] { ++calls; }));
    testApp().CallAfter([&calls] { ++calls; });
    EXPECT_EQ(calls, 0);
    runPendingEvents();
    EXPECT_EQ(calls, 2);
}

// A red panel filling a frame; the screenshot's middle pixel is red and its size the panel's.
TEST(TestSupportGui, AScreenshotOfARedPanelShowsItsPixels)
{
    // The picture comes from the shared screen: the frame opens where other tests' windows
    // do not (they open near the top left).
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"red", wxPoint(1300, 1000), wxSize(240, 160)));
    auto* const panel = new wxPanel(frame.get());
    panel->SetBackgroundColour(*wxRED);
    frame->Show();

    const std::filesystem::path file = testsupport::saveScreenshot(panel, "testsupport_red_panel");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.parent_path(), testsupport::screenshotFolder());
    EXPECT_NE(file.string().rfind(testsupport::sandboxRoot().string(), 0), 0u) << "outside the sandbox";
    const wxImage image = kelm::LoadPngImage(kelm::pathFromFs(file));
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), panel->GetSize());
    const int x = image.GetWidth() / 2;
    const int y = image.GetHeight() / 2;
    EXPECT_EQ(image.GetRed(x, y), 255);
    EXPECT_EQ(image.GetGreen(x, y), 0);
    EXPECT_EQ(image.GetBlue(x, y), 0);
}

TEST(TestSupportGui, AScreenshotIsStillThereAfterItsProgramEnded)
{
    const std::filesystem::path file = testsupport::screenshotFolder() / "testsupport_red_panel.png";
    std::error_code ec;
    std::filesystem::remove(file, ec);
    const ChildRun run = runSelf({L"--gtest_filter=TestSupportGui.AScreenshotOfARedPanelShowsItsPixels"});
    EXPECT_EQ(run.exitCode, 0u) << run.error;
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(TestSupportGui, NoWindowGivesNoScreenshotAndNoFailure)
{
    EXPECT_TRUE(testsupport::saveScreenshot(nullptr, "testsupport_none").empty());
    EXPECT_FALSE(std::filesystem::exists(testsupport::screenshotFolder() / "testsupport_none.png"));
}

} // namespace
