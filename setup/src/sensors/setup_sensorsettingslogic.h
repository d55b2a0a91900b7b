// The settings of the channel types whose settings are lists held as the TID_GROUP entries of
// an item: logic channels (their conditions), notifications (their messages and the inputs of
// each message) and bitmap selectors (their items and the graphic of each). Simple settings of
// an entry follow the common exchange rule; the lists themselves are rebuilt on reading.
#pragma once

#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "model/kelm_enumnames.h"

#include <cstdint>
#include <string_view>

// How a logic condition joins the one after it.
enum class ConditionLogic : std::uint8_t
{
    None = 0,
    And = 1,
    Or = 2,
    Nor = 3,
    Xor = 4,
    Not = 5,
};

// The names under which condition codes travel in the archive ("Less" ... "GreaterEqual",
// "None" ... "Not"). Reading skips leading white space and compares the whole rest ignoring
// case; an unknown or empty name reads as Less (comparator) or None (logic). A code without a
// name is written as "unknown", which therefore reads back as the default.
kelm::EID_cid_enum comparatorFromName(std::string_view utf8);
const char* comparatorName(int code);
ConditionLogic conditionLogicFromName(std::string_view utf8);
const char* conditionLogicName(int code);

// The channel item's reference that holds the graphic of bitmap selector item k: 69 for the
// first item (k with its low 16 bits 0), k + 999 for the others.
std::uint16_t graphicReferenceId(std::uint32_t index);

// "Logic" (sensor item): the conditions are the entries of the sensor's list, each with its
// comparator, limit and logic; the first entry also holds the pre-delay and the retrigger time.
class LogicSensorProperties final : public SensorProperties
{
public:
    // Writing: "pre_delay" and "retrigger_time" from the first entry, then "conditions" (always)
    // with one "condition" per entry. Reading: a present "conditions" replaces the list; the two
    // first-entry settings are read afterwards, into the first entry of the list as it now is.
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_TIME_DELAY_MS, std::uint16_t> preDelay{0};
    VidProperty<VID_LONG, std::uint32_t> retriggerTime{0};
    VidProperty<VID_DOUBLE, double> limit{0.0};
    VidProperty<VID_COMPARATOR, kelm::EID_cid_enum, std::uint8_t> comparator{kelm::EID_cid_less};
    VidProperty<VID_LOGIC, ConditionLogic, std::uint8_t> logic{ConditionLogic::None};
};

// "Notification": the on/off timing on the sensor item; the messages are the entries of the
// sensor item's list, and the inputs of message i are held by the channel list's entry whose
// VID_IDNUM is i (reference 68 the input channel, reference 1 the label input channel).
class NotificationSensorProperties final : public SensorProperties
{
public:
    static constexpr std::uint16_t InputReference = 68;
    static constexpr std::uint16_t LabelInputReference = 1;

    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    // Only for a channel whose reference 65 designates its sensor. Writing: "items" (always),
    // one "item" per message. Reading a present "items" empties both lists first and builds one
    // message entry and one input entry per "item"; without "items" both lists stay.
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_ON_TIME, double> onTime{0.0};
    VidProperty<VID_OFF_TIME, double> offTime{0.0};
    VidProperty<VID_MIN, double> minOnTime{0.0};
    VidPropertyString<VID_VARSTR> message;
    VidPropertyString<VID_FORMAT> format;
};

// "BitmapSelector" (channel item): the selector items are the entries of the sensor item's
// list; the graphic of item k is the channel item's reference graphicReferenceId(k), a bitmap
// reference by file name. The first entry also holds the self test.
class BitmapSelectorSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    // Only for a channel whose reference 65 designates its sensor. Writing: the self test from
    // the first entry, then "items" (always) with one "item" per entry, "graphic" always
    // written (empty when the reference leads to no bitmap). Reading a present "items" empties
    // the list, builds one entry and sets one graphic reference per "item"; then the self test
    // is read into the first entry of the list as it now is.
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_DOUBLE, double> value{0.0};
    VidProperty<VID_ON_TIME, double> onTime{0.0};
    VidProperty<VID_OFF_TIME, double> offTime{0.0};
    VidProperty<VID_DURATION, double> maxDuration{0.0};
    VidProperty<VID_SELF_TEST_DELAY, double> selfTestDelay{0.0};
    VidProperty<VID_SELF_TEST_ICON_INDEX, std::int32_t> selfTestIconIndex{0};
};
