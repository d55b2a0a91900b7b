// The format setting of a gauge that shows a number (VID_FORMAT): a number format text, a
// channel placeholder ("@name", "@units") or empty for a plain decimal number. The parse is
// made on first use and dropped whenever the text changes.
#pragma once

#include "gauges/setup_numberformat.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <string>

class Channel;
class Setup;
class SetupCheckModel;
class SetupItem;
class ValueInterface;

namespace kelm::units {
class UnitsModel;
}

class FormatText
{
public:
    explicit FormatText(const Setup* setup);

    const kelm::String& text() const { return m_text; }
    const NumberFormat& numberFormat() const;

    bool isChannelPlaceholder() const;
    bool isTimeFormat() const;
    bool formatsValue() const;
    kelm::String sampleText() const;

    // A time format takes the value as seconds and shows its packed time record.
    kelm::String format(double value) const;
    // "ERR" unless the format is a time format.
    kelm::String formatTime(std::uint64_t packed) const;

    // False for the current text. "@" texts are taken unparsed; a text that does not parse
    // throws kelm::PropertyError and changes nothing.
    bool setText(const kelm::String& text);
    // Takes the item's VID_FORMAT.
    void load(SetupItem& item);
    void check(SetupCheckModel& report, const kelm::RCPtr<SetupItem>& location) const;

    // The editor's preview of a placeholder for the channel (which must exist).
    kelm::String placeholderText(const Channel& channel) const;
    // The export's resolution of a placeholder from the channel's stored item.
    kelm::String placeholderText(SetupItem& item, const kelm::units::UnitsModel& units) const;
    // The same from a bare stored item, for stores no setup model holds.
    kelm::String placeholderText(OB5_Item item, const kelm::units::UnitsModel& units) const;

    // The packed time record of a number of seconds; a negative number packs its magnitude
    // with the negative bit of the hours byte set.
    static std::uint64_t packSeconds(double seconds);

private:
    // One rule for both readings: the channel's name, or its units, else its sensor's
    // (sensorUnits replaces the text when the channel has a sensor).
    template <class SensorUnits>
    kelm::String resolvePlaceholder(ValueInterface& item, const kelm::units::UnitsModel& units,
                                    SensorUnits sensorUnits) const;

    const Setup* m_setup;
    kelm::String m_text;
    mutable std::unique_ptr<NumberFormat> m_parsed;
};

// The text of a value in a setup's value format, as the simulated values and the value gauge
// preview it; an empty format means "#".
struct ValueFormat
{
    static kelm::String format(double value, const kelm::String& text, const Setup* setup = nullptr);
    // Installs the formatter of the simulated values' notification texts.
    static void installSimulatedValueFormatter();
};
