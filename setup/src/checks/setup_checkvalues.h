// Small readers the checks share: stored values with the default a missing (or mis-sized)
// value reads as, and the reference records of an item.
#pragma once

#include "document/setup_checkmodel.h"
#include "document/setup_node.h"

#include "storage_ids.h"

#include "core/kelm_rcobject.h"

#include <cstdint>
#include <vector>

namespace checkvalues {

template <class T>
T valueOr(SetupItem& item, std::uint16_t vid, T fallback)
{
    T value{};
    return item.getValue(vid, &value, sizeof value) ? value : fallback;
}

// The reference id of a record; 0 when it has none.
inline std::uint16_t recordId(SetupItem& record)
{
    return valueOr<std::uint16_t>(record, VID_RID, 0);
}

// The item's reference records in child order; none for no item.
inline std::vector<kelm::RCPtr<SetupItem>> records(SetupItem* item)
{
    std::vector<kelm::RCPtr<SetupItem>> found;
    const kelm::RCPtr<SetupGroup> group = item && item->isAttached() ? item->childGroup(TID_REFERENCE, false) : nullptr;
    const std::int32_t count = group ? group->size() : 0;
    found.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        if (kelm::RCPtr<SetupItem> record = group->itemAt(i))
            found.push_back(std::move(record));
    }
    return found;
}

// The type id that reference 65 records for the sensor, 0 without one.
inline std::uint16_t recordedSensorType(SetupItem& item)
{
    for (const kelm::RCPtr<SetupItem>& record : records(&item)) {
        if (recordId(*record) == 65)
            return valueOr<std::uint16_t>(*record, VID_REF, 0);
    }
    return 0;
}

inline bool hasRecord(SetupItem& item, std::uint16_t referenceId)
{
    for (const kelm::RCPtr<SetupItem>& record : records(&item)) {
        if (recordId(*record) == referenceId)
            return true;
    }
    return false;
}

// A message located at the item (none for a null item).
inline SetupLocation at(const kelm::RCPtr<SetupItem>& item)
{
    SetupLocation location;
    location.item = item;
    return location;
}

} // namespace checkvalues
