// ChannelFilterModel: the unified channels whose kind flags a filter word admits, in the
// unified model's row order. One exists per filter word and setup, shared by every list,
// picker and editor asking for that word. It follows its source only through the source's
// reset, which the source emits once per update bracket, so a view sees one reset per bracket;
// between resets a row may hold a channel that is gone, which every answer treats as none.
// GUI thread only.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_channelnames.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class UnifiedChannel;
class UnifiedChannelModel;

namespace kelm::gui::wx {
class ModelEditorFactory;
}

class ChannelFilterModel final : public kelm::Model
{
public:
    // The system colour predefined channels' text is blended from.
    static constexpr int WindowTextColour = 8;
    // Answers a system colour by its number; the toolkit installs the platform's.
    using SystemColourLookup = std::function<std::optional<kelm::ModelColour>(int)>;
    static void setSystemColourLookup(SystemColourLookup lookup);
    // The installed lookup's answer; the views over channel lists colour their own rows by it.
    static std::optional<kelm::ModelColour> systemColour(int number);

    explicit ChannelFilterModel(ChannelFilterFlags filter);
    ~ChannelFilterModel() override;

    ChannelFilterFlags filter() const { return m_filter; }

    // Follows the model's resets from now on and rebuilds at once, without a reset of its own.
    void setSourceModel(UnifiedChannelModel* source);
    // The unified model filtered; null without one or once it is gone.
    UnifiedChannelModel* unifiedModel() const { return m_source.get(); }
    void rebuild();

    kelm::GuardedPtr<UnifiedChannel> channelAt(int row) const;
    // The row access of the proxies that add columns over the list (kelm::ModelProxyGet): a
    // row's channel, null once it is gone.
    using Row = kelm::GuardedPtr<Channel>;
    bool isValidRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < m_rows.size(); }
    Row rowAt(int row) const;
    kelm::ModelIndex indexOf(const kelm::GuardedPtr<Channel>& channel) const;
    bool holds(const kelm::GuardedPtr<Channel>& channel) const { return indexOf(channel).isValid(); }
    // Exact comparison (same length, same UTF-16 code units); null when no live row matches.
    kelm::GuardedPtr<UnifiedChannel> findByName(const kelm::String& name) const;
    // The source tells of every name change, so that findByName may trust its index.
    void noteRenamed(const UnifiedChannel& channel);
    // The first row channel that has the item's channel among its parts.
    kelm::GuardedPtr<UnifiedChannel> unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item) const;
    // The channel's first part that this filter admits; null for a dead pointer.
    kelm::GuardedPtr<Channel> asKind(const kelm::GuardedPtr<Channel>& channel) const;
    // The source's name editor; null without a source.
    kelm::gui::wx::ModelEditorFactory* editorFactory() const;

    // A new channel of the kind under its default name, one undo step; the invalid index when
    // this filter does not admit it.
    kelm::ModelIndex addChannelIndex(int kind);
    // Removes the selected rows through the source; its refusal of a predefined channel passes.
    bool removeRows(const kelm::ModelSelection& selection) override;
    void setPrimarySource(const kelm::GuardedPtr<UnifiedChannel>& channel, const kelm::GuardedPtr<Channel>& source);

    // ---- kelm::Model ----
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    // Predefined channels' text: the window text colour blended 0.2 towards pure blue.
    std::optional<kelm::ModelColour> attribute(const kelm::ModelIndex& index, int role) const override;
    bool isValidIndex(const kelm::ModelIndex& index) const override;
    kelm::ModelIndex mapToSource(const kelm::ModelIndex& index) const override;
    kelm::ModelIndex mapFromSource(const kelm::ModelIndex& index) const override;
    kelm::ModelSelection mapSelectionFromSource(const kelm::ModelSelection& selection) const override;
    kelm::ModelSelection mapSelectionToSource(const kelm::ModelSelection& selection) const override;

private:
    void onSourceChanged(const kelm::ModelSelection& selection, const kelm::Model* sender);
    // Takes in the source's inserted rows not yet looked at; false when a rebuild serves better.
    bool takeInserted();
    void caughtUp();
    // Lists the channel at the view row, moving the rows from there on down.
    void admitAt(std::size_t row, const UnifiedChannel& channel);
    // Where the source's channel goes: after the nearest earlier source row listed. None when
    // a listed channel is gone, which a rebuild then sorts out.
    std::optional<std::size_t> viewRowFor(const UnifiedChannel& channel) const;
    void indexChannel(const kelm::GuardedPtr<UnifiedChannel>& channel) const;
    // The channel at the view row, null once it is gone.
    const kelm::GuardedPtr<UnifiedChannel>& listedAt(std::size_t row) const;
    void reindexNames() const;
    void foldRenamed() const;
    void dropRepeatedRenames() const;

    ChannelFilterFlags m_filter;
    // Read null once the unified model is gone: the view is empty then.
    kelm::GuardedPtr<UnifiedChannelModel> m_source;
    // The listed channels by address: one admitted among thousands of rows moves the rows
    // after it as one block of memory. Whether a row's channel still lives is told by the
    // guard m_members took when it was admitted, one per address.
    std::vector<const UnifiedChannel*> m_rows;
    // The source's row revision and how many of its inserts were taken in at that revision.
    std::uint64_t m_builtRevision = 0;
    std::size_t m_seenInserts = 0;
    // The listed channels; a guard that reads null is a channel gone since.
    std::unordered_map<const UnifiedChannel*, kelm::GuardedPtr<UnifiedChannel>> m_members;
    // The listed channels by the names they had when indexed; the ones renamed since are
    // listed under their new names at the next look-up. Read through findByName only.
    mutable std::unordered_map<kelm::String, std::vector<kelm::GuardedPtr<UnifiedChannel>>, ChannelNameHash>
        m_byName;
    // The channels renamed since the last look-up, one possibly more than once: a rename notes
    // its channel without a node made for it, and the room stays for the next renames.
    mutable std::vector<const UnifiedChannel*> m_renamed;
    // How many channels m_renamed held when its repeats were last dropped.
    mutable std::size_t m_distinctRenames = 0;
    // Entries added for renames: each may leave one behind under the name the row left.
    mutable std::size_t m_staleEntries = 0;
};
