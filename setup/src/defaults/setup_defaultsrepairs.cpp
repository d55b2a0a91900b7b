// Repairs of what older versions stored: gauge names that follow their channels, the value
// order gauge items need, reserved channel names marked predefined, and items and references
// moved from retired names to current ones.
#include "defaults/setup_defaultsbuilder.h"

#include "catalogue/setup_predefinedchannels.h"
#include "defaults/setup_defaultsstorage.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using defaults::isAlive;

namespace {

// As the predefined groups compare: ASCII letters only, whatever the locale.
std::string asciiUpper(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

constexpr const char* EventNamePrefix = "Event: ";

// The values that may come before VID_GAUGE without a rewrite.
bool mayPrecedeGaugeKind(std::uint16_t vid)
{
    return vid == VID_NAME || vid == VID_REL_RATE;
}

// Deletes every value of the gauge and puts them back with VID_GAUGE first: the engine keeps
// values in the order they were first set, and a deleted value set again goes to the end.
void putGaugeKindFirst(OB5_Item gauge, const std::vector<std::uint16_t>& vids)
{
    std::vector<std::uint16_t> order{VID_GAUGE};
    std::copy_if(vids.begin(), vids.end(), std::back_inserter(order),
                 [](std::uint16_t vid) { return vid != VID_GAUGE; });

    const Obsidia5::Session scratch;
    const OB5_Item copy = Obsidia5::appendItem(OB5_getRoot(scratch.handle()), TID_GAUGE);
    OB5_copyValues(gauge, copy);
    for (const std::uint16_t vid : vids)
        OB5_deleteValue(gauge, vid);
    for (const std::uint16_t vid : order)
        OB5_copyValue(copy, gauge, vid);
}

// The reserved names of a display, asked for straight from stored bytes: a name is hashed
// in one pass with its ASCII letters folded, and only the names of its hash are compared,
// so that asking for every output of a large setup makes no string of each name.
class ReservedNames
{
public:
    explicit ReservedNames(const PredefinedChannels& channels)
    {
        std::size_t count = 0;
        for (const auto& group : channels.groups())
            count += group->names().size();
        std::size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        m_table.assign(capacity, 0);
        m_entries.reserve(count);
        for (const auto& group : channels.groups()) {
            for (const std::string& name : group->names()) {
                if (group->caseSensitive()) {
                    add(name, true);
                } else {
                    m_folded.push_back(asciiUpper(name));
                    add(m_folded.back(), false);
                }
            }
        }
    }
    ReservedNames(const ReservedNames&) = delete;
    ReservedNames& operator=(const ReservedNames&) = delete;

    // Whether a group of its case holds the name; one that ignores case as the predefined
    // groups ignore it, for ASCII letters only.
    bool contains(std::string_view name) const { return holds(name, foldedHash(name)); }

    // What stored bytes read as up to their first zero byte, when those are ASCII.
    enum class Stored { Reserved, Free, NotAscii };
    // Eight bytes a step: the zero byte, bytes above ASCII and the folding of the letters
    // are found for a word at once, and hashed as foldedHash hashes the name.
    Stored classify(std::string_view stored) const
    {
        constexpr std::uint64_t Low = 0x0101010101010101u;
        constexpr std::uint64_t High = 0x8080808080808080u;
        std::uint64_t hash = HashSeed;
        std::size_t length = 0;
        for (std::size_t at = 0; at < stored.size(); at += 8) {
            const std::size_t left = std::min<std::size_t>(stored.size() - at, 8);
            std::uint64_t word = 0;
            if (left == 8)
                std::memcpy(&word, stored.data() + at, 8);
            else
                for (std::size_t i = 0; i < left; ++i)
                    word |= std::uint64_t{static_cast<unsigned char>(stored[at + i])} << (8 * i);
            const std::uint64_t held = left == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * left)) - 1;
            // The lowest marked byte is the first zero one (higher marks may be false).
            const std::uint64_t zeros = (word - Low) & ~word & High & held;
            std::size_t taken = left;
            if (zeros != 0) {
                taken = static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
                word &= taken == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * taken);
            }
            if ((word & High) != 0)
                return Stored::NotAscii;
            if (taken > 0)
                hash = mix(hash, upperAscii(word));
            length += taken;
            if (zeros != 0)
                break;
        }
        return holds(stored.substr(0, length), mix(hash, length)) ? Stored::Reserved : Stored::Free;
    }

private:
    struct Entry
    {
        // An upper-case name for a group that ignores case.
        std::string_view name;
        std::uint64_t hash;
        bool caseSensitive;
    };

    static constexpr std::uint64_t HashSeed = 0x9E3779B97F4A7C15u;
    static char folded(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
    static std::uint64_t mix(std::uint64_t hash, std::uint64_t word)
    {
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
        return hash ^ (hash >> 31);
    }
    // Eight ASCII bytes with their lower-case letters upper-case: a byte gets its top bit
    // from adding 0x1F when it is 'a' or above, and from adding 0x05 when it is above 'z'.
    static std::uint64_t upperAscii(std::uint64_t word)
    {
        constexpr std::uint64_t High = 0x8080808080808080u;
        const std::uint64_t fromA = word + 0x1F1F1F1F1F1F1F1Fu;
        const std::uint64_t pastZ = word + 0x0505050505050505u;
        return word - ((fromA & ~pastZ & High) >> 2);
    }
    // The name's bytes, letters folded, in words of eight from the first byte up (the last
    // one filled with zero bytes), then its length.
    static std::uint64_t foldedHash(std::string_view name)
    {
        std::uint64_t hash = HashSeed;
        for (std::size_t at = 0; at < name.size(); at += 8) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < 8 && at + i < name.size(); ++i)
                word |= std::uint64_t{static_cast<unsigned char>(folded(name[at + i]))} << (8 * i);
            hash = mix(hash, word);
        }
        return mix(hash, name.size());
    }
    static bool equalsFolded(std::string_view upper, std::string_view name)
    {
        return upper.size() == name.size()
               && std::equal(upper.begin(), upper.end(), name.begin(), [](char a, char b) { return a == folded(b); });
    }
    bool holds(std::string_view name, std::uint64_t hash) const
    {
        const std::size_t mask = m_table.size() - 1;
        for (std::size_t at = hash & mask; m_table[at] != 0; at = (at + 1) & mask) {
            const Entry& entry = m_entries[m_table[at] - 1];
            if (entry.hash == hash && (entry.caseSensitive ? entry.name == name : equalsFolded(entry.name, name)))
                return true;
        }
        return false;
    }
    void add(std::string_view name, bool caseSensitive)
    {
        const std::uint64_t hash = foldedHash(name);
        m_entries.push_back({name, hash, caseSensitive});
        const std::size_t mask = m_table.size() - 1;
        std::size_t at = hash & mask;
        while (m_table[at] != 0)
            at = (at + 1) & mask;
        m_table[at] = static_cast<std::uint32_t>(m_entries.size());
    }

    std::vector<Entry> m_entries;
    // Entry numbers + 1 by hash, open addressing, at most half full; 0 for a free place.
    std::vector<std::uint32_t> m_table;
    // The upper-case names the entries view; a deque, so that they stay where they are.
    std::deque<std::string> m_folded;
};

// Marks the outputs whose names, read as Obsidia5::getUtf8 reads them, are reserved: their
// stored bytes up to the first zero byte when they are ASCII, the engine's reading otherwise.
// False, with nothing marked, when the engine could not hand the names over.
bool markReservedOutputs(OB5_Item setup, const ReservedNames& reserved)
{
    struct Names
    {
        const ReservedNames& reserved;
        // Each output to mark, or to read again after the walk when its name is not ASCII.
        std::vector<std::pair<OB5_Item, bool>> found;
    } names{reserved, {}};
    const auto take = [](void* context, OB5_Item output, std::uint16_t, const void* bytes, std::uint32_t size) {
        Names& into = *static_cast<Names*>(context);
        switch (into.reserved.classify(std::string_view(static_cast<const char*>(bytes), size))) {
        case ReservedNames::Stored::NotAscii:
            into.found.emplace_back(output, true);
            break;
        case ReservedNames::Stored::Reserved:
            into.found.emplace_back(output, false);
            break;
        case ReservedNames::Stored::Free:
            break;
        }
    };
    if (OB5_visitChildValues(setup, TID_OUTPUT, VID_NAME, take, &names) != OB5_OK)
        return false;
    // Read and written after the walk, which must not change the tree; in the outputs' order.
    for (const auto& [output, readAgain] : names.found) {
        if (!readAgain || reserved.contains(Obsidia5::getUtf8(output, VID_NAME)))
            defaults::markPredefined(output);
    }
    return true;
}

} // namespace

void SetupDefaultsBuilder::repairGaugeNames()
{
    Obsidia5::ItemIterator gauges(pageZero(), TID_GAUGE);
    while (const OB5_Item gauge = gauges.next()) {
        const std::uint16_t kind = Obsidia5::getU16Or(gauge, VID_GAUGE, 0);
        if (kind == ChannelGaugeKind) {
            OB5_Item reference = defaults::findReferenceRecord(gauge, ChannelReference);
            if (!reference)
                reference = defaults::findReferenceRecord(gauge, SourceReference);
            if (reference && !OB5_isValueEquivalent(VID_NAME, reference, gauge))
                OB5_copyValue(reference, gauge, VID_NAME);
        } else if (kind == EventGaugeKind) {
            const OB5_Item reference = defaults::findReferenceRecord(gauge, SourceReference);
            if (!reference || OB5_isValueEquivalent(VID_NAME, reference, gauge))
                continue;
            const std::string name = EventNamePrefix + Obsidia5::getUtf8(reference, VID_NAME);
            if (Obsidia5::getUtf8(gauge, VID_NAME) != name)
                defaults::setName(gauge, name);
        }
    }
}

void SetupDefaultsBuilder::repairGaugeValueOrder()
{
    Obsidia5::ItemIterator pages(setupItem(), TID_SCREEN_PAGES);
    while (const OB5_Item page = pages.next()) {
        Obsidia5::ItemIterator gauges(page, TID_GAUGE);
        while (const OB5_Item gauge = gauges.next()) {
            const std::vector<std::uint16_t> vids = Obsidia5::getValueList(gauge);
            const auto first = std::find_if_not(vids.begin(), vids.end(), mayPrecedeGaugeKind);
            const bool kindPresent = std::find(vids.begin(), vids.end(), VID_GAUGE) != vids.end();
            if (first != vids.end() && *first != VID_GAUGE && kindPresent)
                putGaugeKindFirst(gauge, vids);
        }
    }
}

void SetupDefaultsBuilder::markPredefinedChannels()
{
    if (!m_display.predefinedChannels)
        return;
    // One hashed look-up per output instead of a search in every group: the names of all
    // groups are gathered for this pass, so they cannot fall behind a group that changed.
    const ReservedNames reserved(*m_display.predefinedChannels);
    const OB5_Item setup = setupItem();
    // The names of every output in one engine call. The walk passes over outputs without a
    // name, which read as the empty name, and knows no child count, which the iterator holds
    // to 16 bits: when either could matter, each output is read on its own.
    const bool emptyReserved = reserved.contains({});
    if (emptyReserved || OB5_getItemCount(setup, TID_OUTPUT) > 0xFFFF || !markReservedOutputs(setup, reserved)) {
        Obsidia5::ItemIterator outputs(setup, TID_OUTPUT);
        while (const OB5_Item output = outputs.next()) {
            if (reserved.contains(Obsidia5::getUtf8(output, VID_NAME)))
                defaults::markPredefined(output);
        }
    }
}

void SetupDefaultsBuilder::renameReferences(OB5_Item start, std::uint16_t typeId, const std::string& oldName,
                                            const std::string& newName)
{
    // Almost every store holds no record of the old name: one search inside the engine tells,
    // and only a store that does pays for the walk. The search matches every record whose
    // name reads as the old one, a superset of what the walk renames; an empty name also
    // stands for an absent one, which the search cannot find.
    if (!oldName.empty() && !OB5_findUtf8(start, TID_REFERENCE, VID_NAME, oldName.c_str()))
        return;
    // A work list: a store read from a file may nest arbitrarily deep.
    std::vector<OB5_Item> pending{start};
    while (!pending.empty()) {
        const OB5_Item item = pending.back();
        pending.pop_back();
        for (const std::uint16_t childType : Obsidia5::getTypeList(item)) {
            const std::int32_t count = OB5_getItemCount(item, childType);
            for (std::int32_t index = 0; index < count; ++index) {
                const OB5_Item child = OB5_getItem(item, childType, index);
                if (childType != TID_REFERENCE) {
                    pending.push_back(child);
                    continue;
                }
                // A record without its target type never names anything.
                std::uint16_t target = 0;
                if (Obsidia5::getValueExact(child, VID_REF, &target, sizeof(target)) && target == typeId &&
                    defaults::nameOf(child) == oldName)
                    defaults::setName(child, newName);
            }
        }
    }
}

void SetupDefaultsBuilder::renameItem(OB5_Item parent, std::uint16_t typeId, const std::string& oldName,
                                      const std::string& newName)
{
    if (const OB5_Item item = defaults::findNamedChild(parent, typeId, oldName))
        defaults::setName(item, newName);
    renameReferences(OB5_getRoot(m_session.handle()), typeId, oldName, newName);
}

OB5_Item SetupDefaultsBuilder::migrateName(OB5_Item parent, std::uint16_t typeId, const std::string& newName,
                                           const std::string& oldName)
{
    const OB5_Item current = defaults::findNamedChild(parent, typeId, newName);
    const OB5_Item retired = defaults::findNamedChild(parent, typeId, oldName);
    if (current && retired) {
        OB5_deleteItem(retired);
        renameReferences(OB5_getRoot(m_session.handle()), typeId, oldName, newName);
        return current;
    }
    if (retired) {
        renameItem(parent, typeId, oldName, newName);
        return retired;
    }
    const Ensured ensured = ensurePredefinedItemAnyDisplay(parent, typeId, newName);
    return current ? current : ensured.item;
}
