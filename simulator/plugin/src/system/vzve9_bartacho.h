// What the rev-counter bars share: the records of the label font and format, the colour zones
// and the flashing, the value handling and the dynamic colours.
#pragma once

#include "channels/vzve9_valueformat.h"
#include "system/vzve9_bargauges.h"
#include "text/vzve9_textfont.h"

#include <cstdint>
#include <limits>

namespace vzve9 {

class BarTachoBase : public Bar
{
public:
    using Bar::Bar;

    // The label font's records first, then the tacho's own, then the bar's.
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // Works out the flashing; the value is kept as given (a NaN as the lowest value).
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;

    ValueFormat format;
    std::uint8_t hasFormat = 0;
    std::int16_t labelInterval = 1;
    std::uint32_t labelColour = 0xFFFFFF;
    TextFont labelFont;
    std::int32_t labelDivisor = 0;
    std::uint8_t highZoneOn = 0;
    // No high region and no low zone until a record gives their limit.
    double highThreshold = std::numeric_limits<double>::infinity();
    std::uint32_t highColour = 0;
    std::uint32_t flashStart = 0;
    double lowThreshold = -std::numeric_limits<double>::infinity();
    std::uint32_t lowColour = 0;
    std::uint8_t lowZoneOn = 0;
    std::uint8_t flashAtLow = 0;
    std::uint8_t flashAtHigh = 0;
    std::uint8_t flashing = 0;
    std::uint8_t flashAtLevel = 0;
    double flashPeriod = 500.0;
    double flashLevel = -1.0;
    std::uint8_t flatStyle = 0;
    std::uint8_t slantedStyle = 0;
    std::uint32_t currentLowColour = 0;
    std::uint32_t currentNormalColour = 0;
    std::uint32_t currentHighColour = 0;
    std::int32_t highZoneIndex = 101;
    std::int32_t lowZoneIndex = 0;

protected:
    // The first steps of every dynamic pass: the value held at the highest, the flash cycle at
    // this millisecond and the current colours. The value the pass shows.
    double shownValue(std::uint32_t now) noexcept;
    // The label of a scale value into text (ValueFormat::TextBytes).
    void labelText(char* text, double scaleValue) const noexcept;
};

}   // namespace vzve9
