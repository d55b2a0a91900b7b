// The settings of the channel types whose settings are one structure with its own archive form
// and item form: colour gradients (a ColourMap on the channel item), function tables and
// palettes (a FunctionTable on the sensor item), bit strings (a BitStringMapping on the sensor
// item) and text tables, whose exchange is not available yet. None of them has members: each
// exchange builds the structure, moves it between the archive and the item, and drops it.
#pragma once

#include "sensors/setup_sensorproperties.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <functional>

// "ColourGradient" (channel item): the channel's colour map, its elements directly inside the
// channel's element. Reading starts from a map with its defaults and writes it to the item.
class ColourGradientSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;
};

// Runs a writer of a structure's storage form on a copy of the item's storage item, then brings
// the item to the copy's state through the setup: values set or deleted where they differ, and
// the children of childTypeId replaced when any of them differs. The change is one undo step,
// marks the setup modified and the item's nodes follow it; an unchanged copy writes nothing.
void writeStorageFormThroughSetup(SetupItem& item, std::uint16_t childTypeId,
                                  const std::function<void(OB5_Item copy)>& write);

// The exchange of a structure kept on the sensor's storage item, inside the element "table" or
// "bitstrings". Writing always writes the element. Reading a present element replaces the
// structure on the sensor item (writeStorageFormThroughSetup); an absent element leaves the
// sensor as it is.
class StoredTableSensorProperties : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

protected:
    // The element that holds the structure, and the type id of its entries below the sensor.
    StoredTableSensorProperties(const wchar_t* element, std::uint16_t entryTypeId)
        : m_element(element), m_entryTypeId(entryTypeId)
    {
    }

    // Inside the element: reads the structure from the storage item and writes it to the
    // archive, or reads it from the archive and writes it to the storage item.
    virtual void saveStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const = 0;
    virtual void loadStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const = 0;

private:
    const wchar_t* m_element;
    std::uint16_t m_entryTypeId;
};

// "FunctionTable" and "Palette": the FunctionTable of the sensor item, in "table".
class FunctionTableSensorProperties : public StoredTableSensorProperties
{
public:
    FunctionTableSensorProperties();

protected:
    void saveStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const override;
    void loadStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const override;
};

class IndexedColourSensorProperties final : public FunctionTableSensorProperties
{
};

// "BitString": the BitStringMapping of the sensor item, in "bitstrings".
class BitStringSensorProperties final : public StoredTableSensorProperties
{
public:
    BitStringSensorProperties();

protected:
    void saveStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const override;
    void loadStructure(kelm::ArchiveXmlDoc& archive, OB5_Item stored) const override;
};

// "Text": the value-to-text table waits for the ECU definition model, so its exchange leaves
// the sensor as it is and logs one warning line, so that an export or import says what it
// left out.
class FunctionStringSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;
};
