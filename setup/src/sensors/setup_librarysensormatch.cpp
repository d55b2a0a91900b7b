#include "sensors/setup_librarysensormatch.h"

#include "document/setup_node.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <algorithm>
#include <string>

namespace {

// The engine's value types of short and long texts.
constexpr int ShortTextType = 7;
constexpr int LongTextType = 8;

bool isTextVid(std::uint16_t vid)
{
    const int type = valueTypeOfVid(vid);
    return type == ShortTextType || type == LongTextType;
}

void removeAll(std::vector<std::uint16_t>& ids, std::uint16_t id)
{
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

void setIfAbsent(OB5_Item item, std::uint16_t vid, double value)
{
    if (!OB5_valueHandle(item, vid))
        OB5_setValue(item, vid, &value, sizeof value);
}

} // namespace

bool LibrarySensorMatcher::matches(SetupItem& sensor)
{
    return valuesEqualIgnoringUuid(sensor) && childrenEqualIgnoringNotes(sensor);
}

bool LibrarySensorMatcher::valuesEqual(SetupItem& setupItem, OB5_Item libraryItem)
{
    std::vector<std::uint16_t> setupIds;
    setupItem.valueIds(setupIds);
    return valueListsEqual(setupItem, std::move(setupIds), libraryItem, Obsidia5::getValueList(libraryItem));
}

bool LibrarySensorMatcher::valuesEqualIgnoringUuid(SetupItem& sensor)
{
    std::vector<std::uint16_t> setupIds;
    sensor.valueIds(setupIds);
    std::vector<std::uint16_t> libraryIds = Obsidia5::getValueList(m_libraryItem);
    removeAll(setupIds, VID_UUID_STR);
    removeAll(libraryIds, VID_UUID_STR);
    return valueListsEqual(sensor, std::move(setupIds), m_libraryItem, std::move(libraryIds));
}

bool LibrarySensorMatcher::valueListsEqual(SetupItem& setupItem, std::vector<std::uint16_t> setupIds,
                                           OB5_Item libraryItem, std::vector<std::uint16_t> libraryIds)
{
    if (setupIds != libraryIds)
        return false;
    return std::all_of(setupIds.begin(), setupIds.end(),
                       [&](std::uint16_t vid) { return valueEqual(setupItem, libraryItem, vid); });
}

bool LibrarySensorMatcher::valueEqual(SetupItem& setupItem, OB5_Item libraryItem, std::uint16_t vid)
{
    if (isTextVid(vid)) {
        std::string setupText;
        std::string libraryText;
        setupItem.getUtf8(vid, setupText);
        Obsidia5::getUtf8(libraryItem, vid, libraryText);
        return setupText == libraryText;
    }
    const std::uint32_t size = OB5_getValueSize(libraryItem, vid);
    if (setupItem.storedSize(vid) != size)
        return false;
    m_storageBuffer.resize(size);
    if (size > 0 && OB5_getValue(libraryItem, vid, m_storageBuffer.data(), size) != size)
        return false;
    if (!setupItem.getBytes(vid, m_setupBuffer))
        m_setupBuffer.clear();
    return m_setupBuffer == m_storageBuffer;
}

bool LibrarySensorMatcher::childrenEqual(SetupItem& setupItem, OB5_Item libraryItem)
{
    const std::vector<std::uint16_t> typeIds = setupItem.childTypeIds();
    if (typeIds != Obsidia5::getTypeList(libraryItem))
        return false;
    return childrenOfTypesEqual(typeIds, setupItem, libraryItem);
}

bool LibrarySensorMatcher::childrenEqualIgnoringNotes(SetupItem& sensor)
{
    std::vector<std::uint16_t> setupTypes = sensor.childTypeIds();
    std::vector<std::uint16_t> libraryTypes = Obsidia5::getTypeList(m_libraryItem);
    removeAll(setupTypes, TID_NOTES);
    removeAll(libraryTypes, TID_NOTES);
    if (setupTypes != libraryTypes)
        return false;
    return childrenOfTypesEqual(setupTypes, sensor, m_libraryItem);
}

bool LibrarySensorMatcher::childrenOfTypesEqual(const std::vector<std::uint16_t>& typeIds, SetupItem& setupItem,
                                                OB5_Item libraryItem)
{
    for (const std::uint16_t typeId : typeIds) {
        const std::int32_t count = OB5_getItemCount(libraryItem, typeId);
        if (count != setupItem.childCount(typeId))
            return false;
        for (std::int32_t index = 0; index < count; ++index) {
            const OB5_Item libraryChild = OB5_getItem(libraryItem, typeId, index);
            if (!libraryChild || OB5_isItemDetached(libraryChild))
                break;
            const kelm::RCPtr<SetupItem> setupChild = setupItem.childAt(typeId, index);
            if (!setupChild || !valuesEqual(*setupChild, libraryChild) || !childrenEqual(*setupChild, libraryChild))
                return false;
        }
    }
    return true;
}

void applyPredefinedSensorRange(const PredefinedSensorRange& range, OB5_Item sensor)
{
    if (!range.present || !sensor)
        return;
    setIfAbsent(sensor, VID_MIN, range.minimum);
    setIfAbsent(sensor, VID_MAX, range.maximum);
}
