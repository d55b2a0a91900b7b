/*
 * Carries colour gradients, function tables and bit strings between setup items and an XML
 * archive, in the direction the archive is working. For tables and bit strings,
 * StoredTableSensorProperties handles the element, the guards and the refresh of the nodes, while
 * the function table and bit string classes supply the element name and the copying in each
 * direction. Text tables are not transferred; a warning in the log names the sensor instead.
 */
#include "setup_sensorsettings_tables.h"

#include "setup_colour_map.h"
#include "setup_functiontable.h"
#include "setup_node.h"

#include "storage_bitstring.h"
#include "storage_ids.h"

#include "base/kelm_logging.h"

// ---- colour gradient ----

void ColourGradientSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const
{
}

void ColourGradientSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // The map is only a go-between: saving fills it from the channel before it is serialized,
    // loading writes it to the channel afterwards.
    ColourMap map;
    if (!archive.isLoading()) {
        map.readFromItem(channel);
        map.serialize(archive);
        return;
    }
    map.serialize(archive);
    map.writeToItem(channel);
}

// ---- structures on the sensor's storage item ----

void StoredTableSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    const OB5_Item stored = sensor.storageItem();
    const kelm::ArchiveElementScope scope(archive, true);
    const bool present = archive.beginElement(elementName());
    if (!archive.isLoading()) {
        saveStructure(archive, stored);
        return;
    }
    // Writing an empty structure for a missing element would wipe the sensor's table.
    if (!present || !stored)
        return;
    loadStructure(archive, stored);
    // The structure went to the store directly: the nodes of the replaced children are stale.
    if (auto* impl = dynamic_cast<SetupItemImpl*>(&sensor))
        impl->reloadChildren({});
}

void StoredTableSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const
{
}

const wchar_t* FunctionTableSensorProperties::elementName() const
{
    // The name is part of the archive format: under another name, existing archives would count as
    // having no table and the import would skip it.
    return L"table";
}

void FunctionTableSensorProperties::saveStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const
{
    FunctionTable table;
    table.loadFromStorage(stored);
    table.serialize(archive);
}

void FunctionTableSensorProperties::loadStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const
{
    // The whole table is read from the archive before the store is touched, so an exception during
    // reading leaves the stored table as it was.
    FunctionTable table;
    table.serialize(archive);
    table.saveToStorage(stored);
}

const wchar_t* BitStringSensorProperties::elementName() const
{
    return L"bitstrings";
}

void BitStringSensorProperties::saveStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const
{
    BitStringMapping mapping;
    readBitStringMapping(mapping, stored);
    mapping.serialize(archive);
}

void BitStringSensorProperties::loadStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const
{
    // As with the function table, reading is complete before anything is written to the stored
    // item.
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
