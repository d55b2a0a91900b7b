/*
 * Draws four kinds of bar gauge: wedges that widen upward or to the right, and straight bars that
 * stand or lie. Bar holds the settings, which setRecord changes, and the reading, which setValue
 * limits to the scale. In each kind drawStatic paints the frame and its ticks, and drawDynamic the
 * filled part, which stays empty until hasValue is set. Both passes take their segment size from
 * drawStep, and that keeps ticks and segments on the same boundaries.
 */
#include "system/vzve9_bargauges.h"

#include "base/vzve9_numbers.h"
#include "lcd/vzve9_lcddraw.h"
#include "system/vzve9_gaugepayload.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <new>

namespace vzve9 {

namespace {

constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 480;

// A coordinate from a real, truncated toward zero and kept within 16 bits.
int px(double value) noexcept
{
    return truncateSaturating<std::int16_t>(value);
}

LcdVertex vertex(int x, int y) noexcept
{
    // Limited rather than cast alone, because a sum such as x + width + 3 could leave 16 bits:
    // 32770 becomes 32767 and does not wrap to a negative column.
    return {static_cast<std::int16_t>(std::clamp(x, -32768, 32767)), static_cast<std::int16_t>(std::clamp(y, -32768, 32767))};
}

// The list's array lives only until the caller's full expression ends, so the pointer passed on is
// good for this call alone.
void polygon(std::initializer_list<LcdVertex> points, std::uint32_t outline, std::uint32_t fill, int xorFlag = 0) noexcept
{
    lcd_draw_polygon(static_cast<int>(points.size()), points.begin(), outline, 1, fill, xorFlag);
}

// A failed allocation gives an empty pointer; a throwing new would end the program here, since the
// function is noexcept.
template <typename T>
std::unique_ptr<Gauge> make(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return std::unique_ptr<Gauge>(new (std::nothrow) T(screen, typeCode));
}

}   // namespace

// The two scale ends arrive as separate records, so a new lowest may pass the old highest. The
// other end is then moved one step beyond it: on a scale of 0 to 100 with step 10, a lowest of 120
// gives 120 to 130, and a following highest of 300 gives 120 to 300. On false neither end has
// changed.
bool takeScaleLowest(double value, double step, double& lowest, double& highest) noexcept
{
    if (!std::isfinite(value))
        return false;
    lowest = value;
    if (lowest >= highest)
        highest = lowest + step;
    return true;
}

// The mirror case moves the lowest end down: on 50 to 100 with step 10, a highest of 40 gives 30
// to 40.
bool takeScaleHighest(double value, double step, double& lowest, double& highest) noexcept
{
    if (!std::isfinite(value))
        return false;
    highest = value;
    if (highest <= lowest)
        lowest = highest - step;
    return true;
}

// Returns 0 for every record, including unknown ids and refused values, so the caller cannot tell
// whether a setting was taken. The id alone decides which type is read from the payload. A refused
// value leaves the earlier one in force.
int Bar::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    // Scale ends and steps that are no finite number would leave no scale: they are refused.
    case VID_MIN:
        // The centre follows each accepted change of either end, so it is the middle of the scale:
        // 50 for 0 to 100.
        if (takeScaleLowest(payload::f64(payload), step, lowest, highest))
            centreValue = lowest + (highest - lowest) * 0.5;
        break;
    case VID_MAX:
        if (takeScaleHighest(payload::f64(payload), step, lowest, highest))
            centreValue = lowest + (highest - lowest) * 0.5;
        break;
    case VID_SIZEX: {
        const std::int16_t value = payload::i16(payload);
        // Tested against the current x, so the order of records matters: a width of 300 is refused
        // at x 600 but taken once x has been set to 500.
        if (value >= 10 && x + value <= ScreenWidth)
            width = value;
        break;
    }
    case VID_SIZEY: {
        const std::int16_t value = payload::i16(payload);
        if (value >= 10 && y + value <= ScreenHeight)
            height = value;
        break;
    }
    case VID_POSX:
        // Read unsigned for the test, so a negative position is refused as well: -1 counts as
        // 65535.
        if (payload::u16(payload) <= ScreenWidth)
            x = payload::i16(payload);
        break;
    case VID_POSY: {
        const std::int16_t value = payload::i16(payload);
        // Tested against the current height: with height 100 the lowest row taken is 380. To move
        // further down, the smaller height has to be set first.
        if (value >= 0 && value <= ScreenHeight - height)
            y = value;
        break;
    }
    case VID_LINE_COLOUR:
        outlineColour = payload::colour(payload);
        break;
    case VID_BK_COLOUR:
        backgroundColour = payload::colour(payload);
        break;
    case VID_FILL_COLOUR:
        barColour = payload::colour(payload);
        break;
    case VID_GRATICULE_SIZE: {
        const double value = payload::f64(payload);
        // The step is a divisor in drawStep. The comparison turns away zero, negative values and
        // NaN, and isfinite turns away infinity.
        if (value > 0 && std::isfinite(value))
            step = value;
        break;
    }
    case VID_GAUGE_NO_FILL:
        pointerStyle = payload::u8(payload);
        break;
    case VID_BOOL:
        centreZero = payload::u8(payload);
        break;
    case VID_SQUARE_TACHO:
        flatStart = payload::u8(payload);
        break;
    case VID_SEPARATOR:
        segmented = payload::u8(payload);
        break;
    default:
        break;
    }
    return 0;
}

void Bar::setValue(double value, std::uint32_t, std::uint16_t) noexcept
{
    // A NaN stays at the lowest end.
    double v = std::isnan(value) ? lowest : value;
    // Infinities end up at the scale's ends here, so currentValue is fit for the segment
    // arithmetic.
    v = std::min(v, highest);
    v = std::max(v, lowest);
    currentValue = v;
    hasValue = 1;
}

// Widens the step by a whole factor when the scale would need more than MaxSegments segments. At
// 2.5 times that many, the factor is 3, so every drawn boundary still falls on a multiple of the
// configured step.
double Bar::drawStep() const noexcept
{
    const double count = range() / step;
    if (!(count > MaxSegments))
        return step;
    return step * std::ceil(count / MaxSegments);
}

// Counts completed segments only: with lowest 0 and a draw step of 10, a value of 37 gives 3, and
// the remaining 7 are not drawn. The clamp bounds the drawing loops whatever the division gives.
int Bar::fullSegments() const noexcept
{
    return std::clamp(truncateSaturating<int>((currentValue - lowest) / drawStep()), 0, MaxSegments);
}

// Calls draw with each inner boundary as a fraction of the range, leaving out both ends, where the
// frame already has its edges. With lowest 0, highest 100, a range of 100 and a step of 25 it
// passes 0.25, 0.5 and 0.75. The negated test also stops on a NaN range.
template <typename Draw>
void Bar::forEachTick(Draw draw) const noexcept
{
    const double r = range(), s = drawStep();
    if (s == 0 || !(r > 0))
        return;
    for (int k = 1; k <= MaxSegments && lowest + k * s < highest; ++k)
        draw(k * s / r);
}

void VTBar::drawStatic() noexcept
{
    const int b = y + height;
    polygon({vertex(x, b), vertex(x, y), vertex(x + width, y)}, outlineColour, backgroundColour);
    if (segmented)
        forEachTick([&](double f) {
            const int ty = px(b - height * f);
            // The wedge is as wide as the fraction reached, so the tick grows with it: at a
            // fraction of 0.25 and width 100 it ends 26 columns right of x.
            lcd_line(x, ty, x + px(width * f) + 1, ty, outlineColour, 0);
        });
    staticDrawn = 1;
}

void VTBar::drawDynamic() noexcept
{
    if (!hasValue)
        return;
    const double r = range(), s = drawStep();
    const int b = y + height, c = continuous(), n = fullSegments();
    // The slanted edge's column at boundary k, moved left by c.
    const auto xr = [&](int k) { return px(k * s * width / r + x - c); };
    for (int i = 0; i < n; ++i) {
        // Each boundary is worked out from its index and not added up, so rounding errors do not
        // build up and one segment's top row is the next one's bottom row. With height 200, range
        // 100 and step 10, segment 0 runs from b to b - 20 and segment 1 on to b - 40.
        int yb = px(b - i * s * height / r);
        const int yt = px(b - (i + 1) * s * height / r);
        if (c && i == 0)
            yb -= 3;
        // Where the slanted edge meets the left side the segment has no lower edge, so it is
        // passed as a triangle and not as four corners with two of them equal.
        if (xr(i) == x + c)
            polygon({vertex(x + c, yb), vertex(x + c, yt), vertex(xr(i + 1), yt)}, segmentOutline(), barColour);
        else
            polygon({vertex(x + c, yb), vertex(x + c, yt), vertex(xr(i + 1), yt), vertex(xr(i), yb)}, segmentOutline(),
                    barColour);
    }
}

void HTBar::drawStatic() noexcept
{
    const int b = y + height;
    polygon({vertex(x, b), vertex(x + width, y), vertex(x + width, b)}, outlineColour, backgroundColour);
    if (segmented)
        forEachTick([&](double f) {
            const int tx = px(width * f + x);
            lcd_line(tx, b, tx, px(b + 1 - height * f), outlineColour, 0);
        });
    staticDrawn = 1;
    // Of the four kinds only this one drops its reading when the frame is drawn: drawDynamic then
    // paints nothing until setValue is called again.
    hasValue = 0;
}

void HTBar::drawDynamic() noexcept
{
    if (!hasValue)
        return;
    const double r = range(), s = drawStep();
    const int b = y + height, c = continuous(), n = fullSegments();
    const auto ytop = [&](int k) { return px(b - height * k * s / r) + 2 * c; };
    for (int i = 0; i < n; ++i) {
        int xl = px(i * width * s / r + x);
        const int xr = px((i + 1) * width * s / r + x - c);
        int lastY = ytop(i);
        // The first segment starts at the wedge's tip. Giving its left side no height, with lastY
        // equal to the base row, makes it a triangle although four corners are passed.
        if (c && i == 0) {
            xl += 3;
            lastY = b - c;
        }
        polygon({vertex(xl, b - c), vertex(xr, b - c), vertex(xr, ytop(i + 1)), vertex(xl, lastY)}, segmentOutline(),
                barColour);
    }
}

void VSBar::drawStatic() noexcept
{
    const int b = y + height;
    const double r = range();
    if (!segmented) {
        lcd_draw_rect(x, y, x + width, b, outlineColour, 1, backgroundColour);
    } else {
        // A segmented bar has its lower right corner cut off, starting half a segment up: with
        // height 200, range 100 and step 10, at b - 10. With centreZero or flatStart yb is b, and
        // the corner comes out square.
        const int yb = (centreZero || flatStart) ? b : px(b - height * 0.5 * drawStep() / r);
        polygon({vertex(x, b), vertex(x, y), vertex(x + width, y), vertex(x + width, yb), vertex(x + width / 2, b)},
                outlineColour, backgroundColour);
        forEachTick([&](double f) {
            const int ty = px(b - f * height);
            lcd_line(x, ty, x + width, ty, outlineColour, 0);
        });
    }
    staticDrawn = 1;
}

void VSBar::drawDynamic() noexcept
{
    if (!hasValue)
        return;
    const double r = range(), s = drawStep(), v = currentValue;
    const int b = y + height, c = continuous();
    // Adding c lowers the top edge, which leaves a gap to the segment above, whose bottom stays on
    // the boundary.
    const auto top = [&](int k) { return px(b - (k + 1) * s * height / r + c); };
    const auto bottom = [&](int k) { return px(b - k * s * height / r); };
    if (pointerStyle) {
        // The divisor is negative, so abs turns the quotient into a distance from the bottom:
        // value 25 on 0 to 100 with height 200 gives 50 rows up.
        const int yv = y + height - std::abs(px((v - lowest) * height / (lowest - highest)));
        polygon({vertex(x + width + 3, yv - 2), vertex(x + width + 3, yv + 2), vertex(x - 3, yv + 2), vertex(x - 3, yv - 2)},
                barColour, barColour, 1);
        return;
    }
    if (centreZero) {
        const int centre = std::clamp(truncateSaturating<int>((centreValue - lowest) / s), 0, MaxSegments);
        const int value = fullSegments();
        // Fills from the centre towards the value on either side. With step 10 and the centre at
        // 50, a value of 70 paints segments 5 and 6, 30 paints 3 and 4, and 50 paints none.
        for (int k = std::min(centre, value); k < std::max(centre, value); ++k)
            lcd_draw_rect(x + c, top(k), x + width - c, bottom(k), segmentOutline(), 1, barColour);
        return;
    }
    const int n = fullSegments();
    for (int k = 0; k < n; ++k) {
        // This segment repeats the cut corner of drawStatic, half a segment high, so that the fill
        // stays inside the frame.
        if (k == 0 && !flatStart && segmented) {
            const int full = px(height * s / r), half = px(height * s / (2 * r));
            polygon({vertex(x, b), vertex(x, b - full), vertex(x + width, b - full), vertex(x + width, b - half),
                     vertex(x + width / 2, b)},
                    segmentOutline(), barColour);
            continue;
        }
        const int raise = (k == 0 && !flatStart && c) ? 4 : 0;
        lcd_draw_rect(x + c, top(k), x + width - c, bottom(k) - raise, segmentOutline(), 1, barColour);
    }
}

void HSBar::drawStatic() noexcept
{
    const int b = y + height;
    // Here the upper left corner is cut, whether or not the bar is segmented. With width 200,
    // range 100 and step 10 the cut starts at x + 10; with centreZero or flatStart it vanishes.
    const int xb = (centreZero || flatStart) ? x : px(width * 0.5 * drawStep() / range() + x);
    polygon({vertex(x, b), vertex(x + width, b), vertex(x + width, y), vertex(xb, y), vertex(x, y + height / 2)},
            outlineColour, backgroundColour);
    if (segmented)
        forEachTick([&](double f) {
            const int tx = px(f * width + x);
            lcd_line(tx, y, tx, y + height, outlineColour, 0);
        });
    staticDrawn = 1;
}

void HSBar::drawDynamic() noexcept
{
    if (!hasValue)
        return;
    const double r = range(), s = drawStep(), v = currentValue;
    const int b = y + height, c = continuous();
    const auto left = [&](int k) { return px(k * width * s / r + x); };
    if (pointerStyle) {
        const int xv = x + std::abs(px((v - lowest) * width / (lowest - highest)));
        polygon({vertex(xv - 2, b + 3), vertex(xv + 2, b + 3), vertex(xv + 2, y - 3), vertex(xv - 2, y - 3)}, barColour,
                barColour);
        return;
    }
    if (centreZero) {
        const int centre = std::clamp(truncateSaturating<int>((centreValue - lowest) / s), 0, MaxSegments);
        const int value = fullSegments();
        for (int k = std::min(centre, value); k < std::max(centre, value); ++k) {
            // Only segment 0 touches the frame's left side. The others already have a gap, because
            // the segment before them ends c columns early.
            const int e = (k == 0 && c) ? 1 : 0;
            lcd_draw_rect(left(k) + e, y + c, left(k + 1) - c, y + height - c, segmentOutline(), 1, barColour);
        }
        return;
    }
    const int n = fullSegments();
    for (int k = 0; k < n; ++k) {
        if (k == 0 && !flatStart) {
            const int xe = px(width * s / r + x);
            // The slant starts midway along the segment to match the frame: with x 0, c 0 and xe
            // 20 it starts at column 10, where drawStatic puts xb for the same scale.
            polygon({vertex(x + c, b - c), vertex(xe, b - c), vertex(xe, y + c), vertex((x + c + xe) / 2 + c, y + c),
                     vertex(x + c, y + c + height / 2)},
                    segmentOutline(), barColour);
            continue;
        }
        lcd_draw_rect(left(k), y + c, px((k + 1) * width * s / r + x - c), b - c, segmentOutline(), 1, barColour);
    }
}

// Like the three makers below, this can return an empty pointer when memory runs out, so the
// caller has to test the result before using it.
std::unique_ptr<Gauge> makeVTBar(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<VTBar>(screen, typeCode);
}

std::unique_ptr<Gauge> makeHTBar(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<HTBar>(screen, typeCode);
}

std::unique_ptr<Gauge> makeVSBar(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<VSBar>(screen, typeCode);
}

std::unique_ptr<Gauge> makeHSBar(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<HSBar>(screen, typeCode);
}

}   // namespace vzve9
