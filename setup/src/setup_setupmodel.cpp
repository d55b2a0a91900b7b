#include "setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "model/kelm_undohandler.h"

#include <utility>

namespace {

// Raises a counter for a scope, also when an exception passes.
class CountScope
{
public:
    explicit CountScope(int& count) : m_count(count) { ++m_count; }
    ~CountScope() { --m_count; }
    CountScope(const CountScope&) = delete;
    CountScope& operator=(const CountScope&) = delete;

private:
    int& m_count;
};

} // namespace

SetupModel::SetupModel(std::unique_ptr<ObsidiaUndoProxy> storage) : m_storage(std::move(storage))
{
    if (!m_storage)
        m_storage = std::make_unique<ObsidiaUndoProxy>();
    m_currentRevision = m_storage->revision();
    m_setupTypeId = setupTypeIdFromStorage();
    loadNodeStructure();
}

SetupModel::~SetupModel()
{
    // Whoever still holds a node keeps a detached node that no longer knows this model.
    if (m_rootItem)
        m_rootItem->orphan();
    if (m_rootGroup)
        m_rootGroup->clearSetup();
}

std::uint16_t SetupModel::setupTypeIdFromStorage() const
{
    const OB5_Item root = storageRoot();
    for (std::uint16_t tid : SetupTypeIds) {
        OB5_Item item = OB5_getItem(root, tid, 0);
        if (item && !OB5_isItemDetached(item))
            return tid;
    }
    return 0;
}

void SetupModel::loadNodeStructure()
{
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
    if (handler && m_undoSuspendCount == 0 && m_storageUndoOffCount == 0 && !handler->isInUndoMacro()) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Warning, "Active undo macro expected");
    }
}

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
    if (tid == 0 || current < 0 || index < 0)
        return false;
    // The undo commands address siblings by 16-bit indexes.
    if (index >= OB5_getItemCount(OB5_getParent(item), tid) || index > 0xFFFF || current > 0xFFFF)
        return false;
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
    const std::int32_t index = item.childCount(tid);
    kelm::RCPtr<SetupGroup> group = item.childGroup(tid, true);
    storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.appendCopyOf(parent, source); });
    // Nodes follow the store: a copy that exists gets its nodes even when the history
    // refused to record it.
    if (!group || OB5_getItemCount(parent, tid) <= index)
        throw kelm::InternalException(L"SetupModel::appendCopyOf failed");
    auto* groupImpl = static_cast<SetupGroupImpl*>(group.get());
    std::vector<std::uint16_t> scratch;
    groupImpl->insertNodes(index, index, scratch);
    return groupImpl->implAt(index);
}

kelm::RCPtr<SetupItemImpl> SetupModel::itemFor(OB5_Item item) const
{
    if (!item || OB5_isItemDetached(item) || OB5_getItemSession(item) != session() || !m_rootItem)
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
        if (bound && bound->storageItem() == step) {
            node = bound;
            break;
        }
        below.push_back(step);
    }
    for (auto it = below.rbegin(); node && it != below.rend(); ++it) {
        std::int32_t index = -1;
        const std::uint16_t tid = OB5_getTid(*it, &index);
        node = node->implChildAt(tid, index);
    }
    return node;
}

void SetupModel::beginInsert()
{
    if (m_insertDepth++ != 0)
        return;
    m_updateListeners.forEach([](SetupUpdateListener& listener) { listener.onSetupUpdateBegin(); });
}

void SetupModel::endInsert()
{
    if (m_insertDepth == 0)
        throw kelm::InternalException(L"SetupModel beginInsert/endInsert mismatch");
    if (--m_insertDepth != 0)
        return;
    const int nesting = m_flushNesting;
    {
        CountScope flushing(m_flushNesting);
        flushNodeEvents();
    }
    if (nesting != 0) {
        m_updateListeners.forEach([](SetupUpdateListener& listener) { listener.onSetupUpdateEnd(false); });
        return;
    }
    const bool changed = std::exchange(m_eventsDelivered, false);
    m_updateListeners.forEach([changed](SetupUpdateListener& listener) { listener.onSetupUpdateEnd(changed); });
}

void SetupModel::postNodeEvent(const SetupNodeEvent& event)
{
    m_pendingEvents.post(event);
}

void SetupModel::flushNodeEvents()
{
    CountScope depth(m_notificationDepth);
    if (m_pendingEvents.empty())
        return;
    deliverNodeEvents();
    m_currentRevision = m_storage->revision();
}

void SetupModel::deliverNodeEvents()
{
    // What listeners do in reaction is not recorded as undo commands of its own.
    CountScope suspended(m_undoSuspendCount);
    if (m_pendingEvents.empty())
        return;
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

void SetupModel::reindexReference(SetupItemImpl&)
{
}
