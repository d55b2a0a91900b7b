#include "gui/popups/kelm_gui_wx_shadowframe.h"

#include "gui/paint/kelm_gui_wx_pixelimage.h"

#include <gtest/gtest.h>

#include <stdexcept>

using kelm::gui::wx::NineSliceCell;
using kelm::gui::wx::PixelImage;
using kelm::gui::wx::shadowRectangle;
using kelm::gui::wx::shadowTemplate;

namespace {

constexpr std::uint32_t Red = PixelImage::argb(255, 255, 0, 0);

TEST(PixelImageTest, RefusesNegativeSizes)
{
    EXPECT_THROW(PixelImage(-1, 4), std::invalid_argument);
    EXPECT_THROW(PixelImage(4, -1), std::invalid_argument);
    PixelImage empty(0, 0);
    empty.clear(Red);
    empty.fillRect(0, 0, 5, 5, Red);
    empty.blur(3, 3);
    EXPECT_TRUE(empty.pixels().empty());
}

struct FillCase
{
    const char* what;
    int x1, y1, x2, y2;
    int left, top, right, bottom;   // the filled area, exclusive; equal edges: nothing
};

TEST(PixelImageTest, FillRectOrdersAndClipsItsCorners)
{
    const FillCase cases[] = {
        {"inside", 1, 1, 3, 4, 1, 1, 3, 4},
        {"corners swapped", 3, 4, 1, 1, 1, 1, 3, 4},
        {"overhanging every side", -10, -10, 50, 50, 0, 0, 5, 5},
        {"wholly outside", 7, 7, 9, 9, 0, 0, 0, 0},
        {"left of the image", -5, 1, -1, 3, 0, 0, 0, 0},
        {"empty width", 2, 0, 2, 5, 0, 0, 0, 0},
    };
    for (const FillCase& c : cases)
    {
        PixelImage image(5, 5);
        image.fillRect(c.x1, c.y1, c.x2, c.y2, Red);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                EXPECT_EQ(image.pixel(x, y), inside ? Red : 0u) << c.what << " at " << x << "," << y;
            }
    }
}

TEST(PixelImageTest, BlurKeepsUniformImagesAndZeroRadius)
{
    PixelImage uniform(7, 3);
    uniform.clear(PixelImage::argb(200, 10, 20, 30));
    uniform.blur(4, 100000);
    for (std::uint32_t p : uniform.pixels())
        EXPECT_EQ(p, PixelImage::argb(200, 10, 20, 30));

    PixelImage image(6, 6);
    image.fillRect(2, 2, 3, 3, Red);
    const PixelImage before = image;
    image.blur(0, 0);
    EXPECT_EQ(image.pixels(), before.pixels());
    image.blur(-3, -1);
    EXPECT_EQ(image.pixels(), before.pixels());
}

TEST(PixelImageTest, BlurSpreadsEachChannelSeparably)
{
    // One opaque white pixel in the middle of a 5 × 1 line: a radius 1 box spreads it over
    // three pixels, a third each, channels independent.
    PixelImage line(5, 1);
    line.setPixel(2, 0, PixelImage::argb(255, 255, 90, 0));
    line.blur(1, 0);
    const std::uint32_t third = PixelImage::argb(85, 85, 30, 0);
    EXPECT_EQ(line.pixel(0, 0), 0u);
    EXPECT_EQ(line.pixel(1, 0), third);
    EXPECT_EQ(line.pixel(2, 0), third);
    EXPECT_EQ(line.pixel(3, 0), third);
    EXPECT_EQ(line.pixel(4, 0), 0u);

    // One call is a horizontal pass then a vertical one.
    PixelImage a(9, 9);
    a.fillRect(3, 2, 6, 7, Red);
    PixelImage b = a;
    a.blur(2, 3);
    b.blur(2, 0);
    b.blur(0, 3);
    EXPECT_EQ(a.pixels(), b.pixels());
    // A radius much larger than the image is accepted and deterministic.
    PixelImage d(4, 4);
    d.fillRect(0, 0, 1, 1, Red);
    PixelImage e = d;
    d.blur(1 << 28, 1 << 28);
    e.blur(1 << 28, 1 << 28);
    EXPECT_EQ(d.pixels(), e.pixels());
}

TEST(ShadowGeometryTest, ShadowRectangleAndHole)
{
    EXPECT_EQ(shadowRectangle(wxRect(300, 300, 200, 100), 16), wxRect(284, 284, 232, 132));
    EXPECT_EQ(shadowRectangle(wxRect(5, 6, 7, 8), 0), wxRect(5, 6, 7, 8));
}

TEST(ShadowGeometryTest, NineSliceEdges)
{
    using Edges = std::array<int, 4>;
    EXPECT_EQ(kelm::gui::wx::nineSliceDestinationEdges(100, 50, 8), (Edges{92, 107, 142, 157}));
    EXPECT_EQ(kelm::gui::wx::nineSliceSourceEdges(8), (Edges{0, 15, 17, 32}));
    EXPECT_EQ(kelm::gui::wx::nineSliceSourceEdges(1), (Edges{0, 1, 3, 4}));
}

TEST(ShadowGeometryTest, NineSlicePlanSkipsEmptyCells)
{
    // Wide enough: nine cells, corners copied one to one, edges from 2-pixel strips.
    const auto cells = kelm::gui::wx::nineSlicePlan(wxRect(100, 200, 50, 40), 8);
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[0].source, wxRect(0, 0, 15, 15));
    EXPECT_EQ(cells[0].destination, wxRect(92, 192, 15, 15));
    EXPECT_EQ(cells[4].source, wxRect(15, 15, 2, 2));
    EXPECT_EQ(cells[4].destination, wxRect(107, 207, 35, 25));
    EXPECT_EQ(cells[8].source, wxRect(17, 17, 15, 15));
    EXPECT_EQ(cells[8].destination, wxRect(142, 232, 15, 15));

    // A rectangle narrower than 2s − 1 has no middle column; width exactly 2s − 1 neither.
    EXPECT_EQ(kelm::gui::wx::nineSlicePlan(wxRect(0, 0, 15, 40), 8).size(), 6u);
    EXPECT_EQ(kelm::gui::wx::nineSlicePlan(wxRect(0, 0, 16, 40), 8).size(), 9u);
    EXPECT_TRUE(kelm::gui::wx::nineSlicePlan(wxRect(0, 0, 50, 40), 0).empty());
}

TEST(ShadowTemplateTest, SymmetricTransparentCornersOpaqueCentre)
{
    const PixelImage image = shadowTemplate(8, 1.0);
    ASSERT_EQ(image.width(), 32);
    ASSERT_EQ(image.height(), 32);
    unsigned highest = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const std::uint32_t p = image.pixel(x, y);
            EXPECT_EQ(p & 0x00FFFFFFu, 0u) << "black at " << x << "," << y;
            EXPECT_EQ(p, image.pixel(31 - x, y));
            EXPECT_EQ(p, image.pixel(x, 31 - y));
            highest = std::max(highest, PixelImage::alpha(p));
        }
    EXPECT_EQ(PixelImage::alpha(image.pixel(0, 0)), 0u);
    EXPECT_EQ(PixelImage::alpha(image.pixel(16, 16)), highest);
    EXPECT_GT(highest, 200u);
    // Alpha falls off from the centre outward along a row.
    for (int x = 16; x < 31; ++x)
        EXPECT_GE(PixelImage::alpha(image.pixel(x, 16)), PixelImage::alpha(image.pixel(x + 1, 16)));
}

TEST(ShadowTemplateTest, OpacityIsClampedAndSizeZeroIsEmpty)
{
    EXPECT_EQ(shadowTemplate(4, 5.0).pixels(), shadowTemplate(4, 1.0).pixels());
    const PixelImage none = shadowTemplate(4, -2.0);
    for (std::uint32_t p : none.pixels())
        EXPECT_EQ(p, 0u);
    EXPECT_TRUE(shadowTemplate(0, 1.0).pixels().empty());
    EXPECT_TRUE(shadowTemplate(-3, 1.0).pixels().empty());
    EXPECT_LT(PixelImage::alpha(shadowTemplate(8, 0.5).pixel(16, 16)),
              PixelImage::alpha(shadowTemplate(8, 1.0).pixel(16, 16)));
}

} // namespace

// ---- Drawing and the shadow windows

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/app/kelm_gui_wx_dpi.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

using kelm::gui::wx::ShadowDecoratorFrame;
using kelm::gui::wx::ShadowFrame;
using kelm::gui::wx::ShadowStyle;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// The template laid over white, so that its alpha shows in the colour channels.
wxImage overWhite(const PixelImage& pixels)
{
    wxImage image(pixels.width(), pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
        {
            const auto level = static_cast<unsigned char>(255 - PixelImage::alpha(pixels.pixel(x, y)));
            image.SetRGB(x, y, level, level, level);
        }
    return image;
}

TEST(ShadowTemplateTest, MatchesItsFixture)
{
    const std::string diff = testgui::compareWithFixture(overWhite(shadowTemplate(8, 1.0)), "shadow", "template-8", 2);
    EXPECT_TRUE(diff.empty()) << diff;
}

wxImage drawnOnWhite(ShadowStyle& style, const wxRect& rect)
{
    wxBitmap bitmap(64, 64, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        style.draw(dc, rect);
    }
    return bitmap.ConvertToImage();
}

TEST(ShadowStyleTest, SizeZeroDrawsNothingAndAShadowDarkensAroundTheRectangle)
{
    ShadowStyle none(0, 1.0);
    const wxImage blank = drawnOnWhite(none, wxRect(16, 16, 32, 32));
    EXPECT_FALSE(none.templateBitmap().IsOk());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(blank.GetRed(x, y), 255) << x << "," << y;

    ShadowStyle style(8, 1.0);
    const wxImage shadowed = drawnOnWhite(style, wxRect(16, 16, 32, 32));
    ASSERT_TRUE(style.templateBitmap().IsOk());
    EXPECT_EQ(style.templateBitmap().GetSize(), wxSize(32, 32));
    EXPECT_LT(shadowed.GetRed(32, 32), 100);   // under the rectangle: the dark centre
    EXPECT_LT(shadowed.GetRed(16, 32), 255);   // its edge: part way
    EXPECT_EQ(shadowed.GetRed(2, 2), 255);     // beyond the shadow: untouched
}

class ShadowFrameTest : public ::testing::Test
{
protected:
    ShadowFrameTest() : m_frame(new ShadowFrame)
    {
        EXPECT_TRUE(m_frame->create(nullptr, L"popup", L"popup"));
        m_frame->SetSize(300, 300, 200, 100);
        m_frame->Show();
        settle();
    }

    void settle()
    {
        runPendingEvents();
        // Any event the application dispatches lets the shadow follow.
        testsupport::runEventLoopUntil([this] {
            return m_frame->decorator()->shadowRect() == kelm::gui::wx::shadowRectangle(
                                                                   wxRect(m_frame->GetScreenPosition(), m_frame->GetSize()),
                                                                   m_frame->decorator()->style().size());
        });
    }

    Owned<ShadowFrame> m_frame;
};

TEST_F(ShadowFrameTest, ShadowSurroundsTheOwnerWithAHole)
{
    ShadowDecoratorFrame* shadow = m_frame->decorator();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(m_frame->GetWindowStyleFlag() & ShadowFrame::FrameStyle, ShadowFrame::FrameStyle);
    EXPECT_EQ(shadow->style().size(), kelm::gui::wx::dpiScale(m_frame.get(), 16));
    EXPECT_EQ(shadow->style().opacity(), 1.0);
    if (shadow->style().size() != 16)
        GTEST_SKIP() << "the display is not at 96 dpi";
    EXPECT_EQ(m_frame->GetScreenPosition(), wxPoint(300, 300));
    EXPECT_EQ(shadow->shadowRect(), wxRect(284, 284, 232, 132));
    EXPECT_EQ(shadow->ownerRect(), wxRect(16, 16, 200, 100));
    EXPECT_EQ(shadow->shadowBitmap().GetSize(), wxSize(232, 132));
}

TEST_F(ShadowFrameTest, MovingKeepsTheBitmapResizingRecreatesIt)
{
    ShadowDecoratorFrame* shadow = m_frame->decorator();
    const int created = shadow->bitmapCreations();
    ASSERT_GE(created, 1);
    m_frame->Move(350, 320);
    settle();
    const int s = shadow->style().size();
    EXPECT_EQ(shadow->shadowRect().GetPosition(), m_frame->GetScreenPosition() - wxPoint(s, s));
    EXPECT_EQ(shadow->bitmapCreations(), created);
    m_frame->SetSize(240, 90);
    settle();
    EXPECT_EQ(shadow->bitmapCreations(), created + 1);
    EXPECT_EQ(shadow->shadowBitmap().GetSize(), shadow->shadowRect().GetSize());
    EXPECT_EQ(shadow->ownerRect().GetSize(), wxSize(240, 90));
}

TEST_F(ShadowFrameTest, DecoratorNeverTakesTheFocus)
{
    ShadowDecoratorFrame* shadow = m_frame->decorator();
    EXPECT_FALSE(shadow->AcceptsFocus());
    EXPECT_FALSE(shadow->AcceptsFocusFromKeyboard());
    EXPECT_FALSE(shadow->AcceptsFocusFromKeyboardOrChildren());
    EXPECT_TRUE(shadow->followsShown());
    if (!shadow->shadowsSupported())
        EXPECT_FALSE(shadow->IsShown());   // without a compositor it stays hidden
    else
        EXPECT_TRUE(shadow->IsShown());
    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_TRUE(focus == nullptr || wxGetTopLevelParent(focus) != shadow);

    m_frame->Hide();
    runPendingEvents();
    testsupport::runEventLoopUntil([&] { return !shadow->followsShown(); });
    EXPECT_FALSE(shadow->followsShown());
    EXPECT_FALSE(shadow->IsShown());
}

TEST(ShadowFrameLifetimeTest, DecoratorGoesWithItsFrame)
{
    wxWeakRef<ShadowDecoratorFrame> shadow;
    {
        Owned<ShadowFrame> frame(new ShadowFrame);
        ASSERT_TRUE(frame->create(nullptr, L"popup", L"popup"));
        shadow = frame->decorator();
        frame->Show();
        runPendingEvents();
    }
    testsupport::runEventLoopUntil([&] { return !shadow; });
    EXPECT_FALSE(shadow);
    runPendingEvents();   // the hook is gone: later events reach no dead decorator
}

} // namespace
