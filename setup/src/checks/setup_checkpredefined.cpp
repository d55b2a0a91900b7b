#include "checks/setup_checkpredefined.h"

#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "checks/setup_checkvalues.h"
#include "document/setup_uniquename.h"
#include "events/setup_userevents.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"

#include <memory>
#include <vector>

namespace {

constexpr std::uint16_t InputReference = 1;
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t CrossReference = 100;
constexpr std::uint16_t SpeedRequiredDisplayType = 8;
// The trip's reset: held reset button, events 0, 1 and 2 of the "All Screens" page.
constexpr std::uint8_t HoldEvent = 2;
constexpr std::uint8_t ResetButton = 1;

kelm::String nameOf(SetupItem& item)
{
    std::string name;
    item.getUtf8(VID_NAME, name);
    return kelm::String::fromUtf8(name);
}

bool isPredefined(SetupItem& item)
{
    return item.hasValue(VID_PREDEFINED);
}

// The target of the item's cross-reference (reference 100 of its first TID_XREF child), else
// the item itself.
kelm::RCPtr<SetupItem> crossTarget(const kelm::RCPtr<SetupItem>& item)
{
    if (!item)
        return item;
    const kelm::RCPtr<SetupItem> xref = item->childAt(TID_XREF, 0);
    const kelm::RCPtr<SetupItem> target = xref ? xref->getReference(CrossReference) : nullptr;
    return target ? target : item;
}

kelm::units::UnitID storedUnits(SetupItem& item, std::uint16_t vid)
{
    return kelm::units::UnitID(item.getString(vid));
}

bool hasUnitsOverride(SetupItem& item)
{
    return !storedUnits(item, VID_UNITS_OVERRIDE).isEmpty() &&
           checkvalues::valueOr<std::uint8_t>(item, VID_IS_UNITS_OVERRIDE, 0) != 0;
}

void setInput(SetupItem& channel, const kelm::RCPtr<SetupItem>& source)
{
    if (source && source->isAttached())
        channel.setReference(InputReference, VID_NAME, *source);
    else
        channel.removeReference(InputReference);
}

void setName(const kelm::RCPtr<SetupItem>& item, const kelm::String& name)
{
    static_cast<SetupItemImpl&>(*item).setName(name);
}

} // namespace

SetupCheckPredefined::SetupCheckPredefined(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckPredefined: the check model has no setup model");
}

SetupCheckPredefined::~SetupCheckPredefined() = default;

void SetupCheckPredefined::run()
{
    if (!m_setup->setupItem())
        return;
    upgradeOdometerChannels();
    // The unit preferences stay with the run, whatever the steps below make of the channels.
    const std::shared_ptr<UnitPreferences> preferences = m_setup->unitPreferences();
    upgradeLogStatus();
    removeTextMessageSensor();
}

// ---- shared steps ----

kelm::RCPtr<SetupItem> SetupCheckPredefined::findChannelItem(const char* name) const
{
    return m_setup->setupItem()->findLocalUtf8(TID_OUTPUT, VID_NAME, name);
}

std::pair<kelm::RCPtr<SetupItem>, bool> SetupCheckPredefined::findOrCreateItem(std::uint16_t typeId, const char* name)
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    if (kelm::RCPtr<SetupItem> found = channels->findLocalUtf8(typeId, VID_NAME, name))
        return {found, false};
    const kelm::RCPtr<SetupItem> made(channels->appendChild(typeId).get());
    made->setUtf8(VID_NAME, name);
    return {made, true};
}

std::pair<kelm::RCPtr<SetupItem>, bool> SetupCheckPredefined::findOrCreateChannel(const char* name)
{
    auto found = findOrCreateItem(TID_OUTPUT, name);
    if (found.second) {
        found.first->insertValueT<std::uint16_t>(VID_OUTPUT_TYPE, 1);
        found.first->insertValueT<std::uint8_t>(VID_PREDEFINED, 1);
    }
    return found;
}

void SetupCheckPredefined::renameConflictingChannel(const kelm::RCPtr<SetupItem>& item)
{
    const kelm::String oldName = nameOf(*item);
    NamePattern pattern;
    pattern.prefix = (oldName + kelm::String(L".")).toUtf8();
    const kelm::String newName = m_setup->makeUniqueName(item->typeId(), pattern);
    const kelm::GuardedPtr<SetupChannel> channel = m_setup->channelOf(item);
    if (channel) {
        const kelm::GuardedPtr<UnifiedChannel> unified = channel->unifiedChannel();
        if (unified)
            unified->setName(newName);
        else
            channel->setName(newName);
    } else {
        setName(item, newName);
    }
    m_checkModel->addInfo(
        kelm::translate(L"Setup Upgrade: '%0' channel renamed to '%1' to avoid conflict with predefined channel.")
            .arg(oldName)
            .arg(newName),
        checkvalues::at(item));
}

void SetupCheckPredefined::removeConflictingChannel(const kelm::RCPtr<SetupItem>& item)
{
    const kelm::String name = nameOf(*item);
    removeChannel(item);
    m_checkModel->addInfo(
        kelm::translate(L"Setup Upgrade: '%0' channel removed to avoid conflict with predefined channel.").arg(name),
        SetupLocation());
}

void SetupCheckPredefined::linkNewSensor(const kelm::RCPtr<SetupItem>& channel)
{
    const kelm::RCPtr<SetupItem> sensor = createSensorItem(*m_setup->setupItem(), nameOf(*channel), TID_SCALAR);
    if (sensor)
        channel->setReference(SensorReference, VID_NAME, *sensor);
    else
        channel->removeReference(SensorReference);
}

// ---- the odometer chain ----

void SetupCheckPredefined::upgradeOdometerChannels()
{
    if (!m_setup->displayDefinition().hasOdometer)
        return;
    upgradeSpeedInput();
    upgradeOdometer();
    upgradeDistanceTrip();
}

void SetupCheckPredefined::upgradeSpeedInput()
{
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    auto [speed, made] = findOrCreateChannel("Speed Input");
    if (!made) {
        if (isPredefined(*speed)) {
            m_speedInput = speed;
            scope.end();
            return;
        }
        renameConflictingChannel(speed);
        std::tie(speed, made) = findOrCreateChannel("Speed Input");
    }
    kelm::RCPtr<SetupItem> speedSource;
    const kelm::RCPtr<SetupItem> km = findChannelItem("ODOMETER km");
    const kelm::RCPtr<SetupItem> m = km ? km->getReference(InputReference) : nullptr;
    if (km && m && m->typeId() == TID_OUTPUT) {
        const kelm::RCPtr<SetupItem> h = crossTarget(m);
        const kelm::RCPtr<SetupItem> l = h->getReference(InputReference);
        // m only converts the units of l for the odometer: everything that refers to it sits in
        // km or in a cross-reference.
        bool onlyConverts = checkvalues::valueOr<std::uint8_t>(*h, VID_IS_UNITS_OVERRIDE, 0) != 0 &&
                            isUnityScalar(h->getReference(SensorReference)) && l && l->typeId() == TID_OUTPUT;
        if (onlyConverts) {
            for (const kelm::RCPtr<SetupItem>& record : m->collectDependents()) {
                const kelm::RCPtr<SetupItem> holder = record->parentItem();
                if (!holder || (holder != km && holder->typeId() != TID_XREF)) {
                    onlyConverts = false;
                    break;
                }
            }
        }
        if (onlyConverts) {
            if (storedUnits(*l, VID_UNITS).isEmpty()) {
                const kelm::String units = storedUnits(*h, VID_UNITS).toString();
                l->setUtf16(VID_UNITS, units.c_str());
                m_checkModel->addInfo(kelm::translate(L"Setup Upgrade: Set output units on '%0' to %1.")
                                          .arg(nameOf(*l))
                                          .arg(units),
                                      checkvalues::at(l));
            }
            InputModifierChain(h, InputReference).clear();
            removeConflictingChannel(m);
            if (h->isAttached())
                removeChannel(h);
            setInput(*km, l);
            speedSource = l;
        } else {
            if (!hasUnitsOverride(*h)) {
                h->setUtf8(VID_UNITS_OVERRIDE, "speed:km/s");
                h->insertValueT<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 1);
                m_checkModel->addInfo(
                    kelm::translate(L"Setup Upgrade: Forced override units on '%0' to km/s.").arg(nameOf(*h)),
                    checkvalues::at(h));
            }
            speedSource = m;
        }
    }
    if (!speedSource)
        speedSource = findChannelItem("GPSi_Speed");
    if (!speedSource && m_setup->displayDefinition().displayTypeId == SpeedRequiredDisplayType)
        m_checkModel->addError(kelm::translate(L"Could not find GPSi_Speed channel"), SetupLocation(), 1);
    speed->setUtf16(VID_SEMANTIC, L"speed");
    speed->insertValueT<std::uint8_t>(VID_UNITS_PASSTHROUGH, 1);
    linkNewSensor(speed);
    if (speedSource && speedSource->isAttached())
        speed->setReference(InputReference, VID_NAME, *speedSource);
    m_speedInput = speed;
    scope.end();
}

void SetupCheckPredefined::upgradeOdometer()
{
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    const kelm::RCPtr<SetupItem> km = findChannelItem("ODOMETER km");
    const kelm::RCPtr<SetupItem> odo = findChannelItem("Odometer");
    kelm::units::UnitID override;
    if (odo) {
        const kelm::RCPtr<SetupItem> x = crossTarget(odo);
        if (isPredefined(*x)) {
            fixOdometerSensor(x);
            m_odometer = odo;
            scope.end();
            return;
        }
        if (km && x->getReference(InputReference) == km) {
            if (checkvalues::valueOr<std::uint8_t>(*x, VID_IS_UNITS_OVERRIDE, 0) != 0)
                override = storedUnits(*x, VID_UNITS_OVERRIDE);
            if (isUnityScalar(x->getReference(SensorReference))) {
                removeConflictingChannel(odo);
                if (x->isAttached())
                    removeChannel(x);
            }
        }
        if (odo->isAttached())
            renameConflictingChannel(odo);
    }
    kelm::RCPtr<SetupItem> g;
    if (km && km->isAttached()) {
        g = km;
        setName(g, kelm::String(L"Odometer"));
        g->insertValueT<std::uint8_t>(VID_PREDEFINED, 1);
    } else {
        g = findOrCreateChannel("Odometer").first;
    }
    fixOdometerSensor(g);
    g->setUtf8(VID_UNITS, "distance:km");
    g->setUtf16(VID_SEMANTIC, L"odometer");
    setInput(*g, m_speedInput);
    if (checkvalues::valueOr<std::uint16_t>(*g, VID_OUTPUT_TYPE, 0) != 1)
        g->insertValueT<std::uint16_t>(VID_OUTPUT_TYPE, 1);
    if (!override.isEmpty()) {
        g->insertValueT<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 1);
        g->setUtf16(VID_UNITS_OVERRIDE, override.toString().c_str());
    }
    m_odometer = g;
    m_setup->addMonitorChannel(g);
    scope.end();
}

void SetupCheckPredefined::fixOdometerSensor(const kelm::RCPtr<SetupItem>& channel)
{
    if (!m_setup->displayDefinition().hasOdometer)
        return;
    const kelm::RCPtr<SetupItem> current = channel->getReference(SensorReference);
    if (current && current->typeId() == TID_ODOMETER_SSR)
        return;
    const auto [sensor, made] = findOrCreateItem(TID_ODOMETER_SSR, "ODOMETERSSR");
    if (made) {
        sensor->setUtf8(VID_INPUT_UNITS, "speed:km/s");
        sensor->setUtf8(VID_UNITS, "distance:km");
    } else {
        m_checkModel->addInfo(kelm::translate(L"Fixed an issue with the Odometer setup"), checkvalues::at(channel));
    }
    static_cast<SetupItemImpl&>(*channel).setAttributeReference(SensorReference, sensor.get());
}

void SetupCheckPredefined::upgradeDistanceTrip()
{
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    const kelm::RCPtr<SetupItem> km = findChannelItem("Distance Trip km");
    const kelm::RCPtr<SetupItem> dt = crossTarget(findChannelItem("Distance Trip"));
    kelm::RCPtr<SetupItem> trip;
    if (dt && isPredefined(*dt)) {
        trip = dt;
    } else {
        if (dt)
            renameConflictingChannel(dt);
        if (km) {
            trip = km;
            setName(trip, kelm::String(L"Distance Trip"));
            trip->insertValueT<std::uint8_t>(VID_PREDEFINED, 1);
        } else {
            trip = findOrCreateChannel("Distance Trip").first;
        }
        trip->setUtf16(VID_SEMANTIC, L"distance_trip");
        trip->insertValueT<std::uint8_t>(VID_UNITS_PASSTHROUGH, 1);
        setInput(*trip, m_odometer);
    }
    if (!trip->getReference(SensorReference)) {
        const kelm::RCPtr<SetupItem> sensor = findOrCreateItem(TID_PX11_DISTANCE, "Distance Trip").first;
        trip->setReference(SensorReference, VID_NAME, *sensor);
    }
    addTripResetEvents(trip);
    scope.end();
}

void SetupCheckPredefined::addTripResetEvents(const kelm::RCPtr<SetupItem>& trip)
{
    for (std::uint16_t id = 0; id < 3; ++id) {
        const kelm::RCPtr<SetupItem> event = ensureKeypadEvent(*m_setup, 0, HoldEvent, ResetButton, id, trip.get());
        if (event && checkvalues::valueOr<std::uint16_t>(*event, VID_PRIORITY, 0) != 1)
            event->insertValueT<std::uint16_t>(VID_PRIORITY, 1);
    }
}

// ---- logging and text messages ----

void SetupCheckPredefined::upgradeLogStatus()
{
    if (!m_setup->displayDefinition().hasLogging)
        return;
    const ChannelFilterFlags status = ChannelFilterFlag::TextOutput | ChannelFilterFlag::Predefined;
    if (const kelm::GuardedPtr<Channel> channel = m_setup->findChannel(kelm::String(L"Log Status"), status)) {
        const kelm::RCPtr<SetupItem> sensor = channel->sensorItem();
        SetupChannel* member = channel->mainChannel() ? channel->mainChannel().get() : channel->resolved();
        const kelm::RCPtr<SetupItem> item = member ? member->item() : nullptr;
        if (item && (!sensor || sensor->typeId() != TID_FLAGS)) {
            if (const kelm::RCPtr<SetupItem> flags = m_setup->setupItem()->findLocalUtf8(TID_FLAGS, VID_NAME, "Log Status")) {
                kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
                item->setReference(SensorReference, VID_NAME, *flags);
                m_checkModel->addInfo(kelm::translate(L"Setup Upgrade: Changed Log Status sensor type."),
                                      checkvalues::at(item));
                scope.end();
            }
        }
    }
    renameLogChannel(L"Log Mem Total", L"Log Mem Total (kB)",
                     kelm::translate(L"Setup Upgrade: Renamed 'Log Mem Total' to 'Log Mem Total (kB)'."));
    renameLogChannel(L"Log Mem Free", L"Log Mem Free (kB)",
                     kelm::translate(L"Setup Upgrade: Renamed 'Log Mem Free' to 'Log Mem Free (kB)'."));
}

void SetupCheckPredefined::renameLogChannel(const wchar_t* from, const wchar_t* to, const kelm::String& notice)
{
    const kelm::GuardedPtr<Channel> channel =
        m_setup->findChannel(kelm::String(from), ChannelFilterFlags(ChannelFilterFlag::Predefined));
    if (!channel)
        return;
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    const kelm::RCPtr<SetupItem> item = [&channel]() -> kelm::RCPtr<SetupItem> {
        SetupChannel* member = channel->mainChannel() ? channel->mainChannel().get() : channel->resolved();
        return member ? member->item() : nullptr;
    }();
    channel->rename(kelm::String(to), scope);
    m_checkModel->addInfo(notice, checkvalues::at(item));
    scope.end();
}

void SetupCheckPredefined::removeTextMessageSensor()
{
    if (m_setup->displayDefinition().hasTextMessage)
        return;
    const kelm::RCPtr<SetupItem> sensor = m_setup->setupItem()->childAt(TID_TXT_MSG_SSR, 0);
    if (!sensor)
        return;
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    std::vector<kelm::RCPtr<SetupItem>> users;
    for (const kelm::RCPtr<SetupItem>& record : sensor->collectDependents())
        if (kelm::RCPtr<SetupItem> holder = record->parentItem(); holder && holder->typeId() == TID_OUTPUT)
            users.push_back(std::move(holder));
    for (const kelm::RCPtr<SetupItem>& user : users) {
        if (!user->isAttached())
            continue;
        m_checkModel->addInfo(
            kelm::translate(L"Removed unsupported text message channel '%0'.").arg(nameOf(*user)), SetupLocation());
        removeChannel(user);
    }
    m_checkModel->addInfo(kelm::translate(L"Removed unsupported text message sensor."), SetupLocation());
    if (sensor->isAttached())
        sensor->removeFromParent();
    scope.end();
}
