// The primitives against plain step-by-step forms of their algorithms, run on an unbounded
// canvas: whatever part of a shape falls on the layer must be exactly what the layer shows,
// and nothing may land in a row's padding bytes or outside the buffer.
#include "lcd_fixture.h"

#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "lcd/vzve9_statusfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace vzve9;

using Point = std::pair<int, int>;
using Pixels = std::set<Point>;
constexpr std::uint32_t White = 0xFFFFFF;

// Solid pixels are a set; XOR pixels count by parity.
struct Canvas
{
    // Switches how repeated hits are read, not how they are stored: plot() counts the same way in
    // both modes. Three hits on one point show in XOR mode and two do not, while in solid mode
    // both show.
    bool xorMode = false;
    std::map<Point, int> hits;

    // Only the neighbourhood of the largest layer is kept: far points never show.
    void plot(long long x, long long y)
    {
        // The bounds are tested in long long before the cast to int, so a far coordinate is
        // dropped and cannot be narrowed into a visible one. The limits must cover the widest and
        // the tallest layer used below, 800 x 480 and 40 x 600.
        if (x >= -1 && y >= -1 && x <= 800 && y <= 600)
            ++hits[{static_cast<int>(x), static_cast<int>(y)}];
    }

    Pixels visible(int width, int height) const
    {
        Pixels out;
        for (const auto& [p, n] : hits) {
            const bool on = xorMode ? (n % 2) != 0 : n > 0;
            if (on && p.first >= 0 && p.second >= 0 && p.first < width && p.second < height)
                out.insert(p);
        }
        return out;
    }
};

// Walks the rows with x in 1/256 pixel units and plots on each row the run between the old and the
// new column. For (0,0) to (10,4) the step is 640, so the columns at the row ends are 2, 5, 7, 10
// and 12, and the rows show 0-1, 2-4, 5-6, 7-9 and 10.
void refSolidLine(Canvas& c, long long x0, long long y0, long long x1, long long y1)
{
    // A flat line must leave here, since the step below divides by the difference of the rows. A
    // single point also takes this path and plots one pixel.
    if (y0 == y1) {
        for (long long x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            c.plot(x, y0);
        return;
    }
    if (x0 == x1) {
        for (long long y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            c.plot(x0, y);
        return;
    }
    long long xa = x0, ya = y0, xb = x1, yb = y1;
    // Sorting by row keeps the divisor positive and makes the pixels independent of the order in
    // which the ends are given.
    if (yb < ya) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    const long long lo = std::min(xa, xb), hi = std::max(xa, xb);
    // The division truncates toward zero, while the shift by 8 below rounds down, so leftward
    // lines are not mirror images of rightward ones. Both roundings belong to the expected result.
    const long long step = ((xb - xa) * 256) / (yb - ya);
    long long acc = xa * 256, f = xa;
    for (long long r = ya; r <= yb; ++r) {
        acc += step;
        const long long g = acc >> 8;
        // With no change of column the half-open run below would be empty and a steep line would
        // have gaps, so this case plots the one pixel itself.
        if (g == f) {
            c.plot(f, r);
        } else {
            // The accumulator is advanced before it is used, so on the last row it lies one step
            // past the end point. The clamp cuts that off: in the example above the run 10 to 12
            // becomes column 10 alone. A leftward run leaves out its right end: (10,0) to (0,4)
            // shows columns 7 to 9 on row 0 and nothing on row 4.
            const long long s = std::clamp(std::min(f, g), lo, hi + 1);
            const long long e = std::clamp(std::max(f, g), lo, hi + 1);
            for (long long x = s; x < e; ++x)
                c.plot(x, r);
        }
        f = g;
    }
}

// Steps along the longer axis and plots each point once, so a single line does not cancel itself
// under parity. For (0,0) to (5,2) the error starts at 2 and the points are (0,0), (1,0), (2,1),
// (3,1), (4,2) and (5,2).
void refXorLine(Canvas& c, long long x0, long long y0, long long x1, long long y1)
{
    long long x = x0, y = y0;
    c.plot(x, y);
    const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    // A zero difference gets the sign -1, which has no effect: the error starts at half the longer
    // side and adding zero does not reach the threshold, so that axis stays put.
    const long long sx = x1 - x0 > 0 ? 1 : -1, sy = y1 - y0 > 0 ? 1 : -1;
    // Equal lengths go to the other branch, where the test succeeds at each step and gives a clean
    // diagonal. A line of length zero runs no step there and keeps its one starting pixel.
    if (dy < dx) {
        long long err = dx / 2;
        for (long long i = 0; i < dx; ++i) {
            const long long t = err + dy;
            if (t >= dx) {
                err = t - dx;
                y += sy;
            } else {
                err = t;
            }
            x += sx;
            c.plot(x, y);
        }
    } else {
        long long err = dy / 2;
        for (long long i = 0; i < dy; ++i) {
            if (err + dx >= dy) {
                x += sx;
                err = err + dx - dy;
            } else {
                err += dx;
            }
            y += sy;
            c.plot(x, y);
        }
    }
}

// The mode chooses the algorithm as well as the way hits are counted: the same two end points can
// give different pixels in solid and in XOR mode.
void refLine(Canvas& c, long long x0, long long y0, long long x1, long long y1)
{
    if (c.xorMode)
        refXorLine(c, x0, y0, x1, y1);
    else
        refSolidLine(c, x0, y0, x1, y1);
}

// Visits one eighth of the circle, from (radius, 0) to the diagonal, and leaves the mirroring to
// the caller. At each visit error equals X*X + Y*Y - radius*radius and xChange equals 1 - 2*X.
// Radius 3 visits (3,0), (3,1) and (2,2); radius 0 visits (0,0) once.
template <typename Visit>
void refCircleSteps(long long radius, Visit visit)
{
    long long X = radius, Y = 0, error = 0, xChange = 1 - 2 * radius;
    while (X >= Y) {
        visit(X, Y);
        error += 2 * Y + 1;
        ++Y;
        // X steps inward when that brings the point nearer to the circle. After (3,1) with radius
        // 3, error is 4 and xChange is -5, so 8 - 5 is positive and X becomes 2.
        if (2 * error + xChange > 0) {
            --X;
            error += xChange;
            xChange += 2;
        }
    }
}

// Mirrored points coincide where Y is 0 or X equals Y, and are plotted twice there. In XOR mode
// these pixels cancel, so the four axis points stay dark and a circle of radius 0, hit eight
// times, shows nothing. The duplicates must therefore not be filtered out.
void refCircle(Canvas& c, long long cx, long long cy, long long r)
{
    refCircleSteps(r, [&](long long X, long long Y) {
        c.plot(cx + X, cy + Y);
        c.plot(cx - X, cy + Y);
        c.plot(cx + X, cy - Y);
        c.plot(cx - X, cy - Y);
        c.plot(cx + Y, cy + X);
        c.plot(cx - Y, cy + X);
        c.plot(cx + Y, cy - X);
        c.plot(cx - Y, cy - X);
    });
}

// Draws two arcs, one from (rx, 0) and one from (0, ry), each until the slope passes the point
// where the other axis should lead. For rx 4 and ry 2 the first arc gives (4,0) and the second
// (0,2), (1,2), (2,2) and (3,1). The radii must not both be 0: the stop values would stay equal
// and the first loop would not end.
void refEllipse(Canvas& c, long long cx, long long cy, long long rx, long long ry)
{
    auto plot4 = [&](long long X, long long Y) {
        c.plot(cx + X, cy + Y);
        c.plot(cx - X, cy + Y);
        c.plot(cx - X, cy - Y);
        c.plot(cx + X, cy - Y);
    };
    const long long a2 = rx * rx, b2 = ry * ry;
    {
        // In both arcs error holds b2*X*X + a2*Y*Y - a2*b2, and the two change values are what it
        // gains from the next step on each axis. Stop values and changes must move together with X
        // and Y.
        long long X = rx, Y = 0, xChange = b2 * (1 - 2 * rx), yChange = a2, error = 0;
        long long stopX = 2 * b2 * rx, stopY = 0;
        while (stopX >= stopY) {
            plot4(X, Y);
            ++Y;
            stopY += 2 * a2;
            error += yChange;
            yChange += 2 * a2;
            if (2 * error + xChange > 0) {
                --X;
                stopX -= 2 * b2;
                error += xChange;
                xChange += 2 * b2;
            }
        }
    }
    {
        long long X = 0, Y = ry, xChange = b2, yChange = a2 * (1 - 2 * ry), error = 0;
        long long stopX = 0, stopY = 2 * a2 * ry;
        while (stopY >= stopX) {
            plot4(X, Y);
            ++X;
            stopX += 2 * b2;
            error += xChange;
            xChange += 2 * b2;
            if (2 * error + yChange > 0) {
                --Y;
                stopY -= 2 * a2;
                error += yChange;
                yChange += 2 * a2;
            }
        }
    }
}

// The disc of an 800 x 480 layer: the table covers rows 1 to 479, spans end at column 799.
void refDisc(Canvas& c, long long cx, long long cy, long long radius)
{
    // Holds the half width of the disc for each row. Row 0 is not raised and keeps 0, so where the
    // disc reaches row 0 it shows just the centre column there: the disc at (400, 0) with radius 5
    // paints one pixel in that row. The range test also keeps far rows from indexing outside the
    // vector.
    std::vector<long long> table(480, 0);
    auto raise = [&](long long row, long long h) {
        if (row >= 1 && row <= 479)
            table[row] = std::max(table[row], h);
    };
    // Near the top and bottom of the disc several steps fall on the same row with growing Y, which
    // is why raise() keeps the largest value and does not simply store the last.
    refCircleSteps(radius, [&](long long X, long long Y) {
        raise(cy + Y, X);
        raise(cy - Y, X);
        raise(cy - X, Y);
        raise(cy + X, Y);
    });
    for (long long r = std::max(0LL, cy - radius); r <= std::min(cy + radius, 479LL); ++r) {
        const long long h = table[r];
        for (long long x = std::max(0LL, cx - h); x <= std::min(cx + h, 799LL); ++x)
            c.plot(x, r);
    }
}

// The polygon on a layer of `rows` rows (at most 480).
void refPolygon(Canvas& c, const std::vector<LcdVertex>& v, bool fill, int rows)
{
    const int n = static_cast<int>(v.size());
    if (fill) {
        // Starting from 480 and 0 and then clamping keeps both limits inside the layer and the
        // tables, even for a polygon wholly above or below it. Such a polygon still gets one row
        // to look at, but no edge crosses it, so nothing is filled.
        int top = 480, bottom = 0;
        for (const LcdVertex& p : v) {
            top = std::min<int>(top, p.y);
            bottom = std::max<int>(bottom, p.y);
        }
        top = std::min(std::max(top, 0), rows - 1);
        bottom = std::min(bottom, rows - 1);
        // The value -100 marks a row without a crossing. Each row has two places, filled in the
        // order of the edges and not from left to right.
        std::vector<int> first(480, -100), second(480, -100);
        for (int i = 0; i < n; ++i) {
            LcdVertex a = v[i], b = v[(i + 1) % n];
            // A flat edge crosses no row and would divide by zero in the step; its pixels come
            // from the outline.
            if (a.y == b.y)
                continue;
            if (b.y < a.y)
                std::swap(a, b);
            const long long step = ((static_cast<long long>(b.x) - a.x) * 256) / (static_cast<long long>(b.y) - a.y);
            long long acc = static_cast<long long>(a.x) * 256;
            // Starting one row below the upper end counts a vertex once where the outline passes
            // on downward, twice at a lowest point and not at all at a highest one. The column is
            // read before the step is added: the edge (0,0) to (4,2) gives column 0 on row 1 and
            // column 2 on row 2.
            for (int r = a.y + 1; r <= b.y; ++r) {
                if (r >= top && r <= bottom) {
                    const int x = static_cast<int>(acc >> 8);
                    // A third or later crossing overwrites the second, so a concave polygon is
                    // filled from the first crossing found to the last, across any notch between
                    // them.
                    if (first[r] == -100)
                        first[r] = x;
                    else
                        second[r] = x;
                }
                acc += step;
            }
        }
        for (int r = top; r <= bottom; ++r) {
            if (first[r] != -100 && second[r] != -100)
                refLine(c, first[r], r, second[r], r);
        }
    }
    // The outline comes after the fill on the same canvas. In XOR mode corners shared by two edges
    // and outline pixels over the fill are therefore hit more than once and counted by parity.
    for (int i = 0; i + 1 < n; ++i)
        refLine(c, v[i].x, v[i].y, v[i + 1].x, v[i + 1].y);
    // The closing edge runs from the first vertex to the last, and the direction matters in XOR
    // mode: (0,0) to (2,1) passes through (1,1), the reverse through (1,0). With two vertices it
    // repeats the one edge exactly, so an XOR outline cancels completely.
    refLine(c, v[0].x, v[0].y, v[n - 1].x, v[n - 1].y);
}

// The rounded rectangle for x0 <= x1, y0 <= y1 and a radius of at least 0; the spans of the
// fill are solid lines, which for one row is every pixel from the lower end to the upper.
void refSpan(Canvas& c, long long y, long long x0, long long x1)
{
    // An end left of the start gives an empty span, as for the interior of a rectangle two columns
    // wide. The ends must not be swapped as refSolidLine does.
    for (long long x = x0; x <= x1; ++x)
        c.plot(x, y);
}

// The two colours go to separate canvases because a Canvas keeps no colour and no drawing order;
// the caller decides what to expect where they overlap.
void refRoundRect(Canvas& outline, Canvas& fill, long long x0, long long y0, long long x1, long long y1,
                  long long radius, bool filled)
{
    // Limits the radius to half the shorter side so that the corner centres do not pass each
    // other: a rectangle from (0,0) to (9,5) with radius 10 gets min(10, 4, 2) = 2.
    const long long r = std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2});
    refCircleSteps(r, [&](long long X, long long Y) {
        outline.plot(x1 - r + X, y1 - r + Y);
        outline.plot(x1 - r + Y, y1 - r + X);
        outline.plot(x0 + r - Y, y1 - r + X);
        outline.plot(x0 + r - X, y1 - r + Y);
        outline.plot(x0 + r - X, y0 + r - Y);
        outline.plot(x0 + r - Y, y0 + r - X);
        outline.plot(x1 - r + Y, y0 + r - X);
        outline.plot(x1 - r + X, y0 + r - Y);
        // Each pair of mirrored arc points encloses a span that starts and ends one column inside
        // them. The steps near the top and bottom revisit the same row, so a wider span can cover
        // an arc point plotted earlier.
        if (filled) {
            refSpan(fill, y0 + r - Y, x0 + r - X + 1, x1 - r + X - 1);
            refSpan(fill, y1 - r + Y, x0 + r - X + 1, x1 - r + X - 1);
            refSpan(fill, y0 + r - X, x0 + r - Y + 1, x1 - r + Y - 1);
            refSpan(fill, y1 - r + X, x0 + r - Y + 1, x1 - r + Y - 1);
        }
    });
    if (filled) {
        for (long long y = y0 + r; y <= y1 - r; ++y)
            refSpan(fill, y, x0 + 1, x1 - 1);
    }
    refSolidLine(outline, x0 + r, y0, x1 - r, y0);
    refSolidLine(outline, x1, y0 + r, x1, y1 - r);
    refSolidLine(outline, x0 + r, y1, x1 - r, y1);
    refSolidLine(outline, x0, y0 + r, x0, y1 - r);
}

// A layer whose 24-bit rows carry one byte of padding, marked so that a write there shows.
class PaddedLayer : public GuardedLayer
{
public:
    // A row of 37 pixels takes 111 bytes, so the padding byte is the one at offset 111.
    static constexpr std::uint16_t Width = 37;
    static constexpr std::uint16_t Height = 29;
    // None of the fixed colours drawn on this layer contains this byte value, so a stray write of
    // one of them changes the mark.
    static constexpr std::uint8_t PadByte = 0x5A;

    PaddedLayer() : GuardedLayer(0, Width, Height)
    {
        // The drawing calls name no layer, so layer 0 is selected here, and the marks are set
        // before a test can draw.
        lcd_select_layer(0);
        for (int y = 0; y < Height; ++y)
            pixels()[std::size_t(y) * record().stride + Width * 3] = PadByte;
    }

    bool paddingIntact()
    {
        for (int y = 0; y < Height; ++y) {
            if (pixels()[std::size_t(y) * record().stride + Width * 3] != PadByte)
                return false;
        }
        return guardsIntact();
    }
};

using LcdReference = LcdTest;

// Coordinates around and far beyond a 37 x 29 layer.
int around(std::mt19937& random)
{
    // One draw in eight is far away and the rest lie between -50 and 90, so that many shapes cross
    // an edge of the layer.
    static const int far[] = {-40000, -3000, -200, 200, 3000, 40000};
    if (random() % 8 == 0)
        return far[random() % std::size(far)];
    // The generator's result is unsigned: the cast has to come before the subtraction, or values
    // below zero would wrap.
    return static_cast<int>(random() % 141) - 50;
}

TEST_F(LcdReference, LinesShowExactlyTheirVisiblePart)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated; the
    // messages print the coordinates.
    std::mt19937 random(7);
    for (int i = 0; i < 600; ++i) {
        const int x0 = around(random), y0 = around(random), x1 = around(random), y1 = around(random);
        for (int xorFlag : {0, 1}) {
            // Layer and canvas are new for each mode, since pixels left from the solid pass would
            // upset the parity of the XOR pass.
            PaddedLayer layer;
            lcd_line(x0, y0, x1, y1, White, xorFlag);
            Canvas want;
            want.xorMode = xorFlag != 0;
            refLine(want, x0, y0, x1, y1);
            ASSERT_EQ(layer.painted(), want.visible(PaddedLayer::Width, PaddedLayer::Height))
                << "xor " << xorFlag << ": " << x0 << "," << y0 << " - " << x1 << "," << y1;
            ASSERT_TRUE(layer.paddingIntact());
        }
    }
}

TEST_F(LcdReference, CirclesAndEllipsesShowExactlyTheirVisiblePart)
{
    std::mt19937 random(11);
    for (int i = 0; i < 400; ++i) {
        const int cx = around(random), cy = around(random);
        const int rx = static_cast<int>(random() % 70), ry = static_cast<int>(random() % 70);
        for (int xorFlag : {0, 1}) {
            PaddedLayer circle;
            lcd_draw_circle(cx, cy, rx, White, xorFlag);
            Canvas want;
            want.xorMode = xorFlag != 0;
            refCircle(want, cx, cy, rx);
            ASSERT_EQ(circle.painted(), want.visible(PaddedLayer::Width, PaddedLayer::Height))
                << "circle " << cx << "," << cy << " r " << rx << " xor " << xorFlag;
            ASSERT_TRUE(circle.paddingIntact());
        }
        // refEllipse does not end when both radii are 0. One radius of 0 is allowed and tested.
        if (rx == 0 && ry == 0)
            continue;
        for (int xorFlag : {0, 1}) {
            PaddedLayer ellipse;
            lcd_draw_ellipse(cx, cy, rx, ry, White, xorFlag);
            Canvas want;
            want.xorMode = xorFlag != 0;
            refEllipse(want, cx, cy, rx, ry);
            ASSERT_EQ(ellipse.painted(), want.visible(PaddedLayer::Width, PaddedLayer::Height))
                << "ellipse " << cx << "," << cy << " r " << rx << "," << ry << " xor " << xorFlag;
            ASSERT_TRUE(ellipse.paddingIntact());
        }
    }
}

TEST_F(LcdReference, PolygonsShowExactlyTheirVisiblePart)
{
    std::mt19937 random(13);
    for (int i = 0; i < 500; ++i) {
        // One to six vertices, so single points and two-vertex polygons, which have no area, are
        // covered too.
        std::vector<LcdVertex> v(1 + random() % 6);
        // The far values of 40000 do not fit 16 bits and wrap to -25536, and -40000 to 25536. Both
        // sides read the vertices from v, so they still see the same polygon.
        for (LcdVertex& p : v)
            p = {static_cast<std::int16_t>(around(random)), static_cast<std::int16_t>(around(random))};
        const bool fill = random() % 3 != 0;
        for (int xorFlag : {0, 1}) {
            PaddedLayer layer;
            lcd_draw_polygon(static_cast<int>(v.size()), v.data(), White, fill ? 1 : 0, White, xorFlag);
            Canvas want;
            want.xorMode = xorFlag != 0;
            refPolygon(want, v, fill, PaddedLayer::Height);
            ASSERT_EQ(layer.painted(), want.visible(PaddedLayer::Width, PaddedLayer::Height))
                << "polygon of " << v.size() << " vertices, first " << v[0].x << "," << v[0].y << " fill "
                << fill << " xor " << xorFlag;
            ASSERT_TRUE(layer.paddingIntact());
        }
    }
}

// The disc's table covers the 480 rows of the display's layers; its spans reach column 799.
TEST_F(LcdReference, DiscsOnTheFullLayerShowExactlyTheirVisiblePart)
{
    // The cases cut the disc at each side of the layer. The one centred at -5000 reaches in to
    // column 100, and the one with radius 2000 covers the whole layer except row 0, where it shows
    // one pixel.
    struct Case { int cx, cy, radius; } cases[] = {
        {0, 0, 30}, {799, 479, 40}, {-20, 240, 50}, {400, -30, 60}, {700, 240, 300}, {400, 0, 5},
        {-5000, 240, 5100}, {400, 240, 2000},
    };
    for (const Case& c : cases) {
        GuardedLayer layer(0, 800, 480);
        lcd_select_layer(0);
        lcd_fill_circle(c.cx, c.cy, c.radius, White);
        Canvas want;
        refDisc(want, c.cx, c.cy, c.radius);
        ASSERT_EQ(layer.painted(), want.visible(800, 480)) << c.cx << "," << c.cy << " r " << c.radius;
        ASSERT_TRUE(layer.guardsIntact());
    }
}

// Rows of a layer taller than the tables: the fill stops at row 479, the outline does not.
TEST_F(LcdReference, TallLayerKeepsTheTablesInBounds)
{
    GuardedLayer layer(0, 40, 600);
    lcd_select_layer(0);
    const LcdVertex v[] = {{2, 470}, {30, 470}, {30, 590}, {2, 590}};
    lcd_draw_polygon(4, v, White, 1, 0x00FF00, 0);
    // This disc spans rows 535 to 565, all past the end of the table, so a missing row check would
    // index far outside it.
    lcd_fill_circle(20, 550, 15, 0x0000FF);
    EXPECT_TRUE(layer.guardsIntact());
    EXPECT_EQ(layer.pixel(10, 479), 0x00FF00u);
    EXPECT_EQ(layer.pixel(10, 480), 0u);
    EXPECT_EQ(layer.pixel(2, 500), White);   // the left edge still reaches row 590
    EXPECT_EQ(layer.pixel(2, 590), White);
}

// Outline over fill, in the order the algorithm draws them: a fill span drawn after an arc
// point covers it, so the two colours are compared separately where they do not overlap.
TEST_F(LcdReference, RoundRectanglesShowExactlyTheirVisiblePart)
{
    constexpr std::uint32_t Outline = 0xFFFFFF, Fill = 0x0000FF;
    std::mt19937 random(19);
    for (int i = 0; i < 400; ++i) {
        int x0 = around(random), y0 = around(random), x1 = around(random), y1 = around(random);
        if (x1 < x0)
            std::swap(x0, x1);
        if (y1 < y0)
            std::swap(y0, y1);
        // The reference plots the fill pixel by pixel, and a rectangle of 80000 by 80000 would
        // take billions of steps. The difference is formed in long long.
        if (std::llabs(static_cast<long long>(x1) - x0) > 5000 || std::llabs(static_cast<long long>(y1) - y0) > 5000)
            continue;
        const int radius = static_cast<int>(random() % 40);
        const bool filled = random() % 2 != 0;
        PaddedLayer layer;
        lcd_draw_round_rect(x0, y0, x1, y1, radius, Outline, filled ? 1 : 0, Fill);
        Canvas outline, fill;
        refRoundRect(outline, fill, x0, y0, x1, y1, radius, filled);
        const Pixels line = outline.visible(PaddedLayer::Width, PaddedLayer::Height);
        const Pixels inside = fill.visible(PaddedLayer::Width, PaddedLayer::Height);
        // painted() is compared with the union of both canvases first; the colours are checked
        // separately below.
        Pixels want = line;
        want.insert(inside.begin(), inside.end());
        ASSERT_EQ(layer.painted(), want) << x0 << "," << y0 << " - " << x1 << "," << y1 << " r " << radius;
        // The straight edges come last: their pixels always show the outline colour.
        Canvas edges;
        const long long r = std::min({static_cast<long long>(radius), (static_cast<long long>(x1) - x0) / 2,
                                      (static_cast<long long>(y1) - y0) / 2});
        refSolidLine(edges, x0 + r, y0, x1 - r, y0);
        refSolidLine(edges, x1, y0 + r, x1, y1 - r);
        refSolidLine(edges, x0 + r, y1, x1 - r, y1);
        refSolidLine(edges, x0, y0 + r, x0, y1 - r);
        for (const Point& p : edges.visible(PaddedLayer::Width, PaddedLayer::Height))
            ASSERT_EQ(layer.pixel(p.first, p.second), Outline) << p.first << "," << p.second;
        for (const Point& p : inside) {
            // A pixel in both sets may show either colour, depending on which was drawn last, so
            // the fill colour is required just where no outline pixel lies.
            if (!line.count(p)) {
                ASSERT_EQ(layer.pixel(p.first, p.second), Fill) << p.first << "," << p.second;
            }
        }
        ASSERT_TRUE(layer.paddingIntact());
    }
}

// Masks and block copies cut to the layer: each visible pixel is the one its formula names.
TEST_F(LcdReference, MasksAndBlitsShowExactlyTheirVisiblePart)
{
    std::mt19937 random(23);
    // Enough for the largest read: a blit of 59 x 59 takes 10443 bytes, and a mask of size 49 with
    // pitch 79 ends at byte 489.
    std::vector<std::uint8_t> bytes(16384);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    for (int i = 0; i < 300; ++i) {
        // The remainder keeps its sign and folds far values back near the layer: 40000 becomes 40
        // and -200 becomes -80, while -50 to 90 stay as they are.
        const int x = around(random) % 120, y = around(random) % 120;
        const int size = static_cast<int>(random() % 50), pitch = static_cast<int>(random() % 80);
        PaddedLayer mask;
        mask.fill(0x010203);
        lcd_draw_mask(x, y, 0, White, pitch, size, bytes.data(), 0);
        for (int py = 0; py < PaddedLayer::Height; ++py) {
            for (int px = 0; px < PaddedLayer::Width; ++px) {
                const int c = px - x, r = py - y;
                bool set = false;
                // The pitch is in bits and is multiplied before the division, so a row starts at a
                // whole byte even when the pitch is no multiple of 8. With pitch 20, row 3 starts
                // at byte 60 / 8 = 7, and column 10 is bit 5 of byte 8.
                if (c >= 0 && r >= 0 && c < size && r < size)
                    set = (bytes[std::size_t(r) * pitch / 8 + c / 8] >> (7 - c % 8)) & 1;
                ASSERT_EQ(mask.pixel(px, py), set ? White : 0x010203u)
                    << "mask at " << x << "," << y << " size " << size << " pitch " << pitch << ": " << px << "," << py;
            }
        }
        ASSERT_TRUE(mask.paddingIntact());

        const int w = static_cast<int>(random() % 60), h = static_cast<int>(random() % 60);
        PaddedLayer blit;
        blit.fill(0x010203);
        lcd_blit(x, y, w, h, bytes.data());
        for (int py = 0; py < PaddedLayer::Height; ++py) {
            for (int px = 0; px < PaddedLayer::Width; ++px) {
                const int c = px - x, r = py - y;
                std::uint32_t want = 0x010203;
                if (c >= 0 && r >= 0 && c < w && r < h) {
                    // The source rows are packed without padding, three bytes a pixel with the
                    // lowest colour byte first: 11 22 33 in hex reads as 0x332211.
                    const std::uint8_t* p = bytes.data() + (std::size_t(r) * w + c) * 3;
                    want = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
                }
                ASSERT_EQ(blit.pixel(px, py), want)
                    << "blit at " << x << "," << y << " " << w << "x" << h << ": " << px << "," << py;
            }
        }
        ASSERT_TRUE(blit.paddingIntact());
    }
}

// Texts anywhere: each character paints its whole 8 x 14 cell (colour on set bits, black on
// clear ones) where it lies on the layer, its cell 8 pixels right of the one before, the
// 16-bit x wrapping to the left of column 0; bytes outside 32 to 125 paint the tilde.
TEST_F(LcdReference, TextCellsShowExactlyTheirVisiblePart)
{
    std::mt19937 random(29);
    for (int i = 0; i < 400; ++i) {
        std::string text(random() % 12, ' ');
        // Zero is left out because it would end the C string before text.size() characters.
        for (char& ch : text)
            ch = static_cast<char>(1 + random() % 255);
        // A quarter of the positions lie just below 65536, or wrap to 0 when the random part is 0.
        const auto x = static_cast<std::uint16_t>(random() % 4 == 0 ? 65536 - random() % 100 : random() % 60);
        const auto y = static_cast<std::uint16_t>(random() % 4 == 0 ? 65536 - random() % 30 : random() % 40);
        constexpr std::uint32_t Colour = 0x00FFAA, Background = 0x123456;
        PaddedLayer layer;
        layer.fill(Background);
        lcd_draw_text_at(text.c_str(), x, y, Colour);
        std::map<Point, std::uint32_t> want;
        for (std::size_t k = 0; k < text.size(); ++k) {
            // Bytes from 128 up turn negative as signed char and so fall to the tilde, glyph 126.
            const int code = static_cast<signed char>(text[k]);
            const std::uint8_t* glyph = statusFontGlyph(code >= 32 && code <= 125 ? code : 126);
            // With x = 65530 the first cell starts at column -6 and the second at 65538 - 65536 =
            // 2. The row is not wrapped this way: y = 65530 stays far below the layer and shows
            // nothing.
            const int left = static_cast<std::int16_t>(static_cast<std::uint16_t>(x + 8 * k));
            for (int row = 0; row < 14; ++row) {
                for (int bit = 0; bit < 8; ++bit)
                    want[{left + bit, y + row}] = (glyph[row] >> (7 - bit)) & 1 ? Colour : 0;
            }
        }
        for (int py = 0; py < PaddedLayer::Height; ++py) {
            for (int px = 0; px < PaddedLayer::Width; ++px) {
                // A point missing from the map lies outside all cells and must keep the
                // background, whereas a clear bit inside a cell is present with the value 0.
                const auto found = want.find({px, py});
                const std::uint32_t expected = found == want.end() ? Background : found->second;
                ASSERT_EQ(layer.pixel(px, py), expected) << "text of " << text.size() << " at " << x << "," << y
                                                         << ": " << px << "," << py;
            }
        }
        ASSERT_TRUE(layer.paddingIntact());
    }
}

// Every primitive with far coordinates on the padded layer: padding and guards stay.
TEST_F(LcdReference, NoPrimitiveWritesARowsPadding)
{
    // One layer serves all the calls, and the check after each one ties a damaged mark to the call
    // that caused it.
    PaddedLayer layer;
    std::mt19937 random(17);
    std::vector<std::uint8_t> bytes(8192, 0xFF);
    for (int i = 0; i < 2000; ++i) {
        const int x0 = around(random), y0 = around(random), x1 = around(random), y1 = around(random);
        switch (i % 8) {
        case 0: lcd_fill_rect(x0, y0, x1, y1, White); break;
        case 1: lcd_draw_rect(x0, y0, x1, y1, White, 1, White); break;
        case 2: lcd_draw_round_rect(x0, y0, x1, y1, std::abs(x1 % 50), White, 1, White); break;
        case 3: lcd_fill_circle(x0, y0, std::abs(x1 % 80), White); break;
        case 4: lcd_draw_mask(x0, y0, 0, White, 64, std::abs(x1 % 64), bytes.data(), 0); break;
        case 5: lcd_blit(x0, y0, std::abs(x1 % 60), std::abs(y1 % 60), bytes.data()); break;
        // Negative coordinates wrap to large 16-bit values here, the form the text call takes.
        case 6: lcd_draw_text_at("WWWWWWWW", static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0), White);
                break;
        default: lcd_set_pixel(x0, y0, White); lcd_xor_pixel(x1, y1, White); break;
        }
        ASSERT_TRUE(layer.paddingIntact()) << "call " << i;
    }
    // Clearing covers each row to its last pixel, so it too must stop before the padding byte.
    lcd_clear(White);
    EXPECT_TRUE(layer.paddingIntact());
}

}   // namespace
