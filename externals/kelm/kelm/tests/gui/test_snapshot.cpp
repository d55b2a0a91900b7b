/*
 * Draws windows into bitmaps, device contexts and the clipboard, and compares single pixels and
 * sizes with a known layout of coloured panels. Window coordinates are logical while bitmaps hold
 * physical pixels, so positions and sizes are converted by the scale factor. Stacking order is
 * asked for directly and also read from which panel covers another. The case of scale two needs a
 * process of its own: one test starts this same program again with an environment variable and
 * judges the child by its exit code and output.
 */
#include "gui/paint/kelm_gui_wx_snapshot.h"

#include "test_gui_app.h"
#include "testsupport.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

using namespace kelm::gui::wx;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// A 300 × 200 frame: a red panel at (10, 10) 200 × 150 holding a blue child at (150, 100)
// 100 × 100 (half of it outside the red), and a green sibling at (100, 50) 150 × 50 made
// after the red, so above it.
class SnapshotTest : public ::testing::Test
{
protected:
    // The frame has to be on screen before a test draws it, so the constructor runs the event loop
    // until it is shown and then works off the remaining events.
    SnapshotTest()
    {
        m_frame->SetBackgroundColour(*wxWHITE);
        m_red = new wxPanel(m_frame.get(), wxID_ANY, wxPoint(10, 10), wxSize(200, 150), wxBORDER_NONE);
        m_red->SetBackgroundColour(wxColour(255, 0, 0));
        m_blue = new wxPanel(m_red, wxID_ANY, wxPoint(150, 100), wxSize(100, 100), wxBORDER_NONE);
        m_blue->SetBackgroundColour(wxColour(0, 0, 255));
        m_green = new wxPanel(m_frame.get(), wxID_ANY, wxPoint(100, 50), wxSize(150, 50), wxBORDER_NONE);
        m_green->SetBackgroundColour(wxColour(0, 255, 0));
        m_frame->Show();
        m_frame->Raise();
        testsupport::runEventLoopUntil([this] { return m_frame->IsShownOnScreen(); });
        runPendingEvents();
    }

    // The colour at a point of the frame in device-independent pixels.
    static wxColour at(const wxImage& image, double scale, int x, int y)
    {
        // For example, x = 180 reads pixel column 180 at scale 1 and column 360 at scale 2.
        const int px = static_cast<int>(x * scale);
        const int py = static_cast<int>(y * scale);
        return {image.GetRed(px, py), image.GetGreen(px, py), image.GetBlue(px, py)};
    }

    Owned<wxFrame> m_frame{new wxFrame(nullptr, wxID_ANY, L"snapshot", wxPoint(60, 60), wxSize(300, 200),
                                       wxBORDER_NONE)};
    // Plain pointers, since wxWidgets parents own and destroy their children. Only the frame needs
    // an owner here.
    wxPanel* m_red = nullptr;
    wxPanel* m_blue = nullptr;
    wxPanel* m_green = nullptr;
};

TEST_F(SnapshotTest, ChildrenInStackingOrderClippedByTheirParents)
{
    wxBitmap bitmap;
    renderWindowToBitmap(m_frame.get(), bitmap);
    ASSERT_TRUE(bitmap.IsOk());
    const double scale = bitmap.GetScaleFactor();
    const wxImage image = bitmap.ConvertToImage();

    const wxColour red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0), white(255, 255, 255);
    // In frame coordinates the red covers x 10 to 209 and y 10 to 159. The blue starts at (160,
    // 110) and would reach (259, 209), so (230, 170) lies in the blue but outside its parent and
    // must stay white. The green covers x 100 to 249, which makes (240, 90) green without red
    // below it.
    struct Case
    {
        int x, y;
        wxColour want;
        const char* what;
    } cases[] = {
        {20, 20, red, "red panel"},
        {180, 130, blue, "blue child inside the red"},
        {205, 155, blue, "blue at the red's last pixel"},
        {230, 170, white, "blue cut at the red's edge"},
        {120, 60, green, "green above the red"},
        {240, 90, green, "green beside the red"},
        {5, 5, white, "frame background"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(image, scale, c.x, c.y), c.want) << c.what;

    EXPECT_TRUE(isAboveInZOrder(m_frame.get(), m_green, m_red));
    EXPECT_FALSE(isAboveInZOrder(m_frame.get(), m_red, m_green));

    // The two pictures are not compared by the test; they are saved for looking at side by side.
    testsupport::saveScreenshot(m_frame.get(), "snapshot_frame_screen");
    wxImage(image).SaveFile(
        (testsupport::screenshotFolder() / "snapshot_frame_rendered.png").string(), wxBITMAP_TYPE_PNG);
}

TEST_F(SnapshotTest, StackingAnswerFollowsRaisingGrandchildrenAndOutsiders)
{
    m_red->Raise();
    runPendingEvents();
    EXPECT_TRUE(isAboveInZOrder(m_frame.get(), m_red, m_green));
    EXPECT_FALSE(isAboveInZOrder(m_frame.get(), m_green, m_red));

    // A grandchild counts as the last place, a window outside the root as first argument as -1.
    Owned<wxFrame> stranger(new wxFrame(nullptr, wxID_ANY, L"stranger"));
    // False although the blue's parent was just raised above the green: only direct children of
    // the root have a place of their own.
    EXPECT_FALSE(isAboveInZOrder(m_frame.get(), m_blue, m_green));
    EXPECT_TRUE(isAboveInZOrder(m_frame.get(), m_red, m_blue));
    EXPECT_TRUE(isAboveInZOrder(m_frame.get(), stranger.get(), m_red));
    // The comparison is strict, so a window is not above itself.
    EXPECT_FALSE(isAboveInZOrder(m_frame.get(), m_red, m_red));
}

TEST_F(SnapshotTest, FloatingToolWindowIsLeftOut)
{
    // A child of the frame in wxWidgets terms, but a top-level window of its own. It covers (20,
    // 20) to (99, 79) of the frame, so the pixel at (40, 40) would be yellow if it were drawn
    // along.
    auto* tool = new wxFrame(m_frame.get(), wxID_ANY, L"tool", m_frame->GetScreenPosition() + wxPoint(20, 20),
                             wxSize(80, 60), wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE);
    tool->SetBackgroundColour(wxColour(255, 255, 0));
    tool->Show();
    runPendingEvents();

    wxBitmap bitmap;
    renderWindowToBitmap(m_frame.get(), bitmap);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(at(bitmap.ConvertToImage(), bitmap.GetScaleFactor(), 40, 40), wxColour(255, 0, 0));
}

TEST_F(SnapshotTest, ClipboardGetsABitmapOfTheFramesSize)
{
    copyWindowToClipboard(m_frame.get());
    ASSERT_TRUE(wxTheClipboard->Open());
    wxBitmapDataObject data;
    const bool got = wxTheClipboard->GetData(data);
    // Closed before the result is asserted, because a failing ASSERT leaves the test at once and
    // would keep the clipboard open.
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    const double scale = m_frame->GetContentScaleFactor();
    EXPECT_EQ(data.GetBitmap().GetSize(), m_frame->GetSize() * scale);
}

TEST_F(SnapshotTest, RenderIntoADeviceContext)
{
    wxBitmap target(300, 200, 24);
    {
        // The block ends the life of the device context, which releases the bitmap before it is
        // converted to an image.
        wxMemoryDC dc(target);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        renderWindowTree(m_frame.get(), dc);
    }
    const wxImage image = target.ConvertToImage();
    EXPECT_EQ(wxColour(image.GetRed(20, 20), image.GetGreen(20, 20), image.GetBlue(20, 20)), wxColour(255, 0, 0));
}

TEST(SnapshotBadInput, HiddenZeroSizedAndMissingWindows)
{
    // Starts out valid, so the failed check below proves that rendering a null window clears the
    // bitmap and doesn't merely leave it as it was.
    wxBitmap bitmap(4, 4);
    renderWindowToBitmap(nullptr, bitmap);
    EXPECT_FALSE(bitmap.IsOk());

    Owned<wxFrame> hidden(new wxFrame(nullptr, wxID_ANY, L"hidden", wxDefaultPosition, wxSize(120, 80)));
    hidden->SetBackgroundColour(wxColour(10, 20, 30));
    // The frame is never shown, yet its background must be drawn at full size.
    renderWindowToBitmap(hidden.get(), bitmap);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetSize(), hidden->GetSize() * hidden->GetContentScaleFactor());
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_EQ(wxColour(image.GetRed(5, 5), image.GetGreen(5, 5), image.GetBlue(5, 5)), wxColour(10, 20, 30));

    auto* zero = new wxPanel(hidden.get(), wxID_ANY, wxDefaultPosition, wxSize(0, 0));
    zero->SetSize(wxSize(0, 0));
    // The bitmap still holds the picture of the hidden frame, so an invalid one afterwards shows
    // that an empty size resets it too.
    renderWindowToBitmap(zero, bitmap);
    EXPECT_FALSE(bitmap.IsOk());
    // Nothing can be read back from these two calls; the test only requires that they return.
    copyWindowToClipboard(zero);
    copyWindowToClipboard(nullptr);

    EXPECT_FALSE(isAboveInZOrder(nullptr, zero, zero));
    EXPECT_FALSE(isAboveInZOrder(hidden.get(), zero, nullptr));
    EXPECT_EQ(effectiveBorderStyle(wxBORDER_THEME), wxBORDER_THEME);
    EXPECT_EQ(effectiveBorderStyle(wxBORDER_SIMPLE), wxBORDER_SIMPLE);
}

// Run by ScaledSnapshot in a child process under GDK_SCALE=2.
TEST(ScaledSnapshotChild, BitmapHasTheWindowsPixelSize)
{
    if (std::getenv("KELM_SNAPSHOT_SCALED_CHILD") == nullptr)
        GTEST_SKIP() << "runs in the child process of ScaledSnapshot";
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"scaled", wxPoint(10, 10), wxSize(150, 100)));
    frame->Show();
    testsupport::runEventLoopUntil([&frame] { return frame->IsShownOnScreen(); });
    // Confirms that GDK_SCALE took effect. Otherwise the size comparison below would say nothing
    // about scaling.
    ASSERT_DOUBLE_EQ(frame->GetContentScaleFactor(), 2.0);
    wxBitmap bitmap;
    renderWindowToBitmap(frame.get(), bitmap);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetSize(), frame->GetSize() * 2);
    EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), 2.0);
}

TEST(ScaledSnapshot, TwiceTheLogicalSizeUnderScaleTwo)
{
    if (std::getenv("KELM_SNAPSHOT_SCALED_CHILD") != nullptr)
        GTEST_SKIP() << "the child runs only its own test";
    // The process id in the name keeps runs at the same time from writing to one file.
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("scaled-snapshot-" + std::to_string(::getpid()) + ".log");
    // The path names this process by number, because /proc/self in the command would mean the
    // shell that runs it. The variables are set for the child alone, and the filter picks its
    // single test.
    const std::string command = "KELM_SNAPSHOT_SCALED_CHILD=1 GDK_SCALE=2 /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter=ScaledSnapshotChild.BitmapHasTheWindowsPixelSize > " +
                                log.string() + " 2>&1";
    // Waits for the child to end, so the log is complete when it is read.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(log);
    const std::string output{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(log);
    // A filter that matched nothing or a skipped child would pass too.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

} // namespace
