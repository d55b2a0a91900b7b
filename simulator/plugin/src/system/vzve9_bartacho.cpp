/*
 * Turns setup records into the zone, label and flash settings of a rev-counter bar, and each new
 * value into what a drawing pass shows. setValue decides on the unclamped value whether the bar
 * flashes. shownValue then runs once per dynamic pass, clamps that value, advances the flash cycle
 * and picks the three current colours, so it changes state and is no plain getter.
 */
#include "system/vzve9_bartacho.h"

#include "system/vzve9_gaugepayload.h"

#include "storage_ids.h"

#include <cmath>
#include <cstdio>

namespace vzve9 {

namespace {

// Reals that are no finite number are refused; the field keeps its value. True when taken.
bool takeReal(double& field, const void* payload) noexcept
{
    const double value = payload::f64(payload);
    if (!std::isfinite(value))
        return false;
    field = value;
    return true;
}

}   // namespace

int BarTachoBase::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    // A record the font takes ends here, so an identifier it claims never reaches the cases below.
    if (labelFont.setRecord(recordId, payload))
        return 0;
    switch (recordId) {
    case VID_FORMAT:
        format.init(static_cast<const char*>(payload));
        hasFormat = 1;
        break;
    case VID_GRTCL_LABEL_FREQ:
        labelInterval = payload::i16(payload);
        break;
    case VID_TEXT_COLOUR:
        labelColour = payload::colour(payload);
        break;
    case VID_DIVISOR:
        labelDivisor = static_cast<std::int32_t>(payload::u32(payload));
        break;
    case VID_BOOL:
        highZoneOn = payload::u8(payload);
        break;
    case VID_LIMITER_START:
        // A flash level of -1 marks one not given yet, so the first finite limiter start supplies
        // it. With 7000 here and 7500 from VID_FLASH_ALL_START, the level ends at 7500 in either
        // order.
        if (takeReal(highThreshold, payload) && flashLevel == -1.0)
            flashLevel = highThreshold;
        break;
    case VID_WARNING_COLOUR:
        highColour = payload::colour(payload);
        break;
    case VID_LOWER_LIMIT_END:
        takeReal(lowThreshold, payload);
        break;
    case VID_SCREEN_COLOUR:
        lowColour = payload::colour(payload);
        break;
    case VID_LOWER_LIMIT_ACTIVE:
        lowZoneOn = payload::u8(payload);
        break;
    case VID_FLASH_BELOW_LOWER:
        flashAtLow = payload::u8(payload);
        break;
    case VID_FLASH_ABOVE_UPPER:
        flashAtHigh = payload::u8(payload);
        break;
    case VID_FLASH_ALL:
        flashAtLevel = payload::u8(payload);
        break;
    case VID_DURATION:
        takeReal(flashPeriod, payload);
        break;
    case VID_FLASH_ALL_START:
        takeReal(flashLevel, payload);
        break;
    case VID_SQUARE_TACHO:
        flatStyle = payload::u8(payload);
        break;
    case VID_SMOOTH:
        slantedStyle = payload::u8(payload);
        break;
    default:
        return Bar::setRecord(recordId, payload);
    }
    return 0;
}

void BarTachoBase::setValue(double value, std::uint32_t, std::uint16_t) noexcept
{
    // Every comparison with a NaN is false, so it is replaced before the limits are tested. The
    // low limit and the flash level count as reached when equal, the high limit only when
    // exceeded.
    const double v = std::isnan(value) ? lowest : value;
    flashing = (flashAtLow && v <= lowThreshold) || (flashAtHigh && v > highThreshold)
                       || (flashAtLevel && v >= flashLevel)
                   ? 1
                   : 0;
    currentValue = v;
    hasValue = 1;
}

double BarTachoBase::shownValue(std::uint32_t now) noexcept
{
    if (currentValue > highest)
        currentValue = highest;
    double shown = currentValue;
    if (flashing) {
        const double d = static_cast<double>(now - flashStart);
        // With a period of 500 the true value shows up to 500 ms, the substitute from 501 to 1000,
        // and the next pass after that restarts the cycle.
        if (d > flashPeriod && d > 2.0 * flashPeriod) {
            flashStart = now;
        } else if (d > flashPeriod) {
            if ((flashAtLevel && currentValue >= flashLevel) || (flashAtLow && lowThreshold >= currentValue))
                shown = lowest;
            else if (flashAtHigh)
                shown = highThreshold;
        }
        // In the substitute phase shown is usually below the level, so the colours stay as the
        // previous pass left them.
        if (flashAtLevel && shown >= flashLevel) {
            currentLowColour = highColour;
            currentNormalColour = highColour;
            currentHighColour = highColour;
        }
    } else {
        currentLowColour = lowColour;
        currentNormalColour = barColour;
        currentHighColour = highColour;
    }
    return shown;
}

void BarTachoBase::labelText(char* text, double scaleValue) const noexcept
{
    // A divisor of 0 means no scaling; with 1000, a scale value of 6500 is labelled as 6.5.
    const double value = labelDivisor != 0 ? scaleValue / labelDivisor : scaleValue;
    if (hasFormat)
        format.formatNumber(text, value);
    else
        std::snprintf(text, ValueFormat::TextBytes, "%f", value);
}

}   // namespace vzve9
