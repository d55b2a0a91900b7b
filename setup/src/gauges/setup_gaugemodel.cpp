/*
 * Keeps a page's gauges as a tree in memory that mirrors the items of the page's gauge group in
 * storage. Changes arrive two ways: edits made here, which write items inside an undo step, and
 * storage events, undo and redo included, which add, drop or move nodes to match. Both run inside
 * counted update brackets; the end of the outermost one sends the reset, the waiting refreshes and
 * the changed rows, in that order. Tree order is depth order, so edits that move nodes finish by
 * renumbering. The destructor cuts loose whatever may outlive the model.
 */
#include "gauges/setup_gaugemodel.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugefactory.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugepropertyhold.h"
#include "gauges/setup_gaugeselection.h"
#include "gauges/setup_unknowngauge.h"
#include "document/setup_modelicons.h"
#include "model/setup_setupmodel.h"

#include "storage_appmessages.h"
#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_undohandler.h"
#include "data/kelm_variant.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Items with either of these two codes get no node in the tree, and clear() accepts that they stay
// in storage.
constexpr std::uint16_t HiddenCode = 10;
constexpr std::uint16_t NoGaugeCode = 16;

// The code of an item that makes a gauge of the tree; none for no VID_GAUGE, 10 and 16.
std::optional<std::uint16_t> treeGaugeCode(SetupItem& item)
{
    const std::optional<std::uint16_t> code = item.storedValueTP<std::uint16_t>(VID_GAUGE);
    if (!code || *code == HiddenCode || *code == NoGaugeCode)
        return std::nullopt;
    return code;
}

SetupItemImpl* implOf(const kelm::RCPtr<SetupItem>& item)
{
    return dynamic_cast<SetupItemImpl*>(item.get());
}

bool contains(const GaugeRect& r, const GaugePoint& p)
{
    // Left and top edges belong to the rectangle, right and bottom do not: with x 10 and width 5,
    // a point at 10 is inside and one at 15 is not.
    return p.x >= r.position.x && p.x < r.position.x + r.size.width && p.y >= r.position.y &&
           p.y < r.position.y + r.size.height;
}

} // namespace

// ---- index nodes ----

GaugeModelPrivate::GaugeModelPrivate(Gauge* node) : m_node(node) {}

// Nodes are compared by the gauge they point to, so two separate node objects for one gauge make
// equal indexes.
bool GaugeModelPrivate::isEquivalent(const kelm::ModelPrivate& other) const noexcept
{
    if (&other == this)
        return true;
    const auto* const node = dynamic_cast<const GaugeModelPrivate*>(&other);
    return node != nullptr && node->m_node.get() == m_node.get();
}

// ---- update scopes ----

class GaugeModel::UpdateScope
{
public:
    // The count of exceptions in flight is taken at the start, so the destructor can tell a
    // failure inside this scope from one that was already under way when it opened.
    explicit UpdateScope(GaugeModel& model) : m_model(model), m_uncaught(std::uncaught_exceptions())
    {
        m_model.beginUpdate();
    }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;
    // endUpdate calls listeners that may throw, so the destructor must be allowed to let that out.
    // During unwinding a second exception leaving a destructor would end the program, which is why
    // that path swallows it.
    ~UpdateScope() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_uncaught) {
            // The failure in flight is the one the caller hears of.
            try {
                m_model.endUpdate();
            } catch (...) {
            }
            return;
        }
        m_model.endUpdate();
    }

private:
    GaugeModel& m_model;
    int m_uncaught;
};

GaugeModel::GaugeModel(GaugePage& page) : m_page(page)
{
    if (const kelm::RCPtr<SetupItem> item = page.item())
        m_gaugeGroup = item->childGroup(TID_GAUGE, true);
    setup().addUpdateListener(this);
    if (m_gaugeGroup) {
        m_gaugeGroup->addListener(this);
        m_listening = true;
    }
    // The tree starts with an empty root; reload() fills it from storage.
    m_root = std::make_shared<GaugeRoot>(this);
}

GaugeModel::~GaugeModel()
{
    // Whoever still holds a selection of this page holds an empty, unattached one.
    const std::vector<GaugeSelection*> attached = std::exchange(m_attachedSelections, {});
    // The list was emptied first, so a selection that calls forgetSelection while it detaches
    // cannot disturb this loop.
    for (GaugeSelection* selection : attached)
        selection->detachFromModel();
    m_selection.reset();
    setup().removeUpdateListener(this);
    setup().withdrawFromDeliveryEnd(this);
    // A gauge that outlives the model must not wait for a reload nobody runs.
    for (const kelm::GuardedPtr<Gauge>& gauge : m_deferredReloads) {
        if (Gauge* const g = gauge.get())
            g->takeDeferredReload();
    }
    m_deferredReloads.clear();
    if (m_gaugeGroup && m_listening)
        m_gaugeGroup->removeListener(this);
    m_pendingRefreshes.clear();
    m_changedGauges.clear();
    m_groupsByUuid.clear();
    // A gauge held elsewhere (a selection, a panel) would otherwise go on reacting to its
    // item's events through a model that no longer exists.
    if (m_root)
        forgetModelBelow(*m_root);
    m_root.reset();
}

void GaugeModel::forgetModelBelow(Gauge& node) noexcept
{
    for (int i = 0; i < node.childCount(); ++i) {
        if (const std::shared_ptr<Gauge> child = node.childAt(i)) {
            forgetModelBelow(*child);
            child->forgetModel();
        }
    }
}

// ---- names ----

void GaugeModel::releaseName(const kelm::String& name)
{
    forgetName(name);
}

void GaugeModel::replaceName(const kelm::String& oldName, const kelm::String& newName)
{
    // Forgetting first matters when both names are the same: the name is then still in use at the
    // end.
    forgetName(oldName);
    m_names.insert(newName);
}

void GaugeModel::forgetName(const kelm::String& name)
{
    if (m_names.erase(name) == 0 || m_uniqueFrom.empty())
        return;
    // The name is candidate n of a base when it is the base (n = 0) or the base followed by n
    // as std::to_wstring writes it: decimal digits without a leading zero.
    const std::wstring text = name.toStdWString();
    // One name can be a candidate of several bases: "Menu12" is number 12 of "Menu" and number 2
    // of "Menu1", so all bases are looked at.
    for (auto& [base, from] : m_uniqueFrom) {
        const std::wstring prefix = base.toStdWString();
        if (text.size() < prefix.size() || text.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::wstring digits = text.substr(prefix.size());
        unsigned long long n = 0;
        if (!digits.empty()) {
            // "Menu07" is not a candidate, as uniqueName never writes a leading zero. Limiting the
            // digits to 18 keeps std::stoull from overflowing, since the largest 18-digit number
            // fits in 64 bits.
            if (digits.front() == L'0' || digits.size() > 18 ||
                !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
                continue;
            n = std::stoull(digits);
        }
        // Only ever lowers the position: with the search at 5, freeing number 2 moves it to 2, and
        // freeing number 7 leaves it at 5.
        from = std::min(from, n);
    }
}

// Say "Menu" and "Menu1" are used and the base is new: the search starts at 0, passes both,
// returns "Menu2" and leaves the position at 3. The next call starts there and does not test the
// earlier names again, unless forgetName has lowered the position.
kelm::String GaugeModel::uniqueName(const kelm::String& base)
{
    // The candidates of uniqueGaugeName, from the first one not known to be taken.
    unsigned long long& from = m_uniqueFrom[base];
    const auto candidate = [&base](unsigned long long n) {
        return n == 0 ? base : base + kelm::String(std::to_wstring(n));
    };
    kelm::String name = candidate(from);
    while (isNameUsed(name))
        name = candidate(++from);
    useName(name);
    ++from;
    return name;
}

kelm::SetupUndoScope GaugeModel::propertyUndoScope() const
{
    // Every value a gauge stores passes here: the step's text is made only when a history will
    // record the step, not for an edit that joins an open step, replays, or brackets a setup
    // without a history (an import).
    SetupModel& model = setup();
    kelm::UndoTarget& target = model;
    const kelm::UndoHandler* const handler = target.undoHandler();
    // Without a history a step is only another level of the setup's insert bracket, and inside
    // an open bracket (every write of an import, every write of a new gauge) that level changes
    // nothing: the scope opens nothing and only clears the naming request, as opening does.
    if (handler == nullptr && model.isInserting() && !target.isUndoExecuting()) {
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
        return kelm::SetupUndoScope(target);
    }
    const bool recorded = handler != nullptr && !target.isUndoExecuting() &&
                          (!handler->isInUndoMacro() || kelm::SetupUndoScope::nameNextUndoMacro());
    return kelm::SetupUndoScope::beginEdit(target, recorded ? kelm::translate(L"Gauge Property Change") : kelm::String());
}

// ---- notifications ----

void GaugeModel::markStructureChanged()
{
    // Without an open bracket no endUpdate would follow to send the reset, so a call from outside
    // one is treated as a programming error.
    if (m_updateDepth == 0)
        throw kelm::InternalException(L"GaugeModel: Invalid update state on structure change notification");
    if (m_structureChanged)
        return;
    // Set before the signal goes out, so a listener that ends up here again returns above and the
    // announcement is made once per bracket.
    m_structureChanged = true;
    structureAboutToChange.emit();
}

void GaugeModel::endUpdate()
{
    if (m_updateDepth == 0)
        throw kelm::InternalException(L"GaugeModel: Invalid update state");
    if (--m_updateDepth != 0)
        return;
    // The reset goes first, so that views drop old indexes before they hear of single rows. The
    // flag is cleared before the call, so a change made by a listener is recorded as new.
    if (std::exchange(m_structureChanged, false))
        notifyReset();
    // This setup has no preview mode, so the refreshes run at once.
    if (!m_pendingRefreshes.empty())
        flushRefreshes();
    // flushRefreshes closes a scope of its own, which runs this method again; the rows may have
    // been sent there already, and then the map is empty here.
    if (!m_changedGauges.empty()) {
        // In the tree's order: the collection is keyed by address, and listeners must not
        // hear the rows in an order that follows where the gauges happen to live in memory.
        std::vector<std::pair<std::vector<int>, kelm::ModelIndex>> rows;
        rows.reserve(m_changedGauges.size());
        for (const auto& [pointer, gauge] : m_changedGauges) {
            // Indexes are worked out only now, after the edits, so the row numbers are current; a
            // gauge that has left the tree has no index and is dropped.
            const kelm::ModelIndex index = indexOf(*gauge);
            if (index.isInvalid())
                continue;
            std::vector<int> path;
            // Collects row numbers from the gauge up to the root. Row 2 of a group at row 1 gives
            // 2, 1 and reversed 1, 2, which sorts after the group's own path 1 and before row 2 of
            // the root.
            for (const Gauge* at = gauge.get(); at != nullptr && at != m_root.get(); at = at->parentGauge()) {
                Gauge* const parent = at->parentGauge();
                const GaugeGroup* const group = parent ? parent->asGroup() : nullptr;
                path.push_back(group ? group->indexOf(*at) : -1);
            }
            std::reverse(path.begin(), path.end());
            rows.emplace_back(std::move(path), index);
        }
        // Emptied before the signal, so that changes made by listeners start a new collection.
        m_changedGauges.clear();
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        kelm::ModelSelection changedRows;
        for (const auto& [path, index] : rows)
            changedRows.add(index);
        emitChanged(changedRows);
    }
}

void GaugeModel::onSetupUpdateBegin()
{
    ++m_setupBrackets;
    beginUpdate();
}

void GaugeModel::onSetupUpdateEnd(bool /*changed*/)
{
    // The end of a bracket that was open before this model existed has no begin to match.
    if (m_setupBrackets == 0)
        return;
    --m_setupBrackets;
    endUpdate();
}

void GaugeModel::notifyGaugeChanged(Gauge& gauge)
{
    if (setup().importInProgress())
        return;
    // While a bracket is open the report is queued, so several writes to one gauge lead to one
    // report at its end.
    if (m_updateDepth > 0 || setup().isInserting()) {
        queueRefresh(gauge, NotifyChanged);
        return;
    }
    announceGaugeChanged(gauge);
}

// The scope sends the queue when no other bracket is open: closing it is then the outermost end,
// which flushes. Without it a refresh queued outside a bracket would lie there until the next
// edit.
void GaugeModel::queueRefresh(Gauge& gauge, int flags)
{
    UpdateScope scope(*this);
    // A held gauge's holder builds its set afresh once its writes are done.
    if ((flags & RebuildProperties) != 0 && GaugePropertyHold::holdBack(gauge))
        flags &= ~RebuildProperties;
    if (flags == 0)
        return;
    // One entry per gauge: asking for NotifyChanged and later for RebuildProperties sets both
    // flags in the same entry.
    for (PendingRefresh& entry : m_pendingRefreshes) {
        if (entry.gauge.get() == &gauge) {
            entry.flags |= flags;
            return;
        }
    }
    m_pendingRefreshes.push_back({kelm::GuardedPtr<Gauge>(&gauge), flags});
}

// False means no delivery is running and nothing was queued, so the reload is left to the caller.
bool GaugeModel::deferReload(Gauge& gauge)
{
    SetupModel& model = setup();
    if (!model.isDeliveringNodeEvents())
        return false;
    // Only the first gauge of a delivery registers the model and opens the bracket.
    // onNodeEventsDelivered closes one bracket, so a second beginUpdate here would never get its
    // end.
    if (m_deferredReloads.empty()) {
        model.tellAtDeliveryEnd(this);
        // Rows and resets the delivery makes this model announce wait for the reloads, so
        // that nobody reads a gauge that has not followed its item yet.
        beginUpdate();
    }
    m_deferredReloads.emplace_back(&gauge);
    return true;
}

void GaugeModel::onNodeEventsDelivered()
{
    // The delivery is over, so these reloads run at once and none joins a new list.
    const std::vector<kelm::GuardedPtr<Gauge>> pending = std::exchange(m_deferredReloads, {});
    std::exception_ptr failure;
    for (const kelm::GuardedPtr<Gauge>& entry : pending) {
        Gauge* const gauge = entry.get();
        if (gauge == nullptr)
            continue;
        // One failing gauge still leaves the others their reloads; the first failure passes on.
        try {
            gauge->runDeferredReload();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Closes the bracket deferReload opened, even after a failed reload; otherwise the depth would
    // never return to 0 and the reset and row reports would stay held back.
    try {
        endUpdate();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void GaugeModel::flushRefreshes()
{
    // The rows of the notified gauges join the changed rows, announced once as this closes.
    UpdateScope scope(*this);
    // Refreshes asked while these run go into a new list.
    const std::vector<PendingRefresh> pending = std::exchange(m_pendingRefreshes, {});
    for (const PendingRefresh& entry : pending) {
        Gauge* const gauge = entry.gauge.get();
        if (gauge == nullptr)
            continue;
        // Rebuilding comes first so that listeners of the change find the new property set.
        if ((entry.flags & RebuildProperties) != 0)
            gauge->properties();
        if ((entry.flags & NotifyChanged) != 0 && entry.gauge.get() != nullptr)
            announceGaugeChanged(*gauge, true);
    }
}

void GaugeModel::announceGaugeChanged(Gauge& gauge, bool collectRow)
{
    ++m_changeReports;
    // gaugeChanged goes out for gauges outside the tree too; the row report needs an index and so
    // a place in the tree.
    gaugeChanged.emit(&gauge);
    const kelm::ModelIndex index = indexOf(gauge);
    if (!index.isValid())
        return;
    // flushRefreshes asks for collection, so its gauges share one changed signal. A gauge that no
    // shared pointer owns cannot be kept until then and is announced at once.
    if (collectRow) {
        if (std::shared_ptr<Gauge> shared = gauge.weak_from_this().lock()) {
            m_changedGauges[&gauge] = std::move(shared);
            return;
        }
    }
    emitChanged(kelm::ModelSelection(index));
}

// ---- loading ----

std::shared_ptr<Gauge> GaugeModel::makeGauge(const kelm::RCPtr<SetupItem>& item)
{
    // The item must not be null. A null result means the item makes no gauge at all; a code the
    // factory does not know still gets an UnknownGauge, so its item keeps a node in the tree.
    const std::optional<std::uint16_t> code = treeGaugeCode(*item);
    if (!code)
        return nullptr;
    std::shared_ptr<Gauge> gauge = gaugeFactory(this, item, *code);
    if (!gauge)
        gauge = std::make_shared<UnknownGauge>(this, item, *code);
    return gauge;
}

void GaugeModel::registerGroup(GaugeGroup& group)
{
    const kelm::Uuid uuid = group.readUuid();
    // A group without a UUID stays out of the map; groupNamedBy can still find it by its item.
    if (uuid.isNull()) {
        postAppLogWarning(kelm::translate(L"Group with null UUID detected on page %0").arg(m_page.number()));
        return;
    }
    m_groupsByUuid[uuid] = std::static_pointer_cast<GaugeGroup>(group.shared_from_this());
}

// Looks in the UUID map first and falls back to a search of the tree by item. An entry without a
// parent is not in the tree at present and does not count as found.
GaugeGroup* GaugeModel::groupNamedBy(const kelm::RCPtr<SetupItem>& groupItem)
{
    if (!groupItem)
        return nullptr;
    if (const kelm::Uuid uuid = groupItem->getUuid(); !uuid.isNull()) {
        const auto found = m_groupsByUuid.find(uuid);
        if (found != m_groupsByUuid.end() && found->second->parent() != nullptr)
            return found->second.get();
    }
    const std::shared_ptr<Gauge> found = m_root->sharedFromItem(groupItem);
    return found ? found->asGroup() : nullptr;
}

void GaugeModel::unregisterGroup(Gauge& gauge)
{
    if (gauge.asGroup() == nullptr)
        return;
    // Compared by pointer, so the entry is found without reading a UUID from an item that may be
    // gone. The map shares ownership, so an entry left behind would keep a removed group alive.
    std::erase_if(m_groupsByUuid, [&](const auto& entry) { return entry.second.get() == &gauge; });
}

// A kelm::Exception from one gauge is logged with its position and page and gives null, so reload
// can go on with the next item. Other exceptions pass through.
std::shared_ptr<Gauge> GaugeModel::loadItem(const kelm::RCPtr<SetupItem>& item, std::int32_t position)
{
    try {
        const std::shared_ptr<Gauge> gauge = makeGauge(item);
        if (!gauge)
            return nullptr;
        gauge->refresh();
        if (!gauge->name().empty())
            m_names.insert(gauge->name());
        if (GaugeGroup* const group = gauge->asGroup())
            registerGroup(*group);
        GaugeGroup* parent = m_root.get();
        // A gauge that names no group, and every group, loads at the top level.
        if (!gauge->groupUuid().isNull()) {
            SetupItemImpl* const impl = implOf(gauge->item());
            // Only groups loaded so far are found. A member whose group comes later in storage, or
            // which names itself, goes to the root.
            GaugeGroup* const named = groupNamedBy(impl ? impl->childReference(Gauge::GroupReference) : nullptr);
            if (named != nullptr && named != gauge.get())
                parent = named;
        }
        parent->append(gauge);
        return gauge;
    } catch (const kelm::Exception& e) {
        postAppLogError(kelm::translate(L"Failed to load Gauge %0 on page %1 due to error: %2")
                            .arg(position)
                            .arg(m_page.number())
                            .arg(e.message()));
    }
    return nullptr;
}

void GaugeModel::reload()
{
    UpdateScope scope(*this);
    const bool hadChildren = m_root->childCount() > 0;
    // A gauge can be held elsewhere and outlive this call, so its link to the old parent is cut
    // before the list is emptied.
    for (const std::shared_ptr<Gauge>& child : m_root->children())
        child->setParent(nullptr);
    m_root->clearChildren();
    m_groupsByUuid.clear();
    if (hadChildren)
        markStructureChanged();
    if (m_gaugeGroup) {
        // Items are read in storage order, which is the depth order, and appended as they come;
        // the renumbering below then only sets numbers in memory.
        for (std::int32_t i = 0; i < m_gaugeGroup->size(); ++i) {
            if (const kelm::RCPtr<SetupItem> item = m_gaugeGroup->itemAt(i))
                loadItem(item, i);
        }
    }
    renumberDepthOrder(false);
    markStructureChanged();
    emitSignal(this);
}

// With save the order goes to storage, and without it only the numbers in memory are set. While
// saving, m_savingDepthOrder tells onSetupNodeEvent that the moved items are our own, so it does
// not sort the tree by a half-saved order.
void GaugeModel::renumberDepthOrder(bool save)
{
    if (save) {
        const bool saving = std::exchange(m_savingDepthOrder, true);
        try {
            m_root->saveAllDepthOrders();
        } catch (...) {
            m_savingDepthOrder = saving;
            throw;
        }
        m_savingDepthOrder = saving;
    } else
        m_root->renumberDepthOrder();
}

// ---- storage events ----

void GaugeModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    const kelm::RCPtr<SetupGroup> group = event.group();
    // Events of the gauge group change the tree; events of single items, handled further down,
    // only mark a row.
    if (group && group.get() == m_gaugeGroup.get()) {
        UpdateScope scope(*this);
        const std::optional<ReplayScope> replay =
            event.has(NODE_REPLAYED) ? std::optional<ReplayScope>(std::in_place, this) : std::nullopt;
        // One event can carry several of these flags. Dead nodes leave first, then new items get
        // theirs, and only then is the order taken from storage, so that the sort sees the final
        // set of gauges.
        if (event.has(NODE_REMOVED))
            removeDetachedGauges(*m_root);
        if (event.has(NODE_INSERTED))
            insertNewItems(event.has(NODE_REPLAYED));
        if (event.has(NODE_MOVED)) {
            // Items moved by anyone but our own save (undo and redo of a restack) reorder the
            // tree, so that it shows the storage's order again.
            if (!m_savingDepthOrder)
                m_root->sortChildrenByItemOrder();
            renumberDepthOrder(false);
            markStructureChanged();
        }
        return;
    }
    const kelm::RCPtr<SetupItem> item = event.item();
    if (item && event.has(NODE_VALUE_CHANGED)) {
        UpdateScope scope(*this);
        // Only collects the gauge; the row is sent when the bracket ends, so many values changed
        // in one go give one report.
        if (std::shared_ptr<Gauge> gauge = m_root->sharedFromItem(item); gauge && gauge != m_root)
            m_changedGauges[gauge.get()] = gauge;
    }
}

void GaugeModel::removeDetachedGauges(Gauge& node)
{
    GaugeGroup* const group = node.asGroup();
    if (group == nullptr)
        return;
    // Backwards, since taking out a child shifts the rows after it. A child's own members are
    // checked before the child, so a removed group's removed members are gone by the time the rest
    // are placed anew.
    for (int i = group->childCount() - 1; i >= 0; --i) {
        const std::shared_ptr<Gauge> child = group->childAt(i);
        if (!child)
            continue;
        removeDetachedGauges(*child);
        if (child->item() && !child->item()->isAttached()) {
            unregisterGroup(*child);
            // The item is gone already, so there is no reference to clear and nothing to
            // record: the node only leaves the tree.
            group->detachChild(*child);
            markStructureChanged();
            gaugeRemoved.emit(child.get());
            // Members whose items stay (an undone grouping) go where their references say.
            if (GaugeGroup* const gone = child->asGroup()) {
                // A copy, because detaching a member changes the group's own list.
                const std::vector<std::shared_ptr<Gauge>> members = gone->children();
                for (const std::shared_ptr<Gauge>& member : members) {
                    gone->detachChild(*member);
                    placeByReference(member);
                }
            }
        }
    }
}

void GaugeModel::insertNewItems(bool replayed)
{
    for (std::int32_t i = 0; i < m_gaugeGroup->size(); ++i) {
        const kelm::RCPtr<SetupItem> item = m_gaugeGroup->itemAt(i);
        // Items that already have a node are skipped, so an insertion that is reported when its
        // gauge is in the tree adds nothing twice.
        if (!item || !treeGaugeCode(*item) || m_root->sharedFromItem(item))
            continue;
        try {
            const std::shared_ptr<Gauge> gauge = makeGauge(item);
            if (!gauge)
                continue;
            gauge->reloadAs(replayed);
            if (!gauge->name().empty())
                m_names.insert(gauge->name());
            if (GaugeGroup* const g = gauge->asGroup())
                registerGroup(*g);
            placeByReference(gauge);
            m_structureChanged = true;
        } catch (const kelm::Exception& e) {
            postAppLogError(kelm::translate(L"Failed to load Gauge %0 on page %1 due to error: %2")
                                .arg(i)
                                .arg(m_page.number())
                                .arg(e.message()));
        }
    }
}

void GaugeModel::placeByReference(const std::shared_ptr<Gauge>& gauge)
{
    SetupItemImpl* const impl = implOf(gauge->item());
    placeUnder(gauge, impl ? impl->childReference(Gauge::GroupReference) : kelm::RCPtr<SetupItem>());
}

void GaugeModel::moveUnderGroup(const std::shared_ptr<Gauge>& gauge, const kelm::RCPtr<SetupItem>& groupItem)
{
    regroupRequested.emit(gauge, groupItem);
    // A gauge outside the tree (not loaded here, or taken out) stays out.
    if (gauge->parent() != nullptr)
        placeUnder(gauge, groupItem);
}

void GaugeModel::placeUnder(const std::shared_ptr<Gauge>& gauge, const kelm::RCPtr<SetupItem>& groupItem)
{
    UpdateScope scope(*this);
    // The root is the target when the item is empty, names no known group, or names the gauge
    // itself.
    GaugeGroup* target = m_root.get();
    if (GaugeGroup* const named = groupNamedBy(groupItem); named != nullptr && named != gauge.get())
        target = named;
    // Storage that puts a group inside its own member is not followed: the tree stays a tree.
    for (const Gauge* p = target; p != nullptr; p = p->parentGauge()) {
        if (p == gauge.get())
            return;
    }
    if (gauge->parentGauge() == target && target->indexOf(*gauge) >= 0)
        return;
    if (GaugeGroup* const old = gauge->parent())
        old->detachChild(*gauge);
    target->insertByItemOrder(gauge);
}

// ---- the tree as an item model ----

Gauge* GaugeModel::nodeOf(const kelm::ModelIndex& parent) const
{
    // The root has no index of its own and is named by the invalid one.
    if (parent.isInvalid())
        return m_root.get();
    return gaugeAt(parent).get();
}

// An index holds the gauge's row and the node of its parent, not of the gauge. sharedGaugeAt turns
// it back by asking that parent for the child at the row, so an index is only right until rows
// shift.
kelm::ModelIndex GaugeModel::indexOf(const Gauge& gauge) const
{
    Gauge* const parent = gauge.parentGauge();
    GaugeGroup* const group = parent ? parent->asGroup() : nullptr;
    if (group == nullptr)
        return kelm::ModelIndex::invalid();
    const int row = group->indexOf(gauge);
    if (row < 0)
        return kelm::ModelIndex::invalid();
    return kelm::ModelIndex(row, 0, parent->modelPrivate());
}

kelm::ModelIndex GaugeModel::parentIndex(const Gauge& gauge) const
{
    Gauge* const parent = gauge.parentGauge();
    if (parent == nullptr || parent == m_root.get())
        return kelm::ModelIndex::invalid();
    return indexOf(*parent);
}

kelm::GuardedPtr<Gauge> GaugeModel::gaugeAt(const kelm::ModelIndex& index) const
{
    return kelm::GuardedPtr<Gauge>(sharedGaugeAt(index).get());
}

std::shared_ptr<Gauge> GaugeModel::sharedGaugeAt(const kelm::ModelIndex& index) const
{
    if (index.isInvalid())
        return nullptr;
    const auto* const node = dynamic_cast<const GaugeModelPrivate*>(index.node());
    Gauge* const parent = node ? node->node() : nullptr;
    if (parent == nullptr)
        return nullptr;
    return parent->childAt(index.row());
}

std::shared_ptr<Gauge> GaugeModel::previousRowGauge(const Gauge& gauge) const
{
    GaugeGroup* const parent = gauge.parent();
    if (parent == nullptr)
        return nullptr;
    return parent->childAt(parent->indexOf(gauge) - 1);
}

std::shared_ptr<Gauge> GaugeModel::nextRowGauge(const Gauge& gauge) const
{
    GaugeGroup* const parent = gauge.parent();
    if (parent == nullptr)
        return nullptr;
    const int row = parent->indexOf(gauge);
    // Without the test, a gauge that is not found (-1) would get row 0, the first child.
    return row < 0 ? nullptr : parent->childAt(row + 1);
}

std::vector<std::shared_ptr<Gauge>> GaugeModel::gaugesOf(const kelm::ModelSelection& selection) const
{
    std::vector<std::shared_ptr<Gauge>> gauges;
    for (const kelm::ModelIndex& index : selection) {
        if (index.row() == -1)
            continue;
        // The column is dropped, and a gauge already in the list is not added again, so a row
        // selected in several columns counts once.
        std::shared_ptr<Gauge> gauge = sharedGaugeAt(kelm::ModelIndex(index.row(), kelm::ModelIndex::AllColumns, index.node()));
        if (gauge && std::find(gauges.begin(), gauges.end(), gauge) == gauges.end())
            gauges.push_back(std::move(gauge));
    }
    return gauges;
}

std::vector<std::shared_ptr<Gauge>> GaugeModel::gaugesByDepth(const kelm::ModelSelection& selection) const
{
    std::vector<std::shared_ptr<Gauge>> gauges = gaugesOf(selection);
    std::stable_sort(gauges.begin(), gauges.end(), [](const std::shared_ptr<Gauge>& a, const std::shared_ptr<Gauge>& b) {
        return a->depthOrder() < b->depthOrder();
    });
    return gauges;
}

std::vector<std::shared_ptr<Gauge>> GaugeModel::siblingsByDepth(const kelm::ModelSelection& selection) const
{
    std::vector<std::shared_ptr<Gauge>> gauges = gaugesByDepth(selection);
    if (gauges.empty())
        return gauges;
    // The gauge with the lowest depth decides the parent. With depths 2 and 5 in one group and 3
    // in the root, 2 and 5 stay and 3 is dropped.
    Gauge* const parent = gauges.front()->parentGauge();
    std::erase_if(gauges, [parent](const std::shared_ptr<Gauge>& g) { return g->parentGauge() != parent; });
    return gauges;
}

std::shared_ptr<Gauge> GaugeModel::gaugeAtPoint(const GaugePoint& point, const kelm::ModelIndex& parent) const
{
    Gauge* const node = nodeOf(parent);
    if (node == nullptr)
        return nullptr;
    // From the last row down, so where gauges overlap the later row wins. Only direct children of
    // the given parent are tested; members of a group need a call with that group's index.
    for (int row = node->childCount() - 1; row >= 0; --row) {
        std::shared_ptr<Gauge> child = node->childAt(row);
        if (child && contains(child->rectangle(), point))
            return child;
    }
    return nullptr;
}

kelm::String GaugeModel::displayText(const kelm::ModelIndex& index, int role) const
{
    const std::shared_ptr<Gauge> gauge = sharedGaugeAt(index);
    if (!gauge)
        return {};
    if (role == kelm::ValueRole::DisplayText)
        return gauge->displayName().empty() ? gauge->name() : gauge->displayName();
    if (role == kelm::ValueRole::EditText)
        return gauge->name();
    return {};
}

bool GaugeModel::setData(const kelm::ModelIndex& index, int role, const kelm::Variant& value)
{
    // Only DisplayText is accepted, and the value goes to the display name. Other roles, EditText
    // among them, are refused and change nothing.
    if (role != kelm::ValueRole::DisplayText)
        return false;
    const std::shared_ptr<Gauge> gauge = sharedGaugeAt(index);
    if (!gauge)
        return false;
    gauge->setDisplayName(value.toString());
    emitChanged(kelm::ModelSelection(index));
    return true;
}

int GaugeModel::rowCount(const kelm::ModelIndex& parent) const
{
    Gauge* const node = nodeOf(parent);
    return node ? node->childCount() : 0;
}

int GaugeModel::columnCount(const kelm::ModelIndex& /*parent*/) const
{
    return 1;
}

kelm::String GaugeModel::columnTitle(int /*column*/, const kelm::ModelIndex& /*parent*/) const
{
    return kelm::translate(L"Gauge Structure");
}

bool GaugeModel::drawCustomCell(const kelm::ModelIndex& /*index*/, const kelm::FieldTraitsDrawParams& /*params*/) const
{
    return false;
}

wxBitmap GaugeModel::cellPicture(const kelm::ModelIndex& index, bool /*selected*/, const wxWindow* window,
                                 const wxSize& /*imageSize*/) const
{
    const kelm::GuardedPtr<Gauge> gauge = gaugeAt(index);
    if (!gauge)
        return wxBitmap();
    const kelm::String name = gauge->icon(kelm::String(L".16x16"));
    return name.empty() ? wxBitmap() : kelm::modelPictureBitmap(namedIcon(name.toUtf8()), window);
}

int GaugeModel::flags(const kelm::ModelIndex& /*index*/) const
{
    return kelm::ModelFlag::Default;
}

bool GaugeModel::hasChildren(const kelm::ModelIndex& index) const
{
    return rowCount(index) > 0;
}

// Empty groups can expand too, unlike hasChildren, which asks for at least one child.
bool GaugeModel::canExpand(const kelm::ModelIndex& index) const
{
    if (index.isInvalid())
        return true;
    const std::shared_ptr<Gauge> gauge = sharedGaugeAt(index);
    return gauge && gauge->asGroup() != nullptr;
}

kelm::ModelIndex GaugeModel::index(int row, int column, const kelm::ModelIndex& parent) const
{
    Gauge* const node = nodeOf(parent);
    if (node == nullptr || row < 0 || row >= node->childCount())
        return kelm::ModelIndex::invalid();
    return kelm::ModelIndex(row, column, node->modelPrivate());
}

kelm::ModelIndex GaugeModel::parent(const kelm::ModelIndex& index) const
{
    if (index.isInvalid())
        return kelm::ModelIndex::invalid();
    // index.node() is the parent's node already, so the answer is that gauge's own index.
    const auto* const node = dynamic_cast<const GaugeModelPrivate*>(index.node());
    Gauge* const parentNode = node ? node->node() : nullptr;
    if (parentNode == nullptr || parentNode == m_root.get())
        return kelm::ModelIndex::invalid();
    return indexOf(*parentNode);
}

bool GaugeModel::isExpanded(const kelm::ModelIndex& index) const
{
    if (index.isInvalid())
        return true;
    const std::shared_ptr<Gauge> gauge = sharedGaugeAt(index);
    GaugeGroup* const group = gauge ? gauge->asGroup() : nullptr;
    return group != nullptr && group->isExpanded();
}

void GaugeModel::setExpanded(const kelm::ModelIndex& index, bool expanded)
{
    const std::shared_ptr<Gauge> gauge = sharedGaugeAt(index);
    if (GaugeGroup* const group = gauge ? gauge->asGroup() : nullptr)
        group->setExpanded(expanded);
}

// ---- tree edits ----

void GaugeModel::detach(const std::shared_ptr<Gauge>& gauge)
{
    UpdateScope scope(*this);
    if (GaugeGroup* const parent = gauge->parent()) {
        parent->remove(gauge);
        markStructureChanged();
    }
}

void GaugeModel::insertAt(const std::shared_ptr<Gauge>& gauge, GaugeGroup& group, int index)
{
    UpdateScope scope(*this);
    group.insertImpl(index, gauge);
    markStructureChanged();
}

std::shared_ptr<Gauge> GaugeModel::insertGauge(const std::shared_ptr<Gauge>& target, const std::shared_ptr<Gauge>& gauge)
{
    // Declared before the undo scope and so closed after it: this method's undo scope is finished
    // before listeners get the reset.
    UpdateScope scope(*this);
    kelm::SetupUndoScope undo = kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Insert Gauge"));
    GaugeGroup* const parent = target->parent();
    if (parent == nullptr)
        throw kelm::Exception(kelm::translate(L"GaugeGroup::insertImpl: Invalid insert position"));
    insertAt(gauge, *parent, parent->indexOf(*target));
    renumberDepthOrder(true);
    markStructureChanged();
    return gauge;
}

std::shared_ptr<Gauge> GaugeModel::addGauge(std::uint16_t typeCode, const GaugeRect& rectangle, bool creationDefaults)
{
    return addGauge(typeCode, rectangle, *m_root, creationDefaults);
}

std::shared_ptr<Gauge> GaugeModel::addGauge(std::uint16_t typeCode, const GaugeRect& rectangle, GaugeGroup& parent,
                                            bool creationDefaults)
{
    // Nothing is written for a kind the factory cannot make, so no item without a gauge is left.
    if (!m_gaugeGroup || !gaugeFactoryMakes(typeCode))
        return nullptr;
    // The step's names go only to a history: a setup without one (an import) makes none.
    const bool named = setup().undoHandler() != nullptr;
    kelm::SetupUndoScope undo(setup(), named ? kelm::translate(L"Add Gauge") : kelm::String());
    UpdateScope scope(*this);
    const kelm::RCPtr<SetupItem> item = m_gaugeGroup->insertAt(m_gaugeGroup->size());
    if (!item)
        return nullptr;
    item->insertValueT(VID_GAUGE, typeCode);
    const std::shared_ptr<Gauge> gauge = gaugeFactory(this, item, typeCode);
    if (!gauge) {
        // gaugeFactoryMakes has passed, but the factory can still give null; the item just added
        // is taken back out.
        item->removeFromParent();
        return nullptr;
    }
    // The class name is known only once the gauge exists, so the step gets its full name here.
    if (named)
        undo.setCloseName(kelm::translate(L"Add %0 Gauge").arg(gauge->className()));
    {
        // addToSetup can read through creationDefaultsFollow whether initDefaults comes next;
        // MenuGauge::add uses that to store the final text colour at once. The old value is
        // restored on failure as well.
        const bool adding = std::exchange(m_creationDefaultsFollow, creationDefaults);
        try {
            gauge->addToSetup(rectangle);
        } catch (...) {
            m_creationDefaultsFollow = adding;
            throw;
        }
        m_creationDefaultsFollow = adding;
    }
    // The kind's creation defaults go through its setters, so they reach the new item in the
    // same step.
    if (creationDefaults)
        gauge->initDefaults(rectangle);
    if (GaugeGroup* const group = gauge->asGroup()) {
        group->setGroupFlag(true);
        group->setExpanded(true);
        registerGroup(*group);
    }
    if (!gauge->name().empty())
        m_names.insert(gauge->name());
    insertAt(gauge, parent, parent.childCount());
    // The new item is the last of the gauge group, which is its pre-order place only at the
    // top of the root; inside a group it moves to its place in the same step.
    renumberDepthOrder(&parent != m_root.get());
    markStructureChanged();
    return gauge;
}

// Needs an open update bracket, because markStructureChanged throws without one. Members are
// deleted along with their group, each through a nested undo scope, so the whole branch is one
// step.
void GaugeModel::deleteNode(const std::shared_ptr<Gauge>& gauge)
{
    kelm::SetupUndoScope undo =
        kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Delete %0").arg(gauge->name()));
    gauge->removeFromSetup();
    if (GaugeGroup* const group = gauge->asGroup()) {
        // A copy: each deletion takes a member out of the group's own list, and the copy keeps the
        // member alive until gaugeRemoved has been sent.
        const std::vector<std::shared_ptr<Gauge>> members = group->children();
        for (const std::shared_ptr<Gauge>& member : members)
            deleteNode(member);
    }
    unregisterGroup(*gauge);
    detach(gauge);
    markStructureChanged();
    gaugeRemoved.emit(gauge.get());
}

void GaugeModel::deleteGauge(const std::shared_ptr<Gauge>& gauge)
{
    if (!gauge || gauge == m_root)
        return;
    UpdateScope scope(*this);
    deleteNode(gauge);
    renumberDepthOrder(true);
}

void GaugeModel::clear()
{
    UpdateScope scope(*this);
    const std::vector<std::shared_ptr<Gauge>> children = m_root->children();
    for (const std::shared_ptr<Gauge>& child : children)
        deleteNode(child);
    m_groupsByUuid.clear();
    if (m_root->childCount() > 0)
        throw kelm::InternalException(L"GaugeModel::clear() fail (1)");
    if (!m_gaugeGroup)
        return;
    for (std::int32_t i = 0; i < m_gaugeGroup->size(); ++i) {
        const kelm::RCPtr<SetupItem> item = m_gaugeGroup->itemAt(i);
        // An empty item or one without VID_GAUGE counts as code 0 and so throws too: after a clear
        // only items with codes 10 and 16 may be left.
        const std::uint16_t code = item ? item->storedValueTP<std::uint16_t>(VID_GAUGE).value_or(0) : 0;
        if (code != HiddenCode && code != NoGaugeCode)
            throw kelm::InternalException(L"GaugeModel::clear() fail (2)");
    }
}

std::shared_ptr<GaugeGroup> GaugeModel::createGroupAt(GaugeGroup& parent, int index)
{
    UpdateScope scope(*this);
    const kelm::RCPtr<SetupItem> item = m_page.createGroupNode(kelm::translate(L"Group"));
    auto group = std::make_shared<GaugeGroup>(this, item);
    group->addToSetup({{0, 0}, {0, 0}});
    group->setGroupFlag(true);
    group->setExpanded(true);
    registerGroup(*group);
    insertAt(group, parent, index);
    renumberDepthOrder(true);
    return group;
}

bool GaugeModel::moveToGroup(const std::vector<std::shared_ptr<Gauge>>& gauges, GaugeGroup& group)
{
    UpdateScope scope(*this);
    // Refused before anything moves: a group cannot go inside itself or its own members.
    for (const std::shared_ptr<Gauge>& gauge : gauges) {
        // The walk starts at the group itself, so both the group and any group around it are
        // refused.
        for (const Gauge* p = &group; p != nullptr; p = p->parentGauge()) {
            if (p == gauge.get())
                throw kelm::Exception(kelm::translate(L"GaugeGroup::insertImpl: Invalid insert position"));
        }
    }
    kelm::SetupUndoScope undo = kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Move Gauges to Group"));
    for (const std::shared_ptr<Gauge>& gauge : gauges) {
        // Detached first, so that childCount is right even for a gauge that was already in this
        // group. With children A, B, C, moving A counts 2 and puts it after C.
        detach(gauge);
        insertAt(gauge, group, group.childCount());
    }
    renumberDepthOrder(true);
    return true;
}

std::shared_ptr<GaugeGroup> GaugeModel::group(std::vector<std::shared_ptr<Gauge>> gauges)
{
    if (gauges.empty())
        return nullptr;
    // Sorted so that the new group takes the place of the lowest gauge and its members keep their
    // depth order. The parameter is a copy, so the caller's vector stays as it was.
    std::stable_sort(gauges.begin(), gauges.end(), [](const std::shared_ptr<Gauge>& a, const std::shared_ptr<Gauge>& b) {
        return a->depthOrder() < b->depthOrder();
    });
    GaugeGroup* const parent = gauges.front()->parent();
    if (parent == nullptr)
        throw kelm::Exception(kelm::translate(L"GaugeModel::group() invalid parent"));
    UpdateScope scope(*this);
    kelm::SetupUndoScope undo = kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Group Gauges"));
    const std::shared_ptr<GaugeGroup> created = createGroupAt(*parent, parent->indexOf(*gauges.front()));
    moveToGroup(gauges, *created);
    renumberDepthOrder(true);
    return created;
}

void GaugeModel::ungroup(const std::shared_ptr<GaugeGroup>& group)
{
    UpdateScope scope(*this);
    kelm::SetupUndoScope undo = kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Ungroup Gauges"));
    GaugeGroup* const parent = group->parent();
    if (parent == nullptr)
        throw kelm::Exception(kelm::translate(L"GaugeModel::ungroup() invalid parent"));
    // A group at row 2 with three members: they go to rows 2, 3 and 4 and push the group to 5, so
    // they take its place in order.
    int position = parent->indexOf(*group);
    const std::vector<std::shared_ptr<Gauge>> members = group->children();
    for (const std::shared_ptr<Gauge>& member : members) {
        detach(member);
        insertAt(member, *parent, position++);
    }
    // The group is empty by now, so deleteNode removes it without touching its former members.
    deleteNode(group);
    renumberDepthOrder(true);
}

kelm::ModelSelection GaugeModel::restack(const kelm::ModelSelection& selection, Restack how, const kelm::String& undoName)
{
    UpdateScope scope(*this);
    kelm::SetupUndoScope undo = kelm::SetupUndoScope::beginEdit(setup(), undoName);
    const std::vector<std::shared_ptr<Gauge>> gauges = siblingsByDepth(selection);
    // The walk direction keeps a block of adjacent gauges moving as a block.
    const auto each = [&](bool forward, auto move) {
        if (forward) {
            for (const std::shared_ptr<Gauge>& g : gauges)
                move(*g->parent(), *g);
        } else {
            for (auto it = gauges.rbegin(); it != gauges.rend(); ++it)
                move(*(*it)->parent(), **it);
        }
    };
    // Say rows 3 and 4 are raised: row 4 goes to 5 first, then 3 to 4. Starting with 3 would swap
    // the two and then swap them back. To the top it is the lowest that goes first, so that the
    // next one lands above it and their order is kept.
    switch (how) {
    case Restack::Raise:
        each(false, [](GaugeGroup& p, Gauge& g) { p.raise(g); });
        break;
    case Restack::Lower:
        each(true, [](GaugeGroup& p, Gauge& g) { p.lower(g); });
        break;
    case Restack::RaiseToTop:
        each(true, [](GaugeGroup& p, Gauge& g) { p.raiseToTop(g); });
        break;
    case Restack::LowerToBottom:
        each(false, [](GaugeGroup& p, Gauge& g) { p.lowerToBottom(g); });
        break;
    }
    renumberDepthOrder(true);
    markStructureChanged();
    // Built after the move, since the indexes passed in name the old rows.
    kelm::ModelSelection moved;
    for (const std::shared_ptr<Gauge>& g : gauges)
        moved.add(indexOf(*g));
    return moved;
}

kelm::ModelSelection GaugeModel::raiseSelection(const kelm::ModelSelection& selection)
{
    return restack(selection, Restack::Raise, kelm::translate(L"Raise Selected Gauges"));
}

kelm::ModelSelection GaugeModel::lowerSelection(const kelm::ModelSelection& selection)
{
    return restack(selection, Restack::Lower, kelm::translate(L"Lower Selected Gauges"));
}

kelm::ModelSelection GaugeModel::raiseSelectionToTop(const kelm::ModelSelection& selection)
{
    return restack(selection, Restack::RaiseToTop, kelm::translate(L"Raise Selected Gauges to Top"));
}

kelm::ModelSelection GaugeModel::lowerSelectionToBottom(const kelm::ModelSelection& selection)
{
    return restack(selection, Restack::LowerToBottom, kelm::translate(L"Lower Selected Gauges to Bottom"));
}

bool GaugeModel::canRaise(const kelm::ModelSelection& selection) const
{
    const std::vector<std::shared_ptr<Gauge>> gauges = siblingsByDepth(selection);
    // A selection can be raised only as a whole: one gauge that cannot go higher makes the answer
    // no, and so does an empty selection.
    return !gauges.empty() && std::none_of(gauges.begin(), gauges.end(), [](const std::shared_ptr<Gauge>& g) {
        return g->parent() == nullptr || !g->parent()->canRaise(*g);
    });
}

bool GaugeModel::canLower(const kelm::ModelSelection& selection) const
{
    const std::vector<std::shared_ptr<Gauge>> gauges = siblingsByDepth(selection);
    return !gauges.empty() && std::none_of(gauges.begin(), gauges.end(), [](const std::shared_ptr<Gauge>& g) {
        return g->parent() == nullptr || !g->parent()->canLower(*g);
    });
}

// ---- copy, paste and drop ----

std::shared_ptr<Gauge> GaugeModel::insertPastedItem(OB5_Item item)
{
    if (item == nullptr || OB5_getTid(item, nullptr) != TID_GAUGE)
        throw kelm::Exception(kelm::translate(L"Pasted item is not a Gauge."));
    if (!m_gaugeGroup)
        return nullptr;
    UpdateScope scope(*this);
    const kelm::RCPtr<SetupItem> copy = m_gaugeGroup->insertCopy(item);
    if (!copy)
        return nullptr;
    // insertCopy may already have led to a node through the storage event; loading the copy again
    // would show it twice.
    if (std::shared_ptr<Gauge> made = m_root->sharedFromItem(copy); made && made != m_root)
        return made;
    std::shared_ptr<Gauge> gauge = loadItem(copy, copy->indexInGroup());
    if (gauge)
        markStructureChanged();
    return gauge;
}

void GaugeModel::copyGauges(const kelm::ModelSelection& selection, GaugeCopyData& copyData)
{
    for (const std::shared_ptr<Gauge>& gauge : gaugesOf(selection))
        gauge->copyToClipboard(copyData);
    copyData.regenerateObsidiaUuids();
}

bool GaugeModel::dropRows(int action, const kelm::ModelIndex& target, kelm::ModelSelection rows,
                          kelm::ModelSelection* newSelection)
{
    return dropIndexes(action, target, rows, newSelection);
}

bool GaugeModel::canDropOnto(const kelm::ModelIndex& index) const
{
    const std::shared_ptr<Gauge> gauge = sharedGaugeAt(index);
    return gauge && gauge->asGroup() != nullptr;
}

bool GaugeModel::dropIndexes(int mode, const kelm::ModelIndex& target, const kelm::ModelSelection& selection,
                             kelm::ModelSelection* newSelection)
{
    if (mode != DropBefore && mode != DropAfter && mode != DropInto)
        return false;
    kelm::SetupUndoScope undo = kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Insert Gauge Selection"));
    UpdateScope scope(*this);
    std::shared_ptr<Gauge> targetGauge = sharedGaugeAt(target);
    if (!targetGauge) {
        // Only an invalid target with DropInto stands for the root; an index that no longer finds
        // a gauge is refused.
        if (!target.isInvalid() || mode != DropInto)
            return false;
        targetGauge = m_root;
    }
    if (mode == DropInto && targetGauge->asGroup() == nullptr)
        return false;
    // A gauge inside another moved one travels with it.
    std::vector<std::shared_ptr<Gauge>> moved = gaugesOf(selection);
    const auto inside = [](const Gauge& gauge, const Gauge& other) {
        for (const Gauge* p = gauge.parentGauge(); p != nullptr; p = p->parentGauge()) {
            if (p == &other)
                return true;
        }
        return false;
    };
    std::erase_if(moved, [&](const std::shared_ptr<Gauge>& gauge) {
        return std::any_of(moved.begin(), moved.end(),
                           [&](const std::shared_ptr<Gauge>& other) { return other != gauge && inside(*gauge, *other); });
    });
    // Checked before the first detach, so a refused drop leaves the tree as it was.
    for (const std::shared_ptr<Gauge>& gauge : moved) {
        if (gauge == targetGauge || inside(*targetGauge, *gauge) || gauge == m_root)
            return false;
    }
    // All are taken out before a position is worked out. nextRowGauge below then cannot return one
    // of the moved gauges, and rows are counted without them.
    for (const std::shared_ptr<Gauge>& gauge : moved)
        detach(gauge);
    if (mode == DropInto) {
        GaugeGroup& group = *targetGauge->asGroup();
        for (const std::shared_ptr<Gauge>& gauge : moved)
            insertAt(gauge, group, group.childCount());
    } else {
        const std::shared_ptr<Gauge> before = mode == DropBefore ? targetGauge : nextRowGauge(*targetGauge);
        if (before) {
            // Inserting each one before the same gauge keeps their order: A and B before X give A,
            // X and then A, B, X.
            for (const std::shared_ptr<Gauge>& gauge : moved)
                insertGauge(before, gauge);
        } else {
            GaugeGroup* const parent = targetGauge->parent();
            if (parent == nullptr)
                throw kelm::Exception(kelm::translate(L"GaugeGroup::insertImpl: Invalid insert position"));
            for (const std::shared_ptr<Gauge>& gauge : moved)
                insertAt(gauge, *parent, parent->childCount());
        }
    }
    renumberDepthOrder(true);
    markStructureChanged();
    if (newSelection != nullptr) {
        newSelection->clear();
        for (const std::shared_ptr<Gauge>& gauge : moved)
            newSelection->select(indexOf(*gauge));
    }
    return true;
}

bool GaugeModel::duplicatesExisting(const std::vector<std::shared_ptr<Gauge>>& gauges) const
{
    // A gauge is not its own twin, so the list may hold gauges that are already in this tree.
    const auto twin = [&gauges](const Gauge& candidate) {
        return std::any_of(gauges.begin(), gauges.end(), [&candidate](const std::shared_ptr<Gauge>& gauge) {
            return gauge && gauge.get() != &candidate && gauge->typeCode() == candidate.typeCode() &&
                   gauge->position() == candidate.position() && gauge->name() == candidate.name();
        });
    };
    // Depth first: each group's members right after the group.
    std::vector<const Gauge*> pending;
    // A stack takes the last entry first, so children are pushed from the last row back and come
    // out from row 0.
    for (int i = m_root->childCount() - 1; i >= 0; --i)
        pending.push_back(m_root->childAt(i).get());
    while (!pending.empty()) {
        const Gauge* const node = pending.back();
        pending.pop_back();
        if (node == nullptr)
            continue;
        if (twin(*node))
            return true;
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->childAt(i).get());
    }
    return false;
}

// ---- the selection ----

std::shared_ptr<GaugeSelection> GaugeModel::selection()
{
    // Made on first use and stored before setModel, so a call back into selection() from there
    // finds this one and does not make another.
    if (!m_selection) {
        auto made = std::make_shared<GaugeSelection>();
        m_selection = made;
        made->setModel(this);
    }
    return m_selection;
}

void GaugeModel::rememberSelection(GaugeSelection& selection)
{
    // The list holds plain pointers; a selection entered twice would be detached twice by the
    // destructor.
    if (std::find(m_attachedSelections.begin(), m_attachedSelections.end(), &selection) == m_attachedSelections.end())
        m_attachedSelections.push_back(&selection);
}

void GaugeModel::forgetSelection(GaugeSelection& selection)
{
    // A selection must be taken off before it is destroyed, since the list does not keep it alive
    // and the model's destructor calls each entry.
    std::erase(m_attachedSelections, &selection);
}
