/*
 * Keeps an ordered set of selected gauges of one page and moves, resizes, restacks, copies, groups
 * or deletes them together. m_gauges and m_rows run in parallel, m_indexes holds the same rows as
 * a set, and the raw changes keep the three in step without announcing anything. User changes pass
 * through change(), whose scope records undo and holds back the signal until the outermost notify
 * scope closes. Undo states arrive as text and are applied at that same point. A move or resize
 * works from the start rectangles beginMove() gathers, until endMove() accepts the result or
 * cancelMove() restores them.
 */
#include "gauges/setup_gaugeselection.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugeclipboard.h"
#include "gauges/setup_gaugecopydata.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_repaintfreeze.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undohandler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

int floorToGrid(int value, int grid)
{
    // This test also keeps a grid of 0 away from the division below.
    if (grid <= 1)
        return value;
    // Floor division, so that negative values snap downwards too.
    const int q = value / grid - ((value % grid != 0 && value < 0) ? 1 : 0);
    // With a grid of 8, 13 gives 1 * 8 = 8. For -13 the division yields -1, the remainder lowers
    // it to -2, and the result is -16.
    return q * grid;
}

// Spans 10..30 and 25..35 unite to position 10 and width 25. A zero rectangle is not neutral, as
// it would pull the origin into the result, so callers start from the first gauge's rectangle.
GaugeRect unite(const GaugeRect& a, const GaugeRect& b)
{
    const int left = std::min(a.position.x, b.position.x);
    const int top = std::min(a.position.y, b.position.y);
    const int right = std::max(a.position.x + a.size.width, b.position.x + b.size.width);
    const int bottom = std::max(a.position.y + a.size.height, b.position.y + b.size.height);
    return {{left, top}, {right - left, bottom - top}};
}

// The far edges are exclusive: position 10 with width 5 holds 10 to 14 but not 15, and a rectangle
// of zero width or height holds no point.
bool holds(const GaugeRect& r, const GaugePoint& p)
{
    return p.x >= r.position.x && p.x < r.position.x + r.size.width && p.y >= r.position.y &&
           p.y < r.position.y + r.size.height;
}

// Shared edges count as within, so a gauge exactly as large as the outer rectangle qualifies.
bool liesWithin(const GaugeRect& inner, const GaugeRect& outer)
{
    return inner.position.x >= outer.position.x && inner.position.y >= outer.position.y &&
           inner.position.x + inner.size.width <= outer.position.x + outer.size.width &&
           inner.position.y + inner.size.height <= outer.position.y + outer.size.height;
}

// A group with members stands for them; a childless group is a member itself.
void gather(const std::shared_ptr<Gauge>& gauge, std::vector<GaugeSelection::MoveItem>& out)
{
    // Nested groups are flattened down to their innermost members, because the move and resize
    // loops act on the gathered gauges directly and never on a group that has children.
    if (gauge->childCount() > 0) {
        for (int i = 0; i < gauge->childCount(); ++i) {
            if (std::shared_ptr<Gauge> child = gauge->childAt(i))
                gather(child, out);
        }
        return;
    }
    // The rectangle is copied at this moment and becomes the start that resizing scales from and
    // cancelMove() returns to.
    out.push_back({gauge, gauge->rectangle()});
}

int gridOf(std::uint32_t size)
{
    // A size above INT_MAX would not fit an int, so it is capped. Zero passes through and
    // floorToGrid() then treats it as no grid.
    return size > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// The setup's insert bracket: the gauges' writes of one move reach the page as one update.
class InsertBracket
{
public:
    // The count of exceptions in flight is remembered, not just whether there is one, so a bracket
    // opened while another exception unwinds the stack can still tell its own failure from that
    // one.
    explicit InsertBracket(SetupModel& setup) : m_setup(setup), m_uncaught(std::uncaught_exceptions())
    {
        m_setup.beginInsert();
    }
    InsertBracket(const InsertBracket&) = delete;
    InsertBracket& operator=(const InsertBracket&) = delete;
    // Destructors are noexcept by default; this one lets an error from endInsert() reach the
    // caller. During unwinding a second exception leaving it would terminate the program, so there
    // it is swallowed.
    ~InsertBracket() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_uncaught) {
            try {
                m_setup.endInsert();
            } catch (...) {
            }
            return;
        }
        m_setup.endInsert();
    }

private:
    SetupModel& m_setup;
    int m_uncaught;
};

// A notify scope alone, closed on every way out.
class NotifyScope
{
public:
    explicit NotifyScope(GaugeSelection& selection) : m_selection(selection), m_uncaught(std::uncaught_exceptions())
    {
        m_selection.beginNotifyScope();
    }
    NotifyScope(const NotifyScope&) = delete;
    NotifyScope& operator=(const NotifyScope&) = delete;
    ~NotifyScope() noexcept(false)
    {
        if (!m_open)
            return;
        if (std::uncaught_exceptions() > m_uncaught) {
            try {
                m_selection.endNotifyScope();
            } catch (...) {
            }
            return;
        }
        end();
    }
    void end()
    {
        // The flag is cleared before the scope is closed, so if endNotifyScope() throws, the
        // destructor does not close it a second time.
        if (!std::exchange(m_open, false))
            return;
        m_selection.endNotifyScope();
    }

private:
    GaugeSelection& m_selection;
    bool m_open = true;
    int m_uncaught;
};

// Null without a model as well as for a setup that keeps no history, so callers have one case to
// test.
kelm::UndoHandler* historyOf(const GaugeModel* model)
{
    return model != nullptr ? model->setup().undoHandler() : nullptr;
}

} // namespace

// ---- the change scope ----

GaugeSelection::ChangeScope::ChangeScope(GaugeSelection& selection)
    : m_selection(selection), m_uncaught(std::uncaught_exceptions())
{
    m_selection.beginNotifyScope();
    if (m_selection.recordsUndo()) {
        // The destructor does not run for an object whose constructor throws, so the notify scope
        // opened above has to be closed by hand here.
        try {
            m_selection.m_undo.begin(&m_selection);
        } catch (...) {
            m_open = false;
            m_selection.endNotifyScope();
            throw;
        }
        // Set only by the scope that began the recording. A scope nested in it finds m_undo busy,
        // records nothing itself, and leaves the end to the outer one.
        m_recording = true;
    }
}

GaugeSelection::ChangeScope::~ChangeScope() noexcept(false)
{
    if (!m_open)
        return;
    if (std::uncaught_exceptions() > m_uncaught) {
        // What changed before the failure is still recorded: the edit's macro holds the rest.
        try {
            end();
        } catch (...) {
        }
        return;
    }
    end();
}

void GaugeSelection::ChangeScope::end()
{
    if (!std::exchange(m_open, false))
        return;
    try {
        // The recording is finished before the notify scope closes, so listeners of the change
        // signal find the undo step complete. Without a history the recording is dropped, which
        // frees m_undo for the next scope.
        if (std::exchange(m_recording, false)) {
            if (kelm::UndoHandler* const history = historyOf(m_selection.m_model.get()))
                m_selection.m_undo.end(history);
            else
                m_selection.m_undo.reset();
        }
    } catch (...) {
        // A failed recording is discarded and the notify depth still has to come down, or no later
        // change would be announced. An error from closing it is dropped in favour of the first
        // one, which is rethrown.
        m_selection.m_undo.reset();
        try {
            m_selection.endNotifyScope();
        } catch (...) {
        }
        throw;
    }
    m_selection.endNotifyScope();
}

// ---- attaching ----

GaugeSelection::~GaugeSelection()
{
    detach();
}

// One shared instance without a model. Adding to it leaves it empty, since add() clears the
// members when there is no model.
const std::shared_ptr<GaugeSelection>& GaugeSelection::empty()
{
    static const std::shared_ptr<GaugeSelection> none = std::make_shared<GaugeSelection>();
    return none;
}

// Several selections may refer to one model, but only the one the model holds itself passes select
// and deselect on to it. The others keep their choice to themselves.
bool GaugeSelection::isModelsOwn() const
{
    GaugeModel* const model = m_model.get();
    return model != nullptr && model->existingSelection() == this;
}

void GaugeSelection::detach()
{
    m_removedConnection.disconnect();
    m_structureConnection.disconnect();
    GaugeModel* const model = m_model.get();
    // A selection attached through bind() registered nothing, so there is nothing to take back for
    // it. The guarded pointer may also be null by now, which is why the model is tested
    // separately.
    if (m_listening) {
        if (model != nullptr)
            model->forgetSelection(*this);
        if (m_listenedSetup != nullptr)
            m_listenedSetup->removeUpdateListener(this);
    }
    m_listening = false;
    m_listenedSetup = nullptr;
    m_setupBrackets = 0;
    // The members are cleared while m_model is still set, because clearMembers() needs the model
    // to deselect the gauges there.
    clearMembers();
    m_model = nullptr;
}

void GaugeSelection::detachFromModel()
{
    detach();
}

void GaugeSelection::setModel(GaugeModel* model)
{
    // Read before detach() empties the selection, so that listeners hear of the loss once the new
    // model is in place.
    const bool had = !m_gauges.empty();
    detach();
    if (model != nullptr) {
        m_model = kelm::GuardedPtr<GaugeModel>(model);
        m_removedConnection = model->gaugeRemoved.connect(this, [this](Gauge* gauge) {
            // A consequence of the edit that removed it: announced, never recorded.
            NotifyScope scope(*this);
            if (removeMember(gauge))
                markChange();
            scope.end();
        });
        m_structureConnection = model->structureChanged.connect(this, [this] { refreshIndexes(); });
        m_listenedSetup = &model->setup();
        m_listenedSetup->addUpdateListener(this);
        model->rememberSelection(*this);
        m_listening = true;
    }
    if (had)
        markChange();
}

// Attaches without listening: rows do not follow changes to the tree, and removed gauges stay
// until purgeDetached() is called. Nothing is announced either.
void GaugeSelection::bind(GaugeModel* model)
{
    if (m_listening)
        detach();
    clearMembers();
    m_model = kelm::GuardedPtr<GaugeModel>(model);
}

// ---- notify scopes ----

void GaugeSelection::beginNotifyScope()
{
    ++m_notifyDepth;
}

void GaugeSelection::endNotifyScope()
{
    // An end without a begin is reported here, before the counter could go below zero.
    if (m_notifyDepth == 0)
        throw std::runtime_error("Unexpected: GaugeSelection::endNotifyScope() unbalanced");
    if (--m_notifyDepth != 0)
        return;
    // The pending state comes first, as it may itself set m_changePending; both causes then share
    // one signal. The depth is already 0, so markChange() emits at once.
    applyPendingState();
    if (m_changePending)
        markChange();
}

void GaugeSelection::onSetupUpdateBegin()
{
    // The brackets are counted apart from the notify depth, so that an end is matched only against
    // begins this selection has heard.
    ++m_setupBrackets;
    beginNotifyScope();
}

void GaugeSelection::onSetupUpdateEnd(bool /*changed*/)
{
    // The end of a bracket that opened before the selection listened has no begin to match.
    if (m_setupBrackets == 0)
        return;
    --m_setupBrackets;
    endNotifyScope();
}

// Three marks inside two nested scopes lead to one signal, sent when the outer scope ends. The
// flag is cleared before emitting, so a listener that opens and closes a scope of its own does not
// send the same change again.
void GaugeSelection::markChange()
{
    if (m_notifyDepth == 0) {
        m_changePending = false;
        changed.emit(m_indexes);
        return;
    }
    m_changePending = true;
}

void GaugeSelection::setPendingState(std::string text)
{
    // While this text waits, isReplaying() is true and change() refuses edits, so the state is not
    // mixed with a user's change.
    m_pendingState = std::move(text);
}

void GaugeSelection::applyPendingState()
{
    if (m_pendingState.empty())
        return;
    // The text is taken out before it is used, so it is applied at most once, even when the model
    // is gone or the text cannot be read.
    const std::string text = std::exchange(m_pendingState, {});
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return;
    const std::optional<kelm::ModelSelection> rows = kelm::ModelSelection::fromJsonText(*model, text);
    // Only the flag is set: endNotifyScope() tests it directly after this call and sends the
    // signal.
    if (rows && applyIndexes(*rows))
        m_changePending = true;
}

std::string GaugeSelection::stateText() const
{
    GaugeModel* const model = m_model.get();
    // Built from the rows held in m_indexes, as applyPendingState() reads rows back. Without a
    // model the text is empty, which applyPendingState() treats as no state.
    return model != nullptr ? m_indexes.toJsonText(*model) : std::string();
}

// ---- queries ----

bool GaugeSelection::contains(const Gauge* gauge) const
{
    if (!isAttached() || gauge == nullptr)
        return false;
    return std::any_of(m_gauges.begin(), m_gauges.end(), [gauge](const auto& g) { return g.get() == gauge; });
}

std::shared_ptr<Gauge> GaugeSelection::first() const
{
    return m_gauges.empty() ? nullptr : m_gauges.front();
}

std::shared_ptr<Gauge> GaugeSelection::last() const
{
    return m_gauges.empty() ? nullptr : m_gauges.back();
}

std::shared_ptr<Gauge> GaugeSelection::gaugeAtPoint(const GaugePoint& point) const
{
    // The search runs in selection order, so where selected gauges overlap, the one selected
    // earlier is returned, whatever their stacking.
    for (const std::shared_ptr<Gauge>& gauge : m_gauges) {
        if (holds(gauge->rectangle(), point))
            return gauge;
    }
    return nullptr;
}

bool GaugeSelection::canGroup() const
{
    return m_gauges.size() >= 2;
}

bool GaugeSelection::hasGroup() const
{
    return std::any_of(m_gauges.begin(), m_gauges.end(), [](const auto& g) { return g->asGroup() != nullptr; });
}

bool GaugeSelection::anyResizable() const
{
    return std::any_of(m_gauges.begin(), m_gauges.end(), [](const auto& g) { return g->isResizable(); });
}

bool GaugeSelection::canPaste() const
{
    return isAttached() && GaugeClipboard::instance().offers();
}

bool GaugeSelection::canRaise() const
{
    GaugeModel* const model = m_model.get();
    return model != nullptr && model->canRaise(currentIndexes());
}

bool GaugeSelection::canLower() const
{
    GaugeModel* const model = m_model.get();
    return model != nullptr && model->canLower(currentIndexes());
}

bool GaugeSelection::canRaiseToTop() const
{
    GaugeModel* const model = m_model.get();
    return model != nullptr && model->canRaiseToTop(currentIndexes());
}

bool GaugeSelection::canLowerToBottom() const
{
    GaugeModel* const model = m_model.get();
    return model != nullptr && model->canLowerToBottom(currentIndexes());
}

// True from the moment a state is pending until it is applied, and while the history is executing.
// Changes made in that time come from undo or redo and must not be recorded as new steps.
bool GaugeSelection::isReplaying() const
{
    if (!m_pendingState.empty())
        return true;
    const kelm::UndoHandler* const history = historyOf(m_model.get());
    return history != nullptr && history->isExecuting();
}

bool GaugeSelection::recordsUndo() const
{
    return m_undo.isIdle() && !isReplaying();
}

// ---- the rows ----

kelm::ModelSelection GaugeSelection::currentIndexes() const
{
    kelm::ModelSelection rows;
    if (GaugeModel* const model = m_model.get()) {
        for (const std::shared_ptr<Gauge>& gauge : m_gauges)
            rows.select(model->indexOf(*gauge));
    }
    return rows;
}

kelm::ModelIndex GaugeSelection::currentFirstIndex() const
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return kelm::ModelIndex::invalid();
    // First in selection order, not the topmost row. Gauges without a row are passed over; paste()
    // uses the result as its place.
    for (const std::shared_ptr<Gauge>& gauge : m_gauges) {
        const kelm::ModelIndex row = model->indexOf(*gauge);
        if (row.isValid())
            return row;
    }
    return kelm::ModelIndex::invalid();
}

void GaugeSelection::rebuildIndexes(const std::vector<kelm::ModelIndex>& rows)
{
    m_indexes.clear();
    for (const kelm::ModelIndex& row : rows)
        m_indexes.select(row);
}

void GaugeSelection::refreshIndexes()
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return;
    // Once the model has reshaped its tree, a selected gauge that is no longer in it (the tree
    // was built again from the items) is gone for good.
    std::vector<const Gauge*> gone;
    bool moved = false;
    // This pass only collects the lost gauges. Removing them here would shift m_gauges and m_rows
    // under the index.
    for (std::size_t i = 0; i < m_gauges.size(); ++i) {
        const kelm::ModelIndex row = model->indexOf(*m_gauges[i]);
        if (row.isInvalid()) {
            gone.push_back(m_gauges[i].get());
        } else if (!(row == m_rows[i])) {
            m_rows[i] = row;
            moved = true;
        }
    }
    // Gauges that merely moved to other rows announce nothing, since the same gauges are still
    // selected.
    if (moved)
        rebuildIndexes(m_rows);
    if (gone.empty())
        return;
    NotifyScope scope(*this);
    for (const Gauge* gauge : gone)
        removeMember(gauge);
    markChange();
    scope.end();
}

void GaugeSelection::recomputeBox()
{
    m_box = {};
    for (std::size_t i = 0; i < m_gauges.size(); ++i)
        m_box = i == 0 ? m_gauges[i]->rectangle() : unite(m_box, m_gauges[i]->rectangle());
    // Both boxes restart equal. During a move or resize only m_currentBox follows the pointer,
    // while m_box stays at the start.
    m_currentBox = m_box;
}

// ---- raw changes ----

void GaugeSelection::add(const std::shared_ptr<Gauge>& gauge)
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr) {
        clearMembers();
        return;
    }
    // Only gauges of this page's tree: the root and gauges of other pages have no row here.
    if (!gauge || gauge->model() != model || contains(gauge.get()))
        return;
    const kelm::ModelIndex row = model->indexOf(*gauge);
    if (row.isInvalid())
        return;
    // A row another member held before the tree changed: every row is read afresh.
    if (m_indexes.contains(row)) {
        for (std::size_t i = 0; i < m_gauges.size(); ++i)
            m_rows[i] = model->indexOf(*m_gauges[i]);
        rebuildIndexes(m_rows);
    }
    m_gauges.push_back(gauge);
    m_rows.push_back(row);
    m_indexes.select(row);
    // The box grows by the new gauge alone, which is enough when adding. Removing can shrink it,
    // so removeMember() computes it anew.
    m_box = m_gauges.size() == 1 ? gauge->rectangle() : unite(m_box, gauge->rectangle());
    m_currentBox = m_box;
    // The gathered move items no longer match the members; ensureMoveItems() gathers them again
    // when next needed.
    m_moveItems.clear();
    if (isModelsOwn())
        model->select(*gauge);
}

bool GaugeSelection::removeMember(const Gauge* gauge)
{
    const auto found =
        std::find_if(m_gauges.begin(), m_gauges.end(), [gauge](const auto& g) { return g.get() == gauge; });
    if (found == m_gauges.end())
        return false;
    const auto at = static_cast<std::size_t>(found - m_gauges.begin());
    // The model is told first, while the found entry still holds the gauge; erasing it may release
    // the last reference.
    if (isModelsOwn())
        m_model.get()->deselect(**found);
    m_gauges.erase(found);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(at));
    rebuildIndexes(m_rows);
    recomputeBox();
    m_moveItems.clear();
    return true;
}

// Returns whether there was anything to clear. The caller decides from that whether to mark a
// change.
bool GaugeSelection::clearMembers()
{
    const bool had = !m_gauges.empty();
    if (had && isModelsOwn()) {
        GaugeModel* const model = m_model.get();
        for (const std::shared_ptr<Gauge>& gauge : m_gauges)
            model->deselect(*gauge);
    }
    m_gauges.clear();
    m_rows.clear();
    m_indexes.clear();
    m_moveItems.clear();
    m_box = {};
    m_currentBox = {};
    return had;
}

bool GaugeSelection::applyIndexes(const kelm::ModelSelection& selection)
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return clearMembers();
    // Equal rows are not enough: after the tree has changed, the same row can hold another gauge.
    // The selection is left alone only if each remembered row still leads to its gauge.
    if (selection == m_indexes && m_indexes.size() == m_gauges.size()) {
        bool same = true;
        for (std::size_t i = 0; same && i < m_gauges.size(); ++i)
            same = model->sharedGaugeAt(m_rows[i]) == m_gauges[i];
        if (same)
            return false;
    }
    const std::vector<std::shared_ptr<Gauge>> before = m_gauges;
    clearMembers();
    for (const kelm::ModelIndex& row : selection) {
        if (std::shared_ptr<Gauge> gauge = model->sharedGaugeAt(row))
            add(gauge);
    }
    return m_gauges != before;
}

// ---- changes ----

template <class Change>
bool GaugeSelection::change(Change change)
{
    if (isReplaying())
        return false;
    ChangeScope scope(*this);
    // The result comes from comparing before and after, order included, not from what the function
    // did. Selecting all when all are already selected in that order clears and refills the list,
    // yet counts as no change.
    const std::vector<std::shared_ptr<Gauge>> before = m_gauges;
    change();
    const bool changedNow = m_gauges != before;
    if (changedNow)
        markChange();
    // Closed explicitly so that an error from recording or from a listener is thrown from here,
    // and the signal is out before the caller gets the result.
    scope.end();
    return changedNow;
}

bool GaugeSelection::select(const std::shared_ptr<Gauge>& gauge)
{
    return change([&] { add(gauge); });
}

bool GaugeSelection::deselect(const std::shared_ptr<Gauge>& gauge)
{
    return change([&] {
        if (!isAttached())
            clearMembers();
        else
            removeMember(gauge.get());
    });
}

bool GaugeSelection::setSelected(const std::shared_ptr<Gauge>& gauge, bool on)
{
    return on ? select(gauge) : deselect(gauge);
}

bool GaugeSelection::selectGauges(const std::vector<std::shared_ptr<Gauge>>& gauges)
{
    return change([&] {
        for (const std::shared_ptr<Gauge>& gauge : gauges)
            add(gauge);
    });
}

bool GaugeSelection::selectChildren(const std::shared_ptr<Gauge>& group)
{
    return change([&] {
        if (!group) {
            // add() is still called for its model test: without a model it clears the selection,
            // with one a null gauge changes nothing.
            add(nullptr);
            return;
        }
        for (int i = 0; i < group->childCount(); ++i)
            add(group->childAt(i));
    });
}

bool GaugeSelection::selectAll()
{
    return change([&] {
        clearMembers();
        if (GaugeModel* const model = m_model.get()) {
            // Takes the root's direct children only, so a group is selected as one gauge and not
            // through its members.
            const GaugeRoot& root = model->root();
            for (int i = 0; i < root.childCount(); ++i)
                add(root.childAt(i));
        }
    });
}

bool GaugeSelection::clear()
{
    return change([&] { clearMembers(); });
}

bool GaugeSelection::setIndexes(const kelm::ModelSelection& selection)
{
    return change([&] { applyIndexes(selection); });
}

bool GaugeSelection::selectInRect(const GaugeRect& rectangle, const kelm::ModelIndex& parent)
{
    const RepaintFreeze freeze;
    return change([&] {
        GaugeModel* const model = m_model.get();
        if (model == nullptr) {
            clearMembers();
            return;
        }
        // Each child of the parent is either added or removed, so the rectangle decides for all of
        // them. Selected gauges under another parent are left as they are.
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const std::shared_ptr<Gauge> gauge = model->sharedGaugeAt(model->index(row, 0, parent));
            if (!gauge)
                continue;
            if (liesWithin(gauge->rectangle(), rectangle))
                add(gauge);
            else
                removeMember(gauge.get());
        }
    });
}

bool GaugeSelection::selectPrevious()
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return false;
    // Goes by the first selected gauge. With no selection, or no gauge before it, the choice wraps
    // to the root's last child.
    std::shared_ptr<Gauge> candidate = m_gauges.empty() ? nullptr : model->previousRowGauge(*m_gauges.front());
    if (!candidate && model->root().childCount() > 0)
        candidate = model->root().childAt(model->root().childCount() - 1);
    if (!candidate)
        return false;
    const bool cleared = clear();
    // select() stands first so that it runs in any case; the other way round, a true result from
    // clearing would skip it.
    return select(candidate) || cleared;
}

bool GaugeSelection::selectNext()
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return false;
    std::shared_ptr<Gauge> candidate = m_gauges.empty() ? nullptr : model->nextRowGauge(*m_gauges.front());
    if (!candidate)
        candidate = model->root().childAt(0);
    if (!candidate)
        return false;
    const bool cleared = clear();
    return select(candidate) || cleared;
}

// ---- commands ----

void GaugeSelection::restack(kelm::ModelSelection (GaugeModel::*move)(const kelm::ModelSelection&),
                             const wchar_t* undoName)
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr || m_gauges.empty())
        return;
    // The scope opens before the model moves anything, so the restacking and the selection that
    // follows it fall into one undo step.
    const kelm::SetupUndoScope undo = kelm::SetupUndoScope::beginEdit(model->setup(), kelm::translate(undoName));
    // The rows the gauges hold now: the model moves the gauges they name.
    const kelm::ModelSelection moved = (model->*move)(currentIndexes());
    setIndexes(moved);
}

void GaugeSelection::raise()
{
    restack(&GaugeModel::raiseSelection, L"Raise Selection");
}

void GaugeSelection::lower()
{
    restack(&GaugeModel::lowerSelection, L"Lower Selection");
}

void GaugeSelection::raiseToTop()
{
    restack(&GaugeModel::raiseSelectionToTop, L"Raise Selection to Top");
}

void GaugeSelection::lowerToBottom()
{
    restack(&GaugeModel::lowerSelectionToBottom, L"Lower Selection to Bottom");
}

void GaugeSelection::copy()
{
    GaugeModel* const model = m_model.get();
    // Nothing selected copies nothing: the clipboard keeps what it holds.
    if (model == nullptr || m_gauges.empty())
        return;
    GaugeCopyDataSession data(*model);
    model->copyGauges(currentIndexes(), data);
    data.writeClipboard();
}

bool GaugeSelection::cut()
{
    if (!isAttached() || m_gauges.empty())
        return false;
    // The copy has to precede the deletion, which empties the selection the copy is made from.
    copy();
    return deleteSelected();
}

void GaugeSelection::paste()
{
    const RepaintFreeze freeze;
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return;
    GaugeCopyDataSession data(*model);
    if (!data.readClipboard())
        return;
    kelm::SetupUndoScope undo(model->setup(), kelm::translate(L"Paste Gauge(s)"));
    const kelm::ModelSelection pasted = data.paste(currentFirstIndex());
    setIndexes(pasted);
    // Only copies that coincide with existing gauges are shifted; otherwise they stay where the
    // paste put them.
    if (m_gauges.empty() || !model->duplicatesExisting(m_gauges))
        return;
    // Off the gauges they were copied from, so that those stay visible.
    beginMove();
    // A grid of 4 gives a step of 10, a grid of 16 a step of 16.
    const int step = std::max(gridOf(m_gridSize), 10);
    const DisplayDefinition& display = model->setup().displayDefinition();
    // Computed in long long because the step can be as large as INT_MAX. On a display 320 wide
    // with a step of 10, a box at 200 with width 110 reaches 319 and moves forwards; with width
    // 112 it reaches 321 and moves backwards.
    const long long right = static_cast<long long>(m_box.position.x) + m_box.size.width + step - 1;
    const long long bottom = static_cast<long long>(m_box.position.y) + m_box.size.height + step - 1;
    const bool backwards = right > static_cast<long long>(display.width) || bottom > static_cast<long long>(display.height);
    moveBy(backwards ? GaugePoint{-step, -step} : GaugePoint{step, step});
    endMove();
}

bool GaugeSelection::deleteSelected()
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr || m_gauges.empty())
        return false;
    // A copy, since clearing the selection empties m_gauges; it also keeps the gauges alive while
    // they are deleted.
    const std::vector<std::shared_ptr<Gauge>> gauges = m_gauges;
    const RepaintFreeze freeze;
    // Opened before the undo scope and closed after it, so the change is announced when the whole
    // deletion is done.
    NotifyScope outer(*this);
    {
        kelm::SetupUndoScope undo(model->setup(),
                                  kelm::translate(gauges.size() == 1 ? L"Delete Gauge" : L"Delete Gauges"));
        ChangeScope scope(*this);
        // The selection is emptied before the first gauge goes, so the removal signal finds no
        // member to take out.
        if (clearMembers())
            markChange();
        for (const std::shared_ptr<Gauge>& gauge : gauges) {
            // Its area is redrawn before it goes.
            gauge->notifyChanged();
            model->deleteGauge(gauge);
        }
        // Clears whatever was selected while the gauges were being deleted, so the command ends
        // with an empty selection.
        if (clearMembers())
            markChange();
        scope.end();
    }
    outer.end();
    return true;
}

bool GaugeSelection::group()
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr || m_gauges.empty())
        return false;
    const RepaintFreeze freeze;
    kelm::SetupUndoScope undo(model->setup(), kelm::translate(L"Group Gauges"));
    const std::vector<std::shared_ptr<Gauge>> gauges = m_gauges;
    clear();
    // If the model returns no group, the selection stays empty.
    if (const std::shared_ptr<GaugeGroup> created = model->group(gauges))
        select(created);
    // Applied by position once the scope's bracket closes and the tree stands as it will.
    if (m_notifyDepth > 0)
        savePendingState();
    undo.end();
    return true;
}

bool GaugeSelection::ungroup()
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr || m_gauges.empty())
        return false;
    const RepaintFreeze freeze;
    NotifyScope outer(*this);
    bool ungrouped = false;
    {
        kelm::SetupUndoScope undo(model->setup(), kelm::translate(L"Ungroup Gauges"));
        const std::vector<std::shared_ptr<Gauge>> gauges = m_gauges;
        std::vector<std::shared_ptr<Gauge>> members;
        for (const std::shared_ptr<Gauge>& gauge : gauges) {
            GaugeGroup* const group = gauge->asGroup();
            if (group == nullptr) {
                members.push_back(gauge);
                continue;
            }
            // Cleared only at the first group found, so a selection without groups is left
            // untouched and the result is false.
            if (!ungrouped)
                clear();
            // The children take the group's place in the selection, in their order.
            const std::vector<std::shared_ptr<Gauge>> children = group->children();
            members.insert(members.end(), children.begin(), children.end());
            model->ungroup(std::static_pointer_cast<GaugeGroup>(gauge));
            ungrouped = true;
        }
        if (ungrouped)
            selectGauges(members);
        savePendingState();
        undo.end();
    }
    outer.end();
    return ungrouped;
}

// ---- moving and resizing ----

void GaugeSelection::beginMove()
{
    m_moveItems.clear();
    for (const std::shared_ptr<Gauge>& gauge : m_gauges)
        gather(gauge, m_moveItems);
    recomputeBox();
}

void GaugeSelection::ensureMoveItems()
{
    // Lets a caller start moving without beginMove(). Items that are already gathered are kept, so
    // the start rectangles hold for the whole gesture.
    if (m_moveItems.empty())
        beginMove();
}

GaugePoint GaugeSelection::moveBy(GaugePoint offset)
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr || m_gauges.empty())
        return {0, 0};
    ensureMoveItems();
    const InsertBracket bracket(model->setup());
    GaugePoint d = offset;
    // The box is snapped, not each gauge, which keeps the distances between them. With a grid of
    // 8, a box at 13 moved by 5 would reach 18, snaps to 16, and the offset becomes 3. An axis
    // with no offset is not snapped.
    if (m_snapToGrid) {
        const int grid = gridOf(m_gridSize);
        if (d.x != 0)
            d.x = floorToGrid(m_currentBox.position.x + d.x, grid) - m_currentBox.position.x;
        if (d.y != 0)
            d.y = floorToGrid(m_currentBox.position.y + d.y, grid) - m_currentBox.position.y;
    }
    // Each gauge receives the offset the ones before it have left over, and all gauges then move
    // by the one final offset.
    for (const MoveItem& item : m_moveItems)
        d = item.gauge->constrainMove(d);
    if (d == GaugePoint{0, 0})
        return d;
    m_currentBox.position.x += d.x;
    m_currentBox.position.y += d.y;
    for (const MoveItem& item : m_moveItems)
        item.gauge->moveBy(d);
    return d;
}

GaugeRect GaugeSelection::layOut(const GaugeRect& rectangle, std::uint32_t edges, int grid)
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr || m_gauges.empty())
        return m_currentBox;
    ensureMoveItems();
    const InsertBracket bracket(model->setup());
    const GaugeRect target = snapTarget(rectangle, grid, edges);
    // Scales from the start rectangles and the start box at every step of a drag, so rounding does
    // not build up from one step to the next.
    for (const MoveItem& item : m_moveItems)
        item.gauge->setRectangle(scaleInto(item.start, m_box, target));
    m_currentBox = target;
    return target;
}

GaugeRect GaugeSelection::resizeTo(const GaugeRect& rectangle, std::uint32_t edges)
{
    return layOut(rectangle, edges, m_snapToGrid ? gridOf(m_gridSize) : 1);
}

GaugeRect GaugeSelection::setRectangle(const GaugeRect& rectangle, std::uint32_t edges)
{
    // Uses the grid whatever m_snapToGrid says, but only for the edges named; with no edges the
    // rectangle is taken as given.
    return layOut(rectangle, edges, gridOf(m_gridSize));
}

void GaugeSelection::cancelMove()
{
    GaugeModel* const model = m_model.get();
    if (model != nullptr && !m_moveItems.empty()) {
        const InsertBracket bracket(model->setup());
        // The items are kept with their starts, so moving can go on from the restored position.
        for (const MoveItem& item : m_moveItems)
            item.gauge->setRectangle(item.start);
    }
    m_currentBox = m_box;
}

void GaugeSelection::endMove()
{
    // The reached rectangles become the new starts, so a later cancelMove() returns here and not
    // to the position before this move.
    for (MoveItem& item : m_moveItems)
        item.start = item.gauge->rectangle();
    recomputeBox();
}

// Measures the gauges where they are now without touching m_box, so the start box stays valid for
// scaling and cancelling.
void GaugeSelection::recomputeCurrentBounds()
{
    GaugeRect current;
    for (std::size_t i = 0; i < m_gauges.size(); ++i)
        current = i == 0 ? m_gauges[i]->rectangle() : unite(current, m_gauges[i]->rectangle());
    m_currentBox = current;
}

void GaugeSelection::notifyGaugesChanged()
{
    for (const std::shared_ptr<Gauge>& gauge : m_gauges)
        gauge->notifyChanged();
}

bool GaugeSelection::purgeDetached()
{
    // Collected first and removed afterwards, as removeMember() erases from the list this loop
    // walks.
    std::vector<const Gauge*> gone;
    for (const std::shared_ptr<Gauge>& gauge : m_gauges) {
        if (gauge->isDetached())
            gone.push_back(gauge.get());
    }
    if (gone.empty())
        return false;
    NotifyScope scope(*this);
    for (const Gauge* gauge : gone)
        removeMember(gauge);
    markChange();
    scope.end();
    return true;
}

// ---- geometry ----

GaugeRect GaugeSelection::snapTarget(const GaugeRect& rectangle, int grid, std::uint32_t edges)
{
    const int x = rectangle.position.x;
    const int y = rectangle.position.y;
    const int lastX = x + rectangle.size.width - 1;
    const int lastY = y + rectangle.size.height - 1;
    // Only a named edge moves; the opposite one stays. With a grid of 8 and the left edge named,
    // position 13 and width 20 become position 8 and width 25, and both end at 33.
    const int left = (edges & SnapLeft) != 0 ? floorToGrid(x, grid) : x;
    const int top = (edges & SnapTop) != 0 ? floorToGrid(y, grid) : y;
    const int right = (edges & SnapRight) != 0 ? floorToGrid(lastX, grid) - 1 : lastX;
    const int bottom = (edges & SnapBottom) != 0 ? floorToGrid(lastY, grid) - 1 : lastY;
    return {{left, top}, {right - left + 1, bottom - top + 1}};
}

GaugeRect GaugeSelection::scaleInto(const GaugeRect& member, const GaugeRect& from, const GaugeRect& to)
{
    double fx = 0;
    double fy = 0;
    double fw = 0;
    double fh = 0;
    // Against a box without width or height no share can be computed. The fractions stay 0, and
    // each member lands at the target's position with size 1 by 1.
    if (from.size.width != 0 && from.size.height != 0) {
        const double w0 = from.size.width;
        const double h0 = from.size.height;
        fx = (member.position.x - from.position.x) / w0;
        fy = (member.position.y - from.position.y) / h0;
        fw = (member.position.x + member.size.width - from.position.x) / w0 - fx;
        fh = (member.position.y + member.size.height - from.position.y) / h0 - fy;
    }
    // Scaling runs over the distance from first to last pixel. A member filling the whole box has
    // offset 0 and share 1, so a target 100 wide gives 99, and the 1 added below makes it 100
    // again.
    const double sx = to.size.width - 1;
    const double sy = to.size.height - 1;
    const double px = to.position.x + fx * sx;
    const double py = to.position.y + fy * sy;
    const auto cut = [](double v) { return static_cast<int>(v); };
    return {{cut(std::ceil(px)), cut(std::ceil(py))},
            {cut(std::ceil((fx + fw) * sx + to.position.x - px) + 1), cut(std::ceil((fy + fh) * sy + to.position.y - py) + 1)}};
}
