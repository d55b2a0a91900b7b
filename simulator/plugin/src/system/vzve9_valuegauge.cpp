/*
 * Turns channel input into one text and draws it in one colour. Setup records fill in the format,
 * font, position and colours; after that setValue, setTime and setData leave their result in text
 * and set hasText. drawDynamic only reads this state and draws nothing until hasText is set. tick
 * runs the blinking and the frame-rate figure, which both measure time from blinkBase.
 */
#include "system/vzve9_valuegauge.h"

#include "base/vzve9_colour.h"
#include "base/vzve9_picture.h"
#include "channels/vzve9_channelcolour.h"
#include "system/vzve9_gaugepayload.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_firmware.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vzve9 {

// The qualified name is needed: inside the class, backgroundColour alone means the member, not the
// function.
ValueGauge::ValueGauge(std::int16_t screen, std::int16_t typeCode) noexcept
    : Gauge(screen, typeCode), backgroundColour(vzve9::backgroundColour())
{
}

bool ValueGauge::showsLabel() const noexcept
{
    // LabelNumber is left out because its text is the figure that tick computes.
    return format.labelType != ValueFormat::NoLabel && format.kind != ValueFormat::LabelNumber;
}

void ValueGauge::formatLabel() noexcept
{
    format.formatNumber(text, 0.0);
    hasText = 1;
}

int ValueGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    // The font sees each record first; a nonzero answer means it took the record, and the switch
    // is skipped.
    if (font.setRecord(recordId, payload))
        return 0;
    switch (recordId) {
    case VID_FORMAT:
        format.parse(static_cast<const char*>(payload));
        if (showsLabel())
            formatLabel();
        break;
    case VID_POSX:
        x = payload::i16(payload);
        break;
    case VID_POSY:
        y = payload::i16(payload);
        break;
    case VID_BK_COLOUR:
        backgroundColour = payload::colour(payload);
        break;
    case VID_TEXT_COLOUR:
        normalColour = payload::colour(payload);
        // The drawn colour follows at once, so the text has its normal colour before any colour
        // input or threshold acts.
        currentColour = normalColour;
        break;
    case VID_LIMITER_START:
        threshold = payload::f64(payload);
        thresholdSet = 1;
        break;
    case VID_WARNING_COLOUR:
        alarmColour = payload::colour(payload);
        break;
    case VID_JUSTIFY:
        alignment = payload::u8(payload);
        break;
    case VID_BOOL:
        colourCodeInput = payload::u8(payload);
        break;
    case VID_FLASH_ALL:
        flash = payload::u8(payload);
        break;
    default:
        break;
    }
    return 0;
}

void ValueGauge::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (rid == ColourRid) {
        // Repeated input changes nothing. Since lastColourInput starts at 0, a first input of 0
        // also ends here and leaves the colour set by the records.
        if (value == lastColourInput)
            return;
        if (colourCodeInput) {
            // In this mode the value itself gives the colour: a channel colour if it maps to one,
            // otherwise it is read as an RGB565 word. The alarm state is not touched.
            currentColour = colourOfChannelValue(value).value_or(rgb565_to_rgb(colourWord(value)));
        } else if (value == 0) {
            currentColour = normalColour;
            alarm = 0;
        } else {
            currentColour = alarmColour;
            alarm = 1;
        }
        lastColourInput = value;
        return;
    }
    if (format.kind == ValueFormat::Time) {
        // NaN becomes 0 and the size is capped, so hours is at most 24 and still fits its byte
        // with the sign flag added. As an example, 3725.678 splits into 1 h, 2 min, 5 s, 67
        // hundredths and millisecond digit 8.
        const double d = std::isnan(value) ? 0.0 : std::min(MaxSeconds, std::fabs(value));
        const int hours = static_cast<int>(d / 3600);
        const int minutes = static_cast<int>((d - hours * 3600.0) / 60);
        const int seconds = static_cast<int>(d - hours * 3600.0 - minutes * 60.0);
        const double f = d - hours * 3600.0 - minutes * 60.0 - seconds;
        const int hundredths = std::clamp(static_cast<int>(f * 100 + 0.05), 0, 99);
        const int thousandths = std::clamp(static_cast<int>((f - hundredths / 100.0) * 1000 + 0.5), 0, 9);
        ClockTime parts;
        parts.minutes = static_cast<std::uint8_t>(minutes);
        // A negative time is marked by adding 128 to the hours: -3725.678 gives 129.
        parts.hours = static_cast<std::uint8_t>(hours + (value < 0 ? 128 : 0));
        parts.hundredths = static_cast<std::uint8_t>(hundredths);
        parts.seconds = static_cast<std::uint8_t>(seconds);
        parts.millisecondDigit = static_cast<std::uint8_t>(thousandths);
        setTime(&parts, time, rid);
        return;
    }
    format.formatNumber(text, value);
    if (thresholdSet) {
        // Sides by "at or above": a value that is no number lies below, so it cannot keep an
        // alarm on or hide the next crossing.
        const bool above = value >= threshold;
        const bool wasAbove = lastValue >= threshold;
        // Only a crossing changes colour and alarm. With threshold 100, the values 90, 105, 110,
        // 95 raise the alarm at 105, leave it at 110 and clear it at 95. The hasText test lets a
        // first value count as a crossing even when the initial lastValue of 0 is already at or
        // above the threshold.
        if ((!hasText || !wasAbove) && above) {
            currentColour = alarmColour;
            alarm = 1;
        }
        if (wasAbove && !above) {
            currentColour = normalColour;
            alarm = 0;
        }
    }
    hasText = 1;
    lastValue = value;
}

void ValueGauge::setData(const void* data, std::uint32_t) noexcept
{
    // A picture channel wired here by the setup passes no text.
    if (asPicture(data))
        return;
    // A text channel's text may be longer than the field: it is cut.
    payload::copyText(text, sizeof text, data);
    hasText = 1;
}

void ValueGauge::setTime(const ClockTime* time, std::uint32_t, std::uint16_t) noexcept
{
    if (!time)
        return;
    // An unchanged time is not formatted again. hasText is part of the test so that a first time
    // equal to the initial lastTime still produces text.
    if (hasText && time->hours == lastTime.hours && time->minutes == lastTime.minutes
        && time->seconds == lastTime.seconds && time->hundredths == lastTime.hundredths
        && time->millisecondDigit == lastTime.millisecondDigit)
        return;
    // Formatting gets its own copy, so lastTime keeps the time as received for the next
    // comparison.
    ClockTime shown = *time;
    format.formatTime(text, shown);
    hasText = 1;
    lastTime = *time;
}

void ValueGauge::tick(std::uint32_t now) noexcept
{
    // Dark from 501 to 1000 ms after blinkBase, then lit again. The unsigned difference stays
    // right when the clock wraps.
    if (flash && alarm && now - blinkBase > 500) {
        if (now - blinkBase <= 1000) {
            dark = 1;
        } else {
            currentColour = alarmColour;
            dark = 0;
            // The base is rounded down to a whole second: lit at 3016, it becomes 3000, so the
            // next dark phase starts after 3500.
            blinkBase = now / 1000 * 1000;
        }
    }
    if (format.kind == ValueFormat::LabelNumber && now - blinkBase > 1000) {
        const ScreenMgr* screens = firmwareScreenMgr();
        const std::uint32_t presented = screens ? screens->framesPresented : 0;
        // Frames since the last figure, scaled to one second by the time really elapsed: 60 frames
        // in 1010 ms give about 59.4. The divisor is above 1000 here, so it cannot be zero.
        const double figure = double(presented - frameCount) * 1000.0 / double(now - blinkBase);
        format.formatNumber(text, figure);
        lastValue = figure;
        hasText = 1;
        frameCount = presented;
        blinkBase = now;
    }
}

void ValueGauge::loaded() noexcept
{
    if (showsLabel())
        formatLabel();
}

void ValueGauge::drawDynamic() noexcept
{
    // dark counts only while flash and alarm are both set, so a value left in it after an alarm
    // does not hide the text.
    if (!hasText || (flash && alarm && dark))
        return;
    TextPen pen;
    pen.begin(font);
    pen.draw(text, alignment, x, y, currentColour);
}

std::unique_ptr<Gauge> makeValueGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    // Gives a null pointer when memory runs out.
    return std::unique_ptr<Gauge>(new (std::nothrow) ValueGauge(screen, typeCode));
}

}   // namespace vzve9
