// The master channel list: loading the watched groups and their channels, following the
// group events, bringing channels up to the setup's revision, the look-ups, and the repairs
// of older setups that run once at load.
#include "channels/setup_masterchannelmodel.h"

#include "channels/setup_channelnames.h"
#include "channels/setup_channelreferrers.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"
#include "document/setup_uniquename.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

// The child groups of an equipment item that hold channel items, in the order the list takes
// them at load.
constexpr std::array<std::uint16_t, 6> ChannelGroupTypeIds = {
    TID_A2D, TID_SOURCE, TID_SPEED_SSR, TID_VIVUR_CAN_SOURCE, TID_UBLOX_GPS_SOURCE, TID_OUTPUT,
};

constexpr std::uint8_t IdentityGain = 10;

// Emits the channel's removed signal before it goes, so that the unified channel holding it
// removes itself, unless the removal is what is being announced already. Destruction cannot
// fail, so a failing slot is logged.
struct ChannelDeleter
{
    void operator()(SetupChannel* channel) const noexcept
    {
        const std::unique_ptr<SetupChannel> owned(channel);
        if (channel->removed.implementation()->isEmitting())
            return;
        try {
            channel->removed.emit(*channel);
        } catch (const std::exception& error) {
            if (const auto logger = kelm::logging::Logger::instance())
                logger->log(kelm::logging::Level::Error, "MasterChannelModel: removing a channel failed: ", error.what());
        } catch (...) {
            if (const auto logger = kelm::logging::Logger::instance())
                logger->log(kelm::logging::Level::Error, "MasterChannelModel: removing a channel failed");
        }
    }
};

using OwnedChannel = std::unique_ptr<SetupChannel, ChannelDeleter>;

OwnedChannel makeBoundChannel(const kelm::RCPtr<SetupItem>& item)
{
    return OwnedChannel(std::make_unique<SetupChannel>(item, SetupChannel::Bound).release());
}

// A scalar that passes its value on unchanged, every absent value counting as its default.
bool isIdentityScalar(const kelm::RCPtr<SetupItem>& sensor)
{
    return sensor && sensor->typeId() == TID_SCALAR && channelMultiplier(sensor) == 1.0 && channelOffset(sensor) == 0.0
           && !isReciprocal(sensor) && gain(sensor) == IdentityGain;
}

bool hasSuffix(const kelm::String& name, const kelm::String& suffix)
{
    return suffixPosition(name, suffix) >= 0;
}

// Made once: every channel's name is tried against them at each load.
const kelm::String& textSuffix()
{
    static const kelm::String suffix(ChannelNameSuffix::Text);
    return suffix;
}

const kelm::String& revertSuffix()
{
    static const kelm::String suffix(ChannelNameSuffix::OnChangeRevert);
    return suffix;
}

} // namespace

struct MasterChannelModel::ChannelGroupEntry
{
    kelm::RCPtr<SetupGroup> group;
    // One per item of the group, each bound to its item.
    std::vector<OwnedChannel> channels;
};

struct MasterChannelModel::EquipmentEntry
{
    kelm::RCPtr<SetupGroup> group;
    // By type id in the order of ChannelGroupTypeIds, then by equipment item.
    std::vector<std::unique_ptr<ChannelGroupEntry>> channelGroups;
};

MasterChannelModel::MasterChannelModel(Setup& setup)
    : m_setup(setup), m_channelsAddedSignal(std::make_shared<kelm::Signal<>>())
{
    m_setup.addUpdateListener(this);
}

MasterChannelModel::~MasterChannelModel()
{
    // The setup destroys its companions while it still lives; leaving its listeners keeps a
    // model that dies before its setup from being called afterwards.
    m_setup.removeUpdateListener(this);
    m_closing = true;
    for (const std::unique_ptr<EquipmentEntry>& equipment : m_equipment) {
        equipment->group->removeListener(this);
        for (const std::unique_ptr<ChannelGroupEntry>& entry : equipment->channelGroups)
            entry->group->removeListener(this);
    }
    m_rows.clear();
    m_channelsAddedSignal.reset();
    m_equipment.clear();
}

// ---- loading ----

void MasterChannelModel::load()
{
    if (!m_equipment.empty())
        throw kelm::InternalException(kelm::translate(L"MasterChannelModel can only be loaded once"));
    if (const kelm::RCPtr<SetupItemImpl> root = m_setup.rootItem()) {
        for (const std::uint16_t typeId : m_setup.externalEquipmentTypes()) {
            if (kelm::RCPtr<SetupGroup> group = root->childGroup(typeId, true))
                addEquipmentEntry(std::move(group));
        }
    }
    if (const kelm::RCPtr<SetupItemImpl> channelsItem = m_setup.setupItem()) {
        if (kelm::RCPtr<SetupGroup> group = channelsItem->parentGroup())
            addEquipmentEntry(std::move(group));
    }
    for (const std::uint16_t typeId : ChannelGroupTypeIds) {
        for (const std::unique_ptr<EquipmentEntry>& equipment : m_equipment) {
            for (std::int32_t index = 0; index < equipment->group->size(); ++index) {
                const kelm::RCPtr<SetupItem> item = equipment->group->itemAt(index);
                kelm::RCPtr<SetupGroup> group = item ? item->childGroup(typeId, true) : nullptr;
                if (!group)
                    continue;
                std::unique_ptr<ChannelGroupEntry> entry = makeChannelGroupEntry(std::move(group));
                for (const OwnedChannel& channel : entry->channels)
                    m_rows.push_back(channel.get());
                equipment->channelGroups.push_back(std::move(entry));
            }
        }
    }
    forgetRowIndex();
    fixupChannels();
    stripStringSuffixes();
    ++m_orderRevision;
}

void MasterChannelModel::addEquipmentEntry(kelm::RCPtr<SetupGroup> group)
{
    auto entry = std::make_unique<EquipmentEntry>();
    entry->group = std::move(group);
    entry->group->addListener(this);
    m_equipment.push_back(std::move(entry));
}

std::unique_ptr<MasterChannelModel::ChannelGroupEntry> MasterChannelModel::makeChannelGroupEntry(
    kelm::RCPtr<SetupGroup> group)
{
    auto entry = std::make_unique<ChannelGroupEntry>();
    entry->group = std::move(group);
    // Room in the name index for the whole group at once, not rehash after rehash.
    m_byName.reserve(m_byName.size() + static_cast<std::size_t>(std::max(entry->group->size(), 0)));
    for (std::int32_t index = 0; index < entry->group->size(); ++index) {
        if (const kelm::RCPtr<SetupItem> item = entry->group->itemAt(index)) {
            entry->channels.push_back(makeBoundChannel(item));
            adopt(*entry->channels.back());
        }
    }
    // Last: an entry whose channel refused its item leaves no listener behind.
    entry->group->addListener(this);
    return entry;
}

void MasterChannelModel::rebuildFlatList()
{
    m_rowsInEntryOrder = true;
    m_rows.clear();
    forgetRowIndex();
    ++m_orderRevision;
    for (const std::unique_ptr<EquipmentEntry>& equipment : m_equipment) {
        for (const std::unique_ptr<ChannelGroupEntry>& entry : equipment->channelGroups) {
            for (const OwnedChannel& channel : entry->channels)
                m_rows.push_back(channel.get());
        }
    }
}

void MasterChannelModel::noteAdded(SetupChannel& channel)
{
    m_noted.emplace_back(&channel);
}

std::vector<kelm::GuardedPtr<SetupChannel>> MasterChannelModel::takeNotedInListOrder()
{
    std::vector<kelm::GuardedPtr<SetupChannel>> noted = std::exchange(m_noted, {});
    std::erase_if(noted, [](const kelm::GuardedPtr<SetupChannel>& channel) { return !channel; });
    if (noted.size() < 2)
        return noted;
    // A few among many rows are ordered by their rows' index; more take one pass over the
    // list. Either way each listed channel comes once, at its first row, and those no longer
    // listed are left out.
    constexpr std::size_t RowsPerNoted = 8;
    if (noted.size() * RowsPerNoted < m_rows.size()) {
        std::vector<std::pair<int, kelm::GuardedPtr<SetupChannel>>> placed;
        placed.reserve(noted.size());
        for (kelm::GuardedPtr<SetupChannel>& channel : noted) {
            if (const int row = position(channel); row >= 0)
                placed.emplace_back(row, std::move(channel));
        }
        std::sort(placed.begin(), placed.end(),
                  [](const auto& left, const auto& right) { return left.first < right.first; });
        std::vector<kelm::GuardedPtr<SetupChannel>> ordered;
        ordered.reserve(placed.size());
        for (auto& [row, channel] : placed) {
            if (ordered.empty() || ordered.back().get() != channel.get())
                ordered.push_back(std::move(channel));
        }
        return ordered;
    }
    // One pass over the list orders any number of them.
    std::unordered_set<const SetupChannel*> wanted;
    for (const kelm::GuardedPtr<SetupChannel>& channel : noted)
        wanted.insert(channel.get());
    std::vector<kelm::GuardedPtr<SetupChannel>> ordered;
    ordered.reserve(wanted.size());
    for (SetupChannel* row : m_rows) {
        if (wanted.erase(row) != 0)
            ordered.emplace_back(row);
    }
    return ordered;
}

// ---- group events ----

void MasterChannelModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // Events of everything below a watched group climb through it too: only events about
    // the watched group itself count.
    if (!event.has(NODE_GROUP))
        return;
    const SetupNode* const node = event.node().get();
    for (const std::unique_ptr<EquipmentEntry>& equipment : m_equipment) {
        if (equipment->group.get() == node) {
            handleEquipGroupChanged(*equipment);
            m_structureChanged = true;
            return;
        }
    }
    for (const std::unique_ptr<EquipmentEntry>& equipment : m_equipment) {
        for (const std::unique_ptr<ChannelGroupEntry>& entry : equipment->channelGroups) {
            if (entry->group.get() != node)
                continue;
            if (event.has(NODE_REMOVED))
                removeDetachedChannels(*entry);
            if (event.has(NODE_INSERTED))
                syncChannelGroup(*entry);
            if (event.has(NODE_MOVED))
                updateGroupChannelOrder(*entry);
            m_structureChanged = true;
            return;
        }
    }
}

// Equipment items came or went (a bus added, or its addition undone): every equipment item
// gets its channel groups, entries of items still there keep their channels, and the
// channels of items that went are destroyed once the lists no longer hold them.
void MasterChannelModel::handleEquipGroupChanged(EquipmentEntry& equipment)
{
    std::vector<std::unique_ptr<ChannelGroupEntry>> previous = std::move(equipment.channelGroups);
    equipment.channelGroups.clear();
    try {
        for (const std::uint16_t typeId : ChannelGroupTypeIds) {
            for (std::int32_t index = 0; index < equipment.group->size(); ++index) {
                const kelm::RCPtr<SetupItem> item = equipment.group->itemAt(index);
                kelm::RCPtr<SetupGroup> group = item ? item->childGroup(typeId, true) : nullptr;
                if (!group)
                    continue;
                const auto kept = std::find_if(previous.begin(), previous.end(), [&group](const auto& entry) {
                    return entry && entry->group == group;
                });
                if (kept != previous.end()) {
                    equipment.channelGroups.push_back(std::move(*kept));
                    continue;
                }
                std::unique_ptr<ChannelGroupEntry> entry = makeChannelGroupEntry(std::move(group));
                if (!entry->channels.empty())
                    m_channelsAdded = true;
                for (const OwnedChannel& channel : entry->channels)
                    noteAdded(*channel);
                equipment.channelGroups.push_back(std::move(entry));
            }
        }
    } catch (...) {
        // Every watched group stays with an entry, so that the model leaves it when it goes.
        for (std::unique_ptr<ChannelGroupEntry>& entry : previous) {
            if (entry)
                equipment.channelGroups.push_back(std::move(entry));
        }
        rebuildFlatList();
        throw;
    }
    std::vector<OwnedChannel> gone;
    for (std::unique_ptr<ChannelGroupEntry>& entry : previous) {
        if (!entry)
            continue;
        entry->group->removeListener(this);
        std::move(entry->channels.begin(), entry->channels.end(), std::back_inserter(gone));
    }
    previous.clear();
    rebuildFlatList();
    for (const std::unique_ptr<ChannelGroupEntry>& entry : equipment.channelGroups) {
        removeDetachedChannels(*entry);
        syncChannelGroup(*entry);
    }
    // Last: a removed slot may ask the list, which no longer holds these channels.
    for (const OwnedChannel& channel : gone)
        forget(*channel);
    m_relinkAll = true;
    gone.clear();
}

void MasterChannelModel::removeDetachedChannels(ChannelGroupEntry& entry)
{
    std::erase_if(m_rows, [](const SetupChannel* row) { return row->isDetached(); });
    forgetRowIndex();
    ++m_orderRevision;
    std::vector<OwnedChannel> gone;
    for (OwnedChannel& channel : entry.channels) {
        if (channel->isDetached())
            gone.push_back(std::move(channel));
    }
    std::erase(entry.channels, nullptr);
    for (const OwnedChannel& channel : gone)
        forget(*channel);
    gone.clear();
}

void MasterChannelModel::syncChannelGroup(ChannelGroupEntry& entry)
{
    std::vector<OwnedChannel>& channels = entry.channels;
    if (appendNewTail(entry))
        return;
    bool created = false;
    for (std::int32_t index = 0; index < entry.group->size(); ++index) {
        const kelm::RCPtr<SetupItem> item = entry.group->itemAt(index);
        if (!item)
            continue;
        const auto position = static_cast<std::size_t>(index);
        const auto bound = std::find_if(channels.begin() + static_cast<std::ptrdiff_t>(std::min(position, channels.size())),
                                        channels.end(), [&item](const OwnedChannel& channel) {
                                            return channel->item() == item;
                                        });
        if (bound != channels.end()) {
            std::iter_swap(channels.begin() + static_cast<std::ptrdiff_t>(position), bound);
            continue;
        }
        const auto at = channels.begin() + static_cast<std::ptrdiff_t>(std::min(position, channels.size()));
        SetupChannel& channel = **channels.insert(at, makeBoundChannel(item));
        adopt(channel);
        noteAdded(channel);
        created = true;
    }
    if (created) {
        m_channelsAdded = true;
        rebuildFlatList();
    }
}

// Items are appended far more often than inserted elsewhere: when every item the entry lacks
// stands after the last one it holds, the new channels follow the entry's, in the flat list
// too once it is in entry order, without a pass over either. False, with nothing done,
// otherwise.
bool MasterChannelModel::appendNewTail(ChannelGroupEntry& entry)
{
    std::vector<OwnedChannel>& channels = entry.channels;
    const std::int32_t size = entry.group->size();
    std::int32_t first = size;
    while (first > 0 && !channelOfItem(entry.group->itemAt(first - 1)))
        --first;
    if (channels.empty() || static_cast<std::size_t>(first) != channels.size()
        || channels.back()->item() != entry.group->itemAt(first - 1))
        return false;
    // The load lists by channel group type first; only a list in entry order ends with the
    // last entry's channels as a rebuild would list them.
    if (first == size)
        return true;
    // In entry order the entry's channels stand together, so the new ones follow its last
    // one, as a rebuild would place them.
    std::size_t at = m_rows.size();
    bool inPlace = false;
    if (m_rowsInEntryOrder) {
        const int last = position(kelm::GuardedPtr<SetupChannel>(channels.back().get()));
        inPlace = last >= 0;
        if (inPlace)
            at = static_cast<std::size_t>(last) + 1;
    }
    for (std::int32_t index = first; index < size; ++index) {
        const kelm::RCPtr<SetupItem> item = entry.group->itemAt(index);
        if (!item)
            continue;
        channels.push_back(makeBoundChannel(item));
        SetupChannel& channel = *channels.back();
        adopt(channel);
        noteAdded(channel);
        if (inPlace)
            placeRow(at++, channel);
    }
    m_channelsAdded = true;
    if (!inPlace)
        rebuildFlatList();
    return true;
}

// Items moved within the group: the entry's channels take the order of their items. Items
// that left the group are kept at the end for the removal that follows.
void MasterChannelModel::updateGroupChannelOrder(ChannelGroupEntry& entry)
{
    const std::int32_t size = entry.group->size();
    std::vector<OwnedChannel*> byIndex(static_cast<std::size_t>(std::max(size, 0)), nullptr);
    std::vector<OwnedChannel*> outside;
    for (OwnedChannel& channel : entry.channels) {
        const std::int32_t index = channel->isDetached() ? -1 : channel->item()->indexInGroup();
        if (index < 0 || index >= size) {
            outside.push_back(&channel);
            continue;
        }
        OwnedChannel*& slot = byIndex[static_cast<std::size_t>(index)];
        if (slot)
            throw kelm::InternalException(L"MasterChannelModel::updateGroupChannelOrder: Unexpected item ordering");
        slot = &channel;
    }
    std::vector<OwnedChannel> ordered;
    ordered.reserve(entry.channels.size());
    for (OwnedChannel* channel : byIndex) {
        if (channel)
            ordered.push_back(std::move(*channel));
    }
    for (OwnedChannel* channel : outside)
        ordered.push_back(std::move(*channel));
    entry.channels = std::move(ordered);
    rebuildFlatList();
    // The order of a channel's referrers follows the order of the items.
    m_relinkAll = true;
}

// ---- pending changes ----

void MasterChannelModel::onSetupUpdateEnd(bool changed)
{
    static_cast<void>(changed);
    applyPendingChanges();
}

void MasterChannelModel::applyPendingChanges()
{
    if (m_channelsAdded) {
        m_channelsAdded = false;
        // Held: a slot may end the model's signal. A slot that adds channels has them
        // announced by an emission of their own; this one's list comes back afterwards.
        const std::shared_ptr<kelm::Signal<>> signal = m_channelsAddedSignal;
        std::vector<kelm::GuardedPtr<SetupChannel>> outer = std::exchange(m_announced, takeNotedInListOrder());
        try {
            signal->emit();
        } catch (...) {
            m_announced = std::move(outer);
            throw;
        }
        m_announced = std::move(outer);
    }
    refreshRevision();
    if (m_structureChanged) {
        m_structureChanged = false;
        emitReset();
    }
}

void MasterChannelModel::refreshRevision()
{
    const std::int64_t revision = m_setup.revision();
    if (revision == m_lastRevision)
        return;
    if (m_setup.importInProgress()) {
        // An import writes value after value into the channels it is making: linking every
        // channel after each write would cost the square of their number. Channels changed
        // meanwhile reload at once; the links, and with them the channels fed by a changed
        // one, follow at the first refresh after the import, whose revision is still ahead.
        m_linksBehind = true;
        refreshDirtied();
        return;
    }
    m_lastRevision = revision;
    if (std::exchange(m_linksBehind, false)) {
        // Which channels were fed by a channel changed during the import is known only now.
        for (const kelm::GuardedPtr<SetupChannel>& channel : guardedRows()) {
            if (channel)
                channel->markDirty();
        }
        m_relinkAll = true;
    }
    if (std::exchange(m_relinkAll, false))
        relinkAll(revision);
    else
        relinkTouched(revision);
    refreshDirtied();
}

void MasterChannelModel::relinkAll(std::int64_t revision)
{
    m_touched.clear();
    m_touchedNames.clear();
    // Copies: a refresh may change the rows.
    const std::vector<kelm::GuardedPtr<SetupChannel>> rows = guardedRows();
    {
        const ReferrerTable referrers(m_setup);
        const ReferrerTableScope scope(referrers);
        for (const kelm::GuardedPtr<SetupChannel>& channel : rows) {
            if (channel)
                channel->refreshLinksAt(revision);
        }
    }
    // Refreshing the channels that take no input reaches every other through its referrers.
    for (const kelm::GuardedPtr<SetupChannel>& channel : rows) {
        if (channel && channel->inputLinks().empty())
            channel->refresh();
    }
}

void MasterChannelModel::relinkTouched(std::int64_t revision)
{
    const std::vector<kelm::GuardedPtr<SetupChannel>> touched = std::exchange(m_touched, {});
    std::vector<kelm::String> names = std::exchange(m_touchedNames, {});
    std::vector<SetupChannel*> work;
    std::unordered_set<const SetupChannel*> met;
    const auto add = [&work, &met](SetupChannel* channel) {
        if (channel && met.insert(channel).second)
            work.push_back(channel);
    };
    for (const kelm::GuardedPtr<SetupChannel>& channel : touched) {
        add(channel.get());
        // A name written and not yet reloaded: the references that named either resolve anew.
        if (channel && !channel->isDetached()) {
            const kelm::String stored = channel->item()->getString(VID_NAME);
            if (stored != channel->name()) {
                names.push_back(channel->name());
                names.push_back(stored);
            }
        }
    }
    const std::size_t touchedCount = work.size();
    for (const kelm::String& name : names) {
        const NamedChannels* found = m_byName.find(nameHash(name));
        if (!found)
            continue;
        for (const kelm::GuardedPtr<SetupChannel>& channel : *found) {
            if (channel && channel->name() == name)
                add(channel.get());
        }
    }
    // The referrers of a touched channel's sources, before and after, may have changed; the
    // owners of part channels follow the channel whose chain holds them, down the chain.
    for (std::size_t index = 0; index < work.size(); ++index) {
        SetupChannel* channel = work[index];
        if (index >= touchedCount && !channel->isPartChannel())
            continue;
        const std::vector<kelm::GuardedPtr<SetupChannel>> before = channel->linkedSources();
        for (const kelm::GuardedPtr<SetupChannel>& source : before)
            add(source.get());
        for (const kelm::GuardedPtr<SetupChannel>& source : channel->currentSources())
            add(source.get());
    }
    const std::vector<kelm::GuardedPtr<SetupChannel>> guarded(work.begin(), work.end());
    for (const kelm::GuardedPtr<SetupChannel>& channel : guarded) {
        if (channel)
            channel->refreshLinksAt(revision);
    }
}

void MasterChannelModel::refreshDirtied()
{
    // A refresh reloads the referrers it marks itself; what it marks comes back here clean.
    while (!m_dirtied.empty()) {
        const std::vector<kelm::GuardedPtr<SetupChannel>> dirtied = std::exchange(m_dirtied, {});
        for (const kelm::GuardedPtr<SetupChannel>& channel : dirtied) {
            if (channel && channel->isDirty())
                channel->refresh();
        }
    }
}

void MasterChannelModel::noteOwnerChanged(SetupChannel& channel)
{
    // A full relink pending (as at load) refreshes every owner and drops what was touched.
    if (fullRelinkAhead())
        return;
    if (!m_closing && (m_touched.empty() || m_touched.back().get() != &channel))
        m_touched.emplace_back(&channel);
}

bool MasterChannelModel::fullRelinkAhead() const
{
    // An import's revisions leave the links behind, and the refresh after it links every
    // channel as a load does.
    return m_relinkAll || m_linksBehind;
}

// ---- indexes ----

std::size_t MasterChannelModel::nameHash(const kelm::String& name)
{
    return std::hash<std::wstring_view>{}(std::wstring_view(name.wc_str(), name.length()));
}

void MasterChannelModel::adopt(SetupChannel& channel)
{
    channel.setObserver(this);
    m_byName.add(nameHash(channel.name()), kelm::GuardedPtr<SetupChannel>(&channel));
    // A full relink pending (as at load) starts by dropping what was touched.
    if (fullRelinkAhead())
        return;
    m_touched.emplace_back(&channel);
    m_touchedNames.push_back(channel.name());
}

void MasterChannelModel::forget(SetupChannel& channel)
{
    if (m_closing)
        return;
    unindexName(channel);
    channel.setObserver(nullptr);
    if (fullRelinkAhead())
        return;
    m_touchedNames.push_back(channel.name());
    for (const kelm::GuardedPtr<SetupChannel>& source : channel.linkedSources()) {
        if (source)
            m_touched.push_back(source);
    }
}

namespace {

// The channel and any entry whose channel is gone.
auto droppedWith(const SetupChannel& channel)
{
    return [&channel](const kelm::GuardedPtr<SetupChannel>& entry) { return !entry || entry.get() == &channel; };
}

} // namespace

void MasterChannelModel::unindexName(SetupChannel& channel)
{
    m_byName.removeIf(nameHash(channel.name()), droppedWith(channel));
}

void MasterChannelModel::channelTouched(SetupChannel& channel)
{
    if (m_closing)
        return;
    if (!fullRelinkAhead() && (m_touched.empty() || m_touched.back().get() != &channel))
        m_touched.emplace_back(&channel);
    if (m_dirtied.empty() || m_dirtied.back().get() != &channel)
        m_dirtied.emplace_back(&channel);
}

void MasterChannelModel::channelDirtied(SetupChannel& channel)
{
    if (!m_closing)
        m_dirtied.emplace_back(&channel);
}

void MasterChannelModel::channelRenamed(SetupChannel& channel, const kelm::String& previous)
{
    if (m_closing)
        return;
    m_byName.removeIf(nameHash(previous), droppedWith(channel));
    m_byName.add(nameHash(channel.name()), kelm::GuardedPtr<SetupChannel>(&channel));
    if (fullRelinkAhead())
        return;
    m_touchedNames.push_back(previous);
    m_touchedNames.push_back(channel.name());
}

void MasterChannelModel::channelGone(SetupChannel& channel)
{
    forget(channel);
}

// ---- look-ups ----

template <class Accept>
kelm::GuardedPtr<SetupChannel> MasterChannelModel::firstNamed(const kelm::String& name, Accept accept) const
{
    const NamedChannels* found = m_byName.find(nameHash(name));
    if (!found)
        return {};
    // A name is mostly borne by one channel: the matches are kept without an allocation.
    boost::container::small_vector<SetupChannel*, 4> named;
    for (const kelm::GuardedPtr<SetupChannel>& channel : *found) {
        if (channel && accept(*channel) && channel->name() == name)
            named.push_back(channel.get());
    }
    if (named.size() == 1)
        return kelm::GuardedPtr<SetupChannel>(named.front());
    if (named.empty())
        return {};
    // The same name on several channels: the first row of them.
    for (SetupChannel* row : m_rows) {
        if (std::find(named.begin(), named.end(), row) != named.end())
            return kelm::GuardedPtr<SetupChannel>(row);
    }
    return {};
}

kelm::GuardedPtr<SetupChannel> MasterChannelModel::findByName(const kelm::String& name) const
{
    return firstNamed(name, [](const SetupChannel&) { return true; });
}

kelm::GuardedPtr<SetupChannel> MasterChannelModel::findChannelOfType(const kelm::String& name,
                                                                     std::uint16_t typeId) const
{
    return firstNamed(name, [typeId](const SetupChannel& channel) { return channel.item()->typeId() == typeId; });
}

kelm::GuardedPtr<SetupChannel> MasterChannelModel::findChannelOfKinds(const kelm::String& name,
                                                                      ChannelFilterFlags kinds) const
{
    return firstNamed(name, [kinds](const SetupChannel& channel) { return channel.kindFlags().hasAll(kinds); });
}

kelm::String MasterChannelModel::displayNameOf(const kelm::String& name) const
{
    const kelm::GuardedPtr<SetupChannel> channel = findByName(name);
    return channel ? channel->displayName() : kelm::String();
}

int MasterChannelModel::position(const kelm::GuardedPtr<SetupChannel>& channel) const
{
    // Rows hold live channels only: a dead pointer has none.
    const SetupChannel* const wanted = channel.get();
    if (!wanted)
        return -1;
    keyRows();
    const std::uint64_t key = wanted->rowKey();
    if (key == 0)
        return -1;
    const auto at = std::lower_bound(m_rowKeys.begin(), m_rowKeys.end(), key);
    if (at == m_rowKeys.end() || *at != key)
        return -1;
    const auto row = static_cast<std::size_t>(at - m_rowKeys.begin());
    return m_rows[row] == wanted ? kelm::narrow_cast<int>(row) : -1;
}

const std::vector<kelm::GuardedPtr<SetupChannel>>& MasterChannelModel::channels() const
{
    if (!m_listedCurrent) {
        m_listed.assign(m_rows.begin(), m_rows.end());
        m_listedCurrent = true;
    }
    return m_listed;
}

std::vector<kelm::GuardedPtr<SetupChannel>> MasterChannelModel::guardedRows() const
{
    return {m_rows.begin(), m_rows.end()};
}

namespace {

// The rows are keyed this far apart, room for 2^24 rows.
constexpr std::uint64_t RowKeySpacing = std::uint64_t{1} << 40;
// How far past its row before a new row's key goes: channels are mostly added one after the
// other at the end of their group, each right after the one before it, which thus leaves
// room for 2^20 of them before the rows are keyed again; halving the room instead would
// leave room for 40.
constexpr std::uint64_t RowKeyStep = std::uint64_t{1} << 20;

} // namespace

void MasterChannelModel::forgetRowIndex()
{
    m_rowKeysCurrent = false;
    m_listedCurrent = false;
}

void MasterChannelModel::keyRows() const
{
    if (m_rowKeysCurrent)
        return;
    m_rowKeys.resize(m_rows.size());
    std::uint64_t key = 0;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        m_rowKeys[row] = key += RowKeySpacing;
        m_rows[row]->setRowKey(key);
    }
    m_rowKeysCurrent = true;
}

void MasterChannelModel::placeRow(std::size_t at, SetupChannel& channel)
{
    at = std::min(at, m_rows.size());
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), &channel);
    m_listedCurrent = false;
    if (!m_rowKeysCurrent)
        return;
    const std::uint64_t before = at > 0 ? m_rowKeys[at - 1] : 0;
    const std::uint64_t after = at < m_rowKeys.size() ? m_rowKeys[at] : before + 2 * RowKeySpacing;
    if (after - before < 2) {
        m_rowKeysCurrent = false;
        return;
    }
    const std::uint64_t key = before + std::min((after - before) / 2, RowKeyStep);
    m_rowKeys.insert(m_rowKeys.begin() + static_cast<std::ptrdiff_t>(at), key);
    channel.setRowKey(key);
}

kelm::GuardedPtr<SetupChannel> MasterChannelModel::addChannel(int kind, const kelm::String& name)
{
    const kelm::RCPtr<SetupItemImpl> added = m_setup.addChannel(kind, name);
    if (!added)
        return {};
    const kelm::RCPtr<SetupItem> item(added.get());
    if (kelm::GuardedPtr<SetupChannel> channel = setupChannelOfItem(item))
        return channel;
    // The insert event is still queued in an open update bracket: the item is bound now, and
    // the event's pass over its group follows when the bracket ends.
    if (!bindQueuedItem(item)) {
        for (const std::unique_ptr<EquipmentEntry>& equipment : m_equipment) {
            for (const std::unique_ptr<ChannelGroupEntry>& entry : equipment->channelGroups)
                syncChannelGroup(*entry);
        }
    }
    return setupChannelOfItem(item);
}

bool MasterChannelModel::bindQueuedItem(const kelm::RCPtr<SetupItem>& item)
{
    const kelm::RCPtr<SetupGroup> group = item->parentGroup();
    ChannelGroupEntry* holder = nullptr;
    for (const std::unique_ptr<EquipmentEntry>& equipment : m_equipment) {
        for (const std::unique_ptr<ChannelGroupEntry>& entry : equipment->channelGroups) {
            if (!holder && entry->group == group)
                holder = entry.get();
        }
    }
    const std::int32_t index = holder ? item->indexInGroup() : -1;
    if (index < 0)
        return false;
    // The new channel follows the channel of the nearest item before it that has one, in the
    // entry and in the flat list alike; channels whose removal is still queued keep their
    // places until it is delivered. Searched from the end, where new items usually go.
    SetupChannel* before = nullptr;
    for (std::int32_t previous = index - 1; previous >= 0 && !before; --previous)
        before = channelOfItem(group->itemAt(previous)).get();
    std::vector<OwnedChannel>& channels = holder->channels;
    const auto entryPlace = [&channels](const SetupChannel* channel) {
        const auto found = std::find_if(channels.rbegin(), channels.rend(),
                                        [channel](const OwnedChannel& owned) { return owned.get() == channel; });
        return found == channels.rend() ? channels.end() : std::prev(found.base());
    };
    const auto after = before ? entryPlace(before) : channels.end();
    if (before && after == channels.end())
        return false;
    // Without one it goes first, before the entry's first channel in the flat list.
    const SetupChannel* first = (before || channels.empty()) ? nullptr : channels.front().get();
    const auto at = before ? std::next(after) : channels.begin();
    SetupChannel& channel = **channels.insert(at, makeBoundChannel(item));
    adopt(channel);
    noteAdded(channel);
    m_channelsAdded = true;
    const auto listed = [this](const SetupChannel* wanted) {
        const auto found = std::find(m_rows.rbegin(), m_rows.rend(), wanted);
        return found == m_rows.rend() ? m_rows.end() : std::prev(found.base());
    };
    const auto neighbour = before ? listed(before) : (first ? listed(first) : m_rows.end());
    if (neighbour == m_rows.end())
        rebuildFlatList();
    else
        placeRow(static_cast<std::size_t>((before ? std::next(neighbour) : neighbour) - m_rows.begin()), channel);
    return true;
}

kelm::String MasterChannelModel::uniqueChannelName(const kelm::String& name, const kelm::String& pattern) const
{
    return uniqueChannelNameAmong(name, pattern, [this](const kelm::String& candidate) {
        return static_cast<bool>(findByName(candidate));
    });
}

kelm::GuardedPtr<SetupChannel> MasterChannelModel::setupChannelOfItem(const kelm::RCPtr<SetupItem>& item) const
{
    return channelOfItem(item);
}

// ---- kelm::Model ----

kelm::String MasterChannelModel::displayText(const kelm::ModelIndex& index, int role) const
{
    static_cast<void>(role);
    const int row = index.row();
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return {};
    return m_rows[static_cast<std::size_t>(row)]->name();
}

int MasterChannelModel::rowCount(const kelm::ModelIndex& parent) const
{
    return parent.isValid() ? 0 : kelm::narrow_cast<int>(m_rows.size());
}

int MasterChannelModel::columnCount(const kelm::ModelIndex& parent) const
{
    static_cast<void>(parent);
    return 1;
}

// ---- repairs of older setups ----

void MasterChannelModel::fixupChannels()
{
    const std::vector<kelm::GuardedPtr<SetupChannel>> rows = guardedRows();
    for (const kelm::GuardedPtr<SetupChannel>& channel : rows) {
        if (!channel)
            continue;
        if (hasSuffix(channel->name(), textSuffix())) {
            if (!channel->xrefReference(RawMemberReference))
                fixupStringChannel(*channel);
        } else if (hasSuffix(channel->name(), revertSuffix())) {
            if (!channel->xrefReference(MainChannelReference))
                associateRevertChannel(*channel);
        }
    }
}

// Older setups kept the on-change revert channel without the links to its main channel.
void MasterChannelModel::associateRevertChannel(SetupChannel& channel)
{
    const kelm::String base = stripSuffix(channel.name(), ChannelNameSuffix::OnChangeRevert);
    const std::vector<kelm::GuardedPtr<SetupChannel>> rows = guardedRows();
    for (const kelm::GuardedPtr<SetupChannel>& main : rows) {
        if (!main || main->name() != base || main->sensorType() != TID_ON_CHANGE)
            continue;
        const kelm::SetupUndoScope scope(
            m_setup, kelm::translate(L"Associate %0 and %1").arg(main->name()).arg(channel.name()));
        channel.setXrefReference(MainChannelReference, *main->item());
        main->setXrefReference(OnChangeRevertReference, *channel.item());
    }
}

// Older setups kept a text channel as a separate "_string" channel beside the number it
// shows, or with a name that only looks like one.
void MasterChannelModel::fixupStringChannel(SetupChannel& channel)
{
    const kelm::String base = stripSuffix(channel.name(), ChannelNameSuffix::Text);
    const std::vector<kelm::GuardedPtr<SetupChannel>> rows = guardedRows();
    for (const kelm::GuardedPtr<SetupChannel>& partner : rows) {
        if (!partner || partner->name() != base)
            continue;
        if (isValuePartner(*partner, channel)) {
            kelm::SetupUndoScope scope(m_setup, kelm::translate(L"fixup raw channel"));
            const kelm::String valueName = base + ChannelNameSuffix::Value;
            if (!findByName(valueName))
                partner->rename(valueName, scope);
            channel.setXrefReference(RawMemberReference, *partner->item());
            partner->setXrefReference(MainChannelReference, *channel.item());
            return;
        }
        if (channel.hasTextSensor()) {
            const kelm::String newName = textChannelName(base);
            report(kelm::translate(L"Renamed string channel '%0' to '%1'").arg(channel.name()).arg(newName), channel);
            kelm::SetupUndoScope scope(m_setup, kelm::translate(L"Rename string channel"));
            channel.rename(newName, scope);
            return;
        }
        // The referrers are compared afresh: a channel loaded a moment ago has met no revision.
        channel.refreshLinks();
        if (channel.referrers().empty() && !channel.isUsedOnScreen()) {
            report(kelm::translate(L"Removed unused invalid string channel '%0'").arg(channel.name()), channel);
            const kelm::SetupUndoScope scope(m_setup, kelm::translate(L"Remove invalid string channel"));
            // The channel is destroyed once the removal is delivered: nothing may touch it after.
            channel.remove();
            return;
        }
        const kelm::String newName = textChannelName(base);
        report(kelm::translate(L"Renamed invalid string channel '%0' to '%1'").arg(channel.name()).arg(newName),
               channel);
        kelm::SetupUndoScope scope(m_setup, kelm::translate(L"Rename invalid string channel"));
        channel.rename(newName, scope);
        return;
    }
}

// The raw number and the text of one source, stored as two channels: the text one reads the
// number through an identity scalar, or the other way round.
bool MasterChannelModel::isValuePartner(const SetupChannel& partner, const SetupChannel& channel) const
{
    if (&partner == &channel)
        return false;
    const kelm::String source = partner.sourceName();
    if (source.empty() || source != channel.sourceName())
        return false;
    if (!partner.sensorItem() || !channel.sensorItem())
        return false;
    return (partner.hasTextSensor() && isIdentityScalar(channel.sensorItem()))
           || (channel.hasTextSensor() && isIdentityScalar(partner.sensorItem()));
}

void MasterChannelModel::stripStringSuffixes()
{
    const std::vector<kelm::GuardedPtr<SetupChannel>> rows = guardedRows();
    for (const kelm::GuardedPtr<SetupChannel>& channel : rows) {
        if (!channel || !hasSuffix(channel->name(), textSuffix()))
            continue;
        const kelm::String base = stripSuffix(channel->name(), ChannelNameSuffix::Text);
        // A channel is never left without a name.
        if (base.empty() || findByName(base))
            continue;
        kelm::SetupUndoScope scope(m_setup, kelm::translate(L"Fixup string channel name"));
        channel->rename(base, scope);
    }
}

kelm::String MasterChannelModel::textChannelName(const kelm::String& base) const
{
    const kelm::String name = base + L" Text";
    if (!m_setup.channelNameExists(name))
        return name;
    NamePattern pattern;
    pattern.prefix = name.toUtf8() + ".";
    return m_setup.makeUniqueName(TID_OUTPUT, pattern);
}

void MasterChannelModel::report(const kelm::String& text, const SetupChannel& channel)
{
    m_setup.setupCheckModel().addAdhocInfo(text, channel.item());
}
