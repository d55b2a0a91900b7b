/*
 * Shows and edits per-LED state nodes of one rule condition; the nodes are the only store, and the
 * model caches just colour lists and property objects. A row number goes through the set's list of
 * editable LEDs to an LED index, and that index finds the state child. Reads fall back to defaults
 * when the state or a value is missing, while writes from editors and from archive loading go
 * through the property setters, which make the state first. Node events from the condition come
 * back to the model, which notifies its properties and then resets its views. Most reads first
 * check that the condition is still attached to its setup.
 */
#include "leds/setup_ledstatesmodel.h"

#include "channels/setup_channel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "leds/setup_ledediting.h"
#include "leds/setup_ledsetup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_archivexmldoc.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t OpaqueBlack = LEDColourModel::OpaqueBlack;
// How every state property is archived and edited.
constexpr std::int32_t StoredAlways = kelm::PropertyPolicy::SaveAlways;
constexpr std::int32_t StateEditorStyle = 0x200000;
// The value an "ON" colour takes when the default list has none of the LED's hardware colour.
constexpr std::uint16_t DefaultOnValue = 1;

// Red goes to the low byte and alpha to the high byte: {255, 128, 0, 255} gives 0xFF0080FF.
// Colours are compared with the entries of the default list in this form.
std::uint32_t packed(const LedRgba& colour)
{
    return static_cast<std::uint32_t>(colour[0]) | static_cast<std::uint32_t>(colour[1]) << 8
           | static_cast<std::uint32_t>(colour[2]) << 16 | static_cast<std::uint32_t>(colour[3]) << 24;
}

// Alpha is left out, so colours that differ only in alpha share a key: {255, 128, 0} gives 255 +
// 256 * 128 = 33023 whatever its alpha.
std::uint32_t hardwareKey(const LedRgba& colour)
{
    return static_cast<std::uint32_t>(colour[0]) + 256u * colour[1] + 65536u * colour[2];
}

// The read is not size-checked, so that a value id of another width meets the typed write's
// error, as every write of the value does.
template <class T>
void writeIfDifferent(SetupItem& item, std::uint16_t vid, T value)
{
    T stored{};
    // A missing value counts as different, so even a zero is written the first time; an equal
    // stored value leaves the node untouched.
    if (!item.getValue(vid, &stored, sizeof(T)) || !(stored == value))
        item.insertValueT(vid, value);
}

// The policy is taken by value and completed before the undo wrapper is built from it, so the
// caller's own policy object keeps its settings.
template <class Policy>
kelm::UndoPropertyPolicy<Policy> statePolicy(Policy policy, Setup& setup)
{
    policy.saveMode = StoredAlways;
    policy.editorStyle = StateEditorStyle;
    kelm::UndoPropertyPolicy<Policy> undo(policy);
    undo.setUndoTarget(&setup);
    return undo;
}

// Joins a getter and a setter, both called with the model, to one property. The title and the
// description are translated but the key is not, so the key stays the same in every language. A
// null description gives an empty help text.
template <class T, class Policy>
kelm::RCPtr<kelm::Property> stateProperty(LEDStatesModel& model, const wchar_t* key, const wchar_t* title,
                                          const wchar_t* description, std::function<T(LEDStatesModel&)> get,
                                          std::function<void(LEDStatesModel&, const T&)> set,
                                          kelm::UndoPropertyPolicy<Policy> policy)
{
    using Accessor = LEDPropertyAccessor<LEDStatesModel, T>;
    using Property = kelm::Property2<Accessor, kelm::UndoPropertyPolicy<Policy>>;
    const kelm::String help = description != nullptr ? kelm::translate(description) : kelm::String();
    return kelm::makeRC<Property>(Accessor(&model, std::move(get), std::move(set)),
                                  kelm::makePropertyDescription(kelm::String(key), kelm::translate(title), help),
                                  policy);
}

} // namespace

LEDStatesModel::LEDStatesModel(kelm::RCPtr<SetupItem> condition, const DisplayLEDs& leds)
    : m_condition(std::move(condition)), m_leds(leds), m_colours(std::make_shared<LEDColourModel>())
{
    // Taken before the listener is registered: when shared_from_this throws, no destructor runs
    // for this object, so a listener added earlier would stay behind in the condition.
    const std::shared_ptr<Setup> owner = m_condition->setup()->shared_from_this();
    m_colours->loadDisplayColours(owner.get());
    // From here on writes to the condition may reach onSetupNodeEvent, including those of the
    // normalising step below; the property cache is still empty then.
    m_condition->addListener(this);
    normaliseSingleColours();
}

LEDStatesModel::~LEDStatesModel()
{
    // The counted reference keeps the condition alive until here, even if it was taken out of its
    // setup earlier, so the listener can still be removed.
    m_condition->removeListener(this);
}

// The model can outlive the condition's place in the setup, since it holds the node itself.
// Lookups that go through stateItem then answer as if no LED had a state.
bool LEDStatesModel::isLive() const
{
    return m_condition && m_condition->isAttached();
}

// Dereferences without a check, so it may be called only while the condition still has a setup.
Setup& LEDStatesModel::setup() const
{
    return *m_condition->setup();
}

void LEDStatesModel::normaliseSingleColours()
{
    // Begun at once, unnamed: opening a model over a stored condition is no edit of the user's.
    const kelm::SetupUndoScope scope(setup(), kelm::String());
    for (int row = 0; row < rowCount(kelm::ModelIndex::invalid()); ++row) {
        const kelm::RCPtr<SetupItem> state = stateItem(ledIndexOfRow(row));
        const std::shared_ptr<LEDColourModel> colours = colourModelForRow(row);
        // The two entries "OFF" and "ON" made by colourModelForRow are what marks a single-colour
        // LED here; rows without a state are passed over, so no state is made by opening the
        // model.
        if (!state || colours->rowCount() != 2)
            continue;
        for (const std::uint16_t vid : {std::uint16_t{VID_FILL_COLOUR}, std::uint16_t{VID_FLASH_COLOUR}}) {
            const std::optional<std::uint16_t> stored = state->storedValueTP<std::uint16_t>(vid);
            // Missing and zero values stay as they are. With an "ON" value of 5, a stored 3
            // becomes 5, while a stored 5 is not written again.
            if (stored && *stored != 0)
                writeIfDifferent(*state, vid, colours->singleColourValue(*stored));
        }
    }
}

// ---- rows and columns ----

int LEDStatesModel::rowCount(const kelm::ModelIndex& /*parent*/) const
{
    return static_cast<int>(m_leds.rule_editable.size());
}

int LEDStatesModel::columnCount(const kelm::ModelIndex& /*parent*/) const
{
    return ColumnCount;
}

kelm::String LEDStatesModel::columnTitle(int column, const kelm::ModelIndex& /*parent*/) const
{
    switch (column) {
    case ColumnColour:
        return kelm::translate(L"Colour");
    case ColumnChannel:
        return kelm::translate(L"Colour Channel");
    case ColumnFlashColour:
        return kelm::translate(L"Flash Colour");
    case ColumnFlashRate:
        return kelm::translate(L"Flash Rate [ms]");
    default:
        return {};
    }
}

kelm::String LEDStatesModel::rowHeaderText(int row, const kelm::ModelIndex& /*parent*/) const
{
    // The size test also covers NoLed, which a row outside the table gives.
    const std::uint16_t led = ledIndexOfRow(row);
    return led < m_leds.items.size() ? m_leds.items[led].name : kelm::String();
}

std::uint16_t LEDStatesModel::ledIndexOfRow(int row) const
{
    // The sign is tested before the cast, because a negative row would turn into a huge unsigned
    // number.
    if (row < 0 || static_cast<std::size_t>(row) >= m_leds.rule_editable.size())
        return NoLed;
    // Entries are indices into the set's items, not positions in the table: with the list {2, 5},
    // row 1 stands for LED 5.
    return m_leds.rule_editable[static_cast<std::size_t>(row)];
}

int LEDStatesModel::rowOfLed(std::uint16_t led) const
{
    for (std::size_t row = 0; row < m_leds.rule_editable.size(); ++row) {
        if (m_leds.rule_editable[row] == led)
            return static_cast<int>(row);
    }
    return -1;
}

kelm::String LEDStatesModel::colourText(int row, std::uint16_t value) const
{
    // The same policy and the same colour list serve the row's colour property, so the cell and
    // its editor name a value alike.
    LEDColourPropertyPolicy policy;
    policy.colours = colourModelForRow(row);
    return policy.textOf(value);
}

kelm::String LEDStatesModel::displayText(const kelm::ModelIndex& index, int role) const
{
    if (role != kelm::ValueRole::DisplayText || !isLive() || index.row() < 0 || index.row() >= rowCount()
        || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    const int row = index.row();
    const std::uint16_t led = ledIndexOfRow(row);
    switch (index.column()) {
    case ColumnColour:
        return colourText(row, storedValue(led, VID_FILL_COLOUR, defaultColour));
    case ColumnChannel: {
        const kelm::GuardedPtr<Channel> channel = channelValue(row, ChannelReference);
        // A state without a channel reference, or one whose channel is gone, gives a null pointer
        // here and an empty cell.
        const Channel* live = channel.get();
        return live != nullptr ? live->displayName() : kelm::String();
    }
    case ColumnFlashColour:
        return colourText(row, storedValue(led, VID_FLASH_COLOUR, defaultFlashColour));
    case ColumnFlashRate: {
        const std::uint16_t rate = storedValue(led, VID_MILLISECS, defaultFlashRate);
        // A row without a state reads as defaultFlashRate, which is 0 unless changed, and so shows
        // "Off" too.
        return rate == 0 ? kelm::translate(L"Off") : kelm::String::number(rate);
    }
    default:
        return {};
    }
}

kelm::Variant LEDStatesModel::data(const kelm::ModelIndex& index, int role) const
{
    const std::uint16_t led = ledIndexOfRow(index.row());
    if (role == kelm::ValueRole::EditText && led < m_leds.items.size())
        return kelm::Variant(m_leds.items[led].description);
    // Rows without an LED also end here, since ledIndexOfRow gives NoLed for an invalid index.
    return Model::data(index, role);
}

// ---- states ----

kelm::RCPtr<SetupItem> LEDStatesModel::stateItem(std::uint16_t led) const
{
    if (!isLive())
        return {};
    return m_condition->findLocalUInt16(TID_STATE, VID_IDNUM, led);
}

kelm::RCPtr<SetupItem> LEDStatesModel::findOrCreateStateItem(std::uint16_t led)
{
    if (led == NoLed || !isLive())
        return {};
    if (kelm::RCPtr<SetupItem> state = stateItem(led))
        return state;
    // The index may lie beyond the set's items when it comes from an archive; the step then
    // carries an empty name.
    const kelm::String name = led < m_leds.items.size() ? m_leds.items[led].name : kelm::String();
    // Opened only after the lookup has failed, so asking for an existing state adds no undo step.
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Define LED %0").arg(name));
    kelm::RCPtr<SetupItem> state = m_condition->insertChild(TID_STATE, -1);
    if (!state)
        return {};
    // stateItem finds a state by this number alone; without it the next call would add a second
    // child for the same LED.
    state->insertValueT(VID_IDNUM, led);
    state->insertValueT(VID_FILL_COLOUR, std::uint16_t{0});
    return state;
}

std::uint16_t LEDStatesModel::storedValue(std::uint16_t led, std::uint16_t vid, std::uint16_t fallback) const
{
    const kelm::RCPtr<SetupItem> state = stateItem(led);
    // The fallback serves two cases: the LED has no state, or its state lacks this one value.
    return state ? state->storedValueTP<std::uint16_t>(vid).value_or(fallback) : fallback;
}

// LEDs of equal red, green and blue share one list, made at the first request and kept. An LED
// with no fixed colour, or an index beyond the items, gets the default list.
std::shared_ptr<LEDColourModel> LEDStatesModel::colourModelForRow(int row) const
{
    const std::uint16_t led = ledIndexOfRow(row);
    if (led >= m_leds.items.size() || !m_leds.items[led].fixed_colour)
        return m_colours;
    const LedRgba& hardware = m_leds.items[led].colour;
    std::shared_ptr<LEDColourModel>& single = m_singleColours[hardwareKey(hardware)];
    if (!single) {
        const std::uint32_t rgba = packed(hardware);
        std::uint16_t on = DefaultOnValue;
        const int count = m_colours->rowCount();
        for (int value = 0; value < count; ++value) {
            // "ON" takes the lowest default value with exactly this colour, alpha included, so the
            // stored number means the same colour in both lists. If the match is at value 4, "ON"
            // is 4; without a match it stays 1.
            if (m_colours->colourOf(static_cast<std::uint16_t>(value)) == rgba) {
                on = static_cast<std::uint16_t>(value);
                break;
            }
        }
        single = std::make_shared<LEDColourModel>();
        single->addColour(kelm::translate(L"OFF"), 0, OpaqueBlack, false);
        single->addColour(kelm::translate(L"ON"), static_cast<std::int16_t>(on), rgba, false);
    }
    return single;
}

// ---- properties ----

void LEDStatesModel::setColourValue(int row, std::uint16_t vid, std::uint16_t value)
{
    const kelm::RCPtr<SetupItem> state = findOrCreateStateItem(ledIndexOfRow(row));
    // The value is mapped through the row's own list, as normaliseSingleColours does for stored
    // ones, so a single-colour LED keeps to off or its one colour. Nothing is written when no
    // state could be made.
    if (state)
        writeIfDifferent(*state, vid, colourModelForRow(row)->singleColourValue(value));
}

void LEDStatesModel::setFlashRateValue(int row, std::uint16_t vid, std::uint16_t value)
{
    const kelm::RCPtr<SetupItem> state = findOrCreateStateItem(ledIndexOfRow(row));
    if (state)
        writeIfDifferent(*state, vid, value);
}

kelm::GuardedPtr<Channel> LEDStatesModel::channelValue(int row, std::uint16_t referenceId) const
{
    const kelm::RCPtr<SetupItem> state = stateItem(ledIndexOfRow(row));
    // Each link may be missing: the state, its reference, or the channel for the referenced item.
    // The first two end in the empty pointer below.
    const kelm::RCPtr<SetupItem> target = state ? state->getReference(referenceId) : kelm::RCPtr<SetupItem>();
    if (!target)
        return {};
    return kelm::GuardedPtr<Channel>(setup().channelOf(target).get());
}

void LEDStatesModel::setChannelValue(int row, std::uint16_t referenceId, const kelm::GuardedPtr<Channel>& channel)
{
    const kelm::RCPtr<SetupItem> state = findOrCreateStateItem(ledIndexOfRow(row));
    // The cast gives null for a null state as well, so it also covers a state that could not be
    // made. The item from inputItemOf is a temporary that lives until the call returns; for a dead
    // channel it is null, and that null is passed on.
    if (auto* impl = dynamic_cast<SetupItemImpl*>(state.get()))
        impl->setAttributeReference(referenceId, LEDSetup::inputItemOf(channel).get());
}

kelm::RCPtr<kelm::Property> LEDStatesModel::createColourPropertyForRow(int row, std::uint16_t vid)
{
    const wchar_t* key = nullptr;
    const wchar_t* title = nullptr;
    if (vid == VID_FILL_COLOUR) {
        key = L"colour";
        title = L"Colour";
    } else if (vid == VID_FLASH_COLOUR) {
        key = L"flash_colour";
        title = L"Flash Colour";
    } else {
        return {};
    }
    const std::uint16_t led = ledIndexOfRow(row);
    const std::uint16_t fallback = vid == VID_FILL_COLOUR ? defaultColour : defaultFlashColour;
    LEDColourPropertyPolicy colours;
    colours.colours = colourModelForRow(row);
    // The getter keeps the LED index and fallback found now, while the setter keeps the row and
    // looks up the LED and its colour list at each write. Neither captures the model; the accessor
    // hands it in.
    return stateProperty<std::uint16_t>(
        *this, key, title, nullptr,
        [led, vid, fallback](LEDStatesModel& model) { return model.storedValue(led, vid, fallback); },
        [row, vid](LEDStatesModel& model, const std::uint16_t& value) { model.setColourValue(row, vid, value); },
        statePolicy(colours, setup()));
}

kelm::RCPtr<kelm::Property> LEDStatesModel::createChannelPropertyForRow(int row, std::uint16_t referenceId)
{
    using C = kelm::GuardedPtr<Channel>;
    InputChannelPolicy channels;
    channels.setup = &setup();
    // Offers channels by their numeric output, which is also the member inputItemOf prefers when
    // the choice is stored.
    channels.filter = ChannelFilterFlag::NumericOutput;
    return stateProperty<C>(
        *this, L"channel", L"Channel", L"Channel for Direct Drive colour",
        [row, referenceId](LEDStatesModel& model) { return model.channelValue(row, referenceId); },
        [row, referenceId](LEDStatesModel& model, const C& channel) { model.setChannelValue(row, referenceId, channel); },
        statePolicy(channels, setup()));
}

kelm::RCPtr<kelm::Property> LEDStatesModel::createFlashRatePropertyForRow(int row, std::uint16_t vid)
{
    const std::uint16_t led = ledIndexOfRow(row);
    const std::uint16_t fallback = defaultFlashRate;
    kelm::BoundedIntPolicy<std::uint16_t> bounds;
    // The bounds span the whole 16-bit range of the stored value; 0 is allowed because it means no
    // flashing and is shown as "Off".
    bounds.minimum = 0;
    bounds.maximum = 65535;
    return stateProperty<std::uint16_t>(
        *this, L"flash_rate", L"Flash Rate [ms]", nullptr,
        [led, vid, fallback](LEDStatesModel& model) { return model.storedValue(led, vid, fallback); },
        [row, vid](LEDStatesModel& model, const std::uint16_t& value) { model.setFlashRateValue(row, vid, value); },
        statePolicy(bounds, setup()));
}

kelm::PropertyModel* LEDStatesModel::propertyModelForRow(int row)
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    // A reference to the map's slot, filled in place on the first call. The returned pointer is
    // owned by this cache, so callers must not keep it beyond the model's life.
    kelm::RCPtr<kelm::PropertyModel>& properties = m_properties[row];
    if (!properties) {
        properties = kelm::makeRC<kelm::PropertyModel>();
        properties->addProperty(createColourPropertyForRow(row, VID_FILL_COLOUR));
        properties->addProperty(createChannelPropertyForRow(row, ChannelReference));
        properties->addProperty(createColourPropertyForRow(row, VID_FLASH_COLOUR));
        properties->addProperty(createFlashRatePropertyForRow(row, VID_MILLISECS));
    }
    return properties.get();
}

wxWindow* LEDStatesModel::createEditor(wxWindow* parent, kelm::Model& model, const kelm::ModelIndex& index,
                                       const kelm::gui::wx::ModelEditorStyle& /*style*/, kelm::ModelEditorHost* /*host*/)
{
    if (index.isInvalid() || index.row() < 0 || index.row() >= rowCount())
        return nullptr;
    kelm::RCPtr<kelm::Property> property;
    switch (index.column()) {
    case ColumnColour:
        property = createColourPropertyForRow(index.row(), VID_FILL_COLOUR);
        break;
    case ColumnChannel:
        property = createChannelPropertyForRow(index.row(), ChannelReference);
        break;
    case ColumnFlashColour:
        property = createColourPropertyForRow(index.row(), VID_FLASH_COLOUR);
        break;
    case ColumnFlashRate:
        property = createFlashRatePropertyForRow(index.row(), VID_MILLISECS);
        break;
    default:
        return nullptr;
    }
    // A fresh property, separate from the cached ones of the row. Holding it here keeps it alive
    // for the editor and lets onSetupNodeEvent notify it; opening another editor replaces it.
    m_editedProperty = property;
    return m_editedProperty->createEditor(&model, parent);
}

std::pair<bool, std::uint32_t> LEDStatesModel::cellColour(const kelm::ModelIndex& cell) const
{
    const int row = cell.row();
    std::uint16_t vid = 0;
    if (cell.column() == ColumnColour)
        vid = VID_FILL_COLOUR;
    else if (cell.column() == ColumnFlashColour)
        vid = VID_FLASH_COLOUR;
    else
        return {false, OpaqueBlack};
    const kelm::RCPtr<SetupItem> state = stateItem(ledIndexOfRow(row));
    if (!state)
        return {true, OpaqueBlack};
    // A state without this value is drawn as value 0 of the row's list, which is opaque black for
    // a single-colour LED.
    return {true, colourModelForRow(row)->colourOf(state->storedValueTP<std::uint16_t>(vid).value_or(0))};
}

// ---- archive ----

void LEDStatesModel::serialize(kelm::ArchiveXmlDoc& archive)
{
    if (!archive.isLoading()) {
        for (int row = 0; row < rowCount(); ++row) {
            std::uint16_t led = ledIndexOfRow(row);
            // Tested before the properties are touched, so an LED without a state leaves no
            // element and saving makes no states.
            if (!stateItem(led))
                continue;
            kelm::ArchiveElementScope element(archive, true);
            archive.beginElement(L"led");
            archive.serializeAttribute(L"id", led);
            kelm::PropertyModel* properties = propertyModelForRow(row);
            properties->serializeNode(archive, properties->root());
        }
        return;
    }
    kelm::ArchiveChildElementCursor cursor(L"led", archive);
    while (cursor.nextChildElement()) {
        // Read wide: the 16-bit reading keeps the low bits of a larger number, which would
        // give the state of another LED.
        std::uint64_t id = 0;
        archive.serializeAttribute(L"id", id);
        // For example 65538 would become 2 if cut to 16 bits. NoLed itself passes this test, but
        // findOrCreateStateItem makes nothing for it.
        if (id > NoLed)
            continue;
        const auto led = static_cast<std::uint16_t>(id);
        // Comes before the row lookup, so an LED the set does not let the user edit still gets a
        // state, with fill colour 0. Its properties are not read, since only rows have a property
        // model.
        findOrCreateStateItem(led);
        const int row = rowOfLed(led);
        if (row < 0)
            continue;
        kelm::PropertyModel* properties = propertyModelForRow(row);
        properties->serializeNode(archive, properties->root());
    }
}

void LEDStatesModel::onSetupNodeEvent(const SetupNodeEvent& /*event*/)
{
    // A listener of a property may drop this model.
    const kelm::GuardedPtr<LEDStatesModel> self(this);
    // A view that hears a property may ask for other rows' models, which adds to the cache.
    std::vector<kelm::RCPtr<kelm::Property>> properties;
    // Only collects here; notifying inside this loop could add to the map being walked and
    // invalidate its iterators. The vector's counted references also keep each property alive
    // while its listeners run.
    for (const auto& [row, model] : m_properties) {
        for (const kelm::RCPtr<kelm::PropertyNode>& node : model->root().children) {
            if (node->property)
                properties.push_back(node->property);
        }
    }
    for (const kelm::RCPtr<kelm::Property>& property : properties) {
        property->notifyValueChanged();
        // Tested after each notification, because any of them may have destroyed the model; no
        // member may be touched after that.
        if (!self)
            return;
    }
    // The local copy keeps the property alive during the call even if a listener opens another
    // editor and so replaces the member.
    if (const kelm::RCPtr<kelm::Property> edited = m_editedProperty)
        edited->notifyValueChanged();
    // The reset comes last, so views that rebuild on it find properties that have already been
    // notified.
    if (self)
        emitReset();
}
