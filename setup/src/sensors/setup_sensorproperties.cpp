/*
 * Converts filter reset triggers between number and name, and uses those names to carry the
 * trigger between a channel item and the XML archive in either direction.
 */
#include "sensors/setup_sensorproperties.h"

#include "document/setup_node.h"

kelm::String resetTriggerName(std::uint16_t trigger)
{
    return kelm::EnumNameTable<kelm::FilterResetTrigger>::instance().nameOf(
        static_cast<kelm::FilterResetTrigger>(trigger));
}

kelm::FilterResetTrigger resetTriggerFromName(const kelm::String& name)
{
    // A number without a name does not survive a round trip: it is written as an empty name, which
    // comes back here as RisingEdge.
    return kelm::EnumNameTable<kelm::FilterResetTrigger>::instance().find(name).value_or(
        kelm::FilterResetTrigger::RisingEdge);
}

// The reset trigger is held by the channel item, so the sensor element carries nothing.
void FilterWithResetSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void FilterWithResetSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // Written whether or not the item holds it: a filter without the value resets on the
    // rising edge, and the file says so.
    kelm::String name;
    if (!archive.isLoading())
        name = resetTriggerName(ResetType::toStored(resetType.readFrom(channel)));
    // The result is ignored because a missing element leaves the name empty, which still resolves
    // to a trigger below.
    archive.serializeChild(L"reset_type", name);
    if (archive.isLoading())
        storeSetting(resetType, channel, resetTriggerFromName(name));
}

void SensorPropertiesWithoutSettings::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void SensorPropertiesWithoutSettings::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}
