#include "system/vzve9_roundtacho.h"

#include "base/vzve9_numbers.h"
#include "lcd/vzve9_aafill.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_bargauges.h"
#include "system/vzve9_gaugepayload.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace vzve9 {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2 * Pi;
// The dial's scale runs over 270 degrees from the lower right, clockwise.
constexpr double ScaleStart = 7 * Pi / 4;
constexpr double ScaleSweep = 3 * Pi / 2;
constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 480;
// A line needle up to this half-width, a triangle beyond.
constexpr int LineNeedleWidth = 2;
constexpr int HubMargin = 3;
constexpr int NeedleShortening = 10;
// More than a disc of the largest needle width needs (about 1150).
constexpr double MaxHubPoints = 4096;

int toPixel(double v) noexcept
{
    return truncateSaturating<int>(v);
}

std::int16_t toVertex(double v) noexcept
{
    return truncateSaturating<std::int16_t>(v);
}

// Within [0, 2 pi), for an angle a few turns off at most.
double normalised(double angle) noexcept
{
    while (angle >= TwoPi)
        angle -= TwoPi;
    while (angle < 0)
        angle += TwoPi;
    return angle;
}

template <typename T>
std::unique_ptr<Gauge> make(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return std::unique_ptr<Gauge>(new (std::nothrow) T(screen, typeCode));
}

}   // namespace

// ---- the dial

int RoundTacho::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (labelFont.setRecord(recordId, payload))
        return 0;
    switch (recordId) {
    case VID_MIN:
        takeScaleLowest(payload::f64(payload), step, lowest, highest);
        break;
    case VID_MAX:
        takeScaleHighest(payload::f64(payload), step, lowest, highest);
        break;
    case VID_FORMAT:
        format.parse(static_cast<const char*>(payload));
        break;
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    case VID_LINE_COLOUR:
        rimColour = payload::colour(payload);
        break;
    case VID_BK_COLOUR:
        dialColour = payload::colour(payload);
        break;
    case VID_FILL_COLOUR:
        needleColour = payload::colour(payload);
        break;
    case VID_GRATICULE_SIZE: {
        const double value = payload::f64(payload);
        if (value > 0 && std::isfinite(value))
            step = value;
        break;
    }
    case VID_GRTCL_LABEL_FREQ: {
        // The labels run i = 0, L, 2L, ...: an interval that does not move forwards is ignored.
        const std::int16_t value = payload::i16(payload);
        if (value > 0)
            labelInterval = value;
        break;
    }
    case VID_TEXT_COLOUR:
        labelColour = payload::colour(payload);
        break;
    case VID_SIZE: {
        std::int16_t value = payload::i16(payload);
        if (y + value > ScreenHeight)
            value = static_cast<std::int16_t>(ScreenHeight - y);
        else if (x + value > ScreenWidth)
            value = static_cast<std::int16_t>(ScreenWidth - x);
        diameter = value;
        break;
    }
    case VID_DIVISOR:
        labelDivisor = static_cast<std::int32_t>(payload::u32(payload));
        break;
    default:
        break;
    }
    return 0;
}

void RoundTacho::setValue(double value, std::uint32_t, std::uint16_t) noexcept
{
    currentValue = std::isnan(value) ? lowest : std::max(std::min(value, highest), lowest);
    hasValue = 1;
}

double RoundTacho::stepCount() const noexcept
{
    const double h = (highest - lowest) / step;
    return std::isfinite(h) && h > 0 && h <= MaxTicks ? h : 0.0;
}

void RoundTacho::tickLine(double angle) const noexcept
{
    const double px = x + diameter * 0.5;
    const double py = y + diameter * 0.5;
    const double inner = diameter * 9.0 / 20.0;
    const double outer = (diameter - 2) * 0.5;
    lcd_draw_line(toPixel(px - inner * std::sin(angle)), toPixel(py + inner * std::cos(angle)),
                  toPixel(px - outer * std::sin(angle)), toPixel(py + outer * std::cos(angle)), rimColour);
}

void RoundTacho::drawStatic() noexcept
{
    const int d = diameter;
    const int r = d / 2;
    needleHalfWidth = d / 30;
    pivotX = x + r;
    pivotY = y + r;
    if (d > 0) {
        lcd_fill_circle(pivotX, pivotY, r - 1, dialColour);
        lcd_draw_circle(x + d / 2, y + d / 2, d / 2, rimColour, 0);
        const double h = stepCount();
        if (h > 0) {
            for (int i = 0; i <= h; ++i)
                tickLine(i * ScaleSweep / h + ScaleStart);
            TextPen pen;
            pen.begin(labelFont);
            const int lineHeight = labelFont.lineHeight();
            const double px = x + d * 0.5;
            const double py = y + d * 0.5;
            for (int i = 0; i <= h; i += labelInterval) {
                const double angle = i * ScaleSweep / h + ScaleStart;
                tickLine(angle);
                const double scaleValue = i * step + lowest;
                char text[ValueFormat::TextBytes] = {};
                format.formatNumber(text, labelDivisor != 0 ? scaleValue / labelDivisor : scaleValue);
                pen.draw(text, 0, toPixel(px - std::sin(angle) * d * 2 / 5 - 4),
                         toPixel(py + std::cos(angle) * d * 2 / 5 - lineHeight / 2), labelColour);
            }
        }
        lcd_fill_circle(x + d / 2, y + d / 2, needleHalfWidth + HubMargin, needleColour);
    }
    staticDrawn = 1;
    hasValue = 0;
}

double RoundTacho::needleAngle(double value) const noexcept
{
    const double v = std::min(highest, std::trunc(value / step + 0.5) * step);
    return (std::max(v, lowest) - lowest) * ScaleSweep / (highest - lowest) + ScaleStart;
}

void RoundTacho::drawDynamic() noexcept
{
    if (!hasValue || diameter <= 0)
        return;
    const double angle = needleAngle(currentValue);
    if (!std::isfinite(angle))
        return;
    const int m = diameter / 2 - NeedleShortening;
    const int b = needleHalfWidth;
    if (b <= LineNeedleWidth) {
        lcd_draw_line(pivotX, pivotY, toPixel(pivotX - m * std::sin(angle)), toPixel(pivotY + m * std::cos(angle)),
                      needleColour);
        return;
    }
    const double back = normalised(angle + Pi);
    const double tip = normalised(angle + Pi / 2);
    const double side = normalised(angle);
    const int cx = x + diameter / 2;
    const int cy = y + diameter / 2;
    const LcdVertex corners[3] = {
        {toVertex(std::cos(back) * b + pivotX), toVertex(std::sin(back) * b + pivotY)},
        {toVertex(std::cos(tip) * m + cx), toVertex(std::sin(tip) * m + cy)},
        {toVertex(std::cos(side) * b + pivotX), toVertex(std::sin(side) * b + pivotY)},
    };
    lcd_draw_polygon(3, corners, needleColour, 1, needleColour, 0);
}

// ---- the needle over a picture

int RTachoBMP::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case VID_MIN:
        lowest = payload::f64(payload);
        break;
    case VID_MAX:
        highest = payload::f64(payload);
        break;
    case VID_SIZEX:
        width = payload::i16(payload);
        break;
    case VID_SIZEY:
        height = payload::i16(payload);
        break;
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    case VID_LINE_COLOUR:
        needleColour = payload::colour(payload);
        break;
    case VID_GRATICULE_SIZE: {
        const double value = payload::f64(payload);
        if (value > 0 && std::isfinite(value))
            step = value;
        break;
    }
    case VID_SIZE:
        needleLength = payload::i16(payload);
        break;
    case VID_DRAW_CENTRE:
        hub = payload::u8(payload);
        break;
    case VID_RT_X_CENTRE:
        pivotOffsetX = payload::i16(payload);
        break;
    case VID_RT_Y_CENTRE:
        pivotOffsetY = payload::i16(payload);
        break;
    case VID_RT_CENTRE_OFFSET:
        needleStart = payload::i16(payload);
        break;
    case VID_RT_START_ANGLE:
        startAngle = payload::i16(payload);
        break;
    case VID_RT_END_ANGLE:
        endAngle = payload::i16(payload);
        break;
    case VID_NEEDLE_WIDTH:
        needleWidth = payload::i16(payload);
        break;
    default:
        break;
    }
    return 0;
}

void RTachoBMP::setValue(double value, std::uint32_t, std::uint16_t) noexcept
{
    currentValue = value;
    hasValue = 1;
}

void RTachoBMP::setData(const void* data, std::uint32_t) noexcept
{
    if (const Picture* given = asPicture(data))
        picture = given;
}

void RTachoBMP::drawStatic() noexcept
{
    if (picture)
        lcd_blit_picture(x, y, width, height, picture);
    if (lowest == highest)
        lowest += step;
    if (highest < lowest) {
        reversed = 1;
        std::swap(lowest, highest);
    }
    // A reversed scale starts at the end angle and runs backwards; the sweep is that of the
    // angles as the setup gives them.
    startRadians = (reversed ? endAngle : startAngle) * Degree;
    valueRange = highest - lowest;
    if (endAngle < startAngle)
        endAngle += 360;
    if (endAngle != startAngle)
        step = valueRange / (endAngle - startAngle);
    sweep = (endAngle - startAngle) * Degree;
    if (needleWidth == NeedleWidthFromPicture)
        needleWidth = width / 30;
    makeHub();
    staticDrawn = 1;
}

double RTachoBMP::needleAngle(double value) const noexcept
{
    const double v = std::min(highest, std::trunc(value / step + 0.5) * step);
    const double turn = (std::max(v, lowest) - lowest) * sweep / valueRange;
    return reversed ? startRadians - turn : startRadians + turn;
}

int RTachoBMP::hubPoints(double radius) noexcept
{
    const double n = std::round(TwoPi / (2 * std::acos(radius / (radius + 0.125))));
    // A radius of no size (or none at all) gives no polygon.
    return std::isfinite(n) && n >= 3 ? static_cast<int>(std::min(n, MaxHubPoints)) : 0;
}

void RTachoBMP::makeHub() noexcept
{
    m_hub.clear();
    if (needleWidth <= 1)
        return;
    const double radius = needleWidth + HubMargin;
    const int n = hubPoints(radius);
    try {
        m_hub.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        m_hub.clear();
        return;
    }
    const double cx = x + pivotOffsetX;
    const double cy = y + pivotOffsetY;
    for (int i = 0; i < n; ++i) {
        const double a = TwoPi * i / n;
        m_hub[static_cast<std::size_t>(i)] = {cx + radius * std::cos(a), cy + radius * std::sin(a)};
    }
}

void RTachoBMP::along(double angle, double r, double& px, double& py) const noexcept
{
    px = x + pivotOffsetX - r * std::sin(angle);
    py = y + pivotOffsetY + r * std::cos(angle);
}

void RTachoBMP::drawDynamic() noexcept
{
    if (!hasValue)
        return;
    const double angle = needleAngle(currentValue);
    if (!std::isfinite(angle))
        return;
    double baseX = 0, baseY = 0, tipX = 0, tipY = 0;
    along(angle, needleStart, baseX, baseY);
    along(angle, needleLength, tipX, tipY);
    const int w = needleWidth;
    if (w <= 1) {
        lcd_draw_line(toPixel(baseX), toPixel(baseY), toPixel(tipX), toPixel(tipY), needleColour);
        return;
    }
    AaFill fill(0, 0, ClipRight, ClipBottom);
    fill.polygon({{baseX + w * std::cos(angle + Pi), baseY + w * std::sin(angle + Pi)},
                  {tipX, tipY},
                  {baseX + w * std::cos(angle), baseY + w * std::sin(angle)}});
    fill.fill(needleColour);
    if (!hub || m_hub.empty())
        return;
    fill.polygon(m_hub.data(), m_hub.size());
    fill.fill(needleColour);
}

std::unique_ptr<Gauge> makeRoundTacho(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<RoundTacho>(screen, typeCode);
}

std::unique_ptr<Gauge> makeRTachoBMP(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<RTachoBMP>(screen, typeCode);
}

}   // namespace vzve9
