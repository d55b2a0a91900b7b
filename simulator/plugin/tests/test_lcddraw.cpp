#include "lcd_fixture.h"

#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "lcd/vzve9_statusfont.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

using namespace vzve9;

using Pixels = std::set<std::pair<int, int>>;
constexpr std::uint32_t White = 0xFFFFFF;

using LcdDraw = LcdTest;

TEST_F(LcdDraw, SolidLinesStepInWholeRuns)
{
    struct Case { int x0, y0, x1, y1; Pixels want; } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {3, 0, 0, 1, {{0, 0}, {1, 0}, {2, 0}}},
        {5, 2, 1, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {4, 3, 4, 0, {{4, 0}, {4, 1}, {4, 2}, {4, 3}}},
        {2, 2, 2, 2, {{2, 2}}},
        // The step is truncated to 85/256 of a pixel: the run stays in column 0 to the end.
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    };
    for (const Case& c : cases) {
        GuardedLayer layer(0, 16, 8);
        lcd_select_layer(0);
        lcd_draw_line(c.x0, c.y0, c.x1, c.y1, White);
        EXPECT_EQ(layer.painted(), c.want) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
        // The same through lcd_line without the XOR flag; the flag counts by its low byte.
        GuardedLayer again(0, 16, 8);
        lcd_line(c.x0, c.y0, c.x1, c.y1, White, 0x100);
        EXPECT_EQ(again.painted(), c.want);
    }
}

TEST_F(LcdDraw, XorLineIsBresenhamAndUndoesItself)
{
    GuardedLayer layer(0, 16, 8);
    lcd_select_layer(0);
    lcd_line(0, 0, 4, 2, White, 1);
    EXPECT_EQ(layer.painted(), (Pixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    lcd_line(0, 0, 4, 2, White, 1);
    EXPECT_TRUE(layer.painted().empty());
    lcd_line(2, 7, 0, 1, 0x0F0F0F, 1);
    EXPECT_EQ(layer.painted(), (Pixels{{2, 7}, {2, 6}, {1, 5}, {1, 4}, {1, 3}, {0, 2}, {0, 1}}));
}

// The XOR line step by step as the display draws it, each pixel cut to the layer: the line
// drawer walks only the steps on the layer, which must come to the same pixels.
Pixels referenceXorLine(int x0, int y0, int x1, int y1, int width, int height)
{
    std::set<std::pair<int, int>> odd;
    auto flip = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        if (!odd.erase({x, y}))
            odd.insert({x, y});
    };
    int x = x0, y = y0;
    flip(x, y);
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 - x0 > 0 ? 1 : -1, sy = y1 - y0 > 0 ? 1 : -1;
    if (dy < dx) {
        int err = dx / 2;
        for (int i = 0; i < dx; ++i) {
            const int t = err + dy;
            if (t >= dx) {
                err = t - dx;
                y += sy;
            } else {
                err = t;
            }
            x += sx;
            flip(x, y);
        }
    } else {
        int err = dy / 2;
        for (int i = 0; i < dy; ++i) {
            if (err + dx >= dy) {
                x += sx;
                err = err + dx - dy;
            } else {
                err += dx;
            }
            y += sy;
            flip(x, y);
        }
    }
    return odd;
}

// The solid line as the display draws it, row by row from the upper end.
Pixels referenceSolidLine(int x0, int y0, int x1, int y1, int width, int height)
{
    Pixels out;
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            out.insert({x, y});
    };
    if (y0 == y1) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            set(x, y0);
    } else if (x0 == x1) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            set(x0, y);
    } else {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int lo = std::min(x0, x1), hi = std::max(x0, x1);
        const int step = (x1 - x0) * 256 / (y1 - y0);
        int acc = x0 * 256, f = x0;
        for (int r = y0; r <= y1; ++r) {
            acc += step;
            const int g = acc >> 8;
            if (g == f) {
                set(f, r);
            } else {
                const int s = std::clamp(std::min(f, g), lo, hi + 1), e = std::clamp(std::max(f, g), lo, hi + 1);
                for (int x = s; x < e; ++x)
                    set(x, r);
            }
            f = g;
        }
    }
    return out;
}

TEST_F(LcdDraw, LinesWithFarEndsMatchTheStepByStepLine)
{
    std::mt19937 random(74);
    std::uniform_int_distribution<int> coordinate(-3000, 3000);
    std::uniform_int_distribution<int> near(-20, 60);
    for (int i = 0; i < 400; ++i) {
        const bool far = i % 2 == 0;
        const int x0 = far ? coordinate(random) : near(random), y0 = far ? coordinate(random) : near(random);
        const int x1 = near(random), y1 = near(random);
        {
            GuardedLayer layer(0, 40, 30);
            lcd_line(x0, y0, x1, y1, White, 1);
            ASSERT_EQ(layer.painted(), referenceXorLine(x0, y0, x1, y1, 40, 30))
                << x0 << "," << y0 << " - " << x1 << "," << y1;
        }
        {
            GuardedLayer layer(0, 40, 30);
            lcd_draw_line(x0, y0, x1, y1, White);
            ASSERT_EQ(layer.painted(), referenceSolidLine(x0, y0, x1, y1, 40, 30))
                << x0 << "," << y0 << " - " << x1 << "," << y1;
        }
    }
}

TEST_F(LcdDraw, FillRectComparesRowsUnsigned)
{
    GuardedLayer layer(0, 16, 8);
    lcd_fill_rect(1, 3, 2, 2, White);   // y0 > y1
    lcd_fill_rect(1, -1, 2, 3, White);  // -1 is the largest unsigned row
    EXPECT_TRUE(layer.painted().empty());
    lcd_fill_rect(3, 1, 1, 2, White);
    EXPECT_EQ(layer.painted(), (Pixels{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
}

TEST_F(LcdDraw, ClearPaintsEveryPixelOfTheCurrentLayerOnly)
{
    GuardedLayer other(2, 8, 8);
    GuardedLayer layer(0, 9, 5);
    lcd_select_layer(0);
    lcd_clear(0x102030);
    EXPECT_EQ(layer.painted(0x102030).size(), 0u);
    EXPECT_TRUE(other.painted().empty());
}

TEST_F(LcdDraw, RectangleFillsOnlyInsideItsOutline)
{
    GuardedLayer layer(0, 16, 8);
    lcd_draw_rect(1, 5, 5, 1, White, 1, 0x00FF00);
    EXPECT_EQ(layer.pixel(3, 3), 0x00FF00u);
    EXPECT_EQ(layer.pixel(1, 1), White);
    EXPECT_EQ(layer.pixel(5, 5), White);
    EXPECT_EQ(layer.pixel(3, 1), White);
    EXPECT_EQ(layer.painted().size(), 16u + 9u);
    GuardedLayer thin(0, 16, 8);
    lcd_draw_rect(1, 1, 2, 6, White, 1, 0x00FF00);   // too narrow to fill
    EXPECT_EQ(thin.painted(White).size(), 16u * 8u - 12u);
}

TEST_F(LcdDraw, CircleOfRadiusZeroPlotsTheCentreEightTimes)
{
    GuardedLayer layer(0, 8, 8);
    layer.fill(0x123456);
    lcd_draw_circle(3, 3, 0, 0xFFFFFF, 1);
    EXPECT_EQ(layer.pixel(3, 3), 0x123456u);
    lcd_draw_circle(3, 3, 0, 0xFFFFFF, 0);
    EXPECT_EQ(layer.pixel(3, 3), 0xFFFFFFu);
    GuardedLayer small(0, 8, 8);
    lcd_draw_circle(3, 3, 1, White, 0);
    EXPECT_EQ(small.painted(), (Pixels{{2, 3}, {4, 3}, {3, 2}, {3, 4}}));
}

TEST_F(LcdDraw, CircleIsSymmetricAndRound)
{
    GuardedLayer layer(0, 64, 64);
    lcd_draw_circle(30, 30, 20, White, 0);
    const Pixels points = layer.painted();
    EXPECT_TRUE(points.count({50, 30}) && points.count({10, 30}) && points.count({30, 10}) && points.count({30, 50}));
    for (const auto& [x, y] : points) {
        EXPECT_TRUE(points.count({60 - x, y}) && points.count({x, 60 - y}) && points.count({y, x}));
        const int d2 = (x - 30) * (x - 30) + (y - 30) * (y - 30);
        EXPECT_GE(d2, 19 * 19);
        EXPECT_LE(d2, 21 * 21);
    }
}

TEST_F(LcdDraw, EllipseEndsForEveryRadiusPair)
{
    GuardedLayer layer(0, 64, 64);
    lcd_draw_ellipse(30, 30, 20, 10, White, 0);
    const Pixels points = layer.painted();
    EXPECT_TRUE(points.count({50, 30}) && points.count({10, 30}) && points.count({30, 20}) && points.count({30, 40}));
    EXPECT_FALSE(points.count({30, 19}));
    GuardedLayer point(0, 8, 8);
    point.fill(0x123456);
    lcd_draw_ellipse(3, 3, 0, 0, White, 1);   // a point: plotted an even number of times
    EXPECT_EQ(point.pixel(3, 3), 0x123456u);
    GuardedLayer flat(0, 16, 8);
    lcd_draw_ellipse(6, 3, 4, 0, White, 0);   // each region takes one step
    EXPECT_EQ(flat.painted(), (Pixels{{2, 3}, {6, 3}, {10, 3}}));
}

TEST_F(LcdDraw, DiscSpansReachTheLayersLastColumn)
{
    GuardedLayer layer(0, 800, 480);
    lcd_fill_circle(600, 240, 50, White);
    EXPECT_EQ(layer.pixel(650, 240), White);
    EXPECT_EQ(layer.pixel(550, 240), White);
    EXPECT_EQ(layer.pixel(651, 240), 0u);
    EXPECT_EQ(layer.pixel(600, 190), White);
    EXPECT_EQ(layer.pixel(600, 189), 0u);
    lcd_fill_circle(790, 100, 30, 0x00FF00);
    EXPECT_EQ(layer.pixel(799, 100), 0x00FF00u);
    // Row 0 keeps a half-width of 0: a disc across the top row shows only its centre there.
    GuardedLayer top(0, 64, 32);
    lcd_fill_circle(20, 3, 5, White);
    EXPECT_EQ(top.pixel(20, 0), White);
    EXPECT_EQ(top.pixel(19, 0), 0u);
    EXPECT_EQ(top.pixel(15, 3), White);
}

TEST_F(LcdDraw, RoundRectangleCornersAreRounded)
{
    GuardedLayer layer(0, 32, 32);
    lcd_draw_round_rect(2, 2, 20, 16, 4, White, 1, 0x00FF00);
    EXPECT_EQ(layer.pixel(2, 2), 0u);           // the corner is cut
    EXPECT_EQ(layer.pixel(6, 2), White);        // the top edge starts after the radius
    EXPECT_EQ(layer.pixel(2, 6), White);
    EXPECT_EQ(layer.pixel(11, 9), 0x00FF00u);   // filled inside
    EXPECT_EQ(layer.pixel(20, 9), White);
    EXPECT_EQ(layer.pixel(21, 9), 0u);
    GuardedLayer swapped(0, 32, 32);
    lcd_draw_round_rect(20, 16, 2, 2, 4, White, 1, 0x00FF00);
    EXPECT_EQ(swapped.painted(), layer.painted());
}

TEST_F(LcdDraw, PolygonFillsBetweenItsEdges)
{
    GuardedLayer layer(0, 32, 16);
    const LcdVertex triangle[] = {{2, 1}, {20, 1}, {11, 10}};
    lcd_draw_polygon(3, triangle, White, 1, 0x00FF00, 0);
    EXPECT_EQ(layer.pixel(11, 4), 0x00FF00u);
    EXPECT_EQ(layer.pixel(11, 1), White);   // the top row gets no fill, only its edge
    EXPECT_EQ(layer.pixel(11, 10), White);
    EXPECT_EQ(layer.pixel(1, 4), 0u);

    GuardedLayer single(0, 8, 8);
    const LcdVertex point[] = {{3, 4}};
    lcd_draw_polygon(1, point, White, 1, 0x00FF00, 0);
    EXPECT_EQ(single.painted(), (Pixels{{3, 4}}));

    GuardedLayer none(0, 8, 8);
    lcd_draw_polygon(0, point, White, 1, 0x00FF00, 0);
    lcd_draw_polygon(3, nullptr, White, 1, 0x00FF00, 0);
    EXPECT_TRUE(none.painted().empty());
}

TEST_F(LcdDraw, MaskPaintsSetBitsOnly)
{
    GuardedLayer layer(0, 16, 16);
    layer.fill(0x0000FF);
    // Rows 16 bits apart; only the first two rows carry set bits.
    std::uint8_t mask[20] = {0b10000000, 0b01000000, 0b00000001, 0b11000000};
    lcd_draw_mask(2, 3, 0, White, 16, 2, mask, 0);
    EXPECT_EQ(layer.painted(0x0000FF), (Pixels{{2, 3}}));
    GuardedLayer cut(0, 16, 16);
    lcd_draw_mask(-7, 0, 0, White, 16, 10, mask, 0);   // columns 7 to 9 show, at 0 to 2
    EXPECT_EQ(cut.painted(), (Pixels{{2, 0}, {0, 1}, {1, 1}, {2, 1}}));
}

TEST_F(LcdDraw, BlitCopiesRowsAndCutsThem)
{
    GuardedLayer layer(0, 8, 8);
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};   // 2 x 2, blue first
    lcd_blit(6, 6, 2, 2, pixels);
    EXPECT_EQ(layer.pixel(6, 6), 0x030201u);
    EXPECT_EQ(layer.pixel(7, 7), 0x0C0B0Au);
    GuardedLayer cut(0, 8, 8);
    lcd_blit(-1, -1, 2, 2, pixels);
    EXPECT_EQ(cut.painted(), (Pixels{{0, 0}}));
    EXPECT_EQ(cut.pixel(0, 0), 0x0C0B0Au);
    lcd_blit(7, 7, 2, 2, pixels);
    EXPECT_EQ(cut.pixel(7, 7), 0x030201u);
}

TEST(StatusFont, EveryGlyphIsDistinct)
{
    for (int a = StatusFontFirst; a <= StatusFontLast; ++a) {
        for (int b = a + 1; b <= StatusFontLast; ++b)
            EXPECT_NE(std::memcmp(statusFontGlyph(a), statusFontGlyph(b), StatusFontHeight), 0)
                << char(a) << " and " << char(b);
    }
    EXPECT_EQ(statusFontGlyph(5), statusFontGlyph('~'));
    EXPECT_EQ(statusFontGlyph(200), statusFontGlyph('~'));
}

TEST_F(LcdDraw, CentredTextStartsHalfItsWidthLeftOfTheMiddle)
{
    GuardedLayer layer(0, 800, 40);
    layer.fill(0x123456);
    lcd_draw_text(10, "ABCDEFGHIJKLMNOPQRSTUVWXY", White);
    for (int y = 10; y < 24; ++y) {
        EXPECT_EQ(layer.pixel(299, y), 0x123456u);
        EXPECT_EQ(layer.pixel(500, y), 0x123456u);
        for (int x = 300; x < 500; ++x) {
            const std::uint32_t p = layer.pixel(x, y);
            ASSERT_TRUE(p == White || p == 0) << x << "," << y;   // every cell painted whole
        }
    }
    EXPECT_EQ(layer.pixel(300, 9), 0x123456u);
    EXPECT_EQ(layer.pixel(300, 24), 0x123456u);
}

TEST_F(LcdDraw, CharactersOutsideTheFontDrawTheTilde)
{
    GuardedLayer layer(0, 64, 16);
    lcd_draw_text_at("~\x7E\xC3\x7F\x1F" "A", 0, 0, White);
    auto cell = [&](int index) {
        std::string bits;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 8; ++x)
                bits += layer.pixel(index * 8 + x, y) ? '#' : '.';
        return bits;
    };
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(cell(i), cell(0)) << i;
    EXPECT_NE(cell(5), cell(0));
}

TEST_F(LcdDraw, TextWiderThanTheLayerIsCutAtBothEdges)
{
    GuardedLayer layer(0, 80, 20);
    const std::string text(30, 'W');   // 240 pixels, centred from x = -80
    lcd_draw_text(0, text.c_str(), White);
    EXPECT_FALSE(layer.painted().empty());
    GuardedLayer other(0, 80, 20);
    lcd_draw_text_at(text.c_str() + 10, 0, 0, White);   // the part that shows
    EXPECT_EQ(layer.painted(), other.painted());
    EXPECT_TRUE(layer.guardsIntact());
}

TEST_F(LcdDraw, NothingIsDrawnIntoALayerWithoutBuffer)
{
    lcd_select_layer(1);
    lcd_clear(White);
    lcd_set_pixel(0, 0, White);
    lcd_fill_rect(0, 0, 10, 10, White);
    lcd_draw_circle(5, 5, 3, White, 1);
    lcd_fill_circle(5, 5, 3, White);
    lcd_draw_text(0, "TEXT", White);
    const LcdVertex v[] = {{0, 0}, {9, 0}, {5, 5}};
    lcd_draw_polygon(3, v, White, 1, White, 1);
    EXPECT_EQ(lcd_layer(1).buffer, nullptr);
}

// Hostile arguments of every primitive: whatever they are, nothing outside the layer changes.
TEST_F(LcdDraw, HostileArgumentsStayInsideTheLayer)
{
    GuardedLayer layer(0, 37, 23);
    lcd_select_layer(0);
    std::mt19937 random(2026);
    const int extremes[] = {INT_MIN, INT_MIN + 1, -65536, -32768, -1000, -100, -1, 0, 1, 22, 23, 36, 37,
                            479, 480, 799, 800, 32767, 32768, 65535, 65536, INT_MAX - 1, INT_MAX};
    std::uniform_int_distribution<int> pick(0, std::size(extremes) - 1);
    std::uniform_int_distribution<int> small(-60, 100);
    auto value = [&]() { return random() % 3 == 0 ? extremes[pick(random)] : small(random); };
    std::vector<std::uint8_t> bytes(4096);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t colour = random();
        const int x0 = value(), y0 = value(), x1 = value(), y1 = value();
        switch (i % 12) {
        case 0: lcd_draw_line(x0, y0, x1, y1, colour); break;
        case 1: lcd_line(x0, y0, x1, y1, colour, 1); break;
        case 2: lcd_fill_rect(x0, y0, x1, y1, colour); break;
        case 3: lcd_draw_rect(x0, y0, x1, y1, colour, 1, ~colour); break;
        case 4: lcd_draw_round_rect(x0, y0, x1, y1, value(), colour, 1, ~colour); break;
        case 5: lcd_draw_circle(x0, y0, value() % 40000, colour, i & 1); break;
        case 6: lcd_draw_ellipse(x0, y0, value() % 40000, value() % 40000, colour, i & 1); break;
        case 7: lcd_fill_circle(x0, y0, value() % 40000, colour); break;
        case 8: {
            LcdVertex v[7];
            for (LcdVertex& p : v)
                p = {static_cast<std::int16_t>(value()), static_cast<std::int16_t>(value())};
            lcd_draw_polygon(1 + i % 7, v, colour, 1, ~colour, i & 1);
            break;
        }
        case 9: lcd_draw_mask(x0, y0, 0, colour, std::abs(x1 % 64), std::abs(y1 % 64), bytes.data(), 0); break;
        case 10: lcd_blit(x0, y0, std::abs(x1 % 32), std::abs(y1 % 32), bytes.data()); break;
        default: {
            lcd_set_pixel(x0, y0, colour);
            lcd_xor_pixel(x1, y1, colour);
            const std::string text(std::abs(x1 % 200), 'M');
            lcd_draw_text(static_cast<std::uint16_t>(y0), text.c_str(), colour);
            lcd_draw_text_at("HELLO", static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y1), colour);
            break;
        }
        }
        ASSERT_TRUE(layer.guardsIntact()) << "call " << i;
    }
}

}   // namespace
