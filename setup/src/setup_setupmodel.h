// The setup model as far as the nodes stand on it: it owns the storage and the node tree,
// makes every storage edit of a node through the undo proxy (so each is recorded and counted),
// and holds node events back inside update brackets, merging them per node until the
// outermost bracket closes.
#pragma once

#include "setup_node.h"
#include "setup_nodeevent.h"

#include "storage_undoproxy.h"

#include "core/kelm_rcobject.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <vector>

class SetupModel
{
public:
    // The type ids a setup item may have, in the order they are looked for.
    static constexpr std::uint16_t SetupTypeIds[] = {23, 105, 263};

    // Adopts the storage (a null one is replaced by a new empty store) and loads the node
    // tree over it.
    explicit SetupModel(std::unique_ptr<ObsidiaUndoProxy> storage = nullptr);
    SetupModel(const SetupModel&) = delete;
    SetupModel& operator=(const SetupModel&) = delete;
    // Unbinds every node from its stored item and from the model.
    ~SetupModel();

    ObsidiaUndoProxy& storage() { return *m_storage; }
    OB5_Session session() const { return m_storage->session().handle(); }
    OB5_Item storageRoot() const { return OB5_getRoot(session()); }

    // A new root group and root item, the whole tree loaded, and the setup item.
    void loadNodeStructure();
    // The first of SetupTypeIds whose index-0 child of the root is alive; 0 when none.
    std::uint16_t setupTypeIdFromStorage() const;

    std::uint16_t setupTypeId() const { return m_setupTypeId; }
    const kelm::RCPtr<SetupGroupImpl>& rootGroup() const { return m_rootGroup; }
    const kelm::RCPtr<SetupItemImpl>& rootItem() const { return m_rootItem; }
    const kelm::RCPtr<SetupItemImpl>& setupItem() const { return m_setupItem; }
    std::int64_t currentRevision() const { return m_currentRevision; }

    // Storage edits of the nodes. Each warns when it runs outside an undo macro, edits through
    // the undo proxy and takes the storage revision, also when it throws.
    // The new stored item, the last of its type id under the parent; null when the parent is
    // detached or the engine refused.
    OB5_Item storageInsertItem(SetupItemImpl& parent, std::uint16_t typeId);
    // False when the item is the root or the index is not that of a sibling.
    bool storageMoveItem(OB5_Item item, std::int32_t index);
    // kelm::InternalException "Failed to delete obsidia item" when the proxy reports failure.
    void storageDeleteItem(SetupItemImpl& parent, std::uint16_t typeId, std::int32_t index);
    bool storageDeleteBlocks(SetupItemImpl& parent, std::uint16_t typeId);
    bool storageSetValue(OB5_Item item, std::uint16_t vid, const void* data, std::size_t size);
    bool storageDeleteValue(OB5_Item item, std::uint16_t vid);
    bool storageSetData(OB5_Item item, std::uint32_t size, const void* data);
    bool storageSetUtf16(OB5_Item item, std::uint16_t vid, const wchar_t* text);
    bool storageSetUtf8(OB5_Item item, std::uint16_t vid, const char* text);
    bool storageSetRawString(OB5_Item item, std::uint16_t vid, const char* text);

    // A copy of the stored item with everything below it, appended under the item;
    // kelm::InternalException "SetupModel::appendCopyOf failed" when the copy fails.
    kelm::RCPtr<SetupItemImpl> appendCopyOf(SetupItemImpl& item, OB5_Item source);
    // The node of a stored item of this setup; null for a null or detached item.
    kelm::RCPtr<SetupItemImpl> itemFor(OB5_Item item) const;

    // Update brackets: events are held back while one is open and delivered when the
    // outermost closes. endInsert without beginInsert throws kelm::InternalException
    // "SetupModel beginInsert/endInsert mismatch".
    void beginInsert();
    void endInsert();
    bool isInserting() const { return m_insertDepth != 0; }
    void addUpdateListener(SetupUpdateListener* listener) { m_updateListeners.add(listener); }
    void removeUpdateListener(SetupUpdateListener* listener) { m_updateListeners.remove(listener); }

    void postNodeEvent(const SetupNodeEvent& event);
    void flushNodeEvents();
    void deliverNodeEvents();
    const SetupNodeEventList& pendingEvents() const { return m_pendingEvents; }
    int notificationDepth() const { return m_notificationDepth; }

    // A reference record's key changed: the reverse index of references would re-file it here.
    // The engine keeps its own index of references current, so there is nothing to do yet.
    void reindexReference(SetupItemImpl& item);

private:
    // Logs the Warning "Active undo macro expected" when a recorded edit runs outside a macro.
    void expectUndoMacro() const;
    template <class Edit>
    auto storageEdit(Edit edit);

    std::unique_ptr<ObsidiaUndoProxy> m_storage;
    kelm::RCPtr<SetupGroupImpl> m_rootGroup;
    kelm::RCPtr<SetupItemImpl> m_rootItem;
    kelm::RCPtr<SetupItemImpl> m_setupItem;
    std::uint16_t m_setupTypeId = 23;
    std::int64_t m_currentRevision = 1;
    int m_insertDepth = 0;
    SetupNodeEventList m_pendingEvents;
    int m_undoSuspendCount = 0;
    int m_storageUndoOffCount = 0;
    bool m_eventsDelivered = false;
    int m_notificationDepth = 0;
    int m_flushNesting = 0;
    SetupListenerList<SetupUpdateListener> m_updateListeners;
};
