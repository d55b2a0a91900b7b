// A setup's store copied into a session of its own, to hold what a step left and compare it
// with what another way to the same end leaves.
#pragma once

#include "model/setup_setupmodel.h"

#include "storage_items.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace setuptest {

enum class StoreUuids { Kept, Dropped };

// With Dropped, the copy goes without the UUIDs that every import makes afresh for its items.
inline std::unique_ptr<Obsidia5::LegacySession> storeOf(SetupModel& setup, StoreUuids uuids = StoreUuids::Kept)
{
    auto copy = std::make_unique<Obsidia5::LegacySession>();
    const OB5_Item top = OB5_copyItem(setup.setupItem()->storageItem(), OB5_getRoot(copy->handle()));
    EXPECT_NE(top, nullptr);
    if (top == nullptr || uuids == StoreUuids::Kept)
        return copy;
    std::vector<OB5_Item> pending{top};
    std::vector<std::uint16_t> typeIds;
    while (!pending.empty()) {
        const OB5_Item item = pending.back();
        pending.pop_back();
        OB5_deleteValue(item, VID_UUID_STR);
        typeIds.resize(static_cast<std::size_t>(OB5_getTypeList(item, nullptr, 0)));
        OB5_getTypeList(item, typeIds.data(), static_cast<std::int32_t>(typeIds.size()));
        for (const std::uint16_t typeId : typeIds)
            for (std::int32_t index = 0; index < OB5_getItemCount(item, typeId); ++index)
                pending.push_back(OB5_getItem(item, typeId, index));
    }
    return copy;
}

// Deep equality both ways: either side may hold what the other lacks.
inline bool sameStores(const Obsidia5::LegacySession& a, const Obsidia5::LegacySession& b)
{
    const OB5_Item left = OB5_getRoot(a.handle());
    const OB5_Item right = OB5_getRoot(b.handle());
    return Obsidia5::itemsEqualDeep(left, right) && Obsidia5::itemsEqualDeep(right, left);
}

} // namespace setuptest
