#include "sensors/setup_sensorsettingstables.h"

#include "document/setup_colourmap.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "sensors/setup_functiontable.h"

#include "storage_bitstring.h"
#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_miscexceptions.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

// ---- colour gradient ----

namespace {

// The elements of a colour map's archive form, directly inside the channel's element.
constexpr const wchar_t* ColourMapElements[] = {L"style", L"start", L"end", L"preset", L"use_preset_min_max", L"g"};

} // namespace

void ColourGradientSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const
{
}

void ColourGradientSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    ColourMap map;
    if (!archive.isLoading()) {
        map.readFromItem(channel);
        map.serialize(archive);
        return;
    }
    // A channel element without any element of the map left the gradient out; reading the
    // defaults from it would wipe the channel's gradient.
    const bool holdsMap = std::any_of(std::begin(ColourMapElements), std::end(ColourMapElements),
                                      [&](const wchar_t* element) { return archive.hasElement(element); });
    if (!holdsMap)
        return;
    map.serialize(archive);
    map.writeToItem(channel);
}

// ---- structures on the sensor's storage item ----

namespace {

// The children of the type id: as many, each with equal values and an equal tree below.
bool sameChildren(OB5_Item a, OB5_Item b, std::uint16_t typeId)
{
    const std::int32_t count = OB5_getItemCount(a, typeId);
    if (count != OB5_getItemCount(b, typeId))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const OB5_Item childA = OB5_getItem(a, typeId, i);
        const OB5_Item childB = OB5_getItem(b, typeId, i);
        // The deep comparison looks only at the type ids of its first item: both ways round.
        if (!OB5_areValuesEqual(childA, childB) || !Obsidia5::itemsEqualDeep(childA, childB)
            || !Obsidia5::itemsEqualDeep(childB, childA))
            return false;
    }
    return true;
}

std::vector<std::uint8_t> valueBytes(OB5_Item item, std::uint16_t vid)
{
    std::vector<std::uint8_t> bytes(OB5_getValueSize(item, vid));
    bytes.resize(OB5_getValue(item, vid, bytes.data(), bytes.size()));
    return bytes;
}

} // namespace

void writeStorageFormThroughSetup(SetupItem& item, std::uint16_t childTypeId,
                                  const std::function<void(OB5_Item copy)>& write)
{
    const OB5_Item stored = item.storageItem();
    if (!stored)
        throw kelm::ObjectExpiredException();
    // The structure's writers act on the engine directly; on a copy, nothing reaches the setup
    // unrecorded, and a writer that fails leaves the item as it was.
    const Obsidia5::Session scratch;
    const OB5_Item copy = OB5_copyItem(stored, OB5_getRoot(scratch.handle()));
    if (!copy)
        throw kelm::InternalException(L"writeStorageFormThroughSetup: the item could not be copied");
    write(copy);

    kelm::SetupUndoScope scope(item, kelm::String());
    for (const std::uint16_t vid : Obsidia5::getValueList(stored)) {
        if (!OB5_valueHandle(copy, vid))
            item.deleteValue(vid);
    }
    for (const std::uint16_t vid : Obsidia5::getValueList(copy)) {
        if (OB5_isValueEqual(vid, copy, stored))
            continue;
        // An empty value cannot be passed on: the engine reads a size of 0 as "the declared
        // size" from the data.
        const std::vector<std::uint8_t> bytes = valueBytes(copy, vid);
        if (!bytes.empty())
            item.setValue(vid, bytes.data(), bytes.size());
    }
    if (!sameChildren(copy, stored, childTypeId)) {
        if (const kelm::RCPtr<SetupGroup> entries = item.childGroup(childTypeId, false))
            entries->removeAll();
        Obsidia5::ItemIterator children(copy, childTypeId);
        while (const OB5_Item child = children.next())
            item.appendCopyOf(child);
    }
    scope.end();
}

void StoredTableSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    const kelm::ArchiveElementScope scope(archive, true);
    const bool present = archive.beginElement(m_element);
    if (!archive.isLoading()) {
        saveStructure(archive, sensor.storageItem());
        return;
    }
    // Writing an empty structure for a missing element would wipe the sensor's table.
    if (!present)
        return;
    writeStorageFormThroughSetup(sensor, m_entryTypeId, [&](OB5_Item copy) { loadStructure(archive, copy); });
}

void StoredTableSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const
{
}

FunctionTableSensorProperties::FunctionTableSensorProperties() : StoredTableSensorProperties(L"table", TID_FT_IOPAIR)
{
}

void FunctionTableSensorProperties::saveStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const
{
    FunctionTable table;
    table.loadFromStorage(stored);
    table.serialize(archive);
}

void FunctionTableSensorProperties::loadStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const
{
    FunctionTable table;
    table.serialize(archive);
    table.saveToStorage(stored);
}

BitStringSensorProperties::BitStringSensorProperties() : StoredTableSensorProperties(L"bitstrings", TID_GROUP)
{
}

void BitStringSensorProperties::saveStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const
{
    BitStringMapping mapping;
    readBitStringMapping(mapping, stored);
    mapping.serialize(archive);
}

void BitStringSensorProperties::loadStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const
{
    BitStringMapping mapping;
    mapping.serialize(archive);
    writeBitStringMapping(mapping, stored);
}

// ---- text tables ----

void FunctionStringSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    if (const auto logger = kelm::logging::Logger::instance()) {
        logger->log(kelm::logging::Level::Warning, "Text channel sensor \"", sensor.getString(VID_NAME),
                    archive.isLoading() ? "\": its text table was not read from the XML archive"
                                        : "\": its text table was not written to the XML archive");
    }
}

void FunctionStringSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const
{
}
