/*
 * Builds the name groups for one display type and answers whether a channel name belongs to them.
 * The constructor fills the groups through addGroup, mostly from fixed lists and partly from
 * generated number series, and adds some names and groups by displayTypeId. A lookup asks the
 * groups in turn, and each applies its own case rule. For that a group holds its names twice, as
 * given and in upper case.
 */
#include "catalogue/setup_predefinedchannels.h"

#include "base/kelm_stringarg.h"
#include "catalogue/setup_displaydefinition.h"

#include <string_view>
#include <utility>

namespace {

// Byte by byte, ASCII letters only: the result must not depend on the user's locale.
std::string asciiUpper(const std::string& text)
{
    std::string upper = text;
    // Bytes outside a to z stay as they are, so a letter stored as several UTF-8 bytes still
    // compares by case.
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return upper;
}

// Both ends are included, and width pads with leading zeros: ("A", 0, 15, " Raw", 2) gives "A00
// Raw" to "A15 Raw". A last below first gives an empty list.
std::vector<std::string> numbered(const std::string& prefix, int first, int last, const std::string& suffix = {},
                                  int width = 1)
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) {
        std::string number = std::to_string(i);
        // The subtraction is unsigned, so a number longer than width must not reach it: "10" at
        // width 1 would wrap to a huge count of zeros.
        if (number.size() < static_cast<std::size_t>(width))
            number.insert(0, static_cast<std::size_t>(width) - number.size(), '0');
        names.push_back(prefix + number + suffix);
    }
    return names;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& names)
{
    to.insert(to.end(), names.begin(), names.end());
}

std::vector<std::string> analogueSpeedNames()
{
    std::vector<std::string> names;
    append(names, numbered("Analogue ", 1, 16, "", 2));
    append(names, numbered("Speed ", 1, 4));
    // "Speed raw 1" here and "Speed 1 Raw" from the next line are different names, and both are
    // reserved.
    append(names, numbered("Speed raw ", 1, 4));
    append(names, numbered("Speed ", 1, 4, " Raw"));
    append(names, numbered("A", 0, 7, " Raw"));
    names.emplace_back(std::string_view("Thermocouple Raw"));
    // Overlaps the series above only in meaning, not in text: "A7 Raw" and "A07 Raw" are both
    // listed, while 10 to 15 occur only in this series.
    append(names, numbered("A", 0, 15, " Raw", 2));
    // Five numbers with three suffixes give 15 names, from "A0 Calibrated Raw" to "A4 Min Raw".
    for (int i = 0; i <= 4; ++i) {
        for (const char* suffix : {" Calibrated Raw", " Max Raw", " Min Raw"})
            names.push_back(std::string("A").append(std::to_string(i)).append(suffix));
    }
    names.emplace_back(std::string_view("Analogue Tx Cal Mode Raw"));
    return names;
}

} // namespace

PredefinedChannelGroup::PredefinedChannelGroup(kelm::String name, kelm::String message)
    : m_name(std::move(name)), m_message(std::move(message))
{
}

bool PredefinedChannelGroup::contains(const std::string& name) const
{
    // The mode picks the set to search. In the upper-case set the query is converted too, so
    // "ON-BOARD TEMP" finds "On-board temp".
    if (m_caseSensitive)
        return m_names.count(name) != 0;
    return m_upperNames.count(asciiUpper(name)) != 0;
}

void PredefinedChannelGroup::setCaseInsensitive()
{
    // May be called before or after names are added, because addName fills the upper-case set in
    // either mode.
    m_caseSensitive = false;
    m_upperNames.clear();
    for (const std::string& name : m_names)
        m_upperNames.insert(asciiUpper(name));
}

void PredefinedChannelGroup::addNames(std::initializer_list<std::string> names)
{
    for (const std::string& name : names)
        addName(name);
}

void PredefinedChannelGroup::addNames(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        addName(name);
}

void PredefinedChannelGroup::addName(const std::string& name)
{
    // Both sets must change together, or contains would miss the name in one of the modes.
    // Duplicates are dropped by the sets, and names that differ only in case share one upper-case
    // entry.
    m_names.insert(name);
    m_upperNames.insert(asciiUpper(name));
}

PredefinedChannelGroup& PredefinedChannels::addGroup(const kelm::String& name, const kelm::String& message,
                                                     const std::vector<std::string>& names)
{
    // Each group lives in its own heap object, so the returned reference stays valid when m_groups
    // grows; the constructor relies on this. A name already in use is not looked up: a second call
    // with it makes a second group.
    auto group = std::make_unique<PredefinedChannelGroup>(name, message);
    group->addNames(names);
    m_groups.push_back(std::move(group));
    // The local pointer is empty after the move, so the group is reached through the vector.
    return *m_groups.back();
}

bool PredefinedChannels::contains(const std::string& name) const
{
    for (const auto& group : m_groups)
        if (group->contains(name))
            return true;
    return false;
}

PredefinedChannels::PredefinedChannels(const DisplayDefinition& definition)
{
    const std::uint16_t type = definition.displayTypeId;

    addGroup(kelm::translate(L"Co-driver"), kelm::translate(L"Co-driver outputs cannot be changed."),
             {"CalibFactor", "Time", "TimeLap", "TotalTripRaw", "IntTripRaw", "CDTripRaw", "TotalTrip",
              "IntervalTrip", "CountdownTrip", "RawFzTotalTrip", "RawFzIntTrip", "RawFzCDTrip", "TotalTripLap",
              "IntvlTripLap", "CountdownLap", "Stopwatch", "StopwatchLap", "FuelTotal", "FuelTotalLap",
              "FuelInterval", "FuelIntvlLap", "CDTimer"});

    addGroup(kelm::translate(L"Analogue/speed"), kelm::translate(L"Analogue / speed outputs cannot be changed."),
             analogueSpeedNames());

    // The reference is kept because the type-dependent names below go into this same group, some
    // of them after more groups have been added.
    PredefinedChannelGroup& other = addGroup(
        kelm::translate(L"Other"), kelm::translate(L"This output cannot be changed."),
        {"EVENT MGR", "Fuel1 Analogue", "Fuel2 Analogue", "Screen selector", "CAN 1 status", "CAN 2 status",
         "Radio MGR", "Radio Channel", "Radio Volume", "Radio Status", "Radio Zone", "Radio Transmit",
         "NEW SMS ALERT", "Reset Button Status", "Select Button Status", "Down Button Status", "Up Button Status",
         "TEXT MESSAGE SOURCE", "Current Page", "Reset Count", "Usage Time (hours)", "MENU CONTROL"});
    if (type == 4 || type == 15)
        other.addNames({"Battery Volts (PX86)", "Internal Temp. (PX86)", "Thermocouple (PX86)",
                        "Thermocouple Raw (PX86)"});
    if (type == 5)
        other.addNames({"Battery Volts (PX80)", "Internal Temp. (PX80)", "Thermocouple (PX80)",
                        "Thermocouple Raw (PX80)"});
    if (type == 9 || type == 14)
        other.addNames({"Light Lo Input", "Light Hi Input", "Indicator L Input", "Indicator R Input", "ABS Input",
                        "MIL Input", "DIG1 Input"});

    addGroup(kelm::translate(L"Logging"), kelm::translate(L"Logging outputs cannot be changed."),
             {"Log Status Raw", "Log Mem Total (kB)", "Log Mem Free (kB)", "Log Mem Percent Free", "Log Status",
              "Ethernet Status", "Log Mem Free", "Log Mem Total"});

    addGroup(kelm::translate(L"Lap Timing"), kelm::translate(L"Lap Timing outputs cannot be changed."),
             {"Last Lap Time", "Last Lap Num", "Fastest Lap Time", "Fastest Lap Num", "Current Lap Time",
              "Current Lap Num", "Last Lap Time Delta", "Fastest Lap Time Delta", "_LTM_DATA_COLLATOR_",
              "Predicted Lap Time", "Predicted Fastest Delta", "Predicted Last Delta", "Last Lap Average Speed",
              "Fastest Lap Average Speed"});

    // Type 8 extends the earlier group and gets two groups of its own, which stand between lap
    // timing and internal status in the order groups() returns.
    if (type == 8) {
        other.addNames({"Alarm LED Left", "Alarm LED Right"});
        addGroup(kelm::translate(L"Built-in"), kelm::translate(L"Built in outputs cannot be changed."),
                 {"Reset Button Hold", "Page Up Status", "Spare 1 Status", "Spare 2 Status",
                  "Night Mode Input Status", "Alarm Page Trigger", "On Change Trigger", "On Change Revert Trigger",
                  "Distance Trip km", "ODOMETER km", "Count Up Timer", "Count Down Timer",
                  "Battery Volts (Internal)", "Speed Input", "Distance Trip", "Odometer"});
        addGroup(kelm::translate(L"UBLOX"), kelm::translate(L"Built in outputs cannot be changed."),
                 {"GPSi_Status", "GPSi_Latitude", "GPSi_Longitude", "GPSi_Speed", "GPSi_Altitude", "GPSi_Course",
                  "GPSi_SatelliteCount", "GPSi_Valid", "GPSi_YearUTC", "GPSi_MonthUTC", "GPSi_DayUTC",
                  "GPSi_HoursUTC", "GPSi_MinutesUTC", "GPSi_SecondsUTC", "GPSi_hAcc", "GPSi_vAcc",
                  "GPSi_CNoAverage", "GPSi_CNoMax", "GPSi_NumHighCNo", "GPSi_SatellitesInUse"});
    }

    addGroup(kelm::translate(L"Internal status"), kelm::translate(L"The internal status cannot be changed."),
             {"Internal status"});
    addGroup(kelm::translate(L"Pulse Counters"), kelm::translate(L"The pulse counters cannot be changed."),
             numbered("PulseCount", 1, 4));
    // This group and the shift lights ignore case; the other groups built here need the exact
    // spelling.
    addGroup(kelm::translate(L"On-board temp"), kelm::translate(L"The on-board temperature cannot be changed."),
             {"On-board temp"})
        .setCaseInsensitive();
    // Seven numbered names and the flash name make eight. The group's message is empty, unlike
    // that of the other groups.
    std::vector<std::string> shiftLights = numbered("Auto_Shift_Light_", 1, 7);
    shiftLights.push_back("Auto_Shift_Light_Flash");
    addGroup(kelm::translate(L"Shift Lights"), kelm::String(), shiftLights).setCaseInsensitive();
}
