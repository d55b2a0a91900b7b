#include "gui/edits/kelm_gui_gfx_knobrenderer.h"

#include "gui/paint/kelm_gui_selfpaint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using kelm::gui::gfx::KnobColours;
using kelm::gui::gfx::drawKnob;
using kelm::gui::wx::PixelCanvas;

namespace {

// One channel each, so any blend tells which parts lie under a pixel.
const wxColour Background{255, 255, 255};
const wxColour Pointer{255, 0, 0};
const wxColour Track{0, 0, 255};
const wxColour Value{0, 255, 0};

const KnobColours Colours{Background, Pointer, Track, Value};

constexpr double Pi = 3.14159265358979323846;

std::string rgb(const wxColour& c)
{
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

// The face of a width x height knob, centre (c, d) = half the size, R = min(c, d) - 1,
// ring width R / 2 around radius R - R / 4.
struct Face
{
    PixelCanvas canvas;
    double c;
    double d;
    double R;

    Face(int width, int height, double position)
        : canvas(width, height), c(width / 2.0), d(height / 2.0), R(std::min(c, d) - 1)
    {
        drawKnob(canvas, position, Colours);
    }

    double ringRadius() const { return R - R / 4; }

    // The pixel holding the point at degrees from straight down, turning through the left.
    wxColour at(double degrees, double radius) const
    {
        const double a = degrees * Pi / 180;
        const double x = c - radius * std::sin(a);
        const double y = d + radius * std::cos(a);
        return canvas.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    }
    wxColour atRing(double degrees) const { return at(degrees, ringRadius()); }
    // Whether one of the nine pixels around the point is nine tenths pointer: a line two
    // wide at a slant need not cover any one pixel whole.
    bool pointerNear(double degrees, double radius) const
    {
        const double a = degrees * Pi / 180;
        const int x = static_cast<int>(std::floor(c - radius * std::sin(a)));
        const int y = static_cast<int>(std::floor(d + radius * std::cos(a)));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const wxColour p = canvas.pixel(x + dx, y + dy);
                if (p.Red() >= 230 && p.Green() <= 26 && p.Blue() <= 26)
                    return true;
            }
        return false;
    }
    // Relative to the pixel whose top-left corner is the centre.
    wxColour near(int dx, int dy) const
    {
        return canvas.pixel(static_cast<int>(c) + dx, static_cast<int>(d) + dy);
    }
};

bool anyValuePixel(const PixelCanvas& canvas)
{
    // White, blue, red and their blends all keep green at or below red and blue.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const wxColour p = canvas.pixel(x, y);
            if (p.Green() > std::min(p.Red(), p.Blue()) + 2)
                return true;
        }
    return false;
}

bool allBackground(const PixelCanvas& canvas)
{
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != Background)
                return false;
    return true;
}

} // namespace

TEST(KnobFaceProbes, TrackRunsFrom30To330DegreesThroughTheTop)
{
    const Face face(40, 40, 0);
    // Probes keep a pixel and a half from every edge: the pixel holding a point may reach
    // that far from it. The pointer lies along 30 degrees at position 0, so the probe near
    // that end keeps clear of it.
    EXPECT_EQ(face.at(40, 17.5), Track) << rgb(face.at(40, 17.5));
    for (const double degrees : {60.0, 90.0, 180.0, 270.0, 320.0})
        EXPECT_EQ(face.atRing(degrees), Track) << degrees;
    // Well inside both edges of the track.
    EXPECT_EQ(face.at(90, 12), Track);
    EXPECT_EQ(face.at(90, 17.5), Track);

    // The 60 degrees around straight down stay open, and nothing lies inside or outside the ring.
    for (const double radius : {10.5, face.ringRadius(), 18.0})
        EXPECT_EQ(face.at(0, radius), Background) << radius;
    EXPECT_EQ(face.at(180, 5), Background);
    EXPECT_EQ(face.at(270, 7.5), Background);
    for (const auto& [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}, {2, 2}})
        EXPECT_EQ(face.canvas.pixel(x, y), Background) << x << "," << y;
}

TEST(KnobFaceProbes, ValueArcRunsFrom30DegreesToTheValueAngle)
{
    struct Case
    {
        double position;
        double valueAngle;   // 30 + 300 p
    } cases[] = {{0.5, 180}, {0.25, 105}, {0.8, 270}, {0.9, 300}, {1.0, 330}};
    for (const Case& c : cases) {
        const Face face(40, 40, c.position);
        // Along the arc, away from its start and from the pointer at its end.
        for (double degrees = 38; degrees < c.valueAngle - 12; degrees += 10)
            EXPECT_EQ(face.atRing(degrees), Value) << c.position << " at " << degrees << ": " << rgb(face.atRing(degrees));
        // Past the value angle the track shows, and the bottom stays open.
        for (double degrees = c.valueAngle + 12; degrees <= 320; degrees += 10)
            EXPECT_EQ(face.atRing(degrees), Track) << c.position << " at " << degrees << ": " << rgb(face.atRing(degrees));
        EXPECT_EQ(face.atRing(0), Background) << c.position;
        EXPECT_EQ(face.at(0, 10.5), Background) << c.position;
    }
}

TEST(KnobFaceProbes, ValueRingIsOnePixelWiderThanTheTrack)
{
    // 42 x 42: R = 20, the track spans radii 10 to 20 and the value ring 9.5 to 20.5. At 90
    // degrees the edges cross pixel columns upright, so each value edge covers half a pixel
    // the track leaves white. Coverage blends linearly (identity gamma): half a pixel of
    // green over white is about (130, 255, 130).
    const Face empty(42, 42, 0);
    const Face half(42, 42, 0.5);
    const auto nearWhite = [](const wxColour& p) { return std::min({p.Red(), p.Green(), p.Blue()}) >= 245; };
    const auto greenBlend = [](const wxColour& p, int expected) {
        return p.Green() >= 250 && std::abs(p.Red() - expected) <= 10 && std::abs(p.Blue() - expected) <= 10;
    };

    // Columns 0 (radii 20 to 21) and 11 (radii 9 to 10) lie just outside the track.
    EXPECT_TRUE(nearWhite(empty.canvas.pixel(0, 20))) << rgb(empty.canvas.pixel(0, 20));
    EXPECT_TRUE(nearWhite(empty.canvas.pixel(11, 20))) << rgb(empty.canvas.pixel(11, 20));
    EXPECT_EQ(empty.canvas.pixel(10, 20), Track) << rgb(empty.canvas.pixel(10, 20));
    EXPECT_GE(empty.canvas.pixel(1, 20).Blue(), 250) << rgb(empty.canvas.pixel(1, 20));
    EXPECT_LE(empty.canvas.pixel(1, 20).Red(), 10) << rgb(empty.canvas.pixel(1, 20));

    EXPECT_TRUE(greenBlend(half.canvas.pixel(0, 20), 131)) << rgb(half.canvas.pixel(0, 20));
    EXPECT_TRUE(greenBlend(half.canvas.pixel(11, 20), 123)) << rgb(half.canvas.pixel(11, 20));
    EXPECT_EQ(half.canvas.pixel(10, 20), Value) << rgb(half.canvas.pixel(10, 20));
}

TEST(KnobFaceProbes, PointerIsTwoWideFromTheCentreToRadiusR)
{
    // At position 0.5 the pointer stands straight up from (20, 20) to (20, 1): columns 19 and 20.
    const Face face(40, 40, 0.5);
    for (const int y : {1, 5, 12, 19}) {
        EXPECT_EQ(face.canvas.pixel(19, y), Pointer) << y;
        EXPECT_EQ(face.canvas.pixel(20, y), Pointer) << y;
    }
    // Beside it: the value arc on the left, the track on the right, the hole in the middle.
    EXPECT_EQ(face.canvas.pixel(18, 5), Value) << rgb(face.canvas.pixel(18, 5));
    EXPECT_EQ(face.canvas.pixel(21, 5), Track) << rgb(face.canvas.pixel(21, 5));
    EXPECT_EQ(face.canvas.pixel(18, 15), Background);
    EXPECT_EQ(face.canvas.pixel(21, 15), Background);
    // It ends at R: the row above radius R is no pointer pixel.
    EXPECT_NE(face.canvas.pixel(19, 0), Pointer);
    EXPECT_NE(face.canvas.pixel(20, 0), Pointer);

    // At the ends of the scale it lies along 30 and 330 degrees, reaching R.
    const Face low(40, 40, 0);
    const Face high(40, 40, 1);
    for (const double radius : {5.0, 10.0, 18.0}) {
        EXPECT_TRUE(low.pointerNear(30, radius)) << radius;
        EXPECT_TRUE(high.pointerNear(330, radius)) << radius;
        EXPECT_FALSE(low.pointerNear(330, radius)) << radius;
        EXPECT_FALSE(high.pointerNear(30, radius)) << radius;
    }
}

TEST(KnobFaceProbes, NoValueArcOutsideZeroExclusiveToOneInclusive)
{
    const double positions[] = {0, -0.5, 1.5, std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::infinity()};
    for (const double position : positions) {
        const Face face(40, 40, position);
        EXPECT_FALSE(anyValuePixel(face.canvas)) << position;
        EXPECT_EQ(face.atRing(100), Track) << position;
        EXPECT_EQ(face.atRing(250), Track) << position;
    }
    EXPECT_TRUE(anyValuePixel(Face(40, 40, 0.02).canvas));
    EXPECT_TRUE(anyValuePixel(Face(40, 40, 1).canvas));
}

TEST(KnobFaceProbes, FaceIsCentredInItsBitmapWithRadiusFromTheShorterSide)
{
    // R is 19 in all of them: the same picture around (c, d).
    for (const auto& [width, height] : {std::pair{40, 40}, {60, 40}, {40, 60}, {100, 40}}) {
        const Face face(width, height, 0.5);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        EXPECT_EQ(face.atRing(90), Value) << size;
        EXPECT_EQ(face.atRing(270), Track) << size;
        EXPECT_EQ(face.atRing(0), Background) << size;
        if (width > 44) {
            EXPECT_EQ(face.at(90, 22), Background) << size;
        }
        if (height > 44) {
            EXPECT_EQ(face.at(180, 22), Background) << size;
        }
        EXPECT_EQ(face.near(-1, -10), Pointer) << size;
        EXPECT_EQ(face.near(0, -10), Pointer) << size;
        EXPECT_EQ(face.near(0, -18), Pointer) << size;
        EXPECT_EQ(face.near(-2, -15), Value) << size;
        EXPECT_EQ(face.near(1, -15), Track) << size;
    }
}

TEST(KnobFaceProbes, BitmapsWithAHalfSideOfOneOrLessShowOnlyTheBackground)
{
    for (const auto& [width, height] : {std::pair{0, 0}, {1, 1}, {2, 2}, {2, 40}, {40, 2}, {1, 1000}, {0, 40}}) {
        PixelCanvas canvas(width, height);
        canvas.clear(wxColour(1, 2, 3));
        drawKnob(canvas, 0.5, Colours);
        EXPECT_TRUE(allBackground(canvas)) << width << "x" << height;
    }
}

TEST(KnobFaceProbes, BitmapsOfAnySizeDrawWithinTheirPixels)
{
    // Sanitized builds catch a write outside the pixels; each face must still show its parts.
    for (const auto& [width, height] : {std::pair{4, 4}, {5, 5}, {4, 1000}, {7, 3}, {400000, 5}, {5, 400000}}) {
        for (const double position : {0.0, 0.5, 1.0}) {
            PixelCanvas canvas(width, height);
            drawKnob(canvas, position, Colours);
            EXPECT_FALSE(allBackground(canvas)) << width << "x" << height << " at " << position;
        }
    }
    const Face large(3000, 3000, 0.5);
    EXPECT_EQ(large.atRing(100), Value);
    EXPECT_EQ(large.atRing(300), Track);
    EXPECT_EQ(large.atRing(0), Background);
    EXPECT_EQ(large.at(180, large.R - 3), Pointer);
    EXPECT_EQ(large.canvas.pixel(0, 0), Background);
}
