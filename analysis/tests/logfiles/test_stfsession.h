// A fresh engine session for the log-file tests, with helpers that build items and values and
// read back what was stored.
#pragma once

#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stftest {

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

// The value when exactly sizeof(T) bytes are stored; fallback otherwise.
template <class T>
T storedNumber(OB5_Item item, std::uint16_t vid, T fallback = T{})
{
    T value{};
    if (OB5_getValueSize(item, vid) != sizeof(T) || OB5_getValue(item, vid, &value, sizeof(T)) != sizeof(T))
        return fallback;
    return value;
}

inline bool hasValue(OB5_Item item, std::uint16_t vid)
{
    return OB5_valueHandle(item, vid) != nullptr;
}

inline void setText(OB5_Item item, std::uint16_t vid, const std::string& utf8)
{
    ASSERT_EQ(OB5_setUtf8(item, vid, utf8.c_str()), OB5_OK);
}

inline void setRaw(OB5_Item item, std::uint16_t vid, const std::string& bytes)
{
    ASSERT_EQ(OB5_setValue(item, vid, bytes.data(), bytes.size()), OB5_OK);
}

} // namespace stftest

class StfSessionTest : public ::testing::Test
{
protected:
    OB5_Item root() const { return OB5_getRoot(m_session.handle()); }

    Obsidia5::Session m_session;
};
