/*
 * Paints a rev-counter band in two passes. The static pass works out the zone indices, makes the
 * spokes once, draws ticks and labels at their inner ends and allocates the coverage mask. The
 * dynamic pass turns the shown value into polygons taken from the box table and fills them through
 * that mask, so it draws nothing until a static pass has succeeded in making it. The part above
 * the high threshold is filled first in its own colour, then the value is cut back to the
 * threshold for the normal band.
 */
#include "system/vzve9_sweeptacho.h"

#include "base/vzve9_numbers.h"
#include "channels/vzve9_channelclock.h"
#include "lcd/vzve9_aafill.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "text/vzve9_textfont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace vzve9 {

// In each row y0 is the lower edge and y1 the upper one, as y grows downwards. The value ranges
// leave a gap of 1 between boxes: 2000.5 is past box 0 but before box 1, and drawDynamic clamps
// the negative fraction to 0 there. The order must stay ascending, because the fill walks the rows
// from the start. Row 7 serves the region above the high threshold alone.
const SweepBox AggBarTacho::Boxes[8] = {
    {0, 480, 140, 360, true, -1000, 2000, 0.0, -0.2},
    {20, 360, 189, 292, true, 2001, 4000, -0.2, -0.4},
    {71, 292, 263, 224, true, 4001, 6000, -0.4, -0.7},
    {132, 224, 365, 170, true, 6001, 8000, -0.7, -1.3},
    {300, 170, 425, 73, false, 8001, 10000, -0.3, -0.5},
    {425, 145, 568, 38, false, 10001, 12000, -0.5, -0.8},
    {568, 107, 631, 29, false, 12001, 12750, -0.8, -0.5},
    {637, 93, 798, 20, false, 12751, 15000, -0.8, -0.6},
};

namespace {

constexpr double Pi = 3.14159265358979323846;
// Spoke clipping limits of each group of 35 spokes; later spokes have none.
constexpr int SpokeGroup = 35;
// Indexed by spoke number / 35, so the eight entries reach spoke 279. InnerMaxX and InnerMaxY
// bound the inner end from above, OuterMinX and OuterMinY the outer end from below.
constexpr std::array<double, 8> InnerMaxX = {116, 175, 240, 340, 500, 533, 650, 800};
constexpr std::array<double, 8> OuterMinX = {0, 23, 70, 135, 234, 365, 501, 650};
constexpr std::array<double, 8> InnerMaxY = {480, 390, 300, 230, 162, 97, 115, 87};
constexpr std::array<double, 8> OuterMinY = {360, 295, 230, 170, 115, 54, 33, 30};
constexpr double InnerRadius = 320;
constexpr double SpokeLength = 440;
constexpr double TickLength = 5;
constexpr double LabelDistance = 14;
// A box fill reaches at most this many box lengths past its start, however far the scale goes.
constexpr double MaxBoxFraction = 64;

// sqrt of an argument that rounding or a far point may push below 0, read as 0 there.
double rootOrZero(double argument) noexcept
{
    return argument > 0 ? std::sqrt(argument) : 0.0;
}

// The y of the outer ellipse (centre (800, 480), half-axes 800 and 470) above column x.
double ellipseY(double x) noexcept
{
    // At x = 800 the root is 470 and the result 10. A column more than 800 away from the centre
    // gives a negative argument, hence y = 480.
    const double dx = 800 - x;
    return std::trunc(480 - rootOrZero((1 - dx * dx / 640000) * 220900));
}

// The x of the inner ellipse (centre (800, 480), half-axes 695 and 400) left of row y.
double ellipseX(double y) noexcept
{
    // Row 480 gives 800 - 695 = 105, and row 80 gives 800.
    const double dy = 480 - y;
    return std::trunc(800 - rootOrZero((1 - dy * dy / 160000) * 483025));
}

// Moves point p along the line through p and q to the coordinate t on the axis given; a line
// parallel to that axis limit is left alone.
void slideX(double& px, double& py, double qx, double qy, double t) noexcept
{
    // Equal x would divide by zero below.
    if (qx == px)
        return;
    // The new py needs the old px, so px is overwritten last.
    py = std::trunc(py + (t - px) * (qy - py) / (qx - px));
    px = t;
}

void slideY(double& px, double& py, double qx, double qy, double t) noexcept
{
    if (qy == py)
        return;
    px = std::trunc(px + (t - py) * (qx - px) / (qy - py));
    py = t;
}

}   // namespace

// Spreads n + 1 spokes over the quarter circle from pi (left) to 3 pi / 2 (up). With x = y = 0,
// spoke 0 starts as 400 to -40 on row 480 and is clipped to 116 and 0. A count outside 1 to
// MaxSpokes makes no spokes, and drawStatic then leaves out ticks and labels.
void AggBarTacho::makeSpokes() noexcept
{
    const int n = m_segmentCount;
    if (n < 1 || n > MaxSpokes)
        return;
    // The method is noexcept, so an escaping bad_alloc would end the program.
    try {
        m_spokes.resize(static_cast<std::size_t>(n) + 1);
    } catch (const std::bad_alloc&) {
        m_spokes.clear();
        return;
    }
    for (int i = 0; i <= n; ++i) {
        const double angle = Pi + i * (Pi / 2) / n;
        // The circle's centre moves right in stages as the spokes rise: 720, 740, 770, then one
        // pixel per spoke, 771 for spoke 251 and 820 for spoke 300.
        const double centre = i < 151 ? 720 : i < 201 ? 740 : i < 251 ? 770 : i + 520;
        double ix = std::trunc(x + centre + std::cos(angle) * InnerRadius);
        double iy = std::trunc(y + 480 + std::sin(angle) * InnerRadius);
        double ox = std::trunc(ix + std::cos(angle) * SpokeLength);
        double oy = std::trunc(iy + std::sin(angle) * SpokeLength);
        const std::size_t group = static_cast<std::size_t>(i / SpokeGroup);
        if (group < InnerMaxX.size()) {
            // The x limits come before the y limits, and each test sees the ends as the earlier
            // slides left them. Sliding along the spoke keeps its direction, apart from
            // truncation.
            if (ix > InnerMaxX[group])
                slideX(ix, iy, ox, oy, InnerMaxX[group]);
            if (ox < OuterMinX[group])
                slideX(ox, oy, ix, iy, OuterMinX[group]);
            if (iy > InnerMaxY[group])
                slideY(ix, iy, ox, oy, InnerMaxY[group]);
            if (oy < OuterMinY[group])
                slideY(ox, oy, ix, iy, OuterMinY[group]);
        }
        m_spokes[static_cast<std::size_t>(i)] = {truncateSaturating<std::int16_t>(ix), truncateSaturating<std::int16_t>(iy),
                                                 truncateSaturating<std::int16_t>(ox), truncateSaturating<std::int16_t>(oy)};
    }
}

void AggBarTacho::drawStatic() noexcept
{
    // The step is fixed here before anything is divided by it. With a lowest value of 0, a high
    // threshold of 7000 gives zone index 140.
    step = SweepStep;
    if (highZoneOn)
        highZoneIndex = truncateSaturating<std::int32_t>((highThreshold - lowest) / step);
    if (lowZoneOn)
        lowZoneIndex = truncateSaturating<std::int32_t>((lowThreshold - lowest) / step);
    m_segmentCountReal = range() / step;
    m_segmentCount = truncateSaturating<std::int32_t>(m_segmentCountReal);
    // The product is 0 for a scale of one step or none, which would otherwise divide by zero.
    const double pairs = m_segmentCountReal * (m_segmentCountReal - 1);
    m_widthFactor = pairs != 0 ? 2.0 * width / (3.0 * pairs) : 0.0;
    m_heightFactor = pairs != 0 ? 6.0 * height / (5.0 * pairs) : 0.0;
    // Done on the first static draw; later ones keep the current colour and the existing spokes.
    if (!m_spokesMade) {
        currentNormalColour = barColour;
        makeSpokes();
        m_spokesMade = true;
    }

    // Tick marks point from each labelled spoke's inner end towards its centre, the labels beyond.
    if (labelInterval > 0 && !m_spokes.empty()) {
        // The count comes from the spokes themselves, not from m_segmentCount, so the index stays
        // within the vector even if the scale has changed since they were made.
        const int n = static_cast<int>(m_spokes.size()) - 1;
        TextPen pen;
        // A label divisor of 0 means ticks without labels, so the pen is not begun.
        if (labelDivisor != 0)
            pen.begin(labelFont);
        for (int i = 0; i <= n; i += labelInterval) {
            const Spoke& spoke = m_spokes[static_cast<std::size_t>(i)];
            const double angle = Pi + i * (Pi / 2) / n;
            const double cx = -std::cos(angle);
            const double cy = -std::sin(angle);
            // For spoke 0 at (116, 480) the direction is (1, 0): the tick ends at x = 121 and the
            // label is placed at x = 130, raised by half a line height.
            lcd_draw_line(spoke.innerX, spoke.innerY, static_cast<int>(spoke.innerX + cx * TickLength),
                          static_cast<int>(spoke.innerY + cy * TickLength), outlineColour);
            if (labelDivisor == 0)
                continue;
            char text[ValueFormat::TextBytes] = {};
            labelText(text, i * step + lowest);
            const int lineHeight = labelFont.lineHeight();
            pen.draw(text, 1, static_cast<int>(spoke.innerX + cx * LabelDistance),
                     static_cast<int>(spoke.innerY + cy * LabelDistance) - lineHeight / 2, labelColour);
        }
    }

    // Allocated once, 384000 bytes. If that fails the pointer stays null, drawDynamic returns
    // early, and the next static draw tries again.
    if (!m_mask) {
        m_mask.reset(new (std::nothrow) std::uint8_t[std::size_t{MaskWidth} * MaskHeight]);
        // Full coverage: the band's own edges are the only anti-aliasing.
        if (m_mask)
            std::fill_n(m_mask.get(), std::size_t{MaskWidth} * MaskHeight, std::uint8_t{255});
    }
    hasValue = 0;
    staticDrawn = 1;
}

void AggBarTacho::drawDynamic() noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    if (!m_mask || !layer.buffer)
        return;
    double v = shownValue(channelClockNow());

    const AaCoverageMask coverage{m_mask.get(), MaskWidth, MaskHeight};
    // The shapes overlap: the even-odd rule would punch holes where they do.
    AaFill polygons(0, 0, MaskWidth - 1, MaskHeight - 1, &coverage);
    const auto fill = [&polygons](std::uint32_t colour) { polygons.fill(colour); };

    // Above the high threshold: the last box's own region, whether or not the high zone is on.
    const double t = highThreshold;
    // The region always starts at box 7's left edge, wherever the threshold lies. With t = 7000
    // and v = 8124.5 the part is 1124.5 / 2249 = 0.5, m is 80 and xm is 717.
    if (t < v) {
        const SweepBox& box = Boxes[7];
        const double span = box.to - (box.from);
        const double part = std::min((v - t) / span, MaxBoxFraction);
        const double m = std::trunc((box.x1 - box.x0) * part);
        const double xm = box.x0 + m;
        polygons.polygon({{box.x0 + 9.0, double(box.y0)}, {box.x0 - 2.0, double(box.y1)}, {xm, double(box.y1)},
                      {xm, double(box.y0)}});
        const double ye = ellipseY(xm);
        const double a = std::atan(0.8 - 0.2 * part);
        // This triangle adds the curved top and the slanted leading edge: its tip lies on the
        // outer ellipse above xm, its foot is shifted right on the box's lower edge.
        polygons.polygon({{xm, ye}, {std::trunc(a * (ye + box.y1)) + xm, double(box.y0)},
                      {double(box.x0), double(box.y0)}});
        fill(currentHighColour);
        // The normal band below must end at the threshold.
        v = t;
    }

    // Written as a negation so that NaN also leaves here.
    if (!(v > Boxes[0].from))
        return;
    bool horizontalReached = false;
    // The first horizontal box drawn reaches 100 pixels further left, box 4 from x = 300 to 200,
    // to overlap the vertical boxes before it. The flag is shared by the loop and the last box, so
    // it happens once per draw.
    const auto inset = [&horizontalReached](const SweepBox& box) {
        if (box.vertical || horizontalReached)
            return 0.0;
        horizontalReached = true;
        return 100.0;
    };
    std::size_t b = 0;
    // Fills the boxes the value has passed completely. For v = 5000 these are boxes 0 and 1,
    // leaving b = 2. The limit of 5 keeps b at 6 or below.
    for (; b <= 5 && Boxes[b].to < v; ++b) {
        const SweepBox& box = Boxes[b];
        const double e = inset(box);
        polygons.polygon({{box.x0 - e, double(box.y0)}, {box.x0 - e, double(box.y1)}, {double(box.x1), double(box.y1)},
                      {double(box.x1), double(box.y0)}});
    }
    const SweepBox& box = Boxes[b];
    const double e = inset(box);
    // Beyond 12750 box 6 simply grows: 13499 gives (13499 - 12001) / 749 = 2, twice its width, if
    // the threshold allows that value.
    const double part = std::clamp((v - box.from) / (box.to - box.from), 0.0, MaxBoxFraction);
    const double a = std::atan((box.startSlope - box.endSlope) * part - box.startSlope);
    if (box.vertical) {
        // For v = 5000 in box 2 the part is about 0.4998, dy is 33 and top is 259. The triangle
        // then runs from (71, 259) up to (71, 185) and across to (220, 259) on the inner ellipse.
        const double dy = std::trunc((box.y0 - box.y1) * part);
        const double top = box.y0 - dy;
        polygons.polygon({{double(box.x0), double(box.y0)}, {double(box.x0), top}, {double(box.x1), top},
                      {double(box.x1), double(box.y0)}});
        const double xe = ellipseX(top);
        polygons.polygon({{double(box.x0), top}, {double(box.x0), box.y0 - std::trunc(a * (xe - box.x0)) - dy},
                      {xe, top}});
    } else {
        const double dx = std::trunc((box.x1 - box.x0) * part);
        const double right = box.x0 + dx;
        polygons.polygon({{box.x0 - e, double(box.y0)}, {box.x0 - e, double(box.y1)}, {right, double(box.y1)},
                      {right, double(box.y0)}});
        const double ye = ellipseY(right);
        polygons.polygon({{right, ye}, {std::trunc(a * (ye + box.y1)) + right, double(box.y0)},
                      {double(box.x0), double(box.y0)}});
    }
    fill(currentNormalColour);
}

std::unique_ptr<Gauge> makeAggBarTacho(std::int16_t screen, std::int16_t typeCode) noexcept
{
    // Null when memory runs out, so the caller has to test the result.
    return std::unique_ptr<Gauge>(new (std::nothrow) AggBarTacho(screen, typeCode));
}

}   // namespace vzve9
