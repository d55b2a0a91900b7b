#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"

#include "test_gui_app.h"

#include <wx/brush.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/pen.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <cstddef>

using namespace kelm::gui::wx;
using testgui::Owned;
using testsupport::runEventLoopUntil;

namespace {

TEST(BufferedPaintDC, TheCacheOnlyGrowsAndFollowsTheScaleFactor)
{
    const struct
    {
        const char* what;
        bool valid;
        wxSize bitmap;
        double bitmapScale;
        wxSize client;
        double windowScale;
        PaintBufferPlan plan;
    } cases[] = {
        {"a small client gets the minimum", false, {0, 0}, 0.0, {10, 5}, 1.0, {false, {16, 16}}},
        {"the minimum is kept", true, {16, 16}, 1.0, {10, 5}, 1.0, {true, {16, 16}}},
        {"a window that grows", true, {200, 100}, 1.0, {300, 100}, 1.0, {false, {300, 100}}},
        {"and shrinks back", true, {300, 100}, 1.0, {200, 100}, 1.0, {true, {300, 100}}},
        {"the same size", true, {200, 100}, 1.0, {200, 100}, 1.0, {true, {200, 100}}},
        {"growing one way only", true, {300, 100}, 1.0, {200, 150}, 1.0, {false, {300, 150}}},
        {"an invalid bitmap", false, {300, 100}, 1.0, {200, 100}, 1.0, {false, {200, 100}}},
        {"another scale factor", true, {300, 100}, 1.0, {300, 100}, 2.0, {false, {300, 100}}},
        {"back to the first", true, {300, 100}, 2.0, {300, 100}, 1.0, {false, {300, 100}}},
        {"no client area", false, {0, 0}, 0.0, {0, 0}, 1.0, {false, {16, 16}}},
        {"a negative client size", true, {16, 16}, 1.0, {-4, -1}, 1.0, {true, {16, 16}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planPaintBuffer(c.valid, c.bitmap, c.bitmapScale, c.client, c.windowScale), c.plan) << c.what;
}

// A window painted through a BufferedPaintDC: white, a blue block, and a red stripe right of
// the client area that only the bitmap holds.
class BufferedWindow : public wxWindow
{
public:
    explicit BufferedWindow(wxWindow* parent, const wxSize& size) : wxWindow(parent, wxID_ANY, wxPoint(0, 0), size)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            BufferedPaintDC dc(cache, this);
            // As a scrolled window's PrepareDC moves it.
            dc.SetDeviceOrigin(-scrolled.x, -scrolled.y);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(scrolled.x, scrolled.y, cache.GetWidth(), cache.GetHeight());
            dc.SetDeviceOrigin(0, 0);
            const wxSize client = GetClientSize();
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(0, 0, cache.GetWidth(), cache.GetHeight());
            dc.SetBrush(*wxBLUE_BRUSH);
            dc.DrawRectangle(20, 10, 60, 40);
            dc.SetBrush(*wxRED_BRUSH);
            dc.DrawRectangle(client.x, 0, cache.GetWidth() - client.x, cache.GetHeight());
            dc.SetDeviceOrigin(-scrolled.x, -scrolled.y);
            dc.SetBrush(*wxGREEN_BRUSH);
            dc.DrawRectangle(scrolled.x + 100, scrolled.y + 60, 10, 10);
            ++paints;
        });
    }

    wxBitmap cache;
    int paints = 0;
    // The origin the end of the paint leaves set; the green square is at (100, 60) of the
    // window whatever it is.
    wxPoint scrolled{0, 0};
};

wxColour pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Paints window again and waits until the screen shows the blue block at its place.
bool repaintAndCapture(BufferedWindow* window, wxImage& image)
{
    const int before = window->paints;
    window->Refresh();
    window->Update();
    if (!runEventLoopUntil([window, before] { return window->paints > before; }))
        return false;
    return runEventLoopUntil([&] {
        image = testsupport::captureScreen(window->GetScreenRect());
        return image.IsOk() && pixel(image, 50, 30) == *wxBLUE;
    });
}

TEST(BufferedPaintDC, APaintReachesTheWindowInOneCopyOfItsClientArea)
{
    // Far from where other windows open, on top.
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"buffered", wxPoint(1200, 800), wxSize(300, 160),
                                     wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR));
    // Inside a panel: a frame would stretch its only child over its client area.
    auto* const window = new BufferedWindow(new wxPanel(frame.get()), wxSize(200, 100));
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(runEventLoopUntil([&] { return window->IsShownOnScreen() && window->paints > 0; }));

    wxImage image;
    ASSERT_TRUE(repaintAndCapture(window, image));
    EXPECT_EQ(window->cache.GetSize(), wxSize(200, 100));
    EXPECT_EQ(pixel(image, 5, 5), *wxWHITE);
    EXPECT_EQ(pixel(image, 21, 11), *wxBLUE);
    EXPECT_EQ(pixel(image, 79, 49), *wxBLUE);
    EXPECT_EQ(pixel(image, 81, 51), *wxWHITE);
    EXPECT_EQ(pixel(image, 199, 99), *wxWHITE);
    EXPECT_EQ(pixel(image, 105, 65), *wxGREEN);

    // The handler ends with the origin moved, as a scrolled window's paint does: the copy
    // still takes the bitmap from its corner.
    window->scrolled = wxPoint(120, 40);
    ASSERT_TRUE(repaintAndCapture(window, image));
    EXPECT_EQ(pixel(image, 105, 65), *wxGREEN);
    EXPECT_EQ(pixel(image, 5, 5), *wxWHITE);
    window->scrolled = wxPoint(0, 0);

    window->SetSize(300, 100);
    ASSERT_TRUE(repaintAndCapture(window, image));
    EXPECT_EQ(window->cache.GetSize(), wxSize(300, 100)) << "made again for the larger window";

    window->SetSize(200, 100);
    ASSERT_TRUE(repaintAndCapture(window, image));
    EXPECT_EQ(window->cache.GetSize(), wxSize(300, 100)) << "kept when the window shrinks";
    EXPECT_EQ(pixel(image, 199, 50), *wxWHITE) << "the stripe beyond the client area stays in the bitmap";
    testsupport::saveScreenshot(frame.get(), "buffered_paint_dc");
}

} // namespace
