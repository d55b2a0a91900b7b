#include "storage_uuid.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "text/kelm_hex.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Obsidia5 {

namespace {

// The compact form with its NUL; anything longer is the hyphenated text.
constexpr std::size_t CompactStoredSize = kelm::Uuid::PackedLength + 1;

// Calls visit for every item below parent in pre-order (an item before its children, the
// groups of children in type list order, each in index order), as a recursion would. A work
// list instead: a store read from a file may nest arbitrarily deep.
template <class Visit>
void forEachItemBelow(OB5_Item parent, Visit visit)
{
    struct Pending
    {
        OB5_Item item;
        std::uint16_t typeId;
    };
    std::vector<Pending> pending{{parent, 0}};
    std::vector<Pending> children;
    std::vector<std::uint16_t> typeIds;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.item != parent)
            visit(next.item, next.typeId);
        children.clear();
        getTypeList(next.item, typeIds);
        for (const std::uint16_t typeId : typeIds) {
            ItemIterator it(next.item, typeId);
            while (OB5_Item child = it.next())
                children.push_back({child, typeId});
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

} // namespace

bool readUuid(OB5_Item item, kelm::Uuid& out)
{
    const std::uint32_t size = OB5_getValueSize(item, VID_UUID_STR);
    if (size == 0)
        return false;
    if (size > CompactStoredSize) {
        std::string text;
        return getRawString(item, VID_UUID_STR, text) && kelm::Uuid::parse(out, text.c_str());
    }
    std::array<char, CompactStoredSize> buffer{};
    OB5_getValue(item, VID_UUID_STR, buffer.data(), buffer.size());
    buffer.back() = '\0';
    // The decoder reads any non-digit (and the zeros of a short value) as 0: only a complete
    // set of digits is a UUID.
    const auto digitsEnd = buffer.begin() + kelm::Uuid::PackedLength;
    if (!std::all_of(buffer.begin(), digitsEnd, [](char ch) { return kelm::IsHexDigit(ch); }))
        return false;
    kelm::HexToBytes16(out.data(), buffer.data());
    return true;
}

std::string newUuidText()
{
    return kelm::Uuid(kelm::Uuid::Create).toPacked();
}

void UuidRemap::remapItem(OB5_Item item)
{
    if (!getUtf8(item, VID_UUID_STR, m_scratch))
        return;
    std::string& replacement = m_map[m_scratch];
    if (replacement.empty())
        replacement = newUuidText();
    OB5_setUtf8(item, VID_UUID_STR, replacement.c_str());
}

void UuidRemap::remapCopiedTree(OB5_Item parent)
{
    forEachItemBelow(parent, [this](OB5_Item item, std::uint16_t typeId) {
        if (typeId != TID_REFERENCE && OB5_valueHandle(item, VID_UUID_STR))
            remapItem(item);
    });
    forEachItemBelow(parent, [this](OB5_Item item, std::uint16_t typeId) {
        if (typeId == TID_REFERENCE && getUtf8(item, VID_UUID_STR, m_scratch) && m_map.count(m_scratch))
            remapItem(item);
    });
}

} // namespace Obsidia5
