// The mapping of a bit-string channel: each entry names a bit pattern, and the first entry
// (by priority) whose pattern matches a raw value gives the text shown. Kept on the channel's
// storage item and in the "bitstrings" element of the channel's sensor properties.
#pragma once

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelm {
class Archive;
class ArchiveXmlDoc;
}

struct BitStringItem
{
    std::uint16_t priority = 0;
    std::uint64_t mask = 0;   // the entry's bit pattern
    kelm::String text;

    // Attributes "priority", "mask" and "string".
    void serialize(kelm::Archive& archive);

    friend bool operator==(const BitStringItem&, const BitStringItem&) = default;
};

class BitStringMapping
{
public:
    // The storage form counts entries in 16 bits.
    static constexpr std::size_t MaxStoredItems = 65535;

    std::vector<BitStringItem> items;         // in the order the user arranged them
    std::vector<BitStringItem> sortedItems;   // items by ascending priority, after sortItems
    bool matchOnValue = false;   // true: the value must equal an entry's mask
    std::uint64_t mask = 0;      // when not 0, the value is ANDed with it before matching

    void addItem(const BitStringItem& item) { items.push_back(item); }
    void resize(std::size_t count) { items.resize(count); }

    // Rebuilds sortedItems; entries of equal priority keep their order in items.
    void sortItems();
    // sortItems, then whether no entry's mask exceeds the mask of the entry before it.
    bool isOrderedByMask();

    // The text of the first entry of sortedItems that matches the value; none when no entry
    // matches or sortedItems is empty.
    std::optional<kelm::String> find(std::uint64_t value) const;
    // The matching rule without the mapping's mask: with matchOnValue the value equals the
    // entry's mask, otherwise every bit of the entry's mask is set in the value (so a mask of
    // 0 matches every value).
    bool matches(std::uint64_t value, const BitStringItem& item) const;

    // Attributes "match_on_value" and "mask", then the element "items" with the entries;
    // loading sorts afterwards.
    void serialize(kelm::ArchiveXmlDoc& archive);
};

// The storage form on the channel's storage item: 1139 the match-on-value byte; the mask as
// 1048 (low 16 bits), 10016 (low 32 bits) and 13500 (all 64), all three deleted when it is 0;
// one child of type 110 per entry in list order, with 1054 the priority, the entry's mask in
// 1048, 10016 and 13500, and 1007 the text as UTF-16.
//
// More than MaxStoredItems entries throw boost::numeric::positive_overflow ("bad numeric
// conversion: positive overflow") before anything stored changes. Otherwise false when the
// engine refused a write (a null or detached item), true when everything was written.
bool writeBitStringMapping(const BitStringMapping& mapping, OB5_Item item);

// Replaces the flag, the mask and the entries by those stored on the item, then sorts. The
// widest mask value present wins (13500, then 10016, then 1048); an entry's mask is the
// widest one present and not 0. Missing values read as 0 or empty. True when the item holds
// at least one entry.
bool readBitStringMapping(BitStringMapping& mapping, OB5_Item item);
