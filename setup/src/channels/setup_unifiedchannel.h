// UnifiedChannel: one channel as the user sees it in lists, pickers and editors, made of up to
// four setup channels, its members:
//
//     units member   the channel in the display units, bearing the channel's name, fed by the
//                    main member (present while the display units differ from the units);
//     main member    the channel the user created (":Sensor" behind its name while a units
//                    member bears the name);
//     raw member     ":Value": the number behind a text channel, fed by the same source;
//     revert member  "_OnChangeRevert   ": the hidden companion of an on-change channel.
//
// The main member is the first one taken and stays until it is removed, which removes the
// unified channel. The others are ordinary automatic channels that the unified channel adds
// and drops itself, linked by cross references on the items' TID_XREF children: on the main
// member 98 (raw), 99 (units) and 101 (revert); on every other member 100 back to the main
// member. The main member's input 1 chain also gets a units conversion part next to the
// source while the source's units differ from the main member's input units.
//
// Members are held through guarded pointers: a member that is gone reads null and is skipped.
// GUI thread only.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "units/kelm_units.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class Setup;

// What a unified channel asks of the channel model that created and owns it.
class UnitConversionMemo;

class UnifiedChannelOwner
{
public:
    virtual ~UnifiedChannelOwner() = default;

    // The base when no channel bears it; else the pattern with "%0" replaced by 2, 3, ...
    // until no channel bears the name.
    virtual kelm::String uniqueChannelName(const kelm::String& base, const kelm::String& pattern) const = 0;
    // A new channel of the setup's channel kind under the name, and the setup channel bound to
    // its item; null when the setup adds none.
    virtual kelm::GuardedPtr<SetupChannel> addSetupChannel(int kind, const kelm::String& name) = 0;
    // The user's rename of the channel, one undo step.
    virtual void renameChannel(const kelm::GuardedPtr<Channel>& channel, const kelm::String& newName) = 0;
    // One reset of the model's lists once the setup's update bracket closes.
    virtual void requestReset() = 0;
    // The channels that take their value from this one follow its new units.
    virtual void updateDependents(UnifiedChannel& channel) = 0;
    // The setup channel became a member of the unified channel, or stopped being one (also
    // when the unified channel goes); an owner that indexes its channels by their members
    // follows these.
    virtual void memberJoined(UnifiedChannel& channel, SetupChannel& member);
    virtual void memberLeft(UnifiedChannel& channel, SetupChannel& member);
    // The unified channel was marked for a reload; an owner that keeps the marked channels
    // apart follows this instead of asking every channel.
    virtual void channelFlagged(UnifiedChannel& channel);
    // The channel's kind flags changed in a reload.
    virtual void kindFlagsChanged(UnifiedChannel& channel);
    // The channel's name changed (a reload or a rename).
    virtual void nameChanged(UnifiedChannel& channel);
    // The channel removed itself and its members, before its removed signal goes out. An
    // owner that deletes the channel answers true: then the signal is not emitted, as no slot
    // connected after the owner's own would be reached once the channel is gone.
    virtual bool channelRemoved(UnifiedChannel& channel);
    // Where the units members' conversions are looked up while the owner asks for many at
    // once (an open); null when each goes to the unit system.
    virtual UnitConversionMemo* unitConversions();
};

// uniqueChannelName's numbering: the base itself counts as the first, so numbers start at 2;
// only the pattern's last placeholder takes the number.
kelm::String uniqueChannelNameAmong(const kelm::String& base, const kelm::String& pattern,
                                    const std::function<bool(const kelm::String&)>& isTaken);

class UnifiedChannel final : public Channel
{
public:
    // Member places, in member order.
    enum Member : std::size_t
    {
        UnitsMember = 0,
        MainMember = 1,
        RawMember = 2,
        RevertMember = 3,
    };
    static constexpr std::size_t MemberCount = 4;

    // Takes first as the main member. Throws as insert does.
    UnifiedChannel(UnifiedChannelOwner& owner, SetupChannel& first);
    ~UnifiedChannel() override;

    // ---- membership and upkeep ----
    // A channel already held is ignored; without a live main member the channel becomes it;
    // otherwise the main member's cross references 98, 99, 101 give its place.
    // kelm::InternalException naming both channels when none of them points at its item.
    void insert(SetupChannel& channel);
    // A member, or a part channel in one of the main member's input chains.
    bool contains(const SetupChannel& channel) const;
    // A live member at any place.
    bool hasMember(const SetupChannel& channel) const;
    const kelm::GuardedPtr<SetupChannel>& member(Member place) const { return m_members[place]; }
    // Whether owner is the owner this channel was made for.
    bool isOwnedBy(const UnifiedChannelOwner& owner) const { return &m_owner == &owner; }
    // What the model holding the channel in its rows keeps with it, instead of in look-up
    // tables of its own: the row's key, which grows along the rows (0 while the channel is in
    // no row), and the views' round in which the row was appended (0 for none).
    struct RowNote
    {
        std::uint64_t key = 0;
        std::uint64_t appendedInRound = 0;
    };
    RowNote& rowNote() noexcept { return m_rowNote; }
    const RowNote& rowNote() const noexcept { return m_rowNote; }
    bool isDirty() const { return m_dirty; }
    void markDirty();
    // Kind flags, name and units caches afresh, then the conversion part and the units member.
    void reload();
    // Refreshes every live member, reloads; true when the name changed.
    bool refreshName();
    // Adds or drops the raw member as the sensor type asks, then reloads and updates units.
    void updateStructure(kelm::SetupUndoScope& scope);
    // Adds, repairs, rescales or drops the units member.
    void updateUnitsChannel();
    // A new revert member while the sensor type is TID_ON_CHANGE.
    void addOnChangeRevertChannel();
    // A member wrote its output type inside its own step: the structure follows when it is
    // the main member.
    void outputTypeWritten(const SetupChannel& member);

    // ---- Channel ----
    Setup* setup() const override;
    SetupChannel* resolved() override { return nullptr; }
    const kelm::String& name() const override { return m_name; }
    kelm::String displayName() const override { return m_name; }
    // Every member keeps what follows the unified channel's name in its own.
    void rename(const kelm::String& newName, kelm::SetupUndoScope& scope) override;
    void setName(const kelm::String& newName) override;
    // Every live member takes the call; the next units update points the units member back.
    void setSource(std::uint16_t input, const kelm::GuardedPtr<Channel>& source) override;
    // Always kelm::Exception: a reference in the setup names a setup channel.
    void setAsReference(std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& item) override;
    void refresh() override;
    ChannelFilterFlags kindFlags() const override { return m_kindFlags; }
    kelm::String sourceName() const override;
    kelm::String sourceDisplayName() const override;
    kelm::GuardedPtr<Channel> asKind(ChannelFilterFlags filter) override;
    kelm::GuardedPtr<SetupChannel> primaryChannel() const override;
    kelm::GuardedPtr<SetupChannel> mainChannel() const override { return m_members[MainMember]; }
    kelm::GuardedPtr<UnifiedChannel> unifiedChannel() const override;
    bool isFromLibrary() const override;
    bool isFunctionSensor() const override;
    bool isScalarSensor() const override;
    bool isSensorShared() const override;
    bool hasRawCanSource() const override;
    kelm::RCPtr<SetupItem> sensorItem() const override;
    kelm::RCPtr<SetupItem> setSensorType(std::uint16_t sensorTypeId) override;
    // Always kelm::InternalException.
    kelm::RCPtr<SetupItem> getReference(std::uint16_t referenceId) const override;
    void setLibrarySensor(OB5_Item entry) override;
    void setSharedSensor(const kelm::GuardedPtr<Channel>& other) override;
    EditorRange editorRange() const override;
    void setEditorRange(EditorRange range) override;
    kelm::GuardedPtr<Channel> source(std::uint16_t input) const override;
    kelm::GuardedPtr<Channel> rootChannel() override;
    std::shared_ptr<kelm::units::UnitSystem> unitSystem() const override;
    const kelm::units::UnitID& inputUnits() const override;
    void setInputUnits(const kelm::units::UnitID& units) override;
    const kelm::units::UnitID& units() const override;
    void setUnits(const kelm::units::UnitID& units) override;
    const kelm::units::UnitID& effectiveUnits() const override;
    // Refused (nothing written) where allowsDisplayUnits says no.
    void setUnitsIfAllowed(const kelm::units::UnitID& units) override;
    int unitsMode() const override;
    // The override mode is refused where allowsDisplayUnits says no; the others are written.
    void setUnitsMode(int mode) override;
    // Whether the channel may show display units other than its units, which takes a units
    // member: only a channel whose main member is an output. The units member takes the
    // channel's name and stands in for it where it is read, and a reference finds a channel by
    // its kind of item and its name: an input's readers (a CAN signal's channel reading its raw
    // source) would lose it, and the member, an output, would share its name with the output
    // of the same name. Editors and imports ask this before they offer or write display units.
    bool allowsDisplayUnits() const;
    void pasteSensor(OB5_Item storageItem) override;
    kelm::GuardedPtr<Channel> channelForItem(const kelm::RCPtr<SetupItem>& item) override;
    int canPort() const override;
    // Removes the members from the last place to the first, then emits removed.
    void remove() override;
    bool canBeLogged() override;

private:
    SetupChannel* live(Member place) const { return m_members[place].get(); }
    // The main member while its item is in the setup: edits need one. A main member whose item
    // is gone lives only until the model deletes it.
    SetupChannel* editableMain() const;
    Setup* setupModel() const;
    // allowsDisplayUnits for the live main member.
    static bool mainAllowsDisplayUnits(const SetupChannel& main);
    // Puts the channel at its place, links its owner to this one and watches its removal.
    void take(Member place, SetupChannel& channel);
    // Stops watching the member, removes it from the setup and empties its place.
    void dropMember(Member place);
    void onMemberRemoved(Channel& sender);
    // The one slot every member's removed signal holds, for every unified channel: it calls
    // onMemberRemoved of the member's owner, as a slot of each owner's own would, without a
    // slot made per member.
    static const kelm::RefCountedGuardedPtr<kelm::SlotBase<Channel&>>& memberRemovedSlot();
    // The name new members are named after: the shown name, the main member's before the
    // first reload.
    kelm::String baseName() const;
    // The units come from input 1's source, through a chain that keeps them.
    bool unitsFromSource() const;
    // This channel's own step of effectiveUnits: its answer, or null when it passes on the
    // effective units of the unified channel that feeds it, which feed then names.
    const kelm::units::UnitID* ownEffectiveUnits(kelm::GuardedPtr<UnifiedChannel>& feed) const;
    // The storage revision of the setup of the main member; -1 without one.
    std::int64_t storageRevision() const;
    bool isSettled() const { return !m_dirty && m_settledRevision >= 0 && m_settledRevision == storageRevision(); }

    // Members that come and go (setup_unifiedchannelmembers.cpp).
    void createRawChannel(kelm::SetupUndoScope& scope);
    void removeRawChannel();
    void createUnitsChannel(const kelm::units::UnitID& displayUnits);
    void removeUnitsChannel();
    void updateUnitsScaling();
    void updateInputConversion();
    kelm::GuardedPtr<SetupChannel> addMember(int kind, const kelm::String& name, const wchar_t* failure);

    UnifiedChannelOwner& m_owner;
    kelm::String m_name;
    std::array<kelm::GuardedPtr<SetupChannel>, MemberCount> m_members;
    ChannelFilterFlags m_kindFlags;
    bool m_dirty = true;
    // The storage revision at which the last reload wrote nothing and left the channel clean:
    // while the store and the members stay as they were, reloading again would change nothing.
    std::int64_t m_settledRevision = -1;
    mutable kelm::units::UnitID m_effectiveUnits;
    mutable bool m_effectiveUnitsValid = false;
    RowNote m_rowNote;
    // Set while effectiveUnits walks a line through this channel: sources that feed each other
    // in a stored cycle end there with no units.
    mutable bool m_askingSources = false;
};

// Fills the setup channels' hooks from UnifiedChannel; the constructor calls it, so no setup
// channel meets a unified channel without them.
void installUnifiedChannelHooks();

// The unified channel of the setup's channel of the item; null when either is missing.
kelm::GuardedPtr<UnifiedChannel> unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item);
// Its nameWithUnits; empty without one.
kelm::String unifiedChannelLabelOfItem(const kelm::RCPtr<SetupItem>& item);
// The nameWithUnits of the unified channel owning the channel; empty without one.
kelm::String unifiedChannelLabel(const Channel& channel);
