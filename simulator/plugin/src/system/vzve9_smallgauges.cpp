/*
 * Builds the small screen gauges from setup records and draws them on an 800 by 480 display. Setup
 * records fill a gauge's fields through setRecord, pictures arrive through setData, and live
 * channel values arrive through setValue, which stores state and draws nothing. Drawing is split
 * in two: drawStatic paints what stays put and marks itself done in staticDrawn, while drawDynamic
 * paints what depends on the stored values. Record ids that a gauge does not know are ignored, and
 * setRecord returns 0 either way.
 */
#include "system/vzve9_smallgauges.h"

#include "base/vzve9_gradient.h"
#include "base/vzve9_numbers.h"
#include "base/vzve9_colour.h"
#include "lcd/vzve9_lcddraw.h"
#include "channels/vzve9_channelfactory.h"
#include "system/vzve9_eventmgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugepayload.h"
#include "system/vzve9_screenmgr.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vzve9 {

namespace {

// Record fields are 16-bit, so a setup can describe shapes far larger than the display. These two
// limits bound the drawing loops and the picture geometry.
constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 480;

// Uses the non-throwing new because the factories are noexcept: when memory runs out the result is
// an empty pointer, which the caller has to test for.
template <typename T>
std::unique_ptr<Gauge> make(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return std::unique_ptr<Gauge>(new (std::nothrow) T(screen, typeCode));
}

// Narrows a computed pixel offset to the 16-bit range that the marker fields hold.
int px(double value) noexcept
{
    return truncateSaturating<std::int16_t>(value);
}

// An axis end record: the end that moved, and whether the end now lies above the start. Equal
// ends are moved one apart, keeping the axis rising.
// An axis end that is no finite number would leave no mapping to pixels: it is refused.
void setAxisStart(double value, double& start, double& end, std::uint8_t& rising) noexcept
{
    if (!std::isfinite(value))
        return;
    // With the default axis of 0 to 100, a start of 100 gives 100 to 101, and a following end
    // record of 0 turns that into a falling axis from 100 to 0. The ends must differ because
    // XHairGauge::setValue divides by their distance.
    start = value;
    if (end == start)
        end = start + 1;
    rising = end > start ? 1 : 0;
}

// Mirror of setAxisStart. On a tie it moves the start instead, so the value just received is the
// one kept: start 100 and a new end of 100 give 99 to 100.
void setAxisEnd(double value, double& start, double& end, std::uint8_t& rising) noexcept
{
    if (!std::isfinite(value))
        return;
    end = value;
    if (end == start)
        start = end - 1;
    // Worked out again from both ends after either record, so start and end records may come in
    // either order.
    rising = end > start ? 1 : 0;
}

}   // namespace

// Stores one setup record. The id decides how many payload bytes are read and how, so a case must
// use the reader that matches its record's width.
int ShapeGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case VID_LINE_COLOUR:
        outlineColour = payload::colour(payload);
        break;
    case VID_FILL_COLOUR:
        fillColour = payload::colour(payload);
        break;
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    case VID_SIZEX:
        width = payload::i16(payload);
        break;
    case VID_SIZEY:
        height = payload::i16(payload);
        break;
    case VID_SHAPE:
        shape = payload::u8(payload);
        break;
    case VID_GRADIENT_FILL_ACTIVE:
        gradientOn = payload::u8(payload);
        break;
    case VID_GRADIENT_START_COLOUR_RGB:
        // The gradient colours arrive as raw 32-bit values and have red and blue exchanged here,
        // unlike the outline and fill colours, which go through payload::colour.
        gradientStart = rgb_swap_rb(payload::u32(payload));
        break;
    case VID_GRADIENT_END_COLOUR_RGB:
        gradientEnd = rgb_swap_rb(payload::u32(payload));
        break;
    case VID_DIRECTION:
        gradientDirection = payload::u8(payload);
        break;
    case VID_RADIUS:
        cornerRadius = payload::u16(payload);
        break;
    default:
        break;
    }
    return 0;
}

void ShapeGauge::drawStatic() noexcept
{
    switch (shape) {
    case Rectangle:
        // The plain fill goes down first. The gradient then covers only the inside, leaving the
        // one-pixel outline visible, and if a stop cannot be added the plain fill remains as the
        // result.
        lcd_draw_rect(x, y, x + width, y + height, outlineColour, 1, fillColour);
        if (gradientOn) {
            GradientTable gradient;
            gradient.setScheme(GradientTable::CustomStops);
            if (!gradient.addStop(gradientStart, 0.0) || !gradient.addStop(gradientEnd, 1.0))
                break;
            // One-pixel lines across the inside, each in its place's colour; the lines are cut
            // to the screen, which also bounds the work of a size from the setup.
            if (gradientDirection == 0) {
                // Colour positions are measured from the shape's own edge, not from the cut start,
                // so a shape partly off screen keeps its colours in place. With x 0 and width 20,
                // c runs from 1 to 18 and the position from 0 to 17/18. A width of 2 or less gives
                // no pass through the loop, so the division by width - 2 never meets zero.
                const int last = std::min(x + width - 2, ScreenWidth - 1);
                for (int c = std::max(x + 1, 0); c <= last; ++c)
                    lcd_line(c, y + 1, c, y + height - 2,
                             gradient.colourAt(double(c - x - 1) / double(width - 2)), 0);
            } else {
                // The same run turned by a quarter: one horizontal line per row, with the position
                // taken from y and height.
                const int last = std::min(y + height - 2, ScreenHeight - 1);
                for (int r = std::max(y + 1, 0); r <= last; ++r)
                    lcd_line(x + 1, r, x + width - 2, r,
                             gradient.colourAt(double(r - y - 1) / double(height - 2)), 0);
            }
        }
        break;
    case Ellipse:
        lcd_draw_ellipse(x + width / 2, y + height / 2, width / 2, height / 2, outlineColour, 0);
        break;
    case RoundedRectangle:
        lcd_draw_round_rect(x, y, x + width, y + height, cornerRadius, outlineColour, 1, fillColour);
        break;
    default:
        break;
    }
    // Set for an unknown shape too, which counts as drawn although nothing was painted.
    staticDrawn = 1;
}

int XHairGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case VID_LINE_COLOUR:
        markerColour = payload::colour(payload);
        break;
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    case VID_SIZEX:
        width = payload::i16(payload);
        break;
    case VID_SIZEY:
        height = payload::i16(payload);
        break;
    case VID_X_AXIS_START:
        setAxisStart(payload::f64(payload), xStart, xEnd, xRising);
        break;
    case VID_X_AXIS_OFFSET:
        // The payload is taken as the far end of the axis itself and is not added to the start.
        setAxisEnd(payload::f64(payload), xStart, xEnd, xRising);
        break;
    case VID_Y_AXIS_START:
        setAxisStart(payload::f64(payload), yStart, yEnd, yRising);
        break;
    case VID_Y_AXIS_OFFSET:
        setAxisEnd(payload::f64(payload), yStart, yEnd, yRising);
        break;
    case VID_SIZE:
        // Halving an unsigned 16-bit size gives at most 32767, which still fits the signed field.
        // An odd size loses its half: 11 becomes 5.
        halfSize = static_cast<std::int16_t>(payload::u16(payload) / 2);
        break;
    case VID_XHAIR_TYPE:
        // Larger numbers fall back to style 9, which is the default branch in drawDynamic.
        style = std::min(payload::u8(payload), LastStyle);
        break;
    case VID_LINE_WIDTH:
        lineWidth = std::clamp<std::uint8_t>(payload::u8(payload), 1, MaxLineWidth);
        break;
    default:
        break;
    }
    return 0;
}

void XHairGauge::setData(const void* data, std::uint32_t) noexcept
{
    // A null result keeps the picture set earlier.
    if (const Picture* given = asPicture(data))
        picture = given;
}

void XHairGauge::drawStatic() noexcept
{
    if (picture)
        lcd_blit_picture(x, y, width, height, picture);
    staticDrawn = 1;
}

// Turns an input value into a marker position; the rid tells which axis it belongs to, and other
// rids are ignored. Values outside the axis stick to the nearer edge of the gauge's box. A value
// equal to the last one is skipped once that axis has a position.
void XHairGauge::setValue(double value, std::uint32_t, std::uint16_t rid) noexcept
{
    if (rid == XRid) {
        if (hasX && value == lastX)
            return;
        int p;
        // On a rising axis of 0 to 100 over a box at x 0 with width 100, the value 25 lands on
        // pixel 25. On the falling axis 100 to 0 it lands on (100 - 25) * 100 / 100 = 75.
        if (xRising)
            p = value < xStart ? x : value > xEnd ? x + width : x + px((value - xStart) * width / (xEnd - xStart));
        else
            p = value < xEnd ? x + width : value <= xStart ? x + px((xStart - value) * width / (xStart - xEnd)) : x;
        if (p != markerX) {
            markerX = static_cast<std::int16_t>(p);
            hasX = 1;
        }
        lastX = value;
    } else if (rid == YRid) {
        if (hasY && value == lastY)
            return;
        int p;
        // Pixel rows grow downwards, so a rising axis has its start at the bottom edge. With y 0,
        // height 100 and an axis of 0 to 100, the value 25 lands on row 75; with the axis falling
        // from 100 to 0 it lands on row 25.
        if (yRising)
            p = value < yStart ? y + height : value <= yEnd ? y + px((yEnd - value) * height / (yEnd - yStart)) : y;
        else
            p = value < yEnd ? y : value > yStart ? y + height : y + px((value - yEnd) * height / (yStart - yEnd));
        if (p != markerY) {
            markerY = static_cast<std::int16_t>(p);
            hasY = 1;
        }
        lastY = value;
    }
}

void XHairGauge::drawDynamic() noexcept
{
    // A marker needs both coordinates, so nothing appears while only one of the two inputs has
    // delivered.
    if (!hasX || !hasY)
        return;
    // The arm length a reaches from the centre to the outer edge, and b, a third of it, marks
    // where the inner gaps begin. The line width w matters only to styles 2 and 6.
    const int mx = markerX, my = markerY, a = halfSize, b = a / 3, w = lineWidth;
    const std::uint32_t c = markerColour;
    const auto line = [c](int x0, int y0, int x1, int y1) { lcd_line(x0, y0, x1, y1, c, 0); };
    switch (style) {
    case 0:
        // A filled square made of 2a + 1 vertical lines; a half size of 5 gives 11.
        for (int i = mx - a; i <= mx + a; ++i)
            line(i, my - a, i, my + a);
        break;
    case 1:
        lcd_draw_ellipse(mx, my, a / 2, a / 2, c, 0);
        break;
    case 2:
        lcd_draw_ellipse(mx, my, w, w, c, 0);
        lcd_draw_ellipse(mx, my, a, a, c, 0);
        break;
    case 3:
        lcd_draw_ellipse(mx, my, a, a, c, 0);
        break;
    case 4:
        // Outline of a square.
        line(mx - a, my - a, mx + a, my - a);
        line(mx + a, my - a, mx + a, my + a);
        line(mx + a, my + a, mx - a, my + a);
        line(mx - a, my + a, mx - a, my - a);
        break;
    case 5:
        // Outline of a diamond, its corners on the two axes.
        line(mx, my - a, mx + a, my);
        line(mx + a, my, mx, my + a);
        line(mx, my + a, mx - a, my);
        line(mx - a, my, mx, my - a);
        break;
    case 6:
        // A cross whose horizontal arms stop w / 2 short of the centre.
        line(mx, my - a, mx, my + a);
        line(mx - a, my, mx - w / 2, my);
        line(mx + w / 2, my, mx + a, my);
        break;
    case 7:
        // A cross with an open centre: the four arms run from a inwards to b.
        line(mx, my - a, mx, my - b);
        line(mx, my + a, mx, my + b);
        line(mx - a, my, mx - b, my);
        line(mx + a, my, mx + b, my);
        break;
    case 8:
        // A diagonal cross.
        line(mx - a, my - a, mx + a, my + a);
        line(mx - a, my + a, mx + a, my - a);
        break;
    default:
        // Four corner brackets: the square of style 4 with the middle of its sides left out.
        line(mx + b, my + a, mx + a, my + a);
        line(mx + a, my + a, mx + a, my + b);
        line(mx + a, my - b, mx + a, my - a);
        line(mx + a, my - a, mx + b, my - a);
        line(mx - b, my - a, mx - a, my - a);
        line(mx - a, my - a, mx - a, my - b);
        line(mx - a, my + b, mx - a, my + a);
        line(mx - a, my + a, mx - b, my + a);
        break;
    }
}

int BitGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    case VID_SIZEX:
        cellWidth = payload::i16(payload);
        break;
    case VID_SIZEY:
        cellHeight = payload::i16(payload);
        break;
    case VID_SIZE:
        gap = payload::i16(payload);
        break;
    case VID_BK_COLOUR:
        offColour = payload::colour(payload);
        break;
    case VID_FILL_COLOUR:
        onColour = payload::colour(payload);
        break;
    case VID_COUNT: {
        // A negative count becomes 0. The table starts zeroed, so a cell whose mask record never
        // comes stays in the off colour. If the allocation fails, the count drops to 0 as well, so
        // later mask records are not written through a null pointer. A second count record
        // discards the masks read before it.
        const std::int16_t count = std::max<std::int16_t>(payload::i16(payload), 0);
        masks.reset(new (std::nothrow) std::uint32_t[count == 0 ? 1 : count]());
        cellCount = masks ? count : 0;
        masksRead = 0;
        break;
    }
    case VID_LONG_BITMASK:
        // Masks before the count, and beyond it, have no cell.
        if (masksRead < cellCount)
            masks[static_cast<std::size_t>(masksRead++)] = payload::u32(payload);
        break;
    case VID_DIRECTION:
        direction = payload::u8(payload);
        break;
    case VID_RADIUS:
        cornerRadius = payload::u16(payload);
        break;
    default:
        break;
    }
    return 0;
}

void BitGauge::setValue(double v, std::uint32_t, std::uint16_t) noexcept
{
    value = v;
    hasValue = 1;
}

void BitGauge::drawStatic() noexcept
{
    staticDrawn = 1;
    // The cells wait for the next setValue after a static pass; until then drawDynamic returns
    // early.
    hasValue = 0;
}

void BitGauge::drawDynamic() noexcept
{
    if (!hasValue || !masks)
        return;
    // The signed step keeps the bit pattern of negative values: -1 becomes all ones and lights
    // every cell with a nonzero mask.
    const auto v = static_cast<std::uint64_t>(truncateSaturating<std::int64_t>(value));
    // Directions 0 and 1 run to the right, 2 and 3 downwards; 1 and 3 reverse which mask a cell
    // takes, not where the cells are placed. With four cells in direction 1, the leftmost shows
    // mask 3. Other numbers act like 0.
    const bool reversed = direction == 1 || direction == 3;
    const bool downwards = direction == 2 || direction == 3;
    // The cells' extent across the run, and the step along it (a negative gap may run them
    // backwards or stack them).
    const long across0 = downwards ? x : y, across1 = across0 + (downwards ? cellWidth : cellHeight);
    const long acrossLimit = downwards ? ScreenWidth : ScreenHeight;
    const long runLimit = downwards ? ScreenHeight : ScreenWidth;
    const long length = downwards ? cellHeight : cellWidth;
    const long stride = long{gap} + length;
    if (std::max(across0, across1) < 0 || std::min(across0, across1) > acrossLimit)
        return;
    long cx = x, cy = y;
    for (int i = 0; i < cellCount; ++i) {
        // Cells past the screen's edge show nothing; once the run has left the screen in the
        // way it goes, no later cell comes back, which ends the work of a large count.
        const long at = downwards ? cy : cx;
        // A negative cell size puts the far edge before the near one, so both are sorted before
        // the screen test. With x 790, width 10 and gap 2 the second cell starts at 802, past the
        // 800 limit, and the loop ends there.
        const long low = std::min(at, at + length), high = std::max(at, at + length);
        if ((low > runLimit && stride >= 0) || (high < 0 && stride <= 0))
            break;
        if (low > runLimit || high < 0) {
            (downwards ? cy : cx) += stride;
            continue;
        }
        const std::uint32_t mask = masks[static_cast<std::size_t>(reversed ? cellCount - 1 - i : i)];
        // One shared bit is enough: the value 5 lights a cell with mask 4 or 6, but not one with
        // mask 2.
        const std::uint32_t colour = (v & mask) != 0 ? onColour : offColour;
        const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
        if (cornerRadius != 0)
            lcd_draw_round_rect(x0, y0, x0 + cellWidth, y0 + cellHeight, cornerRadius, colour, 1, colour);
        else
            lcd_draw_rect(x0, y0, x0 + cellWidth, y0 + cellHeight, colour, 1, colour);
        (downwards ? cy : cx) += stride;
    }
}

int BitmapGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    // Only the geometry records carry a 16-bit payload; others may be a single byte.
    if (recordId < 1020 || recordId > 1023)
        return 0;
    // Read as unsigned, so a negative coordinate shows up as a large number and fails the range
    // checks below. A refused record leaves the field as it was; the limit itself, such as a width
    // of 800, is accepted.
    const std::uint16_t value = payload::u16(payload);
    switch (recordId) {
    case VID_SIZEX:
        if (value > ScreenWidth)
            return 0;
        width = static_cast<std::int16_t>(value);
        break;
    case VID_SIZEY:
        if (value > ScreenHeight)
            return 0;
        height = static_cast<std::int16_t>(value);
        break;
    case VID_POSX:
        if (value > ScreenWidth)
            return 0;
        x = static_cast<std::int16_t>(value);
        break;
    case VID_POSY:
        if (value > ScreenHeight)
            return 0;
        y = static_cast<std::int16_t>(value);
        break;
    default:
        return 0;
    }
    // A picture over the whole screen paints all of layer 0: no clear before the static pass.
    if (x == 0 && y == 0 && width == ScreenWidth && height == ScreenHeight) {
        // The manager that is loading a screen takes precedence; the firmware's own is used only
        // when no load is under way. This is reached after any accepted record, so the four may
        // come in any order.
        ScreenMgr* screens = ScreenMgr::loading();
        if (!screens)
            screens = firmwareScreenMgr();
        if (screens)
            screens->clearStatic = 0;
    }
    return 0;
}

void BitmapGauge::setData(const void* data, std::uint32_t pictureTag) noexcept
{
    const Picture* given = asPicture(data);
    if (!given)
        return;
    // Picture and tag change together, since the tag decides which pass paints the picture. A null
    // result leaves both untouched.
    picture = given;
    tag = pictureTag;
}

void BitmapGauge::drawStatic() noexcept
{
    if (picture && tag == FixedPicture)
        lcd_blit_picture(x, y, width, height, picture);
    staticDrawn = 1;
}

void BitmapGauge::drawDynamic() noexcept
{
    if (picture && tag == RunTimePicture)
        lcd_blit_picture(x, y, width, height, picture);
}

int EventGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId == VID_KEY_ID)
        keyId = payload::u8(payload);
    return 0;
}

void EventGauge::setValue(double value, std::uint32_t, std::uint16_t) noexcept
{
    // The first value has no predecessor and counts as an edge when it is nonzero. The sequence 0,
    // 1, 2, 0, 3 raises twice, at 1 and at 3.
    const bool rising = hasValue ? (lastValue == 0 && value != 0) : value != 0;
    hasValue = 1;
    lastValue = value;
    if (rising)
        raise();
}

void EventGauge::raise() noexcept
{
    // Counted before the key test, so edges are recorded even without a key or an events channel.
    ++raised;
    if (keyId == NoKey)
        return;
    // The cast gives null when there is no events channel or it is of another type; the edge is
    // then counted but not queued.
    if (auto* events = dynamic_cast<EventMgr*>(eventsChannel()))
        events->queueEvent(keyId, EventMgr::TriggerPress);
}

std::unique_ptr<Gauge> makeShapeGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<ShapeGauge>(screen, typeCode);
}

std::unique_ptr<Gauge> makeXHairGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<XHairGauge>(screen, typeCode);
}

std::unique_ptr<Gauge> makeBitGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<BitGauge>(screen, typeCode);
}

std::unique_ptr<Gauge> makeBitmapGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<BitmapGauge>(screen, typeCode);
}

std::unique_ptr<Gauge> makeHiddenGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<HiddenGauge>(screen, typeCode);
}

std::unique_ptr<Gauge> makeEventGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return make<EventGauge>(screen, typeCode);
}

}   // namespace vzve9
