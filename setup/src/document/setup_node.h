// The setup nodes: one item node for each stored item of a setup and one group node for
// each run of an item's children of one type id. Editors, gauges and channels hold and
// listen to nodes, never to stored items; every edit through a node goes through the setup,
// which records it for undo, and is announced to the node's listeners.
//
// Nodes live on the GUI thread: their counts are plain integers. A node whose stored item
// is gone is detached and answers every question with nothing.
#pragma once

#include "document/setup_nodearena.h"
#include "document/setup_nodeevent.h"

#include "storage_valueinterface.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <obsidia5/obsidia5.h>

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class SetupChannel;
class Setup;
struct NamePattern;
class SetupGroupImpl;
class SetupItemImpl;

// Room a load reuses from item to item: the stored groups of the item being loaded (type ids,
// child counts, the children's handles, the groups' order by type id), and the nodes whose own
// children are still to load.
struct SetupLoadRoom
{
    std::vector<std::uint16_t>& tids;
    std::vector<std::int32_t> counts;
    std::vector<OB5_Item> children;
    std::vector<std::uint32_t> order;
    std::vector<SetupItemImpl*> pending;
};

class SetupNode : public kelm::RCObjectBase<int>
{
public:
    SetupNode(const SetupNode&) = delete;
    SetupNode& operator=(const SetupNode&) = delete;

    // The setup the node belongs to; kelm::InternalException "Invalid setup pointer" once the
    // setup is gone.
    virtual Setup* setup() const = 0;
    // Null for the root item and for the items of the root group.
    virtual kelm::RCPtr<SetupItem> parentItem() const = 0;
    virtual void addListener(SetupNodeListener* listener) = 0;
    virtual void removeListener(SetupNodeListener* listener) = 0;
    // Delivers to this node's listeners and then up the tree.
    void dispatchEvent(const SetupNodeEvent& event);

protected:
    SetupNode() = default;

    // Delivers to this node's own listeners and answers where the event goes next (null:
    // it stops here).
    virtual kelm::RCPtr<SetupNode> deliverHere(const SetupNodeEvent& event) = 0;

private:
    // The list of held-back events that holds an event of this node, and where: a setup's
    // bracket posts tens of thousands of events, each merged into its node's own without a
    // look-up. Null when no list holds one, or when its list keeps it in a table of its own
    // because another list holds this node already.
    friend class SetupNodeEventList;
    const SetupNodeEventList* m_heldIn = nullptr;
    std::size_t m_heldAt = 0;
};

inline bool SetupNodeEventList::holdsWithFlags(const SetupNode& node, std::uint32_t flags)
{
    return node.m_heldIn && node.m_heldIn->m_events[node.m_heldAt].has(flags);
}

class SetupGroup : public SetupNode
{
public:
    virtual std::uint16_t typeId() const = 0;
    virtual std::int32_t size() const = 0;
    // Null when index is not below the size.
    virtual kelm::RCPtr<SetupItem> itemAt(std::int32_t index) = 0;
    // A new stored item at index (-1 appends); null when the group has no attached parent.
    virtual kelm::RCPtr<SetupItem> insertAt(std::int32_t index) = 0;
    virtual void removeAt(std::int32_t index) = 0;
    virtual void removeAll() = 0;
    // A copy of a stored item of this group's type id, appended; another type id throws
    // kelm::Exception "Can't insert item of the wrong TID into a group.".
    virtual kelm::RCPtr<SetupItem> insertCopy(OB5_Item source) = 0;
};

class SetupItem : public SetupNode, public ValueInterface
{
public:
    virtual kelm::RCPtr<SetupGroup> parentGroup() const = 0;
    virtual bool isAttached() const = 0;
    virtual std::uint16_t typeId() const = 0;
    // -1 when the item is not (or no longer) an entry of its group, as the root item.
    virtual std::int32_t indexInGroup() const = 0;
    virtual bool moveToIndex(std::int32_t index) = 0;
    // References: TID_REFERENCE children holding VID_RID (the reference id), VID_REF (the
    // target's type id) and a copy of the target's key value; the engine resolves them.
    virtual kelm::RCPtr<SetupItem> getReference(std::uint16_t referenceId) const = 0;
    // Replaces the record of the id by one naming the target by its value of keyVid, in an
    // undo scope of the setup. kelm::Exception "Could not create reference" (translated),
    // with nothing changed, when the target's key cannot be read. False when detached.
    virtual bool setReference(std::uint16_t referenceId, std::uint16_t keyVid, SetupItem& target) = 0;
    virtual void removeReference(std::uint16_t referenceId) = 0;
    // The key value id of the reference; 0 when detached or there is none.
    virtual std::uint16_t getReferenceVid(std::uint16_t referenceId) const = 0;
    // The reference records anywhere in the setup that resolve to this item, in pre-order.
    // kelm::ObjectExpiredException when detached.
    virtual std::vector<kelm::RCPtr<SetupItem>> collectDependents() const = 0;
    virtual kelm::RCPtr<SetupGroup> childGroup(std::uint16_t typeId, bool create) = 0;
    virtual std::size_t childGroupCount() const = 0;
    virtual kelm::RCPtr<SetupGroup> childGroupAt(std::size_t position) const = 0;
    virtual void removeFromParent() = 0;
    virtual kelm::RCPtr<SetupItem> findLocalUInt8(std::uint16_t typeId, std::uint16_t vid, std::uint8_t key) = 0;
    virtual kelm::RCPtr<SetupItem> findLocalUInt16(std::uint16_t typeId, std::uint16_t vid, std::uint16_t key) = 0;
    virtual kelm::RCPtr<SetupItem> findLocalUtf8(std::uint16_t typeId, std::uint16_t vid, const char* text) = 0;
    virtual kelm::RCPtr<SetupItem> findLocalUtf16(std::uint16_t typeId, std::uint16_t vid, const wchar_t* text) = 0;
    virtual kelm::RCPtr<SetupItem> findUtf8(std::uint16_t typeId, std::uint16_t vid, const char* text) = 0;
    virtual kelm::RCPtr<SetupItem> findUtf16(std::uint16_t typeId, std::uint16_t vid, const wchar_t* text) = 0;
    // These throw kelm::ObjectExpiredException when this item (or the other item) is detached.
    virtual kelm::RCPtr<SetupItem> appendCopyOf(OB5_Item source) = 0;
    virtual void copyContentFrom(OB5_Item source) = 0;
    virtual OB5_Item copyItem(OB5_Item destination) = 0;
    virtual void copyValuesFrom(SetupItem& other) = 0;
    virtual void copyFrom(SetupItem& other) = 0;
    virtual std::vector<std::uint16_t> childTypeIds() const = 0;
    virtual bool isValueEqual(std::uint16_t vid, SetupItem& other) = 0;
    virtual bool areValuesEqual(SetupItem& other) = 0;
    virtual bool isEqualDeep(SetupItem& other) = 0;
    virtual bool childrenEqual(SetupItem& other) = 0;
    // 0 when detached.
    virtual std::uint64_t valueHash(std::uint16_t vid) const = 0;
    // 0, and no group made, when there is no group of the type id.
    virtual std::int32_t childCount(std::uint16_t typeId) const = 0;
    virtual kelm::RCPtr<SetupItem> childAt(std::uint16_t typeId, std::int32_t index) const = 0;
    virtual kelm::RCPtr<SetupItem> insertChild(std::uint16_t typeId, std::int32_t index) = 0;
    virtual void removeChild(std::uint16_t typeId, std::int32_t index) = 0;
    virtual OB5_Item storageItem() const { return nullptr; }
};

// The live groups of a setup's nodes by type id: a look-up of one type over the whole tree
// visits these groups instead of every item. A group is listed from its construction until
// it loses its setup (detached or destroyed) and under its current type id.
//
// Each type's groups sit in one array and every group knows its slot there, so listing and
// unlisting take no memory of their own: a setup of thousands of channels makes a group per
// stored item with children at every open. Adding a listed group, or removing one under
// another type id than it is listed with, changes nothing.
class SetupGroupRegistry
{
public:
    void add(SetupGroupImpl& group, std::uint16_t typeId);
    void remove(SetupGroupImpl& group, std::uint16_t typeId);
    // The listed groups of the type id, in no particular order.
    std::vector<SetupGroupImpl*> groupsOf(std::uint16_t typeId) const;
    // The same, for a look-up asked often: most types have a few groups, held inline. A copy
    // all the same, as a look-up over them may load nodes and so list more groups.
    using Groups = boost::container::small_vector<SetupGroupImpl*, 4>;
    Groups copyOfGroupsOf(std::uint16_t typeId) const;

    // The slot of a group that is not listed.
    static constexpr std::size_t Unlisted = static_cast<std::size_t>(-1);

private:
    std::unordered_map<std::uint16_t, std::vector<SetupGroupImpl*>> m_byType;
};

class SetupGroupImpl final : public SetupGroup
{
public:
    SETUP_NODE_ALLOCATION
    // The root group has no parent item.
    SetupGroupImpl(Setup* setup, SetupItemImpl* parent, std::uint16_t typeId);
    ~SetupGroupImpl() override;

    Setup* setup() const override;
    kelm::RCPtr<SetupItem> parentItem() const override;
    void addListener(SetupNodeListener* listener) override { m_listeners.add(listener); }
    void removeListener(SetupNodeListener* listener) override { m_listeners.remove(listener); }

    std::uint16_t typeId() const override { return m_typeId; }
    std::int32_t size() const override { return static_cast<std::int32_t>(m_items.size()); }
    kelm::RCPtr<SetupItem> itemAt(std::int32_t index) override;
    kelm::RCPtr<SetupItem> insertAt(std::int32_t index) override;
    void removeAt(std::int32_t index) override;
    void removeAll() override;
    kelm::RCPtr<SetupItem> insertCopy(OB5_Item source) override;

    SetupItemImpl* parent() const { return m_parent; }
    // The entry at index, filled on demand; null beyond the size.
    kelm::RCPtr<SetupItemImpl> implAt(std::int32_t index);
    kelm::RCPtr<SetupItemImpl> lastItem();
    kelm::RCPtr<SetupItemImpl> firstOrAppend();
    kelm::RCPtr<SetupItemImpl> append();
    void removeLast();
    // Appends or removes at the end until the size is count; true when anything changed.
    bool resize(std::int32_t count);
    std::vector<kelm::RCPtr<SetupItemImpl>> items();
    // Position of the node by identity; -1 when it is no entry.
    std::int32_t indexOf(const SetupItemImpl* item) const;
    // Whether an attached item of the group has the name, as the storage would hold it, as its
    // VID_NAME. The names are indexed on the first call and the index follows the group's
    // inserts, removals and value writes, undo and redo included: a group of thousands of
    // sensors is not read again for each new unique name.
    bool hasItemNamed(const std::wstring& name) { return firstItemNamed(name) != nullptr; }
    // The first such item in group order; null when none.
    kelm::RCPtr<SetupItemImpl> firstItemNamed(const std::wstring& name);
    // Every such item, in no particular order.
    std::vector<kelm::RCPtr<SetupItemImpl>> itemsNamed(const std::wstring& name);
    // How many of the indexed names use each number of the pattern's family (see
    // familyUseOf), counted on the first call and then kept up to date with the name index; a
    // few families are kept, the least recently asked for dropped first.
    using FamilyCounts = std::map<std::uint64_t, std::uint32_t>;
    const FamilyCounts& familyNumbers(const NamePattern& pattern);
    // Whether familyNumbers(pattern) is not empty. A kept family answers from its counts; any
    // other ASCII family is neither counted nor kept for this: its names are searched by prefix
    // up to the first that uses a number.
    bool familyInUse(const NamePattern& pattern);

    // Following storage changes made by undo and redo: nodes for the stored items at
    // first..last (loaded, announced once), detaching and dropping a range, moving one node.
    void insertNodes(std::int32_t first, std::int32_t last, std::vector<std::uint16_t>& scratch);
    void removeNodes(std::int32_t first, std::int32_t last);
    void moveNode(std::int32_t from, std::int32_t to);
    // Drops the entries first..last and announces each removed item, then the group once.
    void eraseNodes(std::int32_t first, std::int32_t last);

    void postEvent(std::uint32_t flags);

    // What loading, detaching and orphaning use.
    OB5_Item parentStorageItem() const;
    // Makes an entry and a loaded node for each of the group's stored children, given in
    // order; the new nodes are handed to room.pending, whose own children are loaded by the
    // caller's loop. The nodes come from the load's arena.
    void loadEntries(std::span<const OB5_Item> children, SetupLoadRoom& room, SetupNodeArena& arena);
    void clearSetup();
    Setup* setupOrNull() const { return m_setup; }
    // The parent item is being destroyed: the group stays for whoever holds it, knowing
    // neither parent nor setup, and delivers nothing.
    void detachFromParent();
    // Most groups of a stored setup hold one item (an item's reference record, a channel's
    // sensor): its entry sits inline, so that loading such a group allocates no list.
    using Entries = boost::container::small_vector<kelm::RCPtr<SetupItemImpl>, 1>;
    Entries& entries() { return m_items; }

protected:
    kelm::RCPtr<SetupNode> deliverHere(const SetupNodeEvent& event) override;

private:
    // Retyping a single item retypes its group (setTypeIdToScreenPages).
    friend class SetupItemImpl;

    // The stored child at index; kelm::InternalException "SetupGroupImpl::load openItem
    // failure" when it cannot be opened.
    OB5_Item openStoredChild(std::int32_t index) const;

    struct NameIndex;
    // Indexes every item's name on first use.
    void ensureNameIndex();
    void indexName(SetupItemImpl& item);
    // indexName for an item not indexed yet, whose name was read already.
    void fileName(SetupItemImpl& item, const std::wstring& name);
    // indexName for a new item, whose stored item holds no values yet: its name is the empty
    // one, and is not read.
    void indexEmptyName(SetupItemImpl& item);
    void unindexName(const SetupItemImpl& item);
    // A value of the item was written or deleted: its name may have changed. written: the text
    // a write of the name just stored as UTF-16, which then need not be read back.
    void nameMayHaveChanged(SetupItemImpl& item, const wchar_t* written = nullptr);
    // Files the item under the name, as the store holds it, unless it is filed so already.
    void refileName(SetupItemImpl& item, std::wstring_view name);

    void unregister();

    friend class SetupGroupRegistry;

    std::uint16_t m_typeId;
    Setup* m_setup;
    // The setup's registry, which may die first: a group held by others outlives its setup.
    std::weak_ptr<SetupGroupRegistry> m_registry;
    // Where the registry lists the group under m_typeId.
    std::size_t m_registrySlot = SetupGroupRegistry::Unlisted;
    SetupItemImpl* m_parent;
    bool m_parentGone = false;
    SetupNodeListenerList m_listeners;
    Entries m_items;
    std::unique_ptr<NameIndex> m_names;
};

class SetupItemImpl final : public SetupItem
{
public:
    SETUP_NODE_ALLOCATION
    // Binds the stored item to the node (the engine's client pointer). A null group throws
    // kelm::InternalException "SetupItemImpl must have a parent.".
    SetupItemImpl(SetupGroupImpl* group, OB5_Item storageItem);
    ~SetupItemImpl() override;

    // SetupNode
    Setup* setup() const override;
    kelm::RCPtr<SetupItem> parentItem() const override;
    void addListener(SetupNodeListener* listener) override { m_listeners.add(listener); }
    void removeListener(SetupNodeListener* listener) override { m_listeners.remove(listener); }

    // SetupItem
    kelm::RCPtr<SetupGroup> parentGroup() const override;
    bool isAttached() const override { return m_storage != nullptr; }
    std::uint16_t typeId() const override;
    std::int32_t indexInGroup() const override;
    bool moveToIndex(std::int32_t index) override;
    kelm::RCPtr<SetupItem> getReference(std::uint16_t referenceId) const override;
    bool setReference(std::uint16_t referenceId, std::uint16_t keyVid, SetupItem& target) override;
    void removeReference(std::uint16_t referenceId) override;
    std::uint16_t getReferenceVid(std::uint16_t referenceId) const override;
    std::vector<kelm::RCPtr<SetupItem>> collectDependents() const override;
    kelm::RCPtr<SetupGroup> childGroup(std::uint16_t typeId, bool create) override;
    std::size_t childGroupCount() const override { return m_groups.size(); }
    kelm::RCPtr<SetupGroup> childGroupAt(std::size_t position) const override;
    void removeFromParent() override;
    kelm::RCPtr<SetupItem> findLocalUInt8(std::uint16_t typeId, std::uint16_t vid, std::uint8_t key) override;
    kelm::RCPtr<SetupItem> findLocalUInt16(std::uint16_t typeId, std::uint16_t vid, std::uint16_t key) override;
    kelm::RCPtr<SetupItem> findLocalUtf8(std::uint16_t typeId, std::uint16_t vid, const char* text) override;
    kelm::RCPtr<SetupItem> findLocalUtf16(std::uint16_t typeId, std::uint16_t vid, const wchar_t* text) override;
    kelm::RCPtr<SetupItem> findUtf8(std::uint16_t typeId, std::uint16_t vid, const char* text) override;
    kelm::RCPtr<SetupItem> findUtf16(std::uint16_t typeId, std::uint16_t vid, const wchar_t* text) override;
    kelm::RCPtr<SetupItem> appendCopyOf(OB5_Item source) override;
    void copyContentFrom(OB5_Item source) override;
    OB5_Item copyItem(OB5_Item destination) override;
    void copyValuesFrom(SetupItem& other) override;
    void copyFrom(SetupItem& other) override;
    std::vector<std::uint16_t> childTypeIds() const override;
    bool isValueEqual(std::uint16_t vid, SetupItem& other) override;
    bool areValuesEqual(SetupItem& other) override;
    bool isEqualDeep(SetupItem& other) override;
    bool childrenEqual(SetupItem& other) override;
    std::uint64_t valueHash(std::uint16_t vid) const override;
    std::int32_t childCount(std::uint16_t typeId) const override;
    kelm::RCPtr<SetupItem> childAt(std::uint16_t typeId, std::int32_t index) const override;
    kelm::RCPtr<SetupItem> insertChild(std::uint16_t typeId, std::int32_t index) override;
    void removeChild(std::uint16_t typeId, std::int32_t index) override;
    OB5_Item storageItem() const override { return m_storage; }

    // ValueInterface: writes are recorded by the setup and announced with NODE_VALUE_CHANGED;
    // a detached item reads nothing and refuses every write.
    bool getValue(std::uint16_t vid, void* buffer, std::size_t size) override;
    bool setValue(std::uint16_t vid, const void* data, std::size_t size) override;
    bool hasValue(std::uint16_t vid) override;
    std::uint32_t valueSize(std::uint16_t vid, int flag) override;
    bool setUtf16(std::uint16_t vid, const wchar_t* text) override;
    bool getUtf16(std::uint16_t vid, std::wstring& out) override;
    bool valueIds(std::vector<std::uint16_t>& out) override;
    std::uint32_t storedSize(std::uint16_t vid) override;
    // An absent value records nothing and answers false.
    bool deleteValue(std::uint16_t vid) override;
    bool setRawString(std::uint16_t vid, const char* text) override;
    bool setUtf8(std::uint16_t vid, const char* text) override;
    bool setData(std::uint32_t size, const void* data) override;
    // Not offered on setup items: std::runtime_error "notimpl" while attached.
    bool insertData(const OB5_Location& source) override;
    bool getRawString(std::uint16_t vid, std::string& out) override;
    bool getUtf8(std::uint16_t vid, std::string& out) override;
    std::uint32_t getUtf8Buffer(std::uint16_t vid, char* buffer, std::size_t size) override;
    std::uint32_t getUtf16Buffer(std::uint16_t vid, wchar_t* buffer, std::size_t size) override;

    // Further operations on attached items.
    kelm::RCPtr<SetupItemImpl> duplicate(const kelm::String& name);
    kelm::RCPtr<SetupItemImpl> findAncestor(std::uint16_t typeId);
    bool isWithin(const SetupItem* item) const;
    kelm::RCPtr<SetupItem> findChildUtf16(std::uint16_t typeId, std::uint16_t vid, const kelm::String& text);
    kelm::RCPtr<SetupItemImpl> implChildAt(std::uint16_t typeId, std::int32_t index) const;
    // Every child in a new vector: group by group in type id order, each in index order.
    std::vector<kelm::RCPtr<SetupItem>> childItems() const;
    kelm::RCPtr<SetupItemImpl> firstOrNewChild(std::uint16_t typeId);
    kelm::RCPtr<SetupItemImpl> appendChild(std::uint16_t typeId);
    void clearChildGroup(std::uint16_t typeId);
    void removeAllChildren();
    void removeLastGroup();
    // Deletes every value not listed (every value with an empty list).
    void deleteValuesExcept(const std::vector<std::uint16_t>& keep);
    void clear();
    kelm::String displayName() const;
    std::vector<std::uint16_t> valueIdList();
    std::vector<std::uint16_t> childTypeIdList() const { return childTypeIds(); }

    // Reference records by reference id. A detached item answers null, false, 0 or empty
    // and writes nothing, except where noted.
    // The first record whose VID_RID is the id, a record without one counting as 0.
    kelm::RCPtr<SetupItemImpl> findAttribute(std::uint16_t referenceId);
    bool hasAttribute(std::uint16_t referenceId);
    // The record's VID_REF; 0 without a record.
    std::uint16_t attributeU16(std::uint16_t referenceId);
    // A null target removes the record; a record that names the target by VID_NAME already
    // is left alone; otherwise setReference by VID_NAME.
    void setAttributeReference(std::uint16_t referenceId, SetupItem* target);
    // The reference ids 1 to 64 of the records, in index order.
    std::vector<std::uint16_t> referenceIds();
    // A record of the id exists and resolves to nothing.
    bool isReferenceDangling(std::uint16_t referenceId);
    // Removes, last first, every record whose id resolves to nothing; true when one went.
    bool removeDanglingReferences();
    // Takes over the other item's references 1 to 64 where they differ; true when any did.
    bool copyReferencesFrom(SetupItem& other);
    // The first record whose id resolves to the target.
    kelm::RCPtr<SetupItemImpl> findReferenceRecordTo(const SetupItem& target);
    // Reference 66 names the target: its type id, and its VID_NAME or VID_UUID_STR compared
    // without resolving; a record keyed otherwise must resolve to it.
    bool reference66Matches(SetupItem& target);
    // Finds or appends the record of the id and makes it name a type id and a VID_NAME /
    // a bitmap by VID_FILE_NAME, without asking whether such an item exists.
    void setReferenceByName(std::uint16_t referenceId, std::uint16_t typeId, const kelm::String& name);
    void setBitmapReference(std::uint16_t referenceId, const kelm::String& fileName);
    // References held by the first TID_XREF child: read (none is made), written (made when
    // missing; by VID_NAME unless a key is given) and removed (the child goes with its last
    // child).
    kelm::RCPtr<SetupItem> childReference(std::uint16_t referenceId);
    bool setXrefReference(std::uint16_t referenceId, std::uint16_t keyVid, SetupItem& target);
    bool setXrefReference(std::uint16_t referenceId, SetupItem& target);
    void clearXrefReference(std::uint16_t referenceId);
    // The VID_NAME of the item the reference resolves to; empty when none.
    kelm::String referencedName(std::uint16_t referenceId);
    // These throw kelm::ObjectExpiredException when detached.
    bool isUnreferenced();
    // Every dependent record belongs to one of the items (by identity).
    bool areReferrersWithin(const std::vector<kelm::RCPtr<SetupItem>>& items);
    // Removes every dependent record; true when there was one. False when detached.
    bool removeReferrers();
    // Removes the item when nothing refers to it. True when detached or removed.
    bool removeIfUnreferenced();
    // Writes VID_NAME, then the VID_NAME of every dependent record that holds one, so that
    // references by name follow the item. Throws kelm::ObjectExpiredException when detached.
    void setName(const kelm::String& name);
    // Makes this item a TID_SCREEN_PAGES item, its group and its stored item alike; neither
    // is recorded for undo. kelm::InternalException "Only intended for single items" when its
    // group holds other items, or when its parent holds TID_SCREEN_PAGES items already;
    // nothing changes then. A detached item is left alone.
    void setTypeIdToScreenPages();

    // The setup channel that wraps the item, watched, not owned. kelm::InternalException
    // "Unexpected SetupItem <=> SetupChannel association" for a channel over another item,
    // "Unexpected SetupItem <=> SetupChannel change of association" while another live
    // channel (or, for null, any live channel) is bound.
    void bindChannel(SetupChannel* channel);
    const kelm::GuardedPtr<SetupChannel>& boundChannel() const { return m_channel; }

    SetupGroupImpl* group() const { return m_group; }
    // The item is no entry of its group (the root item, a removed item): it holds the group
    // itself, so that its group pointer stays valid as long as the item lives.
    void keepGroupAlive();
    // The group is being destroyed while this item lives on.
    void adoptShellGroup();
    SetupGroupImpl* findGroup(std::uint16_t typeId) const;
    // Kelm::ObjectExpiredException "Object Expired" when detached.
    void ensureAttached() const;
    // The value id a value change names when it may be any: the name index then checks the
    // item's name, as it does after a change of the name itself.
    static constexpr std::uint16_t AnyValue = 0;
    // writtenText: the text a write of vid stored as UTF-16, when that is what happened.
    static void postEvent(SetupItemImpl& item, std::uint32_t flags, std::uint16_t vid = AnyValue,
                          const wchar_t* writtenText = nullptr);

    // Builds the child groups and nodes of the whole subtree, level by level without
    // recursion. kelm::InternalException "SetupItemImpl: Can't load into an existing
    // structure." when this item already has groups.
    void load(std::vector<std::uint16_t>& scratch);
    // The same, the nodes made in the caller's arena.
    void load(std::vector<std::uint16_t>& scratch, SetupNodeArena& arena);
    // Drops the stored item of this node and of every node below it; listeners are not told.
    void detach();
    // The setup is going away: every node below is detached and its groups forget the setup.
    void orphan();

protected:
    kelm::RCPtr<SetupNode> deliverHere(const SetupNodeEvent& event) override;

private:
    // Loads this item's own groups; their new nodes go to room.pending.
    void loadGroups(SetupLoadRoom& room, SetupNodeArena& arena);
    // Asks for the item's groups again with room for all of them and their children;
    // answers how many children they have.
    std::size_t regrowLoadRoom(SetupLoadRoom& room, std::size_t groups) const;
    // The setup's answer for the stored item, when one is found.
    kelm::RCPtr<SetupItem> nodeFor(OB5_Item item) const;
    // The first record whose VID_RID is the id; a record without one never matches.
    kelm::RCPtr<SetupItemImpl> recordWithId(std::uint16_t referenceId);
    // Its index among the records; -1 when none.
    static std::int32_t indexOfRecordWithId(SetupGroupImpl& records, std::uint16_t referenceId);
    // The records in index order; the group is made when missing.
    std::vector<kelm::RCPtr<SetupItemImpl>> referenceRecords();
    // The first reference record the predicate takes; null when none.
    template <class Wanted>
    kelm::RCPtr<SetupItemImpl> firstRecord(Wanted wanted);
    // Runs a recorded write of the value vid; announces it when the store changed.
    template <class Write>
    bool recordedWrite(std::uint16_t vid, Write write, const wchar_t* writtenText = nullptr);
    void unbind();

    kelm::GuardedPtr<SetupChannel> m_channel;
    SetupGroupImpl* m_group;
    kelm::RCPtr<SetupGroupImpl> m_groupRef;
    OB5_Item m_storage;
    // Sorted by type id. Most items with children have one group (their reference records):
    // it sits inline.
    boost::container::small_vector<kelm::RCPtr<SetupGroupImpl>, 1> m_groups;
    SetupNodeListenerList m_listeners;
};

// The 1-byte VID_PREDEFINED of the item is not 0.
bool isPredefinedItem(SetupItem& item);
