/*
 * Keeps a tree of nodes in step with a stored setup and ties edits to undo steps, node events and
 * checks. Edits pass through storageEdit to the storage proxy, while replayed commands come back
 * through valueChanged, itemsRemoved, itemsInserted and itemMoved, which adjust the nodes. Node
 * events wait in m_pendingEvents until the outermost update bracket closes or flushNodeEvents is
 * called; after a delivered change the enabled checks run. An undo macro opens its bracket before
 * the handler's macro and closes it before that macro ends, so begin and end calls must pair up.
 */
#include "setup_setupmodel.h"

#include "setup_fatalerror.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undohandler.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const wchar_t* CannotBeginMacro = L"Undo is currently executing commands - cannot begin an undo macro";
constexpr const wchar_t* CannotEndMacro = L"Undo is currently executing commands - cannot end an undo macro";

// Raises a counter for a scope, also when an exception passes.
template <class Count>
class CountScope
{
public:
    explicit CountScope(Count& count) : m_count(count) { ++m_count; }
    ~CountScope() { --m_count; }
    // A copy would lower the same counter a second time when it is destroyed.
    CountScope(const CountScope&) = delete;
    CountScope& operator=(const CountScope&) = delete;

private:
    Count& m_count;
};

} // namespace

SetupModel::SetupModel(std::unique_ptr<ObsidiaUndoProxy> storage, LoadMode loadMode)
    : m_storage(std::move(storage)), m_checks(std::make_unique<PassiveSetupCheckModel>()), m_loadMode(loadMode)
{
    if (!m_storage)
        m_storage = std::make_unique<ObsidiaUndoProxy>();
    m_currentRevision = m_storage->revision();
    // The type id must be known before the nodes are loaded, because loadNodeStructure uses it to
    // find the setup item. Listening starts last, when the tree is ready to follow replays.
    m_setupTypeId = setupTypeIdFromStorage();
    loadNodeStructure();
    if (!isPreview())
        m_storage->addListener(this);
}

SetupModel::~SetupModel()
{
    // Both sources of callbacks are cut off first, so that neither reaches the model while its
    // nodes are being taken apart.
    if (m_undoHandler)
        m_undoHandler->removeListener(this);
    m_storage->removeListener(this);
    // Whoever still holds a node keeps a detached node that no longer knows this model.
    if (m_rootItem)
        m_rootItem->orphan();
    if (m_rootGroup)
        m_rootGroup->clearSetup();
}

kelm::RCPtr<SetupGroup> SetupModel::rootChildGroup(std::uint16_t typeId)
{
    return m_rootItem ? m_rootItem->childGroup(typeId, true) : nullptr;
}

int SetupModel::setupKind() const
{
    switch (m_setupTypeId) {
    case TID_SCREEN_PAGES:
        return 1;
    case TID_SETUP:
        return 2;
    default:
        return 0;
    }
}

void SetupModel::setSetupCheckModel(std::unique_ptr<SetupCheckModel> checks)
{
    // m_checks is never null: endInsert uses it without a test, so a null argument installs the
    // passive model.
    m_checks = checks ? std::move(checks) : std::make_unique<PassiveSetupCheckModel>();
}

std::uint16_t SetupModel::setupTypeIdFromStorage() const
{
    const OB5_Item root = storageRoot();
    // The first type id in the order of SetupTypeIds that has an attached item at index 0 wins.
    // Without one the answer is 0, which leaves m_setupItem empty and makes setupKind 0.
    for (std::uint16_t tid : SetupTypeIds) {
        OB5_Item item = OB5_getItem(root, tid, 0);
        if (item && !OB5_isItemDetached(item))
            return tid;
    }
    return 0;
}

void SetupModel::loadNodeStructure()
{
    // Nodes of an earlier load may still be held elsewhere; they are detached before the new tree
    // replaces them.
    if (m_rootItem)
        m_rootItem->orphan();
    if (m_rootGroup)
        m_rootGroup->clearSetup();
    m_setupItem.reset();
    m_rootGroup = kelm::makeRC<SetupGroupImpl>(this, nullptr, 0);
    m_rootItem = kelm::makeRC<SetupItemImpl>(m_rootGroup.get(), storageRoot());
    m_rootItem->keepGroupAlive();
    std::vector<std::uint16_t> scratch;
    m_rootItem->load(scratch);
    if (m_setupTypeId != 0)
        m_setupItem = m_rootItem->implChildAt(m_setupTypeId, 0);
}

void SetupModel::expectUndoMacro() const
{
    const kelm::UndoHandler* handler = m_storage->undoHandler();
    // This only logs, and the edit goes ahead either way. While undo is suspended or the storage
    // records nothing, no macro is expected.
    if (handler && m_undoSuspendCount == 0 && m_storageUndoOffCount == 0 && !handler->isInUndoMacro()) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Warning, "Active undo macro expected");
    }
}

// Every storage edit of the model goes through here. The revision is read again in a destructor,
// so it is also up to date after an edit that fails or throws.
template <class Edit>
auto SetupModel::storageEdit(Edit edit)
{
    expectUndoMacro();
    struct RevisionSync
    {
        SetupModel& model;
        ~RevisionSync() { model.m_currentRevision = model.m_storage->revision(); }
    } sync{*this};
    return edit(*m_storage);
}

OB5_Item SetupModel::storageInsertItem(SetupItemImpl& parent, std::uint16_t typeId)
{
    OB5_Item stored = parent.storageItem();
    if (!stored)
        return nullptr;
    // The count before the edit is also the index of the new item: with 3 items of the type, the
    // appended one is found at 3.
    const std::int32_t before = OB5_getItemCount(stored, typeId);
    storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.appendItem(stored, typeId); });
    // Also when the history refused the command: the item exists and needs its node.
    if (OB5_getItemCount(stored, typeId) != before + 1)
        return nullptr;
    return OB5_getItem(stored, typeId, before);
}

bool SetupModel::storageMoveItem(OB5_Item item, std::int32_t index)
{
    std::int32_t current = -1;
    const std::uint16_t tid = item ? OB5_getTid(item, &current) : 0;
    // A null item has type id 0 here and is refused together with negative indexes.
    if (tid == 0 || current < 0 || index < 0)
        return false;
    // The undo commands address siblings by 16-bit indexes.
    if (index >= OB5_getItemCount(OB5_getParent(item), tid) || index > 0xFFFF || current > 0xFFFF)
        return false;
    // The casts lose nothing, since larger indexes were turned away above. With 4 siblings, index
    // 3 is the last valid target and 4 is refused.
    return storageEdit([&](ObsidiaUndoProxy& proxy) {
        return proxy.moveCurrentItem(item, static_cast<std::uint16_t>(index));
    });
}

void SetupModel::storageDeleteItem(SetupItemImpl& parent, std::uint16_t typeId, std::int32_t index)
{
    OB5_Item stored = parent.storageItem();
    const bool deleted = stored && storageEdit([&](ObsidiaUndoProxy& proxy) {
                             return proxy.deleteItem(stored, typeId, index);
                         });
    // A parent without a storage item counts as a failure too and throws, whereas
    // storageDeleteBlocks answers false for it.
    if (!deleted)
        throw kelm::InternalException(L"Failed to delete obsidia item");
}

bool SetupModel::storageDeleteBlocks(SetupItemImpl& parent, std::uint16_t typeId)
{
    OB5_Item stored = parent.storageItem();
    return stored && storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.deleteItemBlocks(stored, typeId); });
}

bool SetupModel::storageSetValue(OB5_Item item, std::uint16_t vid, const void* data, std::size_t size)
{
    // The proxy's answer is passed on and no node event is posted here; the same holds for the
    // value functions that follow.
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.setValue(item, vid, data, size); });
}

bool SetupModel::storageDeleteValue(OB5_Item item, std::uint16_t vid)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.deleteValue(item, vid); });
}

bool SetupModel::storageSetData(OB5_Item item, std::uint32_t size, const void* data)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.insertData(item, size, data); });
}

bool SetupModel::storageSetUtf16(OB5_Item item, std::uint16_t vid, const wchar_t* text)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.setUtf16(item, vid, text); });
}

bool SetupModel::storageSetUtf8(OB5_Item item, std::uint16_t vid, const char* text)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.setUtf8(item, vid, text); });
}

bool SetupModel::storageSetRawString(OB5_Item item, std::uint16_t vid, const char* text)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.setRawString(item, vid, text); });
}

kelm::RCPtr<SetupItemImpl> SetupModel::appendCopyOf(SetupItemImpl& item, OB5_Item source)
{
    expectUndoMacro();
    OB5_Item parent = item.storageItem();
    if (!parent || !source || OB5_isItemDetached(source) || OB5_getTid(source, nullptr) == 0)
        throw kelm::InternalException(L"SetupModel::appendCopyOf failed");
    const std::uint16_t tid = OB5_getTid(source, nullptr);
    // Taken before the copy is made, so it becomes the index of the new node: with 2 children of
    // the type, the copy is expected at 2.
    const std::int32_t index = item.childCount(tid);
    kelm::RCPtr<SetupGroup> group = item.childGroup(tid, true);
    storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.appendCopyOf(parent, source); });
    // Nodes follow the store: a copy that exists gets its nodes even when the history
    // refused to record it.
    if (!group || OB5_getItemCount(parent, tid) <= index)
        throw kelm::InternalException(L"SetupModel::appendCopyOf failed");
    auto* groupImpl = static_cast<SetupGroupImpl*>(group.get());
    std::vector<std::uint16_t> scratch;
    // First and last index are both included, so passing the same one twice adds a single node.
    groupImpl->insertNodes(index, index, scratch);
    return groupImpl->implAt(index);
}

kelm::RCPtr<SetupItemImpl> SetupModel::itemFor(OB5_Item item) const
{
    // The session comparison keeps out items of another open setup, whose indexes could otherwise
    // lead to an unrelated node of this one.
    if (!item || OB5_isItemDetached(item) || OB5_getItemSession(item) != m_storage->session().handle() || !m_rootItem)
        return nullptr;
    const OB5_Item root = storageRoot();
    // Up to the nearest stored item whose node is known, then down by type id and index.
    std::vector<OB5_Item> below;
    kelm::RCPtr<SetupItemImpl> node;
    for (OB5_Item step = item; step; step = OB5_getParent(step)) {
        if (step == root) {
            node = m_rootItem;
            break;
        }
        auto* bound = static_cast<SetupItemImpl*>(OB5_getClientPtr(step));
        // The client pointer counts only if the node still names this very item as its own.
        if (bound && bound->storageItem() == step) {
            node = bound;
            break;
        }
        below.push_back(step);
    }
    // The items were collected from the bottom up, so they are read backwards. For an item two
    // levels below a known node, the list holds the item and then its parent; the parent's node is
    // found first and the item's node from it. A child that is missing on the way ends the walk
    // with null.
    for (auto it = below.rbegin(); node && it != below.rend(); ++it) {
        std::int32_t index = -1;
        const std::uint16_t tid = OB5_getTid(*it, &index);
        node = node->implChildAt(tid, index);
    }
    return node;
}

// ---- undo ----

void SetupModel::requireNotExecuting(const wchar_t* refusal) const
{
    // A suspended undo is refused as well, because isUndoExecuting answers true for it.
    if (isUndoExecuting())
        throw kelm::InternalException(refusal);
}

void SetupModel::setUndoHandler(kelm::UndoHandler* handler)
{
    if (m_undoHandler)
        m_undoHandler->removeListener(this);
    m_undoHandler = handler;
    // The model and its storage must share one handler: macros are opened on the model's handler
    // and have to enclose the commands the storage records. Null is allowed and leaves only the
    // update brackets working.
    m_storage->setUndoHandler(handler);
    if (handler)
        handler->addListener(this);
    // A new history knows nothing of fixes noted earlier, so its start text is set again.
    showAutoFixes();
}

void SetupModel::showAutoFixes()
{
    if (!m_autoFixesApplied || !m_undoHandler || m_loadMode == LoadMode::New)
        return;
    if (auto* history = dynamic_cast<kelm::CommandHistory*>(m_undoHandler))
        history->setStartStateText(kelm::translate(L"Automatic Fixes Applied"));
}

template <class Begin>
void SetupModel::beginMacro(Begin begin)
{
    requireNotExecuting(CannotBeginMacro);
    // The bracket opens even without a handler, and endUndoMacro closes it in that case too. The
    // refusal comes earlier, so a refused call leaves no bracket behind.
    beginInsert();
    if (!m_undoHandler)
        return;
    try {
        if (!begin(*m_undoHandler))
            throw kelm::InternalException(CannotBeginMacro);
    } catch (...) {
        // The listeners heard the bracket open; they hear it close, with nothing changed.
        try {
            // A second exception from closing the bracket is swallowed, so that the caller
            // receives the original failure.
            endInsert();
        } catch (...) {
        }
        throw;
    }
}

void SetupModel::beginUndoMacro(std::unique_ptr<kelm::MacroCommand> macro)
{
    // A null macro is replaced by an empty one, so the handler is given a command in every case.
    if (!macro)
        macro = std::make_unique<kelm::MacroCommand>();
    beginMacro([&macro](kelm::UndoHandler& handler) { return handler.beginUndoMacro(std::move(macro)) != nullptr; });
}

void SetupModel::beginUndoMacro(const kelm::String& name)
{
    beginMacro([&name](kelm::UndoHandler& handler) { return handler.beginUndoMacro(name) != nullptr; });
}

void SetupModel::endUndoMacro(const kelm::String& name)
{
    // Refused before the bracket closes, so that a refusal leaves bracket and macro as they
    // were.
    if (m_undoHandler)
        requireNotExecuting(CannotEndMacro);
    // The bracket closes while the macro is still open, so storage edits that listeners make in
    // reaction to the events are recorded before the macro ends.
    endInsert();
    if (m_undoHandler)
        m_undoHandler->endUndoMacro(name);
}

void SetupModel::endUndoMacro()
{
    if (m_undoHandler)
        requireNotExecuting(CannotEndMacro);
    endInsert();
    if (m_undoHandler)
        m_undoHandler->endUndoMacro();
}

bool SetupModel::openPriorUndoMacro()
{
    requireNotExecuting(CannotBeginMacro);
    if (!m_undoHandler)
        return false;
    // Here the macro comes before the bracket, the reverse of beginMacro: when nothing is
    // reopened, the caller gets false and has no bracket to close.
    const bool reopened = m_undoHandler->openPriorUndoMacro();
    if (reopened)
        beginInsert();
    return reopened;
}

void SetupModel::suspendUndo()
{
    // Two counters are needed because deliverNodeEvents raises only the first: macros are then
    // refused while the storage goes on recording. The second switches the recording off at its
    // first suspend and on again at its last resume.
    ++m_undoSuspendCount;
    if (m_storageUndoOffCount++ == 0)
        m_storage->setUndoEnabled(false);
}

void SetupModel::resumeUndo()
{
    if (m_undoSuspendCount == 0 || m_storageUndoOffCount == 0)
        throw kelm::InternalException(L"SetupModel suspendUndo/resumeUndo mismatch");
    --m_undoSuspendCount;
    if (--m_storageUndoOffCount == 0)
        m_storage->setUndoEnabled(true);
}

bool SetupModel::isUndoExecuting() const
{
    // This also holds while node events are delivered, so a listener that tries to begin a macro
    // is refused.
    if (m_undoSuspendCount != 0)
        return true;
    return m_undoHandler && m_undoHandler->isExecuting();
}

std::int32_t SetupModel::undoPosition() const
{
    return m_undoHandler ? static_cast<std::int32_t>(m_undoHandler->undoPosition()) : -1;
}

void SetupModel::rollbackUndo(std::int32_t position)
{
    // Only backwards: a later position would replay undone edits before discarding the rest.
    if (position < 0 || !m_undoHandler || static_cast<std::uint32_t>(position) >= m_undoHandler->undoPosition())
        return;
    // From position 5 back to 3, two steps are undone and then dropped from the redo side. A call
    // with the current position returned above and leaves the redo steps alone.
    m_undoHandler->setUndoPosition(static_cast<std::uint32_t>(position));
    m_undoHandler->clearRedo();
}

void SetupModel::combineUndo(std::int32_t position, const kelm::String& name)
{
    if (position < 0 || !m_undoHandler || position == undoPosition())
        return;
    m_undoHandler->combineUndo(static_cast<std::uint32_t>(position), name);
}

void SetupModel::clearUndo()
{
    if (!m_undoHandler)
        return;
    // The only step of the history was the automatic follow-up of loading: the history's
    // first entry says so from now on.
    if (m_undoHandler->undoPosition() == 1)
        m_autoFixesApplied = true;
    m_undoHandler->clearUndo();
    showAutoFixes();
}

void SetupModel::beginValueAdjust()
{
    if (!m_undoHandler)
        return;
    requireNotExecuting(CannotBeginMacro);
    // Only the handler's macro is opened, without an update bracket, so a dragged value can still
    // send its events while the drag goes on.
    kelm::MacroCommand* macro =
        m_undoHandler->beginUndoMacro(std::make_unique<kelm::MacroCommand>(kelm::translate(L"Adjust Value")));
    if (!macro)
        throw kelm::InternalException(CannotBeginMacro);
    m_valueAdjustMacro = macro;
    // The first edit inside names its own step, although a macro is open.
    kelm::SetupUndoScope::nameNextUndoMacro() = true;
}

void SetupModel::endValueAdjust()
{
    if (m_undoHandler && m_valueAdjustMacro)
        requireNotExecuting(CannotEndMacro);
    kelm::SetupUndoScope::nameNextUndoMacro() = false;
    // Without an adjust of its own to end, ending the handler's innermost macro would close
    // somebody else's.
    if (!m_undoHandler || !m_valueAdjustMacro)
        return;
    // The pointer is cleared before the macro ends, so a second endValueAdjust finds nothing to
    // close.
    kelm::MacroCommand* macro = std::exchange(m_valueAdjustMacro, nullptr);
    // The name is read before compacting, while the command of the first edit is still at the
    // front. A macro without commands ends without a new name.
    const kelm::String name = macro->isEmpty() ? kelm::String() : macro->commands().front()->text();
    macro->compact();
    if (name.empty())
        m_undoHandler->endUndoMacro();
    else
        m_undoHandler->endUndoMacro(name);
}

// ---- update brackets and node events ----

void SetupModel::beginInsert()
{
    // Only the step from 0 to 1 is announced. The depth is raised first, so a listener that opens
    // a bracket in its callback does not announce it again.
    if (m_insertDepth++ != 0)
        return;
    m_updateListeners.forEach([](SetupUpdateListener& listener) { listener.onSetupUpdateBegin(); });
}

void SetupModel::endInsert()
{
    if (m_insertDepth == 0)
        throw kelm::InternalException(L"SetupModel beginInsert/endInsert mismatch");
    // The references check runs while the bracket is still open, so the events its repairs post go
    // out in the same flush.
    if (m_insertDepth == 1 && m_checks->isEnabled() && m_pendingEvents.hasItemRemoval())
        m_checks->runReferencesCheck();
    if (--m_insertDepth != 0)
        return;
    // Delivering events opens and closes a bracket of its own, which brings control back here. The
    // outer close sees nesting 0 and raises it to 1; the close inside the delivery sees 1, flushes
    // what listeners posted meanwhile and reports false. Back in the outer close, the listeners
    // are told true once and the checks run once.
    const std::int32_t nesting = m_flushNesting;
    {
        CountScope<std::int32_t> flushing(m_flushNesting);
        flushNodeEvents();
    }
    if (nesting != 0) {
        m_updateListeners.forEach([](SetupUpdateListener& listener) { listener.onSetupUpdateEnd(false); });
        return;
    }
    // The flag is reset before the listeners are told, so a change they make in the callback
    // counts for its own bracket.
    const bool changed = std::exchange(m_eventsDelivered, false);
    m_updateListeners.forEach([changed](SetupUpdateListener& listener) { listener.onSetupUpdateEnd(changed); });
    if (changed && m_checks->isEnabled())
        runChecksAfterChange();
}

void SetupModel::runChecksAfterChange()
{
    // What the checks change joins the step of the edit they follow.
    kelm::SetupUndoScope scope(*this, kelm::SetupUndoScope::JoinPriorMode);
    m_checks->runChecks();
    m_checks->runGaugesCheck();
    scope.end();
}

void SetupModel::postNodeEvent(const SetupNodeEvent& event)
{
    checkNotificationDepth();
    // The event is only queued; it goes out when the outermost bracket closes or flushNodeEvents
    // is called.
    m_pendingEvents.post(event);
}

void SetupModel::checkNotificationDepth()
{
    // Each round of events that listeners post in reaction to the previous one nests another
    // flush. Listeners that keep triggering each other would never come to rest, so the process is
    // ended past the limit.
    if (m_notificationDepth > NotificationDepthLimit)
        endProcessWithBackup(*this, "FATAL ERROR: SetupModel::checkNotificationDepth(): Notification depth exceeded limit");
}

void SetupModel::flushNodeEvents()
{
    // This does not look at the bracket depth, so a direct call delivers even while a bracket is
    // open. Outside any bracket, the one opened by the delivery reports the change and starts the
    // checks.
    CountScope<std::uint32_t> depth(m_notificationDepth);
    if (m_pendingEvents.empty())
        return;
    deliverNodeEvents();
    m_currentRevision = m_storage->revision();
}

void SetupModel::deliverNodeEvents()
{
    // What listeners do in reaction opens no steps of its own.
    CountScope<std::int32_t> suspended(m_undoSuspendCount);
    if (m_pendingEvents.empty())
        return;
    // Set before the delivery, so that after an exception the next closing bracket still reports a
    // change.
    m_eventsDelivered = true;
    beginInsert();
    try {
        m_pendingEvents.deliverAll();
    } catch (...) {
        // Close the bracket without a flush: the failure passes on, and what listeners posted
        // meanwhile waits for the next one.
        --m_insertDepth;
        throw;
    }
    endInsert();
}

// ---- following replays of storage commands ----

kelm::RCPtr<SetupItemImpl> SetupModel::nodeAtPath(const Obsidia5::ItemPath& path) const
{
    // Each step goes one level down from the root item by type id and index. An empty path gives
    // the root item itself, and a missing child gives null.
    kelm::RCPtr<SetupItemImpl> node = m_rootItem;
    for (const Obsidia5::ItemPathStep& step : path) {
        if (!node)
            break;
        node = node->implChildAt(step.typeId, step.index);
    }
    return node;
}

void SetupModel::valueChanged(const std::shared_ptr<const Obsidia5::ItemPath>& path, std::uint16_t)
{
    // The event concerns the node as a whole, so the value id is not used. A path that leads to no
    // node is ignored.
    if (kelm::RCPtr<SetupItemImpl> node = path ? nodeAtPath(*path) : nullptr)
        SetupItemImpl::postEvent(*node, NODE_VALUE_CHANGED);
}

void SetupModel::itemsRemoved(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range)
{
    kelm::RCPtr<SetupItemImpl> node = path ? nodeAtPath(*path) : nullptr;
    // A removal only looks the group up: without a group there are no nodes to remove, and none
    // should be made for it.
    if (SetupGroupImpl* group = node ? node->findGroup(range.tid) : nullptr)
        group->removeNodes(range.first, range.last);
}

void SetupModel::itemsInserted(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range)
{
    kelm::RCPtr<SetupItemImpl> node = path ? nodeAtPath(*path) : nullptr;
    if (!node)
        return;
    // An insertion may bring the first item of its type, so the group is made when missing.
    kelm::RCPtr<SetupGroup> group = node->childGroup(range.tid, true);
    if (!group)
        return;
    std::vector<std::uint16_t> scratch;
    static_cast<SetupGroupImpl*>(group.get())->insertNodes(range.first, range.last, scratch);
}

void SetupModel::itemMoved(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range)
{
    kelm::RCPtr<SetupItemImpl> node = path ? nodeAtPath(*path) : nullptr;
    if (SetupGroupImpl* group = node ? node->findGroup(range.tid) : nullptr)
        group->moveNode(range.first, range.last);
}

// ---- references ----

std::vector<kelm::RCPtr<SetupItem>> SetupModel::collectDependents(const SetupItem& item) const
{
    const OB5_Item target = item.storageItem();
    if (!target)
        throw kelm::ObjectExpiredException();
    std::vector<OB5_Item> records(16);
    // The call answers with the full number of references even when the buffer is too small. With
    // 40 references the first call returns 40, the buffer grows from 16 to 40 and the second call
    // fills it.
    std::int32_t count = OB5_findAllReferences(target, records.data(), static_cast<std::int32_t>(records.size()), 0);
    if (count > static_cast<std::int32_t>(records.size())) {
        records.resize(static_cast<std::size_t>(count));
        count = OB5_findAllReferences(target, records.data(), count, 0);
    }
    // A negative answer becomes an empty list, and the count can never exceed what the buffer
    // holds.
    records.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(records.size()))));
    std::vector<kelm::RCPtr<SetupItem>> dependents;
    dependents.reserve(records.size());
    for (OB5_Item record : records) {
        // The engine also resolves a record that names no reference id (or the type id 0); no
        // owner ever asks for such a record, so it refers to nothing.
        std::uint16_t rid = 0;
        std::uint16_t ref = 0;
        if (!Obsidia5::getValueExact(record, VID_RID, &rid, sizeof rid) || rid == 0 ||
            !Obsidia5::getValueExact(record, VID_REF, &ref, sizeof ref) || ref == 0)
            continue;
        auto* node = static_cast<SetupItemImpl*>(OB5_getClientPtr(record));
        // The direct pointer spares the walk up the tree and is used only if that node still owns
        // the record. The result holds the nodes of the reference records themselves; a record
        // without a node is left out.
        kelm::RCPtr<SetupItem> dependent = node && node->storageItem() == record ? node : itemFor(record);
        if (dependent)
            dependents.push_back(std::move(dependent));
    }
    return dependents;
}

void SetupModel::reindexReference(SetupItemImpl&)
{
}
