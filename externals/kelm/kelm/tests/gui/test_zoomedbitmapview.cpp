#include "gui/layout/kelm_gui_wx_zoomedbitmapview.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_gui.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/rawbmp.h>

#include <gtest/gtest.h>

#include <string>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

std::string rgb(const wxImage& image, int x, int y)
{
    return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
           std::to_string(image.GetBlue(x, y));
}

// w x h of opaque orange with a transparent hole in its right half.
wxBitmap halfTransparent(int w, int h)
{
    wxImage image(w, h);
    image.InitAlpha();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.SetRGB(x, y, 240, 140, 20);
            image.SetAlpha(x, y, x < w / 2 ? 255 : 0);
        }
    }
    return wxBitmap(image, 32);
}

class DpiScope
{
public:
    explicit DpiScope(unsigned dpi) : m_previous(setDpiOverride(dpi)) {}
    ~DpiScope() { setDpiOverride(m_previous); }
    DpiScope(const DpiScope&) = delete;
    DpiScope& operator=(const DpiScope&) = delete;

private:
    unsigned m_previous;
};

class ZoomedBitmapViewTest : public ::testing::Test
{
protected:
    ZoomedBitmapViewTest()
        : m_frame(new wxFrame(nullptr, wxID_ANY, L"zoomed bitmap", wxPoint(60, 60), wxSize(420, 320)))
    {
        m_view = new ZoomedBitmapView(m_frame.get());
        m_frame->Show();
        testsupport::runPendingEvents();
    }

    // The inner panel's picture as the view paints it.
    wxImage paintedPanel()
    {
        const wxSize size = m_view->innerPanel()->GetClientSize();
        wxBitmap target(size.x, size.y, 24);
        {
            wxMemoryDC dc(target);
            m_view->PrepareDC(dc);
            m_view->paintInner(dc);
        }
        return target.ConvertToImage();
    }

    Owned<wxFrame> m_frame;
    ZoomedBitmapView* m_view = nullptr;
};

} // namespace

TEST_F(ZoomedBitmapViewTest, TheContentIsTheBitmapsSize)
{
    EXPECT_EQ(m_view->GetName(), L"panel");
    EXPECT_EQ(m_view->innerPanel()->GetName(), L"panel");
    EXPECT_EQ(m_view->innerPanel()->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    int stepX = 0;
    int stepY = 0;
    m_view->GetScrollPixelsPerUnit(&stepX, &stepY);
    EXPECT_EQ(stepX, 16);
    EXPECT_EQ(stepY, 16);
    EXPECT_EQ(m_view->contentSize(), wxSize(0, 0));

    const wxBitmap picture = halfTransparent(64, 48);
    m_view->setBitmap(picture);
    EXPECT_EQ(m_view->contentSize(), wxSize(64, 48));
    m_view->setBitmap(wxBitmap());
    EXPECT_EQ(m_view->contentSize(), wxSize(0, 0)) << "an invalid bitmap has no size";
    EXPECT_FALSE(m_view->bitmap().IsOk());
}

TEST_F(ZoomedBitmapViewTest, ItIsAZoomControlsTarget)
{
    m_view->setBitmap(halfTransparent(64, 48));
    ZoomControlsTarget& target = *m_view;
    target.setFitMode(true);
    EXPECT_TRUE(target.isFitMode());
    target.setZoom(3.0);
    EXPECT_FALSE(target.isFitMode());
    EXPECT_DOUBLE_EQ(target.zoom(), 3.0);
    EXPECT_DOUBLE_EQ(m_view->effectiveView().zoom, 3.0);
}

TEST_F(ZoomedBitmapViewTest, TheBitmapLiesOnTheCheckerboardInsideItsBorder)
{
    // The desktop's colours, for the screenshot.
    const testgui::ScopedDesktopColours desktop(false);
    m_view->SetBackgroundColour(systemColour(15));
    m_view->setBitmap(halfTransparent(64, 48));
    m_view->setZoom(2.0);
    m_view->setShowCheckerboard(true);
    m_view->setShowBorder(true);
    testsupport::runPendingEvents();
    const wxRect area = m_view->bitmapRect();
    ASSERT_EQ(area.GetSize(), wxSize(128, 96));
    const wxImage image = paintedPanel();
    ASSERT_TRUE(wxRect(0, 0, image.GetWidth(), image.GetHeight()).Contains(wxRect(area).Inflate(1)));

    // The opaque half is the bitmap's colour; through the transparent half the checkerboard
    // shows, grey or white; the border one pixel outside is neither.
    EXPECT_EQ(rgb(image, area.x + 10, area.y + 10), "240,140,20");
    const std::string seen = rgb(image, area.x + 100, area.y + 40);
    EXPECT_TRUE(seen == "191,191,191" || seen == "255,255,255") << seen;
    const std::string border = rgb(image, area.x - 1, area.y + 40);
    EXPECT_NE(border, "191,191,191");
    EXPECT_NE(border, "255,255,255");
    EXPECT_EQ(border, rgb(image, area.x + 64, area.y - 1)) << "one pen all round";
    // Outside the border only the background.
    const wxColour background = m_view->GetBackgroundColour();
    EXPECT_EQ(rgb(image, area.x - 3, area.y + 40),
              std::to_string(background.Red()) + "," + std::to_string(background.Green()) + "," +
                  std::to_string(background.Blue()));

    m_frame->SetClientSize(wxSize(420, 320));
    testsupport::saveScreenshot(m_frame.get(), "zoomedbitmapview-checkerboard");
}

TEST_F(ZoomedBitmapViewTest, WithoutABitmapOnlyTheBackground)
{
    m_view->setShowCheckerboard(true);
    const wxImage image = paintedPanel();
    const wxColour background = m_view->GetBackgroundColour();
    const std::string want = std::to_string(background.Red()) + "," + std::to_string(background.Green()) + "," +
                             std::to_string(background.Blue());
    EXPECT_EQ(rgb(image, 0, 0), want);
    EXPECT_EQ(rgb(image, image.GetWidth() / 2, image.GetHeight() / 2), want);
}

TEST(CheckerboardTile, SixteenPixelsAt96DpiAndThirtyTwoAt192)
{
    const wxImage tile = checkerboardTile(16);
    ASSERT_EQ(tile.GetSize(), wxSize(16, 16));
    EXPECT_EQ(rgb(tile, 0, 0), "255,255,255");
    EXPECT_EQ(rgb(tile, 7, 7), "255,255,255");
    EXPECT_EQ(rgb(tile, 8, 0), "191,191,191");
    EXPECT_EQ(rgb(tile, 0, 8), "191,191,191");
    EXPECT_EQ(rgb(tile, 8, 8), "255,255,255");
    EXPECT_EQ(rgb(tile, 15, 15), "255,255,255");
    EXPECT_FALSE(checkerboardTile(0).IsOk());

    const DpiScope dpi(192);
    wxBitmap target(4, 4, 24);
    wxMemoryDC dc(target);
    const int side = checkerboardTileSize(scalePercentOf(dc));
    EXPECT_EQ(side, 32);
    const wxImage large = checkerboardTile(side);
    EXPECT_EQ(rgb(large, 15, 15), "255,255,255");
    EXPECT_EQ(rgb(large, 16, 15), "191,191,191");
    EXPECT_EQ(rgb(large, 16, 16), "255,255,255");
    EXPECT_EQ(rgb(large, 31, 31), "255,255,255");
}
