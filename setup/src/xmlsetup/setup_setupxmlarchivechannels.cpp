// The channel records of the XML setup file: the channel list, the shared sensors, the inputs
// that name the channels feeding an item, and the filter chains between an input and its
// source. Inputs are names that may point at channels read later, so the load collects them
// and binds them once every channel exists.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_vivurm800.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_itemreferences.h"
#include "events/setup_triggerchannels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_sensoritems.h"
#include "sensors/setup_sensorkinds.h"
#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_uuid.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"
#include "xml/kelm_archivexmldoc.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using ModifierType = VidProperty<VID_RZ_MOD_TYPE, std::uint8_t>;

constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t FirstInput = 1;
constexpr std::uint16_t LastPlainInput = 64;

bool isChannelInputIndex(std::uint16_t index)
{
    return (index >= 1 && index <= LastPlainInput) || index == 67 || index == 68;
}

// The setup channel that carries a channel's item: the channel itself, else its main member.
SetupChannel* setupChannelOf(Channel& channel)
{
    if (SetupChannel* resolved = channel.resolved())
        return resolved;
    return channel.mainChannel().get();
}

// What a port's data set makes again.
bool isDataSetChannel(Channel& channel)
{
    SetupChannel* setupChannel = setupChannelOf(channel);
    const kelm::RCPtr<SetupItem> item = setupChannel ? setupChannel->item() : nullptr;
    return item && VivurM800::isDataSetOutput(*item);
}

// The plain input ids that the item's reference records carry, read as the engine reads a
// record's id (exactly two bytes): no other id has a reference to resolve. Every id where the
// item is not a stored one.
std::bitset<LastPlainInput + 1> referenceIdsOf(const SetupItem& item)
{
    std::bitset<LastPlainInput + 1> ids;
    const OB5_Item stored = item.storageItem();
    if (!stored)
        return ids.set();
    const std::int32_t count = OB5_getItemCount(stored, TID_REFERENCE);
    for (std::int32_t index = 0; index < count; ++index) {
        std::uint16_t id = 0;
        if (Obsidia5::getValueExact(OB5_getItem(stored, TID_REFERENCE, index), VID_RID, &id, sizeof id) &&
            id <= LastPlainInput)
            ids.set(id);
    }
    return ids;
}

// The units mode that names a display units override.
constexpr int OverrideMode = 1;

// Saving: what serializeAttribute and serializeChild write for a text, from the text where it
// lies: a record writes names and kind words it only reads, and a copy of each costs more
// than its writing.
void writeTextAttribute(kelm::ArchiveXmlDoc& document, std::string_view name, const kelm::String& text)
{
    kelm::ArchiveAttributeScope scope(document);
    document.beginAttribute(name);
    document.write(text);
}

void writeTextChild(kelm::ArchiveXmlDoc& document, std::string_view name, const kelm::String& text)
{
    kelm::ArchiveElementScope scope(document, true);
    document.beginElement(name);
    document.write(text);
}

template <class T>
void writeChild(kelm::ArchiveXmlDoc& document, std::string_view name, T value)
{
    document.serializeChild(name, value);
}

// A sensor's own element content, for the kind its record found already.
void writeSensor(kelm::ArchiveXmlDoc& document, SetupItem& sensor, const SensorKind& kind)
{
    if (kind.typeId != 0)
        writeTextAttribute(document, "type", kind.name);
    writeTextAttribute(document, "name", sensor.getString(VID_NAME));
    const kelm::String units = sensor.getString(VID_UNITS);
    if (!units.empty())
        writeTextAttribute(document, "units", units);
    if (kind.properties)
        kind.properties->serializeSensor(document, sensor);
}

bool startsWith(const kelm::String& text, const wchar_t* prefix)
{
    return text.ToStdWstring().rfind(prefix, 0) == 0;
}

// A record's units in the modes that carry them (Override and MatchOutput). The record leaves
// out the output units where they equal the input units, and in Override mode the display
// units where they equal the output units; what it leaves out is the unit it equals. Writing
// and reading keep to this one rule, so that a file read and written again is the same file.
struct RecordUnits
{
    kelm::String input;
    kelm::String output;
    kelm::String display;
};

bool carriesUnits(int mode)
{
    return mode == 1 || mode == 3;
}

RecordUnits unitsAsWritten(const RecordUnits& units, int mode)
{
    RecordUnits written;
    if (!carriesUnits(mode))
        return written;
    written.input = units.input;
    if (units.output != units.input)
        written.output = units.output;
    if (mode == 1 && units.display != units.output)
        written.display = units.display;
    return written;
}

RecordUnits unitsAsRead(const RecordUnits& written, int mode)
{
    RecordUnits units = written;
    if (!carriesUnits(mode))
        return units;
    if (units.output.empty())
        units.output = units.input;
    if (mode == 1 && units.display.empty())
        units.display = units.output;
    return units;
}

} // namespace

// ---- save ----

void SetupXmlArchive::saveChannels()
{
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("channels");
    UnifiedChannelModel* model = m_setup.unifiedChannelModel();
    if (!model)
        return;
    const bool dataSets = m_setup.displayDefinition().hasVivurCAN;
    // The CAN ports write the receive signals and the data sets make theirs again; a channel
    // that a signal's source feeds as well is written here, with its route to that source.
    if (!m_receiveSignals) {
        m_receiveSignals.emplace();
        for (const kelm::GuardedPtr<Channel>& channel : CanPortSettings::receiveSignalChannels(m_setup))
            m_receiveSignals->insert(channel.get());
    }
    const std::unordered_set<const Channel*>& signals = *m_receiveSignals;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = model->channelAt(row);
        if (!channel)
            continue;
        const ChannelFilterFlags flags = channel->kindFlags();
        if (flags.has(ChannelFilterFlag::Raw))
            continue;
        // A data set's signals are written by no port: its own channels it makes again, and a
        // channel of the user's on its source is written here.
        if (flags.has(ChannelFilterFlag::CanSource) && signals.contains(channel.get()) &&
            !(dataSets && CanSetupSignal(channel).isDataSetSignal()))
            continue;
        if (dataSets && isDataSetChannel(*channel))
            continue;
        kelm::ArchiveElementScope record(m_document, true);
        m_document.beginElement("channel");
        saveChannelRecord(*channel, ChannelListOption);
    }
}

void SetupXmlArchive::saveChannelRecord(Channel& channel, int option)
{
    const bool predefined = channel.kindFlags().has(ChannelFilterFlag::Predefined);
    const kelm::RCPtr<SetupItem> sensor = channel.sensorItem();
    const SensorKind& kind = findSensorKind(sensor ? sensor->typeId() : 0);
    if (sensor)
        writeTextAttribute(m_document, "type", kind.name);
    writeTextChild(m_document, "name", channel.name());

    SetupChannel* setupChannel = setupChannelOf(channel);
    const kelm::RCPtr<SetupItem> item = setupChannel ? setupChannel->item() : nullptr;
    std::uint8_t modifierType = 0;
    if (item) {
        std::uint16_t outputType = 1;
        if (!item->getValue(VID_OUTPUT_TYPE, &outputType, sizeof outputType))
            outputType = 1;
        m_document.serializeAttribute("output_type", outputType);
        modifierType = modifierTypeOfItem(*item);
        // Without a stored kind the reading gives no kind or a colour map's: any other kind
        // is the stored value read whole, which the setting's exchange would read again and
        // write. The others take the exchange's own rules.
        if (modifierType != 0 && modifierType != InputModifierChain::ColourMapLevel)
            writeChild(m_document, "modifier_type", modifierType);
        else
            exchangeSetting(m_document, L"modifier_type", ModifierType{}, *item);
    }
    if (predefined) {
        bool flag = true;
        m_document.serializeAttribute("predefined", flag);
    }
    if (modifierType == 0 || !item) {
        {
            InputsScope inputs(m_document);
            // Input 1 follows the channel's route; any other input has a source only through
            // a reference of its id on the item, which most of the 64 lack: the walk to the
            // source is asked for only where the reference is, and the reference only where a
            // record has its id (each question walks the records).
            const std::bitset<LastPlainInput + 1> recorded = item ? referenceIdsOf(*item) : std::bitset<LastPlainInput + 1>();
            for (std::uint16_t index = 1; index <= LastPlainInput; ++index)
                if (index == FirstInput ? option != CanOutputOption
                                        : recorded.test(index) && item->getReference(index))
                    saveChannelInput(channel, index, inputs);
            saveChannelInput(channel, 67, inputs);
            saveChannelInput(channel, 68, inputs);
        }
        const int mode = channel.unitsMode();
        if (carriesUnits(mode)) {
            RecordUnits written = unitsAsWritten(
                {channel.inputUnits().toString(), channel.units().toString(),
                 mode == 1 ? channel.effectiveUnits().toString() : kelm::String()},
                mode);
            m_document.serializeChild("input_units", written.input);
            if (!written.output.empty())
                m_document.serializeChild("output_units", written.output);
            if (!written.display.empty())
                m_document.serializeChild("display_units", written.display);
            writeTextChild(m_document, "units_mode", *wordOf(m_unitsModeWords, mode));
        }
    }
    if (item && sensor) {
        if (kind.properties)
            kind.properties->serializeChannel(m_document, *item);
        if (writesSensorElement(kind.typeId, predefined)) {
            kelm::ArchiveElementScope scope(m_document, true);
            m_document.beginElement("sensor");
            const bool library = setupChannel->isFromLibrary();
            // The two value reads first: the sharing question collects every record that
            // refers to the sensor, and a named sensor is written as shared without it.
            if (library || isPredefinedItem(*sensor) || !isAutoItem(*sensor) || setupChannel->isSensorShared()) {
                addShared(sensor);
                writeTextAttribute(m_document, "shared", sensor->getString(VID_NAME));
                writeTextAttribute(m_document, "type", kind.name);
                if (library) {
                    bool flag = true;
                    m_document.serializeAttribute("library", flag);
                }
            } else {
                writeSensor(m_document, *sensor, kind);
            }
        }
    }
    if (item) {
        const kelm::XmlNodeIndex before = m_document.cursor().lastAdded();
        saveFilterList(item, FirstInput);
        const kelm::XmlNodeIndex after = m_document.cursor().lastAdded();
        m_recordFilters = {item.get(), after != before ? after : 0};
    }
}

void SetupXmlArchive::saveChannelInput(Channel& channel, std::uint16_t index, InputsScope& inputs)
{
    const kelm::GuardedPtr<Channel> source = channel.source(index);
    if (!source)
        return;
    const SetupChannel* sourceChannel = setupChannelOf(*source);
    if (sourceChannel && sourceChannel->item() && sourceChannel->item()->typeId() == TID_UBLOX_GPS_SOURCE)
        return;
    inputs.open();
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("input");
    m_document.serializeAttribute("id", index);
    // The named channel is a raw source: the import looks it up among the raw channels.
    if (source->kindFlags().has(ChannelFilterFlag::Raw)) {
        bool flag = true;
        m_document.serializeAttribute("source", flag);
    }
    m_document.write(source->name());
}

void SetupXmlArchive::saveItemInput(SetupItem& item, std::uint16_t index, InputsScope& inputs)
{
    inputs.open();
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("input");
    m_document.serializeAttribute("id", index);
    if (item.typeId() != TID_OUTPUT) {
        bool flag = true;
        m_document.serializeAttribute("source", flag);
    }
    kelm::String name = item.getString(VID_NAME);
    m_document.serializeText(name);
}

void SetupXmlArchive::saveFilterList(const kelm::RCPtr<SetupItem>& item, std::uint16_t index)
{
    // Input 1's modifiers as the item's channel keeps them: the export reads only, so the one
    // walk of the chain that found the channel's kinds and units finds its filters too.
    if (index == FirstInput) {
        if (const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item)) {
            // Held by the copy: the records written on the way do not depend on the channel
            // keeping it.
            const InputModifierChain::Route route = channel->inputRoute();
            saveFilters(index, route.modifierItems());
            return;
        }
    }
    saveFilters(index, InputModifierChain(item, index).items());
}

void SetupXmlArchive::saveFilters(std::uint16_t id, const InputModifierChain::Items& modifiers)
{
    // Opened with the first filter written: a chain of colour maps alone writes nothing,
    // which is what an import of it gives back.
    std::optional<kelm::ArchiveElement> filters;
    for (const kelm::RCPtr<SetupItem>& modifier : modifiers) {
        const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(modifier);
        if (!channel || sensorTypeOf(*modifier) == TID_COLOUR_GRADIENT)
            continue;
        if (!filters) {
            filters.emplace(m_document, "filters");
            m_document.serializeAttribute("id", id);
        }
        const kelm::ArchiveElement filter(m_document, "filter");
        saveChannelRecord(*channel, ChannelListOption);
    }
}

void SetupXmlArchive::addShared(const kelm::RCPtr<SetupItem>& sensor)
{
    if (m_sharedSensorPositions.emplace(sensor.get(), m_sharedSensors.size()).second)
        m_sharedSensors.push_back(sensor);
}

void SetupXmlArchive::saveSharedSensors()
{
    if (m_sharedSensors.empty())
        return;
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("shared_sensors");
    for (const kelm::RCPtr<SetupItem>& sensor : m_sharedSensors) {
        if (!sensor || isPredefinedItem(*sensor))
            continue;
        kelm::ArchiveElementScope element(m_document, true);
        m_document.beginElement("sensor");
        saveSensor(*sensor);
    }
}

void SetupXmlArchive::saveSensor(SetupItem& sensor)
{
    writeSensor(m_document, sensor, findSensorKind(sensor.typeId()));
}

// ---- load ----

void SetupXmlArchive::loadChannels()
{
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("channels"))
        return;
    checkChildNames({"channel"});
    {
        const RecordRun run(*this);
        kelm::ArchiveXmlChildElementCursor cursor("channel", m_document);
        while (cursor.nextChildElement())
            loadChannelRecord();
    }
    if (!m_unread.empty())
        flushRecords();
}

kelm::RCPtr<SetupItem> SetupXmlArchive::findOutputItem(const kelm::String& name) const
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return {};
    // The outputs' name index: a scan of every output for each record would cost the square
    // of their number.
    if (SetupGroupImpl* const outputs = channels->findGroup(TID_OUTPUT))
        return outputs->firstItemNamed(std::wstring(name.wc_str()));
    return channels->findLocalUtf16(TID_OUTPUT, VID_NAME, name.wc_str());
}

kelm::GuardedPtr<Channel> SetupXmlArchive::rawCanSource(const kelm::String& name) const
{
    // A CAN signal's source is a row of no channel list: its signal stands for it there. A
    // channel that the source feeds besides the signal names it as its input's source.
    UnifiedChannelModel* const model = m_setup.unifiedChannelModel();
    if (!model)
        return {};
    const kelm::GuardedPtr<SetupChannel> channel =
        model->master().findChannelOfKinds(name, ChannelFilterFlags(ChannelFilterFlag::Raw) | ChannelFilterFlag::CanSource);
    return channel ? kelm::GuardedPtr<Channel>(channel.get()) : kelm::GuardedPtr<Channel>();
}

void SetupXmlArchive::flushRecords()
{
    m_setup.flushNodeEvents();
    m_unread.clear();
}

// Under the name it has now: a run renames no channel item after reading it, but a record read
// again names its item afresh, which then flushes first.
void SetupXmlArchive::addUnread(const kelm::RCPtr<SetupItem>& item)
{
    m_unread.emplace(item->getString(VID_NAME).ToStdWstring(), item);
}

void SetupXmlArchive::addUnread(const kelm::RCPtr<SetupItem>& item, const kelm::String& name)
{
    m_unread.emplace(name.ToStdWstring(), item);
}

// The model's answer for a name changes with an unread channel only where that channel could
// bear the name, which its own name begins with. The case a run meets, a modifier record read
// a second time (a chain the file carries twice), needs no flush: while the model lists no
// output of the name, what the flush would make of the one unread item of the name is the
// output item the look-up falls back to. Neither kind of unread channel takes a units member
// that the look-up could give instead: a modifier is a part channel, and the others have no
// display units override.
kelm::RCPtr<SetupItem> SetupXmlArchive::settleUnreadFor(const kelm::String& name)
{
    if (m_unread.empty())
        return {};
    const std::wstring& wanted = name.ToStdWstring();
    SetupItem* related = nullptr;
    std::size_t relatedCount = 0;
    for (auto at = m_unread.lower_bound(wanted); at != m_unread.end() && at->first.starts_with(wanted); ++at) {
        const kelm::RCPtr<SetupItem>& item = at->second;
        // Read by a flush made elsewhere since.
        if (channelOfItem(item))
            continue;
        if (!item->isAttached()) {
            flushRecords();
            return {};
        }
        related = item.get();
        ++relatedCount;
    }
    if (relatedCount == 0)
        return {};
    // Nothing changes between these questions and the look-up's same ones.
    if (relatedCount == 1 && related->getString(VID_NAME) == name &&
        !m_setup.findChannelByName(name, ChannelFilterFlag::Output) && findOutputItem(name).get() == related)
        return kelm::RCPtr<SetupItem>(related);
    flushRecords();
    return {};
}

kelm::RCPtr<SetupItem> SetupXmlArchive::existingChannelItem(const kelm::String& name)
{
    if (kelm::RCPtr<SetupItem> known = settleUnreadFor(name))
        return known;
    kelm::RCPtr<SetupItem> existing;
    if (const kelm::GuardedPtr<Channel> channel = m_setup.findChannelByName(name, ChannelFilterFlag::Output))
        if (SetupChannel* setupChannel = setupChannelOf(*channel))
            existing = setupChannel->item();
    if (!existing)
        existing = findOutputItem(name);
    return existing;
}

kelm::RCPtr<SetupItem> SetupXmlArchive::loadChannelRecord()
{
    kelm::String type;
    bool predefined = false;
    kelm::String name;
    m_document.serializeAttribute("type", type);
    m_document.serializeAttribute("predefined", predefined);
    readName("name", name);
    const SensorKind& kind = sensorKindByName(type);

    const kelm::RCPtr<SetupItem> existing = existingChannelItem(name);

    if (!predefined) {
        if (existing) {
            // A modifier this import made already: a filter shared by two inputs, or one that
            // also stands as a record of its own.
            if (m_created.contains(existing.get()) && (isModifierItem(*existing) || modifierTypeOfItem(*existing) != 0))
                return loadChannelDetails(existing);
            addError(kelm::translate(L"%0: Another channel of the same name already exists.").arg(name));
            return {};
        }
        if (kind.typeId == 0) {
            addError(kelm::translate(L"%0: Unknown channel type: %1")
                         .arg(name)
                         .arg(attributeAsWritten(m_document, "type")));
            return {};
        }
        kelm::RCPtr<SetupItem> item;
        try {
            item = m_setup.addChannelWithTID(kind.typeId, name);
        } catch (const kelm::Exception& e) {
            addError(kelm::translate(L"%0: %1").arg(name).arg(e.message()));
            return {};
        }
        if (!item)
            return {};
        m_created.insert(item.get());
        return loadChannelDetails(item);
    }

    bool alarmExisted = false;
    kelm::RCPtr<SetupItem> item = existing;
    if (!item) {
        item = createPredefined(name, alarmExisted);
        if (!item) {
            addError(kelm::translate(L"%0: Predefined channel not found.").arg(name));
            return {};
        }
    }
    kelm::String inputUnits;
    m_document.serializeChild("input_units", inputUnits);
    if (isSetupWideSensorKind(kind.typeId))
        inputUnits.clear();
    const kelm::RCPtr<SetupItem> firstInput = item->getReference(FirstInput);
    if (!firstInput || firstInput->typeId() != TID_A2D)
        loadInputs(item, inputUnits);
    if (kind.properties)
        kind.properties->serializeChannel(m_document, *item);
    if (writesSensorElement(kind.typeId, true) && m_document.hasElement("sensor") && !alarmExisted)
        readPredefinedSensor(*item, kind.typeId);
    flushRecords();
    return channelOfItem(item) ? item : nullptr;
}

kelm::RCPtr<SetupItem> SetupXmlArchive::createPredefined(const kelm::String& name, bool& alarmExisted)
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return {};
    if (name == L"Alarm Page Trigger") {
        ensureAlarmPageTriggerItems(m_setup);
    } else if (name == L"On Change Trigger") {
        createTriggerOutput(m_setup);
    } else if (name == L"On Change Revert Trigger") {
        createRevertOutput(m_setup);
    } else if (startsWith(name, L"Auto_Shift_Light") || startsWith(name, L"Auto_Shift_light")) {
        const kelm::RCPtr<SetupItem> output = channels->insertChild(TID_OUTPUT, -1);
        if (output) {
            output->setString(VID_NAME, name);
            output->insertValueT(VID_OUTPUT_TYPE, std::uint16_t{1});
            output->insertValueT(VID_PREDEFINED, std::uint8_t{1});
            kelm::RCPtr<SetupItem> alarm = channels->findLocalUtf16(TID_ALARM, VID_NAME, name.wc_str());
            alarmExisted = alarm != nullptr;
            if (!alarm) {
                alarm = channels->insertChild(TID_ALARM, -1);
                if (alarm)
                    alarm->setString(VID_NAME, name);
            }
            if (alarm)
                output->setReference(SensorReference, VID_NAME, *alarm);
        }
    } else if (name == L"Alarm LED Left" || name == L"Alarm LED Right") {
        const std::shared_ptr<const DisplayLEDs>& leds = m_setup.displayDefinition().leds;
        if (leds && leds->has_alarm_leds)
            if (auto* ledSetup = dynamic_cast<LEDSetup*>(&m_setup.ledSetup()))
                ledSetup->ensureAlarmLed(name == L"Alarm LED Left" ? 0 : 1);
    }
    flushRecords();
    return findOutputItem(name);
}

void SetupXmlArchive::readPredefinedSensor(SetupItem& item, std::uint16_t kindTypeId)
{
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("sensor"))
        return;
    kelm::String shared;
    m_document.serializeAttribute("shared", shared);
    if (!shared.empty())
        return;
    if (const kelm::RCPtr<SetupItem> sensor = item.getReference(SensorReference)) {
        if (const SensorProperties* properties = findSensorKind(kindTypeId).properties)
            properties->serializeSensor(m_document, *sensor);
        return;
    }
    if (const kelm::RCPtr<SetupItem> sensor = loadSensor())
        item.setReference(SensorReference, VID_NAME, *sensor);
    else
        item.removeReference(SensorReference);
}

// The former sensor goes only when nothing else depends on it and it is not the setup's one
// sensor of its kind: a file must not take a sensor other channels share.
void SetupXmlArchive::replaceSensor(const kelm::RCPtr<SetupItem>& former, const kelm::RCPtr<SetupItem>& now)
{
    if (!former || former == now || !former->isAttached() || isSetupWideSensorKind(former->typeId()))
        return;
    if (!former->collectDependents().empty())
        return;
    former->removeFromParent();
}

kelm::RCPtr<SetupItem> SetupXmlArchive::loadChannelDetails(const kelm::RCPtr<SetupItem>& item)
{
    kelm::String type;
    bool predefined = false;
    std::uint16_t outputType = 0;
    kelm::String name;
    kelm::String inputUnits;
    kelm::String outputUnits;
    kelm::String displayUnits;
    kelm::String unitsMode;
    // Read again after the caller's reads of the same attributes: a failed import names the
    // line of the last value read, which these reads leave where a file relies on it.
    m_document.serializeAttribute("type", type);
    m_document.serializeAttribute("predefined", predefined);
    m_document.serializeAttribute("output_type", outputType);
    readName("name", name);
    m_document.serializeChild("input_units", inputUnits);
    m_document.serializeChild("output_units", outputUnits);
    m_document.serializeChild("display_units", displayUnits);
    m_document.serializeChild("units_mode", unitsMode);

    // Set while the item is known to bear the record's name, as read back once.
    bool namedAsRead = false;
    if (!predefined && !name.empty()) {
        std::wstring stored;
        const bool same = item->getUtf16(VID_NAME, stored) && stored == name.ToStdWstring();
        // An unread item keeps the name it was filed under.
        const bool flush = !m_unread.empty() && !same;
        if (flush)
            flushRecords();
        namedAsRead = !flush && same && item->hasValue(VID_NAME);
        if (!namedAsRead)
            item->setStringIfChanged(VID_NAME, name);
        if (outputType != 0)
            item->insertValueT(VID_OUTPUT_TYPE, outputType);
    }
    const int mode = codeOf(m_unitsModeWords, unitsMode).value_or(2);
    const SensorKind& kind = sensorKindByName(type);
    if (isSetupWideSensorKind(kind.typeId))
        inputUnits.clear();

    const bool readsAll = !predefined || kind.typeId == TID_MATHS || kind.typeId == TID_ALARM ||
                          kind.typeId == TID_EVENT_MGR || kind.typeId == TID_ON_CHANGE;
    if (readsAll) {
        if (kind.typeId == 0) {
            addError(kelm::translate(L"%0: Unknown channel type: %1")
                         .arg(name)
                         .arg(attributeAsWritten(m_document, "type")));
            return {};
        }
        exchangeSetting(m_document, L"modifier_type", ModifierType{}, *item);
        if (m_document.hasElement("sensor")) {
            kelm::ArchiveElementScope scope(m_document, true);
            m_document.beginElement("sensor");
            kelm::String shared;
            kelm::String sensorType;
            bool library = false;
            m_document.serializeAttribute("shared", shared);
            m_document.serializeAttribute("type", sensorType);
            m_document.serializeAttribute("library", library);
            const kelm::RCPtr<SetupItem> current = item->getReference(SensorReference);
            const SensorKind& sensorKind = sensorKindByName(sensorType);
            if (shared.empty()) {
                if (current && current->typeId() == sensorKind.typeId) {
                    const kelm::String storedName = current->getString(VID_NAME);
                    kelm::String sensorName = storedName;
                    m_document.serializeAttribute("name", sensorName);
                    kelm::String units;
                    if (m_document.serializeAttribute("units", units) && !units.empty())
                        current->setStringIfChanged(VID_UNITS, units);
                    if (sensorKind.properties)
                        sensorKind.properties->serializeSensor(m_document, *current);
                    // The rename would read back the name read above, which neither the units
                    // nor the kind's values touch: a name the file keeps renames nothing.
                    if (sensorName != storedName)
                        renameWithDependents(*current, sensorName);
                } else if (current) {
                    if (const kelm::RCPtr<SetupItem> sensor = loadSensor()) {
                        item->setReference(SensorReference, VID_NAME, *sensor);
                        replaceSensor(current, sensor);
                    }
                }
            } else if (sensorKind.typeId == 0) {
                addError(
                    kelm::translate(L"Unrecognised sensor type: %0").arg(attributeAsWritten(m_document, "type")));
            } else if (const kelm::RCPtr<SetupItem> found = findSharedSensor(sensorKind.typeId, shared)) {
                if (library) {
                    item->insertValueT(VID_FROM_LIBRARY, std::uint8_t{1});
                    // The inline form carries no UUID, and a library reference is keyed by it.
                    if (found->getUuid().isNull())
                        {
                        kelm::Uuid uuid;
                        kelm::Uuid::generate(uuid);
                        found->setUuid(uuid);
                    }
                    item->setReference(SensorReference, VID_UUID_STR, *found);
                    item->setStringIfChanged(VID_UNITS, found->getString(VID_UNITS));
                } else {
                    item->setReference(SensorReference, VID_NAME, *found);
                }
                replaceSensor(current, found);
            } else {
                addError(kelm::translate(L"Shared sensor not found: %0").arg(shared));
            }
        }
        if (kind.properties)
            kind.properties->serializeChannel(m_document, *item);
        // A modifier needs no channel object until the binding: its inputs wait for it, and
        // its chain links are made on items.
        const bool deferred = m_inRecordRun && s_perRecordFlush == 0;
        // What was written since the name was read back leaves an attached item its name: the
        // sensor and the kind's values are other items' and other values.
        namedAsRead = namedAsRead && item->isAttached();
        const auto fileUnread = [&] {
            if (namedAsRead)
                addUnread(item, name);
            else
                addUnread(item);
        };
        if (deferred && modifierTypeOfItem(*item) != 0) {
            loadInputs(item, inputUnits);
            if (!channelOfItem(item))
                fileUnread();
            return item;
        }
        // A value channel the model has not read yet (a new CAN signal's) whose record names
        // no units and no display units override: the units mode is all its channel would
        // write, and the channel's main member, which takes the filter lists, is the item's
        // own.
        if (deferred && !channelOfItem(item) && item->isAttached() && inputUnits.empty() && outputUnits.empty() &&
            displayUnits.empty() && mode != OverrideMode) {
            setUnitsModeOf(*item, mode);
            fileUnread();
            loadInputs(item, inputUnits);
            loadFilterLists(item);
            return item;
        }
        flushRecords();

        const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item);
        if (!channel) {
            addError(kelm::translate(L"%0: Internal error: addition of channel did not update channel model.").arg(name));
            return {};
        }
        kelm::GuardedPtr<UnifiedChannel> unified;
        if (modifierTypeOfItem(*item) == 0) {
            unified = channel->unifiedChannel();
            if (!unified)
                addError(kelm::translate(L"%0: Internal error: unified channel not found.").arg(name));
            else
                readUnitsAndMode(*unified, inputUnits, outputUnits, displayUnits, mode);
        }
        loadInputs(item, inputUnits);
        // The record's lists are its main member's chains, as the export writes them: a units
        // member, which the display units override adds after the main member, has a chain of
        // its own, and a list read into it would hold modifiers the main member's lists hold
        // again (a CAN signal's own list), a circle.
        if (unified)
            if (const kelm::GuardedPtr<SetupChannel> main = unified->mainChannel())
                loadFilterLists(main->item());
    }
    // What the units, inputs and filter lists changed reaches the channels at the next
    // record's flush or at the binding's: the channel itself is known since the flush above.
    return channelOfItem(item) ? item : nullptr;
}

void SetupXmlArchive::readUnitsAndMode(Channel& channel, const kelm::String& inputUnits,
                                       const kelm::String& outputUnits, const kelm::String& displayUnits, int mode)
{
    const RecordUnits units = unitsAsRead({inputUnits, outputUnits, displayUnits}, mode);
    if (!units.input.empty())
        channel.setInputUnits(m_setup.unitFromText(units.input));
    if (!units.output.empty())
        channel.setUnits(m_setup.unitFromText(units.output));
    if (!units.display.empty())
        channel.setUnitsIfAllowed(m_setup.unitFromText(units.display));
    channel.setUnitsMode(mode);
}

void SetupXmlArchive::loadInputs(const kelm::RCPtr<SetupItem>& item, const kelm::String& inputUnits,
                                 bool channelInputs)
{
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("inputs"))
        return;
    checkChildNames({"input"});
    kelm::ArchiveXmlChildElementCursor cursor("input", m_document);
    while (cursor.nextChildElement()) {
        PendingInput input;
        m_document.serializeAttribute("id", input.index);
        m_document.serializeAttribute("source", input.source);
        m_document.serializeText(input.name);
        const bool valid = channelInputs ? isChannelInputIndex(input.index)
                                         : input.index >= 1 && input.index <= LastPlainInput;
        if (!valid) {
            // Bound as it stands, 65 would replace the sensor reference.
            addWarning(kelm::translate(L"%0: Invalid input id %1").arg(item->getString(VID_NAME)).arg(input.index));
            continue;
        }
        if (input.index == FirstInput)
            input.inputUnits = inputUnits;
        input.place = m_document.createMemento();
        pendingFor(item).inputs.push_back(std::move(input));
    }
}

SetupXmlArchive::PendingItem& SetupXmlArchive::pendingFor(const kelm::RCPtr<SetupItem>& item)
{
    const auto [at, added] = m_pendingIndex.emplace(item.get(), m_pending.size());
    if (added)
        m_pending.push_back({item, {}});
    return m_pending[at->second];
}

void SetupXmlArchive::bindPendingInputs()
{
    flushRecords();
    // Left set when a binding raises: the failure belongs to that input's line.
    for (const PendingItem& pending : m_pending) {
        const kelm::RCPtr<SetupItem>& item = pending.item;
        if (!item || !item->isAttached())
            continue;
        const kelm::String itemName = item->getString(VID_NAME);
        for (const PendingInput& input : pending.inputs) {
            m_bindingPlace = static_cast<const kelm::ArchiveXmlDoc*>(input.place.get());
            kelm::GuardedPtr<Channel> found =
                m_setup.findChannel(input.name, input.source ? ChannelFilterFlag::Raw : ChannelFilterFlag::Output);
            // A raw source named so is a signal's before an output of the same name: a signal
            // made in the designer gives its source and its value channel one name.
            if (!found && input.source)
                found = rawCanSource(input.name);
            if (!found)
                if (const kelm::RCPtr<SetupItem> output = findOutputItem(input.name))
                    found = channelOfItem(output);
            if (!found) {
                addError(kelm::translate(L"%0: Input not found: %1").arg(itemName).arg(input.name));
                continue;
            }
            if (item->typeId() == TID_GAUGE) {
                SetupChannel* setupChannel = setupChannelOf(*found);
                if (!setupChannel) {
                    addError(kelm::translate(L"%0: Input channel '%1' could not be resolved").arg(itemName).arg(input.name));
                    continue;
                }
                if (setupChannel->item())
                    item->setReference(input.index, VID_NAME, *setupChannel->item());
                else
                    item->removeReference(input.index);
                continue;
            }
            const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item);
            if (!channel) {
                addError(kelm::translate(L"%0: Channel could not be bound").arg(itemName));
                continue;
            }
            kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
            bindSource(*channel, input.index, found);
            if (const kelm::GuardedPtr<UnifiedChannel> unified = channel->unifiedChannel()) {
                if (!input.inputUnits.empty())
                    unified->setInputUnits(m_setup.unitFromText(input.inputUnits));
                unified->updateStructure(scope);
            }
        }
        m_bindingPlace = nullptr;
        while (item->isAttached() && item->childCount(TID_REF_TEMPLATE) > 0)
            item->removeChild(TID_REF_TEMPLATE, item->childCount(TID_REF_TEMPLATE) - 1);
    }
}

// A chain read from the file ends without a source; its last modifier takes it. Setting the
// source through the channel would first make the chain private, and a filter the file shares
// between two inputs would come back as two copies.
void SetupXmlArchive::bindSource(SetupChannel& channel, std::uint16_t index, const kelm::GuardedPtr<Channel>& source)
{
    const InputModifierChain chain(channel.item(), index);
    kelm::GuardedPtr<Channel> candidate = source->asKind(ChannelFilterFlag::NumericOutput);
    if (!candidate)
        candidate = source->asKind(ChannelFilterFlag::Raw);
    SetupChannel* target = candidate ? candidate->resolved() : nullptr;
    // The last modifier and the source from one walk of the chain.
    const InputModifierChain::Route route = chain.route();
    const InputModifierChain::Items& modifiers = route.modifierItems();
    const kelm::RCPtr<SetupItem> last = modifiers.empty() ? nullptr : modifiers.back();
    if (!last || route.source || !target || !target->item()) {
        channel.setSource(index, source);
        return;
    }
    // The last modifier may be shared with other chains: the source must not lead back to it
    // by any of them, not only by this channel.
    if (referencesReach(*last, *target->item()))
        throw kelm::Exception(kelm::translate(L"Can't set a source channel that would cause a circular reference"));
    last->setReference(FirstInput, VID_NAME, *target->item());
}

void SetupXmlArchive::loadFilterLists(const kelm::RCPtr<SetupItem>& item, bool gaugeInputs)
{
    if (!item)
        return;
    m_lastLists.item = nullptr;
    const std::size_t reported = m_report.addedCount();
    decltype(m_lastLists.lists) lists;
    kelm::ArchiveXmlChildElementCursor cursor("filters", m_document);
    while (cursor.nextChildElement()) {
        lists.push_back(m_document.cursor().current());
        std::uint16_t id = FirstInput;
        m_document.serializeAttribute("id", id);
        // As for inputs: a chain on 65 would take the place of the sensor reference.
        const bool valid = gaugeInputs ? id == 66 || id == 75 || id == 76 : isChannelInputIndex(id);
        if (!valid) {
            addWarning(kelm::translate(L"%0: Invalid input id %1").arg(item->getString(VID_NAME)).arg(id));
            continue;
        }
        InputModifierChain chain(item, id);
        loadFilters(chain);
    }
    // Noted after the lists' own records, which may read lists of their own.
    m_lastLists.item = item.get();
    m_lastLists.lists = std::move(lists);
    m_lastLists.revision = m_setup.storage().revision();
    m_lastLists.quiet = m_report.addedCount() == reported;
}

bool SetupXmlArchive::repeatsLastFilterLists(const SetupItem& item) const
{
    if (s_rereadRepeatedLists != 0 || m_lastLists.item != &item || !m_lastLists.quiet || m_lastLists.lists.empty() ||
        m_lastLists.revision != m_setup.storage().revision())
        return false;
    const kelm::XmlDoc& document = *m_document.document();
    std::size_t matched = 0;
    for (kelm::XmlNodeIndex child = document.firstChild(m_document.cursor().current()); child != 0;
         child = document.nextSibling(child)) {
        if (document.kind(child) != kelm::XmlNodeKind::Element || !document.nameEquals(child, "filters"))
            continue;
        if (matched == m_lastLists.lists.size() || !document.sameSubtree(child, m_lastLists.lists[matched]))
            return false;
        ++matched;
    }
    return matched == m_lastLists.lists.size();
}

void SetupXmlArchive::loadFilters(InputModifierChain& chain)
{
    checkChildNames({"filter"});
    kelm::ArchiveXmlChildElementCursor cursor("filter", m_document);
    while (cursor.nextChildElement()) {
        // Every edit of a chain walks it whole: a hostile list thousands long would stall the
        // import, and no display runs more than a few filters on one input.
        if (cursor.count() > MaxFiltersPerList) {
            addWarning(kelm::translate(L"%0: only the first %1 filters of input %2 were read")
                           .arg(chain.item() ? chain.item()->getString(VID_NAME) : kelm::String())
                           .arg(MaxFiltersPerList)
                           .arg(chain.rid()));
            break;
        }
        const kelm::RCPtr<SetupItem> modifier = loadChannelRecord();
        if (!modifier)
            continue;
        // A shared modifier keeps the chain it already leads: linked after a modifier it
        // reaches, the two would feed each other.
        if (chain.appendListed(modifier) == InputModifierChain::ListedAppend::WouldLoop)
            throw kelm::Exception(kelm::translate(L"Can't set a source channel that would cause a circular reference"));
    }
}

void SetupXmlArchive::loadSharedSensors()
{
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("shared_sensors"))
        return;
    checkChildNames({"sensor"});
    kelm::ArchiveXmlChildElementCursor cursor("sensor", m_document);
    while (cursor.nextChildElement())
        if (const kelm::RCPtr<SetupItem> sensor = loadSensor()) {
            m_sharedSensorPositions.emplace(sensor.get(), m_sharedSensors.size());
            m_sharedSensors.push_back(sensor);
        }
}

kelm::RCPtr<SetupItem> SetupXmlArchive::loadSensor()
{
    kelm::String type;
    kelm::String name;
    kelm::String units;
    m_document.serializeAttribute("type", type);
    m_document.serializeAttribute("name", name);
    m_document.serializeAttribute("units", units);
    const SensorKind& kind = sensorKindByName(type);
    if (kind.typeId == 0) {
        addError(kelm::translate(L"Unrecognised sensor type: %0").arg(attributeAsWritten(m_document, "type")));
        return {};
    }
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return {};
    kelm::RCPtr<SetupItem> sensor;
    if (isSetupWideSensorKind(kind.typeId) && channels->childCount(kind.typeId) > 0) {
        sensor = channels->childAt(kind.typeId, 0);
        if (sensor)
            renameWithDependents(*sensor, name);
    } else {
        sensor = channels->insertChild(kind.typeId, -1);
        if (sensor)
            sensor->setString(VID_NAME, name);
    }
    if (!sensor)
        return {};
    if (!units.empty())
        sensor->setStringIfChanged(VID_UNITS, units);
    if (kind.properties)
        kind.properties->serializeSensor(m_document, *sensor);
    return sensor;
}

kelm::RCPtr<SetupItem> SetupXmlArchive::findSharedSensor(std::uint16_t typeId, const kelm::String& name) const
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return {};
    // The first listed sensor of the type and name. Every listed sensor is a child of the
    // channels item, so the candidates are the items of that name in the group of the type,
    // whose index of names follows every write, removal, undo and redo: a sensor renamed at
    // any point of the import is found under its new name, and a file of thousands of
    // channels sharing sensors is not a scan of the list per channel.
    if (SetupGroupImpl* group = channels->findGroup(typeId)) {
        std::size_t first = m_sharedSensors.size();
        for (const kelm::RCPtr<SetupItemImpl>& candidate : group->itemsNamed(name.ToStdWstring())) {
            const auto listed = m_sharedSensorPositions.find(candidate.get());
            if (listed != m_sharedSensorPositions.end() && listed->second < first && candidate->typeId() == typeId
                && candidate->getString(VID_NAME) == name)
                first = listed->second;
        }
        if (first < m_sharedSensors.size())
            return m_sharedSensors[first];
    }
    // Predefined sensors are never written under "shared_sensors": the new setup has its own.
    const kelm::RCPtr<SetupItem> own = channels->findLocalUtf16(typeId, VID_NAME, name.wc_str());
    return own && isPredefinedItem(*own) ? own : nullptr;
}
