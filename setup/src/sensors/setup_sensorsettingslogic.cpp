/*
 * Reads and writes settings that form lists: the conditions of a logic sensor, the messages of a
 * notification and the items of a bitmap selector. Writing walks the entries with writeList;
 * reading checks for the list element, empties the old list and lets readList drive a callback
 * that appends one entry per element. The check has to come before clearList, or an archive
 * without the list would wipe it. Settings kept on the first entry are read after the list is
 * rebuilt. Condition codes travel as words through exchangeCodeName.
 */
#include "sensors/setup_sensorsettingslogic.h"

#include "document/setup_node.h"
#include "sensors/setup_sensorsettingscan.h"

#include "storage_ids.h"

#include "base/kelm_miscexceptions.h"
#include "data/kelm_archive.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>

namespace {

// The channel's reference to its sensor item. Notification and bitmap selector channels exchange
// nothing when it leads nowhere.
constexpr std::uint16_t SensorReference = 65;

// A comparator's code is its position here plus 1, so "Equal" at position 2 is code 3. Changing
// the order would change which code each archived name stands for.
constexpr std::array<const char*, 6> ComparatorNames = {"Less",     "Greater",   "Equal",
                                                        "NotEqual", "LessEqual", "GreaterEqual"};
// Here the position is the code itself, in step with ConditionLogic: "Or" is 2.
constexpr std::array<const char*, 6> LogicNames = {"None", "And", "Or", "Nor", "Xor", "Not"};
constexpr const char* UnknownName = "unknown";

// Every item of a setup is a SetupItemImpl; the reference operations by name live there.
SetupItemImpl& implOf(SetupItem& item)
{
    return dynamic_cast<SetupItemImpl&>(item);
}

void clearList(SetupItem& item)
{
    // A null group means there is no list to empty.
    if (const kelm::RCPtr<SetupGroup> list = item.childGroup(TID_GROUP, false))
        list->removeAll();
}

kelm::RCPtr<SetupItem> appendListEntry(SetupItem& item)
{
    kelm::RCPtr<SetupItem> entry = item.insertChild(TID_GROUP, -1);
    // Throwing lets the callers use the entry without a test of their own.
    if (!entry)
        throw kelm::ObjectExpiredException();
    return entry;
}

// The element listElement, always written, with one entryElement per entry of the item's list.
template <class Entry>
void writeList(kelm::ArchiveXmlDoc& archive, const wchar_t* listElement, const wchar_t* entryElement, SetupItem& item,
               Entry exchangeEntry)
{
    const kelm::ArchiveElementScope list(archive, true);
    // Entered even for an empty list: the bare element tells a later reading to empty its list,
    // while a missing one leaves the list alone.
    archive.beginElement(listElement);
    const std::int32_t count = item.childCount(TID_GROUP);
    for (std::int32_t index = 0; index < count; ++index) {
        const kelm::RCPtr<SetupItem> entry = item.childAt(TID_GROUP, index);
        // A missing entry gets no element, yet index still moves on, as it is the position in the
        // list and not the number of elements written.
        if (!entry)
            continue;
        const kelm::ArchiveElementScope scope(archive, true);
        archive.beginElement(entryElement);
        exchangeEntry(*entry, index);
    }
}

// Calls readEntry inside each entryElement of listElement, counting from 0; nothing when the
// list element is absent.
template <class Entry>
void readList(kelm::ArchiveXmlDoc& archive, const wchar_t* listElement, const wchar_t* entryElement, Entry readEntry)
{
    const kelm::ArchiveElementScope list(archive, true);
    if (!archive.beginElement(listElement))
        return;
    // The index counts matching elements. It equals the position of the new entry as long as the
    // caller has emptied the list and appends one entry per call.
    kelm::ArchiveChildElementCursor cursor(entryElement, archive);
    for (std::int32_t index = 0; cursor.nextChildElement(); ++index)
        readEntry(index);
}

// The position of the name in the list, after leading white space and ignoring case; none when
// no name matches the whole rest of the text.
template <std::size_t N>
std::optional<std::size_t> indexOfName(std::string_view text, const std::array<const char*, N>& names)
{
    // The cast to unsigned char is needed because the character functions are undefined for
    // negative values other than EOF, which bytes above 7F can be where char is signed. Trailing
    // white space is kept, so "Less " matches nothing.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view name(names[i]);
        // Equal length keeps "Less" from matching the start of "LessEqual" and makes the index c
        // valid for both texts.
        if (name.size() != text.size())
            continue;
        bool equal = true;
        for (std::size_t c = 0; equal && c < name.size(); ++c) {
            equal = std::tolower(static_cast<unsigned char>(name[c]))
                    == std::tolower(static_cast<unsigned char>(text[c]));
        }
        if (equal)
            return i;
    }
    return std::nullopt;
}

// A condition code as a word: the element's text on reading (empty when absent), the name of
// the held code on writing (the default when the entry cannot give one). On reading the code
// is stored by the rule's storing step.
template <class P, class FromName, class ToName>
void exchangeCodeName(kelm::ArchiveXmlDoc& archive, const wchar_t* element, const P& property, SetupItem& entry,
                      FromName fromName, ToName toName)
{
    std::string name;
    // The stored form is passed as an int, so a code outside the known names still reaches toName
    // and is written as "unknown".
    if (!archive.isLoading())
        name = toName(static_cast<int>(P::toStored(property.readFrom(entry))));
    {
        const kelm::ArchiveElementScope scope(archive, true);
        if (archive.beginElement(element))
            archive.serializeValue(name);
    }
    // Runs even when the element was absent: the empty name then hands storeSetting the default
    // code, Less or None.
    if (archive.isLoading())
        storeSetting(property, entry, fromName(name));
}

} // namespace

kelm::EID_cid_enum comparatorFromName(std::string_view utf8)
{
    const std::optional<std::size_t> index = indexOfName(utf8, ComparatorNames);
    // The test is on the optional and not on the position, because "Less" is a match at position
    // 0. "Greater" at position 1 becomes code 2.
    return index ? static_cast<kelm::EID_cid_enum>(*index + 1) : kelm::EID_cid_less;
}

const char* comparatorName(int code)
{
    // Codes 1 to 6 have names; 0 would index before the array, so it must fall to "unknown".
    return code >= 1 && code <= static_cast<int>(ComparatorNames.size()) ? ComparatorNames[code - 1] : UnknownName;
}

ConditionLogic conditionLogicFromName(std::string_view utf8)
{
    const std::optional<std::size_t> index = indexOfName(utf8, LogicNames);
    return index ? static_cast<ConditionLogic>(*index) : ConditionLogic::None;
}

const char* conditionLogicName(int code)
{
    // Codes start at 0 here, so the valid range is 0 to 5 and no offset is taken off.
    return code >= 0 && code < static_cast<int>(LogicNames.size()) ? LogicNames[code] : UnknownName;
}

std::uint16_t graphicReferenceId(std::uint32_t index)
{
    constexpr std::uint16_t FirstGraphicReference = 69;
    constexpr std::uint32_t LaterGraphicOffset = 999;
    // Only the low 16 bits count, both here and in the cast below: 0 and 65536 give 69, 1 and
    // 65537 give 1000.
    if ((index & 0xFFFFu) == 0)
        return FirstGraphicReference;
    return static_cast<std::uint16_t>(index + LaterGraphicOffset);
}

// ---- logic ----

void LogicSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    auto firstEntrySettings = [&] {
        // A list without entries has no place for these two settings, so they are then neither
        // written nor read.
        if (const kelm::RCPtr<SetupItem> first = sensor.childAt(TID_GROUP, 0)) {
            exchangeSetting(archive, L"pre_delay", preDelay, *first);
            exchangeSetting(archive, L"retrigger_time", retriggerTime, *first);
        }
    };
    auto condition = [&](SetupItem& entry) {
        exchangeCodeName(archive, L"comparator", comparator, entry, comparatorFromName, comparatorName);
        exchangeSetting(archive, L"limit", limit, entry);
        exchangeCodeName(archive, L"logic", logic, entry, conditionLogicFromName, conditionLogicName);
    };

    if (!archive.isLoading()) {
        firstEntrySettings();
        writeList(archive, L"conditions", L"condition", sensor, [&](SetupItem& entry, std::int32_t) {
            condition(entry);
        });
        return;
    }
    if (archive.hasElement(L"conditions")) {
        clearList(sensor);
        readList(archive, L"conditions", L"condition", [&](std::int32_t) {
            // The entry has to exist first, because the condition's settings are stored straight
            // into it.
            const kelm::RCPtr<SetupItem> entry = appendListEntry(sensor);
            condition(*entry);
        });
    }
    // Read any earlier, the values would land on an entry that clearList then removes.
    firstEntrySettings();
}

void LogicSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const
{
}

// ---- notification ----

void NotificationSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    exchangeSetting(archive, L"on_time", onTime, sensor);
    exchangeSetting(archive, L"off_time", offTime, sensor);
    exchangeSetting(archive, L"min_on_time", minOnTime, sensor);
}

void NotificationSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    const kelm::RCPtr<SetupItem> sensor = channel.getReference(SensorReference);
    if (!sensor)
        return;

    if (!archive.isLoading()) {
        writeList(archive, L"items", L"item", *sensor, [&](SetupItem& entry, std::int32_t index) {
            exchangeSetting(archive, L"message", message, entry);
            exchangeSetting(archive, L"format", format, entry);
            // The inputs are found by their number, not by their position in the channel's list.
            // Without a matching entry the item still carries message and format, just no inputs.
            const kelm::RCPtr<SetupItem> inputs =
                channel.findLocalUInt16(TID_GROUP, VID_IDNUM, static_cast<std::uint16_t>(index));
            if (!inputs)
                return;
            exchangeInputElement(archive, L"input", *inputs, InputReference);
            exchangeInputElement(archive, L"label_input", *inputs, LabelInputReference);
        });
        return;
    }

    // "items" is always written: an archive without it left the messages out, and keeps them.
    if (!archive.hasElement(L"items"))
        return;
    // Both lists are emptied together: an old input entry left behind could carry the same
    // VID_IDNUM as a new one, and the lookup by number on writing would be ambiguous.
    clearList(*sensor);
    clearList(channel);
    readList(archive, L"items", L"item", [&](std::int32_t) {
        const kelm::RCPtr<SetupItem> entry = appendListEntry(*sensor);
        const kelm::RCPtr<SetupItem> inputs = appendListEntry(channel);
        // This number links the message to its inputs. The third message has index 2, so its input
        // entry gets VID_IDNUM 2, which is what writing searches for.
        inputs->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(entry->indexInGroup()));
        exchangeSetting(archive, L"message", message, *entry);
        exchangeSetting(archive, L"format", format, *entry);
        exchangeInputElement(archive, L"input", *inputs, InputReference);
        exchangeInputElement(archive, L"label_input", *inputs, LabelInputReference);
    });
}

// ---- bitmap selector ----

void BitmapSelectorSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const
{
}

void BitmapSelectorSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    const kelm::RCPtr<SetupItem> sensor = channel.getReference(SensorReference);
    if (!sensor)
        return;

    auto selfTest = [&] {
        if (const kelm::RCPtr<SetupItem> first = sensor->childAt(TID_GROUP, 0)) {
            exchangeSetting(archive, L"self_test_delay", selfTestDelay, *first);
            exchangeSetting(archive, L"self_test_icon_index", selfTestIconIndex, *first);
        }
    };
    auto timing = [&](SetupItem& entry) {
        exchangeSetting(archive, L"value", value, entry);
        exchangeSetting(archive, L"on_time", onTime, entry);
        exchangeSetting(archive, L"off_time", offTime, entry);
        exchangeSetting(archive, L"max_duration", maxDuration, entry);
    };

    if (!archive.isLoading()) {
        selfTest();
        writeList(archive, L"items", L"item", *sensor, [&](SetupItem& entry, std::int32_t index) {
            timing(entry);
            const std::uint16_t reference = graphicReferenceId(static_cast<std::uint32_t>(index));
            const kelm::RCPtr<SetupItem> graphic = channel.getReference(reference);
            kelm::String fileName = graphic ? graphic->getString(VID_FILE_NAME) : kelm::String();
            archive.serializeChild(L"graphic", fileName);
        });
        return;
    }

    // As for messages: without "items" the selector keeps its items.
    if (archive.hasElement(L"items")) {
        clearList(*sensor);
        SetupItemImpl& channelImpl = implOf(channel);
        readList(archive, L"items", L"item", [&](std::int32_t index) {
            const kelm::RCPtr<SetupItem> entry = appendListEntry(*sensor);
            timing(*entry);
            // Declared anew for each item, so a missing "graphic" gives an empty name and not the
            // file of the item before.
            kelm::String fileName;
            archive.serializeChild(L"graphic", fileName);
            // Uses the same numbering as writing: items 0, 1 and 2 go to references 69, 1000 and
            // 1001.
            channelImpl.setBitmapReference(graphicReferenceId(static_cast<std::uint32_t>(index)), fileName);
        });
    }
    // Runs with or without "items": after a rebuild it fills the new first entry, otherwise the
    // one that was kept.
    selfTest();
}
