/*
 * Shows a value as a row of lamps that light one after another as it passes evenly spaced
 * thresholds. setRecord takes the settings, the static pass paints the lamps in their off colour,
 * and the dynamic pass paints the lit ones over them. Round lamps are drawn through two bit masks,
 * an outline and an inside, which the static pass makes when they are missing and both passes
 * share.
 */
#include "system/vzve9_limitergauge.h"

#include "lcd/vzve9_lcddraw.h"
#include "system/vzve9_gaugepayload.h"

#include "storage_ids.h"

#include <new>

namespace vzve9 {

namespace {

// Lamps whose cell starts past the screen's last column are not drawn; this also bounds the
// work of a lamp count from the setup.
constexpr int LastColumn = 800;

// The mask is a square of pitch by pitch bits, the leftmost pixel in the highest bit. With pitch
// 16, x 3 and y 1 give bit 19, which is 0x10 in byte 2. Points outside the square are dropped.
void setBit(std::vector<std::uint8_t>& mask, int pitch, int x, int y) noexcept
{
    if (x < 0 || y < 0 || x >= pitch || y >= pitch)
        return;
    const std::size_t bit = std::size_t(y) * std::size_t(pitch) + std::size_t(x);
    mask[bit / 8] = static_cast<std::uint8_t>(mask[bit / 8] | (0x80u >> (bit % 8)));
}

// Has no range check, unlike setBit, so x and y must lie inside the square.
bool bitSet(const std::vector<std::uint8_t>& mask, int pitch, int x, int y) noexcept
{
    const std::size_t bit = std::size_t(y) * std::size_t(pitch) + std::size_t(x);
    return (mask[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

}   // namespace

int LimiterGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    case VID_SIZE:
        lampSize = payload::u16(payload);
        // Masks of another size are made again when next needed.
        ringMask.clear();
        fillMask.clear();
        break;
    case VID_COUNT:
        lampCount = payload::i16(payload);
        break;
    case VID_LIMITER_START:
        start = payload::f64(payload);
        break;
    case VID_LIMITER_OFFSET:
        offset = payload::f64(payload);
        break;
    case VID_LINE_COLOUR:
        outlineColour = payload::colour(payload);
        break;
    case VID_BK_COLOUR:
        offColour = payload::colour(payload);
        break;
    case VID_FILL_COLOUR:
        onColour = payload::colour(payload);
        break;
    case VID_BOOL:
        roundLamps = payload::u8(payload);
        break;
    default:
        break;
    }
    return 0;
}

// False leaves no masks for the size, and the passes then draw no round lamps.
bool LimiterGauge::makeMasks() noexcept
{
    const int s = lampSize;
    // A lamp wider than the screen shows nothing round, and its masks would take a quarter of
    // the size squared in bytes.
    if (s < 1 || s > MaxLampSize)
        return false;
    // Rounded up to whole groups of 16 pixels: a size of 20 gives a pitch of 32 and 128 bytes for
    // each mask.
    const int pitch = (s + 15) / 16 * 16;
    try {
        ringMask.assign(std::size_t(pitch) * std::size_t(pitch) / 8, 0);
        fillMask.assign(ringMask.size(), 0);
    } catch (...) {
        // Both are emptied, so a failure on the second cannot leave one usable mask beside a
        // missing one.
        ringMask.clear();
        fillMask.clear();
        return false;
    }
    maskRowLength = static_cast<std::int16_t>(pitch);
    // The midpoint circle of the layer's own circle drawing.
    const int radius = s / 2 - RingInset, cx = s / 2, cy = s / 2;
    if (radius >= 0) {
        // error holds px² + py² - radius², kept up by additions alone, and px steps in when the
        // next column is nearer the circle. Radius 3 visits (3,0), (3,1) and (2,2); the eight
        // mirrored points complete the ring.
        int px = radius, py = 0, error = 0, change = 1 - 2 * radius;
        while (px >= py) {
            const int points[8][2] = {{cx + px, cy + py}, {cx - px, cy + py}, {cx + px, cy - py}, {cx - px, cy - py},
                                      {cx + py, cy + px}, {cx - py, cy + px}, {cx + py, cy - px}, {cx - py, cy - px}};
            for (const auto& p : points)
                setBit(ringMask, pitch, p[0], p[1]);
            error += 2 * py + 1;
            ++py;
            if (2 * error + change > 0) {
                --px;
                error += change;
                change += 2;
            }
        }
    }
    // Each row's inside: between the first set bit and the next set bit not beside it.
    for (int row = 0; row < s && row < pitch; ++row) {
        // With ring bits at columns 3, 4, 9 and 10, first is 3 and second is 9, so columns 4 to 8
        // are filled. A row with a single run, such as the top of the ring, has no second and gets
        // no fill.
        int first = -1, previous = -1, second = -1;
        for (int col = 0; col < pitch; ++col) {
            if (!bitSet(ringMask, pitch, col, row))
                continue;
            if (first < 0) {
                first = previous = col;
            } else if (col == previous + 1) {
                previous = col;
            } else {
                second = col;
                break;
            }
        }
        if (first >= 0 && second >= 0)
            for (int col = first + 1; col < second; ++col)
                setBit(fillMask, pitch, col, row);
    }
    return true;
}

// Draws nothing itself; the flag lets the next dynamic pass paint.
void LimiterGauge::setValue(double value, std::uint32_t, std::uint16_t) noexcept
{
    currentValue = value;
    changed = 1;
}

void LimiterGauge::drawStatic() noexcept
{
    if (roundLamps) {
        if (hasMasks() || makeMasks()) {
            // The column test ends the loop at the first lamp past the edge, however large the
            // count is.
            for (int i = 0; i < lampCount && lampX(i) <= LastColumn; ++i) {
                if (!staticDrawn)
                    lcd_draw_mask(lampX(i), y - RingInset, 0, outlineColour, maskRowLength, lampSize, ringMask.data(), 0);
                lcd_draw_mask(lampX(i), y - RingInset, 0, offColour, maskRowLength, lampSize, fillMask.data(), 0);
            }
        }
    } else {
        for (int i = 0; i < lampCount && lampX(i) <= LastColumn; ++i)
            lcd_draw_rect(lampX(i), y, lampX(i) + lampSize, y + lampSize, outlineColour, 1, offColour);
    }
    // From here drawDynamic paints nothing until changed is set again, as setValue does.
    changed = 0;
    staticDrawn = 1;
}

void LimiterGauge::drawDynamic() noexcept
{
    if (!changed)
        return;
    double threshold = start;
    // Lamp i lights once the value reaches start + i * offset. With start 5000, offset 500 and
    // value 6100 the thresholds 5000, 5500 and 6000 are met, so three lamps light and 6500 ends
    // the loop.
    for (int i = 0; i < lampCount && threshold <= currentValue && lampX(i) <= LastColumn; ++i, threshold += offset) {
        if (roundLamps) {
            // Masks are not made in this pass; without them there is nothing to draw through.
            if (!hasMasks())
                break;
            if (!staticDrawn)
                lcd_draw_mask(lampX(i), y - RingInset, 0, outlineColour, maskRowLength, lampSize, ringMask.data(), 0);
            lcd_draw_mask(lampX(i), y - RingInset, 0, onColour, maskRowLength, lampSize, fillMask.data(), 0);
        } else {
            lcd_draw_rect(lampX(i), y, lampX(i) + lampSize, y + lampSize, outlineColour, 1, onColour);
        }
    }
}

// The nothrow form turns a failed allocation into a null result; a throw here would end the
// program, as the function is noexcept.
std::unique_ptr<Gauge> makeLimiterGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return std::unique_ptr<Gauge>(new (std::nothrow) LimiterGauge(screen, typeCode));
}

}   // namespace vzve9
