#include "channels/setup_unifiedchannelmodel.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_channelnames.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

// The back reference of a member to its main channel.
constexpr std::uint16_t SensorOutputReference = MainChannelReference;
constexpr std::uint16_t FirstInput = 1;
constexpr std::size_t MaxJournalledInserts = 4096;

// Restores a flag when the scope ends, also on an exception.
class FlagScope
{
public:
    FlagScope(bool& flag, bool value) : m_flag(flag), m_saved(std::exchange(flag, value)) {}
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

// The default name patterns by the channel kinds of SetupModel::addChannel.
const wchar_t* defaultNamePattern(int kind)
{
    switch (kind) {
    case 2:
        return L"CAN1 %1";
    case 3:
        return L"CAN2 %1";
    case 5:
        return L"Text %1";
    case 8:
        return L"Logic %1";
    case 9:
        return L"Notification %1";
    case 10:
        return L"Selector %1";
    case 11:
        return L"Gradient %1";
    case 12:
        return L"Filter %1";
    case 13:
    case 14:
        return L"Timer %1";
    default:
        return L"Channel %1";
    }
}

// A source is named by its unified channel or by one of its setup channels.
bool sameChannel(const kelm::GuardedPtr<Channel>& a, const kelm::GuardedPtr<Channel>& b)
{
    if (a.get() == b.get())
        return true;
    if (!a || !b)
        return false;
    const kelm::GuardedPtr<UnifiedChannel> unifiedA = a->unifiedChannel();
    return unifiedA && unifiedA.get() == b->unifiedChannel().get();
}

bool sameText(const kelm::String& a, const kelm::String& b)
{
    return a.length() == b.length() && a == b;
}

// The items that hold the part item in one of their input chains, as SetupChannel::
// hasPartChannel walks them forwards: an item naming it by any reference, or naming by any
// reference a modifier whose input 1 leads on to it through modifiers. More may be listed;
// callers confirm each.
std::vector<kelm::RCPtr<SetupItem>> chainHoldersOf(const kelm::RCPtr<SetupItem>& part)
{
    std::vector<kelm::RCPtr<SetupItem>> holders;
    std::vector<kelm::RCPtr<SetupItem>> pending{part};
    std::unordered_set<const SetupItem*> walked{part.get()};
    std::unordered_set<const SetupItem*> listed;
    while (!pending.empty()) {
        const kelm::RCPtr<SetupItem> current = std::move(pending.back());
        pending.pop_back();
        if (!current->isAttached())
            continue;
        for (const kelm::RCPtr<SetupItem>& record : current->collectDependents()) {
            kelm::RCPtr<SetupItem> holder = record->parentItem();
            if (!holder)
                continue;
            std::uint16_t referenceId = 0;
            if (record->getValue(VID_RID, &referenceId, sizeof referenceId) && referenceId == FirstInput
                && isModifierItem(*holder) && walked.insert(holder.get()).second)
                pending.push_back(holder);
            if (listed.insert(holder.get()).second)
                holders.push_back(std::move(holder));
        }
    }
    return holders;
}

// The channels in row order, each once, those in no row left out. Each is placed by its row
// key: the few channels one addition joins cost no pass over every row.
std::vector<kelm::GuardedPtr<UnifiedChannel>> inRowOrder(std::vector<kelm::GuardedPtr<UnifiedChannel>> channels,
                                                         const UnifiedChannelModelBase& model)
{
    if (channels.size() < 2)
        return channels;
    std::vector<std::pair<int, kelm::GuardedPtr<UnifiedChannel>>> placed;
    placed.reserve(channels.size());
    for (kelm::GuardedPtr<UnifiedChannel>& channel : channels) {
        if (!channel)
            continue;
        if (const int row = model.keyedRow(*channel); row >= 0)
            placed.emplace_back(row, std::move(channel));
    }
    std::sort(placed.begin(), placed.end(), [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<kelm::GuardedPtr<UnifiedChannel>> ordered;
    ordered.reserve(placed.size());
    for (std::size_t at = 0; at < placed.size(); ++at) {
        if (at == 0 || placed[at].first != placed[at - 1].first)
            ordered.push_back(std::move(placed[at].second));
    }
    return ordered;
}

// Guarded pointers to every row, taken before a pass that may remove rows as it goes.
std::vector<kelm::GuardedPtr<UnifiedChannel>> guardedRows(const std::vector<std::unique_ptr<UnifiedChannel>>& rows)
{
    std::vector<kelm::GuardedPtr<UnifiedChannel>> guarded;
    guarded.reserve(rows.size());
    for (const std::unique_ptr<UnifiedChannel>& row : rows)
        guarded.emplace_back(row.get());
    return guarded;
}

} // namespace

// ---- rows ----

int UnifiedChannelModelBase::rowCount(const kelm::ModelIndex& /*parent*/) const
{
    return static_cast<int>(m_rows.size());
}

void UnifiedChannelModelTraits::init(UnifiedChannelModel& model)
{
    Column& column = addColumn(kelm::translate(L"Channel"));
    const auto name = [](const std::unique_ptr<UnifiedChannel>& channel) {
        return channel ? channel->name() : kelm::String();
    };
    column.displayText = name;
    column.editText = name;
    column.texts[kelm::ValueRole::IdText] = name;
    column.flags = kelm::ModelFlag::Default;
    // The rename answers with its own reset, so the cell reports nothing taken.
    const kelm::GuardedPtr<UnifiedChannelModel> owner(&model);
    column.setters[kelm::ValueRole::EditText] = [owner](std::unique_ptr<UnifiedChannel>& channel,
                                                        const kelm::Variant& value) {
        if (owner && channel)
            owner->renameFromEditor(*channel, value.toString());
        return false;
    };
}

kelm::String UnifiedChannelModelTraits::getDisplayText(const std::unique_ptr<UnifiedChannel>& row, int /*column*/) const
{
    return row ? row->name() : kelm::String();
}

// ---- undo macros ----

ChannelModelUndoMacro::ChannelModelUndoMacro(const kelm::String& name, UnifiedChannelModel& model, FollowUp followUp)
    : kelm::MacroCommand(name), m_model(&model), m_followUp(followUp)
{
}

void ChannelModelUndoMacro::redo()
{
    kelm::MacroCommand::redo();
    if (UnifiedChannelModel* model = m_model.get())
        (model->*m_followUp)();
}

void ChannelModelUndoMacro::undo()
{
    kelm::MacroCommand::undo();
    if (UnifiedChannelModel* model = m_model.get())
        (model->*m_followUp)();
}

RenameChannelUndoMacro::RenameChannelUndoMacro(const kelm::String& name, UnifiedChannelModel& model)
    : ChannelModelUndoMacro(name, model, &UnifiedChannelModel::refreshNames)
{
}

SetPrimarySourceUndoMacro::SetPrimarySourceUndoMacro(const kelm::String& name, UnifiedChannelModel& model)
    : ChannelModelUndoMacro(name, model, &UnifiedChannelModel::requestReset)
{
}

// ---- construction and loading ----

UnifiedChannelModel::UnifiedChannelModel(Setup& setup)
    : m_setup(setup), m_master(std::make_unique<MasterChannelModel>(setup))
{
    traits().init(*this);
    m_master->channelsAdded().connect(this, &UnifiedChannelModel::resolveAdded);
    m_setup.addUpdateListener(this);
}

UnifiedChannelModel::~UnifiedChannelModel()
{
    // The setup outlives its companions; a bracket after this must not reach a dead listener.
    m_setup.removeUpdateListener(this);
    m_master->channelsAdded().disconnectReceiver(this);
    for (const auto& entry : m_filterModels) {
        if (ChannelFilterModel* view = entry.second.get())
            view->setSourceModel(nullptr);
    }
    std::vector<std::unique_ptr<UnifiedChannel>> rows = std::move(m_rows);
    rows.clear();
}

void UnifiedChannelModel::load()
{
    inLoadBracket([this] {
        clear();
        m_master->load();
        resolveAll();
        m_master->applyPendingChanges();
    });
}

void UnifiedChannelModel::loadDirect()
{
    inLoadBracket([this] {
        clear();
        m_master->load();
        const std::vector<kelm::GuardedPtr<SetupChannel>> channels = m_master->guardedRows();
        m_rows.reserve(m_rows.size() + channels.size());
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels) {
            if (channel)
                createUnifiedChannel(*channel);
        }
        refreshFlaggedChannels();
        m_master->applyPendingChanges();
    });
}

// Loading runs inside one update bracket (the setup's initialisation holds one open already):
// a reset asked for by one new channel must not refresh the channels before every member has
// joined its unified channel, or a units member not joined yet would be made a second time.
template <class Load>
void UnifiedChannelModel::inLoadBracket(Load load)
{
    const FlagScope loading(m_loading, true);
    // A load inside a load keeps the outer one's conversions.
    const struct Conversions
    {
        std::optional<UnitConversionMemo>& memo;
        bool made;
        ~Conversions()
        {
            if (made)
                memo.reset();
        }
    } conversions{m_loadConversions, !m_loadConversions};
    if (std::shared_ptr<const kelm::units::UnitSystem> system = conversions.made ? m_setup.unitSystem() : nullptr)
        m_loadConversions.emplace(std::move(system));
    m_setup.beginInsert();
    try {
        load();
    } catch (...) {
        try {
            m_setup.endInsert();
        } catch (...) {
            // The load's own failure is the one to report.
        }
        throw;
    }
    m_setup.endInsert();
}

void UnifiedChannelModel::clear()
{
    std::vector<std::unique_ptr<UnifiedChannel>> rows = std::move(m_rows);
    m_rows.clear();
    // Out of the rows from here on, while they go.
    for (const std::unique_ptr<UnifiedChannel>& row : rows)
        row->rowNote() = {};
    m_rowOrder = RowOrder::Unknown;
    m_rowsByName.clear();
    m_renamedRows.clear();
    m_staleNameEntries = 0;
    m_rowNamesUnlisted = true;
    changeRevision();
    rows.clear();
    emitReset();
}

// ---- resolving the master list into unified channels ----

void UnifiedChannelModel::resolveAll()
{
    {
        const kelm::SignalBlocker resets(kelm::Model::changed);
        const kelm::SignalBlocker inserts(rowsInserted);
        {
            kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
            std::vector<const SetupChannel*> resolving;
            const std::vector<kelm::GuardedPtr<SetupChannel>> channels = m_master->guardedRows();
            // Each channel marks the row it joins once: room for every mark the list makes.
            m_flagged.reserve(m_flagged.size() + channels.size());
            // A row has a channel of the list at least: room for every row the list makes.
            m_rows.reserve(m_rows.size() + channels.size());
            for (const kelm::GuardedPtr<SetupChannel>& channel : channels) {
                if (channel)
                    resolveChannel(*channel, resolving);
            }
            scope.end();
        }
        refreshFlaggedChannels();
        {
            kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
            for (const kelm::GuardedPtr<UnifiedChannel>& row : guardedRows(m_rows)) {
                if (row)
                    row->updateStructure(scope);
            }
            scope.end();
        }
    }
    // Outside the blockers: the reset this owes must not be swallowed.
    requestReset();
}

// Every channel listed before stays as it was joined: only the new ones are resolved, in list
// order, and only the unified channels they joined (or whose input chains they lie in) have
// their structure brought up to date.
void UnifiedChannelModel::resolveAdded()
{
    // A copy: joining may add members, which the master list announces again later.
    const std::vector<kelm::GuardedPtr<SetupChannel>> added = m_master->addedChannels();
    {
        const kelm::SignalBlocker resets(kelm::Model::changed);
        const kelm::SignalBlocker inserts(rowsInserted);
        std::vector<kelm::GuardedPtr<UnifiedChannel>> joined;
        {
            kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
            std::vector<const SetupChannel*> resolving;
            for (const kelm::GuardedPtr<SetupChannel>& channel : added) {
                if (!channel)
                    continue;
                kelm::GuardedPtr<UnifiedChannel> owner = resolveChannel(*channel, resolving);
                if (!owner && channel)
                    owner = unifiedChannelOf(*channel);
                if (owner)
                    joined.push_back(std::move(owner));
            }
            scope.end();
        }
        refreshFlaggedChannels();
        {
            kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
            for (const kelm::GuardedPtr<UnifiedChannel>& row : inRowOrder(std::move(joined), *this)) {
                if (row)
                    row->updateStructure(scope);
            }
            scope.end();
        }
    }
    requestReset();
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::resolveChannel(SetupChannel& channel,
                                                                     std::vector<const SetupChannel*>& resolving)
{
    if (channel.isPartChannel())
        return {};
    if (kelm::GuardedPtr<UnifiedChannel> found = unifiedChannelOf(channel))
        return found;
    // Back references that lead round in a circle (a damaged or hostile file) end at the
    // channel met again, which gets a unified channel of its own.
    if (std::find(resolving.begin(), resolving.end(), &channel) != resolving.end())
        return createUnifiedChannel(channel);
    if (const kelm::RCPtr<SetupItem> mainItem = channel.xrefReference(SensorOutputReference)) {
        const kelm::GuardedPtr<SetupChannel> main = m_master->setupChannelOfItem(mainItem);
        if (!main)
            return refuseAssociation(channel, kelm::translate(L"Invalid reference in file (RID_SENSOR_OUTPUT)"));
        resolving.push_back(&channel);
        kelm::GuardedPtr<UnifiedChannel> owner;
        try {
            owner = resolveChannel(*main, resolving);
        } catch (...) {
            resolving.pop_back();
            throw;
        }
        resolving.pop_back();
        if (owner) {
            try {
                owner->insert(channel);
            } catch (const kelm::InternalException& refusal) {
                return refuseAssociation(channel, refusal.message());
            }
            return owner;
        }
    }
    return createUnifiedChannel(channel);
}

// A load ends with the refusal. Channels that come later arrive while the setup delivers the
// end of an update bracket, where an exception would leave the bracket's undo step open and
// the channel unjoined, to be refused again with every later channel: the refusal is shown
// instead and the channel listed on its own.
kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::refuseAssociation(SetupChannel& channel, const kelm::String& text)
{
    if (m_loading)
        throw kelm::InternalException(text);
    Setup::showError(text);
    return createUnifiedChannel(channel);
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::createUnifiedChannel(SetupChannel& channel)
{
    if (channel.isPartChannel())
        return {};
    auto unified = std::make_unique<UnifiedChannel>(*this, channel);
    UnifiedChannel& made = *unified;
    const kelm::GuardedPtr<UnifiedChannel> result(&made);
    if (m_loading) {
        placeRow(-1, std::move(unified));
    } else {
        const Placement placement = insertPosition(channel);
        placeRow(placement.row, std::move(unified), placement.keepsOrder);
        m_latestHint = (m_latestHint + 1) % PlaceHints;
        m_placeHints[m_latestHint] = made.rowNote().key;
    }
    requestReset();
    return result;
}

void UnifiedChannelModel::placeRow(int row, std::unique_ptr<UnifiedChannel> channel, bool orderKept)
{
    UnifiedChannel& inserted = *channel;
    std::size_t place = m_rows.size();
    if (row >= 0 && isValidRow(row)) {
        place = static_cast<std::size_t>(row);
        // The rows from the place on move up by pointer swaps, which an insert's move-assignments
        // would do testing each place for a row to delete; the empty place comes down to the row.
        m_rows.emplace_back();
        Row* const rows = m_rows.data();
        for (std::size_t at = m_rows.size() - 1; at > place; --at)
            rows[at].swap(rows[at - 1]);
        rows[place] = std::move(channel);
    } else {
        m_rows.push_back(std::move(channel));
    }
    keyInsertedRow(place);
    if (!orderKept)
        checkRowOrder(inserted);
    if (!m_rowNamesUnlisted)
        m_rowsByName[inserted.name()].emplace_back(&inserted);
    // Views take in a few inserts one by one; past this many they are better off rebuilt
    // (a long load), and the list stays bounded.
    if (m_inserted.size() < MaxJournalledInserts) {
        m_inserted.push_back(&inserted);
        inserted.rowNote().appendedInRound = m_viewRound;
    } else {
        changeRevision();
    }
    // A flag raised before the channel had its row was let go by the refresh; a note not
    // taken yet (the last one, as taking its first member leaves it) serves as it is.
    if (inserted.isDirty() && (m_flagged.empty() || m_flagged.back().get() != &inserted))
        m_flagged.emplace_back(&inserted);
}

void UnifiedChannelModel::keyInsertedRow(std::size_t place)
{
    // Room for this many inserts at one place before every row takes a new key.
    constexpr std::uint64_t Spacing = std::uint64_t{1} << 32;
    const auto keyAt = [this](std::size_t at) { return m_rows[at]->rowNote().key; };
    const std::uint64_t before = place > 0 ? keyAt(place - 1) : 0;
    const std::uint64_t after = place + 1 < m_rows.size() ? keyAt(place + 1) : before + 2 * Spacing;
    if (after - before >= 2) {
        m_rows[place]->rowNote().key = before + (after - before) / 2;
        return;
    }
    std::uint64_t key = 0;
    for (const std::unique_ptr<UnifiedChannel>& row : m_rows)
        row->rowNote().key = key += Spacing;
}

UnifiedChannelModel::Placement UnifiedChannelModel::insertPosition(SetupChannel& channel) const
{
    if (m_rows.empty())
        return {};
    const int position = m_master->position(kelm::GuardedPtr<SetupChannel>(&channel));
    if (position == static_cast<int>(m_master->channelCount()) - 1)
        return {};
    const int last = static_cast<int>(m_rows.size()) - 1;
    if (m_placeByHalving && rowsInMasterOrder()) {
        // What the walk below meets first: the last row whose position is at most the one
        // after the channel's.
        int lastListed = -1;
        const int row = static_cast<int>(rowsListedUpTo(position + 1, lastListed)) - 1;
        if (row < 0)
            return {};
        // The new row's only member is listed at position, which no other row's is: the row
        // before the place is listed before it, the one after past it, and the order stands.
        const bool keepsOrder = position >= 0;
        if (lastListed == position + 1)
            return {row, keepsOrder};
        return {row == last ? -1 : row + 1, keepsOrder};
    }
    for (int row = last; row >= 0; --row) {
        const int master = masterPosition(*m_rows[static_cast<std::size_t>(row)]);
        if (master == position + 1)
            return {row};
        if (master <= position)
            return {row == last ? -1 : row + 1};
    }
    return {};
}

std::size_t UnifiedChannelModel::rowsListedUpTo(int wanted, int& lastListed) const
{
    const auto listedAt = [this](std::size_t row) { return listedPosition(*m_rows[row]).value_or(-1); };
    // The listed positions never fall along the rows: the count is where they first pass
    // wanted, and a row at most wanted followed by one past it (or by none) marks it. The new
    // channel's master neighbour after it mostly heads the row after the one placed there
    // last: a step or two on from a hint.
    constexpr std::size_t StepsFromHint = 2;
    for (std::size_t back = 0; back < PlaceHints; ++back) {
        const std::uint64_t hint = m_placeHints[(m_latestHint + PlaceHints - back) % PlaceHints];
        if (hint == 0)
            continue;
        const auto keyed = std::lower_bound(m_rows.begin(), m_rows.end(), hint,
                                            [](const std::unique_ptr<UnifiedChannel>& row, std::uint64_t wanted) {
                                                return row->rowNote().key < wanted;
                                            });
        if (keyed == m_rows.end())
            continue;
        auto place = static_cast<std::size_t>(keyed - m_rows.begin());
        int listed = listedAt(place);
        if (listed > wanted)
            continue;
        for (std::size_t step = 0; step < StepsFromHint; ++step, ++place) {
            if (place + 1 == m_rows.size()) {
                lastListed = listed;
                return place + 1;
            }
            const int next = listedAt(place + 1);
            if (next > wanted) {
                lastListed = listed;
                return place + 1;
            }
            listed = next;
        }
    }
    const auto after = std::upper_bound(m_rows.begin(), m_rows.end(), wanted,
                                        [this](int value, const std::unique_ptr<UnifiedChannel>& row) {
                                            return value < listedPosition(*row).value_or(-1);
                                        });
    const auto count = static_cast<std::size_t>(after - m_rows.begin());
    lastListed = count > 0 ? listedAt(count - 1) : -1;
    return count;
}

int UnifiedChannelModel::masterPosition(const UnifiedChannel& channel) const
{
    int lowest = -1;
    for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place) {
        const kelm::GuardedPtr<SetupChannel>& member = channel.member(static_cast<UnifiedChannel::Member>(place));
        if (!member)
            continue;
        const int position = m_master->position(member);
        if (position >= 0 && (lowest < 0 || position < lowest))
            lowest = position;
    }
    return lowest;
}

std::optional<int> UnifiedChannelModel::listedPosition(const UnifiedChannel& channel) const
{
    std::optional<int> lowest;
    for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place) {
        const kelm::GuardedPtr<SetupChannel>& member = channel.member(static_cast<UnifiedChannel::Member>(place));
        if (!member)
            continue;
        const int position = m_master->position(member);
        if (position < 0)
            return std::nullopt;
        if (!lowest || position < *lowest)
            lowest = position;
    }
    return lowest;
}

bool UnifiedChannelModel::rowsInMasterOrder() const
{
    if (m_rowOrderRevision != m_master->orderRevision()) {
        m_rowOrderRevision = m_master->orderRevision();
        m_rowOrder = RowOrder::Unknown;
    }
    if (m_rowOrder == RowOrder::Unknown) {
        m_rowOrder = RowOrder::MasterOrder;
        int previous = 0;
        for (const std::unique_ptr<UnifiedChannel>& row : m_rows) {
            const std::optional<int> position = listedPosition(*row);
            if (!position || *position < previous) {
                m_rowOrder = RowOrder::Other;
                break;
            }
            previous = *position;
        }
    }
    return m_rowOrder == RowOrder::MasterOrder;
}

void UnifiedChannelModel::checkRowOrder(const UnifiedChannel& channel)
{
    // A stale answer is found again in full when it is next asked for.
    if (m_rowOrder != RowOrder::MasterOrder || m_rowOrderRevision != m_master->orderRevision())
        return;
    const int row = keyedRow(channel);
    if (row < 0)
        return;
    const auto place = static_cast<std::size_t>(row);
    const std::optional<int> position = listedPosition(channel);
    bool ordered = position.has_value();
    if (ordered && place > 0) {
        const std::optional<int> before = listedPosition(*m_rows[place - 1]);
        ordered = before && *before <= *position;
    }
    if (ordered && place + 1 < m_rows.size()) {
        const std::optional<int> after = listedPosition(*m_rows[place + 1]);
        ordered = after && *position <= *after;
    }
    if (!ordered)
        m_rowOrder = RowOrder::Other;
}

int UnifiedChannelModelBase::keyedRow(const UnifiedChannel& channel) const
{
    // A row's key is 0 while it is in no row.
    const std::uint64_t key = channel.rowNote().key;
    if (key == 0)
        return -1;
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), key,
                                     [](const std::unique_ptr<UnifiedChannel>& row, std::uint64_t wanted) {
                                         return row->rowNote().key < wanted;
                                     });
    return at != m_rows.end() && at->get() == &channel ? static_cast<int>(at - m_rows.begin()) : -1;
}

// Told by each row it holds before the row's removed signal goes out, in the place the first
// slot of that signal had: the row is deleted here, so no later slot would be reached.
UnitConversionMemo* UnifiedChannelModel::unitConversions()
{
    return m_loadConversions ? &*m_loadConversions : nullptr;
}

bool UnifiedChannelModel::channelRemoved(UnifiedChannel& channel)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&channel](const std::unique_ptr<UnifiedChannel>& row) { return row.get() == &channel; });
    if (found == m_rows.end())
        return false;
    // Taken out first: deleting it may reach this model again.
    std::unique_ptr<UnifiedChannel> gone = std::move(*found);
    m_rows.erase(found);
    gone->rowNote() = {};
    ++m_staleNameEntries;
    // Taking a row out keeps an order; it may also end a disorder.
    if (m_rowOrder == RowOrder::Other)
        m_rowOrder = RowOrder::Unknown;
    changeRevision();
    gone.reset();
    requestReset();
    return true;
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::unifiedChannelOf(SetupChannel& channel) const
{
    SetupChannel* root = channel.owningRoot();
    if (!root)
        return {};
    // The root is no part channel, so only a row it is a member of holds it, and such a row
    // is the one its link names: a root without a link is in no row.
    return root->unifiedChannel();
}

// A member keeps its link to the unified channel that took it for as long as it is its
// member, and a link a channel kept after leaving is confirmed by no owner: the link answers
// without an index of every member.
kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::ownerOfMember(const SetupChannel& channel) const
{
    kelm::GuardedPtr<UnifiedChannel> owner = channel.unifiedChannel();
    return owner && owner->isOwnedBy(*this) && owner->hasMember(channel) ? owner : nullptr;
}

void UnifiedChannelModel::memberJoined(UnifiedChannel& channel, SetupChannel& member)
{
    m_master->noteOwnerChanged(member);
    checkRowOrder(channel);
}

void UnifiedChannelModel::memberLeft(UnifiedChannel& channel, SetupChannel& member)
{
    m_master->noteOwnerChanged(member);
    checkRowOrder(channel);
}

std::vector<const UnifiedChannel*> UnifiedChannelModel::holdersOf(SetupChannel& channel) const
{
    std::vector<const UnifiedChannel*> holders;
    if (const kelm::GuardedPtr<UnifiedChannel> owner = ownerOfMember(channel))
        holders.push_back(owner.get());
    if (!channel.isPartChannel() || !channel.item()->isAttached())
        return holders;
    for (const kelm::RCPtr<SetupItem>& item : chainHoldersOf(channel.item())) {
        const kelm::GuardedPtr<SetupChannel> main = channelOfItem(item);
        const kelm::GuardedPtr<UnifiedChannel> owner = main ? ownerOfMember(*main) : nullptr;
        if (owner && owner->mainChannel() == main && owner->contains(channel)
            && std::find(holders.begin(), holders.end(), owner.get()) == holders.end())
            holders.push_back(owner.get());
    }
    return holders;
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item) const
{
    const kelm::GuardedPtr<SetupChannel> channel = m_master->setupChannelOfItem(item);
    return channel ? unifiedChannelOf(*channel) : nullptr;
}

// ---- the reset protocol ----

void UnifiedChannelModel::requestReset()
{
    if (m_resetPending)
        return;
    m_resetPending = true;
    m_setup.beginInsert();
    m_setup.endInsert();
}

void UnifiedChannelModel::onSetupUpdateBegin()
{
    ++m_updateDepth;
}

void UnifiedChannelModel::onSetupUpdateEnd(bool /*changed*/)
{
    const bool outermost = m_updateDepth == 1;
    if (outermost) {
        try {
            refreshFlaggedChannels();
        } catch (...) {
            --m_updateDepth;
            throw;
        }
    }
    --m_updateDepth;
    if (outermost)
        applyPendingChanges();
}

void UnifiedChannelModel::applyPendingChanges()
{
    m_master->applyPendingChanges();
    refreshFlaggedChannels();
    if (std::exchange(m_resetPending, false))
        emitReset();
}

void UnifiedChannelModel::channelFlagged(UnifiedChannel& channel)
{
    m_flagged.emplace_back(&channel);
}

void UnifiedChannelModel::kindFlagsChanged(UnifiedChannel& channel)
{
    // A channel without a row yet is read when it gets one.
    if (channel.rowNote().key != 0 && !isUnseen(channel))
        changeRevision();
}

void UnifiedChannelModel::nameChanged(UnifiedChannel& channel)
{
    if (!m_rowNamesUnlisted)
        m_renamedRows.emplace_back(&channel);
    for (const auto& entry : m_filterModels) {
        if (ChannelFilterModel* view = entry.second.get())
            view->noteRenamed(channel);
    }
}

std::vector<kelm::GuardedPtr<UnifiedChannel>> UnifiedChannelModel::takeDirtyRows()
{
    // Most flushes flag nothing: they take nothing and make no list.
    if (m_flagged.empty())
        return {};
    std::vector<kelm::GuardedPtr<UnifiedChannel>> flagged = std::exchange(m_flagged, {});
    // The emptied list comes back as the next one: flags arrive one by one, each flush's
    // first would otherwise allocate again. Nothing here flags a channel meanwhile.
    const struct GiveBack
    {
        std::vector<kelm::GuardedPtr<UnifiedChannel>>& taken;
        std::vector<kelm::GuardedPtr<UnifiedChannel>>& next;
        ~GiveBack()
        {
            taken.clear();
            if (next.empty())
                next.swap(taken);
        }
    } giveBack{flagged, m_flagged};
    // Row order, each once: the refresh goes as a pass over the rows would. A load flags its
    // rows in row order, a row again only right after itself: then the list is taken as it
    // stands, and sorted only when a row comes before one flagged earlier.
    const auto keyOf = [](const kelm::GuardedPtr<UnifiedChannel>& channel) -> std::uint64_t {
        const UnifiedChannel* live = channel.get();
        return live && live->isDirty() ? live->rowNote().key : 0;
    };
    std::vector<kelm::GuardedPtr<UnifiedChannel>> taken;
    taken.reserve(flagged.size());
    std::uint64_t lastKey = 0;
    std::size_t at = 0;
    for (; at < flagged.size(); ++at) {
        const std::uint64_t key = keyOf(flagged[at]);
        if (key == 0 || key == lastKey)
            continue;
        if (key < lastKey)
            break;
        taken.push_back(std::move(flagged[at]));
        lastKey = key;
    }
    if (at == flagged.size())
        return taken;
    std::vector<std::pair<std::uint64_t, kelm::GuardedPtr<UnifiedChannel>>> keyed;
    keyed.reserve(taken.size() + flagged.size() - at);
    for (kelm::GuardedPtr<UnifiedChannel>& channel : taken)
        keyed.emplace_back(channel->rowNote().key, std::move(channel));
    for (; at < flagged.size(); ++at) {
        if (const std::uint64_t key = keyOf(flagged[at]); key != 0)
            keyed.emplace_back(key, std::move(flagged[at]));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& left, const auto& right) { return left.first < right.first; });
    taken.clear();
    for (std::size_t place = 0; place < keyed.size(); ++place) {
        if (place == 0 || keyed[place].first != keyed[place - 1].first)
            taken.push_back(std::move(keyed[place].second));
    }
    return taken;
}

void UnifiedChannelModel::refreshFlaggedChannels()
{
    // Asked at every flush and every bracket's end, which mostly flag nothing.
    while (!m_flagged.empty()) {
        const std::vector<kelm::GuardedPtr<UnifiedChannel>> dirty = takeDirtyRows();
        if (dirty.empty())
            return;
        kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
        try {
            for (const kelm::GuardedPtr<UnifiedChannel>& channel : dirty) {
                if (channel)
                    channel->refresh();
            }
        } catch (...) {
            // The ones a failed refresh left dirty are found again by the next refresh.
            m_flagged.insert(m_flagged.end(), dirty.begin(), dirty.end());
            throw;
        }
        m_resetPending = true;
        scope.end();
    }
}

void UnifiedChannelModel::refreshNames()
{
    bool changedName = false;
    for (const kelm::GuardedPtr<UnifiedChannel>& row : guardedRows(m_rows)) {
        if (row && row->refreshName())
            changedName = true;
    }
    if (changedName)
        requestReset();
}

// ---- edits ----

void UnifiedChannelModel::renameFromEditor(UnifiedChannel& channel, const kelm::String& text)
{
    renameChannel(kelm::GuardedPtr<Channel>(&channel), text);
}

kelm::String UnifiedChannelModel::renameTarget(const kelm::String& requested)
{
    // The checks judge the name the storage will keep, not the text as asked for.
    const kelm::String stored = storedTextForm(requested);
    const std::size_t suffix = suffixPosition(stored, L"_string");
    return suffix == kelm::String::npos ? stored : stored.substr(0, suffix);
}

kelm::String UnifiedChannelModel::renameRefusal(const kelm::String& newName) const
{
    if (m_setup.isPredefinedChannelName(newName))
        return kelm::translate(L"Can't set channel to reserved name \"%0\"").arg(newName);
    if (newName.empty())
        return kelm::translate(L"Can't set a blank channel name");
    if (findByName(newName) || m_master->findByName(newName))
        return kelm::translate(L"A channel already exists called \"%0\"").arg(newName);
    return {};
}

void UnifiedChannelModel::renameChannel(const kelm::GuardedPtr<Channel>& channel, const kelm::String& requested)
{
    if (!channel)
        return;
    const kelm::String newName = renameTarget(requested);
    if (sameText(newName, channel->name()))
        return;
    if (const kelm::String refusal = renameRefusal(newName); !refusal.empty()) {
        Setup::showError(refusal);
        return;
    }
    const kelm::String step = kelm::translate(L"Rename channel '%0' to '%1'").arg(channel->name()).arg(newName);
    {
        kelm::SetupUndoScope scope(m_setup, std::make_unique<RenameChannelUndoMacro>(step, *this));
        channel->rename(newName, scope);
        // Asked for while the step's bracket is open, so its end emits the one reset.
        requestReset();
        scope.end();
    }
}

void UnifiedChannelModel::setPrimarySource(const kelm::GuardedPtr<UnifiedChannel>& channel,
                                           const kelm::GuardedPtr<Channel>& source)
{
    if (!channel)
        return;
    if (sameChannel(channel->source(FirstInput), source))
        return;
    const kelm::String step = kelm::translate(L"Set primary source on channel '%0'").arg(channel->displayName());
    {
        kelm::SetupUndoScope scope(m_setup, std::make_unique<SetPrimarySourceUndoMacro>(step, *this));
        channel->setSource(FirstInput, source);
        requestReset();
        scope.end();
    }
}

bool UnifiedChannelModel::removeRows(const kelm::ModelSelection& selection)
{
    const std::vector<int> rows = selection.rows();
    std::vector<kelm::GuardedPtr<UnifiedChannel>> doomed;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!isValidRow(*row))
            continue;
        UnifiedChannel& channel = *m_rows[static_cast<std::size_t>(*row)];
        if (channel.kindFlags().has(ChannelFilterFlag::Predefined))
            throw kelm::Exception(kelm::translate(L"Can't delete predefined channel \"%0\"").arg(channel.name()));
        doomed.emplace_back(&channel);
    }
    const kelm::String step = doomed.size() == 1
                                  ? kelm::translate(L"Remove Channel: %0").arg(doomed.front()->name())
                                  : kelm::translate(L"Remove Channels");
    kelm::SetupUndoScope scope(m_setup, step);
    for (const kelm::GuardedPtr<UnifiedChannel>& channel : doomed) {
        if (channel)
            channel->remove();
    }
    scope.end();
    return true;
}

kelm::String UnifiedChannelModel::defaultChannelName(int kind) const
{
    const kelm::String pattern = kelm::translate(defaultNamePattern(kind));
    for (unsigned long number = 1;; ++number) {
        kelm::String candidate = pattern.arg(kelm::String(std::to_wstring(number)));
        if (!findByName(candidate))
            return candidate;
    }
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::addChannel(int kind)
{
    return addChannel(kind, defaultChannelName(kind));
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::addChannel(int kind, const kelm::String& name)
{
    const kelm::GuardedPtr<SetupChannel> added = m_master->addChannel(kind, name);
    if (!added)
        return {};
    if (kelm::GuardedPtr<UnifiedChannel> owner = unifiedChannelOf(*added))
        return owner;
    // Inside an open bracket the channels-added signal waits for its end: join the channel now.
    std::vector<const SetupChannel*> resolving;
    return resolveChannel(*added, resolving);
}

kelm::ModelIndex UnifiedChannelModel::addChannelIndex(int kind)
{
    return indexOf(kelm::GuardedPtr<Channel>(addChannel(kind)));
}

kelm::ModelIndex UnifiedChannelModel::addChannelIndex(int kind, const kelm::String& name)
{
    return indexOf(kelm::GuardedPtr<Channel>(addChannel(kind, name)));
}

kelm::GuardedPtr<SetupChannel> UnifiedChannelModel::addSetupChannel(int kind, const kelm::String& name)
{
    return m_master->addChannel(kind, name);
}

// ---- look-ups ----

kelm::ModelIndex UnifiedChannelModel::indexOf(const kelm::GuardedPtr<Channel>& channel) const
{
    const int row = rowOf(channel);
    return row < 0 ? kelm::ModelIndex::invalid() : index(row, 0, kelm::ModelIndex::invalid());
}

int UnifiedChannelModel::rowOf(const kelm::GuardedPtr<Channel>& channel) const
{
    Channel* target = channel.get();
    if (!target)
        return -1;
    SetupChannel* resolved = target->resolved();
    const std::vector<const UnifiedChannel*> holders = resolved ? holdersOf(*resolved) : std::vector<const UnifiedChannel*>();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const UnifiedChannel* unified = m_rows[row].get();
        if (unified == target || std::find(holders.begin(), holders.end(), unified) != holders.end())
            return static_cast<int>(row);
    }
    return -1;
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::channelAt(int row) const
{
    return isValidRow(row) ? kelm::GuardedPtr<UnifiedChannel>(m_rows[static_cast<std::size_t>(row)].get()) : nullptr;
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannelModel::findByName(const kelm::String& name) const
{
    foldRenamedRows();
    const auto listed = m_rowsByName.find(name);
    if (listed == m_rowsByName.end())
        return {};
    // Of several rows of the name, the first in row order: the lowest key.
    UnifiedChannel* first = nullptr;
    std::uint64_t firstKey = 0;
    for (const kelm::GuardedPtr<UnifiedChannel>& entry : listed->second) {
        // Entries of rows gone since read as null; a row taken out but not yet gone has key 0.
        UnifiedChannel* const channel = entry.get();
        const std::uint64_t key = channel != nullptr ? channel->rowNote().key : 0;
        if (key == 0 || !sameText(channel->name(), name))
            continue;
        if (!first || key < firstKey) {
            first = channel;
            firstKey = key;
        }
    }
    return kelm::GuardedPtr<UnifiedChannel>(first);
}

void UnifiedChannelModel::foldRenamedRows() const
{
    if (m_rowNamesUnlisted || m_staleNameEntries + m_renamedRows.size() > 32 + m_rows.size()) {
        reindexRowNames();
        return;
    }
    // Walked in place and emptied after, keeping its room: a flush renames a few rows at a
    // time, and a list taken whole would be allocated again for each.
    for (const kelm::GuardedPtr<UnifiedChannel>& entry : m_renamedRows) {
        // A row gone since reads as null, one taken out of the rows has key 0: both are passed over.
        UnifiedChannel* const renamed = entry.get();
        if (renamed == nullptr || renamed->rowNote().key == 0)
            continue;
        std::vector<kelm::GuardedPtr<UnifiedChannel>>& listed = m_rowsByName[renamed->name()];
        if (std::none_of(listed.begin(), listed.end(),
                         [renamed](const kelm::GuardedPtr<UnifiedChannel>& held) { return held.get() == renamed; })) {
            listed.emplace_back(renamed);
            ++m_staleNameEntries;
        }
    }
    m_renamedRows.clear();
}

void UnifiedChannelModel::reindexRowNames() const
{
    m_rowsByName.clear();
    m_renamedRows.clear();
    m_staleNameEntries = 0;
    m_rowNamesUnlisted = false;
    for (const std::unique_ptr<UnifiedChannel>& row : m_rows)
        m_rowsByName[row->name()].emplace_back(row.get());
}

kelm::String UnifiedChannelModel::displayNameOf(const kelm::String& name) const
{
    if (const kelm::GuardedPtr<UnifiedChannel> unified = findByName(name))
        return unified->displayName();
    if (const kelm::GuardedPtr<SetupChannel> channel = m_master->findByName(name)) {
        if (const kelm::GuardedPtr<UnifiedChannel> owner = unifiedChannelOf(*channel))
            return owner->displayName();
    }
    return m_master->displayNameOf(name);
}

kelm::RefCountedGuardedPtr<ChannelFilterModel> UnifiedChannelModel::channelFilterModel(ChannelFilterFlags filter)
{
    kelm::RefCountedGuardedPtr<ChannelFilterModel>& entry = m_filterModels[filter.word()];
    if (!entry) {
        const kelm::RCPtr<ChannelFilterModel> made = kelm::makeRC<ChannelFilterModel>(filter);
        entry = kelm::RefCountedGuardedPtr<ChannelFilterModel>(made.get());
        entry->setSourceModel(this);
    }
    return entry;
}

kelm::GuardedPtr<Channel> UnifiedChannelModel::findChannel(const kelm::String& name, ChannelFilterFlags filter)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> view = channelFilterModel(filter);
    return kelm::GuardedPtr<Channel>(view ? view->findByName(name) : nullptr);
}

kelm::String UnifiedChannelModel::uniqueChannelName(const kelm::String& base, const kelm::String& pattern) const
{
    return m_master->uniqueChannelName(base, pattern);
}

kelm::GuardedPtr<SetupChannel> UnifiedChannelModel::findChannelOfType(const kelm::String& name, std::uint16_t typeId) const
{
    return m_master->findChannelOfType(name, typeId);
}

// ---- dependents and units ----

std::vector<kelm::GuardedPtr<UnifiedChannel>> UnifiedChannelModel::dependentChannels(UnifiedChannel& channel) const
{
    std::vector<kelm::GuardedPtr<UnifiedChannel>> dependents;
    const kelm::GuardedPtr<SetupChannel> primary = channel.primaryChannel();
    if (!primary || !primary->item() || !primary->item()->isAttached())
        return dependents;
    for (const kelm::RCPtr<SetupItem>& referrer : primary->item()->collectDependents()) {
        // The record's parent is the item that holds the reference.
        const kelm::RCPtr<SetupItem> parent = referrer->parentItem();
        if (!parent || parent->typeId() != TID_OUTPUT)
            continue;
        const kelm::GuardedPtr<SetupChannel> bound = channelOfItem(parent);
        if (!bound)
            continue;
        if (kelm::GuardedPtr<UnifiedChannel> owner = bound->unifiedChannel())
            dependents.push_back(std::move(owner));
    }
    return dependents;
}

// A dependent that changes in turn asks for its own dependents while it updates. Called
// again that way, this only queues them as the latest turn, and the outermost call works the
// turns off latest first: the order of nested calls, without a stack frame per channel down
// a line of any length a stored setup may hold.
void UnifiedChannelModel::updateDependents(UnifiedChannel& channel)
{
    std::vector<kelm::GuardedPtr<UnifiedChannel>> dependents = dependentChannels(channel);
    if (dependents.empty())
        return;
    const bool outermost = m_dependentTurns.empty();
    m_dependentTurns.push_back({std::move(dependents), 0});
    if (!outermost)
        return;
    try {
        kelm::SetupUndoScope scope(m_setup, kelm::SetupUndoScope::JoinPriorMode);
        while (!m_dependentTurns.empty()) {
            DependentsTurn& turn = m_dependentTurns.back();
            if (turn.next == turn.dependents.size()) {
                m_dependentTurns.pop_back();
                continue;
            }
            // A copy: the update may queue a turn, which moves the turns.
            const kelm::GuardedPtr<UnifiedChannel> dependent = turn.dependents[turn.next++];
            if (dependent)
                dependent->updateStructure(scope);
        }
        scope.end();
    } catch (...) {
        m_dependentTurns.clear();
        throw;
    }
}

void UnifiedChannelModel::updateUnitsOfChannels()
{
    for (const kelm::GuardedPtr<UnifiedChannel>& row : guardedRows(m_rows)) {
        if (row)
            row->updateUnitsChannel();
    }
}

// ---- the setup's channel companion ----

UnifiedChannelCompanion::UnifiedChannelCompanion(Setup& setup)
    : m_model(std::make_unique<UnifiedChannelModel>(setup))
{
    m_model->kelm::Model::changed.forwardTo(m_changed);
}

UnifiedChannelCompanion::~UnifiedChannelCompanion() = default;

void UnifiedChannelCompanion::loadChannels(bool reduced)
{
    if (reduced)
        m_model->loadDirect();
    else
        m_model->load();
}

void installUnifiedChannelModelCompanion()
{
    setupCompanionFactories().channelModel = [](Setup& setup) {
        return std::make_unique<UnifiedChannelCompanion>(setup);
    };
}
