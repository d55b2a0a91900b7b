/*
 * Holds the GPS preset as two tables and turns them into transmit messages and signals on a port.
 * addGpsPresets() drives the rest: it checks all names first, then opens one undo scope and
 * creates each message followed by its signals. The tables are tied together by index, so the
 * order of the messages matters to the signals and to the generated names.
 */
#include "transmit/can_gpspresets.h"

#include "channels/setup_channel.h"
#include "document/setup_channelfilterflags.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"

namespace {

// Signals refer to these rows by index, so reordering them moves signals to another message.
// 0x200A0000 is the extended mark 0x20000000 plus the identifier 0xA0000.
constexpr GpsPresetMessage Messages[] = {
    {"GPSi Position Tx", 0x200A0000},
    {"GPSi Orientation Tx", 0x200A0001},
    {"GPSi Date Time Tx", 0x200A0002},
};

// Byte 4 of the date-and-time message carries nothing.
constexpr GpsPresetSignal Signals[] = {
    {0, "GPSi_Latitude", 34, 0, 1.0, 0.0, "angle:deg"},
    {0, "GPSi_Longitude", 34, 4, 1.0, 0.0, "angle:deg"},
    {1, "GPSi_Speed", 6, 0, 0.01, 0.0, "speed:mph"},
    {1, "GPSi_Altitude", 8, 2, 1.0, 0.0, "distance:ft"},
    {1, "GPSi_Course", 6, 4, 0.01, 0.0, "angle:deg"},
    {1, "GPSi_SatelliteCount", 11, 6, 1.0, 0.0, nullptr},
    {2, "GPSi_Valid", 11, 0, 1.0, 0.0, nullptr},
    {2, "GPSi_YearUTC", 11, 1, 1.0, 2000.0, nullptr},
    {2, "GPSi_MonthUTC", 11, 2, 1.0, 0.0, nullptr},
    {2, "GPSi_DayUTC", 11, 3, 1.0, 0.0, "time:day"},
    {2, "GPSi_HoursUTC", 11, 5, 1.0, 0.0, "time:hours"},
    {2, "GPSi_MinutesUTC", 11, 6, 1.0, 0.0, "time:min"},
    {2, "GPSi_SecondsUTC", 11, 7, 1.0, 0.0, "time:s"},
};

} // namespace

std::span<const GpsPresetMessage> gpsPresetMessages()
{
    return Messages;
}

std::span<const GpsPresetSignal> gpsPresetSignals()
{
    return Signals;
}

std::vector<std::string> gpsPresetMessageNames(int port)
{
    std::vector<std::string> names;
    // Ports count from 0 but names from 1: port 0 gives "GPSi Position Tx1".
    for (const GpsPresetMessage& message : Messages)
        names.push_back(message.name + std::to_string(port + 1));
    return names;
}

std::string firstClashingGpsPresetName(int port, const std::function<bool(const std::string&)>& exists)
{
    // Without a check function no name counts as existing, and the result is empty.
    for (const std::string& name : gpsPresetMessageNames(port))
        if (exists && exists(name))
            return name;
    return std::string();
}

kelm::String gpsPresetClashText(const std::string& name)
{
    return kelm::translate(L"\"%0\" already exists").arg(kelm::String::fromUtf8(name));
}

CanTransmitMsg addGpsPresetMessage(SetupModel& setup, int port, const std::string& name, std::uint32_t identifier)
{
    const CanTransmitMsg message = createCanTransmitMessage(setup, CanTransmitMsg(), port);
    setCanTransmitMessageName(message, kelm::String::fromUtf8(name));
    setCanTransmitMessageRate(message, GpsPresetRateCode);
    setCanTransmitMessageId(message, identifier);
    setCanTransmitMessageDlc(message, GpsPresetDlc);
    return message;
}

kelm::RCPtr<SetupItem> addGpsPresetSignal(SetupModel& setup, const CanTransmitMsg& message, const GpsPresetSignal& preset)
{
    const kelm::GuardedPtr<Channel> source =
        setup.findChannelByName(kelm::String::fromUtf8(preset.source), ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    // The lookup comes before the creation, so a missing channel leaves no half-filled signal in
    // the message.
    if (!source)
        return nullptr;
    const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
    setCanTransmitSignalSource(signal, source);
    setCanTransmitSignalType(signal, preset.type);
    setCanTransmitSignalPosition(signal, preset.position);
    setCanTransmitSignalMultiplier(signal, preset.scalar);
    setCanTransmitSignalOffset(signal, preset.offset);
    // A null unit leaves the signal with whatever units its creation and the earlier setters gave
    // it.
    if (preset.units != nullptr)
        setCanTransmitSignalUnits(signal, kelm::units::UnitID(kelm::String::fromUtf8(preset.units)));
    return signal.item();
}

GpsPresetResult addGpsPresets(SetupModel& setup, int port, const kelm::String& portName,
                              const std::function<bool(const std::string&)>& exists)
{
    GpsPresetResult result;
    // Checked before the undo scope opens, so a refusal leaves neither a partial preset nor an
    // undo step.
    result.clash = firstClashingGpsPresetName(port, exists);
    if (!result.clash.empty())
        return result;
    const std::vector<std::string> names = gpsPresetMessageNames(port);
    // The scope lasts until the function returns and so covers every message and signal made
    // below.
    const kelm::SetupUndoScope scope(setup, kelm::translate(L"Add GPSi to CAN transmit on %0").arg(portName));
    for (std::size_t m = 0; m < names.size(); ++m) {
        // names was built from Messages in the same order, so index m pairs a name with its own
        // identifier.
        const CanTransmitMsg message = addGpsPresetMessage(setup, port, names[m], Messages[m].identifier);
        result.messages.push_back(message);
        // The three messages get up to 2, 4 and 7 signals. The returned item is ignored on purpose
        // of the loop's rule: a source the setup lacks is skipped, and its message stays with the
        // signals that could be made.
        for (const GpsPresetSignal& preset : Signals)
            if (preset.message == static_cast<int>(m))
                addGpsPresetSignal(setup, message, preset);
    }
    return result;
}
