/*
 * Draws shapes, bitmaps and text with a GaugeRenderer into small PixelBuffers and compares the
 * pixels that changed with sets of coordinates worked out by hand or drawn another way. The
 * renderer has two routes to the same page: a surface that sets whole pixels, and a canvas,
 * attached between beginAggRendering and endAggRendering, that blends by coverage. A typical test
 * selects a target, sets colours, origin, clip or font, draws, and reads the buffer back. Those
 * settings stay in the renderer from call to call, so a test that loops selects a fresh buffer for
 * each round and puts back what would disturb the next one. The fixtures build on each other: one
 * adds a wider page for text, another counts the pixels of ring sectors by quadrant.
 */
#include "gauges/setup_gaugerenderer.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"

#include "cache/kelm_pngfile.h"
#include "data/kelm_gaugefont.h"
#include "system/kelm_path.h"
#include "fonts/test_fontconfigscope.h"
#include "gauges/test_renderersupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using rendertest::Black;
using rendertest::EmbeddedName;
using rendertest::Resources;
using rendertest::box;
using rendertest::inked;
using rendertest::Pixels;
using rendertest::pixelsWhere;
using Colour = GaugeRenderer::Colour;

constexpr Colour Red{255, 0, 0, 255};
constexpr Colour Green{0, 255, 0, 255};
constexpr Colour White{255, 255, 255, 255};
constexpr Colour Clear{0, 0, 0, 0};
// The channels run blue, green, red here, while Colour above runs red, green, blue, alpha; a red
// pixel therefore has its 255 last.
constexpr PixelBgr RedPixel{0, 0, 255};
constexpr PixelBgr GreenPixel{0, 255, 0};

const std::string DejaVuSansPath = DejaVuFolder + "/DejaVuSans.ttf";


// The edges are inclusive: pixels in columns 10 to 14 give left 10 and right 14, a width of 5.
struct Bounds
{
    // The start values are inverted so that the first pixel replaces all four. For an empty set
    // they stay as they are, and then checks such as "left >= 10" or "right <= 33" pass; a test
    // must establish by other means that something was drawn.
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;
};

Bounds boundsOf(const Pixels& pixels)
{
    Bounds b;
    for (const auto& [x, y] : pixels) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

// A picture a person can open, in the test run's screenshot folder.
void saveForViewing(const PixelBuffer& buffer, const std::string& name)
{
    const std::filesystem::path folder = testsupport::screenshotFolder();
    std::filesystem::create_directories(folder);
    // The PNG handler has to be registered with wxWidgets before an image can be saved in that
    // format.
    kelm::EnsurePngHandler();
    // Four times as large, so that single pixels show.
    const wxImage image = buffer.toImage();
    kelm::SavePngImage(image.Scale(image.GetWidth() * 4, image.GetHeight() * 4, wxIMAGE_QUALITY_NEAREST),
                       kelm::pathFromFs(folder / (name + ".png")));
}

// Setting embedded selects the route by which the glyphs come from the font bytes in the
// resources; a GaugeFont left without it is drawn as bitmap text by a native font. The
// antiAliasing argument is one of the GaugeFont modes: on, off or not set.
kelm::GaugeFont vectorFont(const wchar_t* name, std::uint16_t size, std::int32_t antiAliasing)
{
    kelm::GaugeFont font(name, size);
    font.embedded = true;
    font.antiAliasing = antiAliasing;
    return font;
}

// The order of the members matters: the font manager takes a pointer to the resources and the
// renderer is built on the font manager, so each must be declared after what it uses. The
// constructor body runs when m_page exists already, which lets it be selected as the target.
// GoogleTest builds a new fixture for each test, so no renderer setting passes from one test to
// another.
class GaugeRendererTest : public ::testing::Test
{
protected:
    GaugeRendererTest() { m_renderer.selectTargetBitmap(m_page); }

    FontConfigScope m_fontConfig{{DejaVuFolder}};
    // The first argument is the display's answer on anti-aliasing, which the renderer reports as
    // aaSupported; the second is the content of the embedded font file.
    Resources m_resources{true, testsupport::readFile(DejaVuSansPath)};
    FontManagerWx m_fonts{&m_resources, FontManagerWx::Mode::Screen};
    GaugeRenderer m_renderer{m_fonts};
    PixelBuffer m_page{64, 48};
};

// Pins the state a renderer has before any setter is called; the other tests rely on it, for
// example on the opaque black pen one unit wide and on the empty clip.
TEST_F(GaugeRendererTest, StartsWithTheTableDefaultsAndReadsAntiAliasingFromTheDisplay)
{
    EXPECT_TRUE(m_renderer.aaSupported());
    EXPECT_TRUE(m_renderer.antiAlias());
    EXPECT_FALSE(m_renderer.pageAntiAlias());
    EXPECT_TRUE(m_renderer.textAntiAliasDefault());
    EXPECT_FALSE(m_renderer.hideOverlay());
    EXPECT_EQ(m_renderer.origin(), wxPoint(0, 0));
    EXPECT_EQ(m_renderer.clip(), wxRect(0, 0, 0, 0));
    EXPECT_EQ(m_renderer.lineWidth(), 1.0);
    EXPECT_EQ(m_renderer.lineColour(), (Colour{0, 0, 0, 255}));
    EXPECT_EQ(m_renderer.fillColour(), (Colour{0, 0, 0, 255}));
    EXPECT_EQ(m_renderer.aggNesting(), 0);

    Resources plain(false, {});
    FontManagerWx plainFonts(&plain, FontManagerWx::Mode::Screen);
    EXPECT_FALSE(GaugeRenderer(plainFonts).aaSupported());
    // Without resources there is no display to ask, so anti-aliasing counts as unsupported and is
    // switched off as well.
    FontManagerWx noSetup(nullptr, FontManagerWx::Mode::Screen);
    GaugeRenderer withoutSetup(noSetup);
    EXPECT_FALSE(withoutSetup.aaSupported());
    EXPECT_FALSE(withoutSetup.antiAlias());
}

// Each begin raises a count and hands out the same canvas; each end lowers it and returns what is
// left, here 1 and then 0. The canvas is detached when the count reaches 0, so an inner scope
// cannot take it from the outer one.
TEST_F(GaugeRendererTest, NestedAggScopesKeepTheCanvasAttachedUntilTheOuterEnd)
{
    GaugeRenderer::Canvas& canvas = m_renderer.beginAggRendering();
    EXPECT_TRUE(canvas.attached());
    // The canvas works directly on the page's memory, so nothing has to be copied back when the
    // scope ends.
    EXPECT_EQ(canvas.buffer().buf(), m_page.data());
    EXPECT_EQ(&m_renderer.beginAggRendering(), &canvas);
    EXPECT_EQ(m_renderer.endAggRendering(), 1);
    EXPECT_TRUE(canvas.attached());
    // The surface does not draw inside a scope.
    m_renderer.setFillColour(Red);
    m_renderer.drawRectangle({0, 0, 5, 5});
    EXPECT_TRUE(inked(m_page).empty());
    EXPECT_EQ(m_renderer.endAggRendering(), 0);
    EXPECT_FALSE(canvas.attached());
    m_renderer.drawRectangle({0, 0, 5, 5});
    // A rectangle 5 wide and 5 high covers columns and rows 0 to 4: the surface fill leaves out
    // the far edge, and box takes inclusive corners.
    EXPECT_EQ(inked(m_page), box(0, 0, 4, 4));

    try {
        m_renderer.endAggRendering();
        FAIL() << "no underflow";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Agg rendering count underflow");
    }
    // The count is lowered before the check that throws, so one end too many leaves it at -1.
    EXPECT_EQ(m_renderer.aggNesting(), -1);
}

// The destructor of AggScope ends the scope while the stack unwinds. A scope left open would keep
// the canvas attached, and later surface calls would draw nothing.
TEST_F(GaugeRendererTest, AScopeGuardClosesItsScopeWhenAnExceptionPasses)
{
    try {
        AggScope scope(m_renderer);
        EXPECT_EQ(m_renderer.aggNesting(), 1);
        throw std::logic_error("gauge failed");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(m_renderer.aggNesting(), 0);
    EXPECT_FALSE(m_renderer.canvas().attached());
}

// One line width serves both routes. The surface pen takes its whole part, so 0.5 becomes 0, which
// still draws a thin line; the canvas strokes the width as given. The exact value 0.0 is what
// makes the pen transparent.
TEST_F(GaugeRendererTest, PensTruncateOnTheSurfaceButStrokeTheirWidthOnTheCanvas)
{
    // 0.5 wide: a one-pixel outline on the surface.
    m_renderer.setLineColour(Red, 0.5);
    EXPECT_EQ(m_renderer.linePen().width, 0);
    EXPECT_FALSE(m_renderer.linePen().transparent);
    m_renderer.setAntiAlias(false);
    m_renderer.strokeRectangle({2, 2, 6, 5});
    EXPECT_EQ(inked(m_page), pixelsWhere(m_page, [](PixelBgr p) { return p == RedPixel; }));
    // The outline of a rectangle 6 by 5 has 2 * 6 + 2 * 5 - 4 = 18 pixels, as the four corners
    // belong to two sides each.
    EXPECT_EQ(inked(m_page).size(), 18u);

    // ... and a stroke half a pixel wide on the canvas: partial coverage only.
    PixelBuffer canvasPage(64, 48);
    m_renderer.selectTargetBitmap(canvasPage);
    m_renderer.setAntiAlias(true);
    m_renderer.strokeRoundedRectangle({2, 2, 20, 10}, 0);
    const Pixels stroked = inked(canvasPage);
    EXPECT_FALSE(stroked.empty());
    // A stroke half a pixel wide cannot cover a pixel completely, so no pixel may reach the full
    // red of 255.
    EXPECT_TRUE(pixelsWhere(canvasPage, [](PixelBgr p) { return p.red == 255; }).empty());

    // Exactly 0.0: no outline on the surface.
    PixelBuffer none(64, 48);
    m_renderer.selectTargetBitmap(none);
    m_renderer.setLineColour(Red, 0.0);
    EXPECT_TRUE(m_renderer.linePen().transparent);
    m_renderer.setAntiAlias(false);
    m_renderer.strokeRectangle({2, 2, 6, 5});
    m_renderer.strokeRoundedRectangle({2, 2, 6, 5}, 2);
    EXPECT_TRUE(inked(none).empty());
}

TEST_F(GaugeRendererTest, TransparentFillsDrawNothingVisibleOnEitherPath)
{
    m_renderer.setFillColour(Clear);
    EXPECT_TRUE(m_renderer.fillBrush().transparent);
    // The same shapes are drawn with anti-aliasing off and on, since the surface brush and the
    // canvas each have to honour an alpha of 0.
    for (const bool antiAlias : {false, true}) {
        m_renderer.setAntiAlias(antiAlias);
        m_renderer.drawRectangle({1, 1, 10, 10});
        m_renderer.fillRoundedRectangle({1, 1, 10, 10}, 3);
        m_renderer.fillEllipse({1, 1, 10, 10});
        const wxPoint triangle[] = {{0, 0}, {20, 0}, {0, 20}};
        m_renderer.drawPath(triangle, 3);
    }
    EXPECT_TRUE(inked(m_page).empty());
}

// Horizontal and vertical lines give the same pixels with anti-aliasing on or off, in the full
// colour and without blended neighbours.
TEST_F(GaugeRendererTest, AxisAlignedLinesStayOnTheSurfaceWithTheirEndPixel)
{
    m_renderer.setLineColour(Green, 1.0);
    m_renderer.setOrigin({3, 4});
    for (const bool antiAlias : {false, true}) {
        PixelBuffer page(64, 48);
        m_renderer.selectTargetBitmap(page);
        m_renderer.setAntiAlias(antiAlias);
        m_renderer.drawLine({2, 5}, {12, 5});
        m_renderer.drawLine({20, 1}, {20, 9});
        // With the origin at (3, 4) the line from (2, 5) to (12, 5) runs from (5, 9) to (15, 9),
        // 11 pixels with its end point. The vertical one moves in the same way to column 23, rows
        // 5 to 13.
        Pixels expected = box(5, 9, 15, 9);
        const Pixels vertical = box(23, 5, 23, 13);
        expected.insert(vertical.begin(), vertical.end());
        EXPECT_EQ(inked(page), expected) << antiAlias;
        EXPECT_EQ(pixelsWhere(page, [](PixelBgr p) { return p == GreenPixel; }), expected) << antiAlias;
    }
}

TEST_F(GaugeRendererTest, PathsCloseAndFillByTheCanvasSwitch)
{
    // A stroked path is closed: its last point joins the first (the edge along x = 5).
    m_renderer.setLineColour(Green, 1.0);
    const wxPoint corner[] = {{5, 5}, {30, 5}, {5, 30}};
    m_renderer.strokePath(corner, 3);
    // The limit of 100 asks for a clear stroke without requiring that this column gets the full
    // coverage.
    EXPECT_GT(m_page.at(5, 18).green, 100);

    // A gauge may switch the canvas to aliased rendering; drawPath follows it.
    for (const bool antiAliased : {true, false}) {
        PixelBuffer page(64, 48);
        m_renderer.selectTargetBitmap(page);
        m_renderer.setFillColour(Red);
        // This switch belongs to the canvas and is separate from the renderer's own setAntiAlias,
        // which this test leaves at its default.
        m_renderer.canvas().setAntiAlias(antiAliased);
        // The sides are sloped on purpose: edges along whole pixel columns and rows could come out
        // without any blended pixel even when anti-aliased, and the two modes would look alike.
        const wxPoint triangle[] = {{3, 3}, {40, 10}, {10, 40}};
        m_renderer.drawPath(triangle, 3);
        const Pixels partial = pixelsWhere(page, [](PixelBgr p) { return !(p == Black) && !(p == RedPixel); });
        EXPECT_FALSE(inked(page).empty());
        EXPECT_EQ(partial.empty(), !antiAliased);
    }
    m_renderer.canvas().setAntiAlias(true);
}

TEST_F(GaugeRendererTest, FramedRoundedRectanglesSitOnWholePixelsWhileFillsShiftByHalfAPixel)
{
    m_renderer.setFillColour(Red);
    // A clear pen hides the frame, so that the pixels compared below come from the fill alone.
    m_renderer.setLineColour(Clear, 1.0);
    m_renderer.drawFramedRoundedRectangle({2, 3, 8, 6}, 0);
    const auto full = [](PixelBgr p) { return p == RedPixel; };
    // Corners (2, 3) and (9, 8): whole pixels 2..8 and 3..7, nothing partial.
    EXPECT_EQ(pixelsWhere(m_page, full), box(2, 3, 8, 7));
    EXPECT_EQ(inked(m_page), box(2, 3, 8, 7));

    PixelBuffer shifted(64, 48);
    m_renderer.selectTargetBitmap(shifted);
    m_renderer.fillRoundedRectangle({2, 3, 8, 6}, 0);
    // Corners (2.5, 3.5) and (10.5, 9.5): whole pixels 3..9 and 4..8, half pixels around.
    EXPECT_EQ(pixelsWhere(shifted, full), box(3, 4, 9, 8));
    EXPECT_EQ(inked(shifted), box(2, 3, 10, 9));
    // Side pixels are half covered, 0.5 * 255 = 127.5, rounded to 128; corner pixels are covered
    // by half in both directions, 0.25 * 255 = 63.75, rounded to 64.
    EXPECT_EQ(shifted.at(2, 5).red, 128);
    EXPECT_EQ(shifted.at(2, 3).red, 64);
    saveForViewing(shifted, "gaugerenderer-halfpixel");
}

// The rectangle is far larger than the page, so what limits the ink is the clip: 5 by 4 at (10,
// 10) leaves columns 10 to 14 and rows 10 to 13.
TEST_F(GaugeRendererTest, AggClipsToTheClipRectangleUnlessItIsEmpty)
{
    m_renderer.setFillColour(Red);
    m_renderer.setClip({10, 10, 5, 4});
    m_renderer.drawFramedRoundedRectangle({-100, -100, 1000, 1000}, 0);
    EXPECT_EQ(inked(m_page), box(10, 10, 14, 13));

    // A clip with no width or no height means no clip at all, not that nothing may be drawn; all
    // 64 * 48 pixels are then filled.
    for (const wxRect& empty : {wxRect(10, 10, 0, 4), wxRect(10, 10, 5, 0), wxRect(0, 0, 0, 0)}) {
        PixelBuffer page(64, 48);
        m_renderer.selectTargetBitmap(page);
        m_renderer.setClip(empty);
        m_renderer.drawFramedRoundedRectangle({-100, -100, 1000, 1000}, 0);
        EXPECT_EQ(inked(page).size(), 64u * 48u);
    }
}

// The two angles name the same sector in either order, so a caller need not sort them. The cases
// include a start below 0, a sector of more than half a turn and a full turn.
TEST_F(GaugeRendererTest, ArcBandsCoverTheSameSectorWithTheirAnglesSwapped)
{
    m_renderer.setFillColour(Green);
    const wxPoint centre{32, 24};
    struct Case
    {
        double start;
        double end;
    } cases[] = {{0.3, 2.0}, {-1.0, 1.0}, {1.0, 5.5}, {0.0, 2 * std::numbers::pi}};
    for (const Case& c : cases) {
        for (const bool antiAliased : {true, false}) {
            PixelBuffer forward(64, 48);
            PixelBuffer backward(64, 48);
            // The tuples hold pointers because the elements are copied on the way through the
            // loop, and the drawing must reach the two buffers themselves.
            for (auto [page, a, b] : {std::tuple{&forward, c.start, c.end}, std::tuple{&backward, c.end, c.start}}) {
                m_renderer.selectTargetBitmap(*page);
                if (antiAliased)
                    m_renderer.drawArcBandAntiAliased(centre, 8, 18, a, b);
                else
                    m_renderer.drawArcBand(centre, 8, 18, static_cast<float>(a), static_cast<float>(b));
            }
            // Two blank pages would be equal too, so the band must first have left some ink.
            EXPECT_FALSE(inked(forward).empty()) << c.start << " " << antiAliased;
            EXPECT_EQ(forward, backward) << c.start << " " << antiAliased;
        }
    }
}

// An angle a points from the centre to (x - r * sin a, y + r * cos a), with y growing downwards: 0
// is straight down and pi/2 straight left.
TEST_F(GaugeRendererTest, ArcBandsFollowTheAngleConventionAndMakePiesWithoutAnInnerRadius)
{
    m_renderer.setFillColour(Green);
    const wxPoint centre{32, 24};
    // From straight down (0) clockwise to straight left (pi/2): the lower left quarter.
    for (const bool antiAliased : {true, false}) {
        PixelBuffer page(64, 48);
        m_renderer.selectTargetBitmap(page);
        if (antiAliased)
            m_renderer.drawArcBandAntiAliased(centre, 6, 16, 0.0, std::numbers::pi / 2);
        else
            m_renderer.drawArcBand(centre, 6, 16, 0.0f, std::numbers::pi_v<float> / 2);
        // The outer radius is 16, and the limits allow one pixel more for edge pixels. An empty
        // page would pass these four checks; the pixel test after them is what demands ink.
        const Bounds b = boundsOf(inked(page));
        EXPECT_GE(b.left, 32 - 17) << antiAliased;
        EXPECT_LE(b.right, 33) << antiAliased;
        EXPECT_GE(b.top, 23) << antiAliased;
        EXPECT_LE(b.bottom, 24 + 17) << antiAliased;
        // The point lies 11 left of the centre and 2 below it, at a distance of about 11.2, well
        // inside the ring from 6 to 16. The anti-aliased band may differ slightly from the pure
        // colour, hence the second condition.
        EXPECT_TRUE(page.at(32 - 11, 24 + 2) == GreenPixel || page.at(32 - 11, 24 + 2).green > 128) << antiAliased;
    }

    // A full turn without an inner radius: a filled disc, no holes.
    m_renderer.selectTargetBitmap(m_page);
    m_renderer.drawArcBand(centre, 0, 15, 0.0f, 2 * std::numbers::pi_v<float>);
    const Pixels disc = inked(m_page);
    for (int y = -13; y <= 13; ++y) {
        for (int x = -13; x <= 13; ++x) {
            // Pixels up to radius 13 must all be set; the two pixels left to the radius of 15 keep
            // the uneven rim out of the check for holes. The area check below bounds the rim, with
            // 10 percent around about 707 pixels.
            if (x * x + y * y <= 13 * 13) {
                EXPECT_TRUE(disc.contains({32 + x, 24 + y})) << x << "," << y;
            }
        }
    }
    EXPECT_NEAR(static_cast<double>(disc.size()), std::numbers::pi * 15 * 15, 0.1 * std::numbers::pi * 15 * 15);
    saveForViewing(m_page, "gaugerenderer-pie");
}

// The ring pixels of a band in each quadrant around the centre: lower left, upper left, upper
// right, lower right (the order of the angles); the two axes through the centre belong to none.
std::array<int, 4> quadrantCounts(const Pixels& pixels, wxPoint centre)
{
    std::array<int, 4> counts{};
    for (const auto& [x, y] : pixels) {
        const int dx = x - centre.x;
        const int dy = y - centre.y;
        // A sector that ends exactly on an axis may set the pixels of that axis, and counting them
        // would credit a quadrant it never enters.
        if (dx == 0 || dy == 0)
            continue;
        // Index k is the quadrant between the angles k * pi/2 and (k + 1) * pi/2. With the centre
        // at (40, 40), the pixel (35, 43) gives dx = -5 and dy = 3, below and to the left, so
        // index 0.
        ++counts[dx < 0 ? (dy > 0 ? 0 : 1) : (dy < 0 ? 2 : 3)];
    }
    return counts;
}

// Draws one band on a page of its own and returns its pixel count per quadrant. A whole quadrant
// of this ring has an area of pi/4 * (30 * 30 - 12 * 12), about 594 pixels, which is the scale for
// the limits in the tests. The fill colour must be set before either helper is called.
class ArcBandCoverageTest : public GaugeRendererTest
{
protected:
    static constexpr int Inner = 12;
    static constexpr int Outer = 30;
    const wxPoint m_centre{40, 40};

    std::array<int, 4> aliased(float from, float to, const std::string& name)
    {
        // The page lives as long as this call, so code that draws after a helper has returned must
        // select another target first.
        PixelBuffer page(80, 80);
        m_renderer.selectTargetBitmap(page);
        m_renderer.drawArcBand(m_centre, Inner, Outer, from, to);
        saveForViewing(page, "gaugerenderer-band-" + name + "-aliased");
        return quadrantCounts(inked(page), m_centre);
    }
    std::array<int, 4> antiAliased(double from, double to, const std::string& name)
    {
        PixelBuffer page(80, 80);
        m_renderer.selectTargetBitmap(page);
        m_renderer.drawArcBandAntiAliased(m_centre, Inner, Outer, from, to);
        saveForViewing(page, "gaugerenderer-band-" + name + "-aa");
        return quadrantCounts(inked(page), m_centre);
    }
};

TEST_F(ArcBandCoverageTest, TheAliasedBandCoversWhatTheAntiAliasedOneDoesInEveryQuadrant)
{
    m_renderer.setFillColour(Green);
    constexpr float Q = std::numbers::pi_v<float> / 2;
    // Several sectors cross an axis, where the fill passes from one quadrant to the next. The one
    // from 5.9 to 6.7 also passes the full turn at about 6.283, so its last part, up to about
    // 0.417, belongs to quadrant 0 again.
    struct Case
    {
        const char* name;
        float start;
        float end;
    } const cases[] = {
        {"q0", 0.3f, 1.2f},
        {"across-down", -0.4f, 0.4f},
        {"across-left", 1.2f, 2.0f},
        {"across-up", 2.8f, 3.5f},
        {"across-right", 4.4f, 5.0f},
        {"across-down-turn", 5.9f, 6.7f},
        {"three-quadrants", 1.2f, 5.0f},
        {"exact-q0", 0.0f, Q},
        {"exact-q1", Q, 2 * Q},
        {"exact-q2", 2 * Q, 3 * Q},
        {"exact-q3", 3 * Q, 4 * Q},
        {"exact-half", Q, 3 * Q},
        {"turn", 0.0f, 4 * Q},
    };
    for (const Case& c : cases) {
        // The anti-aliased band is drawn once, forward, and serves as the reference for the
        // aliased one in both directions.
        const std::array<int, 4> want = antiAliased(c.start, c.end, c.name);
        for (const bool backward : {false, true}) {
            const std::string name = std::string(c.name) + (backward ? "-backward" : "-forward");
            const std::array<int, 4> got = backward ? aliased(c.end, c.start, name) : aliased(c.start, c.end, name);
            for (int k = 0; k < 4; ++k) {
                // Edge pixels the anti-aliased stroke only tints count there; the aliased fill
                // truncates. A quadrant the sector misses stays nearly empty in both.
                const int tolerance = 25 + want[k] / 4;
                // The tolerance grows with the count: a quadrant with 400 reference pixels allows
                // 125 either way, an empty one still allows 25 stray pixels.
                EXPECT_NEAR(got[k], want[k], tolerance) << name << " quadrant " << k;
            }
        }
    }
}

// The aliased band is the display's own scanline fill: a quadrant is filled whole only when
// the sector's smaller angle is at or below the quadrant's first edge, and otherwise only
// where a ray's end point lies strictly inside it. On the needle's 22/7 scale a quarter turn
// is a little more than pi/2, so a sector starting exactly on an axis starts just past the
// quadrant's edge while its ray, truncated to whole pixels, still lies on the axis: that
// quadrant is not drawn. The display draws it so, and the designer shows what the display
// shows (the anti-aliased band, drawn by the designer alone, fills it).
TEST_F(ArcBandCoverageTest, ASectorStartingOnAnAxisOfTheNeedleScaleLeavesItsFirstQuadrantOut)
{
    m_renderer.setFillColour(Green);
    // This is 22/7 divided by 180. A quarter turn comes to 1.571429 instead of 1.570796, about
    // 0.0006 too far; at the outer radius of 30 that is about 0.02 pixels, which is lost when the
    // ray's end point is truncated.
    constexpr double Degree = 0.01746031746031746;
    struct Case
    {
        const char* name;
        double from;
        double to;
        // The index, as in quadrantCounts, of the quadrant the sector starts in. The sector from
        // 90 to 270 loses quadrant 1 but keeps quadrant 2, because its start lies before that
        // quadrant's first edge.
        int missing;
    } const cases[] = {
        // An arc of 100..0 over 0..180 degrees at 50: from 180 back to 90.
        {"needle-90-180", 90 * Degree, 180 * Degree, 1},
        {"needle-180-270", 180 * Degree, 270 * Degree, 2},
        {"needle-270-360", 270 * Degree, 360 * Degree, 3},
        {"needle-90-270", 90 * Degree, 270 * Degree, 1},
    };
    for (const Case& c : cases) {
        const std::array<int, 4> reference = antiAliased(c.from, c.to, c.name);
        // The reference must fill more than half of this quadrant; otherwise the 0 expected of the
        // aliased band would prove nothing.
        EXPECT_GT(reference[c.missing], 300) << c.name;
        for (const bool backward : {false, true}) {
            const std::string name = std::string(c.name) + (backward ? "-backward" : "-forward");
            const auto from = static_cast<float>(c.from);
            const auto to = static_cast<float>(c.to);
            const std::array<int, 4> got = backward ? aliased(to, from, name) : aliased(from, to, name);
            EXPECT_EQ(got[c.missing], 0) << name;
            for (int k = 0; k < 4; ++k) {
                if (k != c.missing) {
                    EXPECT_NEAR(got[k], reference[k], 25 + reference[k] / 4) << name << " quadrant " << k;
                }
            }
        }
    }
    // Starting at 0 the first edge is met exactly: the quarter down to the left is there.
    const std::array<int, 4> fromZero = aliased(0.0f, static_cast<float>(90 * Degree), "needle-0-90");
    EXPECT_GT(fromZero[0], 300);
}

// No pixels are compared here. The test passes when the calls return without an exception and the
// scope count is back at 0, so a scope left open by an early exit would show.
TEST_F(GaugeRendererTest, BadGeometryDrawsBoundedAndThrowsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    m_renderer.setFillColour(Red);
    for (const double width : {nan, inf, -5.0, 1.0e300, 3.0}) {
        m_renderer.setLineColour(Green, width);
        for (const bool antiAlias : {false, true}) {
            m_renderer.setAntiAlias(antiAlias);
            // An origin at the ends of the int range makes the sum with a coordinate leave that
            // range, so the renderer has to cope with moved points that do not fit an int.
            m_renderer.setOrigin({INT_MAX, INT_MIN});
            m_renderer.drawFramedRoundedRectangle({INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 65535);
            m_renderer.setOrigin({0, 0});
            m_renderer.drawFramedRoundedRectangle({-10, -10, -500, INT_MAX}, 65535);
            m_renderer.drawFramedEllipse({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
            m_renderer.fillEllipse({5, 5, -20, 1000000});
            m_renderer.drawLine({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX});
            m_renderer.strokePath(nullptr, 0);
            // A null pointer with a count of 5: the points must not be read on the strength of the
            // count alone.
            m_renderer.drawPath(nullptr, 5);
            const wxPoint wild[] = {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {0, 0}};
            m_renderer.strokePath(wild, 3);
            m_renderer.drawPath(wild, 3);
            // A single point encloses no area, even though the pointer and the count are valid.
            m_renderer.drawPath(wild, 1);
            m_renderer.fillGradientRectangle({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Red, Green, 200);
        }
    }
    for (const double angle : {nan, inf, -inf, 1.0e300}) {
        m_renderer.drawArcBandAntiAliased({32, 24}, 5, 20, angle, 1.0);
        m_renderer.drawArcBandAntiAliased({32, 24}, 5, 20, 0.0, angle);
        m_renderer.drawArcBand({32, 24}, 5, 20, static_cast<float>(angle), 1.0f);
        m_renderer.drawArcBand({32, 24}, 5, 20, 0.0f, static_cast<float>(angle));
    }
    // Bands whose rows leave the page, and radii of any size.
    m_renderer.drawArcBand({32, 24}, 0, 1000, 0.0f, 6.3f);
    m_renderer.drawArcBand({-100, 500}, 0, INT_MAX, 1.0f, 5.0f);
    m_renderer.drawArcBand({INT_MAX, INT_MIN}, INT_MIN, INT_MAX, 0.0f, 3.0f);
    m_renderer.drawArcBandAntiAliased({32, 24}, INT_MIN, INT_MAX, 0.0, 3.0);
    m_renderer.drawArcBandAntiAliased({INT_MIN, INT_MAX}, 0, 40000, 0.0, 3.0);
    // Pictures larger than the page and a null bitmap.
    m_renderer.drawImage(wxImage(200, 100), {-50, -20});
    m_renderer.drawBitmap(wxBitmap(), {0, 0});
    m_renderer.setClip({1000, 1000, 50, 50});
    m_renderer.drawFramedRoundedRectangle({0, 0, 64, 48}, 4);
    EXPECT_EQ(m_renderer.aggNesting(), 0);
}

// The mask takes one pixel out of the picture. With the origin at (10, 20) and the point (1, 1),
// the picture of 3 by 2 covers columns 11 to 13 and rows 21 to 22, and its masked pixel (1, 0)
// falls on (12, 21).
TEST_F(GaugeRendererTest, BitmapsAreDrawnWithTheirMaskAtTheMovedPoint)
{
    wxImage picture(3, 2);
    picture.SetRGB(wxRect(0, 0, 3, 2), 255, 0, 0);
    picture.SetRGB(1, 0, 1, 2, 3);
    picture.SetMaskColour(1, 2, 3);
    const wxBitmap bitmap(picture);
    m_renderer.setOrigin({10, 20});
    m_renderer.drawBitmap(bitmap, {1, 1});
    Pixels expected = box(11, 21, 13, 22);
    expected.erase({12, 21});
    EXPECT_EQ(inked(m_page), expected);
}

// Text.

class GaugeRendererTextTest : public GaugeRendererTest
{
protected:
    // The base constructor has selected m_page already; this replaces it with the wider page,
    // which the tests below read.
    GaugeRendererTextTest() { m_renderer.selectTargetBitmap(m_textPage); }

    PixelBuffer m_textPage{120, 60};
};

TEST_F(GaugeRendererTextTest, VectorTextLiesBelowAndRightOfItsPoint)
{
    m_renderer.setFont(vectorFont(EmbeddedName, 20, kelm::GaugeFont::AntiAliasingOn), White);
    m_renderer.drawText(L"Hello", {10, 20});
    const Pixels ink = inked(m_textPage);
    ASSERT_FALSE(ink.empty());
    const Bounds b = boundsOf(ink);
    // The point is the top left corner of the text, not a point on its baseline: the ink starts at
    // row 20 or lower, and up to three columns of space before the first letter are accepted.
    EXPECT_GE(b.left, 10);
    EXPECT_LE(b.left, 13);
    EXPECT_GE(b.top, 20);
    EXPECT_LE(b.bottom, 20 + 20);
    // Anti-aliased: edges blend.
    EXPECT_FALSE(pixelsWhere(m_textPage, [](PixelBgr p) { return p.red > 0 && p.red < 255; }).empty());
    EXPECT_EQ(m_renderer.aggNesting(), 0);
    saveForViewing(m_textPage, "gaugerenderer-vectortext");

    // The embedded file is fetched once and kept registered.
    const int requests = m_resources.requests;
    m_renderer.drawText(L"Hello", {10, 20});
    EXPECT_EQ(m_resources.requests, requests);
}

// A partial redraw clips what it draws: texts that reach past the clip leave the pixels outside
// it as they were, vector glyphs (which blend straight into the page) as much as bitmap ink.
TEST_F(GaugeRendererTextTest, TextsKeepToTheClipRectangle)
{
    kelm::GaugeFont bitmapFont(L"DejaVu Sans", 20);
    const kelm::GaugeFont fonts[] = {vectorFont(EmbeddedName, 20, kelm::GaugeFont::AntiAliasingOn),
                                     vectorFont(EmbeddedName, 20, kelm::GaugeFont::AntiAliasingOff), bitmapFont};
    // The clip covers columns 30 to 54 and rows 22 to 31. The text starts at (10, 20), to the left
    // of it and above it, so there is ink that has to be cut off.
    const wxRect clip(30, 22, 25, 10);
    for (const kelm::GaugeFont& font : fonts) {
        PixelBuffer whole(120, 60);
        m_renderer.selectTargetBitmap(whole);
        m_renderer.setFont(font, White);
        m_renderer.drawText(L"Hello", {10, 20});
        const Pixels all = inked(whole);
        ASSERT_FALSE(all.empty());

        PixelBuffer clipped(120, 60);
        m_renderer.selectTarget(clipped, clip);
        m_renderer.setClip(clip);
        m_renderer.setFont(font, White);
        m_renderer.drawText(L"Hello", {10, 20});
        const Pixels inside = inked(clipped);
        ASSERT_FALSE(inside.empty()) << font.embedded;
        const Bounds b = boundsOf(inside);
        EXPECT_GE(b.left, clip.x) << font.embedded;
        EXPECT_GE(b.top, clip.y) << font.embedded;
        EXPECT_LT(b.right, clip.x + clip.width) << font.embedded;
        EXPECT_LT(b.bottom, clip.y + clip.height) << font.embedded;
        // Inside the clip the pixels must equal those of the unclipped text: clipping may cut
        // glyphs but must not shift them or blend them differently.
        for (int y = clip.y; y < clip.y + clip.height; ++y)
            for (int x = clip.x; x < clip.x + clip.width; ++x)
                ASSERT_EQ(clipped.at(x, y), whole.at(x, y)) << x << "," << y << " " << font.embedded;
        // The next font first draws its unclipped page, which a clip left in place would cut as
        // well.
        m_renderer.setClip({});
    }
}

// A font whose mode is not set takes the renderer's default, which starts as true, so it blends
// like a font that asks for it. Blended pixels are those that are neither the black page nor the
// full red of the text.
TEST_F(GaugeRendererTextTest, TextAntiAliasingFollowsTheFontsModeAndTheDefault)
{
    struct Case
    {
        std::int32_t mode;
        bool blended;
    } cases[] = {{kelm::GaugeFont::AntiAliasingOff, false},
                 {kelm::GaugeFont::AntiAliasingOn, true},
                 {kelm::GaugeFont::AntiAliasingNotSet, true}};
    for (const Case& c : cases) {
        PixelBuffer page(120, 60);
        m_renderer.selectTargetBitmap(page);
        m_renderer.setFont(vectorFont(EmbeddedName, 20, c.mode), Red);
        m_renderer.drawText(L"Hello", {10, 20});
        ASSERT_FALSE(inked(page).empty()) << c.mode;
        const Pixels partial = pixelsWhere(page, [](PixelBgr p) { return !(p == Black) && !(p == RedPixel); });
        EXPECT_EQ(!partial.empty(), c.blended) << c.mode;
    }
}

// When no face is found the text is skipped, yet the scope opened for it must be closed again, or
// the surface would stay blocked for the calls that follow.
TEST_F(GaugeRendererTextTest, VectorFontsWithoutAFaceDrawNothing)
{
    m_renderer.setFont(vectorFont(L"Nowhere Sans", 20, kelm::GaugeFont::AntiAliasingOn), White);
    m_renderer.drawText(L"Hello", {10, 20});
    EXPECT_TRUE(inked(m_textPage).empty());
    EXPECT_EQ(m_renderer.aggNesting(), 0);
    EXPECT_FALSE(m_renderer.canvas().attached());
    // The surface is back: a rectangle draws.
    m_renderer.setFillColour(Red);
    m_renderer.drawRectangle({0, 0, 2, 2});
    EXPECT_EQ(inked(m_textPage).size(), 4u);
}

TEST_F(GaugeRendererTextTest, RefusedFilesAndWildTransformsDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m_renderer.setFont(vectorFont(EmbeddedName, 20, kelm::GaugeFont::AntiAliasingOn), White);
    // A scale that is not a number, a scale of 1e9 and a shift of 1e300 must each be dropped
    // without leaving ink.
    for (const auto& transform : {std::array<double, 6>{nan, 0, 0, 1, 0, 0}, std::array<double, 6>{1e9, 0, 0, 1, 0, 0},
                                  std::array<double, 6>{1, 0, 0, 1, 1e300, 0}}) {
        m_renderer.drawTransformedText(L"Hello", {10, 20}, transform.data());
    }
    EXPECT_TRUE(inked(m_textPage).empty());

    // Bytes that are no font: registered, never selected.
    Resources broken(true, "not a font file at all");
    FontManagerWx fonts(&broken, FontManagerWx::Mode::Screen);
    GaugeRenderer renderer(fonts);
    renderer.selectTargetBitmap(m_textPage);
    renderer.setFont(vectorFont(EmbeddedName, 20, kelm::GaugeFont::AntiAliasingOn), White);
    renderer.drawText(L"Hello", {10, 20});
    renderer.drawText(L"Hello", {10, 20});
    EXPECT_TRUE(inked(m_textPage).empty());
    EXPECT_EQ(renderer.aggNesting(), 0);
    // The text was drawn twice and the count is still 1: bytes that cannot be used are not
    // registered again with each text.
    EXPECT_EQ(renderer.textEngine().fontCount(), 1);

    // A transform that turns the text upside down (below its baseline) still draws.
    const double flipped[6] = {1, 0, 0, -1, 0, 0};
    m_renderer.drawTransformedText(L"Hello", {10, 5}, flipped);
    // The page was still blank at the check above, so this ink can come from the flipped text
    // alone.
    EXPECT_FALSE(inked(m_textPage).empty());
}

TEST_F(GaugeRendererTextTest, MeasuresWithTheSurfaceFontBeforeAnyFont)
{
    // A second font manager on the same resources creates the reference font, so the expected
    // sizes do not pass through the renderer under test.
    FontManagerWx fonts(&m_resources, FontManagerWx::Mode::Screen);
    const std::shared_ptr<NativeFont> surface
        = fonts.createFont(kelm::GaugeFont(GaugeRenderer::SurfaceFontFace, GaugeRenderer::SurfaceFontSize));
    ASSERT_TRUE(surface && surface->isOk());
    EXPECT_EQ(m_renderer.textHeight(), surface->textExtent(L"8y")->height);
    EXPECT_EQ(m_renderer.textHeight(), GaugeRenderer::SurfaceFontSize);
    EXPECT_EQ(m_renderer.textExtent(L"Wide text").GetWidth(), surface->textExtent(L"Wide text")->width);

    const kelm::GaugeFont font = vectorFont(EmbeddedName, 20, kelm::GaugeFont::AntiAliasingOn);
    m_renderer.setFont(font, White);
    // Once a vector font is set, height and width come from the font manager's metrics for that
    // font and no longer from the surface font.
    EXPECT_EQ(m_renderer.textHeight(), m_fonts.metrics(font)->lineHeight());
    EXPECT_EQ(m_renderer.textExtent(L"Hello").GetWidth(), m_fonts.metrics(font)->textExtent(L"Hello").width);

    // A default-constructed font is refused with an exception rather than replaced by the surface
    // font.
    EXPECT_THROW(m_renderer.setFont(kelm::GaugeFont(), White), std::domain_error);
}

// Draws the same text once through the renderer and once with the native font into a glyph canvas,
// then works out from the glyph weights what colour each page pixel must have.
TEST_F(GaugeRendererTextTest, BitmapTextIsTheNativeFontsInkInTheTextColour)
{
    kelm::GaugeFont font(L"DejaVu Sans", 18);
    font.offsetX = 2;
    font.offsetY = -1;
    const Colour colour{200, 100, 50, 255};
    m_renderer.setFont(font, colour);
    m_renderer.setOrigin({5, 7});
    m_renderer.drawText(L"Ink", {3, 4});

    const std::shared_ptr<NativeFont> native = m_fonts.createFont(font);
    ASSERT_TRUE(native && native->isOk());
    GlyphCanvas ink(120, 60);
    // The start is the sum of origin, point and font offset: 5 + 3 + 2 = 10 across and 7 + 4 - 1 =
    // 10 down.
    ASSERT_TRUE(native->drawText(ink, 5 + 3 + 2, 7 + 4 - 1, L"Ink"));
    int inkedPixels = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            // A monochrome font's ink says just set or not set, so a value other than 0 counts as
            // full weight; other fonts give the weight itself.
            const unsigned weight = native->monochrome() && ink.at(x, y) != 0 ? 255 : ink.at(x, y);
            // On a black page blending is a plain scaling, and adding 127 rounds the division to
            // the nearest value. A red of 200 at weight 128 gives (25600 + 127) / 255 = 100; at
            // weight 0 the result is 0.
            const auto blend = [weight](unsigned c) { return static_cast<std::uint8_t>((c * weight + 127) / 255); };
            ASSERT_EQ(m_textPage.at(x, y), (PixelBgr{blend(colour.blue), blend(colour.green), blend(colour.red)}))
                << x << "," << y;
            inkedPixels += ink.at(x, y) != 0 ? 1 : 0;
        }
    }
    // A blank page would match a blank glyph canvas, so the comparison counts only if the text
    // left more than a few pixels.
    EXPECT_GT(inkedPixels, 20);
    saveForViewing(m_textPage, "gaugerenderer-bitmaptext");
}

} // namespace
