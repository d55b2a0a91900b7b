// Small readers of the working copy shared by the export steps. Missing values read as the
// fallback; a value stored narrower than asked reads as missing.
#pragma once

#include "storage_ids.h"
#include "storage_children.h"
#include "storage_items.h"

#include <obsidia5/obsidia5.h>
#include <obsidia5/obsidia5_records.h>
#include <obsidia5/obsidia5_walks.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace Display::exportitems {

// The children of the TID in store order; none for a null or detached item. A child the
// engine hands out of a live item is live itself, so it is not asked again.
inline std::vector<OB5_Item> children(OB5_Item item, std::uint16_t tid)
{
    std::vector<OB5_Item> found;
    if (item != nullptr)
        Obsidia5::getChildren(item, tid, found);
    return found;
}

inline bool has(OB5_Item item, std::uint16_t vid)
{
    return OB5_getValueSize(item, vid) != 0;
}

inline std::uint8_t u8Or(OB5_Item item, std::uint16_t vid, std::uint8_t fallback)
{
    std::uint8_t value = 0;
    return Obsidia5::getValueExact(item, vid, &value, sizeof value) ? value : fallback;
}

inline std::uint16_t u16Or(OB5_Item item, std::uint16_t vid, std::uint16_t fallback)
{
    std::uint16_t value = 0;
    return Obsidia5::getValueExact(item, vid, &value, sizeof value) ? value : fallback;
}

inline std::uint32_t u32Or(OB5_Item item, std::uint16_t vid, std::uint32_t fallback)
{
    std::uint32_t value = 0;
    return Obsidia5::getValueExact(item, vid, &value, sizeof value) ? value : fallback;
}

inline double doubleOr(OB5_Item item, std::uint16_t vid, double fallback)
{
    double value = 0;
    return Obsidia5::getValueExact(item, vid, &value, sizeof value) ? value : fallback;
}

// A one-byte flag; missing counts as the fallback.
inline bool flag(OB5_Item item, std::uint16_t vid, bool fallback = false)
{
    return u8Or(item, vid, fallback ? 1 : 0) != 0;
}

inline bool enabled(OB5_Item item)
{
    return flag(item, VID_ENABLED, true);
}

// The roles of the item's reference records, in store order.
inline std::vector<std::uint16_t> referenceRoles(OB5_Item item)
{
    std::vector<std::uint16_t> roles;
    for (const OB5_Item record : children(item, TID_REFERENCE))
        roles.push_back(u16Or(record, VID_RID, 0));
    return roles;
}

// The target of the role; null when missing. What a reference names is an item of the
// session's tree, so it is live and need not be asked.
inline OB5_Item target(OB5_Item item, std::uint16_t role)
{
    return OB5_getReference(item, role);
}

// The live children of the TID whose value of the VID, read as T, passes `keep`, in store
// order; a child lacking the value (or holding it narrower than T) is left out. One engine call
// instead of a read per child.
template <class T, class Keep>
std::vector<OB5_Item> childrenWhere(OB5_Item item, std::uint16_t tid, std::uint16_t vid, Keep keep)
{
    struct Search
    {
        Keep& keep;
        std::vector<OB5_Item> found;
    } search{keep, {}};
    const auto take = [](void* context, OB5_Item child, std::uint16_t, const void* bytes, std::uint32_t size) {
        auto& s = *static_cast<Search*>(context);
        T value{};
        if (size < sizeof value)
            return;
        std::memcpy(&value, bytes, sizeof value);
        if (s.keep(value))
            s.found.push_back(child);
    };
    if (item == nullptr || OB5_visitChildValues(item, tid, vid, take, &search) == OB5_OK)
        return std::move(search.found);
    // The visit stopped part way: the children are read one by one.
    search.found.clear();
    for (const OB5_Item child : children(item, tid)) {
        T value{};
        if (Obsidia5::getValueExact(child, vid, &value, sizeof value) && keep(value))
            search.found.push_back(child);
    }
    return std::move(search.found);
}

// A reference record and its role.
struct RoleRecord
{
    OB5_Item record;
    std::uint16_t role;
};

// The item's reference records that hold a two-byte role, with it, in store order (others are
// left out): one engine call instead of a read per record.
inline void roleRecords(OB5_Item item, std::vector<RoleRecord>& out)
{
    out.clear();
    const auto take = [](void* context, OB5_Item record, std::uint16_t, const void* bytes, std::uint32_t size) {
        if (size < sizeof(std::uint16_t))
            return;
        std::uint16_t role = 0;
        std::memcpy(&role, bytes, sizeof role);
        static_cast<std::vector<RoleRecord>*>(context)->push_back({record, role});
    };
    if (item == nullptr || OB5_visitChildValues(item, TID_REFERENCE, VID_RID, take, &out) == OB5_OK)
        return;
    // The visit stopped part way: the records are read one by one.
    out.clear();
    for (const OB5_Item record : children(item, TID_REFERENCE)) {
        std::uint16_t role = 0;
        if (Obsidia5::getValueExact(record, VID_RID, &role, sizeof role))
            out.push_back({record, role});
    }
}

// The first reference record of the role in store order; null when there is none.
inline OB5_Item firstRecordOf(OB5_Item item, std::uint16_t role)
{
    struct Search
    {
        std::uint16_t role;
        OB5_Item found;
    } search{role, nullptr};
    const auto take = [](void* context, OB5_Item record, std::uint16_t, const void* bytes, std::uint32_t size) {
        auto& s = *static_cast<Search*>(context);
        std::uint16_t rid = 0;
        if (s.found != nullptr || size < sizeof rid)
            return;
        std::memcpy(&rid, bytes, sizeof rid);
        if (rid == s.role)
            s.found = record;
    };
    if (item == nullptr || OB5_visitChildValues(item, TID_REFERENCE, VID_RID, take, &search) == OB5_OK)
        return search.found;
    // The visit stopped part way: the records are read one by one.
    const std::int32_t count = OB5_getItemCount(item, TID_REFERENCE);
    for (std::int32_t i = 0; i < count; ++i) {
        const OB5_Item record = OB5_getItem(item, TID_REFERENCE, i);
        std::uint16_t rid = 0;
        if (record != nullptr && Obsidia5::getValueExact(record, VID_RID, &rid, sizeof rid) && rid == role)
            return record;
    }
    return nullptr;
}

// The target of the role when it is an item of the TID, else null. The role resolves
// through its first record, which names the target's TID: a role naming another TID is not
// looked up at all.
inline OB5_Item targetOfTid(OB5_Item item, std::uint16_t role, std::uint16_t tid)
{
    const OB5_Item record = firstRecordOf(item, role);
    if (record == nullptr || u16Or(record, VID_REF, 0) != tid)
        return nullptr;
    return OB5_resolveRecord(record);
}

inline std::vector<OB5_Item> pages(OB5_Item setupItem)
{
    return children(setupItem, TID_SCREEN_PAGES);
}

inline std::uint16_t pageNumber(OB5_Item page)
{
    return u16Or(page, VID_IDNUM, 0);
}

} // namespace Display::exportitems
