// SetupChannel: the Channel over one setup item, either a TID_OUTPUT item under the setup's
// channels item (an output channel) or an input-source item (a raw channel). The master
// channel model binds one to every channel item and owns it; other code makes a short-lived
// unbound one on an item to run one channel operation. The channel caches its name, kind
// flags and sensor item; node events only mark it dirty, and refresh reloads.
//
// A channel's sensor is the target of its item's reference 65: its own sensor item, one
// shared with other channels, or a copy of a sensor-library entry kept in a TID_SENSOR_LIBRARY
// child. Leaving a sensor type remembers the sensor in the item's reference templates, so
// that returning to the type brings it back. Every user change runs as one named undo step.
//
// Stored references can form a cycle in a damaged or hostile file: every walk along them
// remembers the items it met and stops at the first one met again.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_inputmodifierchain.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_variant.h"

#include <obsidia5/obsidia5.h>

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ChannelScaling;
class Setup;
class UnitConversionMemo;

namespace kelm::units {
class UnitID;
}

// The cross references that tie the members of one unified channel together: from the main
// member to its raw, units and on-change-revert members, and from a member back to the main.
inline constexpr std::uint16_t RawMemberReference = 98;
inline constexpr std::uint16_t UnitsMemberReference = 99;
inline constexpr std::uint16_t MainChannelReference = 100;
inline constexpr std::uint16_t OnChangeRevertReference = 101;

// (minimum, maximum) of a channel's values; both empty when unknown.
using ChannelValueRange = std::pair<kelm::Variant, kelm::Variant>;

// What setup channels ask of the unified channels that own them. The unified channels and
// their model live elsewhere and install these when they are built; until then (and in any
// setup without them) no setup channel has an owner.
struct UnifiedChannelHooks
{
    // Whether the owner holds the channel as a member.
    std::function<bool(UnifiedChannel& owner, const SetupChannel& member)> contains;
    // The setup's unified channel model's owner for the channel; null when none.
    std::function<kelm::GuardedPtr<UnifiedChannel>(SetupChannel& member)> findOwner;
    // The owner as a Channel.
    std::function<Channel&(UnifiedChannel& owner)> asChannel;
    // Its caches are stale.
    std::function<void(UnifiedChannel& owner)> markDirty;
    // Creates the on-change-revert member when the main member's sensor is now TID_ON_CHANGE.
    std::function<void(UnifiedChannel& owner)> addOnChangeRevertChannel;
    // The member wrote its output type after a sensor edit: when it is the owner's main member,
    // the raw member follows a turn to text or back in the same step.
    std::function<void(UnifiedChannel& owner, const SetupChannel& member)> outputTypeWritten;
};

UnifiedChannelHooks& unifiedChannelHooks();

// What the list that owns the bound channels hears from them, so that at each revision it
// brings up to date only the channels that changed rather than every one.
class SetupChannelObserver
{
public:
    virtual ~SetupChannelObserver() = default;
    // A node event reached the channel: about its item, a node below it, or its sensor.
    virtual void channelTouched(SetupChannel& channel) = 0;
    // The caches went stale without an event of the channel's own: a source reloaded.
    virtual void channelDirtied(SetupChannel& channel) = 0;
    // A reload read a name other than the one the channel had.
    virtual void channelRenamed(SetupChannel& channel, const kelm::String& previous) = 0;
    // The channel is being destroyed; its links still stand.
    virtual void channelGone(SetupChannel& channel) = 0;
};

class SetupChannel final : public Channel, public SetupNodeListener
{
public:
    // Unbound channels: the item neither names nor tells the channel.
    static constexpr int Unbound = 0;
    // Bound channels: the item names the channel as its channel and tells it of every event.
    static constexpr int Bound = 1;

    // The part kind not read yet.
    static constexpr std::uint8_t PartKindUnread = 0x81;
    // The part kind of a units conversion part.
    static constexpr std::uint8_t UnitsConversionPart = 156;

    // Reloads, then moves the cross references older setups keep as plain references onto
    // the TID_XREF child. Binding throws kelm::InternalException when the item is already
    // bound to another live channel.
    SetupChannel(kelm::RCPtr<SetupItem> item, int mode);
    ~SetupChannel() override;

    // SetupNodeListener: whatever happened, the caches are stale.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    // ---- Channel ----
    Setup* setup() const override;
    SetupChannel* resolved() override { return this; }
    const kelm::String& name() const override { return m_name; }
    kelm::String displayName() const override;
    void rename(const kelm::String& newName, kelm::SetupUndoScope& scope) override;
    // What rename(name) writes, for a new channel item that no channel object reads yet and
    // the raw source item on its input 1 (null for none): the source's name, the item's and
    // its own sensor's, each with the records that name it. Only for a stored form that is
    // its own base name under every kind, and a source whose base is the item's.
    static void renameUnlisted(SetupItem& item, SetupItem* rawSource, const kelm::String& name);
    // Always kelm::InternalException: a setup channel is renamed through its unified channel.
    void setName(const kelm::String& newName) override;
    void setSource(std::uint16_t input, const kelm::GuardedPtr<Channel>& source) override;
    void setAsReference(std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& item) override;
    void refresh() override;
    ChannelFilterFlags kindFlags() const override { return m_kindFlags; }
    kelm::String sourceName() const override;
    kelm::String sourceDisplayName() const override;
    kelm::GuardedPtr<Channel> asKind(ChannelFilterFlags filter) override;
    kelm::GuardedPtr<SetupChannel> primaryChannel() const override;
    kelm::GuardedPtr<SetupChannel> mainChannel() const override;
    kelm::GuardedPtr<UnifiedChannel> unifiedChannel() const override { return m_owner; }
    bool isFromLibrary() const override;
    bool isFunctionSensor() const override;
    bool isScalarSensor() const override;
    bool isSensorShared() const override;
    bool hasRawCanSource() const override;
    kelm::RCPtr<SetupItem> sensorItem() const override { return m_sensor; }
    kelm::RCPtr<SetupItem> setSensorType(std::uint16_t sensorTypeId) override;
    kelm::RCPtr<SetupItem> getReference(std::uint16_t referenceId) const override;
    void setLibrarySensor(OB5_Item entry) override;
    void setSharedSensor(const kelm::GuardedPtr<Channel>& other) override;
    EditorRange editorRange() const override;
    void setEditorRange(EditorRange range) override;
    kelm::GuardedPtr<Channel> source(std::uint16_t input) const override;
    // What a walk of input 1's chain finds, kept for the store's revision it was read at. The
    // next call may walk again in its place once the store has moved on.
    const InputModifierChain::Route& inputRoute() const;
    kelm::GuardedPtr<Channel> rootChannel() override;
    std::shared_ptr<kelm::units::UnitSystem> unitSystem() const override;
    const kelm::units::UnitID& inputUnits() const override;
    void setInputUnits(const kelm::units::UnitID& units) override;
    const kelm::units::UnitID& units() const override;
    void setUnits(const kelm::units::UnitID& units) override;
    const kelm::units::UnitID& effectiveUnits() const override;
    void setUnitsIfAllowed(const kelm::units::UnitID& units) override;
    int unitsMode() const override;
    void setUnitsMode(int mode) override;
    void pasteSensor(OB5_Item storageItem) override;
    kelm::GuardedPtr<Channel> channelForItem(const kelm::RCPtr<SetupItem>& item) override;
    int canPort() const override;
    // One undo step "Remove channel %0"; nothing once the item is detached.
    void remove() override;
    bool canBeLogged() override;

    // ---- items, links and owner ----
    const kelm::RCPtr<SetupItem>& item() const { return m_item; }
    // Throws kelm::InternalException when another live owner holds the channel, or when the
    // owner does not hold it; null clears the link.
    void setUnifiedChannel(const kelm::GuardedPtr<UnifiedChannel>& owner);
    // setUnifiedChannel for an owner that has just placed the channel among its members, which
    // asking the owner would only confirm: every member of an open passes here.
    void setUnifiedChannelPlaced(const kelm::GuardedPtr<UnifiedChannel>& owner);
    bool isPartChannel() const;
    std::uint8_t partKind() const;
    // The part kind as modifierTypeOfItem reads it now, when the last reload read it at the
    // store's present revision; nothing otherwise.
    std::optional<std::uint8_t> currentPartKind() const;
    // The channel whose unified channel owns this one: itself, or for a part channel the
    // channel whose input chain holds it; null when none is found.
    SetupChannel* owningRoot();
    // Brings the owner and the lists of referrers and input links up to date; true when
    // either changed. False once the item is detached.
    bool refreshLinks();
    // refreshLinks once per setup revision.
    bool refreshLinksAt(std::int64_t revision);
    const std::vector<kelm::GuardedPtr<Channel>>& referrers() const { return m_referrers; }
    // One entry per input reference of the item as the links last stood: empty for a channel
    // that takes its value from no other channel.
    const std::vector<kelm::GuardedPtr<Channel>>& inputLinks() const { return m_inputLinks; }
    // The channels whose referrers, as the links last stood, hold this one: its sources.
    // Entries of channels gone read null.
    const std::vector<kelm::GuardedPtr<SetupChannel>>& linkedSources() const { return m_linkedSources; }
    // The bound channels the item's input references lead to now, whether or not the links
    // have followed yet; none for an item that is no output.
    std::vector<kelm::GuardedPtr<SetupChannel>> currentSources() const;
    bool isDirty() const { return m_dirty; }
    void markDirty() { setDirty(); }
    // Told of touches, renames and the end of this channel; null for none.
    void setObserver(SetupChannelObserver* observer) { m_observer = observer; }
    // The key the list that holds the channel gave its row, kept here so that finding the row
    // asks no table; 0 until keyed. Left behind when the row goes: the list checks a key
    // against its rows before it trusts it.
    std::uint64_t rowKey() const { return m_rowKey; }
    void setRowKey(std::uint64_t key) { m_rowKey = key; }

    // ---- names ----
    // One undo step "Swap channel name": the two channels exchange their names.
    void swapName(SetupChannel& other);
    // Gauge references to this channel's item take the other channel's name, so that they
    // resolve to it.
    void renameGaugeReferences(const SetupChannel& channel);
    // References anywhere in the setup that point at the channel item.
    int referrerItemCount() const;
    kelm::String comment() const;

    // ---- questions ----
    bool isTimeChannel() const;
    bool isLapTimeChannel() const;
    bool hasTextSensor() const;
    // The item lies in one of the channel's input chains.
    bool hasPartChannel(const SetupItem& item) const;
    bool isUsedOnScreen() const;

    // ---- accessors ----
    std::uint16_t sensorType() const;
    kelm::RCPtr<SetupItem> sensorReferenceEntry() const;
    // The remembered reference-65 entry of the reference template for the type id; null
    // when none.
    kelm::RCPtr<SetupItem> templateReferenceEntry(std::uint16_t sensorTypeId) const;
    kelm::RCPtr<SetupItem> xrefReference(std::uint16_t referenceId) const;
    void setXrefReference(std::uint16_t referenceId, SetupItem& target);
    void clearXrefReference(std::uint16_t referenceId);
    void setItemReferenceTo(std::uint16_t referenceId, const SetupChannel& channel);
    // The candidate item depends on this channel's item: making it a source would close a
    // circle.
    bool wouldCreateCircle(SetupItem& candidate) const;
    bool isDetached() const;
    bool isRaw() const { return m_kindFlags.has(ChannelFilterFlag::Raw); }
    bool isRawCanSource() const;
    bool isAlarm() const { return m_kindFlags.has(ChannelFilterFlag::Alarm); }
    bool isErrorString() const { return m_kindFlags.has(ChannelFilterFlag::ErrorString); }
    bool isOnChange() const { return m_kindFlags.has(ChannelFilterFlag::OnChange); }
    bool isGpsSourceItem() const;
    bool isA2dItem() const;
    // VID_IDNUM, 0xFFFF when absent.
    std::uint16_t idNumber() const;
    std::uint16_t itemTypeId() const;
    bool hasNoUnits() const;
    // The channel of the item that cross reference 101 points at; null when none.
    kelm::GuardedPtr<SetupChannel> onChangeCompanion() const;
    // The simulator's input value of the channel.
    const kelm::Variant& simulatedInputValue() const { return m_simulatedInputValue; }
    void setSimulatedInputValue(const kelm::Variant& value) { m_simulatedInputValue = value; }

    // ---- simulated values (setup_setupchannelvalues.cpp) ----
    // The simulator's channel view and the logic setup check compute values here; nothing of
    // it is stored in the setup. Values follow input 1 from channel to channel down to the
    // input the user set. Stored references that run in a circle end where a channel meets
    // itself again: the circle counts as no source there. A line is walked in a loop, however
    // long; the conditions of logic and notification channels, which nest, count as no source
    // beyond 256 levels. Text that does not convert raises kelm::BadStringConversion.
    //
    // Logic channels evaluate their conditions, notification channels give the text of their
    // first true message, every other channel its input 1 through its sensor.
    kelm::Variant currentValue();
    // The current value of the input's live source channel, else the simulated input value.
    kelm::Variant inputValue(std::uint16_t input);
    // Makes the channel show the value by storing it, converted back through each sensor on
    // the way, at the input that feeds it. A mask (0 for none) limits the bits written; each
    // sensor's bit mask narrows it. Logic channels follow their conditions and ignore it. A
    // value that does not convert leaves the stored value as it was.
    void setCurrentValue(const kelm::Variant& value, std::uint64_t mask = 0);
    ChannelValueRange valueRange();
    // The number of distinct values; 0 when they cannot be counted.
    std::uint64_t valueCount();
    kelm::String valueText(const kelm::Variant& value);
    // Whether valueRange can be trusted.
    bool hasKnownRange();
    // The sensor's scaling, read again once the setup's revision has moved on.
    const ChannelScaling& scaling();
    // A raw input value as the channel's engineering value: the sensor's bit mask, then its
    // scaling.
    kelm::Variant scaledValue(const kelm::Variant& value);
    // The value in the kind this input channel's item stores.
    kelm::Variant inputStorageValue(const kelm::Variant& value) const;
    bool hasMultiplexor() const;
    // The CAN database data type of the channel's item; none when it has none.
    std::optional<std::uint8_t> dbcDataType() const;
    bool isTextOutput() const { return m_kindFlags.has(ChannelFilterFlag::TextOutput); }
    bool isTimer() const { return m_kindFlags.has(ChannelFilterFlag::Timer); }
    // The item at the end of input 1's references from the channel's item; null for a circle.
    // Kept while the store stays at the revision it was read at.
    kelm::RCPtr<SetupItem> rootSourceItem() const;

    // ---- sensors and units ----
    // A sensor item that is neither shared nor from the library.
    bool hasOwnSensor() const;
    bool sensorIsCalculated() const;
    // The channel's sensor, made private first when it is shared.
    kelm::RCPtr<SetupItem> ownSensorItem();
    // Removes the channel's own sensor item; no undo step of its own.
    void removeOwnSensor();
    // The setup's unique name for a sensor item of the channel's sensor type.
    kelm::String sensorName() const;
    // One undo step "Set shared sensor on channel %0": the sensor becomes this channel's.
    void setSharedSensorItem(const kelm::RCPtr<SetupItem>& sensor);
    // The sensor converts from into to; false when it already does. The conversion comes from
    // the memo when one is given over the setup's own unit system.
    bool setScalingForUnits(const kelm::units::UnitID& from, const kelm::units::UnitID& to,
                            UnitConversionMemo* memo = nullptr);
    const kelm::units::UnitID& unitsOverride() const;
    void setUnitsOverride(const kelm::units::UnitID& units);
    const kelm::units::UnitID& sourceEffectiveUnits() const;
    // sourceEffectiveUnits without asking a unified channel: null when the source belongs to
    // one, which owner then names (its effective units are the answer), so that a line of
    // unified channels is walked in a loop rather than one call per channel.
    const kelm::units::UnitID* sourceOwnEffectiveUnits(kelm::GuardedPtr<UnifiedChannel>& owner) const;
    // The value leaves the channel in the units it entered with.
    bool canPassThroughUnits() const;

private:
    void reload();
    void setDirty();
    // This channel gained or lost a source in the links: dirty unless its last reload already
    // read the store as it stands.
    void sourceLinkChanged();
    // The last reload was made at the store's present revision.
    bool isReloadCurrent() const;
    // Every change of m_name goes through here: the observer indexes the names.
    void setCachedName(kelm::String name);
    // The stored name read again, the cached one replaced only when it differs.
    void rereadName();
    void linkReferrers(std::vector<kelm::GuardedPtr<Channel>> referrers);
    void rebindSensor();
    void rebindSensor(const kelm::RCPtr<SetupItem>& sensor);
    // setCurrentValue with the mask carried apart from its value: a mask narrowed to 0 on the
    // way down still writes no bit, while no mask at all writes the whole value.
    void storeCurrentValue(const kelm::Variant& value, std::optional<std::uint64_t> mask);
    void migrateCrossReferences();
    // The ids of the item's reference records in record order, each as the item-level reads
    // take it (0 for a record whose id does not read), kept for the store's revision they were
    // read at: an open reads them while reloading, migrating and linking every channel, mostly
    // with nothing written in between. Empty for a detached item.
    using ReferenceIds = boost::container::small_vector<std::uint16_t, 8>;
    const ReferenceIds& referenceRecordIds() const;
    // The first record whose id reads as the sensor reference (what findAttribute answers).
    kelm::RCPtr<SetupItemImpl> sensorRecord() const;
    bool updateOwner();
    Setup* model() const;
    SetupItemImpl* impl() const;
    const kelm::units::UnitID& noUnits() const;
    // The units read once per reload: kept while node events or the store's revision show
    // that nothing was written since; every node event drops them.
    bool mayKeepUnits() const;
    void dropKeptUnits() const noexcept;
    const kelm::units::UnitID& ownUnits() const;
    // What input 1's chain led to, kept for the store's revision it was read at; null when
    // none is kept or the revision has moved on.
    const InputModifierChain::Route* keptSource() const;
    void keepSource(InputModifierChain::Route route) const;
    void dropKeptSource() const noexcept;

    // The sensor steps of setSensorType.
    void dropInputPartChannels();
    void saveSensorTemplate();
    void dropOnChangeCompanion();
    bool restoreSensorTemplate(std::uint16_t sensorTypeId, const kelm::RCPtr<SetupItem>& cachedSensor);
    void createSensor(std::uint16_t sensorTypeId);
    void makeLibrarySensor();
    void attachLibrarySensor(SetupItem& sensor);
    void writeOutputTypeAndReload(std::uint16_t sensorTypeId);

    std::uint64_t m_nameHash = 0;
    // Set by the first reload, which reads the name without taking its hash.
    bool m_nameReadOnce = false;
    kelm::String m_name;
    kelm::RCPtr<SetupItem> m_item;
    kelm::RCPtr<SetupItem> m_sensor;
    ChannelFilterFlags m_kindFlags;
    kelm::Variant m_simulatedInputValue;
    std::unique_ptr<ChannelScaling> m_scaling;
    bool m_bound = false;
    bool m_dirty = true;
    // Where the refresh under way stands with this channel: reached by its walk, or reloaded
    // (when dirty) and so no longer marked again by its sources.
    enum class RefreshMark : std::uint8_t
    {
        Idle,
        Pending,
        Done
    };
    RefreshMark m_refreshMark = RefreshMark::Idle;
    std::int64_t m_linkRevision = 0;
    std::vector<kelm::GuardedPtr<Channel>> m_referrers;
    std::vector<kelm::GuardedPtr<Channel>> m_inputLinks;
    std::vector<kelm::GuardedPtr<SetupChannel>> m_linkedSources;
    SetupChannelObserver* m_observer = nullptr;
    std::uint64_t m_rowKey = 0;
    kelm::GuardedPtr<UnifiedChannel> m_owner;
    // The last display name made, with the name and kind flags it was made of: reloads keep
    // both as they were far more often than not, and the suffixes are then not cut again.
    // Made on first use: most channels are never asked.
    struct KeptDisplayName
    {
        kelm::String name;
        ChannelFilterFlags kindFlags;
        kelm::String displayName;
    };
    mutable std::unique_ptr<KeptDisplayName> m_keptDisplayName;
    mutable std::uint8_t m_partKind = PartKindUnread;
    // The part kind the last reload read, and the store's revision it holds for; -1 for none.
    std::uint8_t m_reloadPartKind = 0;
    std::int64_t m_reloadRevision = -1;
    // The revision the constructor's reload read, while the caches hold what it read: a
    // channel made while its item's queued events are being delivered then meets events of
    // writes it has read already. -1 once anything else set a cache or once it reloaded again.
    std::int64_t m_madeAtRevision = -1;
    // Entries of the setup's units table (which never drops one); null until read.
    mutable const kelm::units::UnitID* m_keptUnits = nullptr;
    mutable const kelm::units::UnitID* m_keptInputUnits = nullptr;
    // The store's revision at which the kept units were last known to hold.
    mutable std::int64_t m_keptRevision = -1;
    mutable InputModifierChain::Route m_keptSource;
    mutable std::int64_t m_keptSourceRevision = -1;
    // rootSourceItem as read at the revision beside it; -1 for none read.
    mutable kelm::RCPtr<SetupItem> m_keptRoot;
    mutable std::int64_t m_keptRootRevision = -1;
    mutable ReferenceIds m_referenceIds;
    mutable std::int64_t m_referenceIdsRevision = 0;
    mutable bool m_referenceIdsKept = false;
    // Of the first record whose id reads as the sensor reference, read with the ids: its type
    // (0 when it does not read) and whether its id has exactly 2 bytes.
    mutable std::uint16_t m_sensorRecordType = 0;
    mutable bool m_sensorRecordPlainId = false;
};

// ---- item-level forms, for code with no channel object at hand ----

ChannelFilterFlags kindFlagsOf(SetupItem& item);
bool isAutoItem(SetupItem& item);
void setAuto(SetupItem& item);
void setHidden(SetupItem& item);
// The type id reference 65 records; 0 without one. The sensor is not opened.
std::uint16_t sensorTypeOf(SetupItem& item);
kelm::RCPtr<SetupItem> sensorItemOf(SetupItem& item);
// Whether the process-wide filter kind list (ChannelFilter::sharedTypeModel) holds a kind for
// the type id; false while it is empty.
bool isFilterType(std::uint16_t sensorTypeId);
bool isInputReference(std::uint16_t referenceId);
bool isInputSourceType(std::uint16_t typeId);
// TID_VIVUR_CAN_SOURCE, or an item holding a CAN identifier value.
bool isCanSourceItem(SetupItem& item);
// The sensor types whose sensor computes rather than converts: never copied to be made
// private, input units kept on the channel item.
bool isCalculatedSensorType(std::uint16_t sensorTypeId);
bool isCalculatedItem(SetupItem& item);
// Input references 1 to 64 of TID_OUTPUT items that point at the item.
int referringChannelCount(SetupItem& item);
// Whether a channel other than the one removed takes its input from the source, straight or
// through modifiers: the modifiers of the removed channel's own chain may be shared with
// another channel's chain, and then that channel is still fed by the source.
bool feedsAnotherChannel(SetupItem& source, SetupItem& removed);
// The source item / channel at the far end of input 1, past the part channels.
kelm::RCPtr<SetupItem> inputSourceItem(SetupItem& item);
kelm::GuardedPtr<Channel> inputSource(SetupItem& item);
// The item at the end of input 1's references followed from item (item itself without one);
// null when they run in a cycle.
kelm::RCPtr<SetupItem> rootSourceItem(SetupItem& item);
// The raw range of an input source item: analogue inputs, GPS fields, ViVuR CAN sources, and
// any other item by its CAN signal layout (both empty without one).
ChannelValueRange sourceItemRange(SetupItem& item);
// Input 1 of the item takes the source item (null disconnects); kelm::Exception for a circle.
void setItemSource(SetupItem& item, SetupItem* source);
void setItemSourceChannel(SetupItem& item, const kelm::GuardedPtr<Channel>& channel);
// Removes the channel item as remove does, without a channel object.
void removeChannelItem(SetupItem& item);
// The bound channel's remove, else that of an unbound channel made for it.
void removeChannel(const kelm::RCPtr<SetupItem>& item);
// The channel the item is bound to; null for a null item or none.
kelm::GuardedPtr<SetupChannel> channelOfItem(const kelm::RCPtr<SetupItem>& item);
std::uint16_t outputTypeOf(SetupItem& item);

// Sensor forms on an item.
// The sensor of the channel item, duplicated first when shared (step "Unshare sensor").
kelm::RCPtr<SetupItem> unshareSensor(SetupItem& item);
kelm::RCPtr<SetupItem> ownSensorItemOf(const kelm::RCPtr<SetupItem>& item);
void removeOwnSensorOf(SetupItem& item);
void setInputUnitsOf(SetupItem& item, const kelm::units::UnitID& units);
void setUnitsModeOf(SetupItem& item, int mode);
// Remembers the current sensor in the reference template of its type.
void saveSensorTemplate(SetupItem& item);
