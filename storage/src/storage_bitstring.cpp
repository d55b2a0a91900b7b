#include "storage_bitstring.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "xml/kelm_archivexmldoc.h"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <string>

namespace {

template <class T>
bool writeNumber(OB5_Item item, std::uint16_t vid, T number)
{
    return OB5_setValue(item, vid, &number, sizeof(number)) == OB5_OK;
}

// A mask in its three stored widths, so readers of older setups find the width they know.
bool writeMask(OB5_Item item, std::uint64_t mask)
{
    const bool narrow = writeNumber(item, VID_BITMASK, static_cast<std::uint16_t>(mask));
    const bool wide = writeNumber(item, VID_LONG_BITMASK, static_cast<std::uint32_t>(mask));
    const bool full = writeNumber(item, VID_BITMASK_64, mask);
    return narrow && wide && full;
}

template <class T>
std::optional<T> readNumber(OB5_Item item, std::uint16_t vid)
{
    T number{};
    if (!Obsidia5::getValueExact(item, vid, &number, sizeof(number)))
        return std::nullopt;
    return number;
}

// The mapping's mask: the widest width present, even when it holds 0.
std::uint64_t readMappingMask(OB5_Item item)
{
    if (const auto full = readNumber<std::uint64_t>(item, VID_BITMASK_64))
        return *full;
    if (const auto wide = readNumber<std::uint32_t>(item, VID_LONG_BITMASK))
        return *wide;
    return readNumber<std::uint16_t>(item, VID_BITMASK).value_or(0);
}

// An entry's mask: the widest width present and not 0.
std::uint64_t readEntryMask(OB5_Item item)
{
    if (const auto full = readNumber<std::uint64_t>(item, VID_BITMASK_64); full && *full != 0)
        return *full;
    if (const auto wide = readNumber<std::uint32_t>(item, VID_LONG_BITMASK); wide && *wide != 0)
        return *wide;
    return readNumber<std::uint16_t>(item, VID_BITMASK).value_or(0);
}

} // namespace

void BitStringItem::serialize(kelm::Archive& archive)
{
    archive.serializeAttribute(L"priority", priority);
    archive.serializeAttribute(L"mask", mask);
    archive.serializeAttribute(L"string", text);
}

void BitStringMapping::sortItems()
{
    sortedItems = items;
    std::stable_sort(sortedItems.begin(), sortedItems.end(),
                     [](const BitStringItem& left, const BitStringItem& right) { return left.priority < right.priority; });
}

bool BitStringMapping::isOrderedByMask()
{
    sortItems();
    return std::adjacent_find(sortedItems.begin(), sortedItems.end(),
                              [](const BitStringItem& before, const BitStringItem& after) {
                                  return after.mask > before.mask;
                              }) == sortedItems.end();
}

bool BitStringMapping::matches(std::uint64_t value, const BitStringItem& item) const
{
    if (matchOnValue)
        return value == item.mask;
    return (value & item.mask) == item.mask;
}

std::optional<kelm::String> BitStringMapping::find(std::uint64_t value) const
{
    const std::uint64_t masked = mask != 0 ? value & mask : value;
    for (const BitStringItem& item : sortedItems) {
        if (matches(masked, item))
            return item.text;
    }
    return std::nullopt;
}

void BitStringMapping::serialize(kelm::ArchiveXmlDoc& archive)
{
    archive.serializeAttribute(L"match_on_value", matchOnValue);
    archive.serializeAttribute(L"mask", mask);
    {
        kelm::ArchiveElementScope scope(archive, true);
        if (archive.beginElement(L"items"))
            archive.serializeSequence(items);
    }
    if (archive.isLoading())
        sortItems();
}

bool writeBitStringMapping(const BitStringMapping& mapping, OB5_Item item)
{
    // Before anything is written, so that a refused mapping leaves the stored one whole.
    const auto count = boost::numeric_cast<std::uint16_t>(mapping.items.size());

    bool written = writeNumber(item, VID_KEY_ID, static_cast<std::uint8_t>(mapping.matchOnValue ? 1 : 0));
    if (mapping.mask != 0) {
        written = writeMask(item, mapping.mask) && written;
    } else {
        for (const std::uint16_t vid : {VID_BITMASK, VID_LONG_BITMASK, VID_BITMASK_64})
            written = OB5_deleteValue(item, vid) == OB5_OK && written;
    }
    written = OB5_deleteItems(item, TID_GROUP) == OB5_OK && written;
    if (count == 0)
        return written;
    if (OB5_appendItems(item, TID_GROUP, count) != OB5_OK)
        return false;
    for (std::uint16_t index = 0; index < count; ++index) {
        const BitStringItem& entry = mapping.items[index];
        OB5_Item child = OB5_getItem(item, TID_GROUP, index);
        written = writeNumber(child, VID_PRIORITY, entry.priority) && written;
        written = writeMask(child, entry.mask) && written;
        written = OB5_setUtf16(child, VID_VARSTR, entry.text.ToStdWstring().c_str()) == OB5_OK && written;
    }
    return written;
}

bool readBitStringMapping(BitStringMapping& mapping, OB5_Item item)
{
    mapping.matchOnValue = readNumber<std::uint8_t>(item, VID_KEY_ID).value_or(0) != 0;
    mapping.mask = readMappingMask(item);
    // Stored entry counts are 16-bit.
    const auto count = static_cast<std::uint16_t>(std::max(OB5_getItemCount(item, TID_GROUP), 0));
    mapping.items.assign(count, BitStringItem{});
    std::wstring text;
    for (std::uint16_t index = 0; index < count; ++index) {
        BitStringItem& entry = mapping.items[index];
        OB5_Item child = OB5_getItem(item, TID_GROUP, index);
        entry.priority = readNumber<std::uint16_t>(child, VID_PRIORITY).value_or(0);
        entry.mask = readEntryMask(child);
        Obsidia5::getUtf16(child, VID_VARSTR, text);
        entry.text = kelm::String(text);
    }
    mapping.sortItems();
    return count != 0;
}
