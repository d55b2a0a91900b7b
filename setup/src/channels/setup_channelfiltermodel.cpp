#include "channels/setup_channelfiltermodel.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

ChannelFilterModel::SystemColourLookup& systemColourLookup()
{
    // Without the toolkit the window text is black.
    static ChannelFilterModel::SystemColourLookup lookup = [](int) -> std::optional<kelm::ModelColour> {
        return kelm::ModelColour{0, 0, 0, 255};
    };
    return lookup;
}

// Each channel moved by the fraction from the colour towards pure blue.
kelm::ModelColour blendTowardsBlue(const kelm::ModelColour& colour, double fraction)
{
    const auto blend = [fraction](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(from + (static_cast<double>(to) - from) * fraction);
    };
    return kelm::ModelColour{blend(colour.red, 0), blend(colour.green, 0), blend(colour.blue, 255), 255};
}

constexpr double PredefinedBlend = 0.2;

} // namespace

void ChannelFilterModel::setSystemColourLookup(SystemColourLookup lookup)
{
    systemColourLookup() = std::move(lookup);
}

std::optional<kelm::ModelColour> ChannelFilterModel::systemColour(int number)
{
    const SystemColourLookup& lookup = systemColourLookup();
    return lookup ? lookup(number) : std::nullopt;
}

ChannelFilterModel::ChannelFilterModel(ChannelFilterFlags filter) : m_filter(filter) {}

ChannelFilterModel::~ChannelFilterModel()
{
    if (UnifiedChannelModel* source = m_source.get())
        source->kelm::Model::changed.disconnectReceiver(this);
}

void ChannelFilterModel::setSourceModel(UnifiedChannelModel* source)
{
    if (UnifiedChannelModel* previous = m_source.get())
        previous->kelm::Model::changed.disconnectReceiver(this);
    m_source = source;
    if (source)
        source->kelm::Model::changed.connect(this, &ChannelFilterModel::onSourceChanged);
    rebuild();
}

void ChannelFilterModel::rebuild()
{
    m_rows.clear();
    m_members.clear();
    m_byName.clear();
    m_renamed.clear();
    m_distinctRenames = 0;
    m_staleEntries = 0;
    if (UnifiedChannelModel* source = m_source.get()) {
        for (const std::unique_ptr<UnifiedChannel>& row : source->rows()) {
            if (!channelFilterRejects(m_filter, row->kindFlags()))
                admitAt(m_rows.size(), *row);
        }
    }
    caughtUp();
}

void ChannelFilterModel::caughtUp()
{
    UnifiedChannelModel* source = m_source.get();
    if (!source)
        return;
    m_builtRevision = source->rowsRevision();
    m_seenInserts = source->insertedRows().size();
    source->viewCaughtUp();
}

void ChannelFilterModel::admitAt(std::size_t row, const UnifiedChannel& channel)
{
    const kelm::GuardedPtr<UnifiedChannel> guarded(const_cast<UnifiedChannel*>(&channel));
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(row), &channel);
    m_members.insert_or_assign(&channel, guarded);
    indexChannel(guarded);
}

const kelm::GuardedPtr<UnifiedChannel>& ChannelFilterModel::listedAt(std::size_t row) const
{
    return m_members.find(m_rows[row])->second;
}

void ChannelFilterModel::indexChannel(const kelm::GuardedPtr<UnifiedChannel>& channel) const
{
    if (channel)
        m_byName[channel->name()].push_back(channel);
}

void ChannelFilterModel::reindexNames() const
{
    m_staleEntries = 0;
    m_byName.clear();
    m_renamed.clear();
    m_distinctRenames = 0;
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        indexChannel(listedAt(row));
}

void ChannelFilterModel::noteRenamed(const UnifiedChannel& channel)
{
    m_renamed.push_back(&channel);
    // Renames with no look-up between may repeat the same few channels: the notes stay within
    // twice the channels noted, each note sorted in a few times at most.
    if (m_renamed.size() > 2 * std::max<std::size_t>(m_distinctRenames, 32))
        dropRepeatedRenames();
}

void ChannelFilterModel::dropRepeatedRenames() const
{
    std::sort(m_renamed.begin(), m_renamed.end());
    m_renamed.erase(std::unique(m_renamed.begin(), m_renamed.end()), m_renamed.end());
    m_distinctRenames = m_renamed.size();
}

std::optional<std::size_t> ChannelFilterModel::viewRowFor(const UnifiedChannel& channel) const
{
    // The view lists its channels in source order, and the source's row keys grow along its
    // rows: the place is after the listed rows keyed lower, found by halving, not by a walk
    // over the rows after it (a CAN signal lands among the rows, as far from the end as the
    // channels of the ports after its own).
    const std::uint64_t key = channel.rowNote().key;
    std::size_t low = 0;
    std::size_t high = m_rows.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const UnifiedChannel* listed = listedAt(middle).get();
        if (!listed)
            return std::nullopt;
        if (listed->rowNote().key < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Inserts are taken in one by one in the order they came: each goes right after the nearest
// earlier source row the view lists, which keeps the view in source order whatever the order
// of the inserts. Rows appended at the end, as a load makes them, need no search.
bool ChannelFilterModel::takeInserted()
{
    UnifiedChannelModel* source = m_source.get();
    const std::vector<const UnifiedChannel*>& inserted = source->insertedRows();
    const std::vector<std::unique_ptr<UnifiedChannel>>& rows = source->rows();
    if (inserted.size() < m_seenInserts)
        return false;
    const std::size_t pending = inserted.size() - m_seenInserts;
    bool appended = pending <= rows.size();
    for (std::size_t k = 0; appended && k < pending; ++k)
        appended = rows[rows.size() - pending + k].get() == inserted[m_seenInserts + k];
    if (appended) {
        for (std::size_t k = rows.size() - pending; k < rows.size(); ++k) {
            if (channelFilterRejects(m_filter, rows[k]->kindFlags()))
                continue;
            if (m_members.contains(rows[k].get()))
                return false;
            admitAt(m_rows.size(), *rows[k]);
        }
        return true;
    }
    constexpr std::size_t MaxSearchedInserts = 16;
    if (pending > MaxSearchedInserts)
        return false;
    for (std::size_t k = m_seenInserts; k < inserted.size(); ++k) {
        // Each journalled channel is still in the rows: its key finds its row.
        const UnifiedChannel* channel = inserted[k];
        if (source->keyedRow(*channel) < 0)
            return false;
        if (channelFilterRejects(m_filter, channel->kindFlags()))
            continue;
        // A row admitted under the same address would read as this channel.
        if (m_members.contains(channel))
            return false;
        const std::optional<std::size_t> at = viewRowFor(*channel);
        if (!at)
            return false;
        admitAt(*at, *channel);
    }
    return true;
}

// Only a reset (the empty selection) changes which channels are listed. When the source only
// inserted rows since the last look, the rows before are as they were.
void ChannelFilterModel::onSourceChanged(const kelm::ModelSelection& selection, const kelm::Model* /*sender*/)
{
    if (!selection.isEmpty())
        return;
    UnifiedChannelModel* source = m_source.get();
    if (source && source->rowsRevision() == m_builtRevision && takeInserted())
        caughtUp();
    else
        rebuild();
    emitReset();
}

// ---- look-ups ----

kelm::GuardedPtr<UnifiedChannel> ChannelFilterModel::channelAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return {};
    return listedAt(static_cast<std::size_t>(row));
}

ChannelFilterModel::Row ChannelFilterModel::rowAt(int row) const
{
    return Row(channelAt(row).get());
}

kelm::ModelIndex ChannelFilterModel::indexOf(const kelm::GuardedPtr<Channel>& channel) const
{
    const Channel* target = channel.get();
    if (!target)
        return kelm::ModelIndex::invalid();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row] == target && listedAt(row))
            return index(static_cast<int>(row), 0, kelm::ModelIndex::invalid());
    }
    return kelm::ModelIndex::invalid();
}

kelm::GuardedPtr<UnifiedChannel> ChannelFilterModel::findByName(const kelm::String& name) const
{
    foldRenamed();
    const auto indexed = m_byName.find(name);
    if (indexed == m_byName.end())
        return {};
    // Channels renamed away since stay listed under the old name: each is asked its name.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> named;
    for (const kelm::GuardedPtr<UnifiedChannel>& channel : indexed->second) {
        if (channel && channel->name().length() == name.length() && channel->name() == name)
            named.push_back(channel);
    }
    if (named.size() <= 1)
        return named.empty() ? nullptr : named.front();
    // Several rows of one name: the first in row order.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel>& channel = listedAt(row);
        if (channel && std::find(named.begin(), named.end(), channel) != named.end())
            return channel;
    }
    return {};
}

// The channels renamed since the last look-up are listed under their new names too, so that
// every listed channel is found under the name it bears. A renamed channel counts only while
// the view lists it: the pointer of one gone is never followed.
void ChannelFilterModel::foldRenamed() const
{
    if (m_renamed.empty())
        return;
    dropRepeatedRenames();
    if (m_staleEntries + m_renamed.size() > 32 + m_rows.size()) {
        reindexNames();
        return;
    }
    for (const UnifiedChannel* renamed : m_renamed) {
        const auto held = m_members.find(renamed);
        if (held == m_members.end() || held->second.get() != renamed)
            continue;
        std::vector<kelm::GuardedPtr<UnifiedChannel>>& listed = m_byName[renamed->name()];
        if (std::none_of(listed.begin(), listed.end(),
                         [renamed](const kelm::GuardedPtr<UnifiedChannel>& entry) { return entry.get() == renamed; })) {
            listed.push_back(held->second);
            ++m_staleEntries;
        }
    }
    m_renamed.clear();
    m_distinctRenames = 0;
}

kelm::GuardedPtr<UnifiedChannel> ChannelFilterModel::unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item) const
{
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel>& channel = listedAt(row);
        if (channel && channel->channelForItem(item))
            return channel;
    }
    return {};
}

kelm::GuardedPtr<Channel> ChannelFilterModel::asKind(const kelm::GuardedPtr<Channel>& channel) const
{
    return channel ? channel->asKind(m_filter) : nullptr;
}

kelm::gui::wx::ModelEditorFactory* ChannelFilterModel::editorFactory() const
{
    return m_source.get();
}

// ---- edits through the source ----

kelm::ModelIndex ChannelFilterModel::addChannelIndex(int kind)
{
    UnifiedChannelModel* source = m_source.get();
    if (!source)
        return kelm::ModelIndex::invalid();
    return mapFromSource(source->addChannelIndex(kind));
}

bool ChannelFilterModel::removeRows(const kelm::ModelSelection& selection)
{
    UnifiedChannelModel* source = m_source.get();
    return source ? source->removeRows(mapSelectionToSource(selection)) : false;
}

void ChannelFilterModel::setPrimarySource(const kelm::GuardedPtr<UnifiedChannel>& channel,
                                          const kelm::GuardedPtr<Channel>& source)
{
    if (UnifiedChannelModel* model = m_source.get())
        model->setPrimarySource(channel, source);
}

// ---- kelm::Model ----

kelm::String ChannelFilterModel::displayText(const kelm::ModelIndex& index, int /*role*/) const
{
    const kelm::GuardedPtr<UnifiedChannel> channel = channelAt(index.row());
    return channel ? channel->nameWithUnits() : kelm::String();
}

int ChannelFilterModel::rowCount(const kelm::ModelIndex& /*parent*/) const
{
    return static_cast<int>(m_rows.size());
}

int ChannelFilterModel::columnCount(const kelm::ModelIndex& /*parent*/) const
{
    return 1;
}

kelm::String ChannelFilterModel::columnTitle(int /*column*/, const kelm::ModelIndex& /*parent*/) const
{
    return kelm::translate(L"Channel");
}

std::optional<kelm::ModelColour> ChannelFilterModel::attribute(const kelm::ModelIndex& index, int role) const
{
    if (role != kelm::ValueRole::TextColour)
        return kelm::Model::attribute(index, role);
    const kelm::GuardedPtr<UnifiedChannel> channel = channelAt(index.row());
    if (!channel || !channel->kindFlags().has(ChannelFilterFlag::Predefined))
        return kelm::Model::attribute(index, role);
    const std::optional<kelm::ModelColour> text = systemColour(WindowTextColour);
    if (!text)
        return kelm::Model::attribute(index, role);
    return blendTowardsBlue(*text, PredefinedBlend);
}

bool ChannelFilterModel::isValidIndex(const kelm::ModelIndex& index) const
{
    return index.row() >= 0 && static_cast<std::size_t>(index.row()) < m_rows.size();
}

kelm::ModelIndex ChannelFilterModel::mapToSource(const kelm::ModelIndex& index) const
{
    UnifiedChannelModel* source = m_source.get();
    const kelm::GuardedPtr<UnifiedChannel> channel = channelAt(index.row());
    if (!source || !channel)
        return kelm::ModelIndex::invalid();
    return source->indexOf(kelm::GuardedPtr<Channel>(channel));
}

kelm::ModelIndex ChannelFilterModel::mapFromSource(const kelm::ModelIndex& index) const
{
    UnifiedChannelModel* source = m_source.get();
    if (!source)
        return kelm::ModelIndex::invalid();
    const kelm::GuardedPtr<UnifiedChannel> channel = source->channelAt(index.row());
    return channel ? indexOf(kelm::GuardedPtr<Channel>(channel)) : kelm::ModelIndex::invalid();
}

kelm::ModelSelection ChannelFilterModel::mapSelectionFromSource(const kelm::ModelSelection& selection) const
{
    kelm::ModelSelection mapped;
    for (const kelm::ModelIndex& index : selection)
        mapped.add(mapFromSource(index));
    return mapped;
}

kelm::ModelSelection ChannelFilterModel::mapSelectionToSource(const kelm::ModelSelection& selection) const
{
    kelm::ModelSelection mapped;
    for (const kelm::ModelIndex& index : selection)
        mapped.add(mapToSource(index));
    return mapped;
}
