// The gauge tree of one screen page: it builds the page's gauges from the items of the page's
// gauge group, keeps them in a tree of groups under a root and the storage in step with the
// tree both ways, carries the structural edits of the page as named undo steps, coalesces the
// change reports of the gauges, and shows the tree as an item model.
#pragma once

#include "document/setup_node.h"
#include "document/setup_nodeevent.h"
#include "gauges/setup_gaugepage.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_uuid.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelrenderer.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class Gauge;
class GaugeCopyData;
class GaugeGroup;
class GaugeRoot;
class GaugeSelection;
class SetupItem;
struct GaugePoint;
struct GaugeRect;

// The node an index of the gauge model carries: the parent node of the index's row.
class GaugeModelPrivate final : public kelm::ModelPrivate
{
public:
    explicit GaugeModelPrivate(Gauge* node);
    Gauge* node() const { return m_node.get(); }
    // The same object, or nodes of the same gauge (two gone gauges count as the same).
    bool isEquivalent(const kelm::ModelPrivate& other) const noexcept override;

private:
    kelm::GuardedPtr<Gauge> m_node;
};

// The model also draws its rows in a grid: its renderer (createRenderer) puts each gauge's
// icon before its name.
class GaugeModel : public kelm::Model,
                   public kelm::ModelRendererSource,
                   public SetupNodeListener,
                   public SetupUpdateListener,
                   public SetupDeliveryListener
{
public:
    // Flags of queueRefresh.
    static constexpr int NotifyChanged = 1;
    static constexpr int RebuildProperties = 2;

    // Holds the page's gauge group (made when missing), listens to it and to the setup's update
    // brackets, and makes the root. The gauges load with reload.
    explicit GaugeModel(GaugePage& page);
    GaugeModel(const GaugeModel&) = delete;
    GaugeModel& operator=(const GaugeModel&) = delete;
    ~GaugeModel() override;

    GaugePage& page() const { return m_page; }
    SetupModel& setup() const { return m_page.setup(); }
    GaugeRoot& root() const { return *m_root; }
    const kelm::RCPtr<SetupGroup>& gaugeGroup() const { return m_gaugeGroup; }

    // ---- names of the page ----
    bool isNameUsed(const kelm::String& name) const { return m_names.count(name) != 0; }
    void useName(const kelm::String& name) { m_names.insert(name); }
    void releaseName(const kelm::String& name);
    void replaceName(const kelm::String& oldName, const kelm::String& newName);
    // The first free one of base, base1, base2 ... on this page, recorded as used.
    kelm::String uniqueName(const kelm::String& base);

    // "Gauge Property Change" under the begin rule of an edit that names its step.
    kelm::SetupUndoScope propertyUndoScope() const;

    // ---- loading ----
    // Empties the tree and builds it again from the gauge group's items.
    void reload();
    // Pre-order numbers from 0 over the root's children; with save the items move there.
    void renumberDepthOrder(bool save);

    // ---- update scopes and notifications ----
    void beginUpdate() { ++m_updateDepth; }
    // kelm::InternalException "GaugeModel: Invalid update state" with no scope open. The
    // outermost close resets the model after a structure change, runs the pending refreshes
    // and announces the changed gauges once.
    void endUpdate();
    int updateDepth() const { return m_updateDepth; }
    // While an undo or redo is taken in, the items already hold what the step left: a group
    // that fits itself to its members then changes only what it shows, never its item (its
    // members' places can differ from those the step was made with, e.g. an empty group's,
    // which lives in memory only, and a write would add steps to the history being replayed).
    class ReplayScope
    {
    public:
        explicit ReplayScope(GaugeModel* model) : m_model(model)
        {
            if (m_model != nullptr)
                ++m_model->m_replayDepth;
        }
        ReplayScope(const ReplayScope&) = delete;
        ReplayScope& operator=(const ReplayScope&) = delete;
        ~ReplayScope()
        {
            if (m_model != nullptr)
                --m_model->m_replayDepth;
        }

    private:
        GaugeModel* m_model;
    };
    bool isReplaying() const { return m_replayDepth > 0; }
    // The tree's shape changed inside the open scope (kelm::InternalException "GaugeModel:
    // Invalid update state on structure change notification" outside every scope).
    void markStructureChanged();
    // What a gauge calls once its own update scope closed with a change.
    void notifyGaugeChanged(Gauge& gauge);
    void queueRefresh(Gauge& gauge, int flags);
    void flushRefreshes();
    // While the setup delivers held-back events, a gauge's reload waits for the delivery's end
    // and runs there, before the delivery returns: an item whose values and children change
    // together reaches its gauge with many events, and only the last reload would count.
    // False outside a delivery: the gauge reloads at once.
    bool deferReload(Gauge& gauge);
    // How many times a gauge was announced as changed.
    std::size_t changeReports() const { return m_changeReports; }

    // ---- the tree as an item model ----
    kelm::ModelIndex indexOf(const Gauge& gauge) const;
    kelm::ModelIndex parentIndex(const Gauge& gauge) const;
    kelm::GuardedPtr<Gauge> gaugeAt(const kelm::ModelIndex& index) const;
    std::shared_ptr<Gauge> sharedGaugeAt(const kelm::ModelIndex& index) const;
    std::shared_ptr<Gauge> previousRowGauge(const Gauge& gauge) const;
    std::shared_ptr<Gauge> nextRowGauge(const Gauge& gauge) const;
    std::vector<std::shared_ptr<Gauge>> gaugesOf(const kelm::ModelSelection& selection) const;
    std::vector<std::shared_ptr<Gauge>> gaugesByDepth(const kelm::ModelSelection& selection) const;
    std::vector<std::shared_ptr<Gauge>> siblingsByDepth(const kelm::ModelSelection& selection) const;
    std::shared_ptr<Gauge> gaugeAtPoint(const GaugePoint& point, const kelm::ModelIndex& parent) const;

    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    bool setData(const kelm::ModelIndex& index, int role, const kelm::Variant& value) override;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    int flags(const kelm::ModelIndex& index) const override;
    bool hasChildren(const kelm::ModelIndex& index) const override;
    bool canExpand(const kelm::ModelIndex& index) const override;
    kelm::ModelIndex index(int row, int column, const kelm::ModelIndex& parent) const override;
    kelm::ModelIndex parent(const kelm::ModelIndex& index) const override;
    bool isExpanded(const kelm::ModelIndex& index) const override;
    void setExpanded(const kelm::ModelIndex& index, bool expanded) override;
    // A row grid's drop: dropIndexes with the same mode (before, after, into).
    bool dropRows(int action, const kelm::ModelIndex& target, kelm::ModelSelection rows,
                  kelm::ModelSelection* newSelection) override;
    // Only a group takes gauges dropped onto it.
    bool canDropOnto(const kelm::ModelIndex& index) const override;
    using kelm::Model::rowCount;

    // ---- drawing the rows ----
    kelm::Model& rendererModel() noexcept override { return *this; }
    bool drawCustomCell(const kelm::ModelIndex& index, const kelm::FieldTraitsDrawParams& params) const override;
    // The gauge's ".16x16" icon at the window's scale; an invalid bitmap for a row without
    // gauge or icon.
    wxBitmap cellPicture(const kelm::ModelIndex& index, bool selected, const wxWindow* window,
                         const wxSize& imageSize) const override;

    // ---- tree edits ----
    // Deletes every gauge of the page; items of codes 10 and 16 stay.
    void clear();
    // A gauge of the kind at the top of the parent (the root without one), one undo step
    // "Add <title> Gauge"; with creationDefaults the kind's creation defaults follow its item
    // in the same step. Null when the factory knows no such kind.
    std::shared_ptr<Gauge> addGauge(std::uint16_t typeCode, const GaugeRect& rectangle, bool creationDefaults = true);
    std::shared_ptr<Gauge> addGauge(std::uint16_t typeCode, const GaugeRect& rectangle, GaugeGroup& parent,
                                    bool creationDefaults = true);
    // True while addGauge has a kind write its new item and the kind's creation defaults come
    // next: a kind's add may then store those defaults at once, where it would store values
    // they overwrite, so that the item holds the same values in the same order with fewer writes.
    bool creationDefaultsFollow() const { return m_creationDefaultsFollow; }
    void deleteGauge(const std::shared_ptr<Gauge>& gauge);
    std::shared_ptr<GaugeGroup> group(std::vector<std::shared_ptr<Gauge>> gauges);
    std::shared_ptr<GaugeGroup> createGroupAt(GaugeGroup& parent, int index);
    bool moveToGroup(const std::vector<std::shared_ptr<Gauge>>& gauges, GaugeGroup& group);
    void ungroup(const std::shared_ptr<GaugeGroup>& group);
    std::shared_ptr<Gauge> insertGauge(const std::shared_ptr<Gauge>& target, const std::shared_ptr<Gauge>& gauge);
    void detach(const std::shared_ptr<Gauge>& gauge);
    void insertAt(const std::shared_ptr<Gauge>& gauge, GaugeGroup& group, int index);

    kelm::ModelSelection raiseSelection(const kelm::ModelSelection& selection);
    kelm::ModelSelection lowerSelection(const kelm::ModelSelection& selection);
    kelm::ModelSelection raiseSelectionToTop(const kelm::ModelSelection& selection);
    kelm::ModelSelection lowerSelectionToBottom(const kelm::ModelSelection& selection);
    bool canRaise(const kelm::ModelSelection& selection) const;
    bool canLower(const kelm::ModelSelection& selection) const;
    bool canRaiseToTop(const kelm::ModelSelection& selection) const { return canRaise(selection); }
    bool canLowerToBottom(const kelm::ModelSelection& selection) const { return canLower(selection); }

    // ---- copy, paste and drop ----
    // A copy of a TID_GAUGE item of copy data appended to the page, and its gauge: the one
    // the setup's insert notification made, else loaded here (null when the item makes no
    // gauge of the tree). kelm::Exception "Pasted item is not a Gauge." for another type id.
    std::shared_ptr<Gauge> insertPastedItem(OB5_Item item);
    // Each gauge of the rows writes itself (a group with its members), then the copies take
    // new UUIDs.
    void copyGauges(const kelm::ModelSelection& selection, GaugeCopyData& copyData);
    // Modes of dropIndexes: above the target row, below it, into the target group (the root
    // for the invalid index).
    static constexpr int DropBefore = 0;
    static constexpr int DropAfter = 1;
    static constexpr int DropInto = 2;
    // Moves the gauges of the rows (a gauge inside another of them travels with it) to the
    // target, one step "Insert Gauge Selection"; newSelection, when given, gets their new rows
    // in order. False, with nothing moved, for another mode, a missing target, a drop into a
    // gauge that is no group, or a target that is one of the gauges or lies inside one.
    bool dropIndexes(int mode, const kelm::ModelIndex& target, const kelm::ModelSelection& selection,
                     kelm::ModelSelection* newSelection = nullptr);
    // One of the gauges has a twin on the page: another gauge of the same type code, position
    // (justification included) and name.
    bool duplicatesExisting(const std::vector<std::shared_ptr<Gauge>>& gauges) const;

    // ---- the selection ----
    // The page's selection, made and attached on first request; the model owns it (shared).
    std::shared_ptr<GaugeSelection> selection();
    // The selection once made; null before.
    GaugeSelection* existingSelection() const { return m_selection.get(); }
    // The selections attached to this model, which it detaches when it goes.
    void rememberSelection(GaugeSelection& selection);
    void forgetSelection(GaugeSelection& selection);

    // A storage event says the gauge belongs under the group of groupItem (null: the root):
    // announced through regroupRequested, and a gauge of the tree moves there.
    void moveUnderGroup(const std::shared_ptr<Gauge>& gauge, const kelm::RCPtr<SetupItem>& groupItem);

    // ---- selection membership: what the gauges read, kept by the page's selection ----
    bool isSelected(const Gauge& gauge) const { return m_selectedGauges.count(&gauge) != 0; }
    void select(const Gauge& gauge) { m_selectedGauges.insert(&gauge); }
    void deselect(const Gauge& gauge) { m_selectedGauges.erase(&gauge); }

    kelm::Signal<Gauge*> gaugeChanged;
    kelm::Signal<Gauge*> gaugeRemoved;
    kelm::Signal<std::shared_ptr<Gauge>, kelm::RCPtr<SetupItem>> regroupRequested;

    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onSetupUpdateBegin() override;
    void onSetupUpdateEnd(bool changed) override;
    void onNodeEventsDelivered() override;

private:
    class UpdateScope;
    static void forgetModelBelow(Gauge& node) noexcept;
    struct PendingRefresh
    {
        kelm::GuardedPtr<Gauge> gauge;
        int flags = 0;
    };
    enum class Restack
    {
        Raise,
        Lower,
        RaiseToTop,
        LowerToBottom
    };

    Gauge* nodeOf(const kelm::ModelIndex& parent) const;
    // The gauge of one item as loading makes it: null for no VID_GAUGE, 10 or 16.
    std::shared_ptr<Gauge> makeGauge(const kelm::RCPtr<SetupItem>& item);
    // Erases the name from the used ones; a candidate of uniqueName's searches is free again.
    void forgetName(const kelm::String& name);
    // The gauge loaded into the tree; null when the item makes none or its load failed.
    std::shared_ptr<Gauge> loadItem(const kelm::RCPtr<SetupItem>& item, std::int32_t position);
    void registerGroup(GaugeGroup& group);
    void unregisterGroup(Gauge& gauge);
    // collectRow: the row joins the changed rows of the open scope instead of its own signal.
    void announceGaugeChanged(Gauge& gauge, bool collectRow = false);
    void deleteNode(const std::shared_ptr<Gauge>& gauge);
    void removeDetachedGauges(Gauge& node);
    // replayed: an undo or redo put the items back, and their gauges take them as they are.
    void insertNewItems(bool replayed);
    void placeByReference(const std::shared_ptr<Gauge>& gauge);
    void placeUnder(const std::shared_ptr<Gauge>& gauge, const kelm::RCPtr<SetupItem>& groupItem);
    // The loaded group a member's group reference names, as both the load and the regrouping
    // after an edit read it: the group last loaded with the UUID of the item the reference
    // resolves to, else the group of that item. A reference by UUID answers with the first item
    // of that UUID in the store, which may be a copy of a group gauge held in another gauge's
    // items (pasted data can carry one) rather than the group. Null when neither is in the tree.
    GaugeGroup* groupNamedBy(const kelm::RCPtr<SetupItem>& groupItem);
    kelm::ModelSelection restack(const kelm::ModelSelection& selection, Restack how, const kelm::String& undoName);

    GaugePage& m_page;
    kelm::RCPtr<SetupGroup> m_gaugeGroup;
    std::shared_ptr<GaugeRoot> m_root;
    std::map<kelm::Uuid, std::shared_ptr<GaugeGroup>> m_groupsByUuid;
    std::set<kelm::String> m_names;
    // For each base uniqueName was asked for, the number its search goes on from: base, base1
    // ... up to the one before are all taken. A page of hundreds of gauges of one kind would
    // otherwise try each taken name again for every new gauge. A name given back that is one of
    // those moves its base's number back to it.
    std::map<kelm::String, unsigned long long> m_uniqueFrom;
    int m_updateDepth = 0;
    int m_replayDepth = 0;
    bool m_structureChanged = false;
    std::vector<PendingRefresh> m_pendingRefreshes;
    // In the order the gauges first asked.
    std::vector<kelm::GuardedPtr<Gauge>> m_deferredReloads;
    std::map<Gauge*, std::shared_ptr<Gauge>> m_changedGauges;
    std::set<const Gauge*> m_selectedGauges;
    std::shared_ptr<GaugeSelection> m_selection;
    std::vector<GaugeSelection*> m_attachedSelections;
    std::size_t m_changeReports = 0;
    bool m_listening = false;
    bool m_savingDepthOrder = false;
    bool m_creationDefaultsFollow = false;
    // Setup brackets that began while this model listened.
    int m_setupBrackets = 0;
};
