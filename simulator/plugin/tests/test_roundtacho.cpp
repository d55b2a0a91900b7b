// The two dials: the drawn dial's rim, ticks, labels, hub and its line or triangle needle in
// whole steps, and the anti-aliased needle over a picture with its free angles, reversal,
// width from the picture, hub polygon and pictures that change only with a static draw.
#include "gaugekinds_fixture.h"
#include "vzve9_pngcrop.h"

#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_roundtacho.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using gaugekinds::f64;
using gaugekinds::Pixels;
using gaugekinds::u16;
using gaugekinds::u32;
using gaugekinds::u8;
using vzve9::RoundTacho;
using vzve9::RTachoBMP;

constexpr double Pi = 3.14159265358979323846;
constexpr std::uint32_t Rim = 0xFFFFFF;
// Red and blue 4 of 31 widen to 4 * 8 + 4 / 4 = 33 = 0x21, and green 8 of 63 to 8 * 4 + 8 / 16 =
// 32 = 0x20, with whole divisions.
constexpr std::uint32_t Dial = 0x212021;   // 0x2104 widened
constexpr std::uint32_t Needle = 0xFF0000;
constexpr std::uint32_t Label = 0xFFFF00;
// Differs from every colour the gauges are given here, so a pixel that still holds it counts as
// not drawn.
constexpr std::uint32_t Background = 0x000010;

// Cuts towards zero and hides the C library's function of the same name inside this namespace, so
// calls below give an int. Expected places must be cut and not rounded, or they land one pixel
// beside the drawn ones.
int trunc(double v)
{
    return static_cast<int>(std::trunc(v));
}

class RoundTachoTest : public GaugeKindTest
{
protected:
    // A dial of the diameter at (x, y) over 0 to 8000 in steps of 1000, no labels font.
    void dial(RoundTacho& tacho, int x, int y, int diameter)
    {
        // The place goes in before the diameter, because the diameter is cut to the room left on
        // the screen at the moment it arrives.
        u16(tacho, 1022, static_cast<std::uint16_t>(x));
        u16(tacho, 1023, static_cast<std::uint16_t>(y));
        u16(tacho, 1044, static_cast<std::uint16_t>(diameter));
        f64(tacho, 1005, 0);
        f64(tacho, 1006, 8000);
        f64(tacho, 1035, 1000);
        // The four colours are rim and ticks, disc, needle and labels, the 16-bit forms of the
        // constants above.
        u16(tacho, 1032, 0xFFFF);
        u16(tacho, 1033, 0x2104);
        u16(tacho, 1034, 0xF800);
        u16(tacho, 1043, 0xFFE0);
    }

    // What a filled triangle of these corners paints on a cleared back buffer.
    Pixels triangle(std::initializer_list<vzve9::LcdVertex> corners)
    {
        // Wipes the back buffer, so a caller must have taken the pixels the gauge drew there
        // before asking for this reference. The corners must be exactly three, the count passed to
        // the polygon call.
        back->fill(Background);
        vzve9::lcd_select_layer(2);
        vzve9::lcd_draw_polygon(3, corners.begin(), Needle, 1, Needle, 0);
        return back->painted(Background);
    }

    // The same kind of reference for a needle too thin for a triangle; it wipes the back buffer as
    // well.
    Pixels line(int x0, int y0, int x1, int y1)
    {
        back->fill(Background);
        vzve9::lcd_select_layer(2);
        vzve9::lcd_draw_line(x0, y0, x1, y1, Needle);
        return back->painted(Background);
    }
};

TEST_F(RoundTachoTest, TheScaleTicksEveryStepOverThreeQuartersFromTheLowerRight)
{
    RoundTacho tacho(0, RoundTacho::TypeCode);
    dial(tacho, 100, 40, 200);
    staticPixels(tacho, Background);
    const double px = 200, py = 140;
    // Whether the pixels at and around the point along the angle hold the colour: any of them
    // (a line's rows are rasterised in runs), or all of them.
    const auto around = [&](double angle, double r, std::uint32_t colour, bool all) {
        // Angle 0 points straight down and grows clockwise: pi / 2 is left, pi is up. At 7 pi / 4
        // the sine is negative and the cosine positive, which is right and below the pivot.
        const int cx = trunc(px - r * std::sin(angle));
        const int cy = trunc(py + r * std::cos(angle));
        int found = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found += screen->pixel(cx + dx, cy + dy) == colour;
        return all ? found == 9 : found > 0;
    };
    // Nine ticks from 7 pi / 4 (lower right) clockwise to the upper right, from 9/20 of the
    // diameter out to the rim.
    for (int i = 0; i <= 8; ++i) {
        SCOPED_TRACE(i);
        // Eight steps share 270 degrees, so ticks stand 33.75 degrees apart, and the 3 pi / 32
        // used below is half of that.
        const double angle = i * (3 * Pi / 2) / 8 + 7 * Pi / 4;
        // For diameter 200 a tick runs from radius 90 to 100. The three radii lie inside that
        // span, while 86 leaves room for the one-pixel neighbourhood to stay off the tick.
        for (double r : {90.5, 93.0, 96.0})
            EXPECT_TRUE(around(angle, r, Rim, false)) << r;
        EXPECT_TRUE(around(angle, 86, Dial, true)) << "inside the tick";
        EXPECT_TRUE(around(angle + 3 * Pi / 32, 94, Dial, true)) << "between two ticks";
    }
    const auto at = [&](double angle, double r) {
        return screen->pixel(trunc(px - r * std::sin(angle)), trunc(py + r * std::cos(angle)));
    };
    // The quarter on the right between the last and the first tick is left open.
    EXPECT_EQ(at(3 * Pi / 2, 94), Dial);
    // The rim at the four points of the compass, the disc inside it, nothing outside.
    for (const auto& [x, y] : {std::pair{300, 140}, {100, 140}, {200, 40}, {200, 240}})
        EXPECT_EQ(screen->pixel(x, y), Rim) << x << ',' << y;
    // The rim is one pixel wide here and lies exactly 100 from the pivot, so 299 is already disc
    // and 301 is outside.
    EXPECT_EQ(screen->pixel(299, 140), Dial);
    EXPECT_EQ(screen->pixel(301, 140), Background);
    // The hub: radius 200 / 30 + 3 = 9 in the needle colour.
    EXPECT_EQ(screen->pixel(209, 140), Needle);
    EXPECT_EQ(screen->pixel(191, 140), Needle);
    EXPECT_EQ(screen->pixel(200, 131), Needle);
    EXPECT_EQ(screen->pixel(210, 140), Dial);
    // 200 / 30 in whole numbers, without the 3 that the hub adds to its radius.
    EXPECT_EQ(tacho.needleHalfWidth, 6);
    EXPECT_EQ(tacho.pivotX, 200);
    EXPECT_EQ(tacho.pivotY, 140);
}

TEST_F(RoundTachoTest, TheNeedleMovesInWholeStepsAsATriangleOrForSmallDialsALine)
{
    EXPECT_TRUE(dynamicPixels(*vzve9::makeRoundTacho(0, 11), Background).empty());
    // A value is held to 0 to 8000 and then rounded to the nearest 1000 with halves going up: 1499
    // shows as 1000, 1500 as 2000, 9999 as 8000. The diameters 89 and 90 stand on either side of
    // the change of shape, as 89 / 30 = 2 gives a line and 90 / 30 = 3 a triangle.
    const struct
    {
        int diameter;
        double value;
        double shownAs;
    } cases[] = {
        {200, 0, 0},       {200, 1000, 1000}, {200, 1499, 1000}, {200, 1500, 2000},
        {200, 8000, 8000}, {200, 9999, 8000}, {200, -50, 0},     {89, 4000, 4000},
        {60, 6600, 7000},  {90, 3000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.diameter) + " at " + std::to_string(c.value));
        RoundTacho tacho(0, RoundTacho::TypeCode);
        dial(tacho, 100, 40, c.diameter);
        staticPixels(tacho, Background);
        EXPECT_TRUE(dynamicPixels(tacho, Background).empty()) << "nothing before the first value";
        tacho.setValue(c.value, 0, 1);
        const Pixels drawn = dynamicPixels(tacho, Background);
        const double angle = c.shownAs * (3 * Pi / 2) / 8000 + 7 * Pi / 4;
        // The gauge gets the raw value here, so clamping and rounding are part of needleAngle
        // itself and not left to setValue.
        EXPECT_DOUBLE_EQ(tacho.needleAngle(c.value), angle);
        const int d = c.diameter;
        // b is half the needle's base and m its length from the pivot. For diameter 200 they are 6
        // and 90, so the tip ends where the ticks begin.
        const int b = d / 30;
        const int m = d / 2 - 10;
        const int pivotX = 100 + d / 2, pivotY = 40 + d / 2;
        if (b <= 2) {
            EXPECT_EQ(drawn, line(pivotX, pivotY, trunc(pivotX - m * std::sin(angle)), trunc(pivotY + m * std::cos(angle))));
            continue;
        }
        // Sine and cosine of an angle and of the same angle less a full turn can differ in their
        // last bits, and the cut to whole pixels may turn that into a different corner. The angles
        // are never negative here, so taking off turns is enough.
        const auto wrap = [](double a) {
            while (a >= 2 * Pi)
                a -= 2 * Pi;
            return a;
        };
        // Two base corners lie b to either side of the pivot and the tip lies m along the needle,
        // since cos(a + pi / 2) = -sin(a) and sin(a + pi / 2) = cos(a). For diameter 200 at 8000
        // the corners are (204, 144), (263, 76) and (195, 135).
        const Pixels expected = triangle({
            {static_cast<std::int16_t>(trunc(std::cos(wrap(angle + Pi)) * b + pivotX)),
             static_cast<std::int16_t>(trunc(std::sin(wrap(angle + Pi)) * b + pivotY))},
            {static_cast<std::int16_t>(trunc(std::cos(wrap(angle + Pi / 2)) * m + pivotX)),
             static_cast<std::int16_t>(trunc(std::sin(wrap(angle + Pi / 2)) * m + pivotY))},
            {static_cast<std::int16_t>(trunc(std::cos(wrap(angle)) * b + pivotX)),
             static_cast<std::int16_t>(trunc(std::sin(wrap(angle)) * b + pivotY))},
        });
        EXPECT_EQ(drawn, expected);
        EXPECT_GT(drawn.size(), std::size_t(m)) << "wider than a line";
        // The next static draw (a screen loaded again) waits for a new value.
        staticPixels(tacho, Background);
        EXPECT_TRUE(dynamicPixels(tacho, Background).empty());
    }
}

TEST_F(RoundTachoTest, TheDiameterIsCutToTheScreenWhenItArrives)
{
    // The kept diameter is the smallest of the one sent, 800 - x and 480 - y. At (700, 400) that
    // is min(200, 100, 80) = 80, and 480 at the origin just fits.
    const struct
    {
        int x, y, diameter, kept;
    } cases[] = {
        {100, 400, 200, 80}, {700, 100, 200, 100}, {700, 400, 200, 80}, {10, 10, 100, 100}, {0, 0, 480, 480},
    };
    for (const auto& c : cases) {
        RoundTacho tacho(0, RoundTacho::TypeCode);
        u16(tacho, 1022, static_cast<std::uint16_t>(c.x));
        u16(tacho, 1023, static_cast<std::uint16_t>(c.y));
        u16(tacho, 1044, static_cast<std::uint16_t>(c.diameter));
        EXPECT_EQ(tacho.diameter, c.kept) << c.x << ',' << c.y << ' ' << c.diameter;
    }
    // A place given after the diameter does not cut it again.
    RoundTacho late(0, RoundTacho::TypeCode);
    u16(late, 1044, 200);
    // Had this place come first, the diameter would have been cut to 480 - 400 = 80.
    u16(late, 1023, 400);
    EXPECT_EQ(late.diameter, 200);
    EXPECT_EQ(RoundTacho(0, 11).diameter, 20);
}

TEST_F(RoundTachoTest, ScaleRecordsKeepTheEndsApartAndRefuseStepsAndIntervalsThatDoNotMove)
{
    RoundTacho tacho(0, RoundTacho::TypeCode);
    EXPECT_EQ(tacho.lowest, 0.0);
    EXPECT_EQ(tacho.highest, 1.0);
    // The accepted step also sets how far the ends are pushed apart below: 5 + 10 = 15 and -20 -
    // 10 = -30. The 0 and -1 that follow must leave it at 10.
    f64(tacho, 1035, 10);
    f64(tacho, 1035, 0);
    f64(tacho, 1035, -1);
    EXPECT_EQ(tacho.step, 10);
    f64(tacho, 1005, 5);   // meets the highest end: that one moves a step up
    EXPECT_EQ(tacho.highest, 15);
    f64(tacho, 1006, -20);   // below the lowest: the lowest moves a step down
    EXPECT_EQ(tacho.lowest, -30);
    u16(tacho, 1036, 0);
    // As a signed 16-bit number this is -1, so the interval keeps its starting value of 1.
    u16(tacho, 1036, 0xFFFF);
    EXPECT_EQ(tacho.labelInterval, 1);
    tacho.setValue(99, 0, 1);
    // The scale now runs from -30 to -20, and the value is stored already clamped to it.
    EXPECT_EQ(tacho.currentValue, -20);
    tacho.setValue(-99, 0, 1);
    EXPECT_EQ(tacho.currentValue, -30);
}

// The labels, anti-aliased, against a crop kept beside the tests: every other step, in
// thousands, each with its left edge 4 pixels before its place on the circle of 2/5 D.
TEST_F(RoundTachoTest, LabelsSitAtTheirPlacesAndMatchTheGoldenCrop)
{
    RoundTacho tacho(0, RoundTacho::TypeCode);
    gaugekinds::sansFont(tacho, 16);
    // The pivot is (250 + 150, 90 + 150) = (400, 240) and the label circle has radius 120. With an
    // interval of 2 and a divisor of 1000 the labels stand for 0, 2000, 4000, 6000 and 8000.
    dial(tacho, 250, 90, 300);
    u16(tacho, 1036, 2);
    u32(tacho, 1075, 1000);
    gaugekinds::text(tacho, 1016, "#");
    staticPixels(tacho, Background);
    pngcrop::Crop crop;
    // The rim covers 250 to 550, which is 301 pixels, so 302 from 249 take in all of it and one
    // row and column of background.
    crop.width = 302;
    crop.height = 302;
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x)
            crop.pixels.push_back(screen->pixel(249 + x, 89 + y));
    const std::string golden = std::string(VZVE9_TEST_DATA) + "/roundtacho_labels.png";
    // With the variable set, the crop just drawn is written and then read back, so that run
    // compares the drawing with itself. Only a run without it checks against the kept picture.
    if (std::getenv("VZVE9_WRITE_GOLDEN")) {
        ASSERT_TRUE(pngcrop::write(golden, crop));
    }
    const auto expected = pngcrop::read(golden);
    ASSERT_TRUE(expected) << golden;
    const pngcrop::Match match = pngcrop::compare(*expected, crop, 24);
    EXPECT_EQ(match.pixels, crop.pixels.size());
    // The crop has 302 * 302 = 91204 pixels, so at most 456 of them may miss.
    EXPECT_GE(match.fraction(), 0.995) << "worst channel difference " << match.worst;

    // The label of 0 at 7 pi / 4: its ink starts just right of 400 + 120 sin(pi / 4) - 4, its
    // top at 240 + 120 cos(pi / 4) less half a line.
    const auto ink = [&](int x, int y) {
        const std::uint32_t p = screen->pixel(x, y);
        return p != Dial && p != Rim && p != Background;
    };
    const int left = trunc(400 + 120 * std::sin(Pi / 4) - 4);
    // Starts beyond the area searched, so a missing label fails the upper bound below. The search
    // begins 10 pixels before the expected edge to catch ink that comes too early.
    int firstInk = 800;
    for (int y = 300; y < 345; ++y)
        for (int x = left - 10; x < left + 30; ++x)
            if (ink(x, y) && x < firstInk)
                firstInk = x;
    EXPECT_GE(firstInk, left);
    // Leaves room for the blank a glyph may carry at its own left side.
    EXPECT_LE(firstInk, left + 3);

    // A divisor of 0 shows the values undivided: "8000" reaches where "8" does not.
    const auto inkRightOfTheLastLabel = [&] {
        std::size_t count = 0;
        // The last label starts at 400 + 120 sin(pi / 4) - 4, about 480, so a single digit of this
        // font hardly reaches 495 while four digits run well past it.
        for (int x = 495; x < 530; ++x)
            for (int y = 140; y < 175; ++y)
                count += ink(x, y);
        return count;
    };
    // Must be counted before the second dial is drawn over the same place, because the lambda
    // reads the screen as it is when called.
    const std::size_t narrow = inkRightOfTheLastLabel();
    RoundTacho undivided(0, RoundTacho::TypeCode);
    gaugekinds::sansFont(undivided, 16);
    dial(undivided, 250, 90, 300);
    u16(undivided, 1036, 2);
    u32(undivided, 1075, 0);
    staticPixels(undivided, Background);
    EXPECT_GT(inkRightOfTheLastLabel(), narrow + 20);
}

// ---- the needle over a picture

class NeedleOverPictureTest : public GaugeKindTest
{
protected:
    // The angles are in whole degrees, and the start belongs to the value sent as 1005, the end to
    // the one sent as 1006. The tests read the settled scale only after a static draw.
    static void angles(RTachoBMP& needle, int start, int end, double lowest, double highest)
    {
        u16(needle, 8013, static_cast<std::uint16_t>(start));
        u16(needle, 8014, static_cast<std::uint16_t>(end));
        f64(needle, 1005, lowest);
        f64(needle, 1006, highest);
    }
};

TEST_F(NeedleOverPictureTest, AnglesSweepTheShortWayRoundAndReversedEndsRunBackwards)
{
    constexpr double k = RTachoBMP::Degree;
    // An end below its start gains a full turn: 300 to 60 becomes 300 to 420, a sweep of 120, and
    // the value 60 of 120 lies at 360. When the lowest is not below the highest, the ends are
    // swapped: 30 to 330 for 100 to 0 starts at 330, and the value 100 lies at 330 - 300 = 30.
    const struct
    {
        const char* name;
        int start, end;
        double lowest, highest;
        bool reversed;
        double startDegrees, sweepDegrees;
        double value, valueDegrees;
    } cases[] = {
        {"crossing 0", 300, 60, 0, 120, false, 300, 120, 120, 420},
        {"crossing 0, half way", 300, 60, 0, 120, false, 300, 120, 60, 360},
        {"high to low", 30, 330, 100, 0, true, 330, 300, 100, 30},
        {"high to low, at the low end", 30, 330, 100, 0, true, 330, 300, 0, 330},
        {"equal ends move a step apart", 0, 90, 5, 5, true, 90, 90, 5, 90},
        {"below the scale", 0, 180, 0, 90, false, 0, 180, -40, 0},
        {"above the scale", 0, 180, 0, 90, false, 0, 180, 900, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RTachoBMP needle(0, RTachoBMP::TypeCode);
        angles(needle, c.start, c.end, c.lowest, c.highest);
        staticPixels(needle, Background);
        EXPECT_EQ(needle.reversed != 0, c.reversed);
        EXPECT_LT(needle.lowest, needle.highest);
        EXPECT_DOUBLE_EQ(needle.startRadians, c.startDegrees * k);
        EXPECT_DOUBLE_EQ(needle.sweep, c.sweepDegrees * k);
        EXPECT_NEAR(needle.needleAngle(c.value), c.valueDegrees * k, 1e-9);
        // A second static draw (the screen loaded again) keeps the same scale.
        staticPixels(needle, Background);
        // The first draw left swapped ends and an added turn in the fields, so doing either again
        // would show as a different angle.
        EXPECT_NEAR(needle.needleAngle(c.value), c.valueDegrees * k, 1e-9);
    }
    RTachoBMP wrapped(0, RTachoBMP::TypeCode);
    angles(wrapped, 300, 60, 0, 120);
    staticPixels(wrapped, Background);
    EXPECT_EQ(wrapped.endAngle, 420) << "360 added and kept";
}

TEST_F(NeedleOverPictureTest, TheNeedleMovesInStepsOfOneDegreeOfTheScale)
{
    RTachoBMP needle(0, RTachoBMP::TypeCode);
    angles(needle, 0, 100, 0, 1000);
    f64(needle, 1035, 1);
    staticPixels(needle, Background);
    // 1000 units over 100 degrees make 10 units a degree, and the static draw puts that in place
    // of the 1 sent as 1035.
    EXPECT_DOUBLE_EQ(needle.step, 10);
    EXPECT_DOUBLE_EQ(needle.needleAngle(14.9), needle.needleAngle(10));
    EXPECT_DOUBLE_EQ(needle.needleAngle(15), needle.needleAngle(20));
    // Guards the two equalities above, which a needle that never moved would also meet.
    EXPECT_NE(needle.needleAngle(10), needle.needleAngle(20));
}

TEST_F(NeedleOverPictureTest, TheWidthComesFromThePictureAndTheHubPolygonFromItsRadius)
{
    // Without a record the width is the picture's width / 30 in whole numbers: 300 gives 10 and 59
    // gives 1. The -1 is sent as 0xFFFF and means none, whereas 0 is a width of its own.
    const struct
    {
        int pictureWidth;
        int record;   // 8022, or none
        int width;
    } widths[] = {{300, -1, 10}, {300, 5, 5}, {59, -1, 1}, {20, 0, 0}};
    for (const auto& w : widths) {
        RTachoBMP needle(0, RTachoBMP::TypeCode);
        u16(needle, 1020, static_cast<std::uint16_t>(w.pictureWidth));
        u16(needle, 8022, static_cast<std::uint16_t>(w.record));
        staticPixels(needle, Background);
        EXPECT_EQ(needle.needleWidth, w.width) << w.pictureWidth << ' ' << w.record;
        // A needle of width 0 or 1 has no hub polygon; a wider one has a hub of radius width + 3.
        const std::size_t points = w.width > 1 ? static_cast<std::size_t>(RTachoBMP::hubPoints(w.width + 3)) : 0;
        EXPECT_EQ(needle.hubPolygon().size(), points);
    }
    // round(2 pi / (2 acos(R / (R + 1/8)))) for R = W + 3.
    const std::pair<int, int> counts[] = {{2, 14}, {5, 18}, {10, 23}, {20, 30}, {100, 64}};
    // For W = 10 the radius is 13 and acos(13 / 13.125) is about 0.138, so 2 pi / 0.276 = 22.7
    // rounds to 23 corners. With that many, corners 1/8 pixel outside the circle leave the middles
    // of the sides about on it.
    for (const auto& [width, count] : counts)
        EXPECT_EQ(RTachoBMP::hubPoints(width + 3), count) << width;
    // The formula would give 2 corners at radius 0, which encloses nothing, so this case has its
    // own result.
    EXPECT_EQ(RTachoBMP::hubPoints(0), 0);
}

TEST_F(NeedleOverPictureTest, APictureShowsFromTheStaticDrawAfterItArrived)
{
    // Both pictures are declared before the needle and are therefore destroyed after it.
    const gaugekinds::HeldPicture first(20 * 20 * 3, 0x00FF00, 20, 20);
    const gaugekinds::HeldPicture second(20 * 20 * 3, 0x0000FF, 20, 20);
    RTachoBMP needle(0, RTachoBMP::TypeCode);
    u16(needle, 1022, 100);
    u16(needle, 1023, 100);
    EXPECT_TRUE(staticPixels(needle, Background).empty()) << "no picture yet";
    needle.setData(first.get(), 2);
    const char text[] = "a text is no picture";
    // The text must be refused without dropping the picture that came before it.
    needle.setData(text, 2);
    staticPixels(needle, Background);
    EXPECT_EQ(screen->pixel(110, 110), 0x00FF00u);
    // The picture covers 100 to 119, so 120 is the first column beside it.
    EXPECT_EQ(screen->pixel(120, 110), Background);
    needle.setData(second.get(), 1);
    needle.setValue(3, 0, 1);
    dynamicPixels(needle, Background);
    EXPECT_EQ(screen->pixel(110, 110), 0x00FF00u) << "layer 0 keeps the first until a static draw";
    staticPixels(needle, Background);
    EXPECT_EQ(screen->pixel(110, 110), 0x0000FFu);
}

// The anti-aliased needle and hub against a crop, and by position: full cover along the
// needle's middle, nothing behind the pivot.
TEST_F(NeedleOverPictureTest, TheAntiAliasedNeedleAndHubMatchTheirGoldenCrop)
{
    RTachoBMP needle(0, RTachoBMP::TypeCode);
    u16(needle, 1022, 250);
    u16(needle, 1023, 90);
    // No picture is sent, but its size matters: 300 / 30 gives a needle width of 10 and a hub
    // radius of 13.
    u16(needle, 1020, 300);
    u16(needle, 1021, 300);
    u16(needle, 8010, 150);
    u16(needle, 8011, 150);
    // Both 8012 and 1044 are distances from the pivot, so the needle's body runs from radius 20 to
    // 130.
    u16(needle, 8012, 20);
    u16(needle, 1044, 130);
    u16(needle, 1032, 0xF800);
    angles(needle, 30, 330, 0, 300);
    staticPixels(needle, Background);
    needle.setValue(120, 0, 1);
    dynamicPixels(needle, Background);
    pngcrop::Crop crop;
    crop.width = 300;
    crop.height = 300;
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x)
            crop.pixels.push_back(back->pixel(250 + x, 90 + y));
    const std::string golden = std::string(VZVE9_TEST_DATA) + "/needleoverpicture.png";
    if (std::getenv("VZVE9_WRITE_GOLDEN")) {
        ASSERT_TRUE(pngcrop::write(golden, crop));
    }
    const auto expected = pngcrop::read(golden);
    ASSERT_TRUE(expected) << golden;
    const pngcrop::Match match = pngcrop::compare(*expected, crop, 24);
    EXPECT_EQ(match.pixels, crop.pixels.size());
    EXPECT_GE(match.fraction(), 0.995) << "worst channel difference " << match.worst;

    // The scale has one unit a degree, so 120 lies at 30 + 120 = 150 degrees, up and to the left.
    const double angle = needle.needleAngle(120);
    EXPECT_NEAR(angle, (30 + 120) * RTachoBMP::Degree, 1e-12);
    const auto at = [&](double r) {
        return back->pixel(trunc(400 - r * std::sin(angle)), trunc(240 + r * std::cos(angle)));
    };
    for (double r : {25.0, 60.0, 100.0})
        EXPECT_EQ(at(r), Needle) << r;
    // Radius 20 on the far side is clear of the hub's 13.
    EXPECT_EQ(at(-20), Background) << "behind the hub";
    EXPECT_EQ(back->pixel(400, 240), Needle) << "the hub";
    EXPECT_EQ(at(140), Background) << "past the tip";
}

TEST_F(NeedleOverPictureTest, ANarrowNeedleIsALineAndNothingShowsBeforeTheFirstValue)
{
    RTachoBMP needle(0, RTachoBMP::TypeCode);
    u16(needle, 1022, 100);
    u16(needle, 1023, 100);
    u16(needle, 8010, 50);
    u16(needle, 8011, 50);
    u16(needle, 8012, 10);
    u16(needle, 1044, 45);
    u16(needle, 8022, 1);
    u16(needle, 1032, 0xF800);
    angles(needle, 90, 270, 0, 180);
    staticPixels(needle, Background);
    EXPECT_TRUE(dynamicPixels(needle, Background).empty());
    needle.setValue(90, 0, 1);
    // Copied out before the back buffer is wiped for the reference line below.
    const Pixels drawn = dynamicPixels(needle, Background);
    const double angle = 180 * RTachoBMP::Degree;
    back->fill(Background);
    vzve9::lcd_select_layer(2);
    // At 180 degrees the needle points straight up, from (150, 140) to (150, 105).
    vzve9::lcd_draw_line(trunc(150 - 10 * std::sin(angle)), trunc(150 + 10 * std::cos(angle)),
                         trunc(150 - 45 * std::sin(angle)), trunc(150 + 45 * std::cos(angle)), Needle);
    EXPECT_EQ(drawn, back->painted(Background));
    // Two empty drawings would also be equal, so this makes sure that a line was there.
    EXPECT_FALSE(drawn.empty());
}

TEST_F(NeedleOverPictureTest, NeedlesReachingOffTheScreenAreClippedToIt)
{
    RTachoBMP needle(0, RTachoBMP::TypeCode);
    u16(needle, 1022, 780);
    u16(needle, 1023, 460);
    u16(needle, 1020, 300);
    u16(needle, 8010, 10);
    u16(needle, 8011, 10);
    // The pivot is at (790, 470), close to the lower right corner. At 0 degrees the tip falls at y
    // = 470 + 32767 = 33237, more than a signed 16-bit coordinate holds, so it has to be clipped
    // before it is stored as one.
    u16(needle, 1044, 32767);
    u16(needle, 8022, 400);
    angles(needle, 0, 359, 0, 359);
    staticPixels(needle, Background);
    // One direction straight down and the four diagonals, so the needle leaves the screen over
    // different edges.
    for (double value : {0.0, 45.0, 135.0, 225.0, 315.0}) {
        needle.setValue(value, 0, 1);
        EXPECT_FALSE(dynamicPixels(needle, Background).empty()) << value;
    }
}

TEST(RoundTachoFactory, CodesElevenAndTwentyEightMakeTheDialsDrawnInTheLastStaticTurn)
{
    vzve9::GaugeList list;
    for (std::int16_t code : {std::int16_t{11}, std::int16_t{28}}) {
        vzve9::Gauge* gauge = list.create(code, 0);
        // Stops the test here, as the next lines use the pointer.
        ASSERT_NE(gauge, nullptr) << code;
        EXPECT_EQ(gauge->staticOrder, 3u);
        EXPECT_EQ(gauge->typeCode, code);
    }
    // The list numbers its gauges in the order of creation. The casts check the class really made,
    // which the type code alone would not prove.
    EXPECT_NE(dynamic_cast<RoundTacho*>(list.gaugeAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<RTachoBMP*>(list.gaugeAt(1)), nullptr);
}

}   // namespace
