#include "gui/theme/kelm_gui_wx_gradient.h"

#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include "test_gui_colours.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kelm::gui::wx::Gradient;
using kelm::gui::wx::GradientStop;
using kelm::gui::wx::OpaqueBlack;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;

namespace {

constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

Gradient redToBlue(double bias = 0.5)
{
    Gradient gradient;
    gradient.setTwoColours(SmartColour(Red), SmartColour(Blue), bias);
    return gradient;
}

TEST(Gradient, NewGradientIsTwoOpaqueBlackStops)
{
    const Gradient gradient;
    ASSERT_EQ(gradient.stopCount(), 2);
    EXPECT_EQ(gradient.position(0), 0.0);
    EXPECT_EQ(gradient.position(1), 1.0);
    EXPECT_EQ(gradient.stopAt(0).colour.source(), kelm::gui::wx::invalidColourSource());
    EXPECT_EQ(gradient.stopAt(0).bias, 0.5);
    EXPECT_EQ(gradient.stopAt(0).biasFactor, -1.0);
    for (const double t : {0.0, 0.3, 1.0})
        EXPECT_EQ(gradient.colourAt(t), OpaqueBlack);
    EXPECT_TRUE(gradient == Gradient());
}

TEST(Gradient, ColourAtBlendsWithBiasAndTruncates)
{
    struct Case
    {
        double bias;
        double t;
        Rgba colour;
    } cases[] = {
        {0.5, 0.5, {127, 0, 127, 255}},   {0.25, 0.5, {191, 0, 63, 255}}, {0.5, 0.0, Red},
        {0.5, 1.0, Blue},                 {0.5, -3.0, Red},               {0.5, 7.0, Blue},
        {0.5, -Infinity, Red},            {0.5, Infinity, Blue},          {0.75, 0.5, {63, 0, 191, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redToBlue(c.bias).colourAt(c.t), c.colour) << c.bias << " at " << c.t;

    Gradient gradient = redToBlue();
    gradient.fallbackColour().setFixedColour(Rgba{1, 2, 3, 4});
    EXPECT_EQ(gradient.colourAt(NaN), (Rgba{1, 2, 3, 4}));
}

TEST(Gradient, BiasesThatBreakTheFormulaStillGiveColours)
{
    for (const double bias : {0.0, 1.0, -1.0, -0.5, 2.0, NaN, Infinity, -Infinity, 1e-300}) {
        const Gradient gradient = redToBlue(bias);
        for (const double t : {0.0, 1e-9, 0.25, 0.5, 0.999, 1.0}) {
            const Rgba colour = gradient.colourAt(t);
            // On the segment from red to blue, less what truncation takes.
            EXPECT_GE(colour.red + colour.blue, 254) << bias << " at " << t;
            EXPECT_LE(colour.red + colour.blue, 255) << bias << " at " << t;
        }
    }
}

TEST(Gradient, StopsKeepTheirOrderAndAddedOnesLandAfterEqualPositions)
{
    Gradient gradient = redToBlue();
    GradientStop green(SmartColour(Rgba{0, 255, 0, 255}));
    EXPECT_EQ(gradient.addStop(green, 0.5), 1);
    GradientStop white(SmartColour(Rgba{255, 255, 255, 255}));
    EXPECT_EQ(gradient.addStop(white, 0.5), 2);
    EXPECT_EQ(gradient.addStop(white, 5.0), 4);
    EXPECT_EQ(gradient.position(4), 1.0);
    EXPECT_EQ(gradient.addStop(white, NaN), 1);
    EXPECT_EQ(gradient.position(1), 0.0);
    // The zero-length segment between the two stops at 0.5 gives its start.
    EXPECT_EQ(gradient.colourAt(0.5), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(gradient.stopIndex(&gradient.stopAt(3)), 3);
    EXPECT_EQ(gradient.stopIndex(&green), -1);
    EXPECT_THROW(gradient.stopAt(6), std::out_of_range);
    EXPECT_THROW(gradient.stop(-1), std::out_of_range);
}

TEST(Gradient, ThousandsOfStopsGiveDefinedColours)
{
    Gradient gradient;
    for (int i = 0; i < 5000; ++i)
        gradient.addStop(GradientStop(SmartColour(Rgba{static_cast<unsigned char>(i), 0, 0, 255}), (i % 97) / 96.0),
                         (i % 97) / 96.0);
    gradient.normalise();
    EXPECT_EQ(gradient.stopCount(), 5002);
    for (int i = 0; i <= 1000; ++i) {
        const Rgba colour = gradient.colourAt(i / 1000.0);
        EXPECT_EQ(colour.green, 0) << i;
        EXPECT_EQ(colour.alpha, 255) << i;
    }
}

TEST(Gradient, SharedHandlesCopyBeforeWriting)
{
    Gradient first = redToBlue();
    const Gradient second = first;
    EXPECT_EQ(first.data(), second.data());
    first.stop(0).colour.setFixedColour(Rgba{0, 255, 0, 255});
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(second.colourAt(0.0), Red);
    EXPECT_EQ(first.colourAt(0.0), (Rgba{0, 255, 0, 255}));

    // Once written, copies get their own data: a change through the first is not theirs.
    const Gradient third = first;
    EXPECT_NE(third.data(), first.data());
    EXPECT_TRUE(third == first);
    first.stop(0).colour.setFixedColour(Blue);
    EXPECT_EQ(third.colourAt(0.0), (Rgba{0, 255, 0, 255}));
    EXPECT_FALSE(third == first);
}

TEST(Gradient, EqualityComparesPositionsColoursAndBiases)
{
    EXPECT_TRUE(redToBlue() == redToBlue());
    EXPECT_FALSE(redToBlue(0.5) == redToBlue(0.25));
    Gradient moved = redToBlue();
    moved.addStop(GradientStop(SmartColour(Red)), 0.5);
    EXPECT_FALSE(moved == redToBlue());
    Gradient followed;
    followed.setTwoColours(SmartColour(13), SmartColour(Blue));
    Gradient alsoFollowed;
    alsoFollowed.setTwoColours(SmartColour(13), SmartColour(Blue));
    EXPECT_TRUE(followed == alsoFollowed);
    EXPECT_FALSE(followed == redToBlue());
}

TEST(Gradient, NormaliseAndClampUnit)
{
    Gradient gradient;
    gradient.addStop(GradientStop(SmartColour(Red)), 0.5);
    gradient.normalise();
    EXPECT_EQ(gradient.stopCount(), 3);
    EXPECT_EQ(gradient.position(0), 0.0);
    EXPECT_EQ(gradient.position(2), 1.0);

    for (const auto& [in, out] : {std::pair{-1.0, 0.0}, {0.25, 0.25}, {3.0, 1.0}, {NaN, 0.0}, {Infinity, 1.0}}) {
        double value = in;
        kelm::gui::wx::clampUnit(value);
        EXPECT_EQ(value, out) << in;
    }
}

TEST(Gradient, ColumnColoursSampleEachColumnsLeftEdge)
{
    const Gradient gradient = redToBlue();
    const std::vector<Rgba> columns = kelm::gui::wx::gradientColumnColours(gradient, 8);
    ASSERT_EQ(columns.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(columns[static_cast<std::size_t>(i)], gradient.colourAt(i / 8.0)) << i;
    EXPECT_EQ(columns[0], Red);
    EXPECT_TRUE(kelm::gui::wx::gradientColumnColours(gradient, 0).empty());
    EXPECT_TRUE(kelm::gui::wx::gradientColumnColours(gradient, -5).empty());
}

// Positions from outside: stops placed at no number or beyond the unit interval land on its
// ends, and every position, the infinite ones included, gives a colour of the segment.
TEST(Gradient, HostilePositionsLandOnTheUnitIntervalAndGiveSegmentColours)
{
    Gradient gradient = redToBlue();
    const Rgba Green{0, 255, 0, 255};
    const int atNaN = gradient.addStop(GradientStop(SmartColour(Green), NaN), NaN);
    EXPECT_EQ(atNaN, 1);   // after the existing stop at 0
    const int beyond = gradient.addStop(GradientStop(SmartColour(Green), Infinity), Infinity);
    EXPECT_EQ(beyond, gradient.stopCount() - 1);
    const int below = gradient.addStop(GradientStop(SmartColour(Green), -Infinity), -Infinity);
    EXPECT_EQ(below, 2);
    EXPECT_EQ(gradient.stopCount(), 5);
    for (const double t : {-Infinity, -1.0, -0.0, 0.0, 1e-300, 0.5, 1.0, 2.0, Infinity}) {
        const Rgba colour = gradient.colourAt(t);
        EXPECT_EQ(colour.alpha, 255) << t;
        EXPECT_LE(colour.red + colour.green + colour.blue, 256) << t;
        EXPECT_GE(colour.red + colour.green + colour.blue, 254) << t;
    }
    EXPECT_EQ(gradient.colourAt(Infinity), Green);
    EXPECT_EQ(gradient.colourAt(-Infinity), Red);
    EXPECT_EQ(gradient.colourAt(NaN), OpaqueBlack);
}

TEST(Gradient, FramedDrawingOutlinesTheRectangleAndFillsItsColumns)
{
    const Gradient gradient = redToBlue();
    const wxColour frame(0, 255, 0);
    wxBitmap bitmap(10, 4, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        kelm::gui::wx::drawGradientFramed(dc, wxRect(0, 0, 10, 4), gradient, frame);
    }
    const wxImage image = bitmap.ConvertToImage();
    const auto at = [&](int x, int y) { return Rgba{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), 255}; };
    const Rgba Frame{0, 255, 0, 255};
    // The corners are where the toolkit's anti-aliased line ends meet: only nearly the frame.
    for (int x = 1; x < 9; ++x) {
        EXPECT_EQ(at(x, 0), Frame) << x;
        EXPECT_EQ(at(x, 3), Frame) << x;
    }
    for (int y = 1; y < 3; ++y) {
        EXPECT_EQ(at(0, y), Frame) << y;
        EXPECT_EQ(at(9, y), Frame) << y;
    }
    // Row 1 is left out: under GTK the column lines start anti-aliased there and let an
    // eighth of the ground through.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(at(1 + i, 2), gradient.colourAt(i / 8.0)) << i;
}

} // namespace
