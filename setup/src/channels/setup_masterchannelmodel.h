// MasterChannelModel: the flat list of every channel of a setup, one bound SetupChannel per
// channel item, in the order of the groups that hold the items. It watches those groups, so
// items inserted, removed and moved are reflected in its channels; once, at load, it repairs
// the older forms of text channels and on-change revert channels; and it tells the unified
// channel model that embeds it when channels were added. As a model it is one column of
// channel names. GUI thread only.
#pragma once

#include "document/setup_nodeevent.h"
#include "channels/setup_namehashtable.h"
#include "channels/setup_setupchannel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SetupGroup;
class SetupItem;
class Setup;

class MasterChannelModel : public kelm::Model,
                           public SetupNodeListener,
                           public SetupUpdateListener,
                           public SetupChannelObserver
{
public:
    // Registers itself as update listener of the setup.
    explicit MasterChannelModel(Setup& setup);
    // Leaves every group it watches and the setup's update listeners, then destroys every
    // channel.
    ~MasterChannelModel() override;

    MasterChannelModel(const MasterChannelModel&) = delete;
    MasterChannelModel& operator=(const MasterChannelModel&) = delete;

    // Once per model: the groups, their channels, then the fix-ups of older setups.
    // kelm::InternalException "MasterChannelModel can only be loaded once" the second time.
    void load();
    // Announces added channels, brings channels up to the setup's revision and emits the
    // model reset after structural changes. A second call with nothing new does nothing.
    // While the setup's import is in progress only the changed channels reload: the links
    // are refreshed by the first call after it.
    void applyPendingChanges();

    // Emitted by applyPendingChanges after group events created channels.
    kelm::Signal<>& channelsAdded() { return *m_channelsAddedSignal; }
    // While channelsAdded is emitted: the channels created since the emission before, in
    // list order (each once, those gone left out). Empty otherwise.
    const std::vector<kelm::GuardedPtr<SetupChannel>>& addedChannels() const { return m_announced; }

    // The flat list; an entry reads null once its channel is gone. Made afresh after the rows
    // changed: a caller that only needs the length asks channelCount.
    const std::vector<kelm::GuardedPtr<SetupChannel>>& channels() const;
    std::size_t channelCount() const { return m_rows.size(); }
    // The flat list as a copy of its own, for a pass that may change the rows as it goes.
    std::vector<kelm::GuardedPtr<SetupChannel>> guardedRows() const;

    // Exact comparison (same length, same UTF-16 code units); null when no live row matches.
    kelm::GuardedPtr<SetupChannel> findByName(const kelm::String& name) const;
    kelm::GuardedPtr<SetupChannel> findChannelOfType(const kelm::String& name, std::uint16_t typeId) const;
    // The first of the name whose kinds hold all of these.
    kelm::GuardedPtr<SetupChannel> findChannelOfKinds(const kelm::String& name, ChannelFilterFlags kinds) const;
    // The displayName of findByName, else empty.
    kelm::String displayNameOf(const kelm::String& name) const;
    // The first row holding the channel (for a dead pointer: the first dead row); -1 when none.
    int position(const kelm::GuardedPtr<SetupChannel>& channel) const;
    // Changes whenever the rows change other than by channels inserted: an insert moves every
    // row after it down by one, so rows keep their order among themselves until this changes.
    std::uint64_t orderRevision() const { return m_orderRevision; }
    // Setup::addChannel, then the setup channel bound to the new item, found also while its
    // insert event is still queued; null when the setup added nothing.
    kelm::GuardedPtr<SetupChannel> addChannel(int kind, const kelm::String& name);
    // The name when no channel bears it; else the pattern's placeholder filled with 2, 3, ...
    // until a free name comes up (the bare name counts as the first).
    kelm::String uniqueChannelName(const kelm::String& name, const kelm::String& pattern) const;
    // The live setup channel bound to the item; null when none.
    kelm::GuardedPtr<SetupChannel> setupChannelOfItem(const kelm::RCPtr<SetupItem>& item) const;

    // ---- kelm::Model: one column of channel names ----
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;

    // The unified channel holding the channel changed: its owner, and the owners of the part
    // channels in its input chains, are found again at the next revision.
    void noteOwnerChanged(SetupChannel& channel);

    // ---- listeners ----
    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

    // ---- SetupChannelObserver ----
    void channelTouched(SetupChannel& channel) override;
    void channelDirtied(SetupChannel& channel) override;
    void channelRenamed(SetupChannel& channel, const kelm::String& previous) override;
    void channelGone(SetupChannel& channel) override;

private:
    struct ChannelGroupEntry;
    struct EquipmentEntry;

    void addEquipmentEntry(kelm::RCPtr<SetupGroup> group);
    // A watched entry for the group with a bound channel for each of its items; the channels
    // are not yet rows.
    std::unique_ptr<ChannelGroupEntry> makeChannelGroupEntry(kelm::RCPtr<SetupGroup> group);
    void rebuildFlatList();
    // findByName over the channels the predicate accepts.
    template <class Accept>
    kelm::GuardedPtr<SetupChannel> firstNamed(const kelm::String& name, Accept accept) const;
    // Remembers the channel for the next channelsAdded.
    void noteAdded(SetupChannel& channel);
    // The channels noted since the last announcement, in list order.
    std::vector<kelm::GuardedPtr<SetupChannel>> takeNotedInListOrder();

    // Group events.
    void handleEquipGroupChanged(EquipmentEntry& equipment);
    void removeDetachedChannels(ChannelGroupEntry& entry);
    void syncChannelGroup(ChannelGroupEntry& entry);
    bool appendNewTail(ChannelGroupEntry& entry);
    // Binds a new item whose insert event is still queued, at its place in its group's entry;
    // false when no watched group holds it.
    bool bindQueuedItem(const kelm::RCPtr<SetupItem>& item);
    void updateGroupChannelOrder(ChannelGroupEntry& entry);
    void refreshRevision();
    // Every channel's links, then the channels that take no input and through them the rest.
    void relinkAll(std::int64_t revision);
    // The links of the channels touched since the last revision, of their sources before and
    // after, of the channels whose names they took or left, and down the part channels.
    void relinkTouched(std::int64_t revision);
    // The channels gone stale since the last refresh reload, and their referrers with them.
    void refreshDirtied();
    // The next refresh links every channel and drops what was touched before it: until then
    // touches and names need not be noted.
    bool fullRelinkAhead() const;

    // The indexes of a channel the list takes or lets go.
    void adopt(SetupChannel& channel);
    void forget(SetupChannel& channel);
    void unindexName(SetupChannel& channel);
    // After any change of the rows but an insert through placeRow: the row keys are given
    // again at the next look-up, and the guarded list is made again when next asked for.
    void forgetRowIndex();
    void keyRows() const;
    // Inserts the row, keyed between its neighbours, so that no other row needs a new key.
    void placeRow(std::size_t at, SetupChannel& channel);

    // Repairs of older setups, run once by load.
    void fixupChannels();
    void associateRevertChannel(SetupChannel& channel);
    void fixupStringChannel(SetupChannel& channel);
    bool isValuePartner(const SetupChannel& partner, const SetupChannel& channel) const;
    void stripStringSuffixes();
    // The name a text channel takes instead of base + "_string".
    kelm::String textChannelName(const kelm::String& base) const;
    void report(const kelm::String& text, const SetupChannel& channel);

    Setup& m_setup;
    std::vector<std::unique_ptr<EquipmentEntry>> m_equipment;
    // The channels of the entries, owned there: a channel leaves the rows before the entry
    // that owns it lets it go, so a row never outlives its channel. Plain pointers, so that a
    // channel inserted among thousands of rows moves the rows after it as one block of memory.
    std::vector<SetupChannel*> m_rows;
    // channels(), made from the rows when asked for after they changed.
    mutable std::vector<kelm::GuardedPtr<SetupChannel>> m_listed;
    mutable bool m_listedCurrent = false;
    std::shared_ptr<kelm::Signal<>> m_channelsAddedSignal;
    std::vector<kelm::GuardedPtr<SetupChannel>> m_noted;
    std::vector<kelm::GuardedPtr<SetupChannel>> m_announced;
    bool m_channelsAdded = false;
    bool m_structureChanged = false;
    std::int64_t m_lastRevision = 0;
    // Revisions met during an import whose links are not yet refreshed.
    bool m_linksBehind = false;
    // The next refresh links every channel: after the load and after changes of a kind too
    // rare to follow one by one (groups of equipment, moves).
    bool m_relinkAll = true;
    bool m_closing = false;
    // The rows are the entries' channels one entry after another (after any rebuild).
    bool m_rowsInEntryOrder = false;
    std::vector<kelm::GuardedPtr<SetupChannel>> m_touched;
    std::vector<kelm::GuardedPtr<SetupChannel>> m_dirtied;
    // Names a channel took or left since the last revision: references resolve by name.
    std::vector<kelm::String> m_touchedNames;
    // Over the name's UTF-16 units as they lie, which is what String's == compares; much
    // cheaper than String::hash, which is built to match a stored hash.
    static std::size_t nameHash(const kelm::String& name);
    // The channels by the hash of their cached names: a name as key would be a copy of every
    // name. Names that share a hash share an entry, so that a look-up compares the channels'
    // names with the one asked.
    using NamedChannels = NameHashTable<kelm::GuardedPtr<SetupChannel>>::Entries;
    NameHashTable<kelm::GuardedPtr<SetupChannel>> m_byName;
    // The rows' keys for position: they grow along the rows, so a channel's key finds its
    // row by halving. An insert takes a key between its neighbours' and costs no new key for
    // any other row; any other change of the rows, or an insert between neighbours whose keys
    // leave no room, has every row keyed again at the next look-up. Each channel keeps its
    // own row's key (SetupChannel::rowKey). A key left behind by a channel that left the rows
    // names no row holding that channel, which each look-up checks.
    mutable std::vector<std::uint64_t> m_rowKeys;
    mutable bool m_rowKeysCurrent = false;
    std::uint64_t m_orderRevision = 0;
};
