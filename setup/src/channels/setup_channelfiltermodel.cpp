#include "channels/setup_channelfiltermodel.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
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
    m_byName.clear();
    m_rowOf.clear();
    m_renamed.clear();
    m_staleEntries = 0;
    m_builtCount = 0;
    admitFrom(0);
}

void ChannelFilterModel::indexRow(std::size_t row) const
{
    const UnifiedChannel* channel = m_rows[row].get();
    if (!channel)
        return;
    m_byName[channel->name()].push_back(row);
    m_rowOf.insert_or_assign(channel, row);
}

void ChannelFilterModel::reindexNames() const
{
    m_staleEntries = 0;
    m_byName.clear();
    m_rowOf.clear();
    m_renamed.clear();
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        indexRow(row);
}

void ChannelFilterModel::noteRenamed(const UnifiedChannel& channel)
{
    m_renamed.insert(&channel);
}

void ChannelFilterModel::admitFrom(std::size_t first)
{
    UnifiedChannelModel* source = m_source.get();
    if (!source)
        return;
    const std::vector<std::unique_ptr<UnifiedChannel>>& rows = source->rows();
    for (std::size_t row = first; row < rows.size(); ++row) {
        if (!channelFilterRejects(m_filter, rows[row]->kindFlags())) {
            m_rows.emplace_back(rows[row].get());
            indexRow(m_rows.size() - 1);
        }
    }
    m_builtRevision = source->rowsRevision();
    m_builtCount = rows.size();
    source->viewCaughtUp();
}

// Only a reset (the empty selection) changes which channels are listed. When the source only
// appended rows since the last look, the rows before them are as they were.
void ChannelFilterModel::onSourceChanged(const kelm::ModelSelection& selection, const kelm::Model* /*sender*/)
{
    if (!selection.isEmpty())
        return;
    UnifiedChannelModel* source = m_source.get();
    if (source && source->rowsRevision() == m_builtRevision && source->rows().size() >= m_builtCount)
        admitFrom(m_builtCount);
    else
        rebuild();
    emitReset();
}

// ---- look-ups ----

kelm::GuardedPtr<UnifiedChannel> ChannelFilterModel::channelAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return {};
    return m_rows[static_cast<std::size_t>(row)];
}

kelm::ModelIndex ChannelFilterModel::indexOf(const kelm::GuardedPtr<Channel>& channel) const
{
    const Channel* target = channel.get();
    if (!target)
        return kelm::ModelIndex::invalid();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].get() == target)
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
    // Rows renamed away since stay listed under the old name: each is asked its name.
    for (const std::size_t row : indexed->second) {
        const UnifiedChannel* channel = m_rows[row].get();
        if (channel && channel->name().length() == name.length() && channel->name() == name)
            return m_rows[row];
    }
    return {};
}

// The rows renamed since the last look-up are listed under their new names too, so that
// every row is listed under the name it bears. A renamed channel counts only while its row
// still holds it: the pointer of one gone is never followed.
void ChannelFilterModel::foldRenamed() const
{
    if (m_renamed.empty())
        return;
    if (m_staleEntries + m_renamed.size() > 32 + m_rows.size()) {
        reindexNames();
        return;
    }
    for (const UnifiedChannel* renamed : m_renamed) {
        const auto held = m_rowOf.find(renamed);
        if (held == m_rowOf.end() || m_rows[held->second].get() != renamed)
            continue;
        std::vector<std::size_t>& rows = m_byName[renamed->name()];
        const auto at = std::lower_bound(rows.begin(), rows.end(), held->second);
        if (at == rows.end() || *at != held->second) {
            rows.insert(at, held->second);
            ++m_staleEntries;
        }
    }
    m_renamed.clear();
}

kelm::GuardedPtr<UnifiedChannel> ChannelFilterModel::unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item) const
{
    for (const kelm::GuardedPtr<UnifiedChannel>& row : m_rows) {
        if (row && row->channelForItem(item))
            return row;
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
    const std::optional<kelm::ModelColour> text = systemColourLookup() ? systemColourLookup()(WindowTextColour)
                                                                        : std::nullopt;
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
