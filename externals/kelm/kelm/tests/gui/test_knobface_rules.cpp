// The knob's face probed pixel by pixel on a 40 x 40 face in colours that never blend into
// each other: centre (20, 20), R = 19, ring width 9.5 around radius 14.25, the value ring one
// pixel wider, the pointer 2 wide out to R. Only pixels wholly inside or outside a shape are
// probed, so anti-aliasing cannot make a rule look kept.
#include "test_gui_app.h"

#include "gui/edits/kelm_gui_gfx_knobrenderer.h"
#include "gui/paint/kelm_gui_selfpaint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace gfx = kelm::gui::gfx;
using kelm::gui::wx::PixelCanvas;

namespace {

const wxColour Background(255, 255, 255);
const wxColour Track(0, 0, 200);
const wxColour Value(0, 200, 0);
const wxColour Pointer(200, 0, 0);

constexpr int FaceSize = 40;
constexpr double RingRadius = 14.25;

gfx::KnobColours faceColours()
{
    gfx::KnobColours colours;
    colours.background = Background;
    colours.track = Track;
    colours.value = Value;
    colours.pointer = Pointer;
    return colours;
}

struct Face
{
    PixelCanvas canvas;

    Face(double position, int width = FaceSize, int height = FaceSize) : canvas(width, height)
    {
        gfx::drawKnob(canvas, position, faceColours());
    }

    wxColour at(int x, int y) const { return canvas.pixel(x, y); }
    // The pixel holding the point at degrees on radius, angles from straight down through the
    // left side to the top.
    wxColour atAngle(double degrees, double radius = RingRadius) const
    {
        const double cx = canvas.width() / 2.0;
        const double cy = canvas.height() / 2.0;
        const double a = degrees * gfx::KnobPi / 180;
        return at(static_cast<int>(std::floor(cx - radius * std::sin(a))),
                  static_cast<int>(std::floor(cy + radius * std::cos(a))));
    }
};

// Which of the face's colours a pixel shows, within a few units: the inner joins of a thick
// stroke leave full pixels a percent short of full cover.
std::string name(const wxColour& colour)
{
    constexpr int Tolerance = 4;
    const auto near = [&](const wxColour& other) {
        return std::abs(colour.Red() - other.Red()) <= Tolerance && std::abs(colour.Green() - other.Green()) <= Tolerance
               && std::abs(colour.Blue() - other.Blue()) <= Tolerance;
    };
    for (const auto& [known, label] : {std::pair{&Background, "background"}, std::pair{&Track, "track"},
                                       std::pair{&Value, "value"}, std::pair{&Pointer, "pointer"}})
        if (near(*known))
            return label;
    return "blend " + colour.GetAsString(wxC2S_CSS_SYNTAX).ToStdString();
}

} // namespace

TEST(KnobFaceRules, TrackRunsFrom30To330DegreesOverTheTop)
{
    const Face face(0.0);
    // 7 degrees on the ring are 1.7 pixels: the probed pixel lies wholly on its side of an end.
    struct Case { double degrees; const wxColour& want; } cases[] = {
        {37, Track}, {90, Track}, {180, Track}, {270, Track}, {323, Track},
        {23, Background}, {337, Background}, {0, Background},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name(face.atAngle(c.degrees)), name(c.want)) << c.degrees;
}

TEST(KnobFaceRules, ValueArcCoversTheTrackUpToTheValueAngle)
{
    // f = 0.5 is 180 degrees (the top); f = 0.75 is 255 degrees, past the top, where the arc
    // is drawn in two pieces joined at the top point.
    struct Case { double position; double degrees; const wxColour& want; } cases[] = {
        {0.5, 37, Value}, {0.5, 90, Value}, {0.5, 170, Value}, {0.5, 190, Track}, {0.5, 323, Track},
        {0.75, 178, Value}, {0.75, 180, Value}, {0.75, 182, Value}, {0.75, 248, Value}, {0.75, 262, Track},
        {1.0, 323, Value}, {1.0, 337, Background},
        {0.5, 23, Background},   // the value arc starts where the track does
    };
    for (const auto& c : cases)
        EXPECT_EQ(name(Face(c.position).atAngle(c.degrees)), name(c.want))
            << c.position << " at " << c.degrees;
}

TEST(KnobFaceRules, ValueArcIsOnePixelWiderThanTheTrack)
{
    // Along the row through the centre on the left: the track spans x 1 ... 10.5, the value
    // ring x 0.5 ... 11.
    const Face start(0.0);
    const Face half(0.5);
    EXPECT_EQ(name(start.at(0, 19)), name(Background));
    EXPECT_NE(name(half.at(0, 19)), name(Background));
    EXPECT_EQ(name(half.at(10, 19)), name(Value));
    EXPECT_NE(name(start.at(10, 19)), name(Track));
    EXPECT_EQ(name(start.at(11, 19)), name(Background));
}

TEST(KnobFaceRules, EdgePixelsBlendByCoverageWithoutGamma)
{
    // Pixel (0, 19) at f = 0.5: the value ring's edge (radius 19.5) crosses it at x 0.5 ...
    // 0.53, covering 49 % of it. Without a gamma curve the blend is that share of the value
    // colour over white.
    const wxColour edge = Face(0.5).at(0, 19);
    constexpr double Cover = 0.4915;
    const auto blended = [&](int over, int under) { return under + (over - under) * Cover; };
    EXPECT_NEAR(edge.Red(), blended(Value.Red(), Background.Red()), 4);
    EXPECT_NEAR(edge.Green(), blended(Value.Green(), Background.Green()), 4);
    EXPECT_NEAR(edge.Blue(), blended(Value.Blue(), Background.Blue()), 4);
}

TEST(KnobFaceRules, PointerIsTwoWideFromTheCentreToRadiusR)
{
    const Face face(0.5);   // straight up: x 19 ... 21, y 1 ... 20
    for (int y = 1; y < 20; ++y) {
        EXPECT_EQ(name(face.at(19, y)), name(Pointer)) << y;
        EXPECT_EQ(name(face.at(20, y)), name(Pointer)) << y;
    }
    EXPECT_EQ(name(face.at(20, 0)), name(Background));   // beyond R, right of the value's end
    EXPECT_EQ(name(face.at(18, 13)), name(Background));  // inside the ring, beside the pointer
    EXPECT_EQ(name(face.at(21, 13)), name(Background));
    EXPECT_EQ(name(face.at(19, 21)), name(Background));  // the pointer starts at the centre
}

TEST(KnobFaceRules, NoValueArcAtPositionZero)
{
    const Face face(0.0);
    int greenish = 0;
    for (int y = 0; y < FaceSize; ++y)
        for (int x = 0; x < FaceSize; ++x) {
            const wxColour c = face.at(x, y);
            // The other colours and their blends never have more green than red or blue.
            if (c.Green() > c.Red() + 8 && c.Green() > c.Blue() + 8)
                ++greenish;
        }
    EXPECT_EQ(greenish, 0);
    EXPECT_EQ(name(face.atAngle(90)), name(Track));
}

TEST(KnobFaceRules, AnySizeDrawsWithinItsPixels)
{
    // Faces whose half-size is 1 or less show only the background; the others scale the same
    // picture. Run under the sanitizers, a write outside the pixels fails here.
    struct Case { int width, height; bool drawn; } cases[] = {
        {0, 0, false}, {-3, 10, false}, {1, 1, false}, {2, 2, false}, {2, 40, false}, {40, 2, false},
        {3, 3, true}, {5, 400000, true}, {400000, 5, true}, {3000, 3000, true},
    };
    for (const auto& c : cases) {
        PixelCanvas canvas(c.width, c.height);
        gfx::drawKnob(canvas, 0.3, faceColours());
        bool foreign = false;
        const int w = canvas.width();
        const int h = canvas.height();
        if (canvas.empty()) {
            EXPECT_FALSE(c.drawn);
            continue;
        }
        // The rows and columns through the centre cross every shape of the face.
        for (int x = 0; x < w && !foreign; ++x)
            foreign = canvas.pixel(x, h / 2) != Background;
        for (int y = 0; y < h && !foreign; ++y)
            foreign = canvas.pixel(w / 2, y) != Background;
        EXPECT_EQ(foreign, c.drawn) << c.width << "x" << c.height;
    }
    const Face big(0.0, 3000, 3000);   // R = 1499: the same rules at scale
    EXPECT_EQ(name(big.atAngle(37, 1499 * 0.75)), name(Track));
    EXPECT_EQ(name(big.atAngle(23, 1499 * 0.75)), name(Background));
    EXPECT_EQ(name(big.at(0, 0)), name(Background));
    // Inside the ring only the pointer is drawn: at f = 0 it points at 30 degrees.
    EXPECT_NE(name(big.atAngle(30, 500)), name(Background));
    EXPECT_EQ(name(big.atAngle(40, 500)), name(Background));
}
