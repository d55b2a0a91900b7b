/*
 * Stores each reference as a TID_REFERENCE child record that holds the reference id in VID_RID,
 * the target's type id in VID_REF and one key value copied from the target. Lookups by id walk the
 * record group in index order and take the first match. getReference leads from a record's id to
 * the target, while collectDependents leads from a target back to the records that name it. Since
 * the key is a copy, changing it in the target breaks the link unless the records are rewritten
 * too, as setName does.
 */
#include "document/setup_itemreferences.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

// Ordinary references; other ids serve fixed purposes.
constexpr std::uint16_t FirstOrdinaryReference = 1;
constexpr std::uint16_t LastOrdinaryReference = 64;
constexpr std::uint16_t TypedKeyReference = 66;
// Bytes of a reference's key held without an allocation while the reference is written.
constexpr std::size_t KeyRoom = 64;

// Id 0, which readU16 gives for a record without a readable id, falls outside the range, and so
// does 66; 1 and 64 are both inside.
bool isOrdinaryReference(std::uint16_t referenceId)
{
    return referenceId >= FirstOrdinaryReference && referenceId <= LastOrdinaryReference;
}

// A 2-byte value; 0 when absent or of another size.
std::uint16_t readU16(SetupItem& item, std::uint16_t vid)
{
    std::uint16_t value = 0;
    return item.getValue(vid, &value, sizeof value) ? value : 0;
}

bool hasU16(SetupItem& item, std::uint16_t vid)
{
    std::uint16_t value = 0;
    return item.getValue(vid, &value, sizeof value);
}

// Finds or appends the record of the id; a new one gets its id first, then the type id and
// the key text are written.
void writeRecordByText(SetupItemImpl& owner, std::uint16_t referenceId, std::uint16_t typeId, std::uint16_t keyVid,
                       const kelm::String& text)
{
    // The text is stored without looking for a target, so the record may name an item that does
    // not exist yet.
    if (!owner.isAttached())
        return;
    kelm::RCPtr<SetupItemImpl> record = owner.findAttribute(referenceId);
    // A record already there is rewritten in place and keeps its position, whereas setReference
    // removes the old one and appends a new one.
    if (!record) {
        record = owner.appendChild(TID_REFERENCE);
        if (!record)
            return;
        record->insertValueT(VID_RID, referenceId);
    }
    record->insertValueT(VID_REF, typeId);
    record->setString(keyVid, text);
}

} // namespace

// ---- SetupItem reference operations ----

std::vector<kelm::RCPtr<SetupItemImpl>> SetupItemImpl::referenceRecords()
{
    // The records of a detached item are detached too and hold nothing to compare.
    kelm::RCPtr<SetupGroup> group = m_storage ? childGroup(TID_REFERENCE, true) : nullptr;
    if (!group)
        return {};
    // The list is a copy, so callers may remove records from the group while they go through it.
    return static_cast<SetupGroupImpl*>(group.get())->items();
}

// Gives the first record the predicate accepts, in index order, or null when none does or the item
// has no stored item.
template <class Wanted>
kelm::RCPtr<SetupItemImpl> SetupItemImpl::firstRecord(Wanted wanted)
{
    // Walked in place rather than through a copy of the records: channels ask for their
    // attributes several times each while a setup loads.
    kelm::RCPtr<SetupGroup> group = m_storage ? childGroup(TID_REFERENCE, true) : nullptr;
    if (!group)
        return nullptr;
    SetupGroupImpl& records = static_cast<SetupGroupImpl&>(*group);
    for (std::int32_t index = 0; index < records.size(); ++index) {
        kelm::RCPtr<SetupItemImpl> record = records.implAt(index);
        if (record && wanted(*record))
            return record;
    }
    return nullptr;
}

// A record without a 2-byte VID_RID is passed over even when 0 is asked for; findAttribute differs
// there, because it compares through readU16, which turns a missing id into 0.
std::int32_t SetupItemImpl::indexOfRecordWithId(SetupGroupImpl& records, std::uint16_t referenceId)
{
    // One read answers both whether the record holds a 2-byte id and which.
    for (std::int32_t index = 0; index < records.size(); ++index) {
        const kelm::RCPtr<SetupItemImpl> record = records.implAt(index);
        std::uint16_t id = 0;
        if (record && record->getValue(VID_RID, &id, sizeof id) && id == referenceId)
            return index;
    }
    return -1;
}

kelm::RCPtr<SetupItemImpl> SetupItemImpl::recordWithId(std::uint16_t referenceId)
{
    kelm::RCPtr<SetupGroup> group = m_storage ? childGroup(TID_REFERENCE, true) : nullptr;
    if (!group)
        return nullptr;
    SetupGroupImpl& records = static_cast<SetupGroupImpl&>(*group);
    const std::int32_t index = indexOfRecordWithId(records, referenceId);
    return index >= 0 ? records.implAt(index) : nullptr;
}

// Replaces the reference with this id, or makes it, keyed by the target's current keyVid value.
// The key is read before anything changes, so the exception for a target without that value leaves
// the earlier reference in place.
bool SetupItemImpl::setReference(std::uint16_t referenceId, std::uint16_t keyVid, SetupItem& target)
{
    if (!m_storage)
        return false;
    // A value without a stored size of its own falls back on the size the engine gives for the
    // value id; if that is 0 as well, there is no key to write and the call throws.
    std::uint32_t size = target.storedSize(keyVid);
    if (size == 0)
        size = OB5_vidSize(keyVid, 0);
    // Keys are names, ids and numbers: they fit the inline room, and a reference made takes
    // no memory for its key.
    boost::container::small_vector<std::uint8_t, KeyRoom> key(size);
    if (size == 0 || !target.getValue(keyVid, key.data(), key.size()))
        throw kelm::Exception(kelm::translate(L"Could not create reference"));
    Setup& model = *setup();
    // Without a history the scope is an update bracket, and one opened inside an open bracket
    // changes nothing: an import, which holds one open, makes thousands of references.
    std::optional<kelm::SetupUndoScope> scope;
    // The scope is left out in just one case: no undo handler and an insertion already running.
    // With a handler it is opened even during an insertion.
    if (model.undoHandler() || !model.isInserting())
        scope.emplace(model, kelm::String());
    kelm::RCPtr<SetupGroup> group = childGroup(TID_REFERENCE, true);
    if (!group)
        return false;
    SetupGroupImpl& records = static_cast<SetupGroupImpl&>(*group);
    // The record found is removed where it was found, without a search for its place.
    if (const std::int32_t previous = indexOfRecordWithId(records, referenceId); previous >= 0)
        records.removeAt(previous);
    // The new record goes after the others, so setting a reference again changes the order: ids 1,
    // 2, 3 become 2, 3, 1 when 1 is set again.
    kelm::RCPtr<SetupItemImpl> record = records.append();
    if (!record)
        return false;
    record->insertValueT(VID_RID, referenceId);
    record->insertValueT(VID_REF, target.typeId());
    record->setValue(keyVid, key.data(), key.size());
    // Reached only when the record has its id, type id and key written; an earlier return leaves
    // the scope to its destructor.
    if (scope)
        scope->end();
    return true;
}

// Does nothing when no record has the id or the item has no stored item.
void SetupItemImpl::removeReference(std::uint16_t referenceId)
{
    if (kelm::RCPtr<SetupItemImpl> record = m_storage ? recordWithId(referenceId) : nullptr)
        record->removeFromParent();
}

std::vector<kelm::RCPtr<SetupItem>> SetupItemImpl::collectDependents() const
{
    ensureAttached();
    return setup()->collectDependents(*this);
}

// ---- SetupItemImpl reference operations ----

kelm::RCPtr<SetupItemImpl> SetupItemImpl::findAttribute(std::uint16_t referenceId)
{
    return firstRecord([referenceId](SetupItemImpl& record) { return readU16(record, VID_RID) == referenceId; });
}

bool SetupItemImpl::hasAttribute(std::uint16_t referenceId)
{
    return findAttribute(referenceId) != nullptr;
}

// Reads the record's VID_REF, which for a reference is the target's type id. A result of 0 does
// not tell a missing record from one without a 2-byte VID_REF.
std::uint16_t SetupItemImpl::attributeU16(std::uint16_t referenceId)
{
    kelm::RCPtr<SetupItemImpl> record = findAttribute(referenceId);
    return record ? readU16(*record, VID_REF) : 0;
}

void SetupItemImpl::setAttributeReference(std::uint16_t referenceId, SetupItem* target)
{
    if (!m_storage)
        return;
    if (!target) {
        if (hasAttribute(referenceId))
            removeReference(referenceId);
        return;
    }
    kelm::RCPtr<SetupItemImpl> record = findAttribute(referenceId);
    // Skips the write when nothing would change, which also spares the undo scope in setReference.
    // A record keyed by something other than VID_NAME is still replaced, even if it already leads
    // to the target, so the reference ends up stored by name.
    if (record && record->hasValue(VID_NAME) && getReference(referenceId).get() == target)
        return;
    setReference(referenceId, VID_NAME, *target);
}

// Gives the ids in stored order, without looking at whether they resolve; records with id 66 or no
// readable id are left out.
std::vector<std::uint16_t> SetupItemImpl::referenceIds()
{
    std::vector<std::uint16_t> ids;
    SetupGroupImpl* group = findGroup(TID_REFERENCE);
    if (!m_storage || !group)
        return ids;
    for (std::int32_t index = 0; index < group->size(); ++index) {
        const kelm::RCPtr<SetupItemImpl> record = group->implAt(index);
        const std::uint16_t id = record ? readU16(*record, VID_RID) : 0;
        if (isOrdinaryReference(id))
            ids.push_back(id);
    }
    return ids;
}

// A reference that was never set is not dangling: there must be a record, and it must lead to no
// item.
bool SetupItemImpl::isReferenceDangling(std::uint16_t referenceId)
{
    return hasAttribute(referenceId) && !getReference(referenceId);
}

bool SetupItemImpl::removeDanglingReferences()
{
    std::vector<kelm::RCPtr<SetupItemImpl>> records = referenceRecords();
    bool removed = false;
    // Goes from the last record to the first, so a removal does not shift the places of the
    // records still to be checked. Ids outside 1 to 64 are checked as well.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (!getReference(readU16(**it, VID_RID))) {
            (*it)->removeFromParent();
            removed = true;
        }
    }
    return removed;
}

// Makes references 1 to 64 lead where the other item's lead, and tells whether a difference was
// found. Targets are compared, not records: a reference that dangles in the other item counts as
// none, so ours is removed if it resolves and left alone if it dangles too. Reference 66 is not
// touched.
bool SetupItemImpl::copyReferencesFrom(SetupItem& other)
{
    if (!m_storage)
        return false;
    bool differed = false;
    for (std::uint16_t id = FirstOrdinaryReference; id <= LastOrdinaryReference; ++id) {
        kelm::RCPtr<SetupItem> theirs = other.getReference(id);
        if (getReference(id) != theirs) {
            setAttributeReference(id, theirs.get());
            differed = true;
        }
    }
    return differed;
}

// Resolves each record by its id and compares item identity, so a record whose key no longer finds
// the target is not returned.
kelm::RCPtr<SetupItemImpl> SetupItemImpl::findReferenceRecordTo(const SetupItem& target)
{
    for (kelm::RCPtr<SetupItemImpl>& record : referenceRecords()) {
        if (getReference(readU16(*record, VID_RID)).get() == &target)
            return record;
    }
    return nullptr;
}

bool SetupItemImpl::reference66Matches(SetupItem& target)
{
    kelm::RCPtr<SetupItemImpl> record = findAttribute(TypedKeyReference);
    if (!record || !target.isAttached() || readU16(*record, VID_REF) != target.typeId())
        return false;
    // The first key the record holds decides alone: with both a name and a UUID stored, a
    // differing name gives false without a look at the UUID. Neither case needs the reference
    // resolved.
    for (std::uint16_t key : {VID_NAME, VID_UUID_STR}) {
        if (record->hasValue(key))
            return record->isValueEqual(key, target);
    }
    // A record with some other key has to be resolved and compared by identity.
    return getReference(TypedKeyReference).get() == &target;
}

void SetupItemImpl::setReferenceByName(std::uint16_t referenceId, std::uint16_t typeId, const kelm::String& name)
{
    writeRecordByText(*this, referenceId, typeId, VID_NAME, name);
}

void SetupItemImpl::setBitmapReference(std::uint16_t referenceId, const kelm::String& fileName)
{
    writeRecordByText(*this, referenceId, TID_BITMAP, VID_FILE_NAME, fileName);
}

// Reads from the first TID_XREF child and does not create one; without that child the answer is
// null.
kelm::RCPtr<SetupItem> SetupItemImpl::childReference(std::uint16_t referenceId)
{
    kelm::RCPtr<SetupItemImpl> xref = implChildAt(TID_XREF, 0);
    return xref ? xref->getReference(referenceId) : nullptr;
}

// Stores the reference on the TID_XREF child, which is made first if the item has none.
bool SetupItemImpl::setXrefReference(std::uint16_t referenceId, std::uint16_t keyVid, SetupItem& target)
{
    kelm::RCPtr<SetupItemImpl> xref = firstOrNewChild(TID_XREF);
    return xref && xref->setReference(referenceId, keyVid, target);
}

bool SetupItemImpl::setXrefReference(std::uint16_t referenceId, SetupItem& target)
{
    return setXrefReference(referenceId, VID_NAME, target);
}

void SetupItemImpl::clearXrefReference(std::uint16_t referenceId)
{
    kelm::RCPtr<SetupItemImpl> xref = implChildAt(TID_XREF, 0);
    if (!xref)
        return;
    xref->removeReference(referenceId);
    // A TID_XREF child is dropped once it has no children of any type left; other records in it
    // keep it alive.
    if (xref->childTypeIds().empty())
        xref->removeFromParent();
}

// Takes the name from the resolved target, not from the key in the record, so a dangling reference
// gives an empty string even if its record holds a name.
kelm::String SetupItemImpl::referencedName(std::uint16_t referenceId)
{
    kelm::RCPtr<SetupItem> target = getReference(referenceId);
    return target ? target->getString(VID_NAME) : kelm::String();
}

bool SetupItemImpl::isUnreferenced()
{
    return collectDependents().empty();
}

// One record whose parent item is not in the list is enough for false; an item without referrers
// gives true.
bool SetupItemImpl::areReferrersWithin(const std::vector<kelm::RCPtr<SetupItem>>& items)
{
    for (const kelm::RCPtr<SetupItem>& record : collectDependents()) {
        const kelm::RCPtr<SetupItem> owner = record->parentItem();
        if (std::none_of(items.begin(), items.end(), [&owner](const auto& item) { return item == owner; }))
            return false;
    }
    return true;
}

// Deletes the records that lead here, while the items owning them stay. The records are collected
// before the first removal, and the result tells whether there were any.
bool SetupItemImpl::removeReferrers()
{
    if (!m_storage)
        return false;
    const std::vector<kelm::RCPtr<SetupItem>> records = collectDependents();
    for (const kelm::RCPtr<SetupItem>& record : records)
        record->removeFromParent();
    return !records.empty();
}

// True means the item is no longer in the tree, so one without a stored item counts as done; false
// means that something still refers to it and it was kept.
bool SetupItemImpl::removeIfUnreferenced()
{
    if (!m_storage)
        return true;
    if (!collectDependents().empty())
        return false;
    removeFromParent();
    return true;
}

void SetupItemImpl::setName(const kelm::String& name)
{
    // Collected first: once the name changed, the records no longer resolve to this item.
    const std::vector<kelm::RCPtr<SetupItem>> records = collectDependents();
    setString(VID_NAME, name);
    for (const kelm::RCPtr<SetupItem>& record : records) {
        // Records keyed by another value, such as VID_UUID_STR, do not depend on the name and must
        // not gain one here.
        if (record->hasValue(VID_NAME))
            record->setString(VID_NAME, name);
    }
}

// ---- free functions ----

void setOrRemoveReference(SetupItem& item, std::uint16_t referenceId, SetupItem* target)
{
    if (target)
        item.setReference(referenceId, VID_NAME, *target);
    else
        item.removeReference(referenceId);
}

void SetupItemReferenceBinder::bindReference(std::uint16_t number, SetupItem* target)
{
    if (!m_item)
        return;
    if (target) {
        setOrRemoveReference(*m_item, number, target);
        return;
    }
    // Reference 1 doubles reference 4 on the items that keep both; a cleared 4 must not leave
    // its copy behind.
    constexpr std::uint16_t PairedReference = 4;
    constexpr std::uint16_t PairedCopy = 1;
    // Must run before reference 4 is removed, since afterwards there is no target left to compare.
    // If 4 and 1 both lead to item A, both go; if 1 leads to B, it stays. The null test keeps two
    // unresolved references from counting as a pair.
    if (number == PairedReference) {
        const kelm::RCPtr<SetupItem> paired = m_item->getReference(PairedReference);
        if (paired && paired == m_item->getReference(PairedCopy))
            m_item->removeReference(PairedCopy);
    }
    m_item->removeReference(number);
}

void updateReference(SetupItem& record, SetupItem& target)
{
    std::vector<std::uint16_t> vids;
    record.valueIds(vids);
    const auto holds = [&vids](std::uint16_t vid) { return std::find(vids.begin(), vids.end(), vid) != vids.end(); };
    if (!holds(VID_RID) || !holds(VID_REF))
        throw kelm::InternalException(L"updateReference called on something that does not look like a reference.");
    // The key is the first listed value that is neither the id nor the type id; a record without
    // one is left unchanged. VID_REF is not updated here.
    const auto key = std::find_if(vids.begin(), vids.end(), [](std::uint16_t vid) { return vid != VID_RID && vid != VID_REF; });
    if (key == vids.end())
        return;
    std::vector<std::uint8_t> bytes;
    if (target.getBytes(*key, bytes) && !bytes.empty())
        record.setValue(*key, bytes.data(), bytes.size());
}

// Searches with its own list of pending items instead of recursion. Only records directly on an
// item are followed, not those under its TID_XREF child.
bool referencesReach(const SetupItem& target, SetupItem& item)
{
    if (&item == &target)
        return true;
    std::vector<kelm::RCPtr<SetupItem>> pending{&item};
    std::unordered_set<const SetupItem*> searched;
    while (!pending.empty()) {
        kelm::RCPtr<SetupItem> current = std::move(pending.back());
        pending.pop_back();
        // An item can be pending twice: if A refers to B and C, and C refers to B, then B is
        // queued from A and again from C before it is searched. The second copy is dropped here.
        if (!searched.insert(current.get()).second)
            continue;
        kelm::RCPtr<SetupGroup> records = current->childGroup(TID_REFERENCE, true);
        const std::int32_t count = records ? records->size() : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            kelm::RCPtr<SetupItem> record = records->itemAt(i);
            const std::uint16_t id = record ? readU16(*record, VID_RID) : 0;
            if (!isOrdinaryReference(id))
                continue;
            // A dangling reference gives null and simply ends that path.
            kelm::RCPtr<SetupItem> reached = current->getReference(id);
            if (reached.get() == &target)
                return true;
            if (reached && !searched.contains(reached.get()))
                pending.push_back(std::move(reached));
        }
    }
    return false;
}
