// Gradient paints as documents write them: the line or circle of the gradient element, its
// gradientTransform, the painted path's own transform and 24-bit targets.
#include "gui/icons/kelm_gui_svgdocument.h"

#include "test_svgsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using kelm::gui::wx::SvgDocument;
using testsvg::Pixel;
using testsvg::Pixels;

namespace {

// Red at offset 0 to blue at offset 1.
std::string redToBlue(const std::string& element, const std::string& attributes)
{
    // The id is fixed to "g", so a caller's shape refers to it as url(#g). The attributes go in as
    // written and no caller adds gradientUnits; the colours the tests expect read the coordinates
    // in the painted shape's own units, so x2="16" spans a 16-unit rectangle.
    return "<" + element + " id=\"g\" " + attributes +
           "><stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/></" + element + ">";
}

// The document in a 16 x 16 view box drawn into a 16 x 16 buffer.
Pixels drawn16(const std::string& body)
{
    // One user unit is one device pixel here, so an expected colour can be worked out by hand from
    // the pixel's centre, which is half a unit past its index. The buffer starts transparent,
    // which is what unpainted pixels are compared with.
    SvgDocument document;
    document.load("<svg viewBox=\"0 0 16 16\">" + body + "</svg>");
    Pixels pixels(16, 16);
    testsvg::draw(document, pixels);
    return pixels;
}

// The tolerance covers the colour channels alone. Alpha must be exactly 255, so an unpainted pixel
// fails even where the expected colour is black.
bool nearColour(const Pixel& p, int r, int g, int b, int tolerance)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance &&
           p[3] == 255;
}

TEST(SvgGradientPaint, LinearRunsAlongItsLine)
{
    const Pixels pixels = drawn16(redToBlue("linearGradient", "x1=\"0\" y1=\"0\" x2=\"16\" y2=\"0\"") +
                                  "<rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>");
    // Column 0 is sampled at x = 0.5, so t = 0.5 / 16 = 0.031 and the colour is 247 red, 8 blue;
    // column 15 mirrors it. Column 8 is sampled at 8.5, just past the middle, hence 119 and 136
    // and not two equal halves.
    EXPECT_TRUE(nearColour(pixels.at(0, 8), 247, 0, 8, 8)) << "first column";
    EXPECT_TRUE(nearColour(pixels.at(15, 8), 8, 0, 247, 8)) << "last column";
    EXPECT_TRUE(nearColour(pixels.at(8, 8), 119, 0, 136, 8)) << "middle";
    // Neighbouring columns differ by about 255 / 16 = 16 levels, far more than rounding, so a
    // strict fall can be asked for.
    for (unsigned x = 1; x < 16; ++x) {
        EXPECT_LT(pixels.at(x, 8)[0], pixels.at(x - 1, 8)[0]) << "red falls to the right, column " << x;
        EXPECT_EQ(pixels.at(x, 0), pixels.at(x, 15)) << "the same down a column " << x;
    }
}

TEST(SvgGradientPaint, RadialDistanceOfTheRadiusIsTheLastStop)
{
    const Pixels pixels = drawn16(redToBlue("radialGradient", "cx=\"8\" cy=\"8\" r=\"8\"") +
                                  "<rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>");
    // The pixel's centre is (8.5, 8.5), 0.71 away from the gradient's centre: t = 0.088 already
    // gives about 232 red and 22 blue, which is why the tolerance is 24.
    EXPECT_TRUE(nearColour(pixels.at(8, 8), 255, 0, 0, 24)) << "centre";
    EXPECT_TRUE(nearColour(pixels.at(0, 0), 0, 0, 255, 3)) << "beyond the radius the last colour continues";
    // Pixel centres: red falls with the distance from (8, 8), blue rises.
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x) {
            // The clamp to 1 stands for the continued last colour: the corner pixel is 10.6 units
            // from the centre, beyond the radius of 8.
            const double t = std::min(std::hypot(x + 0.5 - 8, y + 0.5 - 8) / 8, 1.0);
            EXPECT_TRUE(nearColour(pixels.at(x, y), int(255 * (1 - t)), 0, int(255 * t), 6)) << x << ", " << y;
        }
    // Columns 4 and 11 mirror each other because their centres, 4.5 and 11.5, both lie 3.5 from x
    // = 8.
    EXPECT_EQ(pixels.at(4, 8), pixels.at(11, 8)) << "symmetric about the centre";
    EXPECT_EQ(pixels.at(8, 4), pixels.at(8, 11));
}

TEST(SvgGradientPaint, TransformsMoveTheGradient)
{
    // gradientTransform applies to the gradient's line: 0..8 moved to 8..16.
    const Pixels moved = drawn16(
        redToBlue("linearGradient", "x1=\"0\" y1=\"0\" x2=\"8\" y2=\"0\" gradientTransform=\"translate(8)\"") +
        "<rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>");
    // Column 4 lies wholly before the moved line, where the first stop's colour holds unchanged,
    // so no tolerance is needed.
    EXPECT_TRUE(nearColour(moved.at(4, 8), 255, 0, 0, 0)) << "before the moved line";
    // The sample at 12.5 is half a pixel past the middle: t = 4.5 / 8 = 0.56 gives about 112 red
    // and 143 blue, just within 16 of the even mix.
    EXPECT_TRUE(nearColour(moved.at(12, 8), 128, 0, 128, 16)) << "middle of the moved line";

    // The gradient's coordinates are those of the painted path, through its transform.
    const Pixels path = drawn16(redToBlue("linearGradient", "x1=\"0\" y1=\"0\" x2=\"8\" y2=\"0\"") +
                                "<rect width=\"8\" height=\"16\" transform=\"translate(8)\" fill=\"url(#g)\"/>");
    EXPECT_EQ(path.at(4, 8), (Pixel{0, 0, 0, 0})) << "left of the moved rectangle";
    // Sampled at 8.5, which is 0.5 in the rectangle's own units: t = 0.5 / 8 gives 239 red and 16
    // blue. If the path's transform were left out of the gradient, the line would end at x = 8 and
    // this pixel would be blue.
    EXPECT_TRUE(nearColour(path.at(8, 8), 239, 0, 16, 16)) << "the line starts at the rectangle's left edge";
    EXPECT_TRUE(nearColour(path.at(15, 8), 16, 0, 239, 16));

    // A vertical line: colours change down the rectangle, not across it.
    const Pixels vertical = drawn16(redToBlue("linearGradient", "x1=\"0\" y1=\"0\" x2=\"0\" y2=\"16\"") +
                                    "<rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>");
    EXPECT_EQ(vertical.at(0, 3), vertical.at(15, 3));
    // Row 1 is sampled at y = 1.5, giving about 231 red; row 14 at 14.5 gives as much blue.
    EXPECT_GT(vertical.at(8, 1)[0], 200);
    EXPECT_GT(vertical.at(8, 14)[2], 200);
}

TEST(SvgGradientPaint, StrokesTakeGradientsToo)
{
    const Pixels pixels = drawn16(redToBlue("linearGradient", "x1=\"0\" y1=\"0\" x2=\"16\" y2=\"0\"") +
                                  "<path d=\"M 0 8 H 16\" fill=\"none\" stroke=\"black\" stroke-width=\"4\" "
                                  "style=\"stroke:url(#g)\"/>");
    // The style property wins over the stroke="black" attribute, so the gradient must show. The
    // stroke covers y 6 to 10; column 1 is sampled at 1.5, t = 0.094, giving 231 red and 24 blue.
    EXPECT_TRUE(nearColour(pixels.at(1, 8), 231, 0, 24, 10));
    EXPECT_TRUE(nearColour(pixels.at(14, 8), 24, 0, 231, 10));
    EXPECT_EQ(pixels.at(8, 2), (Pixel{0, 0, 0, 0})) << "outside the stroke";
}

TEST(SvgGradientPaint, TwentyFourBitTargetsGetTheSameColours)
{
    SvgDocument document;
    document.load("<svg viewBox=\"0 0 16 16\">" + redToBlue("radialGradient", "cx=\"8\" cy=\"8\" r=\"8\"") +
                  "<rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>"
                  "<path d=\"M 2 2 L 14 14\" stroke=\"#40c020\" stroke-width=\"2\"/></svg>");
    // Opaque black here matches the zeroed 24-bit buffer below, so the soft edges of the diagonal
    // stroke blend against the same background in both.
    Pixels rgba(16, 16, {0, 0, 0, 255});
    testsvg::draw(document, rgba);
    std::vector<std::uint8_t> rgb(16 * 16 * 3, 0);
    // Rows are 48 bytes apart without padding, which the index (y * 16 + x) * 3 below relies on.
    document.draw(rgb.data(), 16, 16, 16 * 3, SvgDocument::PixelLayout::Rgb24, {0, 0, 16, 16});
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x)
            for (unsigned c = 0; c < 3; ++c)
                EXPECT_NEAR(rgb[(y * 16 + x) * 3 + c], rgba.at(x, y)[c], 1) << x << ", " << y << " channel " << c;
}

TEST(SvgGradientPaint, ManyGradientsFindTheFirstOfEachId)
{
    // Gradient i is the flat grey (i, i, i); a later "g5" and a stop-less "h" linking to g7.
    std::string body;
    // Both stops have the same grey, so the colour doesn't depend on where the gradient lies and
    // tells which gradient was found.
    const auto flat = [](const std::string& id, int grey) {
        const std::string colour = "rgb(" + std::to_string(grey) + "," + std::to_string(grey) + "," +
                                   std::to_string(grey) + ")";
        return "<linearGradient id=\"" + id + "\"><stop offset=\"0\" stop-color=\"" + colour +
               "\"/><stop offset=\"1\" stop-color=\"" + colour + "\"/></linearGradient>";
    };
    // 250 gradients keep each grey within 0 to 249, so no two are alike and the 255 of the
    // repeated "g5" can't be mistaken for one of them.
    for (int i = 0; i < 250; ++i)
        body += flat("g" + std::to_string(i), i);
    body += flat("g5", 255);
    body += "<linearGradient id=\"h\" xlink:href=\"#g7\"/>";
    // Same order as the expected colours below. "g12" stands after "missing" to show that an id
    // that isn't found leaves its own rectangle unpainted and the next one unharmed.
    const char* const fills[] = {"g0", "g249", "g5", "h", "missing", "g12"};
    for (int i = 0; i < 6; ++i)
        body += "<rect x=\"" + std::to_string(i * 2) + "\" width=\"2\" height=\"16\" fill=\"url(#" + fills[i] +
                ")\"/>";
    const Pixels pixels = drawn16(body);
    const Pixel want[] = {{0, 0, 0, 255}, {249, 249, 249, 255}, {5, 5, 5, 255},
                          {7, 7, 7, 255}, {0, 0, 0, 0},         {12, 12, 12, 255}};
    // Rectangle i covers columns 2i and 2i + 1, and the second of them is read: "h" is i = 3,
    // column 7, and has the grey 7 of the gradient it links to.
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(pixels.at(i * 2 + 1, 8), want[i]) << fills[i];
}

} // namespace
