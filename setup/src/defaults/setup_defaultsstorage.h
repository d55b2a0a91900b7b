// The small storage reads and writes every step of the default content builder uses.
#pragma once

#include "storage_ids.h"
#include "storage_items.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <string>

namespace defaults {

// Non-null and not deleted.
inline bool isAlive(OB5_Item item)
{
    return item != nullptr && OB5_isItemDetached(item) == 0;
}

// VID_NAME as its stored bytes, up to the first zero byte: names compare byte for byte.
inline std::string nameOf(OB5_Item item)
{
    std::string name;
    Obsidia5::getRawString(item, VID_NAME, name);
    return name;
}

inline void setName(OB5_Item item, const std::string& name)
{
    OB5_setUtf8(item, VID_NAME, name.c_str());
}

inline void setU16(OB5_Item item, std::uint16_t vid, std::uint16_t value)
{
    OB5_setValue(item, vid, &value, sizeof(value));
}

inline void setDouble(OB5_Item item, std::uint16_t vid, double value)
{
    OB5_setValue(item, vid, &value, sizeof(value));
}

inline bool isPredefined(OB5_Item item)
{
    std::uint8_t flag = 0;
    return Obsidia5::getValueExact(item, VID_PREDEFINED, &flag, 1) && flag == 1;
}

inline void markPredefined(OB5_Item item)
{
    const std::uint8_t flag = 1;
    OB5_setValue(item, VID_PREDEFINED, &flag, 1);
}

// The child of the type id whose VID_NAME is the text; null when there is none.
inline OB5_Item findNamedChild(OB5_Item parent, std::uint16_t typeId, const std::string& name)
{
    const OB5_Item found = OB5_findShallowUtf8(parent, typeId, VID_NAME, name.c_str());
    return isAlive(found) ? found : nullptr;
}

// The first reference record of the item with that reference id; null when there is none.
inline OB5_Item findReferenceRecord(OB5_Item item, std::uint16_t referenceId)
{
    const OB5_Item found = OB5_findShallow(item, TID_REFERENCE, VID_RID, &referenceId);
    return isAlive(found) ? found : nullptr;
}

} // namespace defaults
