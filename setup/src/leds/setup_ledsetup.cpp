/*
 * Keeps the LED gauge on a setup's page 0 and the channels behind its LEDs consistent. The gauge
 * refers to a channel per LED, and that channel refers to its inputs under low ids and to an alarm
 * sensor under SensorReference. The helpers in alarm_inputs keep input ids gapless and the
 * sensor's conditions equal in number to the inputs. Construction adopts the display's LEDs,
 * repairs the two alarm LED channels and only then starts listening. Later, edits mark the object
 * dirty, and the end of an update rechecks the alarm LEDs before announcing the change.
 */
#include "leds/setup_ledsetup.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"
#include "document/setup_uniquename.h"

#include "storage_ids.h"

#include "base/kelm_logging.h"
#include "model/kelm_setupundoscope.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Every setup item is a SetupItemImpl; the null item stays null.
kelm::RCPtr<SetupItemImpl> implOf(const kelm::RCPtr<SetupItem>& item)
{
    return kelm::RCPtr<SetupItemImpl>(dynamic_cast<SetupItemImpl*>(item.get()));
}

template <class... Args>
void warn(const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Warning, args...);
}

// Writes the value only when it is missing or differs; a stored NaN differs from everything.
template <class T>
void writeIfDifferent(SetupItem& item, std::uint16_t vid, T value)
{
    const std::optional<T> stored = item.storedValueTP<T>(vid);
    if (!stored || !(*stored == value))
        item.insertValueT(vid, value);
}

// The TID_GAUGE children of the page whose VID_GAUGE is the code.
kelm::RCPtr<SetupItem> gaugeOfType(SetupItem& page, std::uint16_t typeCode)
{
    for (std::int32_t i = 0, count = page.childCount(TID_GAUGE); i < count; ++i) {
        kelm::RCPtr<SetupItem> gauge = page.childAt(TID_GAUGE, i);
        if (gauge && gauge->storedValueTP<std::uint16_t>(VID_GAUGE).value_or(0) == typeCode)
            return gauge;
    }
    return {};
}

// The comparison is exact, and with two children of the same name the first in stored order wins.
kelm::RCPtr<SetupItem> childNamed(SetupItem& parent, std::uint16_t typeId, const kelm::String& name)
{
    for (std::int32_t i = 0, count = parent.childCount(typeId); i < count; ++i) {
        kelm::RCPtr<SetupItem> child = parent.childAt(typeId, i);
        if (child && child->getString(VID_NAME) == name)
            return child;
    }
    return {};
}

// The LED gauge's reference id for the LED: its own, else its number plus 1.
std::uint16_t referenceIdOf(const DisplayLED& led)
{
    return led.channel_slot != 0 ? led.channel_slot : static_cast<std::uint16_t>(led.index + 1);
}

// A record without an id reads as 0, which isInputId rejects, so it is neither counted nor
// renumbered as an input.
std::uint16_t recordId(SetupItem& record)
{
    return record.storedValueTP<std::uint16_t>(VID_RID).value_or(0);
}

bool isInputId(std::uint16_t id)
{
    return id >= 1 && id <= LEDSetup::MaxAlarmInputs;
}

} // namespace

namespace alarm_inputs {

// A reference alone is not enough: the channel also refers to its sensor, and that record's id
// lies outside the input range.
bool hasAlarmInput(SetupItemImpl& channel, const SetupItem& input)
{
    const kelm::RCPtr<SetupItemImpl> record = channel.findReferenceRecordTo(input);
    return record && isInputId(recordId(*record));
}

// The free slot is derived from the sensor's condition count, not from the records, so it is right
// only while renumberAlarmInputs keeps both equal. Two conditions give slot 3; a full sensor gives
// MaxAlarmInputs + 1 and throws. Without a sensor the answer is 1.
std::int32_t allocateAlarmSlot(SetupItemImpl& channel)
{
    const kelm::RCPtr<SetupItem> sensor = channel.getReference(LEDSetup::SensorReference);
    const std::int32_t slot = (sensor ? sensor->childCount(TID_GROUP) : 0) + 1;
    if (slot > LEDSetup::MaxAlarmInputs) {
        throw NoFreeAlarmSlotsException(
            kelm::String(L"No free alarm condition slots for %0").arg(channel.getString(VID_NAME)));
    }
    return slot;
}

// Adding an input twice changes nothing. The slot has to be taken before the reference is set,
// because the renumbering afterwards grows the sensor's conditions to match. When no slot is free
// the exception leaves the channel as it was.
void addAlarmInput(SetupItemImpl& channel, SetupItem& input)
{
    if (channel.findReferenceRecordTo(input))
        return;
    const auto slot = static_cast<std::uint16_t>(allocateAlarmSlot(channel));
    channel.setReference(slot, VID_NAME, input);
    renumberAlarmInputs(channel);
}

void removeAlarmInput(SetupItemImpl& channel, const SetupItem& input)
{
    const kelm::RCPtr<SetupItemImpl> record = channel.findReferenceRecordTo(input);
    if (!record)
        return;
    // Removing input 2 of 1, 2, 3 leaves a gap; the renumbering turns 3 into 2 and drops one
    // condition.
    record->removeFromParent();
    renumberAlarmInputs(channel);
}

// Walks the records in stored order and hands out ids from 1, leaving the sensor's record alone.
// Ids 1, 3, sensor, 4 become 1, 2, sensor, 3, and the sensor then gets three conditions. The
// result reports renumbered or dropped records; removing dangling references or rewriting
// conditions does not by itself make it true.
bool renumberAlarmInputs(SetupItemImpl& channel)
{
    // Dangling records go first, as they would otherwise take up numbers and conditions.
    channel.removeDanglingReferences();
    bool changed = false;
    std::uint16_t next = 1;
    for (std::int32_t i = 0; i < channel.childCount(TID_REFERENCE); ++i) {
        const kelm::RCPtr<SetupItem> record = channel.childAt(TID_REFERENCE, i);
        if (!record || !isInputId(recordId(*record)))
            continue;
        // Numbers past 64 would take the sensor's reference; inputs beyond that are dropped.
        if (next > LEDSetup::MaxAlarmInputs) {
            record->removeFromParent();
            changed = true;
            // The next record has moved into this index, so the loop must visit it again;
            // childCount is read afresh on each pass for the same reason.
            --i;
            continue;
        }
        if (recordId(*record) != next) {
            record->insertValueT(VID_RID, next);
            changed = true;
        }
        ++next;
    }
    normaliseAlarmConditions(channel.getReference(LEDSetup::SensorReference), next - 1);
    return changed;
}

// Gives the sensor exactly count conditions with fixed values. For three, VID_LOGIC becomes 2, 2,
// 0: the last one differs, so adding or removing an input also changes its neighbour. A count of 0
// empties the group, which is what removeAlarmLedIfUnused looks for.
void normaliseAlarmConditions(const kelm::RCPtr<SetupItem>& sensor, std::int32_t count)
{
    if (!sensor)
        return;
    const kelm::RCPtr<SetupGroup> group = sensor->childGroup(TID_GROUP, true);
    auto* conditions = dynamic_cast<SetupGroupImpl*>(group.get());
    if (!conditions)
        return;
    conditions->resize(count);
    for (std::int32_t j = 0; j < count; ++j) {
        const kelm::RCPtr<SetupItem> condition = conditions->itemAt(j);
        if (!condition)
            continue;
        writeIfDifferent(*condition, VID_LOGIC, static_cast<std::uint8_t>(j == count - 1 ? 0 : 2));
        writeIfDifferent(*condition, VID_COMPARATOR, std::uint8_t{2});
        writeIfDifferent(*condition, VID_DOUBLE, 0.0);
    }
}

} // namespace alarm_inputs

using namespace alarm_inputs;

LEDSetup::LEDSetup(Setup& setup) : m_setup(setup), m_page(setup.page(0))
{
    // Without a set the copy offers no LED gauge type either.
    m_leds.gauge_type = 0;
    if (const auto& leds = setup.displayDefinition().leds)
        adopt(*leds);
}

LEDSetup::LEDSetup(Setup& setup, const DisplayLEDs& leds) : m_setup(setup), m_page(setup.page(0))
{
    m_leds.gauge_type = 0;
    adopt(leds);
}

// Without a page the LEDs are not taken over and gauge_type stays 0. With a page but no gauge of
// the expected name the LEDs are known, yet nothing is repaired and no listener is registered.
void LEDSetup::adopt(const DisplayLEDs& leds)
{
    if (!m_page)
        return;
    m_leds = leds;
    m_ledGauge = implOf(childNamed(*m_page, TID_GAUGE, kelm::String::fromUtf8(m_leds.gauge_name)));
    if (!m_ledGauge)
        return;
    // Repairs made while opening share one named undo scope.
    const kelm::SetupUndoScope scope(m_setup, kelm::String(L"Validate LED Setup"));
    if (m_leds.has_alarm_leds) {
        initAlarmLed(AlarmLedLeft);
        initAlarmLed(AlarmLedRight);
    }
    // Comes after the alarm LEDs are set up: holdAlarmLed adds no listener until m_listening is
    // true, so a channel held by now is registered here once.
    registerListeners();
}

// The setup and the alarm channels were given this object as a plain pointer, so they have to let
// go of it before it is destroyed.
LEDSetup::~LEDSetup()
{
    unregisterListeners();
}

// Returns the held gauge while it is attached. Once it has been detached, for example by an undo,
// the gauge is looked up again by name on the current page 0. If that fails, m_lostGauge makes
// later calls repeat the search, so a gauge that comes back is found. The result can be null, and
// callers test it first.
const kelm::RCPtr<SetupItemImpl>& LEDSetup::ledGauge() const
{
    if (m_ledGauge && !m_ledGauge->isAttached()) {
        const kelm::RCPtr<SetupItemImpl> page = m_setup.page(0);
        m_ledGauge = page ? implOf(childNamed(*page, TID_GAUGE, kelm::String::fromUtf8(m_leds.gauge_name)))
                          : kelm::RCPtr<SetupItemImpl>();
        if (!m_ledGauge)
            m_lostGauge = true;
    } else if (!m_ledGauge && m_lostGauge) {
        if (const kelm::RCPtr<SetupItemImpl> page = m_setup.page(0))
            m_ledGauge = implOf(childNamed(*page, TID_GAUGE, kelm::String::fromUtf8(m_leds.gauge_name)));
    }
    return m_ledGauge;
}

kelm::RCPtr<SetupItem> LEDSetup::ledGaugeOfType(std::uint16_t typeCode) const
{
    // A gauge without a stored type reads as 0 in gaugeOfType, so code 0 would match an untyped
    // gauge.
    if (typeCode == 0 || !m_page)
        return {};
    return gaugeOfType(*m_page, typeCode);
}

// Enables the gauges of the wanted type and disables those of the display's other LED type; other
// gauges on the page are untouched. The result is false, with nothing changed, for code 0, a type
// this display does not offer, or a missing page. True does not mean that a gauge of that type
// exists.
bool LEDSetup::setLedSetupType(std::uint16_t typeCode)
{
    const std::array<std::uint16_t, 2> codes{m_leds.gauge_type, m_leds.rule_gauge_type};
    if (typeCode == 0 || (typeCode != codes[0] && typeCode != codes[1]) || !m_page)
        return false;
    const auto isOther = [&](std::uint16_t code) {
        // A display may have just one LED gauge type, leaving the other code 0. Testing for 0
        // keeps gauges without a type from being disabled.
        return code != 0 && code != typeCode && (code == codes[0] || code == codes[1]);
    };
    const kelm::SetupUndoScope scope(m_setup, kelm::String(L"Change LED Setup Type"));
    const kelm::RCPtr<SetupGroup> gauges = m_page->childGroup(TID_GAUGE, true);
    for (std::int32_t i = 0, count = gauges ? gauges->size() : 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> gauge = gauges->itemAt(i);
        if (!gauge)
            continue;
        const std::uint16_t code = gauge->storedValueTP<std::uint16_t>(VID_GAUGE).value_or(0);
        if (code == typeCode)
            gauge->insertValueT(VID_ENABLED, std::uint8_t{1});
        else if (isOther(code))
            gauge->insertValueT(VID_ENABLED, std::uint8_t{0});
    }
    return true;
}

kelm::RCPtr<SetupItem> LEDSetup::ledChannelItem(std::size_t position) const
{
    // The position is checked here, so the lookups built on this one return null for an LED the
    // display does not have.
    if (!ledGauge() || position >= m_leds.items.size())
        return {};
    return ledGauge()->getReference(referenceIdOf(m_leds.items[position]));
}

kelm::RCPtr<SetupItem> LEDSetup::ledAlarmSensor(std::size_t position) const
{
    const kelm::RCPtr<SetupItem> channel = ledChannelItem(position);
    return channel ? channel->getReference(SensorReference) : kelm::RCPtr<SetupItem>();
}

kelm::RCPtr<SetupItem> LEDSetup::ledSource(std::size_t position) const
{
    const kelm::RCPtr<SetupItem> channel = ledChannelItem(position);
    return channel ? channel->getReference(1) : kelm::RCPtr<SetupItem>();
}

// NaN stands for every missing link: no gauge, LED, channel, sensor, condition or stored value. It
// has to be tested with isnan, since NaN compares unequal to itself.
double LEDSetup::shiftLightThreshold(std::size_t position) const
{
    constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    const kelm::RCPtr<SetupItem> sensor = ledAlarmSensor(position);
    const kelm::RCPtr<SetupItem> condition = sensor ? sensor->childAt(TID_GROUP, 0) : kelm::RCPtr<SetupItem>();
    return condition ? condition->storedValueTP<double>(VID_DOUBLE).value_or(missing) : missing;
}

// With a source, builds or updates the LED's channel: source under reference 1, one condition with
// the threshold, and the gauge's reference to the channel. Without one, removes the channel and
// the alarm of the same name and returns null. It opens no undo scope itself.
kelm::RCPtr<SetupItem> LEDSetup::setShiftLightAlarm(const DisplayLED& led, double threshold,
                                                    const kelm::RCPtr<SetupItem>& source)
{
    // An LED without a channel name has no shift-light channel to build or remove.
    if (!ledGauge() || led.output_name.empty())
        return {};
    const kelm::String name = kelm::String::fromUtf8(led.output_name);
    if (!source) {
        if (const kelm::RCPtr<SetupItem> channel = m_setup.findChannelItemByName(led.output_name))
            channel->removeFromParent();
        // The sensor is looked up by name among the setup item's alarms, so it is removed even if
        // the channel was already gone.
        if (const kelm::RCPtr<SetupItemImpl> setupItem = m_setup.setupItem()) {
            if (const kelm::RCPtr<SetupItem> sensor = childNamed(*setupItem, TID_ALARM, name))
                sensor->removeFromParent();
        }
        return {};
    }

    const kelm::RCPtr<SetupItemImpl> channel = findOrCreateLedChannel(name);
    const kelm::RCPtr<SetupItem> sensor = channel ? channel->getReference(SensorReference) : kelm::RCPtr<SetupItem>();
    // Checked before anything is written to the channel, because the condition below is stored in
    // whatever item the sensor reference yields.
    if (!sensor || sensor->typeId() != TID_ALARM)
        throw kelm::InternalException(kelm::String(L"Invalid auto shift light alarm"));
    channel->setReference(1, VID_NAME, *source);

    // A shift light uses exactly one condition. Any other number is cleared and replaced by a
    // fresh one; a single existing condition is reused and overwritten.
    if (sensor->childCount(TID_GROUP) != 1) {
        const kelm::RCPtr<SetupGroup> conditions = sensor->childGroup(TID_GROUP, true);
        conditions->removeAll();
        conditions->insertAt(-1);
    }
    const kelm::RCPtr<SetupItem> condition = sensor->childAt(TID_GROUP, 0);
    condition->insertValueT(VID_LOGIC, std::uint8_t{0});
    condition->insertValueT(VID_COMPARATOR, std::uint8_t{2});
    condition->insertValueT(VID_DOUBLE, threshold);

    ledGauge()->setReference(referenceIdOf(led), VID_NAME, *channel);
    return channel;
}

void LEDSetup::setShiftLightThresholds(double first, double step, const kelm::RCPtr<SetupItem>& source)
{
    double threshold = first;
    for (const std::uint8_t position : m_leds.shift_lights) {
        if (position < m_leds.items.size())
            setShiftLightAlarm(m_leds.items[position], threshold, source);
        // The step is added for skipped positions too, so a threshold depends on the place in the
        // list. With first 6000, step 500 and an unusable second entry, the first and third LEDs
        // get 6000 and 7000.
        threshold += step;
    }
}

void LEDSetup::setShiftLightSource(const kelm::RCPtr<SetupItem>& source)
{
    for (const std::uint8_t position : m_leds.shift_lights) {
        const double threshold = shiftLightThreshold(position);
        // Passes over LEDs that have no threshold yet, so a new source does not create channels
        // for them. It also guards the index below: a position past the end of items yields NaN.
        if (!std::isnan(threshold))
            setShiftLightAlarm(m_leds.items[position], threshold, source);
    }
}

kelm::RCPtr<SetupItem> LEDSetup::shiftLightSource() const
{
    // The first source found in list order speaks for all shift lights; others are not compared
    // with it.
    for (const std::uint8_t position : m_leds.shift_lights) {
        if (kelm::RCPtr<SetupItem> source = ledSource(position))
            return source;
    }
    return {};
}

// Purely a query: it looks at the held channel and does not create one, so an LED without a
// channel has no inputs.
bool LEDSetup::isAlarmLedInput(int id, const kelm::GuardedPtr<Channel>& channel) const
{
    if (!isAlarmLedId(id) || !m_alarmLeds[id])
        return false;
    const kelm::RCPtr<SetupItemImpl> input = inputItemOf(channel);
    return input && hasAlarmInput(*m_alarmLeds[id], *input);
}

void LEDSetup::setAlarmLedInput(int id, const kelm::GuardedPtr<Channel>& channel, bool on)
{
    const kelm::RCPtr<SetupItemImpl> input = inputItemOf(channel);
    if (!input || !isAlarmLedId(id) || !ledGauge())
        return;
    const kelm::SetupUndoScope scope(m_setup, kelm::String(L"Edit LED Triggers"));
    // This lookup may create the channel, and may also turn a channel that drove the LED directly
    // into its first input. The membership test below therefore has to come after it.
    if (!m_alarmLeds[id])
        holdAlarmLed(id, alarmLedChannel(id));
    const kelm::RCPtr<SetupItemImpl> alarm = m_alarmLeds[id];
    if (!alarm)
        return;
    const bool present = hasAlarmInput(*alarm, *input);
    if (on) {
        if (!present)
            addAlarmInput(*alarm, *input);
        return;
    }
    if (present)
        removeAlarmInput(*alarm, *input);
    // Unticking a channel that was no input must not leave behind the alarm LED channel that
    // looking it up just made.
    removeAlarmLedIfUnused(id);
}

// Unlike setAlarmLedInput, this keeps the channel even when it has no inputs, so that a caller can
// go on to fill it.
void LEDSetup::ensureAlarmLed(int id)
{
    if (!isAlarmLedId(id) || !ledGauge())
        return;
    const kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
    if (!m_alarmLeds[id])
        holdAlarmLed(id, alarmLedChannel(id));
}

kelm::RCPtr<SetupItemImpl> LEDSetup::alarmLed(int id) const
{
    return isAlarmLedId(id) ? m_alarmLeds[id] : kelm::RCPtr<SetupItemImpl>();
}

// Makes the channel usable as an alarm: a missing sensor, or one of another type, is replaced by a
// TID_ALARM, then inputs and conditions are brought into line. The sensor has to come first, since
// renumbering without one leaves no conditions to match the inputs. Failure to create it throws.
void LEDSetup::validateAlarmChannel(const kelm::RCPtr<SetupItemImpl>& channel, const kelm::String& name)
{
    if (!channel)
        return;
    kelm::RCPtr<SetupItem> sensor = channel->getReference(SensorReference);
    if (!sensor) {
        warn("Alarm channel did not have a sensor: ", name.toUtf8());
    } else if (sensor->typeId() != TID_ALARM) {
        warn(kelm::String(L"LEDSetup: Expected channel '%0' to have sensor of type TID_ALARM - rebuilding")
                 .arg(name)
                 .toString()
                 .toUtf8());
        sensor = nullptr;
    }
    if (!sensor) {
        SetupChannel rebuilt(channel, SetupChannel::Unbound);
        if (!rebuilt.setSensorType(TID_ALARM)) {
            throw kelm::InternalException(
                kelm::String(L"LEDSetup::validateAlarmChannel: Did not expect sensor creation to fail"));
        }
    }
    if (renumberAlarmInputs(*channel))
        warn(kelm::String(L"LEDSetup: Fixed-up invalid alarm definition on channel '%0'").arg(name).toString().toUtf8());
}

kelm::String LEDSetup::alarmLedName(int id)
{
    switch (id) {
    case AlarmLedLeft:
        return kelm::String(L"Alarm LED Left");
    case AlarmLedRight:
        return kelm::String(L"Alarm LED Right");
    default:
        return {};
    }
}

// Finds the setup item to refer to, in order of preference: the numeric or hidden output of the
// channel, its primary channel, then the channel itself. A step that resolves to nothing falls
// through to the next, and null means the channel cannot be an input.
kelm::RCPtr<SetupItemImpl> LEDSetup::inputItemOf(const kelm::GuardedPtr<Channel>& channel)
{
    Channel* const target = channel.get();
    if (!target)
        return {};
    const kelm::GuardedPtr<Channel> numeric =
        target->asKind(ChannelFilterFlags(ChannelFilterFlag::NumericOutput) | ChannelFilterFlag::Hidden);
    if (Channel* const member = numeric.get()) {
        if (SetupChannel* const resolved = member->resolved())
            return implOf(resolved->item());
    }
    if (const kelm::GuardedPtr<SetupChannel> primary = target->primaryChannel(); primary.get())
        return implOf(primary.get()->item());
    if (SetupChannel* const resolved = target->resolved())
        return implOf(resolved->item());
    return {};
}

// Just marks the change. One update can bring many node events, and onSetupUpdateEnd turns them
// into a single signal.
void LEDSetup::onSetupNodeEvent(const SetupNodeEvent& event)
{
    static_cast<void>(event);
    m_dirty = true;
}

void LEDSetup::onSetupUpdateEnd(bool changed)
{
    // Either alarm LED may have been brought back or taken away by an undo, also while
    // neither slot holds a channel; a held channel is checked whichever display it serves.
    if (changed && (m_leds.has_alarm_leds || m_alarmLeds[AlarmLedLeft] || m_alarmLeds[AlarmLedRight])) {
        revalidateAlarmLed(AlarmLedLeft);
        revalidateAlarmLed(AlarmLedRight);
    }
    if (m_dirty) {
        // Cleared before the signal goes out, so a change that a receiver causes can mark the
        // object again instead of being wiped afterwards.
        m_dirty = false;
        m_changed.emit();
    }
}

// The dependents are the records that refer to the channel, so the parent of such a record tells
// who uses it. A detached channel never counts.
bool LEDSetup::isLedGaugeChannel(const kelm::RCPtr<SetupItemImpl>& channel) const
{
    if (!ledGauge() || !channel || !channel->isAttached())
        return false;
    for (const kelm::RCPtr<SetupItem>& record : channel->collectDependents()) {
        if (record && record->parentItem().get() == ledGauge().get())
            return true;
    }
    return false;
}

// Returns a channel of that name only if the LED gauge already refers to it. Null tells the caller
// to create one, and by then the name is free.
kelm::RCPtr<SetupItemImpl> LEDSetup::findLedChannel(const kelm::String& name)
{
    const kelm::RCPtr<SetupItemImpl> channel = implOf(m_setup.findChannelItemByName(name.toUtf8()));
    if (!channel || isLedGaugeChannel(channel))
        return channel;
    // A user's channel of that name gives way to the LED's; its referrers follow the rename.
    NamePattern pattern;
    pattern.prefix = name.toUtf8() + ".";
    channel->setName(m_setup.makeUniqueName(channel->typeId(), pattern));
    return {};
}

kelm::RCPtr<SetupItemImpl> LEDSetup::findOrCreateLedChannel(const kelm::String& name)
{
    if (kelm::RCPtr<SetupItemImpl> channel = findLedChannel(name))
        return channel;
    constexpr int alarmChannelKind = 8;
    kelm::RCPtr<SetupItemImpl> channel = m_setup.addChannel(alarmChannelKind, name);
    // Marks just the channels created here; one that the gauge already used keeps its stored flag.
    if (channel)
        channel->insertValueT(VID_PREDEFINED, std::uint8_t{1});
    return channel;
}

// Needs an LED gauge, which alarmLedChannel checks beforehand. The channel is validated before an
// input is added, because addAlarmInput counts the sensor's conditions to choose a slot.
kelm::RCPtr<SetupItemImpl> LEDSetup::linkAlarmLed(const kelm::String& name, std::uint16_t referenceId)
{
    const kelm::RCPtr<SetupItemImpl> channel = findOrCreateLedChannel(name);
    if (!channel)
        return {};
    validateAlarmChannel(channel, name);
    // The old target has to be read before setReference replaces it; held here, it can still be
    // added as an input.
    const kelm::RCPtr<SetupItem> old = ledGauge()->getReference(referenceId);
    if (old.get() != channel.get()) {
        ledGauge()->setReference(referenceId, VID_NAME, *channel);
        // A channel the gauge drove the LED with directly becomes the alarm LED's input.
        if (old)
            addAlarmInput(*channel, *old);
    }
    return channel;
}

kelm::RCPtr<SetupItemImpl> LEDSetup::alarmLedChannel(int id)
{
    if (!ledGauge() || !isAlarmLedId(id))
        return {};
    return linkAlarmLed(alarmLedName(id), alarmReferenceOf(id));
}

// Creates the channel first and then drops it if it has no inputs. An LED that a channel drove
// directly thus ends up with an alarm channel and one input, while an unused LED leaves no channel
// behind.
void LEDSetup::initAlarmLed(int id)
{
    holdAlarmLed(id, alarmLedChannel(id));
    removeAlarmLedIfUnused(id);
}

// The id must be a valid alarm LED id; it is used as an index unchecked. A channel without a
// sensor counts as unused, like one whose sensor has no conditions. The local reference keeps the
// channel alive after its slot is cleared.
void LEDSetup::removeAlarmLedIfUnused(int id)
{
    const kelm::RCPtr<SetupItemImpl> channel = m_alarmLeds[id];
    if (!channel)
        return;
    const kelm::RCPtr<SetupItemImpl> sensor = implOf(channel->getReference(SensorReference));
    if (sensor && sensor->childCount(TID_GROUP) != 0)
        return;
    // The sensor goes with the channel unless another channel shares it.
    if (sensor && sensor->isAttached() && sensor->collectDependents().size() == 1)
        sensor->removeFromParent();
    holdAlarmLed(id, nullptr);
    // The gauge's record names the channel; left behind, it would take a later user channel of
    // that name for the alarm LED and rebuild it as one.
    if (ledGauge() && ledGauge()->getReference(alarmReferenceOf(id)).get() == channel.get())
        ledGauge()->removeReference(alarmReferenceOf(id));
    channel->removeFromParent();
}

// Brings the slot back in step after an update. It does not create or rename channels, unlike
// alarmLedChannel, so an undo that took the alarm LED away is not reversed here.
void LEDSetup::revalidateAlarmLed(int id)
{
    if (m_alarmLeds[id] && !m_alarmLeds[id]->isAttached())
        holdAlarmLed(id, nullptr);
    if (!m_alarmLeds[id]) {
        const kelm::RCPtr<SetupItemImpl> found = implOf(m_setup.findChannelItemByName(alarmLedName(id).toUtf8()));
        // Only an alarm channel is taken back: a user's channel that a stale gauge record names
        // would otherwise have its references renumbered as inputs.
        const kelm::RCPtr<SetupItem> sensor = found ? found->getReference(SensorReference) : kelm::RCPtr<SetupItem>();
        if (isLedGaugeChannel(found) && sensor && sensor->typeId() == TID_ALARM)
            holdAlarmLed(id, found);
    }
    if (!m_alarmLeds[id])
        return;
    // Any renumbering joins the preceding undo step, so the user does not get a separate one for
    // it.
    const kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
    renumberAlarmInputs(*m_alarmLeds[id]);
}

// Slots are changed through here so that the listener moves with the channel. Setting the same
// item again returns early and does not register twice. The old channel is released from listening
// before the assignment, which may drop the last reference to it.
void LEDSetup::holdAlarmLed(int id, kelm::RCPtr<SetupItemImpl> item)
{
    kelm::RCPtr<SetupItemImpl>& slot = m_alarmLeds[id];
    if (slot.get() == item.get())
        return;
    if (m_listening && slot)
        slot->removeListener(this);
    slot = std::move(item);
    if (m_listening && slot)
        slot->addListener(this);
}

void LEDSetup::registerListeners()
{
    for (const kelm::RCPtr<SetupItemImpl>& channel : m_alarmLeds) {
        if (channel)
            channel->addListener(this);
    }
    m_setup.addUpdateListener(this);
    m_listening = true;
}

void LEDSetup::unregisterListeners()
{
    // Construction can end without listeners when the page or gauge is missing, and then there is
    // nothing to undo.
    if (!m_listening)
        return;
    for (const kelm::RCPtr<SetupItemImpl>& channel : m_alarmLeds) {
        if (channel)
            channel->removeListener(this);
    }
    m_setup.removeUpdateListener(this);
    m_listening = false;
}

// Creating the companion is more than a lookup: the LEDSetup constructor may already repair the
// setup's alarm LED channels.
void installLedSetupCompanion()
{
    setupCompanionFactories().ledSetup = [](Setup& setup) { return std::make_unique<LEDSetup>(setup); };
}
