// The three transmit messages that send the internal GPS receiver's channels (position,
// orientation, date and time) on a CAN port, with their signals preset, as tables and as the
// command that adds them to a port in one undo step. Window-free: the page supplies the name
// check over its rows and shows the warning.
#pragma once

#include "can/setup_cantransmit.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class SetupItem;
class SetupModel;

struct GpsPresetMessage
{
    const char* name;           // the port number follows it
    std::uint32_t identifier;   // the stored form: bit 29 marks it extended
};

struct GpsPresetSignal
{
    int message;   // index into gpsPresetMessages()
    const char* source;
    std::uint16_t type;
    std::uint16_t position;
    double scalar;
    double offset;
    const char* units;   // the text form of a unit identifier; null for none
};

inline constexpr std::uint8_t GpsPresetRateCode = 8;   // "2Hz"
inline constexpr unsigned GpsPresetDlc = 8;

std::span<const GpsPresetMessage> gpsPresetMessages();
std::span<const GpsPresetSignal> gpsPresetSignals();

// The three names on the port (index from 0): each table name followed by port + 1.
std::vector<std::string> gpsPresetMessageNames(int port);
// The first of those names, in table order, that exists says; empty when none does.
std::string firstClashingGpsPresetName(int port, const std::function<bool(const std::string&)>& exists);

// One preset message on the port: created without reference, then name, rate 8, identifier
// and DLC 8, each through its setter.
CanTransmitMsg addGpsPresetMessage(SetupModel& setup, int port, const std::string& name, std::uint32_t identifier);
// One preset signal appended to the message; none, and nothing made, when the setup has no
// numeric channel of that name.
kelm::RCPtr<SetupItem> addGpsPresetSignal(SetupModel& setup, const CanTransmitMsg& message, const GpsPresetSignal& preset);

struct GpsPresetResult
{
    // The name that already exists on the port; nothing was made then.
    std::string clash;
    std::vector<CanTransmitMsg> messages;
};

// The whole preset on the port: refused with the clashing name, else every message and its
// signals in one undo step "Add GPSi to CAN transmit on %0" with portName.
GpsPresetResult addGpsPresets(SetupModel& setup, int port, const kelm::String& portName,
                              const std::function<bool(const std::string&)>& exists);

// The warning text of a clash: the name in double quotes, then " already exists".
kelm::String gpsPresetClashText(const std::string& name);
