// A fresh engine session with helpers to build items and values for the storage tests.
#pragma once

#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace storetest {

// A new last child of the type id under parent.
inline OB5_Item addChild(OB5_Item parent, std::uint16_t typeId)
{
    EXPECT_EQ(OB5_appendItems(parent, typeId, 1), OB5_OK);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

template <class T>
void setNumber(OB5_Item item, std::uint16_t vid, T number)
{
    ASSERT_EQ(OB5_setValue(item, vid, &number, sizeof(number)), OB5_OK);
}

inline void setBytes(OB5_Item item, std::uint16_t vid, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_EQ(OB5_setValue(item, vid, bytes.data(), bytes.size()), OB5_OK);
}

inline std::vector<std::uint8_t> storedBytes(OB5_Item item, std::uint16_t vid)
{
    std::vector<std::uint8_t> bytes(OB5_getValueSize(item, vid));
    OB5_getValue(item, vid, bytes.data(), bytes.size());
    return bytes;
}

// An item whose handle outlived its deletion.
inline OB5_Item detachedItem(OB5_Item parent, std::uint16_t typeId = 109)
{
    OB5_Item item = addChild(parent, typeId);
    EXPECT_EQ(OB5_deleteItem(item), OB5_OK);
    EXPECT_TRUE(OB5_isItemDetached(item));
    return item;
}

} // namespace storetest

class StoreTest : public ::testing::Test
{
protected:
    OB5_Item root() const { return OB5_getRoot(m_session.handle()); }

    Obsidia5::Session m_session;
};
