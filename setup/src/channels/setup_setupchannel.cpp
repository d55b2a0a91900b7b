// Setup channels: construction and binding, kind flags, caches, links to referrers and owner,
// names, sources, removal, CAN port and logging. Sensors and units are in
// setup_setupchannelsensors.cpp.
#include "channels/setup_setupchannel.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_channelreferrers.h"
#include "channels/setup_channelnames.h"
#include "channels/setup_channelscaling.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_textread.h"
#include "document/setup_itemreferences.h"
#include "document/setup_setup.h"
#include "sensors/setup_sensoritems.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"
#include "storage_valueinterface.h"

#include <obsidia5/obsidia5_records.h>
#include <obsidia5/obsidia5_walks.h>

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undohandler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t FirstInput = 1;
constexpr std::uint16_t LastInput = 64;
constexpr std::uint16_t NoIdNumber = 0xFFFF;
constexpr std::uint16_t OutputTypeNumeric = 1;
constexpr std::uint16_t OutputTypeText = 2;
// The display class whose on-change channels are never general.
constexpr std::uint16_t DisplayClassWithoutGeneralOnChange = 8;
// Lap time types whose value is no time.
constexpr std::uint8_t LapTimeTypeCount = 10;
constexpr std::uint8_t LapTimeTypeCountdown = 11;

constexpr const char* ReservedNames[] = {"EVENT MGR", "MENU CONTROL"};
constexpr const char* FastestLapTimeName = "Fastest Lap Time";

constexpr std::uint16_t InputSourceTypes[] = {TID_SOURCE, TID_A2D, TID_SPEED_SSR, TID_VIVUR_CAN_SOURCE,
                                              TID_UBLOX_GPS_SOURCE};
constexpr std::uint16_t CanIdentifierValues[] = {VID_CAN_OUTPUT, VID_EXT_CAN_OUTPUT, VID_PROTECTED_CANCODE,
                                                 VID_PROTECTED_EXT_CAN_CODE};

SetupItemImpl* implOf(SetupItem* item)
{
    return static_cast<SetupItemImpl*>(item);
}

template <class T>
T numberOr(SetupItem& item, std::uint16_t vid, T fallback)
{
    T value = fallback;
    item.getValueTP(vid, value);
    return value;
}

bool byteSet(SetupItem& item, std::uint16_t vid)
{
    return item.getValueOr<std::uint8_t>(vid, 0) != 0;
}

bool isReservedName(SetupItem& item)
{
    std::string name;
    item.getUtf8(VID_NAME, name);
    return std::any_of(std::begin(ReservedNames), std::end(ReservedNames),
                       [&name](const char* reserved) { return name == reserved; });
}

// The nodes a walk along stored references has met. Walks are a few steps long: the first
// steps are compared in a small array, and only a longer walk pays for a set, which keeps a
// stored cycle of any length from being walked for ever.
template <class Node>
class MetAlongWalk
{
public:
    // False when the node was met before.
    bool insert(const Node* node)
    {
        if (m_count < ShortWalk) {
            const auto end = m_first.begin() + static_cast<std::ptrdiff_t>(m_count);
            if (std::find(m_first.begin(), end, node) != end)
                return false;
            m_first[m_count++] = node;
            return true;
        }
        if (m_more.empty())
            m_more.insert(m_first.begin(), m_first.end());
        return m_more.insert(node).second;
    }

private:
    static constexpr std::size_t ShortWalk = 16;
    std::array<const Node*, ShortWalk> m_first{};
    std::size_t m_count = 0;
    std::unordered_set<const Node*> m_more;
};

// The parent item of a reference record: the item that holds the reference.
kelm::RCPtr<SetupItem> holderOf(const kelm::RCPtr<SetupItem>& record)
{
    return record ? record->parentItem() : nullptr;
}

std::uint16_t referenceIdOf(SetupItem& record)
{
    std::uint16_t id = 0;
    return record.getValue(VID_RID, &id, sizeof id) ? id : 0;
}

bool isOutputItem(const kelm::RCPtr<SetupItem>& item)
{
    return item && item->typeId() == TID_OUTPUT;
}

// The records resolving to the item; none once it is detached.
std::vector<kelm::RCPtr<SetupItem>> dependentsOf(const SetupItem& item)
{
    if (!item.isAttached())
        return {};
    return item.collectDependents();
}

// Begins an unnamed macro before the first write of an automatic repair and, when the repair
// wrote anything as a step of its own, drops the history: the repair is no user's step.
class RepairScope
{
public:
    explicit RepairScope(Setup& setup) : m_setup(setup) {}
    RepairScope(const RepairScope&) = delete;
    RepairScope& operator=(const RepairScope&) = delete;
    ~RepairScope()
    {
        if (!m_scope)
            return;
        m_scope->end();
        if (m_ownStep && !m_setup.isUndoExecuting())
            m_setup.clearUndo();
    }

    void beforeWrite()
    {
        if (m_scope)
            return;
        const kelm::UndoHandler* handler = m_setup.undoHandler();
        m_ownStep = !m_setup.isUndoExecuting() && !(handler && handler->isInUndoMacro());
        m_scope.emplace(m_setup, kelm::String());
    }

private:
    Setup& m_setup;
    std::optional<kelm::SetupUndoScope> m_scope;
    bool m_ownStep = false;
};

} // namespace

UnifiedChannelHooks& unifiedChannelHooks()
{
    static UnifiedChannelHooks hooks;
    return hooks;
}

// ---- item-level forms ----

bool isInputReference(std::uint16_t referenceId)
{
    return referenceId >= FirstInput && referenceId <= LastInput;
}

bool isInputSourceType(std::uint16_t typeId)
{
    return std::find(std::begin(InputSourceTypes), std::end(InputSourceTypes), typeId) != std::end(InputSourceTypes);
}

bool isCanSourceItem(SetupItem& item)
{
    if (item.typeId() == TID_VIVUR_CAN_SOURCE)
        return true;
    return std::any_of(std::begin(CanIdentifierValues), std::end(CanIdentifierValues),
                       [&item](std::uint16_t vid) { return item.hasValue(vid); });
}

bool isCalculatedSensorType(std::uint16_t sensorTypeId)
{
    // The kinds computed once per setup are exactly those that compute rather than convert.
    return isSetupWideSensorKind(sensorTypeId);
}

bool isCalculatedItem(SetupItem& item)
{
    return isCalculatedSensorType(item.typeId());
}

bool isFilterType(std::uint16_t sensorTypeId)
{
    return ChannelFilter::sharedTypeModel().contains(sensorTypeId);
}

std::uint16_t sensorTypeOf(SetupItem& item)
{
    return item.isAttached() ? implOf(&item)->attributeU16(SensorReference) : 0;
}

kelm::RCPtr<SetupItem> sensorItemOf(SetupItem& item)
{
    return item.getReference(SensorReference);
}

bool isAutoItem(SetupItem& item)
{
    return byteSet(item, VID_AUTO);
}

void setAuto(SetupItem& item)
{
    item.insertValueT(VID_AUTO, std::uint8_t{1});
}

void setHidden(SetupItem& item)
{
    item.insertValueT(VID_HIDDEN, std::uint8_t{1});
}

std::uint16_t outputTypeOf(SetupItem& item)
{
    return numberOr<std::uint16_t>(item, VID_OUTPUT_TYPE, OutputTypeNumeric);
}

kelm::RCPtr<SetupItem> inputSourceItem(SetupItem& item)
{
    return InputModifierChain(kelm::RCPtr<SetupItem>(&item), FirstInput).sourceItem();
}

kelm::GuardedPtr<Channel> inputSource(SetupItem& item)
{
    return channelOfItem(inputSourceItem(item));
}

kelm::RCPtr<SetupItem> rootSourceItem(SetupItem& item)
{
    kelm::RCPtr<SetupItem> current(&item);
    MetAlongWalk<SetupItem> met;
    met.insert(current.get());
    while (kelm::RCPtr<SetupItem> next = current->getReference(FirstInput)) {
        if (!met.insert(next.get()))
            return nullptr;
        current = std::move(next);
    }
    return current;
}

namespace {

// The kinds of an item, and the walk of its input 1 when the kinds needed it (outputs only).
struct ItemKinds
{
    ChannelFilterFlags flags;
    std::optional<InputModifierChain::Route> source;
};

// The small values of an item that its kinds and a reload's part kind depend on, read in
// one call to the engine: a reload otherwise asks it for each. Each is what its reading
// one by one gives: a value shorter than its type reads as absent.
struct KindValues
{
    bool automatic = false;
    bool hidden = false;
    bool predefined = false;
    std::uint16_t outputType = OutputTypeNumeric;
    std::optional<std::uint8_t> partKind;
};

KindValues readKindValues(SetupItem& item)
{
    std::uint8_t predefined = 0;
    std::uint16_t outputType = 0;
    // The declared sizes, as the typed reads of these values check them; the engine's table
    // of them never changes, so it is asked once.
    static const bool declaredSizes =
        OB5_vidSize(VID_PREDEFINED, 0) == sizeof predefined && OB5_vidSize(VID_OUTPUT_TYPE, 0) == sizeof outputType;
    if (!declaredSizes)
        Obsidia5::detail::throwGetValueSizeMismatch();
    std::uint8_t automatic = 0;
    std::uint8_t hidden = 0;
    std::uint8_t partKind = 0;
    OB5_ValueRead reads[] = {
        {VID_AUTO, &automatic, sizeof automatic, 0},
        {VID_HIDDEN, &hidden, sizeof hidden, 0},
        {VID_PREDEFINED, &predefined, sizeof predefined, 0},
        {VID_OUTPUT_TYPE, &outputType, sizeof outputType, 0},
        {VID_RZ_MOD_TYPE, &partKind, sizeof partKind, 0},
    };
    KindValues values;
    if (const OB5_Item stored = implOf(&item)->storageItem())
        OB5_getValues(stored, reads, static_cast<std::int32_t>(std::size(reads)));
    const auto read = [&reads](std::size_t at) { return reads[at].copied == reads[at].size; };
    values.automatic = read(0) && automatic != 0;
    values.hidden = read(1) && hidden != 0;
    values.predefined = read(2) && predefined != 0;
    if (read(3))
        values.outputType = outputType;
    if (read(4))
        values.partKind = partKind;
    return values;
}

// kindFlagsOf with the sensor type id and the item's small values already read: a reload
// reads reference 65 once for it and the sensor, and keeps the source the kinds walked to.
// Without an input-1 record the walk would find nothing: a reload that read the records
// already says so and spares it.
ItemKinds kindsWithSensorType(SetupItem& item, std::uint16_t sensorType, const KindValues& values,
                              bool mayHaveInput = true)
{
    using enum ChannelFilterFlag;
    ItemKinds kinds;
    ChannelFilterFlags& flags = kinds.flags;
    const bool automatic = values.automatic;
    if (values.hidden)
        flags.set(Hidden);
    bool reserved = false;
    if (values.predefined) {
        flags.set(Predefined);
        if (isReservedName(item)) {
            reserved = true;
            flags.set(Reserved).set(Hidden);
        }
    }
    if (item.typeId() != TID_OUTPUT) {
        flags.set(Raw);
        flags.set(isCanSourceItem(item) ? CanSource : Predefined);
        return kinds;
    }
    flags.set(Output);
    const std::uint16_t outputType = values.outputType;
    if (sensorType == TID_ETA_SSR)
        flags.set(TimeBased);
    if (outputType == OutputTypeNumeric)
        flags.set(NumericOutput);
    else if (outputType == OutputTypeText)
        flags.set(TextOutput);
    if (!reserved) {
        switch (sensorType) {
        case TID_BITMAP_SEL:
            flags.set(BitmapSelector);
            break;
        case TID_ALARM:
            flags.set(Alarm);
            break;
        case TID_ON_CHANGE: {
            flags.set(OnChange);
            const Setup* setup = item.isAttached() ? item.setup() : nullptr;
            if (setup && setup->displayDefinition().displayTypeId != DisplayClassWithoutGeneralOnChange && !automatic)
                flags.set(General);
            break;
        }
        case TID_ERROR_STRING:
            flags.set(ErrorString);
            break;
        case TID_CAN_OUTPUT_SSR:
            flags.set(CanOutput);
            break;
        case TID_STOPWATCH:
        case TID_PX_TIMER_SSR:
        case TID_PERFORMANCE_TIMER:
            flags.set(Timer).set(TimeBased);
            break;
        default:
            if (!automatic)
                flags.set(General);
            break;
        }
        if (isFlag100000Kind(sensorType))
            flags.set(Stateful);
        if (sensorType == TID_LAP_TIME_SSR) {
            std::string name;
            item.getUtf8(VID_NAME, name);
            if (name == FastestLapTimeName)
                flags.set(Stateful);
        }
        if (isFilterKind(sensorType))
            flags.set(Filter);
    }
    if (mayHaveInput) {
        kinds.source = InputModifierChain(kelm::RCPtr<SetupItem>(&item), FirstInput).route();
    } else {
        // What the walk answers when input 1 leads nowhere: no source, no modifier, empty.
        kinds.source.emplace();
        kinds.source->empty = true;
    }
    if (const kelm::RCPtr<SetupItem>& source = kinds.source->source; source && isCanSourceItem(*source))
        flags.set(CanSource);
    return kinds;
}

// sensorItemOf(item), given the record SetupChannel::sensorRecord found. The engine's look-up takes only
// an id of exactly 2 bytes, where the item-level read also takes the first 2 of a longer one.
// So the record is the engine's too exactly when its id has 2 bytes (plainId): no record
// before it reads as 65 at all. A damaged file's longer id leaves the look-up to the engine.
kelm::RCPtr<SetupItem> sensorOfRecord(SetupItem& item, const kelm::RCPtr<SetupItemImpl>& record, bool plainId)
{
    if (!record)
        return nullptr;
    if (!plainId)
        return sensorItemOf(item);
    const OB5_Item target = OB5_resolveRecord(record->storageItem());
    return target ? kelm::RCPtr<SetupItem>(record->setup()->itemFor(target)) : nullptr;
}

} // namespace

ChannelFilterFlags kindFlagsOf(SetupItem& item)
{
    return kindsWithSensorType(item, item.typeId() == TID_OUTPUT ? sensorTypeOf(item) : 0, readKindValues(item)).flags;
}

int referringChannelCount(SetupItem& item)
{
    int count = 0;
    for (const kelm::RCPtr<SetupItem>& record : dependentsOf(item)) {
        if (isInputReference(referenceIdOf(*record)) && isOutputItem(holderOf(record)) && holderOf(record).get() != &item)
            ++count;
    }
    return count;
}

bool feedsAnotherChannel(SetupItem& source, SetupItem& removed)
{
    std::unordered_set<const SetupItem*> chain;
    for (const kelm::RCPtr<SetupItem>& modifier : InputModifierChain(kelm::RCPtr<SetupItem>(&removed), FirstInput).items())
        chain.insert(modifier.get());
    std::vector<SetupItem*> work{&source};
    std::unordered_set<const SetupItem*> met{&source, &removed};
    while (!work.empty()) {
        SetupItem* const at = work.back();
        work.pop_back();
        for (const kelm::RCPtr<SetupItem>& record : dependentsOf(*at)) {
            if (!isInputReference(referenceIdOf(*record)))
                continue;
            const kelm::RCPtr<SetupItem> reader = holderOf(record);
            if (!isOutputItem(reader) || !met.insert(reader.get()).second)
                continue;
            if (!chain.contains(reader.get()))
                return true;
            work.push_back(reader.get());
        }
    }
    return false;
}

kelm::GuardedPtr<SetupChannel> channelOfItem(const kelm::RCPtr<SetupItem>& item)
{
    if (!item)
        return {};
    return implOf(item.get())->boundChannel();
}

void setItemSource(SetupItem& item, SetupItem* source)
{
    if (source && referencesReach(item, *source))
        throw kelm::Exception(kelm::translate(L"Can't set a source channel that would cause a circular reference"));
    InputModifierChain(kelm::RCPtr<SetupItem>(&item), FirstInput).setSource(kelm::RCPtr<SetupItem>(source));
}

void setItemSourceChannel(SetupItem& item, const kelm::GuardedPtr<Channel>& channel)
{
    const kelm::GuardedPtr<Channel> candidate = channel ? channel->asKind(ChannelFilterFlag::NumericOutput) : nullptr;
    SetupChannel* resolved = candidate ? candidate->resolved() : nullptr;
    setItemSource(item, resolved ? resolved->item().get() : nullptr);
}

void removeChannelItem(SetupItem& item)
{
    // A CAN signal takes along the source only it uses, and that source its own: a line a
    // hostile file may make as long as it likes, so walked in a loop. Each channel's step
    // opens before its source's and closes after it, its item going last, as a nested
    // removal would.
    std::vector<kelm::SetupUndoScope> steps;
    std::vector<kelm::RCPtr<SetupItem>> line;
    std::unordered_set<const SetupItem*> met;
    for (kelm::RCPtr<SetupItem> current(&item); current && current->isAttached() && met.insert(current.get()).second;) {
        steps.push_back(kelm::SetupUndoScope::beginEdit(
            *current->setup(), kelm::translate(L"Remove channel %0").arg(current->getString(VID_NAME))));
        removeOwnSensorOf(*current);
        kelm::RCPtr<SetupItem> next;
        if (kindFlagsOf(*current).has(ChannelFilterFlag::CanSource)) {
            kelm::RCPtr<SetupItem> source = inputSourceItem(*current);
            if (source && source.get() != current.get() && !feedsAnotherChannel(*source, *current))
                next = std::move(source);
        }
        line.push_back(std::move(current));
        current = std::move(next);
    }
    while (!line.empty()) {
        line.back()->removeFromParent();
        line.pop_back();
        steps.pop_back();
    }
}

void removeChannel(const kelm::RCPtr<SetupItem>& item)
{
    if (!item)
        return;
    if (const kelm::GuardedPtr<SetupChannel> bound = channelOfItem(item)) {
        bound->remove();
        return;
    }
    SetupChannel(item, SetupChannel::Unbound).remove();
}

// ---- construction ----

SetupChannel::SetupChannel(kelm::RCPtr<SetupItem> item, int mode) : m_item(std::move(item))
{
    if (!m_item)
        throw kelm::InternalException(L"SetupChannel needs an item");
    if (mode == Bound)
        impl()->bindChannel(this);
    reload();
    m_madeAtRevision = m_reloadRevision;
    migrateCrossReferences();
    // Listening starts last: a constructor that throws leaves no listener behind, and the
    // item's binding reads null once the half-made channel is gone.
    if (mode == Bound) {
        m_bound = true;
        m_item->addListener(this);
        if (m_sensor)
            m_sensor->addListener(this);
    }
}

SetupChannel::~SetupChannel()
{
    if (m_observer)
        m_observer->channelGone(*this);
    // Its referrers keep no source that is gone.
    linkReferrers({});
    if (m_bound)
        m_item->removeListener(this);
    if (m_sensor)
        m_sensor->removeListener(this);
}

void SetupChannel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    static_cast<void>(event);
    dropKeptUnits();
    // Every write moves the store's revision on: with the store still where the constructor's
    // reload read it, the event tells of a write made before, and a reload would read the same
    // again. The observer still hears of it, for the links.
    if (m_dirty || m_madeAtRevision < 0 || !isReloadCurrent()) {
        m_madeAtRevision = -1;
        m_dirty = true;
    }
    if (m_observer)
        m_observer->channelTouched(*this);
}

void SetupChannel::setCachedName(kelm::String name)
{
    m_madeAtRevision = -1;
    const kelm::String previous = std::exchange(m_name, std::move(name));
    if (m_observer && previous != m_name)
        m_observer->channelRenamed(*this, previous);
}

void SetupChannel::sourceLinkChanged()
{
    // A reload reads nothing but the store: one made at the store's present revision (an
    // equal revision is an equal store) would read the same again. The first link of an
    // open, made right after every channel loaded, is the case that spares a reload of each
    // channel that takes an input.
    if (!m_dirty && isReloadCurrent())
        return;
    setDirty();
}

bool SetupChannel::isReloadCurrent() const
{
    const Setup* setup = model();
    return setup && m_reloadRevision >= 0 && setup->storage().revision() == m_reloadRevision;
}

void SetupChannel::setDirty()
{
    dropKeptUnits();
    if (m_dirty)
        return;
    m_dirty = true;
    if (m_observer)
        m_observer->channelDirtied(*this);
}

Setup* SetupChannel::model() const
{
    return m_item->isAttached() ? m_item->setup() : nullptr;
}

SetupItemImpl* SetupChannel::impl() const
{
    return implOf(m_item.get());
}

Setup* SetupChannel::setup() const
{
    return model();
}

void SetupChannel::reload()
{
    m_madeAtRevision = -1;
    clearCachedTexts();
    dropKeptUnits();
    // Without a hash the name is read anyway. An open reloads every channel once and most
    // never again: the first reload leaves the hash to the next, which reads the name once more.
    if (m_nameHash == 0 && !m_nameReadOnce) {
        m_nameReadOnce = true;
        setCachedName(readText(*m_item, VID_NAME));
        // A channel an import makes is reloaded again when the import ends: its hash taken
        // now spares that reload reading the name once more.
        if (const Setup* setup = model(); setup && setup->importInProgress())
            m_nameHash = m_item->valueHash(VID_NAME);
    } else if (const std::uint64_t hash = m_item->valueHash(VID_NAME); hash != m_nameHash || m_nameHash == 0) {
        m_nameHash = hash;
        rereadName();
    }
    const kelm::RCPtr<SetupItemImpl> sensorRecord = this->sensorRecord();
    // What the pass over the records read of the sensor record, at this revision.
    const std::uint16_t sensorType = sensorRecord ? m_sensorRecordType : 0;
    const bool sensorRecordPlainId = m_sensorRecordPlainId;
    // The record ids sensorRecord just read: the engine resolves input 1 only through a record
    // whose id is a 2-byte 1, which reads as 1 here too, so without one there is no input to
    // walk. Most channels take none.
    const ReferenceIds& ids = referenceRecordIds();
    const bool mayHaveInput = !m_referenceIdsKept || std::find(ids.begin(), ids.end(), FirstInput) != ids.end();
    const KindValues values = readKindValues(*m_item);
    ItemKinds kinds = kindsWithSensorType(*m_item, sensorType, values, mayHaveInput);
    m_kindFlags = kinds.flags;
    if (kinds.source)
        keepSource(std::move(*kinds.source));
    else
        dropKeptSource();
    // The part kind, as modifierTypeOfItem reads it, with reference 65's type already read. The
    // kind is read when first asked for: this one stands in while nothing was written since.
    m_partKind = PartKindUnread;
    m_reloadRevision = -1;
    if (const Setup* setup = model()) {
        m_reloadPartKind = values.partKind.value_or(sensorType == TID_COLOUR_GRADIENT ? InputModifierChain::ColourMapLevel : 0);
        m_reloadRevision = setup->storage().revision();
    }
    rebindSensor(sensorOfRecord(*m_item, sensorRecord, sensorRecordPlainId));
    m_dirty = false;
}

void SetupChannel::rereadName()
{
    // Mostly the hash is new only because the first reload took none, and the name is as it
    // was: compared in place, it is then not made again.
    ShortTextBuffer buffer;
    const std::optional<std::wstring_view> text = readShortText(*m_item, VID_NAME, buffer);
    if (!text) {
        setCachedName(readText(*m_item, VID_NAME));
        return;
    }
    if (*text == std::wstring_view(m_name.wc_str(), m_name.length()))
        return;
    setCachedName(text->empty() ? kelm::String() : kelm::String(text->data(), text->size()));
}

void SetupChannel::rebindSensor()
{
    rebindSensor(m_item->isAttached() ? sensorItemOf(*m_item) : nullptr);
}

void SetupChannel::rebindSensor(const kelm::RCPtr<SetupItem>& sensor)
{
    if (sensor == m_sensor)
        return;
    m_madeAtRevision = -1;
    if (m_sensor && m_bound)
        m_sensor->removeListener(this);
    m_sensor = sensor;
    dropKeptUnits();
    if (m_sensor && m_bound)
        m_sensor->addListener(this);
}

void SetupChannel::migrateCrossReferences()
{
    Setup* setup = model();
    if (!setup)
        return;
    SetupItemImpl& item = *impl();
    RepairScope scope(*setup);
    const auto setCross = [&scope](SetupItemImpl& holder, std::uint16_t id, SetupItem& target) {
        // A target without a name cannot be referred to by name; the plain entry still goes.
        if (!target.hasValue(VID_NAME))
            return;
        scope.beforeWrite();
        holder.setXrefReference(id, VID_NAME, target);
    };
    // The ids as read before any write below: cross references are written into the
    // TID_XREF child only, and the plain records stay as read until the loop below removes
    // them, last first. The engine resolves a reference through a record whose id is exactly
    // 2 bytes, where the ids here also take the first 2 of a longer one: so when no record
    // reads as the raw member's id, the item has no raw member reference to look up.
    const ReferenceIds ids = referenceRecordIds();
    const auto count = static_cast<std::int32_t>(ids.size());
    const bool mayHaveRaw = std::find(ids.begin(), ids.end(), RawMemberReference) != ids.end();
    if (const kelm::RCPtr<SetupItem> raw = mayHaveRaw ? item.getReference(RawMemberReference) : nullptr) {
        if (!implOf(raw.get())->hasAttribute(MainChannelReference) && !item.hasAttribute(MainChannelReference))
            setCross(*implOf(raw.get()), MainChannelReference, item);
    }
    for (std::int32_t index = count - 1; index >= 0; --index) {
        const std::uint16_t id = ids[static_cast<std::size_t>(index)];
        if (id != RawMemberReference && id != UnitsMemberReference && id != MainChannelReference)
            continue;
        const kelm::RCPtr<SetupItem> record = item.childAt(TID_REFERENCE, index);
        if (const kelm::RCPtr<SetupItem> target = item.getReference(id))
            setCross(item, id, *target);
        scope.beforeWrite();
        record->removeFromParent();
    }
}

const SetupChannel::ReferenceIds& SetupChannel::referenceRecordIds() const
{
    const Setup* setup = model();
    const std::int64_t revision = setup ? setup->storage().revision() : 0;
    if (setup && m_referenceIdsKept && m_referenceIdsRevision == revision)
        return m_referenceIds;
    m_referenceIds.clear();
    m_referenceIdsKept = setup != nullptr;
    m_referenceIdsRevision = revision;
    m_sensorRecordType = 0;
    m_sensorRecordPlainId = false;
    SetupGroupImpl* const records = setup ? impl()->findGroup(TID_REFERENCE) : nullptr;
    bool sensorMet = false;
    for (std::int32_t index = 0; records && index < records->size(); ++index) {
        const kelm::RCPtr<SetupItemImpl> record = records->implAt(index);
        const OB5_Item stored = record ? record->storageItem() : nullptr;
        if (!stored) {
            m_referenceIds.push_back(0);
            continue;
        }
        // The id and the type in one call to the engine. An id reads as the item-level read
        // takes it, from 2 bytes or more; a third byte of room tells a longer one from one of
        // exactly 2, the only kind the engine's own look-up takes. The type reads as the
        // item-level read does, from 2 bytes or more.
        std::array<std::uint8_t, sizeof(std::uint16_t) + 1> idBytes{};
        std::uint16_t type = 0;
        OB5_ValueRead reads[] = {
            {VID_RID, idBytes.data(), idBytes.size(), 0},
            {VID_REF, &type, sizeof type, 0},
        };
        OB5_getValues(stored, reads, static_cast<std::int32_t>(std::size(reads)));
        std::uint16_t id = 0;
        if (reads[0].copied >= sizeof id)
            std::memcpy(&id, idBytes.data(), sizeof id);
        m_referenceIds.push_back(id);
        if (id == SensorReference && !sensorMet) {
            sensorMet = true;
            m_sensorRecordType = reads[1].copied == sizeof type ? type : 0;
            m_sensorRecordPlainId = reads[0].copied == sizeof id;
        }
    }
    return m_referenceIds;
}

// As the item-level reads take reference 65 (sensorTypeOf): the first record whose id reads
// as 65.
kelm::RCPtr<SetupItemImpl> SetupChannel::sensorRecord() const
{
    if (!m_item->isAttached())
        return nullptr;
    // Made when missing, as the item-level look-up makes it.
    const kelm::RCPtr<SetupGroup> group = impl()->childGroup(TID_REFERENCE, true);
    if (!group)
        return nullptr;
    const ReferenceIds& ids = referenceRecordIds();
    const auto found = std::find(ids.begin(), ids.end(), SensorReference);
    return found == ids.end() ? nullptr
                              : static_cast<SetupGroupImpl&>(*group).implAt(static_cast<std::int32_t>(found - ids.begin()));
}

void SetupChannel::refresh()
{
    // Already in a refresh under way: it reaches this channel in its own order. A stored
    // cycle of references comes back here the same way.
    if (m_refreshMark != RefreshMark::Idle)
        return;
    // Every channel downstream once, each after the channels it reads in the walk: a channel
    // reached by many paths (maths channels each reading the next ones) is not walked once
    // per path, and it reloads after its sources have. Most walks are short: kept without an
    // allocation.
    using Order = boost::container::small_vector<kelm::GuardedPtr<SetupChannel>, 8>;
    Order order;
    if (m_referrers.empty()) {
        order.emplace_back(this);
    } else {
        struct Frame
        {
            SetupChannel* channel;
            std::size_t next;
        };
        boost::container::small_vector<Frame, 8> stack{{this, m_referrers.size()}};
        m_refreshMark = RefreshMark::Pending;
        // Referrers are taken last first: for a tree, the reversed finishing order is then the
        // referrers' own order, depth first.
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == 0) {
                order.emplace_back(top.channel);
                stack.pop_back();
                continue;
            }
            const kelm::GuardedPtr<Channel>& referrer = top.channel->m_referrers[--top.next];
            SetupChannel* channel = referrer ? referrer->resolved() : nullptr;
            if (channel && channel->m_refreshMark == RefreshMark::Idle) {
                channel->m_refreshMark = RefreshMark::Pending;
                stack.push_back({channel, channel->m_referrers.size()});
            }
        }
        std::reverse(order.begin(), order.end());
    }
    const struct Reset
    {
        Order& channels;
        ~Reset()
        {
            for (const kelm::GuardedPtr<SetupChannel>& channel : channels)
                if (channel)
                    channel->m_refreshMark = RefreshMark::Idle;
        }
    } reset{order};
    UnifiedChannelHooks& hooks = unifiedChannelHooks();
    for (const kelm::GuardedPtr<SetupChannel>& guarded : order) {
        SetupChannel* current = guarded.get();
        if (!current)
            continue;
        current->m_refreshMark = RefreshMark::Done;
        if (!current->m_dirty)
            continue;
        current->reload();
        if (UnifiedChannel* owner = current->m_owner.get(); owner && hooks.markDirty)
            hooks.markDirty(*owner);
        for (const kelm::GuardedPtr<Channel>& referrer : current->m_referrers) {
            // A referrer already done feeds this channel through a stored circle: it has just
            // reloaded, and marking it again would keep the circle refreshing for ever.
            SetupChannel* channel = referrer ? referrer->resolved() : nullptr;
            if (channel && channel->m_refreshMark != RefreshMark::Done)
                channel->setDirty();
        }
    }
}

// ---- links and owner ----

bool SetupChannel::refreshLinksAt(std::int64_t revision)
{
    if (revision == m_linkRevision)
        return false;
    m_linkRevision = revision;
    return refreshLinks();
}

bool SetupChannel::refreshLinks()
{
    if (isDetached())
        return false;
    const bool ownerChanged = updateOwner();
    // A full relink collected every channel's referrers in one walk.
    const ReferrerTable* table = currentReferrerTable(*m_item->setup());
    std::vector<kelm::RCPtr<SetupItem>> collected;
    const std::vector<kelm::RCPtr<SetupItem>>& referringItems =
        table ? table->referringOutputsOf(*m_item) : (collected = referringOutputsOf(*m_item));
    bool changed = referringItems.size() != m_referrers.size();
    for (std::size_t k = 0; !changed && k < referringItems.size(); ++k) {
        SetupChannel* referrer = m_referrers[k] ? m_referrers[k]->resolved() : nullptr;
        changed = !referrer || referrer->m_item != referringItems[k];
    }
    const ReferenceIds& ids = referenceRecordIds();
    const auto inputs = static_cast<std::size_t>(std::count_if(ids.begin(), ids.end(), isInputReference));
    // An input cleared or added changes the count alone: the referrers stay as they were.
    if (!changed)
        changed = m_inputLinks.size() != inputs;
    if (!changed && inputs > 0) {
        SetupChannel* first = !m_inputLinks.front() ? nullptr : m_inputLinks.front()->resolved();
        changed = first == nullptr || first->m_item != m_item;
    }
    if (!changed)
        return ownerChanged;
    std::vector<kelm::GuardedPtr<Channel>> referrers;
    referrers.reserve(referringItems.size());
    for (const kelm::RCPtr<SetupItem>& holder : referringItems) {
        if (const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(holder))
            referrers.emplace_back(channel);
    }
    linkReferrers(std::move(referrers));
    m_inputLinks.clear();
    m_inputLinks.reserve(inputs);
    for (std::size_t i = 0; i < inputs; ++i) {
        if (const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(m_item))
            m_inputLinks.emplace_back(channel);
    }
    return true;
}

// The referrers' lists of sources follow their referrers list: one entry per entry.
void SetupChannel::linkReferrers(std::vector<kelm::GuardedPtr<Channel>> referrers)
{
    // A channel that gains or loses this one as a source reads its kinds and units through it
    // anew: a source that came back (an undone removal) or went is told by no event on the
    // referrer's own item.
    // Mostly a channel gains or loses a few referrers at once: kept without an allocation.
    boost::container::small_vector<kelm::GuardedPtr<SetupChannel>, 4> fedAnew;
    {
        const auto resolvedOf = [](const kelm::GuardedPtr<Channel>& referrer) {
            return referrer ? referrer->resolved() : nullptr;
        };
        // Most lists hold a few channels, and at an open the old one is empty: a search of
        // the other list then costs less than a set made of it.
        constexpr std::size_t MaxSearched = 8;
        const bool searched = m_referrers.size() <= MaxSearched || referrers.size() <= MaxSearched;
        const auto resolvedSet = [&resolvedOf, searched](const std::vector<kelm::GuardedPtr<Channel>>& list) {
            std::unordered_set<SetupChannel*> channels;
            if (!searched) {
                for (const kelm::GuardedPtr<Channel>& referrer : list)
                    if (SetupChannel* channel = resolvedOf(referrer))
                        channels.insert(channel);
            }
            return channels;
        };
        const std::unordered_set<SetupChannel*> before = resolvedSet(m_referrers);
        const std::unordered_set<SetupChannel*> after = resolvedSet(referrers);
        const auto holds = [&resolvedOf, searched](const std::vector<kelm::GuardedPtr<Channel>>& list,
                                                   const std::unordered_set<SetupChannel*>& set, SetupChannel* channel) {
            if (!searched)
                return set.contains(channel);
            return std::any_of(list.begin(), list.end(), [&resolvedOf, channel](const kelm::GuardedPtr<Channel>& referrer) {
                return resolvedOf(referrer) == channel;
            });
        };
        // In the lists' order, so that the reloads come in the same order each time.
        const auto addMissing = [&](const std::vector<kelm::GuardedPtr<Channel>>& list,
                                    const std::vector<kelm::GuardedPtr<Channel>>& other,
                                    const std::unordered_set<SetupChannel*>& otherSet) {
            for (const kelm::GuardedPtr<Channel>& referrer : list)
                if (SetupChannel* channel = resolvedOf(referrer); channel && !holds(other, otherSet, channel))
                    fedAnew.emplace_back(channel);
        };
        addMissing(referrers, m_referrers, before);
        addMissing(m_referrers, referrers, after);
    }
    for (const kelm::GuardedPtr<Channel>& referrer : m_referrers) {
        SetupChannel* channel = referrer ? referrer->resolved() : nullptr;
        if (!channel)
            continue;
        std::vector<kelm::GuardedPtr<SetupChannel>>& sources = channel->m_linkedSources;
        const auto found = std::find_if(sources.begin(), sources.end(),
                                        [this](const kelm::GuardedPtr<SetupChannel>& source) { return source.get() == this; });
        if (found != sources.end())
            sources.erase(found);
        std::erase(sources, nullptr);
    }
    m_referrers = std::move(referrers);
    for (const kelm::GuardedPtr<Channel>& referrer : m_referrers) {
        if (SetupChannel* channel = referrer ? referrer->resolved() : nullptr)
            channel->m_linkedSources.emplace_back(this);
    }
    for (const kelm::GuardedPtr<SetupChannel>& channel : fedAnew) {
        // One a refresh has already reached feeds this channel through a stored circle and has
        // just reloaded.
        if (channel && channel.get() != this && channel->m_refreshMark != RefreshMark::Done)
            channel->sourceLinkChanged();
    }
}

std::vector<kelm::GuardedPtr<SetupChannel>> SetupChannel::currentSources() const
{
    std::vector<kelm::GuardedPtr<SetupChannel>> sources;
    if (isDetached() || !isOutputItem(m_item))
        return sources;
    for (const std::uint16_t id : impl()->referenceIds()) {
        if (!isInputReference(id))
            continue;
        if (kelm::GuardedPtr<SetupChannel> source = channelOfItem(m_item->getReference(id)))
            sources.push_back(std::move(source));
    }
    return sources;
}

void SetupChannel::setUnifiedChannel(const kelm::GuardedPtr<UnifiedChannel>& owner)
{
    if (!owner) {
        m_owner.reset();
        return;
    }
    if (!m_owner) {
        const UnifiedChannelHooks& hooks = unifiedChannelHooks();
        if (!hooks.contains || !hooks.contains(*owner, *this))
            throw kelm::InternalException(L"SetupChannel::setUnifiedChannel expected owner to contain 'this'");
    }
    setUnifiedChannelPlaced(owner);
}

void SetupChannel::setUnifiedChannelPlaced(const kelm::GuardedPtr<UnifiedChannel>& owner)
{
    if (m_owner == owner)
        return;
    if (m_owner)
        throw kelm::InternalException(L"SetupChannel::setUnifiedChannel unexpected change of ownership");
    m_owner = owner;
}

bool SetupChannel::updateOwner()
{
    const UnifiedChannelHooks& hooks = unifiedChannelHooks();
    if (UnifiedChannel* owner = m_owner.get(); owner && !(hooks.contains && hooks.contains(*owner, *this)))
        m_owner.reset();
    if (m_owner)
        return false;
    // Changed only when the answer differs: a channel that has no owner (a part channel)
    // would otherwise count as changed at every revision.
    const kelm::GuardedPtr<UnifiedChannel> found = hooks.findOwner ? hooks.findOwner(*this) : nullptr;
    const bool changed = found != m_owner;
    m_owner = found;
    return changed;
}

std::uint8_t SetupChannel::partKind() const
{
    if (m_partKind == PartKindUnread) {
        if (isReloadCurrent())
            m_partKind = m_reloadPartKind;
        else
            m_partKind = m_item->isAttached() ? modifierTypeOfItem(*m_item) : 0;
    }
    return m_partKind;
}

std::optional<std::uint8_t> SetupChannel::currentPartKind() const
{
    if (!isReloadCurrent())
        return std::nullopt;
    return m_reloadPartKind;
}

bool SetupChannel::isPartChannel() const
{
    return partKind() != 0;
}

SetupChannel* SetupChannel::owningRoot()
{
    // Most channels are no part: they are their own root, without a set made for the walk.
    if (!isPartChannel())
        return this;
    SetupChannel* current = this;
    MetAlongWalk<SetupChannel> met;
    met.insert(current);
    // A full relink asks this of every part channel: its table of referrers, collected in one
    // walk, answers without a search of the records for each step.
    const Setup* setup = model();
    const ReferrerTable* table = setup ? currentReferrerTable(*setup) : nullptr;
    while (current->isPartChannel()) {
        kelm::RCPtr<SetupItem> holder;
        if (table) {
            const std::vector<kelm::RCPtr<SetupItem>>& holders = table->referringOutputsOf(*current->m_item);
            if (!holders.empty())
                holder = holders.front();
        } else {
            for (const kelm::RCPtr<SetupItem>& record : dependentsOf(*current->m_item)) {
                if (isInputReference(referenceIdOf(*record)) && isOutputItem(holderOf(record))) {
                    holder = holderOf(record);
                    break;
                }
            }
        }
        const kelm::GuardedPtr<SetupChannel> next = channelOfItem(holder);
        if (!next || !met.insert(next.get()))
            return nullptr;
        current = next.get();
    }
    return current;
}

kelm::GuardedPtr<SetupChannel> SetupChannel::primaryChannel() const
{
    const UnifiedChannelHooks& hooks = unifiedChannelHooks();
    UnifiedChannel* owner = m_owner.get();
    return owner && hooks.asChannel ? hooks.asChannel(*owner).primaryChannel() : nullptr;
}

kelm::GuardedPtr<SetupChannel> SetupChannel::mainChannel() const
{
    const UnifiedChannelHooks& hooks = unifiedChannelHooks();
    UnifiedChannel* owner = m_owner.get();
    return owner && hooks.asChannel ? hooks.asChannel(*owner).mainChannel() : nullptr;
}

// ---- names ----

kelm::String SetupChannel::displayName() const
{
    KeptDisplayName* kept = m_keptDisplayName.get();
    if (!kept)
        kept = (m_keptDisplayName = std::make_unique<KeptDisplayName>()).get();
    else if (kept->kindFlags.word() == m_kindFlags.word() && kept->name.length() == m_name.length() && kept->name == m_name)
        return kept->displayName;
    // What is kept changes only once all of it is made, so that a failure keeps a pair that
    // belongs together.
    kelm::String made = channelDisplayName(m_name, m_kindFlags);
    kept->name = m_name;
    kept->kindFlags = m_kindFlags;
    kept->displayName = std::move(made);
    return kept->displayName;
}

void SetupChannel::setName(const kelm::String& newName)
{
    static_cast<void>(newName);
    throw kelm::InternalException(L"Unexpected call SetupChannel::setName(name)");
}

void SetupChannel::rename(const kelm::String& requested, kelm::SetupUndoScope& scope)
{
    // The cached name is the stored one: a NUL would otherwise stay in the cache only.
    const kelm::String newName = storedTextForm(requested);
    if (newName == m_name || isDetached())
        return;
    if (isOutputItem(m_item)) {
        const kelm::GuardedPtr<Channel> sourceChannel = source(FirstInput);
        const ChannelFilterFlags sourceFlags = sourceChannel ? sourceChannel->kindFlags() : ChannelFilterFlags();
        SetupChannel* rawSource = sourceChannel ? sourceChannel->resolved() : nullptr;
        if (rawSource && rawSource != this && sourceFlags.has(ChannelFilterFlag::Raw)
            && !sourceFlags.has(ChannelFilterFlag::Predefined)) {
            const bool sameBase =
                channelBaseName(m_name, m_kindFlags) == channelBaseName(rawSource->name(), sourceFlags);
            if (sameBase || rawSource->referrerItemCount() == 1)
                rawSource->rename(channelBaseName(newName, m_kindFlags) + ChannelNameSuffix::Source, scope);
        }
    }
    setCachedName(newName);
    impl()->setName(newName);
    m_nameHash = m_item->valueHash(VID_NAME);
    clearCachedTexts();
    if (hasOwnSensor())
        implOf(m_sensor.get())->setName(sensorName());
}

void SetupChannel::swapName(SetupChannel& other)
{
    if (isDetached() || other.isDetached())
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*model(), kelm::translate(L"Swap channel name"));
    const kelm::String mine = m_name;
    setCachedName(other.m_name);
    other.setCachedName(mine);
    m_item->setString(VID_NAME, m_name);
    other.m_item->setString(VID_NAME, other.m_name);
    m_nameHash = m_item->valueHash(VID_NAME);
    other.m_nameHash = other.m_item->valueHash(VID_NAME);
    clearCachedTexts();
    other.clearCachedTexts();
}

void SetupChannel::renameGaugeReferences(const SetupChannel& channel)
{
    const SetupItem* within = channel.m_item.get();
    for (const kelm::RCPtr<SetupItem>& record : dependentsOf(*m_item)) {
        const kelm::RCPtr<SetupItem> holder = holderOf(record);
        if ((holder && holder->typeId() == TID_XREF) || !record->hasValue(VID_NAME))
            continue;
        SetupItemImpl& recordImpl = *implOf(record.get());
        if (!recordImpl.findAncestor(TID_GAUGE) || recordImpl.isWithin(within))
            continue;
        record->setString(VID_NAME, channel.name());
    }
}

int SetupChannel::referrerItemCount() const
{
    return static_cast<int>(dependentsOf(*m_item).size());
}

kelm::String SetupChannel::comment() const
{
    return m_item->getString(VID_COMMENT);
}

kelm::String SetupChannel::sourceName() const
{
    if (isRaw())
        return m_name;
    const kelm::RCPtr<SetupItem> target = m_item->getReference(FirstInput);
    return target ? target->getString(VID_NAME) : kelm::String();
}

kelm::String SetupChannel::sourceDisplayName() const
{
    if (isRaw())
        return displayName();
    if (const kelm::GuardedPtr<Channel> sourceChannel = source(FirstInput))
        return sourceChannel->displayName();
    // The setup's display text of a channel name belongs to the channel models; a name that
    // no live channel carries is shown as stored.
    return sourceName();
}

// ---- sources ----

kelm::GuardedPtr<Channel> SetupChannel::asKind(ChannelFilterFlags filter)
{
    if (channelFilterRejects(filter, m_kindFlags))
        return {};
    return kelm::GuardedPtr<Channel>(this);
}

bool SetupChannel::hasRawCanSource() const
{
    const kelm::GuardedPtr<Channel> sourceChannel = source(FirstInput);
    return sourceChannel && sourceChannel->kindFlags().has(ChannelFilterFlag::Raw)
           && sourceChannel->kindFlags().has(ChannelFilterFlag::CanSource);
}

kelm::GuardedPtr<Channel> SetupChannel::source(std::uint16_t input) const
{
    if (!isInputReference(input) || isDetached())
        return {};
    if (input != FirstInput)
        return InputModifierChain(m_item, input).sourceReference();
    return channelOfItem(inputRoute().source);
}

const InputModifierChain::Route& SetupChannel::inputRoute() const
{
    if (const InputModifierChain::Route* kept = keptSource())
        return *kept;
    // Held even where it cannot be kept (a detached item): the revision then marks it unkept.
    const Setup* setup = model();
    m_keptSource = InputModifierChain(m_item, FirstInput).route();
    m_keptSourceRevision = setup ? setup->storage().revision() : -1;
    return m_keptSource;
}

// The walk to input 1's source reads the item and every modifier on the way, which may change
// without an event reaching this channel: what it found holds only while the store stays at
// the revision it was read at (undo and redo give a revision back with its state).
const InputModifierChain::Route* SetupChannel::keptSource() const
{
    const Setup* setup = model();
    if (!setup || m_keptSourceRevision < 0 || setup->storage().revision() != m_keptSourceRevision)
        return nullptr;
    return &m_keptSource;
}

void SetupChannel::keepSource(InputModifierChain::Route route) const
{
    const Setup* setup = model();
    if (!setup) {
        dropKeptSource();
        return;
    }
    m_keptSource = std::move(route);
    m_keptSourceRevision = setup->storage().revision();
}

void SetupChannel::dropKeptSource() const noexcept
{
    m_keptSource = {};
    m_keptSourceRevision = -1;
}

void SetupChannel::setSource(std::uint16_t input, const kelm::GuardedPtr<Channel>& sourceChannel)
{
    if (!isInputReference(input) || isDetached())
        return;
    kelm::GuardedPtr<Channel> candidate;
    if (sourceChannel) {
        candidate = sourceChannel->asKind(ChannelFilterFlag::NumericOutput);
        if (!candidate)
            candidate = sourceChannel->asKind(ChannelFilterFlag::Raw);
    }
    SetupChannel* resolved = candidate ? candidate->resolved() : nullptr;
    SetupItem* candidateItem = resolved ? resolved->m_item.get() : nullptr;
    InputModifierChain chain(m_item, input);
    if (candidateItem == chain.sourceItem().get())
        return;
    if (candidateItem && wouldCreateCircle(*candidateItem))
        throw kelm::Exception(kelm::translate(L"Can't set a source channel that would cause a circular reference"));
    chain.setSource(kelm::RCPtr<SetupItem>(candidateItem));
}

bool SetupChannel::wouldCreateCircle(SetupItem& candidate) const
{
    return referencesReach(*m_item, candidate);
}

kelm::GuardedPtr<Channel> SetupChannel::rootChannel()
{
    if (isDetached())
        return {};
    const kelm::RCPtr<SetupItem> root = rootSourceItem();
    if (root == m_item)
        return kelm::GuardedPtr<Channel>(this);
    // A stored cycle of inputs has no root: channelOfItem answers null for it.
    return channelOfItem(root);
}

void SetupChannel::setAsReference(std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& item)
{
    if (item && !isDetached())
        item->setReference(referenceId, VID_NAME, *m_item);
}

kelm::RCPtr<SetupItem> SetupChannel::getReference(std::uint16_t referenceId) const
{
    return m_item->getReference(referenceId);
}

kelm::GuardedPtr<Channel> SetupChannel::channelForItem(const kelm::RCPtr<SetupItem>& item)
{
    return item && item == m_item ? kelm::GuardedPtr<Channel>(this) : nullptr;
}

bool SetupChannel::hasPartChannel(const SetupItem& item) const
{
    if (isDetached())
        return false;
    for (const std::uint16_t input : impl()->referenceIds()) {
        kelm::RCPtr<SetupItem> current = m_item->getReference(input);
        MetAlongWalk<SetupItem> met;
        while (current && met.insert(current.get())) {
            if (current.get() == &item)
                return true;
            if (!isModifierItem(*current))
                break;
            current = current->getReference(FirstInput);
        }
    }
    return false;
}

// ---- removal ----

void SetupChannel::remove()
{
    // The same line as removeChannelItem walks, through the channel objects.
    std::vector<kelm::SetupUndoScope> steps;
    std::vector<kelm::GuardedPtr<SetupChannel>> line;
    std::unordered_set<const SetupChannel*> met;
    for (SetupChannel* current = this; current && !current->isDetached() && met.insert(current).second;) {
        steps.push_back(kelm::SetupUndoScope::beginEdit(
            *current->model(), kelm::translate(L"Remove channel %0").arg(current->m_name)));
        if (current->hasOwnSensor())
            current->removeOwnSensor();
        SetupChannel* next = nullptr;
        if (current->m_kindFlags.has(ChannelFilterFlag::CanSource)) {
            const kelm::GuardedPtr<Channel> sourceChannel = current->source(FirstInput);
            SetupChannel* rawSource = sourceChannel ? sourceChannel->resolved() : nullptr;
            if (rawSource && rawSource != current && !rawSource->isDetached() &&
                !feedsAnotherChannel(*rawSource->m_item, *current->m_item))
                next = rawSource;
        }
        line.emplace_back(current);
        current = next;
    }
    while (!line.empty()) {
        if (line.back())
            line.back()->m_item->removeFromParent();
        line.pop_back();
        steps.pop_back();
    }
}

// ---- port, logging and questions ----

int SetupChannel::canPort() const
{
    if (isDetached())
        return -1;
    const kelm::RCPtr<SetupItem> root = rootSourceItem();
    if (!root || !isCanSourceItem(*root))
        return -1;
    std::uint8_t port = 0;
    if (root->getValueTP(VID_CAN_PORT, port))
        return port;
    return model()->equipmentIndex(*root);
}

bool SetupChannel::canBeLogged()
{
    if (isRaw())
        return false;
    const kelm::GuardedPtr<Channel> root = rootChannel();
    SetupChannel* resolvedRoot = root ? root->resolved() : nullptr;
    return resolvedRoot && isLoggableSource(resolvedRoot->m_item.get());
}

bool SetupChannel::isTimeChannel() const
{
    if (m_kindFlags.has(ChannelFilterFlag::Timer))
        return true;
    switch (sensorType()) {
    case TID_TIME_OF_DAY:
    case TID_ETA_SSR:
        return true;
    case TID_FREEZE: {
        // A freeze of a freeze of itself must end.
        std::unordered_set<const SetupChannel*> met{this};
        kelm::GuardedPtr<Channel> next = source(FirstInput);
        while (SetupChannel* channel = next ? next->resolved() : nullptr) {
            if (!met.insert(channel).second)
                return false;
            if (channel->sensorType() != TID_FREEZE)
                return channel->isTimeChannel();
            next = channel->source(FirstInput);
        }
        return false;
    }
    case TID_LAP_TIME_SSR: {
        const std::uint8_t lapTimeType = m_item->getValueOr<std::uint8_t>(VID_LT_TYPE, 0);
        if (lapTimeType == LapTimeTypeCount || lapTimeType == LapTimeTypeCountdown)
            return false;
        return m_item->getValueOr<std::uint8_t>(VID_BOOL, 1) != 0;
    }
    default:
        return false;
    }
}

bool SetupChannel::isLapTimeChannel() const
{
    return sensorType() == TID_LAP_TIME_SSR;
}

bool SetupChannel::hasTextSensor() const
{
    return findSensorKind(sensorType()).outputType == SensorOutputType::Text;
}

bool SetupChannel::isUsedOnScreen() const
{
    for (const kelm::RCPtr<SetupItem>& record : dependentsOf(*m_item)) {
        const kelm::RCPtr<SetupItemImpl> gauge = implOf(record.get())->findAncestor(TID_GAUGE);
        const kelm::RCPtr<SetupItem> page = gauge ? gauge->parentItem() : nullptr;
        if (!page || page->typeId() != TID_SCREEN_PAGES)
            continue;
        std::uint16_t number = 0;
        if (page->getValueTP(VID_IDNUM, number) && number != 0)
            return true;
    }
    return false;
}

// ---- accessors ----

std::uint16_t SetupChannel::sensorType() const
{
    return sensorTypeOf(*m_item);
}

kelm::RCPtr<SetupItem> SetupChannel::sensorReferenceEntry() const
{
    return m_item->isAttached() ? impl()->findAttribute(SensorReference) : nullptr;
}

kelm::RCPtr<SetupItem> SetupChannel::xrefReference(std::uint16_t referenceId) const
{
    return m_item->isAttached() ? impl()->childReference(referenceId) : nullptr;
}

void SetupChannel::setXrefReference(std::uint16_t referenceId, SetupItem& target)
{
    impl()->setXrefReference(referenceId, target);
}

void SetupChannel::clearXrefReference(std::uint16_t referenceId)
{
    impl()->clearXrefReference(referenceId);
}

void SetupChannel::setItemReferenceTo(std::uint16_t referenceId, const SetupChannel& channel)
{
    if (!isDetached() && !channel.isDetached())
        m_item->setReference(referenceId, VID_NAME, *channel.m_item);
}

bool SetupChannel::isDetached() const
{
    return !m_item->isAttached();
}

bool SetupChannel::isRawCanSource() const
{
    return m_kindFlags.has(ChannelFilterFlag::Raw) && m_kindFlags.has(ChannelFilterFlag::CanSource);
}

bool SetupChannel::isGpsSourceItem() const
{
    return m_item->typeId() == TID_UBLOX_GPS_SOURCE;
}

bool SetupChannel::isA2dItem() const
{
    return m_item->typeId() == TID_A2D;
}

std::uint16_t SetupChannel::idNumber() const
{
    return numberOr<std::uint16_t>(*m_item, VID_IDNUM, NoIdNumber);
}

std::uint16_t SetupChannel::itemTypeId() const
{
    return m_item->typeId();
}

bool SetupChannel::hasNoUnits() const
{
    return m_kindFlags.has(ChannelFilterFlag::TextOutput) || m_kindFlags.has(ChannelFilterFlag::Timer);
}

kelm::GuardedPtr<SetupChannel> SetupChannel::onChangeCompanion() const
{
    return channelOfItem(xrefReference(OnChangeRevertReference));
}

// The item side of the binding, here where a channel's own item can be asked for.
void SetupItemImpl::bindChannel(SetupChannel* channel)
{
    if (channel && channel->item().get() != this)
        throw kelm::InternalException(L"Unexpected SetupItem <=> SetupChannel association");
    if (m_channel && m_channel.get() != channel)
        throw kelm::InternalException(L"Unexpected SetupItem <=> SetupChannel change of association");
    m_channel = channel;
}
