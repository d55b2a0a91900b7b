// UnifiedChannelModel: a setup's channels as the user sees them, one row per unified channel,
// built from the master list of setup channels it embeds. Channels are created by type under
// default names, renamed, given a primary source and removed here, each as one undo step of
// the setup. Every list and picker reads the rows through a ChannelFilterModel, one shared view
// per filter word. The model follows the setup's update brackets and emits at most one reset
// per outermost bracket in which its rows or their names changed. A look-up by setup channel
// follows the member's link to its unified channel and asks no row but that one, and the
// channels the master list adds are joined without resolving the others again.
// GUI thread only.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_channelnames.h"
#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unitconversions.h"
#include "document/setup_companions.h"

#include "base/kelm_string.h"
#include "core/kelm_command.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_modeladdtraits.h"

#include <array>
#include <map>
#include <memory>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ChannelFilterModel;
class Setup;

namespace kelm {
class SetupUndoScope;
}

// The row storage of the unified model: it owns its unified channels.
class UnifiedChannelModelBase : public kelm::Model
{
public:
    using Row = std::unique_ptr<UnifiedChannel>;

    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;

    const std::vector<Row>& rows() const { return m_rows; }
    // Changes whenever the rows change other than by channels inserted, and whenever a row's
    // kind flags change: a view built at one revision that sees the same revision again need
    // only take in the rows inserted since.
    std::uint64_t rowsRevision() const { return m_rowsRevision; }
    // The channels inserted since the revision last changed, in the order they came, those
    // appended at the end included; each is still in the rows.
    const std::vector<const UnifiedChannel*>& insertedRows() const { return m_inserted; }
    // A view has looked at every row there is now.
    void viewCaughtUp() { ++m_viewRound; }
    bool isValidRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < m_rows.size(); }
    // The row of a channel that has one, found by its key; -1 when it has none.
    int keyedRow(const UnifiedChannel& channel) const;

    // The row access of the column layer.
    bool hasRow(const kelm::ModelIndex& index) const { return isValidRow(index.row()); }
    const Row& rowOf(const kelm::ModelIndex& index) const { return m_rows[static_cast<std::size_t>(index.row())]; }
    Row& rowOf(const kelm::ModelIndex& index) { return m_rows[static_cast<std::size_t>(index.row())]; }
    bool appendTemplateRow(const kelm::ModelIndex&) { return false; }

protected:
    void changeRevision()
    {
        ++m_rowsRevision;
        m_inserted.clear();
    }

    // A row appended since a view last caught up: no view has read its kind flags yet, so a
    // change of them needs no new revision.
    bool isUnseen(const UnifiedChannel& channel) const noexcept
    {
        return channel.rowNote().appendedInRound == m_viewRound;
    }

    std::vector<Row> m_rows;
    std::uint64_t m_rowsRevision = 0;
    std::vector<const UnifiedChannel*> m_inserted;
    // Rises each time a view catches up; rows appended in the current round are unseen.
    std::uint64_t m_viewRound = 1;
};

class UnifiedChannelModel;

// One column "Channel": the channel's name; an edit of the cell renames the channel.
class UnifiedChannelModelTraits : public kelm::ModelTraits<std::unique_ptr<UnifiedChannel>>
{
public:
    void init(UnifiedChannelModel& model);
    kelm::String getDisplayText(const std::unique_ptr<UnifiedChannel>& row, int column) const override;
};

// A step of the channel model whose undo and redo end with a follow-up on the model, which
// the replayed storage changes alone would not bring about.
class ChannelModelUndoMacro : public kelm::MacroCommand
{
public:
    void redo() override;
    void undo() override;

protected:
    using FollowUp = void (UnifiedChannelModel::*)();
    ChannelModelUndoMacro(const kelm::String& name, UnifiedChannelModel& model, FollowUp followUp);

private:
    kelm::GuardedPtr<UnifiedChannelModel> m_model;
    FollowUp m_followUp;
};

// A rename recorded as one step; undo and redo refresh every channel's name afterwards.
class RenameChannelUndoMacro final : public ChannelModelUndoMacro
{
public:
    RenameChannelUndoMacro(const kelm::String& name, UnifiedChannelModel& model);
};

// A primary source set as one step; undo and redo ask for one reset afterwards.
class SetPrimarySourceUndoMacro final : public ChannelModelUndoMacro
{
public:
    SetPrimarySourceUndoMacro(const kelm::String& name, UnifiedChannelModel& model);
};

class UnifiedChannelModel final : public kelm::ModelAddTraits<UnifiedChannelModelBase, UnifiedChannelModelTraits>,
                                  public SetupUpdateListener,
                                  public UnifiedChannelOwner
{
public:
    // Registers the embedded master list, then itself, as update listeners of the setup.
    explicit UnifiedChannelModel(Setup& setup);
    ~UnifiedChannelModel() override;

    UnifiedChannelModel(const UnifiedChannelModel&) = delete;
    UnifiedChannelModel& operator=(const UnifiedChannelModel&) = delete;

    Setup& setupModel() const { return m_setup; }
    MasterChannelModel& master() { return *m_master; }
    const MasterChannelModel& master() const { return *m_master; }

    // Loads the master list and joins its channels into unified channels along their cross
    // references. kelm::InternalException "Invalid reference in file (RID_SENSOR_OUTPUT)" when
    // a back reference leads to an item without a channel.
    void load();
    // The reduced load of a preview: one unified channel per setup channel, no references
    // followed.
    void loadDirect();
    // Deletes every unified channel and emits the reset.
    void clear();

    // The name a rename to the requested text gives: its stored form without a "_string"
    // suffix.
    static kelm::String renameTarget(const kelm::String& requested);
    // Why a rename to newName (a renameTarget) is refused; empty when it is not.
    kelm::String renameRefusal(const kelm::String& newName) const;
    // The user's rename, as one undo step; a refused name is shown, nothing changes.
    void renameChannel(const kelm::GuardedPtr<Channel>& channel, const kelm::String& newName) override;
    // The name cell's commit.
    void renameFromEditor(UnifiedChannel& channel, const kelm::String& text);
    // Source 1 of the channel, as one undo step; the same source again records nothing.
    void setPrimarySource(const kelm::GuardedPtr<UnifiedChannel>& channel, const kelm::GuardedPtr<Channel>& source);
    // Removes the selected channels as one undo step. kelm::Exception "Can't delete predefined
    // channel "<name>"" before anything is removed when the selection holds one.
    bool removeRows(const kelm::ModelSelection& selection) override;

    // The first free name of the type's pattern ("Logic 1", "Logic 2", ...), tested against
    // the unified channels' names only.
    kelm::String defaultChannelName(int kind) const;
    // A new setup channel of the kind (under the default name when none is given) and its
    // unified channel.
    kelm::GuardedPtr<UnifiedChannel> addChannel(int kind);
    kelm::GuardedPtr<UnifiedChannel> addChannel(int kind, const kelm::String& name);
    kelm::ModelIndex addChannelIndex(int kind);
    kelm::ModelIndex addChannelIndex(int kind, const kelm::String& name);

    // The row of the unified channel, or of the one holding the channel's setup channel.
    kelm::ModelIndex indexOf(const kelm::GuardedPtr<Channel>& channel) const;
    int rowOf(const kelm::GuardedPtr<Channel>& channel) const;
    kelm::GuardedPtr<UnifiedChannel> channelAt(int row) const;
    // Exact comparison (same length, same UTF-16 code units).
    kelm::GuardedPtr<UnifiedChannel> findByName(const kelm::String& name) const;
    kelm::String displayNameOf(const kelm::String& name) const;
    // The unified channel of the channel's owning root; null when no row holds the root.
    kelm::GuardedPtr<UnifiedChannel> unifiedChannelOf(SetupChannel& channel) const;
    // The row whose unified channel has the setup channel as a member; null when none.
    kelm::GuardedPtr<UnifiedChannel> ownerOfMember(const SetupChannel& channel) const;
    kelm::GuardedPtr<UnifiedChannel> unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item) const;

    // The shared view of the filter word, made on first request.
    kelm::RefCountedGuardedPtr<ChannelFilterModel> channelFilterModel(ChannelFilterFlags filter);
    kelm::GuardedPtr<Channel> findChannel(const kelm::String& name, ChannelFilterFlags filter);

    // Off, every new row's place is found by the walk back from the last row even where the
    // rows stand in master order, so that both ways can be compared.
    void setPlaceByHalving(bool on) { m_placeByHalving = on; }

    // Owes one reset; without an open bracket, runs an empty one so it is emitted.
    void requestReset() override;
    void applyPendingChanges();
    // Reloads every channel's name; one reset when any changed.
    void refreshNames();
    // The channels fed by the channel (channels whose input item refers to its primary member).
    std::vector<kelm::GuardedPtr<UnifiedChannel>> dependentChannels(UnifiedChannel& channel) const;
    void updateDependents(UnifiedChannel& channel) override;
    void updateUnitsOfChannels();

    kelm::String uniqueChannelName(const kelm::String& base, const kelm::String& pattern) const override;
    kelm::GuardedPtr<SetupChannel> addSetupChannel(int kind, const kelm::String& name) override;
    void memberJoined(UnifiedChannel& channel, SetupChannel& member) override;
    bool channelRemoved(UnifiedChannel& channel) override;
    UnitConversionMemo* unitConversions() override;
    void memberLeft(UnifiedChannel& channel, SetupChannel& member) override;
    void channelFlagged(UnifiedChannel& channel) override;
    void kindFlagsChanged(UnifiedChannel& channel) override;
    void nameChanged(UnifiedChannel& channel) override;
    kelm::GuardedPtr<SetupChannel> findChannelOfType(const kelm::String& name, std::uint16_t typeId) const;

    // ---- SetupUpdateListener ----
    void onSetupUpdateBegin() override;
    void onSetupUpdateEnd(bool changed) override;

private:

    template <class Load>
    void inLoadBracket(Load load);
    void resolveAll();
    // Joins the channels the master list announces as just added, then brings the structure
    // of the unified channels they joined up to date.
    void resolveAdded();
    // The rows holding the setup channel: the one it is a member of, and for a part channel
    // those whose main member's input chains hold it.
    std::vector<const UnifiedChannel*> holdersOf(SetupChannel& channel) const;
    kelm::GuardedPtr<UnifiedChannel> resolveChannel(SetupChannel& channel, std::vector<const SetupChannel*>& resolving);
    // A back reference 100 that leads nowhere or that its main channel does not confirm.
    kelm::GuardedPtr<UnifiedChannel> refuseAssociation(SetupChannel& channel, const kelm::String& text);
    kelm::GuardedPtr<UnifiedChannel> createUnifiedChannel(SetupChannel& channel);
    // orderKept: the place was found among rows in master order, where the new row keeps it.
    void placeRow(int row, std::unique_ptr<UnifiedChannel> channel, bool orderKept = false);
    // The key of the row just inserted at the place: between its neighbours' keys, after
    // giving every row a new key when they leave no room.
    void keyInsertedRow(std::size_t place);
    // Where a new row of the channel goes (-1: at the end), and whether the rows, in master
    // order, stay so with it there.
    struct Placement
    {
        int row = -1;
        bool keepsOrder = false;
    };
    Placement insertPosition(SetupChannel& channel) const;
    // With the rows in master order: how many rows lead with listed positions at most wanted,
    // and the listed position of the last of them (-1 when there is none). The rows around
    // the last rows placed are asked first: an import places rows at a few spots, each next
    // to the row it placed there before.
    std::size_t rowsListedUpTo(int wanted, int& lastListed) const;
    int masterPosition(const UnifiedChannel& channel) const;
    // The row's lowest master position when it has members and the master list holds every
    // one of them; nothing otherwise.
    std::optional<int> listedPosition(const UnifiedChannel& channel) const;
    bool rowsInMasterOrder() const;
    // After the row's members or place changed: the order stands while the row stands between
    // its neighbours.
    void checkRowOrder(const UnifiedChannel& channel);
    // Lists the rows renamed since the last look-up under their new names.
    void foldRenamedRows() const;
    void reindexRowNames() const;
    void refreshFlaggedChannels();
    // The rows flagged for a reload since the last call, each once, in row order.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> takeDirtyRows();

    // The channels still to update for one channel whose dependents changed.
    struct DependentsTurn
    {
        std::vector<kelm::GuardedPtr<UnifiedChannel>> dependents;
        std::size_t next = 0;
    };

    Setup& m_setup;
    std::unique_ptr<MasterChannelModel> m_master;
    std::map<unsigned int, kelm::RefCountedGuardedPtr<ChannelFilterModel>> m_filterModels;
    // The channels flagged for a reload since the last refresh (a superset of the dirty rows:
    // a note may outlive its flag or its row); the rows' keys put them in row order without a
    // pass over every row.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> m_flagged;
    bool m_loading = false;
    // The conversions of the load under way; none between loads, when the unit system may
    // change.
    std::optional<UnitConversionMemo> m_loadConversions;
    // Whether every row's members are listed and each row's listed position is at or after the
    // row before's: then a new row's place is found by halving the rows instead of by the walk
    // back from the last row, which a channel added among many otherwise takes row by row.
    // Known as of the master list's order revision, since inserts keep the listed order; a row
    // placed, or a member joining or leaving a row, checks that row against its neighbours.
    enum class RowOrder : std::uint8_t { Unknown, MasterOrder, Other };
    mutable RowOrder m_rowOrder = RowOrder::Unknown;
    mutable std::uint64_t m_rowOrderRevision = 0;
    bool m_placeByHalving = true;
    // The keys of the rows placed among the others last, the latest at m_latestHint; 0 for
    // none. A key leads to the first row keyed at or after it: the row itself while it stands,
    // else a row near where it stood, and a search from there proves its own answer.
    static constexpr std::size_t PlaceHints = 4;
    std::array<std::uint64_t, PlaceHints> m_placeHints{};
    std::size_t m_latestHint = 0;
    // The rows by the names they bore when listed: a row's name changes only with nameChanged,
    // which notes the row, and the next look-up lists it under its new name too. An entry is
    // taken only for a row still held under the name it bears now; entries left behind under
    // names a row left are counted, and past a bound the list is made again.
    // Guarded: a row deleted while still listed reads as null, never as a stale address.
    mutable std::unordered_map<kelm::String, std::vector<kelm::GuardedPtr<UnifiedChannel>>, ChannelNameHash>
        m_rowsByName;
    mutable std::vector<kelm::GuardedPtr<UnifiedChannel>> m_renamedRows;
    mutable std::size_t m_staleNameEntries = 0;
    // Set when the rows are cleared: a load names its rows only as it reloads them, after they
    // were placed, so nothing is listed until the first look-up lists every row at once.
    mutable bool m_rowNamesUnlisted = true;
    int m_updateDepth = 0;
    bool m_resetPending = false;
    // The update of dependents under way, the latest turn last; empty when none runs.
    std::vector<DependentsTurn> m_dependentTurns;
};

// The setup's channel companion: the unified model, loaded in full or, for a preview, reduced.
class UnifiedChannelCompanion final : public SetupChannelModel
{
public:
    explicit UnifiedChannelCompanion(Setup& setup);
    ~UnifiedChannelCompanion() override;

    UnifiedChannelModel& model() { return *m_model; }

    const kelm::Signal<>& changed() const override { return m_changed; }
    void loadChannels(bool reduced) override;
    void applyUnitPreferences() override { m_model->updateUnitsOfChannels(); }
    void clearChannels() override { m_model->clear(); }
    void applyPendingChanges() override { m_model->applyPendingChanges(); }
    UnifiedChannelModel* unifiedModel() override { return m_model.get(); }

private:
    std::unique_ptr<UnifiedChannelModel> m_model;
    kelm::Signal<> m_changed;
};

// Makes every setup made from now on build the unified model as its channel companion.
void installUnifiedChannelModelCompanion();
