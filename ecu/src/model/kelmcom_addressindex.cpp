/*
 * Finds objects by address range and keeps a set of plain ranges, both on 64-bit keys. The index
 * feeds each object's range into a Boost interval map, which cuts overlapping ranges into segments
 * that carry sets of objects; a query gathers the sets of the segments it meets. The range set is
 * a vector sorted by key, merged after each insert so that its entries neither overlap nor touch.
 * The overlap test and the removal both build on that state.
 */
#include "model/kelmcom_addressindex.h"

#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_kyn.h"

#include <algorithm>

namespace kelmcom {

namespace {

using Interval = boost::icl::discrete_interval<std::uint64_t>;

// Extension 1 with address 0x10 gives 0x0001000000000010. The 16 unused bits between the two parts
// keep a range that runs past 2^32 from reaching the next extension.
std::uint64_t keyOf(std::uint32_t address, std::uint16_t extension)
{
    return (std::uint64_t{extension} << 48) | address;
}

// Fits 64 bits: the largest key plus the largest size stays below 2^64.
Interval intervalOf(const DataRef& reference)
{
    const std::uint64_t key = reference.linearPosition();
    return Interval::right_open(key, key + reference.size);
}

} // namespace

// Keeping the pointers sorted and single makes equal sets compare equal element by element.
AddressIndex::ObjectSet& AddressIndex::ObjectSet::operator+=(const ObjectSet& other)
{
    for (EcuObject* object : other.m_objects) {
        const auto at = std::lower_bound(m_objects.begin(), m_objects.end(), object);
        if (at == m_objects.end() || *at != object)
            m_objects.insert(at, object);
    }
    return *this;
}

void AddressIndex::add(const DataRef& reference, EcuObject* object)
{
    if (!object || reference.size == 0 || !reference.hasAddress())
        return;
    // With A on [0, 8) and B on [4, 12) the map holds [0, 4) with A, [4, 8) with A and B, and [8,
    // 12) with B.
    m_map += std::make_pair(intervalOf(reference), ObjectSet(object));
}

void AddressIndex::addObject(EcuObject* object)
{
    if (object)
        add(object->dataRef(nullptr), object);
}

// Adds to what the index already holds. The index stores plain pointers and owns no object, so
// entries of deleted or moved objects stay until clear.
void AddressIndex::build(const Kyn& document)
{
    const KynItemList* lists[] = {
        &document.options,     &document.parameters,   &document.tables,          &document.maps,
        &document.regions,     &document.userScalars,  &document.ecuStrings,      &document.logMaps,
        &document.enumerations, &document.parameterTables, &document.profiles,    &document.categories,
    };
    for (const KynItemList* list : lists)
        for (const auto& item : *list)
            if (EcuObject* object = item->asEcuObject())
                addObject(object);
}

void AddressIndex::query(const DataRef& reference, Objects& result) const
{
    if (reference.size == 0 || !reference.hasAddress())
        return;
    const auto [first, last] = m_map.equal_range(intervalOf(reference));
    for (auto segment = first; segment != last; ++segment)
        for (EcuObject* object : segment->second) {
            // An object that spans several segments turns up once per segment, and this search
            // keeps it single. It needs result to be sorted on entry.
            const auto at = std::lower_bound(result.begin(), result.end(), object);
            if (at == result.end() || *at != object)
                result.insert(at, object);
        }
}

void AddressRangeSet::insert(std::uint32_t address, std::uint32_t size, std::uint16_t extension)
{
    // An empty range covers nothing; as an entry it would overlap what lies at its address.
    if (size == 0)
        return;
    const Entry entry{address, size, extension};
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), entry.key(),
                                     [](const Entry& e, std::uint64_t key) { return e.key() < key; });
    m_entries.insert(at, entry);
    coalesce();
}

void AddressRangeSet::coalesce()
{
    if (m_entries.empty())
        return;
    std::size_t current = 0;
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
        Entry& keep = m_entries[current];
        const Entry& next = m_entries[i];
        // Strictly greater, so touching entries join: [0x100, 0x110) and [0x110, 0x120) become one
        // entry of size 0x20.
        if (next.key() > keep.endKey()) {
            m_entries[++current] = next;
            continue;
        }
        const std::uint64_t end = std::max(keep.endKey(), next.endKey());
        // One extension's addresses end at 2^32; a size past that is cut to what one entry holds.
        keep.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - keep.key(), 0xFFFFFFFFu));
    }
    m_entries.resize(current + 1);
}

bool AddressRangeSet::overlaps(std::uint32_t address, std::uint32_t size, std::uint16_t extension) const
{
    if (size == 0)
        return false;
    const std::uint64_t key = keyOf(address, extension);
    const std::uint64_t end = key + size;
    // As entries are sorted and disjoint, two candidates suffice: the first one starting at or
    // after key, and its predecessor. With [0x100, 0x110) stored, a query at 0x108 hits through
    // the predecessor, while one at 0x110 misses.
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& e, std::uint64_t k) { return e.key() < k; });
    if (at != m_entries.end() && at->key() < end)
        return true;
    return at != m_entries.begin() && std::prev(at)->endKey() > key;
}

void AddressRangeSet::remove(std::uint32_t address, std::uint32_t size, std::uint16_t extension)
{
    if (m_entries.empty() || !overlaps(address, size, extension))
        return;
    const std::uint64_t key = keyOf(address, extension);
    const std::uint64_t end = key + size;
    std::vector<Entry> kept;
    // A cut inside one entry leaves two, and disjoint entries allow this once per call, hence one
    // extra place.
    kept.reserve(m_entries.size() + 1);
    for (const Entry& entry : m_entries) {
        if (entry.extension != extension || entry.endKey() <= key || entry.key() >= end) {
            kept.push_back(entry);
            continue;
        }
        // Cutting [0x104, 0x108) out of [0x100, 0x110) keeps 4 bytes at 0x100 here and 8 bytes at
        // 0x108 below. The pieces are added in key order, so the vector stays sorted without
        // another merge.
        if (entry.key() < key)
            kept.push_back({entry.address, static_cast<std::uint32_t>(key - entry.key()), extension});
        if (entry.endKey() > end)
            kept.push_back({static_cast<std::uint32_t>(end & 0xFFFFFFFFu),
                            static_cast<std::uint32_t>(entry.endKey() - end), extension});
    }
    m_entries = std::move(kept);
}

} // namespace kelmcom
