/*
 * Holds the format text of a gauge and turns values, times and channel placeholders into display
 * text with it. The text and its cached parse change together: setText and load replace or drop
 * the parse, and numberFormat makes it again when asked. setText refuses text that does not parse,
 * but load takes whatever is stored, so the formatting and check paths have to cope with invalid
 * text. Seconds travel to a time format as a packed record inside a double. ValueFormat does the
 * same job for a single call, without a cache.
 */
#include "gauges/setup_formattext.h"

#include "channels/setup_channel.h"
#include "channels/setup_simulatedvalueseams.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_checkmodel.h"
#include "document/setup_node.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "text/kelm_numbertext.h"
#include "units/kelm_units.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr std::uint16_t SensorReference = 65;
const kelm::String PlaceholderMark(L"@");
const kelm::String NamePlaceholder(L"@name");
const kelm::String UnitsPlaceholder(L"@units");

// A channel whose setup is not a SetupModel has no model to word its units, so the unit's own text
// is shown.
kelm::String unitsOfChannel(const Channel& channel)
{
    const auto* model = dynamic_cast<const SetupModel*>(channel.setup());
    return model != nullptr ? model->unitsText(channel.units()) : channel.units().toString();
}

} // namespace

FormatText::FormatText(const Setup* setup) : m_setup(setup) {}

// The parse is cached from a const method through a mutable member. The returned reference ends
// with the next setText or load that changes the text.
const NumberFormat& FormatText::numberFormat() const
{
    if (!m_parsed)
        m_parsed = std::make_unique<NumberFormat>(m_text.toUtf8().c_str(), m_setup);
    return *m_parsed;
}

bool FormatText::isChannelPlaceholder() const
{
    return m_text.startsWith(PlaceholderMark);
}

bool FormatText::isTimeFormat() const
{
    return numberFormat().kind() == NumberFormat::Time;
}

// The placeholder test comes first, so an "@" text is accepted without being parsed as a number
// format.
bool FormatText::formatsValue() const
{
    return isChannelPlaceholder() || numberFormat().isValid();
}

kelm::String FormatText::sampleText() const
{
    return kelm::String::fromUtf8(numberFormat().sampleText());
}

// For example 3661.257 s becomes 3661257 ms, which splits into 3661 whole seconds and a fraction
// of 257. The record then holds hour 1, minute 1, second 1, 25 hundredths and the millisecond
// digit 7.
std::uint64_t FormatText::packSeconds(double seconds)
{
    const bool negative = seconds < 0.0;
    // Milliseconds are rounded before the split, so 1.9996 s shows as 2 s. Beyond the range
    // of the record's day byte the value saturates instead of overflowing.
    double total = kelm::roundHalfAwayFromZero(std::fabs(seconds) * 1000.0);
    // The negated test also catches NaN, for which each comparison is false. It must become zero
    // before the cast to an integer, which is undefined for NaN.
    if (!(total >= 0.0))
        total = 0.0;
    // The limit lies below 2^53, so the double still holds whole milliseconds exactly and the cast
    // cannot overflow.
    total = std::min(total, 9.0e15);
    const auto milliseconds = static_cast<std::uint64_t>(total);
    const std::uint64_t wholeSeconds = milliseconds / 1000;
    const std::uint64_t fraction = milliseconds % 1000;

    // Hours wrap at 24 and the days go to their own byte: 90000 s is stored as day 1, hour 1.
    std::uint64_t hours = (wholeSeconds / 3600) % 24;
    if (negative)
        hours |= NumberFormat::NegativeTimeBit;
    const auto put = [](std::uint64_t byte, int index) { return (byte & 0xFF) << (8 * index); };
    return put((wholeSeconds / 60) % 60, NumberFormat::RecordMinutes) | put(hours, NumberFormat::RecordHours) |
           put((fraction / 10) % 100, NumberFormat::RecordHundredths) |
           put(wholeSeconds % 60, NumberFormat::RecordSeconds) |
           put(std::min<std::uint64_t>(wholeSeconds / 86400, 0xFF), NumberFormat::RecordDay) |
           put(fraction % 10, NumberFormat::RecordMillisecond);
}

kelm::String FormatText::format(double value) const
{
    // A time text that failed after its time letters previews the value itself, as any
    // text that does not parse.
    if (!isTimeFormat() || !numberFormat().isValid())
        return numberFormat().format(value);
    return formatTime(packSeconds(value));
}

kelm::String FormatText::formatTime(std::uint64_t packed) const
{
    if (!isTimeFormat())
        return kelm::translate(L"ERR");
    // The record's bits pass unchanged through the double parameter. A numeric conversion would
    // scramble the bytes, and the double has no meaning as a number.
    return numberFormat().format(std::bit_cast<double>(packed));
}

bool FormatText::setText(const kelm::String& text)
{
    if (text == m_text)
        return false;
    if (text.startsWith(PlaceholderMark)) {
        m_parsed.reset();
        m_text = text;
        return true;
    }
    // Parsed into a local first, so the members still hold the old text and parse when the
    // exception leaves.
    auto parsed = std::make_unique<NumberFormat>(text.toUtf8().c_str(), m_setup);
    if (!parsed->isValid())
        throw kelm::PropertyError(kelm::translate(L"Invalid Format String\n\n%0").arg(parsed->errorText()));
    m_parsed = std::move(parsed);
    m_text = text;
    return true;
}

void FormatText::load(SetupItem& item)
{
    const kelm::String stored = item.getString(VID_FORMAT);
    if (stored == m_text)
        return;
    m_parsed.reset();
    // Taken without validation: a bad stored format must not stop the load, and check reports it
    // later.
    m_text = stored;
}

void FormatText::check(SetupCheckModel& report, const kelm::RCPtr<SetupItem>& location) const
{
    if (m_text.empty() || isChannelPlaceholder() || numberFormat().isValid())
        return;
    // The parser may fail without giving a reason, so the other branch supplies a general message.
    const kelm::String& error = numberFormat().errorText();
    if (!error.empty())
        report.addError(kelm::translate(L"Format Text: ") + error, location);
    else
        report.addError(kelm::translate(L"Invalid format text"), location);
}

kelm::String FormatText::placeholderText(const Channel& channel) const
{
    if (m_text == NamePlaceholder)
        return channel.name();
    if (m_text == UnitsPlaceholder) {
        // Units come from the unified channel when there is one, whereas the name above is the
        // given channel's own.
        const kelm::GuardedPtr<UnifiedChannel> unified = channel.unifiedChannel();
        const Channel* shown = unified.get() != nullptr ? static_cast<const Channel*>(unified.get()) : &channel;
        return unitsOfChannel(*shown);
    }
    return kelm::String(L"!FORMAT");
}

// The two callers reach a sensor in different ways, so the lookup is passed in. It runs only when
// the item's own units are empty, and it leaves the text alone when there is no sensor. Another
// "@" text, such as "@foo", gives the visible marker "!FORMAT".
template <class SensorUnits>
kelm::String FormatText::resolvePlaceholder(ValueInterface& item, const kelm::units::UnitsModel& units,
                                            SensorUnits sensorUnits) const
{
    if (m_text == NamePlaceholder)
        return item.getString(VID_NAME);
    if (m_text != UnitsPlaceholder)
        return kelm::String(L"!FORMAT");
    kelm::String unitText = item.getString(VID_UNITS);
    if (kelm::units::UnitID(unitText).isEmpty())
        sensorUnits(unitText);
    return units.symbolOf(kelm::units::UnitID(unitText));
}

kelm::String FormatText::placeholderText(SetupItem& item, const kelm::units::UnitsModel& units) const
{
    return resolvePlaceholder(item, units, [&item](kelm::String& unitText) {
        if (const kelm::RCPtr<SetupItem> sensor = item.getReference(SensorReference))
            unitText = sensor->getString(VID_INPUT_UNITS);
    });
}

kelm::String FormatText::placeholderText(OB5_Item item, const kelm::units::UnitsModel& units) const
{
    StorageItemValues values(item);
    return resolvePlaceholder(values, units, [item](kelm::String& unitText) {
        // A sensor item that exists but is detached counts as no sensor, so its units are not
        // read.
        const OB5_Item sensor = item != nullptr ? OB5_getReference(item, SensorReference) : nullptr;
        if (sensor == nullptr || OB5_isItemDetached(sensor))
            return;
        StorageItemValues sensorValues(sensor);
        unitText = sensorValues.getString(VID_INPUT_UNITS);
    });
}

// Parses anew on each call and does not ask whether the text is valid; NumberFormat decides what
// an invalid one shows.
kelm::String ValueFormat::format(double value, const kelm::String& text, const Setup* setup)
{
    const std::string utf8 = text.empty() ? std::string("#") : text.toUtf8();
    return NumberFormat(utf8.c_str(), setup).format(value);
}

void ValueFormat::installSimulatedValueFormatter()
{
    // The formatter captures nothing, so it stays usable however long it remains installed.
    setSimulatedValueFormatter([](double value, const kelm::String& text, const Setup* setup) {
        return format(value, text, setup).toUtf8();
    });
}
