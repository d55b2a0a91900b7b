// Setup channels: sensors (own, shared and library sensors, type changes through the
// reference templates, pasting and unsharing), units and the editor range.
#include "channels/setup_setupchannel.h"

#include "channels/setup_channelnames.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unitconversions.h"
#include "document/setup_setup.h"
#include "sensors/setup_sensoritems.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_uuid.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Attribute id of the channel item's reference to its sensor. Moving a channel to another sensor
// means rewriting this one reference, so code that caches the sensor has to rebind afterwards.
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t FirstInput = 1;
constexpr double DefaultEditorMinimum = 0.0;
constexpr double DefaultEditorMaximum = 10.0;

// The modes travel as plain int through unitsMode() and setUnitsMode(). NoUnitsMode is reported
// from the channel kind and has no stored form of its own; the others are derived from two flags
// on the item.
enum UnitsMode : int
{
    NoUnitsMode = 0,
    OverrideMode = 1,
    PlainMode = 2,
    PassthroughMode = 3,
};

SetupItemImpl* implOf(SetupItem* item)
{
    return static_cast<SetupItemImpl*>(item);
}

// A function-local static, so callers that return units by reference have something that outlives
// the call.
const kelm::units::UnitID& emptyUnits()
{
    static const kelm::units::UnitID none;
    return none;
}

// Returns a reference that SetupChannel may keep as a pointer between calls. A detached item has
// no setup to read through and yields the empty units instead.
const kelm::units::UnitID& unitsOf(SetupItem& item, std::uint16_t vid)
{
    if (!item.isAttached())
        return emptyUnits();
    return item.setup()->readUnits(kelm::RCPtr<SetupItem>(&item), vid);
}

bool isFromLibraryItem(SetupItem& item)
{
    return item.getValueOr<std::uint8_t>(VID_FROM_LIBRARY, 0) != 0;
}

bool hasNoUnitsFlags(ChannelFilterFlags flags)
{
    return flags.has(ChannelFilterFlag::TextOutput) || flags.has(ChannelFilterFlag::Timer);
}

// A library channel's sensor, or one that a reference outside the channel item points at.
// References of the channel's own templates lie inside the item and do not count.
bool isSensorSharedOf(SetupItem& item, SetupItem& sensor)
{
    if (isFromLibraryItem(item))
        return true;
    // A detached sensor is not asked for its dependents and counts as unshared.
    if (!sensor.isAttached())
        return false;
    const std::vector<kelm::RCPtr<SetupItem>> records = sensor.collectDependents();
    // One record outside the item is enough. If channels A and B refer to one sensor, the question
    // asked for A finds B's record outside A and answers true; with only A's reference and A's
    // template left, it answers false.
    return std::any_of(records.begin(), records.end(),
                       [&item](const kelm::RCPtr<SetupItem>& record) { return !implOf(record.get())->isWithin(&item); });
}

// Guards renaming and removal: true only for an attached channel whose sensor is neither
// calculated, nor from the library, nor referred to from elsewhere.
bool hasOwnSensorOf(SetupItem& item)
{
    const kelm::RCPtr<SetupItem> sensor = item.isAttached() ? sensorItemOf(item) : nullptr;
    // The setup's one instance of a calculated type belongs to no channel, even when only one
    // refers to it: renaming or removing that channel must leave it.
    return sensor && !isCalculatedItem(*sensor) && !isSensorSharedOf(item, *sensor);
}

kelm::String sensorNameFor(SetupItem& item, std::uint16_t sensorTypeId)
{
    return item.setup()->uniqueName(sensorTypeId, item.getString(VID_NAME));
}

// The template entry of the type id; null when none.
kelm::RCPtr<SetupItem> templateEntry(SetupItem& item, std::uint16_t sensorTypeId)
{
    const std::int32_t count = item.childCount(TID_REF_TEMPLATE);
    for (std::int32_t index = 0; index < count; ++index) {
        const kelm::RCPtr<SetupItem> entry = item.childAt(TID_REF_TEMPLATE, index);
        std::uint16_t type = 0;
        // An entry without a stored type id fails the read and is passed over, so it can never
        // match; saveSensorTemplate() clears such entries away. The first match wins.
        if (entry && entry->getValueTP(VID_REF, type) && type == sensorTypeId)
            return entry;
    }
    return nullptr;
}

void writeUnits(SetupItem& item, std::uint16_t vid, const kelm::units::UnitID& units)
{
    item.setString(vid, units.toString());
}

} // namespace

// The order of rename: the records of the source follow its new name before the item's do,
// and the sensor's unique name is found with both in place.
void SetupChannel::renameUnlisted(SetupItem& item, SetupItem* rawSource, const kelm::String& name)
{
    if (rawSource)
        implOf(rawSource)->setName(name + ChannelNameSuffix::Source);
    implOf(&item)->setName(name);
    // A shared, library or calculated sensor keeps its name, since other channels may depend on
    // it.
    if (!hasOwnSensorOf(item))
        return;
    if (const kelm::RCPtr<SetupItem> sensor = sensorItemOf(item))
        implOf(sensor.get())->setName(item.setup()->uniqueName(sensorTypeOf(item), name));
}

// ---- item forms ----

void saveSensorTemplate(SetupItem& item)
{
    // A library channel's reference is not remembered here. Its sensor sits under the channel's
    // TID_SENSOR_LIBRARY child, where makeLibrarySensor() finds it again.
    if (!item.isAttached() || isFromLibraryItem(item))
        return;
    SetupItemImpl& channel = *implOf(&item);
    const kelm::RCPtr<SetupItemImpl> reference = channel.findAttribute(SensorReference);
    if (!reference)
        return;
    const std::uint16_t sensorTypeId = channel.attributeU16(SensorReference);
    // The old copy goes first so that the entry holds a single reference: templateReferenceEntry()
    // reads only child 0 and would otherwise return the outdated one.
    if (const kelm::RCPtr<SetupItem> existing = templateEntry(item, sensorTypeId))
        implOf(existing.get())->clearChildGroup(TID_REFERENCE);
    // Runs from the last index down because a removal shifts the entries behind it. With three
    // entries, removing index 2 leaves 0 and 1 where they were.
    for (std::int32_t index = item.childCount(TID_REF_TEMPLATE) - 1; index >= 0; --index) {
        const kelm::RCPtr<SetupItem> entry = item.childAt(TID_REF_TEMPLATE, index);
        if (entry && !entry->hasValue(VID_REF))
            entry->removeFromParent();
    }
    // Finds the entry emptied above when the type already had one; a new entry is made only for a
    // type remembered for the first time.
    kelm::RCPtr<SetupItem> entry = templateEntry(item, sensorTypeId);
    if (!entry) {
        entry = channel.appendChild(TID_REF_TEMPLATE);
        if (!entry)
            return;
        entry->insertValueT(VID_REF, sensorTypeId);
    }
    // The values are copied rather than the reference moved, because setSensorType() removes the
    // live reference right after saving and the remembered one has to survive that.
    if (const kelm::RCPtr<SetupItemImpl> copy = implOf(entry.get())->appendChild(TID_REFERENCE))
        copy->copyValuesFrom(*reference);
}

// Gives the channel a sensor it may edit without affecting others. A sensor that is already its
// own, or a calculated one, comes back unchanged, and null comes back when there is none; only a
// shared sensor is duplicated and the reference moved to the copy.
kelm::RCPtr<SetupItem> unshareSensor(SetupItem& item)
{
    const kelm::RCPtr<SetupItem> sensor = item.isAttached() ? sensorItemOf(item) : nullptr;
    if (!sensor || !isSensorSharedOf(item, *sensor) || isCalculatedItem(*sensor))
        return sensor;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*item.setup(), kelm::translate(L"Unshare sensor"));
    const kelm::RCPtr<SetupItem> copy = implOf(sensor.get())->duplicate(sensorNameFor(item, sensor->typeId()));
    if (copy)
        item.setReference(SensorReference, VID_NAME, *copy);
    else
        item.removeReference(SensorReference);
    // The template still refers to the shared sensor at this point. Left so, that record would lie
    // outside the other channels' items and make the sensor look shared to them even after this
    // channel has its copy.
    saveSensorTemplate(item);
    return copy ? copy : sensor;
}

kelm::RCPtr<SetupItem> ownSensorItemOf(const kelm::RCPtr<SetupItem>& item)
{
    if (!item)
        return nullptr;
    // A bound channel caches its sensor, so the change goes through it and its cache is rebound.
    // Without a bound channel the item is changed directly.
    if (const kelm::GuardedPtr<SetupChannel> bound = channelOfItem(item))
        return bound->ownSensorItem();
    return unshareSensor(*item);
}

void removeOwnSensorOf(SetupItem& item)
{
    if (!hasOwnSensorOf(item))
        return;
    sensorItemOf(item)->removeFromParent();
}

void setInputUnitsOf(SetupItem& item, const kelm::units::UnitID& units)
{
    if (!item.isAttached())
        return;
    // Both refusals come before the undo scope opens, so a failed call starts no edit. A detached
    // item, by contrast, is ignored silently.
    if (isFromLibraryItem(item))
        throw kelm::Exception(kelm::translate(L"Can't set input units on channel with library sensor"));
    const kelm::RCPtr<SetupItem> sensor = sensorItemOf(item);
    if (!sensor)
        throw kelm::Exception(kelm::translate(L"Channel does not have a sensor"));
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(
        *item.setup(), kelm::translate(L"Set input units on channel '%0'").arg(item.getString(VID_NAME)));
    // A calculated sensor is one instance for the whole setup, so the channel keeps these input
    // units on its own item. SetupChannel::inputUnits() makes the same distinction when reading;
    // the two must stay in step.
    if (isCalculatedItem(*sensor)) {
        writeUnits(item, VID_INPUT_UNITS, units);
        return;
    }
    // A shared sensor is copied before the write, so the other channels keep their input units.
    if (const kelm::RCPtr<SetupItem> own = ownSensorItemOf(kelm::RCPtr<SetupItem>(&item)))
        writeUnits(*own, VID_INPUT_UNITS, units);
}

void setUnitsModeOf(SetupItem& item, int mode)
{
    if (!item.isAttached() || hasNoUnitsFlags(kindFlagsOf(item)))
        return;
    // Both flags are written every time, so at most one ends up set: OverrideMode gives 1 and 0,
    // PassthroughMode gives 0 and 1, and any other value, PlainMode included, clears both.
    item.insertValueT(VID_IS_UNITS_OVERRIDE, static_cast<std::uint8_t>(mode == OverrideMode ? 1 : 0));
    item.insertValueT(VID_UNITS_PASSTHROUGH, static_cast<std::uint8_t>(mode == PassthroughMode ? 1 : 0));
}

// ---- questions ----

bool SetupChannel::isFromLibrary() const
{
    return isFromLibraryItem(*m_item);
}

bool SetupChannel::isFunctionSensor() const
{
    return sensorType() == TID_FUNCTION;
}

bool SetupChannel::isScalarSensor() const
{
    return sensorType() == TID_SCALAR;
}

bool SetupChannel::isSensorShared() const
{
    return m_sensor && isSensorSharedOf(*m_item, *m_sensor);
}

bool SetupChannel::hasOwnSensor() const
{
    return hasOwnSensorOf(*m_item);
}

bool SetupChannel::sensorIsCalculated() const
{
    return m_sensor && isCalculatedItem(*m_sensor);
}

// Works out a name from the channel's name and sensor type; it does not read the name stored on
// the sensor. Empty when there is no setup.
kelm::String SetupChannel::sensorName() const
{
    const Setup* setup = model();
    return setup ? setup->uniqueName(sensorType(), m_name) : kelm::String();
}

// Null when the item is detached, when the type was never remembered, or when its entry holds no
// reference.
kelm::RCPtr<SetupItem> SetupChannel::templateReferenceEntry(std::uint16_t sensorTypeId) const
{
    const kelm::RCPtr<SetupItem> entry = m_item->isAttached() ? templateEntry(*m_item, sensorTypeId) : nullptr;
    return entry && entry->childCount(TID_REFERENCE) > 0 ? entry->childAt(TID_REFERENCE, 0) : nullptr;
}

// ---- sensor changes ----

kelm::RCPtr<SetupItem> SetupChannel::ownSensorItem()
{
    // unshareSensor() works on the item and may redirect its reference, so the cached m_sensor has
    // to be rebound before it is returned.
    if (isDetached())
        return nullptr;
    unshareSensor(*m_item);
    rebindSensor();
    return m_sensor;
}

void SetupChannel::removeOwnSensor()
{
    if (!isDetached() && !isFromLibrary())
        removeOwnSensorOf(*m_item);
}

// Switches the channel to a sensor of the given type and returns the sensor it then has.
// TID_SENSOR_LIBRARY is accepted as a type of its own and selects the library path; for other
// types a remembered reference is preferred to a new sensor. An unchanged choice returns before
// any undo scope is opened.
kelm::RCPtr<SetupItem> SetupChannel::setSensorType(std::uint16_t sensorTypeId)
{
    if (isDetached())
        return nullptr;
    const bool fromLibrary = isFromLibrary();
    if (sensorTypeId == TID_SENSOR_LIBRARY) {
        if (fromLibrary)
            return m_sensor;
    } else if (!fromLibrary && sensorTypeId == sensorType()) {
        // A library channel does not stop here even when the type id matches: asking for a scalar
        // while using a scalar from the library still has to leave the library.
        return m_sensor;
    }
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(
        *model(), kelm::translate(L"Change sensor type on channel %0").arg(displayName()));
    // Saving the template and dropping the companion both look at the current state, so they run
    // before makeLibrarySensor() sets the library flag and overwrites the reference. With the flag
    // already set, saveSensorTemplate() would do nothing.
    if (sensorTypeId == TID_SENSOR_LIBRARY) {
        dropInputPartChannels();
        saveSensorTemplate();
        dropOnChangeCompanion();
        makeLibrarySensor();
        return m_sensor;
    }
    // Keeps hold of the old sensor while the reference is replaced; restoreSensorTemplate() still
    // needs its units.
    const kelm::RCPtr<SetupItem> cachedSensor = m_sensor;
    if (!isFilterType(sensorTypeId))
        dropInputPartChannels();
    // Has to run while sensorType() still reports the old type, because the companion is dropped
    // only for TID_ON_CHANGE.
    dropOnChangeCompanion();
    if (fromLibrary)
        m_item->insertValueT(VID_FROM_LIBRARY, std::uint8_t{0});
    else
        saveSensorTemplate();
    // The old reference goes before restoring, since restoreSensorTemplate() appends a reference
    // child and does not replace an existing one.
    m_item->removeReference(SensorReference);
    if (!restoreSensorTemplate(sensorTypeId, cachedSensor))
        createSensor(sensorTypeId);
    writeOutputTypeAndReload(sensorTypeId);
    // Hooks may be unset and the channel may have no owner, so both are tested. This runs after
    // the reload, once the new sensor is in place.
    const UnifiedChannelHooks& hooks = unifiedChannelHooks();
    if (UnifiedChannel* owner = m_owner.get(); owner && hooks.addOnChangeRevertChannel)
        hooks.addOnChangeRevertChannel(*owner);
    return m_sensor;
}

void SetupChannel::dropInputPartChannels()
{
    // A part channel leaves the input chain alone; only a channel that is not itself a part clears
    // it, starting at the first input.
    if (!isPartChannel())
        InputModifierChain(m_item, FirstInput).clear();
}

void SetupChannel::saveSensorTemplate()
{
    ::saveSensorTemplate(*m_item);
}

void SetupChannel::dropOnChangeCompanion()
{
    if (sensorType() != TID_ON_CHANGE)
        return;
    const kelm::GuardedPtr<SetupChannel> companion = onChangeCompanion();
    if (!companion)
        return;
    companion->remove();
    clearXrefReference(OnChangeRevertReference);
}

// True means the channel refers to its remembered sensor again. After false no restored reference
// remains on the item, and the caller creates a sensor instead.
bool SetupChannel::restoreSensorTemplate(std::uint16_t sensorTypeId, const kelm::RCPtr<SetupItem>& cachedSensor)
{
    const kelm::RCPtr<SetupItem> remembered = templateReferenceEntry(sensorTypeId);
    if (!remembered)
        return false;
    const kelm::RCPtr<SetupItemImpl> entry = impl()->appendChild(TID_REFERENCE);
    if (!entry)
        return false;
    entry->copyValuesFrom(*remembered);
    // With no previous sensor the appended reference is taken back, so that createSensor() does
    // not add to a half-finished restore.
    if (!cachedSensor) {
        entry->removeFromParent();
        return false;
    }
    // These units come from the sensor being left, not from the restored one, and go to the
    // channel item. If the old sensor stores none, the item's units stay as they are.
    kelm::String units;
    if (cachedSensor->readString(VID_UNITS, units))
        m_item->setString(VID_UNITS, units);
    return true;
}

void SetupChannel::createSensor(std::uint16_t sensorTypeId)
{
    const kelm::RCPtr<SetupItemImpl> channels = model()->setupItem();
    // Type id 0 stands for no sensor: the channel just loses its reference.
    if (sensorTypeId == 0 || !channels) {
        m_item->removeReference(SensorReference);
        return;
    }
    // A calculated type is never created here. The channel refers to the setup's existing instance
    // at index 0, and a setup without one is an error.
    if (isCalculatedSensorType(sensorTypeId)) {
        if (channels->childCount(sensorTypeId) == 0)
            throw kelm::Exception(kelm::translate(L"Sensor instance not found"));
        m_item->setReference(SensorReference, VID_NAME, *channels->childAt(sensorTypeId, 0));
        return;
    }
    const kelm::RCPtr<SetupItem> sensor = createSensorItem(*channels, m_name, sensorTypeId);
    if (sensor)
        m_item->setReference(SensorReference, VID_NAME, *sensor);
    else
        m_item->removeReference(SensorReference);
}

void SetupChannel::writeOutputTypeAndReload(std::uint16_t sensorTypeId)
{
    // The output type is stored before the reload, so that reload() and the hook below work from
    // an item that already matches the new sensor.
    m_item->insertValueT(VID_OUTPUT_TYPE, findSensorKind(sensorTypeId).outputType);
    reload();
    // Every sensor edit (a type, a shared, pasted or library sensor) writes the output type
    // here: a main member turned to text or back takes its owner's raw member along, in the
    // edit's own step.
    const UnifiedChannelHooks& hooks = unifiedChannelHooks();
    if (UnifiedChannel* owner = m_owner.get(); owner && hooks.outputTypeWritten)
        hooks.outputTypeWritten(*owner, *this);
}

void SetupChannel::makeLibrarySensor()
{
    kelm::RCPtr<SetupItem> sensor;
    // Leaving the library keeps this child on the item, so a channel that returns gets its former
    // library sensor back. VID_REF on the child gives the type id of the sensor beneath it; a
    // missing or zero id, or no child of that type, is rejected.
    if (m_item->childCount(TID_SENSOR_LIBRARY) > 0) {
        const kelm::RCPtr<SetupItem> library = m_item->childAt(TID_SENSOR_LIBRARY, 0);
        std::uint16_t sensorTypeId = 0;
        library->getValueTP(VID_REF, sensorTypeId);
        if (sensorTypeId == 0)
            throw kelm::Exception(kelm::translate(L"Invalid library sensor reference"));
        if (library->childCount(sensorTypeId) == 0)
            throw kelm::Exception(kelm::translate(L"Invalid library sensor reference (2)"));
        sensor = library->childAt(sensorTypeId, 0);
    } else {
        const kelm::RCPtr<SetupItem> library = m_item->insertChild(TID_SENSOR_LIBRARY, 0);
        if (!library)
            return;
        sensor = library->insertChild(TID_SCALAR, 0);
        if (!sensor)
            return;
        // One uuid serves as both name and identity, because attachLibrarySensor() refers to the
        // sensor by VID_UUID_STR and therefore needs it set first.
        const kelm::Uuid uuid(kelm::Uuid::Create);
        sensor->setString(VID_NAME, uuid.toString());
        sensor->setUuid(uuid);
        // Records the type for the next call, which looks the sensor up through this value.
        library->insertValueT(VID_REF, std::uint16_t{TID_SCALAR});
    }
    attachLibrarySensor(*sensor);
}

void SetupChannel::attachLibrarySensor(SetupItem& sensor)
{
    m_item->insertValueT(VID_FROM_LIBRARY, std::uint8_t{1});
    m_item->setReference(SensorReference, VID_UUID_STR, sensor);
    kelm::String units;
    // setUnits() refuses library channels, so the channel takes its units from the sensor here. A
    // sensor without stored units leaves the channel's own untouched.
    if (sensor.readString(VID_UNITS, units))
        m_item->setString(VID_UNITS, units);
    writeOutputTypeAndReload(sensor.typeId());
}

void SetupChannel::setLibrarySensor(OB5_Item entry)
{
    if (entry == nullptr || isDetached())
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(
        *model(), kelm::translate(L"Set sensor from library on channel %0").arg(displayName()));
    // Saved while the reference still exists. The reference is then removed before the old library
    // group is cleared, so it does not outlive a sensor in that group.
    saveSensorTemplate();
    m_item->removeReference(SensorReference);
    impl()->clearChildGroup(TID_SENSOR_LIBRARY);
    const kelm::RCPtr<SetupItem> library = m_item->insertChild(TID_SENSOR_LIBRARY, 0);
    if (!library)
        return;
    const kelm::RCPtr<SetupItem> sensor = library->appendCopyOf(entry);
    if (!sensor)
        return;
    // Each copy needs a uuid of its own: two channels may take the same library entry, and the
    // reference made below identifies its target by uuid.
    sensor->setUuid(kelm::Uuid(kelm::Uuid::Create));
    library->insertValueT(VID_REF, sensor->typeId());
    attachLibrarySensor(*sensor);
}

void SetupChannel::setSharedSensor(const kelm::GuardedPtr<Channel>& other)
{
    if (other)
        setSharedSensorItem(other->sensorItem());
}

void SetupChannel::setSharedSensorItem(const kelm::RCPtr<SetupItem>& sensor)
{
    // Without a sensor there is nothing to share; sharing the channel's own sensor with
    // itself would remove it.
    if (!sensor || isDetached() || sensor == sensorItemOf(*m_item))
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(
        *model(), kelm::translate(L"Set shared sensor on channel %0").arg(displayName()));
    // Brings the channel to the right type first, which also writes the output type. The result is
    // the sensor held after that change, possibly one created just for it. For a channel with own
    // scalar S1 that is to share scalar S2, the type already fits and S1 comes back.
    const kelm::RCPtr<SetupItem> previous = setSensorType(sensor->typeId());
    // Asked before the reference moves; afterwards the answer would concern the new sensor.
    const bool hadOwnSensor = hasOwnSensor();
    m_item->setReference(SensorReference, VID_NAME, *sensor);
    // The replaced sensor is removed only once nothing on the live channel refers to it. The last
    // test matters because the template may have restored the very sensor that is to be shared.
    if (previous && hadOwnSensor && previous != sensor)
        previous->removeFromParent();
    rebindSensor();
}

void SetupChannel::pasteSensor(OB5_Item storageItem)
{
    if (storageItem == nullptr || isDetached())
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*model(), kelm::translate(L"Paste sensor on channel %0").arg(displayName()));
    setSensorType(OB5_getTid(storageItem, nullptr));
    // The content of a calculated sensor belongs to the whole setup, so pasting one only switches
    // the type and overwrites nothing.
    if (sensorIsCalculated())
        return;
    const kelm::RCPtr<SetupItem> own = ownSensorItem();
    if (!own)
        return;
    // References find a sensor by its name or uuid, so both are saved before the clear and put
    // back over the pasted ones. The channel keeps its link while everything else comes from the
    // pasted item.
    std::vector<std::uint8_t> name;
    std::vector<std::uint8_t> uuid;
    const bool hadName = own->getBytes(VID_NAME, name);
    const bool hadUuid = own->getBytes(VID_UUID_STR, uuid);
    implOf(own.get())->clear();
    own->copyContentFrom(storageItem);
    // A value the sensor did not have before is deleted, otherwise the pasted item's name or uuid
    // would remain.
    const auto restore = [&own](std::uint16_t vid, bool had, const std::vector<std::uint8_t>& bytes) {
        if (had)
            own->setValue(vid, bytes.data(), bytes.size());
        else
            own->deleteValue(vid);
    };
    restore(VID_NAME, hadName, name);
    restore(VID_UUID_STR, hadUuid, uuid);
}

// ---- units ----

const kelm::units::UnitID& SetupChannel::noUnits() const
{
    const Setup* setup = model();
    return setup ? setup->unitFromText(kelm::String()) : emptyUnits();
}

std::shared_ptr<kelm::units::UnitSystem> SetupChannel::unitSystem() const
{
    const Setup* setup = model();
    return setup ? setup->unitSystem() : nullptr;
}

// A clean bound channel hears of every write outside an insert, and each node event drops
// what it kept. An unbound channel hears of none, and while items are inserted the events
// wait: what they read holds only while the store stays at the revision it was read at.
// Every write takes a new revision, and undo and redo give back that of the state they
// return to.
bool SetupChannel::mayKeepUnits() const
{
    const Setup* setup = model();
    if (!setup) {
        dropKeptUnits();
        return false;
    }
    const std::int64_t revision = setup->storage().revision();
    // An unbound channel that kept units at revision 7 may use them only while the revision is 7
    // and drops them at 8. A clean bound channel carries them from 7 to 8, unless items are being
    // inserted.
    if (revision != m_keptRevision && !(m_bound && !m_dirty && !setup->isInserting()))
        dropKeptUnits();
    // What is kept now holds at this revision.
    m_keptRevision = revision;
    return true;
}

// The kept pointers do not own their units, so dropping them only forgets them. Both go together
// because they share one m_keptRevision.
void SetupChannel::dropKeptUnits() const noexcept
{
    m_keptUnits = nullptr;
    m_keptInputUnits = nullptr;
}

const kelm::units::UnitID& SetupChannel::inputUnits() const
{
    const bool keep = mayKeepUnits();
    if (keep && m_keptInputUnits)
        return *m_keptInputUnits;
    const kelm::units::UnitID* read = nullptr;
    // The calculated case comes first because m_sensor is set there too, yet the input units are
    // on the channel item.
    if (sensorIsCalculated())
        read = &unitsOf(*m_item, VID_INPUT_UNITS);
    else if (!m_sensor)
        read = &noUnits();
    else
        read = &unitsOf(*m_sensor, VID_INPUT_UNITS);
    if (keep)
        m_keptInputUnits = read;
    return *read;
}

// The item's own units, which units() falls back from.
const kelm::units::UnitID& SetupChannel::ownUnits() const
{
    const bool keep = mayKeepUnits();
    if (keep && m_keptUnits)
        return *m_keptUnits;
    const kelm::units::UnitID& read = unitsOf(*m_item, VID_UNITS);
    if (keep)
        m_keptUnits = &read;
    return read;
}

// The channel's own units win. With own units of mm and input units of V the result is mm; with
// the own units empty it is V.
const kelm::units::UnitID& SetupChannel::units() const
{
    const kelm::units::UnitID& own = ownUnits();
    return own.isEmpty() ? inputUnits() : own;
}

void SetupChannel::setUnits(const kelm::units::UnitID& newUnits)
{
    if (isDetached())
        return;
    if (isFromLibrary())
        throw kelm::Exception(kelm::translate(L"Can't set sensor units on channel with library sensor"));
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*model(), kelm::translate(L"Set units on channel '%0'").arg(m_name));
    // The units are stored on the channel and, unless the sensor is calculated, on its sensor as
    // well. ownSensorItem() copies a shared sensor first, so other channels keep their units.
    writeUnits(*m_item, VID_UNITS, newUnits);
    if (sensorIsCalculated())
        return;
    if (const kelm::RCPtr<SetupItem> own = ownSensorItem())
        writeUnits(*own, VID_UNITS, newUnits);
}

void SetupChannel::setInputUnits(const kelm::units::UnitID& newUnits)
{
    setInputUnitsOf(*m_item, newUnits);
    // Setting input units may have replaced a shared sensor with a copy, so the cached sensor is
    // refreshed.
    rebindSensor();
}

const kelm::units::UnitID& SetupChannel::effectiveUnits() const
{
    return hasNoUnits() ? noUnits() : units();
}

void SetupChannel::setUnitsIfAllowed(const kelm::units::UnitID& newUnits)
{
    if (!hasNoUnits())
        setUnits(newUnits);
}

int SetupChannel::unitsMode() const
{
    if (hasNoUnits())
        return NoUnitsMode;
    // Override is tested first and wins should both flags be stored.
    if (m_item->getValueOr<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 0) != 0)
        return OverrideMode;
    if (m_item->getValueOr<std::uint8_t>(VID_UNITS_PASSTHROUGH, 0) != 0)
        return PassthroughMode;
    return PlainMode;
}

void SetupChannel::setUnitsMode(int mode)
{
    setUnitsModeOf(*m_item, mode);
}

const kelm::units::UnitID& SetupChannel::unitsOverride() const
{
    return unitsOf(*m_item, VID_UNITS_OVERRIDE);
}

// Only stores the units; the mode flag is separate, so this alone does not switch the channel to
// OverrideMode.
void SetupChannel::setUnitsOverride(const kelm::units::UnitID& newUnits)
{
    writeUnits(*m_item, VID_UNITS_OVERRIDE, newUnits);
}

const kelm::units::UnitID& SetupChannel::sourceEffectiveUnits() const
{
    kelm::GuardedPtr<UnifiedChannel> owner;
    if (const kelm::units::UnitID* own = sourceOwnEffectiveUnits(owner))
        return *own;
    // A null result comes only with owner set and the asChannel hook present, so both can be used
    // without another test.
    return unifiedChannelHooks().asChannel(*owner).effectiveUnits();
}

// Returns the units directly, or null with owner filled in when a unified channel has to answer
// for the source. No source gives the setup's empty units, and without the asChannel hook the
// source channel answers itself.
const kelm::units::UnitID* SetupChannel::sourceOwnEffectiveUnits(kelm::GuardedPtr<UnifiedChannel>& owner) const
{
    const kelm::GuardedPtr<Channel> sourceChannel = source(FirstInput);
    if (!sourceChannel)
        return &noUnits();
    if (unifiedChannelHooks().asChannel) {
        owner = sourceChannel->unifiedChannel();
        if (owner)
            return nullptr;
    }
    return &sourceChannel->effectiveUnits();
}

bool SetupChannel::canPassThroughUnits() const
{
    // With no input units, units() is empty exactly when the item's own units are: reading
    // those alone spares a second read of the input units.
    if (hasNoUnits() || !inputUnits().isEmpty() || !ownUnits().isEmpty())
        return false;
    return isUnitsPreservingSensor(m_sensor);
}

// True only when a new scaling was written. False covers a missing unit system, a detached
// channel, a scaling that already fits and a sensor that could not be obtained.
bool SetupChannel::setScalingForUnits(const kelm::units::UnitID& from, const kelm::units::UnitID& to,
                                      UnitConversionMemo* memo)
{
    const std::shared_ptr<kelm::units::UnitSystem> system = unitSystem();
    if (!system || isDetached())
        return false;
    kelm::units::ConversionPair conversion;
    // A memo is used only if it belongs to this very unit system, compared by address; otherwise
    // the conversion is worked out directly.
    if (memo && &memo->system() == system.get())
        conversion = memo->convert(from, to);
    else
        system->convert(from, to, conversion);
    // If the scalar already has, say, multiplier 1000 and offset 0 and the conversion gives the
    // same, nothing is written and a shared sensor stays shared. The comparison is exact.
    if (m_sensor && m_sensor->typeId() == TID_SCALAR && channelMultiplier(m_sensor) == conversion.m
        && channelOffset(m_sensor) == conversion.c && !isReciprocal(m_sensor))
        return false;
    setSensorType(TID_SCALAR);
    // A scalar shared with another channel is copied first: the scaling is this channel's.
    const kelm::RCPtr<SetupItem> sensor = ownSensorItem();
    if (!sensor)
        return false;
    setMultiplier(sensor, conversion.m);
    setOffset(sensor, conversion.c);
    return true;
}

// ---- editor range ----

Channel::EditorRange SetupChannel::editorRange() const
{
    double minimum = DefaultEditorMinimum;
    double maximum = DefaultEditorMaximum;
    // Later reads override earlier ones, relying on a missing value leaving the variable
    // unchanged. With VID_MIN at -5, no VID_MAX and VID_EDITOR_MAX at 20, the range is -5 to 20.
    m_item->getValueTP(VID_MIN, minimum);
    m_item->getValueTP(VID_MAX, maximum);
    m_item->getValueTP(VID_EDITOR_MIN, minimum);
    m_item->getValueTP(VID_EDITOR_MAX, maximum);
    // The bounds may be stored in either order: a minimum of 10 and a maximum of 2 come back as 2
    // and 10.
    return {std::min(minimum, maximum), std::max(minimum, maximum)};
}

void SetupChannel::setEditorRange(EditorRange range)
{
    if (isDetached())
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*model(), kelm::translate(L"Change editor range on channel '%0'").arg(m_name));
    // Stored as given, since editorRange() does the ordering. VID_MIN and VID_MAX are left alone.
    m_item->insertValueT(VID_EDITOR_MIN, range.first);
    m_item->insertValueT(VID_EDITOR_MAX, range.second);
}
