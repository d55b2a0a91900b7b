// The selected gauges of one screen page, shared by everything that shows or edits the page:
// the gauges in the order they were selected and, beside them, their rows in the page's gauge
// model. Every change is announced once per notify scope (the setup's update brackets open and
// close such scopes too) and recorded as an undo step of its own, or as part of the edit that
// caused it. The selection carries the commands on the selected gauges (clipboard, delete,
// group and ungroup, the depth-order moves) and the snapped moves and resizes of a drag.
//
// The page's gauge model makes its selection on first request and owns it. A selection attached
// to no model, or whose model is gone, holds nothing: its changes clear it, and its commands do
// nothing and answer false. GUI thread only.
#pragma once

#include "document/setup_nodeevent.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugeselectionundo.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GaugeSelection : public kelm::GuardedObject, public SetupUpdateListener
{
public:
    static constexpr int DefaultGrid = 5;
    // Edge flags of setRectangle and resizeTo.
    static constexpr std::uint32_t SnapTop = 0x1;
    static constexpr std::uint32_t SnapLeft = 0x10;
    static constexpr std::uint32_t SnapBottom = 0x100;
    static constexpr std::uint32_t SnapRight = 0x1000;
    static constexpr std::uint32_t SnapAll = 0x1111;

    // A gauge a move or resize acts on, with its rectangle when the move began.
    struct MoveItem
    {
        std::shared_ptr<Gauge> gauge;
        GaugeRect start;
    };

    // Holds a notify scope open and records what changes meanwhile as one undo step (when the
    // selection may record one), so that a rubber band or a click that clears and selects is
    // one step and one announcement. Scopes nest; only the outermost one records.
    class ChangeScope
    {
    public:
        explicit ChangeScope(GaugeSelection& selection);
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;
        // end(), unless it ran; on the way out of a failure nothing is thrown.
        ~ChangeScope() noexcept(false);
        // Hands the step to the setup's history, then closes the notify scope (where the change
        // is announced when it was the outermost one). Once only.
        void end();

    private:
        GaugeSelection& m_selection;
        bool m_recording = false;
        bool m_open = true;
        int m_uncaught;
    };

    // Unattached, snapping on with grid 5.
    GaugeSelection() = default;
    GaugeSelection(const GaugeSelection&) = delete;
    GaugeSelection& operator=(const GaugeSelection&) = delete;
    ~GaugeSelection() override;

    // The one empty, unattached selection of the process, for views without a page.
    static const std::shared_ptr<GaugeSelection>& empty();

    // ---- attaching, scopes and queries ----
    // Detaches from the old model, clears, then attaches to the new one (null: none): a gauge
    // the model removes is deselected, and the setup's update brackets open and close notify
    // scopes.
    void setModel(GaugeModel* model);
    // What a caller that drives the selection for one operation (a group laying out its
    // members) attaches with: the model is read, but nothing is listened to.
    void bind(GaugeModel* model);
    GaugeModel* model() const { return m_model.get(); }
    bool isAttached() const { return m_model.get() != nullptr; }
    // The model's last act: the selection lets go of it and empties, announcing nothing.
    void detachFromModel();

    void beginNotifyScope();
    // std::runtime_error "Unexpected: GaugeSelection::endNotifyScope() unbalanced" with no
    // scope open. The outermost close applies a pending state, then announces a change that
    // happened inside the scopes.
    void endNotifyScope();
    int notifyDepth() const { return m_notifyDepth; }

    bool contains(const Gauge* gauge) const;
    std::shared_ptr<Gauge> first() const;
    std::shared_ptr<Gauge> last() const;
    // The first selected gauge, in selection order, whose rectangle holds the point.
    std::shared_ptr<Gauge> gaugeAtPoint(const GaugePoint& point) const;
    bool canGroup() const;
    bool hasGroup() const;
    bool anyResizable() const;
    bool canPaste() const;
    bool canRaise() const;
    bool canLower() const;
    bool canRaiseToTop() const;
    bool canLowerToBottom() const;
    // A state is pending, or the setup's history is executing commands: no change is taken.
    bool isReplaying() const;
    // The recorder is idle and the selection is not replaying.
    bool recordsUndo() const;

    // The rows as they were at the last change, in selection order; the last selected is the
    // current and anchor index.
    const kelm::ModelSelection& indexes() const { return m_indexes; }
    const std::vector<std::shared_ptr<Gauge>>& members() const { return m_gauges; }
    bool isEmpty() const { return m_gauges.empty(); }
    std::size_t size() const { return m_gauges.size(); }
    // The union of the members' rectangles as of the last change or recomputation.
    const GaugeRect& box() const { return m_box; }
    // The box during a move or resize.
    const GaugeRect& currentBox() const { return m_currentBox; }
    const std::vector<MoveItem>& moveItems() const { return m_moveItems; }

    // The indexes after a change, once per outermost notify scope.
    kelm::Signal<const kelm::ModelSelection&> changed;

    // ---- changing the selection: true when it changed ----
    bool select(const std::shared_ptr<Gauge>& gauge);
    bool deselect(const std::shared_ptr<Gauge>& gauge);
    bool setSelected(const std::shared_ptr<Gauge>& gauge, bool on);
    bool selectGauges(const std::vector<std::shared_ptr<Gauge>>& gauges);
    bool selectChildren(const std::shared_ptr<Gauge>& group);
    // Every top-level gauge of the page.
    bool selectAll();
    bool clear();
    // The gauges of the rows, in order; an equal selection whose gauges are all still selected
    // changes nothing.
    bool setIndexes(const kelm::ModelSelection& selection);
    // Exactly the rows under the parent whose rectangles lie wholly inside the rectangle.
    bool selectInRect(const GaugeRect& rectangle, const kelm::ModelIndex& parent);
    // Clears, then selects the row above (below) the first selected gauge within its parent,
    // else the last (first) top-level gauge: two changes.
    bool selectPrevious();
    bool selectNext();

    // The raw operations the changes are made of, with no scope and no recording: a member
    // already held, or any member of an unattached selection, changes nothing (an unattached
    // selection empties instead).
    void add(const std::shared_ptr<Gauge>& gauge);
    // Raw clearing; true when there was a member.
    bool clearMembers();

    // ---- commands ----
    void raise();
    void lower();
    void raiseToTop();
    void lowerToBottom();
    void copy();
    bool cut();
    void paste();
    bool deleteSelected();
    bool group();
    bool ungroup();

    // ---- moving and resizing ----
    void beginMove();
    // The offset applied: each non-zero component snapped so that the moved edge lies on the
    // grid, then shortened by each gauge in turn to keep it on the display.
    GaugePoint moveBy(GaugePoint offset);
    // The selection laid out again into the rectangle (the flagged edges on the grid while
    // snapping is on); the rectangle applied.
    GaugeRect resizeTo(const GaugeRect& rectangle, std::uint32_t edges);
    // resizeTo with the flagged edges snapped whatever the snap setting.
    GaugeRect setRectangle(const GaugeRect& rectangle, std::uint32_t edges);
    void cancelMove();
    void endMove();
    void recomputeCurrentBounds();
    void notifyGaugesChanged();
    // Drops the gauges whose item left the setup; true when any went.
    bool purgeDetached();

    bool snapToGrid() const { return m_snapToGrid; }
    void setSnapToGrid(bool on) { m_snapToGrid = on; }
    std::uint32_t gridSize() const { return m_gridSize; }
    // 0 is taken as 5.
    void setGridSize(std::uint32_t size) { m_gridSize = size == 0 ? DefaultGrid : size; }

    // ---- the state text ----
    // The rows of the selection as text (ModelSelection::toJsonText over the model).
    std::string stateText() const;
    // Applied by position when the outermost notify scope closes; until then every change is
    // refused. A text that does not parse is dropped.
    void setPendingState(std::string text);
    const std::string& pendingState() const { return m_pendingState; }
    void savePendingState() { m_pendingState = stateText(); }

    // The target box of a resize: the flagged edges brought down to the grid (floor division,
    // so negative edges snap downwards too), the right and bottom ones one pixel inside it.
    static GaugeRect snapTarget(const GaugeRect& rectangle, int grid, std::uint32_t edges);
    // A rectangle of the box from scaled into the box to, fractions taken upwards.
    static GaugeRect scaleInto(const GaugeRect& member, const GaugeRect& from, const GaugeRect& to);

    void onSetupUpdateBegin() override;
    void onSetupUpdateEnd(bool changed) override;

private:
    // The model's own selection drives the model's membership, which the gauges read.
    bool isModelsOwn() const;
    void detach();
    void markChange();
    void applyPendingState();
    // Raw removal of one member; true when it was one.
    bool removeMember(const Gauge* gauge);
    // setIndexes without a scope or recording.
    bool applyIndexes(const kelm::ModelSelection& selection);
    // The rows of the members where they are now.
    kelm::ModelSelection currentIndexes() const;
    kelm::ModelIndex currentFirstIndex() const;
    // The rows as the members stand now, for a tree the model has just reshaped.
    void refreshIndexes();
    void rebuildIndexes(const std::vector<kelm::ModelIndex>& rows);
    void recomputeBox();
    void ensureMoveItems();
    GaugeRect layOut(const GaugeRect& rectangle, std::uint32_t edges, int grid);
    // A change made inside a notify scope and recorded as one step when the selection records.
    template <class Change>
    bool change(Change change);
    void restack(kelm::ModelSelection (GaugeModel::*move)(const kelm::ModelSelection&), const wchar_t* undoName);

    kelm::GuardedPtr<GaugeModel> m_model;
    // The model's rows of the members, one per member in the same order.
    std::vector<kelm::ModelIndex> m_rows;
    kelm::ModelSelection m_indexes;
    GaugeRect m_box;
    std::vector<std::shared_ptr<Gauge>> m_gauges;
    std::vector<MoveItem> m_moveItems;
    GaugeRect m_currentBox;
    int m_notifyDepth = 0;
    bool m_changePending = false;
    GaugeSelectionUndo m_undo;
    std::string m_pendingState;
    bool m_snapToGrid = true;
    std::uint32_t m_gridSize = DefaultGrid;
    // Attached by setModel: the connections and the setup's update brackets.
    bool m_listening = false;
    SetupModel* m_listenedSetup = nullptr;
    int m_setupBrackets = 0;
    kelm::SignalConnection m_removedConnection;
    kelm::SignalConnection m_structureConnection;
};
