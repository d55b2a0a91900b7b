// The renderer's drawing rules seen from a gauge: which colour each shape takes, where the
// canvas and the surface put the same rectangle, clipping in page coordinates, and text moved
// by the origin and the font's offsets.
#include "gauges/setup_gaugerenderer.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"

#include "data/kelm_gaugefont.h"
#include "fonts/test_fontconfigscope.h"
#include "gauges/test_renderersupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <sstream>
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
constexpr PixelBgr White{255, 255, 255};
constexpr PixelBgr RedPixel{0, 0, 255};

// Every pixel moved by (dx, dy).
Pixels shifted(const Pixels& pixels, int dx, int dy)
{
    Pixels out;
    for (const auto& [x, y] : pixels)
        out.emplace(x + dx, y + dy);
    return out;
}

kelm::GaugeFont vectorFont(std::int32_t antiAliasing)
{
    kelm::GaugeFont font(EmbeddedName, 20);
    font.embedded = true;
    font.antiAliasing = antiAliasing;
    return font;
}

class GaugeRendererDrawing : public ::testing::Test
{
protected:
    GaugeRendererDrawing() { m_renderer.selectTargetBitmap(m_page); }

    FontConfigScope m_fontConfig{{DejaVuFolder}};
    Resources m_resources{true, testsupport::readFile(DejaVuFolder + "/DejaVuSans.ttf")};
    FontManagerWx m_fonts{&m_resources, FontManagerWx::Mode::Screen};
    GaugeRenderer m_renderer{m_fonts};
    PixelBuffer m_page{64, 48};
};

// Both bands take the brush: its colour at full alpha, and black from the transparent brush.
TEST_F(GaugeRendererDrawing, ArcBandsTakeTheFillBrushsColourAtFullAlpha)
{
    const wxPoint centre{32, 24};
    struct Case
    {
        Colour fill;
        PixelBgr expected;
    } cases[] = {
        {{255, 0, 0, 100}, RedPixel},
        {{255, 0, 0, 0}, Black},
    };
    for (const Case& c : cases) {
        for (const bool antiAliased : {true, false}) {
            m_page.fill(White);
            m_renderer.setFillColour(c.fill);
            if (antiAliased)
                m_renderer.drawArcBandAntiAliased(centre, 10, 20, 0.0, 2 * std::numbers::pi);
            else
                m_renderer.drawArcBand(centre, 10, 20, 0.0f, 2 * std::numbers::pi_v<float>);
            // The middle of the band, above the centre and left of it (the full turn's ends
            // meet straight down).
            EXPECT_EQ(m_page.at(32, 24 - 15), c.expected) << int(c.fill.alpha) << " aa " << antiAliased;
            EXPECT_EQ(m_page.at(32 - 15, 24), c.expected) << int(c.fill.alpha) << " aa " << antiAliased;
            EXPECT_EQ(m_page.at(32, 24), White) << int(c.fill.alpha) << " aa " << antiAliased;
        }
    }
}

// The surface's band is drawn in one-pixel lines of the brush whatever the line pen, and a
// clear fills the whole page whatever the origin.
TEST_F(GaugeRendererDrawing, TheSurfaceBandIgnoresTheLinePenAndClearIgnoresTheOrigin)
{
    m_renderer.setFillColour(Red);
    m_renderer.setAntiAlias(false);
    m_renderer.setLineColour({0, 255, 0, 255}, 1.0);
    m_renderer.drawArcBand({32, 24}, 6, 12, 0.5f, 4.0f);
    const PixelBuffer thin = m_page;
    m_page.fill(Black);
    m_renderer.setLineColour({0, 255, 0, 255}, 9.0);
    m_renderer.drawArcBand({32, 24}, 6, 12, 0.5f, 4.0f);
    EXPECT_TRUE(m_page == thin);
    EXPECT_EQ(pixelsWhere(m_page, [](PixelBgr p) { return p == RedPixel; }), inked(m_page));

    m_renderer.setOrigin({30, 20});
    m_renderer.setFillColour({255, 255, 255, 255});
    m_renderer.clear();
    EXPECT_EQ(pixelsWhere(m_page, [](PixelBgr p) { return p == White; }), box(0, 0, 63, 47));
}

// Points in the middle of the band: those inside the sector inked, those beyond either end
// untouched, for sectors within one quadrant, across quadrants and past a full turn.
TEST_F(GaugeRendererDrawing, ArcBandsCoverTheirSectorAndNothingBeyond)
{
    constexpr double Pi = std::numbers::pi;
    const wxPoint centre{32, 24};
    const auto at = [&](double angle) {
        // 0 straight down, growing clockwise on the screen.
        return std::pair{static_cast<int>(std::floor(centre.x - std::sin(angle) * 15.0 + 0.5)),
                         static_cast<int>(std::floor(centre.y + std::cos(angle) * 15.0 + 0.5))};
    };
    struct Case
    {
        double start;
        double end;
    } cases[] = {{0.2, 1.2}, {0.785, 2.356}, {2.0, 4.0}, {3.5, 6.0}, {5.0, 7.0}, {4.0, 5.0}, {1.0, 4.5},
                 // Rays along the axes, where a ray's slope has no finite value.
                 {0.0, 1.0}, {Pi / 2, 2.5}, {Pi, 4.0}, {1.0, Pi}, {3 * Pi / 2, 5.5}, {4.0, 3 * Pi / 2}, {5.0, 2 * Pi}};
    m_renderer.setFillColour(Red);
    for (const Case& c : cases) {
        for (const bool antiAliased : {true, false}) {
            m_page.fill(Black);
            if (antiAliased)
                m_renderer.drawArcBandAntiAliased(centre, 10, 20, c.start, c.end);
            else
                m_renderer.drawArcBand(centre, 10, 20, static_cast<float>(c.start), static_cast<float>(c.end));
            const std::string name = std::to_string(c.start) + ".." + std::to_string(c.end) + " aa "
                                     + std::to_string(antiAliased);
            for (const double part : {0.2, 0.5, 0.8}) {
                const auto [x, y] = at(c.start + (c.end - c.start) * part);
                EXPECT_GT(m_page.at(x, y).red, 128) << name << " inside at " << part;
            }
            for (const double beyond : {c.start - 0.35, c.end + 0.35}) {
                const auto [x, y] = at(beyond);
                EXPECT_EQ(m_page.at(x, y), Black) << name << " beyond at " << beyond;
            }
        }
    }
}

// The canvas puts fills half a pixel down and right, framed shapes on whole pixels; the surface
// keeps every shape inside its rectangle.
TEST_F(GaugeRendererDrawing, EachPathPutsTheSameRectangleOnItsOwnPixels)
{
    const wxRect rect{10, 12, 10, 8};
    m_renderer.setFillColour(Red);
    m_renderer.setLineColour({0, 0, 0, 0}, 1.0);

    m_renderer.setAntiAlias(true);
    m_renderer.fillRoundedRectangle(rect, 0);
    // (10.5, 12.5) to (20.5, 20.5): halves along the edges, quarters in two corners.
    EXPECT_EQ(inked(m_page), box(10, 12, 20, 20));
    EXPECT_EQ(m_page.at(15, 16), RedPixel);
    EXPECT_NEAR(m_page.at(10, 16).red, 128, 2);
    EXPECT_NEAR(m_page.at(20, 16).red, 128, 2);
    EXPECT_NEAR(m_page.at(15, 12).red, 128, 2);
    EXPECT_NEAR(m_page.at(10, 12).red, 64, 2);

    // (10, 12) to (19, 19), whole pixels, filled only: the line colour has alpha 0.
    m_page.fill(Black);
    m_renderer.drawFramedRoundedRectangle(rect, 0);
    EXPECT_EQ(inked(m_page), box(10, 12, 18, 18));
    EXPECT_EQ(pixelsWhere(m_page, [](PixelBgr p) { return p == RedPixel; }), box(10, 12, 18, 18));

    // An ellipse 11 wide centred at 10 + 5.5 + 0.5: mirrored about the line between 15 and 16
    // (up to the flattening of its curve).
    m_page.fill(Black);
    m_renderer.fillEllipse({10, 12, 11, 11});
    const Pixels ellipse = inked(m_page);
    EXPECT_TRUE(ellipse.contains({10, 18}));
    EXPECT_TRUE(ellipse.contains({21, 18}));
    for (const auto& [x, y] : ellipse) {
        EXPECT_TRUE(x >= 10 && x <= 21 && y >= 12 && y <= 23) << x << "," << y;
        EXPECT_NEAR(m_page.at(x, y).red, m_page.at(31 - x, y).red, 24) << x << "," << y;
    }

    m_renderer.setAntiAlias(false);
    for (const bool ellipseShape : {false, true}) {
        m_page.fill(Black);
        if (ellipseShape)
            m_renderer.fillEllipse(rect);
        else
            m_renderer.fillRoundedRectangle(rect, 3);
        const Pixels shape = inked(m_page);
        EXPECT_FALSE(shape.empty());
        for (const auto& [x, y] : shape)
            EXPECT_TRUE(x >= 10 && x <= 19 && y >= 12 && y <= 19) << x << "," << y << " ellipse " << ellipseShape;
        EXPECT_TRUE(shape.contains({15, 12}) && shape.contains({15, 19}) && shape.contains({10, 16})
                    && shape.contains({19, 16}))
            << "ellipse " << ellipseShape;
    }
}

// The clip rectangle is in page coordinates: the origin moves the shapes, not the clip.
TEST_F(GaugeRendererDrawing, TheClipStaysWhereThePageHasItWhateverTheOrigin)
{
    m_renderer.setOrigin({20, 20});
    m_renderer.setClip({0, 0, 10, 10});
    EXPECT_EQ(m_renderer.clip(), wxRect(0, 0, 10, 10));
    m_renderer.setFillColour(Red);

    m_renderer.drawRectangle({-20, -20, 64, 48});
    EXPECT_EQ(inked(m_page), box(0, 0, 9, 9));

    m_page.fill(Black);
    m_renderer.setAntiAlias(true);
    m_renderer.fillRoundedRectangle({-21, -21, 64, 48}, 0);
    EXPECT_EQ(inked(m_page), box(0, 0, 9, 9));
    EXPECT_EQ(m_page.at(5, 5), RedPixel);

    // A target selected with a surface clip keeps the renderer's clip rectangle.
    PixelBuffer other(64, 48);
    m_renderer.selectTarget(other, {30, 30, 5, 5});
    EXPECT_EQ(m_renderer.clip(), wxRect(0, 0, 10, 10));
    m_renderer.setOrigin({0, 0});
    m_renderer.drawRectangle({0, 0, 64, 48});
    EXPECT_EQ(inked(other), box(30, 30, 34, 34));
}

// The canvas's switch chooses the scanlines of drawPath alone: the renderer's fills and strokes
// stay anti-aliased after a gauge turned the switch off.
TEST_F(GaugeRendererDrawing, OnlyPathsFollowTheCanvasSwitch)
{
    const auto blended = [&] { return pixelsWhere(m_page, [](PixelBgr p) { return p.red > 0 && p.red < 255; }); };
    m_renderer.setFillColour(Red);
    m_renderer.setLineColour(Red, 1.5);
    m_renderer.setAntiAlias(true);
    m_renderer.beginAggRendering().setAntiAlias(false);
    m_renderer.endAggRendering();

    const wxPoint triangle[] = {{2, 2}, {40, 7}, {9, 30}};
    m_renderer.drawPath(triangle, 3);
    EXPECT_FALSE(inked(m_page).empty());
    EXPECT_TRUE(blended().empty());

    struct Case
    {
        const char* name;
        void (*draw)(GaugeRenderer&);
    } cases[] = {
        {"fillRoundedRectangle", [](GaugeRenderer& r) { r.fillRoundedRectangle({3, 3, 30, 20}, 6); }},
        {"strokeRoundedRectangle", [](GaugeRenderer& r) { r.strokeRoundedRectangle({3, 3, 30, 20}, 6); }},
        {"drawFramedRoundedRectangle", [](GaugeRenderer& r) { r.drawFramedRoundedRectangle({3, 3, 30, 20}, 6); }},
        {"fillEllipse", [](GaugeRenderer& r) { r.fillEllipse({3, 3, 30, 20}); }},
        {"drawFramedEllipse", [](GaugeRenderer& r) { r.drawFramedEllipse({3, 3, 30, 20}); }},
        {"drawLine", [](GaugeRenderer& r) { r.drawLine({0, 0}, {40, 23}); }},
        {"strokePath", [](GaugeRenderer& r) {
             const wxPoint points[] = {{2, 2}, {40, 7}, {9, 30}};
             r.strokePath(points, 3);
         }},
        {"drawArcBandAntiAliased", [](GaugeRenderer& r) { r.drawArcBandAntiAliased({32, 24}, 8, 14, 0.3, 2.5); }},
    };
    for (const Case& c : cases) {
        m_page.fill(Black);
        c.draw(m_renderer);
        EXPECT_FALSE(blended().empty()) << c.name;
    }
}

// Lines: axis-aligned ones on the surface with both end pixels, slanted ones anti-aliased.
TEST_F(GaugeRendererDrawing, OnlySlantedLinesAreAntiAliased)
{
    m_renderer.setLineColour(Red, 1.0);
    m_renderer.setAntiAlias(true);
    m_renderer.setOrigin({2, 3});
    m_renderer.drawLine({5, 30}, {5, 10});
    m_renderer.drawLine({10, 4}, {20, 4});
    Pixels expected = box(7, 13, 7, 33);
    expected.merge(box(12, 7, 22, 7));
    EXPECT_EQ(inked(m_page), expected);
    EXPECT_EQ(pixelsWhere(m_page, [](PixelBgr p) { return p == RedPixel; }), expected);

    m_page.fill(Black);
    m_renderer.drawLine({0, 0}, {30, 17});
    const Pixels slanted = inked(m_page);
    EXPECT_GT(slanted.size(), 30u);
    EXPECT_FALSE(pixelsWhere(m_page, [](PixelBgr p) { return p.red > 0 && p.red < 255; }).empty());
}

// Without a target the canvas stays detached: nothing is drawn and nothing throws.
TEST_F(GaugeRendererDrawing, WithoutATargetNothingIsDrawn)
{
    m_renderer.releaseTarget();
    EXPECT_EQ(m_renderer.target(), nullptr);
    m_renderer.setFillColour(Red);
    m_renderer.setLineColour(Red, 2.0);
    for (const bool antiAlias : {true, false}) {
        m_renderer.setAntiAlias(antiAlias);
        m_renderer.clear();
        m_renderer.drawFramedRoundedRectangle({1, 1, 20, 20}, 3);
        m_renderer.fillEllipse({1, 1, 20, 20});
        m_renderer.drawLine({0, 0}, {30, 17});
        m_renderer.drawArcBandAntiAliased({20, 20}, 5, 10, 0.0, 3.0);
        m_renderer.drawArcBand({20, 20}, 5, 10, 0.0f, 3.0f);
        m_renderer.fillGradientRectangle({0, 0, 10, 10}, Red, Red, 0);
    }
    m_renderer.setFont(vectorFont(kelm::GaugeFont::AntiAliasingOn), Red);
    m_renderer.drawText(L"Hello", {2, 2});
    EXPECT_FALSE(m_renderer.beginAggRendering().attached());
    EXPECT_EQ(m_renderer.endAggRendering(), 0);
    EXPECT_EQ(m_renderer.aggNesting(), 0);
    EXPECT_TRUE(inked(m_page).empty());
}

// Clips partly or wholly off the page, and pictures larger than it at every side: the pixels
// drawn are the page's part of the clip, and nothing outside the buffer is touched.
TEST_F(GaugeRendererDrawing, ClipsAndPicturesBeyondThePageStayOnIt)
{
    struct Case
    {
        wxRect clip;
        Pixels expected;
    } cases[] = {
        {{-10, -10, 15, 12}, box(0, 0, 4, 1)},
        {{60, 40, 100, 100}, box(60, 40, 63, 47)},
        {{-100, -100, 50, 50}, {}},
        {{70, 10, 5, 5}, {}},
        {{10, 10, -5, 8}, {}},
    };
    m_renderer.setFillColour(Red);
    m_renderer.setLineColour(Red, 3.0);
    for (const Case& c : cases) {
        std::ostringstream name;
        name << c.clip.x << "," << c.clip.y << " " << c.clip.width << "x" << c.clip.height;
        m_page.fill(Black);
        m_renderer.setClip(c.clip);
        m_renderer.setAntiAlias(false);
        m_renderer.drawRectangle({-50, -50, 200, 200});
        EXPECT_EQ(inked(m_page), c.expected) << name.str();
        if (c.clip.width <= 0 || c.clip.height <= 0)
            continue;   // the canvas then draws unclipped
        m_page.fill(Black);
        m_renderer.setAntiAlias(true);
        m_renderer.fillRoundedRectangle({-50, -50, 200, 200}, 7);
        m_renderer.drawFramedEllipse({-50, -50, 200, 200});
        m_renderer.drawArcBandAntiAliased({32, 24}, 0, 500, 0.0, 6.3);
        EXPECT_EQ(inked(m_page), c.expected) << name.str();
    }

    wxImage picture(100, 80);
    picture.SetRGB(wxRect(0, 0, 100, 80), 255, 0, 0);
    picture.SetAlpha();
    std::fill(picture.GetAlpha(), picture.GetAlpha() + 100 * 80, 255);
    m_renderer.setClip({0, 0, 64, 48});
    for (const wxPoint at : {wxPoint{-30, -20}, wxPoint{40, 30}, wxPoint{-99, -79}, wxPoint{63, 47},
                             wxPoint{INT_MIN, INT_MIN}, wxPoint{INT_MAX, INT_MAX}}) {
        m_page.fill(Black);
        m_renderer.drawImage(picture, at);
        m_renderer.drawBitmap(wxBitmap(picture), at);
        const int left = std::max(at.x, 0);
        const int top = std::max(at.y, 0);
        const long long right = std::min<long long>(static_cast<long long>(at.x) + 99, 63);
        const long long bottom = std::min<long long>(static_cast<long long>(at.y) + 79, 47);
        const Pixels expected = right < left || bottom < top || at.x > 63 || at.y > 47
                                    ? Pixels{}
                                    : box(left, top, static_cast<int>(right), static_cast<int>(bottom));
        EXPECT_EQ(inked(m_page), expected) << at.x << "," << at.y;
    }
}

// Texts the wide strings can hold but UTF-8 cannot: drawn up to them or not at all, never past
// the page.
TEST_F(GaugeRendererDrawing, TextsWithCodePointsBeyondUnicodeDrawBounded)
{
    m_renderer.setFont(vectorFont(kelm::GaugeFont::AntiAliasingOff), Red);
    m_renderer.drawText(L"AB", {2, 2});
    const Pixels plain = inked(m_page);
    ASSERT_FALSE(plain.empty());
    for (const wchar_t* text : {L"AB\xD800Z", L"AB\x110000Z", L"AB\xDFFF", L"AB\x7FFFFFFFZ"}) {
        m_page.fill(Black);
        m_renderer.drawText(text, {2, 2});
        const Pixels drawn = inked(m_page);
        // "AB" at least, maybe more after a replacement; nothing before it moves.
        for (const auto& pixel : plain)
            EXPECT_TRUE(drawn.contains(pixel)) << pixel.first << "," << pixel.second;
        EXPECT_EQ(m_renderer.aggNesting(), 0);
    }
    m_renderer.drawText(L"Far away", {INT_MAX, INT_MIN});
    m_renderer.setOrigin({INT_MAX, INT_MAX});
    m_renderer.drawText(L"Far away", {INT_MAX, INT_MAX});
    EXPECT_EQ(m_renderer.aggNesting(), 0);
}

// An empty buffer as the target draws nothing; a renderer may go with a scope still open.
TEST_F(GaugeRendererDrawing, EmptyTargetsAndScopesLeftOpenAreHarmless)
{
    PixelBuffer empty;
    m_renderer.selectTargetBitmap(empty);
    m_renderer.setFillColour(Red);
    for (const bool antiAlias : {true, false}) {
        m_renderer.setAntiAlias(antiAlias);
        m_renderer.clear();
        m_renderer.fillRoundedRectangle({0, 0, 10, 10}, 2);
        m_renderer.drawArcBand({5, 5}, 0, 5, 0.0f, 6.0f);
        m_renderer.drawArcBandAntiAliased({5, 5}, 0, 5, 0.0, 6.0);
        m_renderer.drawImage(wxImage(4, 4), {0, 0});
    }
    EXPECT_FALSE(m_renderer.beginAggRendering().attached());
    EXPECT_EQ(m_renderer.endAggRendering(), 0);

    {
        GaugeRenderer renderer(m_fonts);
        renderer.selectTargetBitmap(m_page);
        renderer.beginAggRendering();
        renderer.beginAggRendering().fill(renderer.canvas().path());
    }
    EXPECT_TRUE(inked(m_page).empty());
}

class GaugeRendererText : public GaugeRendererDrawing
{
protected:
    GaugeRendererText() { m_renderer.selectTargetBitmap(m_textPage); }

    PixelBuffer m_textPage{140, 60};
};

// The position is the point plus the origin plus the font's offsets, for both kinds of font.
TEST_F(GaugeRendererText, TextMovesByTheOriginAndTheFontsOffsets)
{
    kelm::GaugeFont bitmapFont(L"DejaVu Sans", 16);
    for (const kelm::GaugeFont& plain : {vectorFont(kelm::GaugeFont::AntiAliasingOff), bitmapFont}) {
        m_textPage.fill(Black);
        m_renderer.setOrigin({0, 0});
        m_renderer.setFont(plain, Red);
        m_renderer.drawText(L"Move", {10, 10});
        const Pixels reference = inked(m_textPage);
        ASSERT_FALSE(reference.empty()) << plain.embedded;

        kelm::GaugeFont offset = plain;
        offset.offsetX = 4;
        offset.offsetY = -3;
        m_textPage.fill(Black);
        m_renderer.setOrigin({7, 9});
        m_renderer.setFont(offset, Red);
        m_renderer.drawText(L"Move", {10, 10});
        EXPECT_EQ(inked(m_textPage), shifted(reference, 7 + 4, 9 - 3)) << plain.embedded;
    }
}

// The text colour's alpha is dropped: aliased vector text has the full colour even at alpha 0.
TEST_F(GaugeRendererText, VectorTextDropsTheColoursAlpha)
{
    m_renderer.setFont(vectorFont(kelm::GaugeFont::AntiAliasingOff), {255, 0, 0, 0});
    m_renderer.drawText(L"Alpha", {5, 5});
    const Pixels ink = inked(m_textPage);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(pixelsWhere(m_textPage, [](PixelBgr p) { return p == RedPixel; }), ink);
}

// An embedded font is registered once; a transformed text leaves the next text untransformed.
TEST_F(GaugeRendererText, EmbeddedFacesAreRegisteredOnceAndTransformsDoNotStay)
{
    const kelm::GaugeFont font = vectorFont(kelm::GaugeFont::AntiAliasingOn);
    m_renderer.setFont(font, Red);
    m_renderer.drawText(L"Once", {5, 5});
    const Pixels first = inked(m_textPage);
    ASSERT_FALSE(first.empty());
    const int requests = m_resources.requests;

    PixelBuffer again(140, 60);
    m_renderer.selectTargetBitmap(again);
    const double scaled[6] = {2.0, 0.0, 0.0, 2.0, 0.0, 0.0};
    m_renderer.drawTransformedText(L"Once", {5, 5}, scaled);
    const Pixels large = inked(again);
    EXPECT_GT(large.size(), first.size() * 2);
    EXPECT_EQ(m_resources.requests, requests);

    again.fill(Black);
    m_renderer.drawText(L"Once", {5, 5});
    EXPECT_TRUE(again == m_textPage);
    EXPECT_EQ(m_resources.requests, requests);
    EXPECT_EQ(m_renderer.aggNesting(), 0);
}

} // namespace
