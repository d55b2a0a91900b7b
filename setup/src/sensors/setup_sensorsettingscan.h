// The settings of CAN transmit, CAN request and event manager channels and their exchange
// with the XML archive of a setup. CAN identifiers travel as "#" and capital hexadecimal
// digits, 3 for a standard identifier and 8 for an extended one.
#pragma once

#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "xml/kelm_archivexmldoc.h"

#include <cstdint>
#include <optional>

class SetupItem;

// A CAN transmit channel ("CanOutput"): the message on the channel item and one list entry
// per signal, each naming its input channel as reference 1.
class CanOutputSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    // "can_id" and "signals" are always written; reading replaces every signal, so a channel
    // element without "signals" ends with none.
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_CAN_PORT, std::uint8_t> canPort{0};
    VidProperty<VID_ABS_RATE, std::uint8_t> rate{0};
    VidProperty<VID_CAN_DLC, std::uint8_t> dlc{8};
    VidProperty<VID_BOOL, bool, std::uint8_t> waitForAll{true};
    VidProperty<VID_ENABLED, bool, std::uint8_t> enabled{true};

    // One signal, on its list entry.
    VidProperty<VID_DATA_SPEC, std::uint16_t> dataType{11};
    VidProperty<VID_POS, std::uint16_t> bytePosition{0};
    VidProperty<VID_MULTIPLIER, double> multiplier{1.0};
    VidProperty<VID_OFFSET, double> offset{0.0};
    VidPropertyString<VID_UNITS> units;
};

// A CAN request channel ("CanRequest"): a fixed message sent periodically or in answer to a
// respond-to identifier.
class CanRequestSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    // "bytes" holds the first byte-count data bytes as two capital hex digits each, separated
    // by single blanks. Reading splits it at blanks, token k replacing data byte k modulo 8;
    // a token above FF raises kelm::narrow_cast_error and leaves the data as it was.
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_CAN_PORT, std::uint8_t> canPort{0};
    VidProperty<VID_MILLISECS, std::uint16_t> rate{11};
    VidProperty<VID_CAN_DLC, std::uint8_t> dlc{8};
};

// The event manager ("EventManager"): display brightness on the channel item, and on the
// sensor item the identifiers of the legacy page select and external buttons messages.
class EventManagerSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_SCREEN_BRIGHT_DAY, std::uint8_t> screenBrightNormal{100};
    VidProperty<VID_SCREEN_BRIGHT_NIGHT, std::uint8_t> screenBrightNight{40};
    VidProperty<VID_SHIFTLIGHT_BRIGHT_DAY, std::uint8_t> lightsBrightNormal{100};
    VidProperty<VID_SHIFTLIGHT_BRIGHT_NIGHT, std::uint8_t> lightsBrightNight{40};
    VidProperty<VID_USE_AIM_BEACON, std::uint8_t> useAimBeacon{0};
};

// The identifier in the text of the child element; nothing when the element is absent or its
// text is no identifier.
std::optional<std::uint32_t> readCanIdElement(kelm::ArchiveXmlDoc& archive, const wchar_t* element);
void writeCanIdElement(kelm::ArchiveXmlDoc& archive, const wchar_t* element, std::uint32_t identifier);

// An input element: its text is the name of the channel behind the owner's reference, its
// attribute "type" that reference's type id, left out for a channel (TID_OUTPUT) and read as
// one when absent. Writing leaves the element out when the name is empty; reading a present
// element sets the reference by name.
void exchangeInputElement(kelm::ArchiveXmlDoc& archive, const wchar_t* element, SetupItem& owner,
                          std::uint16_t referenceId);
