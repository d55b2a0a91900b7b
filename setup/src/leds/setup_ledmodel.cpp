/*
 * Answers grid cells and property editors from the setup's store and writes their edits back under
 * undo. The constructor finds the LED companion, picks the columns from its LED set and copies one
 * DisplayLED per grid row; those copies describe the LEDs and hold no setup values. Channels,
 * colours, brightness and flash rate go through ledGaugeItem(), which finds a detached item again,
 * while shift-light limits go through the companion. Setters check their refusals before they open
 * an undo scope, so that a refused edit leaves no step. Properties call the same getters and
 * setters with the DisplayLED they captured.
 */
#include "leds/setup_ledmodel.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "leds/setup_ledediting.h"
#include "leds/setup_ledsetup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_variant.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "text/kelm_numbertext.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// NaN stands for "no limit", so that 0 stays usable as a real one. NaN is unequal even to itself:
// test with std::isnan, not with ==.
constexpr double NoLimit = std::numeric_limits<double>::quiet_NaN();
// What the brightness reads without an LED gauge item.
constexpr std::uint8_t DefaultMaxBrightness = 7;
constexpr std::uint8_t DefaultMinBrightness = 1;
// The channels the LED pickers offer, and how their properties are kept and edited.
constexpr ChannelFilterFlags LedChannelFilter = ChannelFilterFlag::NumericOutput;
constexpr std::int32_t ChannelPickerStyle = 0x200000;
// The default colours of the shift lights, from the first to light to the last.
constexpr std::uint16_t ShiftRed = 1;
constexpr std::uint16_t ShiftOrange = 4;
constexpr std::uint16_t ShiftGreen = 2;
constexpr std::uint16_t ShiftCyan = 7;

// One shared instance that lives until the program ends, so that leds() can return a reference
// when there is no LED companion.
const DisplayLEDs& emptyLeds()
{
    static const DisplayLEDs empty = [] {
        DisplayLEDs set;
        set.gauge_type = 0;
        return set;
    }();
    return empty;
}

// The LED gauge's reference id of the LED's drive channel: its own, else its number plus 1.
std::uint16_t driveReferenceOf(const DisplayLED& led)
{
    // A slot of 0 means the LED has none of its own: slot 0 with index 4 gives reference id 5,
    // while slot 12 gives 12 whatever the index is.
    return led.channel_slot != 0 ? led.channel_slot : static_cast<std::uint16_t>(led.index + 1);
}

// The read is not size-checked, so that a value id of another width meets the typed write's
// error, as every write of the value does.
template <class T>
void writeIfDifferent(SetupItem& item, std::uint16_t vid, T value)
{
    T stored{};
    // A value that cannot be read counts as different. Without that test a missing value would
    // never be written when the new one equals T{}, such as colour 0.
    if (!item.getValue(vid, &stored, sizeof(T)) || !(stored == value))
        item.insertValueT(vid, value);
}

// Guarded pointers can lose their target, so the live pointer is taken once and tested; a channel
// that is gone reads as empty text.
kelm::String channelName(const kelm::GuardedPtr<Channel>& channel)
{
    const Channel* live = channel.get();
    return live != nullptr ? live->name() : kelm::String();
}

// The channel properties show the primary channel in their picker, while the grid text uses the
// channel as channelAt() found it. A dead or null channel stays null.
kelm::GuardedPtr<Channel> primaryOf(const kelm::GuardedPtr<Channel>& channel)
{
    const Channel* live = channel.get();
    if (live == nullptr)
        return {};
    return kelm::GuardedPtr<Channel>(live->primaryChannel().get());
}

// Shared by the drive and flash channel properties, so both pickers offer the same channels and
// save in the same way.
InputChannelPolicy ledChannelPolicy(Setup* setup)
{
    InputChannelPolicy policy;
    policy.setup = setup;
    policy.saveMode = kelm::PropertyPolicy::SaveAlways;
    policy.editorStyle = ChannelPickerStyle;
    policy.filter = LedChannelFilter;
    return policy;
}

// The setup is made the undo target here, before the policy is handed to the property.
template <class Policy>
kelm::UndoPropertyPolicy<Policy> undoable(Policy policy, Setup* setup)
{
    kelm::UndoPropertyPolicy<Policy> undo(policy);
    undo.setUndoTarget(setup);
    return undo;
}

// Builds the property of one editable cell. The functions get the model as an argument and should
// not capture it: the accessor watches the model and throws once it is gone, which a captured
// pointer would bypass.
template <class T, class Policy>
kelm::RCPtr<kelm::Property> rowProperty(LEDModel& model, const wchar_t* key, const wchar_t* label,
                                        const wchar_t* description, std::function<T(LEDModel&)> get,
                                        std::function<void(LEDModel&, const T&)> set, Policy policy)
{
    using Accessor = LEDPropertyAccessor<LEDModel, T>;
    using Property = kelm::Property2<Accessor, kelm::UndoPropertyPolicy<Policy>>;
    // The key is passed as it is, since it identifies the property; only the label and the
    // description are translated.
    return kelm::makeRC<Property>(
        Accessor(&model, std::move(get), std::move(set)),
        kelm::makePropertyDescription(kelm::String(key), kelm::translate(label), kelm::translate(description)),
        undoable(std::move(policy), model.setup().get()));
}

} // namespace

// ---- LEDModelTraits ----

void LEDModelTraits::columnLed(Column& column) const
{
    column.title = kelm::translate(L"LED");
    column.attribute = ColumnLed;
    column.displayText = [](const DisplayLED& led) { return led.name; };
    // The cell shows the LED's name, but its edit text is the description.
    column.editText = [](const DisplayLED& led) { return led.description; };
}

void LEDModelTraits::columnChannel(Column& column) const
{
    // The lambdas copy this pointer when the column is filled in. Calling attach() afterwards
    // would not reach them, so it has to come first.
    const LEDModel* model = m_model;
    column.title = kelm::translate(L"Channel");
    column.attribute = ColumnChannel;
    column.displayText = [model](const DisplayLED& led) { return channelName(model->channel(led)); };
    // Worked out on each call from the current LED set. The flags only steer the grid;
    // setChannel() makes the same test itself.
    column.flagsFunction = [model](const DisplayLED&) {
        return model->leds().can_driven ? LEDModel::ShadedCell : LEDModel::EditableCell;
    };
}

void LEDModelTraits::columnColour(Column& column) const
{
    const LEDModel* model = m_model;
    column.title = kelm::translate(L"Colour");
    column.attribute = ColumnColour;
    column.displayText = [model](const DisplayLED& led) { return model->colourName(led); };
    column.flagsFunction = [model](const DisplayLED& led) {
        // A colour can be fixed for one LED or for the whole set, and setColour() refuses on the
        // same two grounds.
        const bool fixed = led.fixed_colour || model->leds().forced_colour != 0;
        return fixed ? LEDModel::ShadedCell : LEDModel::EditableCell;
    };
}

void LEDModelTraits::columnLimit(Column& column) const
{
    const LEDModel* model = m_model;
    column.title = kelm::translate(L"Limit");
    column.attribute = ColumnLimit;
    column.displayText = [model](const DisplayLED& led) {
        // Asks by led.index, the position in the full LED list. The grid row can differ, as the
        // grid may show only some of the LEDs.
        const double limit = model->shiftLightLimit(led.index);
        return std::isnan(limit) ? kelm::String() : kelm::doubleToString(limit);
    };
}

void LEDModelTraits::columnFlashChannel(Column& column) const
{
    const LEDModel* model = m_model;
    column.title = kelm::translate(L"Flash Channel");
    column.attribute = ColumnFlashChannel;
    column.displayText = [model](const DisplayLED& led) { return channelName(model->flashChannel(led)); };
    column.flagsFunction = [model](const DisplayLED& led) {
        const DisplayLEDs& leds = model->leds();
        // An editable cell needs three things: a set with flash references, channels the set does
        // not fix, and bit 0 of the LED's kind. Kind 3 passes that last test, kind 2 does not.
        const bool flashes = leds.flash_slot_base != 0 && !leds.can_driven && (led.kind & 1u) != 0;
        return flashes ? LEDModel::EditableCell : LEDModel::ShadedCell;
    };
}

int LEDModelTraits::columnId(int column) const
{
    // The this-> is needed because the parameter hides the member function of the same name.
    const Column* found = this->column(column);
    return found != nullptr ? found->attribute : -1;
}

kelm::String LEDModelTraits::getDisplayText(const DisplayLED& row, int column) const
{
    const Column* found = this->column(column);
    // A column without a text function gives empty text, as does a position outside the columns.
    return found != nullptr && found->displayText ? found->displayText(row) : kelm::String();
}

// ---- LEDModel ----

LEDModel::LEDModel(std::shared_ptr<Setup> setup) : m_setup(std::move(setup))
{
    // Comes before the columns are filled in below, because their functions copy the model pointer
    // at that moment.
    traits().attach(this);
    if (!m_setup)
        return;
    m_colours->loadDisplayColours(m_setup.get());
    // Stays null when the companion is of another type; leds() then answers with the empty set.
    // The raw pointer relies on m_setup keeping the setup alive for as long as the model exists.
    m_ledSetup = dynamic_cast<LEDSetup*>(&m_setup->ledSetup());
    // Needs m_ledSetup, so it cannot move above the cast.
    refreshShiftLightSource();
    const DisplayLEDs& set = leds();
    m_colourVid = set.colour_vid;

    LEDModelTraits& columns = traits();
    columns.columnLed(columns.addColumn(kelm::String()));
    // The order of these calls fixes the column positions. Alarm LEDs get LED, Limit; shift lights
    // get LED, Channel, Limit, Colour; flash references get LED, Channel, Flash Channel, Colour. A
    // set with both shift lights and flash references shows only the limit. Since position 2 can
    // thus mean three things, code must go through columnId().
    if (set.has_alarm_leds) {
        columns.columnLimit(columns.addColumn(kelm::String()));
    } else {
        columns.columnChannel(columns.addColumn(kelm::String()));
        if (!set.shift_lights.empty())
            columns.columnLimit(columns.addColumn(kelm::String()));
        else if (set.flash_slot_base != 0)
            columns.columnFlashChannel(columns.addColumn(kelm::String()));
        columns.columnColour(columns.addColumn(kelm::String()));
    }

    // With grid_editable {2, 5}, row 0 is LED 2 and row 1 is LED 5. Each row is a copy that keeps
    // its own index, and the reads and writes below use that index.
    for (const std::uint8_t index : set.grid_editable)
        rows().push_back(set.items.at(index));
}

LEDModel::~LEDModel() = default;

const DisplayLEDs& LEDModel::leds() const
{
    return m_ledSetup ? m_ledSetup->ledSet() : emptyLeds();
}

kelm::RCPtr<SetupItem> LEDModel::ledGaugeItem() const
{
    if (!m_setup)
        return {};
    // The held item is used for as long as it is attached, and the companion is asked again only
    // after that. The member is mutable so that const getters can renew it.
    if ((!m_ledGauge || !m_ledGauge->isAttached()) && m_ledSetup)
        m_ledGauge = kelm::RCPtr<SetupItem>(m_ledSetup->ledGauge().get());
    // Tested again because the companion may have had no gauge to give. Callers therefore get
    // either an attached item or null.
    return m_ledGauge && m_ledGauge->isAttached() ? m_ledGauge : kelm::RCPtr<SetupItem>();
}

SetupItemImpl* LEDModel::gaugeImpl() const
{
    // The reference returned by ledGaugeItem() ends with this statement. What keeps the item alive
    // afterwards is m_ledGauge, so use the pointer at once and do not store it.
    return dynamic_cast<SetupItemImpl*>(ledGaugeItem().get());
}

std::uint8_t LEDModel::brightness(std::uint16_t vid, std::uint8_t fallback) const
{
    const kelm::RCPtr<SetupItem> item = ledGaugeItem();
    if (!item)
        return fallback;
    // A missing value becomes 0 here; the fallback is only for a missing item.
    const double stored = std::trunc(item->storedValueTP<double>(vid).value_or(0.0));
    // A stored value outside a byte would wrap, or be undefined as an integer.
    if (!(stored > 0.0))
        return 0;
    // The test above is written as "not greater than 0" so that NaN ends there too. In all, -2 and
    // NaN give 0, 7.9 gives 7 and 300 gives 255.
    return stored >= 255.0 ? std::uint8_t{255} : static_cast<std::uint8_t>(stored);
}

std::uint8_t LEDModel::maxBrightness() const
{
    return brightness(VID_MAX, DefaultMaxBrightness);
}

std::uint8_t LEDModel::minBrightness() const
{
    return brightness(VID_MIN, DefaultMinBrightness);
}

void LEDModel::setBrightness(std::uint16_t vid, std::uint8_t value, const wchar_t* undoName)
{
    const kelm::RCPtr<SetupItem> item = ledGaugeItem();
    if (!item)
        return;
    // Opened only once the item is known to exist. It needs a name: an unnamed scope would end
    // with this statement, before the write.
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*m_setup, kelm::translate(undoName));
    // Stored as a double, the type in which brightness() reads it back.
    writeIfDifferent(*item, vid, static_cast<double>(value));
}

void LEDModel::setMaxBrightness(std::uint8_t value)
{
    setBrightness(VID_MAX, value, L"Adjust Max LED brightness");
}

void LEDModel::setMinBrightness(std::uint8_t value)
{
    setBrightness(VID_MIN, value, L"Adjust Min LED brightness");
}

bool LEDModel::hasFlashRate() const
{
    return m_ledSetup && leds().flash_rate_vid != 0;
}

std::uint16_t LEDModel::flashRate() const
{
    const kelm::RCPtr<SetupItem> item = ledGaugeItem();
    const std::uint16_t vid = leds().flash_rate_vid;
    // A vid of 0 means the set has no flash rate, so it must not be used as a value id.
    if (!item || vid == 0)
        return 0;
    return static_cast<std::uint16_t>(item->getVariant(vid).toUInt32());
}

void LEDModel::setFlashRate(std::uint16_t value)
{
    const kelm::RCPtr<SetupItem> item = ledGaugeItem();
    const std::uint16_t vid = leds().flash_rate_vid;
    if (!item || vid == 0)
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*m_setup, kelm::translate(L"Set LED gauge flash rate"));
    // A missing value is written whatever the rate is, and one that already equals the rate is
    // left alone.
    if (!item->hasValue(vid) || item->getVariant(vid).toUInt32() != value)
        item->setVariant(vid, kelm::Variant(static_cast<std::int32_t>(value)));
}

bool LEDModel::hasShiftLights() const
{
    return m_ledSetup && !leds().shift_lights.empty();
}

bool LEDModel::canSetUpShiftLights() const
{
    return hasShiftLights() && !leds().can_driven;
}

kelm::GuardedPtr<Channel> LEDModel::channelAt(std::uint16_t referenceId) const
{
    const kelm::RCPtr<SetupItem> item = ledGaugeItem();
    // Follows gauge item, referenced item, setup channel and unified channel in turn; a gap at any
    // step gives a null channel.
    const kelm::RCPtr<SetupItem> target = item ? item->getReference(referenceId) : kelm::RCPtr<SetupItem>();
    if (!target)
        return {};
    // m_setup needs no test here, because a target can only come from a gauge item, and
    // ledGaugeItem() gives none without a setup.
    const kelm::GuardedPtr<SetupChannel> channel = m_setup->channelOf(target);
    const SetupChannel* live = channel.get();
    return live != nullptr ? kelm::GuardedPtr<Channel>(live->unifiedChannel().get()) : kelm::GuardedPtr<Channel>();
}

kelm::GuardedPtr<Channel> LEDModel::channel(const DisplayLED& led) const
{
    return channelAt(driveReferenceOf(led));
}

kelm::GuardedPtr<Channel> LEDModel::flashChannel(const DisplayLED& led) const
{
    const std::uint16_t base = leds().flash_slot_base;
    if (base == 0)
        return {};
    // Flash references lie in one run in LED list order: base 20 and index 3 give reference id 23.
    return channelAt(static_cast<std::uint16_t>(base + led.index));
}

void LEDModel::setChannelAt(std::uint16_t referenceId, const kelm::GuardedPtr<Channel>& channel,
                            const kelm::String& undoName)
{
    SetupItemImpl* item = gaugeImpl();
    if (item == nullptr)
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*m_setup, undoName);
    // Reads resolve this same reference id again through channelAt(), so nothing else in the model
    // needs updating after the write.
    item->setAttributeReference(referenceId, LEDSetup::inputItemOf(channel).get());
}

void LEDModel::setChannel(const DisplayLED& led, const kelm::GuardedPtr<Channel>& channel)
{
    if (leds().can_driven)
        return;
    setChannelAt(driveReferenceOf(led), channel, kelm::translate(L"Set LED %0 channel").arg(led.name));
}

void LEDModel::setFlashChannel(const DisplayLED& led, const kelm::GuardedPtr<Channel>& channel)
{
    const std::uint16_t base = leds().flash_slot_base;
    if (base == 0 || leds().can_driven)
        return;
    setChannelAt(static_cast<std::uint16_t>(base + led.index), channel,
                 kelm::translate(L"Set LED %0 flash channel").arg(led.name));
}

kelm::RCPtr<SetupItem> LEDModel::colourItem(const DisplayLED& led) const
{
    const kelm::RCPtr<SetupItem> item = ledGaugeItem();
    // The TID_GROUP children are matched to LEDs by position alone: the child at position
    // led.index belongs to that LED. Adding or removing one shifts the colours of those after it.
    return item ? item->childAt(TID_GROUP, led.index) : kelm::RCPtr<SetupItem>();
}

std::uint16_t LEDModel::colour(const DisplayLED& led) const
{
    const kelm::RCPtr<SetupItem> item = colourItem(led);
    return item ? item->storedValueTP<std::uint16_t>(m_colourVid).value_or(0) : std::uint16_t{0};
}

kelm::String LEDModel::colourName(const DisplayLED& led) const
{
    // A stored colour that the list lacks gives an invalid index, which must not be passed to
    // rowAt().
    const kelm::ModelIndex row = m_colours->rowOf(colour(led));
    return row.isValid() ? m_colours->rowAt(row.row()).name : kelm::String();
}

void LEDModel::setColour(const DisplayLED& led, std::uint16_t value)
{
    if (led.fixed_colour || leds().forced_colour != 0)
        return;
    const kelm::RCPtr<SetupItem> item = colourItem(led);
    if (!item)
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*m_setup, kelm::translate(L"Set LED %0 colour").arg(led.name));
    // The type written is std::uint16_t, the one colour() reads, so the comparison and the later
    // read agree on the width.
    writeIfDifferent(*item, m_colourVid, value);
}

double LEDModel::shiftLightLimit(std::uint16_t index) const
{
    return m_ledSetup ? m_ledSetup->shiftLightThreshold(index) : NoLimit;
}

void LEDModel::setShiftLightLimit(std::uint16_t index, double limit)
{
    if (!m_ledSetup)
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*m_setup, kelm::translate(L"Set shift light limit"));
    refreshShiftLightSource();
    // The index is a position in the full LED list and not a grid row. One beyond the list sets no
    // limit.
    const std::vector<DisplayLED>& items = leds().items;
    if (index < items.size())
        m_ledSetup->setShiftLightAlarm(items[index], limit, m_source);
}

double LEDModel::shiftLightIncrement() const
{
    if (!m_ledSetup)
        return NoLimit;
    const double first = shiftLightLimit(0);
    const double second = shiftLightLimit(1);
    if (std::isnan(first) || std::isnan(second))
        return NoLimit;
    // Limits of 6000 and 6250 give 250; the result is negative when the second limit is the lower
    // one.
    return second - first;
}

void LEDModel::setShiftLightSource(const kelm::GuardedPtr<Channel>& channel)
{
    // Held before the companion is tested, so shiftLightSource() reports the choice even when
    // there is nothing to bind it to.
    m_source = kelm::RCPtr<SetupItem>(LEDSetup::inputItemOf(channel).get());
    if (!m_ledSetup)
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*m_setup, kelm::translate(L"Set shift light source"));
    m_ledSetup->setShiftLightSource(m_source);
}

void LEDModel::refreshShiftLightSource()
{
    // Cleared first, so that each early return below leaves no source from an earlier call.
    m_source = {};
    if (!m_ledSetup)
        return;
    // A source already in use by the shift lights wins; the search by name is only the fallback.
    m_source = m_ledSetup->shiftLightSource();
    if (m_source)
        return;
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> channels = m_setup->channelFilterModel(LedChannelFilter);
    const ChannelFilterModel* view = channels.get();
    if (view == nullptr)
        return;
    for (const wchar_t* name : {L"EngineSpeed", L"Engine Speed"}) {
        const kelm::GuardedPtr<Channel> found(view->findByName(kelm::String(name)).get());
        if (found) {
            // The fallback is merely held in m_source. It reaches the store when a limit is later
            // set or calculated with it.
            m_source = kelm::RCPtr<SetupItem>(LEDSetup::inputItemOf(found).get());
            return;
        }
    }
}

void LEDModel::calculateShiftLights(double start, double increment)
{
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*m_setup, kelm::translate(L"Calculate shift lights"));
    if (!m_ledSetup)
        return;
    // The limits are set for all shift lights, whatever their colours; only the colouring below
    // passes over lights that already have one.
    m_ledSetup->setShiftLightThresholds(start, increment, m_source);
    const DisplayLEDs& set = leds();
    const std::size_t count = set.shift_lights.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t index = set.shift_lights[i];
        // A skipped entry still counts in the total, so the places of the other lights do not
        // move.
        if (index >= set.items.size())
            continue;
        const DisplayLED& led = set.items[index];
        const std::uint32_t current = colour(led);
        // The direct-drive colour counts as uncoloured only where the set has one; otherwise that
        // field is not looked at.
        const bool uncoloured =
            current == set.off_colour || (set.has_direct_drive_colour && current == set.direct_drive_colour);
        if (!uncoloured)
            continue;
        // The place runs from 1/count to exactly 1.0. With eight lights, 1 to 3 (up to 0.375) turn
        // red, 4 and 5 (0.5, 0.625) orange, 6 and 7 (0.75, 0.875) green, and 8 (1.0) cyan. A
        // single light has place 1.0 and turns cyan.
        const double place = static_cast<double>(i + 1) / static_cast<double>(count);
        const std::uint16_t value = place < 0.5 ? ShiftRed : place < 0.75 ? ShiftOrange : place < 1.0 ? ShiftGreen : ShiftCyan;
        // setColour() still applies its own refusals, so an LED with a fixed colour keeps it.
        setColour(led, value);
    }
}

kelm::RCPtr<kelm::Property> LEDModel::createProperty(int row, int column)
{
    if (!isValidRow(row))
        return {};
    // A copy, which the lambdas below capture by value, so that a property does not depend on the
    // row's storage.
    const DisplayLED led = rowAt(row);
    using C = kelm::GuardedPtr<Channel>;
    // The argument is a position, and what it shows varies with the LED set, so the switch works
    // on the column's id.
    switch (traits().columnId(column)) {
    case LEDModelTraits::ColumnLed: {
        using Property = kelm::Property2<kelm::PropertyAccessorValueReadOnly<kelm::String>, kelm::ReadOnlyStringPolicy>;
        return kelm::makeRC<Property>(
            kelm::PropertyAccessorValueReadOnly<kelm::String>(led.name),
            kelm::makePropertyDescription(L"led", kelm::translate(L"LED"), kelm::translate(L"LED identifier")),
            kelm::ReadOnlyStringPolicy());
    }
    case LEDModelTraits::ColumnChannel: {
        kelm::RCPtr<kelm::Property> property = rowProperty<C>(
            *this, L"channel", L"Channel", L"LED drive channel",
            [led](LEDModel& model) { return primaryOf(model.channel(led)); },
            [led](LEDModel& model, const C& channel) { model.setChannel(led, channel); }, ledChannelPolicy(m_setup.get()));
        // The flag is read once, when the property is made, and kept in the condition; the grid's
        // cell flags are worked out afresh on each call.
        property->setEnabledCondition([fixed = leds().can_driven] { return !fixed; });
        return property;
    }
    case LEDModelTraits::ColumnColour: {
        LEDColourPropertyPolicy colours;
        // The editor shares the list that colourName() searches, so the picker and the grid text
        // use the same names.
        colours.colours = m_colours;
        kelm::RCPtr<kelm::Property> property = rowProperty<std::uint16_t>(
            *this, L"colour", L"Colour", L"LED colour", [led](LEDModel& model) { return model.colour(led); },
            [led](LEDModel& model, const std::uint16_t& value) { model.setColour(led, value); }, colours);
        property->setEnabledCondition([fixed = led.fixed_colour || leds().forced_colour != 0] { return !fixed; });
        return property;
    }
    case LEDModelTraits::ColumnLimit:
        // The getter hands on NaN for an LED without a limit, so this property's value is not
        // always a number.
        return rowProperty<double>(
            *this, L"limit", L"Limit", L"Limit", [led](LEDModel& model) { return model.shiftLightLimit(led.index); },
            [led](LEDModel& model, const double& limit) { model.setShiftLightLimit(led.index, limit); },
            kelm::RealPropertyPolicy());
    case LEDModelTraits::ColumnFlashChannel: {
        kelm::RCPtr<kelm::Property> property = rowProperty<C>(
            *this, L"flash_channel", L"Flash Channel", L"LED flash channel",
            [led](LEDModel& model) { return primaryOf(model.flashChannel(led)); },
            [led](LEDModel& model, const C& channel) { model.setFlashChannel(led, channel); },
            ledChannelPolicy(m_setup.get()));
        property->setEnabledCondition([flashes = leds().flash_slot_base != 0 && !leds().can_driven] { return flashes; });
        return property;
    }
    default:
        return {};
    }
}

kelm::PropertyModel* LEDModel::propertiesFor(int row)
{
    if (!isValidRow(row))
        return nullptr;
    // For a new row the lookup inserts a null entry, which is filled in just below. Map references
    // stay valid when other rows are added later.
    kelm::RCPtr<kelm::PropertyModel>& properties = m_properties[row];
    if (!properties) {
        properties = kelm::makeRC<kelm::PropertyModel>();
        kelm::PropertyCategory* category =
            properties->category(kelm::String(L"led_properties"), kelm::translate(L"LED Properties"));
        for (int column = 0; column < traits().columnCount(); ++column) {
            if (kelm::RCPtr<kelm::Property> property = createProperty(row, column))
                properties->addProperty(std::move(property), category);
        }
    }
    // The map keeps ownership. A caller that may outlive the model has to take a reference of its
    // own; the properties then read as detached.
    return properties.get();
}
