/*
 * Paints fixed text, pushed text and coloured warning panels whose colours follow an input value.
 * Setup records fill the fields first, and loaded then derives the text gauge's anchor from them.
 * After that setValue picks the colour: the text gauge and the warning repaint at once on layer 0,
 * while the ECU text just keeps its state for the next drawDynamic. A repainted warning covers the
 * texts lying on it, so it reports its area through the gauge list and the text gauges anchored
 * there draw themselves again. Flashing is driven by tick and needs both the flash setting and an
 * active alarm.
 */
#include "system/vzve9_textgauges.h"

#include "base/vzve9_colour.h"
#include "base/vzve9_picture.h"
#include "channels/vzve9_channelcolour.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_gaugepayload.h"
#include "system/vzve9_screenmgr.h"

#include "storage_ids.h"

#include <new>

namespace vzve9 {

namespace {

// The input id that carries the colour value; the text kinds ignore values arriving under other
// ids.
constexpr std::uint16_t ColourRid = 2;

// The records of the colour input both text kinds read; false for any other id.
bool colourRecord(ColourInput& colour, std::uint8_t& flash, std::uint16_t id, const void* payload) noexcept
{
    switch (id) {
    case VID_TEXT_COLOUR:
        colour.normalColour = payload::colour(payload);
        // The current colour follows too, so the text has its set colour before any value arrives.
        colour.currentColour = colour.normalColour;
        return true;
    case VID_WARNING_COLOUR:
        colour.alarmColour = payload::colour(payload);
        return true;
    case VID_BOOL:
        colour.colourCode = payload::u8(payload);
        return true;
    case VID_FLASH_ALL:
        flash = payload::u8(payload);
        return true;
    default:
        return false;
    }
}

}   // namespace

// lastValue starts at 0, so a first value of 0 changes nothing and the normal colour stays. Going
// from 3 to 5 reports a change although both select the alarm colour.
bool ColourInput::take(double value) noexcept
{
    if (value == lastValue)
        return false;
    // This branch leaves the alarm flag alone, so a colour code does not start the flashing.
    if (colourCode) {
        currentColour = colourOfChannelValue(value).value_or(rgb565_to_rgb(colourWord(value)));
    } else if (value == 0) {
        currentColour = normalColour;
        alarm = 0;
    } else {
        currentColour = alarmColour;
        alarm = 1;
    }
    lastValue = value;
    return true;
}

// The qualified name is needed because the member hides the function of the same name.
TextGauge::TextGauge(std::int16_t screen, std::int16_t typeCode) noexcept
    : Gauge(screen, typeCode), backgroundColour(vzve9::backgroundColour())
{
}

int TextGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    // The font gets the record first, then the colour input; what neither takes is matched below.
    // Unknown ids are ignored and still return 0.
    if (font.setRecord(recordId, payload) || colourRecord(colour, flash, recordId, payload))
        return 0;
    switch (recordId) {
    case VID_VARSTR:
        payload::copyText(text, sizeof text, payload);
        break;
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    default:
        break;
    }
    return 0;
}

void TextGauge::drawStatic() noexcept
{
    TextPen pen;
    pen.begin(font);
    pen.draw(text, 0, x, y, colour.currentColour);
    staticDrawn = 1;
}

void TextGauge::redraw() noexcept
{
    // Called from outside the static pass, so the layer has to be chosen here; it stays selected
    // afterwards.
    lcd_select_layer(0);
    drawStatic();
}

void TextGauge::setValue(double value, std::uint32_t, std::uint16_t rid) noexcept
{
    // The id is tested first, so values of other inputs never reach the colour state.
    if (rid == ColourRid && colour.take(value))
        redraw();
}

void TextGauge::tick(std::uint32_t now) noexcept
{
    if (!flash || !colour.alarm)
        return;
    // Unsigned subtraction stays right when the millisecond counter wraps. Up to 500 ms the colour
    // is left as it is, from 501 to 1000 the text is painted in the background colour, and after
    // that it returns.
    const std::uint32_t d = now - blinkBase;
    if (d <= 500)
        return;
    if (d <= 1000) {
        // Repaints on the change alone, not on every tick of the dark half.
        if (colour.currentColour != backgroundColour) {
            colour.currentColour = backgroundColour;
            redraw();
        }
        return;
    }
    if (colour.currentColour != colour.alarmColour) {
        colour.currentColour = colour.alarmColour;
        redraw();
    }
    // Aligned to the whole second, so gauges blink in step: at now = 5200 the base becomes 5000
    // and the next dark half begins at 5501.
    blinkBase = now / 1000 * 1000;
}

void TextGauge::regionRedrawn(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) noexcept
{
    // Strict comparisons: a text whose left edge or anchor lies on the border of the region is not
    // repainted.
    if (left < x && x < right && top < anchor && anchor < bottom)
        redraw();
}

void TextGauge::loaded() noexcept
{
    // The anchor is the middle of the text line: y = 100 with a line height of 20 gives 110. It
    // depends on the position and the font, so it must be worked out after their records.
    anchor = static_cast<std::int16_t>(y + font.lineHeight() / 2);
}

ECUTextGauge::ECUTextGauge(std::int16_t screen, std::int16_t typeCode) noexcept
    : Gauge(screen, typeCode), backgroundColour(vzve9::backgroundColour())
{
}

int ECUTextGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (font.setRecord(recordId, payload) || colourRecord(colour, flash, recordId, payload))
        return 0;
    switch (recordId) {
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    case VID_BK_COLOUR:
        backgroundColour = payload::colour(payload);
        break;
    case VID_JUSTIFY:
        alignment = payload::u8(payload);
        break;
    default:
        break;
    }
    return 0;
}

void ECUTextGauge::setData(const void* data, std::uint32_t) noexcept
{
    // A picture channel wired here by the setup passes no text.
    if (asPicture(data))
        return;
    // Until a first text has arrived drawDynamic draws nothing.
    hasText = 1;
    payload::copyText(text, sizeof text, data);
}

void ECUTextGauge::setValue(double value, std::uint32_t, std::uint16_t rid) noexcept
{
    // No repaint is needed, as the next drawDynamic picks up the new colour.
    if (rid == ColourRid)
        colour.take(value);
}

void ECUTextGauge::tick(std::uint32_t now) noexcept
{
    // Same rhythm as the text gauge, but the dark half is a flag instead of a colour: this text is
    // drawn anew each frame, so leaving it out hides it.
    if (!flash || !colour.alarm || now - blinkBase <= 500)
        return;
    if (now - blinkBase <= 1000) {
        dark = 1;
    } else {
        colour.currentColour = colour.alarmColour;
        dark = 0;
        blinkBase = now / 1000 * 1000;
    }
}

void ECUTextGauge::drawDynamic() noexcept
{
    // The alarm is tested along with the dark flag, so a text caught in its dark half reappears as
    // soon as the alarm ends.
    if (!hasText || (flash && colour.alarm && dark))
        return;
    TextPen pen;
    pen.begin(font);
    pen.draw(text, alignment, x, y, colour.currentColour);
    staticDrawn = 1;
}

int WarningGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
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
        borderColour = payload::colour(payload);
        break;
    case VID_BK_COLOUR:
        offColour = payload::colour(payload);
        // The panel shows the off colour until a value arrives.
        currentFill = offColour;
        break;
    case VID_FILL_COLOUR:
        onColour = payload::colour(payload);
        break;
    case VID_BOOL:
        colourCode = payload::u8(payload);
        break;
    case VID_BORDERLESS:
        borderFollowsFill = payload::u8(payload);
        break;
    case VID_RADIUS:
        cornerRadius = payload::u16(payload);
        break;
    default:
        break;
    }
    return 0;
}

void WarningGauge::drawStatic() noexcept
{
    // Overwrites the border colour from the setup, which is not kept elsewhere.
    if (borderFollowsFill)
        borderColour = currentFill;
    if (cornerRadius != 0)
        lcd_draw_round_rect(x, y, x + width, y + height, cornerRadius, borderColour, 1, currentFill);
    else
        lcd_draw_rect(x, y, x + width, y + height, borderColour, 1, currentFill);
    staticDrawn = 1;
}

void WarningGauge::setValue(double value, std::uint32_t, std::uint16_t) noexcept
{
    // A colour code is the 24-bit colour itself, not an RGB565 word.
    const std::uint32_t fill = colourCode
        ? colourOfChannelValue(value).value_or(static_cast<std::uint32_t>(truncateSaturating<std::int64_t>(value)) & 0xFFFFFFu)
        : (value == 0 ? offColour : onColour);
    // The first value always paints. Later a colour code repaints on any change, an on/off input
    // just when it crosses zero: 3 to 5 does nothing, 5 to 0 repaints.
    const bool repaint = !hasValue || (colourCode ? value != lastValue : (value != 0) != (lastValue != 0));
    if (repaint) {
        // Must be set before drawStatic, which paints with it.
        currentFill = fill;
        lcd_select_layer(0);
        drawStatic();
        // Texts anchored inside repaint over the new fill.
        ScreenMgr* screens = ScreenMgr::loading();
        // The manager reported by loading comes first, the firmware's own second; with neither,
        // the texts are not notified.
        if (!screens)
            screens = firmwareScreenMgr();
        // The region is drawn in from the panel's edges. With x = 10 and width = 100 it spans 11
        // to 108, and the strict test in TextGauge accepts texts starting at 12 to 107.
        if (screens)
            screens->gaugeList().regionRedrawn(static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y + 1),
                                               static_cast<std::int16_t>(x + width - 2),
                                               static_cast<std::int16_t>(y + height - 2));
    }
    // Stored after the comparison above, which needs the previous value.
    lastValue = value;
    hasValue = 1;
}

std::unique_ptr<Gauge> makeTextGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    // Null when the allocation fails, as with the two makers below.
    return std::unique_ptr<Gauge>(new (std::nothrow) TextGauge(screen, typeCode));
}

std::unique_ptr<Gauge> makeECUTextGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return std::unique_ptr<Gauge>(new (std::nothrow) ECUTextGauge(screen, typeCode));
}

std::unique_ptr<Gauge> makeWarningGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return std::unique_ptr<Gauge>(new (std::nothrow) WarningGauge(screen, typeCode));
}

}   // namespace vzve9
